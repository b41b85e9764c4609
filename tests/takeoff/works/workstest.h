#pragma once
// Shared by the tests of works, sheets and texts: the texts of works, and
// the message of an error.

#include "platform/core/exceptions.h"
#include "tests/takeoff/data/takeofftest.h"

namespace workstest {

class WorksTest : public takeofftest::TakeoffTest {
 protected:
  // A text of a work in fqstext (or ftext, the first sibling's).
  void AddText(int preId, const QString& code, const QString& text, const QString& table = QStringLiteral("fqstext")) {
    AddRecord(table, {{"PreId", preId}, {"KeimCode", code}, {"KeimText", text}});
  }
  // "code=text" of every text stored for a work, in code order.
  QStringList StoredTexts(int preId, const QString& table = QStringLiteral("fqstext")) {
    auto t = Table(table);
    t->SetRange({preId}, {preId});
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
      out << t->FieldByName(QStringLiteral("KeimCode"))->AsString() + u'=' +
                 t->FieldByName(QStringLiteral("KeimText"))->AsString();
    return out;
  }
};

// The message of the error that `act` raises; "<no error>" without one.
template <typename F>
QString ErrorOf(F act) {
  try {
    act();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

}  // namespace workstest
