// The windows under a real window manager: the program runs on an X server
// (Xvfb) with openbox, which frames, stacks and activates its windows as it
// likes, at a small laptop's 1366 x 768 and at 1920 x 1080. Every window
// lies whole within the screen, frames and status bars included, once the
// window manager has framed it, however late, and a window opened again
// lies where it was left; the picker stays above its sheet editor,
// maximized or not, after a click into the editor, a question answered and
// a new row, and the editor keeps the keys; the window chosen in the window
// list ends up in front and active. What is checked is read from the X
// server itself, after real clicks and keys, once the window manager has
// answered. Skipped where Xvfb or openbox is not installed.

#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "base/controls/umsgrid.h"
#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmdrawinggroup.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/dialogs.h"
#include "shell/frmmain.h"
#include "shell/frmmorewindows.h"
#include "shell/frmusers.h"
#include "takeoff/dmanal.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"
#include "tests/road/xserver.h"

namespace {

const QString kWork = QStringLiteral("Αποθήκη Λάρισας");

// Generous: what is waited for is an event, which a loaded machine delays.
constexpr int kEventWait = 60000;

QString Names(const QList<QWidget*>& Windows) {
  QStringList names;
  for (QWidget* w : Windows) names << QString::fromLatin1(w->metaObject()->className());
  return names.join(QStringLiteral(", "));
}

// The window's frame as the window manager has it, once the window manager
// has framed the window and the window has fitted itself by that frame.
QRect RealFrame(QWidget* Window) {
  auto* form = qobject_cast<TForm*>(Window);
  EXPECT_TRUE(road::WaitUntil(
      [&] { return Window->windowHandle() && Window->windowHandle()->isExposed() && !(form && form->AwaitingFrame()); },
      kEventWait))
      << Window->metaObject()->className() << " was never framed";
  xserver::Settle();
  return xserver::Frame(Window);
}

void ExpectWithinScreen(QWidget* Window, const char* What) {
  const QRect frame = RealFrame(Window);
  const QRect area = Window->screen()->availableGeometry();
  EXPECT_NE(frame, Window->geometry()) << What << " has no frame";
  EXPECT_TRUE(area.contains(frame)) << What << ": frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                    << "x" << frame.height() << " on " << area.width() << "x" << area.height();
  testsupport::SavePicture(Window, QStringLiteral("fit_%1_%2").arg(QLatin1String(What)).arg(area.width()));
}

// The window manager holds `Window` active, once it has answered what came
// before (the window that closed, the activation asked for), and holds it
// so after all it was given since.
void ExpectActive(QWidget* Window) {
  xserver::Settle();
  EXPECT_TRUE(xserver::WaitFor([Window] { return xserver::ActiveWindow() == Window; }))
      << "active: " << (xserver::ActiveWindow() ? xserver::ActiveWindow()->metaObject()->className() : "none");
  xserver::Settle();
  EXPECT_EQ(xserver::ActiveWindow(), Window);
  EXPECT_TRUE(road::WaitUntil([Window] { return QApplication::activeWindow() == Window; }, kEventWait));
}

// Once the window manager has dealt with what came before: the picker lies
// above its editor and the editor keeps the keys.
void ExpectPickerAboveEditor(TFrmAnal* Editor, const char* When) {
  SCOPED_TRACE(When);
  xserver::Settle();
  EXPECT_TRUE(xserver::Above(DrawingPicker(), Editor)) << "stacked " << Names(xserver::Stacking()).toStdString();
  ExpectActive(Editor);
}

QPoint CellOnScreen(TDBGrid* Grid, int Row, int Col) {
  return Grid->mapToGlobal(Grid->CellRect(Col + Grid->IndicatorOffset(), Row + Grid->TitleOffset()).center());
}

void PickerStaysAboveItsEditor(TFrmAnal* Editor) {
  ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); }, kEventWait)) << "no picker";
  TFrmSelectDrawing* picker = DrawingPicker();
  ExpectWithinScreen(Editor, "editor");
  ExpectWithinScreen(picker, "picker");
  EXPECT_FALSE(xserver::Frame(picker).intersects(xserver::Frame(Editor))) << "the picker over its editor";
  ExpectPickerAboveEditor(Editor, "opened");

  // A double click on its title bar maximizes the editor.
  const QRect frame = xserver::Frame(Editor);
  xserver::Click(QPoint(frame.center().x(), (frame.top() + Editor->geometry().top()) / 2), true);
  ASSERT_TRUE(road::WaitUntil([Editor] { return bool(Editor->windowState() & Qt::WindowMaximized); }, kEventWait))
      << "the editor was not maximized";
  ExpectPickerAboveEditor(Editor, "maximized");

  TDBMSGrid* grid = Editor->dgrAnal;
  xserver::Click(CellOnScreen(grid, 0, 2));
  ExpectPickerAboveEditor(Editor, "a click into the editor's rows");

  hands::WithModal<TMessageForm>([Editor] { xserver::Click(Editor->tlbStd->widgetForAction(Editor->actDelete)); },
                                 [](TMessageForm* question) {
                                   ASSERT_TRUE(road::WaitUntil(
                                       [question] { return QApplication::activeWindow() == question; }, kEventWait));
                                   for (TButton* b : question->Buttons())
                                     if (b->ModalResult() == mrNo) xserver::Click(b);
                                   EXPECT_TRUE(road::WaitUntil([question] { return !question->isVisible(); }, kEventWait));
                                 });
  ExpectPickerAboveEditor(Editor, "a question answered");

  // A new row after the last one: the picker comes up for it, the keys stay
  // with the row's thickness.
  TDataSet* rows = Editor->DmAnal()->fDrQuSuAna;
  xserver::Key(Qt::Key_End, Qt::ControlModifier);
  xserver::Key(Qt::Key_Down);
  ASSERT_TRUE(road::WaitUntil([rows] { return rows->State() == dsInsert; }, kEventWait)) << "no new row";
  ExpectPickerAboveEditor(Editor, "a new row");
  xserver::Key(Qt::Key_8);
  EXPECT_TRUE(road::WaitUntil([grid] { return grid->InplaceEditor()->isVisible() && grid->InplaceEditor()->text() == "8"; },
                              kEventWait))
      << "the thickness typed went elsewhere";
  EXPECT_EQ(grid->SelectedField(), Editor->DmAnal()->fDrQuSuAnaThickness);
  xserver::Key(Qt::Key_Escape);
  xserver::Key(Qt::Key_Escape);
  EXPECT_TRUE(road::WaitUntil([rows] { return rows->State() == dsBrowse; }, kEventWait)) << "the new row stays";
  ExpectPickerAboveEditor(Editor, "the new row given up");
  Editor->close();
}

