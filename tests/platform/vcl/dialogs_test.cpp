// The platform's dialogs as a user reads them: the file types of a file
// dialog, and a message whose long paths break between folders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTextLayout>

#include "platform/vcl/dialogs.h"
#include "tests/common/uitestsupport.h"

namespace {

TEST(FileTypes, PatternsThatDifferOnlyInCaseShowOnce) {
  const struct {
    const char* Filter;
    QStringList Shown;
  } cases[] = {
      {"Επιμετρήσεις οπλισμού (*.xml)|*.XML", {"Επιμετρήσεις οπλισμού (*.xml)"}},
      {"Σχέδια|*.xml;*.XML", {"Σχέδια (*.xml)"}},
      {"Σχέδια (*.drw)|*.xml", {"Σχέδια (*.drw) (*.xml)"}},
      {"Εικόνες|*.png;*.PNG;*.bmp|Ολα|*.*", {"Εικόνες (*.png *.bmp)", "Ολα (*.*)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(QtNameFilters(QString::fromUtf8(c.Filter)), c.Shown) << c.Filter;
}

// The dialog lists a file whatever the case of its extension.
TEST(FileTypes, TheDialogListsBothCasesOfAPattern) {
  QTemporaryDir dir;
  for (const char* name : {"Θεμέλια.xml", "ΤΟΙΧΟΙ.XML", "σημειώσεις.txt"}) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QStringList listed;
  QString shownType;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* dlg) {
    auto* view = dlg->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(view);
    for (int i = 0; i < 200 && view->model()->rowCount(view->rootIndex()) < 2; ++i) testsupport::RunEventLoop(10);
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
      listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
    if (auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) shownType = types->currentText();
    dlg->reject();
  });
  QString name;
  PromptForFileName(name, QStringLiteral("Επιμετρήσεις οπλισμού (*.xml)|*.XML"), QStringLiteral("xml"),
                    QStringLiteral("Εξαγωγή"), dir.path(), false);
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("Θεμέλια.xml"), QStringLiteral("ΤΟΙΧΟΙ.XML")}));
  EXPECT_EQ(shownType, QStringLiteral("Επιμετρήσεις οπλισμού (*.xml)"));
}

// The lines a label shows its text in.
QStringList Lines(const QLabel* label) {
  QString text = label->text();
  text.replace(u'\n', QChar::LineSeparator);  // as a painter lays text out
  QTextLayout layout(text, label->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label->contentsRect().width());
    lines << text.mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator, u'\n');
  }
  layout.endLayout();
  return lines;
}

TEST(Messages, LongPathsBreakBetweenFolders) {
  const QString program = QStringLiteral("/home/μηχανικός/εφαρμογές/οπλισμοί-2024/Tavrimeko32/build/shell/program/Tavrimeko32");
  const QString data = QStringLiteral("/home/μηχανικός/.local/share/Tavrimeko32/Δεδομένα γραφείου/VelunorDB/τρέχοντα");
  const QString text = QStringLiteral("Εκτελέσιμο Πρόγραμμα : %1\nΚατάλογος  Δεδομένων : %2").arg(program, data);
  testsupport::WhenModalShows<TMessageForm>([&](TMessageForm* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_TRUE(label);
    EXPECT_EQ(box->Message(), text);  // the message itself is kept as it is
    const QStringList lines = Lines(label);
    EXPECT_GT(lines.size(), 2) << "the paths take more than a line each";
    QString joined;
    for (const QString& line : lines) {
      // Every line ends at a blank, the end of a line of the message or a
      // folder separator, but never right after a path's leading one.
      QString shown = line;
      shown.remove(QChar(0x200B)).remove(QChar(0x2060));
      EXPECT_TRUE(shown.endsWith(u' ') || shown.endsWith(u'\n') || shown.endsWith(u'/') || line == lines.last())
          << shown.toStdString();
      EXPECT_FALSE(shown.endsWith(QStringLiteral(": /"))) << shown.toStdString();
      joined += shown;
    }
    EXPECT_EQ(joined, text);
    testsupport::SavePicture(box, QStringLiteral("message_paths"));
    EXPECT_TRUE(testsupport::FitFaults(box).isEmpty()) << testsupport::FitFaults(box).join(u'\n').toStdString();
    box->reject();
  });
  CreateMessageDialog(text, TMsgDlgType::mtInformation, TMsgDlgBtn::mbOK)->ShowModal();
}

}  // namespace
