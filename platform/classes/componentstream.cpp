/*
 * Writes a tree of QObjects as indented text ("object Name: Class", property lines, nested
 * objects, "end") and reads such text back, using stream classes registered by class name.
 * WriteComponentText walks an object and its Children, writing each property that differs from its
 * default. ParseComponentText tokenizes the text into a TTextObject tree without touching any
 * object. ReadComponentProperties converts each property of one node by its declared type and sets
 * it. All classes involved must be registered beforehand.
 */
#include "platform/classes/componentstream.h"

#include <QHash>
#include <cmath>

#include "platform/classes/colors.h"
#include "platform/classes/identtable.h"
#include "platform/core/numtext.h"

namespace {

// Every line ends in CR LF.
const QString kEol = QStringLiteral("\r\n");
// Characters of a string on one line of the text form.
constexpr int kLineLength = 64;

// Built on first use and shared by all readers and writers, keyed by lower-cased class name so
// lookups ignore case.
QHash<QString, TStreamClass>& Registry() {
  static QHash<QString, TStreamClass> registry;
  return registry;
}

const TIdentEntry<int> kCursorNames[] = {
    {0, "crDefault"},     {-1, "crNone"},       {-2, "crArrow"},      {-3, "crCross"},    {-4, "crIBeam"},
    {-6, "crSizeNESW"},   {-7, "crSizeNS"},     {-8, "crSizeNWSE"},   {-9, "crSizeWE"},   {-10, "crUpArrow"},
    {-11, "crHourGlass"}, {-12, "crDrag"},      {-13, "crNoDrop"},    {-14, "crHSplit"},  {-15, "crVSplit"},
    {-16, "crMultiDrag"}, {-17, "crSQLWait"},   {-18, "crNo"},        {-19, "crAppStart"}, {-20, "crHelp"},
    {-21, "crHandPoint"}, {-22, "crSizeAll"},
};

// Two spaces per nesting level.
QString Indent(int level) { return QString(level * 2, QLatin1Char(' ')); }

// ---------------------------------------------------------------------------
// Writing

// A string in quoted pieces and #nn codes; over kLineLength characters it
// starts on a new line and continues on further lines joined by " +".
void WriteString(const QString& s, int level, QString& out) {
  // An empty string is written as two quotes.
  if (s.isEmpty()) {
    out += QStringLiteral("''");
    return;
  }
  // Continuation lines sit one level deeper than the property, and a string over kLineLength
  // characters starts on its own line after "=".
  const QString lineStart = kEol + Indent(level + 1);
  if (s.size() > kLineLength) out += lineStart;
  // Each run of printable characters other than the quote becomes one quoted piece, cut when the
  // line is full. A quote or a control character becomes a #code, so "it's" is written 'it'#39's'.
  // A #code counts as one character towards the line.
  qsizetype i = 0;
  qsizetype lineFrom = 0;  // index of the first character on the current line
  while (i < s.size()) {
    const QChar c = s[i];
    if (c.unicode() >= 32 && c != QLatin1Char('\'')) {
      const qsizetype from = i;
      while (i < s.size() && s[i].unicode() >= 32 && s[i] != QLatin1Char('\'') && i - lineFrom < kLineLength) ++i;
      out += QLatin1Char('\'') + s.mid(from, i - from) + QLatin1Char('\'');
    } else {
      out += QLatin1Char('#') + IntToStr(c.unicode());
      ++i;
    }
    // A full line with more to come ends in " +": 150 characters give pieces of 64, 64 and 22 on
    // three lines.
    if (i - lineFrom >= kLineLength && i < s.size()) {
      out += QStringLiteral(" +") + lineStart;
      lineFrom = i;
    }
  }
}

// A property without a Default is always written, and otherwise only when it differs from it.
// Integers, enumerations, colours and cursors are compared as int.
bool IsStored(const TPublishedProperty& p, const QVariant& v) {
  if (!p.Default.isValid()) return true;
  switch (p.Type) {
    case TPropType::Float: return v.toDouble() != p.Default.toDouble();
    case TPropType::String: return v.toString() != p.Default.toString();
    case TPropType::Boolean: return v.toBool() != p.Default.toBool();
    default: return v.toInt() != p.Default.toInt();
  }
}

// An enumeration index outside EnumNames is written as a number, as is a colour or cursor without
// a name. Floats use the same invariant settings that ReadNumber parses with.
void WriteValue(const TPublishedProperty& p, const QVariant& v, int level, QString& out) {
  QString ident;
  switch (p.Type) {
    case TPropType::Integer:
      out += IntToStr(v.toInt());
      return;
    case TPropType::Float:
      out += FloatToStr(v.toDouble(), InvariantFormatSettings());
      return;
    case TPropType::String:
      WriteString(v.toString(), level, out);
      return;
    case TPropType::Boolean:
      out += v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      return;
    case TPropType::Enumeration: {
      const int i = v.toInt();
      out += i >= 0 && i < p.EnumNames.size() ? p.EnumNames[i] : IntToStr(i);
      return;
    }
    case TPropType::Color:
      out += ColorToIdent(v.toInt(), ident) ? ident : IntToStr(v.toInt());
      return;
    case TPropType::Cursor:
      out += CursorToIdent(v.toInt(), ident) ? ident : IntToStr(v.toInt());
      return;
  }
}

// Writes "object Class", or "object Name: Class" when the object has a name, then its properties
// and children one level deeper. An unregistered class throws from StreamClassOf.
void WriteObject(const QObject* object, int level, QString& out) {
  const TStreamClass& cls = StreamClassOf(object);
  out += Indent(level) + QStringLiteral("object ");
  if (!object->objectName().isEmpty()) out += object->objectName() + QStringLiteral(": ");
  out += cls.ClassName + kEol;
  for (const auto& p : cls.Properties) {
    const QVariant v = p.Get(object);
    if (!IsStored(p, v)) continue;
    out += Indent(level + 1) + p.Name + QStringLiteral(" = ");
    WriteValue(p, v, level + 1, out);
    out += kEol;
  }
  if (cls.Children)
    for (const QObject* child : cls.Children(object)) WriteObject(child, level + 1, out);
  out += Indent(level) + QStringLiteral("end") + kEol;
}

// ---------------------------------------------------------------------------
// Reading

class TTokenizer {
 public:
  enum class TToken { End, Identifier, Integer, Float, String, Char };

