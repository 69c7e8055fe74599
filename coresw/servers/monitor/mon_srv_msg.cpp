// The monitor server's messages: trace configuration, spy sets, marker
// record, counters and the common messages. Every length and count of a
// request is checked against the received payload.
#include <cstring>
#include <memory>

#include "hw_board.h"
#include "mon_init.h"
#include "mon_ppc.h"
#include "mon_server.h"
#include "mon_trace.h"
#include "pmm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum : std::uint8_t {
    kDone = 0, kNothing = 1, kBad = 2, kStorage = 3, kAddress = 5, kNotPermitted = 6, kFormatG = 7, kBusy = 8
};
constexpr std::uint8_t kFormatC = 0x43, kFormatD = 0x44, kFormatGLetter = 0x47, kStoreMode = 0x45;
constexpr std::uint8_t kMsgSpyLetter = 0x48, kLinkSpyLetter = 0x49;
constexpr char kBanner[] = "R740 monitor server v1.00";
static_assert(8 + sizeof kBanner == 34);

struct Pending {
    mon_trace_config copy;
    Bytes reply;
    std::uint8_t mode;
};
std::unique_ptr<Pending> pending;

bool Permitted() { return mon_product_mode_query(2) != 0; }

bool AddressZero(const std::uint8_t* p, std::uint32_t length) {
    return length >= 8 && p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] == 0;
}

// The route notice (message 0x02) to the old destination, from the live
// template; with a new route sub-block or none.
void RouteNotice(const std::uint8_t* route) {
    const mon_trace_config* live = mon_trace_config_live();
    std::uint8_t m[12 + 8];
    std::memcpy(m, live->header, 12);
    const std::uint16_t field = route ? 6 + 8 : 6;
    std::memcpy(m + 4, &field, 2);
    m[8] = mon_trace_sequence_next();
    m[9] = 2;
    m[10] = 0;
    m[11] = route ? 1 : 0;
    if (route) std::memcpy(m + 12, route, 8);
    mon_trace_link_send(m, route ? 20 : 12);  // a failed notice is dropped
}

bool Apply(mon_trace_config* copy, std::uint8_t mode) {
    if (mode == kStoreMode) {
        if (pmm_record_write(MON_PMM_GROUP, MON_CONFIG_RECORD, copy, MON_CONFIG_SIZE) != PMM_OK) return false;
    } else {
        pmm_record_delete(MON_PMM_GROUP, MON_CONFIG_RECORD);
    }
    mon_trace_config* live = mon_trace_config_live();
    const std::uint8_t flags = copy->flags;
    std::memcpy(live, copy, 152);
    live->flags = 0;
    live->checksum = copy->checksum;
    mon_trace_sequence_reset();
    mon_output_select(live->header[0]);
    live->flags = flags;
    mon_spy_masks_update();
    mon_link_spy_install();
    return true;
}

