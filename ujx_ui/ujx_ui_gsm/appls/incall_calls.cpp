// The in-call application's copy of the call server's call list: the intake
// of the status answer, the classification into roles, the configuration
// bits and which in-call operations the situation allows.
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "incall_app.h"

namespace {

// A status message has its call count in byte 2 and its records from byte 4, INCALL_RECORD_SIZE
// bytes apiece. The two text limits count characters of two bytes.
constexpr std::uint8_t kStatusSubBlock = 100;
constexpr unsigned kHead = 4;
constexpr unsigned kText1Max = 49, kText2Max = 47;

// Traces the reason and returns false, so a check can report and leave in one return statement.
bool Refused(const char* why, std::uint32_t length) {
    char line[120];
    std::snprintf(line, sizeof line, "InCallApp: call list of %u bytes dropped (%s)", static_cast<unsigned>(length),
                  why);
    SimTraceWriteFolded("incall app", line);
    return false;
}

// The same four kinds get a non-zero line mode in the display.
bool DataKind(std::uint8_t kind) { return kind == 1 || kind == 8 || kind == 3 || kind == 9; }

// Rebuilds role, call_count and config_bits from the used records. Roles hold slot numbers, and
// when two records claim one role the higher slot wins.
void Classify(InCallCallList* l) {
    std::memset(l->role, INCALL_NONE, sizeof l->role);
    l->call_count = 0;
    bool member_counted = false;
    unsigned members = 0;
    for (std::uint8_t s = 0; s < INCALL_SLOTS; ++s) {
        if (!l->used[s]) continue;
        const std::uint8_t* r = l->record[s];
        if (r[INCALL_REC_MPTY] == 1) {
            // Multiparty members together count as one call: three member records and one ordinary
            // record give members 3 and call_count 2.
            ++members;
            if (!member_counted) ++l->call_count;
            member_counted = true;
        } else {
            ++l->call_count;
        }
        auto by_status = [&](std::uint8_t status) {
            switch (status) {
                case 1: l->role[INCALL_WAITING] = s; break;
                case 2:
                // An outgoing call also takes the active role, so whenever INCALL_OUTGOING is set
                // INCALL_ACTIVE is set too, though a later slot may have replaced it there.
                case 3: l->role[INCALL_OUTGOING] = s, l->role[INCALL_ACTIVE] = s; break;
                case 4:
                case 5:
                case 8: l->role[INCALL_ACTIVE] = s; break;
                case 6: l->role[INCALL_HELD] = s; break;
                default: break;
            }
        };
        const std::uint8_t status = r[INCALL_REC_STATUS];
        if (status == 7) {
            // A call in status 7 is filed under its target as well: with target 6 the slot is both
            // the changing and the held one.
            l->role[INCALL_CHANGING] = s;
            by_status(r[INCALL_REC_TARGET]);
        } else if (status != 4) {
            by_status(status);
        }
    }
    // Configuration bits.
    std::uint16_t bits = 0;
    const std::uint8_t a = l->role[INCALL_ACTIVE], h = l->role[INCALL_HELD], w = l->role[INCALL_WAITING],
                       o = l->role[INCALL_OUTGOING];
    // The outgoing role needs no test here because it implies an active one. A lone call changing
    // to a target without a role also ends up here, with call_count 1.
    if (a == INCALL_NONE && h == INCALL_NONE && w == INCALL_NONE) {
        bits = INCALL_CFG_NO_VIEW;
    } else {
        if (a != INCALL_NONE) {
            bits |= INCALL_CFG_ACTIVE;
            if (l->record[a][INCALL_REC_MPTY] == 1) {
                bits |= INCALL_CFG_ACTIVE_MPTY;
                // The members are counted over the whole list, so the bit appears from the fifth
                // multiparty record on.
                if (members > 4) bits |= INCALL_CFG_MPTY_FULL;
            }
        }
        if (o != INCALL_NONE) bits |= INCALL_CFG_OUTGOING;
        if (h != INCALL_NONE) {
            bits |= INCALL_CFG_HELD;
            if (l->record[h][INCALL_REC_MPTY] == 1) {
                bits |= INCALL_CFG_HELD_MPTY;
                if (members > 4) bits |= INCALL_CFG_MPTY_FULL;
            }
        }
        if (w != INCALL_NONE) bits |= INCALL_CFG_WAITING;
        // The kind bits describe the active call alone; a held or waiting call's kind leaves no
        // bit.
        if (a != INCALL_NONE) {
            switch (l->record[a][INCALL_REC_KIND]) {
                case 1:
                case 8: bits |= INCALL_CFG_KIND_1_8; break;
                case 2:
                case 4: bits |= INCALL_CFG_KIND_2_4; break;
                case 3:
                case 9: bits |= INCALL_CFG_KIND_3_9; break;
                case 10: bits |= INCALL_CFG_KIND_10; break;
                case 11: bits |= INCALL_CFG_KIND_11; break;
                default: break;
            }
        }
    }
    l->config_bits = bits;
}

}  // namespace

