// The row clipboard: its exact document, copy, cut, delete and paste with
// the numbering of the rows pasted and of the rows they move up.

#include <QFile>

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/formatsettings.h"
#include "platform/xml/xmldocument.h"
#include "takeoff/analclipboard.h"
#include "takeoff/dmanal.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/data/takeofftest.h"

using namespace takeofftest;

namespace {

// Tests the row clipboard of TDmAnal. Copy writes chosen rows of one sheet into the text
// Globals->AnalClipboard as an XML document, and Paste reads that document back into the sheet a
// module shows, before its current row, renumbering Id. ClipboardTest builds sheets with AddRows,
// and RowsTest's FAUTOINC value of 100 makes pasted AnalIds start at 101. The child program
// row_paster copies and pastes from its own process, so a test can change a sheet behind an open
// module's view. Each test runs on both engines.
const QVariant kNull;

// A stream as an older program wrote it: the same packet over several lines.
const QString kMultiLineStream = QStringLiteral(
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\r\n"
    "<FIELD attrname=\"VarName00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>\r\n"
    "<FIELD attrname=\"ClassId00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>\r\n"
    "<FIELD attrname=\"Fld001\" fieldtype=\"r8\"/><FIELD attrname=\"Fld002\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"Fld003\" fieldtype=\"r8\"/>\r\n"
    "<FIELD attrname=\"Formula\" fieldtype=\"string\" WIDTH=\"64\"/></FIELDS><PARAMS/></METADATA>\r\n"
    "<ROWDATA><ROW VarName00=\"a\" ClassId00=\"TLineDraw\" Fld001=\"4.5\" Fld003=\"4.5\" Formula=\"a\"/>"
    "</ROWDATA></DATAPACKET>\r\n");

// Another program: copies the rows args[4] (AnalIds, comma between) of
// sheet args[3] and pastes them before the row args[6] of sheet args[5].
TV_TEST_CHILD(row_paster) {
  // The first three arguments start the program; the sheet and row arguments start at index 3.
  StartProgram(args.value(0), args.value(1), args.value(2));
  {
    auto* source = CreateComponent<TDmAnal>(nullptr, args.value(3).toInt());
    // Copy takes AnalIds as strings, so "9,7" becomes {"9", "7"} in that order.
    source->Clipboard()->Copy(args.value(4).split(u','));
    source->Free();
    auto* target = CreateComponent<TDmAnal>(nullptr, args.value(5).toInt());
    // Exit code 2 means the target row was not found, so the parent never reads "pasted".
    if (!target->fDrQuSuAna->Locate(QStringLiteral("AnalId"), args.value(6).toInt())) return 2;
    QList<int> added;
    target->Clipboard()->Paste(added);
    // The parent blocks on ReadLine for this word before it checks the sheet, so it only looks
    // once the paste is stored.
    Say(QStringLiteral("pasted"));
    target->Free();
  }
  StopProgram();
  return 0;
}

class ClipboardTest : public testsupport::TOnBothEngines<RowsTest> {
 protected:
  // Type 1 (thickness 10, weight 0.617) and drawing 5 are what every row from AddRows points to; a
  // skipped engine returns before adding them.
  void SetUp() override {
    RowsTest::SetUp();
    if (IsSkipped()) return;
    AddType(1, QStringLiteral("B500C"), {{10, 0.617}});
    AddDrawing(5, QStringLiteral("a"), {{"line", "a"}});
  }
  TDmAnal* Open(int qsId) { return NewModule<TDmAnal>(qsId); }
  // Rows numbered 1 .. count, AnalId = Id, described "qs/id".
  void AddRows(int qsId, int count) {
    // Length is 1.5 × i, so the row 7/5 carries 7.5 and the row 7/9 carries 13.5, which lets a
    // test see values travel with pasted rows.
    for (int i = 1; i <= count; ++i)
      AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", qsId},
                                               {"AnalId", i},
                                               {"Id", i},
                                               {"Description", QStringLiteral("%1/%2").arg(qsId).arg(i)},
                                               {"DrawingId", 5},
                                               {"Type", 1},
                                               {"Thickness", 10},
                                               {"Length", 1.5 * i}});
  }
  // Read in the same per-sheet order as SheetColumn, so the list gives the rows as they stand in
  // the sheet.
  QStringList Descriptions(int qsId) {
    QStringList d;
    for (const QVariant& v : SheetColumn(qsId, QStringLiteral("Description"))) d << v.toString();
    return d;
  }
};
TV_ON_BOTH_ENGINES(ClipboardTest);

