// The IrLAP frame codec's receive side: the classifier of received frames,
// the negotiation parameters, the discovery log and the device address.
#include <cstring>
#include <random>

#include "SimTrace.h"
#include "irda_hal.h"
#include "irda_ias.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "os.h"
#include "os_mem.h"

namespace {

std::minstd_rand& generator() {
    static std::minstd_rand g{std::random_device{}()};
    return g;
}

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The highest set bit of a value (0 when none).
std::uint16_t top_bit(std::uint16_t v) {
    std::uint16_t bit = 0;
    for (std::uint16_t b = 1; b != 0; b = static_cast<std::uint16_t>(b << 1))
        if (v & b) bit = b;
    return bit;
}

// log2 of the highest set bit (0 for 0).
unsigned log2_bit(std::uint16_t v) {
    unsigned n = 0;
    while (v > 1) {
        v = static_cast<std::uint16_t>(v >> 1);
        ++n;
    }
    return n;
}

void take_disc_info(const std::uint8_t* frame, std::uint16_t length) {
    std::uint16_t n = length > 14 ? static_cast<std::uint16_t>(length - 14) : 0;
    if (n > IRLAP_DISC_INFO_MAX) n = IRLAP_DISC_INFO_MAX;
    if (n != 0) std::memcpy(irlap_rx.disc_info, frame + 14, n);
    irlap_rx.disc_info[n] = 0;
    irlap_rx.disc_info_length = n;
}

// A copy of a TEST frame's information, replacing an unconsumed one.
void take_test_info(const std::uint8_t* p, std::uint16_t n) {
    if (irlap_rx.test_info != nullptr) os_block_dealloc(irlap_rx.test_info);
    irlap_rx.test_info = nullptr;
    irlap_rx.test_length = 0;
    if (n == 0) return;
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (copy == nullptr) return;
    std::memcpy(copy, p, n);
    irlap_rx.test_info = copy;
    irlap_rx.test_length = n;
}

std::uint16_t classify_supervisory(const std::uint8_t* f, std::uint16_t length) {
    static const std::uint8_t codes[8] = {2, 1, 4, 3, 6, 5, 8, 7};
    if (length < 2 || !irlap_rx.pf) return IRLAP_C_NONE;
    if ((f[0] & 0xFE) != irlap_link.conn_address) return IRLAP_C_NONE;
    irlap_link.nr = static_cast<std::uint8_t>(f[1] >> 5);
    irlap_rx.s_type = static_cast<std::uint8_t>((f[1] >> 2) & 3);
    return codes[((f[1] >> 1) & 7) | irlap_rx.cr];
}

std::uint16_t classify_xid_command(const std::uint8_t* f, std::uint16_t length) {
    if (length < 14 || f[0] != 0xFF || f[2] != 0x01) return IRLAP_C_NONE;
    const std::uint32_t source = le32(f + 3);
    const std::uint32_t dest = le32(f + 7);
    if (source == 0 || source == 0xFFFFFFFFu) return IRLAP_C_NONE;
    if (dest == 0 || (dest != 0xFFFFFFFFu && dest != irlap_own_address)) return IRLAP_C_NONE;
    irlap_rx.peer_address = source;
    irlap_rx.dest_address = dest;
    irlap_rx.disc_flags = static_cast<std::uint8_t>(f[11] & 7);
    irlap_rx.slot = f[12];
    if (irlap_rx.slot != 0xFF) return IRLAP_C_XID_CMD;
    std::uint16_t hints = 0;
    if (length > 14) {
        hints = static_cast<std::uint16_t>(f[14] << 8);
        if ((f[14] & 0x80) && length > 15) hints = static_cast<std::uint16_t>(hints | f[15]);
    }
    irlap_rx.hints = hints;
    irlap_last_hints = hints;
    take_disc_info(f, length);
    return IRLAP_C_XID_FINAL;
}

std::uint16_t classify_snrm(const std::uint8_t* f, std::uint16_t length) {
    if (length == 2 && (f[0] & 0xFE) == irlap_link.conn_address) return IRLAP_C_SNRM_CONN;
    if (length < 11) return IRLAP_C_NONE;
    if (le32(f + 6) != irlap_own_address) return IRLAP_C_NONE;
    const std::uint8_t proposed = static_cast<std::uint8_t>(f[10] >> 1);
    if (proposed == 0 || proposed == 0x7F) return IRLAP_C_NONE;
    irlap_rx.peer_address = le32(f + 2);
    irlap_rx.dest_address = le32(f + 6);
    irlap_rx.proposed_conn = static_cast<std::uint8_t>(f[10] & 0xFE);
    irlap_params_parse(f + 11, static_cast<std::uint16_t>(length - 11));
    return irlap_rx.cr ? IRLAP_C_SNRM : IRLAP_C_RNRM;
}

std::uint16_t classify_test(const std::uint8_t* f, std::uint16_t length) {
    if (f[0] == 0xFF) {
        if (length < 10) return IRLAP_C_NONE;
        const std::uint32_t dest = le32(f + 6);
        if (dest != 0xFFFFFFFFu && dest != irlap_own_address) return IRLAP_C_NONE;
        irlap_rx.peer_address = le32(f + 2);
        irlap_rx.dest_address = dest;
        take_test_info(f + 10, length > 10 ? static_cast<std::uint16_t>(length - 10) : 0);
        os_timer_start(IRDA_MGR_IDLE_TIMER, 24000);
        return IRLAP_C_TEST_CMD;
    }
    if (f[0] == 0xFE) return IRLAP_C_TEST_RSP;
    take_test_info(f + 2, length > 2 ? static_cast<std::uint16_t>(length - 2) : 0);
    return IRLAP_C_TEST_CONN;
}

std::uint16_t classify_unnumbered(const std::uint8_t* f, std::uint16_t length) {
    if (!irlap_rx.pf) return IRLAP_C_NONE;
    const std::uint8_t cr = irlap_rx.cr;
    switch (f[1] & 0xEF) {
        case 0x03:
            if (cr) {
                irlap_rx.info = f + 2;
                irlap_rx.info_length = static_cast<std::uint16_t>(length - 2);
            }
            return cr ? IRLAP_C_UI_CMD : IRLAP_C_UI_RSP;
        case 0x0F:
            return IRLAP_C_DM;
        case 0x2F:
            return classify_xid_command(f, length);
        case 0x43:
            if ((f[0] & 0xFE) != irlap_link.conn_address) return IRLAP_C_NONE;
            return cr ? IRLAP_C_DISC : IRLAP_C_RD;
        case 0x63:
            if (length >= 10) {
                irlap_rx.peer_address = le32(f + 2);
                irlap_rx.dest_address = le32(f + 6);
                irlap_params_parse(f + 10, static_cast<std::uint16_t>(length - 10));
            }
            return IRLAP_C_UA;
        case 0x83:
            return classify_snrm(f, length);
        case 0x87:
            return length > 4 ? IRLAP_C_FRMR : IRLAP_C_NONE;
        case 0xAF:
            if (length <= 13) return IRLAP_C_NONE;
            irlap_rx.peer_address = le32(f + 3);
            irlap_rx.dest_address = le32(f + 7);
            irlap_rx.slot = f[12];
            take_disc_info(f, length);
            return IRLAP_C_XID_RSP;
        case 0xE3:
            return classify_test(f, length);
        case 0xEF:
            if (length == 4 && f[0] == 0xFF && f[2] == 0xFF && f[3] == 0xFF &&
                irlap_link.role == IRLAP_ROLE_SECONDARY)
                return IRLAP_C_FFFF;
            return IRLAP_C_NONE;
        default:
            return cr ? IRLAP_C_U_CMD : IRLAP_C_U_RSP;
    }
}

std::uint16_t classify_information(const std::uint8_t* f, std::uint16_t length) {
    const bool marked = irlap_rx.pf || (length > 4 && (f[4] & 0x40)) || (length > 2 && (f[2] & 0x7F) == 0);
    if (!marked) return IRLAP_C_NONE;
    if ((f[0] & 0xFE) != irlap_link.conn_address) return IRLAP_C_NONE;
    irlap_link.nr = static_cast<std::uint8_t>(f[1] >> 5);
    irlap_link.ns = static_cast<std::uint8_t>((f[1] >> 1) & 7);
    irlap_rx.info = f + 2;
    irlap_rx.info_length = static_cast<std::uint16_t>(length - 2);
    return irlap_rx.cr ? IRLAP_C_I_CMD : IRLAP_C_I_RSP;
}

}  // namespace

