// The record read: one record by location, the first or last of an order,
// the next or previous records from a position (paging), or a search by
// name or number, in one memory or in the phone's and the SIM's contacts
// together (0x15), whose records are merged into one order. Up to six
// records per answer.
#include <cstring>

#include "os_mem.h"
#include "pb_collate.h"
#include "pb_permem.h"
#include "pb_req_support.h"
#include "pb_requests.h"

namespace {

using namespace pbreq;

struct Slot {
    PbLogicalMemory* memory;
    Record* record;          // the slot's current record, also its search pattern
    PbIterator* iterator;
    std::uint16_t first_location;  // 0xFFFF none yet
    std::uint8_t first_field_id;
    std::uint8_t wrapped;
    std::uint8_t stage;            // selection stage 0..3
    // {read options, status, reply}: the status bytes of the memory's read;
    // the status is 1 while the slot holds a record.
    std::uint8_t pair[3];
    std::uint8_t key_field_id;
};

struct ReadHandler {
    PbHandler base;
    kmf_msg_node* request;
    Slot slot[2];
    kmf_msg_node* answer;
    kmf_sb_node* start;      // the request's PB_SB_RECORD_REF, or null
    std::uint8_t current;
    std::uint8_t used;       // memories used
    std::uint8_t sent;       // records put into the answer
    // What the request asks.
    std::uint8_t walk;
    std::uint8_t order;
    std::uint8_t options;
    std::uint8_t wanted;
    std::uint8_t memory_byte;
    std::uint16_t location;
    std::uint16_t position_index;  // the request's PB_SB_POSITION index (kept, unused)
};

constexpr std::int16_t kKey = 4, kSetUp = 5, kFirstRead = 6, kSelect = 7, kRead = 8, kChoose = 9, kSend = 10,
                       kAnswer = 11;

std::uint8_t& Status(Slot& s) { return s.pair[1]; }
bool Forward(const ReadHandler* h) { return h->walk != PB_WALK_PREV_WRAP && h->walk != PB_WALK_SEARCH_BACKWARD; }
bool Summary(const ReadHandler* h) { return (h->options & 0x01) != 0; }
bool ByNumberAtOne(const ReadHandler* h) { return h->walk == PB_WALK_ONE && h->order == PB_ORDER_NUMBER; }

OocWord Iter(PbIterator* it, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    return it ? ooc_send(it, event, a1, a2, 0) : 3;
}

// The memory byte of the start sub-block, its location.
std::uint8_t StartMemory(const ReadHandler* h) { return h->start ? kmf_sb_bytes(h->start)[PB_REF_MEMORY] : 0; }
std::uint16_t StartLocation(const ReadHandler* h) {
    return h->start ? pb_get16(kmf_sb_bytes(h->start) + PB_REF_LOCATION) : 0;
}

// Whether the slot's record is the record the start sub-block names, before
// anything was sent.
bool IsStartRecord(const ReadHandler* h, const Slot& s) {
    return h->start && h->sent == 0 && s.record && s.record->memory == StartMemory(h) &&
           s.record->location == StartLocation(h);
}

// Request fields into a record: every field sub-block of the request (not
// the record reference or the position) as a field; the SIM lists take the
// ids the SIM needs.
void FieldsInto(ReadHandler* h, Record* record) {
    if (!record || !h->request) return;
    const bool force = SimForced(record->memory);
    for (kmf_sb_node* e = h->request->first; e; e = e->next) {
        const std::uint8_t id = kmf_sb_id(e);
        if (id == PB_SB_POSITION) {
            h->position_index = pb_get16(kmf_sb_bytes(e) + PB_POS_INDEX);
            continue;
        }
        if (id == PB_SB_RECORD_REF || IsProtocolSb(id)) continue;
        Field* f = FieldFromSb(e);
        if (!f) continue;
        if (force) ForceSimId(f);
        FieldAdd(record, f, false);
    }
}

void Clear(Slot& s) {
    if (s.record) ooc_send0(s.record, RECORD_CLEAR);
}

// The step before the next read of a slot.
void Advance(ReadHandler* h, Slot& s) {
    switch (h->walk) {
    case PB_WALK_ONE:
        Clear(s);
        FieldsInto(h, s.record);
        if (h->location == PB_LOCATION_ANY && s.iterator) {
            Iter(s.iterator, PB_ITER_NEXT, 1);
            Iter(s.iterator, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, s.iterator->index);
        }
        break;
    case PB_WALK_FORWARD:
    case PB_WALK_BACKWARD:
        Iter(s.iterator, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
        Clear(s);
        break;
    case PB_WALK_SEARCH_FORWARD:
    case PB_WALK_SEARCH_BACKWARD:
        Clear(s);
        FieldsInto(h, s.record);
        break;
    default: Clear(s); break;
    }
}

// The comparison of slot a with slot b: 0 or 1 b's record comes first
// going forward, 3 or 4 a's, 2 equal, 5 stop.
std::uint8_t Compare(ReadHandler* h, int ai, int bi, bool start_handling) {
    Slot& a = h->slot[ai];
    Slot& b = h->slot[bi];
    const bool fwd = Forward(h);
    const bool a1 = Status(a) == PB_STATUS_OK, b1 = Status(b) == PB_STATUS_OK;
    if (a1 && !b1) {
        if (start_handling && IsStartRecord(h, a)) {
            Status(a) = PB_STATUS_NO_MORE;
            return 5;
        }
        return fwd ? 4 : 0;
    }
    if (b1 && !a1) {
        if (start_handling && IsStartRecord(h, b)) {
            Status(b) = PB_STATUS_NO_MORE;
            return 5;
        }
        return fwd ? 0 : 4;
    }
    if (!a1) return 5;
    if (a.wrapped && !b.wrapped) return fwd ? 0 : 4;
    if (b.wrapped && !a.wrapped) return fwd ? 4 : 0;
    a.key_field_id = a.iterator ? a.iterator->field_id : 0;
    b.key_field_id = b.iterator ? b.iterator->field_id : 0;
    auto* cmp = static_cast<CompareMgr*>(a.memory ? a.memory->compare_mgr : nullptr);
    const std::uint8_t kind = a.iterator ? a.iterator->order_kind : h->order;
    const bool chinese = cmp && pb_collate_chinese_available() && (kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES);
    if (chinese) {
        cmp->mode = kind == PB_ORDER_NAME_CN_PINYIN ? PB_CMP_MODE_PINYIN : PB_CMP_MODE_STROKES;
        if (kind == PB_ORDER_NAME_CN_STROKES) cmp->strict = 1;
    }
    PbMemKey ka{a.record, a.key_field_id};
    PbMemKey kb{b.record, b.key_field_id};
    auto r = static_cast<std::uint8_t>(ooc_send(a.memory, PB_MEM_COMPARE, ooc_ptr(&ka), ooc_ptr(&kb), h->order));
    if (chinese) {
        cmp->mode = PB_CMP_MODE_NONE;
        cmp->strict = 0;
    }
    if (start_handling && r == 2) r = a.memory && a.memory->id == PB_MEM_PHONE ? 4 : 0;
    return r;
}

// ---- The answer ----

kmf_sb_node* PositionSb(const Slot& s) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_POSITION);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint8_t id = s.iterator ? s.iterator->field_id : 0;
    Field* f = id ? FieldFind(s.record, 0, id) : nullptr;
    b[PB_POS_FIELD_TYPE] = f ? f->type : 0;
    b[PB_POS_FIELD_ID] = f ? f->id : 0;
    pb_put16(b + PB_POS_INDEX, s.iterator ? s.iterator->index : PB_ITER_NO_INDEX);
    return sb;
}

