/*
 * Steps that drive the application's windows the way a user would, shared by the road tests: open
 * a task's window from the main window, type into grids, press navigator and toolbar buttons, and
 * handle each modal dialog through hands::WithModal. Works are made in the local works window
 * (task 5). Sheets are then imported, typed or opened in the works window (task 0), once
 * ShowSheetsOf has switched it to the chosen work's sheets page. Stored rows are read back with
 * hands::Stored to turn descriptions and codes into keys: WorkKey gives the key that SheetKey and
 * WorkTexts take. Failures are reported through gtest assertions and expectations, so a failed
 * step returns early without throwing.
 */
#include "tests/road/worksteps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedbmemo.h"
#include "base/controls/uedit.h"
#include "base/controls/umsgrid.h"
#include "base/controls/uepc.h"
#include "base/kernel/messages.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/core/format.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "reports/ui/frmprintparams.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmkeimena.h"
#include "takeoff/ui/frmlocalerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "takeoff/ui/frmxmlimport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"

namespace worksteps {

namespace {

// The data row of a grid whose column `Col` shows `Text` (-1 when none).
int RowShowing(TDBGrid* Grid, int Col, const QString& Text) { return int(hands::ColumnTexts(Grid, Col).indexOf(Text)); }

}  // namespace

void MakeWorks(TFrmMain* Main, const QStringList& Descriptions) {
  hands::OpenTask(Main, 5);
  // The window may have been shown by the task or already exist; a null result ends the step
  // through the assertion.
  TFrmLocalErga* w = road::OpenWindow<TFrmLocalErga>();
  ASSERT_TRUE(w) << "task 5 opened no local works window";
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Εργα εφαρμογής"));
  for (const QString& d : Descriptions) {
    // Focus goes back to the grid for each work, since posting through the navigator moves it
    // away.
    hands::Focus(w->EnhDBGrid1);
    hands::Key(Qt::Key_Insert);
    hands::Type(d);
    hands::Press(w->dnavData, TNavigateBtn::nbPost);
    // After posting, the current row is the new work, whatever position the sort gives it.
    EXPECT_EQ(hands::CellText(w->EnhDBGrid1, hands::CurrentRow(w->EnhDBGrid1), 0), d);
  }
  QStringList sorted = Descriptions;
  // The grid lists works by description, so the typed order is checked against a sorted copy.
  sorted.sort();
  EXPECT_EQ(hands::ColumnTexts(w->EnhDBGrid1, 0), sorted) << "the works in description order";
  w->close();
  // Waiting until the window is gone lets the next opening of task 5 find a new window instead of
  // one still closing.
  EXPECT_TRUE(road::WaitUntil([] { return !LocalErgaWindow(); }));
}

void AddWorkText(TFrmMain* Main, const QString& Work, const QString& Code, const QString& Text) {
  hands::OpenTask(Main, 5);
  TFrmLocalErga* w = road::OpenWindow<TFrmLocalErga>();
  ASSERT_TRUE(w) << "task 5 opened no local works window";
  // The work must already exist; the texts window opened below belongs to the row selected here.
  const int row = RowShowing(w->EnhDBGrid1, 0, Work);
  ASSERT_GE(row, 0) << "no work " << Work.toStdString();
  hands::ClickDataCell(w->EnhDBGrid1, row, 0);
  hands::WithModal<TFrmKeimena>([&] { hands::Press(w->tlbStd, w->actKeimena); },
                                [&](TFrmKeimena* t) {
                                  hands::Focus(t->dgrText);
                                  hands::Key(Qt::Key_Insert);
                                  hands::Type(Code);
                                  hands::Focus(t->dmeText);
                                  // Line by line, Enter between them.
                                  const QStringList lines = Text.split(u'\n');
                                  for (qsizetype i = 0; i < lines.size(); ++i) {
                                    if (i > 0) hands::Key(Qt::Key_Return);
                                    if (!lines[i].isEmpty()) hands::Type(lines[i]);
                                  }
                                  hands::Press(t->DBNavigator1, TNavigateBtn::nbPost);
                                  EXPECT_EQ(hands::CellText(t->dgrText, hands::CurrentRow(t->dgrText), 0), Code);
                                  // The memo must hold exactly the given text after posting, blank
                                  // lines included.
                                  EXPECT_EQ(t->dmeText->toPlainText(), Text);
                                  hands::Click(t->tlbtnClose);
                                });
  w->close();
  EXPECT_TRUE(road::WaitUntil([] { return !LocalErgaWindow(); }));
}

TFrmErga* OpenWorksWindow(TFrmMain* Main) {
  hands::OpenTask(Main, 0);
  TFrmErga* w = road::OpenWindow<TFrmErga>();
  // An expectation rather than an assertion, so the function can still return; a null result is
  // left for the caller to check.
  EXPECT_TRUE(w) << "task 0 opened no works window";
  if (w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Εργα - Επιμετρήσεις"));
  }
  return w;
}

void ShowSheetsOf(TFrmErga* Works, const QString& Work) {
  // The tab is clicked only when another page is showing, because clicking the active tab could
  // have other effects.
  if (Works->pcErga->ActivePage() != Works->tsErga) hands::ClickTab(Works->pcErga, Works->tsErga);
  ASSERT_EQ(Works->pcErga->ActivePage(), Works->tsErga);
  const int row = RowShowing(Works->dgrErga, 0, Work);
  ASSERT_GE(row, 0) << "no work " << Work.toStdString() << " on the works page";
  // A double click on the work's row switches to its sheets page and shows the work's description
  // above it.
  hands::ClickDataCell(Works->dgrErga, row, 0, true);
  ASSERT_EQ(Works->pcErga->ActivePage(), Works->tsQuSu) << "the double click showed no sheets";
  EXPECT_EQ(Works->dtxtPreDescr->text(), Work);
}

int SheetRow(TFrmErga* Works, const QString& Code) { return RowShowing(Works->dgrErgQs, 0, Code); }

QStringList ImportSheet(TFrmErga* Works, const QString& File, const QString& Code, bool Pick, const QString& TakenCode) {
  // Collects the text of every question answered during the import, returned to the caller.
  QStringList asked;
  // The file comes from another work: the question is answered Yes.
  hands::Answers yes({mrYes}, &asked);
  hands::WithModal<TFrmXmlImport>([&] { hands::Press(Works->tlbStd, Works->actImport); },
                                  [&](TFrmXmlImport* d) {
                                    EXPECT_EQ(d->windowTitle(), QStringLiteral("Εισαγωγή αναλυτικής επιμέτρησης"));
                                    if (Pick) {
                                      // With Pick, the file comes through the browse button's file
                                      // dialog, chosen by name only, so the dialog must open in
                                      // the file's directory; otherwise the full path is typed.
                                      hands::WithModal<QFileDialog>(
                                          [&] { hands::Click(d->edtXMLName->Button()); },
                                          [&](QFileDialog* open) {
                                            EXPECT_EQ(open->windowTitle(), QStringLiteral("Επιλογή αρχείου αναλυτικής επιμέτρησης"));
                                            hands::PickInFileDialog(open, QFileInfo(File).fileName());
                                          });
                                      // Canonical paths are compared so that a relative or
                                      // differently written path still counts as the same file.
                                      EXPECT_EQ(QFileInfo(d->edtXMLName->text()).canonicalFilePath(),
                                                QFileInfo(File).canonicalFilePath());
                                    } else {
                                      hands::Focus(d->edtXMLName);
                                      hands::Type(File);
                                    }
                                    // With TakenCode, the import is first tried with a code the
                                    // work already has: exactly one error is expected and the
                                    // dialog must stay open.
                                    if (!TakenCode.isEmpty()) {
                                      hands::Focus(d->edtCode);
                                      hands::Type(TakenCode);
                                      // The action's enabled state is refreshed after typing, so
                                      // the import button reflects the code just typed.
                                      d->actImport->Update();
                                      EXPECT_EQ(hands::ErrorsShown([&] { hands::Click(d->tlbtnImport); }),
                                                QStringList{LoadStr(65246) + QLatin1Char('.')});
                                      EXPECT_TRUE(d->isVisible()) << "the dialog closed on a code the work has";
                                      hands::Focus(d->edtCode);
                                      // Selecting the rejected code lets the code typed next
                                      // replace it.
                                      d->edtCode->selectAll();
                                    } else {
                                      hands::Focus(d->edtCode);
                                    }
                                    hands::Type(Code);
                                    d->actImport->Update();
                                    EXPECT_TRUE(d->tlbtnImport->isEnabled());
                                    hands::Click(d->tlbtnImport);
                                  });
  // The new sheet is the current one of the sheets grid.
  EXPECT_EQ(hands::CellText(Works->dgrErgQs, hands::CurrentRow(Works->dgrErgQs), 0), Code);
  return asked;
}

void InSheetEditor(TFrmErga* Works, const QString& Code, const std::function<void(TFrmAnal*)>& Steps) {
  const int row = SheetRow(Works, Code);
  ASSERT_GE(row, 0) << "no sheet " << Code.toStdString();
  // A double click on the sheet's row must open the detailed sheet editor as a modal window.
  hands::WithModal<TFrmAnal>([&] { hands::ClickDataCell(Works->dgrErgQs, row, 0, true); }, Steps);
}

void OpenSheet(TFrmErga* Works, const QString& Code, const std::function<void(QWidget*)>& Steps) {
  const int row = SheetRow(Works, Code);
  ASSERT_GE(row, 0) << "no sheet " << Code.toStdString();
  // Either window type is accepted, since detailed and summary sheets open different windows;
  // Steps gets the plain widget and casts it itself.
  hands::detail::WithModal(
      [&] { hands::ClickDataCell(Works->dgrErgQs, row, 0, true); },
      [](QWidget* w) { return qobject_cast<TFrmAnal*>(w) || qobject_cast<TFrmQsGroup*>(w); }, Steps, "sheet window");
}

void PrintSummaryTableOnce(TFrmAnal* Editor, const std::function<void(QWidget*)>& Options) {
  hands::WithModal<TFrmPrintparams>(
      [&] {
        // The menu choice is queued before the print button is clicked, since the button pops up a
        // menu that blocks until something is chosen.
        hands::ChooseInNextMenu(QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"));
        hands::Click(Editor->tlbtnPrint);
      },
      [&](TFrmPrintparams* d) {
        // Options may be empty, in which case the dialog's values are left as they are.
        if (Options) Options(d);
        // The preview must have at least one page before it is closed; Button2 is then clicked in
        // the parameters dialog.
        hands::WithModal<TFrmReportPreview>([&] { hands::Click(d->Button1); },
                                            [](TFrmReportPreview* p) {
                                              EXPECT_FALSE(p->Document()->Pages.empty()) << "the table has no page";
                                              hands::Press(p->tlbPreview, p->actClose);
                                            });
        hands::Click(d->Button2);
      });
}

void MakeSheet(TFrmErga* Works, const QString& Code, const QString& Description, bool Detailed) {
  TEnhDBGrid* sheets = Works->dgrErgQs;
  // Column 2 must be the detailed-sheet check column, because the two Tabs below rely on it being
  // the third cell.
  EXPECT_EQ(sheets->Columns()[2]->Title().Caption(), QStringLiteral("Αναλυτική~Επιμέτρηση"));
  hands::Focus(sheets);
  hands::Key(Qt::Key_Insert);
  hands::Type(Code);
  hands::Key(Qt::Key_Tab);
  hands::Type(Description);
  hands::Key(Qt::Key_Tab);
  EXPECT_EQ(sheets->SelectedIndex(), 2) << "the check cell is next";
  EXPECT_FALSE(sheets->EditorMode()) << "a check cell opens no text editor";
  // A new row's check starts set, so a single Space unchecks it and makes a summary sheet; a
  // detailed sheet keeps it as it is.
  if (!Detailed) hands::Key(Qt::Key_Space);
  hands::Press(Works->dnavData, TNavigateBtn::nbPost);
}

void MakeSummarySheet(TFrmErga* Works, const QString& Code, const QString& Description) {
  MakeSheet(Works, Code, Description, false);
}

void PickSheet(TFrmSelectQS* Dialog, const QStringList& Offered, const QString& Code) {
  EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Επιλογή πολλαπλών επιμετρήσεων"));
  EXPECT_EQ(hands::ColumnTexts(Dialog->dgrQS, 0), Offered);
  // The offered list has already been checked above, so the code is taken to be one of the offered
  // sheets; the assertion guards the click otherwise.
  const int row = int(hands::ColumnTexts(Dialog->dgrQS, 0).indexOf(Code));
  ASSERT_GE(row, 0);
  hands::ClickDataCell(Dialog->dgrQS, row, 0);
  // Button1 confirms the selection and closes the dialog.
  hands::Click(Dialog->Button1);
}

void SubtractMember(TFrmQsGroup* Group, int Row) {
  TEnhDBGrid* members = Group->dgrQsGroup;
  // Column 1 is the sign; F2 opens its editor, and Alt+Down drops down its list of three choices.
  hands::ClickDataCell(members, Row, 1);
  hands::Key(Qt::Key_F2);
  EXPECT_TRUE(members->EditorMode());
  hands::Key(Qt::Key_Down, Qt::AltModifier);
  auto* list = members->findChild<QListWidget*>();
  ASSERT_TRUE(list && list->isVisible()) << "the sign's list did not drop down";
  EXPECT_EQ(list->count(), 3);
  const QList<QListWidgetItem*> minus = list->findItems(QStringLiteral("Αφαίρεση (-)"), Qt::MatchExactly);
  ASSERT_EQ(minus.size(), 1);
  // The item is clicked on the list's viewport, because that is the widget that receives item
  // clicks.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(minus[0]).center());
  // Posting stores the new sign so the calculation sees it.
  hands::Press(Group->dnavData, TNavigateBtn::nbPost);
}

void BackToEditor(TFrmAnal* Editor) {
  // The drawing picker must be showing before focus is given back to the editor.
  ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); })) << "no picker";
  Editor->activateWindow();
  // Activation is asynchronous, so the step waits until the editor really is the active window.
  ASSERT_TRUE(road::WaitUntil([Editor] { return QApplication::activeWindow() == Editor; }));
}

