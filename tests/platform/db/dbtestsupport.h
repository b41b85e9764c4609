#pragma once
// Fixtures of the storage tests: a database on a fresh data folder, tables
// made from a short description, and an event recorder for traces.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>

#include "platform/core/settingsstore.h"
#include "platform/db/collation.h"
#include "platform/db/db.h"
#include "platform/db/serverwait.h"
#include "tests/common/serverfaults.h"
#include "tests/common/teststore.h"

#include <ostream>
#include <signal.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dbtest {

struct FieldSpec {
  const char* name;
  TFieldType type;
  int size = 0;
  bool required = false;
};

struct IndexSpec {
  const char* name;
  const char* fields;
  TIndexOptions options;
};

// Makes a table file in the database's folder.
void MakeTable(TDatabase* db, const QString& name, std::initializer_list<FieldSpec> fields,
               std::initializer_list<IndexSpec> indexes = {});

// Appends records: each row's values in field order (null for none).
void AppendRows(TDataSet* ds, const QList<QVariantList>& rows);

// The engine error code `f` raises (0 when it raises none).
int EngineCode(const std::function<void()>& f);

// Records the eighteen events of a dataset as names, in order.
class EventTrace {
 public:
  explicit EventTrace(TDataSet* ds);
  QStringList Take();
  const QStringList& Events() const { return FEvents; }

 private:
  QStringList FEvents;
};

// A database on a fresh data folder, or under TOnBothEngines on a schema of
// the test server.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // STANDARD, or the test's parameter under TOnBothEngines.
  virtual QString Engine() const { return QStringLiteral("STANDARD"); }
  bool OnServer() const { return FStore.IsServer(); }
  // A database object of its own on the fixture's store, as another
  // program would have it.
  std::unique_ptr<TDatabase> OpenOther() const;
  // A table object on the fixture's database (owned by the fixture).
  TTable* Table(const QString& name, bool open = true);
  QString Path(const QString& file) const { return FDir.filePath(file); }

  QTemporaryDir FDir;
  std::unique_ptr<TDatabase> FDb;
  std::vector<std::unique_ptr<TTable>> FTables;
  testsupport::TTestStore FStore;
};

// A hanging server process (serverfaults.h), as the storage tests name it.
using testsupport::TResumeWhen;
using testsupport::TStopped;

// Counts the program's waits for the server with the event loop running.
class TWaits {
 public:
  TWaits() {
    Count() = 0;
    tvdb::SetServerWaitHook([](bool waiting) {
      if (waiting) ++Count();
    });
  }
  ~TWaits() { tvdb::SetServerWaitHook(nullptr); }
  static int& Count() {
    static int count = 0;
    return count;
  }
};

// A unique database name for a test.
QString UniqueName(const char* prefix);

}  // namespace dbtest