void SeqAppend(kmf_sb_node* seq, kmf_sb_node* sb) {
    if (sb && !kmf_sb_seq_append(seq, sb)) kmf_sb_free(sb);
}

bool SeqHas(kmf_sb_node* seq, std::uint8_t type, std::uint8_t id, bool by_id) {
    for (kmf_sb_node* e = kmf_sb_seq_first(seq); e; e = e->next)
        if (kmf_sb_id(e) == type && (!by_id || kmf_sb_bytes(e)[4] == id)) return true;
    return false;
}

// The summary flags of the memory's field types.
struct SummaryTypes {
    PbFieldInfo* info = nullptr;
    std::uint8_t count = 0;
    explicit SummaryTypes(PbLogicalMemory* m) {
        if (m) info = ooc_as<PbFieldInfo>(ooc_send1(m, PB_MEM_GET_FIELD_INFO, ooc_ptr(&count)));
        if (!info) count = 0;
    }
    ~SummaryTypes() {
        if (info) os_block_dealloc(info);
    }
    bool has(std::uint8_t type) const {
        for (std::uint8_t i = 0; i < count; ++i)
            if (info[i].type == type) return info[i].flag == 1;
        return false;
    }
};

// Adds the slot's record to the answer; true when it was a new record.
bool AddRecord(ReadHandler* h, Slot& s) {
    Record* r = s.record;
    const std::uint8_t it_field = s.iterator ? s.iterator->field_id : 0;
    for (kmf_sb_node* e = h->answer->first; e; e = e->next) {
        if (kmf_sb_id(e) != PB_SB_RECORD) continue;
        const std::uint8_t* b = kmf_sb_bytes(e);
        if (b[PB_REC_MEMORY] != r->memory || pb_get16(b + PB_REC_LOCATION) != r->location) continue;
        if (!Summary(h)) {
            SeqAppend(e, PositionSb(s));
        } else if (ByNumberAtOne(h)) {
            Field* f = it_field ? FieldFind(r, PB_FT_NUMBER, it_field) : nullptr;
            if (f && !SeqHas(e, PB_FT_NUMBER, it_field, true)) SeqAppend(e, ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB)));
            SeqAppend(e, PositionSb(s));
        }
        return false;
    }
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) return false;
    std::uint8_t* b = kmf_sb_bytes(seq);
    b[PB_REC_MEMORY] = r->memory;
    pb_put16(b + PB_REC_LOCATION, r->location);
    pb_put32(b + PB_REC_KEY, 0);
    if (Summary(h)) {
        SeqAppend(seq, ooc_as<kmf_sb_node>(ooc_send0(r, RECORD_FIELD_LIST_SB)));
        const SummaryTypes summary(s.memory);
        for (std::uint8_t i = 0; i < r->count; ++i) {
            Field* f = r->fields[i];
            const bool take = (summary.has(f->type) && !SeqHas(seq, f->type, 0, false)) ||
                              (ByNumberAtOne(h) && f->id == it_field);
            if (take) SeqAppend(seq, ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB)));
        }
        if (ByNumberAtOne(h)) SeqAppend(seq, PositionSb(s));
    } else {
        for (std::uint8_t i = 0; i < r->count; ++i)
            SeqAppend(seq, ooc_as<kmf_sb_node>(ooc_send0(r->fields[i], FIELD_TO_SB)));
        SeqAppend(seq, PositionSb(s));
    }
    kmf_sb_append(h->answer, seq);
    return true;
}

