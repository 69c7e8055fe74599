// IrLMP connection control: the station machine, which follows the IrLAP
// link and routes the received LM-PDUs by destination LSAP, and the three
// LSAP machines (the service LSAPs 2 to 9, the IAS server on LSAP 0 and the
// phone's IAS client on LSAP 1).
//
// A machine takes its next state before it runs the action of a transition:
// an action may call back into the same machine (TinyTP and the echo
// service accept an incoming connection at once), and that event must find
// the machine where the transition leads.
#include <cstring>

#include "irda_ftd.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irzn.h"
#include "SimTrace.h"
#include "irda_ias.h"
#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "os.h"
#include "tinytp.h"

irlmp_machines irlmp_state{};

namespace {

constexpr std::uint8_t kIasGetValueByClass = 4;
constexpr std::uint8_t kRefusedLinkMode = 9;  // disconnect reason while discovering or connecting
constexpr std::uint8_t kRefusedConnected = 5;

void to_manager(std::uint32_t value) { os_msg_send_no_wait(IRDA_MGR_TASK, value); }
void to_irda_task(std::uint32_t value) { os_msg_send_no_wait(IRDA_TASK, value); }

void drop_trace(const char* what, unsigned value) {
    SimTraceWriteFoldedf("irlmp_drop", "IrLMP: %s (%u), dropped", what, value);
}

const std::uint8_t* rx_info() { return irlap_rx.info; }
std::uint16_t rx_length() { return irlap_rx.info != nullptr ? irlap_rx.info_length : 0; }
std::uint8_t rx_dest() { return irlap_rx.info[0] & 0x7F; }

// The user data of a received connect or confirm after its 4-byte LM header.
const std::uint8_t* rx_user_data(std::uint16_t* length) {
    const std::uint16_t n = rx_length();
    if (n < 5) {
        *length = 0;
        return nullptr;
    }
    *length = static_cast<std::uint16_t>(n - 4);
    return rx_info() + 4;
}

tinytp_capacity link_capacity() {
    const int value = static_cast<int>(irlap_neg.p.data_size) * 64 - 2;
    return tinytp_capacity{static_cast<std::uint16_t>(value > 0 ? value : 0)};
}

// The whole link goes down: the peer asked for what the phone does not serve.
void link_down_requested() {
    irlmp_state.station = IRLMP_ST_DISCONNECTED;
    irlmp_lsap_broadcast(IRLMP_LINK_DOWN);
    to_manager(IRDA_MGR_LINK_DISCONNECTED);
    to_irda_task(IRDA_EV_DISCONNECT);
}

// The end of a service connection, to whom the LSAP belongs.
void service_end_report(std::uint8_t lsap) {
    if (lsap == 3)
        ircomm_disconnect_indication();
    else if (lsap < 6 || lsap > 8)
        tinytp_disconnect_indication(nullptr, 0);
}

void refuse(std::uint8_t reason, unsigned pair) {
    irlmp_pending.reason = reason;
    irlmp_control_pdu_send(IRLMP_CTRL_DISCONNECT, pair);
}

// Routing of a data indication on the connected link.
void station_data_indication() {
    const std::uint16_t length = rx_length();
    const std::uint8_t cls = irlmp_pdu_classify(rx_info(), length);
    if (cls == 0) {
        drop_trace("LM-PDU shorter than its header", length);
        return;
    }
    const std::uint8_t dest = rx_dest();
    if (cls == IRLMP_PDU_CONNECT && irlap_vars.link_mode == 1) {
        if (dest == IRLMP_LSAP_IAS) {
            irlmp_ias_server_event(IRLMP_DATA_IND);
        } else {
            // Refused on the pair the request was recorded in: the refusal
            // pair while a service connection runs, else the service pair.
            refuse(kRefusedLinkMode,
                   irlmp_state.service == 5 ? IRLMP_PAIR_REFUSAL : IRLMP_PAIR_SERVICE);
        }
        return;
    }
    if (cls == IRLMP_PDU_ACCESS || cls == IRLMP_PDU_ACCESS_CONFIRM) {
        link_down_requested();
        return;
    }
    switch (dest) {
        case 0:
            irlmp_ias_server_event(IRLMP_DATA_IND);
            break;
        case 1:
            irlmp_ias_client_event(IRLMP_DATA_IND);
            break;
        case 2: case 3: case 4: case 5: case 7: case 8: case 9:
            irlmp_service_lsap_event(IRLMP_DATA_IND);
            break;
        default:
            link_down_requested();
            break;
    }
}

}  // namespace

