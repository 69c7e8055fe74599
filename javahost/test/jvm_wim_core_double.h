// A double of the WIM interface (wimi_wm.h) for the booted WIM test only:
// this phone's card reader refuses the card, so the card-signing check
// plays a card with a user's key through it. It defines every function of
// the interface in the boot program itself; the phone library (linked
// without symbolic binding) has its calls bound to these definitions by
// the dynamic linker, so the phone's real interface is not called here.
// Its start asks for the reader list as the interface does and, when the
// list comes back, is ready with the WIMs set (none: the start ends with
// no WIM, 5, as the interface's does on a refused card). The gated
// operations answer as the check sets: with a status at once, through the
// callback table inside the call, or held until the check completes them;
// without WIMs they answer no WIM (5) at once, as the interface does on
// the refused card.
// Everything runs in the WIM server's task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The state the gate reads (wimi_interface_state), set by the check.
void wim_core_double_state_set(std::uint8_t state);
// How the operations answer: `status` at once, or (1) held, or with
// `inside` through the callback table inside the call (then 0).
void wim_core_double_answer(std::uint8_t status, bool inside = false);
struct WimCoreDoubleAnswer {
    std::uint8_t status;
    bool inside;
};
WimCoreDoubleAnswer wim_core_double_answer_get();
// Answers the held operation through the callback table; false when none.
bool wim_core_double_complete(std::uint8_t status);
// The calls in order ("start", "pin_status 2", "sign_text 1 0 10 4", ...:
// the lengths of what they carried, never PIN bytes).
std::vector<std::string> wim_core_double_calls();
// The WIMs of the token list; PIN status answers' record (label and PIN
// identifier, none with `present` false); the signature signing answers
// carry.
void wim_core_double_wims(const std::vector<std::string>& labels);
void wim_core_double_pin_record(bool present, const std::string& label = {},
                                const std::vector<std::uint8_t>& reference = {});
void wim_core_double_signature(const std::vector<std::uint8_t>& bytes);
