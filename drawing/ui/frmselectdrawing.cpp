/*
 * Implements the drawing picker in two parts. TDrawingTiles is a scroll area that paints one page
 * of dataset records as a grid of numbered thumbnail panels. TFrmSelectDrawing hosts it over its
 * own drawing data module, with a group filter, column and row counts, and stretch and stay-on-top
 * toggles. Run modally through SelectDrawing or PickDrawing, it returns the current drawing's
 * number and, for SelectDrawing, its stored data. Opened by ShowDrawingPicker beside an
 * IDrawingPickerHost editor, it is a single modeless palette held in GPicker: it writes the chosen
 * number into the editor's current row and follows that row through SyncDrawingPicker.
 */
#include "drawing/ui/frmselectdrawing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include "base/data/uglo.h"
#include "base/forms/ueform.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "drawing/dmdrawing.h"
#include "drawing/drawingsurfacecontroller.h"
#include "drawing/drawingthumbnail.h"
#include "drawing/udrawing.h"
#include "platform/classes/colors.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"

namespace {

// The single modeless picker. QPointer clears it when the window is destroyed, and the destructor
// also resets it.
QPointer<TFrmSelectDrawing> GPicker;

// Limits for the column and row counts, shared by the tiles, the spin boxes and the form's
// setters.
constexpr int kMaxCols = 10;
constexpr int kMaxRows = 50;

}  // namespace

// ---- the thumbnails ----

