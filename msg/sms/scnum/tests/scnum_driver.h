// For the tests of applications that ask for a message centre number: the
// running centre number application found among the UI task's objects, its
// request, and the SMS server's answer to its set read given as the
// application gets it (the answer 0x15 with the set). In mode 0 a stored
// number is then handed over at once; without one the number query opens,
// which query_deleg_driver.h answers. Each runs in the UI task.
#pragma once

#include <string>

#include "scnum_app.h"

namespace scnum_driver {

// The application that lives (null when none).
scnumApplication* Open();
// Answers its set read with the set it asked for holding the centre
// number `centre` (none when empty); false when none waits for its set.
bool SetRead(const std::u16string& centre);
// Leaves its number query as the query panel does: kQueryBack (back) or
// kQueryLeft (the end key); false when no query is editing. For tests
// that cannot include the query delegate's header beside another's.
constexpr OocWord kQueryBack = 1, kQueryLeft = 2;
bool LeaveQuery(OocWord reason);

}  // namespace scnum_driver
