/*
 * Converts a reinforcement table's settings between their stored text forms and structs: the page
 * settings as ";"-joined items inside the "|"-split PrnParams value, and the table options as
 * keyed option lines. ParsePageParams reads items in the order PageParamsText writes them, so the
 * two change together; ReadTableOptions and WriteTableOptions share their keys the same way.
 * MakeTablePrintOptions merges one parsed page list with the table options into what a table is
 * built from.
 */
#include "reports/tableoptions.h"

#include <QtGlobal>

#include "platform/core/numtext.h"

const QStringList& TablePapers() {
  static const QStringList papers = {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"),
                                     QStringLiteral("B4"), QStringLiteral("B5")};
  return papers;
}

TTablePageParams DefaultPageParams(bool Synoptic) {
  TTablePageParams p;
  // A summary (synoptic) table defaults to 0, portrait; an analytic one to 1, landscape.
  p.Orientation = Synoptic ? 0 : 1;
  return p;
}

namespace {

// Takes the next item of a list: up to the next ";", the last to the end.
class TItemReader {
 public:
  explicit TItemReader(const QString& text) : FText(text) {}
  // False once the list has run out.
  bool Next(QString& item) {
    if (FDone) return false;
    // Example: "1;A3" yields "1", then "A3" with no ";" left. An empty item between two ";" is
    // returned as an empty item.
    const qsizetype p = FText.indexOf(u';', FPos);
    if (p < 0) {
      item = FText.mid(FPos);
      FDone = true;
      // An empty tail, as after a final ";" or in an empty text, is not an item, so the list ends
      // there.
      return !(item.isEmpty() && FPos >= FText.size());
    }
    item = FText.mid(FPos, p - FPos);
    FPos = p + 1;
    return true;
  }
  void Int(int& value, int lo, int hi) {
    QString item;
    int v = 0;
    // A missing or non-numeric item leaves value as it was, and qBound then applies to that kept
    // value as well.
    if (Next(item) && TryStrToInt(item, v)) value = v;
    value = qBound(lo, value, hi);
  }

 private:
  QString FText;
  qsizetype FPos = 0;
  bool FDone = false;
};

}  // namespace

TTablePageParams ParsePageParams(const QString& List, bool Synoptic) {
  // Starts from the kind's defaults, so items that a short or empty list lacks keep them.
  TTablePageParams p = DefaultPageParams(Synoptic);
  TItemReader r(List);
  r.Int(p.Orientation, 0, 1);
  QString paper;
  // The paper item is consumed even when it is not offered, so the items after it keep their
  // positions.
  p.Paper = r.Next(paper) && TablePapers().contains(paper) ? paper : QStringLiteral("A4");
  r.Int(p.DrawShape, 0, 1);
  r.Int(p.DrawingHeight, 70, 500);
  r.Int(p.TopMargin, 8, 800);
  r.Int(p.LeftMargin, 3, 500);
  r.Int(p.RightMargin, 3, 500);
  r.Int(p.BottomMargin, 8, 800);
  r.Int(p.ColumnWidth, 0, 500);
  r.Int(p.ErgoWidth, 300, 1500);
  // The full int range keeps any number as read.
  r.Int(p.LineColor, INT_MIN, INT_MAX);
  return p;
}

QString PageParamsText(const TTablePageParams& p) {
  QStringList items = {IntToStr(p.Orientation), p.Paper, IntToStr(p.DrawShape), IntToStr(p.DrawingHeight),
                       IntToStr(p.TopMargin), IntToStr(p.LeftMargin), IntToStr(p.RightMargin),
                       IntToStr(p.BottomMargin), IntToStr(p.ColumnWidth), IntToStr(p.ErgoWidth),
                       IntToStr(p.LineColor)};
  return items.join(u';');
}

QString PageParamsList(const QString& PrnParams, bool Synoptic) {
  const qsizetype bar = PrnParams.indexOf(u'|');
  // Without "|" neither kind has a list, so both parse to their defaults.
  if (bar < 0) return QString();
  return Synoptic ? PrnParams.left(bar) : PrnParams.mid(bar + 1);
}

QString ReplacePageParamsList(const QString& PrnParams, bool Synoptic, const QString& List) {
  const qsizetype bar = PrnParams.indexOf(u'|');
  // Only the first "|" splits. Example: "s|a" with the synoptic list L gives "L|a". A value
  // without "|" gives "L|" for the synoptic kind; for the analytic kind, "x" is kept as the
  // synoptic part: "x|L".
  if (Synoptic) return List + u'|' + (bar < 0 ? QString() : PrnParams.mid(bar + 1));
  return (bar < 0 ? PrnParams : PrnParams.left(bar)) + u'|' + List;
}

