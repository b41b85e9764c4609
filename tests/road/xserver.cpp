/*
 * Drives the X server the program shows on through a second xcb connection of its own, built once
 * on first use by Server(). The window manager's stacking and active window are read from root
 * properties, and frames from window geometry widened by frame extents. Clicks and keys are sent
 * as XTEST fake-input requests, so they reach the program through the server as a device's would.
 * Waits drain this connection's events while road::WaitUntil polls, watching for property changes
 * on the root or on a hidden marker window. Built without xcb, every function returns an empty,
 * null or false value and Unavailable says why.
 */
#include "tests/road/xserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/road/roadtest.h"

#ifdef TV_HAVE_XCB
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace xserver {

#ifdef TV_HAVE_XCB

namespace {

// xcb hands out replies allocated with malloc, so std::free releases them; TReply frees a reply
// when it leaves scope, and holds null when the request failed.
struct TFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFree>;

// The test extension's request that gives input as a device would.
struct TFakeInput {
  // Length counts 4-byte units: 9 units are the 36 bytes checked below, so the padding fields must
  // stay where they are.
  uint8_t Major, Minor = 2;
  uint16_t Length = 9;
  uint8_t Type, Detail;
  uint8_t Pad0[2] = {};
  uint32_t Time = 0;
  xcb_window_t Root;
  uint8_t Pad1[8] = {};
  int16_t X = 0, Y = 0;
  uint8_t Pad2[7] = {};
  uint8_t Device = 0;
};
static_assert(sizeof(TFakeInput) == 36);

// xcb_get_extension_data looks the extension up by this name and keeps its id in the struct, so
// the same object must be used for every request to it.
xcb_extension_t TestExtension = {"XTEST", 0};

// A connection of its own to the program's server.
class TServer {
 public:
  // The checks run in order, and the first that fails sets FWhyNot and returns, leaving the later
  // members at their defaults.
  TServer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      FWhyNot = QStringLiteral("the program does not show on an X server");
      return;
    }
    FConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(FConnection)) {
      FWhyNot = QStringLiteral("no connection to the X server");
      return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FRoot = screen->root;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(FConnection, &TestExtension);
    if (!test || !test->present) {
      FWhyNot = QStringLiteral("the X server has no test extension for real input");
      return;
    }
    FTestOpcode = test->major_opcode;
    // Each atom is interned once here; a failed reply stores XCB_NONE, so Atom then gives no
    // usable atom for that name.
    for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS",
                             "_NET_REQUEST_FRAME_EXTENTS"}) {
      TReply<xcb_intern_atom_reply_t> atom(
          xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(name)), name), nullptr));
      FAtoms.insert(QByteArray(name), atom ? atom->atom : XCB_NONE);
    }
    // A window never shown, whose frame extents the window manager is
    // asked for: its answer tells that it dealt with all before.
    FMarker = xcb_generate_id(FConnection);
    // With this mask the marker's own property changes, and below the root's, come to this
    // connection as PROPERTY_NOTIFY events.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FMarker, FRoot, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // The window manager's changes of the active window and the stacking.
    xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &events);
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    FMinKeycode = setup->min_keycode;
    // The map is flat: FSymsPerCode keysyms for each keycode from min_keycode on, which Keycode
    // turns back into a keycode by division.
    TReply<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
        FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr));
    if (keys) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys.get());
      const int n = xcb_get_keyboard_mapping_keysyms_length(keys.get());
      FSymsPerCode = keys->keysyms_per_keycode;
      FKeysyms.assign(syms, syms + n);
    }
    // Flushing here sends the window and the event masks before any wait depends on them.
    xcb_flush(FConnection);
  }
  ~TServer() {
    if (FConnection) xcb_disconnect(FConnection);
  }

  const QString& WhyNot() const { return FWhyNot; }
  xcb_connection_t* Connection() const { return FConnection; }
  xcb_window_t Root() const { return FRoot; }
  xcb_atom_t Atom(const char* Name) const { return FAtoms.value(QByteArray(Name)); }
  xcb_window_t Marker() const { return FMarker; }

  // Reads at most 4096 32-bit words; a missing property, a failed reply or a format other than 32
  // gives an empty list. The value length is in bytes, hence the division by 4.
  QList<uint32_t> Words(xcb_window_t Window, const char* Property) const {
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, Window, Atom(Property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    QList<uint32_t> words;
    if (!reply || reply->format != 32) return words;
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) words.append(value[i]);
    return words;
  }

  // xcb_send_request may write the two vector slots before the one it is given, so the request
  // goes in parts[2]. The request has no reply, and nothing is flushed here; callers flush.
  void FakeInput(uint8_t Type, uint8_t Detail, QPoint At = {}) {
    TFakeInput request{};
    request.Major = FTestOpcode;
    request.Minor = 2;
    request.Length = 9;
    request.Type = Type;
    request.Detail = Detail;
    request.Root = FRoot;
    request.X = int16_t(At.x());
    request.Y = int16_t(At.y());
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    const xcb_protocol_request_t info = {1, &TestExtension, 2, 1};
    xcb_send_request(FConnection, 0, parts + 2, &info);
  }

  // The first keycode carrying the keysym in any column wins. With FMinKeycode 8 and 4 keysyms per
  // code, a match at index 9 gives 8 + 9 / 4 = 10. Returns 0 when nothing matches or no map was
  // read.
  uint8_t Keycode(xcb_keysym_t Sym) const {
    for (size_t i = 0; FSymsPerCode && i < FKeysyms.size(); ++i)
      if (FKeysyms[i] == Sym) return uint8_t(FMinKeycode + i / FSymsPerCode);
    return 0;
  }

 private:
  QString FWhyNot;
  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
  xcb_window_t FMarker = 0;
  uint8_t FTestOpcode = 0;
  QHash<QByteArray, xcb_atom_t> FAtoms;
  int FMinKeycode = 8;
  int FSymsPerCode = 0;
  std::vector<xcb_keysym_t> FKeysyms;
};

