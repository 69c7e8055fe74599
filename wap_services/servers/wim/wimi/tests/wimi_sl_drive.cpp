#include "wimi_sl_drive.h"

namespace wsd {

namespace {

Route g_route = nullptr;

bool OwnOperation(std::uint8_t op) {
    return op == WIMI_SL_OP_SELECT || op == WIMI_SL_OP_READ || op == WIMI_SL_OP_WRITE;
}

}  // namespace

std::uint8_t answer(WimiSlContext* c, std::uint8_t error, const std::uint8_t* response, std::uint16_t length) {
    if (!c || c->operation == WIMI_SL_OP_NONE) return WIMI_SL_ACT_NONE;
    const std::uint8_t op = c->operation;
    if (error != 0 || length < 2 || !response) {
        c->result = error > 12 || error == 0 ? WIMI_SL_RES_UNEXPECTED : error;
        wimi_sl_op_end(c);
        return static_cast<std::uint8_t>(op + WIMI_SL_ACT_FAILED);
    }
    const std::uint16_t sw = static_cast<std::uint16_t>(response[length - 2] << 8 | response[length - 1]);
    const std::uint16_t n = static_cast<std::uint16_t>(length - 2);
    std::uint8_t act = WIMI_SL_ACT_NONE;
    if (g_route && g_route(c, response, n, sw, act)) return act;
    switch (c->phase) {
        case WIMI_SL_PHASE_CHANNEL_OPEN: act = wimi_sl_channel_open_answer(c, response, n, sw); break;
        case WIMI_SL_PHASE_APP_SELECT: act = wimi_sl_app_select_answer(c, sw); break;
        case WIMI_SL_PHASE_SELECT: act = wimi_sl_select_answer(c, response, n, sw); break;
        case WIMI_SL_PHASE_READ: act = wimi_sl_read_answer(c, response, n, sw); break;
        case WIMI_SL_PHASE_UPDATE: act = wimi_sl_update_answer(c, response, n, sw); break;
        default: return WIMI_SL_ACT_NONE;
    }
    if (act == WIMI_SL_ACT_WAIT || act == WIMI_SL_ACT_NONE) return act;
    if (OwnOperation(op) || act == op + WIMI_SL_ACT_FAILED) wimi_sl_op_end(c);
    return act;
}

void route_set(Route route) { g_route = route; }

}  // namespace wsd
