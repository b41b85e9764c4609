/*
 * Writes the print file of a group of sheets, in the line format that printfile.h defines. The
 * file holds a bold heading with the work's texts ΚΥΡΙΟΣ and ΕΡΓΟ side by side, one grid, the
 * signatures and a closing blank line. The grid's columns come from the module's totals table,
 * with one header per run of rows of the same type, and its values come from the module's
 * breakdown dataset. Control lines around the grid set its font and mark its title block. Each
 * line is encoded and written at once, and a short write throws EInOutError.
 */
#include "reports/qsgroupprint.h"

#include <QIODevice>
#include <QScopeGuard>

#include "base/data/uglo.h"
#include "base/kernel/kernel.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/richtext/richdocument.h"
#include "platform/richtext/rtfreader.h"
#include "reports/printfile.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/dmqsgroupcalc.h"
#include "takeoff/prnparams.h"

namespace {

// A null value counts as 0 in every sum and weight.
double FloatOrZero(const TField* f) { return f->IsNull() ? 0.0 : f->AsFloat(); }

// Whether a field holds exactly this integer.
bool Holds(const TField* f, int value) { return !f->IsNull() && f->AsInteger() == value; }

// The lines a text prints with: a rich text's plain lines.
QStringList PrintedLines(const QStringList& Lines) {
  // Only a text whose first line is rich text is converted; plain texts and empty lists pass
  // unchanged.
  if (Lines.isEmpty() || !IsRtfText(Lines.first())) return Lines;
  TRichDocument doc;
  doc.LoadRtf(TDmKeimena::TextOfLines(Lines));
  return TDmKeimena::LinesOfText(doc.Text());
}

// The texts the signatures fall back on, by the print value choosing them.
struct TSignatureText {
  const char16_t* Code;
  const char16_t* Fallback;
};
// Indexed by the print value ppPPAEtext: the first text is the code the signatures are read under,
// and the second is the code read when the first holds nothing.
constexpr TSignatureText kSignatureTexts[] = {{u"ΥΠΟΓΡΑΦΕΣ", u"ΥΠΟΓΡΑΦΕΣ ΠΡΟΥΠ/ΣΜΟΥ"},
                                              {u"ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ", u"ΥΠΟΓΡΑΦΕΣ"},
                                              {u"ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 1", u"ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"},
                                              {u"ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 2", u"ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"}};

class TPrintFileWriter {
 public:
  TPrintFileWriter(TDmQsGroupCalc* Module, QIODevice* File)
      : FModule(Module),
        FFile(File),
        FKeimSep(Globals->PrintParams[ppKeimSep]),
        FCW(Globals->PrintParams[ppCountWidth]),
        FDW(Globals->PrintParams[ppDescrWidth]),
        FQW(Globals->PrintParams[ppQuantWidth]),
        FSignatures(Globals->PrintParams[ppPPAEtext]) {}

  void Write(bool ByLength) {
    // The member table that BuildColumnHeaders opens is closed however Write ends; an error while
    // closing is swallowed so it cannot replace one already being thrown.
    const auto closeMembers = qScopeGuard([this] {
      try {
        FModule->fDrQuSuGrp->Close();
      } catch (...) {
      }
    });
    // Must come first: it builds the breakdown the grids read and opens the member table they
    // walk.
    BuildColumnHeaders();
    WriteHeading();
    ByLength ? WriteLengthGrid() : WriteWeightGrid();
    WriteSignatures();
    Line({});
  }

 private:
  void Line(const QString& Text) {
    const QByteArray bytes = EncodePrintLine(Text);
    // A write of fewer bytes than were encoded throws EInOutError with the device's message.
    if (FFile->write(bytes) != bytes.size()) throw EInOutError(FFile->errorString());
  }
  QString Blanks(int n) const { return QString(qMax(n, 0), u' '); }
  // The rule line of a grid of that many value columns.
  QString Rule(int Columns) const { return QString(FCW + FDW + 3 + Columns * (FQW + 1), u'-'); }
  QString Cell(int Decimals, double Value) const { return FormatQuantity(Decimals, Value, FQW) + u'|'; }

