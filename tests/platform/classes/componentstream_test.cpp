// The component text form: what the writer gives, what the reader takes
// back, and the errors of a text that is not of the form.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/classes/colors.h"
#include "platform/classes/componentstream.h"

namespace {

// The registered name list gives each enumerator its text by position, so shDark is written as
// "shDark" and shLight (index 0) matches the registered default.
enum class TShade { shLight, shDark };

// Test object for the stream: RegisterThing publishes each getter and setter pair as a property,
// and its TThing children become the nested objects of the text.
class TThing : public QObject {
  Q_OBJECT
 public:
  explicit TThing(QObject* owner) : QObject(owner) {}
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TShade Shade() const { return FShade; }
  void SetShade(TShade v) { FShade = v; }
  int Color() const { return FColor; }
  void SetColor(int v) { FColor = v; }
  int Cursor() const { return FCursor; }
  void SetCursor(int v) { FCursor = v; }
  // Only TThing children are listed, so any other QObject child of a TThing never appears in the
  // written text.
  QList<QObject*> Items() const {
    QList<QObject*> list;
    for (QObject* c : children())
      if (qobject_cast<TThing*>(c)) list.append(c);
    return list;
  }

 private:
  int FCount = 0;
  double FRatio = 0;
  QString FCaption;
  bool FFlag = false;
  TShade FShade = TShade::shLight;
  // Starts equal to the Color default registered below, so an untouched Color is left out of the
  // text; in the first test only Root and b, whose colors were changed, get a Color line.
  int FColor = clBtnFace;
  int FCursor = 0;
};

// Builds the class record the stream uses: the name written in each object header, a factory that
// makes an owned instance, the property table and the child lister; it runs in every test's SetUp.
void RegisterThing() {
  TStreamClass cls;
  cls.ClassName = QStringLiteral("TThing");
  cls.Create = [](QObject* owner) -> QObject* { return new TThing(owner); };
  // A property with a default is written only when its value differs, while Count has none and is
  // written every time, even as 0. The order here is the order of the lines in the text, and
  // Count's Range makes the reader clamp 5000 to 1000.
  cls.Properties = {
      Published(QStringLiteral("Count"), TPropType::Integer, &TThing::Count, &TThing::SetCount).Range(-1000, 1000),
      Published(QStringLiteral("Ratio"), TPropType::Float, &TThing::Ratio, &TThing::SetRatio, 0.0),
      Published(QStringLiteral("Caption"), TPropType::String, &TThing::Caption, &TThing::SetCaption, QString()),
      Published(QStringLiteral("Flag"), TPropType::Boolean, &TThing::Flag, &TThing::SetFlag, false),
      Published(QStringLiteral("Shade"), TPropType::Enumeration, &TThing::Shade, &TThing::SetShade, 0,
                {QStringLiteral("shLight"), QStringLiteral("shDark")}),
      Published(QStringLiteral("Color"), TPropType::Color, &TThing::Color, &TThing::SetColor, clBtnFace),
      Published(QStringLiteral("Cursor"), TPropType::Cursor, &TThing::Cursor, &TThing::SetCursor, 0),
  };
  // Casts without a check, so it assumes o is a TThing.
  cls.Children = [](const QObject* o) { return static_cast<const TThing*>(o)->Items(); };
  RegisterStreamClass(cls);
}

class ComponentText : public ::testing::Test {
 protected:
  void SetUp() override { RegisterThing(); }
};

TEST_F(ComponentText, WritesPropertiesByTheirStoredRules) {
  // A named object gets the header "object Root: TThing"; the unnamed children get only "object
  // TThing".
  TThing root(nullptr);
  root.setObjectName(QStringLiteral("Root"));
  root.SetColor(clWhite);
  // The expected text writes the apostrophe and CR LF as #39 and #13#10 outside the quotes, while
  // the Greek letters stay inside them.
  root.SetCaption(QString::fromUtf8("L'1 Ωμέγα\r\n"));
  auto* a = new TThing(&root);
  // π/2 is 1.570796326794896…; at 15 significant digits that is 1.57079632679490, and the trailing
  // zero is dropped.
  a->SetRatio(M_PI / 2);
  a->SetFlag(true);
  a->SetShade(TShade::shDark);
  a->SetCount(-1);
  // A cursor is written by its name, as the expected "Cursor = crHandPoint" shows.
  a->SetCursor(-21);
  auto* b = new TThing(&root);
  b->SetRatio(70);
  // A color with no name is written in decimal: 0x123456 is 1193046.
  b->SetColor(0x123456);
  // Long strings are broken into pieces of at most 64 characters joined by " +" on deeper-indented
  // lines: 63 x's plus #39 fill the first piece, and 'yyy' follows.
  b->SetCaption(QString(63, QLatin1Char('x')) + QLatin1Char('\'') + QStringLiteral("yyy"));
  auto* c = new TThing(&root);
  c->SetRatio(1e-7);
  // 130 characters split as 64 + 64 + 2.
  c->SetCaption(QString(130, QLatin1Char('z')));
  EXPECT_EQ(WriteComponentText(&root),
            QString::fromUtf8("object Root: TThing\r\n"
                              "  Count = 0\r\n"
                              "  Caption = 'L'#39'1 Ωμέγα'#13#10\r\n"
                              "  Color = clWhite\r\n"
                              "  object TThing\r\n"
                              "    Count = -1\r\n"
                              "    Ratio = 1.5707963267949\r\n"
                              "    Flag = True\r\n"
                              "    Shade = shDark\r\n"
                              "    Cursor = crHandPoint\r\n"
                              "  end\r\n"
                              "  object TThing\r\n"
                              "    Count = 0\r\n"
                              "    Ratio = 70\r\n"
                              "    Caption = \r\n"
                              "      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'#39 +\r\n"
                              "      'yyy'\r\n"
                              "    Color = 1193046\r\n"
                              "  end\r\n"
                              "  object TThing\r\n"
                              "    Count = 0\r\n"
                              "    Ratio = 1E-7\r\n"
                              "    Caption = \r\n"
                              "      'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz' +\r\n"
                              "      'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz' +\r\n"
                              "      'zz'\r\n"
                              "  end\r\n"
                              "end\r\n"));
}

TEST_F(ComponentText, ReadsBackWhatWasWrittenAlsoWithLineBreaksAsBlanks) {
  TThing root(nullptr);
  root.SetCaption(QString::fromUtf8("Ά'\t") + QString(100, QLatin1Char('q')));
  root.SetRatio(-22.5);
  // The test expects this value to come back equal to clWindow after the round trip.
  root.SetColor(static_cast<int>(0x80000005u));
  const QString text = WriteComponentText(&root);
  // The second form replaces every CR and LF by a blank, which shows that the reader needs no line
  // breaks between tokens.
  for (const QString& form : {text, QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                        .replace(QLatin1Char('\n'), QLatin1Char(' '))}) {
    const TTextObject node = ParseComponentText(form);
    EXPECT_EQ(node.ClassName, QStringLiteral("TThing"));
    // Root has no object name, so the header carries only the class and Name reads back empty.
    EXPECT_TRUE(node.Name.isEmpty());
    TThing back(nullptr);
    // The caption holds an apostrophe and a tab and is longer than one 64-character piece, so
    // reading it back needs the joins and the character codes to be undone.
    ReadComponentProperties(&back, node);
    EXPECT_EQ(back.Caption(), root.Caption());
    EXPECT_EQ(back.Ratio(), -22.5);
    EXPECT_EQ(back.Color(), clWindow);
  }
}

TEST_F(ComponentText, ReaderTakesTheOtherSpellings) {
  // The header uses doubled quotes, #$41 in hex and #66 in decimal glued to quoted parts,
  // lowercase and uppercase names and values, and an "inherited" header, which the reader accepts
  // as a child.
  const TTextObject node = ParseComponentText(QStringLiteral(
      "object X: TThing Caption = 'it''s' + #$41#66'c'\n Ratio = 3 Count = 5000 Flag = true shade = SHDARK\n"
      "Color = clred Cursor = -3 inherited Y: TThing end object TThing end end"));
  EXPECT_EQ(node.Name, QStringLiteral("X"));
  ASSERT_EQ(node.Children.size(), 2u);
  EXPECT_EQ(node.Children[0].Name, QStringLiteral("Y"));
  // Properties.at(1) is Ratio, which follows the first newline, so each property records the line
  // it starts on, counted from 1.
  EXPECT_EQ(node.Properties.at(1).Line, 2);
  TThing t(nullptr);
  ReadComponentProperties(&t, node);
  EXPECT_EQ(t.Caption(), QStringLiteral("it'sABc"));
  EXPECT_EQ(t.Ratio(), 3.0);
  EXPECT_EQ(t.Count(), 1000);  // brought into the property's range
  EXPECT_TRUE(t.Flag());
  EXPECT_EQ(t.Shade(), TShade::shDark);
  EXPECT_EQ(t.Color(), clRed);
  EXPECT_EQ(t.Cursor(), -3);
}

TEST_F(ComponentText, BadTextsFailWithTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Line 1: 'object' expected"},
      {"object TThing\n  Count 5\nend", "Line 2: '=' expected"},
      {"object TThing\n  Caption = 'abc\nend", "Line 2: unterminated string"},
      {"object TThing\n  Count = 1\n", "Line 3: 'end' expected"},
      {"object TThing\nend\nend", "Line 3: text after the end of the object"},
      {"object TThing\n  Caption = 'a' +\n  5\nend", "Line 3: string expected"},
      {"object TThing\n  Count = [a, b]\nend", "Line 2: property value expected"},
      {"object TThing\n  Ratio = 1E999\nend", "Line 2: invalid number 1E999"},
      {"object TThing\n  Caption = #70000\nend", "Line 2: invalid character code"},
      {"object : TThing\nend", "Line 1: identifier expected"},
  };
  // ADD_FAILURE runs only when nothing was thrown; an exception of another type would leave the
  // loop and fail the test.
  for (const auto& c : cases) {
    try {
      ParseComponentText(QString::fromUtf8(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.text;
    }
  }
}

// A text nested a million objects deep (a few megabytes) fails with its
// line instead of exhausting the stack; ordinary nesting still reads.
TEST_F(ComponentText, ObjectsNestedTooDeepFail) {
  const int depth = 1'000'000;
  for (const QString& text : {QStringLiteral("object TThing\n").repeated(depth),
                              QStringLiteral("object TThing\n").repeated(depth) + QStringLiteral("end\n").repeated(depth)}) {
    try {
      ParseComponentText(text);
      ADD_FAILURE() << "accepted";
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Line 65: objects nested too deep"));
    }
  }
  TTextObject node =
      ParseComponentText(QStringLiteral("object TThing\n").repeated(64) + QStringLiteral("end\n").repeated(64));
  // Steps down 63 levels to the innermost of the 64 objects, which must have no children.
  for (int i = 1; i < 64; ++i) {
    ASSERT_EQ(node.Children.size(), 1u);
    // Copies the child into a temporary before node is replaced, so the assignment never reads
    // from the object it overwrites.
    node = TTextObject(node.Children.front());
  }
  EXPECT_TRUE(node.Children.empty());
}

TEST_F(ComponentText, ValuesTheClassCannotTakeFail) {
  const struct {
    const char* text;
    const char* message;
    bool unknownProperty;
  } cases[] = {
      {"object TThing\n  Size = 1\nend", "Error reading TThing on line 2: the property Size does not exist", true},
      {"object TThing\n  Shade = shMiddle\nend", "Error reading TThing on line 2: invalid value of the property Shade",
       false},
      {"object TThing\n\n  Count = 'x'\nend", "Error reading TThing on line 3: invalid value of the property Count",
       false},
      {"object TThing\n  Flag = 1\nend", "Error reading TThing on line 2: invalid value of the property Flag", false},
      {"object TThing\n  Caption = 1.5\nend", "Error reading TThing on line 2: invalid value of the property Caption",
       false},
      {"object TThing\n  Color = clNoSuch\nend", "Error reading TThing on line 2: invalid value of the property Color",
       false},
  };
  for (const auto& c : cases) {
    TThing t(nullptr);
    try {
      ReadComponentProperties(&t, ParseComponentText(QString::fromUtf8(c.text)));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
      EXPECT_EQ(dynamic_cast<const EPropertyNotFound*>(&e) != nullptr, c.unknownProperty) << c.text;
    }
  }
  // A bare QObject has no registered class, so the writer throws EClassNotFound.
  QObject plain;
  EXPECT_THROW(WriteComponentText(&plain), EClassNotFound);
}

}  // namespace

#include "componentstream_test.moc"
