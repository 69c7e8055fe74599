// A stand-in for PersistentMemoryClass for the special memories' tests while
// the real persistent memory is not linked: the few events those memories
// leave to their base or call on it, answered as the persistent memory
// answers them, on the memory's physical memory and free-location manager.
// With the real base linked this file is not built and the tests run on it.
#pragma once

#include <cstdint>

namespace pb_permem_double {

// Calls the double has answered, by event (for diagnostics only).
struct Calls {
    unsigned init = 0;
    unsigned erase_record = 0;
    unsigned write_field = 0;
    unsigned resort_all = 0;
};
Calls& calls();

}  // namespace pb_permem_double
