#pragma once
// The writer of a summary sheet's print file (format: printfile.h): the
// heading from the work's texts ΚΥΡΙΟΣ and ΕΡΓΟ, a grid of the members
// drawn with "|" and "-" (per type and thickness with lengths, weights per
// metre and weights: the length print; per type with weights: the weight
// print), then the signature text that the print values choose. Layout
// widths come from Globals->PrintParams, in characters. Rich texts print as
// their plain lines.

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class TDmQsGroupCalc;

// One column group of the grid: a steel type and its thicknesses that have
// stored totals, ascending, with their titles.
struct TAnalHeader {
  int Type = 0;
  QString TypeText;
  QList<int> Thicknesses;
  QStringList Titles;
};

// A number cell: Value with Decimals decimals, thousands and decimal
// separators of the format settings, right-aligned in Width characters;
// Width asterisks when the number is wider.
QString FormatQuantity(int Decimals, double Value, int Width);

// Writes the print of the module's summary sheet into File, from the
// sheet's stored totals (the columns) and the breakdown of its members
// (the cells). A failing step ends the writing with its error; the lines
// written so far stay in File.
void WritePrintFile(TDmQsGroupCalc* Module, QIODevice* File, bool ByLength);
