// The engine's notices as the boxes the console shows: the same text and icon, over the window of
// the bound control a notice is about (no parent otherwise).
#pragma once

// From now on every notice opens its box before the engine call that told it returns. Once is
// enough; calling again changes nothing.
void ShowSnmpNoticesInBoxes();
