// The window bases on real tables and a real per-user ini file: the close
// question, the stored placement, modal windows and the owner check.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "base/data/uglo.h"
#include "base/forms/fbasic.h"
#include "base/kernel/messages.h"
#include "platform/core/inifiles.h"
#include "platform/vcl/dialogs.h"
#include "tests/base/data/datatest.h"
#include "tests/common/uitestsupport.h"

namespace {

// A working window with a table of its own and a stored placement.
class TFrmItems : public TFrmBasic {
 public:
  explicit TFrmItems(QObject* Owner, bool ownQuestion = false) : TFrmBasic(Owner) {
    tblItems = new TEnhTable(this);
    tblItems->SetDatabase(DmDbMain->dbMain);
    tblItems->SetTableName("FITEMS");
    tblItems->Open();
    resize(400, 300);
    if (ownQuestion) OnCloseQuery = [](QObject*, bool& CanClose) { CanClose = true; };
  }
  // Public so the tests can edit the table directly and read its state after a close.
  TEnhTable* tblItems;

 protected:
  // Placement keys Left, Top, Width, Height and WState are read and written under this section of
  // the per-user ini file. The tests write the same section by name to prepare a stored placement.
  void GetIniSection(QString& Section) override { Section = QStringLiteral("TFrmItems"); }
};

class WindowBasesTest : public datatest::AppTest {
 protected:
  // The base setup and Start() run before anything touches the database. FITEMS is made fresh with
  // one row, Id 1 with Name left null, so Edit has a record to work on and a cancelled edit can be
  // checked against a null Name. The current exception handler is kept so TearDown can put it
  // back.
  void SetUp() override {
    AppTest::SetUp();
    Start();
    Globals->SetUserId(10);
    datatest::MakeTable(DmDbMain->dbMain, "FITEMS", {{"Id", ftInteger, 0}, {"Name", ftString, 20}});
    auto t = DmDbMain->NewTable("FITEMS", true);
    t->Append();
    t->FieldByName("Id")->SetAsInteger(1);
    t->Post();
    SavedOnException = Application->OnException;
  }
  void TearDown() override {
    // The Shift+Ctrl test replaces the modifier source with a fixed answer, so it is reset here to
    // the real keyboard query. Without this, every later test would keep skipping the placement.
    KeyboardModifiersSource() = [] { return QGuiApplication::queryKeyboardModifiers(); };
    Application->OnException = SavedOnException;
    AppTest::TearDown();
  }
  // Answers the next message box with the button of `result`; notes its text.
  void Answer(TModalResult result) {
    // The handler is registered before the box exists, so Answer must be called just before the
    // Close() that asks. It records the box text into Asked and clicks the button whose modal
    // result matches.
    testsupport::WhenModalShows<TMessageForm>([this, result](TMessageForm* dlg) {
      Asked << dlg->Message();
      for (TButton* b : dlg->Buttons())
        if (b->ModalResult() == result) b->click();
    });
  }
  // Returned by value, so each caller gets its own object on the same per-user file.
  TIniFile UserIni() { return TIniFile(Globals->UserIniFileName()); }

  QStringList Asked;
  std::function<void(const std::exception&)> SavedOnException;
};

TEST_F(WindowBasesTest, ClosingWithAnUnpostedChangeAsks) {
  TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr));
  f->Show();
  f->tblItems->Edit();
  f->Close();  // in edit but nothing changed: no question
  EXPECT_TRUE(Asked.isEmpty());
  EXPECT_FALSE(f->isVisible());

  f->Show();
  f->tblItems->Edit();
  f->tblItems->FieldByName("Name")->SetAsString("x");
  // Answering No to the question keeps the window open, still in edit and still holding the new
  // value.
  Answer(mrNo);
  f->Close();
  EXPECT_EQ(Asked, QStringList{LoadStr(65258)});
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->tblItems->State(), dsEdit);
  EXPECT_EQ(f->tblItems->FieldByName("Name")->AsString(), "x");

  // Answering Yes cancels the edit before closing, so the table is back in browse and Name returns
  // to null.
  Answer(mrYes);
  f->Close();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->tblItems->State(), dsBrowse);
  EXPECT_TRUE(f->tblItems->FieldByName("Name")->IsNull());
}

