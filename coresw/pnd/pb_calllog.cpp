// The call logs: index table {slot, count} per position, newest first.
#include "pb_calllog.h"

#include <cstring>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "pb_lmem_private.h"
#include "pb_memif.h"

using namespace pb_lmem;

namespace {

constexpr std::uint8_t kNoResult = PB_STATUS_NO_MORE;  // 59: a record or table not read

PbLogMemory* L(void* obj) { return static_cast<PbLogMemory*>(obj); }
PbPhysMem* Phys(PbLogMemory* m) { return m->base.phys; }
std::uint16_t Cap(PbLogMemory* m) { return m->base.base.capacity; }
std::uint16_t& Used(PbLogMemory* m) { return m->base.base.used; }
std::uint8_t Id(PbLogMemory* m) { return m->base.base.id; }
std::uint8_t& Slot(PbLogMemory* m, unsigned i) { return m->index[i * 2]; }
std::uint8_t& Count(PbLogMemory* m, unsigned i) { return m->index[i * 2 + 1]; }

std::uint8_t StoreIndex(PbLogMemory* m) {
    return data_write(Phys(m), pb_log_index_key(Id(m)), m->index, static_cast<std::uint16_t>(Cap(m) * 2));
}
void StoreNewEntries(PbLogMemory* m) {
    if (m->flags & PB_LOG_NEW_ENTRIES) data_write(Phys(m), PB_LOG_KEY_NEW_ENTRIES, &m->new_entries, 1);
}
void StoreNewCalls(PbLogMemory* m) {
    if (m->flags & PB_LOG_NEW_CALLS) data_write(Phys(m), PB_LOG_KEY_NEW_CALLS, &m->new_calls, 1);
}

void SetStatus(OocWord p, std::uint8_t s) {
    if (auto* b = ooc_as<std::uint8_t>(p)) *b = s;
}
void SetStatus2(OocWord p, std::uint8_t s) {
    if (auto* b = ooc_as<std::uint8_t>(p)) b[1] = s;
}

// ---- Contexts ----

struct ReadCtx {
    SBCContext base;
    std::uint16_t index;
};
struct WriteCtx {
    SBCContext base;
    std::uint8_t result;
    std::uint16_t search;
    std::uint8_t memory;
};
struct InitCtx {
    SBCContext base;
};

const OocEvent kNoEvents[] = {{0, nullptr}};

// The entry index a read's mode and position select, or the status.
bool Position(PbLogMemory* m, std::uint8_t mode, std::uint16_t l, std::uint16_t* index, std::uint8_t* status) {
    const std::uint16_t n = Used(m), cap = Cap(m);
    auto ok = [&](unsigned i) {
        *index = static_cast<std::uint16_t>(i);
        return true;
    };
    auto fail = [&](std::uint8_t s) {
        *status = s;
        return false;
    };
    switch (mode) {
    case PB_WALK_ONE:
        if (l >= 1 && l <= n) return ok(l - 1u);
        if (n == 0) return fail(PB_STATUS_EMPTY);
        if (l == 0 || l > cap) return fail(PB_STATUS_LOCATION_INVALID);
        return fail(PB_STATUS_LOCATION_FREE);
    case PB_WALK_FORWARD:
        if (n == 0) return fail(PB_STATUS_EMPTY);
        return ok(0);
    case PB_WALK_BACKWARD:
        if (n == 0) return fail(PB_STATUS_EMPTY);
        return ok(n - 1u);
    case PB_WALK_NEXT_WRAP:
        if (l < n) return ok(l);
        if (l == n && n > 0) return ok(0);
        if (n == 0) return fail(PB_STATUS_EMPTY);
        return fail(l < cap ? PB_STATUS_LOCATION_FREE : PB_STATUS_LOCATION_INVALID);
    case PB_WALK_PREV_WRAP:
        if (l >= 2 && l <= n + 1u) return ok(l - 2u);
        if (l == 1 && n > 0) return ok(n - 1u);
        if (n == 0) return fail(PB_STATUS_EMPTY);
        return fail(l > cap ? PB_STATUS_LOCATION_INVALID : PB_STATUS_LOCATION_FREE);
    default: return fail(PB_LOG_STATUS_BAD_MODE);
    }
}

// ---- Read ----

// (iterator, record, status bytes)
OocWord Log_Read(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbLogMemory* m = L(obj);
    auto* it = ooc_as<PbIterator>(a1);
    auto* rec = ooc_as<Record>(a2);
    if (!it || !rec) {
        SetStatus2(a3, PB_STATUS_BAD_REQUEST);
        return PB_MEM_DONE;
    }
    std::uint16_t index = 0;
    std::uint8_t status = PB_STATUS_OK;
    if (!Position(m, it->mode, it->location, &index, &status)) {
        SetStatus2(a3, status);
        return PB_MEM_DONE;
    }
    auto* c = context_get<ReadCtx>(&Stm_ReadRecordContext);
    if (c) c->index = index;
    rec->location = Slot(m, index);
    rec->memory = Id(m);
    ooc_send1(Phys(m), PB_PHYS_READ, ooc_ptr(rec));  // the permanent memory answers at once
    Record* got = phys_take(Phys(m), &status);
    if (status != PB_STATUS_OK || !got) {
        pb_record_delete(got);
        if (c) context_release(&Stm_ReadRecordContext);
        SetStatus2(a3, kNoResult);
        return PB_MEM_DONE;
    }
    ooc_send1(got, RECORD_COPY_TO, ooc_ptr(rec));
    pb_record_delete(got);
    if (m->flags & PB_LOG_NEW_CALLS) {
        if (Field* f = pb_field_create(PB_FT_CALL_COUNT, 0, Count(m, index), 0))
            if (!ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
    }
    rec->location = static_cast<std::uint16_t>(index + 1);
    it->location = rec->location;
    if (c) context_release(&Stm_ReadRecordContext);
    SetStatus2(a3, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// ---- Write ----

bool HasNumber(Record* r, Field** out = nullptr) {
    Field* f = field_first(r, PB_FT_NUMBER);
    if (out) *out = f;
    if (!f) return false;
    const ucs2_char* t = pb_field_text(f);
    return t && t[0];
}
bool HasName(Record* r, Field** out = nullptr) {
    Field* f = field_first(r, PB_FT_NAME);
    if (out) *out = f;
    if (!f) return false;
    const ucs2_char* t = pb_field_text(f);
    return t && t[0];
}
bool Equal(Field* a, Field* b, void* cmp) {
    return ooc_send(a, FIELD_COMPARE, ooc_ptr(b), ooc_ptr(cmp), 0) == PB_FCMP_EQUAL;
}
// The old record's number equal to `number`, or null.
Field* EqualNumber(Record* old, Field* number, void* cmp) {
    if (!number) return nullptr;
    const ucs2_char* t = pb_field_text(number);
    if (!t || !t[0]) return nullptr;
    for (Field* f = field_first(old, PB_FT_NUMBER); f; f = field_next(old, PB_FT_NUMBER))
        if (Equal(f, number, cmp)) return f;
    return nullptr;
}
bool Matches(PbLogMemory* m, Record* old, Record* rec) {
    void* cmp = m->base.base.compare_mgr;
    Field *old_name = nullptr, *new_name = nullptr, *new_number = nullptr;
    const bool on = HasName(old, &old_name), nn = HasName(rec, &new_name);
    const bool onum = HasNumber(old), nnum = HasNumber(rec, &new_number);
    if (m->flags & PB_LOG_MATCH_NAME) {
        if (on && nn && Equal(old_name, new_name, cmp)) return true;
        if (!on && !nn && ((!onum && !nnum) || EqualNumber(old, new_number, cmp))) return true;
    }
    if (m->flags & PB_LOG_MATCH_NUMBER) {
        if (EqualNumber(old, new_number, cmp) || (!onum && !nnum)) return true;
    }
    return false;
}

Field* EmptyNumber() {
    const ucs2_char empty[1] = {0};
    return pb_field_text_new(PB_FT_NUMBER, 0, empty);
}

// Builds the merged record into `rec` from the new call and the matching
// old record.
void Merge(PbLogMemory* m, Record* rec, Record* old) {
    void* cmp = m->base.base.compare_mgr;
    // Take the new record's own fields out.
    Field *name = nullptr, *number = nullptr, *time = nullptr;
    if (Field* f = field_first(rec, PB_FT_NAME)) name = ooc_as<Field>(ooc_send1(f, FIELD_DUPLICATE, 0));
    if (Field* f = field_first(rec, PB_FT_NUMBER)) number = ooc_as<Field>(ooc_send1(f, FIELD_DUPLICATE, 0));
    if (Field* f = field_first(rec, PB_FT_CALL_TIME)) time = ooc_as<Field>(ooc_send1(f, FIELD_DUPLICATE, 0));
    ooc_send0(rec, RECORD_CLEAR);
    std::uint8_t name_id = 0;
    if (name) {
        name->id = name_id = static_cast<std::uint8_t>(ooc_send1(old, RECORD_FIELD_ID_NEW, 0));
        if (!ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(name), 0, 1)) pb_field_delete(name);
    }
    if (!number && name) number = EmptyNumber();
    Field* same = EqualNumber(old, number, cmp);
    std::uint8_t number_id = 0;
    if (number) {
        number->id = same ? same->id : static_cast<std::uint8_t>(ooc_send1(old, RECORD_FIELD_ID_NEW, name_id));
        if (number->id == 0 || number->id > PB_FIELD_ID_MAX) number->id = 0;
        if (ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(number), 0, number->id != 0)) {
            number_id = number->id;
        } else {
            pb_field_delete(number);
            number = nullptr;
        }
    }
    unsigned numbers = number ? 1 : 0;
    for (Field* f = field_first(old, PB_FT_NUMBER); f && numbers < 5; f = field_next(old, PB_FT_NUMBER)) {
        if (f == same) continue;
        if (ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(f), 1, 1)) ++numbers;
    }
    unsigned times = 0;
    if (time) {
        time->id = 128;
        ooc_send(time, FIELD_ATTR_SET, number_id, 1, 0);
        if (ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(time), 0, 0))
            ++times;
        else
            pb_field_delete(time);
    }
    for (Field* f = field_first(old, PB_FT_CALL_TIME); f && times < 5; f = field_next(old, PB_FT_CALL_TIME)) {
        Field* copy = ooc_as<Field>(ooc_send1(f, FIELD_DUPLICATE, 0));
        if (!copy) break;
        copy->id = 0;
        if (ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(copy), 0, 0))
            ++times;
        else
            pb_field_delete(copy);
    }
}

