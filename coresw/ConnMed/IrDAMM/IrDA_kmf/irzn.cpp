// Link messages over IrDA: the byte stream of link messages on the TinyTP
// connection of own LSAP 5. Outgoing messages are cut into SDUs of the
// connection's size; incoming ones are rebuilt from the SDUs, each
// message's big-endian length field checked before anything is written.
#include "irzn.h"

#include <cstring>

#include "SimTrace.h"
#include "irda_link_edges.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "zn.h"

irzn_state irzn{0, 0xFF, nullptr, 0, 0, {}, 0, nullptr, 0, 0};

namespace {

constexpr std::uint8_t kHeader = 6;  // link header up to and with the length field
// Length field values a message on the stream may carry: room for the two
// object bytes and the payload's transaction and message ids, and a total
// (length + 6) that a 16-bit size can hold.
constexpr std::uint16_t kLengthMin = 6;
constexpr std::uint16_t kLengthMax = 0xFFFF - kHeader;
constexpr std::uint8_t kLinkUser = 8;  // the manager's user number of this service

void rx_clear() {
    irzn.rx_header_count = 0;
    irzn.rx = nullptr;
    irzn.rx_total = 0;
    irzn.rx_count = 0;
}

void rx_drop() {
    if (irzn.rx != nullptr) os_block_dealloc(irzn.rx);
    rx_clear();
}

// The rebuilt message is whole: to the link layer, unless it claims to come
// from this phone.
void rx_deliver() {
    std::uint8_t* m = irzn.rx;
    rx_clear();
    zn_length_set(m, static_cast<std::uint16_t>(m[4] << 8 | m[5]));
    if ((zn_sdev(m) & 0xFC) == ZN_DEV_OWN) {
        SimTraceWritef("irzn: message from the PC with this phone's own sender device 0x%02X dropped", zn_sdev(m));
        os_block_dealloc(m);
        return;
    }
    irzn.peer_device = zn_sdev(m);
    if (irda_edges.checked_send(m) != 0) os_block_dealloc(m);
}

bool is_request(const std::uint8_t* m, std::uint8_t code) {
    if (m == nullptr || zn_length(m) < 6) return false;
    return zn_media(m) == ZN_MEDIA_CONTROL_BYTE && zn_resource(m) == ZN_MEDIA_CONTROL && m[9] == IRDA_MC_COMMAND &&
           m[10] == 20 && m[11] == code;
}

}  // namespace

void irzn_connected(std::uint16_t segment) {
    irda_trace_u16(IRZN_TRACE_CONNECTED, segment);
    irzn.segment = segment;
    irda_mm_active_set();
    irda_edges.post(IRDA_MGR_TASK, IRDA_MGR_ZOLARI_IN);
}

void irzn_connect_confirmed(std::uint16_t segment) {
    irda_trace_u16(IRZN_TRACE_CONFIRMED, segment);
    irzn.segment = segment;
    irda_mm_pending_forward();
}

std::uint8_t irzn_send(std::uint8_t* message) {
    if (message == nullptr) return 0;
    if (irzn.tx != nullptr) {
        SimTraceWrite("irzn: a link message for the PC while one is being sent: refused");
        irda_edges.device_unreachable(message);
        return 0;
    }
    const std::uint32_t total = zn_size(message);
    if (total > 0xFFFF) return 0;
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(total));
    if (copy == nullptr) {
        SimTraceWrite("irzn: no memory for a link message to the PC");
        return 0;
    }
    std::memcpy(copy, message, total);
    const std::uint16_t length = zn_length(message);
    copy[4] = static_cast<std::uint8_t>(length >> 8);
    copy[5] = static_cast<std::uint8_t>(length);
    os_block_dealloc(message);
    irzn.tx = copy;
    irzn.tx_total = static_cast<std::uint16_t>(total);
    irzn.tx_sent = 0;
    irda_edges.post(IRDA_TASK, IRDA_WORK_LINK_MSG);
    return 1;
}

