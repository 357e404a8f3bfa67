// The installation's default secret of the CMTS MIC.
#pragma once

#include <QString>

// [CMCONFIG] "SharedSecret" of TOVAPP.INI; "KAVLER" when the key is missing or empty.
QString configured_shared_secret();
// Hands that secret to the codec (set_shared_secret). Returns 1, or 0 when it is longer than 64
// characters (the codec's secret then stays as it was).
int use_configured_shared_secret();
