// Reception: a TPDU from the network (primitive 0xC80) is checked, routed to
// a receiver (sms_srv_ports.cpp) or stored with the SMS memory server
// (resource 0x14) in the inbox, announced to the subscribers of resource
// 0x02 and acknowledged to the network with a delivery report (0xC8D).
//
// Everything read from a TPDU, the service-centre address and a receiver's
// answer is read within its length; what does not hold its fields is
// refused (the TPDU with cause 96) or left out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

// One folded line of this part of the server in the simulation's log.
#define Trace(...) SimTraceWriteFoldedf("SMS server reception", __VA_ARGS__)

namespace {


constexpr std::size_t kSubBlockMax = 255;  // a sub-block's length byte
constexpr std::uint16_t kRoutedNotDelivered = 0xC8B;  // the receiver of a routed message is gone

// A sub-block under construction in a local buffer; too long: `overflow`.
struct Builder {
    std::uint8_t bytes[kSubBlockMax + 4];
    std::size_t used = 0;
    bool overflow = false;

    void Byte(std::uint8_t b) {
        if (used < kSubBlockMax) {
            bytes[used++] = b;
        } else {
            overflow = true;
        }
    }
    void Bytes(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) Byte(p[i]);
    }
    std::size_t Begin(std::uint8_t id) {
        const std::size_t at = used;
        Byte(id);
        Byte(0);
        return at;
    }
    // Pads the sub-block begun at `at` and sets its length byte.
    void End(std::size_t at) {
        while (!overflow && (used - at) % 4) Byte(0);
        if (!overflow) bytes[at + 1] = static_cast<std::uint8_t>(used - at);
    }
    // A new block with the bytes; null on overflow or without memory.
    std::uint8_t* Take() const {
        if (overflow) Trace("a message's sub-block would pass 255 bytes, not made");
        if (overflow || used == 0) return nullptr;
        auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(used)));
        if (b) std::memcpy(b, bytes, used);
        return b;
    }
};

// The address sub-block 0x82 of `form` with `n` address bytes.
void Address(Builder& w, std::uint8_t form, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t at = w.Begin(SMS_SB_ADDRESS);
    w.Byte(form);
    w.Byte(static_cast<std::uint8_t>(n));
    w.Bytes(bytes, n);
    w.End(at);
}

// The service-centre address bytes of the received message (count byte
// first, that count + 1 bytes; none when absent or longer than a 0x82
// holds, or when the block is shorter than its count says).
std::size_t CentreBytes(const SmsSrvRx* rx) {
    if (!rx->address) return 0;
    const std::size_t n = sms_sb_centre_address_bytes(rx->address[0]);
    std::size_t room = SMS_SB_ADDRESS_MAX;
    if (os_block_known(rx->address)) room = std::min<std::size_t>(room, os_block_requested_size(rx->address));
    if (n > room) {
        Trace("service-centre address of %zu bytes left out", n);
        return 0;
    }
    return n;
}

void CentreAddress(Builder& w, const SmsSrvRx* rx) {
    Address(w, SMS_ADDRESS_CENTRE, rx->address, CentreBytes(rx));
}

std::uint8_t Mti(const SmsSrvRx* rx) { return rx->length ? rx->tpdu[0] & 3 : SMS_SRV_RX_MTI_SUBMIT_REPORT; }

// The message's TP-DCS read from its TPDU (0 for a reserved type).
std::uint8_t MessageDcs(const SmsSrvRx* rx) {
    if (!rx->length) return 0;
    switch (Mti(rx)) {
        case SMS_SRV_RX_MTI_DELIVER: {
            SmsSrvRxDeliverFields f;
            return sms_srv_rx_deliver_fields(rx->length, rx->tpdu, &f) ? f.dcs : 0;
        }
        case SMS_SRV_RX_MTI_STATUS_REPORT:
            return sms_srv_report_dcs(rx->length, rx->tpdu);
        default:
            return 0;
    }
}

bool Deliver(const SmsSrvRx* rx, SmsSrvRxDeliverFields* f) {
    return rx->length && Mti(rx) == SMS_SRV_RX_MTI_DELIVER && sms_srv_rx_deliver_fields(rx->length, rx->tpdu, f);
}

// A fitting user data header of a DELIVER: its elements, calling `each`.
template <class F>
bool DeliverHeader(const SmsSrvRx* rx, const SmsSrvRxDeliverFields& f, F each) {
    if (!(rx->tpdu[0] & 0x40)) return false;
    const std::uint8_t* ud = rx->tpdu + f.ud;
    const std::size_t present = std::min(f.present, f.octets);
    if (!sms_srv_rx_udh_fits(f.dcs, f.udl, ud, present)) return false;
    sms_srv_rx_udh_elements(ud, present, each);
    return true;
}

bool VoiceMailOriginator(const SmsSrvRx* rx) { return rx->tpdu[1] == 4 && rx->tpdu[2] == 0xD0; }

}  // namespace

// ---- TPDU helpers ----

