#pragma once
// The start of the main program, in its order: the start-up formats and
// month names, the application's title, icon and help, the main data
// module on the alias VelunorDB, Globals, the maintenance switch, the data
// files a start needs (a new folder gets them all with the initial data;
// a folder without users asks for the first supervisor), the login (with
// the start-up check of the data files), then the maintenance window alone
// or the main window until it closes.

#include <QStringList>

class TFrmMain;

// Everything up to the main window: true when the program goes on to it.
// An error is shown and ends the start.
bool StartProgram(const QStringList& Arguments);
// The main window, made and shown (the maintenance start instead shows the
// maintenance window and leaves the program ending).
TFrmMain* OpenMainWindow();
// What the program frees at its end: the main window (and with it
// Globals), then the main data module.
void EndProgram();
// The whole program: its exit code.
int RunMainProgram(const QStringList& Arguments);
