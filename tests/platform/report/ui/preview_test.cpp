// The preview window: paging and zoom, save and export through their file
// dialogs, printing on the report's paper.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/report/qrpfile.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"
#include "tests/common/qtprinters.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/report/reporttest.h"

using namespace reporttest;

namespace {

TReportDocumentPtr Sheet(int rows = 120) {
  // Only the prepared document is returned; the fixture itself goes when this function returns.
  auto sheet = std::make_unique<TSheetReport>(rows);
  sheet->Report.Prepare();
  return sheet->Report.Document();
}

// Writes a look at a window when TV_PAGE_PNGS names a folder.
void Look(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("TV_PAGE_PNGS");
  // grab() renders the widget as it stands into the PNG.
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Turns the file dialog to a folder and returns once its list shows the
// folder as a user sees it: the folder is read in the background, its rows
// come, then the list puts them in order. False when that never comes.
bool OpenFolder(QFileDialog* dlg, const QString& folder) {
  // The dialog's own file system model feeds its list. Without one, the folder cannot be watched
  // and the function gives up.
  auto* files = dlg->findChild<QFileSystemModel*>();
  if (!files) return false;
  const QString wanted = QFileInfo(folder).canonicalFilePath();
  bool read = false, ordered = false;
  QEventLoop loop;
  // The handlers are connected with the loop as their context, so they are dropped together with
  // the loop when this function returns.
  QObject::connect(files, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& path) {
    // Paths are compared in canonical form, so a temporary folder reached through a link still
    // matches.
    read = read || QFileInfo(path).canonicalFilePath() == wanted;
    if (read && ordered) loop.quit();
  });
  // New rows undo the order, so another layoutChanged must follow before the loop quits.
  QObject::connect(files, &QAbstractItemModel::rowsInserted, &loop, [&] { ordered = false; });
  QObject::connect(files, &QAbstractItemModel::layoutChanged, &loop, [&] {
    ordered = true;
    if (read) loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a failure, never a hang
  // The folder is set only after the handlers are connected, so none of its signals are missed.
  dlg->setDirectory(folder);
  loop.exec();
  return read && ordered;
}

// Answers the next file dialog with a file name.
void AnswerFileDialog(const QString& file) {
  // This must be registered before the action is triggered, because the dialog's modal loop holds
  // the caller until the dialog is answered.
  testsupport::WhenModalShows<QFileDialog>([file](QFileDialog* dlg) {
    dlg->selectFile(file);
    static_cast<QDialog*>(dlg)->accept();
  });
}

TEST(ReportPreview, PagesThroughTheReportAndZooms) {
  // The default 120 rows prepare into four pages, as the page label shows.
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, Sheet()));
  form->resize(1000, 760);
  form->Show();
  // The actions' enabled state is brought up to date here, so the checks below see the first
  // page's state.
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
  // The page box counts from 1 and PageIndex from 0, so 3 selects index 2, in both the form and
  // its page view.
  form->edtPage->setValue(3);
  EXPECT_EQ(form->PageIndex(), 2);
  EXPECT_EQ(form->PageView()->PageIndex(), 2);

  const QSize room = form->findChild<QScrollArea*>()->viewport()->size();
  const QSizeF sheet = form->Document()->Setup.SheetPixels();
  EXPECT_EQ(form->ZoomMode(), TPreviewZoom::WholePage) << "a preview starts with the whole page";
  // At whole-page zoom, the sheet's height fits the scroll area's viewport.
  EXPECT_LE(sheet.height() * form->PageView()->Zoom(), room.height());
  form->actZoom100->trigger();
  EXPECT_EQ(form->PageView()->Zoom(), 1);
  form->actZoomWidth->trigger();
  // At fit-width zoom, the sheet is no wider than the viewport.
  EXPECT_GT(form->PageView()->Zoom(), 1) << "a 1000-pixel window is wider than the page";
  EXPECT_LE(sheet.width() * form->PageView()->Zoom(), room.width());
  form->actZoomPage->trigger();
  form->actFirstPage->trigger();
  Look(form.get(), QStringLiteral("preview"));
}

TEST(ReportPreview, SavesAndExportsThroughTheirFileDialogs) {
  QTemporaryDir dir;
  // 30 rows keep the saved file and the exports small.
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, Sheet(30)));
  form->Show();
  const QString saved = dir.filePath(QStringLiteral("πίνακας.qrp"));
  AnswerFileDialog(saved);
  form->actSave->trigger();
  // ASSERT stops the test here if saving failed, since the load below would then throw.
  ASSERT_TRUE(QFileInfo::exists(saved));
  EXPECT_EQ(PageListText(*LoadReportFile(saved)), PageListText(*form->Document()));
  // Each export action gets a name without an extension and its own answered dialog.
  for (TAction* a : {form->actExportPdf, form->actExportRtf, form->actExportXlsx, form->actExportText}) {
    const QString file = dir.filePath(QStringLiteral("εξαγωγή-") + a->objectName());
    AnswerFileDialog(file);
    a->trigger();
    // The dialog adds the format's extension to a name without one.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("εξαγωγή-") + a->objectName() + QStringLiteral(".*")}).size(), 1)
        << a->objectName().toStdString();
  }
}

