#pragma once
// The text form of components: a class registry with each class's published
// properties, a writer of the text form and a token reader of it.
//
//   object DrawingSurface: TDrawingSurface
//     Color = clWhite
//     Formula = 'a+b'
//     object TLineDraw
//       Left = 100
//       ...
//     end
//   end
//
// Properties are written in their registered order, each when its stored
// rule says so; integers in decimal, floats as the shortest text of at most
// 15 significant digits with a '.' point, Booleans, enumerations, colours and
// cursors by their identifiers, strings in quotes with characters below 32
// and the quote as #nn outside the quotes, a string over 64 characters on
// lines of its own joined by " +". Every line ends with CR LF. The reader
// takes line breaks as blanks, so a text whose line breaks were turned into
// blanks reads the same.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/core/exceptions.h"

// A text that is not of the form above (with its line).
TV_DECLARE_EXCEPTION(EParserError, Exception)
// A value the class cannot take.
TV_DECLARE_EXCEPTION(EReadError, Exception)
// A class name that is not registered, or not allowed where it stands.
TV_DECLARE_EXCEPTION(EClassNotFound, EReadError)
// A property name that the class does not have.
TV_DECLARE_EXCEPTION(EPropertyNotFound, EReadError)

enum class TPropType { Integer, Float, String, Boolean, Enumeration, Color, Cursor };

// One published property. Values travel as QVariant: int (Integer,
// Enumeration as its ordinal, Color, Cursor), double, QString, bool.
struct TPublishedProperty {
  QString Name;
  TPropType Type = TPropType::Integer;
  std::function<QVariant(const QObject*)> Get;
  std::function<void(QObject*, const QVariant&)> Set;
  // Written only when the value differs from Default; an invalid Default
  // writes it always. Floats default to 0 and strings to "" (written only
  // when not 0, not empty).
  QVariant Default;
  QStringList EnumNames;  // Enumeration: the identifiers by ordinal
  // Numbers read from a text are brought into this range.
  double Min = -std::numeric_limits<double>::infinity();
  double Max = std::numeric_limits<double>::infinity();

  TPublishedProperty& Range(double AMin, double AMax) {
    Min = AMin;
    Max = AMax;
    return *this;
  }
};

// A property from a getter and a setter of class T (enumerations travel as
// their ordinal). Default as above.
template <class T, class R, class A>
TPublishedProperty Published(const QString& name, TPropType type, R (T::*get)() const, void (T::*set)(A),
                             const QVariant& def = QVariant(), const QStringList& enumNames = {}) {
  using V = std::decay_t<A>;
  TPublishedProperty p;
  p.Name = name;
  p.Type = type;
  p.Default = def;
  p.EnumNames = enumNames;
  p.Get = [get](const QObject* o) -> QVariant {
    const auto v = (static_cast<const T*>(o)->*get)();
    if constexpr (std::is_enum_v<std::decay_t<decltype(v)>>)
      return QVariant(static_cast<int>(v));
    else
      return QVariant::fromValue(v);
  };
  p.Set = [set](QObject* o, const QVariant& v) {
    if constexpr (std::is_enum_v<V>)
      (static_cast<T*>(o)->*set)(static_cast<V>(v.toInt()));
    else
      (static_cast<T*>(o)->*set)(v.value<V>());
  };
  return p;
}

struct TStreamClass {
  QString ClassName;
  // Creates an instance owned by AOwner.
  std::function<QObject*(QObject* AOwner)> Create;
  // In the order they are written.
  QList<TPublishedProperty> Properties;
  // The components written inside this one, in order (none when unset).
  std::function<QList<QObject*>(const QObject*)> Children;

  const TPublishedProperty* FindProperty(const QString& name) const;
};

// Registers (or replaces) a class under its ClassName.
void RegisterStreamClass(const TStreamClass& cls);
// The class registered under `className` (without regard to case), or nullptr.
const TStreamClass* FindStreamClass(const QString& className);
// The registered class of `object` (by its meta-object class name); EClassNotFound if none.
const TStreamClass& StreamClassOf(const QObject* object);

// The text form of `root` and the children its class names.
QString WriteComponentText(const QObject* root);

// A value as the text gives it.
struct TTextValue {
  enum class TKind { Integer, Float, String, Identifier };
  TKind Kind = TKind::Integer;
  qint64 Integer = 0;
  double Float = 0;
  QString Text;  // the string, or the identifier
};

struct TTextProperty {
  QString Name;
  TTextValue Value;
  int Line = 0;
};

struct TTextObject {
  QString Name;  // empty for an unnamed component
  QString ClassName;
  int Line = 0;
  QList<TTextProperty> Properties;
  std::vector<TTextObject> Children;
};

// Parses a text form; EParserError (with the line) when it is not one or
// nests objects more than 64 deep.
TTextObject ParseComponentText(const QString& text);

// EPropertyNotFound for the first property of `node` that `cls` lacks.
void CheckComponentProperties(const TStreamClass& cls, const TTextObject& node);
// Sets the properties of `node` on `object`, which must be of a registered
// class: EPropertyNotFound for a name the class lacks, EReadError for a
// value of the wrong kind. Errors of the setters pass through.
void ReadComponentProperties(QObject* object, const TTextObject& node);

// Cursor identifiers (crDefault, crArrow ...) of the cursor properties.
bool CursorToIdent(int cursor, QString& ident);
bool IdentToCursor(const QString& ident, int& cursor);
