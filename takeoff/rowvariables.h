#pragma once
// The row variables stream: the segment values of a bar row, kept in the
// row's Variables memo as a one-record client dataset saved as an XML data
// packet. Per segment of the row's drawing, in the drawing's order, five
// fields named by the segment's index among the drawing surface's children
// in upper-case hexadecimal (segment k is child 2k, its label 2k + 1):
//
//   VarNameNN, ClassIdNN   strings of 64: the segment's letter and class
//   FldNN1, FldNN2         floats: width and height, or radius and central angle
//   FldNN3                 float: the segment's length
//
// then one field Formula (string of 64), the drawing's length formula as it
// was when the stream was made. Code without the drawing reads the groups
// by position, five fields a segment.
//
// A stream comes from a row, a clipboard or an exchange file, so it is read
// as outside input: bounded in size, no DTD or entities, and every field
// name and type must follow the pattern above.

#include <QList>
#include <QString>
#include <QVariant>

#include "platform/core/exceptions.h"

class TClientDataSet;
class TFieldDefs;

// A stream that cannot be read; the message says why, in the user's words.
TV_DECLARE_EXCEPTION(ERowVariablesError, Exception)

constexpr int kRowVarFieldsPerSegment = 5;
constexpr int kRowVarNameSize = 64;
// The largest stream read (characters): far above a drawing of a thousand segments.
constexpr qsizetype kMaxRowVariablesSize = 1024 * 1024;

// "00", "0A" ...: the number in a segment's field names.
QString SegmentFieldNumber(int ChildIndex);
QString VarNameFieldName(int ChildIndex);
QString ClassIdFieldName(int ChildIndex);
// Value 1, 2 or 3 of a segment.
QString SegmentValueFieldName(int ChildIndex, int Value);
// The child index in a VarName field's name; -1 for another name.
int SegmentChildIndex(const QString& VarNameField);
inline const QString kFormulaFieldName = QStringLiteral("Formula");

// The definitions of a stream whose segments are the children `ChildIndexes`.
void DefineRowVariableFields(TFieldDefs& Defs, const QList<int>& ChildIndexes);

// Reads a stream into a client dataset (its change log off). A stream that
// is too large, not a data packet, holds fields off the pattern or other
// than one record raises ERowVariablesError and leaves the dataset closed.
void LoadRowVariables(TClientDataSet* Vars, const QString& Text);
// Checks a stream as LoadRowVariables does, without keeping it.
void CheckRowVariables(const QString& Text);
// The stream of a variables dataset (a pending edit is posted first and the
// change log merged, so that the stream holds the one record as it is).
QString SaveRowVariables(TClientDataSet* Vars);

// One segment's group as read from a stream.
struct TSegmentVariables {
  int ChildIndex = 0;
  QString VarName;
  QString ClassId;
  QVariant Values[3];  // null when empty
  bool operator==(const TSegmentVariables& o) const;
};

// A segment of the drawing a variables dataset is made for.
struct TSegmentInfo {
  int ChildIndex = 0;
  QString LabelName;
  QString ClassName;
};

// The editor's variables dataset for a row: the fields of the drawing's
// segments and Formula, one record with each segment's letter and class and
// the drawing's formula; then, from the row's stream (when it has one), the
// three values of every group the drawing still has (by its number) and the
// stream's Formula. Groups the drawing no longer has are left out.
void PrepareRowVariables(TClientDataSet* Vars, const QList<TSegmentInfo>& Segments, const QString& DrawingFormula,
                         const QString& Stream);

// A stream decoded: what it means, whatever its text looks like.
struct TRowVariables {
  QList<TSegmentVariables> Segments;
  QVariant Formula;
  bool operator==(const TRowVariables& o) const;
};

// Decodes a loaded variables dataset's record, or a stream (an empty text
// gives no segments and no formula). Errors as LoadRowVariables.
TRowVariables ReadRowVariables(TClientDataSet* Vars);
TRowVariables ReadRowVariables(const QString& Text);
// Whether two streams hold the same fields and values (their texts may
// differ in form); a stream that cannot be read is never the same.
bool SameRowVariables(const QString& A, const QString& B);
