#include "gsm_call_dtmf.h"

#include "call_dtmf.h"

void* gsm_call_dtmf_create(void* call_server) { return call_dtmf_create(call_server); }

void gsm_call_dtmf_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                           std::uint16_t key, std::uint8_t call_id, std::uint8_t call_mode, std::uint8_t audio_ready) {
    const CallDtmfActiveCall active{call_id, call_mode, audio_ready};
    const bool handled = call_dtmf_request(key, server, requester, payload, length, call_id ? &active : nullptr);
    if ((!handled || !call_dtmf_keeps_requester(key)) && requester) ooc_send0(requester, CL_RELEASE);
}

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
    if (CallDtmfSender* dtmf = call_dtmf_sender()) ooc_send(dtmf, CL_DEACTIVATE, 0, 0, 0);
}