// ---- The handler ----

void ReleaseMemories(ReadHandler* h) {
    PbHandler* base = &h->base;
    // A memory made exclusive meanwhile (its access state 250) is not
    // released: the release would end the other holder's hold.
    for (unsigned i = 0; i < base->held_count;) {
        PbLogicalMemory* m = base->held[i];
        if (m && m->access == PB_ACCESS_EXCLUSIVE) {
            for (unsigned j = i + 1; j < base->held_count; ++j) base->held[j - 1] = base->held[j];
            base->held[--base->held_count] = nullptr;
            continue;
        }
        ++i;
    }
    pb_handler_release_all(base);
    h->slot[0].memory = h->slot[1].memory = nullptr;
}

OocWord ReadFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<ReadHandler*>(o);
    ReleaseMemories(h);
    for (Slot& s : h->slot) {
        if (s.record) pb_record_delete(s.record);
        if (s.iterator) pb_iterator_delete(s.iterator);
        s.record = nullptr;
        s.iterator = nullptr;
    }
    kmf_msg_node_free(h->request);
    kmf_msg_node_free(h->answer);
    h->request = h->answer = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// State 0. The next state.
std::int16_t Prepare(ReadHandler* h) {
    IHandler* ih = &h->base.base;
    for (Slot& s : h->slot) {
        Status(s) = PB_STATUS_OK;
        s.stage = 0;
        s.first_location = PB_LOCATION_ANY;
    }
    h->answer = pb_answer_node(ih->tid, PB_READ_RESP);
    h->request = pb_request_parse(ih->message);
    if (!h->request || !h->answer) {
        Status(h->slot[0]) = h->answer ? PB_STATUS_BAD_REQUEST : PB_STATUS_REFUSED;
        return kAnswer;
    }
    const std::uint8_t* hd = h->request->header;
    h->start = kmf_sb_find(h->request, PB_SB_RECORD_REF, nullptr);
    h->walk = hd[PB_READ_HDR_WALK_MODE];
    h->order = hd[PB_READ_HDR_ORDER_KIND];
    h->options = hd[PB_READ_HDR_OPTIONS];
    h->slot[0].pair[0] = h->slot[1].pair[0] = h->options;
    h->wanted = hd[PB_READ_HDR_WANTED] < PB_READ_WANTED_MAX ? hd[PB_READ_HDR_WANTED] : PB_READ_WANTED_MAX;
    h->location = pb_get16(hd + PB_READ_HDR_LOCATION);
    h->memory_byte = hd[PB_READ_HDR_MEMORY];
    if (h->memory_byte == PB_MEM_DEFAULT) h->memory_byte = pb_default_memory_get();
    const std::uint8_t* key_sb = KeySb(h->request);
    if (h->memory_byte == PB_MEM_PHONE_AND_SIM) {
        for (std::uint8_t i = 0; i < 2; ++i) {
            Slot& s = h->slot[i];
            PbLogicalMemory* m = nullptr;
            pb_mem_phone_sim_by_index(i, PB_MEM_QUERY, &m);
            if (!m) {
                Status(s) = PB_STATUS_END;
                continue;
            }
            const std::uint8_t id = m->id;
            if (pb_reservation_check(ih->sender, id, key_sb) != PB_STATUS_OK) {
                Status(s) = PB_STATUS_RESERVED;
                if (h->start && StartMemory(h) == id) h->start = nullptr;
                continue;
            }
            const std::uint8_t r = pb_mem_phone_sim_by_index(i, PB_ACCESS_ACQUIRE_SHARED, &m, &h->base);
            if (r != PB_ACCESS_GRANTED || !m) {
                Status(s) = r == PB_ACCESS_GRANTED ? PB_STATUS_END : r;
                continue;
            }
            s.memory = m;
            ++h->used;
        }
    } else {
        if (pb_reservation_check(ih->sender, h->memory_byte, key_sb) != PB_STATUS_OK) {
            Status(h->slot[0]) = PB_STATUS_RESERVED;
            return kAnswer;
        }
        PbLogicalMemory* m = nullptr;
        const std::uint8_t r = pb_mem_by_id(h->memory_byte, PB_ACCESS_ACQUIRE_SHARED, true, &m, &h->base);
        if (r == PB_ACCESS_GRANTED && m) {
            h->slot[0].memory = m;
            h->used = 1;
        } else {
            Status(h->slot[0]) = r == PB_ACCESS_GRANTED ? PB_STATUS_END : r;
        }
    }
    KeySbRemove(h->request);
    // The start sub-block may have been the removed key's neighbour: look again.
    if (h->start) h->start = kmf_sb_find(h->request, PB_SB_RECORD_REF, nullptr);
    return h->used ? kKey : kAnswer;
}