std::uint32_t irlap_random() { return static_cast<std::uint32_t>(generator()()); }
void irlap_random_seed(std::uint32_t seed) { generator().seed(seed == 0 ? 1 : seed); }

std::uint16_t irlap_frame_classify(const std::uint8_t* frame, std::uint16_t length) {
    irlap_rx.info = nullptr;
    irlap_rx.info_length = 0;
    irlap_rx.received = 1;
    irlap_vars.sensed = 1;
    if (frame == nullptr || length < 2) {
        SimTraceWritef("IrLAP: frame of %u bytes dropped", length);
        return IRLAP_C_NONE;
    }
    irlap_rx.cr = static_cast<std::uint8_t>(frame[0] & 1);
    irlap_rx.control_low = static_cast<std::uint8_t>(frame[1] & 0x0F);
    irlap_rx.pf = static_cast<std::uint8_t>((frame[1] >> 4) & 1);
    if ((frame[1] & 0x03) == 0x01) return classify_supervisory(frame, length);
    if ((frame[1] & 0x03) == 0x03) return classify_unnumbered(frame, length);
    return classify_information(frame, length);
}

std::uint16_t irlap_params_parse(const std::uint8_t* bytes, std::uint16_t length) {
    std::uint16_t pos = 0;
    irlap_params& p = irlap_rx.peer;
    while (bytes != nullptr && pos + 2 <= length) {
        const std::uint8_t pi = bytes[pos];
        const std::uint8_t pl = bytes[pos + 1];
        if (pos + 2 + pl > length) {
            SimTraceWritef("IrLAP: parameter 0x%02X of %u bytes runs past the frame", pi, pl);
            break;
        }
        const std::uint8_t* v = bytes + pos + 2;
        if (pl >= 1) {
            switch (pi) {
                case 0x01:
                    p.baud = pl < 2 ? v[0] : static_cast<std::uint16_t>(v[0] | v[1] << 8);
                    break;
                case 0x08:
                    p.disconnect_threshold = v[0];
                    break;
                case 0x82:
                    p.max_turnaround = static_cast<std::uint8_t>(v[0] & 0x0F);
                    break;
                case 0x83:
                    p.data_size = static_cast<std::uint8_t>(v[0] & 0x3F);
                    break;
                case 0x84:
                    p.window = static_cast<std::uint8_t>(v[0] & 0x7F);
                    break;
                case 0x85:
                    p.add_bofs = v[0];
                    break;
                case 0x86:
                    p.min_turnaround = v[0];
                    break;
                default:
                    break;
            }
        }
        pos = static_cast<std::uint16_t>(pos + 2 + pl);
    }
    return pos;
}

