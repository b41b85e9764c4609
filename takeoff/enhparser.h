#pragma once
// The formula language of bar schedules: count formulas of rows and length
// formulas of bar shapes. Setting Expression decomposes the text once into
// a flat list of operations over numeric cells; Value runs that list, so a
// formula can be evaluated again after its variables change.
//
// Calling order: create the parser, set every variable, set Expression,
// read Value. A name that is not a variable when the expression is set is a
// syntax error.

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/core/exceptions.h"

TV_DECLARE_EXCEPTION(EMathParserError, Exception)
TV_DECLARE_EXCEPTION(ESyntaxError, EMathParserError)
TV_DECLARE_EXCEPTION(EExpressionHasBlanks, EMathParserError)
TV_DECLARE_EXCEPTION(EExpressionTooComplex, EMathParserError)
TV_DECLARE_EXCEPTION(ETooManyNestings, EMathParserError)
TV_DECLARE_EXCEPTION(EMissMatchingBracket, EMathParserError)
TV_DECLARE_EXCEPTION(EBadName, EMathParserError)
TV_DECLARE_EXCEPTION(EParserInternalError, EMathParserError)
// Division by zero, overflow or an invalid operation while a formula runs:
// reported instead of letting an infinity or NaN reach a row's values.
TV_DECLARE_EXCEPTION(EFormulaMathError, EMathParserError)

// Function evaluators compute in extended precision.
using TUnaryFunction = long double (*)(long double X);
using TBinaryFunction = long double (*)(long double X, long double Y);
using TParserExceptionEvent = std::function<void(QObject* Sender, EMathParserError& E)>;

class TOperationList;

class TCustomParser : public QObject {
 public:
  explicit TCustomParser(QObject* Owner = nullptr);
  ~TCustomParser() override;

  // Setting the text decomposes it at once (ParseExpression).
  const QString& Expression() const { return FExpression; }
  void SetExpression(const QString& Text) { ParseExpression(Text); }
  void ParseExpression(const QString& Text);

  // Runs the operation list; 0 when there is none. The result is the
  // double cell of the last operation, so nothing is lost by returning it
  // as a double.
  double Value() const { return GetValue(); }
  double GetValue() const;

  // True: numbers in formulas use "." as the decimal point whatever the
  // format settings; False: the format settings' conversion.
  bool PointNumberformat() const { return FPointNumberformat; }
  void SetPointNumberformat(bool Value) { FPointNumberformat = Value; }

  // When assigned, a decomposition error is handed to it instead of raised.
  TParserExceptionEvent OnParserError;

  // True after a failed decomposition, False after a successful one.
  bool ParseError() const { return FParseError; }

  // Gives the variable Name (upper-cased) the value, entering it first when
  // it is new; returns its cell. EBadName for a name that is no identifier.
  double* SetVariable(const QString& Name, double Value);
  void RegisterUnaryFunction(const QString& Name, TUnaryFunction Evaluator);
  void RegisterBinaryFunction(const QString& Name, TBinaryFunction Evaluator);

  static QString RemoveBlanks(const QString& Text);

  // Read access for the decomposition.
  double* FindVariable(const QString& Name) const;
  TUnaryFunction FindUnaryFunction(const QString& Name) const { return FUnaryFunctions.value(Name); }
  TBinaryFunction FindBinaryFunction(const QString& Name) const { return FBinaryFunctions.value(Name); }

 protected:
  // Enters a variable whose cell the caller owns (the predefined ones).
  void AddVariable(const QString& Name, double* Cell);
  void SetFunctionTables(const QMap<QString, TUnaryFunction>& Unary,
                         const QMap<QString, TBinaryFunction>& Binary);
  const QMap<QString, TUnaryFunction>& UnaryFunctions() const { return FUnaryFunctions; }
  const QMap<QString, TBinaryFunction>& BinaryFunctions() const { return FBinaryFunctions; }

 private:
  QString FExpression;
  bool FPointNumberformat = true;
  bool FParseError = false;
  std::map<QString, double*> FVariables;
  std::map<QString, std::unique_ptr<double>> FOwnedCells;
  QMap<QString, TUnaryFunction> FUnaryFunctions;
  QMap<QString, TBinaryFunction> FBinaryFunctions;
  std::unique_ptr<TOperationList> FOperations;
};

// Adds the predefined variables A, B, C, D, E, X, Y, T (0 at first) and the
// standard functions.
class TParser : public TCustomParser {
 public:
  explicit TParser(QObject* Owner = nullptr);

  double A() const { return FA; }
  void SetA(double Value) { FA = Value; }
  double B() const { return FB; }
  void SetB(double Value) { FB = Value; }
  double C() const { return FC; }
  void SetC(double Value) { FC = Value; }
  double D() const { return FD; }
  void SetD(double Value) { FD = Value; }
  double E() const { return FE; }
  void SetE(double Value) { FE = Value; }
  double X() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double Y() const { return FY; }
  void SetY(double Value) { FY = Value; }
  double T() const { return FT; }
  void SetT(double Value) { FT = Value; }

 private:
  double FA = 0, FB = 0, FC = 0, FD = 0, FE = 0, FX = 0, FY = 0, FT = 0;
};

// Adds MonthDif and Round; the parser the system creates.
class TEnhParser : public TParser {
 public:
  explicit TEnhParser(QObject* Owner = nullptr);
};