bool sms_srv_rx_octet_coding(std::uint8_t dcs) {
    return (dcs >= 0x04 && dcs <= 0x0B) || (dcs >= 0x14 && dcs <= 0x1B) || (dcs >= 0x20 && dcs <= 0x3F) ||
           (dcs >= 0xE0 && dcs <= 0xEF) || (dcs >= 0xF4 && dcs <= 0xF7) || dcs >= 0xFC;
}

std::size_t sms_srv_rx_ud_octets(std::uint8_t dcs, std::uint8_t udl) {
    return sms_srv_rx_octet_coding(dcs) ? udl : (udl * 7u + 7) / 8;
}

int sms_srv_rx_class(std::uint8_t dcs) {
    if ((dcs & 0xD3) >= 0x10 && (dcs & 0xD3) <= 0x13) return (dcs & 0xD3) - 0x10;
    if ((dcs & 0xF3) >= 0xF0 && (dcs & 0xF3) <= 0xF3) return (dcs & 0xF3) - 0xF0;
    return -1;
}

bool sms_srv_rx_deliver_fields(std::size_t length, const std::uint8_t* tpdu, SmsSrvRxDeliverFields* out) {
    *out = SmsSrvRxDeliverFields{};
    if (!tpdu || length < 2) return false;
    const std::size_t a = sms_sb_party_address_bytes(tpdu[1]);
    if (length < a + 11) return false;
    out->address = a;
    out->pid = tpdu[a + 1];
    out->dcs = tpdu[a + 2];
    out->udl = tpdu[a + 10];
    out->ud = a + 11;
    out->octets = sms_srv_rx_ud_octets(out->dcs, out->udl);
    out->present = length - out->ud;
    return true;
}

bool sms_srv_rx_report_fields(std::size_t length, const std::uint8_t* tpdu, SmsSrvRxReportFields* out) {
    *out = SmsSrvRxReportFields{};
    if (!tpdu || length < 3) return false;
    const std::size_t b = sms_sb_party_address_bytes(tpdu[2]);
    if (length < b + 17) return false;
    out->address = b;
    std::size_t at = b + 17;
    if (at >= length) return true;
    out->pi = at;
    out->indicators = tpdu[at];
    while (at < length) {
        ++out->pi_count;
        if (!(tpdu[at++] & 0x80)) break;
    }
    if (out->indicators & 0x01) {
        if (at >= length) return true;
        out->pid = at++;
    }
    if (out->indicators & 0x02) {
        if (at >= length) return true;
        out->dcs = at++;
    }
    if (out->indicators & 0x04) {
        if (at >= length) return true;
        out->udl = at++;
        out->ud = at;
    }
    return true;
}

bool sms_srv_rx_udh_fits(std::uint8_t dcs, std::uint8_t udl, const std::uint8_t* ud, std::size_t present) {
    if (present < 1) return false;
    const std::size_t udhl = ud[0];
    const bool fits = sms_srv_rx_octet_coding(dcs) ? udl >= udhl + 1 : udl * 7u >= (udhl + 1) * 8;
    return fits && udhl + 1 <= present;
}

// ---- Decoding ----

std::uint8_t sms_srv_report_dcs(std::size_t length, const std::uint8_t* tpdu) {
    SmsSrvRxReportFields r;
    if (!sms_srv_rx_report_fields(length, tpdu, &r) || !r.dcs) return 0;
    return tpdu[r.dcs];
}

std::uint8_t sms_srv_deliver_decode(SmsSrvRx* rx) {
    rx->dcs = 0;
    if (!rx->tpdu || rx->length == 0) {
        Trace("empty TPDU refused");
        return SMS_SRV_RX_RP_INVALID_MANDATORY;
    }
    switch (Mti(rx)) {
        case SMS_SRV_RX_MTI_DELIVER: {
            SmsSrvRxDeliverFields f;
            if (rx->length <= 12 || !sms_srv_rx_deliver_fields(rx->length, rx->tpdu, &f)) break;
            rx->dcs = f.dcs;
            const bool within = f.address <= SMS_SB_ADDRESS_MAX &&
                                f.udl <= (sms_srv_rx_octet_coding(f.dcs) ? 140 : 160);
            if (within && f.octets == f.present) return SMS_SRV_RX_RP_ACCEPTED;
            // Bytes beyond the user data are cut; the address and the user
            // data length are held to their limits either way, so that no
            // sub-block made of it passes what a TPDU can carry.
            if (within && f.octets < f.present) {
                rx->length = static_cast<std::uint8_t>(f.ud + f.octets);
                return SMS_SRV_RX_RP_ACCEPTED;
            }
            break;
        }
        case SMS_SRV_RX_MTI_STATUS_REPORT:
            if (rx->length <= 18 || rx->tpdu[2] >= 21) break;
            rx->dcs = sms_srv_report_dcs(rx->length, rx->tpdu);
            return SMS_SRV_RX_RP_ACCEPTED;
        case SMS_SRV_RX_MTI_RESERVED:
            if (rx->length == 1) break;
            if (rx->length > SMS_SRV_RX_RESERVED_MAX) rx->length = SMS_SRV_RX_RESERVED_MAX;
            return SMS_SRV_RX_RP_ACCEPTED;
        default:
            Trace("TPDU of type 01 refused");
            return SMS_SRV_RX_RP_TYPE_UNKNOWN;
    }
    Trace("TPDU of %u bytes, first octet 0x%02X, refused", rx->length, rx->tpdu[0]);
    return SMS_SRV_RX_RP_INVALID_MANDATORY;
}

