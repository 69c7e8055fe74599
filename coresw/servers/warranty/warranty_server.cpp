#include "warranty_server.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "ooc.h"
#include "os_mem.h"
#include "pmm.h"

extern const OocClass WARRANTY_C_Class;

namespace {

constexpr std::uint32_t kTraceFinalise = 0xC20005;
constexpr std::uint32_t kTraceMessage = 0xC20007;
constexpr std::uint8_t kDone = 6;
constexpr std::uint8_t kFailed = 8;
constexpr std::uint8_t kAllItems = 0x3F;

std::uint8_t PmmRead(std::uint8_t* record) {
    return pmm_record_read(WARRANTY_GROUP, WARRANTY_RECORD, 0, WARRANTY_RECORD_SIZE, record);
}
std::uint8_t PmmWrite(const std::uint8_t* record) {
    void* block = os_block_alloc(WARRANTY_RECORD_SIZE);
    if (!block) return PMM_NO_SPACE;
    std::memcpy(block, record, WARRANTY_RECORD_SIZE);
    return pmm_record_write(WARRANTY_GROUP, WARRANTY_RECORD, block, WARRANTY_RECORD_SIZE);
}
const WarrantyPorts kPhonePorts = {PmmRead, PmmWrite};
const WarrantyPorts* g_ports = &kPhonePorts;

using Bytes = std::vector<std::uint8_t>;

// Reads the record; defaults when it does not exist. False on a failure.
bool record_get(std::uint8_t* r) {
    std::memset(r, 0, WARRANTY_RECORD_SIZE);
    const std::uint8_t cc = g_ports->read(r);
    if (cc == PMM_MISSING) {
        std::memset(r, 0, WARRANTY_RECORD_SIZE);
        r[WARRANTY_TYPE] = 3;
        return true;
    }
    return cc == PMM_OK;
}

unsigned date_offset(std::uint8_t item_bit) {
    switch (item_bit) {
        case 0x02: return WARRANTY_DATE1;
        case 0x04: return WARRANTY_DATE2;
        case 0x08: return WARRANTY_DATE3;
        default: return WARRANTY_DATE4;
    }
}

std::uint16_t year_of(const std::uint8_t* r, unsigned at) {
    std::uint16_t y;
    std::memcpy(&y, r + at, 2);
    return y;
}

Bytes read_items(const std::uint8_t* req, std::uint32_t n) {
    const std::uint8_t tid = req[0];
    if (n < 4) return {tid, 0x02, kFailed, 0, 0, kAllItems, 0, 0};
    const std::uint8_t mask = req[3] & kAllItems;
    std::uint8_t r[WARRANTY_RECORD_SIZE];
    if (!record_get(r)) return {tid, 0x02, kFailed, 0, 0, kAllItems, 0, 0};
    Bytes out = {tid, 0x02, kDone, 0, 0, mask, 0, 0};
    for (std::uint8_t bit = 0x01; bit <= 0x20; bit = static_cast<std::uint8_t>(bit << 1)) {
        if (!(mask & bit)) continue;
        ++out[7];
        if (bit == 0x01) {
            out.insert(out.end(), {1, 24, 1, 0});
            const std::size_t at = out.size();
            out.insert(out.end(), r + WARRANTY_TEXT1, r + WARRANTY_TEXT1 + WARRANTY_TEXT_SIZE);
            // The text with its zero; the rest of the field is 0.
            bool ended = false;
            for (std::size_t i = at; i < out.size(); ++i) {
                if (ended) out[i] = 0;
                if (out[i] == 0) ended = true;
            }
            out.back() = 0;
        } else if (bit == 0x20) {
            out.insert(out.end(), {6, 4, r[WARRANTY_TYPE], 0});
        } else {
            const unsigned at = date_offset(bit);
            const std::uint16_t year = year_of(r, at);
            const std::uint8_t id = bit == 0x02 ? 2 : bit == 0x04 ? 3 : bit == 0x08 ? 4 : 5;
            out.insert(out.end(), {id, 8, 0, r[at + 2], static_cast<std::uint8_t>(year >> 8),
                                   static_cast<std::uint8_t>(year), bit == 0x08 ? r[at + 3] : std::uint8_t{0}, 0});
        }
    }
    return out;
}

bool date_valid(std::uint8_t month, std::uint16_t year) {
    return (month >= 1 && month <= 12 && year >= 1998 && year <= 2020) || (month == 0 && year == 0);
}

Bytes write_items(const std::uint8_t* req, std::uint32_t n) {
    const std::uint8_t tid = req[0];
    std::uint8_t r[WARRANTY_RECORD_SIZE];
    const bool read = record_get(r);
    std::uint8_t written = 0, refused = 0;
    bool unknown = false;
    const unsigned count = n >= 4 ? req[3] : 0;
    // Outside the payload the walk ends as with an unknown id.
    if (n < 4) unknown = true;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < count && !unknown; ++i) {
        const std::uint8_t id = at < n ? req[at] : 0;
        const std::uint32_t size = id == 1 ? 24 : id == 6 ? 4 : 8;
        if (id == 0 || id > 6 || at + size > n) {
            unknown = true;
            break;
        }
        const std::uint8_t* sb = req + at;
        if (id == 1) {
            const void* zero = std::memchr(sb + 4, 0, WARRANTY_TEXT_SIZE);
            const std::size_t len = zero ? static_cast<const std::uint8_t*>(zero) - (sb + 4) : WARRANTY_TEXT_SIZE;
            if (sb[2] != 1 || !zero || len > WARRANTY_TEXT_SIZE - 1) {
                refused |= 0x01;
            } else {
                std::memset(r + WARRANTY_TEXT1, 0, WARRANTY_TEXT_SIZE);
                std::memcpy(r + WARRANTY_TEXT1, sb + 4, len + 1);
                written |= 0x01;
            }
        } else if (id == 6) {
            if (sb[2] >= 1 && sb[2] <= 3) {
                r[WARRANTY_TYPE] = sb[2];
                written |= 0x20;
            } else {
                refused |= 0x20;
            }
        } else {
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (id - 1));
            const std::uint8_t month = sb[3];
            const auto year = static_cast<std::uint16_t>(sb[4] << 8 | sb[5]);
            if (date_valid(month, year)) {
                const unsigned d = date_offset(bit);
                std::memcpy(r + d, &year, 2);
                r[d + 2] = month;
                r[d + 3] = id == 4 && (sb[6] == 1 || sb[6] == 2) ? sb[6] : 1;
                written |= bit;
            } else {
                refused |= bit;
            }
        }
        at += size;
    }
    std::uint8_t cc = 0;
    bool wrote = false;
    if (read && !refused && !unknown) {
        cc = g_ports->write(r);
        wrote = cc == PMM_OK;
    }
    if (wrote) return {tid, 0x04, kDone, 0, 0, written, 0, 0};
    return {tid, 0x04, kFailed, cc, 0, refused, 0, 0};
}

