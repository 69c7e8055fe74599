// Puts the real WIM interface into the state a test case needs, without a
// card: 14 stopped, 255 starting (its reader list never answered), 0 ready
// with no WIM (the reader list came back empty), 6 failed (the reader list
// came back with a transport error). Runs where the interface runs (the
// test's thread outside any task, or the task of the WIM server's tests).
#pragma once

#include <cstdint>

namespace wcs {

void state_set(std::uint8_t state);
// The interface stopped, its callback table and card access removed.
void reset();

}  // namespace wcs
