// Drawings and groups in the database: the drawing numbers, the thumbnail
// asked of the owner at every post, the group filter, and the rules of the
// groups and their members.

#include <QBuffer>
#include <QImage>

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "drawing/dmdrawing.h"
#include "drawing/dmdrawinggroup.h"
#include "drawing/drawingthumbnail.h"
#include "tests/drawing/data/programtest.h"
#include "tests/drawing/drawingfixture.h"

using namespace programtest;

namespace {

// Builds the expected message text by taking the string LoadStr gives for `id` and replacing every
// "%d" in it with the value's text. For example, with value 5, "%d" becomes "5".
QString Message(int id, const QVariant& value) { return QString(LoadStr(id)).replace("%d", value.toString()); }

// The four drawings 3, 5, 8 and 12 are put into FDrawing before each test. Each test runs once per
// engine.
class DrawingsTest : public testsupport::TOnBothEngines<ProgramTest> {
 protected:
  // ProgramTest::SetUp skips with GTEST_SKIP, which only returns from that function. The IsSkipped
  // check keeps AddDrawing from running when no program or store was started.
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    for (int id : {3, 5, 8, 12}) AddDrawing(id, QStringLiteral("a"), {{"line", "a"}});
  }
  // Walks fDrawing from First to Eof and collects the IDs in the order the dataset gives them. The
  // dataset's cursor is left at its end.
  QList<int> Shown(TDmDrawing* dm) {
    QList<int> ids;
    for (dm->fDrawing->First(); !dm->fDrawing->Eof(); dm->fDrawing->Next()) ids << dm->fDrawingID->AsInteger();
    return ids;
  }
};
TV_ON_BOTH_ENGINES(DrawingsTest);

// A new drawing's ID must be set and unused. The IDs 0, null and the existing 5 are each refused
// with the same message, and a null ID is expected to be reported as 0. After each refusal the
// record is still in insert state, so another number could be typed; the test cancels it.
TEST_P(DrawingsTest, ANewDrawingNeedsANumberOfItsOwn) {
  Globals->SetUserId(7);
  auto* dm = NewModule<TDmDrawing>();
  dm->fDrawing->Open();
  for (const QVariant& id : {QVariant(0), QVariant(), QVariant(5)}) {
    dm->fDrawing->Append();
    dm->fDrawingID->SetValue(id);
    EXPECT_EQ(MessageOf([&] { dm->fDrawing->Post(); }), Message(65191, id.isNull() ? 0 : id.toInt()));
    EXPECT_EQ(dm->fDrawing->State(), dsInsert) << "the record stays for another number";
    dm->fDrawing->Cancel();
  }
  // The append takes its user id (7) from Globals. The unused number 40 then posts and comes last
  // in the shown order.
  dm->fDrawing->Append();
  EXPECT_EQ(dm->fDrawingUserId->AsInteger(), 7);
  dm->fDrawingID->SetAsInteger(40);
  dm->fDrawing->Post();
  EXPECT_EQ(Shown(dm), QList<int>({3, 5, 8, 12, 40}));
}

// Once OnThumbnailRequest is set, each post calls it with the image field, both on edit and on
// insert. The bytes the handler writes are what gets stored. After the handler is cleared, a post
// leaves the stored image alone.
TEST_P(DrawingsTest, EveryPostAsksTheOwnerForTheThumbnail) {
  auto* dm = NewModule<TDmDrawing>();
  dm->fDrawing->Open();
  dm->fDrawing->Edit();
  // This post comes before the handler is set, so it is not counted in `asked`.
  dm->fDrawingImage->SetAsBytes("old");
  dm->fDrawing->Post();
  int asked = 0;
  dm->OnThumbnailRequest = [&](TField* image) {
    ++asked;
    EXPECT_EQ(image, dm->fDrawingImage);
    image->SetAsBytes("BMnew");
  };
  dm->fDrawing->Edit();
  dm->fDrawing->Post();
  dm->fDrawing->Append();
  dm->fDrawingID->SetAsInteger(41);
  dm->fDrawing->Post();
  // Two calls: one for the edit post and one for the insert of drawing 41.
  EXPECT_EQ(asked, 2);
  auto t = Table(QStringLiteral("FDrawing"));
  ASSERT_TRUE(t->FindKey({41}));
  EXPECT_EQ(t->FieldByName("Image")->AsBytes(), QByteArray("BMnew"));
  dm->OnThumbnailRequest = nullptr;
  dm->fDrawing->Edit();
  dm->fDrawingDescription->SetAsString(QStringLiteral("Σκάλα"));
  dm->fDrawing->Post();
  // The table `t` was opened before the last post. After Refresh, the test places it on record 41
  // again before reading, so the check sees what was stored.
  ASSERT_TRUE(t->FindKey({41}));
  t->Refresh();
  ASSERT_TRUE(t->FindKey({41}));
  EXPECT_EQ(t->FieldByName("Image")->AsBytes(), QByteArray("BMnew")) << "without a handler the image stays";
}

