/*
 * Small shared helpers: integer and floating-point number handling, text splitting and replacing,
 * file-name and path tidying, a reversible per-machine text scramble, month names and memory
 * figures. The text splitters all build on CutToken, which takes the part before the first
 * delimiter and leaves the rest in place. ScrambleText draws its byte stream from the global
 * random generator seeded with ScrambleSeed, restoring the generator's previous seed afterwards.
 * Month names are loaded on first use and kept in one static list.
 */
#include "base/kernel/kernel.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

#include "base/kernel/messages.h"
#include "platform/core/numtext.h"
#include "platform/core/random.h"
#include "platform/core/settingsstore.h"

// ---------------------------------------------------------------------------
// Numbers

int IntMin(int A, int B) { return A < B ? A : B; }
int IntMax(int A, int B) { return A > B ? A : B; }

// Anything closer to zero than 0.000001 counts as zero, so 0.0000005 and -0.0000005 both do.
bool IsZeroValue(double X) { return std::fabs(X) < 0.000001; }

double RoundValue(unsigned char Decimals, bool HalfUp, double X) {
  static const long long kPowers[9] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  // HalfUp rounds halves away from zero, otherwise only fractions of 0.6 and more round up: with 2
  // decimals 1.235 gives 123.5 + 0.5001 = 124.0001, so 1.24, or 123.5 + 0.4 = 123.9, so 1.23.
  long double offset = HalfUp ? 0.5001L : 0.4L;
  // The offset takes the sign of X and trunc cuts toward zero, so -1.235 rounds to -1.24 exactly
  // as 1.235 rounds to 1.24.
  if (X < 0) offset = -offset;
  const long double x = X;
  if (Decimals == 0) return static_cast<double>(std::trunc(x + offset));
  // More than 9 decimals is treated as 9; zero decimals were handled above, since they have no
  // entry in the table.
  const long double p = static_cast<long double>(kPowers[std::min<int>(Decimals, 9) - 1]);
  return static_cast<double>(std::trunc(x * p + offset) / p);
}

// ---------------------------------------------------------------------------
// Text

int ReplaceAllText(QString& S, const QString& Old, const QString& New) {
  // An empty Old would match at every position and never end the loop, so it replaces nothing.
  if (Old.isEmpty()) return 0;
  int count = 0;
  qsizetype pos = 0;
  while ((pos = S.indexOf(Old, pos, Qt::CaseSensitive)) >= 0) {
    S.replace(pos, Old.size(), New);
    // The search resumes after the inserted text, so a New that contains Old is not matched again:
    // "aaa" with "a" replaced by "aa" gives "aaaaaa" and a count of 3.
    pos += New.size();
    ++count;
  }
  return count;
}

void CutToken(QString& S, const QString& Delim, QString& Token) {
  // With no delimiter found, or an empty one, the whole string becomes the token and S is left
  // empty; "A;B" with ";" gives "A" and leaves "B".
  const qsizetype pos = Delim.isEmpty() ? -1 : S.indexOf(Delim, 0, Qt::CaseSensitive);
  if (pos < 0) {
    Token = S;
    S.clear();
    return;
  }
  Token = S.left(pos);
  S = S.mid(pos + Delim.size());
}

quint32 ScrambleSeed() {
  TIniFile& settings = Settings(TSettingsScope::Machine);
  const QString text = settings.ReadString(QStringLiteral("Kernel"), QStringLiteral("ScrambleSeed"), QString());
  qint64 seed = 0;
  // A stored value that does not parse as an integer is treated as missing and replaced by a new
  // seed.
  if (!text.isEmpty() && TryStrToInt64(text, seed)) return static_cast<quint32>(seed);
  // A machine without a seed gets one of its own, kept for good; of two
  // programs making it at once, the second takes the first one's.
  quint32 result = 0;
  // The stored value is read again inside Update, so of two programs that both found no seed, the
  // second keeps the first one's number.
  settings.Update([&] {
    const QString now = settings.ReadString(QStringLiteral("Kernel"), QStringLiteral("ScrambleSeed"), QString());
    qint64 stored = 0;
    if (!now.isEmpty() && TryStrToInt64(now, stored)) {
      result = static_cast<quint32>(stored);
      return;
    }
    const quint64 ms = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    // The low bit is set, so a seed made here is never zero.
    result = static_cast<quint32>(ms * 2654435761u) | 1u;
    settings.WriteString(QStringLiteral("Kernel"), QStringLiteral("ScrambleSeed"), QString::number(result));
  });
  return result;
}

