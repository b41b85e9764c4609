#pragma once
// The pictures of the main program's windows: the banner across the top of
// the login and the about box, the program's icon, and the image lists of
// the main window (task list, outlook bar, works-source toolbar).

#include <QIcon>
#include <QPixmap>

class QObject;
class TImageList;

// The banner, drawn to the size asked: a steel-blue band with bars and
// stirrups of a reinforcement cage.
QPixmap ProgramBanner(int Width, int Height);
// The program's icon: a closed stirrup around four bars.
QIcon ProgramIcon();
QPixmap ProgramIconPixmap(int Size);

// The main window's image lists, owned by Owner: imgMain (16 x 16, the
// task list), imglOBar (38 x 38, the outlook bar) and ilstToolBar (38 x 38,
// the works sources); each image at the index the layout gives it.
TImageList* NewTaskListImages(QObject* Owner);
TImageList* NewOutlookImages(QObject* Owner);
TImageList* NewToolBarImages(QObject* Owner);
