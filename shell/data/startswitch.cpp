/*
 * Recognises the maintenance switch on a command line.
 */
#include "shell/data/startswitch.h"

bool IsMaintenanceSwitch(const QString& Argument) {
  return Argument.size() == 2 && (Argument[0] == u'-' || Argument[0] == u'/') &&
         (Argument[1] == u'm' || Argument[1] == u'M');
}

bool HasMaintenanceSwitch(const QStringList& Arguments) {
  // Starts at 1, so the program's own name is never taken as the switch.
  for (qsizetype i = 1; i < Arguments.size(); ++i)
    if (IsMaintenanceSwitch(Arguments[i])) return true;
  return false;
}
