#pragma once
// What the main program joins together at its start: the password prompt
// of a login on the office server, the tasks of the main
// window that open windows of the other parts of the program (works,
// designer, types, groups, web update, saved prints, the users window),
// the works window's existence for the works-source buttons, the windows
// the works window opens for a sheet, the print dialogs and prints the sheet
// windows open, and the designer's check of a length formula. A task
// without its window stays disabled.

// Installs every one of them; the start of the program calls it once.
void InstallProgramHooks();
