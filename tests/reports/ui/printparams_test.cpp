// The parameter dialogs of the reinforcement tables and the labels: what
// they load from the work text, the user's defaults and the sheet, what
// they store, Shift and Ctrl held, and how they look.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>

#include "base/data/uglo.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"
#include "reports/printanal.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "reports/ui/frmqrpreview.h"
#include "takeoff/dmkeimena.h"
#include "tests/common/uitestsupport.h"
#include "tests/reports/reportstest.h"

using namespace reportstest;

namespace {

// Fixture with one bar on the sheet, recalculated, and the sheet left in edit mode so the dialogs
// can write its PrnParams field. The keyboard modifiers come from a replaceable source, so the
// Shift and Ctrl cases do not depend on the real keyboard.
class PrintParamsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    AddBar(1, 3, 8, 1, 1, 0.35, 2, 3, QStringLiteral("Ράβδος"));
    Recalculate();
    Sheet()->Edit();
    // Every test starts with no modifiers reported, so a key held on the machine running the tests
    // cannot switch a dialog to its defaults.
    HoldShiftCtrl(false);
  }
  void TearDown() override {
    // Puts back the real keyboard query so that later tests and the rest of the program do not
    // keep seeing the stub.
    KeyboardModifiersSource() = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // Tests such as EscCloses leave the sheet in edit mode and others may not, so the sheet is
    // cancelled only when it is still being edited.
    if (Sheet()->State() == dsEdit) Sheet()->Cancel();
    ReportsTest::TearDown();
  }
  void HoldShiftCtrl(bool held) {
    // The lambda captures held by value. Every later query returns Shift+Ctrl, or no modifiers,
    // until the source is replaced again.
    KeyboardModifiersSource() = [held] {
      return held ? Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) : Qt::KeyboardModifiers();
    };
  }
  // PrnParams holds both tables' page values, separated by "|". As the tests show, the part before
  // it is read by kind 1 (summary) and the part after it by kind 0 (analytic).
  void SetPrnParams(const QString& value) { Sheet()->FieldByName("PrnParams")->SetAsString(value); }
  QString PrnParams() { return Sheet()->FieldByName("PrnParams")->AsString(); }
  // Reads back the option lines the dialogs store under the given code, in their stored order.
  QStringList WorkText(const QString& code) {
    QStringList lines;
    TDmKeimena::GetText(kSheet, code, false, lines);
    return lines;
  }
  // Creates the dialog with no parent and passes the arguments on to its constructor. TFormPtr
  // frees it when the test ends, so nothing is left behind for the next test.
  template <typename D, typename... Args>
  TFormPtr<D> Dialog(Args&&... args) {
    return TFormPtr<D>(CreateForm<D>(nullptr, std::forward<Args>(args)...));
  }
};

}  // namespace

// Both the user's ini and the sheet's work text hold options here. Only the work text is read, and
// PrnParams supplies the page values.
TEST_F(PrintParamsTest, LoadsFromWorkTextAndSheet) {
  // PStr2 comes from the ini only. Edits[1] below still shows its default, because a work text
  // exists.
  StoreOptionLines(kSheet, kTableOptionsCode, Globals->UserIniFileName(), true, {"[PStr2]Από ini"});
  // Option keys map one below their number: [PStr1] fills Edits[0].
  TDmKeimena::SaveText(kSheet, kTableOptionsCode, 2, {"[PStr1]Αρ.", "[ChkPrintAA]1", "[YpFontsize]12"});
  // The summary part is checked position by position: 0 is the orientation (1), 1 the paper (A3),
  // 2 the drawing shape (1), 3 SpinEdit1 (120), 9 ErgoWidth (900) and 10 the colour (255).
  SetPrnParams("1;A3;1;120;50;50;50;50;200;900;255|");
  auto summary = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  EXPECT_EQ(summary->Caption(), QStringLiteral("Παράμετροι συνοπτικής εκτύπωσης"));
  EXPECT_EQ(summary->Edits[0]->text(), "Αρ.");
  EXPECT_EQ(summary->Edits[1]->text(), "Περιγραφή");  // the work text wins over the ini entirely
  EXPECT_TRUE(summary->ChkPrintAA->isChecked());
  EXPECT_EQ(summary->FontSB2->ReportFont().Size, 12);
  EXPECT_EQ(summary->rgrpOrientation->ItemIndex(), 1);
  EXPECT_EQ(summary->cmbPaper->currentText(), "A3");
  EXPECT_EQ(summary->rgDrawShape->ItemIndex(), 1);
  // SpinEdit1 is enabled in the summary dialog and disabled in the analytic one (see below).
  EXPECT_TRUE(summary->SpinEdit1->isEnabled());
  EXPECT_EQ(summary->SpinEdit1->value(), 120);
  EXPECT_EQ(summary->ErgoWidth->value(), 900);
  EXPECT_EQ(summary->EnhColorComboBox1->GetColor(), 255);
  // The analytic kind reads the part after "|", which is empty here, so its paper falls back to
  // A4.
  auto analytic = Dialog<TFrmPrintparams>(0, QStringLiteral("IId"), Sheet());
  EXPECT_EQ(analytic->Caption(), QStringLiteral("Παράμετροι αναλυτικής εκτύπωσης"));
  EXPECT_EQ(analytic->rgrpOrientation->ItemIndex(), 1);
  EXPECT_EQ(analytic->cmbPaper->currentText(), "A4");
  EXPECT_FALSE(analytic->SpinEdit1->isEnabled());

  // Shift and Ctrl held: the user's defaults and all page defaults.
  HoldShiftCtrl(true);
  // With Shift and Ctrl held, the work text and PrnParams are skipped. Captions come from the ini
  // where it has them (Edits[1]) and from the defaults otherwise (Edits[0] "Α/Α"), with
  // orientation 0 and A4.
  auto fresh = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  EXPECT_EQ(fresh->Edits[0]->text(), "Α/Α");
  EXPECT_EQ(fresh->Edits[1]->text(), "Από ini");
  EXPECT_EQ(fresh->rgrpOrientation->ItemIndex(), 0);
  EXPECT_EQ(fresh->cmbPaper->currentText(), "A4");
}