// A new entry: a named caller without a number gets an empty number; the
// call time is the newest, linked to the first number.
void Fresh(Record* rec) {
    if (HasName(rec) && !field_first(rec, PB_FT_NUMBER)) {
        if (Field* e = EmptyNumber())
            if (!ooc_send(rec, RECORD_FIELD_ADD, ooc_ptr(e), 0, 0)) pb_field_delete(e);
    }
    Field* number = field_first(rec, PB_FT_NUMBER);
    if (Field* t = field_first(rec, PB_FT_CALL_TIME)) {
        if (number) ooc_send(t, FIELD_ATTR_SET, number->id, 1, 0);
    }
}

void SendChanged(PbLogMemory* m) {
    void* server = pb_wiring_server();
    if (!server) return;
    std::uint8_t* msg = CM_KMFMes_Alloc(16);
    if (!msg) return;
    std::memset(msg, 0, 16);
    msg[PB_HDR_MESSAGE_ID] = PB_CALL_LOG_CHANGED_IND;
    msg[pb_msg_count_place(PB_CALL_LOG_CHANGED_IND)] = 1;
    std::uint8_t* sb = msg + pb_msg_header_length(PB_CALL_LOG_CHANGED_IND);
    sb[0] = PB_SB_CALL_LOG_INFO;
    pb_put16(sb + 2, 12);
    sb[PB_CLI_MEMORY] = Id(m);
    sb[PB_CLI_NEW_ENTRIES] = m->new_entries;
    sb[PB_CLI_NEW_CALLS] = m->new_calls;
    sb[PB_CLI_USED] = static_cast<std::uint8_t>(Used(m));
    sb[PB_CLI_CAPACITY] = static_cast<std::uint8_t>(Cap(m));
    sbc_indication_send(server, msg);
}