void irlap_params_negotiate(const irlap_params* peer) {
    if (peer == nullptr) return;
    irlap_params& n = irlap_neg.p;
    const irlap_params& own = irlap_own_params;
    n.baud = static_cast<std::uint8_t>(peer->baud & own.baud);
    if (n.baud == 0) n.baud = 0x02;
    n.disconnect_threshold = static_cast<std::uint8_t>(peer->disconnect_threshold & own.disconnect_threshold);
    if (n.disconnect_threshold == 0) n.disconnect_threshold = 0x80;
    n.data_size = static_cast<std::uint8_t>(top_bit(peer->data_size & own.data_size));
    if (n.data_size == 0) n.data_size = 1;
    if (irlap_link.role == IRLAP_ROLE_SECONDARY && (n.baud & 0x38) == 0) n.data_size = 1;
    n.window = static_cast<std::uint8_t>(top_bit(peer->window));
    n.add_bofs = static_cast<std::uint8_t>(top_bit(peer->add_bofs));
    n.min_turnaround = static_cast<std::uint8_t>(top_bit(peer->min_turnaround));
    if (n.baud < 32) {
        n.max_turnaround = 1;
    } else if (irlap_link.role == IRLAP_ROLE_PRIMARY) {
        n.max_turnaround = static_cast<std::uint8_t>(top_bit(peer->max_turnaround));
        if (n.max_turnaround == 0) n.max_turnaround = 1;
    } else {
        n.max_turnaround = static_cast<std::uint8_t>(own.max_turnaround | (own.max_turnaround - 1));
    }
    irlap_neg.max_info = static_cast<std::uint16_t>(n.data_size << 6);
}

