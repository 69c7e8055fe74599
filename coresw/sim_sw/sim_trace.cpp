// The SIM layer's monitor traces.
#include "sim_trace.h"

#include <algorithm>
#include <cstring>

#include "mon_trace.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"

namespace {

struct IdPair {
    std::uint16_t key;
    std::uint16_t number;
};

// Requests to the upper layer and their trace numbers (component 0x25).
constexpr IdPair kUplTrace[] = {
    {0x001F, 0x3B}, {0x1195, 0x00}, {0x1196, 0x01}, {0x1197, 0x02}, {0x1198, 0x03}, {0x1199, 0x04},
    {0x119A, 0x05}, {0x119B, 0x06}, {0x119C, 0x07}, {0x119D, 0x08}, {0x119E, 0x09}, {0x119F, 0x2A},
    {0x11A0, 0x2B}, {0x11A1, 0x2C}, {0x11A2, 0x2D}, {0x11A3, 0x2E}, {0x11A4, 0x2F}, {0x11A5, 0x0B},
    {0x11A6, 0x0C}, {0x11A7, 0x0D}, {0x11A8, 0x0E}, {0x11A9, 0x0F}, {0x11AA, 0x10}, {0x11AB, 0x11},
    {0x11AC, 0x12}, {0x11AD, 0x13}, {0x11AE, 0x14}, {0x11AF, 0x15}, {0x11B0, 0x16}, {0x11B1, 0x17},
    {0x11B2, 0x24}, {0x11B3, 0x0A}, {0x11B4, 0x25}, {0x11B5, 0x26}, {0x11B6, 0x27}, {0x11B7, 0x28},
    {0x11B8, 0x29}, {0x11B9, 0x18}, {0x11BA, 0x19}, {0x11BB, 0x1A}, {0x11BC, 0x32}, {0x11BD, 0x31},
    {0x11BE, 0x1B}, {0x11BF, 0x1C}, {0x11C0, 0x30}, {0x11E6, 0x3A}, {0x11E8, 0x38}, {0x11EA, 0x39},
    {0x11EE, 0x1D}, {0x11EF, 0x1E}, {0x11F0, 0x1F}, {0x11F1, 0x20}, {0x11F2, 0x21}, {0x11F3, 0x33},
    {0x11F4, 0x22}, {0x11F5, 0x23}, {0x11FB, 0x37}, {0x11FC, 0x36}, {0x1201, 0x3C}, {0x120A, 0x3D},
    {0x120B, 0x35}, {0x120D, 0x3E}, {0x120E, 0x3F}, {0x120F, 0x41}, {0x121B, 0x40}, {0x121E, 0x4D},
    {0x126D, 0x4E}, {0x00FF, 0xFFFF},
};

// Instructions of link-layer command records (component 0x20).
constexpr IdPair kInsTrace[] = {
    {0xDC, 0x01}, {0x2C, 0x04}, {0xFA, 0x05}, {0xF2, 0x06}, {0xA4, 0x07}, {0xA2, 0x08}, {0x20, 0x09},
    {0x24, 0x0A}, {0x26, 0x0B}, {0x28, 0x0C}, {0x88, 0x0D}, {0xB0, 0x0E}, {0xB2, 0x0F}, {0xC0, 0x10},
    {0xD6, 0x11}, {0x04, 0x12}, {0x44, 0x13}, {0x32, 0x14}, {0x10, 0x17}, {0xC2, 0x18}, {0x12, 0x19},
    {0x14, 0x1A}, {0x38, 0x21}, {0x37, 0x22}, {0x2A, 0x23}, {0xFF, 0xFFFF},
};

// Answer codes of the link layer traced without data (component 0x23).
constexpr IdPair kAnswerTrace[] = {
    {2, 0x09},   {10, 0x0A},  {11, 0x0B},  {12, 0x0C},  {13, 0x0D},  {20, 0x0E},   {21, 0x0F},  {22, 0x10},
    {23, 0x11},  {24, 0x26},  {31, 0x13},  {33, 0x14},  {40, 0x12},  {50, 0x15},   {53, 0x29},  {99, 0x08},
    {106, 0x23}, {108, 0x25}, {110, 0x17}, {111, 0x18}, {112, 0x19}, {115, 0x2A},  {4620, 0x22}, {0xFF, 0xFFFF},
};

// The kinds of a failed exchange (answer 30) by the second record's byte 2.
constexpr IdPair kErrorTrace[] = {
    {6, 0x1A}, {8, 0x1C}, {14, 0x1F}, {15, 0x1D}, {16, 0x20}, {17, 0x1E}, {30, 0x1B}, {50, 0x21},
};

// The event posters' trace numbers (component 0x28).
constexpr IdPair kEventTrace[] = {
    {0x070E, 0x00}, {0x072A, 0x01}, {0x077A, 0x05}, {0x076C, 0x06}, {0x0771, 0x07}, {0x0770, 0x08},
    {0x0772, 0x09}, {0x0775, 0x0A}, {0x0773, 0x0B}, {0x0774, 0x0C}, {0x0708, 0x28}, {0x0709, 0x29},
    {0x070A, 0x2A}, {0x070B, 0x2B}, {0x070C, 0x2C}, {0x070D, 0x2D}, {0x070F, 0x2E}, {0x0712, 0x30},
    {0x0713, 0x31}, {0x0714, 0x32}, {0x0711, 0x33}, {0x0710, 0x34}, {0x0717, 0x35}, {0x0718, 0x36},
    {0x0722, 0x37}, {0x071A, 0x38}, {0x071B, 0x39}, {0x071C, 0x3A}, {0x071D, 0x3B},
};

// Data lengths of the cache's ids from 0x270067.
constexpr struct {
    std::uint32_t id;
    std::uint8_t length;
} kCacheLengths[] = {
    {0x270068, 4}, {0x270069, 4}, {0x27006A, 1}, {0x27006B, 40}, {0x27006C, 9},
    {0x27006D, 4}, {0x27006F, 16}, {0x270070, 9}, {0x270071, 2},
};

template <std::size_t N>
const IdPair* Find(const IdPair (&table)[N], std::uint16_t key) {
    for (const IdPair& p : table) {
        if (p.key == key && p.number != 0xFFFF) return &p;
    }
    return nullptr;
}

std::uint16_t Get16(const void* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Emit(std::uint32_t id, const void* data, std::uint32_t length) {
    if (length == 0 || !data) {
        mon_trace_id(id);
    } else {
        mon_trace(length, id, data);
    }
}

// True when the command's data are a code, or a key: those are traced with
// the header alone.
bool SecretCommand(const std::uint8_t* apdu) {
    const std::uint8_t ins = apdu[1];
    if (sim_ins_is_chv(ins)) return true;
    if (ins == SIM_INS_UPDATE_BINARY) {
        return sim_flags.current_ef == SIM_EF_KC || sim_flags.current_ef == SIM_EF_KC_GPRS;
    }
    return false;
}

}  // namespace

std::uint32_t sim_upl_trace_id(std::uint16_t msg_id) {
    const IdPair* p = Find(kUplTrace, msg_id);
    return p ? 0x250000u | p->number : SIM_TRACE_UPL_MISS;
}

void sim_upl_trace(std::uint16_t msg_id) {
    const std::uint32_t id = sim_upl_trace_id(msg_id);
    if (id == SIM_TRACE_UPL_MISS) {
        mon_trace(2, id, &msg_id);
    } else {
        mon_trace_id(id);
    }
}

std::uint32_t sim_trace_msg_id(const void* record) {
    const auto* r = static_cast<const std::uint8_t*>(record);
    const std::uint8_t kind = r[4];
    if (kind == SIM_L2_COMMAND) {
        const IdPair* p = Find(kInsTrace, r[6]);
        return p ? 0x200000u | p->number : 0x200000u;
    }
    switch (kind) {
        case 1:
        case 32: return 0x200002;
        case 2: return 0x200003;
        case 55: return 0x200022;
        case 56: return 0x200021;
        default: return 0x200000;
    }
}

void sim_trace_msg(const void* record) {
    if (!record) return;
    const auto* r = static_cast<const std::uint8_t*>(record);
    const std::uint32_t id = sim_trace_msg_id(record);
    const std::uint8_t kind = r[4];
    if (kind == SIM_L2_COMMAND && id != 0x200000) {
        std::uint32_t length = std::min<std::uint32_t>(Get16(r + 2), SIM_L2_RECORD_SIZE - 5);
        if (SecretCommand(r + 5)) length = std::min<std::uint32_t>(length, SIM_APDU_HEADER);
        Emit(id, r + 5, length);
    } else if (id == 0x200000) {
        mon_trace(1, id, &r[4]);
    } else {
        mon_trace_id(id);
    }
}

void sim_trace_cmd(const void* answer, const std::uint8_t* second) {
    if (!answer) return;
    const auto* a = static_cast<const std::uint8_t*>(answer);
    const std::uint16_t code = Get16(a);
    if (const IdPair* p = Find(kAnswerTrace, code)) {
        mon_trace_id(0x230000u | p->number);
        return;
    }
    switch (code) {
        case SIM_ANS_ERROR: {
            std::uint32_t id = 0x230001;
            if (second) {
                for (const IdPair& p : kErrorTrace) {
                    if (p.key == second[2]) id = 0x230000u | p.number;
                }
            }
            mon_trace_id(id);
            return;
        }
        case 51:
            if (second) {
                Emit(0x230007, second, second[0] + 1u);
            } else {
                mon_trace_id(0x230007);
            }
            return;
        case SIM_ANS_READ_BINARY:
        case SIM_ANS_READ_RECORD: {
            const auto* d = static_cast<const sim_l2_answer_data*>(answer);
            const std::uint32_t id = code == SIM_ANS_READ_BINARY ? 0x230002 : 0x230003;
            // The contents of the key files stay out of the trace.
            const bool key_file = sim_flags.current_ef == SIM_EF_KC || sim_flags.current_ef == SIM_EF_KC_GPRS;
            Emit(id, d->data, key_file ? 0 : d->length);
            return;
        }
        case SIM_ANS_GSM_ALGORITHM:
            // SRES only: the ciphering key that follows it is never traced.
            Emit(0x230004, a + 2, 4);
            return;
        case SIM_ANS_SELECT_EF: Emit(0x230005, a + 2, 15); return;
        case SIM_ANS_STATUS:
            if (sim_flags.direct_apdu) {
                // The raw path's answer points to the card's bytes.
                const auto* d = static_cast<const sim_l2_answer_direct*>(answer);
                Emit(0x230006, d->data, std::min<std::uint32_t>(d->length, 28));
            } else {
                Emit(0x230006, a + 2, 28);
            }
            return;
        case SIM_ANS_INCREASE: Emit(0x230024, second ? second : a + 2, 6); return;
        case SIM_ANS_ENVELOPE_DATA:
        case SIM_ANS_ENVELOPE_DATA_91: Emit(0x230025, a + 3, a[2]); return;
        default: mon_trace(2, 0x230000, &code); return;
    }
}

void sim_srv_msg_trace(const std::uint8_t* payload, std::size_t length, bool sent) {
    if (!payload) return;
    const std::uint32_t id = sent ? SIM_TRACE_MSG_OUT : SIM_TRACE_MSG_IN;
    if (mon_trace_data_enabled(id)) {
        std::size_t n = std::min<std::size_t>(length, 255);
        // The code requests carry PIN and PUK digits from byte 4.
        if (length > 1) {
            const std::uint8_t msg = payload[1];
            if (msg == 0x01 || msg == 0x03 || msg == 0x05 || msg == 0x07) n = std::min<std::size_t>(n, 4);
        }
        mon_trace_data_send(static_cast<std::uint32_t>(n), id, payload);
    } else if (mon_trace_enabled(id)) {
        if (length < 2) return;
        const std::size_t n = std::min<std::size_t>(length - 1, sent ? 3 : 2);
        mon_trace_data_send(static_cast<std::uint32_t>(n), id, payload + 1);
    }
}

std::uint32_t sim_cache_trace_length(std::uint32_t id) {
    if ((id >> 16) != 0x27) return 0;
    if (id <= 0x27005B) return 0;
    if (id <= 0x270066) return 1;
    for (const auto& row : kCacheLengths) {
        if (row.id == id) return row.length;
    }
    return 0;
}

void sim_cache_trace(std::uint32_t id, const void* data) { Emit(id, data, sim_cache_trace_length(id)); }

std::uint32_t sim_event_trace_id(std::uint16_t event_id) {
    for (const IdPair& p : kEventTrace) {
        if (p.key == event_id) return 0x280000u | p.number;
    }
    return 0;
}