enum class TPick { Enter, Ok, DoubleClick };

// Alt+W over the active window, then `Chosen` picked from the list: it
// ends up in front and active.
void PickFromWindowList(QWidget* Chosen, TPick How, const char* What) {
  SCOPED_TRACE(What);
  hands::WithModal<TFrmMoreWindows>([] { xserver::Key(Qt::Key_W, Qt::AltModifier); }, [&](TFrmMoreWindows* list) {
    ASSERT_TRUE(road::WaitUntil([list] { return QApplication::activeWindow() == list; }, kEventWait));
    xserver::Settle();
    QListWidget* items = list->lstWindows;
    int row = -1;
    for (int r = 0; r < items->count(); ++r)
      if (list->WindowOf(r) == Chosen) row = r;
    ASSERT_GE(row, 0) << Chosen->metaObject()->className() << " is not listed";
    const QPoint item = items->viewport()->mapToGlobal(items->visualItemRect(items->item(row)).center());
    switch (How) {
      case TPick::Enter:
        for (int r = items->currentRow(); r < row; ++r) xserver::Key(Qt::Key_Down);
        xserver::Key(Qt::Key_Return);
        break;
      case TPick::Ok:
        xserver::Click(item);
        xserver::Click(list->btnOk);
        break;
      case TPick::DoubleClick:
        xserver::Click(item, true);
        break;
    }
    EXPECT_TRUE(road::WaitUntil([list] { return !list->isVisible(); }, kEventWait)) << "the list stays";
  });
  xserver::Settle();
  const QList<QWidget*> stacked = xserver::Stacking();
  EXPECT_EQ(stacked.value(stacked.size() - 1), Chosen) << "stacked " << Names(stacked).toStdString();
  ExpectActive(Chosen);
}