// A function-local static: connected on the first call, and disconnected when the process exits.
TServer& Server() {
  static TServer server;
  return server;
}

// Only visible top-level widgets count, so hidden windows and windows of other clients give null.
QWidget* WidgetOf(uint32_t Window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->internalWinId() == Window) return w;
  return nullptr;
}

// Letters map to lowercase keysyms: Qt::Key_A (0x41) becomes 'a' (0x61). Digits keep their value,
// since Qt's codes and the keysyms are both ASCII there. A key not listed gives 0.
xcb_keysym_t Keysym(int Key) {
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return xcb_keysym_t(Key - Qt::Key_A + 'a');
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return xcb_keysym_t(Key);
  switch (Key) {
    case Qt::Key_Return:
      return 0xff0d;
    case Qt::Key_Escape:
      return 0xff1b;
    case Qt::Key_Tab:
      return 0xff09;
    case Qt::Key_Left:
      return 0xff51;
    case Qt::Key_Up:
      return 0xff52;
    case Qt::Key_Right:
      return 0xff53;
    case Qt::Key_Down:
      return 0xff54;
    case Qt::Key_End:
      return 0xff57;
    default:
      return 0;
  }
}

constexpr xcb_keysym_t kAltL = 0xffe9, kControlL = 0xffe3, kShiftL = 0xffe1;
// The event codes of the core X protocol, as the fake-input request's type field takes them.
constexpr uint8_t kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5, kMotion = 6;

// Handles the server's events, processing the program's meanwhile, until a
// property change that `Seen` takes comes (true) or `Ms` pass (false).
bool UntilChange(const std::function<bool(const xcb_property_notify_event_t&)>& Seen, int Ms) {
  TServer& s = Server();
  bool seen = false;
  // Events are polled, not waited for, so the program keeps running. Masking with 0x7f clears the
  // sent-by-a-client bit. Once a match is seen, later events are still drained and freed.
  return road::WaitUntil(
      [&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(s.Connection())) {
          if (!seen && (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            seen = Seen(*reinterpret_cast<xcb_property_notify_event_t*>(e));
          std::free(e);
        }
        return seen;
      },
      Ms);
}

}  // namespace

QString Unavailable() { return Server().WhyNot(); }

void Settle() {
  TServer& s = Server();
  QApplication::processEvents();
  // The program's requests reach the server: a round trip on its own connection.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_connection_t* own = x11->connection();
    // GetInputFocus is a request with a reply; once its reply comes, the server has handled every
    // earlier request on the program's connection.
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
  }
  // The window manager answers in turn, after all it was sent before.
  xcb_delete_property(s.Connection(), s.Marker(), s.Atom("_NET_FRAME_EXTENTS"));
  xcb_client_message_event_t ask{};
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = s.Marker();
  ask.type = s.Atom("_NET_REQUEST_FRAME_EXTENTS");
  // Window-manager requests go to the root with these masks, which route the message to the window
  // manager.
  xcb_send_event(s.Connection(), 0, s.Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ask));
  xcb_flush(s.Connection());
  const bool came = UntilChange(
      [&](const xcb_property_notify_event_t& p) {
        return p.window == s.Marker() && p.atom == s.Atom("_NET_FRAME_EXTENTS") && p.state == XCB_PROPERTY_NEW_VALUE;
      },
      30000);
  // The wait gives up after 30 seconds; the test then fails, but Settle still returns.
  EXPECT_TRUE(came) << "the window manager did not answer";
  QApplication::processEvents();
}

