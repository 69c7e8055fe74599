// Port registrations (request 0x06) and the receiver of a received message:
// the SIM card for a data download, the WDP server for a message to an
// application port (a user data header port, or the smart messaging text
// header "//SCK"), or the client registered for the message's code or its
// originator.
//
// The registration list is one buffer of entries {kind, type, transaction
// id, data length d, 32-bit link address (host order), d data bytes},
// each padded to a multiple of 4 bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "sms_srv_internal.h"

// One folded line of this part of the server in the simulation's log.
#define Trace(...) SimTraceWriteFoldedf("SMS server ports", __VA_ARGS__)

namespace {


constexpr std::uint8_t kSimResource = SMS_SRV_SIM_RESOURCE;  // 9
constexpr std::uint8_t kWdpResource = SMS_SRV_WDP_RESOURCE;  // 38
constexpr std::size_t kEntryHead = 8;
constexpr std::size_t kListMax = 0xFFFF;

struct Entry {
    std::uint8_t kind, type, tid, length;
    std::uint32_t address;
    const std::uint8_t* data;
    std::size_t at, size;  // where it lies in the list, its padded size
};

SmsSrvPortContext& Ctx(SMS_Server* s) { return s->ctx.ports; }

// Calls `each(entry)` for the entries of the list in order until it returns
// true; that entry, or false.
template <class F>
bool Find(const SmsSrvPortContext& c, Entry* out, F each) {
    std::size_t at = 0;
    while (c.list && at + kEntryHead <= c.list_length) {
        const std::uint8_t* p = c.list + at;
        Entry e{p[0], p[1], p[2], p[3], 0, p + kEntryHead, at, sms_sb_padded(kEntryHead + p[3])};
        std::memcpy(&e.address, p + 4, sizeof e.address);
        if (at + e.size > c.list_length) break;
        if (each(e)) {
            if (out) *out = e;
            return true;
        }
        at += e.size;
    }
    return false;
}

void Remove(SmsSrvPortContext& c, const Entry& e) {
    std::memmove(c.list + e.at, c.list + e.at + e.size, c.list_length - e.at - e.size);
    c.list_length = static_cast<std::uint16_t>(c.list_length - e.size);
}

bool Append(SmsSrvPortContext& c, std::uint8_t kind, std::uint8_t type, std::uint8_t tid, std::uint32_t address,
            const std::uint8_t* data, std::uint8_t d) {
    const std::size_t size = sms_sb_padded(kEntryHead + d);
    if (c.list_length + size > kListMax) return false;
    auto* list = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(c.list_length + size)));
    if (!list) return false;
    if (c.list) std::memcpy(list, c.list, c.list_length);
    std::uint8_t* p = list + c.list_length;
    std::memset(p, 0, size);
    p[0] = kind;
    p[1] = type;
    p[2] = tid;
    p[3] = d;
    std::memcpy(p + 4, &address, sizeof address);
    if (d) std::memcpy(p + kEntryHead, data, d);
    os_block_dealloc(c.list);
    c.list = list;
    c.list_length = static_cast<std::uint16_t>(c.list_length + size);
    return true;
}

bool Hex(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// `digits` hexadecimal digits from `at`, then a space.
bool HexThenSpace(const std::uint8_t* text, std::size_t n, std::size_t at, std::size_t digits) {
    if (at + digits >= n) return false;
    for (std::size_t i = 0; i < digits; ++i)
        if (!Hex(text[at + i])) return false;
    return text[at + digits] == ' ';
}

bool Starts(const std::uint8_t* text, std::size_t n, const char* prefix) {
    const std::size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(text, prefix, k) == 0;
}

// Septet `i` of packed 7-bit data (the caller keeps within the bytes).
std::uint8_t Septet(const std::uint8_t* p, std::size_t size, std::size_t i) {
    const std::size_t bit = i * 7, byte = bit / 8, shift = bit % 8;
    unsigned v = p[byte] >> shift;
    if (shift > 1 && byte + 1 < size) v |= p[byte + 1] << (8 - shift);
    return static_cast<std::uint8_t>(v & 0x7F);
}

// Digit `i` of a TP address's semi-octets (from byte 2).
std::uint8_t Digit(const std::uint8_t* a, std::size_t i) {
    const std::uint8_t b = a[2 + i / 2];
    return i % 2 ? b >> 4 : b & 0x0F;
}

bool Among(std::uint8_t c) { return c == 1 || c == 2 || c == 7 || c == 8; }

// The message's type and TP-DCS for the look-up.
void MessageKind(const SmsSrvRx* rx, std::uint8_t* type, std::uint8_t* dcs) {
    *dcs = 0;
    switch (rx->tpdu[0] & 3) {
        case SMS_SRV_RX_MTI_DELIVER: {
            SmsSrvRxDeliverFields f;
            if (sms_srv_rx_deliver_fields(rx->length, rx->tpdu, &f)) *dcs = f.dcs;
            *type = SMS_SRV_PORT_TYPE_DELIVER;
            break;
        }
        case SMS_SRV_RX_MTI_STATUS_REPORT:
            *dcs = sms_srv_report_dcs(rx->length, rx->tpdu);
            *type = SMS_SRV_PORT_TYPE_REPORT;
            break;
        default:
            *type = SMS_SRV_PORT_TYPE_OTHER;
            break;
    }
}

}  // namespace