// Zero is a valid slot number, so the roles must be filled with INCALL_NONE after the zeroing, as
// must the display order, where that value marks a free position.
void incall_call_list_clear(InCallCallList* list) {
    std::memset(list, 0, sizeof *list);
    std::memset(list->display_order, INCALL_NONE, sizeof list->display_order);
    std::memset(list->role, INCALL_NONE, sizeof list->role);
    list->config_bits = INCALL_CFG_NO_VIEW;
}

// Takes over a whole status message or nothing: the checks come before the first write, so a
// refused message leaves the previous list as it was. A count of 0 is accepted and empties the
// list.
bool incall_call_list_take(InCallCallList* list, const std::uint8_t* p, std::uint32_t length) {
    if (!p || length < kHead) return Refused("short", length);
    const unsigned count = p[2];
    // Bounding the count first keeps the size calculation below small and the copies within the
    // slots.
    if (count > INCALL_SLOTS) return Refused("too many calls", length);
    if (length < kHead + count * INCALL_RECORD_SIZE) return Refused("records cut short", length);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* r = p + kHead + i * INCALL_RECORD_SIZE;
        if (r[INCALL_REC_ID] != kStatusSubBlock || r[INCALL_REC_LENGTH] != INCALL_RECORD_SIZE)
            return Refused("not a status sub-block", length);
    }
    // Records beyond the new count keep their old bytes, so a record may be read only where its
    // used flag is set.
    std::memset(list->used, 0, sizeof list->used);
    for (unsigned i = 0; i < count; ++i) {
        std::uint8_t* r = list->record[i];
        std::memcpy(r, p + kHead + i * INCALL_RECORD_SIZE, INCALL_RECORD_SIZE);
        // The texts end at their lengths, within their fields.
        if (r[INCALL_REC_TEXT_LENGTH] > kText1Max) r[INCALL_REC_TEXT_LENGTH] = kText1Max;
        if (r[INCALL_REC_TEXT2_LENGTH] > kText2Max) r[INCALL_REC_TEXT2_LENGTH] = kText2Max;
        // Lengths count characters and offsets count bytes: a first text of length 60 is cut to
        // 49, and its two zero bytes go 98 and 99 bytes after the text's start.
        const unsigned t1 = INCALL_REC_TEXT + 2u * r[INCALL_REC_TEXT_LENGTH];
        r[t1] = r[t1 + 1] = 0;
        const unsigned t2 = INCALL_REC_TEXT2 + 2u * r[INCALL_REC_TEXT2_LENGTH];
        r[t2] = r[t2 + 1] = 0;
        list->used[i] = 1;
    }
    // The display order: the ids still there in their order, then the new.
    std::uint8_t order[INCALL_SLOTS];
    std::memset(order, INCALL_NONE, sizeof order);
    unsigned n = 0;
    // The lookup searches the new records, so this must follow the copying. With the old order 3,
    // 1 and new calls 1 and 2, id 3 drops out, 1 stays first and 2 is appended below.
    for (std::uint8_t id : list->display_order)
        if (id != INCALL_NONE && incall_call_list_find_id(list, id) != INCALL_NONE) {
            bool dup = false;
            for (unsigned k = 0; k < n; ++k) dup = dup || order[k] == id;
            if (!dup) order[n++] = id;
        }
    for (unsigned s = 0; s < INCALL_SLOTS && n < INCALL_SLOTS; ++s) {
        if (!list->used[s]) continue;
        const std::uint8_t id = list->record[s][INCALL_REC_CALL_ID];
        // An id equal to INCALL_NONE counts as present, since in the order it would read as a free
        // position.
        bool present = id == INCALL_NONE;
        for (unsigned k = 0; k < n; ++k) present = present || order[k] == id;
        if (!present) order[n++] = id;
    }
    std::memcpy(list->display_order, order, sizeof order);
    // Roles are slot numbers and calls may have moved to other slots, so they are worked out again
    // after every accepted message.
    Classify(list);
    return true;
}

