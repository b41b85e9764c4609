// The numeric edit and the dialog edit in a real window on the offscreen
// platform, in the Greek setting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "base/controls/uedit.h"
#include "base/kernel/messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"

namespace {

// Shows a TNumEdit above a plain line edit and a default OK button, on an active form. Exceptions
// that reach Application->OnException are collected in Errors: an Exception gives its Message, and
// any other exception gives what(). Enter and Leave move the focus with Qt::TabFocusReason, as
// tabbing would, and Leave also processes pending events, so whatever the edit does on losing
// focus has finished before the test checks. Type selects everything first, so the keys replace
// the text. TearDown puts back the handler SetUp saved.
class NumEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler SetUp replaces is kept here, so TearDown can put it back for the tests that
    // follow.
    Saved = Application->OnException;
    Application->OnException = [this](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      Errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
    Form.reset(CreateForm<TForm>(nullptr));
    Edit = new TNumEdit(Form.get());
    Other = new QLineEdit(Form.get());
    OkButton = new TButton(Form.get(), QStringLiteral("OK"), mrOk);
    OkButton->SetDefault(true);
    auto* layout = new QVBoxLayout(Form.get());
    layout->addWidget(Edit);
    layout->addWidget(Other);
    layout->addWidget(OkButton);
    Form->Show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Other->setFocus(Qt::TabFocusReason);  // the window gave the first control the focus
  }
  void TearDown() override { Application->OnException = Saved; }

  void Enter() { Edit->setFocus(Qt::TabFocusReason); }
  void Leave() {
    Other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }
  void Type(const QString& text) {
    Edit->selectAll();
    QTest::keyClicks(Edit, text);
  }

  std::function<void(const std::exception&)> Saved;
  TFormPtr<TForm> Form;
  TNumEdit* Edit = nullptr;
  QLineEdit* Other = nullptr;
  TButton* OkButton = nullptr;
  QStringList Errors;
};

TEST_F(NumEditTest, SetValueClampsAndRoundsPerType) {
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A value beyond
  // the type's range takes its nearest bound: -40000 as a SmallInt gives -32768, and -5 and 70000
  // as a Word give 0 and 65535.
  const struct {
    TEditFieldType type;
    double value;
    const char* text;
  } cases[] = {
      {TEditFieldType::eftInteger, 2.5, "2"},       {TEditFieldType::eftInteger, 3.5, "4"},
      {TEditFieldType::eftSmallInt, -40000, "-32768"}, {TEditFieldType::eftWord, -5, "0"},
      {TEditFieldType::eftWord, 70000, "65535"},    {TEditFieldType::eftInteger, -2.5, "-2"},
  };
  for (const auto& c : cases) {
    Edit->SetFieldType(c.type);
    Edit->SetValue(c.value);
    EXPECT_EQ(Edit->text(), QString::fromUtf8(c.text)) << c.value;
  }
}

TEST_F(NumEditTest, AsIntegerRefusesWhatAnIntegerCannotHold) {
  Enter();
  Type("99999999999");  // eleven digits, not yet checked by leaving
  try {
    (void)Edit->GetAsInteger();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message takes the value, an empty string and the integer's lowest and highest values.
    EXPECT_EQ(e.Message(), Format(LoadStr(65130), {99999999999.0, QString(), -2147483648.0, 2147483647.0}));
  }
  Type("-2147483648");
  // -2147483647 - 1 is written this way because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(Edit->GetAsInteger(), -2147483647 - 1);
  Leave();
  Edit->SetFieldType(TEditFieldType::eftDouble);
  // For a double edit, values outside the int range are refused by GetAsInteger too.
  for (double v : {1e20, -3e9}) {
    Edit->SetValue(v);
    EXPECT_THROW((void)Edit->GetAsInteger(), Exception) << v;
  }
  Edit->SetDecimals(2);
  Edit->SetValue(-7.9);
  EXPECT_EQ(Edit->GetAsInteger(), -7);  // truncated toward zero
}

TEST_F(NumEditTest, FormattedWhenShownRawWhenEdited) {
  Edit->SetFieldType(TEditFieldType::eftDouble);
  Edit->SetDecimals(2);
  Edit->SetCommas(true);
  Edit->SetIsRate(true);
  Edit->SetValue(1234.5);
  // In the Greek setting the thousands separator is '.' and the decimal separator is ','; being a
  // rate adds " %".
  EXPECT_EQ(Edit->text(), QStringLiteral("1.234,50 %"));
  EXPECT_EQ(Edit->DisplayMask(), QStringLiteral("0.00, %"));
  Enter();
  EXPECT_TRUE(Edit->Editing());
  // While editing, the text is the raw number, with no thousands separators and no percent sign.
  EXPECT_EQ(Edit->text(), QStringLiteral("1234,50"));
  EXPECT_DOUBLE_EQ(Edit->GetValue(), 1234.5);
  Leave();
  EXPECT_FALSE(Edit->Editing());
  EXPECT_EQ(Edit->text(), QStringLiteral("1.234,50 %"));
}

TEST_F(NumEditTest, OutOfRangeWordIsRefusedAndTheOldValueComesBack) {
  Edit->SetFieldType(TEditFieldType::eftWord);
  Edit->SetValue(12);
  Enter();
  Type("70000");
  Leave();
  ASSERT_EQ(Errors.size(), 1);
  // The message is filled with the typed value, an empty string and the Word's bounds, 0 and
  // 65535.
  EXPECT_EQ(Errors[0], Format(LoadStr(65130), {70000, QString(), 0, 65535}));
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("70000")));
  // The empty string appears in quotes inside the message.
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("''")));
  // Refusing the value brings back the old one, keeps the focus on the edit and selects the text,
  // ready to be typed over.
  EXPECT_EQ(Edit->text(), QStringLiteral("12"));
  EXPECT_TRUE(Edit->hasFocus());
  EXPECT_EQ(Edit->selectedText(), QStringLiteral("12"));
}