  void BuildColumnHeaders() {
    FModule->BuildAnalData();
    TEnhTable* totals = FModule->fDrQuSuGrpCalc;
    // Rows of one type must be adjacent to share a header; a type that comes back after another
    // type starts a second header. Each row adds one column, with its thickness and title.
    for (totals->First(); !totals->Eof(); totals->Next()) {
      const int type = FModule->fDrQuSuGrpCalcType->AsInteger();
      if (FHeaders.isEmpty() || FHeaders.last().Type != type)
        FHeaders.append({type, FModule->fDrQuSuGrpCalcluType->AsString(), {}, {}});
      FHeaders.last().Thicknesses.append(FModule->fDrQuSuGrpCalcThickness->AsInteger());
      FHeaders.last().Titles.append(FModule->fDrQuSuGrpCalcluThickness->AsString());
    }
    FModule->fDrQuSuGrp->Open();
    // Limits the member table to the rows of this group's QsId.
    FModule->fDrQuSuGrp->SetRange({FModule->QsId()}, {FModule->QsId()});
  }

  QStringList WorkText(const QString& Code) const {
    QStringList lines;
    TDmKeimena::GetText(FModule->QsId(), Code, false, lines);
    return lines;
  }

  void WriteHeading() {
    Line(kBoldFontLine);
    const QStringList a = PrintedLines(WorkText(QStringLiteral("ΚΥΡΙΟΣ")));
    const QStringList b = PrintedLines(WorkText(QStringLiteral("ΕΡΓΟ")));
    int w = 0;
    // The ΚΥΡΙΟΣ lines are padded to the widest of them, so the ΕΡΓΟ text starts in one column
    // after FKeimSep blanks; value() gives an empty line where one text is shorter.
    for (const QString& l : a) w = qMax(w, int(l.size()));
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
      Line(Format(QStringLiteral("%-*s"), {w, a.value(i)}) + Blanks(FKeimSep) + b.value(i));
    Line(kResetFontLine);
    Line({});
  }

  // "|α/α|Επιμέτρηση|" as the title row starts.
  QString TitleStart() const {
    // "%-*.*s" both pads and truncates each cell to its width.
    return Format(QStringLiteral("|%-*.*s|%-*.*s|"),
                  {FCW, FCW, QStringLiteral("α/α"), FDW, FDW, QStringLiteral("Επιμέτρηση")});
  }
  // The serial number and the member sheet's description.
  QString MemberStart(int k) const {
    TEnhTable* sheets = FModule->fDrQuSu;
    const QVariant used = FModule->fDrQuSuGrp->FieldByName(QStringLiteral("UsedQsId"))->Value();
    // A member whose sheet is not found gets an empty description.
    const QString descr =
        sheets->FindKey({used}) ? sheets->FieldByName(QStringLiteral("Descr"))->AsString() : QString();
    return Format(QStringLiteral("|%*.*s|%-*.*s|"), {FCW, FCW, QString::number(k), FDW, FDW, descr});
  }
  // A row of the grid without serial number and sheet: its label across both.
  QString LabelStart(const QString& Label) const {
    // Spans both leading cells and the rule between them, so with its closing rule it is FCW + FDW
    // + 3 characters wide, as the other rows' starts are.
    const int w = FCW + FDW + 2;
    return Format(QStringLiteral("%-*.*s|"), {w, w, Label});
  }