// State 5. The next state.
std::int16_t SetUp(ReadHandler* h) {
    for (std::uint8_t i = 0; i < 2; ++i) {
        Slot& s = h->slot[i];
        if (!s.memory) continue;
        s.iterator = ooc_as<PbIterator>(ooc_send0(s.memory, PB_MEM_NEW_ITERATOR));
        s.record = pb_record_new(PB_RECORD_SLOTS, s.memory->id);
        if (!s.iterator || !s.record) {
            Status(h->slot[0]) = PB_STATUS_REFUSED;
            return kAnswer;
        }
        if (h->start && StartMemory(h) == s.memory->id) {
            Iter(s.iterator, PB_ITER_SET_ORDER, PB_ORDER_LOCATION);
            Iter(s.iterator, PB_ITER_SET_MODE, PB_WALK_ONE);
            Iter(s.iterator, PB_ITER_SET_POSITION, StartLocation(h), 0);
            h->current = i;
        } else if (!h->start && (s.memory->id == PB_MEM_PHONE || h->used == 1)) {
            if (Iter(s.iterator, PB_ITER_SET_ORDER, h->order) == 4) {
                Status(h->slot[0]) = PB_STATUS_UNSUPPORTED;
                Status(h->slot[1]) = PB_STATUS_UNSUPPORTED;
                return kAnswer;
            }
            Iter(s.iterator, PB_ITER_SET_MODE, h->walk);
            Iter(s.iterator, PB_ITER_SET_POSITION, h->location, 0);
            FieldsInto(h, s.record);
            h->current = i;
        }
    }
    return kFirstRead;
}

