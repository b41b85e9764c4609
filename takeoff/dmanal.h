#pragma once
// The bar rows of one detailed sheet (FDrQuSuAna.DB limited to the sheet)
// with their lookups and the rules every change of a row goes through: the
// running row number Id, the default type and thickness, the clearing of
// text rows, the thickness check, the totals, the count formula, the
// reaction to a changed drawing and the renumbering after deletes; and the
// row calculation: one row as the editor stores it, every row of a sheet or
// of a summary sheet's members, with the totals per type and thickness.
//
// The module runs without windows. What the sheet editor must hear of it
// comes through hooks the editor sets: OnRowDrawingChanged when a row's
// drawing changed (the editor rebuilds that row's drawing and value panels
// before the change goes on) and OnRowDeleted after a delete, which takes
// the renumbering of the rows after it with it, before the view reads the
// new numbers (the editor repaints at once).

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "takeoff/rowcalc.h"
#include "takeoff/rowvariables.h"

class TAnalClipboard;

// A sheet of a recalculation and what its rows do to the totals: 0 adds,
// 1 subtracts, 2 only shows the rows' types and thicknesses.
struct TSheetSign {
  int QsId = 0;
  int Sign = 0;
};
using TSheetSignList = QList<TSheetSign>;

// The totals of a recalculation, one record per type and thickness: the
// fields Type, Thickness (integers), Weight and Length (floats).
void DefineTotalsFields(TFieldDefs& Defs);
// Their four aggregates: TypeLength and TypeWeight per type (grouping level
// 1 of the index IndexName), TotalLength and TotalWeight over all.
void AddTotalsAggregates(TClientDataSet* Totals, const QString& IndexName, bool Visible);

class TDmAnal : public TDataModule {
  Q_OBJECT
 public:
  // The rows of sheet QsId; 0 gives an empty module.
  TDmAnal(QObject* Owner, int QsId);
  ~TDmAnal() override;

  int QsId() const { return FQsId; }

  TEnhTable* fDrQuSuAna;
  TIntegerField* fDrQuSuAnaQsId;
  TIntegerField* fDrQuSuAnaAnalId;
  TIntegerField* fDrQuSuAnaId;
  TIntegerField* fDrQuSuAnaDrawingId;
  TStringField* fDrQuSuAnaDescription;
  TSmallintField* fDrQuSuAnaType;
  TSmallintField* fDrQuSuAnaThickness;
  TMemoField* fDrQuSuAnaVariables;
  TFloatField* fDrQuSuAnaLength;
  TStringField* fDrQuSuAnaFormulaCount;
  TIntegerField* fDrQuSuAnaCount;
  TIntegerField* fDrQuSuAnaIdenticals;
  TFloatField* fDrQuSuAnaTotalLength;
  TFloatField* fDrQuSuAnaTotalWeight;
  TIntegerField* fDrQuSuAnaUserValues;
  TIntegerField* fDrQuSuAnaluDrawingId;
  TIntegerField* fDrQuSuAnaluType;
  TStringField* fDrQuSuAnaluTypeAbbreviation;
  TStringField* fDrQuSuAnacalcTypeDetTitle;
  TFloatField* fDrQuSuAnacalcTypeDetWeight;
  std::array<TFloatField*, 6> fDrQuSuAnacalcVar;  // calcVar1 .. calcVar6: segments a .. f
  TEnhTable* luDrawing;
  TEnhTable* luDrType;
  TEnhTable* fDrTypeDet;
  TEnhClientDataset* cdsVars;
  TEnhClientDataset* cdsCalc;

  TAnalClipboard* Clipboard() const { return FClipboard.get(); }

  // The Type and Thickness of the row posted last anywhere in the program.
  static int LastType;
  static int LastThickness;

  // Hooks of the owner (the sheet editor).
  std::function<void()> OnRowDrawingChanged;
  std::function<void()> OnRowDeleted;

  void OpenSheetRows();

  // Recalculates one sheet, or the listed sheets with their signs, through
  // a module of its own, and gives the totals stream.
  static void RecalcSheets(int QsId, QString& TotalsData);
  static void RecalcSheets(const TSheetSignList& Sheets, QString& TotalsData);
  // Deletes every row of a sheet.
  static void DeleteSheetRows(int QsId);

  // Numbers the sheet's rows 1 .. n in their order.
  void RenumberRows();
  // The editor's AfterEdit of its variables dataset: a changed segment value
  // marks the row as modified.
  void VariablesAfterEdit(TDataSet* DataSet);

