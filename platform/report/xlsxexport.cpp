// Spreadsheet: one sheet holding the pages one under the other. The edges of
// the texts' boxes (over all pages) make the columns and each page's text
// lines the rows, so a text fills the cells its box covered (merged when it
// covers several), aligned as it was; pictures are placed over the cells at
// their own places.

#include <xlsxwriter.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/report/exports.h"
#include "platform/report/exportsupport.h"
#include "platform/report/textmetrics.h"

namespace {

// Places closer than this share a column or a row.
constexpr double Snap = 3;

// Sorted places, with nearby ones taken as one.
std::vector<double> Anchors(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> anchors;
  for (double v : values)
    if (anchors.empty() || v - anchors.back() >= Snap) anchors.push_back(v);
  return anchors;
}

// The index of the last anchor at or before v (0 when none).
size_t AnchorOf(const std::vector<double>& anchors, double v) {
  const auto it = std::upper_bound(anchors.begin(), anchors.end(), v + Snap / 2);
  return it == anchors.begin() ? 0 : size_t(it - anchors.begin() - 1);
}

struct TFormatKey {
  int Font;
  TTextAlign Align;
  QRgb Color;
  bool operator==(const TFormatKey&) const = default;
};
size_t qHash(const TFormatKey& k, size_t seed = 0) { return qHashMulti(seed, k.Font, int(k.Align), k.Color); }

class TXlsxWriter {
 public:
  TXlsxWriter(const TReportDocument& doc, const QString& path) : FDoc(doc) {
    FBook = workbook_new(QFile::encodeName(path).constData());
    if (FBook) FSheet = workbook_add_worksheet(FBook, nullptr);
  }
  ~TXlsxWriter() {
    if (FBook) workbook_close(FBook);  // only when Close was not reached
  }
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  bool Run() {
    if (!FSheet) return false;
    const QSizeF sheet = FDoc.Setup.SheetPixels();
    if (sheet.width() > sheet.height()) worksheet_set_landscape(FSheet);
    // Columns: the edges of all texts.
    std::vector<double> edges;
    for (const TReportPage& page : FDoc.Pages)
      for (const TPageItem& it : page.Items)
        if (it.Kind == TItemKind::Text) {
          const QRectF box = TextBox(it);
          edges.push_back(box.left());
          edges.push_back(box.right());
        }
    FColumns = Anchors(edges);
    if (FColumns.empty()) FColumns.push_back(0);
    // Column 0 runs from the page's left margin to the first edge; the last
    // one, right of the last edge, holds nothing but a picture's overhang.
    FOrigin = FDoc.Setup.BodyPixels().left() * FDoc.ContentScale;
    FColumns.front() = qMax(FColumns.front(), FOrigin);
    for (size_t c = 0; c < FColumns.size(); ++c) {
      const double next = c + 1 < FColumns.size() ? FColumns[c + 1] : FColumns[c] + 8;
      worksheet_set_column_pixels(FSheet, lxw_col_t(c + 1), lxw_col_t(c + 1),
                                  qMax(1u, quint32(std::lround(next - FColumns[c]))), nullptr);
    }
    worksheet_set_column_pixels(FSheet, 0, 0, quint32(qMax(1L, std::lround(FColumns[0] - FOrigin))), nullptr);
    // Printed on the report's paper, as wide as its page.
    const TQRPage& setup = FDoc.Setup;
    worksheet_set_paper(FSheet, quint8(PaperSizeCode(setup.PaperSize()) & 0xff));
    worksheet_set_margins(FSheet, setup.LeftMargin() / 254, setup.RightMargin() / 254, setup.TopMargin() / 254,
                          setup.BottomMargin() / 254);
    // Spreadsheet programs widen columns a little when they print them.
    const double used = FColumns.back() + 8 - FOrigin;
    const double room = setup.BodyPixels().width();
    worksheet_set_print_scale(FSheet, quint16(qBound(10.0, std::floor(90 * room / used), 100.0)));
    std::vector<lxw_row_t> breaks;
    lxw_row_t firstRow = 0;
    for (const TReportPage& page : FDoc.Pages) {
      if (firstRow > 0) breaks.push_back(firstRow);
      firstRow = Page(page, firstRow);
    }
    breaks.push_back(0);
    if (breaks.size() > 1 && breaks.size() <= 1024) worksheet_set_h_pagebreaks(FSheet, breaks.data());
    const lxw_error err = workbook_close(FBook);
    FBook = nullptr;
    return err == LXW_NO_ERROR;
  }

