// Stand-in for the layout manager's initializer of activate events (the
// browser's layout manager comes later).
#pragma once

#include "rz_evt.h"

// An activate event in place with every field 0.
RZ_Status_t RZ_Evt_ActivateEvent_Initialize(RZ_Evt_ActivateEvent_t* event);
