/*
 * Parses filter text into a tree of Nodes and evaluates that tree against one record at a time.
 * Parse runs a recursive-descent Parser that reads tokens on demand: tok always holds the next
 * unread token, and ParseOr, ParseAnd, ParseNot, ParseCompare and ParseOperand descend in that
 * order of precedence, so OR binds loosest. Evaluate walks the tree with Eval and asks the
 * caller's resolve function for each field by name. A literal compared with a non-string field is
 * first converted to that field's type. Syntax errors and failed conversions both raise
 * EDatabaseError.
 */
#include "platform/db/filterexpr.h"
#include "platform/db/dbtexts.h"

#include <QChar>
#include <vector>

#include "platform/core/numtext.h"
#include "platform/db/collation.h"
#include "platform/db/values.h"
#include "platform/db/fields.h"

namespace tvdb {

// One node type serves every kind, and kind decides which members matter: Not and the null tests
// use left only, Compare uses left, right and op, and And and Or use items.
struct TFilterExpression::Node {
  enum Kind { And, Or, Not, Compare, IsNull, IsNotNull, Field, Literal } kind;
  QString op;      // = <> < > <= >= for Compare
  QString name;    // Field
  QVariant value;  // Literal
  std::unique_ptr<Node> left, right;
  std::vector<std::unique_ptr<Node>> items;  // And, Or: the terms, however many
};

namespace {

using Node = TFilterExpression::Node;

// Brackets and NOTs nest at most this deep (the parser and the evaluation
// recurse on them); AND and OR chains may be of any length.
constexpr int kMaxNesting = 100;

struct Token {
  enum Kind { End, Ident, String, Number, Op, LParen, RParen } kind = End;
  QString text;
};

class Parser {
 public:
  // Reading the first token here means tok is valid before any Parse method runs. The parser keeps
  // a reference to text, so text must outlive it.
  explicit Parser(const QString& text) : s(text) { Advance(); }

  std::unique_ptr<Node> ParseAll() {
    auto n = ParseOr();
    // Text left over after a complete expression, such as the stray ')' in "a=1)", is a syntax
    // error and is not ignored.
    if (tok.kind != Token::End) Fail();
    return n;
  }

 private:
  const QString& s;
  int pos = 0;
  int depth = 0;
  Token tok;

  [[noreturn]] void Fail() const {
    throw EDatabaseError(dbtext::BadFilter());
  }

  // Counts one level of nesting while it lives.
  struct Nest {
    Parser& p;
    // Raising depth here and lowering it in the destructor keeps depth equal to the number of
    // enclosing brackets and NOTs as the recursion returns.
    explicit Nest(Parser& parser) : p(parser) {
      if (++p.depth > kMaxNesting) p.Fail();
    }
    ~Nest() { --p.depth; }
  };

  // Skips whitespace, then reads one token into tok. At the end of the text tok stays End, which
  // callers use as the stop condition. A character that starts no token fails at once.
  void Advance() {
    while (pos < s.size() && s[pos].isSpace()) ++pos;
    tok = Token{};
    if (pos >= s.size()) return;
    const QChar c = s[pos];
    if (c == u'(') { tok.kind = Token::LParen; ++pos; return; }
    if (c == u')') { tok.kind = Token::RParen; ++pos; return; }
    if (c == u'\'' || c == u'"') {
      const QChar q = c;
      ++pos;
      QString out;
      for (;;) {
        if (pos >= s.size()) Fail();
        if (s[pos] == q) {
          // A doubled quote inside a string stands for one quote, so 'O''Neil' yields O'Neil.
          // Single and double quotes both delimit a string, and only the opening kind closes it.
          if (pos + 1 < s.size() && s[pos + 1] == q) { out += q; pos += 2; continue; }
          ++pos;
          break;
        }
        out += s[pos++];
      }
      tok.kind = Token::String;
      tok.text = out;
      return;
    }
    // [name] takes everything up to the first ']' verbatim, so names with spaces or operator
    // characters can be written. A ']' cannot appear inside.
    if (c == u'[') {
      const int close = s.indexOf(u']', pos);
      if (close < 0) Fail();
      tok.kind = Token::Ident;
      tok.text = s.mid(pos + 1, close - pos - 1);
      pos = close + 1;
      return;
    }
    // A '-' or '.' starts a number only when a digit follows, so "-5" and ".5" are numbers. The
    // scan accepts digits, dots and e/E, with a sign allowed right after the e, as in "1.5e-3".
    // Whether the text really is a number is checked only in ParseOperand.
    if (c.isDigit() || ((c == u'-' || c == u'.') && pos + 1 < s.size() && s[pos + 1].isDigit())) {
      const int start = pos++;
      while (pos < s.size() && (s[pos].isDigit() || s[pos] == u'.' || s[pos] == u'e' || s[pos] == u'E' ||
                                ((s[pos] == u'-' || s[pos] == u'+') && (s[pos - 1] == u'e' || s[pos - 1] == u'E'))))
        ++pos;
      tok.kind = Token::Number;
      tok.text = s.mid(start, pos - start);
      return;
    }
    if (c == u'<' || c == u'>' || c == u'=') {
      const int start = pos++;
      // The only two-character operators are <>, <= and >=. "=<" lexes as "=" and then "<", and
      // ParseOperand then fails on the "<".
      if (pos < s.size() && ((c == u'<' && (s[pos] == u'>' || s[pos] == u'=')) || (c == u'>' && s[pos] == u'=')))
        ++pos;
      tok.kind = Token::Op;
      tok.text = s.mid(start, pos - start);
      return;
    }
    if (c.isLetter() || c == u'_') {
      const int start = pos++;
      while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_')) ++pos;
      tok.kind = Token::Ident;
      tok.text = s.mid(start, pos - start);
      return;
    }
    Fail();
  }