// The panels' picture box: hidden, it is drawn as a copy into each panel
// with that panel's record's picture. Unstretched, a thumbnail larger than
// its panel is shown whole: brought down to fit at its own proportions (the
// box keeps every line of it), in the middle of the panel's box. Gives
// where the picture's pixels landed in the panel.
class TDrawingTiles::TPanelImage : public TDBTransparentImage {
 public:
  using TDBTransparentImage::TDBTransparentImage;
  // Stretched or fitting pictures take the box's size and the control paints them itself; the
  // returned transform maps picture pixels to where PictureRect says they landed. Example: an 800
  // x 400 picture in an unstretched 200 x 150 box is scaled to 200 x 100 and centred with its top
  // at box.top() + 25, at a scale of 0.25 both ways.
  QTransform PaintCopy(QPainter& painter, const QRect& box, const QPixmap& picture) {
    FPicture = picture;
    const QSize whole = picture.size();
    if (Stretch() || whole.isEmpty() || (whole.width() <= box.width() && whole.height() <= box.height())) {
      resize(box.size());
      painter.drawPixmap(box.topLeft(), grab());
      // An empty picture has nothing to map, so the default identity transform is returned.
      if (whole.isEmpty()) return {};
      const QRect shown = PictureRect().translated(box.topLeft());
      return QTransform::fromTranslate(shown.left(), shown.top())
          .scale(double(shown.width()) / whole.width(), double(shown.height()) / whole.height());
    }
    // expandedTo(1, 1) keeps a very thin picture from collapsing to zero size.
    QRect fitted(QPoint(), whole.scaled(box.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    fitted.moveCenter(box.center());
    // The part of the box outside fitted gets the control's own colour.
    painter.fillRect(box, ColorToQColor(Color()));
    resize(fitted.size());
    // Stretch is on only for the grab, so the control scales the picture into fitted; it is then
    // switched off again to keep the unstretched setting.
    SetStretch(true);
    painter.drawPixmap(fitted.topLeft(), grab());
    SetStretch(false);
    return QTransform::fromTranslate(fitted.left(), fitted.top())
        .scale(double(fitted.width()) / whole.width(), double(fitted.height()) / whole.height());
  }
};

// Whether a box of the picture holds a pixel of a line: running sums of the
// line pixels answer for any box at once.
class TThumbnailLines {
 public:
  // Summed-area table one entry larger in each direction, with row and column 0 left at 0, so
  // At(x, y) counts the line pixels in [0, x) x [0, y). A pixel counts as line when its gray value
  // is below 160.
  explicit TThumbnailLines(const QImage& Picture) : FWidth(Picture.width() + 1), FHeight(Picture.height() + 1) {
    FSums.assign(size_t(FWidth) * size_t(FHeight), 0);
    const QImage image = Picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        At(x + 1, y + 1) = At(x, y + 1) + At(x + 1, y) - At(x, y) + (qGray(image.pixel(x, y)) < 160 ? 1 : 0);
  }
  bool Crosses(const QRectF& Box) const {
    // Bounds use floor on the left and top and ceil on the right and bottom. Example: QRectF(2.3,
    // 1.5, 2, 1) gives x 2..5 and y 1..3, that is pixels x 2-4 and y 1-2.
    const int x0 = std::clamp(int(std::floor(Box.left())), 0, FWidth - 1);
    const int y0 = std::clamp(int(std::floor(Box.top())), 0, FHeight - 1);
    const int x1 = std::clamp(int(std::ceil(Box.right())), 0, FWidth - 1);
    const int y1 = std::clamp(int(std::ceil(Box.bottom())), 0, FHeight - 1);
    // Inclusion-exclusion over the four corners. A box wholly outside the picture clamps to a
    // zero-width range and reports no line.
    return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0) > 0;
  }

 private:
  int& At(int x, int y) { return FSums[size_t(y) * size_t(FWidth) + size_t(x)]; }
  int At(int x, int y) const { return FSums[size_t(y) * size_t(FWidth) + size_t(x)]; }
  int FWidth, FHeight;
  std::vector<int> FSums;
};

namespace {

// Offsets from a point, nearest first, up to 60 pixels away.
const std::vector<QPoint>& OffsetsNearestFirst() {
  // Built once: every offset within a 60-pixel circle (about 11,300 points), sorted by squared
  // distance. stable_sort keeps row-major order among equal distances, so the search is the same
  // every time.
  static const std::vector<QPoint> offsets = [] {
    constexpr int kReach = 60;
    std::vector<QPoint> all;
    for (int y = -kReach; y <= kReach; ++y)
      for (int x = -kReach; x <= kReach; ++x)
        if (x * x + y * y <= kReach * kReach) all.emplace_back(x, y);
    std::stable_sort(all.begin(), all.end(), [](QPoint a, QPoint b) {
      return a.x() * a.x() + a.y() * a.y() < b.x() * b.x() + b.y() * b.y();
    });
    return all;
  }();
  return offsets;
}

// The labels of a thumbnail written over its picture where `toPanel` put
// it: at their own size, or at the panel's text size where the picture was
// brought down so far that they would not read. A letter larger than its
// picture's scale would cross its line where it stands: it moves to the
// nearest place clear of every line of the picture and of the letters
// before it, within the panel's picture box. Gives where the letters went.
QList<QRect> PaintLabels(QPainter& painter, const QList<TThumbnailLabel>& labels, const TThumbnailLines& lines,
                         const QTransform& toPanel, const QFont& legible, const QRect& clip) {
  // The smaller axis scale of the panel transform; labels scale with the picture by this factor.
  const double scale = std::min(std::abs(toPanel.m11()), std::abs(toPanel.m22()));
  const int legiblePx = QFontInfo(legible).pixelSize();
  const QTransform toPicture = toPanel.inverted();
  QList<QRect> placed;
  painter.save();
  // Clipping to the picture box keeps labels from painting over the number line or the next panel.
  painter.setClipRect(clip);
  for (const TThumbnailLabel& label : labels) {
    QFont font = label.Font;
    const int own = QFontInfo(label.Font).pixelSize();
    // The label's own size is scaled with the picture, but kept no smaller than the lesser of its
    // own size and the panel font's size, and at least 1 px. Example: 20 px at 0.25 gives 5, and
    // the 12 px panel font lifts it to 12; 8 px stays 8, because min(8, 12) = 8.
    font.setPixelSize(std::max(1, std::max(int(std::lround(own * scale)), std::min(own, legiblePx))));
    const QFontMetrics fm(font);
    // Text rectangle centred on the origin, so the translate and rotate below put the label's
    // middle on its anchor.
    const QRect text(-fm.horizontalAdvance(label.Text) / 2, -fm.height() / 2, fm.horizontalAdvance(label.Text), fm.height());
    // The ink of the text on the panel, turned with the label, and a pixel
    // around it.
    const QRect ink = fm.tightBoundingRect(label.Text).translated(text.left(), text.top() + fm.ascent());
    // Rotated by -Angle to match the painter's rotation when the text is drawn.
    const QRect turned = QTransform().rotate(-label.Angle).mapRect(ink.adjusted(-1, -1, 1, 1));
    const QPoint centre = toPanel.map(label.Centre).toPoint();
    QPoint at = centre;
    // Nearest-first search. The first offset wins whose box lies inside clip, crosses no line once
    // mapped back to picture pixels, and overlaps no earlier label. If no offset within 60 px is
    // clear, the label stays on its centre.
    for (const QPoint& offset : OffsetsNearestFirst()) {
      const QRect box = turned.translated(centre + offset);
      const bool clear = clip.contains(box) && !lines.Crosses(toPicture.mapRect(QRectF(box))) &&
                         std::none_of(placed.cbegin(), placed.cend(), [&box](const QRect& r) { return r.intersects(box); });
      if (clear) {
        at = centre + offset;
        break;
      }
    }
    // Recorded whether or not a clear place was found, so later labels avoid it.
    placed.append(turned.translated(at));
    painter.save();
    painter.translate(at);
    painter.rotate(-label.Angle);
    painter.setFont(font);
    painter.setPen(label.Color);
    painter.drawText(text, Qt::AlignCenter, label.Text);
    painter.restore();
  }
  painter.restore();
  return placed;
}

}  // namespace

// Forwards data-link events: activation and whole-dataset changes drop the thumbnail cache, while
// scrolling and record edits only reposition and repaint.
class TDrawingTiles::TLink : public TDataLink {
 public:
  explicit TLink(TDrawingTiles* owner) : FOwner(owner) {}

 protected:
  void ActiveChanged() override { FOwner->DataChanged(true); }
  void DataSetChanged() override { FOwner->DataChanged(true); }
  void DataSetScrolled(int) override { FOwner->DataChanged(false); }
  void RecordChanged(TField*) override { FOwner->DataChanged(false); }