// The key field of a record for the merge: its first name for the name
// orders (its first number without a name), its first number for order 3.
Field* KeyField(const ReadHandler* h, Record* r) {
    if (h->order == PB_ORDER_NUMBER) return FieldFind(r, PB_FT_NUMBER, 0);
    if (h->order == PB_ORDER_NAME || h->order == PB_ORDER_NAME_CN_PINYIN || h->order == PB_ORDER_NAME_CN_STROKES) {
        Field* f = FieldFind(r, PB_FT_NAME, 0);
        return f ? f : FieldFind(r, PB_FT_NUMBER, 0);
    }
    return nullptr;
}

// After the first read: the walk and the other slot. The next state.
std::int16_t AfterFirstRead(ReadHandler* h) {
    Slot& s = h->slot[h->current];
    if (s.iterator && s.iterator->wrapped) s.wrapped = 1;
    Iter(s.iterator, PB_ITER_SET_ORDER, h->order);
    Iter(s.iterator, PB_ITER_SET_MODE, h->walk);
    if (s.iterator && (s.iterator->index == 0 || s.iterator->index == PB_ITER_NO_INDEX))
        Iter(s.iterator, PB_ITER_SET_POSITION, s.iterator->location, 0);
    if (h->used == 2) {
        Slot& other = h->slot[1 - h->current];
        Field* key = KeyField(h, s.record);
        Iter(other.iterator, PB_ITER_SET_ORDER, h->order);
        Iter(other.iterator, PB_ITER_SET_MODE, h->walk);
        Iter(other.iterator, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0);
        if (h->start && key && Status(s) == PB_STATUS_OK && h->walk != PB_WALK_SEARCH_FORWARD &&
            h->walk != PB_WALK_SEARCH_BACKWARD) {
            ooc_send(other.record, RECORD_FIELD_ADD, ooc_ptr(key), 1, 0);
        } else {
            FieldsInto(h, other.record);
        }
    }
    return kChoose;
}

