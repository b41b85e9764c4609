// The drawing document: a golden document written byte for byte and read
// back, the header rules, the document errors with their positions, and
// documents as they come from other places.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>

#include "drawing/drawingsurfacecontroller.h"
#include "drawingfixture.h"
#include "platform/core/codepages.h"
#include "platform/classes/componentstream.h"
#include "platform/core/numtext.h"
#include "platform/xml/xmldocument.h"
#include "tests/common/testsupport.h"

using namespace drawingtest;

namespace {

// A controller whose clock stands still.
class TFixedClockController : public TSimpleDrawingSurfaceController {
 public:
  using TSimpleDrawingSurfaceController::TSimpleDrawingSurfaceController;
  // The time the controller stamps into the header on save. Tests set it to choose the creation or
  // modification date that is written.
  QDateTime Now = QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9));

 protected:
  // With the clock fixed, the header dates are the same on every run, so documents can be compared
  // byte for byte.
  QDateTime CurrentDateTime() const override { return Now; }
};

// If the file does not open, the failure is recorded and readAll gives empty bytes, so the test
// goes on and fails on content.
QByteArray ReadData(const QString& name) {
  QFile f(testsupport::DataPath(QStringLiteral("drawing/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// A long caption with three @ markers, so the golden document holds a label text of some length.
const QString kLongCaption = QStringLiteral("Μήκος κάτω πλευράς @μ, πλάτος @π και ύψος @υ του τμήματος, σε εκατοστά");

// The drawing of the golden document.
void BuildGoldenDrawing(TDrawingSurface& s, TDrawingSurfaceController& c) {
  // The object name is written into the document's "object DrawingSurface:" line, so a surface
  // read back must carry the same name for a byte-for-byte match.
  s.setObjectName(QStringLiteral("DrawingSurface"));
  s.SetFormula(QStringLiteral("a+b+(c<50)*c"));
  TLineDraw* a = AddLine(s, ldHorizontal, {100, 60, 121, 13});
  a->SetLabelCaption(QString::fromUtf8("L'1 Ά=@μ"));
  a->SetLabelLeft(135);
  a->SetLabelTop(40);
  TAngleLineDraw* b = AddAngleLine(s, 22.5, 70, {0, 0}, true);
  b->SetLabelCaption(kLongCaption);
  TTangentArc* arc = AddArc(s, 20, -90, {0, 0}, true);
  arc->SetLabelVisible(false);
  arc->SetOptional(true);
  // The quote, ampersand and angle brackets must be escaped in the header attribute. The
  // description's CR LF and tab must survive, while the control character \x01 is not expected
  // back after reading.
  c.Params()->SetDrawingName(QString::fromUtf8("Σχέδιο \"Α\" & <Β>"));
  c.Params()->SetDescription(QString::fromUtf8("πρώτη\r\nδεύτερη\tτρίτη\x01"));
}

TEST(DrawingDocument, GoldenDocumentByteForByte) {
  TDrawingSurface s;
  TFixedClockController c(&s);
  BuildGoldenDrawing(s, c);
  QString doc;
  c.SaveToStream(doc, true);
  const QByteArray golden = ReadData(QStringLiteral("golden.xml"));
  // Compared as code page 1253 bytes, in both directions, against the golden file.
  EXPECT_EQ(ToCodePage1253(doc), golden);
  EXPECT_EQ(FromCodePage1253(golden), doc);
  EXPECT_FALSE(c.IsModified());

  // Read back (as the bytes of the field, declared iso-8859-7) and written again.
  TDrawingSurface s2;
  s2.setObjectName(QStringLiteral("DrawingSurface"));
  TFixedClockController c2(&s2);
  // The file's bytes are loaded as they are, so the header's encoding declaration is put to the
  // test.
  c2.LoadFromStream(golden);
  EXPECT_EQ(c2.Params()->DrawingName(), QString::fromUtf8("Σχέδιο \"Α\" & <Β>"));
  EXPECT_EQ(c2.Params()->Description(), QString::fromUtf8("πρώτη\r\nδεύτερη\tτρίτη"));
  EXPECT_EQ(c2.Params()->CreationDate(), c.Now);
  // It was saved as a new document, so no modification date was written.
  EXPECT_FALSE(c2.Params()->ModificationDate().isValid());
  EXPECT_EQ(s2.Formula(), s.Formula());
  const auto objects = s2.DrawingObjects();
  ASSERT_EQ(objects.size(), 3);
  EXPECT_EQ(objects[0]->LabelCaption(), QString::fromUtf8("L'1 Ά=@μ"));
  EXPECT_EQ(objects[1]->LabelCaption(), kLongCaption);
  // The arc is the third segment but sits at child 4, after the first two segments and their
  // labels. Its label, though hidden, comes right after it at 5.
  EXPECT_EQ(s2.IndexOfChild(objects[2]), 4);
  EXPECT_EQ(s2.IndexOfChild(objects[2]->Label()), 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i]->BoundsRect(), s.DrawingObjects()[i]->BoundsRect()) << i;
    EXPECT_EQ(objects[i]->LabelName(), s.DrawingObjects()[i]->LabelName()) << i;
    EXPECT_EQ(objects[i]->Label()->BoundsRect().Left, s.DrawingObjects()[i]->LabelLeft()) << i;
    EXPECT_EQ(objects[i]->Label()->BoundsRect().Top, s.DrawingObjects()[i]->LabelTop()) << i;
  }
  EXPECT_FALSE(c2.IsModified());
  QString again;
  // Saved as new again, so the header matches the golden file exactly.
  c2.SaveToStream(again, true);
  EXPECT_EQ(ToCodePage1253(again), golden);

}

// "]]>" may not stand in XML character data: a caption or formula holding
// it must still give a document that reads back.
TEST(DrawingDocument, TextsThatEndCharacterDataReadBack) {
  TDrawingSurface s;
  TFixedClockController c(&s);
  s.SetFormula(QStringLiteral("a]]>b"));
  AddLine(s, ldHorizontal, {10, 10, 50, 13})->SetLabelCaption(QStringLiteral("x]]>y ]]]>> @μ"));
  QString doc;
  c.SaveToStream(doc, true);
  // Only the ">" that ends a "]]>" is escaped. In "]]]>>" the first ">" follows "]]" and becomes
  // "&gt;", while the second ">" does not and stays.
  EXPECT_TRUE(doc.contains(QStringLiteral("LabelCaption = 'x]]&gt;y ]]]&gt;> @μ'"))) << doc.toStdString();
  TDrawingSurface s2;
  TFixedClockController c2(&s2);
  c2.LoadFromStream(doc);
  EXPECT_EQ(s2.Formula(), QStringLiteral("a]]>b"));
  ASSERT_EQ(s2.DrawingObjects().size(), 1);
  EXPECT_EQ(s2.FirstDrawingObject()->LabelCaption(), QStringLiteral("x]]>y ]]]>> @μ"));
  QString again;
  c2.SaveToStream(again, true);
  // The document read back and written again equals the first text, so the escaping reads back to
  // the same characters.
  EXPECT_EQ(again, doc);
}

// A controller never owns its surface and may outlive it: it then has no
// drawing to give or take, and says so instead of touching freed memory.
TEST(DrawingDocument, ControllerOutlivingItsSurface) {
  auto s = std::make_unique<TDrawingSurface>();
  TFixedClockController c(s.get());
  BuildGoldenDrawing(*s, c);
  QString doc;
  c.SaveToStream(doc, true);
  // Once the surface is gone, the controller reports no surface. Its header has no surface text,
  // and asking whether it is modified does not throw. Saving and loading throw EInvalidOperation,
  // and a failed save leaves the output string empty. NewDocument still works and resets the name
  // to the default.
  s.reset();
  EXPECT_EQ(c.Surface(), nullptr);
  EXPECT_TRUE(c.Params()->GetSurfaceText().isEmpty());
  EXPECT_NO_THROW(c.IsModified());
  QString again;
  EXPECT_THROW(c.SaveToStream(again, false), EInvalidOperation);
  EXPECT_TRUE(again.isEmpty());
  EXPECT_THROW(c.LoadFromStream(doc), EInvalidOperation);
  c.NewDocument();
  EXPECT_EQ(c.Params()->DrawingName(), QStringLiteral("Ατιτλο"));
}

TEST(DrawingDocument, HeaderLineHoldsWhatIsSet) {
  TDrawingSurface s;
  TFixedClockController c(&s);
  AddLine(s, ldVertical, {10, 10, 13, 50});
  QString doc;
  c.SaveToStream(doc, true);
  const QStringList lines = doc.split(QStringLiteral("\r\n"));
  // A new document with an empty description leaves that attribute out and writes the default
  // name.
  EXPECT_EQ(lines[2], QString::fromUtf8(" <Params DrawingName=\"Ατιτλο\" CreationDate=\"5/3/2007 14:7:9\" />"));
  c.Now = QDateTime(QDate(2024, 12, 15), QTime(9, 0, 5));
  // Saving as not new adds a ModificationDate from Now and keeps the creation date. Dates are
  // day/month/year hour:minute:second, without leading zeros.
  c.SaveToStream(doc, false);
  EXPECT_EQ(doc.split(QStringLiteral("\r\n"))[2],
            QString::fromUtf8(" <Params DrawingName=\"Ατιτλο\" CreationDate=\"5/3/2007 14:7:9\" "
                              "ModificationDate=\"15/12/2024 9:0:5\" />"));
  c.Params()->SetDrawingName(QString());
  c.Params()->SetCreationDate(QDateTime());
  c.Params()->SetModificationDate(QDateTime());
  c.SaveToStream(doc, false);
  // With the name and both dates cleared, only the modification date that this save stamps is
  // left.
  EXPECT_EQ(doc.split(QStringLiteral("\r\n"))[2], QStringLiteral(" <Params ModificationDate=\"15/12/2024 9:0:5\" />"));
}

TEST(DrawingDocument, ModifiedAfterAMoveOrAHeaderChange) {
  TDrawingSurface s;
  TFixedClockController c(&s);
  BuildGoldenDrawing(s, c);
  // NewDocument clears the modified flag and the target, and resets the drawing name to the
  // default.
  c.NewDocument();
  EXPECT_FALSE(c.IsModified());
  EXPECT_FALSE(c.HasTarget());
  EXPECT_EQ(c.Params()->DrawingName(), QStringLiteral("Ατιτλο"));
  c.LoadFromStream(ReadData(QStringLiteral("golden.xml")));
  EXPECT_FALSE(c.IsModified());
  TCustomDrawingObject* first = s.FirstDrawingObject();
  // Moving a segment by one pixel marks the document modified, and saving clears the mark. A
  // header change marks it again.
  first->SetBounds(first->Left() + 1, first->Top(), first->Width(), first->Height());
  EXPECT_TRUE(c.IsModified());
  QString doc;
  c.SaveToStream(doc, false);
  EXPECT_FALSE(c.IsModified());
  c.Params()->SetHeaderChanged(true);
  EXPECT_TRUE(c.IsModified());
}

// Loading resets the header and formula first. The golden name, the description, the dates, the
// user id 7, the header-changed flag and the old formula do not survive. Only what the new
// document holds is kept, here UserId 12, and the name falls back to the default.
TEST(DrawingDocument, ReadingStartsFromAnEmptyHeaderAndFormula) {
  TDrawingSurface s;
  TFixedClockController c(&s);
  c.LoadFromStream(ReadData(QStringLiteral("golden.xml")));
  c.Params()->SetUserId(7);
  c.Params()->SetHeaderChanged(true);
  c.LoadFromStream(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?>\r\n<DrawingSurfaceDocument Version=\"0.01\">\r\n"
      " <Params UserId=\"12\" />\r\n <DrawingSurfaceDesignTime>\r\nobject DrawingSurface: TDrawingSurface\r\n"
      "end\r\n </DrawingSurfaceDesignTime>\r\n</DrawingSurfaceDocument>\r\n"));
  EXPECT_EQ(c.Params()->DrawingName(), QStringLiteral("Ατιτλο"));
  EXPECT_TRUE(c.Params()->Description().isEmpty());
  EXPECT_FALSE(c.Params()->CreationDate().isValid());
  EXPECT_EQ(c.Params()->UserId(), 12);
  EXPECT_FALSE(c.Params()->HeaderChanged());
  EXPECT_TRUE(s.IsDrawingEmpty());
  EXPECT_TRUE(s.Formula().isEmpty());
}

// A minimal document with the given root name, declared iso-8859-7. There is no line break between
// the root tag and its children, so readers cannot rely on one.
QString Document(const QString& root, const QString& children) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?>\r\n<%1 Version=\"0.01\">%2</%1>\r\n")
      .arg(root, children);
}

