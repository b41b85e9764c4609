#pragma once
// TForm: the base of every window. A window is built in its constructor and
// made with CreateForm<T>(...), which then runs the creation hook (DoCreate,
// OnCreate) on the finished object; it is freed with Free(), which runs
// OnDestroy before any destructor. Modeless windows are shown with Show(),
// modal ones with ShowModal(), which returns the modal result. The owner is
// the QObject parent; a window owned by something that is not a widget (the
// application, a data module) is freed when its owner is destroyed.

#include <QDialog>
#include <QFlags>
#include <QPointer>
#include <QScreen>
#include <functional>
#include <memory>

class QSpacerItem;

#include "platform/vcl/vcltypes.h"
#include "platform/classes/winmessages.h"

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

enum class TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The modifier keys held down at this moment.
TShiftState KeyboardShiftState();
// Where KeyboardShiftState asks (the windowing system; tests put their own).
std::function<Qt::KeyboardModifiers()>& KeyboardModifiersSource();
// Shift and Ctrl both held down (skips stored placements and options).
bool ShiftAndCtrlDown();
int ScreenWidth();
int ScreenHeight();
// The width a window needs to show its title whole in a title bar.
int TitleWidth(const QString& title);
// What a window's frame adds around it: the window manager's, once it has
// framed the window; until then (and where the platform draws none) what a
// window manager's would take, a title bar and thin borders. A maximized or
// full-screen window has none of its own on the screen.
// Whether a window manager frames the windows (the tests' offscreen
// platform draws a mere line around them).
bool RealWindowFrames();
QMargins WindowFrameMargins(const QWidget* window);
// The window's frame on the screen, title bar included.
QRect WindowFrame(const QWidget* window);
// Places a window so that its frame (title bar included) is `frame`.
void SetWindowFrame(QWidget* window, const QRect& frame);

class TForm : public QDialog, public IMessageTarget, public IFreeable {
  Q_OBJECT
 public:
  explicit TForm(QObject* Owner);
  ~TForm() override;

  QObject* Owner() const { return FOwner; }

  // Runs the creation hook; CreateForm calls it once the object is complete.
  virtual void AfterConstruction();
  // Runs OnDestroy; Free calls it before the destructors.
  virtual void BeforeDestruction();
  void Free() override;
  bool Destroying() const { return FDestroying; }
  // Frees the window once control is back in the event loop.
  void Release();
  bool Released() const { return FReleased; }

  void Show();
  void Hide() { hide(); }
  virtual TModalResult ShowModal();
  // Asks OnCloseQuery, then OnClose decides: hide, free, minimize or stay.
  void Close();
  bool CloseQuery();
  bool Modal() const { return FInModal; }
  TModalResult ModalResult() const { return FModalResult; }
  // On a modal window: closes it with this result (the close rules apply).
  void SetModalResult(TModalResult value);
  // On a modal window: the window that comes to the front and takes the
  // focus when it closes, instead of the one that opened it.
  void SetNextActiveWindow(QWidget* window) { FNextActive = window; }
  // Shown under a window manager that has yet to frame it: the window
  // fits itself by that frame once it is known.
  bool AwaitingFrame() const { return FAwaitingFrame; }

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // Where the window's frame is, title bar included, or where it will be
  // once the window manager has framed the window.
  int Left() const;
  int Top() const;
  // Moves the frame's corner there, as Left and Top say it: the window is
  // placed by its own rectangle inside the frame it will have (see
  // SetWindowFrame). Placed by the frame's corner before it shows, the
  // window would be moved by its frame as the window manager frames it,
  // after it was fitted to the screen.
  void move(int left, int top);
  void move(const QPoint& at) { move(at.x(), at.y()); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetBounds(int left, int top, int width, int height);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition p) { FPosition = p; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int ctx) { FHelpContext = ctx; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value);
  QWidget* ActiveControl() const;
  void SetActiveControl(QWidget* control);

  intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) override;

  std::function<void(QObject* Sender)> OnCreate;
  std::function<void(QObject* Sender)> OnShow;
  std::function<void(QObject* Sender)> OnHide;
  std::function<void(QObject* Sender)> OnActivate;
  std::function<void(QObject* Sender)> OnDeactivate;
  std::function<void(QObject* Sender)> OnResize;
  std::function<void(QObject* Sender)> OnDestroy;
  std::function<void(QObject* Sender, bool& CanClose)> OnCloseQuery;
  std::function<void(QObject* Sender, TCloseAction& Action)> OnClose;
  // With KeyPreview, keys reach these before the focused control; setting
  // Key to 0 (or Ch to a null character) consumes them.
  std::function<void(QObject* Sender, int& Key, TShiftState Shift)> OnKeyDown;
  std::function<void(QObject* Sender, QChar& Ch)> OnKeyPress;

 protected:
  // The creation hook: runs OnCreate.
  virtual void DoCreate();
  virtual void DoClose(TCloseAction& Action);
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  bool PreviewKey(QKeyEvent* e);
  // The place of the window's position rule, then FitToScreen.
  void PlaceOnFirstShow();
  // The screen the window shows on: the one under it, else its owner's.
  QScreen* TargetScreen() const;
  // Makes the window at least as wide as its title and no larger than the
  // free area of its screen, and moves its frame onto that area.
  void FitToScreen();
  // FitToScreen again by the frame the window manager gave the window, on
  // the first event of the window after it has one.
  void FitToRealFrame();
  // Keeps a window whose layout fixes its size at least Width wide.
  void KeepTitleWidth(int Width);
  QPointer<QObject> FOwner;
  // Keeps a window that a layout fixes to its contents' size as wide as its
  // title (owned by that layout).
  QSpacerItem* FTitleStrut = nullptr;
  TPosition FPosition = TPosition::poDesigned;
  int FHelpContext = 0;
  bool FKeyPreview = false;
  bool FInModal = false;
  bool FShownOnce = false;
  bool FDestroying = false;
  bool FReleased = false;
  bool FClosing = false;
  bool FAwaitingFrame = false;
  TModalResult FModalResult = mrNone;
  QPointer<QWidget> FNextActive;
};

// Makes a window: constructs it, then runs its creation hook.
template <typename T, typename... Args>
T* CreateForm(Args&&... args) {
  return CreateComponent<T>(std::forward<Args>(args)...);
}

template <typename T>
using TFormPtr = TOwnedPtr<T>;

// Gives a modal window its modal result, which closes it (the window's close
// rules apply); used by buttons with a modal result.
void SetWindowModalResult(QWidget* window, TModalResult result);
