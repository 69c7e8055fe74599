// The short-message receive path of the WDP core: user data headers, the
// "//SCKL" and "//SCK" text headers, WCMP and reassembly. The input is one
// handle (port, options, receive state) and a run of received messages
// (0x08 payloads), each a flag byte, a length byte and its bytes: as they
// are (flag bit 0), or the first octet, data coding, character count and
// user data of a message from one of two numbers (flag bit 1) put into the
// SMS server's form. Segments stored for reassembly are freed when the run
// ends, and every message the core sends is read back and freed.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "plain_heap.h"
#include "wdp_core.h"
#include "wdp_messages.h"
#include "wdp_sms.h"

namespace {

WdpHandle g_handle;

}  // namespace

WdpHandle* wdp_handle_find(std::uint8_t id) { return id == g_handle.id ? &g_handle : nullptr; }
WdpHandle* wdp_handle_for_port(std::uint16_t port) { return port == g_handle.localPort ? &g_handle : nullptr; }

void wdp_to_client(void*, std::uint8_t* m) {
    if (!m) return;
    if (m[1] == WDP_UNITDATA_IND) {
        WDP_UnitdataRecord r;
        if (wdp_unitdata_ind_unpack(m, kmf_payload_available(m), &r) && r.data) os_block_dealloc(r.data);
    }
    fuzz_message_free(m);
}

bool wdp_to_sms_server(std::uint8_t* m) {
    if (!m) return false;
    const std::uint8_t* data;
    std::size_t length;
    if (m[1] == SMS_DELIVERY_REPORT) sms_delivery_report_user_data(m, kmf_payload_available(m), &data, &length);
    fuzz_message_free(m);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    std::memset(static_cast<void*>(&g_handle), 0, sizeof g_handle);
    g_handle.id = 1;
    g_handle.localPort = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    g_handle.options = data[2];
    g_handle.receiveState = data[3] & 3;
    g_handle.inlineIndication = data[4] & 1;
    g_handle.bearer = 1;
    g_handle.remotePort = 9200;
    const std::uint8_t remote[] = {12, 0x91, 0x53, 0x48, 0x10, 0x32, 0x54, 0x76};
    std::memcpy(g_handle.remote, remote, sizeof remote);
    wdp_recv_init();
    for (std::size_t at = 5; at + 2 <= size;) {
        const std::uint8_t flags = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + n;
        std::uint8_t* m = nullptr;
        std::size_t length = n;
        if (flags & 1) {
            m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));  // exactly the received bytes
            if (n) std::memcpy(m, bytes, n);
        } else if (n >= 3) {
            WdpShortMessage sms{};
            sms.firstOctet = bytes[0];
            sms.dcs = bytes[1];
            sms.characters = bytes[2];
            sms.octets = static_cast<std::uint8_t>(std::min<std::size_t>(n - 3, SMS_SB_USER_DATA_MAX));
            std::memcpy(sms.userData, bytes + 3, sms.octets);
            const std::uint8_t other[] = {4, 0x81, 0x21, 0x43};
            const std::uint8_t* party = flags & 2 ? other : remote;
            sms.party.length = flags & 2 ? sizeof other : sizeof remote;
            std::memcpy(sms.party.bytes, party, sms.party.length);
            m = sms_received_pack(0, sms);
            length = m ? kmf_payload_available(m) : 0;
        }
        if (!m) continue;
        wdp_sms_received(m, static_cast<std::uint32_t>(length));
        fuzz_message_free(m);
    }
    wdp_recv_done();
    return 0;
}