const QString kParams = QStringLiteral(" <Params DrawingName=\"x\" CreationDate=\"1/2/2003 4:5:6\" />");
// One horizontal line at left 10, top 20, 30 wide and 13 high, with its label at (12, 20) and the
// formula a*2.
const QString kBody = QStringLiteral(
    " <DrawingSurfaceDesignTime>\r\nobject DrawingSurface: TDrawingSurface\r\n  Formula = 'a*2'\r\n"
    "  object TLineDraw\r\n    Left = 10\r\n    Top = 20\r\n    Width = 30\r\n    Height = 13\r\n"
    "    LineDirection = ldHorizontal\r\n    DrawBack = False\r\n    LabelName = 'a'\r\n    LabelLeft = 12\r\n"
    "    LabelTop = 20\r\n    Optional = False\r\n  end\r\nend\r\n </DrawingSurfaceDesignTime>");

// Each malformed document must fail with the invalid-drawing-file message carrying the position
// listed beside it. The comment-first case also lacks the XML declaration.
TEST(DrawingDocument, ShapeErrorsHaveTheirPositions) {
  const struct {
    QString text;
    int position;
  } cases[] = {
      {QString(), 1},
      {QStringLiteral(" \r\n"), 1},
      {Document(QStringLiteral("DrawingDocument"), kParams + kBody), 2},
      {QStringLiteral("<!-- c --><DrawingSurfaceDocument>") + kParams + kBody +
           QStringLiteral("</DrawingSurfaceDocument>"),
       2},
      {Document(QStringLiteral("DrawingSurfaceDocument"), QStringLiteral(" text only ")), 3},
      {Document(QStringLiteral("DrawingSurfaceDocument"), kParams), 4},
      {Document(QStringLiteral("DrawingSurfaceDocument"), kParams + QString(kBody).replace("TLineDraw", "TBox")), 4},
      {Document(QStringLiteral("DrawingSurfaceDocument"), QString(kBody).replace("TLineDraw", "TAngleStaticText") + kParams), 3},
      {Document(QStringLiteral("DrawingSurfaceDocument"), kParams + QString(kBody).replace("Optional", "Colour")), 4},
      {Document(QStringLiteral("DrawingSurfaceDocument"),
                kParams + QString(kBody).replace("  end\r\nend", "  object TLineDraw\r\n  end\r\n  end\r\nend")),
       4},
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    TSimpleDrawingSurfaceController controller(&s);
    // One line is added before loading, so the check below can tell that a refused document left
    // the drawing untouched.
    AddLine(s, ldHorizontal, {0, 0, 10, 13});
    try {
      controller.LoadFromStream(c.text);
      ADD_FAILURE() << "accepted: " << c.text.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Ακυρο αρχείο σχεδίου (Θέση %1)").arg(c.position)) << c.text.toStdString();
    }
    // A document refused for its shape or classes leaves the drawing as it was.
    EXPECT_EQ(s.DrawingObjects().size(), 1) << c.text.toStdString();
  }
}

