// The WIM server's operation tables that have no work in this system: each
// operation answers a fixed status, clears its outputs or does nothing.
// The WIM interface core calls table A slots 1 and 7 and table B slot 7;
// the certificate store calls table E slot 10 when a save or delete is
// done. The other slots complete the tables.
#pragma once

#include <cstdint>

using WimUnsupportedFn = std::uintptr_t (*)(std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3,
                                            std::uintptr_t a4);

// Each slot takes up to four word arguments (outputs as pointers) and
// answers a word: a status, a boolean, a null object or 0.
struct WimUnsupportedTable {
    const WimUnsupportedFn* slots;
    std::uint8_t count;
};

extern const WimUnsupportedTable wim_unsupported_a;  // 8 slots
extern const WimUnsupportedTable wim_unsupported_b;  // 8 slots
extern const WimUnsupportedTable wim_unsupported_c;  // 8 slots
extern const WimUnsupportedTable wim_unsupported_d;  // 32 slots
extern const WimUnsupportedTable wim_unsupported_e;  // 11 slots

// The end-of-operation notice of the certificate store (table E slot 10).
void wim_unsupported_store_done();
// How often the notice was given (for tests).
unsigned wim_unsupported_store_done_count();
