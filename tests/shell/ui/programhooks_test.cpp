// What the start of the program joins together, on a real data folder with
// the initial data: each task opens its window, the works-source buttons
// follow the works window, the works window opens a detailed sheet in the
// sheet editor and a summary sheet in the summary window, and the print
// menus of both reach the reports. Between the windows: the summary window's
// print values, its preview page left, works typed in the local works
// window, and the focus after a dialog of the works window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QSpinBox>
#include <QTest>

#include "base/controls/uepc.h"
#include "base/data/uglo.h"
#include "drawing/dmdrawing.h"
#include "drawing/drawingsurfacecontroller.h"
#include "drawing/drawingthumbnail.h"
#include "drawing/udrawing.h"
#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "reports/ui/frmlabelsprintparams.h"
#include "reports/ui/frmprintparams.h"
#include "shell/data/initialdata.h"
#include "shell/frmmain.h"
#include "shell/shelltasks.h"
#include "takeoff/dmerga.h"
#include "platform/db/clientdataset.h"
#include "takeoff/dmqsgroupcalc.h"
#include "takeoff/rowvariables.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmlocalerga.h"
#include "takeoff/ui/frmpasteqs.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmqsgroup.h"
#include "base/controls/uedit.h"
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
    Application->OnException = testsupport::FailOnException;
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
  // Work 1's summary sheet 2 of the detailed sheet 1, whose row has a bar
  // of 2,5 m to total.
  void AddSummarySheet() {
    TClientDataSet vars;
    PrepareRowVariables(&vars, {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")}}, QStringLiteral("a"), QString());
    vars.Edit();
    vars.FieldByName(SegmentValueFieldName(0, 3))->SetAsFloat(2.5);
    auto rows = Db().NewTable(QStringLiteral("FDrQuSuAna"), true);
    ASSERT_TRUE(rows->Locate(QStringLiteral("AnalId"), 1));
    rows->Edit();
    rows->FieldByName(QStringLiteral("Variables"))->SetAsString(SaveRowVariables(&vars));
    rows->Post();
    AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", 2}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Σ1"},
                                          {"Descr", "Σύνολο θεμελίων"}, {"IsAnal", false}, {"UserId", Globals->UserId()}});
    AddRecord(QStringLiteral("FDrQuSuGrp"),
              {{"QsId", 2}, {"AnalId", 1}, {"UsedQsId", 1}, {"Sign", 0}, {"UserId", Globals->UserId()}});
  }
  // A click on a window's toolbar button of the action (its state brought up to date first).
  static void Press(TFrmBasic* window, TAction* action) {
    window->aclFormActions->UpdateActions();
    QApplication::processEvents();  // the toolbar follows the actions
    QWidget* button = window->tlbStd->widgetForAction(action);
    ASSERT_TRUE(button && button->isVisible() && action->Enabled()) << action->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static void ClickTab(TPageControl* pages, int tab) {
    QTabBar* bar = pages->TabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }
  // Brings a window to the front as a click on it does.
  static bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
  }
  // The texts of a grid's first column.
  static QStringList FirstColumn(TDBGrid* grid) {
    QStringList texts;
    for (int row = 0; row < grid->GridModel()->rowCount(); ++row)
      texts << grid->GridModel()->index(row, 0).data().toString();
    return texts;
  }
  // Notes each error the program shows instead of failing the test.
  void NoteErrors() {
    Application->OnException = [this](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      Errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
  }
  QVariant SheetField(int qsId, const QString& field) {
    auto t = Db().NewTable(QStringLiteral("FDrQuSu"), true);
    return t->Locate(QStringLiteral("QsId"), qsId) ? t->FieldByName(field)->Value() : QVariant();
  }
  QPointer<TFrmMain> Main;
  QStringList Errors;
};

// The numbering as the fixture's records leave it.
void SetCounter(TEnhDatabase& Db, const QString& Table, int Last) {
  auto counters = Db.NewTable(QStringLiteral("FAUTOINC"), true);
  if (counters->Locate(QStringLiteral("TABLENAME"), Table)) {
    counters->Edit();
  } else {
    counters->Append();
    counters->FieldByName(QStringLiteral("TABLENAME"))->SetAsString(Table);
  }
  counters->FieldByName(QStringLiteral("AUTOINC"))->SetAsInteger(Last);
  counters->Post();
}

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