// (record, status bytes)
OocWord Log_Write(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbLogMemory* m = L(obj);
    auto* rec = ooc_as<Record>(a1);
    auto* st = ooc_as<std::uint8_t>(a2);
    auto finish = [&](std::uint8_t status, std::uint8_t result) {
        if (st) {
            st[1] = status;
            st[2] = result;
        }
        context_release(&Stm_WriteRecordContext);
        return PB_MEM_DONE;
    };
    if (!rec) return finish(PB_STATUS_BAD_REQUEST, 0);
    auto* c = context_get<WriteCtx>(&Stm_WriteRecordContext);
    WriteCtx local{};
    if (!c) c = &local;
    c->memory = Id(m);
    m->write_kind = 0;
    c->result = PB_LOG_WRITTEN;
    if (!HasNumber(rec) && !(m->flags & PB_LOG_ACCEPT_NO_NUMBER)) return finish(PB_LOG_STATUS_NO_NUMBER, 0);
    rec->memory = Id(m);
    const std::uint16_t cap = Cap(m);
    if (cap == 0 || !m->index) return finish(PB_LOG_STATUS_NOT_WRITTEN, 0);
    std::uint16_t i = 0;
    std::uint8_t count = 1;
    for (;; ++i) {
        if (i >= cap) {
            i = static_cast<std::uint16_t>(cap - 1);
            rec->location = Slot(m, i);
            m->write_kind = 1;
            c->result = PB_LOG_REPLACED;
            break;
        }
        if (Count(m, i) == PB_LOG_FREE) {
            rec->location = Slot(m, i);
            m->write_kind = 1;
            c->result = PB_LOG_WRITTEN;
            break;
        }
        Record* probe = pb_record_new(PB_RECORD_SLOTS, Id(m));
        if (!probe) return finish(kNoResult, 0);
        probe->location = Slot(m, i);
        ooc_send1(Phys(m), PB_PHYS_READ, ooc_ptr(probe));
        pb_record_delete(probe);
        std::uint8_t status = 0;
        Record* old = phys_take(Phys(m), &status);
        if (status != PB_STATUS_OK || !old) {
            pb_record_delete(old);
            return finish(kNoResult, 0);
        }
        if (Matches(m, old, rec)) {
            Merge(m, rec, old);
            if (Count(m, i) == 0) m->write_kind = 2;
            count = Count(m, i) < PB_LOG_COUNT_MAX ? static_cast<std::uint8_t>(Count(m, i) + 1) : PB_LOG_COUNT_MAX;
            rec->location = Slot(m, i);
            pb_record_delete(old);
            break;
        }
        pb_record_delete(old);
    }
    c->search = i;
    if (m->write_kind == 1) Fresh(rec);
    ooc_send1(Phys(m), PB_PHYS_WRITE, ooc_ptr(rec));
    std::uint8_t status = 0;
    pb_record_delete(phys_take(Phys(m), &status));
    if (status != PB_STATUS_OK) {
        m->write_kind = 0;
        return finish(PB_LOG_STATUS_NOT_WRITTEN, 0);
    }
    const std::uint8_t slot = Slot(m, i);
    std::memmove(m->index + 2, m->index, i * 2u);
    Slot(m, 0) = slot;
    Count(m, 0) = count;
    if (Used(m) < cap && m->write_kind == 1) ++Used(m);
    StoreIndex(m);
    if ((m->flags & PB_LOG_NEW_ENTRIES) && m->write_kind != 0 && m->new_entries < Used(m) &&
        m->new_entries < PB_LOG_COUNT_MAX) {
        ++m->new_entries;
        StoreNewEntries(m);
    }
    if ((m->flags & PB_LOG_NEW_CALLS) && m->new_calls < PB_LOG_COUNT_MAX) {
        ++m->new_calls;
        StoreNewCalls(m);
    }
    rec->location = 1;
    rec->key = 0;
    SendChanged(m);
    const std::uint8_t result = c->result;
    return finish(PB_STATUS_OK, result);
}

