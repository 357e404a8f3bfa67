#pragma once

#include "shell/tvmdoc.h"

// The document of the cable-modem windows.
class CCmDoc : public CTVMDoc
{
public:
    using CTVMDoc::CTVMDoc;
};
