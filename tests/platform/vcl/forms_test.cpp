// The window layer, shown on an example window built the way every window of
// the system is built: controls and actions made in the constructor, handlers
// bound there, the window made with CreateForm and freed with Free.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/core/exceptions.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/common/uitestsupport.h"

namespace {

// The example window.
class TFrmExample : public TForm {
  Q_OBJECT
 public:
  // Trace may be null, and Log then records nothing. Handlers are bound here, but the tests show
  // their hooks running only once CreateForm has built the window: the first test expects "create"
  // at the head of the trace.
  explicit TFrmExample(QObject* Owner, QStringList* trace = nullptr) : TForm(Owner), Trace(trace) {
    SetCaption(QStringLiteral("Παράδειγμα"));
    aclActions = new TActionList(this);
    actClose = new TAction(aclActions, QStringLiteral("actClose"));
    actClose->SetCaption(QStringLiteral("Κλείσιμο"));
    // The part before the bar becomes the action's tooltip and the part after it its status tip,
    // as ActionsUpdateAtIdleAndRunTheirHandler checks.
    actClose->SetHint(QStringLiteral("Κλείσιμο|Κλείσιμο - έξοδος"));
    actClose->OnExecute = [this](QObject*) { Close(); };
    // While the name field is empty the action is disabled. The tests see this only after the
    // event loop has run and idle updates have happened.
    actClose->OnUpdate = [this](QObject*) { actClose->SetEnabled(!edtName->text().isEmpty()); };

    edtName = new QLineEdit(this);
    // The third argument is the modal result a click gives. Clicking OK ends ShowModal with mrOk,
    // unless a close rule refuses.
    btnOk = new TButton(this, QStringLiteral("OK"), mrOk);
    // The default button is the one Enter presses in the line edit. SetCancel below makes Esc
    // press Cancel.
    btnOk->SetDefault(true);
    btnCancel = new TButton(this, QStringLiteral("Άκυρο"), mrCancel);
    btnCancel->SetCancel(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtName);
    layout->addWidget(btnOk);
    layout->addWidget(btnCancel);

    OnCreate = [this](QObject*) { Log("create"); };
    OnShow = [this](QObject*) { Log("show"); };
    // A refusal here keeps the window open, and its modal result goes back to mrNone.
    OnCloseQuery = [this](QObject*, bool& CanClose) {
      Log("closequery");
      CanClose = AllowClose;
    };
    // caHide hides the window and keeps the object. caNone keeps it shown. caFree deletes it
    // later, through a deferred delete.
    OnClose = [this](QObject*, TCloseAction& Action) {
      Log("close");
      Action = CloseAction;
    };
    // The name is appended to the trace. An untouched window therefore logs "destroy " with a
    // trailing blank, which the ownership tests compare against.
    OnDestroy = [this](QObject*) { Log("destroy " + edtName->text()); };
  }
  // The destructor logs after OnDestroy. When creation fails, it is the only entry left in the
  // trace.
  ~TFrmExample() override { Log("destructor"); }

  void Log(const QString& s) {
    if (Trace) *Trace << s;
  }

  QStringList* Trace;
  TActionList* aclActions;
  TAction* actClose;
  QLineEdit* edtName;
  TButton* btnOk;
  TButton* btnCancel;
  // Defaults let a window close and hide. Tests change them to check the refusal paths.
  bool AllowClose = true;
  TCloseAction CloseAction = TCloseAction::caHide;
};

TEST(Forms, LifecycleRunsHooksOnTheWholeObject) {
  QStringList trace;
  TFrmExample* f = CreateForm<TFrmExample>(nullptr, &trace);
  f->edtName->setText("x");
  f->Show();
  f->Free();
  // Free runs OnDestroy and then the destructor. Neither OnCloseQuery nor OnClose appears, because
  // Free is not a close.
  EXPECT_EQ(trace, (QStringList{"create", "show", "destroy x", "destructor"}));
}

TEST(Forms, ModalResultFromButtonsAndTheCloseRules) {
  QStringList trace;
  TFormPtr<TFrmExample> f(CreateForm<TFrmExample>(nullptr, &trace));
  testsupport::WhenModalShows<TFrmExample>([](TFrmExample* dlg) { dlg->btnOk->click(); });
  // The modal loop runs the queued lambda, which clicks OK. That ends the loop with mrOk and hides
  // the window.
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_FALSE(f->isVisible());

  // A refusal of OnCloseQuery keeps the window open; Esc presses Cancel.
  f->AllowClose = false;
  testsupport::WhenModalShows<TFrmExample>([](TFrmExample* dlg) {
    // Esc presses Cancel, OnCloseQuery refuses, and the window stays up with no result.
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->ModalResult(), mrNone);
    dlg->AllowClose = true;
    dlg->close();  // the window's close box
  });
  // After the close box, the loop ends with mrCancel, not with the result left by the refused Esc.
  EXPECT_EQ(f->ShowModal(), mrCancel);

