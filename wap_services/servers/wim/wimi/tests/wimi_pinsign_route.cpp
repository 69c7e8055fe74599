#include "wimi_pinsign_route.h"

#include "wimi_wm_pin.h"
#include "wimi_wm_sign.h"

namespace wps {

bool route(WimiSlContext* c, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw,
           std::uint8_t& action) {
    const std::uint8_t op = c->operation;
    const auto failed = static_cast<std::uint8_t>(op + WIMI_SL_ACT_FAILED);
    std::uint8_t act = WIMI_SL_ACT_NONE;
    switch (c->phase) {
        case WIMI_SL_PHASE_SELECT:
            if (c->step != WIMI_SL_STEP_PIN) return false;
            act = wimi_sl_select_answer(c, data, length, sw);
            if (act == WIMI_SL_ACT_SELECTED) {
                act = wimi_sl_pin_command_send(c) == 0 ? WIMI_SL_ACT_WAIT : failed;
                if (act == failed) c->result = WIMI_SL_RES_UNEXPECTED;
            } else if (act == WIMI_SL_ACT_SELECT_FAILED) {
                act = failed;
            }
            break;
        case WIMI_SL_PHASE_PIN:
            act = wimi_sl_pin_answer(c, sw);
            wimi_sl_pin_answered(c, act);
            break;
        case WIMI_SL_PHASE_SE_RESTORE: act = wimi_sl_se_restore_answer(c, sw); break;
        case WIMI_SL_PHASE_SIGN_1:
        case WIMI_SL_PHASE_SIGN_2: act = wimi_sl_sign_answer(c, data, length, sw); break;
        default: return false;
    }
    if (act != WIMI_SL_ACT_WAIT) wimi_sl_op_end(c);
    action = act;
    return true;
}

}  // namespace wps