  // Reading the first token here keeps Token current from the start. FText is a reference, so the
  // text must outlive the tokenizer.
  explicit TTokenizer(const QString& text) : FText(text) { Next(); }

  TToken Token = TToken::End;
  QString Text;  // identifier or string
  qint64 Integer = 0;
  double Float = 0;
  QChar Char;
  int Line = 1;  // line of the current token

  // Every parse error carries the line of the current token.
  [[noreturn]] void Error(const QString& what) const {
    throw EParserError(QStringLiteral("Line %d: %s"), {Line, what});
  }

  // Keywords such as "object" and "end" match regardless of case.
  bool IsIdentifier(const char* word) const {
    return Token == TToken::Identifier && Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool IsChar(char c) const { return Token == TToken::Char && Char == QLatin1Char(c); }

  // After its first letter an identifier may hold digits and dots, so a name like Font.Name is one
  // token. A minus directly before a digit starts a number, and any other ASCII character is a
  // Char token. A non-ASCII character outside a string is an error.
  void Next() {
    SkipBlanks();
    Line = FLine;
    Text.clear();
    if (FPos >= FText.size()) {
      Token = TToken::End;
      return;
    }
    const QChar c = FText[FPos];
    if (IsIdentStart(c)) {
      const qsizetype from = FPos;
      while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]) || FText[FPos] == u'.'))
        ++FPos;
      Token = TToken::Identifier;
      Text = FText.mid(from, FPos - from);
    } else if (IsDigit(c) || (c == u'-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
      ReadNumber();
    } else if (c == u'$') {
      ReadHex();
    } else if (c == u'\'' || c == u'#') {
      ReadString();
    } else if (c.unicode() < 128) {
      Token = TToken::Char;
      Char = c;
      ++FPos;
    } else {
      Error(QStringLiteral("invalid character '%1'").arg(c));
    }
  }

 private:
  static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
  static bool IsIdentStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
  }

  // Every character up to code 32 counts as blank, control characters included, and each LF
  // advances the line count.
  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos].unicode() <= 32) {
      if (FText[FPos] == u'\n') ++FLine;
      ++FPos;
    }
  }

  // A dot or an exponent makes a Float, so 1e5 is a float and 15 an integer. A float must be
  // finite, which rejects 1e999, and an integer must fit in 64 bits.
  void ReadNumber() {
    const qsizetype from = FPos;
    if (FText[FPos] == u'-') ++FPos;
    bool isFloat = false;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    if (FPos < FText.size() && FText[FPos] == u'.') {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
      isFloat = true;
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == u'+' || FText[FPos] == u'-')) ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    const QString number = FText.mid(from, FPos - from);
    if (isFloat) {
      Token = TToken::Float;
      if (!TryStrToFloat(number, Float, InvariantFormatSettings()) || !std::isfinite(Float))
        Error(QStringLiteral("invalid number %1").arg(number));
    } else {
      Token = TToken::Integer;
      bool ok = false;
      Integer = number.toLongLong(&ok);
      if (!ok) Error(QStringLiteral("invalid number %1").arg(number));
    }
  }

  // Takes every ASCII letter and digit after '$' and parses them base 16. $80000005 is a positive
  // integer, while a bare "$" or "$1G" fails.
  void ReadHex() {
    const qsizetype from = ++FPos;
    while (FPos < FText.size() && FText[FPos].isLetterOrNumber() && FText[FPos].unicode() < 128) ++FPos;
    bool ok = false;
    Integer = FText.mid(from, FPos - from).toLongLong(&ok, 16);
    if (!ok) Error(QStringLiteral("invalid number $%1").arg(FText.mid(from, FPos - from)));
    Token = TToken::Integer;
  }

  // Quoted pieces and #nn codes written next to each other are one string.
  void ReadString() {
    // Within quotes a doubled quote is one quote, and a line break ends the string with an error.
    // #65 and #$41 are codes in decimal and hex. Any other character, a blank included, ends the
    // string, so 'a' 'b' is two tokens; joining with '+' is left to ParseValue.
    Token = TToken::String;
    while (FPos < FText.size()) {
      const QChar c = FText[FPos];
      if (c == u'\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == u'\r' || FText[FPos] == u'\n')
            Error(QStringLiteral("unterminated string"));
          if (FText[FPos] == u'\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
              Text += QLatin1Char('\'');
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          Text += FText[FPos++];
        }
      } else if (c == u'#') {
        ++FPos;
        const bool hex = FPos < FText.size() && FText[FPos] == u'$';
        if (hex) ++FPos;
        const qsizetype from = FPos;
        while (FPos < FText.size() && (hex ? FText[FPos].isLetterOrNumber() && FText[FPos].unicode() < 128
                                           : IsDigit(FText[FPos])))
          ++FPos;
        bool ok = false;
        const uint code = FText.mid(from, FPos - from).toUInt(&ok, hex ? 16 : 10);
        // A code must fit in one UTF-16 unit.
        if (!ok || code > 0xFFFF) Error(QStringLiteral("invalid character code"));
        Text += QChar(static_cast<char16_t>(code));
      } else {
        break;
      }
    }
  }

  const QString& FText;
  qsizetype FPos = 0;
  int FLine = 1;
};