TEST_P(ClipboardTest, TheDocumentByteForByte) {
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 7},
                                           {"AnalId", 3},
                                           {"Id", 1},
                                           {"DrawingId", 5},
                                           {"Description", QStringLiteral("Συνδετήρας \"Σ\" & 'Α' <1>")},
                                           {"Type", 1},
                                           {"Thickness", 10},
                                           {"Variables", kMultiLineStream},
                                           {"Length", 4.5},
                                           {"FormulaCount", "9/2"},
                                           {"Count", 4},
                                           {"TotalLength", 18.0},
                                           {"TotalWeight", 11.11},
                                           {"UserValues", 0}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 7}, {"AnalId", 4}, {"Id", 2}, {"Description", "κείμενο"}});
  TDmAnal* dm = Open(7);
  // AnalId 99 is not in the sheet; the document must still list 4 before 3 as the caller gave
  // them.
  dm->Clipboard()->Copy({QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("99")});
  const QByteArray written = Globals->AnalClipboard.toUtf8();

  testsupport::ExpectSameAsDataFile(QStringLiteral("takeoff/rowclipboard.xml"), written);
  // What the golden file says, in words.
  EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tavrimeko32AnalCopyPaste>"));
  // A row writes only the fields it has, named in lower case, inside an fdrqusuanaROW element.
  EXPECT_TRUE(written.contains("<fdrqusuanaROW qsid=\"7\" analid=\"4\" id=\"2\" description=\"κείμενο\"></fdrqusuanaROW>"));
  // Quote, ampersand, apostrophe and angle brackets in text are written as numeric references such
  // as &#34; and &#38;.
  EXPECT_TRUE(written.contains("description=\"Συνδετήρας &#34;Σ&#34; &#38; &#39;Α&#39; &#60;1&#62;\" type=\"1\""));
  // Numbers are written with a decimal comma, and 18.0 is written as "18".
  EXPECT_TRUE(written.contains("length=\"4,5\" formulacount=\"9/2\" count=\"4\" totallength=\"18\" totalweight=\"11,11\" uservalues=\"0\""));
  // The embedded stream's markup is escaped, but its line break is written as raw characters
  // rather than as a reference.
  EXPECT_TRUE(written.contains("standalone=&#34;yes&#34;?&#62;\r\r\n&#60;DATAPACKET"));
  EXPECT_LT(written.indexOf("analid=\"4\""), written.indexOf("analid=\"3\"")) << "in the order given";
  EXPECT_TRUE(written.endsWith("</fdrqusuanaROWDATA></Tavrimeko32AnalCopyPaste>\r\n"));
}

