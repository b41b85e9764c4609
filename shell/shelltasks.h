#pragma once
// The tasks of the main window that open windows of the other parts of the
// program (works, designer, types, groups, web update, saved prints, and
// the users window): each is wired here once its window is part of the
// program; until then the main window shows it disabled.

void InstallTaskOpeners();