// Errors other than the document's shape keep their own types: broken XML gives EXmlError, the day
// 31 of month 2 gives EConvertError, and text where a number belongs gives EReadError. A property
// without "=" gives EParserError, and a second segment with label name 'a' gives EComponentError.
TEST(DrawingDocument, OtherReadingErrorsPassThrough) {
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  EXPECT_THROW(c.LoadFromStream(QStringLiteral("<DrawingSurfaceDocument><Params>")), EXmlError);
  EXPECT_THROW(c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"),
                                         QString(kParams).replace("1/2/2003", "31/2/2003") + kBody)),
               EConvertError);
  EXPECT_THROW(c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"),
                                         kParams + QString(kBody).replace("Height = 13", "Height = 'x'"))),
               EReadError);
  EXPECT_THROW(c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"),
                                         kParams + QString(kBody).replace("Height = 13", "Height 13"))),
               EParserError);
  // Two segments named alike: the second cannot take the name.
  const QString twice = QString(kBody).replace("  end\r\nend", "  end\r\n  object TLineDraw\r\n    LabelName = 'a'\r\n  end\r\nend");
  EXPECT_THROW(c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"), kParams + twice)), EComponentError);
}

// Each form must give the same header, formula and single line. The bounds are left 10 + width 30
// = 40 and top 20 + height 13 = 33, with the label at (12, 20).
TEST(DrawingDocument, ReadsTheFormsOtherPlacesGive) {
  const QString plain = Document(QStringLiteral("DrawingSurfaceDocument"), kParams + kBody);
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"as written", plain},
      {"root name in other letter case", Document(QStringLiteral("drawingsurfacedocument"), kParams + kBody)},
      {"elements in the other order", Document(QStringLiteral("DrawingSurfaceDocument"), kBody + kParams)},
      {"element names in other case",
       Document(QStringLiteral("DrawingSurfaceDocument"),
                QString(kParams).replace("Params", "PARAMS") +
                    QString(kBody).replace("DrawingSurfaceDesignTime", "drawingsurfacedesigntime"))},
      {"line breaks turned into blanks", QString(plain).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                             .replace(QLatin1Char('\n'), QLatin1Char(' '))},
      {"line breaks doubled", QString(plain).replace(QStringLiteral("\r\n"), QStringLiteral("\r\n\r\n"))},
      {"further elements", Document(QStringLiteral("DrawingSurfaceDocument"),
                                    kParams + kBody + QStringLiteral("<Other/>"))},
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    TSimpleDrawingSurfaceController controller(&s);
    controller.LoadFromStream(c.text);
    EXPECT_EQ(controller.Params()->DrawingName(), QStringLiteral("x")) << c.what;
    EXPECT_EQ(controller.Params()->CreationDate(), QDateTime(QDate(2003, 2, 1), QTime(4, 5, 6))) << c.what;
    EXPECT_EQ(s.Formula(), QStringLiteral("a*2")) << c.what;
    ASSERT_EQ(s.DrawingObjects().size(), 1) << c.what;
    auto* line = qobject_cast<TLineDraw*>(s.FirstDrawingObject());
    ASSERT_NE(line, nullptr) << c.what;
    EXPECT_EQ(line->LineDirection(), ldHorizontal);
    EXPECT_EQ(line->BoundsRect(), (TRect{10, 20, 40, 33})) << c.what;
    EXPECT_EQ(QPoint(line->Label()->Left(), line->Label()->Top()), QPoint(12, 20)) << c.what;
  }
}