void irlap_params_apply() {
    static const std::uint8_t bof_table[8][8] = {
        {1, 0, 0, 0, 0, 0, 0, 0},   {4, 2, 1, 0, 0, 0, 0, 0},     {8, 4, 2, 1, 0, 0, 0, 0},
        {16, 8, 4, 2, 1, 0, 0, 0},  {24, 12, 6, 3, 1, 1, 0, 0},   {48, 24, 12, 6, 3, 2, 1, 0},
        {2, 2, 2, 2, 2, 2, 2, 2},   {2, 2, 2, 2, 2, 2, 2, 2}};
    static const std::uint8_t disconnect_seconds[8] = {3, 8, 12, 16, 20, 25, 30, 40};
    static const std::uint16_t poll_ms[4] = {480, 240, 96, 48};
    static const std::uint16_t turnaround_ms[4] = {500, 250, 100, 50};

    const irlap_params& n = irlap_neg.p;
    const std::uint16_t speed = top_bit(n.baud);
    std::uint16_t min_turn = 0;
    if (n.min_turnaround == 0x01) min_turn = 3;
    else if (n.min_turnaround == 0x02 || n.min_turnaround == 0x04) min_turn = 2;
    irda_hal_speed_set(speed);
    irlap_min_turnaround_set(min_turn);

    const std::uint8_t low = static_cast<std::uint8_t>(speed & 0xFF);
    const unsigned speed_index = low == 0 ? 0 : log2_bit(low);
    irlap_neg.bof_count = static_cast<std::uint8_t>(1 + bof_table[speed_index][log2_bit(n.add_bofs) & 7]);

    const unsigned seconds = disconnect_seconds[log2_bit(n.disconnect_threshold) & 7];
    irlap_neg.disconnect_ticks = static_cast<std::uint16_t>(seconds * 1000 / 5);
    irlap_link.disconnect_count = static_cast<std::uint16_t>(seconds * 1000 / 500);
    irlap_link.retry_limit = 6;

    unsigned i = log2_bit(n.max_turnaround);
    if (i > 3) i = 3;
    irlap_neg.poll_ticks = static_cast<std::uint16_t>(poll_ms[i] / 5);
    irlap_neg.turnaround_ticks = static_cast<std::uint16_t>(turnaround_ms[i] / 5);
}

void irlap_params_default() {
    irlap_neg.bof_count = 11;
    irlap_neg.p = irlap_params{0xBE, 7, 15, 1, 0xFC, 7, 15};
    irlap_neg.slot_code = 1;
    ias_value_release();
}

void irlap_link_clear(irlap_link_record* link) {
    if (link == nullptr) return;
    link->nr = link->ns = link->vr = link->vs = 0;
    link->state_bytes[0] = link->state_bytes[1] = 0;
    link->retry_limit = 0;
    link->disconnect_count = 0;
}

void irlap_device_address_new(std::uint32_t* address) {
    if (address == nullptr) return;
    for (int draw = 0; draw < 4; ++draw) {
        const std::uint32_t a = irlap_random() % 0xFFFF;
        if (a != 0 && a != 0xFFFFFFFFu) {
            *address = a;
            return;
        }
    }
    *address = 0x29081950;
}

std::uint8_t irlap_slot_code(std::uint8_t slots) {
    switch (slots) {
        case 6:
            return 1;
        case 8:
            return 2;
        case 16:
            return 3;
        default:
            return 0;
    }
}

// ---- Discovery log ----

void irlap_discovery_log_clear() {
    for (auto& e : irlap_discovery_log) {
        if (e.nickname != nullptr) os_block_dealloc(e.nickname);
        e = irlap_discovery_entry{};
    }
    irlap_discovery_last = 0xFF;
}

void irlap_discovery_log_store() {
    const std::uint8_t slot = irlap_rx.slot == 0xFF ? 0 : irlap_rx.slot;
    if (slot >= IRLAP_DISCOVERY_ENTRIES) return;
    irlap_discovery_entry& e = irlap_discovery_log[slot];
    const std::uint8_t* info = irlap_rx.disc_info;
    std::uint16_t n = irlap_rx.disc_info_length;
    if (n > IRLAP_DISC_INFO_MAX) n = IRLAP_DISC_INFO_MAX;
    std::uint16_t pos = 0;
    std::uint16_t hints = 0;
    if (pos < n) {
        hints = static_cast<std::uint16_t>(info[pos] << 8);
        const bool more = info[pos] & 0x80;
        ++pos;
        if (more && pos < n) hints = static_cast<std::uint16_t>(hints | info[pos++]);
    }
    std::uint8_t charset = 0;
    if (pos < n) charset = info[pos++];
    e.address = irlap_rx.peer_address;
    e.hints = hints;
    e.charset = charset;
    if (e.nickname != nullptr) os_block_dealloc(e.nickname);
    e.nickname = nullptr;
    const std::uint16_t name_length = static_cast<std::uint16_t>(n - pos);
    auto* name = static_cast<char*>(os_block_alloc(name_length + 1u));
    if (name != nullptr) {
        if (name_length != 0) std::memcpy(name, info + pos, name_length);
        name[name_length] = 0;
        e.nickname = name;
    }
    irlap_discovery_last = slot;
}

std::uint8_t irlap_discovery_log_check() {
    for (unsigned i = 0; i < IRLAP_DISCOVERY_ENTRIES; ++i) {
        const std::uint32_t a = irlap_discovery_log[i].address;
        if (a == irlap_own_address) return 0;
        if (a == 0) continue;
        for (unsigned j = i + 1; j < IRLAP_DISCOVERY_ENTRIES; ++j)
            if (irlap_discovery_log[j].address == a) return 0;
    }
    return 1;
}
