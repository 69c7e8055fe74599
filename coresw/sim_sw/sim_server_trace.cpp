#include "sim_server_trace.h"

#include "kmf_msg.h"
#include "mon_trace.h"

namespace {

// Messages that carry PIN or PUK digits after byte 3.
bool CarriesCode(std::uint8_t id) { return id == 0x01 || id == 0x03 || id == 0x05 || id == 0x07; }

}  // namespace

void sim_srv_trace_message(SimSrvTraceKind kind, const std::uint8_t* payload) {
    if (!payload) return;
    const mon_trace_id_t id = kind == SIM_SRV_TRACE_SENT ? SIM_SRV_TRACE_SENT_ID : SIM_SRV_TRACE_RECEIVED_ID;
    const std::uint32_t n = kmf_payload_available(payload);
    if (mon_trace_data_enabled(id)) {
        std::uint32_t length = n < 255 ? n : 255;
        if (n > 1 && CarriesCode(payload[1]) && length > 4) length = 4;
        mon_trace_data_send(length, id, payload);
        return;
    }
    if (!mon_trace_enabled(id) || n < 2) return;
    std::uint32_t length = kind == SIM_SRV_TRACE_SENT ? 3 : 2;
    if (length > n - 1) length = n - 1;
    mon_trace_data_send(length, id, payload + 1);
}