 private:
  TDrawingTiles* FOwner;
};

TDrawingTiles::TDrawingTiles(QWidget* parent)
    : QAbstractScrollArea(parent), FLink(std::make_unique<TLink>(this)), FImage(new TPanelImage(this)) {
  FImage->hide();
  setFocusPolicy(Qt::StrongFocus);
  // Scrolling is vertical only, one row of panels per bar step.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setAutoFillBackground(true);
}

TDrawingTiles::~TDrawingTiles() = default;

void TDrawingTiles::SetDataSource(TDataSource* source) { FLink->SetDataSource(source); }

void TDrawingTiles::SetFields(const QString& NumberField, const QString& ImageField, const QString& DocumentField) {
  FNumberField = NumberField;
  FImageField = ImageField;
  FDocumentField = DocumentField;
  viewport()->update();
}

TDataSet* TDrawingTiles::DataSet() const {
  TDataSet* d = FLink->DataSet();
  // Also null when the linked dataset is closed, so callers need only one check.
  return d && d->Active() ? d : nullptr;
}

// Clamped to 1..kMaxCols. An unchanged value does nothing; otherwise the page is recomputed.
void TDrawingTiles::SetColCount(int value) {
  value = std::clamp(value, 1, kMaxCols);
  if (value == FCols) return;
  FCols = value;
  DataChanged(false);
}

void TDrawingTiles::SetRowCount(int value) {
  value = std::clamp(value, 1, kMaxRows);
  if (value == FRows) return;
  FRows = value;
  DataChanged(false);
}

void TDrawingTiles::SetStretch(bool value) {
  FStretch = value;
  FImage->SetStretch(value);
  viewport()->update();
}

TDBTransparentImage* TDrawingTiles::Image() const { return FImage; }

// Where the last paint put the picture of record index; an empty rect when that record has not
// been painted since the last DataChanged.
QRect TDrawingTiles::PictureRect(int index) const { return FShownAt.value(index); }

QList<QRect> TDrawingTiles::LetterRects(int index) const { return FLettersAt.value(index); }

QRect TDrawingTiles::ImageRect(int index) const {
  const QRect panel = PanelRect(index);
  // The panel less 4 px margins, and less a line of text at the top for the number.
  return panel.isEmpty() ? panel : panel.adjusted(4, QFontMetrics(font()).height() + 4, -4, -4);
}

// Keeps the current record on the page. Moving before FTop starts the page at the current record's
// row; moving past the page makes that row the last one. Example: with 3 columns and 4 rows, FTop
// 0 and current 13, FTop becomes 13 - 1 - 9 = 3, showing records 3 to 14.
void TDrawingTiles::DataChanged(bool Reread) {
  if (Reread) FThumbnails.clear();
  FShownAt.clear();
  FLettersAt.clear();
  TDataSet* d = DataSet();
  const int current = d ? d->RecNo() - 1 : -1;
  const int page = FCols * FRows;
  if (current >= 0) {
    if (current < FTop) FTop = current - current % FCols;
    else if (current >= FTop + page) FTop = current - current % FCols - (FRows - 1) * FCols;
  }
  const int count = d ? d->RecordCount() : 0;
  // The page is never past the last row. Example: 20 records in 3 columns make 7 rows, so with 4
  // rows the last page starts at (7 - 4) * 3 = 9.
  if (FTop + page > count) FTop = std::max(0, ((count + FCols - 1) / FCols - FRows) * FCols);
  FTop = std::max(0, FTop - FTop % FCols);
  UpdateScrollBar();
  viewport()->update();
}

void TDrawingTiles::UpdateScrollBar() {
  TDataSet* d = DataSet();
  const int lines = d ? (d->RecordCount() + FCols - 1) / FCols : 0;
  QScrollBar* bar = verticalScrollBar();
  const QSignalBlocker block(bar);
  // Counts rows of panels, with the top row as the value; the blocker keeps setValue from calling
  // scrollContentsBy and moving FTop a second time.
  bar->setRange(0, std::max(0, lines - FRows));
  bar->setPageStep(FRows);
  bar->setValue(FTop / FCols);
}

void TDrawingTiles::scrollContentsBy(int, int) {
  // The user scrolled: the top becomes the first record of the bar's row, and the current record
  // may now lie off the page.
  FTop = verticalScrollBar()->value() * FCols;
  viewport()->update();
}

void TDrawingTiles::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  viewport()->update();
}

