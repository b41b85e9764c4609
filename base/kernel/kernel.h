#pragma once
// The kernel helpers every module calls: wait cursor, rounding of lengths
// and weights, token and list helpers, the text scrambler, path helpers, the
// message and confirmation dialogs, the file dialog, month names and the
// machine's memory.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "platform/core/codepages.h"  // TextToOem
#include "platform/vcl/dialogs.h"

class QWidget;

// Shows the hourglass at once (Wait) or the normal cursor. The hourglass
// goes away by itself once control is back in the event loop, so a caller
// in a long loop calls it again after each step and with false at the end.
void SetWaitCursor(bool Wait);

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

// Message dialog with a chosen default and cancel button; see dialogs.h.
TModalResult MessageDialogEx(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                             TMsgDlgBtn DefaultButton, TMsgDlgBtn CancelButton, int HelpCtx);
// Marks one push button of a message dialog as default and/or cancel
// button; true when it became the default button.
bool ApplyDialogButtons(TButton* Button, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                        TMsgDlgBtn CancelButton);
bool ConfirmYesNo(const QString& Msg);
bool ConfirmDefault(const QString& Msg, bool DefaultYes);
bool ConfirmFmt(const QString& Fmt, const QVariantList& Args);
bool ConfirmDefaultFmt(const QString& Fmt, const QVariantList& Args, bool DefaultYes);
TModalResult MessageOk(const QString& Msg, TMsgDlgType DlgType);
TModalResult MessageOkFmt(const QString& Fmt, const QVariantList& Args, TMsgDlgType DlgType);

// Open or save file dialog; Filter in the "Description|pattern;pattern|..."
// form. On confirmation FileName becomes the chosen full path.
bool ExecuteFileDialog(QString& FileName, const QString& Filter, const QString& DefaultExt, bool Save,
                       const QString& InitialDir, const QString& Title);

// Enables or disables a control and gives an input control the colour of
// button faces while it is disabled.
void EnableWithColor(QWidget* Control, bool Enabled);

// The genitive Greek month names, index 0 for January.
extern QStringList MonthNames;
void LoadMonthNames();

// The machine's physical memory.
class TSystemInfo {
 public:
  // Kilobytes of physical memory: the total, or what is available.
  static double MemoryKB(bool Total);
  static double TotalMemoryKB() { return MemoryKB(true); }
  static double FreeMemoryKB() { return MemoryKB(false); }
};

// The seed of ScrambleText: the machine setting Kernel/ScrambleSeed, made
// once at random when a machine has none.
quint32 ScrambleSeed();