// ---- Tests of a received TPDU ----

std::uint8_t sms_srv_port_message_code(std::uint8_t dcs) {
    const int cls = sms_srv_rx_class(dcs);
    if ((dcs & 0xD4) == 0) return 8;
    if (cls == 2) return 3;
    if ((dcs & 0xF0) == 0xC0) return 9;
    if ((dcs & 0xF0) == 0xD0 || (dcs & 0xF0) == 0xE0) return 10;
    if (cls == 1) return 2;
    if ((dcs & 0xDC) == 0x04) return 7;
    if (cls == 0) return 0;
    if (cls == 3) return 1;
    return 11;
}

bool sms_srv_port_code_match(std::uint8_t entry_code, std::uint8_t entry_type, std::uint8_t code, std::uint8_t type) {
    const bool types = entry_type == type || entry_type == SMS_SRV_PORT_TYPE_ANY || type == SMS_SRV_PORT_TYPE_ANY;
    const bool codes =
        entry_code == code || (entry_code == 11 && Among(code)) || (code == 11 && Among(entry_code));
    return types && codes;
}

bool sms_srv_port_address_match(const std::uint8_t* r, std::size_t r_size, const std::uint8_t* o,
                                std::size_t o_size) {
    if (r_size < 2 || o_size < 2) return false;
    const std::size_t rd = r[0], od = o[0];
    const std::size_t rb = (rd + 1) / 2, ob = (od + 1) / 2;
    if (rb > r_size - 2 || ob > o_size - 2) return false;
    if (r[1] == 0x81 && rd > 1) {
        if (rb <= ob && std::memcmp(r + 2, o + 2 + (ob - rb), rb) == 0) return true;
        // A national number with its trunk prefix: its other digits end
        // the originator's.
        const std::size_t n = rd - 1;
        if (n > od) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (Digit(r, i + 1) != Digit(o, od - n + i)) return false;
        return true;
    }
    if (r[1] == 0x91 || rd == 1) return ob <= rb && std::memcmp(o + 2, r + 2, ob) == 0;
    return false;
}

bool sms_srv_sck_header_parse(std::uint8_t dcs, std::uint8_t udl, bool udhi, const std::uint8_t* user_data,
                              std::size_t size) {
    if (sms_srv_rx_octet_coding(dcs) || !user_data) return false;
    std::size_t skip = 0;
    if (udhi) {
        if (size < 1) return false;
        const std::size_t bits = (user_data[0] + 1u) * 8;
        if (udl * 7u < bits) return false;
        skip = (bits + 6) / 7;
    }
    const std::size_t septets = std::min<std::size_t>(udl, size * 8 / 7);
    if (septets <= skip) return false;
    std::uint8_t text[256];
    const std::size_t n = septets - skip;
    for (std::size_t i = 0; i < n; ++i) text[i] = Septet(user_data, size, skip + i);
    if (Starts(text, n, "//SCKL")) return HexThenSpace(text, n, 6, 4) || HexThenSpace(text, n, 6, 14);
    if (Starts(text, n, "//SCK")) return HexThenSpace(text, n, 5, 2) || HexThenSpace(text, n, 5, 10);
    return false;
}