// Integer division makes the panels tile the viewport exactly, with no gaps. Example: 1000 px over
// 3 columns gives 0-333, 333-666 and 666-1000. A record off the page gets an empty rect.
QRect TDrawingTiles::PanelRect(int index) const {
  const int slot = index - FTop;
  if (slot < 0 || slot >= FCols * FRows) return {};
  const QSize area = viewport()->size();
  const int col = slot % FCols;
  const int row = slot / FCols;
  const int x0 = area.width() * col / FCols;
  const int x1 = area.width() * (col + 1) / FCols;
  const int y0 = area.height() * row / FRows;
  const int y1 = area.height() * (row + 1) / FRows;
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

int TDrawingTiles::IndexAt(const QPoint& pos) const {
  TDataSet* d = DataSet();
  if (!d) return -1;
  const QSize area = viewport()->size();
  if (area.isEmpty()) return -1;
  // Clamped so that a point on the far edge still maps to the last column or row.
  const int col = std::clamp(pos.x() * FCols / std::max(1, area.width()), 0, FCols - 1);
  const int row = std::clamp(pos.y() * FRows / std::max(1, area.height()), 0, FRows - 1);
  const int index = FTop + row * FCols + col;
  // Panels past the last record are not hits.
  return index < d->RecordCount() ? index : -1;
}

// Cached by the drawing's number, not its position, so filtering and scrolling reuse pictures and
// only a reread clears the cache. A missing number or image field gives an empty thumbnail, which
// is not cached.
TDrawingTiles::TThumbnail TDrawingTiles::Thumbnail(int index) {
  TDataSet* d = DataSet();
  TField* number = d->FindField(FNumberField);
  TField* image = d->FindField(FImageField);
  if (!number || !image) return {};
  const int id = d->RowValue(index, number).toInt();
  auto it = FThumbnails.constFind(id);
  if (it != FThumbnails.constEnd()) return *it;
  TThumbnail thumbnail;
  const QByteArray bytes = d->RowValue(index, image).toByteArray();
  if (!bytes.isEmpty()) thumbnail.Picture.loadFromData(bytes);
  // The drawing painted as it was stored (a picture of the same size), its
  // letters apart, to be written at a size that reads; else the stored
  // picture as it is.
  TField* document = FDocumentField.isEmpty() ? nullptr : d->FindField(FDocumentField);
  if (document && !thumbnail.Picture.isNull()) {
    const QVariant stored = d->RowValue(index, document);
    if (!stored.isNull() && !stored.toByteArray().isEmpty()) {
      try {
        TDrawingSurface surface;
        surface.SetShowNames(true);
        TSimpleDrawingSurfaceController controller(&surface);
        // Bytes as stored (their declaration names their encoding), or text.
        if (stored.typeId() == QMetaType::QByteArray)
          controller.LoadFromStream(stored.toByteArray());
        else
          controller.LoadFromStream(stored.toString());
        TThumbnailParts parts = DrawingThumbnailParts(surface);
        // The redrawn picture replaces the stored one only at the same size, so that the labels'
        // coordinates hold for it; otherwise the stored picture is kept without labels.
        if (parts.Picture.size() == thumbnail.Picture.size()) {
          thumbnail.Picture = QPixmap::fromImage(parts.Picture);
          thumbnail.Labels = std::move(parts.Labels);
          // The line map is built from the same redrawn picture that the panel transform maps.
          thumbnail.Lines = std::make_shared<const TThumbnailLines>(parts.Picture);
        }
      } catch (const std::exception&) {
        // A drawing that cannot be read keeps its stored picture as it is.
      }
    }
  }
  // Pictures that fail to load are cached as well, so they are not retried on every paint.
  FThumbnails.insert(id, thumbnail);
  return thumbnail;
}

void TDrawingTiles::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  TDataSet* d = DataSet();
  if (!d) return;
  TField* number = d->FindField(FNumberField);
  const int count = d->RecordCount();
  const int current = d->RecNo() - 1;
  const QFontMetrics fm(font());
  for (int index = FTop; index < std::min(count, FTop + FCols * FRows); ++index) {
    const QRect panel = PanelRect(index);
    // Only the page's records are painted, and the current record's panel is green.
    p.fillRect(panel, index == current ? QColor(Qt::green) : palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    const QString text = number ? d->RowDisplayText(index, number).trimmed() : QString();
    const QRect textRect(panel.left(), panel.top() + 2, panel.width(), fm.height());
    p.setPen(Qt::black);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, text);
    const QRect imageRect = ImageRect(index);
    // A panel too small for the margins and the number line shows the number only.
    if (imageRect.isEmpty()) continue;
    const TThumbnail thumbnail = Thumbnail(index);
    const QTransform toPanel = FImage->PaintCopy(p, imageRect, thumbnail.Picture);
    // The picture's place is recorded for PictureRect; the letters' places are recorded for
    // LetterRects.
    FShownAt.insert(index, toPanel.mapRect(QRectF(thumbnail.Picture.rect())).toRect());
    // Lines is always set together with Labels, both from the redrawn drawing.
    if (!thumbnail.Labels.isEmpty())
      FLettersAt.insert(index, PaintLabels(p, thumbnail.Labels, *thumbnail.Lines, toPanel, font(), imageRect));
  }
}

void TDrawingTiles::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  const int index = IndexAt(e->position().toPoint());
  if (index < 0) return;
  // A click makes the record under the pointer current; RecNo is one-based.
  Guard([this, index] { DataSet()->SetRecNo(index + 1); })();
}

void TDrawingTiles::mouseDoubleClickEvent(QMouseEvent* e) {
  if (IndexAt(e->position().toPoint()) < 0) return;
  if (OnDblClick) Guard([this] { OnDblClick(this); })();
}