  // caNone from OnClose keeps it open as well.
  f->CloseAction = TCloseAction::caNone;
  testsupport::WhenModalShows<TFrmExample>([](TFrmExample* dlg) {
    // OnCloseQuery allows this close, but caNone from OnClose keeps the window visible.
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible());
    dlg->CloseAction = TCloseAction::caHide;
    QTest::keyClick(dlg->edtName, Qt::Key_Return);  // Enter presses the default button
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // Tracing the calls gives 1 for OK in the first run. The second run adds 2, for the refused Esc
  // and the close box. The third adds 2, for OK kept open by caNone and then Enter, making 5.
  EXPECT_EQ(trace.count("closequery"), 5);
}

TEST(Forms, AModalWindowGivesTheFocusBackToTheWindowThatOpenedIt) {
  // The main window, and a working window in front of it.
  TFormPtr<TFrmExample> main(CreateForm<TFrmExample>(nullptr));
  TFormPtr<TFrmExample> working(CreateForm<TFrmExample>(nullptr));
  // The main form is set so the test can tell whether the focus falls back to it. It is cleared at
  // the end so later tests do not see it.
  Application->SetMainForm(main.get());
  main->Show();
  working->Show();
  working->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(working.get()));
  struct Case {
    const char* Owner;
    QObject* Value;
  };
  QObject application;
  // The owner can be nothing, a plain QObject or the working window. In each case the dialog must
  // stack above the active working window and hand the focus back to it.
  for (const Case& c : {Case{"none", nullptr}, Case{"not a window", &application}, Case{"the working window", working.get()}}) {
    SCOPED_TRACE(c.Owner);
    TFormPtr<TFrmExample> dialog(CreateForm<TFrmExample>(c.Value));
    QWidget* activeWhileUp = nullptr;
    QWindow* above = nullptr;
    testsupport::WhenModalShows<TFrmExample>([&](TFrmExample* dlg) {
      // qWaitFor polls with events processed until the dialog is active or time runs out. A null
      // result marks the timeout.
      activeWhileUp = QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }) ? dlg : nullptr;
      above = dlg->windowHandle()->transientParent();
      QTest::keyClick(dlg->edtName, Qt::Key_Return);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(activeWhileUp, dialog.get());
    EXPECT_EQ(above, working->windowHandle()) << "kept above the window that opened it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == working.get(); }))
        << "the focus back on the working window, not on the main window";
  }
  Application->SetMainForm(nullptr);
}

TEST(Forms, ModelessCloseHidesOrFrees) {
  QStringList trace;
  // A QPointer turns null when the form is deleted, so it can show whether Close freed the window.
  QPointer<TFrmExample> f = CreateForm<TFrmExample>(nullptr, &trace);
  f->Show();
  f->Close();
  EXPECT_FALSE(f->isVisible());
  // With caHide the object survives the close.
  ASSERT_TRUE(f);
  f->CloseAction = TCloseAction::caFree;
  f->Show();
  f->Close();
  // caFree only posts a deferred delete. Deferred deletes must be delivered before the pointer can
  // be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(trace.contains("destroy "));
}