  // Keywords are identifiers matched here without regard to case, so "AND", "And" and "and" all
  // act as the keyword.
  bool IsWord(const char* w) const {
    return tok.kind == Token::Ident && tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }

  std::unique_ptr<Node> Binary(Node::Kind k, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }

  // Builds one flat And or Or node for a run of terms that share an operator, so "a=1 or b=2 or
  // c=3" yields one Or with three items and long chains add no recursion depth. With no operator
  // word after the first term, that term is returned unwrapped.
  std::unique_ptr<Node> Chain(Node::Kind k, std::unique_ptr<Node> first, const char* word,
                              std::unique_ptr<Node> (Parser::*term)()) {
    if (!IsWord(word)) return first;
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->items.push_back(std::move(first));
    while (IsWord(word)) {
      Advance();
      n->items.push_back((this->*term)());
    }
    return n;
  }

  std::unique_ptr<Node> ParseOr() { return Chain(Node::Or, ParseAnd(), "or", &Parser::ParseAnd); }

  std::unique_ptr<Node> ParseAnd() { return Chain(Node::And, ParseNot(), "and", &Parser::ParseNot); }

  // NOT applies to the next NOT or comparison and binds tighter than AND, so "not a=1 and b=2"
  // means (not a=1) and b=2.
  std::unique_ptr<Node> ParseNot() {
    if (IsWord("not")) {
      Nest nest(*this);
      Advance();
      return Binary(Node::Not, ParseNot(), nullptr);
    }
    return ParseCompare();
  }

  std::unique_ptr<Node> ParseCompare() {
    // A bracketed group restarts at ParseOr, which is what lets brackets override precedence.
    if (tok.kind == Token::LParen) {
      Nest nest(*this);
      Advance();
      auto n = ParseOr();
      if (tok.kind != Token::RParen) Fail();
      Advance();
      return n;
    }
    auto left = ParseOperand();
    // IS NULL and IS NOT NULL are accepted after any operand, including a literal.
    if (IsWord("is")) {
      Advance();
      bool negate = false;
      if (IsWord("not")) { negate = true; Advance(); }
      if (!IsWord("null")) Fail();
      Advance();
      return Binary(negate ? Node::IsNotNull : Node::IsNull, std::move(left), nullptr);
    }
    if (tok.kind != Token::Op) Fail();
    const QString op = tok.text;
    Advance();
    auto right = ParseOperand();
    auto n = Binary(Node::Compare, std::move(left), std::move(right));
    n->op = op;
    // "field = null" and "field <> null" test for null.
    if ((op == u"=" || op == u"<>") && n->right->kind == Node::Literal && n->right->value.isNull()) {
      n->kind = op == u"=" ? Node::IsNull : Node::IsNotNull;
      n->right.reset();
    } else if ((op == u"=" || op == u"<>") && n->left->kind == Node::Literal && n->left->value.isNull()) {
      n->kind = op == u"=" ? Node::IsNull : Node::IsNotNull;
      n->left = std::move(n->right);
    }
    return n;
  }