// State 7: the selection fields before a further read.
void Select(ReadHandler* h) {
    Slot& s = h->slot[h->current];
    if (!h->request) return;
    for (kmf_sb_node* e = h->request->first; e; e = e->next) {
        const std::uint8_t id = kmf_sb_id(e);
        if (id == PB_SB_RECORD_REF || id == PB_FT_NAME || id == PB_FT_NUMBER || IsProtocolSb(id)) continue;
        if (s.stage == 1) continue;
        if (s.record->location != 0) {
            Field* f = FieldFromSb(e);
            if (f && SimForced(s.record->memory)) ForceSimId(f);
            FieldAdd(s.record, f, false);
        } else {
            s.stage = 1;
        }
    }
}

int SlotOf(const ReadHandler* h, std::uint8_t memory_id) {
    for (int i = 0; i < 2; ++i)
        if (h->slot[i].memory && h->slot[i].memory->id == memory_id) return i;
    return -1;
}

// After a further read (state 8). The next state.
std::int16_t AfterRead(ReadHandler* h) {
    const int ci = h->current;
    Slot& s = h->slot[ci];
    if (s.iterator && s.iterator->wrapped) s.wrapped = 1;
    const std::uint8_t it_field = s.iterator ? s.iterator->field_id : 0;
    if (h->used == 2 && s.first_location == PB_LOCATION_ANY && Status(s) == PB_STATUS_OK) {
        if (h->start && StartMemory(h) != s.memory->id) {
            const int si = SlotOf(h, StartMemory(h));
            if (si < 0) return kAnswer;
            const std::uint8_t r = Compare(h, ci, si, false);
            if (r == 2) {
                if ((s.memory->id == PB_MEM_PHONE && Forward(h)) || (s.memory->id == PB_MEM_SIM && !Forward(h))) {
                    Advance(h, s);
                    return kRead;
                }
            } else if ((Forward(h) && (r == 3 || r == 4)) || (!Forward(h) && (r == 0 || r == 1))) {
                if (h->walk == PB_WALK_PREV_WRAP || h->walk == PB_WALK_SEARCH_FORWARD ||
                    h->walk == PB_WALK_SEARCH_BACKWARD) {
                    Advance(h, s);
                    return kSelect;
                }
                s.wrapped = 1;
            }
        }
        if (s.stage == 1) {
            Iter(s.iterator, PB_ITER_SET_MODE, PB_WALK_ONE);
            s.first_field_id = it_field;
            s.stage = 2;
            Clear(s);
            return kSelect;
        }
        if (s.stage == 2) {
            Iter(s.iterator, PB_ITER_SET_MODE, h->walk);
            s.stage = 3;
        }
        s.first_location = s.record->location;
        if (it_field != 0) s.first_field_id = it_field;
        return kChoose;
    }
    if (Status(s) == PB_STATUS_NO_MORE && s.stage == 2) {
        Status(s) = PB_STATUS_OK;
        Iter(s.iterator, PB_ITER_SET_MODE, h->walk);
        s.stage = 3;
        Clear(s);
        return kSelect;
    }
    if (s.first_location == s.record->location && s.first_field_id == it_field) Status(s) = PB_STATUS_NO_MORE;
    return kChoose;
}