TEST(Forms, OwnedWindowsAreFreedWithTheirOwner) {
  QStringList trace;
  {
    auto owner = std::make_unique<QObject>();  // a data module, say
    QPointer<TFrmExample> f = CreateForm<TFrmExample>(owner.get(), &trace);
    // Deleting the owner deletes the form it owns, running OnDestroy and the destructor but no
    // close hooks.
    owner.reset();
    EXPECT_TRUE(f.isNull());
  }
  EXPECT_EQ(trace, (QStringList{"create", "destroy ", "destructor"}));
  trace.clear();
  TFrmExample* parent = CreateForm<TFrmExample>(nullptr);
  QPointer<TFrmExample> child = CreateForm<TFrmExample>(parent, &trace);
  // A form made with another form as its owner is freed along with that owner.
  parent->Free();
  EXPECT_TRUE(child.isNull());
  EXPECT_EQ(trace, (QStringList{"create", "destroy ", "destructor"}));
}

TEST(Forms, FailedCreationFreesTheWindow) {
  QStringList trace;
  struct TFrmFailing : TFrmExample {
    using TFrmExample::TFrmExample;
    // An exception from DoCreate leaves CreateForm, and the half-built window is destroyed. The
    // trace holds only "destructor", so neither OnCreate nor OnDestroy ran.
    void DoCreate() override { throw Exception(QStringLiteral("όχι")); }
  };
  EXPECT_THROW(CreateForm<TFrmFailing>(nullptr, &trace), Exception);
  EXPECT_EQ(trace, QStringList{"destructor"});
}

TEST(Forms, ActionsUpdateAtIdleAndRunTheirHandler) {
  TFormPtr<TFrmExample> f(CreateForm<TFrmExample>(nullptr));
  f->Show();
  // The short event loop lets the idle action update run while the name is still empty.
  testsupport::RunEventLoop(20);
  EXPECT_FALSE(f->actClose->Enabled());
  f->edtName->setText("a");
  testsupport::RunEventLoop(20);
  EXPECT_TRUE(f->actClose->Enabled());
  EXPECT_EQ(f->actClose->toolTip(), "Κλείσιμο");
  EXPECT_EQ(f->actClose->statusTip(), "Κλείσιμο - έξοδος");
  // Triggering runs OnExecute, which closes the window. With caHide it is only hidden.
  f->actClose->trigger();
  EXPECT_FALSE(f->isVisible());
}

TEST(Forms, ErrorInAHandlerIsShownOnceAndTheProgramGoesOn) {
  auto saved = Application->OnException;
  // With the handler cleared, the message box path runs. The handler is saved first and put back
  // at the end.
  Application->OnException = nullptr;
  TFormPtr<TFrmExample> f(CreateForm<TFrmExample>(nullptr));
  int runs = 0;
  // Guard catches what the slot throws. The test expects the message to be shown once, with %d
  // filled from the argument list and a full stop added.
  QObject::connect(f->btnOk, &QPushButton::clicked, f.get(), Guard([&runs] {
                     ++runs;
                     throw Exception(QStringLiteral("Η εγγραφή με κωδικό %d υπάρχει ήδη"), {5});
                   }));
  QStringList shown;
  testsupport::WhenModalShows<TMessageForm>([&shown](TMessageForm* dlg) {
    shown << dlg->Message();
    // Pressing the box's first button closes it.
    dlg->Buttons().first()->click();
  });
  f->Show();
  f->btnOk->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(shown, QStringList{"Η εγγραφή με κωδικό 5 υπάρχει ήδη."});
  // A silent abort shows nothing.
  QObject::connect(f->btnCancel, &QPushButton::clicked, f.get(), Guard([] { Abort(); }));
  f->btnCancel->click();
  EXPECT_EQ(shown.size(), 1);
  EXPECT_TRUE(f->isVisible());
  Application->OnException = saved;
}

