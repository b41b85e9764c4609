// The header's exchange with the properties dialog's record, on a real table.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "drawing/drawingsurfacecontroller.h"
#include "platform/db/db.h"

namespace {

// Each test gets a real table of five header fields in a temporary folder, opened with one empty
// posted record. That record is the current one that the params write to and read from.
class DrawingParams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db.SetDatabaseName(QStringLiteral("drawingParamsTest"));
    db.SetDriverName(QStringLiteral("STANDARD"));
    db.SetParams({QStringLiteral("PATH=") + dir.path()});
    db.Open();
    table.SetDatabase(&db);
    table.SetTableName(QStringLiteral("Props"));
    table.FieldDefs().Add(QStringLiteral("DrawingName"), ftString, 80);
    table.FieldDefs().Add(QStringLiteral("Description"), ftString, 255);
    table.FieldDefs().Add(QStringLiteral("CreationDate"), ftDateTime);
    table.FieldDefs().Add(QStringLiteral("ModificationDate"), ftDateTime);
    table.FieldDefs().Add(QStringLiteral("UserId"), ftInteger);
    table.CreateTable();
    table.Open();
    table.Append();
    table.Post();
  }
  TField* Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  TDatabase db;
  TTable table;
  TDrawingSurface surface;
  // The controller is declared after the surface because members are constructed in declaration
  // order, so the surface exists when the controller takes its address.
  TSimpleDrawingSurfaceController controller{&surface};
};

// AssignToDataset writes the header and posts it, leaving the table in browse state. An unset
// drawing name goes in as the untitled name. Reading back an identical record reports no header
// change. A record changed in name and user reports a change and marks the controller modified.
// The null modification date reads back as an invalid QDateTime.
TEST_F(DrawingParams, HeaderGoesIntoTheRecordAsSet) {
  TDrawingSurfaceParams* p = controller.Params();
  p->SetDescription(QStringLiteral("πλαίσιο"));
  p->SetCreationDate(QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9)));
  p->AssignToDataset(&table);
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(Field("DrawingName")->AsString(), QStringLiteral("Ατιτλο"));
  EXPECT_EQ(Field("Description")->AsString(), QStringLiteral("πλαίσιο"));
  EXPECT_EQ(Field("CreationDate")->AsDateTime(), p->CreationDate());
  EXPECT_TRUE(Field("ModificationDate")->IsNull());  // zero dates and user 0 are left alone
  EXPECT_TRUE(Field("UserId")->IsNull());

  p->AssignFromDataset(&table);
  EXPECT_FALSE(p->HeaderChanged());
  table.Edit();
  Field("DrawingName")->SetAsString(QStringLiteral("Συνδετήρας"));
  Field("UserId")->SetAsInteger(4);
  table.Post();
  p->AssignFromDataset(&table);
  EXPECT_TRUE(p->HeaderChanged());
  EXPECT_EQ(p->DrawingName(), QStringLiteral("Συνδετήρας"));
  EXPECT_EQ(p->UserId(), 4);
  EXPECT_FALSE(p->ModificationDate().isValid());
  EXPECT_TRUE(controller.IsModified());
  p->AssignFromDataset(&table);  // the same again: no change
  EXPECT_FALSE(p->HeaderChanged());
}

}  // namespace
