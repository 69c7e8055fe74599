// Stand-in for the contacts' speed-dial memory application
// (spdmemApplication; the contacts applications that store numbers come
// later): a caller creates it for itself (spdmemApplication_create(0,
// owner)) and starts it with 0x9A60 and a 48-byte record {4, the key's
// digit, ...} (the caller's, kept while it lives); it answers 0x9A61 with
// the value a test sets (1: a number was stored) and is freed by 0x8460.
// A stored number goes into the phonebook stand-in's speed-dial location of
// the key, so that reading the location again finds it. Unless a test
// scripts otherwise it answers 0 (nothing stored) at once, so that the
// phone's speed dialling goes on; nothing is answered while a test holds
// the answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t SPDMEM_STANDIN_START = 0x9A60;
constexpr std::uint16_t SPDMEM_STANDIN_ANSWER = 0x9A61;
constexpr std::uint16_t SPDMEM_STANDIN_END = 0x8460;
constexpr OocWord SPDMEM_STANDIN_STORED = 1;

void* spdmemApplication_create(OocWord unused, void* owner);

// With `hold`, a started application waits for spdmem_standin_answer;
// without, it answers `value` at once. A value of SPDMEM_STANDIN_STORED
// with a `number` stores it (and `name`) in the key's speed-dial location
// (number id 1, `type`) before the answer. Default: no hold, value 0.
void spdmem_standin_script(bool hold, OocWord value = SPDMEM_STANDIN_STORED, const std::u16string& number = u"",
                           const std::u16string& name = u"", std::uint8_t type = 0);
// Answers the waiting application as the script says, with `value`; false
// when none waits. The UI task's.
bool spdmem_standin_answer(OocWord value);

// The start records as they came: the kind byte and the digit.
struct SpdmemStarted {
    std::uint8_t kind;
    std::uint8_t digit;
};
std::vector<SpdmemStarted> spdmem_standin_started();
// Applications alive (created and not yet freed).
int spdmem_standin_alive();
void spdmem_standin_reset();