// Out-of-range sizes are clamped to ±10000. A left of -99999999999 becomes -10000, a width of
// 2147483647 becomes 10000, and a label left of -1000000 becomes -10000. An angle line with length
// 1E300 stays within 10000, and an arc of radius 2000000000 gets width 10000.
TEST(DrawingDocument, ImportedSizesAreKeptSane) {
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"),
                            kParams + QString(kBody)
                                          .replace("Left = 10", "Left = -99999999999")
                                          .replace("Width = 30", "Width = 2147483647")
                                          .replace("LabelLeft = 12", "LabelLeft = -1000000")));
  const TCustomDrawingObject* line = s.FirstDrawingObject();
  EXPECT_EQ(line->Left(), -10000);
  EXPECT_EQ(line->Width(), 10000);
  EXPECT_EQ(line->LabelLeft(), -10000);

  const QString angle = QStringLiteral(
      " <DrawingSurfaceDesignTime>object DrawingSurface: TDrawingSurface object TAngleLineDraw "
      "AngleUnits = auDegrees Angle = 1E300 Length = 1E300 LabelVisible = False end object TTangentArc "
      "Radius = 2000000000 CentralAngle = 45 DrawBack = False LabelVisible = False end end "
      "</DrawingSurfaceDesignTime>");
  c.LoadFromStream(Document(QStringLiteral("DrawingSurfaceDocument"), kParams + angle));
  const auto objects = s.DrawingObjects();
  ASSERT_EQ(objects.size(), 2);
  EXPECT_LE(objects[0]->Width(), 10000);
  EXPECT_LE(objects[0]->Height(), 10000);
  EXPECT_EQ(objects[1]->Width(), 10000);
}