TEST_F(WindowBasesTest, AWindowWithItsOwnQuestionDoesNotAsk) {
  TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr, true));
  f->Show();
  f->tblItems->Edit();
  f->tblItems->FieldByName("Name")->SetAsString("x");
  f->Close();
  EXPECT_TRUE(Asked.isEmpty());
  EXPECT_FALSE(f->isVisible());
}

// The form also sees data sources it owns, not only its own table. A TEnhDataSource parented to
// the form, pointing at a table made outside it, makes HasEditedData true once that table holds a
// change. CancelEditedData then returns that table to browse.
TEST_F(WindowBasesTest, ChangesSeenThroughTheWindowsDataSources) {
  TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr));
  auto module = DmDbMain->NewTable("FITEMS", true);  // a data module's table
  auto* ds = new TEnhDataSource(f.get());
  ds->SetDataSet(module.get());
  EXPECT_FALSE(f->HasEditedData());
  module->Edit();
  module->FieldByName("Name")->SetAsString("y");
  EXPECT_TRUE(f->HasEditedData());
  f->CancelEditedData();
  EXPECT_EQ(module->State(), dsBrowse);
}

// Stored values are applied at creation. Left 5000 is pulled back to ScreenWidth() - 100, and Top
// 20 is kept. Because the stored Height is 0, the stored size is ignored and the designed width
// 400 stays; Free then writes 400 back. The second round stores Width 50 with Height 250 and
// expects width 100, the floor, with height 250.
TEST_F(WindowBasesTest, PlacementIsClampedAndStored) {
  {
    TIniFile ini = UserIni();
    ini.WriteInteger("TFrmItems", "Left", 5000);
    ini.WriteInteger("TFrmItems", "Top", 20);
    ini.WriteInteger("TFrmItems", "Width", 50);
    ini.WriteInteger("TFrmItems", "Height", 0);
  }
  TFrmItems* f = CreateForm<TFrmItems>(nullptr);
  EXPECT_EQ(f->Left(), ScreenWidth() - 100);
  EXPECT_EQ(f->Top(), 20);
  EXPECT_EQ(f->Width(), 400);  // a height of 0 leaves the designed size
  f->Free();
  EXPECT_EQ(UserIni().ReadInteger("TFrmItems", "Width", 0), 400);

  UserIni().WriteInteger("TFrmItems", "Width", 50);
  UserIni().WriteInteger("TFrmItems", "Height", 250);
  f = CreateForm<TFrmItems>(nullptr);
  EXPECT_EQ(f->Width(), 100);  // at least 100
  EXPECT_EQ(f->Height(), 250);
  f->Show();
  // A minimized window is stored as WState 0, so the next creation comes back normal. A maximized
  // one is stored as 2 and comes back maximized.
  f->SetWindowState(TWindowState::wsMinimized);
  f->Free();
  EXPECT_EQ(UserIni().ReadInteger("TFrmItems", "WState", -1), 0);

  f = CreateForm<TFrmItems>(nullptr);
  EXPECT_EQ(f->WindowState(), TWindowState::wsNormal);
  f->Show();
  f->SetWindowState(TWindowState::wsMaximized);
  f->Free();
  EXPECT_EQ(UserIni().ReadInteger("TFrmItems", "WState", -1), 2);
  f = CreateForm<TFrmItems>(nullptr);
  EXPECT_EQ(f->WindowState(), TWindowState::wsMaximized);
  f->Free();
}