// Returns a slot, or INCALL_NONE, which must be ruled out before indexing. Of duplicate ids the
// lowest slot is found.
std::uint8_t incall_call_list_find_id(const InCallCallList* list, std::uint8_t call_id) {
    for (std::uint8_t s = 0; s < INCALL_SLOTS; ++s)
        if (list->used[s] && list->record[s][INCALL_REC_CALL_ID] == call_id) return s;
    return INCALL_NONE;
}

// Searches by the number that "Call N" shows, which is a separate field from the call id.
std::uint8_t incall_call_list_find_number(const InCallCallList* list, std::uint8_t number) {
    for (std::uint8_t s = 0; s < INCALL_SLOTS; ++s)
        if (list->used[s] && list->record[s][INCALL_REC_NUMBER] == number) return s;
    return INCALL_NONE;
}

// Gives the view from the roles alone; incall_view_recompute may put another over it.
std::uint8_t incall_call_list_view(const InCallCallList* l) {
    const bool a = l->role[INCALL_ACTIVE] != INCALL_NONE, h = l->role[INCALL_HELD] != INCALL_NONE,
               w = l->role[INCALL_WAITING] != INCALL_NONE, o = l->role[INCALL_OUTGOING] != INCALL_NONE;
    if (!a && !h && !w) return INCALL_NO_VIEW;
    const std::uint8_t kind = a ? l->record[l->role[INCALL_ACTIVE]][INCALL_REC_KIND] : 0;
    std::uint8_t view;
    // The outgoing cases must come before the active ones, because an outgoing call also sets the
    // active role: outgoing with held would otherwise give 2, not 7.
    if (o && h && w) view = 8;
    else if (o && h) view = 7;
    else if (o) view = 6;
    else if (a && h && w) view = 5;
    else if (h && w) view = 4;
    else if (a && h) view = 2;
    else if (h) view = 1;
    else if (a && w) view = DataKind(kind) ? 13 : 3;
    else if (a) view = 0;
    else view = INCALL_NO_VIEW;  // a waiting call alone is the incoming call application's
    // The kind refines a sole active call: kind 8 gives 9, while kind 11 stays at 0.
    if (view == 0) {
        if (kind == 1 || kind == 8) view = 9;
        else if (kind == 2 || kind == 4) view = 10;
        else if (kind == 3 || kind == 9) view = 12;
        else if (kind == 10) view = 11;
    }
    return view;
}

