// TClientDataSet: records in memory, indexes, aggregates, the change log and
// the XML data packet.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "tests/platform/db/dbtestsupport.h"

using namespace dbtest;

namespace {

std::unique_ptr<TClientDataSet> Totals() {
  auto cds = std::make_unique<TClientDataSet>();
  cds->FieldDefs().Add(QStringLiteral("Type"), ftInteger);
  cds->FieldDefs().Add(QStringLiteral("Thickness"), ftInteger);
  cds->FieldDefs().Add(QStringLiteral("Weight"), ftFloat);
  cds->FieldDefs().Add(QStringLiteral("Length"), ftFloat);
  TIndexDef& ix = cds->IndexDefs().Add(QStringLiteral("ITypeThickness"), QStringLiteral("Type;Thickness"), ixPrimary | ixUnique);
  ix.GroupingLevel = 1;
  return cds;
}

// With no index the records read back in the order they were appended. Selecting ITypeThickness
// sorts them by Type, then Thickness, so the rows (2,12), (1,8) and (1,10) come back with
// thicknesses 8, 10, 12.
TEST(ClientDataSet, RecordsIndexesAndUniqueKeys) {
  auto cds = Totals();
  cds->CreateDataSet();
  AppendRows(cds.get(), {{2, 12, 5.0, 1.0}, {1, 8, 1.5, 2.0}, {1, 10, 2.5, 3.0}});
  QList<int> types;
  for (cds->First(); !cds->Eof(); cds->Next()) types << cds->Fields(0)->AsInteger();
  EXPECT_EQ(types, (QList<int>{2, 1, 1})) << "no index: the order of entry";
  cds->SetIndexName(QStringLiteral("ITypeThickness"));
  QList<int> thick;
  for (cds->First(); !cds->Eof(); cds->Next()) thick << cds->Fields(1)->AsInteger();
  EXPECT_EQ(thick, (QList<int>{8, 10, 12}));
  // FindKey takes its values in the index's field order. Here {1, 10} lands on the third appended
  // row, whose Weight is 2.5.
  EXPECT_TRUE(cds->FindKey({1, 10}));
  EXPECT_EQ(cds->FieldByName(QStringLiteral("Weight"))->AsFloat(), 2.5);
  // The new record repeats the key (1, 10) of the unique primary index, so Post must raise the
  // engine error. Cancel then drops the unposted record and the dataset goes back to browsing.
  cds->Append();
  cds->Fields(0)->SetAsInteger(1);
  cds->Fields(1)->SetAsInteger(10);
  EXPECT_THROW(cds->Post(), EDBEngineError);
  cds->Cancel();
  // Clearing the index name restores entry order. First then Next leaves the cursor on the second
  // record, (1, 8), so Insert places Type 7 between the 2 and the first 1.
  cds->SetIndexName(QString());
  cds->First();
  cds->Next();
  cds->Insert();
  cds->Fields(0)->SetAsInteger(7);
  cds->Post();
  types.clear();
  for (cds->First(); !cds->Eof(); cds->Next()) types << cds->Fields(0)->AsInteger();
  EXPECT_EQ(types, (QList<int>{2, 7, 1, 1})) << "Insert puts the record before the cursor's";
  // Locate needs no active index and matches every listed field; the record (1, 8) is still
  // present after the insert.
  EXPECT_TRUE(cds->Locate(QStringLiteral("Type;Thickness"), QVariantList{1, 8}));
  // After Close an in-memory dataset has nothing to reopen. Records come back only through
  // CreateDataSet or a packet load, which is why Open is expected to throw.
  cds->Close();
  EXPECT_THROW(cds->Open(), EDatabaseError) << "closing let the records go";
}

// Aggregates are declared and activated before CreateDataSet. Those at level 1 cover the current
// record's Type group under ITypeThickness, and those at level 0 cover every record.
TEST(ClientDataSet, AggregatesPerGroupAndOverall) {
  auto cds = Totals();
  // Each tuple holds an aggregate name, its expression and its grouping level. The names and
  // expressions are Latin-1 literals, converted one by one in the loop.
  for (auto [name, expr, level] : {std::tuple{"TypeLength", "sum(Length)", 1}, std::tuple{"TypeWeight", "Sum(Weight)", 1},
                                   std::tuple{"TotalLength", "sum(Length)", 0}, std::tuple{"Rows", "count(*)", 0}}) {
    TAggregate* a = cds->Aggregates().Add();
    a->AggregateName = QString::fromLatin1(name);
    a->Expression = QString::fromLatin1(expr);
    a->GroupingLevel = level;
    a->IndexName = QStringLiteral("ITypeThickness");
    a->Active = true;
  }
  cds->SetAggregatesActive(true);
  cds->SetIndexName(QStringLiteral("ITypeThickness"));
  cds->CreateDataSet();
  // On an empty dataset count(*) gives 0 while sum gives null, so an empty total can be told apart
  // from a zero one.
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("Rows"))->Value().toInt(), 0);
  EXPECT_TRUE(cds->Aggregates().Find(QStringLiteral("TotalLength"))->Value().isNull());
  AppendRows(cds.get(), {{1, 8, 1.25, 10.0}, {1, 10, 2.5, 20.0}, {2, 12, 5.0, 0.5}, {2, 14, QVariant(), 0.25}});
  // On (1, 10) the Type 1 group holds lengths 10 + 20 = 30 and weights 1.25 + 2.5 = 3.75. Over all
  // four rows the length total is 10 + 20 + 0.5 + 0.25 = 30.75.
  EXPECT_TRUE(cds->FindKey({1, 10}));
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("TypeLength"))->Value().toDouble(), 30.0);
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("TypeWeight"))->Value().toDouble(), 3.75);
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("TotalLength"))->Value().toDouble(), 30.75);
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("Rows"))->Value().toInt(), 4);
  // The last record belongs to Type 2, whose weights are 5.0 and null. The null is skipped, so the
  // group sum is 5.0 rather than null.
  cds->Last();
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("TypeWeight"))->Value().toDouble(), 5.0) << "nulls are left out";
  // Changing the last record's Length from 0.25 to 1.0 makes the Type 2 length sum 0.5 + 1.0 =
  // 1.5. This shows that Post recomputes the aggregates.
  cds->Edit();
  cds->FieldByName(QStringLiteral("Length"))->SetAsFloat(1.0);
  cds->Post();
  EXPECT_EQ(cds->Aggregates().Find(QStringLiteral("TypeLength"))->Value().toDouble(), 1.5);
  // Once the current index is on Length, aggregates bound to ITypeThickness report null instead of
  // the values they held before.
  cds->SetIndexFieldNames(QStringLiteral("Length"));
  EXPECT_TRUE(cds->Aggregates().Find(QStringLiteral("TypeLength"))->Value().isNull()) << "its index is not the current one";
  // With aggregates switched off, even the level-0 totals read as null.
  cds->SetAggregatesActive(false);
  EXPECT_TRUE(cds->Aggregates().Find(QStringLiteral("TotalLength"))->Value().isNull());
}

