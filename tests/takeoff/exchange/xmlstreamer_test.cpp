// The exchange of sheets: the exact file of a sheet, its import into an
// empty data folder and back into its source, the refusals that leave the
// data files as they were, the work and source questions, the types and
// drawings of a file mapped onto ours, and copy and paste of whole sheets.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/codepages.h"
#include "platform/core/format.h"
#include "platform/xml/xmldocument.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/rowvariables.h"
#include "tests/common/testsupport.h"
#include "tests/takeoff/data/takeofftest.h"

using namespace takeofftest;

namespace {

// A stream as an older program wrote it: the same packet over several lines.
const QString kMultiLineStream = QStringLiteral(
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\r\n"
    "<FIELD attrname=\"VarName00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>\r\n"
    "<FIELD attrname=\"ClassId00\" fieldtype=\"string\" required=\"true\" WIDTH=\"64\"/>\r\n"
    "<FIELD attrname=\"Fld001\" fieldtype=\"r8\"/><FIELD attrname=\"Fld002\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"Fld003\" fieldtype=\"r8\"/>\r\n"
    "<FIELD attrname=\"Formula\" fieldtype=\"string\" WIDTH=\"64\"/></FIELDS><PARAMS/></METADATA>\r\n"
    "<ROWDATA><ROW VarName00=\"a\" ClassId00=\"TLineDraw\" Fld001=\"2.5\" Fld003=\"2.5\" Formula=\"a\"/>"
    "</ROWDATA></DATAPACKET>\r\n");

// These bytes go into drawing 5's Image. The export writes them as uppercase hex digits and the
// import must give them back unchanged.
const QByteArray kImage = QByteArray::fromHex("89504E470D0A1A0A00FF7F");

// kWork and kSheet are the keys of the fixture's own work and detailed sheet. The sheet counter is
// set to kSheet, so a new sheet gets a larger key.
constexpr int kWork = 3;
constexpr int kSheet = 9;

class ExchangeTest : public TakeoffTest {
 protected:
  void SetUp() override {
    TakeoffTest::SetUp();
    // User 2 matches the UserId of the fixture's work and sheet. Making kWork current means a file
    // of this work raises no work question on import.
    Globals->SetUserId(2);
    AddFixture();
    Globals->CurrentPreId = kWork;
  }