bool sms_srv_store_needed(const SmsSrvRx* rx) {
    if (!rx->length) return false;
    const std::uint8_t mti = Mti(rx);
    if (mti == SMS_SRV_RX_MTI_STATUS_REPORT || mti == SMS_SRV_RX_MTI_RESERVED) return true;
    SmsSrvRxDeliverFields f;
    if (!Deliver(rx, &f)) return false;
    if (VoiceMailOriginator(rx)) {
        if (f.udl == 0) return false;
        if (f.udl == 1 && f.present >= 1 && (rx->tpdu[f.ud] & 0x7F) == 0x20) return false;
    }
    if ((f.dcs & 0xF0) == 0xC0) return false;
    if (sms_srv_rx_class(f.dcs) == 0) return false;
    bool store = true;
    DeliverHeader(rx, f, [&](std::uint8_t iei, const std::uint8_t* data, std::uint8_t n) {
        if (iei == 0x01 && n >= 1) store = (data[0] & 0x80) != 0;
    });
    return store;
}

bool sms_srv_waiting_indication(const SmsSrvRx* rx) {
    SmsSrvRxDeliverFields f;
    if (!Deliver(rx, &f)) return false;
    if (VoiceMailOriginator(rx) || f.pid == 0x5F) return true;
    const std::uint8_t group = f.dcs & 0xF0;
    if (group == 0xC0 || group == 0xD0 || group == 0xE0) return true;
    bool special = false;
    DeliverHeader(rx, f, [&](std::uint8_t iei, const std::uint8_t*, std::uint8_t) { special |= iei == 0x01; });
    return special;
}

// ---- Sub-blocks ----

std::uint8_t* sms_srv_deliver_subblock(const SmsSrvRx* rx) {
    SmsSrvRxDeliverFields f;
    if (!Deliver(rx, &f) || f.address > SMS_SB_ADDRESS_MAX) return nullptr;
    const std::uint8_t* t = rx->tpdu;
    const std::size_t a = f.address;
    Builder w;
    const std::size_t at = w.Begin(SMS_SB_DELIVER);
    w.Byte(t[0]);
    w.Byte(f.pid);
    w.Byte(f.dcs);
    w.Bytes(t + a + 3, 7);
    for (int i = 0; i < 3; ++i) w.Byte(0);
    w.Byte(f.udl ? 3 : 2);
    Address(w, SMS_ADDRESS_PARTY, t + 1, a);
    CentreAddress(w, rx);
    if (f.udl) {
        const std::size_t n = std::min(f.octets, f.present);
        const std::size_t ud = w.Begin(SMS_SB_USER_DATA);
        w.Byte(static_cast<std::uint8_t>(n));
        w.Byte(f.udl);
        w.Bytes(t + f.ud, n);
        w.End(ud);
    }
    w.End(at);
    return w.Take();
}

std::uint8_t* sms_srv_report_subblock(const SmsSrvRx* rx) {
    SmsSrvRxReportFields r;
    if (!rx->length || Mti(rx) != SMS_SRV_RX_MTI_STATUS_REPORT ||
        !sms_srv_rx_report_fields(rx->length, rx->tpdu, &r) || r.address > SMS_SB_ADDRESS_MAX) {
        return nullptr;
    }
    const std::uint8_t* t = rx->tpdu;
    const std::size_t b = r.address;
    const bool indicated = r.pi && (r.indicators & 0x07);
    const bool coding = indicated && r.pi + r.pi_count < rx->length;
    Builder w;
    const std::size_t at = w.Begin(SMS_SB_STATUS_REPORT);
    w.Byte(t[0]);
    w.Byte(t[1]);
    w.Byte(t[b + 16]);
    w.Bytes(t + b + 2, 7);
    w.Bytes(t + b + 9, 7);
    w.Byte(static_cast<std::uint8_t>(2 + (indicated ? 1 : 0) + (coding ? 1 : 0)));
    Address(w, SMS_ADDRESS_PARTY, t + 2, b);
    CentreAddress(w, rx);
    if (indicated) {
        const std::size_t pi = w.Begin(SMS_SB_PARAM_INDICATOR);
        w.Byte(static_cast<std::uint8_t>(r.pi_count));
        w.Bytes(t + r.pi, r.pi_count);
        w.End(pi);
    }
    if (coding) {
        const std::uint8_t dcs = r.dcs ? t[r.dcs] : 0;
        const std::size_t c = w.Begin(SMS_SB_CODING);
        w.Byte(r.pid ? t[r.pid] : 0);
        w.Byte(dcs);
        if (r.udl && t[r.udl]) {
            const std::uint8_t udl = t[r.udl];
            const std::size_t octets = sms_srv_rx_ud_octets(dcs, udl);
            const std::size_t fields = (r.indicators & 0x01 ? 1u : 0u) + (r.indicators & 0x02 ? 1u : 0u);
            const std::size_t most = 145 > b + fields ? 145 - b - fields : 0;
            if (r.ud + octets <= rx->length && most) {
                const std::size_t n = std::min(octets, most);
                std::uint8_t count = udl;
                if (n < octets) count = static_cast<std::uint8_t>(sms_srv_rx_octet_coding(dcs) ? n : n * 8 / 7);
                const std::size_t ud = w.Begin(SMS_SB_USER_DATA);
                w.Byte(static_cast<std::uint8_t>(n));
                w.Byte(count);
                w.Bytes(t + r.ud, n);
                w.End(ud);
            }
        }
        w.End(c);
    }
    w.End(at);
    return w.Take();
}

