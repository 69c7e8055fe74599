// The PIN and signing layer's entries of the card-access dispatcher.
#include "wimi_wm_disp.h"
#include "wimi_wm_pin.h"
#include "wimi_wm_sign.h"

namespace {

std::uint8_t Verify(WimiSlContext* context, std::uint8_t index, WimiSlBuffer* value) {
    return wimi_sl_pin_verify(context, index, value);
}

const WimiSlPinSign kEntries = {Verify, wimi_sl_pin_command_send, wimi_sl_pin_answer, wimi_sl_sign_set_key,
                                wimi_sl_sign_answer};

}  // namespace

const WimiSlPinSign* wimi_sl_pinsign_entries() { return &kEntries; }
