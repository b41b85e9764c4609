#pragma once
// The numbered Greek messages of the program: every error, question and
// fixed caption shown from code is looked up here by its number.

#include <QList>
#include <QString>

// The text of message `id`; an empty text for an id that has none.
QString LoadStr(int id);

// Every id of the catalogue, in ascending order.
QList<int> MessageIds();
