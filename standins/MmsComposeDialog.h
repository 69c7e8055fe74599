// Stand-in for the MMS compose dialog of the MMS application (the real one
// comes with that application): a caller creates it for itself and starts
// it with 0x8940 and its request (mode 2: edit a prepared reply). It
// answers the caller once with 0x8941 and the code a test has set (3 by
// default: sent) and frees itself; the request is read at the start and
// kept for the test.
#pragma once

#include <cstdint>

#include "ooc.h"

class MmsMessage;

// The request of 0x8940 (the caller's, cleared before it is filled).
struct MmsComposeRequest {
    MmsMessage* message;  // the prepared message; the caller's
    std::uint32_t mode;   // 2: a prepared reply
    std::uint32_t reserved[4];
};

constexpr std::uint16_t MMS_COMPOSE_DELEG_START = 0x8940;
constexpr std::uint16_t MMS_COMPOSE_DELEG_ANSWER = 0x8941;
constexpr std::uint32_t MMS_COMPOSE_MODE_REPLY = 2;

void* mms_compose_delegApplication_create(OocWord unused, void* caller);

// The answer of the next dialogs (stays until changed or reset).
void mms_compose_deleg_script(OocWord answer);
int mms_compose_deleg_started();
// The request of the last start, as it was then.
MmsComposeRequest mms_compose_deleg_last();
int mms_compose_deleg_alive();
void mms_compose_deleg_reset();