// The words of a Qt text with its accelerator marks taken out.
// A menu item's shortcut after its tab is the keyboard's, not a word.
QString Plain(QString text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

// Latin words of a text, which the Greek program should not show.
QStringList LatinWords(const QString& text) {
  QStringList words;
  // Runs of two or more ASCII letters; a lone letter is not counted.
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
  for (auto it = latin.globalMatch(text); it.hasNext();) words << it.next().captured();
  return words;
}

// The export's file dialog is Qt's own, and every label, button, tip, column
// title and edit menu in it reads in Greek.
TEST(ReportPreview, TheExportFileDialogReadsInGreek) {
  QTemporaryDir dir;
  // One folder and one empty PDF give the list the two rows whose types, size and date are checked
  // below.
  QDir(dir.path()).mkdir(QStringLiteral("Έργα"));
  QFile old(dir.filePath(QStringLiteral("παλιός πίνακας.pdf")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, Sheet(3)));
  form->Show();
  bool shown = false;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* dlg) {
    shown = true;
    // Qt's widget dialog rather than the platform's, so its children can be found by object name.
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
    dlg->resize(760, 460);
    // The checks wait until the folder is both read and sorted. If it never is, the test fails and
    // the dialog is closed.
    if (!OpenFolder(dlg, dir.path())) {
      ADD_FAILURE() << "the dialog never showed the folder";
      dlg->reject();
      return;
    }
    Look(dlg, QStringLiteral("exportdialog"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Εξαγωγή εκτύπωσης"));
    auto label = [&](const char* name) {
      auto* l = dlg->findChild<QLabel*>(QLatin1String(name));
      return l ? Plain(l->text()) : QStringLiteral("<none>");
    };
    EXPECT_EQ(label("lookInLabel"), QStringLiteral("Αναζήτηση σε:"));
    EXPECT_EQ(label("fileNameLabel"), QStringLiteral("Όνομα αρχείου:"));
    EXPECT_EQ(label("fileTypeLabel"), QStringLiteral("Αρχεία τύπου:"));
    QStringList buttons;
    // The button box's texts, with accelerator marks stripped.
    for (QAbstractButton* b : dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons()) buttons << Plain(b->text());
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Αποθήκευση"), QStringLiteral("Άκυρο")}));
    auto tip = [&](const char* name) {
      auto* b = dlg->findChild<QToolButton*>(QLatin1String(name));
      return b ? b->toolTip() : QStringLiteral("<none>");
    };
    EXPECT_EQ(tip("backButton"), QStringLiteral("Πίσω"));
    EXPECT_EQ(tip("toParentButton"), QStringLiteral("Γονικός φάκελος"));
    EXPECT_EQ(tip("newFolderButton"), QStringLiteral("Δημιουργία νέου φακέλου"));
    EXPECT_EQ(tip("detailModeButton"), QStringLiteral("Λεπτομέρειες"));

    // Every label, button text and tip goes into seen for the Latin-word check at the end.
    QStringList seen;
    for (QLabel* l : dlg->findChildren<QLabel*>()) seen << l->text();
    for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>()) seen << b->text() << b->toolTip();
    auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    QStringList columns;
    // The first four header titles of the detail list.
    for (int c = 0; c < 4; ++c) columns << tree->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(columns, (QStringList{QStringLiteral("Όνομα"), QStringLiteral("Μέγεθος"), QStringLiteral("Τύπος"),
                                    QStringLiteral("Τροποποίηση")}));
    seen << columns;
    // The types are checked but kept out of seen, since 'Αρχείο PDF' contains the Latin word PDF.
    QStringList types;
    const QModelIndex root = tree->rootIndex();
    // Sorted rows list the folder first, then the file.
    for (int r = 0; r < tree->model()->rowCount(root); ++r) types << tree->model()->index(r, 2, root).data().toString();
    EXPECT_EQ(types, (QStringList{QStringLiteral("Φάκελος"), QStringLiteral("Αρχείο PDF")}));
    // Columns 1 to 3 must be at least as wide as their size hint, so no column cuts its text.
    for (int c = 1; c < 4; ++c)
      EXPECT_GE(tree->header()->sectionSize(c), tree->header()->sectionSizeHint(c)) << "column " << c << " cuts its text";
    const QModelIndex file = tree->model()->index(1, 0, root);
    // The empty file's size shows as 0 KB.
    EXPECT_EQ(file.siblingAtColumn(1).data().toString(), QStringLiteral("0 KB"));
    EXPECT_EQ(file.siblingAtColumn(3).data().toString(),
              QFileInfo(old.fileName()).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // createStandardContextMenu hands the menu to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << Plain(a->text());
    EXPECT_TRUE(items.contains(QStringLiteral("Αποκοπή")) && items.contains(QStringLiteral("Επικόλληση"))) << items.join(u',').toStdString();
    seen << items;
    // 'Unicode' is taken out before the check, so only other Latin words fail it.
    for (const QString& text : seen)
      EXPECT_EQ(LatinWords(QString(text).remove(QStringLiteral("Unicode"))), QStringList()) << text.toStdString();
    // Rejecting closes the dialog without exporting anything.
    dlg->reject();
  });
  // The handler runs inside the dialog's modal loop, and shown proves that it ran.
  form->actExportPdf->trigger();
  EXPECT_TRUE(shown);
}

// A report still being laid out: the preview pages through what is whole
// so far, takes the whole report to save it, and stops the layout when it
// closes first.
TEST(ReportPreview, ASavedReportIsWholeThoughThePreviewCameUpBeforeItsLayoutEnded) {
  QTemporaryDir dir;
  TSheetReport sheet(120);
  // A full run first gives the page list to compare the saved file with.
  sheet.Report.Prepare();
  const QString whole = PageListText(*sheet.Report.Document());
  // Starts a new run and lays out only up to page 1, leaving the run open.
  sheet.Report.BeginPrepare();
  sheet.Report.PrepareUntil(1);
  {
    TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, &sheet.Report));
    form->Show();
    EXPECT_TRUE(form->LayingOut());
    EXPECT_EQ(form->PageCount(), 1);
    form->actLastPage->trigger();
    EXPECT_EQ(form->PageIndex(), 0) << "the last page is the last one whole";
    const QString saved = dir.filePath(QStringLiteral("πίνακας.qrp"));
    // Saving first finishes the layout, so the file holds every page and the preview stops laying
    // out.
    form->SaveTo(saved);
    EXPECT_FALSE(form->LayingOut());
    EXPECT_EQ(PageListText(*LoadReportFile(saved)), whole);
    // The page label follows and now counts all four pages.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblPages"))->text(), QStringLiteral(" από 4 "));
  }
  // A second open run, and this time the preview closes while it is still laying out.
  sheet.Report.BeginPrepare();
  sheet.Report.PrepareUntil(1);
  {
    TFormPtr<TFrmReportPreview> form(CreateForm<TFrmReportPreview>(nullptr, &sheet.Report));
    form->Show();
  }
  // Leaving the block destroys the form. The run must then be stopped and the dataset's controls
  // enabled again.
  EXPECT_FALSE(sheet.Report.Running()) << "closing the preview stops the layout";
  EXPECT_FALSE(sheet.Rows->ControlsDisabled());
}