TEST(Forms, KeyPreviewSeesKeysFirst) {
  TFormPtr<TFrmExample> f(CreateForm<TFrmExample>(nullptr));
  QStringList keys;
  // OnKeyDown gets the key by reference. Setting it to 0 consumes it, here for F5.
  f->OnKeyDown = [&keys](QObject*, int& Key, TShiftState) {
    keys << QString::number(Key);
    if (Key == Qt::Key_F5) Key = 0;
  };
  f->Show();
  f->edtName->setFocus();
  QTest::keyClick(f->edtName, Qt::Key_A);
  // A is typed before key preview is on, so the form's handler does not see it.
  EXPECT_TRUE(keys.isEmpty());  // no preview yet
  f->SetKeyPreview(true);
  QTest::keyClick(f->edtName, Qt::Key_B);
  QTest::keyClick(f->edtName, Qt::Key_F5);
  EXPECT_EQ(keys, (QStringList{QString::number(Qt::Key_B), QString::number(Qt::Key_F5)}));
  // The letter keys still reach the edit after the preview, giving "ab". F5 is seen but adds no
  // character.
  EXPECT_EQ(f->edtName->text(), "ab");
}

class TFrmCounter : public TForm {
 public:
  using TForm::TForm;
  // Every message returns the running total, but only this one code adds its WParam.
  intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t) override {
    if (Msg == 0x4003) Total += WParam;
    return Total;
  }
  intptr_t Total = 0;
};

TEST(Forms, MessagesSentAndPosted) {
  TFrmCounter* f = CreateForm<TFrmCounter>(nullptr);
  // SendMessage calls Perform at once and returns its result, 0 + 2 = 2.
  EXPECT_EQ(SendMessage(f, 0x4003, 2), 2);
  // PostMessage queues the call. The total stays 2 until events are processed, then becomes 2 + 5
  // = 7.
  PostMessage(f, 0x4003, 5);
  EXPECT_EQ(f->Total, 2);  // not yet
  QCoreApplication::processEvents();
  EXPECT_EQ(f->Total, 7);
  PostMessage(f, 0x4003, 5);
  f->Free();
  // The message posted to the freed form is dropped when the queue runs.
  QCoreApplication::processEvents();  // the target is gone: nothing happens
  QObject plain;
  // For an object that is not a form, SendMessage yields 0.
  EXPECT_EQ(SendMessage(&plain, 0x4003, 1), 0);
}

TEST(Forms, WindowStateAndBounds) {
  TFormPtr<TFrmExample> f(CreateForm<TFrmExample>(nullptr));
  f->SetBounds(10, 20, 300, 200);
  EXPECT_EQ(f->Width(), 300);
  EXPECT_EQ(f->Height(), 200);
  f->SetWindowState(TWindowState::wsMaximized);
  EXPECT_EQ(f->WindowState(), TWindowState::wsMaximized);
  f->SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(f->WindowState(), TWindowState::wsNormal);
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_FALSE(ShiftAndCtrlDown());
  // ShowModal on a window already shown throws EInvalidOperation.
  EXPECT_THROW({
    f->Show();
    f->ShowModal();
  }, EInvalidOperation);
}

// A window is placed by its frame, title bar included: a dialog centred on
// a window at the top of the screen, larger than it, and a window asked to
// start above the screen both keep their title bars on the screen.
TEST(Forms, WindowsArePlacedByTheirFrameTitleBarIncluded) {
  // availableGeometry excludes the screen areas the desktop reserves, such as panels.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TFormPtr<TFrmExample> owner(CreateForm<TFrmExample>(nullptr));
  owner->resize(700, 120);
  // The owner's frame is put at the top-left of the area. A taller dialog centred on it would then
  // start above the screen.
  SetWindowFrame(owner.get(), QRect(area.topLeft(), WindowFrame(owner.get()).size()));
  owner->Show();
  TFormPtr<TFrmExample> dialog(CreateForm<TFrmExample>(owner.get()));
  dialog->SetCaption(QStringLiteral("Παράμετροι συνοπτικής εκτύπωσης"));
  dialog->resize(631, 528);
  dialog->SetPosition(TPosition::poOwnerFormCenter);
  TFormPtr<TFrmExample> high(CreateForm<TFrmExample>(nullptr));
  // A negative y asks for a frame 200 pixels above the top of the screen.
  high->SetBounds(40, -200, 400, 300);
  for (TFrmExample* f : {dialog.get(), high.get()}) {
    SCOPED_TRACE(f == high.get() ? "above the screen" : "centred on its owner");
    f->Show();
    const QRect frame = WindowFrame(f);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // There must be room between the available top and the client area for at least the frame's
    // top margin, which holds the title bar.
    EXPECT_GE(f->geometry().top() - area.top(), WindowFrameMargins(f).top()) << "the title bar above the client area";
    EXPECT_TRUE(testsupport::FitFaults(f).isEmpty()) << testsupport::FitFaults(f).join(u'\n').toStdString();
  }
  // Centred on its owner as far as the screen lets it.
  EXPECT_EQ(WindowFrame(dialog.get()).center().x(), WindowFrame(owner.get()).center().x());
}