// For each stored rectangle, after Show the whole frame must lie inside the primary screen's
// available area, and FitFaults must report nothing. SCOPED_TRACE names a failing case by its Left
// value.
TEST_F(WindowBasesTest, AStoredPlacementComesBackOnTheScreenItIsShownOn) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    int Left, Top, Width, Height;
  } cases[] = {
      {5000, 5000, 400, 300},                                              // beyond the right and the bottom
      {screen.width() - 150, screen.height() - 120, 400, 300},             // partly off
      {-30, 10, screen.width() + 200, screen.height() + 300},              // larger than the screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Left);
    {
      TIniFile ini = UserIni();
      ini.WriteInteger("TFrmItems", "Left", c.Left);
      ini.WriteInteger("TFrmItems", "Top", c.Top);
      ini.WriteInteger("TFrmItems", "Width", c.Width);
      ini.WriteInteger("TFrmItems", "Height", c.Height);
    }
    TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr));
    f->Show();
    EXPECT_TRUE(screen.contains(WindowFrame(f.get()))) << f->frameGeometry().x() << "," << f->frameGeometry().y() << " "
                                                     << f->width() << "x" << f->height();
    EXPECT_TRUE(testsupport::FitFaults(f.get()).isEmpty());
  }
}

// Forty 500x400 windows are shown at poDefault, and each one's frame must be on screen. Each new
// top-left must be strictly right of and below the previous one, or back at the screen's top left.
// It must never equal the previous top-left.
TEST_F(WindowBasesTest, WindowsAtTheDefaultPositionCascadeAndStayOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::vector<TFormPtr<TForm>> windows;
  for (int i = 0; i < 40; ++i) {
    windows.emplace_back(CreateForm<TForm>(nullptr));
    TForm* w = windows.back().get();
    w->resize(500, 400);
    w->SetPosition(TPosition::poDefault);
    w->Show();
    EXPECT_TRUE(screen.contains(WindowFrame(w))) << i;
    if (i > 0) {
      const QPoint before = WindowFrame(windows[size_t(i) - 1].get()).topLeft(), now = WindowFrame(w).topLeft();
      // The next place down and right, or back at the top left.
      EXPECT_TRUE((now.x() > before.x() && now.y() > before.y()) || now == screen.topLeft()) << i;
      EXPECT_NE(now, before) << i;
    }
  }
}

TEST_F(WindowBasesTest, AWindowIsAtLeastAsWideAsItsTitle) {
  TFormPtr<TForm> f(CreateForm<TForm>(nullptr));
  f->SetCaption(QStringLiteral("Παράμετροι εκτύπωσης συγκεντρωτικής επιμέτρησης"));
  // The fixed 120x80 size is narrower than the long title. After Show, the window is expected to
  // be at least TitleWidth of the caption wide anyway.
  f->setFixedSize(120, 80);
  f->Show();
  EXPECT_GE(f->width(), TitleWidth(f->Caption()));
  EXPECT_TRUE(testsupport::FitFaults(f.get()).isEmpty());
}

TEST_F(WindowBasesTest, AWindowFixedToItsContentsStaysAsWideAsItsTitle) {
  TFormPtr<TForm> f(CreateForm<TForm>(nullptr));
  f->SetCaption(QStringLiteral("Προεπισκόπηση-εκτύπωση αποθηκευμένων εκτυπώσεων"));
  auto* layout = new QVBoxLayout(f.get());
  auto* label = new QLabel(QStringLiteral("Αρχείο"), f.get());
  layout->addWidget(label);
  layout->addWidget(new QLabel(QStringLiteral("Σελίδα"), f.get()));
  // SetFixedSize lets the layout decide the window size. That is the case whose width must still
  // cover the title, and again after the contents change.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  f->Show();
  EXPECT_GE(f->width(), TitleWidth(f->Caption()));
  // A change of the contents lays the window out again.
  label->setText(QStringLiteral("Αρχείο για εκτύπωση"));
  QApplication::processEvents();
  EXPECT_GE(f->width(), TitleWidth(f->Caption()));
  EXPECT_LT(f->width(), TitleWidth(f->Caption()) + 20) << "no wider than its title needs";
  EXPECT_TRUE(testsupport::FitFaults(f.get()).isEmpty());
  // Shown again, it keeps one strut.
  f->hide();
  f->Show();
  QApplication::processEvents();
  // Two labels plus one added item give 3. Hiding and showing again must not add another.
  EXPECT_EQ(layout->count(), 3);
}

