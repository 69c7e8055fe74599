#include "rm_net.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"

namespace {

RM_NET_RECORD g_current{};  // all zero: in a cell, mode 0, status 0, PLMN 00 00 00
const RmNetNameSource* g_names = nullptr;
void (*g_sink)(RM_BLOCK*) = nullptr;

struct Pair {
    std::uint8_t from, to;
};

// The value of `from` in the table; `fallback` when none (-1: keep `keep`).
int Map(const Pair* table, std::size_t n, std::uint8_t from, int fallback) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].from == from) return table[i].to;
    return fallback;
}

constexpr Pair kCause[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                           {8, 10}, {9, 12}, {10, 13}, {11, 17}, {12, 19}, {13, 18}};
constexpr Pair kStatus[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}};
constexpr Pair kMode[] = {{0, 2}, {1, 1}};
constexpr Pair kItem[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
constexpr Pair kValueA[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
constexpr Pair kValueC[] = {{0, 1}, {1, 2}, {2, 3}, {255, 0}};

std::uint8_t Band(std::uint8_t bits) { return (bits & 0x03) ? 0 : (bits & 0x04) ? 1 : 2; }

std::size_t RoundUp(std::size_t length) {
    const std::size_t up = (length + 3) & ~std::size_t{3};
    return up > 255 ? (length & ~std::size_t{3}) : up;
}

// A growing run of sub-blocks.
struct SubBlocks {
    std::vector<std::uint8_t> bytes;
    std::uint8_t count = 0;

    // Starts a sub-block of `length` bytes (rounded up), zero-filled;
    // returns its offset.
    std::size_t open(std::uint8_t id, std::size_t length) {
        const std::size_t at = bytes.size();
        const std::size_t total = RoundUp(length);
        bytes.resize(at + total, 0);
        bytes[at] = id;
        bytes[at + 1] = static_cast<std::uint8_t>(total);
        ++count;
        return at;
    }
};

// Writes fields into one sub-block; a field that does not fit ends it.
struct Writer {
    std::uint8_t* p;
    std::size_t left;
    bool full = false;
    bool put(std::uint8_t v) {
        if (full || left < 1) return full = true, false;
        *p++ = v;
        --left;
        return true;
    }
    bool put(const std::uint8_t* v, std::size_t n) {
        if (full || left < n) return full = true, false;
        std::memcpy(p, v, n);
        p += n;
        left -= n;
        return true;
    }
};

struct Names {
    gsm_ucs2 first[128];
    std::uint16_t first_count = 0;
    gsm_ucs2 second[128];
    std::uint16_t second_count = 0;
};

Names NamesOf(const std::uint8_t* plmn, bool sim_allowed) {
    Names n;
    if (!g_names) return n;
    const gsm_ucs2* sim = sim_allowed && g_names->sim_name ? g_names->sim_name() : nullptr;
    if (sim && *sim) {
        while (sim[n.first_count] && n.first_count < 127) {
            n.first[n.first_count] = sim[n.first_count];
            ++n.first_count;
        }
    } else if (g_names->plmn_name) {
        n.first_count = std::min<std::uint16_t>(g_names->plmn_name(plmn, n.first, 127), 127);
    }
    if (g_names->table_name) n.second_count = std::min<std::uint16_t>(g_names->table_name(plmn, n.second, 127), 127);
    return n;
}

void PutName(Writer& w, const gsm_ucs2* chars, std::uint16_t count) {
    const std::size_t room = w.left;
    if (room < 1) return static_cast<void>(w.full = true);
    std::uint16_t n = count;
    if (2u * n + 1 > room) n = static_cast<std::uint16_t>((room - 1) / 2);
    w.put(static_cast<std::uint8_t>(n));
    for (std::uint16_t i = 0; i < n; ++i) {
        w.put(static_cast<std::uint8_t>(chars[i] >> 8));
        w.put(static_cast<std::uint8_t>(chars[i]));
    }
}

// A sub-block with a status (or item) part and the names: REG_STATUS or
// SEARCH_ITEM.
void AddNamed(SubBlocks& out, std::uint8_t id, std::uint8_t first, std::uint8_t second, const Names& names) {
    std::size_t length = 6 + 2u * names.first_count;
    bool with_second = names.second_count > 0;
    if (with_second) length = 8 + 2u * (names.first_count + names.second_count);
    if (length > 252) {
        length = 252;
        with_second = false;
    }
    const std::size_t at = out.open(id, length);
    Writer w{out.bytes.data() + at + 2, out.bytes[at + 1] - 2u};
    w.put(first);
    w.put(second);
    w.put(with_second ? 1 : 0);
    PutName(w, names.first, names.first_count);
    if (with_second) {
        w.put(1);
        PutName(w, names.second, names.second_count);
    }
}

void AddRegistration(SubBlocks& out, const RM_NET_RECORD& r) {
    const std::uint8_t* b = r.bytes;
    const bool in_cell = b[RM_REC_NO_CELL] == 0;
    const std::uint8_t status = static_cast<std::uint8_t>(Map(kStatus, std::size(kStatus), b[RM_REC_STATUS], 3));
    const std::uint8_t mode = static_cast<std::uint8_t>(Map(kMode, std::size(kMode), b[RM_REC_MODE], 0));
    if (in_cell) {
        AddNamed(out, NET_SB_REG_STATUS, status, mode, NamesOf(b + RM_REC_PLMN, b[RM_REC_STATUS] == 0));
        const std::size_t at = out.open(NET_SB_CELL, 17);
        std::uint8_t* p = out.bytes.data() + at + 2;
        *p++ = b[RM_REC_LAC];
        *p++ = b[RM_REC_LAC + 1];
        *p++ = 0;
        *p++ = 0;
        *p++ = b[RM_REC_CELL_ID];
        *p++ = b[RM_REC_CELL_ID + 1];
        std::memcpy(p, b + RM_REC_PLMN, 3);
        p += 3;
        *p++ = Band(b[RM_REC_BAND]);
        *p++ = static_cast<std::uint8_t>(Map(kValueA, std::size(kValueA), b[RM_REC_VALUE_A], 3));
        *p++ = b[RM_REC_VALUE_B];
        *p++ = static_cast<std::uint8_t>(Map(kValueC, std::size(kValueC), b[RM_REC_VALUE_C], 0));
        *p++ = b[RM_REC_VALUE_D];
        *p++ = b[RM_REC_VALUE_E];
    } else {
        const std::size_t at = out.open(NET_SB_REG_STATUS, 8);
        out.bytes[at + 2] = status;
        out.bytes[at + 3] = mode;
        if (b[RM_REC_EXTRA_FLAG] == 1) {
            const std::size_t extra = out.open(NET_SB_SERVICE_EXTRA, 3);
            out.bytes[extra + 2] = b[RM_REC_EXTRA];
        }
    }
}

void Attach(RM_BLOCK* block, const SubBlocks& sub) {
    block->count = sub.count;
    block->length = static_cast<std::uint16_t>(sub.bytes.size());
    if (sub.bytes.empty()) return;
    block->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(sub.bytes.size())));
    if (!block->data) {
        block->count = 0;
        block->length = 0;
        return;
    }
    std::memcpy(block->data, sub.bytes.data(), sub.bytes.size());
}