Bytes ConfigSet(const std::uint8_t* p, std::uint32_t length, MonReplyKind* kind) {
    mon_trace_self(0x10005);
    std::uint8_t status = kDone;
    const std::uint8_t format = length > 8 ? p[8] : 0;
    mon_trace_config copy = *mon_trace_config_live();
    const mon_trace_config& live = *mon_trace_config_live();
    if (!Permitted()) {
        status = kNotPermitted;
    } else if (length < 12) {
        status = kBad;
    } else if (!AddressZero(p, length)) {
        status = kAddress;
    } else {
        switch (format) {
            case kFormatC:
                copy.header[11] = 2;
                copy.extension = 4;
                copy.header[12] = 0;
                copy.header[13] = 4;
                break;
            case kFormatD:
                copy.header[11] = 1;
                copy.extension = 0;
                break;
            case kFormatGLetter: status = kFormatG; break;
            default: status = kBad; break;
        }
    }
    const std::uint8_t n = length >= 12 ? p[11] : 0;
    if (status == kDone) {
        if (n == 0) copy.flags |= MON_POINT_MAP | MON_DATA_MAP;
        else copy.flags = 0;
        if (pending) status = kBusy;
    }
    const std::uint8_t* notice = nullptr;
    std::uint32_t at = 12;
    for (unsigned i = 0; status == kDone && i < n; ++i) {
        if (at + 4 > length || p[at + 1] < 4 || at + p[at + 1] > length) {
            status = kBad;
            break;
        }
        const std::uint8_t* sb = p + at;
        switch (sb[0]) {
            case 2:
            case 3:
                if (sb[3] != 64 || sb[1] < 68) {
                    status = kBad;
                } else if (sb[0] == 2) {
                    std::memcpy(copy.point_map, sb + 4, 64);
                    copy.flags |= MON_POINT_MAP;
                } else {
                    std::memcpy(copy.data_map, sb + 4, 64);
                    copy.flags |= MON_DATA_MAP;
                }
                break;
            case 4:
                if (sb[1] != 4) status = kBad;
                else if (sb[2] == 0x40) copy.flags = 3;
                else if (sb[2] == 0x41) copy.flags = 1;
                else if (sb[2] == 0x42) copy.flags = 2;
                else {
                    status = kBad;
                    mon_trace_self(0x10030);
                }
                break;
            case 5:
                if (sb[1] != 8) {
                    status = kBad;
                    break;
                }
                copy.header[0] = sb[2];
                copy.header[1] = sb[3];
                copy.header[6] = sb[4];
                // Messages to device 0xFD leave by their own media byte: the
                // template's media is the route.
                if (live.header[0] != MON_MEDIA_NONE &&
                    (sb[2] != live.header[0] || sb[3] != live.header[1] || sb[4] != live.header[6]))
                    notice = sb;
                break;
            default:
                status = kBad;
                mon_trace_self(0x1002F);
                break;
        }
        at += sb[1];
    }
    if (status == kDone && copy.header[0] == MON_MEDIA_NONE) status = kBad;

    Bytes reply(12, 0);
    reply[0] = p[0];
    reply[1] = 0x01;
    *kind = MonReplyKind::now;
    if (status == kDone) {
        if (notice) RouteNotice(notice);
        copy.checksum = mon_config_checksum(&copy, 152);
        mon_trace_config* l = mon_trace_config_live();
        if (l->flags) {
            l->flags = 0;  // tracing stops now
            l->checksum = mon_config_checksum(l, 152);
        }
        if (format != kFormatD) reply.insert(reply.end(), {6, 4, 0xC3, 0x50});
        reply[11] = format != kFormatD ? 1 : 0;
        if (mon_trace_tx_count_get() != -1) {
            pending = std::make_unique<Pending>(Pending{copy, reply, p[9]});
            *kind = MonReplyKind::pending;
            return reply;
        }
        if (!Apply(&copy, p[9])) {
            status = kStorage;
            reply.resize(12);
            reply[11] = 0;
        }
    }
    reply[2] = status;
    return reply;
}

Bytes SwitchOff(const std::uint8_t* p, std::uint32_t length) {
    mon_trace_self(0x10006);
    std::uint8_t status = kDone;
    if (!Permitted()) status = kNotPermitted;
    else if (!AddressZero(p, length)) status = kAddress;
    mon_trace_config* live = mon_trace_config_live();
    mon_trace_config copy = *live;
    if (status == kDone) {
        switch (p[2]) {
            case 0x40: copy.flags = 0; break;
            case 0x41: copy.flags &= static_cast<std::uint8_t>(~(MON_ALL_POINTS | MON_POINT_MAP)); break;
            case 0x42: copy.flags &= static_cast<std::uint8_t>(~(MON_ALL_DATA | MON_DATA_MAP)); break;
            default: status = kBad; break;
        }
    }
    if (status == kDone) {
        copy.checksum = mon_config_checksum(&copy, 152);
        std::uint32_t size = 0;
        if (pmm_record_size_get(MON_PMM_GROUP, MON_CONFIG_RECORD, &size) == PMM_OK) {
            const std::uint8_t r = live->flags ? pmm_record_write(MON_PMM_GROUP, MON_CONFIG_RECORD, &copy, MON_CONFIG_SIZE)
                                               : pmm_record_delete(MON_PMM_GROUP, MON_CONFIG_RECORD);
            if (r != PMM_OK) status = kStorage;
        }
    }
    if (status == kDone) {
        *live = copy;
        if (live->header[0] != MON_MEDIA_NONE) RouteNotice(nullptr);
        if (live->flags == 0) {
            mon_output_select(MON_MEDIA_NONE);
        }
        mon_spy_masks_update();
        mon_link_spy_install();
    }
    Bytes reply(12, 0);
    reply[0] = p[0];
    reply[1] = 0x04;
    reply[2] = status;
    return reply;
}