// The fields are made by hand before CreateDataSet: one calculated field plus one data field for
// each of the four definitions in Totals(). The dataset then works through these field objects.
TEST(ClientDataSet, EventsReachTheClientDataSet) {
  auto cds = Totals();
  EventTrace trace(cds.get());
  auto* calc = new TFloatField(cds.get());
  calc->SetFieldName(QStringLiteral("calcKg"));
  calc->SetFieldKind(fkCalculated);
  for (int i = 0; i < 4; ++i) {
    TField* f = cds->FieldDefs().Items(i).CreateField(cds.get());
    f->SetDataSet(cds.get());
  }
  calc->SetDataSet(cds.get());
  // Calculated fields are recomputed while a record is being edited, not only on Post. Setting
  // Weight to 0.617 already gives calcKg 617 before Post.
  cds->OnCalcFields = [](TDataSet* ds) {
    ds->FieldByName(QStringLiteral("calcKg"))->SetAsFloat(ds->FieldByName(QStringLiteral("Weight"))->AsFloat() * 1000);
  };
  // This assignment replaces the OnNewRecord handler that EventTrace installed. That is why
  // OnNewRecord does not appear in the expected trace below.
  cds->OnNewRecord = [](TDataSet* ds) { ds->FieldByName(QStringLiteral("Type"))->SetAsInteger(9); };
  cds->CreateDataSet();
  cds->Append();
  cds->FieldByName(QStringLiteral("Weight"))->SetAsFloat(0.617);
  EXPECT_EQ(calc->AsFloat(), 617.0);
  cds->Post();
  EXPECT_EQ(cds->FieldByName(QStringLiteral("Type"))->AsInteger(), 9);
  // CreateDataSet reports the same BeforeOpen/AfterOpen pair as an open. Append then reports the
  // insert and scroll events, and Post reports the post events.
  EXPECT_EQ(trace.Take(), (QStringList{"BeforeOpen", "AfterOpen", "BeforeInsert", "BeforeScroll", "AfterInsert",
                                       "AfterScroll", "BeforePost", "AfterPost"}));
}