  // An own work with two texts, two drawings (one with a thumbnail), two
  // types, and a detailed sheet of four rows using them.
  void AddFixture() {
    // The work description holds <, ' and >, which the export escapes as numeric references
    // (&#60;, &#39;, &#62;).
    AddRecord("FQsErg", {{"PreId", kWork}, {"PreDescr", "Γέφυρα <Α'>"}, {"PreDate", QDate(2024, 3, 5)}, {"UserId", 2}});
    // The text holds a CR LF line break. The export writes KeimText values as hex digits, and an
    // import must restore the break.
    AddRecord("fqstext", {{"PreId", kWork}, {"KeimCode", "ΚΥΡΙΟΣ"}, {"KeimText", "Δήμος\r\nΆργους"}});
    AddRecord("fqstext", {{"PreId", kWork}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "Γέφυρα"}});
    // Rows first use drawing 7, then 5. The export lists drawings in that order, not by key.
    AddDrawing(7, "a+b", {{"angle", "a", 30}, {"arc", "b"}});
    AddDrawing(5, "a", {{"line", "a"}});
    {
      auto t = Table("FDrawing");
      // Only drawing 5 gets an image and a group, so the file carries both a drawing with a
      // thumbnail and one without.
      ASSERT_TRUE(t->FindKey({5}));
      t->Edit();
      t->FieldByName("Image")->SetAsBytes(kImage);
      t->FieldByName("GroupId")->SetAsInteger(1);
      t->Post();
    }
    AddType(1, "B500C", {{8, 0.395}, {10, 0.617}});
    // No row uses thickness 14 of S220, so the export leaves it out.
    AddType(2, "S220", {{12, 0.888}, {14, 1.21}});
    AddRecord("FDrQuSu", {{"QsId", kSheet}, {"ErgaKind", 0}, {"PreId", kWork}, {"Code", "Θ1"},
                          {"Descr", "Θεμέλια 'Α' <1>"}, {"IsAnal", true}, {"DateProcessed", QDate(2024, 3, 5)},
                          {"UserId", 2}, {"PrnTitle", "ΤΙΤΛΟΣ\r\nδεύτερη"}, {"RecalcNeeded", false}});
    // TotalLength 7.5 = Length 1.25 × Count 2 × Identicals 3.
    AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 11}, {"Id", 1}, {"DrawingId", 7}, {"Description", "Λοξό"},
                             {"Type", 2}, {"Thickness", 12}, {"Length", 1.25}, {"Count", 2}, {"Identicals", 3},
                             {"TotalLength", 7.5}, {"TotalWeight", 6.66}, {"UserValues", 0}});
    // The description holds quotes, an ampersand and angle brackets, and Variables holds the
    // multi-line stream. TotalLength 10 = 2.5 × 4, the count being 2*2.
    AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 12}, {"Id", 2}, {"DrawingId", 5},
                             {"Description", "Συνδετήρας \"Σ\" & 'Α' <1>"}, {"Type", 1}, {"Thickness", 10},
                             {"Variables", kMultiLineStream}, {"Length", 2.5}, {"FormulaCount", "2*2"},
                             {"Count", 4}, {"TotalLength", 10.0}, {"TotalWeight", 6.17}, {"UserValues", 0}});
    // A text-only row with no drawing, type or thickness, which Rows shows as "3::::κείμενο".
    AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 13}, {"Id", 3}, {"Description", "κείμενο"}});
    // The only row with UserValues 1, and the only user of thickness 8.
    AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 14}, {"Id", 4}, {"DrawingId", 5}, {"Type", 1},
                             {"Thickness", 8}, {"Length", 0.1}, {"Count", 1}, {"TotalLength", 0.1},
                             {"TotalWeight", 0.04}, {"UserValues", 1}});
    // The counters as the rows above left them.
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSU"}, {"AUTOINC", kSheet}});
    // The counters equal the highest keys in use, so a paste or import numbers new rows from 15
    // on.
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSUANA"}, {"AUTOINC", 14}});
  }

  TDmXmlStreamer* Streamer() {
    // Each call creates a fresh module and records it in FStreamers, so RestartOnEmptyFolders can
    // free them all.
    auto* dm = NewModule<TDmXmlStreamer>();
    FStreamers << dm;
    // Every question the module asks is logged in Questions and answered with the current Answer.
    dm->OnConfirm = [this](const QString& q) {
      Questions << q;
      return Answer;
    };
    return dm;
  }
  // Every export goes to the same file in the program folder, so each one overwrites the last.
  QString ExportPath() const { return QDir(Program.path()).filePath("sheet.xml"); }
  QByteArray Exported() {
    Streamer()->ExportQs(kSheet, ExportPath());
    QFile f(ExportPath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  QString WriteFile(const QByteArray& bytes, const QString& name = "in.xml") {
    // Without a name, each call writes over in.xml.
    const QString path = QDir(Program.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Every data file's bytes.
  QMap<QString, QByteArray> DataFiles() {
    QMap<QString, QByteArray> files;
    // The snapshot is keyed by file name and covers both cases of the extension.
    for (const QFileInfo& fi : QDir(Data.path()).entryInfoList({"*.DB", "*.db"}, QDir::Files)) {
      QFile f(fi.filePath());
      f.open(QIODevice::ReadOnly);
      files.insert(fi.fileName(), f.readAll());
    }
    return files;
  }
  int Count(const QString& table) { return Table(table)->RecordCount(); }
  QVariant Field(const QString& table, const QVariantList& key, const QString& field) {
    auto t = Table(table);
    return t->FindKey(key) ? t->FieldByName(field)->Value() : QVariant(QStringLiteral("<none>"));
  }
  // The sheet's rows: "Id:DrawingId:Type:Thickness:Description", in Id order.
  QStringList Rows(int qsId) {
    auto t = Table("FDrQuSuAna");
    // The IId index with a range on the sheet key walks only that sheet's rows, ordered by Id.
    // Null fields give empty parts, as in "3::::κείμenο".
    t->SetIndexName("IId");
    t->SetRange({qsId}, {qsId});
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
      out << QStringLiteral("%1:%2:%3:%4:%5")
                 .arg(t->FieldByName("Id")->AsString(), t->FieldByName("DrawingId")->AsString(),
                      t->FieldByName("Type")->AsString(), t->FieldByName("Thickness")->AsString(),
                      t->FieldByName("Description")->AsString());
    return out;
  }
  // The newest sheet's key.
  int LastSheet() {
    auto t = Table("FDrQuSu");
    t->Last();
    return t->FieldByName("QsId")->AsInteger();
  }

  // The program again, on empty folders.
  void RestartOnEmptyFolders() {
    // The modules are freed before the program stops. The program then restarts on the second set
    // of empty folders.
    for (TDmXmlStreamer* m : FStreamers) FreeModule(m);
    FStreamers.clear();
    StopProgram();
    StartProgram(Config2.path(), Program2.path(), Data2.path());
    // Set again so that imported sheets carry UserId 2, which the tests check.
    Globals->SetUserId(2);
  }

  // Questions collects the text of each confirmation, in order. Answer is what each one returns.
  QStringList Questions;
  bool Answer = true;
  // Empty folders for RestartOnEmptyFolders, kept apart from the base fixture's folders.
  QTemporaryDir Config2, Program2, Data2;
  QList<TDmXmlStreamer*> FStreamers;
};

TEST_F(ExchangeTest, TheFileByteForByte) {
  const QByteArray written = Exported();
  // The whole file must match the stored data file. The checks that follow spell out parts of it.
  testsupport::ExpectSameAsDataFile("takeoff/exchange/sheet.xml", written);
  // What the expected file says, in words.
  EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tavrimeko32Export xmlns=\""));
  // Field names are written in lower case and dates as dd/mm/yyyy. Text values appear as hex
  // digits.
  EXPECT_TRUE(written.contains(" version=\"1.37 /15-12-24\"><fqsergROWDATA><fqsergROW preid=\"3\" "
                               "predescr=\"Γέφυρα &#60;Α&#39;&#62;\" predate=\"05/03/2024\" userid=\"2\"></fqsergROW>"
                               "<fqstextROWDATA><fqstextROW preid=\"3\" keimcode=\"ΕΡΓΟ\" keimtext=\"C3DDF6F5F1E1\">"));
  // Texts are written in code order, so ΕΡΓΟ comes before ΚΥΡΙΟΣ although it was added second.
  EXPECT_LT(written.indexOf("keimcode=\"ΕΡΓΟ\""), written.indexOf("keimcode=\"ΚΥΡΙΟΣ\"")) << "texts by code";
  EXPECT_LT(written.indexOf("<fdrawingROW id=\"7\""), written.indexOf("<fdrawingROW id=\"5\""))
      << "drawings as the rows first use them";
  // A drawing's data is itself XML, escaped into the attribute.
  EXPECT_TRUE(written.contains("groupid=\"1\" data=\"&#60;?xml version=&#34;1.0&#34;"));
  EXPECT_TRUE(written.contains(" image=\"89504E470D0A1A0A00FF7F\"></fdrawingROW>"));
  // Each type nests its used thicknesses, with weights written using a decimal comma (0,395).
  EXPECT_TRUE(written.contains("<fdrtypeROW code=\"1\" abbreviation=\"B500C\"><fdrtypedetROWDATA>"
                               "<fdrtypedetROW code=\"1\" thickness=\"8\" weight=\"0,395\"></fdrtypedetROW>"
                               "<fdrtypedetROW code=\"1\" thickness=\"10\" weight=\"0,617\"></fdrtypedetROW>"
                               "</fdrtypedetROWDATA></fdrtypeROW>"));
  EXPECT_FALSE(written.contains("thickness=\"14\"")) << "only the thicknesses the rows use";
  // Booleans are written as True and False, and the sheet's title goes out as hex.
  EXPECT_TRUE(written.contains("<fdrqusuROW qsid=\"9\" ergakind=\"0\" preid=\"3\" code=\"Θ1\" "
                               "descr=\"Θεμέλια &#39;Α&#39; &#60;1&#62;\" dateprocessed=\"05/03/2024\" userid=\"2\" "
                               "prntitle=\"D4C9D4CBCFD30D0AE4E5FDF4E5F1E7\" isanal=\"True\" recalcneeded=\"False\">"
                               "</fdrqusuROW><fdrqusuanaROWDATA>"));
  // 2.5 is written as 2,5, and a whole 10.0 as 10.
  EXPECT_TRUE(written.contains("length=\"2,5\" formulacount=\"2*2\" count=\"4\" totallength=\"10\""));
  // A CR LF inside a stored value comes out as CR CR LF, since the writer puts a CR before each
  // LF.
  EXPECT_TRUE(written.contains("standalone=&#34;yes&#34;?&#62;\r\r\n&#60;DATAPACKET"));
  // Fields that are null are left out, so the text row carries only its keys and description.
  EXPECT_TRUE(written.contains("<fdrqusuanaROW qsid=\"9\" analid=\"13\" id=\"3\" description=\"κείμενο\">"));
  EXPECT_TRUE(written.endsWith("</fdrqusuanaROWDATA></fdrqusuROWDATA></Tavrimeko32Export>\r\n"));
  // The shared \r\r\n terms cancel, so the two sides differ only if some LF in the file lacks a CR
  // before it.
  EXPECT_EQ(written.count("\r\n") - written.count("\r\r\n"), written.count('\n') - written.count("\r\r\n"))
      << "every line break CR LF";
}

TEST_F(ExchangeTest, ImportedBackIntoItsSourceReusesDrawingsAndTypes) {
  const QString file = WriteFile(Exported());
  const int drawings = Count("FDrawing"), types = Count("FDrType"), thicknesses = Count("FDrTypeDet");
  // The import gives the sheet a new key and the code passed in. Matching drawings and types are
  // reused, so no table grows.
  const int qsId = Streamer()->ImportQs(file, "Θ2");
  EXPECT_TRUE(Questions.isEmpty()) << "the file's work is the current one";
  EXPECT_NE(qsId, kSheet);
  EXPECT_EQ(Count("FDrawing"), drawings);
  EXPECT_EQ(Count("FDrType"), types);
  EXPECT_EQ(Count("FDrTypeDet"), thicknesses);
  EXPECT_EQ(Rows(qsId), Rows(kSheet));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "Code"), QVariant("Θ2"));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "Descr"), QVariant("Θεμέλια 'Α' <1>")) << "an import keeps the description";
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "PrnTitle"), QVariant("ΤΙΤΛΟΣ\r\nδεύτερη"));
  // Variables is compared by content through SameRowVariables, not as text.
  EXPECT_TRUE(SameRowVariables(SheetColumn(qsId, "Variables")[1].toString(), kMultiLineStream));
  EXPECT_EQ(SheetColumn(qsId, "TotalWeight"), SheetColumn(kSheet, "TotalWeight"));
  EXPECT_EQ(SheetColumn(qsId, "UserValues"), SheetColumn(kSheet, "UserValues"));
  EXPECT_EQ(SheetColumn(qsId, "Identicals"), SheetColumn(kSheet, "Identicals"));
}

