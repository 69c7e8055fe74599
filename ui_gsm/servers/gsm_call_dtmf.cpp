/*
 * Passes the GSM call server's DTMF calls on to the sender with arguments and results unchanged.
 */
#include "gsm_call_dtmf.h"

#include "call_dtmf.h"

void* gsm_call_dtmf_create(void* call_server) { return call_dtmf_create(call_server); }

OocWord gsm_call_dtmf_report_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return call_dtmf_report_event(server, id, a1, a2, a3);
}
OocWord gsm_call_dtmf_report_status(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return call_dtmf_report_status(server, id, a1, a2, a3);
}
OocWord gsm_call_dtmf_network_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return call_dtmf_network_event(server, id, a1, a2, a3);
}

void gsm_call_dtmf_deactivate() {
    // Without a sender there is nothing to deactivate, so the call may come before one was
    // created.
    if (CallDtmfSender* dtmf = call_dtmf_sender()) ooc_send(dtmf, CL_DEACTIVATE, 0, 0, 0);
}
