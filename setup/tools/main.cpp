// setup_pack: builds the folder the setup program installs from.
//
//   setup_pack --out DIR --setup PROGRAM (--data DIR | --new-data) [MAINFILE...]
//
// MAINFILE... go into Main1.pak (the program, its help and its manual);
// DB1.pak holds the data folder given, or a new one made with every data file
// and the initial data (steel types, the library of bar shapes and their
// counters).

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/core/exceptions.h"
#include "setup/tools/packagewriter.h"
#include "shell/data/initialdata.h"

int main(int argc, char** argv) {
  // The thumbnails of the new folder's drawings are painted: no window,
  // but fonts.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Builds the folder the setup program installs from."));
  parser.addHelpOption();
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The folder to build."), QStringLiteral("dir"));
  const QCommandLineOption setup(QStringLiteral("setup"), QStringLiteral("The setup program."), QStringLiteral("file"));
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The data folder to pack."), QStringLiteral("dir"));
  const QCommandLineOption newData(QStringLiteral("new-data"), QStringLiteral("Pack a new data folder."));
  parser.addOptions({out, setup, data, newData});
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files of the main application."));
  parser.process(app);
  if (!parser.isSet(out) || !parser.isSet(setup) || parser.isSet(data) == parser.isSet(newData)) {
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
  }
  try {
    QTemporaryDir temp;
    QString folder = parser.value(data);
    if (parser.isSet(newData)) {
      folder = temp.filePath(QStringLiteral("DB"));
      CreateNewDataFolder(folder);
    }
    BuildSetupFolder(parser.value(out), parser.value(setup), parser.positionalArguments(), folder);
  } catch (const Exception& e) {
    std::fprintf(stderr, "setup_pack: %s\n", qPrintable(e.Message()));
    return 1;
  }
  return 0;
}