void ExpectPickerClearOfEditor(TFrmAnal* Editor) {
  // The picker's whole frame, border and title included, must fit on the editor's screen.
  const QRect frame = WindowFrame(DrawingPicker());
  EXPECT_TRUE(Editor->screen()->availableGeometry().contains(frame)) << "the picker off the screen";
  TDBGrid* grid = Editor->dgrAnal;
  // Maps a rectangle in a widget's coordinates to screen coordinates, keeping its size, so it can
  // be compared with the picker's frame.
  const auto onScreen = [](QWidget* w, const QRect& r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); };
  // Row 0 is the title row; a rectangle for a row scrolled out of view is invalid, which the
  // assertions below catch.
  const QRect title = grid->CellRect(0, 0), current = grid->CellRect(0, grid->Row());
  ASSERT_TRUE(title.isValid()) << "no title row";
  ASSERT_TRUE(current.isValid()) << "the current row is out of the grid's view";
  // Each part is checked separately so a failure says which one the picker covers, with the
  // vertical positions involved.
  const struct {
    const char* What;
    QRect Where;
  } parts[] = {{"toolbar", onScreen(Editor->tlbStd, Editor->tlbStd->rect())},
               {"title row", onScreen(grid, QRect(0, title.top(), grid->width(), title.height()))},
               {"current row", onScreen(grid, QRect(0, current.top(), grid->width(), current.height()))}};
  for (const auto& p : parts)
    EXPECT_FALSE(frame.intersects(p.Where)) << p.What << ": picker from " << frame.top() << " over " << p.Where.top()
                                            << " to " << p.Where.bottom();
}