std::uint8_t* sms_srv_other_subblock(const SmsSrvRx* rx) {
    if (!rx->length || Mti(rx) != SMS_SRV_RX_MTI_RESERVED) return nullptr;
    const std::size_t centre = CentreBytes(rx);
    // The sub-block's length byte bounds the data: with a long
    // service-centre address a TPDU of the full 232 bytes would not fit.
    const std::size_t room = 252 - 4 - sms_sb_padded(SMS_SB_ADDRESS_FIXED + centre) - SMS_SB_USER_DATA_FIXED;
    std::size_t data = rx->length - 1u;
    if (data > room) {
        Trace("reserved-type TPDU of %u bytes cut to %zu", rx->length, room + 1);
        data = room;
    }
    Builder w;
    const std::size_t at = w.Begin(SMS_SB_OTHER);
    w.Byte(rx->tpdu[0]);
    w.Byte(data ? 2 : 1);
    Address(w, SMS_ADDRESS_CENTRE, rx->address, centre);
    if (data) {
        const std::size_t ud = w.Begin(SMS_SB_USER_DATA);
        w.Byte(static_cast<std::uint8_t>(data));
        w.Byte(0);
        w.Bytes(rx->tpdu + 1, data);
        w.End(ud);
    }
    w.End(at);
    return w.Take();
}

std::uint8_t* sms_srv_rx_subblock(const SmsSrvRx* rx) {
    if (!rx || !rx->tpdu || !rx->length) return nullptr;
    switch (Mti(rx)) {
        case SMS_SRV_RX_MTI_DELIVER: return sms_srv_deliver_subblock(rx);
        case SMS_SRV_RX_MTI_STATUS_REPORT: return sms_srv_report_subblock(rx);
        case SMS_SRV_RX_MTI_RESERVED: return sms_srv_other_subblock(rx);
        default: return nullptr;
    }
}

void sms_srv_rx_subblock_free(std::uint8_t* subblock) { os_block_dealloc(subblock); }

// ---- Messages ----

std::uint8_t* sms_srv_memory_write_req_build(const SmsSrvRx* rx, std::uint8_t tid, std::uint8_t memory) {
    std::uint8_t* sb = sms_srv_rx_subblock(rx);
    if (!sb) return nullptr;
    if (memory == SMS_SRV_RX_MEMORY_BY_CLASS) {
        const int cls = Mti(rx) == SMS_SRV_RX_MTI_RESERVED ? -1 : sms_srv_rx_class(MessageDcs(rx));
        memory = cls == 2 ? SMS_MEMORY_SIM : cls == 1 ? SMS_MEMORY_PHONE : SMS_MEMORY_ANY;
    }
    std::uint8_t* msg = sms_srv_msg_new(sizeof(SmsMemWriteReq) + sb[1], tid, SMS_MEM_WRITE_REQ);
    if (msg) {
        auto* req = reinterpret_cast<SmsMemWriteReq*>(msg);
        req->memory = memory;
        req->folder = SMS_FOLDER_INBOX;
        req->status = SMS_STATUS_UNREAD;
        req->count = 1;
        std::memcpy(msg + sizeof(SmsMemWriteReq), sb, sb[1]);
    }
    os_block_dealloc(sb);
    return msg;
}

std::uint8_t* sms_srv_received_ind_build(const std::uint8_t* write_reply, const SmsSrvRx* rx, std::uint8_t tid,
                                         std::uint8_t id) {
    std::uint8_t* sb = sms_srv_rx_subblock(rx);
    if (!sb) return nullptr;
    std::uint8_t* msg = sms_srv_msg_new(sizeof(SmsReceivedInd) + sb[1], tid, id);
    if (msg) {
        auto* ind = reinterpret_cast<SmsReceivedInd*>(msg);
        if (write_reply) {
            const std::size_t n = sms_srv_msg_size(write_reply);
            if (n > 3) ind->memory = write_reply[3];
            if (n > 5) std::memcpy(ind->location, write_reply + 4, 2);
        }
        ind->count = 1;
        std::memcpy(msg + sizeof(SmsReceivedInd), sb, sb[1]);
    }
    os_block_dealloc(sb);
    return msg;
}

// ---- Delivery reports ----

