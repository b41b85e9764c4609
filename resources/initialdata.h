#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The initial data of a new data folder, compiled in with Qt's resource
// system (initialdata.qrc, written by shell/tools/librarygen.cpp):
// initialdata/steel.csv, the steel types and thicknesses, and
// initialdata/drawings/*.xml, the drawing documents of the library of bar
// shapes, named by their drawing number.

// The resource path of a file of the initial data ("steel.csv").
QString InitialDataFile(const QString& name);
// The resource paths of the library's drawing documents, in number order.
QStringList InitialDrawingFiles();
