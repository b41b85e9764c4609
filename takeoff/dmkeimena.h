#pragma once
// The texts of works: named multi-line texts of a work (fqstext.DB for own
// works, ftext.db and fyptext.DB for the sibling programs' works), kept
// under codes stored in upper case. Texts are read with their placeholders
// expanded ("@code", "<@code>", "@[key]" with the marks "!", "#" and "%"),
// and rich texts are merged into a document (TRichText).
//
// Expansion is bounded: when it reaches kMaxExpandDepth texts inside one
// another (a text that refers to itself) or has expanded kMaxPlaceholders
// placeholders, it stops, and what is left stays as written.
//
// Only the user who entered an own work, or a supervisor, may change its
// texts (the default texts under work 0: a supervisor); the system's own
// store of report options through SaveText is not such a change.

#include <QString>
#include <QStringList>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"

class QTextDocument;
class TRichText;

class TDmKeimena : public TDataModule {
  Q_OBJECT
 public:
  static constexpr int kMaxExpandDepth = 8;
  static constexpr int kMaxPlaceholders = 10000;

  explicit TDmKeimena(QObject* Owner);
  // The texts of work PreId: new texts take that key.
  TDmKeimena(QObject* Owner, int PreId);
  ~TDmKeimena() override;

  TEnhTable* FData;  // fqstext.DB; ftext.db for the first sibling's works
  TIntegerField* FDataPreId;
  TStringField* FDataKeimCode;
  TMemoField* FDataKeimText;
  TEnhTable* fYpText;  // fyptext.DB
  TIntegerField* fYpTextProypId;
  TSmallintField* fYpTextKeimType;
  TStringField* fYpTextKeimCode;
  TMemoField* fYpTextKeimText;

  // The text Code of a work (IdIsPreId) or of a sheet's work (Id a QsId),
  // expanded, into Lines (cleared first); false when there is no such text.
  // A sheet that does not exist raises "Ergo not found".
  static bool GetText(int Id, const QString& Code, bool IdIsPreId, QStringList& Lines);
  // Stores Lines as the text Code of the sheet's work (KeimType counts for
  // the second sibling's texts only).
  static void SaveText(int QsId, const QString& Code, int KeimType, const QStringList& Lines);
  // Appends the codes of the work's signature texts (codes holding "ΥΠΟΓΡ").
  static void ListSignatureTexts(int PreId, QStringList& Items);
  // Fills the documents with the work's texts "ΚΥΡΙΟΣ", "ΕΡΓΟ" and Code:
  // rich texts merged, plain texts expanded. A missing text, or a null
  // document, leaves the document as it was.
  static void MergeRichTexts(int PreId, const QString& Code, QTextDocument* reKyrios, QTextDocument* reErgo,
                             QTextDocument* reText);
  // Copies the texts of work 0 to the new own work PreId.
  static void CopyDefaultTexts(int PreId);
  // Deletes every text of the own work PreId.
  static void DeleteWorkTexts(int PreId);

  // Expands the placeholders of Lines, a text of work Id.
  void ExpandText(int Id, QStringList& Lines);
  // The value of "[Key]" in the lines of a text "DATA": the rest of the
  // first line that begins with exactly "[Key]", at most 255 characters.
  static QString LookupDataKey(const QStringList& Data, const QString& Key);

  // The lines of a memo's text and back (each line ending with CR LF).
  static QStringList LinesOfText(const QString& Text);
  static QString TextOfLines(const QStringList& Lines);

  void FDataNewRecord(TDataSet* DataSet);
  void FDataBeforePost(TDataSet* DataSet);
  void FDataBeforeDelete(TDataSet* DataSet);

 private:
  // The state of one expansion.
  struct TExpansion {
    bool Centre = false;  // a "#" centres every later placeholder
  };
  void ExpandPlaceholderLine(int Id, QString Line, QStringList& Output, TExpansion& State);
  void InsertPlaceholderValue(int Id, const QString& Code, QString& Line, int P, bool Padding, int W,
                              QStringList& Output, TExpansion& State);
  void MergeRichField(TField* Field, QTextDocument* Target);
  void LookupCodeText(TRichText* Sender, const QString& Code, bool& Found, TField*& TextField);
  // Opens the texts table of the current works source limited to work PreId.
  TEnhTable* OpenWorkTexts(int PreId);
  // Moves to the text Code of work PreId in the current source's table.
  TEnhTable* FindWorkText(int PreId, const QString& Code);
  // Raises unless the user may change the texts of own work PreId.
  void CheckCanEditTexts(int PreId) const;

  int FPreId = 0;
  bool FSystemWrite = false;  // SaveText storing report options
  TEnhTable* FLookupTable = nullptr;
  std::unique_ptr<TEnhTable> FLookupCursor;
  int FLookupKey = 0;
};

// The work that sheet QsId belongs to; "Ergo not found" when there is no such sheet.
int WorkOfSheet(int QsId);
