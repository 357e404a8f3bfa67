// The string table: texts the console addresses by number (res/strings.txt).
#pragma once

#include <QString>

// The text of string id; empty when the table has no such string.
QString loadString(int id);
// The status-bar prompt of command id: the first line of its string, trimmed.
QString commandPrompt(int id);