// Traced: sheet 8 holds 8/1..8/4 and the current row is Id 3. The rows 5, 2, 9 go in before it,
// and every Id is renumbered 1..7. Pasting runs from the document's last row to its first, so 7/9
// gets AnalId 101, 7/2 gets 102 and 7/5 gets 103.
TEST_P(ClipboardTest, RowsCopiedInOneOrderArePastedInItBeforeTheCurrentRow) {
  AddRows(7, 10);
  AddRows(8, 4);
  TDmAnal* source = Open(7);
  source->Clipboard()->Copy({QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("9")});
  FreeModule(source);  // the editor closes; the rows stay copied

  TDmAnal* target = Open(8);
  EXPECT_TRUE(target->Clipboard()->HasData());
  // Makes 8/3 the current row, which the pasted rows must precede.
  ASSERT_TRUE(target->fDrQuSuAna->Locate(QStringLiteral("Id"), 3));
  QList<int> added;
  target->Clipboard()->Paste(added);
  EXPECT_EQ(added, QList<int>({101, 102, 103})) << "from the document's last row to its first";
  EXPECT_EQ(Descriptions(8), QStringList({"8/1", "8/2", "7/5", "7/2", "7/9", "8/3", "8/4"}));
  EXPECT_EQ(SheetColumn(8, "Id"), QVariantList({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SheetColumn(8, "AnalId"), QVariantList({1, 2, 103, 102, 101, 3, 4}));
  EXPECT_EQ(SheetColumn(8, "Length"), QVariantList({1.5, 3.0, 7.5, 3.0, 13.5, 4.5, 6.0})) << "values travel";
  EXPECT_EQ(target->fDrQuSuAna->RecordCount(), 7) << "the module shows the pasted rows";
  EXPECT_EQ(Descriptions(7).size(), 10) << "the source sheet is untouched";
}

TEST_P(ClipboardTest, APasteOverAViewAnotherProgramChangedNumbersTheRowsAsTheyAreStoredNow) {
  AddRows(7, 10);
  AddRows(8, 4);
  // The editor's view of the sheet, read before another program pastes in it.
  TDmAnal* target = Open(8);
  ASSERT_TRUE(target->fDrQuSuAna->Locate(QStringLiteral("Id"), 3));
  TDmAnal* source = Open(7);
  source->Clipboard()->Copy({QStringLiteral("5"), QStringLiteral("2")});
  // Arguments: source sheet 7, rows 9 and 7, target sheet 8, paste before the row with AnalId 3.
  QProcess* other = StartChild("row_paster", {QStringLiteral("7"), QStringLiteral("9,7"), QStringLiteral("8"),
                                              QStringLiteral("3")});
  ASSERT_EQ(ReadLine(other), QStringLiteral("pasted"));
  // Waits up to 20 s for the child to exit.
  ASSERT_TRUE(other->waitForFinished(20000));
  EXPECT_EQ(Descriptions(8), QStringList({"8/1", "8/2", "7/9", "7/7", "8/3", "8/4"}));
  QList<int> added;
  // The target still pastes 7/5 and 7/2 from this process's clipboard; 8/3 now stands fifth, not
  // third.
  target->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(8), QStringList({"8/1", "8/2", "7/9", "7/7", "7/5", "7/2", "8/3", "8/4"}))
      << "before the row that was current, where it stands now";
  EXPECT_EQ(SheetColumn(8, "Id"), QVariantList({1, 2, 3, 4, 5, 6, 7, 8})) << "no number twice";
  EXPECT_EQ(target->fDrQuSuAna->RecordCount(), 8) << "the module shows every row";
  // A view that showed no row puts its rows first; one whose current row
  // another program deleted meanwhile puts them after the last.
  TDmAnal* empty = Open(9);
  // Both views of sheet 9 are opened while it is empty; only gone is refreshed after the rows are
  // added.
  TDmAnal* gone = Open(9);
  AddRows(9, 2);
  gone->fDrQuSuAna->Refresh();
  ASSERT_TRUE(gone->fDrQuSuAna->Locate(QStringLiteral("Id"), 1));
  auto rows = Table(QStringLiteral("FDrQuSuAna"));
  // The row 9/1 is deleted behind gone's back, then 9/2 is given Id 1, as a renumbering program
  // would do.
  ASSERT_TRUE(rows->FindKey({9, 1}));
  rows->Delete();
  ASSERT_TRUE(rows->FindKey({9, 2}));
  rows->Edit();  // the other row, numbered anew
  rows->FieldByName(QStringLiteral("Id"))->SetAsInteger(1);
  rows->Post();
  // The empty view has no current row, so its rows go first: 7/5, 7/2, then 9/2.
  empty->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(9), QStringList({"7/5", "7/2", "9/2"}));
  // gone's current row no longer exists, so its rows go after the last, and Ids run 1..5.
  gone->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(9), QStringList({"7/5", "7/2", "9/2", "7/5", "7/2"}));
  EXPECT_EQ(SheetColumn(9, "Id"), QVariantList({1, 2, 3, 4, 5}));
  // Rows numbered with a gap (as numbered elsewhere): after the last means
  // after its number, none of the numbers taken again.
  AddRows(10, 3);
  TDmAnal* gapped = Open(10);
  ASSERT_TRUE(gapped->fDrQuSuAna->Locate(QStringLiteral("Id"), 2));
  auto writer = Table(QStringLiteral("FDrQuSuAna"));
  ASSERT_TRUE(writer->FindKey({10, 2}));
  // Deleting (10, 2) directly leaves Ids 1 and 3. The paste then goes after Id 3 as 4 and 5, and
  // no number is reused.
  writer->Delete();  // not numbered anew: 1, 3
  gapped->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(10), QStringList({"10/1", "10/3", "7/5", "7/2"}));
  EXPECT_EQ(SheetColumn(10, "Id"), QVariantList({1, 3, 4, 5}));
}

