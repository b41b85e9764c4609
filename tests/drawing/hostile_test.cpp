// Drawing documents arrive in imported files: whatever a document holds, it
// is read or refused with an error, in bounded time and memory, and a
// refused one leaves the drawing shown before as it was.

#include <gtest/gtest.h>

#include "drawing/drawingsurfacecontroller.h"
#include "drawingfixture.h"
#include "platform/classes/componentstream.h"
#include "platform/xml/xmldocument.h"

using namespace drawingtest;

namespace {

// Wraps surface text in the XML envelope that the controller loads, naming the drawing "new".
QString Document(const QString& surfaceText) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"iso-8859-7\" ?>\r\n<DrawingSurfaceDocument Version=\"0.01\">\r\n"
             " <Params DrawingName=\"new\" />\r\n <DrawingSurfaceDesignTime>\r\n") +
         surfaceText + QStringLiteral(" </DrawingSurfaceDesignTime>\r\n</DrawingSurfaceDocument>\r\n");
}

// Surface text with the formula a+b, the given segment objects inside, and the closing end.
QString Surface(const QString& objects) {
  return QStringLiteral("object DrawingSurface: TDrawingSurface\r\n  Formula = 'a+b'\r\n") + objects +
         QStringLiteral("end\r\n");
}

QString Segments(int count, const QString& segment) { return segment.repeated(count); }

// Each of these is 10000 wide and chained, so a few of them in a row run past the allowed extent.
const QString kChainedLine = QStringLiteral(
    "  object TLineDraw\r\n    Width = 10000\r\n    Height = 13\r\n    LineDirection = ldHorizontal\r\n"
    "    ShiftToSibling = True\r\n  end\r\n");
// At 9 wide with a hidden label, 1000 chained copies stay within the limits with bounds 9000×13.
// One more copy passes the segment count limit.
const QString kShortLine = QStringLiteral(
    "  object TLineDraw\r\n    Width = 9\r\n    Height = 13\r\n    LineDirection = ldHorizontal\r\n"
    "    ShiftToSibling = True\r\n    LabelVisible = False\r\n  end\r\n");

QString Line(const QString& properties) {
  return QStringLiteral("  object TLineDraw\r\n") + properties + QStringLiteral("  end\r\n");
}

// The drawing a test starts from, loaded as a document.
void LoadStart(TSimpleDrawingSurfaceController& c) {
  // Segment a at (10, 20) and segment b chained after it make the drawing that every refused load
  // must leave unchanged.
  c.LoadFromStream(Document(Surface(Line(QStringLiteral("    Left = 10\r\n    Top = 20\r\n    LabelName = 'a'\r\n")) +
                                    Line(QStringLiteral("    LabelName = 'b'\r\n    ShiftToSibling = True\r\n")))));
}