void Simple(std::uint16_t id, std::uint8_t transaction, std::uint8_t cause) {
    RM_BLOCK* b = rm_block_new(id, transaction);
    if (!b) return;
    b->cause = cause;
    rm_block_send(b);
}

// Whether two records report the same (the fields the server sees).
bool Same(const RM_NET_RECORD& a, const RM_NET_RECORD& b) {
    const std::uint8_t* x = a.bytes;
    const std::uint8_t* y = b.bytes;
    if (x[0] != y[0] || x[2] != y[2] || x[1] != y[1]) return false;
    if (x[0] != 0) return true;
    for (std::size_t i : {8u, 9u, 6u, 7u, 10u, 12u, 11u, 14u, 15u, 13u})
        if (x[i] != y[i]) return false;
    return gsm_plmn_compare(x + RM_REC_PLMN, y + RM_REC_PLMN) == 1;
}

}  // namespace

void rm_net_name_source_set(const RmNetNameSource* source) { g_names = source; }

RM_BLOCK* rm_block_new(std::uint16_t id, std::uint8_t transaction) {
    auto* b = static_cast<RM_BLOCK*>(os_block_alloc(sizeof(RM_BLOCK)));
    if (!b) return nullptr;
    std::memset(b, 0, sizeof *b);
    b->one = 1;
    b->layer = RM_BLOCK_LAYER;
    b->id = id;
    b->transaction = transaction;
    return b;
}

void rm_block_send(RM_BLOCK* block) {
    if (!block) return;
    if (g_sink) return g_sink(block);
    os_msg_send_wait(CS_MAIN_TASK_ID, reinterpret_cast<SimWord>(block));
}

void rm_block_free(RM_BLOCK* block) {
    if (!block) return;
    os_block_dealloc(block->data);
    os_block_dealloc(block->extra_data);
    os_block_dealloc(block);
}

void rm_block_sink_set(void (*sink)(RM_BLOCK*)) { g_sink = sink; }

std::uint8_t rm_net_cause(std::uint8_t rm_cause) {
    return static_cast<std::uint8_t>(Map(kCause, std::size(kCause), rm_cause, 1));
}

