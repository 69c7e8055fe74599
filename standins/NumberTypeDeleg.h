// Stand-in for the number-type delegate of the contacts applications
// (nbrtypeApplication_create): at most one lives; 0x9A20 with its 234-byte
// record is recorded and answered to the requester with 0x9A21 (kind) as a
// test sets it (1 by default), after which the delegate is gone. A request
// by address (0x9A20 with the request and its byte size as the second
// argument; the request stays the caller's) is recorded with that many
// bytes and answered 0x9A21 with a result record (read while the answer
// runs) whose second byte is the outcome a test sets (2, added, by
// default). Deleted by the issue that builds the delegate.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

void* nbrtypeApplication_create(void* requester);

// ---- Test view (any thread) ----
void number_type_standin_answer(OocWord kind);
constexpr std::uint8_t NBRTYPE_OUTCOME_ADDED = 2;
void number_type_standin_outcome(std::uint8_t outcome);
std::vector<std::vector<std::uint8_t>> number_type_standin_records();
void number_type_standin_reset();