TEST_P(DrawingsTest, TheGroupFilterShowsTheGroupsMembers) {
  AddRecord(QStringLiteral("FDrGroup"), {{"GrId", 1}, {"Description", "Αναβολείς"}});
  AddRecord(QStringLiteral("FDrGroup"), {{"GrId", 2}, {"Description", "Βέργες"}});
  AddRecord(QStringLiteral("FDrRel"), {{"RelId", 1}, {"GrId", 1}, {"DrId", 5}});
  AddRecord(QStringLiteral("FDrRel"), {{"RelId", 2}, {"GrId", 1}, {"DrId", 12}});
  AddRecord(QStringLiteral("FDrRel"), {{"RelId", 3}, {"GrId", 2}, {"DrId", 3}});
  auto* dm = NewModule<TDmDrawing>();
  dm->fDrawing->Open();
  // The group table stands on group 1 (name order), the filter is on group 2.
  dm->SetGroupFilter(2);
  EXPECT_EQ(Shown(dm), QList<int>({3}));
  dm->SetGroupFilter(1);
  EXPECT_EQ(Shown(dm), QList<int>({5, 12}));
  int editorRow = 8;
  // With the CurrentRowDrawing hook set, the drawing it returns is shown beside the group's
  // members. Here 8 joins group 1's 5 and 12, and a return of 0 adds nothing.
  dm->CurrentRowDrawing = [&] { return editorRow; };
  dm->SetGroupFilter(1);
  EXPECT_EQ(Shown(dm), QList<int>({5, 8, 12})) << "beside the editor, the current row's drawing too";
  editorRow = 0;
  dm->SetGroupFilter(1);
  EXPECT_EQ(Shown(dm), QList<int>({5, 12}));
  // A null filter shows every drawing again.
  dm->SetGroupFilter(QVariant());
  EXPECT_EQ(Shown(dm), QList<int>({3, 5, 8, 12}));
}

// ---- thumbnails ----

QImage ImageOf(const QByteArray& bmp) {
  // QImage::loadFromData leaves the image null when the bytes are not a BMP, so the size checks
  // then fail instead of crashing.
  QImage image;
  image.loadFromData(bmp, "BMP");
  return image;
}

// The thumbnail is 9 pixels wider and higher than the drawing bounds, and the drawing starts 4
// pixels in on white. The 101 by 13 line has its middle at x 50 and y 6, which become pixels 54
// and 10. Only that row is black there.
TEST(DrawingThumbnail, TheDrawingsBoundsOnWhiteWithItsMargins) {
  TDrawingSurface surface;
  TLineDraw* line = drawingtest::AddLine(surface, ldHorizontal, QRect(30, 40, 101, 13));
  line->SetLabelVisible(false);
  // The line is selected first so the test can check that the thumbnail leaves the selection and
  // the pen width as they were.
  surface.SelectControl(line, true, true);
  const TRect bounds = surface.GetDrawingBounds();
  const QByteArray bmp = DrawingThumbnail(surface);
  ASSERT_TRUE(bmp.startsWith("BM"));
  const QImage image = ImageOf(bmp);
  EXPECT_EQ(image.size(), QSize(bounds.Width() + 9, bounds.Height() + 9));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
  // The line runs through the middle of its bounds, black and 1 pixel wide.
  const int y = 4 + 6;
  EXPECT_EQ(image.pixelColor(4 + 50, y), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(4 + 50, y - 1), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(4 + 50, y + 1), QColor(Qt::white));
  EXPECT_EQ(surface.Sizer()->Control(), line) << "the selection is given back";
  EXPECT_EQ(line->PenWidth(), 2);
}

// The part left of or above the surface is dropped, so the size uses Right and Bottom instead of
// Width and Height. The line's top is at -6 and it is 13 high, so its middle lies at y 0. Its left
// is at -40, so x 0 is inside it. Both map to pixel (4, 4), which is black.
TEST(DrawingThumbnail, ADrawingAtNegativePlacesStartsAtTheSurfacesEdge) {
  TDrawingSurface surface;
  TLineDraw* line = drawingtest::AddLine(surface, ldHorizontal, QRect(-40, -6, 101, 13));
  line->SetLabelVisible(false);
  const TRect bounds = surface.GetDrawingBounds();
  ASSERT_LT(bounds.Left, 0);
  const QImage image = ImageOf(DrawingThumbnail(surface));
  EXPECT_EQ(image.size(), QSize(bounds.Right + 9, bounds.Bottom + 9));
  EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::black)) << "the line's part on the surface from its edge";
}

// A surface with no drawing objects gives an empty byte array, not a blank picture.
TEST(DrawingThumbnail, AnEmptyDrawingHasNone) {
  TDrawingSurface surface;
  EXPECT_TRUE(DrawingThumbnail(surface).isEmpty());
}

// ---- groups ----