using TToken = TTokenizer::TToken;

// Takes the current token as a value and leaves the tokenizer on the token after it. Pieces of a
// string joined by '+' are read here, each of which must be a string. That branch has already
// moved past its last piece and so returns early. A Char or End token is an error.
TTextValue ParseValue(TTokenizer& t) {
  using TKind = TTextValue::TKind;
  TTextValue v;
  v.Integer = t.Integer;
  v.Float = t.Float;
  v.Text = t.Text;
  switch (t.Token) {
    case TToken::Integer: v.Kind = TKind::Integer; break;
    case TToken::Float: v.Kind = TKind::Float; break;
    case TToken::Identifier: v.Kind = TKind::Identifier; break;
    case TToken::String:
      v.Kind = TKind::String;
      t.Next();
      while (t.IsChar('+')) {
        t.Next();
        if (t.Token != TToken::String) t.Error(QStringLiteral("string expected"));
        v.Text += t.Text;
        t.Next();
      }
      return v;
    default:
      t.Error(QStringLiteral("property value expected"));
  }
  t.Next();
  return v;
}

// "inherited" and "inline" open an object just as "object" does and are parsed the same way.
bool IsObjectStart(const TTokenizer& t) {
  return t.IsIdentifier("object") || t.IsIdentifier("inherited") || t.IsIdentifier("inline");
}

