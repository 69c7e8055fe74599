/*
 * Claims a card answer only in the PIN, restore and signing phases, installs the entry table, then
 * dispatches; in other phases it returns false and leaves the action untouched.
 */
#include "wimi_pinsign_route.h"

#include "wimi_wm_disp.h"
#include "wimi_wm_pin.h"

namespace wps {

bool route(WimiSlContext* c, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw,
           std::uint8_t& action) {
    switch (c->phase) {
        case WIMI_SL_PHASE_SELECT:
            // The phase alone doesn't settle a SELECT; the step must match too.
            if (c->step != WIMI_SL_STEP_PIN) return false;
            break;
        case WIMI_SL_PHASE_PIN:
        case WIMI_SL_PHASE_SE_RESTORE:
        case WIMI_SL_PHASE_SIGN_1:
        case WIMI_SL_PHASE_SIGN_2: break;
        default: return false;
    }
    wimi_sl_pinsign_set(wimi_sl_pinsign_entries());
    action = wimi_sl_response(c, 0, data, length, sw);
    return true;
}

}  // namespace wps