// Done is checked once at once, then only after a root change of the active window or the
// stacking, for up to 60 seconds.
bool WaitFor(const std::function<bool()>& Done) {
  TServer& s = Server();
  const xcb_atom_t active = s.Atom("_NET_ACTIVE_WINDOW"), stacking = s.Atom("_NET_CLIENT_LIST_STACKING");
  QApplication::processEvents();
  return Done() || UntilChange(
                       [&](const xcb_property_notify_event_t& p) {
                         return p.window == s.Root() && (p.atom == active || p.atom == stacking) && Done();
                       },
                       60000);
}

QList<QWidget*> Stacking() {
  QList<QWidget*> stack;
  for (uint32_t window : Server().Words(Server().Root(), "_NET_CLIENT_LIST_STACKING"))
    if (QWidget* w = WidgetOf(window)) stack.append(w);
  return stack;
}

bool Above(QWidget* Upper, QWidget* Lower) {
  const QList<QWidget*> stack = Stacking();
  const qsizetype upper = stack.indexOf(Upper), lower = stack.indexOf(Lower);
  // A widget missing from the stacking gives false. The list runs bottom to top, so a higher index
  // lies higher.
  return upper >= 0 && lower >= 0 && upper > lower;
}

QWidget* ActiveWindow() {
  const QList<uint32_t> active = Server().Words(Server().Root(), "_NET_ACTIVE_WINDOW");
  return active.isEmpty() ? nullptr : WidgetOf(active.first());
}

// Geometry gives the client area's size, and translation gives its position on the root. With
// extents {2, 2, 30, 4} and a client at (100, 130) of 400×300, the frame is (98, 100) of 404×334.
// Without extents, the client area is returned; a failed reply gives an empty rect.
QRect Frame(QWidget* Window) {
  TServer& s = Server();
  const xcb_window_t id = xcb_window_t(Window->internalWinId());
  TReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(s.Connection(), xcb_get_geometry(s.Connection(), id), nullptr));
  TReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      s.Connection(), xcb_translate_coordinates(s.Connection(), id, s.Root(), 0, 0), nullptr));
  if (!size || !at) return {};
  QRect frame(at->dst_x, at->dst_y, size->width, size->height);
  // Left, right, top, bottom.
  const QList<uint32_t> extents = s.Words(id, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
  return frame;
}

// The pointer moves first to the absolute position, then button 1 is pressed and released, twice
// back to back for a double click.
void Click(QPoint At, bool Twice) {
  TServer& s = Server();
  s.FakeInput(kMotion, 0, At);
  for (int i = 0; i < (Twice ? 2 : 1); ++i) {
    s.FakeInput(kButtonPress, 1);
    s.FakeInput(kButtonRelease, 1);
  }
  xcb_flush(s.Connection());
}

void Click(QWidget* Widget, bool Twice) { Click(Widget->mapToGlobal(Widget->rect().center()), Twice); }

// Modifiers go down in the order Control, Alt, Shift before the key, and come up after it.
void Key(int Key, Qt::KeyboardModifiers Modifiers) {
  TServer& s = Server();
  const uint8_t code = s.Keycode(Keysym(Key));
  ASSERT_NE(code, 0) << "no key on the server's keyboard for " << Key;
  QList<uint8_t> held;
  for (const auto& [modifier, sym] : {std::pair{Qt::ControlModifier, kControlL}, std::pair{Qt::AltModifier, kAltL},
                                      std::pair{Qt::ShiftModifier, kShiftL}})
    if (Modifiers & modifier) held.append(s.Keycode(sym));
  for (uint8_t m : held) s.FakeInput(kKeyPress, m);
  s.FakeInput(kKeyPress, code);
  s.FakeInput(kKeyRelease, code);
  for (uint8_t m : held) s.FakeInput(kKeyRelease, m);
  xcb_flush(s.Connection());
}

#else

// Without xcb, Unavailable is never empty, and the other functions do nothing.
QString Unavailable() { return QStringLiteral("the tests were built without the X client library (libxcb1-dev)"); }
void Settle() {}
QList<QWidget*> Stacking() { return {}; }
bool WaitFor(const std::function<bool()>&) { return false; }
bool Above(QWidget*, QWidget*) { return false; }
QWidget* ActiveWindow() { return nullptr; }
QRect Frame(QWidget*) { return {}; }
void Click(QPoint, bool) {}
void Click(QWidget*, bool) {}
void Key(int, Qt::KeyboardModifiers) {}

#endif

}  // namespace xserver