class GroupsTest : public testsupport::TOnBothEngines<ProgramTest> {
 protected:
  // Drawings 3 and 5 are there to be made members. The group module is made after them, on the
  // started program.
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    for (int id : {3, 5}) AddDrawing(id, QStringLiteral("a"), {{"line", "a"}});
    Dm = NewModule<TDmDrawingGroup>();
  }
  // Only the description is set. The group number is filled by the module: the first group gets 1,
  // as the test of members checks.
  void AddGroup(const QString& name) {
    Dm->FDrGroup->Append();
    Dm->FDrGroupDescription->SetAsString(name);
    Dm->FDrGroup->Post();
  }
  // Appends a member to the current group. The module fills the group number and the member
  // number, and only the drawing is given.
  void AddMember(int drawing) {
    Dm->FDrRel->Append();
    Dm->FDrRelDrId->SetAsInteger(drawing);
    Dm->FDrRel->Post();
  }
  // Counts the members of all groups through a fresh table, not the module's dataset, which shows
  // only the current group's members.
  int Members() {
    auto t = Table(QStringLiteral("FDrRel"));
    return t->RecordCount();
  }
  TDmDrawingGroup* Dm = nullptr;
};
TV_ON_BOTH_ENGINES(GroupsTest);

TEST_P(GroupsTest, AMemberIsChangedUnderItsGroup) {
  // With no group, appending a member aborts, and the member dataset stays in browse.
  EXPECT_THROW(Dm->FDrRel->Append(), EAbort) << "no group";
  EXPECT_EQ(Dm->FDrRel->State(), dsBrowse);
  AddGroup(QStringLiteral("Αναβολείς"));
  EXPECT_EQ(Dm->FDrGroupGrId->AsInteger(), 1);
  Dm->FDrGroup->Edit();
  Dm->FDrGroupDescription->SetAsString(QStringLiteral("Συνδετήρες"));
  // Appending a member while the group is in edit posts the pending group first (the table already
  // holds the new name). The group is then kept in edit until the member is posted.
  Dm->FDrRel->Append();
  EXPECT_EQ(Dm->FDrGroup->State(), dsEdit) << "the group is held while its member changes";
  EXPECT_EQ(Table(QStringLiteral("FDrGroup"))->FieldByName("Description")->AsString(), QStringLiteral("Συνδετήρες"))
      << "the pending group was posted first";
  Dm->FDrRelDrId->SetAsInteger(5);
  Dm->FDrRel->Post();
  EXPECT_EQ(Dm->FDrGroup->State(), dsBrowse) << "and let go once the member is done";
  EXPECT_EQ(Dm->FDrRelGrId->AsInteger(), 1);
  EXPECT_EQ(Dm->FDrRelRelId->AsInteger(), 1);
  EXPECT_EQ(Dm->FDrRelluDrawing->AsString(), QStringLiteral("Σχέδιο 5"));
  // A group renamed meanwhile keeps its new name.
  Dm->FDrGroup->Edit();
  Dm->FDrGroupDescription->SetAsString(QStringLiteral("Αναβολείς"));
  // Editing and cancelling a member also lets go of the group. The rename made meanwhile stays,
  // both in the dataset and in the table.
  Dm->FDrRel->Edit();
  Dm->FDrRel->Cancel();
  EXPECT_EQ(Dm->FDrGroupDescription->AsString(), QStringLiteral("Αναβολείς"));
  EXPECT_EQ(Dm->FDrGroup->State(), dsBrowse);
  EXPECT_EQ(Table(QStringLiteral("FDrGroup"))->FieldByName("Description")->AsString(), QStringLiteral("Αναβολείς"));
}

TEST_P(GroupsTest, ADrawingIsAMemberOfAGroupOnce) {
  AddGroup(QStringLiteral("Α"));
  AddMember(5);
  AddMember(3);
  Dm->FDrRel->Append();
  Dm->FDrRelDrId->SetAsInteger(5);
  EXPECT_EQ(MessageOf([&] { Dm->FDrRel->Post(); }), Message(65191, 5));
  Dm->FDrRel->Cancel();
  Dm->FDrRel->First();
  Dm->FDrRel->Edit();
  // The first member may be 5 or 3 depending on the dataset's order. Setting the other number
  // makes a duplicate either way.
  Dm->FDrRelDrId->SetAsInteger(Dm->FDrRelDrId->AsInteger() == 5 ? 3 : 5);
  EXPECT_EQ(MessageOf([&] { Dm->FDrRel->Post(); }), Message(65191, Dm->FDrRelDrId->AsInteger()))
      << "on edit too";
  Dm->FDrRel->Cancel();
  AddGroup(QStringLiteral("Β"));
  AddMember(5);
  // Three members: drawings 5 and 3 in group Α, and 5 again in group Β, which is allowed.
  EXPECT_EQ(Members(), 3) << "the same drawing in another group";
}

// A group that still has a member aborts on delete and stays in the table. Once its single member
// is deleted, the group goes and no members are left.
TEST_P(GroupsTest, AGroupWithMembersIsNotDeleted) {
  AddGroup(QStringLiteral("Α"));
  AddMember(5);
  EXPECT_THROW(Dm->FDrGroup->Delete(), EAbort);
  EXPECT_EQ(Table(QStringLiteral("FDrGroup"))->RecordCount(), 1);
  Dm->FDrRel->Delete();
  Dm->FDrGroup->Delete();
  EXPECT_TRUE(Table(QStringLiteral("FDrGroup"))->IsEmpty());
  EXPECT_EQ(Members(), 0);
}

}  // namespace