TEST_F(NumEditTest, EnterOnTheDefaultButtonValidatesFirst) {
  Edit->SetFieldType(TEditFieldType::eftWord);
  Edit->SetValue(1);
  int okClicks = 0;
  // Counts the OK button's clicks, so the test can see whether Return went on to the default
  // button.
  QObject::connect(OkButton, &QPushButton::clicked, [&okClicks] { ++okClicks; });
  Enter();
  Type("99999");
  QTest::keyClick(Edit, Qt::Key_Return);
  // 99999 is above 65535, so the check refuses it before the default button is clicked, and the
  // old text comes back.
  EXPECT_EQ(okClicks, 0);
  EXPECT_EQ(Errors.size(), 1);
  EXPECT_EQ(Edit->text(), QStringLiteral("1"));
  Type("7");
  QTest::keyClick(Edit, Qt::Key_Return);
  // With a valid value, the same Return clicks OK once.
  EXPECT_EQ(okClicks, 1);
}

TEST_F(NumEditTest, KeysAllowedPerType) {
  Edit->SetFieldType(TEditFieldType::eftDouble);
  Edit->SetDecimals(2);
  Enter();
  Type("-1,5e-2x-eE");  // x, the second '-' and the second 'e' are refused; 'E' is another character
  EXPECT_EQ(Edit->text(), QStringLiteral("-1,5e2E"));
  Type("1,,5");  // a second decimal separator passes, then fails on leaving
  EXPECT_EQ(Edit->text(), QStringLiteral("1,,5"));
  Leave();
  EXPECT_EQ(Errors.size(), 1);
  Edit->SetFieldType(TEditFieldType::eftInteger);
  Type("12,5e");
  // An integer edit refuses both ',' and 'e', so only the digits remain.
  EXPECT_EQ(Edit->text(), QStringLiteral("125"));
}

TEST_F(NumEditTest, EscRestoresTheValueAtFocusIn) {
  Edit->SetValue(42);
  Enter();
  Type("7");
  QTest::keyClick(Edit, Qt::Key_Escape);
  // Esc brings back the value the edit had when it got the focus, and selects it.
  EXPECT_EQ(Edit->text(), QStringLiteral("42"));
  EXPECT_EQ(Edit->selectedText(), QStringLiteral("42"));
}

TEST_F(NumEditTest, OnValidateRefusalKeepsTheTypedValue) {
  Edit->OnValidate = [](QObject*, double v) {
    // The handler refuses any value above 10 by throwing.
    if (v > 10) throw Exception(LoadStr(65150));
  };
  Edit->SetValue(3);
  Enter();
  Type("20");
  Leave();
  EXPECT_EQ(Errors, QStringList{LoadStr(65150)});
  // Unlike a refusal for range, a refusal by OnValidate keeps the typed text, and the focus stays
  // on the edit.
  EXPECT_EQ(Edit->text(), QStringLiteral("20"));
  EXPECT_TRUE(Edit->hasFocus());
  Type("5");
  Leave();
  // A value the handler accepts leaves with no new error.
  EXPECT_EQ(Errors.size(), 1);
  EXPECT_EQ(Edit->text(), QStringLiteral("5"));
}

TEST_F(NumEditTest, ChangingTheTypeClampsAndRounds) {
  Edit->SetFieldType(TEditFieldType::eftDouble);
  Edit->SetDecimals(1);
  Edit->SetValue(12.7);
  EXPECT_EQ(Edit->text(), QStringLiteral("12,7"));
  Edit->SetFieldType(TEditFieldType::eftWord);
  // Changing from double to Word rounds 12.7 to 13.
  EXPECT_EQ(Edit->text(), QStringLiteral("13"));
}

TEST_F(NumEditTest, OnChangeOnlyForRealChanges) {
  int changes = 0;
  Edit->OnChange = [&changes](QObject*) { ++changes; };
  Edit->SetCommas(true);
  Edit->SetValue(5000);  // a change
  EXPECT_EQ(changes, 1);
  Enter();               // reformatting only
  Leave();
  EXPECT_EQ(changes, 1);
  Enter();
  // One typed key is a real change and counts once.
  QTest::keyClicks(Edit, "1");
  EXPECT_EQ(changes, 2);
}

TEST_F(NumEditTest, PasteOnlyNumbers) {
  Enter();
  Edit->SetValue(1);
  Edit->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
  // Pasting text that is not a number leaves the edit as it was.
  EXPECT_EQ(Edit->text(), QStringLiteral("1"));
  QApplication::clipboard()->setText(QStringLiteral("250"));
  QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit->text(), QStringLiteral("250"));
}

TEST(DlgEdit, ButtonRunsTheHandlerAndTextStopsBeforeIt) {
  TDlgEdit edit;
  edit.resize(150, 21);
  edit.show();
  int clicks = 0;
  edit.OnButtonClick = [&clicks, &edit](QObject* sender) {
    EXPECT_EQ(sender, &edit);
    ++clicks;
  };
  QTest::mouseClick(edit.Button(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // The right text margin is at least as wide as the button, so the text stops before the button.
  EXPECT_GE(edit.textMargins().right(), edit.Button()->width());
  // geometry().right() is x + width - 1, so the button ends one pixel short of the edit's last
  // column.
  EXPECT_EQ(edit.Button()->geometry().right(), edit.width() - 2);
  edit.setEnabled(false);
  // Disabling the edit disables its button too.
  EXPECT_FALSE(edit.Button()->isEnabled());
}

}  // namespace