TEST_P(ClipboardTest, PastedIntoAnEmptySheetTheRowsAreNumberedOneOn) {
  AddRows(7, 3);
  TDmAnal* dm = Open(7);
  dm->Clipboard()->Copy({QStringLiteral("3"), QStringLiteral("1")});
  TDmAnal* empty = Open(9);
  QList<int> added;
  // Ids start at 1, and QsId is set to the target sheet 9 rather than kept from the copied rows.
  empty->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(9), QStringList({"7/3", "7/1"}));
  EXPECT_EQ(SheetColumn(9, "Id"), QVariantList({1, 2}));
  EXPECT_EQ(SheetColumn(9, "QsId"), QVariantList({9, 9}));
}

TEST_P(ClipboardTest, CutDeletesTheCopiedRowsAndRenumbers) {
  AddRows(7, 5);
  TDmAnal* dm = Open(7);
  // Cut removes 7/2 and 7/4 and renumbers the rest 1..3, and the open module shows the new count.
  dm->Clipboard()->Cut({QStringLiteral("2"), QStringLiteral("4")});
  EXPECT_EQ(Descriptions(7), QStringList({"7/1", "7/3", "7/5"}));
  EXPECT_EQ(SheetColumn(7, "Id"), QVariantList({1, 2, 3}));
  EXPECT_EQ(dm->fDrQuSuAna->RecordCount(), 3);
  // Pasting before the last row 7/5 puts the cut rows back between 7/3 and 7/5, in the order they
  // were cut.
  dm->fDrQuSuAna->Last();
  QList<int> added;
  dm->Clipboard()->Paste(added);
  EXPECT_EQ(Descriptions(7), QStringList({"7/1", "7/3", "7/2", "7/4", "7/5"}));
}

TEST_P(ClipboardTest, DeleteLeavesTheClipboardAlone) {
  AddRows(7, 3);
  TDmAnal* dm = Open(7);
  dm->Clipboard()->Copy({QStringLiteral("1")});
  const QString copied = Globals->AnalClipboard;
  // "x" is no AnalId; only 7/3 goes away, and the text copied before is left as it was.
  dm->Clipboard()->Delete({QStringLiteral("3"), QStringLiteral("x")});
  EXPECT_EQ(Globals->AnalClipboard, copied);
  EXPECT_EQ(Descriptions(7), QStringList({"7/1", "7/2"}));
}

TEST_P(ClipboardTest, AnEmptyFieldStaysEmptyOrTakesTheInsertDefault) {
  AddRecord(QStringLiteral("FDrQuSuAna"),
            {{"QsId", 7}, {"AnalId", 1}, {"Id", 1}, {"DrawingId", 5}, {"Type", 1}, {"Thickness", 10}});
  TDmAnal* dm = Open(7);
  dm->Clipboard()->Copy({QStringLiteral("1")});
  // A null field writes no attribute at all.
  EXPECT_FALSE(Globals->AnalClipboard.contains(QStringLiteral("count=")));
  // Set before the paste, so a default for Type comes from here rather than from an earlier test;
  // Count and Description still stay null.
  TDmAnal::LastType = 1;
  QList<int> added;
  Open(8)->Clipboard()->Paste(added);
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  // added holds AnalIds, so its first entry finds the pasted row.
  ASSERT_TRUE(t->FindKey({8, added.value(0)}));
  EXPECT_TRUE(t->FieldByName("Count")->IsNull());
  EXPECT_TRUE(t->FieldByName("Description")->IsNull());
  EXPECT_EQ(t->FieldByName("UserValues")->AsInteger(), 0);
}

TEST_P(ClipboardTest, ADecimalCommaIsReadWhateverTheRegionalSettings) {
  AddRows(7, 3);
  Open(7)->Clipboard()->Copy({QStringLiteral("3")});
  // The copied row 7/3 has Length 1.5 × 3 = 4.5, written with a decimal comma.
  ASSERT_TRUE(Globals->AnalClipboard.contains(QStringLiteral("length=\"4,5\"")));
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  // With '.' as decimal and ',' as thousands separator, a regional reading would not give 4.5 from
  // "4,5"; the paste must read it the document's way.
  fs.DecimalSeparator = QLatin1Char('.');
  fs.ThousandSeparator = QLatin1Char(',');
  QList<int> added;
  Open(8)->Clipboard()->Paste(added);
  // Restored right after the paste, so later code sees the original settings.
  fs = saved;
  EXPECT_EQ(SheetColumn(8, "Length"), QVariantList{4.5});
}