// Saving the analytic kind rewrites only the part after "|". The summary part stays byte for byte,
// and work-text lines without a known key stay at the top.
TEST_F(PrintParamsTest, SavesOneKindKeepingTheOther) {
  TDmKeimena::SaveText(kSheet, kTableOptionsCode, 2, {"σημείωση", "[Άγνωστο]x"});
  // The analytic part names only orientation 0 and B4. On saving, the rest of its values are
  // filled in from the dialog, giving "0;B4;0;90;…".
  SetPrnParams("1;A3;1;120;50;50;50;50;200;900;255|0;B4");
  auto analytic = Dialog<TFrmPrintparams>(0, QStringLiteral("IId"), Sheet());
  // Edits[19] is stored under the key PStr20.
  analytic->Edits[19]->setText("ΣΥΝΟΛΑ");
  analytic->SaveOptions(false);
  EXPECT_EQ(PrnParams(), "1;A3;1;120;50;50;50;50;200;900;255|0;B4;0;90;100;100;100;100;170;980;0");
  const QStringList text = WorkText(kTableOptionsCode);
  EXPECT_EQ(text.mid(0, 2), (QStringList{"σημείωση", "[Άγνωστο]x"}));
  EXPECT_EQ(OptionValue(text, "PStr20"), "ΣΥΝΟΛΑ");

  // Held while saving: a fresh option text and the other list stored empty.
  HoldShiftCtrl(true);
  // A held save drops the untouched summary part, leaving "|" first. It also writes the option
  // text afresh, so the note and the unknown key are gone.
  analytic->SaveOptions(false);
  EXPECT_EQ(PrnParams(), "|0;B4;0;90;100;100;100;100;170;980;0");
  EXPECT_FALSE(WorkText(kTableOptionsCode).contains("σημείωση"));
}

// A value that cannot be read as its type must not stop the other options from loading.
TEST_F(PrintParamsTest, BadStoredNumberDoesNotLockTheDialog) {
  TDmKeimena::SaveText(kSheet, kTableOptionsCode, 2,
                       {"[KyrFontsize]μεγάλο", "[CenterTitle]x", "[ChkPrintCalc]1", "[PStr1]Νο"});
  // The font size "μεγάλο" and the check value "x" cannot be read. The valid ChkPrintCalc and
  // PStr1 after them still load.
  auto dialog = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  // Bad keys are listed in the order they appear in the work text.
  EXPECT_EQ(dialog->BadKeys(), (QStringList{"KyrFontsize", "CenterTitle"}));
  EXPECT_EQ(dialog->FontSB0->ReportFont().Size, 10);
  // The box with a value that is no number keeps its default; the others read theirs.
  EXPECT_TRUE(dialog->CenterTitle->isChecked());
  EXPECT_TRUE(dialog->ChkPrintCalc->isChecked());
  EXPECT_EQ(dialog->Edits[0]->text(), "Νο");
  // The message joins the bad keys with ", ".
  EXPECT_TRUE(BadOptionsMessage(dialog->BadKeys()).contains("KyrFontsize, CenterTitle"));
}