  // Every row of the sheets in order, stored, with the totals stream. An
  // error in a row stops with message 65173; the rows done stay stored.
  void Recalculate(int QsId, QString& TotalsData);
  void Recalculate(const TSheetSignList& Sheets, QString& TotalsData);
  // The current row from its stream: stored lengths corrected by their
  // rules, Length and the totals a user did not enter; then its totals
  // added with Sign.
  void RecalcRow(int Sign);
  // The current row's figures from a stream's formula and segment lengths.
  TRowValues CalcRowValues(const QString& Formula, const QList<TSegmentLength>& Segments);
  // Adds the current row to the running totals of its type and thickness
  // (with Sign 0, subtracts with 1, only notes the pair with any other).
  void AddRowToTotals(int Sign);
  // The totals after a change of type, thickness or counts, unrounded,
  // keeping user totals.
  void UpdateTotals();

  // The editor's calculation of the current row: its variables dataset
  // (segment letters and lengths in order) with the drawing's formula.
  TRowValues CalcAnalRow(const QString& DrawingFormula, TClientDataSet* Vars);
  // The editor's store of its variables dataset into the current row: when
  // the values differ from the stored stream (decoded, not as text), the
  // row takes the stream and CalcAnalRow's figures, user totals included.
  void StoreVariables(TClientDataSet* Vars, const QString& DrawingFormula);

  // The weight per metre of a thickness (and its title into Title when
  // given), nothing when the type lacks it.
  std::optional<double> TypeDetWeight(const QVariant& Type, const QVariant& Thickness, QVariant* Title = nullptr);

  // Handlers.
  void fDrQuSuAnaNewRecord(TDataSet* DataSet);
  void fDrQuSuAnaBeforeInsert(TDataSet* DataSet);
  void fDrQuSuAnaAfterInsert(TDataSet* DataSet);
  void fDrQuSuAnaAfterEdit(TDataSet* DataSet);
  void CheckDrawingExists(TField* Sender);
  void ResetRowForDrawing();
  // A thickness given for the row (not put in by default) that its type
  // lacks: the row is refused, naming both.
  void CheckGivenThickness();
  void TypeThicknessChange(TField* Sender);
  void MultipliersChange(TField* Sender);
  void fDrQuSuAnaFormulaCountChange(TField* Sender);
  void fDrQuSuAnaBeforePost(TDataSet* DataSet);
  void fDrQuSuAnaAfterPost(TDataSet* DataSet);
  void fDrQuSuAnaAfterDelete(TDataSet* DataSet);
  void fDrQuSuAnaCalcFields(TDataSet* DataSet);

 private:
  friend class TAnalClipboard;
  class TRowsTable;
  // A new row's type and thickness (those posted last) and no user totals.
  void ApplyRowDefaults(TDataSet* Rows);
  // Before a row is stored: a text row loses its figures, a bar row must
  // have a type and a thickness.
  void ApplyRowRules(TDataSet* Rows);
  void RecalcSheet(const TSheetSign& Sheet);
  // The rows of a sheet in Id order from the row FromAnalId (all rows when
  // 0; none when that row is not in the sheet): (AnalId, Id).
  QList<std::pair<int, int>> SheetRowsFrom(int QsId, int FromAnalId);
  // Gives those rows the numbers from First on, where a number differs.
  void NumberRows(int QsId, const QList<std::pair<int, int>>& Rows, int First);
  // A stream decoded (kept by its text); raises ERowVariablesError.
  const TRowVariables& DecodedVariables(const QString& Stream);
  // Segment lengths a..f of a stream.
  std::array<QVariant, 6> SegmentsAToF(const QString& Stream);
  // The angle lines of a drawing by child index (cached for one recalculation).
  const QHash<int, double>& DrawingAngles(int DrawingId);
  void CreateTotals();
  // The running totals into cdsCalc, pairs in the order first met.
  void StoreTotals();

  int FQsId;
  std::unique_ptr<TAnalClipboard> FClipboard;
  int FRememberedDrawing = 0;
  int FNotedAnalId = 0;
  int FNotedId = 0;
  bool FNotedEof = false;
  bool FInTypeRule = false;
  // The row's defaults are being put in.
  bool FApplyingDefaults = false;
  // The row's thickness was given in this insert or edit of it (typed or
  // picked), not put in by default.
  bool FThicknessGiven = false;
  bool FDeletingSheet = false;
  bool FRecalculating = false;
  // An insert before a row: the row the new one goes before (0: none).
  int FInsertBefore = 0;
  bool FRenumbered = false;
  QHash<QString, TRowVariables> FDecodedCache;
  QHash<int, QHash<int, double>> FAngleCache;
  // Weights per metre by (type, thickness), for one recalculation.
  std::map<std::pair<int, int>, double> FWeightCache;
  // The totals of a recalculation, kept apart until it ends (a row each
  // would otherwise be a search and a post in cdsCalc).
  struct TTotalsEntry {
    QVariant Type, Thickness;
    QVariant Weight, Length;  // null until a row adds to them
  };
  QList<TTotalsEntry> FTotals;
  std::map<std::pair<qint64, qint64>, qsizetype> FTotalsAt;
};