Bytes ConfigGet(const std::uint8_t* p) {
    mon_trace_self(0x10007);
    const mon_trace_config& live = *mon_trace_config_live();
    Bytes reply(12, 0);
    reply[0] = p[0];
    reply[1] = 0x07;
    if (!Permitted()) {
        reply[2] = kNotPermitted;
        return reply;
    }
    std::uint8_t count = 0;
    auto block = [&](std::uint8_t type, std::uint8_t size, const std::uint8_t* data, std::uint8_t data_size, bool ff) {
        reply.insert(reply.end(), {type, size, 0, data_size});
        if (ff) reply.insert(reply.end(), data_size, 0xFF);
        else reply.insert(reply.end(), data, data + data_size);
        ++count;
    };
    if (live.flags & (MON_POINT_MAP | MON_ALL_POINTS)) block(2, 68, live.point_map, 64, !(live.flags & MON_POINT_MAP));
    if (live.flags & (MON_DATA_MAP | MON_ALL_DATA)) block(3, 68, live.data_map, 64, !(live.flags & MON_DATA_MAP));
    if (live.header[0] != MON_MEDIA_NONE) {
        reply.insert(reply.end(), {5, 8, live.header[0], live.header[1], live.header[6], 0, 0, 0});
        ++count;
    }
    const std::uint8_t* msg_set = mon_spy_set(MonSpySet::message);
    const std::uint8_t* link_set = mon_spy_set(MonSpySet::link);
    if (!(msg_set[0] & 0x01)) block(9, 36, msg_set, 32, false);
    if (!(link_set[0] & 0x01)) block(10, 36, link_set, 32, false);
    reply[2] = count ? kDone : kNothing;
    reply[11] = count;
    return reply;
}

Bytes SpySet(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t letter = length > 2 ? p[2] : 0;
    std::uint8_t status = kDone;
    const std::uint8_t c = length > 3 ? p[3] : 0;
    if (c == 0 || (letter != kMsgSpyLetter && letter != kLinkSpyLetter) || 4u + c > length) {
        status = kBad;
    } else {
        const MonSpySet which = letter == kMsgSpyLetter ? MonSpySet::message : MonSpySet::link;
        const std::uint16_t record = letter == kMsgSpyLetter ? MON_MSG_SPY_RECORD : MON_LINK_SPY_RECORD;
        std::uint8_t set[32] = {};
        for (unsigned i = 0; i < c; ++i) {
            const std::uint8_t r = p[4 + i];
            if (r == 0) status = kBad;
            set[r >> 3] |= static_cast<std::uint8_t>(0x80 >> (r & 7));
        }
        if (status == kBad) {
            pmm_record_delete(MON_PMM_GROUP, record);
            mon_spy_set_all(which);
        } else if (pmm_record_write(MON_PMM_GROUP, record, set, 32) != PMM_OK) {
            pmm_record_delete(MON_PMM_GROUP, record);
            mon_spy_set_all(which);
            status = kStorage;
        } else {
            std::memcpy(mon_spy_set(which), set, 32);
        }
    }
    mon_trace_self_u8(0x10077, status);
    return {p[0], 0x1A, letter, status};
}

Bytes SpyReset(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t letter = length > 2 ? p[2] : 0;
    std::uint8_t status = kDone;
    if (letter != kMsgSpyLetter && letter != kLinkSpyLetter) {
        status = kBad;
    } else {
        const std::uint8_t r =
            pmm_record_delete(MON_PMM_GROUP, letter == kMsgSpyLetter ? MON_MSG_SPY_RECORD : MON_LINK_SPY_RECORD);
        if (r != PMM_OK && r != PMM_MISSING) status = kStorage;
        else mon_spy_set_all(letter == kMsgSpyLetter ? MonSpySet::message : MonSpySet::link);
    }
    mon_trace_self_u8(0x10078, status);
    return {p[0], 0x1C, letter, status};
}

// The marker record: 13 fixed bytes and their 8-bit sum.
void MarkerValue(std::uint8_t* out) {
    static constexpr std::uint8_t kValue[13] = {'R', '7', '4', '0', '-', 'M', 'A', 'R', 'K', 'E', 'R', 0x01, 0x00};
    std::memcpy(out, kValue, 13);
    std::uint8_t sum = 0;
    for (std::uint8_t b : kValue) sum = static_cast<std::uint8_t>(sum + b);
    out[13] = sum;
}

Bytes Marker(const std::uint8_t* p, std::uint32_t length) {
    std::uint8_t status = 1;
    const std::uint8_t command = length > 2 ? p[2] : 0xFF;
    if (command == 0) {
        std::uint8_t record[14];
        MarkerValue(record);
        status = pmm_record_write(MON_MARKER_GROUP, 0, record, 14) == PMM_OK ? 0 : 1;
    } else if (command == 1) {
        const std::uint8_t r = pmm_record_delete(MON_MARKER_GROUP, 0);
        if (r == PMM_OK) hw_reset_generate(4);
        status = r == PMM_MISSING ? 0 : 1;
    }
    return {p[0], 0x14, status, 0};
}

