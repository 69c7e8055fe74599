// Stand-in for the record stores of the MIDP library: closing every open
// store of the running suite is recorded (there are none yet).
#pragma once

#include <vector>

// Closes every record store; `report` non-zero reports a failure (none).
void rms_close_all(int report);

// ---- Test view ----
std::vector<int> rms_close_all_calls();