std::uint8_t irlmp_pdu_classify(const std::uint8_t* info) {
    if ((info[0] & 0x80) == 0) return IRLMP_PDU_DATA;
    switch (info[2]) {
        case 0x01: {
            const irlmp_lsap_pair pair{info[1], static_cast<std::uint8_t>(info[0] & 0x7F)};
            if (irlmp_state.service == 5)
                irlmp_pairs[IRLMP_PAIR_REFUSAL] = pair;
            else if (pair.own == IRLMP_LSAP_IAS)
                irlmp_pairs[IRLMP_PAIR_IAS] = pair;
            else
                irlmp_pairs[IRLMP_PAIR_SERVICE] = pair;
            return IRLMP_PDU_CONNECT;
        }
        case 0x02:
            return IRLMP_PDU_DISCONNECT;
        case 0x03:
            return IRLMP_PDU_ACCESS;
        case 0x81:
            return IRLMP_PDU_CONNECT_CONFIRM;
        case 0x83:
            return IRLMP_PDU_ACCESS_CONFIRM;
        default:
            return IRLMP_PDU_CONTROL;
    }
}

std::uint8_t irlmp_pdu_classify(const std::uint8_t* info, std::uint16_t length) {
    if (info == nullptr || length < 2) return 0;
    if ((info[0] & 0x80) != 0 && length < 3) return 0;
    return irlmp_pdu_classify(info);
}

void irlmp_lsap_broadcast(std::uint8_t event) {
    irlmp_service_lsap_event(event);
    irlmp_ias_server_event(event);
    irlmp_ias_client_event(event);
}

void irlmp_station_event(std::uint8_t event) {
    std::uint8_t& state = irlmp_state.station;
    switch (event) {
        case IRLMP_INIT:
            state = IRLMP_ST_UNINIT;
            break;
        case IRLMP_DISCONNECT_IND:
            state = IRLMP_ST_DISCONNECTED;
            irlmp_lsap_broadcast(IRLMP_LINK_DOWN);
            to_manager(IRDA_MGR_LINK_DISCONNECTED);
            irlap_discovery_log_clear();
            irlap_last_hints = 0;
            irlap_txq_flush();
            break;
        case IRLMP_DISCONNECT_LINK:
            state = IRLMP_ST_DISCONNECTED;
            to_irda_task(IRDA_EV_DISCONNECT);
            break;
        default:
            break;
    }
    switch (state) {
        case IRLMP_ST_UNINIT:
            state = IRLMP_ST_DISCONNECTED;
            irlmp_lsap_broadcast(IRLMP_INIT);
            break;
        case IRLMP_ST_DISCONNECTED:
            switch (event) {
                case IRLMP_DISCOVER:
                    state = IRLMP_ST_DISCOVERING;
                    to_irda_task(IRDA_EV_DISCOVER);
                    break;
                case IRLMP_CONNECT_LINK:
                    state = IRLMP_ST_CONNECTING;
                    to_irda_task(IRDA_EV_CONNECT);
                    break;
                case IRLMP_CONNECT_IND:
                    // Every incoming link connection is accepted; the peer
                    // chooses the services afterwards by LSAP.
                    state = IRLMP_ST_CONNECTED;
                    to_irda_task(IRDA_EV_ACCEPT);
                    irlmp_lsap_broadcast(IRLMP_LINK_UP_SECONDARY);
                    to_manager(IRDA_MGR_CONNECTED_SECONDARY);
                    break;
                case IRLMP_UI_IND: {
                    const std::uint8_t* info = rx_info();
                    const std::uint16_t n = rx_length();
                    if (n >= 2 && info[0] == IRLMP_LSAP_CONNECTIONLESS && info[1] == IRLMP_LSAP_CONNECTIONLESS)
                        irlmp_connectionless_receive(info + 2, static_cast<std::uint16_t>(n - 2));
                    break;
                }
                case IRLMP_LINK_TEST:
                    to_irda_task(IRDA_EV_LINK_TEST);
                    break;
                default:
                    break;
            }
            break;
        case IRLMP_ST_CONNECTING:
            if (event == IRLMP_CONNECT_CONFIRM) {
                state = IRLMP_ST_CONNECTED;
                irlmp_lsap_broadcast(IRLMP_LINK_UP_PRIMARY);
                to_manager(IRDA_MGR_CONNECTED_PRIMARY);
            }
            break;
        case IRLMP_ST_DISCOVERING:
            if (event == IRLMP_DISCOVERY_CONFIRM) {
                if (irlap_discovery_log_check()) {
                    state = IRLMP_ST_DISCONNECTED;
                    to_manager(IRDA_MGR_DISCOVERY_DONE);
                } else {
                    irlap_peer_address = 0xFFFFFFFF;
                    to_irda_task(IRDA_EV_DISCOVER);
                }
            }
            break;
        case IRLMP_ST_CONNECTED:
            if (event == IRLMP_DATA_IND) station_data_indication();
            break;
        default:
            break;
    }
}