// Builds and opens an empty dataset with one field of each kind the packet handles: a required
// string of width 64, integer, smallint, float, currency, boolean, date, time, date-time, memo and
// graphic. Field indexes 0 to 10 follow the order of the Add calls.
std::unique_ptr<TClientDataSet> AllTypes() {
  auto cds = std::make_unique<TClientDataSet>();
  cds->FieldDefs().Add(QStringLiteral("VarName00"), ftString, 64, true);
  cds->FieldDefs().Add(QStringLiteral("N"), ftInteger);
  cds->FieldDefs().Add(QStringLiteral("S"), ftSmallint);
  cds->FieldDefs().Add(QStringLiteral("F"), ftFloat);
  cds->FieldDefs().Add(QStringLiteral("C"), ftCurrency);
  cds->FieldDefs().Add(QStringLiteral("B"), ftBoolean);
  cds->FieldDefs().Add(QStringLiteral("D"), ftDate);
  cds->FieldDefs().Add(QStringLiteral("T"), ftTime);
  cds->FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
  cds->FieldDefs().Add(QStringLiteral("M"), ftMemo);
  cds->FieldDefs().Add(QStringLiteral("G"), ftGraphic);
  cds->CreateDataSet();
  return cds;
}

// Five rows are written. Each string mixes quotes, markup characters and non-Latin letters, each
// integer sits near the bottom of the 32-bit range, and each float is chosen for how it rounds.
// Only row 0 fills the other eight fields, so later rows also test how nulls are written.
TEST(ClientDataSet, DataPacketRoundTrip) {
  auto cds = AllTypes();
  const double floats[] = {0.1 + 0.2, 1.0 / 3.0, -1e-20, 4.05, 123456789.125};
  int i = 0;
  for (double f : floats) {
    cds->Append();
    cds->Fields(0)->SetAsString(QStringLiteral("ΆΛΦΑ \"&<>' ω %1").arg(i));
    // -2147483647 + i stays inside int for every i from 0 to 4.
    cds->Fields(1)->SetAsInteger(-2147483647 + i);
    cds->Fields(3)->SetAsFloat(f);
    if (i == 0) {
      cds->Fields(2)->SetAsInteger(-7);
      cds->Fields(4)->SetAsFloat(12.34);
      cds->Fields(5)->SetAsBoolean(false);
      cds->Fields(6)->SetValue(QDate(2024, 12, 15));
      cds->Fields(7)->SetValue(QTime(23, 59, 58, 7));
      cds->Fields(8)->SetValue(QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5, 600)));
      cds->Fields(9)->SetAsString(QStringLiteral("γραμμή 1\r\nγραμμή\t2"));
      cds->Fields(10)->SetAsBytes(QByteArray("BM\x00\xFF", 4));
    }
    cds->Post();
    ++i;
  }
  cds->SetLogChanges(false);
  const QString text = cds->XMLData();
  // The exact prefix is checked, including the two spaces between the XML declaration and the root
  // element, so the writer's spacing is part of the expected format.
  EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">")));
  EXPECT_TRUE(text.contains(QStringLiteral("<FIELD attrname=\"VarName00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>")));
  // Floats are written in a short form. 4.05 must appear as exactly "4.05", not as a long decimal
  // expansion of the nearest double.
  EXPECT_TRUE(text.contains(QStringLiteral("F=\"4.05\""))) << "short floats stay short";

  // Reading a packet rebuilds the field definitions from its METADATA, so an unset dataset needs
  // no setup. The type, size and required flag of all eleven fields must come back.
  TClientDataSet back;
  back.SetXMLData(text);
  ASSERT_EQ(back.FieldDefs().Count(), 11);
  for (int f = 0; f < 11; ++f) {
    EXPECT_EQ(back.FieldDefs().Items(f).DataType, cds->FieldDefs().Items(f).DataType) << f;
    EXPECT_EQ(back.FieldDefs().Items(f).Size, cds->FieldDefs().Items(f).Size) << f;
    EXPECT_EQ(back.FieldDefs().Items(f).Required, cds->FieldDefs().Items(f).Required) << f;
  }
  ASSERT_EQ(back.RecordCount(), 5);
  // Both cursors move together. Every value, null or not, must compare equal, which covers the
  // float digits, the escaped characters, the memo's CR/LF and tab, and the binary bytes including
  // the zero.
  for (cds->First(), back.First(); !cds->Eof(); cds->Next(), back.Next())
    for (int f = 0; f < 11; ++f) EXPECT_EQ(back.Fields(f)->Value(), cds->Fields(f)->Value()) << "field " << f << " row " << cds->RecNo();
  // The last row set only the string, integer and float, so its boolean and memo must still read
  // as null after the reload.
  back.Last();
  EXPECT_TRUE(back.Fields(5)->IsNull());
  EXPECT_TRUE(back.Fields(9)->IsNull());
  // Saving the reloaded data must reproduce the original text character for character.
  EXPECT_EQ(back.XMLData(), text) << "saving what was read gives the same text";
}