// ---- The framework object ----

struct WarrantyObject {
    ConnLayer cl;
};
WarrantyObject g_server;

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WARRANTY_C_Class, o, id, a1, a2, a3);
    return kDone;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WARRANTY_C_Class, o, id, a1, a2, a3);
    mon_trace_id(kTraceFinalise);
    return kDone;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_id(kTraceMessage);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return kDone;
    const Bytes reply = war_message(static_cast<std::uint16_t>(a3), m, kmf_payload_available(m));
    CM_KMFMes_Free(m);
    void* sender = ooc_as<void>(a1);
    if (sender && !reply.empty()) {
        if (std::uint8_t* r = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()))) {
            std::memcpy(r, reply.data(), reply.size());
            ConnLayer_SendResponse(sender, o, r);
        }
    }
    return kDone;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {OOC_FINALIZE, Finalise}, {0, nullptr}};

}  // namespace

const OocClass WARRANTY_C_Class = {&WARRANTY_C_Class, &ConnLayer_Class, kEvents, 3, sizeof(WarrantyObject),
                                   "WARRANTY_C"};

void war_ports_set(const WarrantyPorts* ports) { g_ports = ports ? ports : &kPhonePorts; }

std::vector<std::uint8_t> war_message(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) return {};
    switch (key) {
        case WARRANTY_SERVER_RESOURCE << 8 | WARRANTY_READ_REQ: return read_items(p, n);
        case WARRANTY_SERVER_RESOURCE << 8 | WARRANTY_WRITE_REQ: return write_items(p, n);
        default: break;
    }
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    if (p[1] == 0xF0 && sub == 0x01) return {};
    if (key == (WARRANTY_SERVER_RESOURCE << 8 | 0xF0) && sub == 0x02) {
        static const char kBanner[] = "Warranty server 1.0";
        Bytes out = {p[0], 0xF0, 0x03, 0x01, 0x00, 0x01, 0x00};
        out.insert(out.end(), kBanner, kBanner + sizeof kBanner);
        return out;
    }
    if (key == (WARRANTY_SERVER_RESOURCE << 8 | 0xF0) && sub == 0x12)
        return {p[0], 0xF0, 0x13, 0x01, 0x00, 0x00, 0x00, 0x00};
    return {p[0], 0xF0, 0x01, p[1], 0, p[1] == 0xF0 ? sub : std::uint8_t{0}, 0, 0};
}

void war_create(std::uint16_t object) {
    g_server = WarrantyObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&WARRANTY_C_Class, &g_server, object, WARRANTY_SERVER_RESOURCE);
    if (!server) return;
    CM_ComMgr_Register(server, object, WARRANTY_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(server, kNoSubscriptions);
    CM_ComMgr_SetReady(server);
}

void war_delete() {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) ooc_send0(&g_server, OOC_FINALIZE);
}
