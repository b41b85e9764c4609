// The designer's dialogs: the drawing properties, the in-use notice and the
// save-as dialog, each opened by a real designer on a real data folder.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>

#include "base/controls/udbctrls.h"
#include "base/controls/uedit.h"
#include "base/data/uglo.h"
#include "base/forms/ueform.h"
#include "drawing/dmdrawing.h"
#include "drawing/ui/frmdesigner.h"
#include "drawing/ui/frmparams.h"
#include "drawing/ui/frmrodrawing.h"
#include "drawing/ui/frmsaveasdrawing.h"
#include "platform/db/clientdataset.h"
#include "platform/vcl/dbctrls.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/ui/designerfixture.h"

using namespace programtest;
using testsupport::AnswerNextMessage;
using testsupport::SavePicture;
using testsupport::WhenModalShows;

namespace {

// Adds nothing to DesignerTest, so each test gets a fresh program, a designer from Open() that
// TearDown frees, and errors collected instead of failing.
class DesignerDialogs : public DesignerTest {};

TEST_F(DesignerDialogs, PropertiesOfANewDrawingShowItsDefaultsAndOkMarksTheHeaderChanged) {
  // The user row is added first so that its generated UsrId can be read back and made the current
  // user; after OK, the dialog's user lookup is expected to show this user's name.
  AddRecord(QStringLiteral("FUSERS"), {{"UsrName", QStringLiteral("Μαρία")}, {"UsrLogName", QStringLiteral("M")}});
  const int user = Table(QStringLiteral("FUSERS"))->FieldByName(QStringLiteral("UsrId"))->AsInteger();
  Globals->SetUserId(user);
  TFrmDBDesigner* d = Open();
  // Taken one second back, leaving a second of slack so that a creation date stamped in this same
  // second still compares not earlier.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  // The handler is registered before the action opens the dialog and runs while the dialog is
  // modal, so these checks and the OK click all happen inside Execute.
  WhenModalShows<TFrmParams>([&](TFrmParams* f) {
    SavePicture(f, QStringLiteral("params"));
    TDataSet* r = f->cdsParams;
    EXPECT_EQ(f->DBEdit1->text(), QStringLiteral("Ατιτλο"));
    EXPECT_EQ(r->FieldByName(QStringLiteral("Description"))->AsString(), QString());
    EXPECT_GE(r->FieldByName(QStringLiteral("CreationDate"))->AsDateTime(), before);
    EXPECT_TRUE(r->FieldByName(QStringLiteral("ModificationDate"))->IsNull());
    // The two dates and the owner are expected read-only: the program fills them, the user does
    // not type them.
    EXPECT_FALSE(f->EnhDBDateEdit1->isEnabled());
    EXPECT_FALSE(f->EnhDBDateEdit2->isEnabled());
    EXPECT_FALSE(f->DBLookupComboBox1->isEnabled());
    f->btnOK->click();
    EXPECT_EQ(f->DBLookupComboBox1->currentText(), QStringLiteral("Μαρία"));
  });
  d->actDrawingParams->Execute();
  // After OK, the header carries the current user and a fresh creation date, and the drawing
  // counts as modified, which is why the caption shows the default name.
  TDrawingSurfaceParams* header = d->Controller()->Params();
  EXPECT_TRUE(header->HeaderChanged());
  EXPECT_EQ(header->UserId(), user);
  EXPECT_GE(header->CreationDate(), before);
  EXPECT_TRUE(d->Controller()->IsModified());
  EXPECT_EQ(d->Caption(), QStringLiteral("Σχεδιαστής (Ατιτλο)"));
}

TEST_F(DesignerDialogs, PropertiesOfAStoredDrawingOfTheSameUserStayUnchangedAndCancelKeepsTheHeader) {
  Globals->SetUserId(4);
  TFrmDBDesigner* d = Open();
  QString document = DrawingDocument(QStringLiteral("a+b"), {{"line", "a"}, {"line", "b"}});
  // Inserting just before CreationDate= gives the loaded header an owner, user 4 (the current
  // user), and a modification date, as a drawing already stored would have.
  document.replace(QStringLiteral("CreationDate="), QStringLiteral("UserId=\"4\" ModificationDate=\"6/3/2007 9:1:2\" CreationDate="));
  d->Controller()->LoadFromStream(document);
  // On a stored drawing of the same user, OK without edits is expected to leave the header
  // unchanged, unlike a new drawing.
  WhenModalShows<TFrmParams>([](TFrmParams* f) { f->btnOK->click(); });
  d->actDrawingParams->Execute();
  EXPECT_FALSE(d->Controller()->Params()->HeaderChanged());

  WhenModalShows<TFrmParams>([](TFrmParams* f) {
    // The name is typed into and then cancelled: afterwards the name is still "Σχέδιο" and the
    // drawing unmodified, so Cancel must drop the dialog's pending edits.
    testsupport::TypeText(f->DBEdit1, QStringLiteral(" νέο"));
    f->btnCancel->click();
  });
  d->actDrawingParams->Execute();
  EXPECT_EQ(d->Controller()->Params()->DrawingName(), QStringLiteral("Σχέδιο"));
  EXPECT_FALSE(d->Controller()->IsModified());

  WhenModalShows<TFrmParams>([](TFrmParams* f) {
    // Sets the whole name at once; with OK, both the header and the caption follow it.
    f->DBEdit1->SetEditText(QStringLiteral("Συνδετήρας"));
    f->btnOK->click();
  });
  d->actDrawingParams->Execute();
  EXPECT_EQ(d->Controller()->Params()->DrawingName(), QStringLiteral("Συνδετήρας"));
  EXPECT_TRUE(d->Controller()->Params()->HeaderChanged());
  EXPECT_EQ(d->Caption(), QStringLiteral("Σχεδιαστής (Συνδετήρας)"));
}

TEST_F(DesignerDialogs, EnteringTheNameByTabSelectsItAndTypingReplacesIt) {
  TFrmDBDesigner* d = Open();
  d->Controller()->LoadFromStream(DrawingDocument(QStringLiteral("a+b"), {{"line", "a"}, {"line", "b"}}));
  QString selected;
  WhenModalShows<TFrmParams>([&selected](TFrmParams* f) {
    // The dialog must be the active window for the click and the key to move the focus inside it;
    // the wait makes sure activation has happened.
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTest::mouseClick(f->DBMemo1->viewport(), Qt::LeftButton);
    // Shift+Backtab from the memo is expected to land on the name edit, the control before it.
    QTest::keyClick(f->DBMemo1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f->DBEdit1);
    // Read before typing: entering by keyboard is expected to select the whole name, so the typed
    // text replaces "Σχέδιο" instead of joining it.
    selected = f->DBEdit1->selectedText();
    testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Συνδετήρας"));
    EXPECT_EQ(f->DBEdit1->text(), QStringLiteral("Συνδετήρας"));
    f->btnOK->click();
  });
  d->actDrawingParams->Execute();
  EXPECT_EQ(selected, QStringLiteral("Σχέδιο"));
  EXPECT_EQ(d->Controller()->Params()->DrawingName(), QStringLiteral("Συνδετήρας"));
}

TEST_F(DesignerDialogs, TheDescriptionTakesNoMoreThanItsFieldHolds) {
  TFrmDBDesigner* d = Open();
  d->Show();
  QString shown;
  WhenModalShows<TFrmParams>([&shown](TFrmParams* f) {
    QApplication::setActiveWindow(f);
    f->DBMemo1->setFocus();
    // The 1000 letters fit whole; the paste that follows shows where the field's limit lies.
    testsupport::TypeText(f->DBMemo1, QString(1000, QChar(u'α')));
    // A paste in the middle keeps what was there and takes what fits.
    QTextCursor at = f->DBMemo1->textCursor();
    at.setPosition(10);
    f->DBMemo1->setTextCursor(at);
    // 50 letters are pasted at position 10 but only 24 are kept: 10 + 24 + 990 = 1024, so the
    // field holds 1024 characters, the paste is cut to what fits, and nothing after the cursor is
    // lost.
    f->DBMemo1->insertPlainText(QString(50, QChar(u'β')));
    shown = f->DBMemo1->toPlainText();
    f->btnOK->click();
  });
  d->actDrawingParams->trigger();
  EXPECT_EQ(shown, QString(10, QChar(u'α')) + QString(24, QChar(u'β')) + QString(990, QChar(u'α')));
  // The stored description equals what the memo showed, so the cut is made in the editor and
  // nothing more is cut when the value is stored.
  EXPECT_EQ(d->Controller()->Params()->Description(), shown);
}

TEST_F(DesignerDialogs, DialogsRefuseAnOwnerThatIsNoDesigner) {
  // MessageOf runs the lambda and returns the message of the exception it throws; a null owner is
  // expected to be refused with the class named.
  EXPECT_EQ(MessageOf([] { TFormPtr<TFrmParams> f(CreateForm<TFrmParams>(nullptr)); }),
            QStringLiteral("TFrmParams: Constructing class with wrong Owner"));
  EXPECT_EQ(MessageOf([] {
              int n = 0;
              // The save-as entry point is expected to refuse a null owner in the same way.
              ShowSaveAsDrawing(nullptr, n);
            }),
            QStringLiteral("TFrmSaveAsDrawing: Constructing class with wrong Owner"));
}

TEST_F(DesignerDialogs, TheInUseNoticeAnswersOkSaveAsOrCancel) {
  TFrmDBDesigner* d = Open();
  const struct {
    const char* Button;
    TModalResult Expected;
  } cases[] = {{"btnOK", 1}, {"btnSaveAs", 6}, {"btnCancel", 2}};
  for (const auto& c : cases) {
    WhenModalShows<TFrmRODrawing>([&c, d](TFrmRODrawing* f) {
      EXPECT_EQ(f->Caption(), QStringLiteral("Πληροφορίες"));
      // The notice is one of the system's dialogs, as its two siblings are.
      EXPECT_TRUE(qobject_cast<TEnhanceForm*>(f));
      // The notice is expected to be parented to the designer passed to ShowRODrawing.
      EXPECT_EQ(f->parent(), d);
      SavePicture(f, QStringLiteral("rodrawing"));
      f->findChild<TButton*>(QLatin1String(c.Button))->click();
    });
    // The button's name goes into the failure message to tell the cases apart.
    EXPECT_EQ(ShowRODrawing(d), c.Expected) << c.Button;
  }
}

TEST_F(DesignerDialogs, SaveAsTakesANumberAboveZeroAndAsksBeforeReplacingOne) {
  // Drawings 5 and 12 exist; the dialog is expected to start on 12, the highest, with its number
  // field at 0.
  AddDrawing(5, QString(), {{"line", "a"}});
  AddDrawing(12, QString(), {{"line", "a"}});
  TFrmDBDesigner* d = Open();
  QString question;
  WhenModalShows<TFrmSaveAsDrawing>([&](TFrmSaveAsDrawing* f) {
    SavePicture(f, QStringLiteral("saveas"));
    EXPECT_EQ(f->DmDrawing()->fDrawingID->AsInteger(), 12);  // on the highest number
    EXPECT_EQ(f->edtId->GetValue(), 0);
    // Update runs the action's enable check at once; at 0, OK is expected to be disabled, and at 5
    // enabled.
    f->actOK->Update();
    EXPECT_FALSE(f->Button1->isEnabled());
    f->edtId->SetValue(5);
    EXPECT_TRUE(f->Button1->isEnabled());
    // Enter on the question answers No: the dialog stays.
    testsupport::WhenModalShows<TMessageForm>([&](TMessageForm* m) {
      question = m->Message();
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      // The key goes to the question's focused widget when there is one, so its default button
      // gets it; otherwise it goes to the form.
      QApplication::sendEvent(m->focusWidget() ? m->focusWidget() : m, &enter);
    });
    f->actOK->Execute();
    EXPECT_EQ(f->ModalResult(), mrNone);
    // The next question is answered Yes without being shown, so the second Execute closes the
    // dialog and 5 is returned through the reference.
    AnswerNextMessage(mrYes);
    f->actOK->Execute();
  });
  int number = 0;
  EXPECT_TRUE(ShowSaveAsDrawing(d, number));
  EXPECT_EQ(number, 5);
  EXPECT_EQ(question, QStringLiteral("Το σχέδιο 5 υπάρχει ήδη. Θέλετε να το αντικαταστήσετε;"));

  WhenModalShows<TFrmSaveAsDrawing>([](TFrmSaveAsDrawing* f) {
    f->edtId->SetValue(6);
    // Number 6 is not stored, so no question is asked.
    f->Button1->click();  // a new number closes at once
  });
  EXPECT_TRUE(ShowSaveAsDrawing(d, number));
  EXPECT_EQ(number, 6);
  // Button2 cancels: ShowSaveAsDrawing returns false and leaves number at the 6 it held.
  WhenModalShows<TFrmSaveAsDrawing>([](TFrmSaveAsDrawing* f) { f->Button2->click(); });
  EXPECT_FALSE(ShowSaveAsDrawing(d, number));
  EXPECT_EQ(number, 6);
}

}  // namespace