TEST_F(PrintParamsTest, PreviewShowsTheTable) {
  auto dialog = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  // The signature text is saved after the dialog was built, so LoadOptions is called again to pick
  // it up. FormShow is called directly because the dialog is never shown modally here.
  TDmKeimena::SaveText(kSheet, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), 2, {"Ο ΜΗΧΑΝΙΚΟΣ"});
  dialog->LoadOptions();
  dialog->FormShow(nullptr);
  int pages = -1;
  QStringList texts;
  testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
    pages = int(preview->Document()->Pages.size());
    for (const PageText& t : PageTexts(*preview->Document(), 0)) texts << t.Text;
    preview->Close();
  });
  // Opens the preview modally. The handler registered above runs inside it and closes it, which
  // lets this call return.
  dialog->Button1Click();
  // The single bar of the fixture fits on one page.
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(texts.contains("Ο ΜΗΧΑΝΙΚΟΣ")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("ΕΡΓΟ: Ανέγερση σχολείου"));
  // The preview stored the options with the work first.
  EXPECT_EQ(OptionValue(WorkText(kTableOptionsCode), "Ypografes"), "ΥΠΟΓΡΑΦΕΣ");
}

namespace {

// What the preview showed as it came up, before any event of its own ran.
class PreviewShowWatch : public QObject {
 public:
  // The filter is installed on the whole application so that it sees the Show event of a preview
  // created during the click. The destructor removes it so it never outlives the test.
  PreviewShowWatch() { qApp->installEventFilter(this); }
  ~PreviewShowWatch() override { qApp->removeEventFilter(this); }
  bool Seen = false, LayingOut = false;
  int Pages = -1, PageShown = -1;
  QString Count;

 protected:
  // Only the first Show of a report preview is recorded, before the preview has handled anything
  // of its own. Returning false lets the event go on to the window.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && !Seen)
      if (auto* p = qobject_cast<TFrmReportPreview*>(o)) {
        Seen = true;
        LayingOut = p->LayingOut();
        Pages = p->PageCount();
        PageShown = p->PageView()->PageIndex();
        Count = p->findChild<QLabel*>(QStringLiteral("lblPages"))->text();
      }
    return false;
  }
};

}  // namespace

// A long sheet: the preview comes up on its first page while the rest is
// still being laid out, and its page count grows to the whole table.
TEST_F(PrintParamsTest, ThePreviewShowsTheFirstPageWhileTheRestIsLaidOut) {
  // Adds 119 bars with varying diameters, counts and shapes, so the table runs to more than three
  // pages (asserted below).
  for (int id = 2; id <= 120; ++id) AddBar(id, 3, id % 2 ? 8 : 10, 1 + id % 5, 0.5, 0.35, 1 + id % 4, 0, QStringLiteral("Ράβδος %1").arg(id));
  Recalculate();
  auto dialog = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  dialog->LoadOptions();
  dialog->FormShow(nullptr);
  // The page count of the whole table is got by preparing it separately with the dialog's own
  // options. The preview's final count must match it.
  const int whole = int(PrepareSynopticTable(Sheet(), dialog->TablePrintOptions())->Pages.size());
  ASSERT_GT(whole, 3);
  PreviewShowWatch watch;
  QList<int> counts;
  QString lastCount;
  int finalPages = -1;
  testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
    auto* label = preview->findChild<QLabel*>(QStringLiteral("lblPages"));
    // A fixed size keeps the saved pictures comparable.
    preview->resize(1000, 760);
    testsupport::SavePicture(preview, QStringLiteral("preview-laying-out"));
    counts << preview->PageCount();
    // Events are pumped until the layout finishes. Each new page count is recorded once, so counts
    // holds the counts as they grew, e.g. 1, 4, …, whole.
    while (preview->LayingOut()) {
      QApplication::processEvents();
      if (counts.last() != preview->PageCount()) counts << preview->PageCount();
    }
    lastCount = label->text();
    testsupport::SavePicture(preview, QStringLiteral("preview-laid-out"));
    finalPages = int(preview->Document()->Pages.size());
    preview->Close();
  });
  // A real mouse click, so the preview is opened through the button itself.
  QTest::mouseClick(dialog->Button1, Qt::LeftButton);
  ASSERT_TRUE(watch.Seen);
  EXPECT_TRUE(watch.LayingOut);
  EXPECT_EQ(watch.Pages, 1);
  EXPECT_EQ(watch.PageShown, 0);
  // While laying out, the label shows the count so far followed by "…". When the layout is done,
  // it shows the full count without it (see lastCount).
  EXPECT_EQ(watch.Count, QStringLiteral(" από 1… "));
  EXPECT_TRUE(std::is_sorted(counts.cbegin(), counts.cend())) << counts.size();
  EXPECT_EQ(counts.last(), whole);
  EXPECT_EQ(finalPages, whole);
  EXPECT_EQ(lastCount, QStringLiteral(" από %1 ").arg(whole));
}