TEST_F(ExchangeTest, ImportedIntoAnEmptyFolderItBringsWhatItNeeds) {
  const QByteArray bytes = Exported();
  RestartOnEmptyFolders();
  // A work of the new folder with a text of the same code as the file's.
  AddRecord("FQsErg", {{"PreId", 40}, {"PreDescr", "Αλλο"}});
  AddRecord("fqstext", {{"PreId", 40}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "δικό μας"}});
  AddDrawing(2, "a", {{"line", "a"}});
  Globals->CurrentPreId = 40;
  const int qsId = Streamer()->ImportQs(WriteFile(bytes), "Ν1");
  // The file's work is not the current one, so exactly one question is asked, naming the file's
  // work.
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], Format(LoadStr(65143), {"Γέφυρα <Α'>"}));
  // Drawings 7 and 5 of the file become 3 and 4 (highest plus one); types
  // are numbered by the system.
  EXPECT_EQ(Rows(qsId), QStringList({"1:3:2:12:Λοξό", "2:4:1:10:Συνδετήρας \"Σ\" & 'Α' <1>", "3::::κείμενο",
                                     "4:4:1:8:"}));
  EXPECT_EQ(Field("FDrawing", {4}, "Image").toByteArray(), kImage);
  // The new drawing's description carries the file's number, 5.
  EXPECT_EQ(Field("FDrawing", {4}, "Description"), QVariant("Σχέδιο 5"));
  EXPECT_EQ(Field("FDrType", {1}, "Abbreviation"), QVariant("B500C"));
  EXPECT_EQ(Field("FDrType", {2}, "Abbreviation"), QVariant("S220"));
  EXPECT_EQ(Field("FDrTypeDet", {1, 10}, "Weight"), QVariant(0.617));
  // Three thicknesses arrive: 8, 10 and 12. The file held no others.
  EXPECT_EQ(Count("FDrTypeDet"), 3) << "only the thicknesses the sheet uses";
  EXPECT_EQ(Field("fqstext", {40, "ΕΡΓΟ"}, "KeimText"), QVariant("δικό μας")) << "a text the work has stays";
  EXPECT_EQ(Field("fqstext", {40, "ΚΥΡΙΟΣ"}, "KeimText"), QVariant("Δήμος\r\nΆργους"));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "PreId"), QVariant(40));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "UserId"), QVariant(2));
}

