// What the start of the program joins together, on a real data folder with
// the initial data: each task opens its window, the works-source buttons
// follow the works window, the works window opens a detailed sheet in the
// sheet editor and a summary sheet in the summary window, and the print
// menus of both reach the reports.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>

#include "base/controls/uepc.h"
#include "base/data/uglo.h"
#include "drawing/ui/frmdesigner.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "shell/data/initialdata.h"
#include "shell/frmmain.h"
#include "shell/shelltasks.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmqsgroup.h"
#include "tests/common/uitestsupport.h"
#include "tests/shell/shelltest.h"

using testsupport::SavePicture;
using testsupport::WhenModalShows;

namespace {

class ProgramHooksTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    FillSteelTypes(Db());
    FillLibraryDrawings(Db());
    LogIn(AddUser(QStringLiteral("BOSS"), QStringLiteral("b1"), true), true);
    InstallProgramHooks();
    Main = CreateForm<TFrmMain>(static_cast<TApplication*>(Application));
    Main->InitMainWindow();
    Main->Show();
  }
  void TearDown() override {
    for (TForm* f : Application->Forms())
      if (f != Main) delete f;
    TaskOpeners() = {};
    WorksWindowExists() = [] { return false; };
    SheetWindows() = {};
    AnalPrintHooks() = {};
    QsGroupPrinting() = {};
    DrawingFormulaCheck() = nullptr;
    // The window frees Globals; the fixture expects to.
    if (Main) Main->Free();
    CreateGlobals();
    ShellTest::TearDown();
  }
  void AddRecord(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
    auto t = Db().NewTable(table, true);
    t->Append();
    for (const auto& [field, value] : values) t->FieldByName(field)->SetValue(value);
    t->Post();
  }
  // Work 1 with the detailed sheet 1 ("Θεμέλια") of one row.
  void AddWorkWithADetailedSheet() {
  AddRecord(QStringLiteral("FQsErg"), {{"PreId", 1}, {"PreDescr", "Γέφυρα Αχελώου"}, {"PreDate", QDate(2024, 3, 5)}});
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 1}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Θ1"},
                                        {"Descr", "Θεμέλια"}, {"IsAnal", true}, {"UserId", Globals->UserId()}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", 1}, {"Id", 1}, {"DrawingId", 3}, {"Type", 1},
                                           {"Thickness", 12}, {"Count", 10}, {"Description", "Πέδιλο"}});
  }
  // The works window from its task, on work 1's sheets page at sheet QsId;
  // null when any step fails.
  TFrmErga* OpenWorksOnSheet(int QsId) {
    Main->actErga->trigger();
    TFrmErga* works = ErgaWindow();
    if (!works || !works->DmErga()->FData->Locate(QStringLiteral("PreId"), 1)) return nullptr;
    works->pcErgaNewTabSheet(works->pcErga, works->tsQuSu);
    works->pcErga->SetActivePage(works->tsQuSu);
    return works->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), QsId) ? works : nullptr;
  }
  // The class of the window a task shows: a modal one is closed as soon as
  // it is up, a modeless one is the top window the task left open.
  QString WindowOfTask(int task) {
    // The watch ends with the task, whether a modal window came or not.
    auto modal = std::make_shared<QString>();
    auto watching = std::make_shared<bool>(true);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [modal, watching, poll, task] {
      if (!*watching) return;
      if (auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget())) {
        *modal = QString::fromLatin1(form->metaObject()->className());
        SavePicture(form, QStringLiteral("task%1").arg(task));
        form->Close();
        return;
      }
      QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
    Main->TaskAction(task)->trigger();
    QApplication::processEvents();
    *watching = false;
    if (!modal->isEmpty()) return *modal;
    for (TForm* f : Application->Forms()) {
      if (f == Main || !f->isVisible()) continue;
      SavePicture(f, QStringLiteral("task%1").arg(task));
      const QString name = QString::fromLatin1(f->metaObject()->className());
      f->Close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return name;
    }
    return QStringLiteral("<none>");
  }
  QPointer<TFrmMain> Main;
};

}  // namespace

TEST_F(ProgramHooksTest, EachWiredTaskOpensItsWindow) {
  const std::pair<int, const char*> tasks[] = {
      {0, "TFrmErga"},  {1, "TFrmDBDesigner"}, {5, "TFrmLocalErga"},  {6, "TFrmTypes"},
      {7, "TFrmDrawingGroup"}, {8, "TFrmUsers"}, {10, "TFrmWebUpdate"}, {11, "TFrmQrPreview"},
  };
  for (const auto& [task, window] : tasks) {
    ASSERT_TRUE(Main->TaskAction(task)->Enabled()) << task;
    EXPECT_EQ(WindowOfTask(task), QLatin1String(window)) << task;
  }
}