// A row that fails as the rest is laid out closes the preview; its error
// reaches the user and nothing of the broken table is saved.
TEST_F(PrintParamsTest, AnErrorLaterInTheTableClosesThePreviewAndIsShown) {
  // 79 more bars make the table long enough that row 75 is reached while the rest of the table is
  // being laid out.
  for (int id = 2; id <= 80; ++id) AddBar(id, 3, 8, 1, 0.5, 0.35, 2, 0);
  Recalculate();
  {
    auto rows = Table(QStringLiteral("FDrQuSuAna"));
    ASSERT_TRUE(rows->Locate(QStringLiteral("Id"), 75));
    rows->Edit();
    // Row 75's Variables are replaced with a value its layout cannot use, so the failure happens
    // mid-table.
    rows->FieldByName(QStringLiteral("Variables"))->SetAsString(QStringLiteral("<δεν είναι ροή>"));
    rows->Post();
  }
  auto dialog = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  dialog->LoadOptions();
  dialog->FormShow(nullptr);
  QStringList errors;
  // Errors are collected instead of failing the test. An Exception gives its own message, and
  // anything else gives what().
  Application->OnException = [&errors](const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
  };
  // The file is removed first, so its absence afterwards shows the export wrote nothing.
  const QString pdf = QDir(QDir::tempPath()).filePath(QStringLiteral("tv-broken-table.pdf"));
  QFile::remove(pdf);
  bool shown = false;
  testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
    shown = true;
    // The export is started while the layout is still running. The handler does not close the
    // preview; the error has to do that.
    preview->ExportTo(TExportFormat::Pdf, pdf);
  });
  QTest::mouseClick(dialog->Button1, Qt::LeftButton);
  // Restored so that an unexpected exception in a later test fails it again.
  Application->OnException = testsupport::FailOnException;
  EXPECT_TRUE(shown);
  // Exactly one message: the failing row is reported once and is not repeated by the export.
  EXPECT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_FALSE(QApplication::activeModalWidget() && qobject_cast<TFrmReportPreview*>(QApplication::activeModalWidget()));
}

// With no work text, the labels dialog reads its options from the user's ini.
TEST_F(PrintParamsTest, LabelsDialog) {
  StoreOptionLines(kSheet, kLabelsOptionsCode, Globals->UserIniFileName(), true,
                   {"[PaperSize]Χρήστη", "[PaperOrientation]1", "[LStr1]μ/τμχ"});
  auto dialog = Dialog<TFrmLabelsPrintparams>(QStringLiteral("IId"), Sheet());
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Παράμετροι εκτύπωσης Labels"));
  EXPECT_EQ(dialog->cmbPaper->currentText(), kUserPaper);
  EXPECT_EQ(dialog->rgrpOrientation->ItemIndex(), 1);
  EXPECT_EQ(dialog->Edits[0]->text(), "μ/τμχ");
  dialog->ChkAA->setChecked(false);
  // The save goes to the work text under the labels code. The unchecked box is stored as "0", and
  // the ini's paper name is carried over.
  dialog->SaveOptions(false);
  const QStringList text = WorkText(kLabelsOptionsCode);
  EXPECT_EQ(OptionValue(text, "ChkAA"), "0");
  EXPECT_EQ(OptionValue(text, "PaperSize"), kUserPaper);
  int pages = -1;
  testsupport::WhenModalShows<TFrmReportPreview>([&](TFrmReportPreview* preview) {
    pages = int(preview->Document()->Pages.size());
    preview->Close();
  });
  // One bar gives one page of labels.
  dialog->Button1Click();
  EXPECT_EQ(pages, 1);
}