// ---- Erase, fields, status ----

// (16-bit position, status, key)
OocWord Log_Erase(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbLogMemory* m = L(obj);
    const auto p = static_cast<std::uint16_t>(a1);
    const int i = p - 1;
    if (i < 0 || i >= Used(m) || Count(m, i) == PB_LOG_FREE) {
        SetStatus(a2, i >= 0 && i < Cap(m) ? PB_STATUS_LOCATION_FREE : PB_STATUS_LOCATION_INVALID);
        return PB_MEM_DONE;
    }
    const std::uint8_t slot = Slot(m, i);
    const unsigned last = Used(m) - 1u;
    std::memmove(m->index + i * 2, m->index + (i + 1) * 2, (last - i) * 2u);
    Slot(m, last) = slot;
    Count(m, last) = PB_LOG_FREE;
    --Used(m);
    StoreIndex(m);
    SetStatus(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// (record: location a log position, status): the position becomes the
// entry's slot for the base's field write and is given back afterwards, so
// that a repeated call after a pending answer translates it again.
OocWord Log_WriteField(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PbLogMemory* m = L(obj);
    auto* rec = ooc_as<Record>(a1);
    if (!rec) {
        SetStatus(a2, PB_STATUS_BAD_REQUEST);
        return PB_MEM_DONE;
    }
    std::uint16_t index = 0;
    std::uint8_t status = PB_STATUS_OK;
    const std::uint16_t position = rec->location;
    if (!Position(m, PB_WALK_ONE, position, &index, &status)) {
        SetStatus(a2, status);
        return PB_MEM_DONE;
    }
    rec->location = Slot(m, index);
    const OocWord r = ooc_send_super(&PB_LOG_MEM_STM, obj, id, a1, a2, a3);
    rec->location = position;
    return r;
}

// (std::uint8_t** sub-block out, status): a new sub-block image in a memory
// block (os_block_alloc, the caller frees it), as the persistent memory
// hands out its memory-status sub-block.
OocWord Log_GetStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbLogMemory* m = L(obj);
    const std::uint16_t length = pb_sb_length(PB_SB_CALL_LOG_INFO);
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (!b) {
        SetStatus(a2, PB_STATUS_BAD_REQUEST);
        return PB_MEM_DONE;
    }
    std::memset(b, 0, length);
    b[0] = PB_SB_CALL_LOG_INFO;
    pb_put16(b + 2, length);
    b[PB_CLI_MEMORY] = Id(m);
    b[PB_CLI_NEW_ENTRIES] = m->new_entries;
    b[PB_CLI_NEW_CALLS] = m->new_calls;
    b[PB_CLI_USED] = static_cast<std::uint8_t>(Used(m));
    b[PB_CLI_CAPACITY] = static_cast<std::uint8_t>(Cap(m));
    if (auto** out = ooc_as<std::uint8_t*>(a1))
        *out = b;
    else
        os_block_dealloc(b);
    SetStatus(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

void Empty(PbLogMemory* m) {
    pb_log_index_clear(m);
    Used(m) = 0;
    StoreIndex(m);
    m->new_entries = 0;
    m->new_calls = 0;
    StoreNewEntries(m);
    StoreNewCalls(m);
}

// (status, ...)
OocWord Log_EraseAll(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Empty(L(obj));
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// (status, which)
OocWord Log_ResetCounters(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbLogMemory* m = L(obj);
    const auto w = static_cast<std::uint8_t>(a2);
    if (w == 3) {
        for (unsigned i = 0; i < Used(m); ++i)
            if (Count(m, i) != PB_LOG_FREE) Count(m, i) = 0;
        StoreIndex(m);
    }
    if ((m->flags & PB_LOG_NEW_ENTRIES) && (w == 3 || w == 2)) {
        m->new_entries = 0;
        StoreNewEntries(m);
    }
    if ((m->flags & PB_LOG_NEW_CALLS) && (w == 3 || w == 1)) {
        m->new_calls = 0;
        StoreNewCalls(m);
    }
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// Events whose status byte is the first, second or third argument: nothing, status 1.
OocWord Log_Status1(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}
OocWord Log_Status2(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    SetStatus(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}
OocWord Log_Unsupported3(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    SetStatus(a3, PB_STATUS_UNSUPPORTED);
    return PB_MEM_DONE;
}
OocWord Log_Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_MEM_DONE; }

// (location, operation, flag)
OocWord Log_SetRecovery(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbLogMemory* m = L(obj);
    const auto o = static_cast<std::uint8_t>(a2);
    if (o != PB_RECOVERY_NONE && o != PB_RECOVERY_FACTORY_SET) return PB_MEM_DONE;
    std::uint8_t rec[PB_RECOVERY_RECORD_LENGTH] = {0, 0, o, 0};
    const auto l = static_cast<std::uint16_t>(a1);
    std::memcpy(rec, &l, 2);
    data_write(Phys(m), pb_recovery_key(Id(m)), rec, PB_RECOVERY_RECORD_LENGTH);
    return PB_MEM_DONE;
}

// (status)
OocWord Log_Init(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbLogMemory* m = L(obj);
    const std::uint16_t cap = Cap(m);
    auto* c = context_get<InitCtx>(&Stm_InitializeContext);
    (void)c;
    auto done = [&](std::uint8_t s) {
        SetStatus(a1, s);
        context_release(&Stm_InitializeContext);
        return PB_MEM_DONE;
    };
    if (!m->index || cap == 0) return done(kNoResult);
    bool answered = false;
    const std::uint8_t s = data_read(Phys(m), pb_log_index_key(Id(m)), m->index, static_cast<std::uint16_t>(cap * 2),
                                     &answered);
    if (!answered) return done(kNoResult);
    bool reset = s != PB_STATUS_OK || Slot(m, 0) == 0 || Slot(m, 0) > cap;
    if (!reset) {
        // Every slot once, each in 1..capacity: anything else is a damaged table.
        std::uint8_t seen[256] = {};
        for (unsigned i = 0; i < cap && !reset; ++i) {
            const std::uint8_t sl = Slot(m, i);
            if (sl == 0 || sl > cap || seen[sl]++) reset = true;
        }
    }
    if (!reset && (m->flags & PB_LOG_NEW_ENTRIES) &&
        data_read(Phys(m), PB_LOG_KEY_NEW_ENTRIES, &m->new_entries, 1, &answered) != PB_STATUS_OK)
        reset = true;
    if (!reset && (m->flags & PB_LOG_NEW_CALLS) &&
        data_read(Phys(m), PB_LOG_KEY_NEW_CALLS, &m->new_calls, 1, &answered) != PB_STATUS_OK)
        reset = true;
    if (reset) {
        Empty(m);
    }
    std::uint16_t n = 0;
    while (n < cap && Count(m, n) != PB_LOG_FREE) ++n;
    Used(m) = n;
    if (!(m->flags & PB_LOG_NEW_ENTRIES)) m->new_entries = 0;
    if (!(m->flags & PB_LOG_NEW_CALLS)) m->new_calls = 0;
    if (m->new_entries > n) m->new_entries = static_cast<std::uint8_t>(n);
    return done(PB_STATUS_OK);
}

const OocEvent kLogEvents[] = {
    {PB_MEM_READ_RECORD, Log_Read},
    {PB_MEM_WRITE_RECORD, Log_Write},
    {PB_MEM_ERASE_RECORD, Log_Erase},
    {PB_MEM_WRITE_FIELD, Log_WriteField},
    {PB_MEM_GET_STATUS, Log_GetStatus},
    {PB_MEM_INIT, Log_Init},
    {PB_MEM_ERASE_ALL, Log_EraseAll},
    {PB_MEM_FACTORY_SET, Log_EraseAll},
    {PB_MEM_RESORT_ALL, Log_Status2},
    {PB_MEM_RECOVER_WRITE, Log_Status2},
    {PB_MEM_RECOVER_ERASE, Log_Status2},
    {PB_MEM_RESET_COUNTERS, Log_ResetCounters},
    {PB_MEM_INIT_ORDER_LISTS, Log_Nothing},
    {PB_MEM_SET_RECOVERY_STATE, Log_SetRecovery},
    {PB_MEM_FIND_EMPTY_LOCATION, Log_Unsupported3},
    {PB_MEM_CHECK_LOCATION, Log_Unsupported3},
    {PB_MEM_RECOVER_ALL, Log_Status1},
    {PB_MEM_RECOVER_ALL_ALT, Log_Status1},
    {0, nullptr},
};

}  // namespace

const OocClass PB_LOG_MEM_STM = {&PB_LOG_MEM_STM, &PersistentMemoryClass, kLogEvents, 18, sizeof(PbLogMemory),
                                 "PB_LOG_MEM_STM"};
const OocClass Stm_ReadRecordContext = {&Stm_ReadRecordContext, &SBCContext_Class, kNoEvents, 0, sizeof(ReadCtx),
                                        "Stm_ReadRecordContext"};
const OocClass Stm_WriteRecordContext = {&Stm_WriteRecordContext, &SBCContext_Class, kNoEvents, 0, sizeof(WriteCtx),
                                         "Stm_WriteRecordContext"};
const OocClass Stm_InitializeContext = {&Stm_InitializeContext, &SBCContext_Class, kNoEvents, 0, sizeof(InitCtx),
                                        "Stm_InitializeContext"};

void pb_log_index_clear(PbLogMemory* log) {
    if (!log->index) return;
    for (unsigned i = 0; i < log->base.base.capacity; ++i) {
        log->index[i * 2] = static_cast<std::uint8_t>(i + 1);
        log->index[i * 2 + 1] = PB_LOG_FREE;
    }
}