TEST_F(ExchangeTest, ADrawingChangedLocallyComesInUnderANewNumber) {
  const QString file = WriteFile(Exported());
  {
    auto t = Table("FDrawing");
    ASSERT_TRUE(t->FindKey({7}));
    t->Edit();
    t->FieldByName("Data")->SetAsString(DrawingDocument("a+b", {{"angle", "a", 45}, {"arc", "b"}}));
    t->Post();
  }
  AddDrawing(20, "a", {{"line", "a"}});
  const int qsId = Streamer()->ImportQs(file, "Θ2");
  // 20 is the highest local drawing, so the file's changed drawing 7 arrives as 21 with its own
  // angle of 30.
  EXPECT_EQ(Rows(qsId).value(0), "1:21:2:12:Λοξό") << "the highest number plus one";
  EXPECT_EQ(Rows(qsId).value(1).section(':', 1, 1), "5") << "an unchanged drawing is reused";
  // The four drawings are 5, 7, 20 and 21.
  EXPECT_EQ(Count("FDrawing"), 4);
  EXPECT_TRUE(Field("FDrawing", {21}, "Data").toString().contains("Angle = 30"));
}

TEST_F(ExchangeTest, UnknownTypesComeInWithTheirThicknessesUnderNewCodes) {
  QByteArray bytes = Exported();
  // Types 1 and 2 of the file are unknown here under those codes; the
  // numbering gives 50 on.
  bytes.replace("<fdrtypeROW code=\"2\"", "<fdrtypeROW code=\"72\"");
  bytes.replace("<fdrtypedetROW code=\"2\"", "<fdrtypedetROW code=\"72\"");
  bytes.replace(" type=\"2\" ", " type=\"72\" ");
  // A type the rows use without any of its thicknesses in the file.
  bytes.replace("<fdrtypeROW code=\"1\" abbreviation=\"B500C\"><fdrtypedetROWDATA>", "<fdrtypeROW code=\"81\" abbreviation=\"B500C\"></fdrtypeROW><fdrtypeROW code=\"1\" abbreviation=\"X\"><fdrtypedetROWDATA>");
  bytes.replace("analid=\"14\" id=\"4\" drawingid=\"5\" type=\"1\"", "analid=\"14\" id=\"4\" drawingid=\"5\" type=\"81\"");
  // With the counter at 49, 72 (used by row 1) becomes 50 and 81 (used by row 4) becomes 51.
  AddRecord("FAUTOINC", {{"TABLENAME", "FDRTYPE"}, {"AUTOINC", 49}});
  const int qsId = Streamer()->ImportQs(WriteFile(bytes), "Θ2");
  EXPECT_EQ(Field("FDrType", {50}, "Abbreviation"), QVariant("S220"));
  EXPECT_EQ(Field("FDrTypeDet", {50, 12}, "Weight"), QVariant(0.888));
  EXPECT_EQ(Field("FDrType", {51}, "Abbreviation"), QVariant("B500C"));
  // The file's type 1 maps to the local type 1, which keeps its own abbreviation and does not take
  // "X".
  EXPECT_EQ(Field("FDrType", {1}, "Abbreviation"), QVariant("B500C")) << "a type we have keeps its record";
  // The regex strips the last two fields, Thickness and Description. "1:7:50:12:Λοξό" becomes
  // "1:7:50", and "3::::κείμενο" becomes "3::".
  EXPECT_EQ(Rows(qsId).replaceInStrings(QRegularExpression(":[^:]*:[^:]*$"), ""), QStringList({"1:7:50", "2:5:1", "3::", "4:5:51"}));
  EXPECT_EQ(Count("FDrType"), 4);
}