// With Shift and Ctrl reported as held, the stored Top and Height are not applied, so the designed
// height 300 stays. On Free, the resized 444 is not written either, and the ini keeps 222.
TEST_F(WindowBasesTest, ShiftAndCtrlSkipThePlacement) {
  UserIni().WriteInteger("TFrmItems", "Top", 33);
  UserIni().WriteInteger("TFrmItems", "Height", 222);
  KeyboardModifiersSource() = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
  TFrmItems* f = CreateForm<TFrmItems>(nullptr);
  EXPECT_EQ(f->Height(), 300);
  f->resize(500, 444);
  f->Free();
  EXPECT_EQ(UserIni().ReadInteger("TFrmItems", "Height", 0), 222);
}

// The close action's caption, status tip and icon, and the toolbar button's object name, all come
// from the base class. Triggering the action hides the window.
TEST_F(WindowBasesTest, TheCloseActionSitsOnTheToolbar) {
  TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr));
  EXPECT_EQ(f->actClose->Caption(), QStringLiteral("Κλείσιμο"));
  EXPECT_EQ(f->actClose->statusTip(), QStringLiteral("Κλείσιμο - έξοδος"));
  EXPECT_EQ(f->tlbtnClose->objectName(), "tlbtnClose");
  EXPECT_FALSE(f->actClose->icon().isNull());
  f->Show();
  f->actClose->trigger();
  EXPECT_FALSE(f->isVisible());
}

// CheckOwnerClass throws when Owner is not a TFrmItems. The name passed in fills the %s of the
// wrong-owner message that the modal test expects.
class TDlgNeedsItems : public TEnhanceForm {
 public:
  explicit TDlgNeedsItems(QObject* Owner) : TEnhanceForm(Owner) {
    CheckOwnerClass<TFrmItems>(Owner, "TDlgNeedsItems");
    btnOk = new TButton(this, "OK", mrOk);
  }
  TButton* btnOk;
};

TEST_F(WindowBasesTest, ModalDialogsAndTheOwnerCheck) {
  TFormPtr<TFrmItems> owner(CreateForm<TFrmItems>(nullptr));
  testsupport::WhenModalShows<TDlgNeedsItems>([](TDlgNeedsItems* d) { d->btnOk->click(); });
  // ShowModalForm creates the dialog under owner, runs it, returns its modal result and frees it,
  // so no child of that type remains. ShowAppModalForm is not given a TFrmItems owner, so the
  // constructor throws and FAIL() is never reached.
  EXPECT_EQ(ShowModalForm<TDlgNeedsItems>(owner.get()), mrOk);
  EXPECT_TRUE(owner->findChildren<TDlgNeedsItems*>().isEmpty());  // freed
  try {
    ShowAppModalForm<TDlgNeedsItems>();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TDlgNeedsItems: Constructing class with wrong Owner");
  }
}

// A hidden window is shown, and a minimized one is taken back to normal.
TEST_F(WindowBasesTest, ShowAndRestoreBringsTheWindowBack) {
  TFormPtr<TFrmItems> f(CreateForm<TFrmItems>(nullptr));
  f->ShowAndRestore();
  EXPECT_TRUE(f->isVisible());
  f->SetWindowState(TWindowState::wsMinimized);
  f->ShowAndRestore();
  EXPECT_EQ(f->WindowState(), TWindowState::wsNormal);
}

}  // namespace
