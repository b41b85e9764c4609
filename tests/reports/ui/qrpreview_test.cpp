// The saved-report window: Preview and Print follow whether the file named
// exists, the file dialog starts in the folder typed, and a saved file is
// shown again as saved or turned; a damaged file is refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "platform/report/qrpfile.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"
#include "reports/ui/frmqrpreview.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

// Prepares a report of the given number of rows and returns only its document.
TReportDocumentPtr Sheet(int rows) {
  auto sheet = std::make_unique<TSheetReport>(rows);
  sheet->Report.Prepare();
  return sheet->Report.Document();
}

void Look(QWidget* w, const QString& name) { testsupport::SavePicture(w, name); }

// Preview and both buttons stay disabled until the named file exists.
TEST(SavedReportWindow, PreviewAndPrintFollowWhetherTheFileExists) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("πίνακας.qrp"));
  TFormPtr<TFrmQrPreview> form(CreateForm<TFrmQrPreview>(nullptr));
  form->Show();
  EXPECT_EQ(form->Caption(), QStringLiteral("Προεπισκόπηση-εκτύπωση αποθηκευμένων εκτυπώσεων"));
  // Index 0 is the automatic orientation.
  EXPECT_EQ(form->OrientationIndex(), 0) << "Αυτόματος";
  EXPECT_FALSE(form->actPreview->isEnabled());
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  // Typed key by key, so the edit's change handling runs as it would for a user. The file is not
  // saved yet.
  testsupport::TypeText(form->edtFileName, file);
  EXPECT_FALSE(form->FileFound) << "not there yet";
  EXPECT_FALSE(form->BitBtn2->isEnabled());
  SaveReportFile(*Sheet(10), file);
  // Cleared first so that typing the same name again is still a change.
  form->edtFileName->setText(QString());
  testsupport::TypeText(form->edtFileName, file);
  EXPECT_TRUE(form->FileFound);
  EXPECT_TRUE(form->actPreview->isEnabled()) << "enabled at once";
  EXPECT_TRUE(form->BitBtn2->isEnabled());
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  // An existing folder does not count as a found file.
  form->edtFileName->setText(dir.path());
  EXPECT_FALSE(form->actPrint->isEnabled()) << "a folder is not a file";
  form->edtFileName->setText(file);
  Look(form.get(), QStringLiteral("qrpreview"));
}

// Only part of a name is typed, but its folder exists, so the file dialog starts there.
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
    // Accepting through QDialog closes the file dialog as a confirmed choice.
    static_cast<QDialog*>(dlg)->accept();
  });
  form->SpeedButton1->click();
  EXPECT_EQ(startedIn, folder);
  EXPECT_EQ(filter, QStringLiteral("Αποθηκευμένες εκτυπώσεις (*.qrp)"));
  EXPECT_EQ(form->edtFileName->text(), file);
  EXPECT_TRUE(form->actPreview->isEnabled());
}

// The same 40-row file is previewed under orientation 0 (as saved), 2 (turned) and 1. The sheet
// size is in tenths of a millimetre: 2100 × 2970 is upright A4 and 2970 × 2100 is turned.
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

// The first 300 bytes of a valid report file make a damaged one.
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
  // The current handler is kept and restored right after the preview is triggered, so only this
  // test's errors are captured.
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
  // The event loop runs briefly afterwards, so a preview queued for later would still be caught.
  testsupport::RunEventLoop(30);
  EXPECT_FALSE(previewed);
  EXPECT_EQ(shown, QStringLiteral("Το αρχείο «χαλασμένο.qrp» δεν είναι αποθηκευμένη εκτύπωση ή είναι κατεστραμμένο."));
}

}  // namespace
