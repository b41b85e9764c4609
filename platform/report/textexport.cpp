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
    std::stable_sort(texts.begin(), texts.end(), [](const TPageItem* a, const TPageItem* b) {
      return a->Box.top() != b->Box.top() ? a->Box.top() < b->Box.top() : a->Box.left() < b->Box.left();
    });
    QMap<int, QString> rows;
    for (const TPageItem* it : texts) {
      const QRectF box(it->Box.topLeft() * k - origin, it->Box.size() * k);
      const int row = int(std::lround(box.top() / lh));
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
      QString& line = rows[row];
      if (col < line.size()) col = int(line.size()) + (line.isEmpty() ? 0 : 1);  // never over another text
      line = line.leftJustified(qMax(col, 0), QLatin1Char(' ')) + it->Text;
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