// In each case the drawing is loaded, written out, and then the hostile document is loaded. The
// test expects an exception with the message given. It also expects the written drawing, the
// drawing name and the modified flag to be the same as before.
TEST(HostileDrawings, RefusedDocumentsLeaveTheDrawingAsItWas) {
  const struct {
    const char* what;
    QString text;
    QString message;  // empty: the document error of the body's position
  } cases[] = {
      {"more segments than any bar shape has", Document(Surface(Segments(1001, kShortLine))), QString()},
      {"a chain running far off", Document(Surface(Segments(3, kChainedLine))), QString()},
      {"a caption as wide as a wall",
       Document(Surface(Line(QStringLiteral("    LabelCaption = '%1'\r\n").arg(QString(3000, QLatin1Char('W')))))),
       QString()},
      {"a label far from its segment",
       Document(Surface(Line(QStringLiteral("    Left = -10000\r\n    LabelLeft = 10000\r\n")))), QString()},
      // Places past the edge would be written as numbers that read back
      // as other places.
      {"a hidden label pushed past the edge",
       Document(Surface(Line(QStringLiteral("    Left = 100286\r\n    LabelTop = 17\r\n    LabelVisible = False\r\n")))),
       QString()},
      {"a chain running past the edge",
       Document(Surface(Line(QStringLiteral("    Left = 9950\r\n    Width = 100\r\n    LineDirection = ldHorizontal\r\n")) +
                        Line(QStringLiteral("    Width = 40\r\n    LineDirection = ldHorizontal\r\n"
                                            "    ShiftToSibling = True\r\n")))),
       QString()},
      {"a name given twice",
       Document(Surface(Line(QStringLiteral("    LabelName = 'x'\r\n")) + Line(QStringLiteral("    LabelName = 'x'\r\n")))),
       QStringLiteral("A component named x already exists")},
      {"a name that is no identifier", Document(Surface(Line(QStringLiteral("    LabelName = '1x'\r\n")))),
       QStringLiteral("'1x' is not a valid component name")},
      {"a value of the wrong kind after good segments",
       Document(Surface(Line(QString()) + Line(QStringLiteral("    Height = 'x'\r\n")))),
       QStringLiteral("Error reading TLineDraw on line 7: invalid value of the property Height")},
  };
  for (const auto& c : cases) {
    TDrawingSurface s;
    TSimpleDrawingSurfaceController controller(&s);
    LoadStart(controller);
    const QString before = s.WriteDrawing();
    try {
      controller.LoadFromStream(c.text);
      // Reaching this line means the document was read when it should have been refused.
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(),
                (c.message.isEmpty() ? QStringLiteral("Ακυρο αρχείο σχεδίου (Θέση 4)") : c.message).toStdString())
          << c.what;
    }
    // Comparing the written text shows that the earlier segments survived with every property they
    // had.
    EXPECT_EQ(s.WriteDrawing().toStdString(), before.toStdString()) << c.what;
    EXPECT_EQ(controller.Params()->DrawingName(), QStringLiteral("new")) << c.what;
    EXPECT_FALSE(controller.IsModified()) << c.what;
  }
}

// A drawing may be as large as the limits allow: many short segments
// chained, and one as wide as a segment may be.
TEST(HostileDrawings, DrawingsWithinTheLimitsRead) {
  TDrawingSurface s;
  TSimpleDrawingSurfaceController c(&s);
  // Exactly 1000 segments are read, while 1001 are refused.
  c.LoadFromStream(Document(Surface(Segments(1000, kShortLine))));
  const auto objects = s.DrawingObjects();
  ASSERT_EQ(objects.size(), 1000);
  // Index 999 is "all": 999 − 26 − 676 = 297 = 0·676 + 11·26 + 11, giving the letters a, l, l.
  EXPECT_EQ(objects.back()->LabelName(), QStringLiteral("all"));
  // 1000 chained lines of width 9 give 1000·9 = 9000.
  EXPECT_EQ(s.GetDrawingBounds(), (TRect{0, 0, 9000, 13}));

  // A 10000-square segment at left −10000 is still accepted, with bounds from −10000 to 0.
  c.LoadFromStream(Document(Surface(Line(QStringLiteral(
      "    Left = -10000\r\n    Width = 10000\r\n    Height = 10000\r\n    LabelVisible = False\r\n")))));
  EXPECT_EQ(s.GetDrawingBounds(), (TRect{-10000, 0, 0, 10000}));
}

// The surface's own reading refuses the same way, with errors of reading.
TEST(HostileDrawings, SurfaceReadingRefusesOversizedDrawings) {
  TDrawingSurface s;
  AddLine(s, ldHorizontal, {10, 10, 50, 13});
  const QString before = s.WriteDrawing();
  // Reading straight into the surface refuses the same two oversized drawings with EReadError and
  // leaves the single added line in place.
  EXPECT_THROW(s.ReadDrawing(Surface(Segments(1001, kShortLine))), EReadError);
  EXPECT_THROW(s.ReadDrawing(Surface(Segments(3, kChainedLine))), EReadError);
  EXPECT_EQ(s.WriteDrawing().toStdString(), before.toStdString());
}

}  // namespace
