// A test double of the options list dialog for the text input's tests,
// which run without a UI task: it records the records it is started with
// and answers its caller when a test says so.
#pragma once

#include <vector>

#include "opt_app.h"

struct OptDelegSeen {
    OptListDelegStart record;
    bool closed;  // withdrawn by its caller
};
std::vector<OptDelegSeen> opt_deleg_seen();
void opt_deleg_reset();
// Answers the caller of the open dialog with the event (OPT_DELEG_BACK,
// OPT_DELEG_KEY, or OPT_DELEG_CHOSEN with the item) and ends the dialog;
// false when none is open.
bool opt_deleg_answer(std::uint16_t event, OocWord item = 0);