void TDrawingTiles::keyPressEvent(QKeyEvent* e) {
  int key = e->key();
  if (OnKeyDown) Guard([this, &key] { OnKeyDown(this, key); })();
  // The handler sets key to 0 to mark it handled; any other key goes on to the scroll area.
  if (key == 0) {
    e->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void TDrawingTiles::wheelEvent(QWheelEvent* e) {
  QAbstractScrollArea::wheelEvent(e);
}

// ---- the picker ----

TFrmSelectDrawing::TFrmSelectDrawing(QObject* Owner, int StartNumber, QString* Stream)
    : TFrmBasic(Owner), FStream(Stream), FStartNumber(StartNumber), FHost(dynamic_cast<IDrawingPickerHost*>(Owner)) {
  // FHost is set only when the owner implements IDrawingPickerHost. With a host the picker is a
  // modeless palette that writes into the host's rows; without one it is a modal chooser that
  // returns a number and, when FStream is given, the drawing's data.
  setObjectName(QStringLiteral("FrmSelectDrawing"));
  SetCaption(QStringLiteral("Επιλογή Σχήματος-σχεδίου"));
  SetHelpContext(1040);
  FDm = new TDmDrawing(this);

  dsDrawing = new TEnhDataSource(this);
  dsDrawing->setObjectName(QStringLiteral("dsDrawing"));
  dsGroup = new TEnhDataSource(this);
  dsGroup->setObjectName(QStringLiteral("dsGroup"));

  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsDrawing, kMoveButtons);
  tlbStd->AddSeparator(8);
  // Adds a caption and a spin box ranging from 1 to max to the toolbar, and returns the box.
  auto spin = [this](const char* labelName, const QString& caption, const char* name, int max, QLabel*& label) {
    label = new QLabel(caption, tlbStd);
    label->setObjectName(QLatin1String(labelName));
    tlbStd->addWidget(label);
    auto* edit = new QSpinBox(tlbStd);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(1, max);
    tlbStd->addWidget(edit);
    return edit;
  };
  edtColCount = spin("Label1", QStringLiteral(" Πλήθος στηλών "), "edtColCount", kMaxCols, Label1);
  edtRowCount = spin("Label2", QStringLiteral(" Πλήθος γραμμών "), "edtRowCount", kMaxRows, Label2);
  tlbStd->AddSeparator(8);

  actStayOnTop = new TAction(aclFormActions, QStringLiteral("actStayOnTop"));
  actStayOnTop->SetCaption(QStringLiteral("Πάντα στην κορυφή"));
  actStayOnTop->SetHint(QStringLiteral("Πάντα στην κορυφή"));
  actStayOnTop->setCheckable(true);
  actStayOnTop->SetImageIndex(26);
  actStayOnTop->OnExecute = [this](QObject*) { actStayOnTopExecute(); };
  actStretch = new TAction(aclFormActions, QStringLiteral("actStretch"));
  actStretch->SetCaption(QStringLiteral("Προσαρμογή εικόνας"));
  actStretch->SetHint(QStringLiteral("Προσαρμογή εικόνας"));
  actStretch->setCheckable(true);
  actStretch->SetImageIndex(20);
  actStretch->OnExecute = [this](QObject*) { actStretchExecute(); };
  actSelect = new TAction(aclFormActions, QStringLiteral("actSelect"));
  actSelect->SetCaption(QStringLiteral("Επιλογή"));
  actSelect->SetHint(QStringLiteral("Επιλογή Σχήματος"));
  actSelect->SetImageIndex(19);
  actSelect->OnExecute = [this](QObject*) { actSelectExecute(); };
  // Selecting is possible only while the drawings table is open and not empty.
  actSelect->OnUpdate = [this](QObject*) {
    actSelect->SetEnabled(FDm->fDrawing->Active() && !FDm->fDrawing->IsEmpty());
  };
  tlbStd->AddButton(actStayOnTop);
  tlbStd->AddButton(actStretch);
  tlbStd->AddButton(actSelect);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // The group list above the thumbnails, where a narrow window still shows it.
  DBLookupComboBox1 = new TDBLookupComboBox(ClientArea());
  DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
  DBLookupComboBox1->setToolTip(QStringLiteral("Επιλογή ομάδας σχημάτων"));
  DBLookupComboBox1->setMinimumWidth(240);
  auto* groupRow = new QHBoxLayout;
  groupRow->setContentsMargins(4, 2, 4, 0);
  groupRow->addWidget(DBLookupComboBox1);
  groupRow->addStretch(1);
  layout->addLayout(groupRow);
  DBCtrlGrid1 = new TDrawingTiles(ClientArea());
  DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
  // Numbers come from ID and pictures from Image; Data is the stored drawing, read so that labels
  // can be placed.
  DBCtrlGrid1->SetFields(QStringLiteral("ID"), QStringLiteral("Image"), QStringLiteral("Data"));
  // The tiles' hidden picture control is bound and coloured here, and its settings govern every
  // panel.
  DBImage1 = DBCtrlGrid1->Image();
  DBImage1->setObjectName(QStringLiteral("DBImage1"));
  DBImage1->SetDataSource(dsDrawing);
  DBImage1->SetDataField(QStringLiteral("Image"));
  DBImage1->SetFocusColor(clBlue);
  DBCtrlGrid1->setMinimumSize(2 * 120, 2 * 60);
  DBCtrlGrid1->OnKeyDown = [this](QObject*, int& Key) { GridKeyDown(Key); };
  // A double click selects, just as Enter does.
  DBCtrlGrid1->OnDblClick = [this](QObject*) {
    actSelect->Update();
    if (actSelect->Enabled()) actSelect->Execute();
  };
  layout->addWidget(DBCtrlGrid1, 1);

  // The window as laid out: 2 x 3 panels of 350 x 116.
  resize(2 * 350 + 20, 3 * 116 + 31 + 6);
  move(20, y());
  // Screens wider than 800 get a 1000-wide window with 3 columns and 4 rows; OpenData applies
  // these counts, and a stored placement may replace them later.
  if (ScreenWidth() > 800) {
    resize(1000, height());
    FColCount = 3;
    FRowCount = 4;
  }
  // Modal use: no minimize button and no stay-on-top toggle.
  if (!FHost) {
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    actStayOnTop->SetVisible(false);
  } else {
    // A palette of its editor: it stays above it while both are open.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  }
  // FConstructing keeps the setValue calls in OpenData from re-entering the setters during
  // construction.
  connect(edtColCount, &QSpinBox::valueChanged, this, Guard([this](int v) {
            if (!FConstructing) SetColCount(v);
          }));
  connect(edtRowCount, &QSpinBox::valueChanged, this, Guard([this](int v) {
            if (!FConstructing) SetRowCount(v);
          }));
  // Choosing a group filters the drawings by the group's key.
  DBLookupComboBox1->OnClick = [this](QObject*) { FDm->SetGroupFilter(DBLookupComboBox1->KeyValue()); };
  // Hosted, the data module can ask for the editor's current-row drawing, which the group filter
  // lets in, as SyncToHost relies on.
  if (FHost) FDm->CurrentRowDrawing = [this] { return HostRowDrawing(); };
  OpenData();
  // The execute handler flips the check it finds, so checking first leaves the action unchecked.
  actStayOnTop->SetChecked(true);
  actStayOnTopExecute();  // leaves the window not topmost
  // The arrows and Enter pick from the thumbnails as soon as the window opens.
  SetActiveControl(DBCtrlGrid1);
  // From here on, the spin boxes drive the setters.
  FConstructing = false;
}

TFrmSelectDrawing::~TFrmSelectDrawing() {
  // Clears the palette pointer only if this window is the palette; modal pickers leave it alone.
  if (GPicker == this) GPicker = nullptr;
}

// The drawings table is opened read-only before the tiles are linked, then the start number is
// located. A start of -1 means the last drawing number kept in Globals, or 0 without globals,
// which GotoNumber ignores.
void TFrmSelectDrawing::OpenData() {
  DBImage1->SetColor(clWindow);
  DBCtrlGrid1->viewport()->setPalette(palette());
  dsDrawing->SetDataSet(FDm->fDrawing);
  FDm->fDrawing->SetReadOnly(true);
  FDm->fDrawing->Open();
  DBCtrlGrid1->SetDataSource(dsDrawing);
  const int start = FStartNumber < 0 ? (Globals ? Globals->LastDrawingId : 0) : FStartNumber;
  GotoNumber(start);
  dsGroup->SetDataSet(FDm->FDrGroup);
  DBLookupComboBox1->SetListSource(dsGroup);
  DBLookupComboBox1->SetKeyField(QStringLiteral("GrId"));
  DBLookupComboBox1->SetListField(QStringLiteral("Description"));
  DBCtrlGrid1->SetColCount(FColCount);
  DBCtrlGrid1->SetRowCount(FRowCount);
  // Set after the tiles are sized; during construction the boxes' signals are ignored.
  edtColCount->setValue(FColCount);
  edtRowCount->setValue(FRowCount);
}

// Clamped and passed to the tiles; the spin box is set only when it differs, so its valueChanged
// does not loop back here.
void TFrmSelectDrawing::SetColCount(int value) {
  FColCount = std::clamp(value, 1, kMaxCols);
  DBCtrlGrid1->SetColCount(FColCount);
  if (edtColCount->value() != FColCount) edtColCount->setValue(FColCount);
}

void TFrmSelectDrawing::SetRowCount(int value) {
  FRowCount = std::clamp(value, 1, kMaxRows);
  DBCtrlGrid1->SetRowCount(FRowCount);
  if (edtRowCount->value() != FRowCount) edtRowCount->setValue(FRowCount);
}

int TFrmSelectDrawing::CurrentNumber() const {
  // 0 for an empty table; callers treat 0 as no drawing.
  return FDm->fDrawing->IsEmpty() ? 0 : FDm->fDrawingID->AsInteger();
}

bool TFrmSelectDrawing::GotoNumber(int Number) {
  // Non-positive numbers are never looked up and return false.
  if (Number <= 0) return false;
  return FDm->fDrawing->Locate(QStringLiteral("ID"), Number);
}

// 0 when there is no host, when its rows are closed or empty, or when DrawingId is null.
int TFrmSelectDrawing::HostRowDrawing() const {
  TDataSource* source = FHost ? FHost->PickerRowSource() : nullptr;
  TDataSet* rows = source ? source->DataSet() : nullptr;
  if (!rows || !rows->Active() || rows->IsEmpty()) return 0;
  TField* drawing = rows->FieldByName(QStringLiteral("DrawingId"));
  return drawing->IsNull() ? 0 : drawing->AsInteger();
}

void TFrmSelectDrawing::SyncToHost() {
  // FWriting is set while actSelectExecute writes the row, so the echo of that write is ignored.
  if (FWriting || !FHost) return;
  const int number = HostRowDrawing();
  // There is nothing to follow for 0, and a number found under the present filter needs no more.
  if (number == 0 || GotoNumber(number)) return;
  // Under a group filter the row's drawing is let in: filter anew.
  if (!FDm->GroupFilter().isNull()) {
    // Reapplying the same filter runs it again with the row's drawing let in, then the number is
    // looked up again.
    FDm->SetGroupFilter(FDm->GroupFilter());
    GotoNumber(number);
  }
}

// Modal use: the drawing's data is copied to FStream when one is given, and the dialog closes with
// OK. Hosted use: the chosen number goes into the editor's current row, and choosing the row's own
// drawing does nothing.
void TFrmSelectDrawing::actSelectExecute() {
  if (!FHost) {
    if (FStream) *FStream = FDm->fDrawingData->AsString();
    SetModalResult(mrOk);
    return;
  }
  TDataSet* rows = FHost->PickerRowSource()->DataSet();
  const int chosen = FDm->fDrawingID->AsInteger();
  const int current = HostRowDrawing();
  if (chosen == current) return;
  // A row that already has another drawing asks first, through message 65178 with the chosen and
  // current numbers; declining leaves the row as it was.
  if (current != 0 && !ConfirmDefaultFmt(LoadStr(65178), {chosen, current}, false)) return;
  FWriting = true;
  try {
    // Edit is called only when the row is not already editing or inserting; the row is not posted
    // here.
    if (rows->State() != dsEdit && rows->State() != dsInsert) rows->Edit();
    rows->FieldByName(QStringLiteral("DrawingId"))->SetAsInteger(chosen);
  } catch (...) {
    // Reset before the exception goes on as well, so later syncs are not blocked.
    FWriting = false;
    throw;
  }
  FWriting = false;
  // Focus goes back to the editor after a successful write.
  FHost->PickerReturnFocus();
}

// Toggles the check and applies it as WindowStaysOnTopHint. Changing window flags hides a shown
// window, so the window is shown again at its former geometry without taking focus.
void TFrmSelectDrawing::actStayOnTopExecute() {
  const bool top = !actStayOnTop->Checked();
  actStayOnTop->SetChecked(top);
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == top) return;
  const bool shown = isVisible();
  const QRect geometry = this->geometry();
  setWindowFlag(Qt::WindowStaysOnTopHint, top);
  if (shown) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setGeometry(geometry);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

void TFrmSelectDrawing::actStretchExecute() {
  actStretch->SetChecked(!actStretch->Checked());
  // The tiles' stretch follows the action's new checked state.
  DBCtrlGrid1->SetStretch(actStretch->Checked());
}

// Enter selects. Left and right move by one record; up and down move by FColCount records, a whole
// row of panels, which DataChanged then keeps in view. Handled keys are zeroed so the tiles do not
// also scroll, and other keys pass through.
void TFrmSelectDrawing::GridKeyDown(int& Key) {
  TDataSet* d = FDm->fDrawing;
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      actSelect->Update();
      if (actSelect->Enabled()) actSelect->Execute();
      break;
    case Qt::Key_Left:
      d->Prior();
      break;
    case Qt::Key_Right:
      d->Next();
      break;
    case Qt::Key_Up:
      d->MoveBy(-FColCount);
      break;
    case Qt::Key_Down:
      d->MoveBy(FColCount);
      break;
    default:
      return;
  }
  Key = 0;
}

void TFrmSelectDrawing::GetIniSection(QString& Section) {
  // One section per user; for example, user 7 gives FDrSelect7, and the section is FDrSelect0
  // without globals.
  Section = Format(QStringLiteral("FDrSelect%d"), {Globals ? Globals->UserId() : 0});
}

std::unique_ptr<TIniFile> TFrmSelectDrawing::OpenPlacementIni() {
  // Without globals there is no ini file, and callers skip reading and writing the counts.
  if (!Globals) return nullptr;
  return std::make_unique<TIniFile>(Globals->ProgramIniFileName());
}

void TFrmSelectDrawing::LoadPlacement() {
  // Hosted with no stored place on screen, the picker goes beside its editor. Otherwise the stored
  // placement applies and, when hosted, the picker is moved if it covers the editor's clear area.
  if (FHost && !StoredPlacementOnScreen()) {
    PlaceBesideHost();
  } else {
    TFrmBasic::LoadPlacement();
    // A stored place that hides the editor's toolbar or titles is given up.
    if (FHost) KeepHostInSight();
  }
  // Holding Shift and Ctrl skips restoring the counts.
  if (ShiftAndCtrlDown()) return;
  std::unique_ptr<TIniFile> ini = OpenPlacementIni();
  if (!ini) return;
  QString section;
  GetIniSection(section);
  // The current counts are the defaults when the section has no value.
  SetColCount(ini->ReadInteger(section, QStringLiteral("FDrSelectCols"), FColCount));
  SetRowCount(ini->ReadInteger(section, QStringLiteral("FDrSelectRows"), FRowCount));
}

// Frame is the editor's outer frame and Rows is its rows area on screen. Clear runs the full frame
// width from the client top down to just above the rows, which is what the picker must not cover.
// Returns false when the host is not a widget on a screen.
bool TFrmSelectDrawing::HostAreas(QRect& Frame, QRect& Clear, QRect& Rows) const {
  auto* editor = dynamic_cast<QWidget*>(FHost);
  const QScreen* screen = editor ? editor->screen() : nullptr;
  if (!screen) return false;
  editor = editor->window();
  const QRect area = screen->availableGeometry();
  QRect client = editor->geometry();
  Frame = WindowFrame(editor);
  // Example: on a 1920-wide area, a maximized editor whose client is narrower than 1728 is taken
  // as the whole area.
  if ((editor->windowState() & Qt::WindowMaximized) && client.width() < area.width() * 9 / 10) {
    // Maximized, but not yet by the window manager: the whole free area,
    // less a title bar where the window manager keeps one.
    Frame = area;
    client = area;
    if (RealWindowFrames()) client.setTop(area.top() + WindowFrameMargins(this).top());
  }
  const QRect rows = FHost->PickerRowsArea();
  // Without a rows area, the whole client must stay clear.
  if (rows.isEmpty()) {
    Rows = QRect();
    Clear = client;
    return true;
  }
  // The rows area is in editor coordinates, and insets from each side carry it into the client's
  // screen rect. Example: an 800 x 600 editor with rows (10,100)-(789,589) and its client at
  // (200,50) gives Rows (210,150)-(989,639).
  Rows = client.adjusted(rows.left(), rows.top(), -(editor->width() - 1 - rows.right()),
                         -(editor->height() - 1 - rows.bottom()));
  Clear = QRect(QPoint(Frame.left(), client.top()), QPoint(Frame.right(), Rows.top() - 1));
  return true;
}

void TFrmSelectDrawing::PlaceBesideHost() {
  QRect host, clear, rows;
  if (!HostAreas(host, clear, rows)) return;
  // The larger of the free bands above and below the editor's frame, its
  // whole height: the editor's rows stay in sight while rows are added.
  const QRect area = screen()->availableGeometry();
  const QRect above(area.left(), area.top(), area.width(), std::max(0, host.top() - area.top()));
  const QRect below(area.left(), host.bottom() + 1, area.width(), std::max(0, area.bottom() - host.bottom()));
  const QRect band = above.height() >= below.height() ? above : below;
  const QMargins m = WindowFrameMargins(this);
  const int least = minimumSizeHint().height() + m.top() + m.bottom();
  // The band must fit the picker's minimum height plus its frame; the picker then fills the band's
  // height, 20 px in from the left, at its current width.
  if (band.height() >= least) {
    SetWindowFrame(this, QRect(area.left() + 20, band.top(), width() + m.left() + m.right(), band.height()));
    return;
  }
  if (rows.isEmpty()) return;
  // No band: the lower half of the editor's rows area (the editor keeps its
  // current row above it), as wide as those rows at most.
  const int high = std::min(std::max(rows.height() / 2, least), rows.height());
  const int wide = std::min(width() + m.left() + m.right(), rows.width());
  SetWindowFrame(this, QRect(rows.left(), rows.bottom() + 1 - high, wide, high));
}

void TFrmSelectDrawing::KeepHostInSight() {
  QRect host, clear, rows;
  if (!FHost || !HostAreas(host, clear, rows)) return;
  // The picker is moved only when it covers the clear area.
  if (WindowFrame(this).intersects(clear)) PlaceBesideHost();
}

bool TFrmSelectDrawing::event(QEvent* e) {
  // The base handling runs first; then moves, resizes, shows and hides are reported to the host.
  const bool handled = TFrmBasic::event(e);
  if (FHost)
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Guard([this] { FHost->PickerMoved(); })();
        break;
      default:
        break;
    }
  return handled;
}

