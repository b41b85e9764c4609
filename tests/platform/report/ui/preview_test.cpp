// The preview window and the saved-report window: paging and zoom, save and
// export through their file dialogs, printing on the report's paper, and a
// saved file shown again as saved or turned.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include "platform/report/qrpfile.h"
#include "platform/report/ui/frmqrpreview.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"
#include "tests/common/qtprinters.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

TReportDocumentPtr Sheet(int rows = 120) {
  auto sheet = std::make_unique<TSheetReport>(rows);
  sheet->Report.Prepare();
  return sheet->Report.Document();
}

// Writes a look at a window when TV_PAGE_PNGS names a folder.
void Look(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("TV_PAGE_PNGS");
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Answers the next file dialog with a file name.
void AnswerFileDialog(const QString& file) {
  testsupport::WhenModalShows<QFileDialog>([file](QFileDialog* dlg) {
    dlg->selectFile(file);
    static_cast<QDialog*>(dlg)->accept();
  });
}

TEST(ReportPreview, PagesThroughTheReportAndZooms) {
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, Sheet()));
  form->resize(1000, 760);
  form->Show();
  Application->UpdateActions();
  EXPECT_EQ(form->Caption(), QStringLiteral("Προεπισκόπηση - Πίνακας οπλισμού"));
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblPages"))->text(), QStringLiteral(" από 4 "));
  EXPECT_FALSE(form->actPriorPage->isEnabled());
  EXPECT_TRUE(form->actNextPage->isEnabled());
  form->actNextPage->trigger();
  EXPECT_EQ(form->PageIndex(), 1);
  EXPECT_EQ(form->edtPage->value(), 2);
  form->actLastPage->trigger();
  EXPECT_EQ(form->PageIndex(), 3);
  Application->UpdateActions();
  EXPECT_FALSE(form->actNextPage->isEnabled());
  form->edtPage->setValue(3);
  EXPECT_EQ(form->PageIndex(), 2);
  EXPECT_EQ(form->PageView()->PageIndex(), 2);

  const QSize room = form->findChild<QScrollArea*>()->viewport()->size();
  const QSizeF sheet = form->Document()->Setup.SheetPixels();
  EXPECT_EQ(form->ZoomMode(), TPreviewZoom::WholePage) << "a preview starts with the whole page";
  EXPECT_LE(sheet.height() * form->PageView()->Zoom(), room.height());
  form->actZoom100->trigger();
  EXPECT_EQ(form->PageView()->Zoom(), 1);
  form->actZoomWidth->trigger();
  EXPECT_GT(form->PageView()->Zoom(), 1) << "a 1000-pixel window is wider than the page";
  EXPECT_LE(sheet.width() * form->PageView()->Zoom(), room.width());
  form->actZoomPage->trigger();
  form->actFirstPage->trigger();
  Look(form.get(), QStringLiteral("preview"));
}

TEST(ReportPreview, SavesAndExportsThroughTheirFileDialogs) {
  QTemporaryDir dir;
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, Sheet(30)));
  form->Show();
  const QString saved = dir.filePath(QStringLiteral("πίνακας.qrp"));
  AnswerFileDialog(saved);
  form->actSave->trigger();
  ASSERT_TRUE(QFileInfo::exists(saved));
  EXPECT_EQ(PageListText(*LoadReportFile(saved)), PageListText(*form->Document()));
  for (TAction* a : {form->actExportPdf, form->actExportRtf, form->actExportXlsx, form->actExportText}) {
    const QString file = dir.filePath(QStringLiteral("εξαγωγή-") + a->objectName());
    AnswerFileDialog(file);
    a->trigger();
    // The dialog adds the format's extension to a name without one.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("εξαγωγή-") + a->objectName() + QStringLiteral(".*")}).size(), 1)
        << a->objectName().toStdString();
  }
}

TEST(ReportPreview, PrintsOnTheReportsPaperAndOrientation) {
  TSheetReport wide(60);
  wide.Report.Page().SetOrientation(TQROrientation::poLandscape);
  wide.Report.Page().SetPaperSize(TQRPaperSize::A3);
  wide.Report.Prepare();
  const TReportDocument& doc = *wide.Report.Document();
  QPrinter printer(QPrinter::HighResolution);
  SetupPrinter(printer, doc);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
  EXPECT_EQ(printer.docName(), QStringLiteral("Πίνακας οπλισμού"));
  QTemporaryDir dir;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
  printer.setFromTo(2, 2);
  PrintDocument(doc, printer);
  const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("print.pdf")), QStringLiteral("-")}));
  EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page asked, one printed";
  EXPECT_TRUE(text.contains(QStringLiteral("Από μεταφορά")));
  // The print dialog opens on that paper; cancelling prints nothing.
  QPageLayout::Orientation shown = QPageLayout::Portrait;
  testsupport::WhenModalShows<QPrintDialog>([&](QPrintDialog* dlg) {
    shown = dlg->printer()->pageLayout().orientation();
    dlg->reject();
  });
  EXPECT_FALSE(PrintWithDialog(doc));
  EXPECT_EQ(shown, QPageLayout::Landscape);
}