namespace {

bool Dark(QRgb c) { return qGray(c) < 128; }

// The box of the dark pixels of an image within r.
QRect DarkBox(const QImage& image, const QRect& r) {
  QRect box;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Dark(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// A straight line of a thumbnail: a run of dark pixels across (along row
// Fixed) or down (along column Fixed), From to To.
struct ThumbLine {
  bool Across;
  int Fixed, From, To;
};

// The lines of a thumbnail: runs of at least 12 dark pixels across or down.
QList<ThumbLine> LinesOf(const QImage& thumb) {
  QList<ThumbLine> lines;
  for (bool across : {true, false}) {
    const int outer = across ? thumb.height() : thumb.width(), inner = across ? thumb.width() : thumb.height();
    for (int f = 0; f < outer; ++f) {
      int start = -1;
      for (int i = 0; i <= inner; ++i) {
        const bool dark = i < inner && Dark(across ? thumb.pixel(i, f) : thumb.pixel(f, i));
        if (dark && start < 0) start = i;
        if (!dark && start >= 0) {
          if (i - start >= 12) lines.append({across, f, start, i - 1});
          start = -1;
        }
      }
    }
  }
  return lines;
}

// Where the picker's tile shows the thumbnail's picture (`shown`, within
// `tile`): each line of the picture, brought to the tile's scale, must be
// dark there along its whole length (a pixel to either side of it counts,
// for the rounding). Says what fails.
QStringList MissingLines(const QImage& thumb, const QImage& shot, const QRect& tile, const QRect& shown,
                         bool proportional) {
  QStringList missing;
  const QRect from = thumb.rect(), to = shown;
  if (to.isEmpty() || DarkBox(shot, tile).isEmpty()) return {QStringLiteral("nothing shown")};
  if (!tile.contains(to)) missing << QStringLiteral("cut by its tile");
  // Pixel centre to pixel centre.
  const double kx = double(to.width()) / from.width(), ky = double(to.height()) / from.height();
  // Whole, at its own proportions: not pulled out of shape (the longer side
  // gives the scale; two pixels either way for the rounding).
  const double k = from.width() >= from.height() ? kx : ky;
  if (proportional && (qAbs(to.width() - from.width() * k) > 2 || qAbs(to.height() - from.height() * k) > 2))
    missing << QStringLiteral("shown %1x%2 for %3x%4").arg(to.width()).arg(to.height()).arg(from.width()).arg(from.height());
  auto darkAcross = [&](int x, int y, bool along) {
    for (int d = -1; d <= 1; ++d) {
      const QPoint p = along ? QPoint(x, y + d) : QPoint(x + d, y);
      if (tile.contains(p) && Dark(shot.pixel(p))) return true;
    }
    return false;
  };
  for (const ThumbLine& l : LinesOf(thumb)) {
    int gaps = 0;
    // The ends may come a pixel short by the rounding.
    for (int i = l.From + 1; i < l.To; ++i) {
      const int sx = l.Across ? i : l.Fixed, sy = l.Across ? l.Fixed : i;
      const int x = to.left() + qRound((sx + 0.5) * kx - 0.5), y = to.top() + qRound((sy + 0.5) * ky - 0.5);
      if (!darkAcross(x, y, l.Across)) ++gaps;
    }
    if (gaps > 0)
      missing << QStringLiteral("line %1 %2 from %3 to %4: %5 pixels lost")
                     .arg(l.Across ? "across row" : "down column")
                     .arg(l.Fixed)
                     .arg(l.From)
                     .arg(l.To)
                     .arg(gaps);
  }
  return missing;
}

}  // namespace

// The picker beside the sheet editor shows each library shape whole, with
// every line of its thumbnail, however small its panels are made, and its
// letters at a size that reads, clear of its lines.
TEST_F(ProgramHooksTest, ThePickerShowsEveryLineOfEachLibraryShape) {
  AddWorkWithADetailedSheet();
  TFrmErga* works = OpenWorksOnSheet(1);
  ASSERT_TRUE(works);
  QStringList failures;
  int tilesChecked = 0;
  WhenModalShows<TFrmAnal>([&](TFrmAnal* editor) {
    TFrmSelectDrawing* picker = DrawingPicker();
    if (!picker) {
      failures << QStringLiteral("no picker beside the editor");
      editor->Close();
      return;
    }
    picker->resize(1000, 760);
    auto type = [](QSpinBox* box, int value) {
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, QString::number(value));
    };
    const struct {
      int Cols, Rows;
      bool Stretch;
    } layouts[] = {{3, 4, false}, {5, 4, false}, {10, 8, false}, {10, 20, false}, {5, 6, true}};
    for (const auto& layout : layouts) {
      type(picker->edtColCount, layout.Cols);
      type(picker->edtRowCount, layout.Rows);
      if (picker->actStretch->Checked() != layout.Stretch) Press(picker, picker->actStretch);
      QApplication::processEvents();
      const QString name = QStringLiteral("picker%1x%2%3").arg(layout.Cols).arg(layout.Rows).arg(layout.Stretch ? "s" : "");
      SavePicture(picker, name);
      const QImage shot = picker->grab().toImage();
      TDrawingTiles* tiles = picker->DBCtrlGrid1;
      TDataSet* drawings = picker->DmDrawing()->fDrawing;
      for (int i = tiles->TopIndex(); i < drawings->RecordCount(); ++i) {
        const QRect box = tiles->ImageRect(i);
        if (box.isEmpty()) break;
        const QRect onWindow(tiles->viewport()->mapTo(picker, box.topLeft()), box.size());
        const int id = drawings->RowValue(i, drawings->FieldByName(QStringLiteral("ID"))).toInt();
        const QImage stored = QImage::fromData(drawings->RowValue(i, drawings->FieldByName(QStringLiteral("Image"))).toByteArray());
        if (stored.isNull()) continue;
        ++tilesChecked;
        // The lines of the drawing as stored, its letters apart.
        TDrawingSurface surface;
        TSimpleDrawingSurfaceController controller(&surface);
        controller.LoadFromStream(drawings->RowValue(i, drawings->FieldByName(QStringLiteral("Data"))).toString());
        const TThumbnailParts parts = DrawingThumbnailParts(surface);
        if (parts.Picture.size() != stored.size()) failures << QStringLiteral("drawing %1: its picture is not the stored one's size").arg(id);
        const QRect shown(tiles->viewport()->mapTo(picker, tiles->PictureRect(i).topLeft()), tiles->PictureRect(i).size());
        for (const QString& m : MissingLines(parts.Picture, shot, onWindow, shown, !layout.Stretch))
          failures << QStringLiteral("%1, drawing %2: %3").arg(name).arg(id).arg(m);
        // Each letter where it stands, at least 6 pixels high or wide (a
        // letter shrunk with the lines would be a dot of 2 or 3).
        for (const TThumbnailLabel& label : parts.Labels) {
          const QPoint at(shown.left() + qRound(label.Centre.x() * shown.width() / parts.Picture.width()),
                          shown.top() + qRound(label.Centre.y() * shown.height() / parts.Picture.height()));
          const QRect letter = DarkBox(shot, QRect(at - QPoint(8, 8), QSize(17, 17)) & onWindow);
          if (std::max(letter.width(), letter.height()) < 6)
            failures << QStringLiteral("%1, drawing %2: letter %3 shown %4x%5")
                            .arg(name)
                            .arg(id)
                            .arg(label.Text)
                            .arg(letter.width())
                            .arg(letter.height());
        }
        // Each letter clear of every line of its thumbnail.
        const double kx = double(shown.width()) / parts.Picture.width(), ky = double(shown.height()) / parts.Picture.height();
        for (const QRect& placed : tiles->LetterRects(i)) {
          const QRectF letter(QPointF(tiles->viewport()->mapTo(picker, placed.topLeft())), QSizeF(placed.size()));
          int crossing = 0;
          for (int y = 0; y < parts.Picture.height(); ++y)
            for (int x = 0; x < parts.Picture.width(); ++x)
              if (qGray(parts.Picture.pixel(x, y)) < 160 &&
                  letter.intersects(QRectF(shown.left() + x * kx, shown.top() + y * ky, kx, ky)))
                ++crossing;
          if (crossing > 0)
            failures << QStringLiteral("%1, drawing %2: a letter over %3 pixels of its lines").arg(name).arg(id).arg(crossing);
        }
        if (tiles->LetterRects(i).size() != parts.Labels.size())
          failures << QStringLiteral("%1, drawing %2: %3 letters written").arg(name).arg(id).arg(tiles->LetterRects(i).size());
      }
    }
    editor->Close();
  });
  works->OpenQs();
  EXPECT_EQ(tilesChecked, 5 * int(InitialDrawings().size()));
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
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

// ---- between the windows ----

TEST_F(ProgramHooksTest, TheSummaryWindowsPrintValuesAreStoredAndTheWorksMenuKeepsThem) {
  AddWorkWithADetailedSheet();
  AddSummarySheet();
  TFrmErga* works = OpenWorksOnSheet(2);
  ASSERT_TRUE(works);
  NoteErrors();
  int fontWhileOpen = 0;
  bool offered = false;
  WhenModalShows<TFrmQsGroup>([&](TFrmQsGroup* summary) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(summary));
    ClickTab(summary->pcAnalLine, 1);
    Press(summary, summary->actCalc);
    summary->aclFormActions->UpdateActions();
    QApplication::processEvents();
    QWidget* values = summary->tlbStd->widgetForAction(works->actPrintParams);
    offered = values && values->isVisible() && values->isEnabled();
    WhenModalShows<TFrmPrintSetup>([](TFrmPrintSetup* setup) {
      setup->edtFontSize->selectAll();
      testsupport::TypeText(setup->edtFontSize, QStringLiteral("12"));
      QTest::mouseClick(setup->btnOk, Qt::LeftButton);
    });
    if (values) QTest::mouseClick(values, Qt::LeftButton);
    // The prints of this window use them at once.
    fontWhileOpen = Globals->PrintParams[1];
    // Closed from its members page, which does not offer them.
    ClickTab(summary->pcAnalLine, 0);
    QTest::mouseClick(summary->tlbtnClose, Qt::LeftButton);
  });
  Press(works, works->actAnal);
  EXPECT_TRUE(offered);
  EXPECT_EQ(Errors, QStringList());
  EXPECT_EQ(fontWhileOpen, 12);
  EXPECT_EQ(SheetField(2, QStringLiteral("PrnParams")), QVariant(QStringLiteral("1;12;10;4;30;15;10;10;0;0")));
  EXPECT_EQ(SheetField(2, QStringLiteral("DateProcessed")).toDate(), QDate::currentDate());