// Judges from the bits and roles that the last classification left. Chosen is a slot number and
// matters to operations 37 and 38 only.
bool incall_operation_valid(const InCallCallList* l, std::uint8_t op, std::uint8_t chosen) {
    const std::uint16_t b = l->config_bits;
    const bool A = b & INCALL_CFG_ACTIVE, O = b & INCALL_CFG_OUTGOING, H = b & INCALL_CFG_HELD,
               W = b & INCALL_CFG_WAITING, Ac = b & INCALL_CFG_ACTIVE_MPTY, Hc = b & INCALL_CFG_HELD_MPTY,
               F = b & INCALL_CFG_MPTY_FULL, C = l->role[INCALL_CHANGING] != INCALL_NONE;
    // True without an active call, and also for an active call of kind 11, which is not in the
    // mask.
    const bool K = (b & (INCALL_CFG_KIND_1_8 | INCALL_CFG_KIND_2_4 | INCALL_CFG_KIND_10 | INCALL_CFG_KIND_3_9)) == 0;
    // A slot out of range or unused becomes null, which makes operations 37 and 38 invalid.
    const std::uint8_t* c = chosen < INCALL_SLOTS && l->used[chosen] ? l->record[chosen] : nullptr;
    switch (op) {
        case 8: return A && !O && K && !H;
        case 11:
        case 29: return A || O;
        // With active, held and waiting calls all present, this is allowed only while some call is
        // changing.
        case 12: return !O && K && (A || H) && (!A || !H || !W || C);
        case 13: return ((A && !Ac) || O) && H && !Hc && K;
        case 14: return l->role[INCALL_ACTIVE] != INCALL_NONE && !O && H && K && !F;
        case 15: return Ac && !H;
        // Unlike operation 12, this also accepts a sole changing call that has no active or held
        // role yet.
        case 33: return !O && K && (A || H || (l->call_count == 1 && C)) && (!A || !H || !W || C);
        case 34: return H || W;
        case 35:
        case 36: return A || O || H;
        case 37: return c && c[INCALL_REC_MPTY] == 1 && c[INCALL_REC_STATUS] == 5 && !H;
        case 38: return c && c[INCALL_REC_STATUS] == 5;
        default: return false;
    }
}

// Parses into a local copy, so after a refusal the caller finds a reset structure, not a
// half-filled one.
bool incall_connected_ind_read(const std::uint8_t* p, std::uint32_t n, InCallConnectedInd* out) {
    *out = InCallConnectedInd{};
    auto refused = [n](const char* why) {
        char line[120];
        std::snprintf(line, sizeof line, "InCallApp: connect indication of %u bytes dropped (%s)",
                      static_cast<unsigned>(n), why);
        SimTraceWriteFolded("incall app", line);
        return false;
    };
    if (!p || n < 6) return refused("short");
    const std::uint32_t text = p[4];
    // The flag follows the text, two bytes a character: three characters put it at byte 11, so at
    // least 12 bytes are needed.
    const std::uint32_t flag_at = 5 + 2 * text;
    if (flag_at >= n) return refused("text past the end");
    InCallConnectedInd c{};
    c.call_id = p[2];
    c.text_length = p[4];
    c.flag = p[flag_at];
    if (c.flag != 0) {
        // The call information sub-block.
        const std::uint32_t at = flag_at + 1;
        // The first eight bytes of the sub-block must be present before its length and extension
        // count are read; this also keeps n - at from wrapping below.
        if (at + 8 > n) return refused("no call information");
        const std::uint32_t sb_length = p[at + 1];
        if (sb_length < 10 || sb_length > n - at) return refused("call information past the end");
        const std::uint32_t k = p[at + 7];
        // The extension starts at byte 8 of the sub-block, so a sub-block of 14 bytes holds at
        // most three characters.
        if (8 + 2 * k > sb_length) return refused("extension past its sub-block");
        c.info_flag = p[at + 5];
        unsigned i = 0;
        // Characters beyond INCALL_DTMF_MAX are dropped without a refusal, and dtmf_length gives
        // the number kept.
        for (; i < k && i < INCALL_DTMF_MAX; ++i)
            c.dtmf[i] = static_cast<ucs2_char>(p[at + 8 + 2 * i] << 8 | p[at + 9 + 2 * i]);
        c.dtmf[i] = 0;
        c.dtmf_length = static_cast<std::uint8_t>(i);
    }
    *out = c;
    return true;
}
