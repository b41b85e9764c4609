// Light controls: order, painting with clipping, hit testing, mouse capture,
// focus, component names, and the move/resize handles.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/classes/controlsizer.h"
#include "platform/classes/lightcontrol.h"

namespace {

// Shared by every box and by the sizer events; each test clears it before the steps it checks.
QStringList gLog;

// A box that fills itself and paints a bar 20 pixels past its right edge
// (which its clipping must cut off).
class TBox : public TLightControl {
 public:
  TBox(QObject* owner, QColor color) : TLightControl(owner), FColor(color) {}
  // The coordinates arrive relative to the box: a press at host 15,12 on a box at 10,10 logs 5,2.
  void MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) override {
    gLog << QStringLiteral("%1 down %2,%3").arg(Name()).arg(X).arg(Y);
  }
  void MouseMove(Qt::KeyboardModifiers, int X, int Y) override {
    gLog << QStringLiteral("%1 move %2,%3").arg(Name()).arg(X).arg(Y);
  }
  void MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) override {
    gLog << QStringLiteral("%1 up %2,%3").arg(Name()).arg(X).arg(Y);
  }
  void KeyDown(int& Key, Qt::KeyboardModifiers) override {
    gLog << QStringLiteral("%1 key %2").arg(Name()).arg(Key);
    Key = 0;
  }
  void DoEnter() override { gLog << Name() + QStringLiteral(" enter"); }
  void DoExit() override { gLog << Name() + QStringLiteral(" exit"); }
  // Logs each change before applying it, so the sizer tests see every rectangle the sizer sets.
  void SetBounds(int l, int t, int w, int h) override {
    gLog << QStringLiteral("%1 bounds %2,%3,%4,%5").arg(Name()).arg(l).arg(t).arg(w).arg(h);
    TLightControl::SetBounds(l, t, w, h);
  }

 protected:
  void Paint(QPainter& p) const override {
    p.fillRect(ClientRect(), FColor);
    p.fillRect(QRect(Width(), 0, 20, Height()), FColor);
  }

 private:
  QColor FColor;
};

// A widget host: Qt events are passed to the TLightHost routing, invalidation becomes update(),
// and Render paints the controls onto a white 200×200 image without showing the window.
class THost : public QWidget, public TLightHost {
 public:
  THost() { resize(200, 200); }
  void InvalidateArea(const QRect& area) override { update(area); }
  QImage Render() const {
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintControls(p);
    return img;
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    RouteMousePress(e->position().toPoint(), e->button(), e->modifiers());
  }
  void mouseMoveEvent(QMouseEvent* e) override { RouteMouseMove(e->position().toPoint(), e->modifiers()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    RouteMouseRelease(e->position().toPoint(), e->button(), e->modifiers());
  }
  void keyPressEvent(QKeyEvent* e) override {
    // RouteKeyDown takes the key by reference, so a local copy is passed.
    int key = e->key();
    RouteKeyDown(key, e->modifiers());
  }
};

// The owner is always the host, whatever the parent, and the bounds are relative to the parent:
// inner at 5,5 in blue at 40,40 sits at 45,45.
TBox* AddBox(THost& host, const char* name, QColor color, QRect r, TLightParent* parent = nullptr) {
  auto* b = new TBox(&host, color);
  b->SetName(QString::fromLatin1(name));
  b->SetBounds(r.x(), r.y(), r.width(), r.height());
  b->SetParent(parent ? parent : &host);
  return b;
}

// A release reports no held buttons; a press or a move reports the button.
void Mouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

TEST(LightControl, ChildrenPaintInOrderInsideTheirBounds) {
  THost host;
  TBox* red = AddBox(host, "red", Qt::red, {10, 10, 50, 50});
  TBox* blue = AddBox(host, "blue", Qt::blue, {40, 40, 50, 50});
  TBox* inner = AddBox(host, "inner", Qt::green, {5, 5, 10, 10}, blue);
  EXPECT_EQ(host.ControlCount(), 2);
  EXPECT_EQ(host.IndexOfControl(blue), 1);
  EXPECT_EQ(inner->HostOrigin(), QPoint(45, 45));

  QImage img = host.Render();
  EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::green));   // inner, at 40+5+5
  EXPECT_EQ(img.pixelColor(45, 45), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(55, 55), QColor(Qt::blue));    // blue over red
  EXPECT_EQ(img.pixelColor(65, 20), QColor(Qt::white));   // red's overhang is clipped
  EXPECT_EQ(img.pixelColor(60, 50), QColor(Qt::blue));    // inner's overhang stays inside blue
  EXPECT_EQ(img.pixelColor(56, 50), QColor(Qt::blue));

  // Bringing a control to the front moves it to the last index, which is painted last and hit
  // first.
  host.BringControlToFront(red);
  EXPECT_EQ(host.IndexOfControl(red), 1);
  EXPECT_EQ(host.Render().pixelColor(55, 55), QColor(Qt::red));
  EXPECT_EQ(host.ControlAtHostPos({55, 55}), red);
  red->SetVisible(false);
  EXPECT_EQ(host.Render().pixelColor(20, 20), QColor(Qt::white));
  // Hidden red is skipped; 54,54 is the last pixel of inner, which spans 45 to 54.
  EXPECT_EQ(host.ControlAtHostPos({54, 54}), inner);
  EXPECT_EQ(host.ControlAtHostPos({55, 55}), blue);
  EXPECT_EQ(host.ControlAtHostPos({85, 85}), blue);
  EXPECT_EQ(host.ControlAtHostPos({5, 5}), nullptr);

  delete blue;  // its child loses its place but stays with its owner
  EXPECT_EQ(host.ControlCount(), 1);
  EXPECT_EQ(inner->Parent(), nullptr);
}