  // Back in the works window its menu offers them, as before the summary window.
  QMenu* sheetsMenu = nullptr;
  for (QAction* top : works->MainMenu1->actions())
    if (top->text() == QStringLiteral("Επιμετρήσεις")) sheetsMenu = top->menu();
  ASSERT_TRUE(sheetsMenu);
  QStringList items;
  for (QAction* item : sheetsMenu->actions())
    if (item->isVisible() && !item->isSeparator()) items << item->text();
  EXPECT_TRUE(items.contains(QStringLiteral("Παράμετροι εκτύπωσης"))) << items.join(u'|').toStdString();
  // And they open from there on the summary sheet as well.
  WhenModalShows<TFrmPrintSetup>([](TFrmPrintSetup* setup) {
    EXPECT_EQ(setup->edtFontSize->text(), QStringLiteral("12"));
    QTest::mouseClick(setup->btnCancel, Qt::LeftButton);
  });
  works->aclFormActions->UpdateActions();
  works->actPrintParams->trigger();
  EXPECT_EQ(Errors, QStringList());
}

TEST_F(ProgramHooksTest, LeavingThePreviewPageShowsThePageItsTabNames) {
  AddWorkWithADetailedSheet();
  AddSummarySheet();
  TFrmErga* works = OpenWorksOnSheet(2);
  ASSERT_TRUE(works);
  struct Seen {
    QString Tab;
    bool PageShown = false;
    bool PreviewShown = true;
    bool PreviewTab = true;
  };
  QList<Seen> seen;
  WhenModalShows<TFrmQsGroup>([&](TFrmQsGroup* summary) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(summary));
    ClickTab(summary->pcAnalLine, 1);
    Press(summary, summary->actCalc);
    for (TTabSheet* page : {summary->tsGroup, summary->tsGroupCalc}) {
      // The print, chosen from the print button's menu of the totals page.
      if (summary->pcAnalLine->ActivePage() != summary->tsGroupCalc) ClickTab(summary->pcAnalLine, 1);
      Press(summary, summary->actPrint);
      const bool menuUp = QTest::qWaitFor([&] { return summary->pumPrint->isVisible(); });
      EXPECT_TRUE(menuUp);
      QTest::mouseClick(summary->pumPrint, Qt::LeftButton, {},
                        summary->pumPrint->actionGeometry(summary->actAnalPrint).center());
      EXPECT_EQ(summary->pcAnalLine->ActivePage(), summary->PreviewTab);
      EXPECT_TRUE(summary->PMemo->isVisible());
      SavePicture(summary, QStringLiteral("summary-preview"));
      // One click on the tab of the page wanted.
      ClickTab(summary->pcAnalLine, page->TabIndex());
      QTabBar* bar = summary->pcAnalLine->TabBar();
      seen << Seen{bar->tabText(bar->currentIndex()), page->isVisible(), summary->PMemo->isVisible(),
                   summary->PreviewTab->TabVisible()};
      SavePicture(summary, QStringLiteral("summary-left-preview"));
    }
    summary->Close();
  });
  Press(works, works->actAnal);
  ASSERT_EQ(seen.size(), 2);
  const QStringList tabs{QStringLiteral("Περιεχόμενα"), QStringLiteral("Συγκεντρωτικά στοιχεία")};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(tabs[i].toStdString());
    EXPECT_EQ(seen[i].Tab, tabs[i]);
    EXPECT_TRUE(seen[i].PageShown) << "the page of the tab shows";
    EXPECT_FALSE(seen[i].PreviewShown) << "the print text is gone";
    EXPECT_FALSE(seen[i].PreviewTab);
  }
}

