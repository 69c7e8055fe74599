// Stand-in for the display contrast object that the panel server creates
// at start and forwards 0x0E05, 0x4306 and 0x4308 to: it counts and frees
// them. Deleted by the [Panel widgets] issue.
#pragma once

#include "ooc.h"

extern const OocClass Contrast_Class;

// ---- Test view ----
unsigned long contrast_messages_seen();
