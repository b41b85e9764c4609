#pragma once
// The works a user opened last, ten per works source, kept in the main ini
// file: section "User<user id>", keys "<prefix>0" (the most recent) to
// "<prefix>9", each holding a work's key.

#include <QList>
#include <QString>

class TIniFile;

// "RecentErgoLocal", "RecentVelunor" or "RecentSorbelan".
QString RecentWorksPrefix(int Source);
QString RecentWorksSection(int UserId);
// Puts Key first in the list of Source, without repeats, ten at most.
void SaveRecentWork(TIniFile& Ini, int UserId, int Source, int Key);
// The keys of the ten entries in order, 0 where one is missing.
QList<int> RecentWorks(const TIniFile& Ini, int UserId, int Source);