std::uint8_t sms_srv_port_test(std::size_t length, const std::uint8_t* tpdu, std::uint8_t mode) {
    if (!tpdu || length == 0) return 0;
    const std::uint8_t mti = tpdu[0] & 3;
    if (mode == SMS_SRV_PORT_TEST_DOWNLOAD) {
        if (mti == SMS_SRV_RX_MTI_DELIVER) {
            SmsSrvRxDeliverFields f;
            if (sms_srv_rx_deliver_fields(length, tpdu, &f) && f.pid == 0x7F &&
                ((f.dcs & 0xD3) == 0x12 || (f.dcs & 0xFB) == 0xF2)) {
                return kSimResource;
            }
        } else if (mti == SMS_SRV_RX_MTI_STATUS_REPORT) {
            SmsSrvRxReportFields r;
            if (sms_srv_rx_report_fields(length, tpdu, &r) && (r.indicators & 0x01) && r.pid && tpdu[r.pid] == 0x7F) {
                return kSimResource;
            }
        }
        return 0;
    }
    if (mode != SMS_SRV_PORT_TEST_PORTS) return 0;
    std::uint8_t dcs = 0, udl = 0;
    const std::uint8_t* ud = nullptr;
    std::size_t present = 0;
    if (mti == SMS_SRV_RX_MTI_DELIVER) {
        SmsSrvRxDeliverFields f;
        if (!sms_srv_rx_deliver_fields(length, tpdu, &f)) return 0;
        dcs = f.dcs;
        udl = f.udl;
        ud = tpdu + f.ud;
        present = std::min(f.present, f.octets);
    } else if (mti == SMS_SRV_RX_MTI_STATUS_REPORT) {
        SmsSrvRxReportFields r;
        if (!sms_srv_rx_report_fields(length, tpdu, &r) || (r.indicators & 0x06) != 0x06 || !r.dcs || !r.udl) {
            return 0;
        }
        dcs = tpdu[r.dcs];
        udl = tpdu[r.udl];
        ud = tpdu + r.ud;
        present = std::min(length - r.ud, sms_srv_rx_ud_octets(dcs, udl));
    } else {
        return 0;
    }
    if (udl == 0) return 0;
    const bool udhi = (tpdu[0] & 0x40) != 0;
    if (sms_srv_sck_header_parse(dcs, udl, udhi, ud, present)) return kWdpResource;
    if (!udhi || !sms_srv_rx_udh_fits(dcs, udl, ud, present)) return 0;
    bool port = false;
    sms_srv_rx_udh_elements(ud, present, [&](std::uint8_t iei, const std::uint8_t*, std::uint8_t) {
        port |= iei == 0x04 || iei == 0x05 || iei == 0x09;
    });
    return port ? kWdpResource : 0;
}

// ---- The receiver ----

void* sms_srv_port_find(SMS_Server* server, const SmsSrvRx* rx, std::uint8_t* found) {
    *found = 0;
    if (!rx || !rx->tpdu || !rx->length) return nullptr;
    const std::uint8_t mti = rx->tpdu[0] & 3;
    if (mti == SMS_SRV_RX_MTI_SUBMIT_REPORT) return nullptr;
    if (sms_srv_port_test(rx->length, rx->tpdu, SMS_SRV_PORT_TEST_DOWNLOAD) == kSimResource) {
        void* sim = sms_srv_server_find(kSimResource);
        if (sim) *found = SMS_SRV_FOUND_BY_RESOURCE;
        return sim;
    }
    std::uint8_t type = 0, dcs = 0;
    MessageKind(rx, &type, &dcs);
    if (type != SMS_SRV_PORT_TYPE_OTHER && sms_srv_rx_class(dcs) == 2) return nullptr;
    if (sms_srv_port_test(rx->length, rx->tpdu, SMS_SRV_PORT_TEST_PORTS) == kWdpResource) {
        void* wdp = sms_srv_server_find(kWdpResource);
        if (wdp) *found = SMS_SRV_FOUND_BY_RESOURCE;
        return wdp;
    }
    const SmsSrvPortContext& c = Ctx(server);
    Entry e{};
    bool have = false;
    const bool deliver = type == SMS_SRV_PORT_TYPE_DELIVER;
    if (!(deliver && sms_srv_waiting_indication(rx))) {
        const std::uint8_t code = type == SMS_SRV_PORT_TYPE_OTHER ? 1 : sms_srv_port_message_code(dcs);
        have = Find(c, &e, [&](const Entry& x) {
            return x.kind == SMS_SRV_PORT_KIND_CODE && x.length >= 1 &&
                   sms_srv_port_code_match(x.data[0], x.type, code, type);
        });
    }
    // By originator: only a DELIVER has one.
    SmsSrvRxDeliverFields f;
    if (!have && deliver && sms_srv_rx_deliver_fields(rx->length, rx->tpdu, &f)) {
        have = Find(c, &e, [&](const Entry& x) {
            return x.kind == SMS_SRV_PORT_KIND_ORIGINATOR && x.type == SMS_SRV_PORT_TYPE_DELIVER &&
                   sms_srv_port_address_match(x.data, x.length, rx->tpdu + 1, f.address);
        });
    }
    if (!have) return nullptr;
    void* receiver = sms_srv_object_at(e.address);
    if (receiver) *found = SMS_SRV_FOUND_BY_REGISTRATION;
    return receiver;
}