TEST(ClientDataSet, ChangeLogTravelsWithThePacket) {
  auto cds = Totals();
  cds->CreateDataSet();
  AppendRows(cds.get(), {{1, 8, 1.0, 1.0}, {2, 10, 2.0, 2.0}, {3, 12, 3.0, 3.0}});
  // Merging folds the three appends into the base data, so only later changes are logged. One
  // edit, one delete and one append then make a ChangeCount of 3.
  cds->MergeChangeLog();
  EXPECT_EQ(cds->ChangeCount(), 0);
  cds->First();
  cds->Edit();
  cds->FieldByName(QStringLiteral("Weight"))->SetAsFloat(1.5);
  cds->Post();
  cds->Next();
  cds->Delete();
  AppendRows(cds.get(), {{4, 14, 4.0, 4.0}});
  EXPECT_EQ(cds->ChangeCount(), 3);
  const QString text = cds->XMLData();
  // The log travels inside the packet as rows carrying RowState attributes. The test requires each
  // of these four values to occur.
  EXPECT_TRUE(text.contains(QStringLiteral("RowState=\"1\"")) && text.contains(QStringLiteral("RowState=\"8\"")) &&
              text.contains(QStringLiteral("RowState=\"2\"")) && text.contains(QStringLiteral("RowState=\"4\"")));
  TClientDataSet back;
  back.SetXMLData(text);
  // The reloaded copy shows the current view: three records after one delete and one append. It
  // also keeps all three logged changes.
  EXPECT_EQ(back.RecordCount(), 3);
  EXPECT_EQ(back.ChangeCount(), 3);
  back.First();
  // The first record is the edited one, so it reads as modified and already holds its new Weight.
  EXPECT_EQ(back.UpdateStatus(), usModified);
  EXPECT_EQ(back.FieldByName(QStringLiteral("Weight"))->AsFloat(), 1.5);
  // After merging, the copy's log is gone and its saved packet carries no RowState attribute at
  // all.
  back.MergeChangeLog();
  EXPECT_FALSE(back.XMLData().contains(QStringLiteral("RowState")));
  TClientDataSet noLog;
  // With logging off before the load, the same packet yields the same three current records but no
  // log.
  noLog.SetLogChanges(false);
  noLog.SetXMLData(text);
  EXPECT_EQ(noLog.RecordCount(), 3);
  EXPECT_EQ(noLog.ChangeCount(), 0);
}