// Deeper than any form nests its controls; a text nested deeper is not read,
// so that it cannot exhaust the stack.
constexpr int kMaxNesting = 64;

// After "object" an identifier followed by ':' turns out to be the name, and the identifier after
// the colon is the class. Then come "Name = value" lines and nested objects in any order until
// "end". The root is level 1, so a 65th level fails. Property names are not checked against any
// class here.
TTextObject ParseObject(TTokenizer& t, int level = 1) {
  if (!IsObjectStart(t)) t.Error(QStringLiteral("'object' expected"));
  if (level > kMaxNesting) t.Error(QStringLiteral("objects nested too deep"));
  TTextObject obj;
  obj.Line = t.Line;
  t.Next();
  if (t.Token != TToken::Identifier) t.Error(QStringLiteral("identifier expected"));
  obj.ClassName = t.Text;
  t.Next();
  if (t.IsChar(':')) {
    obj.Name = obj.ClassName;
    t.Next();
    if (t.Token != TToken::Identifier) t.Error(QStringLiteral("class name expected"));
    obj.ClassName = t.Text;
    t.Next();
  }
  for (;;) {
    if (t.IsIdentifier("end")) {
      t.Next();
      return obj;
    }
    if (IsObjectStart(t)) {
      obj.Children.push_back(ParseObject(t, level + 1));
      continue;
    }
    if (t.Token != TToken::Identifier) t.Error(QStringLiteral("'end' expected"));
    TTextProperty p;
    p.Name = t.Text;
    p.Line = t.Line;
    t.Next();
    if (!t.IsChar('=')) t.Error(QStringLiteral("'=' expected"));
    t.Next();
    p.Value = ParseValue(t);
    obj.Properties.append(p);
  }
}

[[noreturn]] void BadValue(const TStreamClass& cls, const TTextProperty& p) {
  throw EReadError(QStringLiteral("Error reading %s on line %d: invalid value of the property %s"),
                   {cls.ClassName, p.Line, p.Name});
}

// Keeps a value within the property's declared Min and Max, which std::clamp requires to be in
// order.
double Clamped(const TPublishedProperty& prop, double v) { return std::clamp(v, prop.Min, prop.Max); }

// Clamps first, then rejects values that still fall outside int. With Min 0 and Max 100 a value of
// 250 reads as 100, while 3000000000 under a wider range is an error.
int ReadInteger(const TStreamClass& cls, const TPublishedProperty& prop, const TTextProperty& p) {
  const double v = Clamped(prop, static_cast<double>(p.Value.Integer));
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) BadValue(cls, p);
  return static_cast<int>(v);
}

