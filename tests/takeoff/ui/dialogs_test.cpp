// The dialogs of the sheet exchange and of the summary print setup, on a
// real data folder: the code check, the enabling of their buttons, what
// they hand back, and the print values stored, saved and loaded.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include "base/controls/uedit.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/vcl/dialogs.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmpasteqs.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmxmlimport.h"
#include "takeoff/ui/takeoffwidgets.h"
#include "tests/takeoff/ui/takeoffuitest.h"

using namespace takeofftest;

namespace {

class DialogsTest : public TakeoffUiTest {
 protected:
  // Work 3 holds two sheets of different kinds: sheet 9 of kind 0 with code "A'B", and sheet 10 of
  // kind 1 with code "ΑΒΓ". The paste cases below expect only "A'B" to clash. So the check counts
  // only the codes of the source sheet's kind, and it tells case apart, which lets "a'b" pass.
  void SetUp() override {
    TakeoffUiTest::SetUp();
    Globals->SetUserId(2);
    AddRecord("FQsErg", {{"PreId", 3}, {"PreDescr", "Γέφυρα"}});
    AddRecord("FDrQuSu", {{"QsId", 9}, {"ErgaKind", 0}, {"PreId", 3}, {"Code", "A'B"}, {"IsAnal", false}});
    AddRecord("FDrQuSu", {{"QsId", 10}, {"ErgaKind", 1}, {"PreId", 3}, {"Code", "ΑΒΓ"}, {"IsAnal", true}});
  }
};

TEST_F(DialogsTest, ThePasteDialogChecksTheCodeInTheWorkAndSource) {
  TFormPtr<TFrmPasteQs> dlg(CreateForm<TFrmPasteQs>(Application, 3, 9));
  dlg->edtDescr->setText("Θεμέλια");
  // The action's enabled state is brought up to date only by Update, so every check of Enabled in
  // these tests follows a call to it.
  dlg->actOK->Update();
  EXPECT_FALSE(dlg->actOK->Enabled()) << "no code yet";
  EXPECT_FALSE(dlg->btnOK->isEnabled());
  EXPECT_EQ(dlg->edtCode->maxLength(), 8);
  EXPECT_EQ(dlg->edtDescr->maxLength(), 32);
  Look(dlg.get(), "pasteqs");

  struct Case {
    const char* Code;
    bool Free;
  };
  // Every nonempty code enables OK. Whether the code is already taken shows only when OK runs.
  for (const Case& c : {Case{"A'B", false}, Case{"a'b", true}, Case{"ABC", true}, Case{"ΑΒΓ", true}}) {
    SCOPED_TRACE(c.Code);
    dlg->edtCode->setText(QString::fromUtf8(c.Code));
    dlg->actOK->Update();
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    // MessageOf runs the lambda and gives back the message it raised, or "<no error>" when there
    // was none. A taken code gives the text loaded for 65246.
    EXPECT_EQ(MessageOf([&] { dlg->actOK->Execute(); }), c.Free ? "<no error>" : LoadStr(65246));
  }
}

TEST_F(DialogsTest, ThePasteDialogGivesTheTypedCodeAndDescription) {
  // The handler is registered before the call that shows the dialog modally. It acts on the dialog
  // once the dialog shows and closes it through a button.
  testsupport::WhenModalShows<TFrmPasteQs>([](TFrmPasteQs* dlg) {
    EXPECT_EQ(dlg->edtDescr->text(), "Αντίγραφο");
    EXPECT_TRUE(dlg->edtCode->text().isEmpty());
    dlg->edtCode->setText("ABC");
    dlg->edtDescr->setText("Νέα");
    dlg->actOK->Update();  // as the program does when it goes idle
    dlg->btnOK->click();
  });
  // descr goes in as the dialog's starting description and comes back as typed; code starts empty
  // and takes the typed code.
  QString descr = "Αντίγραφο", code;
  ASSERT_TRUE(ShowPasteQsDialog(3, 9, descr, code));
  EXPECT_EQ(code, "ABC");
  EXPECT_EQ(descr, "Νέα");

  testsupport::WhenModalShows<TFrmPasteQs>([](TFrmPasteQs* dlg) { dlg->btnCancel->click(); });
  // Cancel makes the call return false.
  EXPECT_FALSE(ShowPasteQsDialog(3, 9, descr, code));
}

TEST_F(DialogsTest, TheImportDialogWantsAnExistingFileAndAFreeCode) {
  // The name points into the program's folder, where the file does not exist yet.
  const QString file = QDir(Program.path()).filePath("sheet.xml");
  testsupport::WhenModalShows<TFrmXmlImport>([&](TFrmXmlImport* dlg) {
    EXPECT_EQ(dlg->edtCode->maxLength(), 8);
    dlg->edtCode->setText("A'B");
    dlg->edtXMLName->setText(file);
    dlg->actImport->Update();
    EXPECT_FALSE(dlg->actImport->Enabled()) << "the file is not there";
    // An empty file is enough, since the import is enabled once the named file exists.
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.close();
    dlg->actImport->Update();
    EXPECT_TRUE(dlg->actImport->Enabled());
    Look(dlg, "xmlimport");
    // A taken code is refused on Execute with the same text as in the paste dialog, and the dialog
    // is not closed.
    EXPECT_EQ(MessageOf([&] { dlg->actImport->Execute(); }), LoadStr(65246));
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays with its entries";
    dlg->edtCode->setText("N1");
    // With a free code the import goes through and closes the dialog, so the call returns true
    // with the code and the file name.
    dlg->actImport->trigger();
  });
  QString code, name;
  ASSERT_TRUE(ShowXmlImportDialog(Application, 0, code, name, 3));
  EXPECT_EQ(code, "N1");
  EXPECT_EQ(name, file);
}

class PrintSetupTest : public DialogsTest {
 protected:
  // The print setup reads and writes the PrnParams of the sheets module's current record, so the
  // module is opened and placed on sheet 9 before any dialog is made.
  void SetUp() override {
    DialogsTest::SetUp();
    Sheets = NewModule<TDmQuSU>();
    Sheets->fDrQuSu->Open();
    ASSERT_TRUE(Sheets->fDrQuSu->Locate("QsId", 9));
  }
  // Writes the parameters straight into the table. Refresh then makes the module's dataset see
  // them before a dialog reads them.
  void SetStored(const QString& text) {
    auto t = Table("FDrQuSu");
    ASSERT_TRUE(t->FindKey({9}));
    t->Edit();
    t->FieldByName("PrnParams")->SetAsString(text);
    t->Post();
    Sheets->fDrQuSu->Refresh();
  }
  // Reads sheet 9's stored parameters straight from the table, bypassing the module.
  QString Stored() {
    auto t = Table("FDrQuSu");
    t->FindKey({9});
    return t->FieldByName("PrnParams")->AsString();
  }
  TDmQuSU* Sheets = nullptr;
};

TEST_F(PrintSetupTest, OnlyTheSheetsModuleMayOwnIt) {
  // An owner other than the sheets module is refused while the form is created.
  EXPECT_EQ(MessageOf([] { TFormPtr<TFrmPrintSetup> f(CreateForm<TFrmPrintSetup>(Application)); }),
            "FPSetup:wrong Owner");
}

TEST_F(PrintSetupTest, StoredValuesShowAndMissingOnesTakeTheirDefaults) {
  struct Case {
    const char* Stored;
    TPrintParams Shown;
  };
  // Ten values separated by semicolons. Missing trailing values take the defaults
  // 1;10;10;4;30;15;10;10;0;0. For example, "0;12" keeps 0 and 12 and takes the other eight
  // defaults, and an empty text gives all ten defaults.
  for (const Case& c : {Case{"", {1, 10, 10, 4, 30, 15, 10, 10, 0, 0}}, Case{"0;12", {0, 12, 10, 4, 30, 15, 10, 10, 0, 0}},
                        Case{"0;9;2;3;40;12;20;15;1;3", {0, 9, 2, 3, 40, 12, 20, 15, 1, 3}}}) {
    SCOPED_TRACE(c.Stored);
    SetStored(QString::fromUtf8(c.Stored));
    TFormPtr<TFrmPrintSetup> dlg(CreateForm<TFrmPrintSetup>(Sheets));
    EXPECT_EQ(dlg->Values(), c.Shown);
  }
  SetStored("0;12");
  TFormPtr<TFrmPrintSetup> dlg(CreateForm<TFrmPrintSetup>(Sheets));
  // A first value of 0 checks the first orientation button.
  EXPECT_TRUE(dlg->rgrpOrientation->findChildren<QRadioButton*>().at(0)->isChecked()) << "portrait";
  Look(dlg.get(), "printsetup");
}

TEST_F(PrintSetupTest, OkStoresAllTenValuesThroughTheLock) {
  SetStored("0;12");
  Sheets->LockQs();
  {
    TFormPtr<TFrmPrintSetup> dlg(CreateForm<TFrmPrintSetup>(Sheets));
    // Page size index 1 becomes the ninth value and the description width 44 the fifth. From
    // "0;12" plus the defaults, OK stores "0;12;10;4;44;15;10;10;1;0".
    dlg->rgrpPageSize->SetItemIndex(1);
    dlg->edtGrpDescrWidth->SetAsInteger(44);
    dlg->actOK->Execute();
    EXPECT_EQ(dlg->ModalResult(), mrOk);
  }
  EXPECT_EQ(Stored(), "0;12;10;4;44;15;10;10;1;0");
  // OK also puts the values into the program's current print parameters.
  EXPECT_EQ(Globals->PrintParams[ppDescrWidth], 44);
  // Unlocking with false keeps what OK wrote.
  Sheets->UnlockQs(false);
  EXPECT_EQ(Stored(), "0;12;10;4;44;15;10;10;1;0");
}

TEST_F(PrintSetupTest, SaveLoadAndDefaultsGoThroughPrintSetupIni) {
  TFormPtr<TFrmPrintSetup> dlg(CreateForm<TFrmPrintSetup>(Sheets));
  dlg->actLoad->Update();
  // Load is enabled only while PrintSetup.ini exists in the program's folder.
  EXPECT_FALSE(dlg->actLoad->Enabled()) << "no PrintSetup.ini yet";
  dlg->edtFontSize->SetAsInteger(8);
  AnswerNextMessage(mrYes);
  dlg->actSave->Execute();
  // Asked holds the questions in the order they came: save, defaults, the load answered No, then
  // the load answered Yes.
  EXPECT_EQ(Asked.value(0), LoadStr(65151));
  ASSERT_TRUE(QFile::exists(QDir(Program.path()).filePath("PrintSetup.ini")));
  dlg->actLoad->Update();
  EXPECT_TRUE(dlg->actLoad->Enabled());

  AnswerNextMessage(mrYes);
  dlg->actDefaults->Execute();
  EXPECT_EQ(Asked.value(1), LoadStr(65121));
  // Defaults set the font size back to 10. The No to the first load leaves it at 10, and the Yes
  // loads the saved 8.
  EXPECT_EQ(dlg->Values()[ppFontSize], 10);
  AnswerNextMessage(mrNo);
  dlg->actLoad->Execute();
  EXPECT_EQ(dlg->Values()[ppFontSize], 10) << "answered no";
  AnswerNextMessage(mrYes);
  dlg->actLoad->Execute();
  EXPECT_EQ(Asked.value(3), LoadStr(65120));
  EXPECT_EQ(dlg->Values()[ppFontSize], 8);
  EXPECT_EQ(Stored(), "") << "nothing is stored before OK";
}

TEST_F(PrintSetupTest, ZeroIsRefused) {
  TFormPtr<TFrmPrintSetup> dlg(CreateForm<TFrmPrintSetup>(Sheets));
  // A zero is refused with the text loaded for 65150; one passes.
  EXPECT_EQ(MessageOf([&] { dlg->NumEditValidate(dlg->edtKeimSep, 0); }), LoadStr(65150));
  EXPECT_EQ(MessageOf([&] { dlg->NumEditValidate(dlg->edtKeimSep, 1); }), "<no error>");
}

}  // namespace