Bytes ErrorReply(const std::uint8_t* p, std::uint32_t length) {
    Bytes r = {p[0], 0xF0, 0x01, p[1], 0, 0, 0, 0};
    if (p[1] == 0xF1) {
        r[5] = length > 2 ? p[2] : 0;
    } else if (p[1] == 0xF2) {
        std::uint32_t i = 1;
        while (i < length && p[i] == 0xF2) ++i;
        r[4] = static_cast<std::uint8_t>(i - 1);
        r[5] = i < length ? p[i] : 0;
    }
    return r;
}

Bytes Common(const std::uint8_t* p, std::uint32_t length, MonReplyKind* kind) {
    const std::uint8_t sub = length > 2 ? p[2] : 0;
    switch (sub) {
        case 1:
            mon_trace_self_u8(0x10051, length > 3 ? p[3] : 0);
            *kind = MonReplyKind::none;
            return {};
        case 2: {
            Bytes r = {p[0], 0xF0, 3, 0x14, 0x02, 0x03, 0x01, 0x1C};
            r.insert(r.end(), kBanner, kBanner + sizeof kBanner);
            return r;
        }
        case 0x12: return {p[0], 0xF0, 0x13, 0x14, 0x03, 0, 0, 0};
        default: {
            mon_trace_self(0x10009);
            Bytes r = ErrorReply(p, length);
            r[4] = r[5] = 0;
            return r;
        }
    }
}

}  // namespace

MonReply mon_server_message(std::uint16_t key, const std::uint8_t* p, std::uint32_t length) {
    MonReply out;
    if (!p || length < 2) return out;
    out.kind = MonReplyKind::now;
    switch (key) {
        case 0x3800: out.bytes = ConfigSet(p, length, &out.kind); break;
        case 0x3803: out.bytes = SwitchOff(p, length); break;
        case 0x3806: out.bytes = ConfigGet(p); break;
        case 0x3808: out.bytes = {p[0], 0x09, mon_product_mode_query(1), 0}; break;
        case 0x380A: out.bytes = mon_ppc_msg_read(p, length); break;
        case 0x380C: out.bytes = mon_ppc_msg_reset(p, length); break;
        case 0x380E: out.bytes = mon_ppc_msg_write(p, length); break;
        case 0x3813: out.bytes = Marker(p, length); break;
        case 0x3815: out.bytes = mon_ppc_msg_paired(p, length); break;
        case 0x3817: out.bytes = mon_ppc_msg_decrement(p, length); break;
        case 0x3819: out.bytes = SpySet(p, length); break;
        case 0x381B: out.bytes = SpyReset(p, length); break;
        case 0x38F0: out.bytes = Common(p, length, &out.kind); break;
        default: out.bytes = ErrorReply(p, length); break;
    }
    if (out.kind == MonReplyKind::now && out.bytes.empty()) out.kind = MonReplyKind::none;
    return out;
}

bool mon_server_change_pending() { return pending != nullptr; }

void mon_server_pending_drop() { pending.reset(); }

bool mon_server_pending_check(Bytes* reply) {
    if (!pending || mon_trace_tx_count_get() != -1) return false;
    if (!Apply(&pending->copy, pending->mode)) {
        pending->reply.resize(12);
        pending->reply[2] = kStorage;
        pending->reply[11] = 0;
    }
    *reply = std::move(pending->reply);
    pending.reset();
    return true;
}

std::uint8_t mon_server_defaults_restore(std::uint8_t group, std::uint8_t kind) {
    switch (kind) {
        case 0: break;
        case 1: return 4;
        case 2: return 5;
        default: return 1;
    }
    if (group == MON_PPC_GROUP) return mon_ppc_defaults_restore() ? 0 : 1;
    if (group != MON_PMM_GROUP) return 1;
    const std::uint8_t r = pmm_record_delete(MON_PMM_GROUP, MON_CONFIG_RECORD);
    bool ok = r == PMM_OK || r == PMM_MISSING;
    std::uint8_t ff[32];
    std::memset(ff, 0xFF, sizeof ff);
    ok = pmm_record_write(MON_PMM_GROUP, 1, ff, 8) == PMM_OK && ok;
    ok = pmm_record_write(MON_PMM_GROUP, 2, ff, 32) == PMM_OK && ok;
    ok = pmm_record_write(MON_PMM_GROUP, 3, ff, 32) == PMM_OK && ok;
    return ok ? 0 : 1;
}