namespace {

std::uint8_t* ReportPrimitive(std::uint8_t cause, const std::uint8_t* tpdu, std::size_t length) {
    auto* p = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
    if (!p) return nullptr;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->id = SMS_LL_REPORT_REQ;
    p->value = cause;
    if (tpdu && length) {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
        if (block) {
            block[0] = static_cast<std::uint8_t>(length);
            std::memcpy(block + 1, tpdu, length);
        }
        p->first = block;
    }
    return reinterpret_cast<std::uint8_t*>(p);
}

// The DELIVER-REPORT TPDU from the report sub-block of a receiver's answer
// (`sb`, `size` bytes left in the answer) into `out`; its length, 0 for
// none.
std::size_t ReportTpdu(const std::uint8_t* sb, std::size_t size, std::uint8_t cause, std::uint8_t* out) {
    if (size < 8 || sb[1] < 8 || sb[1] > size) return 0;
    const std::size_t end = sb[1];
    const std::uint8_t* pi = nullptr;
    const std::uint8_t* coding = nullptr;
    std::size_t at = 8;
    for (unsigned i = 0; i < sb[7]; ++i) {
        if (at + 2 > end || sb[at + 1] < 2 || at + sb[at + 1] > end) return 0;
        const std::uint8_t* nested = sb + at;
        if (nested[0] == SMS_SB_PARAM_INDICATOR) {
            pi = nested;
        } else if (nested[0] == SMS_SB_CODING) {
            coding = nested;
        } else {
            return 0;
        }
        at += nested[1];
    }
    std::size_t n = 0;
    out[n++] = sb[2];
    if (cause) out[n++] = sb[3];
    std::size_t k = 0;
    if (pi && pi[1] >= 3) k = std::min<std::size_t>({pi[2], pi[1] - 3u, SMS_SB_PARAM_INDICATOR_MAX});
    if (k == 0) {
        out[n++] = 0;
        return n;
    }
    const std::uint8_t indicators = pi[3];
    std::memcpy(out + n, pi + 3, k);
    if (k == SMS_SB_PARAM_INDICATOR_MAX) out[n + k - 1] &= 0x7F;
    n += k;
    if (!(indicators & 0x07)) return n;
    if (!coding || coding[1] < 4) return 0;
    if (indicators & 0x01) out[n++] = coding[2];
    const std::uint8_t dcs = indicators & 0x02 ? coding[3] : 0;
    if (indicators & 0x02) out[n++] = dcs;
    if (indicators & 0x04) {
        const std::uint8_t* ud = coding + 4;
        if (coding[1] < 8 || ud[0] != SMS_SB_USER_DATA || ud[1] < SMS_SB_USER_DATA_FIXED || 4u + ud[1] > coding[1]) {
            return 0;
        }
        std::size_t octets = std::min<std::size_t>(ud[2], ud[1] - SMS_SB_USER_DATA_FIXED);
        octets = std::min<std::size_t>(octets, cause ? 158 : 159);
        std::size_t udl = sms_srv_rx_octet_coding(dcs) ? octets : octets * 8 / 7;
        if (udl != octets && udl == ud[3] + 1u) udl = ud[3];
        out[n++] = static_cast<std::uint8_t>(udl);
        std::memcpy(out + n, ud + SMS_SB_USER_DATA_FIXED, octets);
        n += octets;
    }
    return n;
}

}  // namespace

std::uint8_t* sms_srv_delivery_report_new(const SmsSrvRx*, std::uint8_t cause) {
    return ReportPrimitive(cause, nullptr, 0);
}

std::uint8_t sms_srv_rx_answer_cause(const std::uint8_t* answer, std::size_t size) {
    if (!answer || size < 4) return SMS_SRV_RX_RP_PROTOCOL_ERROR;
    const auto* a = reinterpret_cast<const SmsRoutedResp*>(answer);
    if (a->result == SMS_ROUTED_ACCEPTED) return a->cause == 0 ? SMS_SRV_RX_RP_ACCEPTED : SMS_SRV_RX_RP_PROTOCOL_ERROR;
    if (a->result == SMS_ROUTED_REJECTED) return a->cause;
    return SMS_SRV_RX_RP_PROTOCOL_ERROR;
}

std::uint8_t* sms_srv_delivery_report_from_answer(const SmsSrvRx*, const std::uint8_t* answer, std::size_t size) {
    const std::uint8_t cause = sms_srv_rx_answer_cause(answer, size);
    std::uint8_t tpdu[4 + SMS_SB_PARAM_INDICATOR_MAX + 2 + 1 + 159];
    std::size_t n = 0;
    if (answer && size >= sizeof(SmsRoutedResp) && answer[SMS_REPORT_SUB_BLOCKS] == 1) {
        n = ReportTpdu(answer + SMS_REPORT_FIRST_SUB_BLOCK, size - SMS_REPORT_FIRST_SUB_BLOCK, cause, tpdu);
        if (!n) Trace("delivery report content of a receiver left out");
    }
    return ReportPrimitive(cause, tpdu, n);
}

bool sms_srv_rx_memory_room(const std::uint8_t* reply, std::size_t size, std::size_t at, std::size_t count,
                            std::uint8_t memory) {
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 2 > size) return false;
        const std::size_t n = reply[at + 1];
        if (n < 2 || at + n > size) return false;
        if (n > offsetof(SmsMemStatusSb, full) && reply[at + offsetof(SmsMemStatusSb, memory)] == memory &&
            reply[at + offsetof(SmsMemStatusSb, full)] == 0) {
            return true;
        }
        at += n;
    }
    return false;
}

