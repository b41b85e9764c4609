#pragma once
// The members of one summary sheet (FDrQuSuGrp.DB limited to the sheet):
// other sheets of the same work, each with a sign that says whether its
// totals are added (0), subtracted (1) or only shown (2). The sign is shown
// and edited as one of the three texts of message 65148.

#include <QStringList>
#include <memory>

#include "base/data/utables.h"
#include "platform/classes/datamodule.h"
#include "takeoff/dmanal.h"

class TDmQsGroup : public TDataModule {
  Q_OBJECT
 public:
  // The members of summary sheet QsId of work PreId (in the current works
  // source). The owner opens fDrQuSuGrp and then calls ApplySheetRange.
  TDmQsGroup(QObject* Owner, int PreId, int QsId);
  ~TDmQsGroup() override;

  int PreId() const { return FPreId; }
  int QsId() const { return FQsId; }

  TEnhTable* fDrQuSuGrp;
  TIntegerField* fDrQuSuGrpQsId;
  TIntegerField* fDrQuSuGrpAnalId;
  TIntegerField* fDrQuSuGrpUsedQsId;
  TIntegerField* fDrQuSuGrpSign;
  TStringField* fDrQuSuGrpluUsedQsId;
  TIntegerField* fDrQuSuGrpUserId;
  TStringField* fDrQuSuGrpluUserName;
  // The work's detailed sheets other than this one, "code - description" as QS.
  TEnhQuery* qryQS;
  TEnhTable* FUsers;
  // "Πρόσθεση (+)", "Αφαίρεση (-)", "Εμφάνιση (!)": the text of each sign.
  QStringList SignTexts;

  // Limits fDrQuSuGrp to the sheet's members.
  void ApplySheetRange();
  // Appends the member sheets' QsId as text, in AnalId order, without
  // moving fDrQuSuGrp.
  void GetMemberIds(QStringList& List);
  // Adds each sheet of List (QsId texts), in order, as a member that adds.
  void InsertMembers(const QStringList& List);
  // The member sheets with their stored signs in AnalId order (an empty
  // sign as 0); empty when the sheet has no members.
  TSheetSignList GetMemberList();
  // Moves the current member one place down or up by exchanging its AnalId
  // with its neighbour's, in one transaction; the moved member stays
  // current. Nothing happens without a neighbour; a move that fails is
  // undone without a message.
  void MoveMember(bool Down);

  void fDrQuSuGrpNewRecord(TDataSet* DataSet);
  void fDrQuSuGrpSignGetText(TField* Sender, QString& Text, bool DisplayText);
  void fDrQuSuGrpSignSetText(TField* Sender, const QString& Text);

 private:
  // A second cursor on the sheet's members.
  std::unique_ptr<TEnhTable> MembersCursor();
  int FPreId;
  int FQsId;
};