void irzn_send_segments() {
    irda_trace(IRZN_TRACE_SEND_SEGMENTS);
    while (irzn.tx != nullptr) {
        const std::uint16_t left = static_cast<std::uint16_t>(irzn.tx_total - irzn.tx_sent);
        const std::uint16_t piece = left < irzn.segment ? left : irzn.segment;
        if (piece == 0) return;  // no connection size yet
        if (irda_edges.data_ready(kLinkUser) != 0) return;
        if (irda_edges.ttp_send(irzn.tx + irzn.tx_sent, piece) != 0) return;  // again on credit
        irzn.tx_sent = static_cast<std::uint16_t>(irzn.tx_sent + piece);
        if (irzn.tx_sent >= irzn.tx_total) {
            os_block_dealloc(irzn.tx);
            irzn.tx = nullptr;
            irzn.tx_total = irzn.tx_sent = 0;
        }
    }
}

void irzn_rx(const std::uint8_t* data, std::uint16_t length) {
    irda_trace_data(IRZN_TRACE_RX, data, data == nullptr ? 0 : length);
    if (data == nullptr) return;
    std::uint16_t at = 0;
    if (irzn.rx == nullptr) {
        while (irzn.rx_header_count < kHeader && at < length) irzn.rx_header[irzn.rx_header_count++] = data[at++];
        if (irzn.rx_header_count < kHeader) return;
        const std::uint16_t field = static_cast<std::uint16_t>(irzn.rx_header[4] << 8 | irzn.rx_header[5]);
        if (field < kLengthMin || field > kLengthMax) {
            SimTraceWritef("irzn: link message from the PC with length %u dropped", field);
            rx_drop();
            return;  // the rest of this SDU is not used: the next starts a message
        }
        irzn.rx_total = static_cast<std::uint16_t>(field + kHeader);
        irzn.rx = static_cast<std::uint8_t*>(os_block_alloc(irzn.rx_total));
        if (irzn.rx == nullptr) {
            SimTraceWrite("irzn: no memory for a link message from the PC");
            rx_drop();
            return;
        }
        std::memcpy(irzn.rx, irzn.rx_header, kHeader);
        irzn.rx_count = kHeader;
    }
    const std::uint16_t room = static_cast<std::uint16_t>(irzn.rx_total - irzn.rx_count);
    const std::uint16_t have = static_cast<std::uint16_t>(length - at);
    const std::uint16_t n = have < room ? have : room;
    std::memcpy(irzn.rx + irzn.rx_count, data + at, n);
    irzn.rx_count = static_cast<std::uint16_t>(irzn.rx_count + n);
    if (irzn.rx_count == irzn.rx_total) rx_deliver();
}

void irzn_reset() {
    irda_trace(IRZN_TRACE_RESET);
    if (irzn.peer_device != 0xFF) irda_mm_device_release(irzn.peer_device);
    if (irzn.tx != nullptr) os_block_dealloc(irzn.tx);
    irzn.tx = nullptr;
    irzn.tx_total = irzn.tx_sent = 0;
    rx_drop();
    irzn.peer_device = 0xFF;
    irda_mm_slots_empty();
}

// TinyTP's reset: the PC is forgotten. A message still being sent or
// rebuilt is this service's own copy, handed to nobody: it goes with it.
void irzn_forget() {
    irda_trace(IRZN_TRACE_FORGET);
    irzn.peer_device = 0xFF;
    if (irzn.tx != nullptr) os_block_dealloc(irzn.tx);
    irzn.tx = nullptr;
    irzn.tx_total = irzn.tx_sent = 0;
    rx_drop();
}

std::uint8_t irzn_peer_device() { return irzn.peer_device; }

std::uint8_t irzn_is_request_c8(const std::uint8_t* message) { return is_request(message, 0xC8) ? 1 : 0; }
std::uint8_t irzn_is_request_c9(const std::uint8_t* message) { return is_request(message, 0xC9) ? 1 : 0; }
std::uint8_t irzn_is_request_ca(const std::uint8_t* message) { return is_request(message, 0xCA) ? 1 : 0; }
std::uint8_t irzn_is_request_cb(const std::uint8_t* message) { return is_request(message, 0xCB) ? 1 : 0; }
std::uint8_t irzn_is_request_cc(const std::uint8_t* message) { return is_request(message, 0xCC) ? 1 : 0; }
std::uint8_t irzn_is_request_cd(const std::uint8_t* message) { return is_request(message, 0xCD) ? 1 : 0; }
std::uint8_t irzn_is_request_ce(const std::uint8_t* message) { return is_request(message, 0xCE) ? 1 : 0; }