TEST(DrawingDocument, BytesDeclaredGreekAreCodePage1253) {
  // "Ά" is 0xA2 in code page 1253 and 0xB6 in ISO-8859-7.
  const QByteArray bytes = ToCodePage1253(Document(QStringLiteral("DrawingSurfaceDocument"),
                                                   QString(kParams).replace("\"x\"", QString::fromUtf8("\"Άλφα\"")) +
                                                       QString(kBody).replace("'a*2'", QString::fromUtf8("'Ά'"))));
  // The bytes must really hold the code page 1253 value, so that reading them as ISO-8859-7, as
  // declared, would give another letter.
  ASSERT_TRUE(bytes.contains('\xA2'));
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  c.LoadFromStream(bytes);
  EXPECT_EQ(c.Params()->DrawingName(), QString::fromUtf8("Άλφα"));
  EXPECT_EQ(s.Formula(), QString::fromUtf8("Ά"));
}

// A drawing read and saved again without a change gives the same text: the
// stored drawings, and angle lines whose direction lies exactly on a
// quarter turn (which the 15 digits of the stored angle miss by a hair).

// Saves the drawing, reads the document into a new surface and saves that
// again; both documents are returned.
std::pair<QString, QString> SaveReadSave(TDrawingSurface& s) {
  // Both saves are not new and share the fixed clock, so their modification dates match.
  TFixedClockController c(&s);
  QString first;
  c.SaveToStream(first, false);
  TDrawingSurface s2;
  // The object name is copied so the "object" line of the second document matches the first.
  s2.setObjectName(s.objectName());
  TFixedClockController c2(&s2);
  c2.LoadFromStream(first);
  EXPECT_FALSE(c2.IsModified());
  QString second;
  c2.SaveToStream(second, false);
  return {first, second};
}