TEST(ReportPreview, PrintsOnTheReportsPaperAndOrientation) {
  // 60 rows on landscape A3.
  TSheetReport wide(60);
  wide.Report.Page().SetOrientation(TQROrientation::poLandscape);
  wide.Report.Page().SetPaperSize(TQRPaperSize::A3);
  wide.Report.Prepare();
  const TReportDocument& doc = *wide.Report.Document();
  QPrinter printer(QPrinter::HighResolution);
  // SetupPrinter takes the paper, orientation and document name from the report.
  SetupPrinter(printer, doc);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
  EXPECT_EQ(printer.docName(), QStringLiteral("Πίνακας οπλισμού"));
  QTemporaryDir dir;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
  // Only page 2 is printed. pdftotext ends each page with a form feed, so one form feed means one
  // page.
  printer.setFromTo(2, 2);
  PrintDocument(doc, printer);
  const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("print.pdf")), QStringLiteral("-")}));
  EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page asked, one printed";
  // Page 2 carries the brought-forward line, which only prints from page 2 on.
  EXPECT_TRUE(text.contains(QStringLiteral("Από μεταφορά")));
  // The print dialog opens on that paper; cancelling prints nothing.
  QPageLayout::Orientation shown = QPageLayout::Portrait;
  // The dialog's printer is read and the dialog is cancelled, so PrintWithDialog must return
  // false.
  testsupport::WhenModalShows<QPrintDialog>([&](QPrintDialog* dlg) {
    shown = dlg->printer()->pageLayout().orientation();
    dlg->reject();
  });
  EXPECT_FALSE(PrintWithDialog(doc));
  EXPECT_EQ(shown, QPageLayout::Landscape);
}

}  // namespace