TEST_F(ProgramHooksTest, TheSourceButtonsWaitForTheWorksWindowToClose) {
  Main->aclErgaUpdate(nullptr);
  EXPECT_TRUE(Main->actLocal->Enabled());
  Main->actErga->trigger();
  ASSERT_TRUE(ErgaWindow());
  Main->aclErgaUpdate(nullptr);
  for (TAction* a : {Main->actVelunor, Main->actSorbelan, Main->actLocal}) EXPECT_FALSE(a->Enabled());
  ErgaWindow()->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(ErgaWindow());
  Main->aclErgaUpdate(nullptr);
  EXPECT_TRUE(Main->actLocal->Enabled());
  // No sibling works in a new folder: their buttons stay off.
  EXPECT_FALSE(Main->actVelunor->Enabled());
  EXPECT_FALSE(Main->actSorbelan->Enabled());
}

TEST_F(ProgramHooksTest, TheDesignerRefusesAFormulaTheCalculationCannotRead) {
  ASSERT_TRUE(DrawingFormulaCheck());
  const QStringList letters{QStringLiteral("A"), QStringLiteral("B")};
  EXPECT_NO_THROW(DrawingFormulaCheck()(QStringLiteral("A+2*B"), letters));
  EXPECT_ANY_THROW(DrawingFormulaCheck()(QStringLiteral("A+"), letters));
  EXPECT_ANY_THROW(DrawingFormulaCheck()(QStringLiteral("A+Q"), letters));
}

TEST_F(ProgramHooksTest, TheWorksWindowOpensTheEditorWhosePrintMenuReachesTheReports) {
  AddWorkWithADetailedSheet();
  TFrmErga* works = OpenWorksOnSheet(1);
  ASSERT_TRUE(works);

  QStringList shown;
  WhenModalShows<TFrmAnal>([&shown](TFrmAnal* editor) {
    shown << editor->Caption();
    SavePicture(editor, QStringLiteral("editor"));
    // The print menu: the two tables under their full names, the labels hidden.
    const QList<QAction*> items = editor->pumPrint->Items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"));
    EXPECT_EQ(items[2], editor->Labels1);
    EXPECT_FALSE(items[2]->isVisible());
    EXPECT_EQ(editor->actPrintAnal->Caption(), QStringLiteral("Αναλυτική ανά διάμετρο"));
    // Each print item opens its dialog on the editor's sheet.
    for (QAction* print : {items[1], items[0]}) {
      EXPECT_TRUE(print->isEnabled() && print->isVisible()) << print->text().toStdString();
      WhenModalShows<TFrmPrintparams>([&shown, editor](TFrmPrintparams* d) {
        EXPECT_EQ(d->parent(), editor);
        shown << d->Caption();
        SavePicture(d, QStringLiteral("printparams"));
        d->Close();
      });
      print->trigger();
    }
    WhenModalShows<TFrmLabelsPrintparams>([&shown](TFrmLabelsPrintparams* d) {
      shown << QStringLiteral("labels");
      SavePicture(d, QStringLiteral("labelsprintparams"));
      d->Close();
    });
    editor->ActPrintLabels->trigger();
    editor->Close();
  });
  works->OpenQs();
  ASSERT_EQ(shown.size(), 4) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("Θεμέλια"))) << shown[0].toStdString();
  EXPECT_EQ(shown.mid(1), (QStringList{QStringLiteral("Παράμετροι συνοπτικής εκτύπωσης"),
                                       QStringLiteral("Παράμετροι αναλυτικής εκτύπωσης"), QStringLiteral("labels")}));
}

TEST_F(ProgramHooksTest, TheWorksWindowOpensASummarySheetWhosePrintReachesThePreview) {
  AddWorkWithADetailedSheet();
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 2}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Σ1"},
                                        {"Descr", "Σύνολο θεμελίων"}, {"IsAnal", false}, {"UserId", Globals->UserId()}});
  AddRecord(QStringLiteral("FDrQuSuGrp"),
            {{"QsId", 2}, {"AnalId", 1}, {"UsedQsId", 1}, {"Sign", 0}, {"UserId", Globals->UserId()}});
  TFrmErga* works = OpenWorksOnSheet(2);
  ASSERT_TRUE(works);

  QStringList shown;
  WhenModalShows<TFrmQsGroup>([&shown](TFrmQsGroup* summary) {
    shown << summary->Caption();
    summary->actAnalPrint->Execute();
    EXPECT_TRUE(summary->PMemo->toPlainText().contains(QStringLiteral("Θεμέλια")))
        << summary->PMemo->toPlainText().toStdString();
    SavePicture(summary, QStringLiteral("summary"));
    WhenModalShows<TFrmReportPreview>([&shown](TFrmReportPreview* preview) {
      shown << QStringLiteral("preview");
      SavePicture(preview, QStringLiteral("summarypreview"));
      preview->Close();
    });
    summary->Button1->click();
    summary->Close();
  });
  works->OpenQs();
  ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("Σύνολο θεμελίων"))) << shown[0].toStdString();
  EXPECT_EQ(shown[1], QStringLiteral("preview"));
}
