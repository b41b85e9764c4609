// The windows fit a small laptop's screen under a real window manager: the
// program runs on an X server of 1366 x 768 (Xvfb) with openbox, which
// frames its windows as it likes; the sheet editor with its picker and the
// drawing designer lie whole within the screen, frames and status bars
// included. Skipped where Xvfb or openbox is not installed.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmselectdrawing.h"
#include "shell/frmmain.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kWork = QStringLiteral("Αποθήκη Λάρισας");

// Waits until the window manager has framed the window and it has come to
// rest; its frame on the screen.
QRect SettledFrame(QWidget* Window) {
  QRect last;
  QElapsedTimer still;
  still.start();
  road::WaitUntil(
      [&] {
        const QRect now = Window->frameGeometry();
        if (now != last || now == Window->geometry()) {
          last = now;
          still.restart();
        }
        return still.elapsed() > 400;
      },
      8000);
  EXPECT_NE(Window->frameGeometry(), Window->geometry()) << Window->metaObject()->className() << " was never framed";
  return Window->frameGeometry();
}

void ExpectWithinScreen(QWidget* Window, const char* What) {
  const QRect frame = SettledFrame(Window);
  const QRect area = Window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(frame)) << What << ": frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                    << "x" << frame.height() << " on " << area.width() << "x" << area.height();
  testsupport::SavePicture(Window, QStringLiteral("fit_") + QLatin1String(What));
}

TV_TEST_CHILD(road_fit) {
  return road::Walk(args, [](TFrmMain* main) {
    EXPECT_EQ(main->screen()->geometry().size(), QSize(1366, 768));
    ExpectWithinScreen(main, "main");
    worksteps::MakeWorks(main, {kWork});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kWork);
    worksteps::ImportSheet(works, testsupport::DataPath(QStringLiteral("road/slab.xml")), QStringLiteral("Κ1"));
    worksteps::InSheetEditor(works, QStringLiteral("Κ1"), [](TFrmAnal* editor) {
      ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); })) << "no picker";
      ExpectWithinScreen(editor, "editor");
      ExpectWithinScreen(DrawingPicker(), "picker");
      EXPECT_FALSE(WindowFrame(DrawingPicker()).intersects(WindowFrame(editor))) << "the picker over its editor";
      editor->close();
    });
    hands::WithModal<TFrmDBDesigner>([main] { main->TaskAction(1)->trigger(); },
                                     [](TFrmDBDesigner* designer) {
                                       ExpectWithinScreen(designer, "designer");
                                       designer->close();
                                     });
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
  // first line) once it came.
  QString Start(const QString& Program, const QStringList& Args, const QProcessEnvironment& Env,
                const QString& Ready = QString()) {
    FProcess.setProcessEnvironment(Env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(Program, Args);
    if (!FProcess.waitForStarted(5000)) return {};
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && FProcess.state() == QProcess::Running) {
      FProcess.waitForReadyRead(100);
      seen += FProcess.readAll();
      for (const QByteArray& line : seen.split('\n'))
        if (seen.contains('\n') && (Ready.isEmpty() ? !line.trimmed().isEmpty() : line.contains(Ready.toUtf8())))
          return QString::fromUtf8(line.trimmed());
    }
    return {};
  }

 private:
  QProcess FProcess;
};

class FitRoad : public road::RoadTest {};

TEST_F(FitRoad, TheSheetEditorAndTheDesignerLieWithinASmallScreenUnderAWindowManager) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (xvfb.isEmpty() || openbox.isEmpty())
    GTEST_SKIP() << "the fit check needs Xvfb and openbox (the packages xvfb and openbox), which are not installed";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  TBackground server, manager;
  // The server picks a free display and tells its number.
  const QString display = server.Start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1366x768x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")},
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
  Run(QStringLiteral("road_fit"), {}, 120000);
  for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, std::pair{"DISPLAY", oldDisplay}})
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value);
}

}  // namespace