void ScrambleText(const QString& S, QString& R) {
  const quint32 saved = RandSeed();
  // The generator restarts from the same seed on every call, so scrambling the scrambled text on
  // the same machine gives back the original.
  RandSeed() = ScrambleSeed();
  // Each character is xor-ed with the next generator byte; the high byte of a
  // character is left alone, so the result is always valid text.
  QString out = S;
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = QChar(static_cast<char16_t>(out[i].unicode() ^ static_cast<char16_t>(Random(256))));
  RandSeed() = saved;
  R = out;
}

std::unique_ptr<QStringList> NewListFromText(const QString& Text) {
  auto list = std::make_unique<QStringList>();
  QString rest = Text, token;
  // Empty text gives an empty list; "A;;B" gives "A", "", "B", while a single trailing ";" adds no
  // empty item.
  while (!rest.isEmpty()) {
    CutToken(rest, QStringLiteral(";"), token);
    list->append(token);
  }
  return list;
}

void FillListFromText(QStringList* Strings, const QString& Text) {
  if (!Strings) return;
  *Strings = *NewListFromText(Text);
}

namespace {
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }
}  // namespace

std::unique_ptr<QStringList> SplitText(const QString& Text, const QString& Delim) {
  // Blanks and control characters are trimmed only from the ends of the whole text, not from each
  // token.
  qsizetype b = 0, e = Text.size();
  while (b < e && IsBlankOrControl(Text[b])) ++b;
  while (e > b && IsBlankOrControl(Text[e - 1])) --e;
  auto list = std::make_unique<QStringList>();
  QString rest = Text.mid(b, e - b), token;
  while (!rest.isEmpty()) {
    CutToken(rest, Delim, token);
    list->append(token);
  }
  return list;
}

QVariant VarChoose(bool Flag, const QVariant& A, const QVariant& B) { return Flag ? A : B; }

QString AddTrailingBackslash(const QString& Path) {
  // An empty path stays empty instead of becoming a lone backslash.
  if (Path.isEmpty() || Path.endsWith(QLatin1Char('\\'))) return Path;
  return Path + QLatin1Char('\\');
}

QString DropTrailingBackslash(const QString& Path) {
  // Only one trailing backslash is dropped.
  return Path.endsWith(QLatin1Char('\\')) ? Path.left(Path.size() - 1) : Path;
}

QString CleanFileName(const QString& Name) {
  static const QString kForbidden = QStringLiteral("\"*/:<>?\\|");
  QString s = Name;
  for (QChar& c : s)
    if (kForbidden.contains(c)) c = QLatin1Char('_');
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  s = s.mid(b, e - b);
  // Control characters inside the name are no more welcome than the nine above.
  for (QChar& c : s)
    if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char('_');
  while (s.contains(QLatin1String("  "))) s.replace(QLatin1String("  "), QLatin1String(" "));
  // A name reduced to nothing, "." or ".." would not name an ordinary file, so it becomes "_".
  if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return QStringLiteral("_");
  return s;
}

// ---------------------------------------------------------------------------
// Month names and memory

namespace {
QStringList& MonthNameList() {
  static QStringList names;
  return names;
}
}  // namespace

void LoadMonthNames() {
  static const int kIds[12] = {65261, 65262, 65263, 65232, 65233, 65234, 65235, 65236, 65237, 65238, 65239, 65240};
  QStringList& names = MonthNameList();
  // Each call clears and reloads the list, so the names follow the current message strings.
  names.clear();
  for (int id : kIds) names << LoadStr(id);
}

const QStringList& TMonthNames::List() const {
  // The names are loaded on first use only.
  if (MonthNameList().isEmpty()) LoadMonthNames();
  return MonthNameList();
}

double TSystemInfo::MemoryKB(bool Total) {
  QFile f(QStringLiteral("/proc/meminfo"));
  // An unreadable file gives 0, as does a line missing from it; values are in kB as the file
  // reports them.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  const QByteArray wanted = Total ? "MemTotal:" : "MemAvailable:";
  double freeKB = -1, total = 0;
  // /proc files report no size, so read them whole.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == wanted) return std::trunc(parts[1].toDouble());
    if (parts[0] == "MemFree:") freeKB = parts[1].toDouble();
    if (parts[0] == "MemTotal:") total = parts[1].toDouble();
  }
  // Kernels without MemAvailable report MemFree.
  return Total ? total : std::max(0.0, freeKB);
}

QString ProgramVersionText() { return QStringLiteral("1.37 /15-12-24"); }
