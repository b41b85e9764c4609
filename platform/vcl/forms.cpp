#include "platform/vcl/forms.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWindow>

#include "platform/core/exceptions.h"
#include "platform/db/serverwait.h"
#include "platform/vcl/application.h"
#include "platform/classes/datamodule.h"
#include "platform/vcl/stdctrls.h"

std::function<Qt::KeyboardModifiers()>& KeyboardModifiersSource() {
  static std::function<Qt::KeyboardModifiers()> source = [] { return QGuiApplication::queryKeyboardModifiers(); };
  return source;
}

TShiftState KeyboardShiftState() {
  const Qt::KeyboardModifiers m = KeyboardModifiersSource()();
  TShiftState s;
  if (m & Qt::ShiftModifier) s |= TShiftFlag::ssShift;
  if (m & Qt::AltModifier) s |= TShiftFlag::ssAlt;
  if (m & Qt::ControlModifier) s |= TShiftFlag::ssCtrl;
  return s;
}

bool ShiftAndCtrlDown() {
  const TShiftState s = KeyboardShiftState();
  return s.testFlag(TShiftFlag::ssShift) && s.testFlag(TShiftFlag::ssCtrl);
}

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

TForm::TForm(QObject* Owner) : QDialog(qobject_cast<QWidget*>(Owner)), FOwner(Owner) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  // An owner that is not a widget frees its windows when it goes.
  if (Owner && !Owner->isWidgetType())
    connect(Owner, &QObject::destroyed, this, [this] { Free(); });
  Application->RegisterForm(this);
}

TForm::~TForm() {
  if (FKeyPreview) qApp->removeEventFilter(this);
  Application->UnregisterForm(this);
  // The owned components go last-made first, as the class library freed
  // them: a control goes before the data source it shows, which goes
  // before the data module whose dataset it follows.
  const QObjectList owned = children();
  for (auto it = owned.crbegin(); it != owned.crend(); ++it)
    if (children().contains(*it)) delete *it;
}

void TForm::AfterConstruction() { DoCreate(); }

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() { RunDestructionStep(this, FDestroying, OnDestroy); }

void TForm::Free() {
  BeforeDestruction();
  delete this;
}

void TForm::Release() {
  FReleased = true;
  deleteLater();
}