namespace {
constexpr std::size_t kWriteReplyCount = 11, kWriteReplyFirst = 12;

bool WriteReplyRoom(const std::uint8_t* reply, std::size_t size, std::uint8_t memory) {
    return size > kWriteReplyCount &&
           sms_srv_rx_memory_room(reply, size, kWriteReplyFirst, reply[kWriteReplyCount], memory);
}
bool WriteReplyHasStatus(const std::uint8_t* reply, std::size_t size) {
    return size > kWriteReplyFirst && reply[kWriteReplyCount] != 0;
}
}  // namespace

std::uint8_t sms_srv_rx_write_reply_cause(const SmsSrvRx* rx, const std::uint8_t* reply, std::size_t size) {
    if (!reply || size < 3) return SMS_SRV_RX_RP_PROTOCOL_ERROR;
    switch (reply[2]) {
        case SMS_MEM_DONE:
            return SMS_SRV_RX_RP_ACCEPTED;
        case SMS_MEM_FULL:
            if (sms_srv_rx_class(rx->dcs) == 2 && WriteReplyRoom(reply, size, SMS_MEMORY_PHONE)) {
                return SMS_SRV_RX_RP_PROTOCOL_ERROR;
            }
            return SMS_SRV_RX_RP_MEMORY_EXCEEDED;
        default:
            return SMS_SRV_RX_RP_PROTOCOL_ERROR;
    }
}

std::uint8_t sms_srv_rx_routed_status(std::uint8_t cause) {
    switch (cause) {
        case 0x00: return 0;
        case 0xC0: return 1;
        case 0xC2: return 2;
        case 0xC3: return 4;
        case 0xE0: return 5;
        default: return 3;  // the network's 22 and 111 among them
    }
}

// ---- The procedure ----

namespace {

SmsSrvRxCtx& Ctx(SMS_Server* s) { return s->ctx.rx; }

std::uint8_t NextTid(SMS_Server* s) { return s->ctx.own_tid++; }

void PostReport(std::uint8_t* primitive) {
    if (primitive) {
        sms_srv_primitive_post(primitive);
    } else {
        Trace("no memory for a delivery report");
    }
}

std::int16_t AwaitReportSent(std::int16_t state) {
    sms_srv_await_primitive(SMS_LL_REPORT_ACK, SMS_LL_REPORT_ERROR);
    return state;
}

std::int16_t AwaitStored() {
    sms_srv_await_message(SMS_SRV_MEMORY_RESOURCE, SMS_MEM_WRITE_RESP);
    return SMS_ST_WAIT_STORED;
}

std::int16_t AwaitReceiver() {
    sms_srv_awaited_set(SMS_DELIVERY_REPORT, kRoutedNotDelivered, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_PRIMITIVE,
                        SMS_RESOURCE, 0);
    return SMS_ST_WAIT_RECEIVER;
}

void Announce(SMS_Server* s, const std::uint8_t* reply) {
    SmsSrvRx* rx = Ctx(s).rx;
    const std::uint8_t id = sms_srv_waiting_indication(rx) ? SMS_RECEIVED_WAITING_IND : SMS_RECEIVED_IND;
    if (std::uint8_t* ind = sms_srv_received_ind_build(reply, rx, NextTid(s), id)) sms_srv_indicate(s, ind);
}

std::int16_t End(SMS_Server* s) {
    SmsSrvRxCtx& c = Ctx(s);
    sms_srv_rx_free(c.rx);
    c.rx = nullptr;
    return s->idle_state;
}

void RoutingFree(SmsSrvRxCtx& c) {
    if (!c.routing) return;
    if (c.routing->message) sms_srv_msg_free(c.routing->message);
    sms_srv_proxy_release(c.routing->receiver);
    os_block_dealloc(c.routing);
    c.routing = nullptr;
}

std::int16_t Store(SMS_Server* s, std::uint8_t memory) {
    SmsSrvRxCtx& c = Ctx(s);
    std::uint8_t* req = sms_srv_memory_write_req_build(c.rx, NextTid(s), memory);
    if (!req) return -1;
    c.written_memory = memory;
    sms_srv_request(s, SMS_SRV_MEMORY_RESOURCE, req);
    return AwaitStored();
}

std::int16_t NotStored(SMS_Server* s) {
    SmsSrvRxCtx& c = Ctx(s);
    PostReport(sms_srv_delivery_report_new(c.rx, SMS_SRV_RX_RP_ACCEPTED));
    c.report_cause = 0;
    Announce(s, nullptr);
    return AwaitReportSent(SMS_ST_WAIT_REPORT_SENT);
}

std::uint8_t PrimitiveCause(const std::uint8_t* primitive) {
    if (sms_srv_primitive_id(primitive) != SMS_LL_REPORT_ERROR ||
        os_block_requested_size(primitive) < sizeof(SmsLlReportError)) {
        return 0;
    }
    return reinterpret_cast<const SmsLlReportError*>(primitive)->cause;
}

// The routed message's end: the result 0x0A to the receiver.
std::int16_t RoutedResult(SMS_Server* s, std::uint8_t status) {
    SmsSrvRxCtx& c = Ctx(s);
    if (status == 1 && c.routing) sms_srv_ports_remove(s, sms_srv_proxy_address(c.routing->receiver));
    if (c.routing) {
        if (std::uint8_t* msg = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, s->current_tid, SMS_ROUTED_RESULT)) {
            msg[2] = status;
            sms_srv_reply(s, c.routing->receiver, msg);
        }
    }
    RoutingFree(c);
    return End(s);
}