// Each of these files is refused with its message, and not one byte of the
// data files changes: the import goes into another work, so the texts of
// the file are written first and every later refusal has something to undo.
TEST_F(ExchangeTest, RefusedFilesLeaveTheDataFilesAsTheyWere) {
  const QByteArray good = Exported();
  AddRecord("FQsErg", {{"PreId", 8}, {"PreDescr", "Δεύτερο"}});
  Globals->CurrentPreId = 8;
  // bad is the text of message 65141, shared by the malformed-file cases.
  const QString bad = LoadStr(65141);
  const QString dtd = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE x [<!ENTITY e \"Θ\">]><Tavrimeko32Export/>";
  // Appending X to an element's opening and closing tags hides that element from the import.
  auto without = [](QByteArray b, const QByteArray& element) {
    return b.replace(element + " ", element + "X ").replace("</" + element + ">", "</" + element + "X>");
  };
  struct Case {
    const char* Name;
    std::function<QByteArray(QByteArray)> Make;
    QString Message;
  };
  const QList<Case> cases = {
      {"odd hex", [](QByteArray b) { return b.replace("prntitle=\"D4C9", "prntitle=\"D4C"); }, bad},
      {"bad hex digit", [](QByteArray b) { return b.replace("keimtext=\"C3DDF6F5F1E1\"", "keimtext=\"C3DDF6F5F1EG\""); },
       bad},
      {"no sheet", [&](QByteArray b) { return without(b, "fdrqusuROW"); }, bad},
      {"two sheets",
       [](QByteArray b) {
         // 13 is the length of "</fdrqusuROW>". The sheet element is copied and inserted right
         // after itself.
         const qsizetype from = b.indexOf("<fdrqusuROW "), to = b.indexOf("</fdrqusuROW>") + 13;
         return b.insert(to, b.mid(from, to - from));
       },
       bad},
      {"two works",
       [](QByteArray b) {
         // 12 is the length of "</fqsergROW>", and the work element is copied the same way.
         const qsizetype from = b.indexOf("<fqsergROW "), to = b.indexOf("</fqsergROW>") + 12;
         return b.insert(to, b.mid(from, to - from));
       },
       bad},
      {"no work and no sheet", [&](QByteArray b) { return without(without(b, "fdrqusuROW"), "fqsergROW"); },
       Format(LoadStr(65137), {0})},
      {"document type", [&](QByteArray) { return dtd.toUtf8(); }, "<XML>"},
      {"not XML", [](QByteArray b) { return b.left(b.size() / 2); }, "<XML>"},
      {"a count that is no number", [](QByteArray b) { return b.replace("count=\"4\"", "count=\"4x\""); }, "<convert>"},
      {"a description too long",
       [](QByteArray b) { return b.replace("description=\"κείμενο\"", "description=\"" + QByteArray(81, 'x') + "\""); },
       "Το κείμενο του πεδίου \"Description\" έχει περισσότερους από 80 χαρακτήρες"},
      {"a row pointing at a drawing the file lacks",
       [](QByteArray b) {
         // Row 4 is pointed at drawing 99, which the file does not hold.
         return b.replace("drawingid=\"5\" type=\"1\" thickness=\"8\"", "drawingid=\"99\" type=\"1\" thickness=\"8\"");
       },
       Format(LoadStr(65172), {99})},
      {"a bad drawing", [](QByteArray b) { return b.replace("object TTangentArc", "object TBomb"); }, "<drawing>"},
      {"a bad stream", [](QByteArray b) { return b.replace("attrname=&#34;Fld001&#34;", "attrname=&#34;Bad&#34;"); },
       "<stream>"},
      {"another work, answered no", [](QByteArray b) { return b; }, "<abort>"},
  };
  // The snapshot is taken once. Every case must leave the data files byte-equal to it, so a
  // leftover change would fail later cases too.
  const QMap<QString, QByteArray> before = DataFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only the last case answers no to the other-work question, which ends the import with EAbort.
    Answer = c.Message != "<abort>";
    const QString file = WriteFile(c.Make(good));
    QString message = "<no error>";
    try {
      Streamer()->ImportQs(file, "Θ2");
    } catch (const EAbort&) {
      message = "<abort>";
    } catch (const EXmlError& e) {
      // For the DOCTYPE case, the only EXmlError that counts is one whose message mentions
      // DOCTYPE. Any other is shown as its own message.
      message = c.Name == QLatin1String("document type") && !e.Message().contains("DOCTYPE") ? e.Message() : "<XML>";
    } catch (const ERowVariablesError&) {
      message = "<stream>";
    } catch (const EConvertError& e) {
      // A convert error is folded into "<convert>" only for the case that expects it. Elsewhere
      // its own message shows.
      message = c.Message == "<convert>" ? "<convert>" : e.Message();
    } catch (const Exception& e) {
      // Any other exception counts as "<drawing>" for the bad-drawing case, unless it carries the
      // malformed-file message.
      message = c.Message == "<drawing>" && e.Message() != bad ? "<drawing>" : e.Message();
    }
    EXPECT_EQ(message, c.Message);
    EXPECT_TRUE(DataFiles() == before) << "the data files changed";
  }
}

