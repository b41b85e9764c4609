/*
 * Maps lines of the summary print file to their kinds and converts them to and from the file's
 * bytes.
 */
#include "reports/printfile.h"

#include "platform/core/codepages.h"

TPrintLineKind ClassifyPrintLine(const QString& Line) {
  // Only a line beginning '@' can be a directive; an '@' line that matches none and lacks the
  // "@ICON" prefix prints as text.
  if (!Line.startsWith(u'@')) return TPrintLineKind::Text;
  static const struct {
    const QString& Text;
    TPrintLineKind Kind;
  } directives[] = {{kBoldFontLine, TPrintLineKind::BoldFont}, {kResetFontLine, TPrintLineKind::ResetFont},
                    {kLineFontLine, TPrintLineKind::LineFont}, {kTitlesOnLine, TPrintLineKind::TitlesOn},
                    {kTitlesOffLine, TPrintLineKind::TitlesOff}, {kEndGridLine, TPrintLineKind::EndGrid},
                    {kNewPageLine, TPrintLineKind::NewPage}};
  for (const auto& d : directives)
    if (Line == d.Text) return d.Kind;
  return Line.startsWith(QLatin1String("@ICON")) ? TPrintLineKind::Icon : TPrintLineKind::Text;
}

QByteArray EncodePrintLine(const QString& Line) {
  qsizetype n = Line.size();
  while (n > 0 && Line[n - 1] == u' ') --n;
  return ToCodePage1253(Line.left(n)) + "\r\n";
}

QStringList DecodePrintLines(const QByteArray& Bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = Bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = Bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines << FromCodePage1253(Bytes.mid(start, i - start));
    // CR LF is one break; LF CR is two, giving an empty line between them.
    if (c == '\r' && i + 1 < n && Bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << FromCodePage1253(Bytes.mid(start));
  return lines;
}