void TFrmSelectDrawing::SavePlacement() {
  // With Shift and Ctrl held the counts are not saved, but the base placement is always saved.
  if (!ShiftAndCtrlDown()) {
    if (std::unique_ptr<TIniFile> ini = OpenPlacementIni()) {
      QString section;
      GetIniSection(section);
      ini->WriteInteger(section, QStringLiteral("FDrSelectCols"), FColCount);
      ini->WriteInteger(section, QStringLiteral("FDrSelectRows"), FRowCount);
    }
  }
  TFrmBasic::SavePlacement();
}

void TFrmSelectDrawing::DoClose(TCloseAction& Action) {
  TFrmBasic::DoClose(Action);
  // Hosted, closing frees the window, and GPicker's QPointer then clears.
  if (FHost) Action = TCloseAction::caFree;
}

// ---- entry points ----

bool SelectDrawing(QObject* Owner, QString& Stream, int& Number) {
  // -1 starts at the drawing last chosen here; on OK, Stream receives the drawing's data.
  TFormPtr<TFrmSelectDrawing> form(CreateForm<TFrmSelectDrawing>(Owner, -1, &Stream));
  if (form->ShowModal() != mrOk) return false;
  Number = form->CurrentNumber();
  if (Globals) Globals->LastDrawingId = Number;
  return true;
}