TEST_F(ExchangeTest, AFileOfAnotherSourceAsksWhichProgramItCameFrom) {
  const QString file = WriteFile(Exported());
  // The sibling files and project source 1 make a sibling's works current. Importing an own work's
  // file then asks which program it came from.
  CreateSiblingFiles(*Db(), 1);
  Globals->SetProjectSource(1);
  Globals->CurrentPreId = 70;
  const int qsId = Streamer()->ImportQs(file, "Θ2");
  EXPECT_EQ(Questions, QStringList({Format(LoadStr(65142), {"Pimbolet ή Tavrimeko32"})}));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "ErgaKind"), QVariant(1));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "PreId"), QVariant(70));
  // No texts are added for a sibling's work, so only the fixture's two remain.
  EXPECT_EQ(Count("fqstext"), 2) << "no texts for a sibling's work";

  // Written while a sibling's works are current, the file has no work and asks nothing.
  Questions.clear();
  const QByteArray sibling = Exported();
  // Exported while the sibling source is current, the file has no work element.
  EXPECT_FALSE(sibling.contains("fqsergROW"));
  Globals->SetProjectSource(0);
  Globals->CurrentPreId = kWork;
  Streamer()->ImportQs(WriteFile(sibling), "Θ3");
  EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(ExchangeTest, EmptySheetsFilesAndOldEncodings) {
  AddRecord("FDrQuSu", {{"QsId", 30}, {"ErgaKind", 0}, {"PreId", kWork}, {"Code", "Κ"}, {"IsAnal", true}});
  Streamer()->ExportQs(30, ExportPath());
  QFile f(ExportPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  // A sheet without rows still writes empty drawing and type sections, followed by the sheet
  // element.
  EXPECT_TRUE(written.contains("<fdrawingROWDATA></fdrawingROWDATA><fdrtypeROWDATA></fdrtypeROWDATA>"
                               "<fdrqusuROWDATA><fdrqusuROW qsid=\"30\""));
  EXPECT_TRUE(written.endsWith("</fdrqusuROW></fdrqusuROWDATA></Tavrimeko32Export>\r\n"));

  // An empty file imports nothing and returns -1. Only sheets 9 and 30 remain.
  EXPECT_EQ(Streamer()->ImportQs(WriteFile({}), "Χ"), -1);
  EXPECT_EQ(Count("FDrQuSu"), 2);

  // A file of the old program: declared iso-8859-7, in code page 1253.
  QString old = QString::fromUtf8(written);
  old.replace("encoding=\"UTF-8\"", "encoding=\"iso-8859-7\"");
  // The text is declared iso-8859-7 and stored in code page 1253. The code Ά must still arrive
  // intact.
  const int qsId = Streamer()->ImportQs(WriteFile(ToCodePage1253(old)), "Ά");
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "Code"), QVariant("Ά"));
  EXPECT_TRUE(Field("FDrQuSu", {qsId}, "Descr").isNull());
}