void rm_net_search_result(std::uint8_t transaction, std::uint8_t rm_cause, RM_FOUND_NETWORK* chain) {
    std::vector<RM_FOUND_NETWORK*> found;
    for (RM_FOUND_NETWORK* e = chain; e && found.size() < 127; e = e->next) found.push_back(e);
    SubBlocks sub;
    for (RM_FOUND_NETWORK* e : found) {
        const std::uint8_t item = static_cast<std::uint8_t>(Map(kItem, std::size(kItem), e->item, 0));
        AddNamed(sub, NET_SB_SEARCH_ITEM, item, e->index, NamesOf(e->plmn, e->value_a == 0));
    }
    for (RM_FOUND_NETWORK* e : found) {
        const std::size_t at = sub.open(NET_SB_PLMN_INFO, 7);
        std::memcpy(&sub.bytes[at + 2], e->plmn, 3);
        sub.bytes[at + 5] = Band(e->band);
        sub.bytes[at + 6] = static_cast<std::uint8_t>(Map(kValueA, std::size(kValueA), e->value_a, 3));
    }
    RM_BLOCK* b = rm_block_new(RM_NET_SEARCH_CNF, transaction);
    if (b) {
        Attach(b, sub);
        b->cause = rm_net_cause(rm_cause);
        if (!found.empty()) {
            b->extra_data = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>(2 * found.size())));
            if (b->extra_data)
                for (std::size_t i = 0; i < found.size(); ++i)
                    b->extra_data[i] = static_cast<std::uint16_t>(found[i]->lac[0] << 8 | found[i]->lac[1]);
        }
    }
    for (RM_FOUND_NETWORK* e = chain; e;) {
        RM_FOUND_NETWORK* next = e->next;
        os_block_dealloc(e);
        e = next;
    }
    rm_block_send(b);
}

void rm_net_select_result(std::uint8_t transaction, std::uint8_t rm_cause, RM_NET_RECORD* record) {
    if (!record) return;
    SubBlocks sub;
    AddRegistration(sub, *record);
    RM_BLOCK* b = rm_block_new(RM_NET_SELECT_CNF, transaction);
    if (b) {
        Attach(b, sub);
        b->cause = rm_cause;
        rm_block_send(b);
    }
    // The selected network becomes the mobile's: in a cell, registered.
    auto* now = static_cast<RM_NET_RECORD*>(os_block_alloc(sizeof(RM_NET_RECORD)));
    if (now) {
        *now = g_current;
        now->bytes[RM_REC_MODE] = record->bytes[RM_REC_MODE];
        if (rm_cause == 0) {
            now->bytes[RM_REC_NO_CELL] = 0;
            now->bytes[RM_REC_STATUS] = 0;
            std::memcpy(now->bytes + RM_REC_PLMN, record->bytes + RM_REC_PLMN, 3);
            now->bytes[RM_REC_BAND] = record->bytes[RM_REC_BAND];
            now->bytes[RM_REC_VALUE_A] = record->bytes[RM_REC_VALUE_A];
            now->bytes[RM_REC_VALUE_D] = record->bytes[RM_REC_VALUE_D];
        }
        rm_net_reg_status(now);
    }
    os_block_dealloc(record);
}

void rm_net_reg_status(RM_NET_RECORD* record) {
    if (!record) return;
    if (!Same(*record, g_current)) {
        const std::uint8_t* b = record->bytes;
        std::memcpy(g_current.bytes, b, 3);
        if (b[RM_REC_NO_CELL] != 0)
            std::memcpy(g_current.bytes + RM_REC_EXTRA_FLAG, b + RM_REC_EXTRA_FLAG, 2);
        else
            std::memcpy(g_current.bytes + RM_REC_PLMN, b + RM_REC_PLMN, 13);
        SubBlocks sub;
        AddRegistration(sub, g_current);
        if (sub.count > 0) {
            if (RM_BLOCK* block = rm_block_new(RM_NET_REG_STATUS_IND, 0)) {
                Attach(block, sub);
                rm_block_send(block);
            }
        }
    }
    os_block_dealloc(record);
}

void rm_net_cs_control_resp(std::uint8_t transaction, std::uint8_t cause) {
    Simple(RM_NET_CS_CONTROL_RESP, transaction, cause);
}
void rm_net_search_cancel(std::uint8_t transaction, std::uint8_t cause) {
    Simple(RM_NET_SEARCH_CANCEL_CNF, transaction, cause);
}
void rm_net_info(std::uint8_t transaction, std::uint8_t cause) { Simple(RM_NET_INFO_CNF, transaction, cause); }

void rm_net_service(std::uint8_t transaction, std::uint8_t cause, std::uint8_t value) {
    RM_BLOCK* b = rm_block_new(RM_NET_SERVICE_CNF, transaction);
    if (!b) return;
    b->cause = cause;
    b->extra = value;
    rm_block_send(b);
}

void rm_net_cs_data_init() { Simple(RM_NET_CS_DATA_INIT_IND, 0, 0); }

const RM_NET_RECORD& rm_net_current() { return g_current; }

void rm_net_reset() {
    auto* r = static_cast<RM_NET_RECORD*>(os_block_alloc(sizeof(RM_NET_RECORD)));
    if (!r) return;
    *r = g_current;
    r->bytes[RM_REC_NO_CELL] = 1;
    r->bytes[RM_REC_MODE] = 100;
    r->bytes[RM_REC_STATUS] = 7;
    r->bytes[RM_REC_EXTRA_FLAG] = 0;
    r->bytes[RM_REC_EXTRA] = 0;
    rm_net_reg_status(r);
}

void rm_net_report_again() {
    SubBlocks sub;
    AddRegistration(sub, g_current);
    if (RM_BLOCK* block = rm_block_new(RM_NET_REG_STATUS_IND, 0)) {
        Attach(block, sub);
        rm_block_send(block);
    }
}

void rm_net_clear_for_test() { g_current = RM_NET_RECORD{}; }
