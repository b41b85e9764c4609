// The file-open action: the folder it starts in, what it remembers, and the
// event after a confirmed choice.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "base/controls/uactions.h"
#include "tests/common/uitestsupport.h"

namespace {

void Touch(const QString& path) {
  QFile f(path);
  // An empty file is enough. A failed ASSERT here ends only this helper.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileOpen, StartsInTheProgramFolderAndRemembersIt) {
  TActionList list(nullptr);
  TFileOpen action(&list, QStringLiteral("actOpen"));
  action.DlgFilter = QStringLiteral("Αρχεία XML (*.xml)|*.xml|Ολα τα αρχεία|*.*");
  // The filter is written as caption|pattern pairs, and index 2 picks the second pair, which the
  // dialog shows as "Ολα τα αρχεία (*.*)".
  action.DlgFilterIndex = 2;
  int selected = 0;
  action.OnFileSelected = [&selected](QObject*) { ++selected; };
  QString startedIn, filter;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* dlg) {
    startedIn = dlg->directory().absolutePath();
    filter = dlg->selectedNameFilter();
    // The dialog is rejected, so OnFileSelected must not run.
    dlg->reject();
  });
  action.trigger();
  EXPECT_EQ(startedIn, QCoreApplication::applicationDirPath());
  EXPECT_EQ(filter, QStringLiteral("Ολα τα αρχεία (*.*)"));
  // With no file name set, the dialog starts in the program folder, and that folder is stored back
  // into DlgInitialDir.
  EXPECT_EQ(action.DlgInitialDir, QCoreApplication::applicationDirPath());
  EXPECT_TRUE(action.DlgFileName.isEmpty());  // a cancel changes nothing
  EXPECT_EQ(selected, 0);
}

TEST(FileOpen, ConfirmedChoiceKeepsTheFullPathAndTheNextRunStartsBesideIt) {
  QTemporaryDir dir;
  Touch(dir.filePath("ΕΡΓΟ.XML"));
  TActionList list(nullptr);
  TFileOpen action(&list, QStringLiteral("actOpen"));
  // A full path set beforehand makes the dialog open in that file's folder.
  action.DlgFileName = dir.filePath("ΕΡΓΟ.XML");
  QStringList events;
  action.OnFileSelected = [&](QObject* sender) {
    EXPECT_EQ(sender, &action);
    events << action.DlgFileName;
  };
  QString startedIn;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* dlg) {
    startedIn = dlg->directory().absolutePath();
    static_cast<QDialog*>(dlg)->accept();
  });
  action.trigger();
  EXPECT_EQ(startedIn, dir.path());
  // The event runs once, with the action as sender, and DlgFileName is already the full path when
  // it runs.
  EXPECT_EQ(events, QStringList{dir.filePath("ΕΡΓΟ.XML")});
  // The folder of the chosen file becomes the start folder for the next run.
  EXPECT_EQ(action.DlgInitialDir, dir.path());
}

}  // namespace
