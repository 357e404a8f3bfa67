// The console's command line: "-ip<address>" and "-rw<community>".
#pragma once

#include <QString>

struct CommandLineDevice
{
    QString address;
    QString community;
};

// Each switch takes the text right after it up to the first blank (or the end of the line).
CommandLineDevice ParseCommandLine(const QString &commandLine);