// Each declared type accepts only certain token kinds: a Float also takes an integer, a Boolean
// takes True or False in any case, and an enumeration name, matched in any case, gives its index.
// BadValue never returns, so no case falls through.
QVariant ConvertValue(const TStreamClass& cls, const TPublishedProperty& prop, const TTextProperty& p) {
  using TKind = TTextValue::TKind;
  const TTextValue& v = p.Value;
  int number = 0;
  switch (prop.Type) {
    case TPropType::Integer:
      if (v.Kind != TKind::Integer) BadValue(cls, p);
      return ReadInteger(cls, prop, p);
    case TPropType::Float:
      if (v.Kind == TKind::Integer) return Clamped(prop, static_cast<double>(v.Integer));
      if (v.Kind == TKind::Float) return Clamped(prop, v.Float);
      BadValue(cls, p);
    case TPropType::String:
      if (v.Kind != TKind::String) BadValue(cls, p);
      return v.Text;
    case TPropType::Boolean:
      if (v.Kind == TKind::Identifier) {
        if (v.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (v.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
      }
      BadValue(cls, p);
    case TPropType::Enumeration:
      if (v.Kind == TKind::Identifier)
        for (int i = 0; i < prop.EnumNames.size(); ++i)
          if (prop.EnumNames[i].compare(v.Text, Qt::CaseInsensitive) == 0) return i;
      BadValue(cls, p);
    case TPropType::Color: {
      TColor color = 0;
      // -1 and $FFFFFFFF give the same 32 bits.
      if (v.Kind == TKind::Identifier && IdentToColor(v.Text, color)) return color;
      // Colours are 32-bit patterns; $80000005 is a system colour.
      if (v.Kind == TKind::Integer && v.Integer >= std::numeric_limits<int>::min() && v.Integer <= 0xFFFFFFFFLL)
        return static_cast<TColor>(static_cast<quint32>(v.Integer));
      BadValue(cls, p);
    }
    case TPropType::Cursor:
      // A cursor is a name from kCursorNames or an integer clamped like an Integer property.
      if (v.Kind == TKind::Identifier && IdentToCursor(v.Text, number)) return number;
      if (v.Kind == TKind::Integer) return ReadInteger(cls, prop, p);
      BadValue(cls, p);
  }
  // Reached for a declared type the switch does not list.
  BadValue(cls, p);
}

}  // namespace

// The first property whose name matches regardless of case.
const TPublishedProperty* TStreamClass::FindProperty(const QString& name) const {
  for (const auto& p : Properties)
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

// Replaces any class already registered under the same name in any case.
void RegisterStreamClass(const TStreamClass& cls) { Registry().insert(cls.ClassName.toLower(), cls); }

const TStreamClass* FindStreamClass(const QString& className) {
  const auto it = Registry().constFind(className.toLower());
  return it == Registry().constEnd() ? nullptr : &it.value();
}

// Looks up by the class name the meta-object reports, so that is the name registration must use.
const TStreamClass& StreamClassOf(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  const TStreamClass* cls = FindStreamClass(name);
  if (!cls) throw EClassNotFound(QStringLiteral("Class %s not found"), {name});
  return *cls;
}

QString WriteComponentText(const QObject* root) {
  QString out;
  WriteObject(root, 0, out);
  return out;
}

// The text must hold exactly one object, with nothing after its "end". Empty text fails with
// "'object' expected".
TTextObject ParseComponentText(const QString& text) {
  TTokenizer t(text);
  TTextObject root = ParseObject(t);
  if (t.Token != TToken::End) t.Error(QStringLiteral("text after the end of the object"));
  return root;
}

namespace {

const TPublishedProperty& PropertyOf(const TStreamClass& cls, const TTextProperty& p) {
  const TPublishedProperty* prop = cls.FindProperty(p.Name);
  if (!prop)
    throw EPropertyNotFound(QStringLiteral("Error reading %s on line %d: the property %s does not exist"),
                            {cls.ClassName, p.Line, p.Name});
  return *prop;
}

}  // namespace

// Checks only that each property exists in the class: values are not converted and nothing is set.
void CheckComponentProperties(const TStreamClass& cls, const TTextObject& node) {
  for (const auto& p : node.Properties) PropertyOf(cls, p);
}

// Sets properties in text order, so when one fails the earlier ones are already set. The node's
// children are not visited.
void ReadComponentProperties(QObject* object, const TTextObject& node) {
  const TStreamClass& cls = StreamClassOf(object);
  for (const auto& p : node.Properties) {
    const TPublishedProperty& prop = PropertyOf(cls, p);
    prop.Set(object, ConvertValue(cls, prop, p));
  }
}

bool CursorToIdent(int cursor, QString& ident) { return ValueToIdent(kCursorNames, cursor, ident); }

bool IdentToCursor(const QString& ident, int& cursor) { return IdentToValue(kCursorNames, ident, cursor); }
