#pragma once

#include "platform/doctemplate.h"

#include <QList>

// The nine document templates of the console, in the order they are registered.
QList<DocTemplate> ConsoleTemplates();