TEST(SavedReportWindow, PreviewAndPrintFollowWhetherTheFileExists) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.qrp"));
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(nullptr));
  form->Show();
  EXPECT_EQ(form->Caption(), QStringLiteral("Προεπισκόπηση-εκτύπωση αποθηκευμένων εκτυπώσεων"));
  EXPECT_EQ(form->OrientationIndex(), 0) << "Αυτόματος";
  EXPECT_FALSE(form->actPreview->isEnabled());
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  testsupport::TypeText(form->edtFileName, file);
  EXPECT_FALSE(form->FileFound) << "not there yet";
  EXPECT_FALSE(form->BitBtn2->isEnabled());
  SaveReportFile(*Sheet(10), file);
  form->edtFileName->setText(QString());
  testsupport::TypeText(form->edtFileName, file);
  EXPECT_TRUE(form->FileFound);
  EXPECT_TRUE(form->actPreview->isEnabled()) << "enabled at once";
  EXPECT_TRUE(form->BitBtn2->isEnabled());
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  form->edtFileName->setText(dir.path());
  EXPECT_FALSE(form->actPrint->isEnabled()) << "a folder is not a file";
  form->edtFileName->setText(file);
  Look(form.get(), QStringLiteral("qrpreview"));
}

TEST(SavedReportWindow, TheFileDialogOpensInTheFolderTypedSoFar) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("εκτυπώσεις"));
  const QString folder = dir.filePath(QStringLiteral("εκτυπώσεις"));
  const QString file = folder + QStringLiteral("/β.qrp");
  SaveReportFile(*Sheet(5), file);
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(nullptr));
  form->Show();
  form->edtFileName->setText(folder + QStringLiteral("/μισό"));
  QString startedIn, filter;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* dlg) {
    startedIn = dlg->directory().absolutePath();
    filter = dlg->selectedNameFilter();
    dlg->selectFile(file);
    static_cast<QDialog*>(dlg)->accept();
  });
  form->SpeedButton1->click();
  EXPECT_EQ(startedIn, folder);
  EXPECT_EQ(filter, QStringLiteral("Αποθηκευμένες εκτυπώσεις (*.qrp)"));
  EXPECT_EQ(form->edtFileName->text(), file);
  EXPECT_TRUE(form->actPreview->isEnabled());
}

TEST(SavedReportWindow, ShowsTheFileAsSavedOrTurned) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.qrp"));
  SaveReportFile(*Sheet(40), file);
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(nullptr));
  form->Show();
  form->edtFileName->setText(file);
  for (auto [item, landscape] : {std::pair{0, false}, std::pair{2, true}, std::pair{1, false}}) {
    const int index = item;  // a lambda may not take a structured binding
    form->SetOrientationIndex(index);
    QSizeF sheet;
    QString title;
    testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
      sheet = preview->Document()->Setup.SheetTenths();
      title = preview->Document()->Title;
      if (index == 2) Look(preview, QStringLiteral("turned"));
      preview->Close();
    });
    form->BitBtn2->click();
    EXPECT_EQ(sheet, landscape ? QSizeF(2970, 2100) : QSizeF(2100, 2970)) << index;
    EXPECT_EQ(title, file) << "the print job is named after the file";
  }
}

TEST(SavedReportWindow, ADamagedFileIsRefusedWithItsMessageAndShowsNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("χαλασμένο.qrp"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteReportFile(*Sheet(5)).left(300));
  }
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(nullptr));
  form->Show();
  form->edtFileName->setText(file);
  QString shown;
  auto old = Application->OnException;
  Application->OnException = [&](const std::exception& e) {
    if (auto* ex = dynamic_cast<const Exception*>(&e)) shown = ex->Message();
  };
  bool previewed = false;
  testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* p) {
    previewed = true;
    p->Close();
  });
  form->actPreview->trigger();
  Application->OnException = old;
  testsupport::RunEventLoop(30);
  EXPECT_FALSE(previewed);
  EXPECT_EQ(shown, QStringLiteral("Το αρχείο «χαλασμένο.qrp» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο."));
}

}  // namespace