bool Class0(const SmsSrvRx* rx) { return rx && Mti(rx) != SMS_SRV_RX_MTI_RESERVED && sms_srv_rx_class(rx->dcs) == 0; }

void InputFree(std::uint8_t* payload, const SmsSrvInput& input) {
    if (!payload) return;
    if (input.primitive) {
        sms_srv_primitive_free(payload);
    } else {
        sms_srv_msg_free(payload);
    }
}

}  // namespace

void sms_srv_rx_reset(SMS_Server* server) { Ctx(server) = SmsSrvRxCtx{}; }

void sms_srv_rx_free(SmsSrvRx* rx) {
    if (!rx) return;
    os_block_dealloc(rx->tpdu);
    os_block_dealloc(rx->address);
    os_block_dealloc(rx);
}

void sms_srv_rx_context_free(SMS_Server* server) {
    SmsSrvRxCtx& c = Ctx(server);
    sms_srv_rx_free(c.rx);
    RoutingFree(c);
    if (c.kept_primitive) sms_srv_primitive_free(c.kept_primitive);
    c = SmsSrvRxCtx{};
}

std::int16_t sms_srv_rx_start(SMS_Server* server, std::uint8_t* primitive, SmsSrvInput) {
    SmsSrvRxCtx& c = Ctx(server);
    if (os_block_requested_size(primitive) < sizeof(SmsLlTpduInd)) {
        Trace("message primitive too short, dropped");
        os_block_dealloc(primitive);
        return server->idle_state;
    }
    // A transaction still holding a message (it cannot, one runs at a time)
    // would lose it here: free it first.
    sms_srv_rx_free(c.rx);
    RoutingFree(c);
    c.rx = static_cast<SmsSrvRx*>(os_block_alloc(sizeof(SmsSrvRx)));
    auto* p = reinterpret_cast<SmsLlTpduInd*>(primitive);
    if (!c.rx) {
        sms_srv_primitive_free(primitive);
        return server->idle_state;
    }
    // The TPDU and address blocks become the message's; the primitive goes.
    SmsSrvRx& rx = *c.rx;
    rx.tpdu = p->tpdu;
    rx.address = p->address;
    rx.length = p->length;
    rx.dcs = 0;
    p->tpdu = nullptr;
    p->address = nullptr;
    sms_srv_primitive_free(primitive);
    if (!rx.tpdu) {
        rx.length = 0;
    } else if (os_block_known(rx.tpdu) && os_block_requested_size(rx.tpdu) < rx.length) {
        Trace("TPDU block shorter than its length %u", rx.length);
        rx.length = static_cast<std::uint8_t>(os_block_requested_size(rx.tpdu));
    }
    c.report_cause = 0;
    c.written_memory = SMS_SRV_RX_MEMORY_BY_CLASS;

    const std::uint8_t cause = sms_srv_deliver_decode(&rx);
    if (cause) {
        PostReport(sms_srv_delivery_report_new(&rx, cause));
        return AwaitReportSent(SMS_ST_WAIT_REJECT_SENT);
    }
    SmsSrvRxDeliverFields f;
    if (Deliver(&rx, &f) && f.pid == 0x40) {  // short message type 0: acknowledged, discarded
        PostReport(sms_srv_delivery_report_new(&rx, SMS_SRV_RX_RP_ACCEPTED));
        return AwaitReportSent(SMS_ST_WAIT_REJECT_SENT);
    }
    if (SmsSrvRouting* routing = sms_srv_port_route(server, &rx)) {
        c.routing = routing;
        if (routing->message) {
            std::uint8_t* msg = routing->message;
            routing->message = nullptr;
            sms_srv_reply(server, routing->receiver, msg);
            return AwaitReceiver();
        }
        RoutingFree(c);
    }
    if (sms_srv_store_needed(&rx)) {
        const std::int16_t next = Store(server, SMS_SRV_RX_MEMORY_BY_CLASS);
        if (next >= 0) return next;
    }
    return NotStored(server);
}

std::int16_t sms_srv_rx_routed_finish(SMS_Server* server) {
    SmsSrvRxCtx& c = Ctx(server);
    std::uint8_t status = 0;
    if (std::uint8_t* kept = c.kept_primitive) {
        c.kept_primitive = nullptr;
        status = sms_srv_primitive_id(kept) == SMS_LL_REPORT_ERROR ? sms_srv_rx_routed_status(PrimitiveCause(kept)) : 0;
        sms_srv_primitive_free(kept);
    }
    return RoutedResult(server, status);
}