void TForm::Show() {
  show();
  if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

TModalResult TForm::ShowModal() {
  if (isVisible() || FInModal) throw EInvalidOperation(QStringLiteral("Ένα ανοικτό παράθυρο δεν μπορεί να ανοίξει ξανά ως αποκλειστικό"));
  // The window active now opens this one. A window owned by the application
  // or a data module has no parent window: it is kept above its opener here,
  // and the opener is active again when it closes (not whichever window the
  // system picks, often the main window).
  const QPointer<QWidget> opener = QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
  const bool transient = opener && !parentWidget();
  if (transient) {
    if (!windowHandle()) create();
    windowHandle()->setTransientParent(opener->windowHandle());
  }
  FModalResult = mrNone;
  FNextActive = nullptr;
  FInModal = true;
  setWindowModality(Qt::ApplicationModal);
  exec();
  FInModal = false;
  if (transient && windowHandle()) windowHandle()->setTransientParent(nullptr);
  QWidget* next = FNextActive ? FNextActive.data() : opener.data();
  FNextActive = nullptr;
  if (next && next->isVisible()) {
    next->raise();
    next->activateWindow();
  }
  if (FModalResult == mrNone) FModalResult = mrCancel;
  return FModalResult;
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TForm::Close() {
  if (FClosing) return;
  if (FInModal) {
    SetModalResult(mrCancel);
    return;
  }
  FClosing = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{FClosing};
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  // Closing the application's main window ends the application.
  if (action != TCloseAction::caNone && Application->MainForm() == this) Application->Terminate();
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      hide();
      break;
    case TCloseAction::caMinimize:
      showMinimized();
      break;
    case TCloseAction::caFree:
      hide();
      Release();
      break;
  }
}

void TForm::SetModalResult(TModalResult value) {
  FModalResult = value;
  if (!FInModal || value == mrNone || FClosing) return;
  FClosing = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{FClosing};
  if (!CloseQuery()) {
    FModalResult = mrNone;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) {
    FModalResult = mrNone;
    return;
  }
  QDialog::done(value);
  if (action == TCloseAction::caFree) Release();
}

void TForm::SetBounds(int left, int top, int width, int height) {
  move(left, top);
  resize(width, height);
}

void TForm::move(int left, int top) { SetWindowFrame(this, QRect(QPoint(left, top), WindowFrame(this).size())); }

int TForm::Left() const { return WindowFrame(this).left(); }

int TForm::Top() const { return WindowFrame(this).top(); }

TWindowState TForm::WindowState() const {
  const Qt::WindowStates s = windowState();
  if (s & Qt::WindowMinimized) return TWindowState::wsMinimized;
  if (s & Qt::WindowMaximized) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (state == TWindowState::wsMinimized) s |= Qt::WindowMinimized;
  if (state == TWindowState::wsMaximized) s |= Qt::WindowMaximized;
  setWindowState(s);
}

void TForm::SetKeyPreview(bool value) {
  if (value == FKeyPreview) return;
  FKeyPreview = value;
  if (value)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

QWidget* TForm::ActiveControl() const {
  QWidget* w = focusWidget();
  return w && w->window() == this ? w : nullptr;
}

void TForm::SetActiveControl(QWidget* control) {
  if (control) control->setFocus(Qt::OtherFocusReason);
}

intptr_t TForm::Perform(unsigned, intptr_t, intptr_t) { return 0; }

bool TForm::PreviewKey(QKeyEvent* e) {
  if (OnKeyDown) {
    int key = e->key();
    TShiftState shift;
    if (e->modifiers() & Qt::ShiftModifier) shift |= TShiftFlag::ssShift;
    if (e->modifiers() & Qt::AltModifier) shift |= TShiftFlag::ssAlt;
    if (e->modifiers() & Qt::ControlModifier) shift |= TShiftFlag::ssCtrl;
    OnKeyDown(this, key, shift);
    if (key == 0) return true;
  }
  if (OnKeyPress && !e->text().isEmpty()) {
    QChar ch = e->text().at(0);
    OnKeyPress(this, ch);
    if (ch.isNull()) return true;
  }
  return false;
}

bool TForm::eventFilter(QObject* watched, QEvent* e) {
  // The window system's events of the window: it was mapped, moved or
  // resized, the window manager's frame with it.
  if (FAwaitingFrame && watched == windowHandle() &&
      (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize))
    Guard([this] { FitToRealFrame(); })();
  if (FKeyPreview && e->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // Only the first delivery of a key, to the focused control of this window.
    QWidget* focused = focusWidget();
    if (w->window() == this && (w == focused || (!focused && w == this))) {
      bool consumed = false;
      Guard([&] { consumed = PreviewKey(static_cast<QKeyEvent*>(e)); })();
      if (consumed) return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

bool TForm::event(QEvent* e) {
  switch (e->type()) {
    // A window (de)activated while the program waits for the server does its
    // work after the wait, as a timer's comes: nothing re-enters a dataset then.
    case QEvent::WindowActivate:
      Application->FormActivated(this);
      if (OnActivate) tvdb::AfterServerWait(this, Guard([this] { if (OnActivate) OnActivate(this); }));
      break;
    case QEvent::WindowDeactivate:
      if (OnDeactivate) tvdb::AfterServerWait(this, Guard([this] { if (OnDeactivate) OnDeactivate(this); }));
      break;
    case QEvent::DeferredDelete:
      BeforeDestruction();
      break;
    default:
      break;
  }
  return QDialog::event(e);
}

void TForm::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (!FDestroying) Guard([this] { Close(); })();
}

void TForm::reject() { Guard([this] { Close(); })(); }

namespace {

// Frame a window manager puts around a window before it has one of its own
// to measure: a title bar and thin borders.
constexpr int kTitleBarHeight = 30;
constexpr int kBorder = 4;
// Room a title bar takes besides the title: the icon and up to three buttons.
constexpr int kTitleBarRoom = 112;
// Each window at the default position opens this far right and down of the
// one before, as the old platform cascaded them.
constexpr int kCascadeStep = 26;
int CascadeIndex = 0;

}  // namespace

bool RealWindowFrames() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

namespace {

// The frame the window manager gave the last window it framed, one for
// windows of a fixed size (it gives them no edge to size them by) and one
// for the others: a window not yet framed is placed by the frame it will
// most likely get.
QMargins& KnownFrame(const QWidget* window) {
  static QMargins sizable, fixed;
  return window->minimumSize() == window->maximumSize() ? fixed : sizable;
}

}  // namespace

QMargins WindowFrameMargins(const QWidget* window) {
  if ((window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
      (window->windowFlags() & Qt::FramelessWindowHint))
    return {};
  // As the window system knows it now: the widget keeps the frame it saw
  // at its last move or resize, which may be from before the window
  // manager framed it.
  if (const QWindow* handle = window->windowHandle(); handle && RealWindowFrames())
    if (const QMargins real = handle->frameMargins(); !real.isNull()) {
      KnownFrame(window) = real;
      return real;
    }
  if (const QMargins known = KnownFrame(window); !known.isNull()) return known;
  return {kBorder, kTitleBarHeight, kBorder, kBorder};
}

QRect WindowFrame(const QWidget* window) { return window->geometry().marginsAdded(WindowFrameMargins(window)); }

void SetWindowFrame(QWidget* window, const QRect& frame) {
  // The window's own rectangle: a window not yet framed is placed by it (a
  // move would place its client area where its title bar belongs).
  window->setGeometry(frame.marginsRemoved(WindowFrameMargins(window)));
}

int TitleWidth(const QString& title) {
  if (title.isEmpty()) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  // The title bar shows the program's name after the window's own title.
  QString shown = title;
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && !title.endsWith(program)) shown += QStringLiteral(" \u2014 ") + program;
  return QFontMetrics(font).horizontalAdvance(shown) + kTitleBarRoom;
}

QScreen* TForm::TargetScreen() const {
  if (QScreen* s = QGuiApplication::screenAt(frameGeometry().center())) return s;
  if (FOwner && FOwner->isWidgetType())
    if (QScreen* s = static_cast<QWidget*>(FOwner.data())->screen()) return s;
  return QGuiApplication::primaryScreen();
}

void TForm::KeepTitleWidth(int Width) {
  // A layout that fixes the window to its contents' size would take the
  // title's width back at its next change: a column of its own as wide as
  // the title keeps it (a spacer takes no spacing around it).
  auto* box = qobject_cast<QBoxLayout*>(layout());
  if (!box || box->sizeConstraint() != QLayout::SetFixedSize) return;
  if (box->direction() != QBoxLayout::TopToBottom && box->direction() != QBoxLayout::BottomToTop) return;
  const QMargins margins = box->contentsMargins();
  const int strut = std::max(0, Width - margins.left() - margins.right());
  if (FTitleStrut && box->indexOf(FTitleStrut) >= 0) {
    if (FTitleStrut->sizeHint().width() == strut) return;
    FTitleStrut->changeSize(strut, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->invalidate();
  } else {
    FTitleStrut = new QSpacerItem(strut, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->addItem(FTitleStrut);
  }
  box->activate();
}

void TForm::FitToScreen() {
  QScreen* screen = TargetScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins m = WindowFrameMargins(this);
  // A window is never narrower than its title, nor larger than the screen.
  const int title = TitleWidth(windowTitle());
  KeepTitleWidth(std::min(title, area.width() - m.left() - m.right()));
  if (title > maximumWidth() && minimumWidth() == maximumWidth()) setFixedWidth(title);
  int w = std::max(width(), std::min(title, maximumWidth()));
  int h = height();
  w = std::max(std::min(w, area.width() - m.left() - m.right()), minimumWidth());
  h = std::max(std::min(h, area.height() - m.top() - m.bottom()), minimumHeight());
  if (w != width() || h != height()) resize(w, h);
  // The frame, title bar included, kept on the screen.
  QRect frame = geometry().marginsAdded(m);
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  if (frame != geometry().marginsAdded(m)) SetWindowFrame(this, frame);
}

void TForm::PlaceOnFirstShow() {
  // A maximized window takes the screen as it is: placing it would give
  // up its state.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // Its final size first (as wide as its title): a window centred is centred
  // as it shows.
  FitToScreen();
  QRect area;
  QScreen* screen = TargetScreen();
  if (FPosition == TPosition::poOwnerFormCenter && FOwner && FOwner->isWidgetType())
    area = WindowFrame(static_cast<QWidget*>(FOwner.data())->window());
  else if (FPosition == TPosition::poMainFormCenter && Application->MainForm())
    area = WindowFrame(Application->MainForm());
  else if (FPosition == TPosition::poScreenCenter && screen)
    area = screen->availableGeometry();
  else if ((FPosition == TPosition::poOwnerFormCenter || FPosition == TPosition::poMainFormCenter) && screen)
    area = screen->availableGeometry();
  QRect frame = WindowFrame(this);
  if (area.isValid()) {
    frame.moveCenter(area.center());
    SetWindowFrame(this, frame);
  } else if (FPosition == TPosition::poDefault && screen) {
    // The next place of the cascade, from the top left again where the
    // window would leave the screen.
    const QRect free = screen->availableGeometry();
    QPoint at = free.topLeft() + QPoint(CascadeIndex, CascadeIndex) * kCascadeStep;
    if (at.x() + frame.width() > free.right() + 1 || at.y() + frame.height() > free.bottom() + 1) {
      CascadeIndex = 0;
      at = free.topLeft();
    }
    ++CascadeIndex;
    frame.moveTopLeft(at);
    SetWindowFrame(this, frame);
  }
  FitToScreen();
}

void TForm::FitToRealFrame() {
  QWindow* handle = windowHandle();
  // Placed by an assumed frame: once the window manager has framed the
  // window, however late, the frame it really gave is brought onto the
  // screen. A window it maximized takes the screen as it is.
  if (!handle || !handle->isExposed()) return;
  const bool placed = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
  if (!placed && handle->frameMargins().isNull()) return;
  FAwaitingFrame = false;
  handle->removeEventFilter(this);
  if (!placed) FitToScreen();
}

void TForm::showEvent(QShowEvent* e) {
  if (!FShownOnce) {
    FShownOnce = true;
    PlaceOnFirstShow();
    if (RealWindowFrames() && !(windowFlags() & Qt::FramelessWindowHint) && windowHandle()) {
      FAwaitingFrame = true;
      windowHandle()->installEventFilter(this);
    }
  }
  QDialog::showEvent(e);
  if (OnShow) Guard([this] { OnShow(this); })();
}

void TForm::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  if (OnHide) Guard([this] { OnHide(this); })();
}

void TForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (OnResize) Guard([this] { OnResize(this); })();
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Esc presses the Cancel button; without one it does nothing.
    if (TButton* cancel = FindCancelButton(this)) cancel->click();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    if (auto* edit = dynamic_cast<IValidatedEdit*>(focusWidget()))
      if (!edit->ValidateBeforeDefault()) return;
  }
  if (e->key() == Qt::Key_F1) {
    int ctx = FHelpContext;
    for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
      if (w->property("HelpContext").toInt() != 0) {
        ctx = w->property("HelpContext").toInt();
        break;
      }
    if (ctx != 0) {
      Application->HelpContext(ctx);
      return;
    }
  }
  QDialog::keyPressEvent(e);
}

void SetWindowModalResult(QWidget* window, TModalResult result) {
  if (auto* form = qobject_cast<TForm*>(window)) {
    form->SetModalResult(result);
  } else if (auto* dlg = qobject_cast<QDialog*>(window)) {
    dlg->done(result);
  }
}
