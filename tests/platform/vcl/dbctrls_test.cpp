// The data-aware controls of the window layer on a real table: navigator,
// memo, check box, lookup list and data text; the status bar.

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/forms.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/db/dbtestsupport.h"

namespace {

class DbControlsTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Row 3 leaves every column but Id and Name null; the check box test reads that as partially
    // checked and the memo test as empty text.
    dbtest::MakeTable(FDb.get(), "People",
                      {{"Id", ftInteger}, {"Name", ftString, 30}, {"Active", ftBoolean}, {"Flag", ftString, 1},
                       {"Notes", ftMemo}, {"GroupId", ftInteger}},
                      {{"", "Id", ixPrimary}});
    dbtest::MakeTable(FDb.get(), "Groups", {{"GrId", ftInteger}, {"Description", ftString, 40}},
                      {{"", "GrId", ixPrimary}});
    Groups = Table("Groups");
    dbtest::AppendRows(Groups, {{1, "Μηχανικοί"}, {2, "Σχεδιαστές"}});
    T = Table("People");
    // Row 1's notes hold a CR LF pair, which the memo shows as one line break and writes back as
    // CR LF.
    dbtest::AppendRows(T, {{1, "Άννα", true, "T", "α\r\nβ", 1}, {2, "Βασίλης", false, "F", QVariant(), 2},
                           {3, "Γιώργος", QVariant(), QVariant(), QVariant(), QVariant()}});
    // Every test starts on record 1, so a control bound later shows Άννα and RecNo counts from 1.
    T->First();
    Form.reset(CreateForm<TForm>(nullptr));
    Source = new TDataSource(Form.get());
    Source->SetDataSet(T);
    GroupSource = new TDataSource(Form.get());
    GroupSource->SetDataSet(Groups);
    Layout = new QVBoxLayout(Form.get());
  }
  void TearDown() override {
    // The form goes before the base fixture's teardown runs, so the controls and data sources it
    // owns never outlive the tables.
    Form.reset();
    DbTest::TearDown();
  }
  // Returns its argument, so a control is built and placed in the layout in one expression.
  template <typename W>
  W* Add(W* w) {
    Layout->addWidget(w);
    return w;
  }
  // Waits until the form is the active window, so focus changes and typed keys reach the controls;
  // a failed ASSERT here only leaves this helper, not the test.
  void Show() {
    Form->Show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  // One character per navigator button in enum order, '1' for enabled; for example "0011111001" on
  // record 1 means first, prior, post and cancel are off.
  QString Enabled(TDBNavigator* nav) {
    QString s;
    for (int i = 0; i < kNavigateBtnCount; ++i) s += nav->Button(TNavigateBtn(i))->isEnabled() ? '1' : '0';
    return s;
  }
  TTable* T = nullptr;
  TTable* Groups = nullptr;
  TFormPtr<TForm> Form;
  TDataSource* Source = nullptr;
  TDataSource* GroupSource = nullptr;
  QVBoxLayout* Layout = nullptr;
};

TEST_F(DbControlsTest, NavigatorButtonsFollowPositionAndState) {
  auto* nav = Add(new TDBNavigator(Form.get()));
  nav->SetDataSource(Source);
  // first prior next last insert delete edit post cancel refresh
  EXPECT_EQ(Enabled(nav), QStringLiteral("0011111001"));
  nav->BtnClick(TNavigateBtn::nbLast);
  EXPECT_EQ(T->RecNo(), 3);
  // On the last record next and last turn off while first and prior turn on.
  EXPECT_EQ(Enabled(nav), QStringLiteral("1100111001"));
  nav->BtnClick(TNavigateBtn::nbEdit);
  EXPECT_EQ(T->State(), dsEdit);
  // mid(4) skips the four movement buttons; "110111" means in edit state only edit itself is off,
  // and post and cancel come on.
  EXPECT_EQ(Enabled(nav).mid(4), QStringLiteral("110111"));
  nav->BtnClick(TNavigateBtn::nbCancel);
  nav->BtnClick(TNavigateBtn::nbPrior);
  EXPECT_EQ(T->RecNo(), 2);
  // The data source can change while the window is open.
  nav->SetDataSource(GroupSource);
  // Next now moves Groups; the check after it shows People's cursor stays on record 2.
  nav->BtnClick(TNavigateBtn::nbNext);
  EXPECT_EQ(Groups->RecNo(), 2);
  EXPECT_EQ(T->RecNo(), 2);
  nav->SetDataSource(nullptr);
  // With no data source every button is off.
  EXPECT_EQ(Enabled(nav), QStringLiteral("0000000000"));
  nav->SetVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
  // isVisibleTo the form is used because this test never shows the form.
  EXPECT_FALSE(nav->Button(TNavigateBtn::nbInsert)->isVisibleTo(Form.get()));
  EXPECT_TRUE(nav->Button(TNavigateBtn::nbLast)->isVisibleTo(Form.get()));
}

TEST_F(DbControlsTest, NavigatorDeletesOnlyAfterTheQuestion) {
  auto* nav = Add(new TDBNavigator(Form.get()));
  nav->SetDataSource(Source);
  Show();
  QString asked;
  // The next message box is answered with Cancel and its text is kept in asked, so the row count
  // must stay at 3.
  testsupport::AnswerNextMessage(mrCancel, &asked);
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(asked, QStringLiteral("Διαγραφή εγγραφής?"));
  EXPECT_EQ(T->RecordCount(), 3);
  testsupport::AnswerNextMessage(mrOk);
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(T->RecordCount(), 2);
  std::vector<TNavigateBtn> clicks;
  // Only the real mouse click below reaches this handler; the earlier BtnClick calls came before
  // it was set.
  nav->OnClick = [&](QObject*, TNavigateBtn b) { clicks.push_back(b); };
  QTest::mouseClick(nav->Button(TNavigateBtn::nbNext), Qt::LeftButton);
  EXPECT_EQ(clicks, std::vector<TNavigateBtn>({TNavigateBtn::nbNext}));
  testsupport::SavePicture(nav, QStringLiteral("navigator"));
}