TEST(LightControl, MouseIsCapturedByThePressedControlAndKeysGoToTheFocused) {
  THost host;
  TBox* a = AddBox(host, "a", Qt::red, {10, 10, 20, 20});
  TBox* b = AddBox(host, "b", Qt::blue, {50, 10, 20, 20});
  gLog.clear();
  // A press on a captures the mouse: the move and the release over b still go to a, relative to a
  // (60−10=50), and after the release the next move reaches b (60−50=10).
  Mouse(host, QEvent::MouseButtonPress, {15, 12});
  Mouse(host, QEvent::MouseMove, {60, 15});
  Mouse(host, QEvent::MouseButtonRelease, {61, 16});
  Mouse(host, QEvent::MouseMove, {60, 15});
  EXPECT_EQ(gLog, QStringList({"a down 5,2", "a move 50,5", "a up 51,6", "b move 10,5"}));

  gLog.clear();
  // Moving focus to b first exits a; a key sent to the host then goes to the focused b.
  a->SetFocus();
  b->SetFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&host, &key);
  EXPECT_EQ(gLog, QStringList({"a enter", "a exit", "b enter", QStringLiteral("b key %1").arg(Qt::Key_Delete)}));
  EXPECT_TRUE(b->Focused());
  // Deleting the focused control clears the host's focus.
  delete b;
  EXPECT_EQ(host.FocusedControl(), nullptr);
}

TEST(LightControl, ComponentNamesAreIdentifiersUniqueInTheirOwner) {
  QObject owner;
  auto* a = new TLightControl(&owner);
  auto* b = new TLightControl(&owner);
  a->SetName(QStringLiteral("ab_1"));
  // A name must start with a letter or an underscore and use ASCII letters, digits and
  // underscores; AB_1 fails because names are compared without case. A refused name leaves the old
  // one in place.
  for (const char* bad : {"1a", "a b", "a-b", "ά", "AB_1"}) {
    EXPECT_THROW(b->SetName(QString::fromUtf8(bad)), EComponentError) << bad;
    EXPECT_TRUE(b->Name().isEmpty());
  }
  try {
    b->SetName(QStringLiteral("AB_1"));
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A component named AB_1 already exists"));
  }
  b->SetName(QStringLiteral("_b"));
  // Clearing a's name frees ab_1 for b.
  a->SetName(QString());
  b->SetName(QStringLiteral("ab_1"));
  EXPECT_EQ(b->Name(), QStringLiteral("ab_1"));
}

