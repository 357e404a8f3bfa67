// The settings of windows: the section a window's caption names, the kind of a bound control, and
// the host history a combo box keeps in [Hosts].
#pragma once

#include <QString>

class QComboBox;
class QWidget;

// The host history of [Hosts], kept in a combo box.
void SaveHostHistory(QComboBox *combo);
void LoadHostHistory(QComboBox *combo);
void RemoveHostFromHistory(QComboBox *combo);

// The settings section of a window: its caption (a tab's label for a tabbed view) before the
// first '-', without spaces at either end.
void GetWindowSectionName(const QWidget *window, QString &section);
// 1 edit, 2 button group, 3 list box, 4 combo box, 5 another report-style list control, 0 other.
int GetSnmpControlKind(const QWidget *window);