TEST_F(ExchangeTest, AnExportThatFailsLeavesTheOldFile) {
  // An existing file that a failed export must leave in place.
  WriteFile("old", "sheet.xml");
  AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 15}, {"Id", 5}, {"DrawingId", 66}});
  // Row 15 points at missing drawing 66, so the export fails with 65172 naming 66.
  EXPECT_EQ(MessageOf([&] { Streamer()->ExportQs(kSheet, ExportPath()); }), Format(LoadStr(65172), {66}));
  QFile f(ExportPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  // No other file starting with "sheet" is left in the folder.
  EXPECT_EQ(QDir(Program.path()).entryList({"sheet*"}, QDir::Files), QStringList({"sheet.xml"})) << "no file left behind";
  // A sheet key that does not exist ends the export with EAbort.
  EXPECT_THROW(Streamer()->ExportQs(404, ExportPath()), EAbort);
}

TEST_F(ExchangeTest, AnOperationLeavesNoRangeForTheNextOneEvenWhenItFails) {
  // The works window keeps one module for all it does.
  Streamer()->CopyQs(kSheet);
  auto* dm = Streamer();
  AddRecord("FDrQuSuAna", {{"QsId", kSheet}, {"AnalId", 15}, {"Id", 5}, {"DrawingId", 66}});
  EXPECT_EQ(MessageOf([&] { dm->ExportQs(kSheet, ExportPath()); }), Format(LoadStr(65172), {66}));
  AddRecord("FQsErg", {{"PreId", 8}, {"PreDescr", "Δεύτερο"}});
  AddRecord("fqstext", {{"PreId", 8}, {"KeimCode", "ΕΡΓΟ"}, {"KeimText", "Σχολείο"}});
  Globals->CurrentPreId = 8;
  // The same module that failed the export still pastes all four rows into work 8.
  const int pasted = dm->PasteQs("Π1", "Επικολλημένη");
  EXPECT_EQ(Field("FDrQuSu", {pasted}, "Code"), QVariant("Π1"));
  EXPECT_EQ(SheetColumn(pasted, "Description").size(), 4);

  // An export that runs through, and a file of the first work into the second.
  {
    auto t = Table("FDrQuSuAna");
    ASSERT_TRUE(t->FindKey({kSheet, 15}));
    t->Delete();
  }
  dm->ExportQs(kSheet, ExportPath());
  Answer = true;
  // The file's work is 3 while work 8 is current, so the question is asked and Answer true lets
  // the import go on.
  const int imported = dm->ImportQs(ExportPath(), "Ν1");
  EXPECT_EQ(Field("FDrQuSu", {imported}, "Code"), QVariant("Ν1"));
  EXPECT_EQ(Field("FDrQuSu", {imported}, "PreId"), QVariant(8));
  EXPECT_EQ(Field("fqstext", {8, "ΕΡΓΟ"}, "KeimText"), QVariant("Σχολείο")) << "the work's own text kept";
  EXPECT_EQ(Field("fqstext", {8, "ΚΥΡΙΟΣ"}, "KeimText"), QVariant("Δήμος\r\nΆργους")) << "the one it lacked added";
}