  // The sum of the breakdown's Field over the entries that Take accepts,
  // rounded to 2 decimals after every addition.
  template <typename F>
  double SumOfBreakdown(const QString& Field, F Take) const {
    TDataSet* c = FModule->cdsAnalData;
    TField* value = c->FieldByName(Field);
    double sum = 0;
    for (c->First(); !c->Eof(); c->Next())
      if (Take(c)) sum = RoundValue(2, true, sum + FloatOrZero(value));
    return sum;
  }
  static bool IsColumn(TDataSet* c, int Type, int Thickness) {
    return Holds(c->FieldByName(QStringLiteral("Type")), Type) &&
           Holds(c->FieldByName(QStringLiteral("Thickness")), Thickness);
  }
  // The weight per metre of a thickness, rounded to 3 decimals; 0 without it.
  double WeightPerMetre(int Type, int Thickness) const {
    TEnhTable* det = FModule->fDrTypeDet;
    if (!det->FindKey({Type, Thickness})) return 0;
    return RoundValue(3, true, FloatOrZero(det->FieldByName(QStringLiteral("Weight"))));
  }

  void WriteLengthGrid() {
    int columns = 0;
    for (const TAnalHeader& h : FHeaders) columns += int(h.Thicknesses.size());
    const QString rule = Rule(columns);
    Line(kLineFontLine);
    // The rows from TitlesOn to TitlesOff (the rules, type titles and thickness titles) form the
    // title block the printer repeats.
    Line(kTitlesOnLine);
    Line(rule);
    QString title = TitleStart();
    for (const TAnalHeader& h : FHeaders) {
      // A type's title spans all its thickness columns and the rules between them: 3 thicknesses
      // with FQW 10 give 32 characters plus the closing rule, as wide as three cells.
      const int w = int(h.Thicknesses.size()) * (FQW + 1) - 1;
      title += Format(QStringLiteral("%-*.*s|"), {w, w, h.TypeText});
    }
    Line(title);
    Line(rule);
    QString titles = u'|' + Blanks(FCW) + u'|' + Blanks(FDW) + u'|';
    for (const TAnalHeader& h : FHeaders)
      for (const QString& t : h.Titles) titles += Format(QStringLiteral("%-*.*s|"), {FQW, FQW, t});
    Line(titles);
    Line(rule);
    Line(kTitlesOffLine);

    TEnhTable* members = FModule->fDrQuSuGrp;
    TEnhClientDataset* breakdown = FModule->cdsAnalData;
    int k = 0;
    for (members->First(); !members->Eof(); members->Next()) {
      const QVariant used = members->FieldByName(QStringLiteral("UsedQsId"))->Value();
      QString line = MemberStart(++k);
      for (const TAnalHeader& h : FHeaders)
        for (int thickness : h.Thicknesses)
          line += breakdown->FindKey({used, h.Type, thickness})
                      ? Cell(2, FloatOrZero(breakdown->FieldByName(QStringLiteral("Length"))))
                      : Blanks(FQW) + u'|';
      Line(line);
    }
    Line(rule);

    // Per column: the total length L and the weight per metre P.
    QList<double> lengths, perMetre;
    for (const TAnalHeader& h : FHeaders)
      for (int thickness : h.Thicknesses) {
        lengths << SumOfBreakdown(QStringLiteral("Length"),
                                  [&](TDataSet* c) { return IsColumn(c, h.Type, thickness); });
        perMetre << WeightPerMetre(h.Type, thickness);
      }
    // The totals row has no label; blanks span the two leading cells.
    QString totals = Blanks(FCW + FDW + 2) + u'|';
    QString perMetreRow = LabelStart(QStringLiteral("Βάρος ανά μέτρο"));
    QString weightRow = LabelStart(QStringLiteral("Βάρος"));
    for (qsizetype i = 0; i < lengths.size(); ++i) {
      totals += Cell(2, lengths[i]);
      perMetreRow += Cell(3, perMetre[i]);
      // A column's weight is its 3-decimal weight per metre times its total length, rounded to 3
      // decimals.
      weightRow += Cell(3, RoundValue(3, true, perMetre[i] * lengths[i]));
    }
    Line(totals);
    Line(perMetreRow);
    Line(rule);
    Line(weightRow);
    Line(rule);
    QString perType = LabelStart(QStringLiteral("Βάρος ανά τύπο"));
    qsizetype column = 0;
    for (const TAnalHeader& h : FHeaders) {
      double s = 0;
      for (qsizetype i = 0; i < h.Thicknesses.size(); ++i, ++column)
        s = RoundValue(2, true, perMetre[column] * lengths[column] + s);
      // The figure stands right-aligned in the type's first column, and blanks fill the rest of
      // its span.
      perType += FormatQuantity(2, s, FQW) + Blanks(int(h.Thicknesses.size() - 1) * (FQW + 1)) + u'|';
    }
    Line(perType);
    Line(rule);
    Line(kResetFontLine);
    Line(kEndGridLine);
  }