namespace {

// What the three LSAP machines share: 255 and 131 set the state before the
// event is looked at; a data indication's PDU is classified (false: too
// short, dropped); state 0 takes any event to 1, state 1 waits for the link.
// True when the event is dealt with.
bool lsap_common(std::uint8_t& state, std::uint8_t event, bool data, std::uint8_t& cls) {
    if (event == IRLMP_INIT)
        state = 0;
    else if (event == IRLMP_LINK_DOWN)
        state = 1;
    if (data) {
        cls = irlmp_pdu_classify(rx_info(), rx_length());
        if (cls == 0) return true;
    }
    if (state == 0) {
        state = 1;
        return true;
    }
    if (state == 1) {
        if (event == IRLMP_LINK_UP_SECONDARY || event == IRLMP_LINK_UP_PRIMARY) state = 2;
        return true;
    }
    return false;
}

}  // namespace

void irlmp_service_lsap_event(std::uint8_t event) {
    std::uint8_t& state = irlmp_state.service;
    if (event == IRLMP_LINK_DOWN) {
        tinytp_disconnect_indication(nullptr, 0);
        ircomm_disconnect_indication();
    }
    const bool data = event == IRLMP_DATA_IND;
    std::uint8_t cls = 0;
    if (lsap_common(state, event, data, cls)) return;
    const std::uint8_t dest = data ? rx_dest() : 0;
    switch (state) {
        case 2:
            if (event == IRLMP_LSAP_CONNECT) {
                state = 3;
                irlmp_control_pdu_send(IRLMP_CTRL_CONNECT, IRLMP_PAIR_CLIENT);
            } else if (data && cls == IRLMP_PDU_CONNECT) {
                state = 4;
                const irlmp_lsap_pair pair = irlmp_pairs[IRLMP_PAIR_SERVICE];
                if (dest == 2 || dest == 4 || dest == 5 || dest == 7 || dest == 9) {
                    std::uint16_t n;
                    const std::uint8_t* user = rx_user_data(&n);
                    tinytp_capacity capacity = link_capacity();
                    tinytp_connect_indication(irlap_peer_address, pair.peer, pair.own, &capacity, user, n);
                } else if (dest == IRLMP_LSAP_ECHO) {
                    // The echo service accepts at once, without user data.
                    irlmp_lsap_connect_response(irlap_peer_address, pair.peer, pair.own, nullptr, 0);
                }
            }
            break;
        case 3:
            if (!data) break;
            if (cls == IRLMP_PDU_CONNECT_CONFIRM) {
                if (dest == 2 || dest == 4 || dest == 5 || dest == 7 || dest == 9) {
                    state = 5;
                    std::uint16_t n;
                    const std::uint8_t* user = rx_user_data(&n);
                    tinytp_capacity capacity = link_capacity();
                    tinytp_connect_confirm(&capacity, user, n);
                    if (dest == IRLMP_LSAP_LINK_MSG) to_manager(IRDA_MGR_LSAP5_CONFIRMED);
                } else if (dest == 3) {
                    state = 5;
                }
            } else {
                state = 2;
                to_manager(IRDA_MGR_LSAP_ENDED);
                service_end_report(dest);
            }
            break;
        case 4:
            if (event == IRLMP_LSAP_ACCEPT) {
                state = 5;
                irlmp_control_pdu_send(IRLMP_CTRL_CONFIRM, IRLMP_PAIR_SERVICE);
            }
            break;
        case 5:
            if (event == IRLMP_LSAP_DISCONNECT) {
                state = 2;
                irlmp_control_pdu_send(IRLMP_CTRL_DISCONNECT,
                                       irlap_vars.link_mode == 1 ? IRLMP_PAIR_CLIENT : IRLMP_PAIR_SERVICE);
            } else if (data) {
                const std::uint16_t n = rx_length();
                if (cls == IRLMP_PDU_DATA && dest == IRLMP_LSAP_ECHO) {
                    if (n > 2 && rx_info()[2] != 0)
                        irlmp_data_request(rx_info() + 2, static_cast<std::uint16_t>(n - 2));
                } else if (cls == IRLMP_PDU_CONNECT) {
                    refuse(kRefusedConnected, IRLMP_PAIR_REFUSAL);
                } else if (cls == IRLMP_PDU_DATA) {
                    tinytp_data_indication(rx_info() + 2, static_cast<std::uint16_t>(n - 2));
                } else {
                    state = 2;
                    to_manager(IRDA_MGR_LSAP_ENDED);
                    service_end_report(dest);
                }
            }
            break;
        default:
            break;
    }
}