// State 9. The next state.
std::int16_t Choose(ReadHandler* h) {
    if (h->used < 2) {
        Slot& s = h->slot[h->current];
        if (Status(s) == PB_STATUS_OK && !s.wrapped && h->start && s.record->memory == StartMemory(h) &&
            s.record->location == StartLocation(h)) {
            Advance(h, s);
            return kSelect;
        }
        return kSend;
    }
    for (std::uint8_t i = 0; i < 2; ++i) {
        Slot& s = h->slot[i];
        if (s.memory && s.record->location == 0 && Status(s) == PB_STATUS_OK) {
            h->current = i;
            return kSelect;
        }
    }
    for (std::uint8_t i = 0; i < 2; ++i) {
        Slot& s = h->slot[i];
        if (IsStartRecord(h, s) && s.first_location == PB_LOCATION_ANY && Status(s) == PB_STATUS_OK) {
            h->current = i;
            Advance(h, s);
            return kSelect;
        }
    }
    if (h->walk == PB_WALK_BACKWARD && h->sent == 1) {
        Slot& other = h->slot[1 - h->current];
        if (Status(other) == PB_STATUS_OK && !other.wrapped) {
            h->current = static_cast<std::uint8_t>(1 - h->current);
            other.first_location = PB_LOCATION_ANY;
            Advance(h, other);
            return kSelect;
        }
    }
    h->current = 0;
    const std::uint8_t r = Compare(h, 0, 1, true);
    if (h->walk == PB_WALK_BACKWARD && h->sent == 0) {
        if ((r > 2 && Status(h->slot[1]) == PB_STATUS_OK) || Status(h->slot[0]) != PB_STATUS_OK) h->current = 1;
    } else {
        if ((Forward(h) && r < 2) || (!Forward(h) && (r == 3 || r == 4))) h->current = 1;
        else if (r == 5) return kAnswer;
    }
    return kSend;
}

// State 10. The next state.
std::int16_t Send(ReadHandler* h) {
    Slot& s = h->slot[h->current];
    if (Status(s) != PB_STATUS_OK) return kAnswer;
    if (s.first_location == PB_LOCATION_ANY) {
        s.first_location = s.record->location;
        if (s.iterator && s.iterator->field_id != 0) s.first_field_id = s.iterator->field_id;
    }
    if (AddRecord(h, s)) ++h->sent;
    if (h->sent < h->wanted) {
        Advance(h, s);
        return kSelect;
    }
    return kAnswer;
}

void AnswerRead(ReadHandler* h) {
    IHandler* ih = &h->base.base;
    kmf_msg_node* node = h->answer;
    h->answer = nullptr;
    if (h->sent == 0) {
        std::uint8_t status = Status(h->slot[0]);
        if (h->memory_byte == PB_MEM_PHONE_AND_SIM && status == PB_STATUS_EMPTY &&
            Status(h->slot[1]) != PB_STATUS_UNAVAILABLE)
            status = Status(h->slot[1]);
        if (status == PB_STATUS_OK) status = PB_STATUS_NO_MORE;
        kmf_msg_node_free(node);
        node = pb_status_answer(ih->tid, PB_READ_REQ, status);
    }
    pb_answer_send(pb_handler_requester_proxy(ih), node);
    ReleaseMemories(h);
}

OocWord ReadRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<ReadHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: step = Prepare(h); break;
        case kKey:
            if (pb_get32(h->request->header + 8) != 0) {
                Status(h->slot[0]) = PB_STATUS_UNSUPPORTED;
                step = kAnswer;
            } else {
                step = kSetUp;
            }
            break;
        case kSetUp: step = SetUp(h); break;
        case kFirstRead:
        case kRead: {
            Slot& s = h->slot[h->current];
            if (!s.memory) {
                step = kAnswer;
                break;
            }
            if (ooc_send(s.memory, PB_MEM_READ_RECORD, ooc_ptr(s.iterator), ooc_ptr(s.record), ooc_ptr(s.pair)) ==
                PB_MEM_PENDING)
                return step;
            step = step == kFirstRead ? AfterFirstRead(h) : AfterRead(h);
            break;
        }
        case kSelect:
            Select(h);
            step = kRead;
            break;
        case kChoose: step = Choose(h); break;
        case kSend: step = Send(h); break;
        case kAnswer: AnswerRead(h); return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

const OocEvent kReadEvents[] = {{IHANDLER_RUN, ReadRun}, {OOC_FINALIZE, ReadFinalise}, {0, nullptr}};

}  // namespace

const OocClass PbHandlerRead_Class = {&PbHandlerRead_Class, &PbHandler_Class, kReadEvents, 2, sizeof(ReadHandler),
                                      "PbHandlerRead"};