  void WriteWeightGrid() {
    // One column a type.
    const QString rule = Rule(int(FHeaders.size()));
    Line(kLineFontLine);
    Line(kTitlesOnLine);
    Line(rule);
    QString title = TitleStart();
    for (const TAnalHeader& h : FHeaders) title += Format(QStringLiteral("%-*.*s|"), {FQW, FQW, h.TypeText});
    Line(title);
    Line(rule);
    Line(kTitlesOffLine);

    TEnhTable* members = FModule->fDrQuSuGrp;
    int k = 0;
    for (members->First(); !members->Eof(); members->Next()) {
      const int used = members->FieldByName(QStringLiteral("UsedQsId"))->AsInteger();
      QString line = MemberStart(++k);
      for (const TAnalHeader& h : FHeaders)
        line += Cell(2, SumOfBreakdown(QStringLiteral("Weight"), [&](TDataSet* c) {
                       return Holds(c->FieldByName(QStringLiteral("UsedQsId")), used) &&
                              Holds(c->FieldByName(QStringLiteral("Type")), h.Type);
                     }));
      Line(line);
    }
    Line(rule);
    QString totals = Blanks(FCW + FDW + 2) + u'|';
    for (const TAnalHeader& h : FHeaders)
      totals += Cell(2, SumOfBreakdown(QStringLiteral("Weight"), [&](TDataSet* c) {
                       // Each type's total sums the weights of all members.
                       return Holds(c->FieldByName(QStringLiteral("Type")), h.Type);
                     }));
    Line(totals);
    Line(rule);
    Line(kResetFontLine);
    Line(kEndGridLine);
  }

  void WriteSignatures() {
    Line({});
    Line({});
    QStringList lines;
    // A value outside the table prints no signatures, only the blank lines around them.
    if (FSignatures >= 0 && FSignatures < int(std::size(kSignatureTexts))) {
      const TSignatureText& s = kSignatureTexts[FSignatures];
      const QString code = QString::fromUtf16(s.Code);
      lines = WorkText(code);
      if (lines.isEmpty()) {
        // The work keeps the text it printed under the code it wanted.
        lines = WorkText(QString::fromUtf16(s.Fallback));
        // The fallback's lines, as read, are saved under the wanted code, so later prints find
        // them there.
        TDmKeimena::SaveText(FModule->QsId(), code, 0, lines);
      }
    }
    for (const QString& l : PrintedLines(lines)) Line(l);
    Line({});
  }

  TDmQsGroupCalc* FModule;
  QIODevice* FFile;
  int FKeimSep, FCW, FDW, FQW, FSignatures;
  QList<TAnalHeader> FHeaders;
};

}  // namespace

QString FormatQuantity(int Decimals, double Value, int Width) {
  const QString text = Format(QStringLiteral("%.*n"), {Decimals, Value});
  // A figure wider than its column prints as Width asterisks: a 9-character figure in a
  // 6-character column gives "******".
  if (text.size() > Width) return QString(qMax(Width, 0), u'*');
  // A figure that fits is right-aligned in the column.
  return Format(QStringLiteral("%*s"), {Width, text});
}

void WritePrintFile(TDmQsGroupCalc* Module, QIODevice* File, bool ByLength) {
  TPrintFileWriter(Module, File).Write(ByLength);
}