TEST_P(ClipboardTest, ABarRowWithoutTypeStopsThePasteWithTheRowsBeforeItNumbered) {
  AddRows(8, 2);
  // Four rows: the second has a drawing but no type. The fourth carries no drawing and is stored
  // without a type.
  Globals->AnalClipboard = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tavrimeko32AnalCopyPaste><fdrqusuanaROWDATA>"
      "<fdrqusuanaROW description=\"first\" drawingid=\"5\" type=\"1\" thickness=\"10\"></fdrqusuanaROW>"
      "<fdrqusuanaROW description=\"no type\" drawingid=\"5\" thickness=\"10\"></fdrqusuanaROW>"
      "<fdrqusuanaROW description=\"third\" drawingid=\"5\" type=\"1\" thickness=\"10\"></fdrqusuanaROW>"
      "<fdrqusuanaROW description=\"fourth\"></fdrqusuanaROW>"
      "</fdrqusuanaROWDATA></Tavrimeko32AnalCopyPaste>\r\n");
  TDmAnal* dm = Open(8);
  dm->fDrQuSuAna->First();
  QList<int> added;
  try {
    // Pasting from the last row to the first stores "fourth" and "third" before it reaches "no
    // type" and throws.
    dm->Clipboard()->Paste(added);
    ADD_FAILURE() << "the row without a type was pasted";
  } catch (const Exception& e) {
    // The message is resource string 65259 with the field caption "Τύπος" put in for %s.
    EXPECT_EQ(e.Message(), QString(LoadStr(65259)).replace("%s", "Τύπος"));
  }
  EXPECT_EQ(added.size(), 2);
  EXPECT_EQ(Descriptions(8), QStringList({"third", "fourth", "8/1", "8/2"}));
  // The rows stored before the error are numbered with the sheet, 1..4.
  EXPECT_EQ(SheetColumn(8, "Id"), QVariantList({1, 2, 3, 4}));
}

TEST_P(ClipboardTest, AClipboardThatCannotBeReadFailsOnlyThePaste) {
  AddRows(8, 1);
  Globals->AnalClipboard = QStringLiteral("<Tavrimeko32AnalCopyPaste><unclosed>");
  TDmAnal* dm = Open(8);  // the module is made all the same
  // The unclosed element makes the clipboard count as empty, yet opening the module does not
  // throw.
  EXPECT_FALSE(dm->Clipboard()->HasData());
  QList<int> added;
  EXPECT_THROW(dm->Clipboard()->Paste(added), EXmlError);
  EXPECT_EQ(Descriptions(8), QStringList({"8/1"}));
}

TEST_P(ClipboardTest, ABadStreamRefusesThePasteBeforeAnyRowIsStored) {
  AddRows(8, 1);
  Globals->AnalClipboard = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tavrimeko32AnalCopyPaste><fdrqusuanaROWDATA>"
      "<fdrqusuanaROW description=\"good\"></fdrqusuanaROW>"
      "<fdrqusuanaROW description=\"bad\" variables=\"&#60;DATAPACKET/&#62;\"></fdrqusuanaROW>"
      "</fdrqusuanaROWDATA></Tavrimeko32AnalCopyPaste>\r\n");
  TDmAnal* dm = Open(8);
  QList<int> added;
  EXPECT_THROW(dm->Clipboard()->Paste(added), Exception);
  EXPECT_TRUE(added.isEmpty());
  EXPECT_EQ(Descriptions(8), QStringList({"8/1"}));
}

TEST_P(ClipboardTest, AMultiLineStreamSurvivesCopyAndPaste) {
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 7},
                                           {"AnalId", 1},
                                           {"Id", 1},
                                           {"DrawingId", 5},
                                           {"Type", 1},
                                           {"Thickness", 10},
                                           {"Variables", kMultiLineStream}});
  Open(7)->Clipboard()->Copy({QStringLiteral("1")});
  QList<int> added;
  Open(8)->Clipboard()->Paste(added);
  QString totals;
  // The recalculation reads the pasted stream, and the sheet gets Length 4.5 from it.
  TDmAnal::RecalcSheets(8, totals);
  EXPECT_EQ(SheetColumn(8, "Length"), QVariantList{4.5}) << "the pasted stream reads and calculates";
}

}  // namespace
