#pragma once
// Drives the whole main program as a user does, in a child process on the
// offscreen platform: the first supervisor, the login, the main window's
// tasks. Each step it takes is said on the standard output, one line a step,
// for the parent test to read.

#include <QString>
#include <QStringList>
#include <functional>

class TFrmMain;
class TFrmMaint;

namespace programdriver {

// Says a step on a line of its own (line breaks inside it as OneLine gives them).
void Say(const QString& line);
// A text on one line: each line break becomes " / ".
QString OneLine(const QString& text);
// Says every error that reaches the program's display of errors.
void SayEveryError();
// The first supervisor "Admin" with the security code "Κλειδί7", when the
// program asks for him.
void CreateFirstSupervisorWhenAsked();
// Logs in as "ADMIN" with "κλειδί7" (the codes are case-blind) when the
// login shows.
void LogInWhenAsked();
// Runs `act` on the program's main window once it is shown.
void WhenMainWindowShows(std::function<void(TFrmMain*)> act);
// Opens each enabled task of the main window in turn, saying "task N" and
// the modal or modeless window it showed, closes them, and then closes the
// main window.
void OpenEveryTaskAndClose(TFrmMain* Main);
// Packs every file in the maintenance window as a supervisor does: "<Ολα
// τα αρχεία>", "Διαγραφή Αρχείων Δεικτών" and "Pack Αρχείου Δεδομένων"
// chosen with the mouse, "Αναδημιουργία Δεικτών", Yes to the question;
// says "maintenance", each message it answers ("message <text>") and
// "packed" when the rebuild has returned, then closes the window.
void PackEveryFile(TFrmMaint* Maint);
// The steps a child said, from its standard output (other lines dropped).
QStringList StepsOf(const QByteArray& Output);

}  // namespace programdriver