TEST_F(ExchangeTest, ACopiedSheetOutlivesTheWindowAndPastesIntoAnyWork) {
  auto* first = Streamer();
  EXPECT_FALSE(first->HasClipboard());
  // With nothing copied, PasteQs returns 0.
  EXPECT_EQ(first->PasteQs("Χ", "Ψ"), 0);
  first->CopyQs(kSheet);
  EXPECT_TRUE(first->HasClipboard());
  EXPECT_TRUE(Globals->QsClipboard.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tavrimeko32Export "));
  EXPECT_FALSE(Globals->QsClipboard.contains("fdrawingROWDATA")) << "the sheet and its rows only";
  // The clipboard lives in Globals, so freeing the module that copied leaves it for the next
  // module.
  FreeModule(first);

  auto* second = Streamer();
  ASSERT_TRUE(second->HasClipboard());
  QString code, descr;
  ASSERT_TRUE(second->GetClipboardInfo(code, descr));
  EXPECT_EQ(code, "Θ1");
  EXPECT_EQ(descr, "Θεμέλια 'Α' <1>");
  AddRecord("FQsErg", {{"PreId", 8}, {"PreDescr", "Δεύτερο"}});
  Globals->CurrentPreId = 8;
  const int qsId = second->PasteQs("Π1", "Επικολλημένη");
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "Code"), QVariant("Π1"));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "Descr"), QVariant("Επικολλημένη"));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "PreId"), QVariant(8));
  EXPECT_EQ(Field("FDrQuSu", {qsId}, "ErgaKind"), QVariant(0));
  EXPECT_EQ(Rows(qsId), Rows(kSheet));
  // The counter stood at 14, so each pasted row gets a new AnalId above it.
  for (const QVariant& analId : SheetColumn(qsId, "AnalId")) EXPECT_GT(analId.toInt(), 14) << "new AnalIds";
  EXPECT_EQ(SheetColumn(qsId, "TotalWeight"), SheetColumn(kSheet, "TotalWeight"));
  // Pasting into another work asks nothing, unlike an import.
  EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(ExchangeTest, ALongDescriptionTravelsWhole) {
  // 79 characters plus an apostrophe make 80, the most allowed (81 is refused). The apostrophe
  // gets escaped in the file.
  const QString longText = QString(79, QChar(u'Ω')) + "'";
  {
    auto t = Table("FDrQuSuAna");
    ASSERT_TRUE(t->FindKey({kSheet, 13}));
    t->Edit();
    t->FieldByName("Description")->SetAsString(longText);
    t->Post();
  }
  const int imported = Streamer()->ImportQs(WriteFile(Exported()), "Θ2");
  EXPECT_EQ(Rows(imported).value(2), "3::::" + longText);
  auto* dm = Streamer();
  dm->CopyQs(kSheet);
  const int pasted = dm->PasteQs("Θ3", "Π");
  EXPECT_EQ(Rows(pasted).value(2), "3::::" + longText);
}

}  // namespace
