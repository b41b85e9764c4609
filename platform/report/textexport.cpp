// Plain text: the texts of every page on a character grid whose cell is the
// report's average character and line.

#include <QHash>
#include <QMap>
#include <algorithm>
#include <cmath>

#include "platform/report/exports.h"
#include "platform/report/exportsupport.h"
#include "platform/report/textmetrics.h"

QString ReportPlainText(const TReportDocument& doc) {
  const double k = doc.ContentScale;
  // The grid: the font that prints most characters gives the line height,
  // the average character of all texts the column width.
  QHash<int, qsizetype> charsPerFont;
  double width = 0;
  qsizetype chars = 0;
  QPointF origin(1e9, 1e9);
  for (const TReportPage& page : doc.Pages)
    for (const TPageItem& it : page.Items) {
      if (it.Kind != TItemKind::Text) continue;
      charsPerFont[it.Index] += it.Text.size();
      width += TextWidth(doc.Fonts()[size_t(it.Index)], it.Text);
      chars += it.Text.size();
      origin.setX(qMin(origin.x(), it.Box.left() * k));
      origin.setY(qMin(origin.y(), it.Box.top() * k));
    }
  if (chars == 0) return QString(doc.Pages.size() > 1 ? doc.Pages.size() - 1 : 0, QLatin1Char('\f'));
  const int main = std::max_element(charsPerFont.cbegin(), charsPerFont.cend())
                       .key();  // any of the most used when equal
  const double cw = width / double(chars) * k;
  const double lh = LineHeight(doc.Fonts()[size_t(main)]) * k;

  QString out;
  for (size_t p = 0; p < doc.Pages.size(); ++p) {
    std::vector<const TPageItem*> texts;
    for (const TPageItem& it : doc.Pages[p].Items)
      if (it.Kind == TItemKind::Text) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TPageItem* a, const TPageItem* b) { return a->Box.top() < b->Box.top(); });
    // Texts share a line when their heights overlap: by a quarter of the
    // lower text at least, measured against the text that opened the line (so
    // that a column of lines never chains into one). The cells of a row,
    // centred beside a description of two lines, join its first line; the
    // lines of a wrapped caption, each starting where the last ends, do not.
    struct TLine {
      QRectF Opener;
      std::vector<const TPageItem*> Items;
    };
    std::vector<TLine> lines;
    for (const TPageItem* it : texts) {
      TLine* line = nullptr;
      for (TLine& l : lines) {
        const double overlap = qMin(l.Opener.bottom(), it->Box.bottom()) - qMax(l.Opener.top(), it->Box.top());
        if (overlap > 0 && overlap >= 0.25 * qMin(l.Opener.height(), it->Box.height())) {
          line = &l;
          break;
        }
      }
      if (!line) line = &lines.emplace_back(TLine{it->Box, {}});
      line->Items.push_back(it);
    }
    QMap<int, QString> rows;
    int lastRow = -1;
    for (TLine& l : lines) {
      std::stable_sort(l.Items.begin(), l.Items.end(),
                       [](const TPageItem* a, const TPageItem* b) { return a->Box.left() < b->Box.left(); });
      // Each line on a row of its own, in page order.
      const int row = qMax(lastRow + 1, int(std::lround((l.Opener.top() * k - origin.y()) / lh)));
      lastRow = row;
      QString& line = rows[row];
      for (const TPageItem* it : l.Items) {
        const QRectF box(it->Box.topLeft() * k - origin, it->Box.size() * k);
        const int len = int(it->Text.size());
        int col = 0;
        switch (it->Align) {
          case TTextAlign::Left:
            col = int(std::lround(box.left() / cw));
            break;
          case TTextAlign::Right:
            col = int(std::lround(box.right() / cw)) - len;
            break;
          case TTextAlign::Center:
            col = int(std::lround(box.center().x() / cw - len / 2.0));
            break;
        }
        // Never over or against another text.
        if (!line.isEmpty() && col <= line.size()) col = int(line.size()) + 1;
        line = line.leftJustified(qMax(col, 0), QLatin1Char(' ')) + it->Text;
      }
    }
    if (p > 0) out += QLatin1Char('\f');
    const int last = rows.isEmpty() ? -1 : rows.lastKey();
    for (int r = 0; r <= last; ++r) {
      QString line = rows.value(r);
      qsizetype n = line.size();
      while (n > 0 && line.at(n - 1) == QLatin1Char(' ')) --n;
      line.truncate(n);
      out += line + QLatin1String("\r\n");
    }
  }
  return out;
}

void ExportText(const TReportDocument& doc, const QString& fileName) {
  CheckExportPages(doc, fileName);
  WriteExportFile(fileName, ReportPlainText(doc).toUtf8());
}
