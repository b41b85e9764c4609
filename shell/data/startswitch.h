#pragma once
// The command line of the main program: the switch "m", introduced by "-"
// or "/" in either case and nothing more, starts maintenance only.

#include <QString>
#include <QStringList>

bool IsMaintenanceSwitch(const QString& Argument);
// Whether any argument after the program's own name is the switch.
bool HasMaintenanceSwitch(const QStringList& Arguments);