TEST_F(ProgramHooksTest, WorksTypedInTheLocalWorksWindowShowWhenTheWorksWindowIsBackInFront) {
  AddWorkWithADetailedSheet();
  SetCounter(Db(), QStringLiteral("FQSERG"), 1);
  Main->actErga->trigger();
  TFrmErga* works = ErgaWindow();
  ASSERT_TRUE(works && Activate(works));
  EXPECT_EQ(FirstColumn(works->dgrErga), QStringList{QStringLiteral("Γέφυρα Αχελώου")});

  Main->actLocalErga->trigger();
  TFrmLocalErga* local = LocalErgaWindow();
  ASSERT_TRUE(local && Activate(local));
  local->EnhDBGrid1->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Αθλητικό κέντρο"));
  QTest::mouseClick(local->dnavData->Button(TNavigateBtn::nbPost), Qt::LeftButton);

  ASSERT_TRUE(Activate(works));
  EXPECT_EQ(FirstColumn(works->dgrErga), (QStringList{QStringLiteral("Αθλητικό κέντρο"), QStringLiteral("Γέφυρα Αχελώου")}));
  EXPECT_EQ(works->DmErga()->FData->FieldByName(QStringLiteral("PreId"))->AsInteger(), 1) << "on the work it was on";
}

TEST_F(ProgramHooksTest, AfterItsPasteDialogTheWorksWindowStaysInFront) {
  AddWorkWithADetailedSheet();
  SetCounter(Db(), QStringLiteral("FDRQUSU"), 1);
  SetCounter(Db(), QStringLiteral("FDRQUSUANA"), 1);
  TFrmErga* works = OpenWorksOnSheet(1);
  ASSERT_TRUE(works && Activate(works));
  ASSERT_TRUE(Main->isVisible());
  Press(works, works->actCopyQs);
  WhenModalShows<TFrmPasteQs>([](TFrmPasteQs* paste) {
    testsupport::TypeText(paste->edtCode, QStringLiteral("Θ2"));
    paste->actOK->Update();
    QTest::mouseClick(paste->btnOK, Qt::LeftButton);
  });
  Press(works, works->actPasteQs);
  EXPECT_EQ(works->DmQuSU()->fDrQuSuCode->AsString(), QStringLiteral("Θ2"));
  EXPECT_TRUE(QTest::qWaitFor([works] { return QApplication::activeWindow() == works; }))
      << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
}