TV_TEST_CHILD(road_fit) {
  const QSize screen(args.value(3).toInt(), args.value(4).toInt());
  return road::Walk(args, [screen](TFrmMain* main) {
    ASSERT_TRUE(xserver::Unavailable().isEmpty()) << xserver::Unavailable().toStdString();
    EXPECT_EQ(main->screen()->geometry().size(), screen);
    ExpectWithinScreen(main, "main");
    worksteps::MakeWorks(main, {kWork});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    ExpectWithinScreen(works, "works");
    worksteps::ShowSheetsOf(works, kWork);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), QStringLiteral("Κ1"));
    // The editor and the designer lie within the screen as first placed
    // and, opened again, lie where they were left.
    QRect left;
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [&left](TFrmAnal* e) {
      ExpectWithinScreen(e, "editor");
      left = xserver::Frame(e);
      e->close();
    });
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [&left](TFrmAnal* e) {
      EXPECT_EQ(RealFrame(e), left) << "the editor opened elsewhere than it was left";
      PickerStaysAboveItsEditor(e);
    });
    for (int time = 0; time < 2; ++time)
      hands::WithModal<TFrmDBDesigner>([main] { main->TaskAction(1)->trigger(); },
                                       [&left, time](TFrmDBDesigner* designer) {
                                         ExpectWithinScreen(designer, "designer");
                                         if (time > 0) {
                                           EXPECT_EQ(xserver::Frame(designer), left)
                                               << "the designer opened elsewhere than it was left";
                                         }
                                         left = xserver::Frame(designer);
                                         designer->close();
                                       });
    // The window list over three windows of the program beside the main one.
    main->TaskAction(7)->trigger();
    main->TaskAction(8)->trigger();
    QWidget* groups = road::OpenWindow<TFrmDrawingGroup>();
    QWidget* users = road::OpenWindow<TFrmUsers>();
    ASSERT_TRUE(groups && users);
    ASSERT_TRUE(road::WaitUntil([users] { return QApplication::activeWindow() == users; }, kEventWait));
    PickFromWindowList(works, TPick::Enter, "Enter");
    PickFromWindowList(main, TPick::Ok, "OK");
    PickFromWindowList(groups, TPick::DoubleClick, "a double click");
  });
}

// A program of its own in the background, ended with the test.
class TBackground {
 public:
  ~TBackground() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  // Starts it; the first line of its output that holds `Ready` (none: the
  // first line that is a number) once it came. Xvfb tells its display as a
  // number, after complaints about the displays it found taken.
  QString Start(const QString& Program, const QStringList& Args, const QProcessEnvironment& Env,
                const QString& Ready = QString()) {
    FProcess.setProcessEnvironment(Env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(Program, Args);
    if (!FProcess.waitForStarted(kEventWait)) return {};
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kEventWait && FProcess.state() == QProcess::Running) {
      FProcess.waitForReadyRead(100);
      seen += FProcess.readAll();
      QList<QByteArray> lines = seen.split('\n');
      lines.removeLast();  // not whole yet
      for (const QByteArray& line : lines) {
        bool number = false;
        line.trimmed().toUInt(&number);
        if (Ready.isEmpty() ? number : line.contains(Ready.toUtf8())) return QString::fromUtf8(line.trimmed());
      }
    }
    return {};
  }

 private:
  QProcess FProcess;
};

class FitRoad : public road::RoadTest {};

TEST_F(FitRoad, WindowsLieWithinTheScreenAndKeepTheirOrderUnderAWindowManager) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (xvfb.isEmpty() || openbox.isEmpty())
    GTEST_SKIP() << "the fit check needs Xvfb and openbox (the packages xvfb and openbox), which are not installed";
  if (const QString why = xserver::Unavailable(); why.contains(QStringLiteral("built without")))
    GTEST_SKIP() << why.toStdString();
  for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
    // A data folder of its own for each screen.
    QTemporaryDir config, program, data;
    Config.swap(config), Program.swap(program), Data.swap(data);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    TBackground server, manager;
    // The server picks a free display and tells its number.
    const QString display =
        server.Start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")},
                     env);
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    env.insert(QStringLiteral("HOME"), Config.path());
    ASSERT_FALSE(manager.Start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                         QStringLiteral("echo openbox-ready")},
                               env, QStringLiteral("openbox-ready"))
                     .isEmpty())
        << "openbox did not start";
    // The road in the program on that server.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), oldDisplay = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", env.value(QStringLiteral("DISPLAY")).toUtf8());
    Run(QStringLiteral("road_fit"), {QString::number(screen.width()), QString::number(screen.height())}, 300000);
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, std::pair{"DISPLAY", oldDisplay}})
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, value);
  }
}

}  // namespace
