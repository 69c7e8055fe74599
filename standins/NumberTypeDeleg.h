// Stand-in for the number-type delegate of the contacts applications
// (nbrtypeApplication_create): at most one lives; 0x9A20 with its 234-byte
// record is recorded and answered to the requester with 0x9A21 (kind) as a
// test sets it (1 by default), after which the delegate is gone. Deleted by
// the issue that builds the delegate.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

void* nbrtypeApplication_create(void* requester);

// ---- Test view (any thread) ----
void number_type_standin_answer(OocWord kind);
std::vector<std::vector<std::uint8_t>> number_type_standin_records();
void number_type_standin_reset();
