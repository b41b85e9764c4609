#pragma once
// Printing a summary print file: its report in the modal preview, from which
// it is printed, saved or exported.

#include <QString>

class QObject;

// Lays the file out by Globals->PrintParams and shows the preview; returns
// when the preview is closed.
void PrintTextFile(const QString& FileName, QObject* Owner = nullptr);

// Gives the summary sheet window its print: the print file's writer and
// PrintTextFile. The program calls it once at start.
void InstallQsGroupPrinting();