SmsSrvRouting* sms_srv_port_route(SMS_Server* server, const SmsSrvRx* rx) {
    std::uint8_t found = 0;
    void* receiver = sms_srv_port_find(server, rx, &found);
    if (!receiver) return nullptr;
    auto* routing = static_cast<SmsSrvRouting*>(os_block_alloc(sizeof(SmsSrvRouting)));
    if (!routing) {
        sms_srv_proxy_release(receiver);
        return nullptr;
    }
    *routing = SmsSrvRouting{255, nullptr, receiver, found};
    if (std::uint8_t* sb = sms_srv_rx_subblock(rx)) {
        if (std::uint8_t* msg = sms_srv_msg_new(sizeof(SmsRoutedMsg) + sb[1], Ctx(server).tid, SMS_RECEIVED)) {
            msg[offsetof(SmsRoutedMsg, count)] = 1;
            std::memcpy(msg + sizeof(SmsRoutedMsg), sb, sb[1]);
            routing->message = msg;
        }
        sms_srv_rx_subblock_free(sb);
    }
    return routing;
}

// ---- Registrations ----

void sms_srv_ports_reset(SMS_Server* server) { Ctx(server) = SmsSrvPortContext{}; }

void sms_srv_ports_free(SMS_Server* server) {
    os_block_dealloc(Ctx(server).list);
    Ctx(server) = SmsSrvPortContext{};
}

void sms_srv_ports_remove(SMS_Server* server, std::uint32_t address) {
    SmsSrvPortContext& c = Ctx(server);
    Entry e;
    while (Find(c, &e, [&](const Entry& x) { return x.address == address; })) Remove(c, e);
}

std::int16_t sms_srv_ports_request(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input) {
    SmsSrvPortContext& c = Ctx(server);
    const std::size_t n = sms_srv_msg_size(payload);
    bool fits = n >= sizeof(SmsPortRegReq);
    c.tid = input.tid;
    c.operation = n > 2 ? payload[2] : 0;
    c.entry_kind = c.message_type = 255;
    c.data_length = 0;
    c.data = nullptr;
    if (fits && payload[3] != 0) {
        fits = n > SMS_PORT_REG_TYPE;
        if (fits) {
            c.entry_kind = payload[SMS_PORT_REG_KIND];
            c.message_type = payload[SMS_PORT_REG_TYPE];
            fits = n > SMS_PORT_REG_NESTED;
        }
        if (fits && payload[SMS_PORT_REG_NESTED] != 0) {
            fits = n > SMS_PORT_REG_DATA_LENGTH && SMS_PORT_REG_DATA + payload[SMS_PORT_REG_DATA_LENGTH] <= n;
            if (fits) {
                c.data_length = payload[SMS_PORT_REG_DATA_LENGTH];
                c.data = payload + SMS_PORT_REG_DATA;
            }
        }
    }
    const std::uint32_t address = sms_srv_proxy_address(proxy);
    std::uint8_t status = SMS_PORT_DONE;
    if (!fits) {
        Trace("registration request of %zu bytes passes its payload, refused", n);
        status = SMS_PORT_INVALID;
    } else if (c.operation == SMS_PORT_REGISTER) {
        const std::uint8_t type = c.message_type, kind = c.entry_kind;
        const bool type_ok = type == 0 || type == 1 || type == 4 || type == 6;
        const std::uint8_t code = c.data_length ? c.data[0] : 255;
        const bool valid = type_ok && ((kind == SMS_SRV_PORT_KIND_CODE && (code == 0 || code == 1 || code == 11)) ||
                                       (kind == SMS_SRV_PORT_KIND_ORIGINATOR && type == 0));
        Entry e{};
        bool held = false;
        if (!valid) {
            status = SMS_PORT_INVALID;
        } else if (kind == SMS_SRV_PORT_KIND_CODE) {
            held = Find(c, &e, [&](const Entry& x) {
                return x.kind == SMS_SRV_PORT_KIND_CODE && x.length >= 1 &&
                       sms_srv_port_code_match(x.data[0], x.type, code, type);
            });
        }
        if (valid && held && e.address != address) {
            status = SMS_PORT_TAKEN;
        } else if (valid) {
            if (held) Remove(c, e);
            if (!Append(c, kind, type, c.tid, address, c.data, c.data_length)) {
                Trace("no room for a registration");
                status = SMS_PORT_INVALID;
            }
        }
    } else {
        Entry e;
        if (Find(c, &e, [&](const Entry& x) {
                return x.address == address && x.kind == c.entry_kind && x.type == c.message_type &&
                       x.length == c.data_length && (!x.length || std::memcmp(x.data, c.data, x.length) == 0);
            })) {
            Remove(c, e);
        }
    }
    c.data = nullptr;
    if (std::uint8_t* msg = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, c.tid, SMS_PORT_REG_RESP)) {
        msg[2] = status;
        sms_srv_reply(server, proxy, msg);
    }
    sms_srv_msg_free(payload);
    return server->idle_state;
}