// A dialog whose layout fixes it to its contents, narrower than its title,
// is centred on the screen as wide as the title makes it.
TEST(Forms, ACentredDialogIsCentredAtItsFinalSize) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TFormPtr<TForm> dialog(CreateForm<TForm>(nullptr));
  dialog->SetCaption(QStringLiteral("Παράμετροι εκτύπωσης συγκεντρωτικής επιμέτρησης"));
  dialog->SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(dialog.get());
  // SetFixedSize makes the layout fix the window to the size of its contents, so the narrow line
  // edit alone would set the width.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(new QLineEdit(dialog.get()));
  dialog->Show();
  QApplication::processEvents();
  const QRect frame = WindowFrame(dialog.get());
  // The client width must be at least as wide as the title needs, less the frame's side margins.
  EXPECT_GE(dialog->width(), TitleWidth(dialog->Caption()) - WindowFrameMargins(dialog.get()).left() -
                                 WindowFrameMargins(dialog.get()).right());
  // A one-pixel tolerance absorbs rounding when the sizes are odd.
  EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << frame.center().x() << " for " << area.center().x();
  EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << frame.center().y() << " for " << area.center().y();
}

// A modal window may name the window that comes to the front as it closes
// (the window list's choice), instead of the one that opened it.
TEST(Forms, AModalWindowMayHandTheFocusToAnotherWindow) {
  TFormPtr<TFrmExample> opener(CreateForm<TFrmExample>(nullptr));
  TFormPtr<TFrmExample> other(CreateForm<TFrmExample>(nullptr));
  other->Show();
  opener->Show();
  opener->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(opener.get()));
  TFormPtr<TFrmExample> dialog(CreateForm<TFrmExample>(nullptr));
  testsupport::WhenModalShows<TFrmExample>([&](TFrmExample* dlg) {
    // The chosen window applies only to this close. The second run below falls back to the opener.
    dlg->SetNextActiveWindow(other.get());
    QTest::keyClick(dlg->edtName, Qt::Key_Return);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == other.get(); }));
  // Named once: the next time the opener has the focus back.
  opener->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(opener.get()));
  testsupport::WhenModalShows<TFrmExample>([](TFrmExample* dlg) { QTest::keyClick(dlg->edtName, Qt::Key_Return); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opener.get(); }));
}

}  // namespace

#include "forms_test.moc"

// A full stop is added to "Λάθος στοιχεία" only. The texts ending in ".", "?" and "!" are shown
// unchanged.
TEST(ApplicationErrors, AShownErrorEndsWithItsOwnSentenceEnd) {
  // A full stop is added only where the text has no end of its own.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Λάθος στοιχεία"), QStringLiteral("Λάθος στοιχεία.")},
      {QStringLiteral("Τέλος."), QStringLiteral("Τέλος.")},
      {QStringLiteral("Δεν έγινε σύνδεση.\nIs the server running on that host and accepting TCP/IP connections?"),
       QStringLiteral("Δεν έγινε σύνδεση.\nIs the server running on that host and accepting TCP/IP connections?")},
      {QStringLiteral("Προσοχή!"), QStringLiteral("Προσοχή!")},
  };
  for (const auto& [raised, shown] : cases) {
    QString text;
    // The next message box is answered with mrOk, and its text is stored in text.
    testsupport::AnswerNextMessage(mrOk, &text);
    Application->ShowException(Exception(raised));
    EXPECT_EQ(text, shown);
  }
}
