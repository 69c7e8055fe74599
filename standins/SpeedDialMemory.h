// Stand-in for the contacts' speed-dial memory application
// (spdmemApplication; the contacts applications that store numbers come
// later): a caller creates it for itself (spdmemApplication_create(0,
// owner)) and starts it with 0x9A60 and a 48-byte record {4, the key's
// digit, ...} (the caller's, kept while it lives); it answers 0x9A61 with
// the value a test sets (1: a number was stored) and is freed by 0x8460.
// A stored number is handed to the store hook a test sets (its phonebook
// keeps it in the key's speed-dial location, so that reading the location
// again finds it); without a hook it is not kept. Unless a test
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
// with a `number` stores it (and `name`, `type`) for the key through the
// store hook before the answer. Default: no hold, value 0.
void spdmem_standin_script(bool hold, OocWord value = SPDMEM_STANDIN_STORED, const std::u16string& number = u"",
                           const std::u16string& name = u"", std::uint8_t type = 0);
// Where a stored number goes: called, in the answering task, with the key's
// digit and the scripted number, its type and name before the owner is
// answered. Default (and after spdmem_standin_reset): none.
using SpdmemStoreHook = void (*)(std::uint8_t digit, const std::u16string& number, std::uint8_t type,
                                 const std::u16string& name);
void spdmem_standin_store_hook(SpdmemStoreHook hook);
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