TEST_F(DbControlsTest, MemoEditsThroughTheDataset) {
  auto* memo = Add(new TDBMemo(Form.get()));
  auto* other = Add(new QLineEdit(Form.get()));
  memo->SetDataSource(Source);
  memo->SetDataField(QStringLiteral("Notes"));
  Show();
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("α\nβ"));
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  testsupport::TypeText(memo, QStringLiteral("γ"));
  EXPECT_EQ(T->State(), dsEdit);
  other->setFocus();  // leaving the memo writes its text
  // The typed text goes back with the line break as CR LF.
  EXPECT_EQ(T->FieldByName("Notes")->AsString(), QStringLiteral("α\r\nβγ"));
  // Posting first puts the dataset back to browse, which the read-only check relies on.
  T->Post();
  // A read-only memo refuses typing and keeps the dataset browsing.
  memo->SetReadOnly(true);
  memo->setFocus();
  testsupport::TypeText(memo, QStringLiteral("δ"));
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("α\nβγ"));
  // Record 2's notes are null, shown as empty text.
  T->Next();
  EXPECT_EQ(memo->toPlainText(), QString());
}

TEST_F(DbControlsTest, CheckBoxesShowAndWriteTheirValues) {
  auto* active = Add(new TDBCheckBox(Form.get()));
  active->SetDataSource(Source);
  active->SetDataField(QStringLiteral("Active"));
  auto* flag = Add(new TDBCheckBox(Form.get()));
  flag->SetDataSource(Source);
  flag->SetDataField(QStringLiteral("Flag"));
  // Flag is a one-character string, so these values say which text counts as checked: "T" checked,
  // "F" unchecked.
  flag->SetValueChecked(QStringLiteral("T"));
  flag->SetValueUnchecked(QStringLiteral("F"));
  EXPECT_EQ(active->checkState(), Qt::Checked);
  EXPECT_EQ(flag->checkState(), Qt::Checked);
  // Each click writes the opposite value: Active true becomes false, Flag "T" becomes "F".
  active->click();
  flag->click();
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_FALSE(T->FieldByName("Active")->AsBoolean());
  EXPECT_EQ(T->FieldByName("Flag")->AsString(), QStringLiteral("F"));
  T->Post();
  // Record 3 holds nulls in both fields.
  T->Last();
  EXPECT_EQ(active->checkState(), Qt::PartiallyChecked);  // null
}

TEST_F(DbControlsTest, LookupListWritesTheChosenKey) {
  // Kept to show that filling the list leaves the Groups cursor where it was.
  const int groupRow = Groups->RecNo();
  auto* lookup = Add(new TDBLookupComboBox(Form.get()));
  lookup->SetListSource(GroupSource);
  lookup->SetKeyField(QStringLiteral("GrId"));
  lookup->SetListField(QStringLiteral("Description"));
  lookup->SetDataSource(Source);
  lookup->SetDataField(QStringLiteral("GroupId"));
  // One item per Groups row; the current text follows record 1's GroupId of 1.
  ASSERT_EQ(lookup->count(), 2);
  EXPECT_EQ(lookup->currentText(), QStringLiteral("Μηχανικοί"));
  // Item 1 is the second row, whose key GrId is 2.
  emit lookup->activated(1);
  EXPECT_EQ(T->FieldByName("GroupId")->AsInteger(), 2);
  EXPECT_EQ(Groups->RecNo(), groupRow);  // the list is read without moving its cursor
  // Cancel drops the written key, so the second part starts with People browsing.
  T->Cancel();
  // Without a data field it only chooses; Delete chooses nothing.
  auto* filter = Add(new TDBLookupComboBox(Form.get()));
  filter->SetListSource(GroupSource);
  filter->SetKeyField(QStringLiteral("GrId"));
  filter->SetListField(QStringLiteral("Description"));
  QVariantList chosen;
  // KeyValue is read at each choice: 1 for the first item, then null after Delete clears it.
  filter->OnClick = [&](QObject*) { chosen << filter->KeyValue(); };
  emit filter->activated(0);
  QTest::keyClick(filter, Qt::Key_Delete);
  EXPECT_EQ(chosen, QVariantList({1, QVariant()}));
  EXPECT_EQ(filter->currentIndex(), -1);
}

TEST_F(DbControlsTest, DataTextAndStatusBar) {
  auto* text = Add(new TDBText(Form.get()));
  text->SetDataSource(Source);
  text->SetDataField(QStringLiteral("Name"));
  EXPECT_EQ(text->text(), QStringLiteral("Άννα"));
  T->Next();
  EXPECT_EQ(text->text(), QStringLiteral("Βασίλης"));
  auto* bar = Add(new TStatusBar(Form.get()));
  // Two panels of widths 170 and 50; the text goes into the second.
  bar->SetPanels({170, 50});
  bar->SetPanelText(1, QStringLiteral("Στήλη: 1  Γραμμή: 1"));
  EXPECT_EQ(bar->PanelCount(), 2);
  EXPECT_EQ(bar->PanelText(1), QStringLiteral("Στήλη: 1  Γραμμή: 1"));
  // Set before Show, and checked after it, to see the width survive the form's layout.
  bar->SetPanelWidth(0, 120);
  Show();
  EXPECT_EQ(bar->PanelWidth(0), 120);
  testsupport::SavePicture(Form.get(), QStringLiteral("dbtext_statusbar"));
}

}  // namespace
