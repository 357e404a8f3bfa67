// Control ids: the settings file binds controls by number, so every bound widget carries its id.
#pragma once

#include <QList>
#include <QWidget>

// Gives the widget its id and records when it was created among its siblings.
void setControlId(QWidget *w, int id);
// The widget's id, or -1 when it has none.
int controlId(const QWidget *w);
// The first descendant with this id, or null.
QWidget *childById(const QWidget *parent, int id);
// Every descendant that has an id, in the order the ids were given (creation order).
QList<QWidget *> controlsInCreationOrder(const QWidget *parent);