bool PickDrawing(QObject* Owner, int& Number) {
  // Starts at the given number and returns only the number.
  TFormPtr<TFrmSelectDrawing> form(CreateForm<TFrmSelectDrawing>(Owner, Number, nullptr));
  if (form->ShowModal() != mrOk) return false;
  Number = form->CurrentNumber();
  return true;
}

namespace {

void ShowPicker(bool Activate) {
  // Activating shows and restores the window through the form. Otherwise it is un-minimized, shown
  // and raised without taking the keys.
  if (Activate) {
    GPicker->ShowAndRestore();
    return;
  }
  // In front of its editor, but the keys stay with the editor.
  GPicker->setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (GPicker->windowState() & Qt::WindowMinimized)
    GPicker->setWindowState(GPicker->windowState() & ~Qt::WindowMinimized);
  GPicker->show();
  GPicker->raise();
  GPicker->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// Shows the picker once its editor's window is on the screen: a window
// manager keeps the picker above its editor only when it knew the editor
// as the picker came.
class TShowWhenEditorShown : public QObject {
 public:
  // Parented to GPicker, so it goes away with the picker; the filter on the editor's window waits
  // for that window to be exposed.
  TShowWhenEditorShown(QWindow* Editor, bool Activate) : QObject(GPicker), FEditor(Editor), FActivate(Activate) {
    Editor->installEventFilter(this);
  }
  // A later request to activate is kept, and a request that does not activate never cancels an
  // earlier one.
  void AlsoActivate(bool Activate) { FActivate = FActivate || Activate; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* e) override {
    if (Watched == FEditor && e->type() == QEvent::Expose && FEditor->isExposed()) {
      FEditor->removeEventFilter(this);
      const bool activate = FActivate;
      // deleteLater, not delete, because this runs inside the object's own event filter; GPicker
      // is checked because the picker may have been closed while waiting.
      deleteLater();
      if (GPicker) Guard([activate] { ShowPicker(activate); })();
    }
    return false;
  }

 private:
  QWindow* FEditor;
  bool FActivate;
};
// The one pending waiter, if any; QPointer clears it once it is deleted.
QPointer<TShowWhenEditorShown> GWaiting;

}  // namespace

void ShowDrawingPicker(QObject* Editor, int Number, bool Activate) {
  // Only an IDrawingPickerHost may own the palette; message 65243 is raised otherwise.
  if (!dynamic_cast<IDrawingPickerHost*>(Editor)) throw Exception(LoadStr(65243), {QStringLiteral("TFrmSelectDrawing")});
  // The first call creates the palette, owned by that editor. Later calls reuse it whatever Editor
  // they pass, and only move it to Number.
  if (!GPicker) GPicker = CreateForm<TFrmSelectDrawing>(Editor, Number, nullptr);
  GPicker->GotoNumber(Number);
  QWindow* editor = GPicker->parentWidget() ? GPicker->parentWidget()->window()->windowHandle() : nullptr;
  // With a real window manager and an editor window not yet exposed, showing waits; only one
  // waiter exists, and it merges the Activate requests.
  if (RealWindowFrames() && editor && !editor->isExposed()) {
    if (GWaiting)
      GWaiting->AlsoActivate(Activate);
    else
      GWaiting = new TShowWhenEditorShown(editor, Activate);
    return;
  }
  ShowPicker(Activate);
}

void SyncDrawingPicker() {
  // Does nothing when no palette is open.
  if (GPicker) GPicker->SyncToHost();
}

TFrmSelectDrawing* DrawingPicker() { return GPicker; }