void irlmp_ias_server_event(std::uint8_t event) {
    std::uint8_t& state = irlmp_state.ias_server;
    const bool data = event == IRLMP_DATA_IND;
    std::uint8_t cls = 0;
    if (lsap_common(state, event, data, cls)) return;
    switch (state) {
        case 2:
            if (data && cls == IRLMP_PDU_CONNECT) {
                state = 5;
                irlmp_control_pdu_send(IRLMP_CTRL_CONFIRM, IRLMP_PAIR_IAS);
            }
            break;
        case 5:
            if (!data) break;
            if (cls == IRLMP_PDU_CONNECT) {
                state = 1;
                irlap_frame_build(IRLAP_RD_RSP);
            } else if (cls == IRLMP_PDU_DATA) {
                const std::uint16_t n = rx_length();
                if (n < 3) {
                    drop_trace("IAS request without an opcode", n);
                } else if ((rx_info()[2] & 0x3F) == kIasGetValueByClass) {
                    const std::uint8_t code = irda_ias_lookup(rx_info() + 3, static_cast<std::uint16_t>(n - 3));
                    if (code == IAS_QUERY_MALFORMED)
                        drop_trace("IAS query whose names run past the frame", n);
                    else
                        irda_ias_answer(code);
                }
            } else {
                state = 2;
            }
            break;
        default:
            break;
    }
}

void irlmp_ias_client_event(std::uint8_t event) {
    std::uint8_t& state = irlmp_state.ias_client;
    const bool data = event == IRLMP_DATA_IND;
    std::uint8_t cls = 0;
    if (lsap_common(state, event, data, cls)) return;
    switch (state) {
        case 2:
            if (event == IRLMP_LSAP_CONNECT) {
                state = 3;
                irlmp_control_pdu_send(IRLMP_CTRL_CONNECT, IRLMP_PAIR_CLIENT);
            }
            break;
        case 3:
            if (data && cls == IRLMP_PDU_CONNECT_CONFIRM) {
                state = 5;
                to_manager(IRDA_MGR_IAS_CONNECTED);
            } else if (event != IRLMP_INIT && event != IRLMP_LINK_DOWN) {
                state = 2;
                tinytp_disconnect_indication(nullptr, 0);
                to_manager(IRDA_MGR_LSAP_ENDED);
            }
            break;
        case 5:
            if (event == IRLMP_LSAP_DISCONNECT) {
                state = 2;
                irlmp_control_pdu_send(IRLMP_CTRL_DISCONNECT, IRLMP_PAIR_CLIENT);
            } else if (data && cls == IRLMP_PDU_DATA) {
                const std::uint16_t n = rx_length();
                const std::uint8_t* info = rx_info();
                if (n > 3 && (info[2] & ~0x40) == 0x84 &&
                    ias_answer_parse(info + 3, static_cast<std::uint16_t>(n - 3)) == 0)
                    to_manager(IRDA_MGR_IAS_VALUE);
                else
                    to_manager(IRDA_MGR_IAS_NO_VALUE);
            } else if (data) {
                state = 2;
                tinytp_disconnect_indication(nullptr, 0);
                to_manager(IRDA_MGR_LSAP_ENDED);
            }
            break;
        default:
            break;
    }
}