// Esc, from whichever control has the keys, closes the parameter dialogs
// of the reports as their "Ακυρο" does, and the window of saved printouts
// as its "Κλείσιμο" does; nothing is stored.
template <typename D>
void EscCloses(const std::function<void()>& Open, const std::function<QWidget*(D*)>& Focused, const char* What) {
  // The helper runs several times within one test, so failures are labelled with What.
  SCOPED_TRACE(What);
  bool shown = false;
  testsupport::WhenModalShows<D>([&](D* dialog) {
    shown = true;
    // Makes the dialog the active window so the key event reaches it and the focus can move to the
    // chosen control.
    QApplication::setActiveWindow(dialog);
    QWidget* control = Focused(dialog);
    control->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), control);
    // As the keyboard gives it: to the window, which hands it to its control.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    // A dialog that ignored Esc is closed anyway, so the modal loop ends and Open() returns.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "Esc left the dialog open";
      dialog->Close();
    }
  });
  // Open() runs the modal dialog, and the handler above runs inside it.
  Open();
  EXPECT_TRUE(shown);
}

TEST_F(PrintParamsTest, EscClosesTheDialogs) {
  // Taken before any dialog opens. Esc must leave it unchanged.
  const QString stored = PrnParams();
  const auto tables = [this] { ShowPrintParams(nullptr, Sheet(), 1, QStringLiteral("IId")); };
  EscCloses<TFrmPrintparams>(tables, [](TFrmPrintparams* d) { return d->Edits[0]; }, "a caption");
  EscCloses<TFrmPrintparams>(tables, [](TFrmPrintparams* d) { return d->SpinEditTop; }, "a margin");
  EscCloses<TFrmPrintparams>(tables, [](TFrmPrintparams* d) { return d->cmbPaper; }, "the paper");
  EscCloses<TFrmPrintparams>(tables, [](TFrmPrintparams* d) { return d->ChkPrintAA; }, "a check box");
  EscCloses<TFrmLabelsPrintparams>([this] { ShowLabelsPrintParams(nullptr, Sheet(), QStringLiteral("IId")); },
                                   [](TFrmLabelsPrintparams* d) { return d->SpinEditTop; }, "the labels");
  EscCloses<TFrmQrPreview>([] { ShowQrPreview(); }, [](TFrmQrPreview* d) { return d->edtFileName; },
                           "the saved printouts");
  EXPECT_EQ(PrnParams(), stored);
  // No Esc close stored table options, so the work text is still empty.
  EXPECT_TRUE(WorkText(kTableOptionsCode).isEmpty());
}

// The check boxes and page controls of both dialogs share one set of properties.
TEST_F(PrintParamsTest, TheOptionBoxesAndPagesAreTheSystemsOwn) {
  auto tables = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  auto labels = Dialog<TFrmLabelsPrintparams>(QStringLiteral("IId"), Sheet());
  // The wrapped option boxes: text left, box left, centred in their height.
  for (TCheckBox95* box : {tables->ChkPrintCalc, tables->ChkPrintDateTime, tables->ChkPrintAA, labels->ChkPrintCalc}) {
    EXPECT_EQ(box->Alignment(), Qt::AlignLeft) << box->objectName().toStdString();
    EXPECT_EQ(box->AlignmentBtn(), Qt::AlignLeft);
    EXPECT_EQ(box->VerticalAlignment(), TVAlignment::vaCenter);
    EXPECT_TRUE(box->WordWrap());
    EXPECT_FALSE(box->LikePushButton());
  }
  // Two pages, and the second one is reached by its tab.
  for (TEnhPageCtrl* pages : {tables->EnhPageCtrl1, labels->EnhPageCtrl1}) {
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->Pages(1)->Caption(), QStringLiteral("Λεκτικά"));
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    // SelectTab returns true when it switched to the page.
    EXPECT_TRUE(pages->SelectTab(1));
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
  }
}

// Only saves pictures. Without TV_SHOTS set, the test is skipped.
TEST_F(PrintParamsTest, Look) {
  const QString dir = qEnvironmentVariable("TV_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "TV_SHOTS names a folder for the window pictures";
  auto tables = Dialog<TFrmPrintparams>(1, QStringLiteral("IId"), Sheet());
  tables->show();
  // Lets the shown dialog finish its layout before the first grab.
  QApplication::processEvents();
  tables->grab().save(dir + "/printparams1.png");
  tables->EnhPageCtrl1->SetActivePageIndex(1);
  tables->grab().save(dir + "/printparams2.png");
  auto labels = Dialog<TFrmLabelsPrintparams>(QStringLiteral("IId"), Sheet());
  labels->show();
  QApplication::processEvents();
  labels->grab().save(dir + "/labelsparams1.png");
  labels->EnhPageCtrl1->SetActivePageIndex(1);
  labels->grab().save(dir + "/labelsparams2.png");
}
