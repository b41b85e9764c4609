// Qt's own menus, buttons and dialogs in the program read in Greek: the
// application carries its catalogue of the Qt texts it shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <memory>

namespace {

// A menu item's shortcut after its tab is the keyboard's, not a word.
QString Plain(QString text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

// Only the non-separator items of a menu are kept, each stripped of its shortcut and its mnemonic
// ampersands.
QStringList Items(const QMenu* menu) {
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << Plain(a->text());
  return items;
}

// This returns every run of two or more ASCII letters, so single letters are not counted. For
// example, "PDF αρχείο" yields ["PDF"], and "Επιλογή όλων" yields nothing.
QStringList LatinWords(const QStringList& texts) {
  QStringList words;
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
  for (const QString& t : texts)
    for (auto it = latin.globalMatch(t); it.hasNext();) words << it.next().captured();
  return words;
}

// These are the first seven items expected, in order, in both standard edit menus.
const QStringList kEditItems{QStringLiteral("Αναίρεση"),   QStringLiteral("Επανάληψη"), QStringLiteral("Αποκοπή"),
                             QStringLiteral("Αντιγραφή"),  QStringLiteral("Επικόλληση"), QStringLiteral("Διαγραφή"),
                             QStringLiteral("Επιλογή όλων")};

TEST(QtTexts, TheEditMenusOfLineAndTextEditsAreGreek) {
  QLineEdit line(QStringLiteral("κείμενο"));
  std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
  // Only the leading items are compared. Any further items, like every item, are checked by
  // LatinWords to have no Latin words.
  EXPECT_EQ(Items(lineMenu.get()).mid(0, kEditItems.size()), kEditItems);
  QPlainTextEdit text(QStringLiteral("κείμενο"));
  std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
  EXPECT_EQ(Items(textMenu.get()).mid(0, kEditItems.size()), kEditItems);
  const QStringList all = Items(lineMenu.get()) + Items(textMenu.get());
  EXPECT_EQ(LatinWords(all), QStringList()) << all.join(u',').toStdString();
}

TEST(QtTexts, ASpinBoxMenuIsGreek) {
  QSpinBox spin;
  spin.setRange(0, 10);
  spin.setValue(5);
  spin.show();
  QStringList items;
  // The menu runs its own loop: read it and close it once it is up.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A failed ASSERT here returns only from the lambda. items then stays empty, and the checks
    // below fail.
    ASSERT_TRUE(menu);
    items = Items(menu);
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), spin.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&spin, &event);
  EXPECT_TRUE(items.contains(QStringLiteral("Αύξηση")) && items.contains(QStringLiteral("Μείωση")) &&
              items.contains(QStringLiteral("Επιλογή όλων")))
      << items.join(u',').toStdString();
  // Latin letters in any item, such as an untranslated entry, fail the test and print the whole
  // list.
  EXPECT_EQ(LatinWords(items), QStringList()) << items.join(u',').toStdString();
}

TEST(QtTexts, StandardButtonsAreGreek) {
  const std::vector<std::pair<QDialogButtonBox::StandardButton, QString>> cases{
      {QDialogButtonBox::Ok, QStringLiteral("OK")},
      {QDialogButtonBox::Cancel, QStringLiteral("Άκυρο")},
      {QDialogButtonBox::Yes, QStringLiteral("Ναι")},
      {QDialogButtonBox::No, QStringLiteral("Όχι")},
      {QDialogButtonBox::Save, QStringLiteral("Αποθήκευση")},
      {QDialogButtonBox::Open, QStringLiteral("Άνοιγμα")},
      {QDialogButtonBox::Close, QStringLiteral("Κλείσιμο")},
      {QDialogButtonBox::Help, QStringLiteral("Βοήθεια")},
      {QDialogButtonBox::Apply, QStringLiteral("Εφαρμογή")},
      {QDialogButtonBox::Retry, QStringLiteral("Επανάληψη")},
  };
  for (const auto& [which, text] : cases) {
    // Each box holds only the one standard button that is checked.
    QDialogButtonBox box(which);
    EXPECT_EQ(Plain(box.button(which)->text()), text);
  }
}

TEST(QtTexts, ThePrintDialogIsGreek) {
  QPrinter printer;
  // PDF output needs no installed printer for the dialog to open.
  printer.setOutputFormat(QPrinter::PdfFormat);
  QPrintDialog dialog(&printer);
  dialog.show();
  // The options, out of sight at first, are part of the dialog as well.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (Plain(b->text()) == QStringLiteral("Επιλογές >>")) b->click();
  QStringList seen;
  // isVisibleTo keeps only the labels and buttons that would show with the dialog, not hidden
  // pages.
  for (QLabel* l : dialog.findChildren<QLabel*>())
    if (l->isVisibleTo(&dialog)) seen << Plain(l->text());
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
    if (b->isVisibleTo(&dialog)) seen << Plain(b->text());
  EXPECT_TRUE(seen.contains(QStringLiteral("Εκτύπωση"))) << seen.join(u',').toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("Άκυρο"))) << seen.join(u',').toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("Αντίτυπα:"))) << seen.join(u',').toStdString();
  // Printer names, paper codes and the PDF format keep their own letters.
  QStringList words = LatinWords(seen);
  // Latin words that are allowed are removed before the check that none remain.
  for (const QString& kept : {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("OK")}) words.removeAll(kept);
  EXPECT_EQ(words, QStringList()) << seen.join(u',').toStdString();
  const QString dir = qEnvironmentVariable("TV_PAGE_PNGS");
  // A picture of the dialog is saved only when the environment variable names a folder.
  if (!dir.isEmpty()) dialog.grab().save(dir + QStringLiteral("/printdialog.png"));
}

}  // namespace
