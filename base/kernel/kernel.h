#pragma once
// The kernel helpers every module calls: rounding of lengths and weights,
// token and list helpers, the text scrambler, path helpers, month names and
// the machine's memory. Pure helpers on Qt Core; the kernel's dialogs and the
// wait cursor are in base/kernel/ui/kerneldialogs.h.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "platform/core/codepages.h"  // TextToOem

int IntMin(int A, int B);
int IntMax(int A, int B);
// |X| < 0.000001.
bool IsZeroValue(double X);
// The rounding of every computed length and weight (Decimals 0..9): with
// HalfUp a value rounds away from zero from about 0.4999 of the last unit
// on, without it from about 0.6.
double RoundValue(unsigned char Decimals, bool HalfUp, double X);

// Replaces every occurrence of Old in S (left to right, case-sensitive,
// continuing after the inserted text); returns the number of replacements.
int ReplaceAllText(QString& S, const QString& Old, const QString& New);
// Token := the text of S before the first Delim, S := the text after it;
// without Delim (or with an empty Delim) Token := S and S := "".
void CutToken(QString& S, const QString& Delim, QString& Token);
// The self-inverse scrambler of stored values; its generator seed is a
// setting of the machine (see ScrambleSeed).
void ScrambleText(const QString& S, QString& R);
// The items of a ';'-separated text.
std::unique_ptr<QStringList> NewListFromText(const QString& Text);
void FillListFromText(QStringList* Strings, const QString& Text);
// Text without surrounding blanks and control characters, split at Delim.
std::unique_ptr<QStringList> SplitText(const QString& Text, const QString& Delim);
QVariant VarChoose(bool Flag, const QVariant& A, const QVariant& B);

QString AddTrailingBackslash(const QString& Path);
QString DropTrailingBackslash(const QString& Path);
// A file name made from free text: the characters that no file name may hold
// and control characters become '_', blanks are trimmed and runs of blanks
// reduced to one; never empty, "." or "..".
QString CleanFileName(const QString& Name);

// The genitive Greek month names, index 0 for January, read from the
// message catalogue on first use (LoadMonthNames reads them again).
struct TMonthNames {
  const QStringList& List() const;
  operator const QStringList&() const { return List(); }
  qsizetype size() const { return List().size(); }
  const QString& operator[](qsizetype i) const { return List()[i]; }
};
inline constexpr TMonthNames MonthNames{};
void LoadMonthNames();

// The machine's physical memory.
class TSystemInfo {
 public:
  // Kilobytes of physical memory: the total, or what is available.
  static double MemoryKB(bool Total);
  static double TotalMemoryKB() { return MemoryKB(true); }
  static double FreeMemoryKB() { return MemoryKB(false); }
};

// The program's version text: shown by the login and the about box,
// written into exchange documents and compared by the web update.
QString ProgramVersionText();

// The seed of ScrambleText: the machine setting Kernel/ScrambleSeed, made
// once at random when a machine has none.
quint32 ScrambleSeed();