 private:
  // Writes a page from row firstRow on; returns the row after it.
  lxw_row_t Page(const TReportPage& page, lxw_row_t firstRow) {
    std::vector<double> tops;
    double bottom = 0;
    for (const TPageItem& it : page.Items)
      if (it.Kind == TItemKind::Text) {
        const QRectF box = DrawnBox(FDoc, it.Box);
        tops.push_back(box.top());
        bottom = qMax(bottom, box.bottom());
      }
    std::vector<double> rows = Anchors(tops);
    if (rows.empty()) rows.push_back(0);
    for (size_t r = 0; r < rows.size(); ++r) {
      const double next = r + 1 < rows.size() ? rows[r + 1] : qMax(bottom, rows[r] + 1);
      worksheet_set_row_pixels(FSheet, lxw_row_t(firstRow + r), quint32(qMax(1L, std::lround(next - rows[r]))),
                               nullptr);
    }
    // Texts that fit one cell first, so that a wide text merges only cells
    // that no other text needs.
    std::vector<const TPageItem*> texts;
    for (const TPageItem& it : page.Items) {
      if (it.Kind == TItemKind::Text)
        texts.push_back(&it);
      else if (it.Kind == TItemKind::Image || it.Kind == TItemKind::Picture)
        Image(it, DrawnBox(FDoc, it.Box), rows, firstRow);
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [this](const TPageItem* a, const TPageItem* b) { return Span(*a) < Span(*b); });
    for (const TPageItem* it : texts) Text(*it, lxw_row_t(firstRow + AnchorOf(rows, DrawnBox(FDoc, it->Box).top())));
    return lxw_row_t(firstRow + rows.size());
  }

  // The box a text covers: its own box, or the text itself where it is not
  // cut at the box.
  QRectF TextBox(const TPageItem& it) const {
    QRectF box = DrawnBox(FDoc, it.Box);
    if (!it.Clip) {
      const double w = TextWidth(FDoc.Fonts()[size_t(it.Index)], it.Text) * FDoc.ContentScale;
      if (it.Align == TTextAlign::Right)
        box.setLeft(qMin(box.left(), box.right() - w));
      else if (it.Align == TTextAlign::Center)
        box = QRectF(box.center().x() - qMax(w, box.width()) / 2, box.top(), qMax(w, box.width()), box.height());
      else
        box.setWidth(qMax(box.width(), w));
    }
    return box;
  }

  // The columns a text covers.
  std::pair<lxw_col_t, lxw_col_t> Columns(const TPageItem& it) const {
    const QRectF box = TextBox(it);
    const lxw_col_t first = lxw_col_t(1 + AnchorOf(FColumns, box.left()));
    return {first, qMax(first, lxw_col_t(AnchorOf(FColumns, box.right())))};
  }
  int Span(const TPageItem& it) const {
    const auto [first, last] = Columns(it);
    return int(last - first);
  }