const std::array<QString, 20>& DefaultTableCaptions() {
  static const std::array<QString, 20> captions = {
      QStringLiteral("Α/Α"),           QStringLiteral("Περιγραφή"),
      QStringLiteral("Σχήμα - Μορφή"), QStringLiteral("Τύπος-Διάμετρ."),
      QStringLiteral("Μήκος (μέτρα)"), QStringLiteral("Τεμάχια"),
      QStringLiteral("Πλήθος"),        QStringLiteral("Ομοια"),
      QStringLiteral("Σύνολο"),        QStringLiteral("Συνολικό μήκος"),
      QStringLiteral("Βάρος ανά ΜΜ"),  QStringLiteral("Συν.Βάρος"),
      QStringLiteral("Ολικό Μήκος"),   QStringLiteral("Βάρος ανά μέτρο"),
      QStringLiteral("Βάρος ανά διάμετρο"), QStringLiteral("Συνολικό βάρος ανά τύπο"),
      QStringLiteral("Από μεταφορά"),  QStringLiteral("Σε μεταφορά"),
      QStringLiteral("Σελίδα "),       QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")};
  return captions;
}

namespace {

// Index 0 maps to "PStr1", so the keys run from PStr1 to PStr20 over the array.
QString CaptionKey(size_t i) { return QStringLiteral("PStr%1").arg(i + 1); }
// Flags are stored as "1" or "0".
QString Check(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

void ReadTableOptions(const QStringList& Lines, TTableOptions& O, QStringList& BadKeys) {
  ReadOptionFonts(Lines, {&O.KyrFont, &O.ErgFont, &O.TitleFont, &O.YpFont}, BadKeys);
  const QString code = OptionValue(Lines, QStringLiteral("Ypografes"));
  // An empty or absent Ypografes value falls back to the default signature text code.
  O.Ypografes = code.isEmpty() ? kDefaultSignatureCode : code;
  ReadOptionCheck(Lines, QStringLiteral("CenterTitle"), O.CenterTitle, BadKeys);
  ReadOptionCheck(Lines, QStringLiteral("ChkPrintCalc"), O.PrintCalc, BadKeys);
  ReadOptionCheck(Lines, QStringLiteral("ChkPrintAA"), O.PrintAA, BadKeys);
  ReadOptionCheck(Lines, QStringLiteral("ChkPrintDateTime"), O.PrintDateTime, BadKeys);
  ReadOptionInt(Lines, QStringLiteral("ErgoWidth"), O.ErgoWidth, BadKeys);
  ReadOptionInt(Lines, QStringLiteral("LineColor"), O.LineColor, BadKeys);
  for (size_t i = 0; i < O.PStr.size(); ++i) {
    const QString caption = OptionValue(Lines, CaptionKey(i));
    // Skipping empty values keeps the caption already in the struct.
    if (!caption.isEmpty()) O.PStr[i] = caption;
  }
}

void WriteTableOptions(const TTableOptions& O, QStringList& Lines) {
  WriteOptionFonts(Lines, {&O.KyrFont, &O.ErgFont, &O.TitleFont, &O.YpFont});
  SetOptionValue(Lines, QStringLiteral("Ypografes"), O.Ypografes);
  SetOptionValue(Lines, QStringLiteral("CenterTitle"), Check(O.CenterTitle));
  SetOptionValue(Lines, QStringLiteral("ChkPrintCalc"), Check(O.PrintCalc));
  SetOptionValue(Lines, QStringLiteral("ChkPrintAA"), Check(O.PrintAA));
  SetOptionValue(Lines, QStringLiteral("ChkPrintDateTime"), Check(O.PrintDateTime));
  SetOptionValue(Lines, QStringLiteral("ErgoWidth"), IntToStr(O.ErgoWidth));
  SetOptionValue(Lines, QStringLiteral("LineColor"), IntToStr(O.LineColor));
  for (size_t i = 0; i < O.PStr.size(); ++i) SetOptionValue(Lines, CaptionKey(i), O.PStr[i]);
}

TTablePrintOptions MakeTablePrintOptions(const QString& IndexName, const TTablePageParams& Page,
                                         const TTableOptions& O) {
  TTablePrintOptions t;
  t.IndexName = IndexName;
  t.Orientation = Page.Orientation;
  t.Paper = Page.Paper;
  // DrawShape 0 means a drawing height that varies with the picture.
  t.VariableHeight = Page.DrawShape == 0;
  t.DrawingHeight = Page.DrawingHeight;
  t.KyrFont = O.KyrFont;
  t.ErgFont = O.ErgFont;
  t.TitleFont = O.TitleFont;
  t.YpFont = O.YpFont;
  // ErgoWidth and LineColor come from the page settings, not from the table options of the same
  // names. The three text documents stay null here for the caller to set.
  t.ErgoWidth = Page.ErgoWidth;
  t.ColumnWidth = Page.ColumnWidth;
  t.CenterTitle = O.CenterTitle;
  t.TopMargin = Page.TopMargin;
  t.LeftMargin = Page.LeftMargin;
  t.RightMargin = Page.RightMargin;
  t.BottomMargin = Page.BottomMargin;
  t.LineColor = Page.LineColor;
  t.PrintCalc = O.PrintCalc;
  t.PrintDateTime = O.PrintDateTime;
  t.PrintAA = O.PrintAA;
  t.PStr = O.PStr;
  return t;
}