std::int16_t sms_srv_rx_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t,
                             SmsSrvInput input, std::int16_t state) {
    SmsSrvRxCtx& c = Ctx(server);
    const bool report_sent = input.primitive && (input.id == SMS_LL_REPORT_ACK || input.id == SMS_LL_REPORT_ERROR);
    switch (state) {
        case SMS_ST_WAIT_REJECT_SENT:
            if (!report_sent) break;
            InputFree(payload, input);
            return End(server);

        case SMS_ST_WAIT_STORED: {
            if (input.primitive || input.resource != SMS_SRV_MEMORY_RESOURCE || input.id != SMS_MEM_WRITE_RESP) break;
            const std::size_t n = sms_srv_msg_size(payload);
            const bool full = n > 2 && payload[2] == SMS_MEM_FULL;
            // A class 1 message finds no room in the phone: once more on the
            // SIM card when it has room.
            if (full && WriteReplyHasStatus(payload, n) && sms_srv_rx_class(c.rx->dcs) == 1 &&
                c.written_memory != SMS_MEMORY_SIM && WriteReplyRoom(payload, n, SMS_MEMORY_SIM)) {
                sms_srv_msg_free(payload);
                const std::int16_t next = Store(server, SMS_MEMORY_SIM);
                if (next >= 0) return next;
                return NotStored(server);
            }
            const std::uint8_t cause = sms_srv_rx_write_reply_cause(c.rx, payload, n);
            PostReport(sms_srv_delivery_report_new(c.rx, cause));
            c.report_cause = cause;
            if (n > 2 && payload[2] == SMS_MEM_DONE) Announce(server, payload);
            sms_srv_msg_free(payload);
            return AwaitReportSent(SMS_ST_WAIT_REPORT_SENT);
        }

        case SMS_ST_WAIT_REPORT_SENT:
            if (!report_sent) break;
            InputFree(payload, input);
            if (c.report_cause == SMS_SRV_RX_RP_MEMORY_EXCEEDED) {
                if (std::uint8_t* ind = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, 0, SMS_MEMORY_EXCEEDED_IND)) {
                    sms_srv_indicate(server, ind);
                }
                server->memory_available = 0;
                End(server);
                return sms_srv_memory_flag_update(server);
            }
            if (c.report_cause != 0 || Class0(c.rx)) return End(server);
            server->memory_available = 1;
            End(server);
            return sms_srv_memory_flag_update(server);

        case SMS_ST_WAIT_RECEIVER:
            if (!input.primitive && input.resource == SMS_RESOURCE && input.id == SMS_DELIVERY_REPORT) {
                // Only the receiver answers for its message; anyone else's
                // answer is told that no routing of theirs runs.
                if (!c.routing || sms_srv_proxy_address(proxy) != sms_srv_proxy_address(c.routing->receiver)) {
                    Trace("routed message response from another object than the receiver");
                    if (std::uint8_t* msg = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, input.tid, SMS_ROUTED_RESULT)) {
                        sms_srv_reply(server, proxy, msg);
                    }
                    sms_srv_msg_free(payload);
                    return AwaitReceiver();
                }
                const std::size_t n = sms_srv_msg_size(payload);
                server->current_tid = input.tid;
                c.report_cause = n > 3 ? payload[3] : 0;
                PostReport(sms_srv_delivery_report_from_answer(c.rx, payload, n));
                sms_srv_msg_free(payload);
                return AwaitReportSent(SMS_ST_WAIT_ROUTED_REPORT_SENT);
            }
            if (input.primitive && input.id == kRoutedNotDelivered) {
                InputFree(payload, input);
                if (c.routing && c.routing->found == 2) {
                    sms_srv_ports_remove(server, sms_srv_proxy_address(c.routing->receiver));
                }
                RoutingFree(c);
                return End(server);
            }
            break;

        case SMS_ST_WAIT_ROUTED_REPORT_SENT:
            if (!report_sent) break;
            if (c.report_cause == SMS_SRV_RX_RP_MEMORY_EXCEEDED) {
                server->memory_available = 0;
                if (c.kept_primitive) sms_srv_primitive_free(c.kept_primitive);
                c.kept_primitive = payload;
                c.report_cause = 1;
                return sms_srv_memory_flag_update(server);
            }
            if (input.id == SMS_LL_REPORT_ACK) {
                const bool class0 = Class0(c.rx);
                InputFree(payload, input);
                if (class0) return RoutedResult(server, 0);
                server->memory_available = 1;
                c.report_cause = 2;
                return sms_srv_memory_flag_update(server);
            } else {
                const std::uint8_t status = sms_srv_rx_routed_status(PrimitiveCause(payload));
                InputFree(payload, input);
                return RoutedResult(server, status);
            }

        default:
            break;
    }
    // Not an input of this state (the slots hand none such): dropped, the
    // state stays.
    Trace("input 0x%X unexpected in state %d, dropped", input.id, state);
    InputFree(payload, input);
    switch (state) {
        case SMS_ST_WAIT_STORED: return AwaitStored();
        case SMS_ST_WAIT_RECEIVER: return AwaitReceiver();
        default: return AwaitReportSent(state);
    }
}
