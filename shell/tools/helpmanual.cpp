// Writes the manual Tavrimeko32.pdf from the program's help document, so
// that the help and the manual say the same.
//   helpmanual <help HTML> <PDF to write>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: helpmanual <help HTML> <PDF to write>\n");
    return 2;
  }
  QFile html(QString::fromLocal8Bit(argv[1]));
  if (!html.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(10);
  document.setDefaultFont(font);
  document.setHtml(QString::fromUtf8(html.readAll()));
  QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
  pdf.setTitle(QStringLiteral("Tavrimeko32 — Οδηγίες χρήσης"));
  pdf.setCreator(QStringLiteral("Tavrimeko32"));
  pdf.setResolution(300);
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                QPageLayout::Millimeter));
  // The document is laid out on the pages with their numbers.
  document.print(&pdf);
  return QFile::exists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