  void Text(const TPageItem& it, lxw_row_t row) {
    const auto [first, last] = Columns(it);
    QByteArray text = it.Text.toUtf8();
    auto& held = FCells[{row, first}];
    if (!held.isEmpty()) {
      // Several texts in one place (runs of a rich text) stand side by side.
      held += ' ' + text;
      worksheet_write_string(FSheet, row, first, held.constData(), Format(it));
      return;
    }
    held = text;
    bool free = last > first;
    for (lxw_col_t c = first + 1; free && c <= last; ++c) free = !FCells.count({row, c});
    if (free) {
      for (lxw_col_t c = first + 1; c <= last; ++c) FCells[{row, c}] = QByteArray(" ");
      worksheet_merge_range(FSheet, row, first, row, last, text.constData(), Format(it));
    } else {
      worksheet_write_string(FSheet, row, first, text.constData(), Format(it));
    }
  }

  void Image(const TPageItem& it, const QRectF& box, const std::vector<double>& rows, lxw_row_t firstRow) {
    const QImage img = ItemBitmap(FDoc, it);
    QByteArray& png = FPictures.emplace_back();
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    const size_t r = AnchorOf(rows, box.top()), c = AnchorOf(FColumns, box.left());
    lxw_image_options opt{};
    opt.x_offset = qMax(0, int(std::lround(box.left() - (box.left() < FColumns[0] ? FOrigin : FColumns[c]))));
    opt.y_offset = qMax(0, int(std::lround(box.top() - rows[r])));
    opt.x_scale = box.width() / img.width();
    opt.y_scale = box.height() / img.height();
    opt.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
    worksheet_insert_image_buffer_opt(FSheet, lxw_row_t(firstRow + r),
                                      box.left() < FColumns[0] ? 0 : lxw_col_t(c + 1),
                                      reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()),
                                      &opt);
  }

  lxw_format* Format(const TPageItem& it) {
    const TFormatKey key{it.Index, it.Align, it.Color.rgb()};
    auto found = FFormats.constFind(key);
    if (found != FFormats.cend()) return *found;
    const TPageFont& font = FDoc.Fonts()[size_t(it.Index)];
    lxw_format* f = workbook_add_format(FBook);
    FFontNames.push_back(font.Family.toUtf8());
    format_set_font_name(f, FFontNames.back().constData());
    format_set_font_size(f, font.Size * FDoc.ContentScale);
    if (font.Bold) format_set_bold(f);
    if (font.Italic) format_set_italic(f);
    if (font.Underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (font.StrikeOut) format_set_font_strikeout(f);
    format_set_font_color(f, lxw_color_t(it.Color.rgb() & 0xFFFFFF));
    format_set_align(f, it.Align == TTextAlign::Right    ? LXW_ALIGN_RIGHT
                        : it.Align == TTextAlign::Center ? LXW_ALIGN_CENTER
                                                         : LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    FFormats.insert(key, f);
    return f;
  }

  const TReportDocument& FDoc;
  lxw_workbook* FBook = nullptr;
  lxw_worksheet* FSheet = nullptr;
  double FOrigin = 0;
  std::vector<double> FColumns;
  QHash<TFormatKey, lxw_format*> FFormats;
  std::vector<QByteArray> FFontNames;
  std::vector<QByteArray> FPictures;  // the library reads them when the book is closed
  std::map<std::pair<lxw_row_t, lxw_col_t>, QByteArray> FCells;
};

}  // namespace

void ExportXlsx(const TReportDocument& doc, const QString& fileName) {
  CheckExportPages(doc, fileName);
  // The library writes to a path: a file beside the target, put in its place
  // only when whole.
  QTemporaryDir dir(QFileInfo(fileName).absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
  if (!dir.isValid()) ExportFailed(fileName, dir.errorString());
  const QString temp = dir.filePath(QStringLiteral("book.xlsx"));
  if (!TXlsxWriter(doc, temp).Run()) ExportFailed(fileName, QStringLiteral("το λογιστικό φύλλο δεν γράφτηκε"));
  QFile::remove(fileName);
  if (!QFile::rename(temp, fileName)) ExportFailed(fileName, QStringLiteral("το αρχείο δεν αντικαταστάθηκε"));
}