// The first half loads a packet with unknown attributes, an extra PARAMS child and a TRAILER
// element; row attributes that are missing read as null and unknown ones are ignored. The second
// half feeds malformed packets, each of which must throw EDatabaseError without touching the
// loaded data.
TEST(ClientDataSet, PacketsAreReadTolerantlyAndSafely) {
  // The shape of the row variables stream, with extra attributes and elements.
  const QString packet = QStringLiteral(
      "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\" Extra=\"1\"><METADATA><FIELDS>"
      "<FIELD attrname=\"VarName00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\" fieldname=\"x\"/>"
      "<FIELD attrname=\"ClassId00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>"
      "<FIELD attrname=\"Fld001\" fieldtype=\"r8\"/><FIELD attrname=\"Fld002\" fieldtype=\"r8\"/>"
      "<FIELD attrname=\"Fld003\" fieldtype=\"r8\"/><FIELD attrname=\"Formula\" fieldtype=\"string\" WIDTH=\"64\"/>"
      "</FIELDS><PARAMS LCID=\"1032\"><X/></PARAMS></METADATA><ROWDATA>"
      "<ROW VarName00=\"α\" ClassId00=\"TLineDraw\" Fld001=\"30\" Fld003=\"50\" Unknown=\"?\"/>"
      "</ROWDATA><TRAILER/></DATAPACKET>");
  TClientDataSet cds;
  cds.SetXMLData(packet);
  EXPECT_EQ(cds.FieldCount(), 6);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("VarName00"))->AsString(), QStringLiteral("α"));
  EXPECT_EQ(cds.FieldByName(QStringLiteral("Fld003"))->AsFloat(), 50.0);
  EXPECT_TRUE(cds.FieldByName(QStringLiteral("Fld002"))->IsNull());
  EXPECT_TRUE(cds.FieldByName(QStringLiteral("Formula"))->IsNull());

  // The refused packets are, in order: one declaring an entity in a document type, one referring
  // to an undeclared entity, a float written with a comma, an unknown field type, a wrong root
  // element and a document cut off before its end.
  const QString bad[] = {
      QStringLiteral("<!DOCTYPE x [<!ENTITY e \"boom\">]><DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA></DATAPACKET>"),
      QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS></METADATA>"
                     "<ROWDATA><ROW A=\"&e;\"/></ROWDATA></DATAPACKET>"),
      QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"r8\"/></FIELDS></METADATA>"
                     "<ROWDATA><ROW A=\"1,5\"/></ROWDATA></DATAPACKET>"),
      QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"blob.weird\"/></FIELDS></METADATA></DATAPACKET>"),
      QStringLiteral("<NOTAPACKET/>"),
      QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"),
  };
  for (const QString& b : bad) {
    EXPECT_THROW(cds.SetXMLData(b), EDatabaseError) << b.toStdString();
    // The dataset stays open on the row loaded above after every refusal, so a refused packet must
    // not replace the current data.
    EXPECT_TRUE(cds.Active()) << "a refused packet leaves the data as it was";
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ClassId00"))->AsString(), QStringLiteral("TLineDraw"));
  }
  // U+0001 is not allowed in XML 1.0 text, even as a character reference. Saving must therefore
  // throw rather than write a packet no reader would accept.
  cds.Edit();
  cds.FieldByName(QStringLiteral("Formula"))->SetAsString(QStringLiteral("a\x01"));
  cds.Post();
  EXPECT_THROW(cds.XMLData(), EDatabaseError) << "a control character has no place in a packet";
}

// A packet of one row: the fields' definitions written as given, then the row.
QString OneRowPacket(const QString& fields, const QString& row) {
  // The field definitions and row text are pasted in as they are, so callers pass ready-made XML.
  // A row may even be cut short on purpose.
  return QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") +
         fields + QStringLiteral("</FIELDS><PARAMS/></METADATA><ROWDATA>") + row +
         QStringLiteral("</ROWDATA></DATAPACKET>");
}

