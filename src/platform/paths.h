// Paths: the console's code builds Windows-style paths ('\'-separated, any letter case);
// here they become real paths on a case-sensitive file system.
#pragma once

#include <QString>

// Turns '\' into '/' and, when the exact path does not exist, resolves it component by component
// without regard to case. Components that exist in no case are kept as given (a file about to be made).
QString resolvePath(const QString &path);

// The folder of the executable, with a trailing '/'; empty when it cannot be read.
QString programFolder();