// Each case saves a horizontal line, an angle line shifted to its sibling and a vertical line,
// reads them back, and saves again, expecting the same text. The last two cases are near a quarter
// turn but not on one: pi/4, and pi/2 cut to 14 digits.
TEST(DrawingRoundTrip, AngleLinesOnAQuarterTurn) {
  const double pi = M_PI;
  const struct {
    TAngleUnits units;
    double angle;
  } cases[] = {
      {auRadians, pi / 2},      {auRadians, -pi / 2},     {auRadians, pi},          {auRadians, 0},
      {auRadians, 3 * pi / 2},  {auRadians, -pi},         {auRadians, 5 * pi / 2},  {auRadians, -3 * pi / 2},
      {auRadians, 2 * pi},      {auRadians, 7 * pi / 2},  {auRadians, 201 * pi / 2}, {auDegrees, 90},
      {auDegrees, -90},         {auDegrees, 270},         {auRadians, pi / 4},      {auRadians, 1.5707963267949},
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    s.setObjectName(QStringLiteral("DrawingSurface"));
    AddLine(s, ldHorizontal, {100, 94, 100, 13});
    auto* l = new TAngleLineDraw(&s);
    l->SetAngleUnits(c.units);
    l->SetAngle(c.angle);
    l->SetLength(70);
    l->SetParent(&s);
    l->SetShiftToSibling(true);
    AddLine(s, ldVertical, {0, 0, 13, 40}, true);
    const auto [first, second] = SaveReadSave(s);
    EXPECT_EQ(second.toStdString(), first.toStdString()) << c.units << " " << c.angle;
  }
}

// A quarter turn in radians points as the same quarter turn in degrees, in
// memory and once read back.
TEST(DrawingRoundTrip, QuarterTurnsPointAlikeInBothUnits) {
  for (int quarter = -5; quarter <= 9; ++quarter) {
    TDrawingSurface s;
    TAngleLineDraw* deg = AddAngleLine(s, 90.0 * quarter, 70, {200, 200});
    TAngleLineDraw* rad = AddAngleLine(s, 0, 70, {200, 200});
    rad->SetAngleUnits(auRadians);
    rad->SetAngle(quarter * M_PI / 2);
    EXPECT_EQ(rad->GetStartPoint(), deg->GetStartPoint()) << quarter;
    EXPECT_EQ(rad->GetEndPoint(), deg->GetEndPoint()) << quarter;
    // As the stored text gives it back.
    rad->SetAngle(FloatToStr(quarter * M_PI / 2, TFormatSettings::Invariant()).toDouble());
    EXPECT_EQ(rad->GetStartPoint(), deg->GetStartPoint()) << quarter;
    EXPECT_EQ(rad->GetEndPoint(), deg->GetEndPoint()) << quarter;
  }
}

// Every stored drawing of the test data reads and is written back byte for byte.
TEST(DrawingRoundTrip, StoredDrawingsComeBackUnchanged) {
  // Every .xml file in the drawing test data is checked. An empty folder fails rather than passing
  // with nothing read.
  const QDir dir(testsupport::DataPath(QStringLiteral("drawing")));
  const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    TDrawingSurface s;
    s.setObjectName(QStringLiteral("DrawingSurface"));
    TFixedClockController c(&s);
    c.LoadFromStream(bytes);
    // Saving stamps a date: the one the document has already.
    const bool isNew = !c.Params()->ModificationDate().isValid();
    c.Now = isNew ? c.Params()->CreationDate() : c.Params()->ModificationDate();
    QString doc;
    // A document without a modification date is saved as new, so none is added.
    c.SaveToStream(doc, isNew);
    EXPECT_EQ(ToCodePage1253(doc).toStdString(), bytes.toStdString()) << name.toStdString();
  }
}

}  // namespace