// Packets are loaded one after another into the same dataset, and each must show only its own row.
// A refused packet leaves the previous data in place, so Amount stays 2.5 after both broken cases.
TEST(ClientDataSet, PacketsOfOneLayoutReadEachTheirOwnRows) {
  const QString fields = QStringLiteral(
      "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"6\"/><FIELD attrname=\"Amount\" fieldtype=\"r8\"/>");
  // size is the Code field's width expected after the step; amount is what Amount should read
  // whether the packet was accepted or refused.
  struct Case {
    const char* what;
    QString packet;
    QString code;  // empty: refused, the data stays as it was
    int size;
    double amount;
  };
  // In "two rows" the cursor sits on the first row, D4, which has no Amount, so AsFloat reads that
  // null as 0. In "a narrower code" the width changes from 6 to 3 for one step, and the last case
  // restores it.
  const Case cases[] = {
      {"first", OneRowPacket(fields, QStringLiteral("<ROW Code=\"A1\" Amount=\"1.5\"/>")), "A1", 6, 1.5},
      {"same head, other row", OneRowPacket(fields, QStringLiteral("<ROW Code=\"B2\" Amount=\"2.5\"/>")), "B2", 6, 2.5},
      {"same head, rows broken", OneRowPacket(fields, QStringLiteral("<ROW Code=\"C3\" Amount=\"x\"/>")), "", 6, 2.5},
      {"same head, a row unfinished", OneRowPacket(fields, QStringLiteral("<ROW Code=\"C3\"")), "", 6, 2.5},
      {"same head, two rows",
       OneRowPacket(fields, QStringLiteral("<ROW Code=\"D4\"/><ROW Code=\"E5\" Amount=\"5\"/>")), "D4", 6, 0},
      {"a narrower code",
       OneRowPacket(QString(fields).replace(QStringLiteral("WIDTH=\"6\""), QStringLiteral("WIDTH=\"3\"")),
                    QStringLiteral("<ROW Code=\"F6\" Amount=\"6\"/>")),
       "F6", 3, 6},
      {"back to the first layout", OneRowPacket(fields, QStringLiteral("<ROW Code=\"G7\" Amount=\"7\"/>")), "G7", 6, 7},
  };
  TClientDataSet cds;
  for (const Case& c : cases) {
    if (c.code.isEmpty()) {
      EXPECT_THROW(cds.SetXMLData(c.packet), EDatabaseError) << c.what;
    } else {
      cds.SetXMLData(c.packet);
    }
    // The field is looked up afresh on every step because a reload can replace the field objects.
    TField* code = cds.FieldByName(QStringLiteral("Code"));
    EXPECT_EQ(code->Size(), c.size) << c.what;
    if (!c.code.isEmpty()) {
      EXPECT_EQ(code->AsString(), c.code) << c.what;
    }
    EXPECT_EQ(cds.FieldByName(QStringLiteral("Amount"))->AsFloat(), c.amount) << c.what;
  }
  // The last accepted packet held a single row, so no row of an earlier packet is left behind.
  cds.Last();
  EXPECT_EQ(cds.RecordCount(), 1);
}