class ControlSizer : public ::testing::Test {
 protected:
  // The box spans 20..60 by 20..50, and each sizer event checks its sender and logs its name.
  // SetControl(box) fires "set" before the log is cleared.
  void SetUp() override {
    box = AddBox(host, "box", Qt::red, {20, 20, 40, 30});
    sizer = new TControlSizer(&host, &host);
    for (auto [event, name] : {std::pair{&sizer->OnSetControl, "set"}, {&sizer->OnStartMove, "start move"},
                               {&sizer->OnEndMove, "end move"}, {&sizer->OnStartSize, "start size"},
                               {&sizer->OnEndSize, "end size"}})
      *event = [this, name = QString::fromLatin1(name)](QObject* sender) {
        EXPECT_EQ(sender, sizer);
        gLog << name;
      };
    sizer->SetControl(box);
    gLog.clear();
  }
  THost host;
  TBox* box = nullptr;
  TControlSizer* sizer = nullptr;
};

TEST_F(ControlSizer, MoveStartsAfterThreePixels) {
  sizer->BeginMove({30, 30});
  // A 2-pixel move is still below the threshold, yet MouseMove reports true because the sizer is
  // tracking.
  EXPECT_TRUE(sizer->MouseMove({32, 28}));
  EXPECT_TRUE(gLog.isEmpty());
  // The box follows the mouse delta: +3 in x gives left 23, then (+5,+10) gives 25,30, and the
  // release applies (+5,+11) before "end move".
  sizer->MouseMove({33, 30});
  sizer->MouseMove({35, 40});
  sizer->MouseRelease({35, 41});
  EXPECT_EQ(gLog, QStringList({"start move", "box bounds 23,20,40,30", "box bounds 25,30,40,30",
                               "box bounds 25,31,40,30", "end move"}));
  EXPECT_FALSE(sizer->Tracking());

  gLog.clear();  // a click without moving changes nothing
  sizer->BeginMove({30, 30});
  sizer->MouseRelease({31, 32});
  EXPECT_TRUE(gLog.isEmpty());
}

TEST_F(ControlSizer, HandlesResizeFromTheirEdges) {
  // 60,50 is the box's bottom-right corner (20+40, 20+30), 20,35 lies on the left edge at half
  // height, and 40,35 is inside the box.
  EXPECT_EQ(sizer->HandleAt({60, 50}), 4);  // bottom right
  EXPECT_EQ(sizer->HandleAt({20, 35}), 7);  // left middle
  EXPECT_EQ(sizer->HandleAt({40, 35}), -1);
  EXPECT_EQ(sizer->CursorAt({60, 50}), Qt::SizeFDiagCursor);
  ASSERT_TRUE(sizer->MousePress({60, 50}, Qt::LeftButton));
  // The release alone applies the drag: a delta of 10,5 gives a size of 50×35.
  sizer->MouseRelease({70, 55});
  EXPECT_EQ(gLog, QStringList({"start size", "box bounds 20,20,50,35", "end size"}));
  gLog.clear();
  // 37 is the half height of the new 35-pixel box, so this grabs the left handle.
  ASSERT_TRUE(sizer->MousePress({20, 37}, Qt::LeftButton));
  sizer->MouseRelease({100, 37});  // the left edge stops one pixel before the right
  EXPECT_EQ(gLog, QStringList({"start size", "box bounds 69,20,1,35", "end size"}));
  // Only the left button starts a drag.
  EXPECT_FALSE(sizer->MousePress({70, 55}, Qt::RightButton));
}

TEST_F(ControlSizer, DisabledOrOtherControlsDoNothing) {
  QImage img = host.Render();
  sizer->SetEnabled(false);
  EXPECT_FALSE(sizer->MousePress({60, 50}, Qt::LeftButton));
  sizer->BeginMove({30, 30});
  EXPECT_FALSE(sizer->MouseMove({50, 50}));
  sizer->SetEnabled(true);
  sizer->SetControl(box);  // unchanged: no event
  // With the host itself as the control there are no handles and no move; the only event logged is
  // "set" from this change.
  sizer->SetControl(&host);
  EXPECT_EQ(sizer->HandleAt({60, 50}), -1);
  sizer->BeginMove({30, 30});
  EXPECT_FALSE(sizer->MouseMove({50, 50}));
  EXPECT_EQ(gLog, QStringList({"set"}));

  sizer->SetControl(box);
  sizer->BeginMove({30, 30});
  delete box;  // the control goes away during a drag
  // Deleting the control clears Control(), and any drag in progress ends.
  EXPECT_EQ(sizer->Control(), nullptr);
  EXPECT_FALSE(sizer->MouseMove({50, 50}));
}

}  // namespace
