#pragma once
// Fixture of the summary print tests: the summary fixture with its three
// members, the work's texts (ΚΥΡΙΟΣ of 3 lines, ΕΡΓΟ of 5 with an empty
// one, ΥΠΟΓΡΑΦΕΣ) and the default print values.

#include <QBuffer>

#include "base/data/uglo.h"
#include "reports/qsgroupprint.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqsgroupcalc.h"
#include "tests/takeoff/summary/summarytest.h"

namespace summarytest {

class SummaryPrintTest : public SummaryTest {
 protected:
  void SetUp() override {
    SummaryTest::SetUp();
    std::copy(std::begin(Globals->DefaultPrintParams), std::end(Globals->DefaultPrintParams), Globals->PrintParams);
    AddStandardMembers();
    SetText(QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("ΔΗΜΟΣ ΑΘΗΝΑΙΩΝ\r\nΔιεύθυνση Τεχνικών Υπηρεσιών\r\nΤμήμα Κτιριακών"));
    SetText(QStringLiteral("ΕΡΓΟ"), QStringLiteral("ΕΡΓΟ: Αναβάθμιση σχολικού συγκροτήματος\r\n\r\n"
                                                    "Θέση: Κυψέλη\r\nΠροϋπολογισμός: 1.250.000 €\r\nΑρ. μελέτης 14/2024"));
    SetText(QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), QStringLiteral("      Ο ΣΥΝΤΑΞΑΣ                  ΘΕΩΡΗΘΗΚΕ\r\n\r\n"
                                                         "   Γ. Παπαδόπουλος            Μ. Νικολάου"));
  }

  // Replaces a text of the work.
  void SetText(const QString& code, const QString& text) {
    DeleteText(code);
    AddText(kWork, code, text);
  }
  void DeleteText(const QString& code) {
    auto t = Table(QStringLiteral("fqstext"));
    if (t->FindKey({kWork, code})) t->Delete();
  }
  // The print file as the window writes it: a module of its own on the
  // sheet's totals as they are stored.
  QByteArray WrittenFile(bool byLength) {
    auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WritePrintFile(dm, &buffer, byLength);
    FreeModule(dm);
    return buffer.data();
  }
  // The same after the sheet's totals were calculated.
  QByteArray PrintFile(bool byLength) {
    auto* members = NewModule<TDmQsGroup>(kWork, kSummary);
    auto* calc = NewModule<TDmQsGroupCalc>(kSummary);
    calc->Calculate(members->GetMemberList());
    FreeModule(calc);
    FreeModule(members);
    return WrittenFile(byLength);
  }
  static QString Rule(int length) { return QString(length, u'-'); }
};

}  // namespace summarytest