  std::unique_ptr<Node> ParseOperand() {
    auto n = std::make_unique<Node>();
    switch (tok.kind) {
      case Token::String:
        n->kind = Node::Literal;
        n->value = tok.text;
        break;
      case Token::Number: {
        n->kind = Node::Literal;
        qint64 i;
        double d;
        // Integers are tried first, so "12" stays an exact qint64. Text like "12.5" falls to the
        // float parse with the invariant format settings, and text like "1.2.3" fails.
        if (TryStrToInt64(tok.text, i)) n->value = i;
        else if (TryStrToFloat(tok.text, d, InvariantFormatSettings())) n->value = d;
        else Fail();
        break;
      }
      case Token::Ident:
        // null leaves value as a default QVariant, which isNull reports as null. true and false
        // become bool literals.
        if (IsWord("null")) {
          n->kind = Node::Literal;
        } else if (IsWord("true") || IsWord("false")) {
          n->kind = Node::Literal;
          n->value = IsWord("true");
        } else {
          n->kind = Node::Field;
          n->name = tok.text;
        }
        break;
      default:
        Fail();
    }
    Advance();
    return n;
  }
};

// What one side of a comparison yields when evaluated. field is null for a literal, and convert
// uses it to decide which side gets converted.
struct Operand {
  QVariant value;
  TField* field = nullptr;
  bool partial = false;  // a string literal ending in '*'
};

Operand EvalOperand(const Node& n, const std::function<TField*(const QString&)>& resolve, TFilterOptions options) {
  Operand o;
  if (n.kind == Node::Field) {
    o.field = resolve(n.name);
    o.value = o.field->Value();
  } else {
    o.value = n.value;
    // Only string literals can be partial; a field value ending in '*' is compared as it is. 'AB*'
    // becomes the prefix AB with partial set.
    if (!(options & foNoPartialCompare) && o.value.typeId() == QMetaType::QString) {
      QString s = o.value.toString();
      if (s.endsWith(u'*')) {
        s.chop(1);
        o.value = s;
        o.partial = true;
      }
    }
  }
  return o;
}

bool Eval(const Node& n, const std::function<TField*(const QString&)>& resolve, TFilterOptions options) {
  switch (n.kind) {
    case Node::And:
      for (const auto& item : n.items)
        if (!Eval(*item, resolve, options)) return false;
      return true;
    case Node::Or:
      for (const auto& item : n.items)
        if (Eval(*item, resolve, options)) return true;
      return false;
    case Node::Not: return !Eval(*n.left, resolve, options);
    case Node::IsNull:
    case Node::IsNotNull: {
      const Operand o = EvalOperand(*n.left, resolve, options);
      return o.value.isNull() == (n.kind == Node::IsNull);
    }
    case Node::Compare: {
      Operand l = EvalOperand(*n.left, resolve, options);
      Operand r = EvalOperand(*n.right, resolve, options);
      // Any comparison involving a null is false, even <>: with Descr null, both Descr='x' and
      // Descr<>'x' fail, and only the null tests match it.
      if (l.value.isNull() || r.value.isNull()) return false;
      // A literal takes the type of the field it is compared with.
      auto convert = [](Operand& lit, const Operand& fld) {
        // Only a literal is converted, and only toward a non-string, non-blob field. Two fields,
        // or two literals, compare unconverted. Thickness='12' passes '12' through the field's
        // ConvertValue, and a value it rejects raises FilterTypeMismatch.
        if (fld.field && !lit.field && !fld.field->IsBlob() && fld.field->DataType() != ftString) {
          try {
            lit.value = fld.field->ConvertValue(lit.value);
          } catch (const Exception&) {
            throw EDatabaseError(dbtext::FilterTypeMismatch());
          }
        }
      };
      convert(l, r);
      convert(r, l);
      const bool ci = options & foCaseInsensitive;
      int c;
      // A trailing '*' means a prefix test only for = and <>. With < or > the literal compares
      // with its '*' already removed.
      const bool partial = (l.partial || r.partial) && (n.op == u"=" || n.op == u"<>");
      if (partial) {
        // With Code='AB*' and a record whose Code is ABCD, text is ABCD and prefix is AB, so =
        // gives true and <> gives false.
        const QString text = (l.partial ? r : l).value.toString();
        const QString prefix = (l.partial ? l : r).value.toString();
        const bool starts = ci ? StartsWithNoCase(text, prefix) : text.startsWith(prefix);
        return n.op == u"=" ? starts : !starts;
      }
      // The lexer yields only six operators, so the final return covers >=.
      c = CompareVariants(l.value, r.value, ci);
      if (n.op == u"=") return c == 0;
      if (n.op == u"<>") return c != 0;
      if (n.op == u"<") return c < 0;
      if (n.op == u">") return c > 0;
      if (n.op == u"<=") return c <= 0;
      return c >= 0;
    }
    case Node::Field: {
      const Operand o = EvalOperand(n, resolve, options);
      // A bare field used as a condition passes when its value is non-null and converts to true.
      return !o.value.isNull() && o.value.toBool();
    }
    // A bare literal is its own truth value, so the filter "true" passes every record.
    case Node::Literal: return n.value.toBool();
  }
  return false;
}

}  // namespace

std::shared_ptr<TFilterExpression> TFilterExpression::Parse(const QString& text) {
  auto e = std::make_shared<TFilterExpression>();
  Parser p(text);
  e->FRoot = p.ParseAll();
  return e;
}

// Defined here, where Node is complete, because unique_ptr<Node> needs the full type to delete it.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Evaluate(const std::function<TField*(const QString&)>& resolve, TFilterOptions options) const {
  // Parse always sets a root, since empty text fails to parse. An expression made without Parse
  // has no root and passes every record.
  return FRoot ? Eval(*FRoot, resolve, options) : true;
}

}  // namespace tvdb
