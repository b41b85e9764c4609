#pragma once
// Steps of the roads through the works: the works made in the local works
// window, their texts, the works window with its sheets, a sheet imported
// from an exchange file, a sheet opened in its window.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class TFrmAnal;
class TFrmErga;
class TFrmMain;
class TFrmQsGroup;
class TFrmSelectQS;

namespace worksteps {

// The own works typed into the local works window (task 5), which then closes.
void MakeWorks(TFrmMain* Main, const QStringList& Descriptions);
// A text typed into the texts window of a work, opened from the local works
// window (task 5); a line break in it is typed as Enter.
void AddWorkText(TFrmMain* Main, const QString& Work, const QString& Code, const QString& Text);

// The works window, opened by task 0.
TFrmErga* OpenWorksWindow(TFrmMain* Main);
// The sheets page of a work: the works page, then a double click on the work.
void ShowSheetsOf(TFrmErga* Works, const QString& Work);
// The row of the sheets grid that shows the sheet of `Code` (-1 when none).
int SheetRow(TFrmErga* Works, const QString& Code);
// The import of an exchange file as the new sheet `Code` of the shown work
// through the import dialog, a question about the file's work answered Yes;
// the questions asked. The file's path is typed, or, with `Pick`, the file
// is picked by its name in the file dialog of the edit's "..." button. A
// `TakenCode` is tried first: refused, the dialog stays for the right code.
QStringList ImportSheet(TFrmErga* Works, const QString& File, const QString& Code, bool Pick = false,
                        const QString& TakenCode = {});
// A double click on the sheet's code opens its window; `Steps` run there.
void InSheetEditor(TFrmErga* Works, const QString& Code, const std::function<void(TFrmAnal*)>& Steps);
// A double click on the sheet's code opens its window (the editor of a
// detailed sheet, the window of a summary sheet); `Steps` run there.
void OpenSheet(TFrmErga* Works, const QString& Code, const std::function<void(QWidget*)>& Steps);
// From the editor: the summary table per type ("Εκτύπωση συνοπτικού πίνακα οπλισμού")
// previewed once, after `Options` ran on its print dialog.
void PrintSummaryTableOnce(TFrmAnal* Editor, const std::function<void(QWidget* Dialog)>& Options = {});

// A new sheet typed into the shown work's sheets grid and posted: detailed
// ("Αναλυτική Επιμέτρηση" left checked) or a summary sheet (unchecked).
void MakeSheet(TFrmErga* Works, const QString& Code, const QString& Description, bool Detailed);
void MakeSummarySheet(TFrmErga* Works, const QString& Code, const QString& Description);
// In the selection dialog of a summary sheet's members: the sheets offered
// (their codes), then a click on `Code` and on OK.
void PickSheet(TFrmSelectQS* Dialog, const QStringList& Offered, const QString& Code);

// In a summary sheet's window: the member on `Row` subtracted, its sign
// picked from the cell's drop-down list ("Αφαίρεση (-)") and posted.
void SubtractMember(TFrmQsGroup* Group, int Row);

// Keys of what is stored.
// The editor brought to the front (past its picker, or once a message box
// is gone), as a click on its title does.
void BackToEditor(TFrmAnal* Editor);
// The drawing picker lies within the screen, clear of its editor's
// toolbar, title row and current row (which is in the grid's view).
void ExpectPickerClearOfEditor(TFrmAnal* Editor);

int WorkKey(const QString& Work);
int SheetKey(int Work, const QString& Code);
// The stored texts of a work, "code=text" in code order.
QStringList WorkTexts(int Work);

}  // namespace worksteps
