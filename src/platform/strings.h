// The string table: texts the console addresses by number (res/strings.txt).
#pragma once

#include <QString>

// The text of string id; empty when the table has no such string.
QString loadString(int id);
// A command's string holds its status-bar prompt, then after a line break the button's tip.
// The prompt: the first line, trimmed.
QString commandPrompt(int id);
// The tip, also a button's caption: the last line that is not empty, trimmed; the whole string
// when it has no line break.
QString commandTip(int id);