TEST(ClientDataSet, AReloadKeepsNothingOfFieldsMadeForOtherDefinitionsOrChangedByAProgram) {
  const QString fields = QStringLiteral(
      "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"6\"/><FIELD attrname=\"Amount\" fieldtype=\"r8\"/>");
  const QString row = QStringLiteral("<ROW Code=\"ABCDEF\" Amount=\"1.5\"/>");
  TClientDataSet cds;
  // The first load creates the fields. The label and OnChange handler set next belong to the
  // Amount field object made by this load.
  cds.SetXMLData(OneRowPacket(fields, row));
  // A field a program changed starts afresh on the next load.
  int changes = 0;
  TField* amount = cds.FieldByName(QStringLiteral("Amount"));
  amount->SetDisplayLabel(QStringLiteral("Ποσό"));
  amount->OnChange = [&](TField*) { ++changes; };
  cds.SetXMLData(OneRowPacket(fields, row));
  // The reload made a new Amount field, so its label is the field name again. The old handler
  // never fires on a later edit, which is why changes stays 0.
  amount = cds.FieldByName(QStringLiteral("Amount"));
  EXPECT_EQ(amount->DisplayLabel(), QStringLiteral("Amount"));
  cds.Edit();
  amount->SetAsFloat(2);
  cds.Post();
  EXPECT_EQ(changes, 0);
  // Definitions that differ only in a size or in the case of a name.
  struct Case {
    const char* what;
    QString fields;
    QString name;
    int size;
    QString code;
  };
  const Case cases[] = {
      {"narrower", QString(fields).replace(QStringLiteral("WIDTH=\"6\""), QStringLiteral("WIDTH=\"4\"")),
       QStringLiteral("Code"), 4, QStringLiteral("ABCD")},
      {"as first", fields, QStringLiteral("Code"), 6, QStringLiteral("ABCDEF")},
      {"upper case", QString(fields).replace(QStringLiteral("\"Code\""), QStringLiteral("\"CODE\"")),
       QStringLiteral("CODE"), 6, QStringLiteral("ABCDEF")},
      {"as first again", fields, QStringLiteral("Code"), 6, QStringLiteral("ABCDEF")},
  };
  // Each packet differs from the first only in Code's width or in the case of its name. The field
  // and its definition take the packet's own name and width. "amount" still finds Amount because
  // lookup by name ignores case.
  for (const Case& c : cases) {
    cds.SetXMLData(OneRowPacket(c.fields, row));
    TField* code = cds.Fields(0);
    EXPECT_EQ(code->FieldName(), c.name) << c.what;
    EXPECT_EQ(code->Size(), c.size) << c.what;
    EXPECT_EQ(cds.FieldDefs().Items(0).Name, c.name) << c.what;
    cds.Edit();
    // Eight characters go into a field of width 4 or 6 and are cut to "ABCD" or "ABCDEF". Cancel
    // then restores the loaded value before the next case.
    code->SetAsString(QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(code->AsString(), c.code) << c.what << ": a value is cut at the field's own size";
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("amount"))->AsFloat(), 1.5) << c.what;
  }
}

// The source saves all eleven AllTypes fields with one row in which VarName00 is "b" and N is 5.
// The target declares a single persistent field, N, before loading. Only that field becomes a
// TField, yet the other columns stay in the data and are written back out.
TEST(ClientDataSet, PersistentFieldsBindByNameAndStreams) {
  auto src = AllTypes();
  AppendRows(src.get(), {{QStringLiteral("b"), 5}});
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  src->SaveToStream(&buffer);
  // The save left the buffer's position at its end, so it is rewound before the load reads it.
  buffer.seek(0);
  TClientDataSet cds;
  auto* n = new TIntegerField(&cds);
  n->SetFieldName(QStringLiteral("N"));
  n->SetDataSet(&cds);
  cds.LoadFromStream(&buffer);
  EXPECT_EQ(cds.FieldCount(), 1);
  EXPECT_EQ(n->AsInteger(), 5);
  const QString saved = cds.XMLData();
  EXPECT_TRUE(saved.contains(QStringLiteral("VarName00=\"b\""))) << "fields without a persistent field are kept";
  // A persistent string field named N meets the packet's integer N. The load refuses the mismatch
  // instead of converting the values.
  TClientDataSet wrong;
  auto* s = new TStringField(&wrong);
  s->SetFieldName(QStringLiteral("N"));
  s->SetDataSet(&wrong);
  EXPECT_THROW(wrong.SetXMLData(saved), EDatabaseError) << "a field of another type";
}