int WorkKey(const QString& Work) {
  // Looks the work up by its description; exactly one stored row is expected.
  const QStringList keys = hands::Stored(QStringLiteral("FQsErg"), QStringLiteral("PreDescr"), Work, {QStringLiteral("PreId")});
  EXPECT_EQ(keys.size(), 1) << Work.toStdString();
  // With no row, value(0) is empty and the key comes back as 0.
  return keys.value(0).toInt();
}

int SheetKey(int Work, const QString& Code) {
  for (const QString& r : hands::Stored(QStringLiteral("FDrQuSu"), QStringLiteral("PreId"), Work,
                                        {QStringLiteral("QsId"), QStringLiteral("Code")}))
    if (r.section(u'|', 1) == Code) return r.section(u'|', 0, 0).toInt();
  // A code the work does not have is a failure, and -1 is returned so the caller gets a key no
  // sheet has.
  ADD_FAILURE() << "no stored sheet " << Code.toStdString();
  return -1;
}

QStringList WorkTexts(int Work) {
  QStringList texts =
      hands::Stored(QStringLiteral("fqstext"), QStringLiteral("PreId"), Work, {QStringLiteral("KeimCode"), QStringLiteral("KeimText")});
  // Only the first "|" becomes "=", so a row "A|line" reads "A=line" and any "|" inside the text
  // stays.
  for (QString& t : texts) t.replace(t.indexOf(u'|'), 1, u'=');
  // Sorted so the result can be compared regardless of the order in which rows are stored.
  texts.sort();
  return texts;
}

}  // namespace worksteps