// A packet of thousands of fields (a crafted import) reads whole, finds its
// fields by name with or without regard to case, and refuses a repeated
// name however far apart the two stand.
TEST(ClientDataSet, APacketOfTwentyThousandFieldsReads) {
  // Names run from Fld00000 to Fld19999, padded with zeros to five digits. Each odd-numbered value
  // is written under the lower-case form of its name, so loading depends on matching row
  // attributes to fields without regard to case.
  constexpr int kFields = 20000;
  QString fields, row;
  for (int i = 0; i < kFields; ++i) {
    const QString name = QStringLiteral("Fld%1").arg(i, 5, 10, QLatin1Char('0'));
    fields += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"i4\"/>").arg(name);
    // Every other value is written under its name in lower case.
    row += QStringLiteral(" %1=\"%2\"").arg(i % 2 ? name.toLower() : name).arg(i);
  }
  // Builds the same packet each time, with an optional extra field definition placed after all
  // 20000 others.
  const auto packet = [&](const QString& extraField) {
    return QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") + fields + extraField +
           QStringLiteral("</FIELDS></METADATA><ROWDATA><ROW") + row + QStringLiteral("/></ROWDATA></DATAPACKET>");
  };
  TClientDataSet cds;
  cds.SetXMLData(packet(QString()));
  ASSERT_EQ(cds.FieldCount(), kFields);
  // The upper-case lookups at 0, 1, 9999 and 19999 cover both exact-case and lower-case attributes
  // as well as both ends of the list.
  for (int i : {0, 1, 9999, kFields - 1})
    EXPECT_EQ(cds.FieldByName(QStringLiteral("FLD%1").arg(i, 5, 10, QLatin1Char('0')))->AsInteger(), i);
  try {
    // "fld00000" differs from the first field only in case and stands 20000 definitions away from
    // it, so the duplicate check must compare names without regard to case across the whole list.
    cds.SetXMLData(packet(QStringLiteral("<FIELD attrname=\"fld00000\" fieldtype=\"i4\"/>")));
    ADD_FAILURE() << "a repeated field name was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Τα αποθηκευμένα δεδομένα δεν είναι έγκυρα"));
  }
  EXPECT_EQ(cds.FieldCount(), kFields) << "the refused packet left the data as it was";
}

// Loading a packet takes memory in proportion to the packet, not to the
// largest packet there could be: a small one loads where little memory is
// left (the address space of a child program limited to 64 MiB above what
// it uses), and a file beyond the limit is refused before it is read.
TEST(ClientDataSet, LoadingAPacketTakesMemoryByItsSize) {
  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("small.xml"));
  {
    // The source dataset lives inside this scope, so it is gone before the child process starts.
    auto src = Totals();
    src->CreateDataSet();
    AppendRows(src.get(), {{1, 8, 1.5, 2.0}});
    src->SaveToFile(small);
  }
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
  // The address sanitizer reserves terabytes of shadow memory up front, so the limit cannot apply there.
  const pid_t child = fork();
  // fork fails when it returns a negative value. In the child it returns 0, and in the parent it
  // returns the child's process id.
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes of the child: 3 when /proc/self/statm cannot be opened, 2 when setrlimit fails, 1
    // when the load throws, 4 when the record count is wrong, and 0 on success.
    int code = 3;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
      // The first number in statm is the process's total size in pages. Multiplied by the page
      // size it gives the bytes of address space already in use.
      const rlim_t used = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
      // The soft and hard limits both sit 64u << 20 = 67108864 bytes above the current use.
      const rlimit limit{used + (64u << 20), used + (64u << 20)};
      code = 2;
      if (setrlimit(RLIMIT_AS, &limit) == 0) {
        try {
          TClientDataSet cds;
          cds.LoadFromFile(small);
          code = cds.RecordCount() == 1 ? 0 : 4;
        } catch (...) {
          code = 1;
        }
      }
    }
    // _exit ends the child at once, without running the exit handlers or destructors of its copy
    // of the test program.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A signal here usually means an allocation beyond the limit crashed the child instead of
  // raising an error.
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the load failed; 2, 3: the limit could not be set";
#endif
  const QString huge = dir.filePath(QStringLiteral("huge.xml"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // At four times kMaxPacketSize plus one byte the file is over the limit. The load must refuse
    // it from its size alone, before reading any of it.
    ASSERT_TRUE(f.resize(qint64(TClientDataSet::kMaxPacketSize) * 4 + 1));  // sparse: no disk taken
  }
  TClientDataSet cds;
  // The small packet is loaded first so the last check can confirm the refused load kept its
  // single record.
  cds.LoadFromFile(small);
  try {
    cds.LoadFromFile(huge);
    ADD_FAILURE() << "a packet beyond the limit was read";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Τα αποθηκευμένα δεδομένα είναι πολύ μεγάλα"));
  }
  EXPECT_EQ(cds.RecordCount(), 1) << "the refused packet left the data as it was";
}

}  // namespace
