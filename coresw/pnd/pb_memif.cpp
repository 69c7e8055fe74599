/*
 * Implements the base behaviour of a phonebook memory: a one-byte access state machine, the
 * comparison of two records field by field, and the extraction of the text by which a sorted list
 * is searched. The event handlers near the end unpack their arguments and hand them to Access,
 * Compare and SortKey, which work on the PbLogicalMemory that received the event. Comparison and
 * number keys both rely on the memory's compare manager, whose class also decides which end of a
 * long number is kept. Access does not wait: a refused caller gets a status value at once.
 */
#include "pb_memif.h"

#include <algorithm>
#include <cstring>

#include "pb_managers.h"
#include "pb_order.h"
#include "pb_protocol.h"

namespace {


PbLogicalMemory* Self(void* obj) { return static_cast<PbLogicalMemory*>(obj); }

// ---- Access control ----

std::uint8_t Access(PbLogicalMemory* m, std::uint8_t kind) {
    // The option bits bar new acquisitions only, so a holder can still release and an
    // initialisation can still proceed meanwhile. When both refusals apply, unavailable wins
    // because it is tested first.
    if (m->options != 0 && (kind == PB_ACCESS_ACQUIRE_SHARED || kind == PB_ACCESS_ACQUIRE_EXCLUSIVE)) {
        if (m->options & PB_MEM_OPT_UNAVAILABLE) return PB_STATUS_UNAVAILABLE;
        if ((m->options & PB_MEM_OPT_SWITCHABLE) && !(m->options & PB_MEM_OPT_ON)) return PB_STATUS_SWITCHED_OFF;
    }
    const std::uint8_t s = m->access;
    int next = -1;  // the new state; -1 keeps it
    std::uint8_t result = PB_ACCESS_GRANTED;
    switch (kind) {
    case PB_ACCESS_RELEASE:
        // Releasing a memory nobody holds is granted without a change, so a surplus release cannot
        // take the count below 0. Three shared holders release as 3, 2, 1, 0; an exclusive hold
        // goes from 250 straight to 0.
        if (s == PB_ACCESS_READY) break;
        if (s <= PB_ACCESS_SHARED_MAX) next = s - 1;
        else if (s == PB_ACCESS_EXCLUSIVE) next = PB_ACCESS_READY;
        else result = PB_STATUS_NOT_INITIALISED;
        break;
    case PB_ACCESS_ACQUIRE_SHARED:
        // The step from 248 to 249 is the last one granted. States 249 to 251 answer reserved;
        // from 252 on the answer is not initialised.
        if (s < PB_ACCESS_SHARED_MAX) next = s + 1;
        else if (s <= PB_ACCESS_INITIALISED) result = PB_STATUS_RESERVED;
        else result = PB_STATUS_NOT_INITIALISED;
        break;
    case PB_ACCESS_ACQUIRE_EXCLUSIVE:
        // Only state 0 qualifies, so even a sole shared holder cannot upgrade in place. State 251
        // counts as not initialised here, while a shared request reports it as reserved.
        if (s == PB_ACCESS_READY) next = PB_ACCESS_EXCLUSIVE;
        else if (s <= PB_ACCESS_EXCLUSIVE) result = PB_STATUS_RESERVED;
        else result = PB_STATUS_NOT_INITIALISED;
        break;
    case PB_ACCESS_BEGIN_INIT:
        // States 251 and 254 also end in reserved, which keeps a second initialisation from
        // starting beside a running or finished one.
        if (s == PB_ACCESS_READY) result = PB_STATUS_UNAVAILABLE;
        else if (s == PB_ACCESS_CHANGED || s == PB_ACCESS_CHANGED_IN_INIT || s == PB_ACCESS_NOT_INITIALISED)
            next = PB_ACCESS_INITIALISING;
        else result = PB_STATUS_RESERVED;
        break;
    case PB_ACCESS_MARK_NOT_INITIALISED:
        // Unconditional: a holder count is overwritten too, and a former holder's later release is
        // then answered with PB_STATUS_NOT_INITIALISED.
        next = PB_ACCESS_NOT_INITIALISED;
        break;
    case PB_ACCESS_MAKE_READY:
        if (s >= PB_ACCESS_INITIALISED) next = PB_ACCESS_READY;
        else result = PB_STATUS_RESERVED;
        break;
    case PB_ACCESS_CHANGED_DURING_INIT:
        // Leaving state 254 makes the later PB_ACCESS_INIT_DONE fail, which is how the
        // initialising side learns of the change; PB_ACCESS_BEGIN_INIT accepts 253 and starts
        // over.
        if (s == PB_ACCESS_INITIALISED || s == PB_ACCESS_CHANGED_IN_INIT || s == PB_ACCESS_INITIALISING)
            next = PB_ACCESS_CHANGED_IN_INIT;
        else result = PB_STATUS_RESERVED;
        break;
    case PB_ACCESS_MARK_CHANGED:
        next = PB_ACCESS_CHANGED;
        break;
    case PB_ACCESS_INIT_DONE:
        if (s == PB_ACCESS_INITIALISING) next = PB_ACCESS_INITIALISED;
        else result = PB_STATUS_RESERVED;
        break;
    default:  // 3, 5 and kinds outside the table change nothing
        break;
    }
    if (next >= 0) m->access = static_cast<std::uint8_t>(next);
    return result;
}

// ---- Comparison ----

std::uint8_t ComparedType(std::uint8_t kind, Record* a) {
    switch (kind) {
    // The location order has no field type of its own, so the type of the first record's first
    // field decides what is compared.
    case PB_ORDER_LOCATION: {
        Field* first = reinterpret_cast<Field*>(ooc_send1(a, RECORD_FIELD_FIRST, 0));
        return first ? first->type : 0;
    }
    case PB_ORDER_NAME: case PB_ORDER_NAME_CN_PINYIN: case PB_ORDER_NAME_CN_STROKES: return PB_FT_NAME;
    case PB_ORDER_NUMBER: case PB_ORDER_NUMBER_ATTR: return PB_FT_NUMBER;
    default: return 0;
    }
}

Field* FieldOf(Record* r, std::uint8_t type, std::uint8_t id) {
    // With an id only that one field will do. With id 0 this fetches the first field of the type,
    // and Compare continues from it with RECORD_FIELD_NEXT.
    if (id != 0) return reinterpret_cast<Field*>(ooc_send(r, RECORD_FIELD_FIND, type, id, 0));
    return reinterpret_cast<Field*>(ooc_send1(r, RECORD_FIELD_FIRST, type));
}

bool IsNumber(const Field* f) { return f && f->type == PB_FT_NUMBER; }

// Gives the place of fb against fa on the 0 to 4 scale. A missing field sorts last, and in the
// mixed kind a number sorts after a name, so both are settled before any text is compared.
OocWord FieldOutcome(void* manager, Field* fa, Field* fb, std::uint8_t kind) {
    if (fa && !fb) return 4;
    if (!fa && fb) return 0;
    if (!fa && !fb) return 2;
    if (kind == PB_ORDER_NAME_OR_NUMBER) {
        if (IsNumber(fa) && !IsNumber(fb)) return 0;
        if (!IsNumber(fa) && IsNumber(fb)) return 4;
    }
    // The event goes to fb with fa as its argument, so the answer is mirrored: 0 becomes 4, 1
    // becomes 3, and 2 stays. Values above 4 lie outside the scale and pass unchanged.
    const OocWord v = ooc_send(fb, FIELD_COMPARE, ooc_ptr(fa), ooc_ptr(manager), kind);
    return v <= 4 ? 4 - v : v;
}

// Steps away from equal (2): outcomes 1 and 3 give 1, 0 and 4 give 2, and 5 gives 3.
unsigned Distance(OocWord outcome) { return outcome >= 2 ? static_cast<unsigned>(outcome - 2) : static_cast<unsigned>(2 - outcome); }

OocWord Compare(PbLogicalMemory* m, PbMemKey* key1, PbMemKey* key2, std::uint8_t kind) {
    if (!key1 || !key1->record) return 5;
    Record* a = key1->record;
    Record* b = key2 ? key2->record : nullptr;
    const std::uint8_t type = ComparedType(kind, a);
    Field* fa = FieldOf(a, type, key1->field_id);
    // A nameless first record is represented by its default number. The kind changes with it, so
    // that FieldOutcome ranks this number after a name found in the second record.
    if (!fa && kind == PB_ORDER_NAME) {
        fa = reinterpret_cast<Field*>(ooc_send1(a, RECORD_FIELD_DEFAULT_GET, PB_FT_NUMBER));
        kind = PB_ORDER_NAME_OR_NUMBER;
    }
    // Copied before the loop because the loop writes key2->field_id; testing the live value at the
    // loop's end would stop the scan after the first candidate.
    const std::uint8_t id_b = key2 ? key2->field_id : 0;
    std::uint8_t type_b = type;
    Field* fb = b ? FieldOf(b, type, id_b) : nullptr;
    if (b && !fb && (kind == PB_ORDER_NAME || kind == PB_ORDER_NAME_OR_NUMBER)) {
        fb = reinterpret_cast<Field*>(ooc_send1(b, RECORD_FIELD_DEFAULT_GET, PB_FT_NUMBER));
        type_b = PB_FT_NUMBER;
        kind = PB_ORDER_NAME_OR_NUMBER;
    }
    // Starts at 5, whose distance of 3 is beaten by any outcome from 0 to 4. The strict comparison
    // below keeps the earlier field on a tie: outcomes 4, 1, 3 leave 1 as the best.
    OocWord best = 5;
    for (;;) {
        const OocWord outcome = FieldOutcome(m->compare_mgr, fa, fb, kind);
        if (Distance(outcome) < Distance(best)) {
            best = outcome;
            if (fb) key2->field_id = static_cast<std::uint8_t>(ooc_send1(fb, FIELD_KEY_GET, 1));
        }
        // A given field id, or no field at all, means a single comparison; otherwise each further
        // field of type_b gets its turn.
        if (id_b != 0 || !fb) break;
        fb = reinterpret_cast<Field*>(ooc_send1(b, RECORD_FIELD_NEXT, type_b));
        if (!fb) break;
    }
    return best;
}

// ---- Sort keys ----

bool IsFdnManager(const void* manager) {
    // Walks up the superclass chain, so a class derived from FDNCompareMgr_Class counts as well.
    for (const OocClass* c = ooc_class_of(manager); c; c = c->super)
        if (c == &FDNCompareMgr_Class) return true;
    return false;
}

std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n] != 0) ++n;
    return n;
}

OocWord SortKey(PbLogicalMemory* m, Record* r, const PbSortKeySelector* sel, PbSortKeyBuffer* out) {
    if (!out || !out->buffer) return 0;
    // Cleared before the arguments are checked, so a caller that gets 0 for a missing record or
    // selector still finds an empty key.
    std::memset(out->buffer, 0, out->length);
    if (!r || !sel) return 0;
    switch (sel->order_kind) {
    case PB_ORDER_NAME: case PB_ORDER_NAME_CN_PINYIN: case PB_ORDER_NAME_CN_STROKES: {
        auto* name = reinterpret_cast<Field*>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, sel->field_id, 0));
        if (name) {
            // A 16-bit copy carries the buffer size in and the value's length out; taking the
            // minimum before narrowing keeps a long length from being cut to a wrong small one.
            std::uint16_t length = out->length;
            ooc_send2(name, FIELD_VALUE_GET, ooc_ptr(out->buffer), ooc_ptr(&length));
            out->length = static_cast<std::uint8_t>(std::min<std::uint16_t>(length, out->length));
        }
        // Without a name the length keeps the size passed in and the buffer stays zero, hence the
        // answer 1 with an empty key.
        return out->length != 0 ? 1 : 0;
    }
    case PB_ORDER_NUMBER: {
        auto* number = reinterpret_cast<Field*>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NUMBER, sel->field_id, 0));
        if (!number) return 0;
        const ucs2_char* text = pb_field_text(number);
        ucs2_char work[PB_CMP_NUMBER_KEY_SIZE] = {};
        // The manager's normalised key replaces the raw text only if it is not empty; otherwise
        // the number's own text is used.
        if (m->compare_mgr && text &&
            ooc_send2(m->compare_mgr, PB_CMP_NUMBER_KEY, ooc_ptr(work), ooc_ptr(text)) != 0 && work[0] != 0)
            text = work;
        const std::size_t n = Length(text) * sizeof(ucs2_char);
        // For 26 bytes of room and a number of 15 two-byte characters, n is 30 and 26 bytes are
        // copied. The tail copy below then starts at byte 4 and drops the first two characters.
        // The size passed in should be a whole number of characters.
        const std::size_t length = std::min<std::size_t>(out->length, n);
        out->length = static_cast<std::uint8_t>(length);
        if (length == 0) return 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
        if (m->compare_mgr && IsFdnManager(m->compare_mgr)) std::memcpy(out->buffer, bytes, length);
        else std::memcpy(out->buffer, bytes + (n - length), length);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- Event handlers ----

OocWord Mem_Init(void* obj, std::uint16_t, OocWord id, OocWord location_mgr, OocWord order_list_mgr) {
    PbLogicalMemory* m = Self(obj);
    if (static_cast<std::uint8_t>(id) != 0) m->id = static_cast<std::uint8_t>(id);
    if (location_mgr) m->location_mgr = reinterpret_cast<void*>(location_mgr);
    // Sent after a new manager has been stored, so the new one is reset. The used count and the
    // access state are not touched here.
    if (m->location_mgr) ooc_send0(m->location_mgr, PB_ELM_RESET);
    if (order_list_mgr) m->order_list_mgr = reinterpret_cast<void*>(order_list_mgr);
    return 0;
}

OocWord Mem_Noop(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Mem_Access(void* obj, std::uint16_t, OocWord kind, OocWord, OocWord) {
    return Access(Self(obj), static_cast<std::uint8_t>(kind));
}

OocWord Mem_GetOrderListMgr(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(Self(obj)->order_list_mgr);
}

OocWord Mem_NewIterator(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(pb_iterator_new(Self(obj), PB_ORDER_LOCATION));
}

OocWord Mem_Compare(void* obj, std::uint16_t, OocWord key1, OocWord key2, OocWord kind) {
    return Compare(Self(obj), reinterpret_cast<PbMemKey*>(key1), reinterpret_cast<PbMemKey*>(key2),
                   static_cast<std::uint8_t>(kind));
}

OocWord Mem_GetSortKey(void* obj, std::uint16_t, OocWord record, OocWord selector, OocWord buffer) {
    return SortKey(Self(obj), reinterpret_cast<Record*>(record), reinterpret_cast<const PbSortKeySelector*>(selector),
                   reinterpret_cast<PbSortKeyBuffer*>(buffer));
}

OocWord Mem_IsBusy(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Busy covers shared holders and the initialisation states too, not just an exclusive hold.
    return Self(obj)->access != PB_ACCESS_READY ? 1 : 0;
}

OocWord Mem_SetLock(void* obj, std::uint16_t, OocWord on, OocWord, OocWord) {
    // Sent as an event instead of calling Access, so a derived class's own PB_MEM_ACCESS handler
    // takes part. Switching the lock off while the state is shared gives back one shared hold.
    return ooc_send1(obj, PB_MEM_ACCESS, on ? PB_ACCESS_ACQUIRE_EXCLUSIVE : PB_ACCESS_RELEASE);
}

OocWord Mem_SetOption(void* obj, std::uint16_t, OocWord option, OocWord on, OocWord) {
    PbLogicalMemory* m = Self(obj);
    // Only the low eight bits count, so a value of 0x100 means off.
    const bool set = static_cast<std::uint8_t>(on) != 0;
    std::uint8_t bit = 0;
    if (option == PB_MEM_OPTION_ON) {
        if (!(m->options & PB_MEM_OPT_SWITCHABLE)) return 0;
        bit = PB_MEM_OPT_ON;
    } else if (option == PB_MEM_OPTION_UNAVAILABLE) {
        bit = PB_MEM_OPT_UNAVAILABLE;
    } else {
        return 0;
    }
    m->options = static_cast<std::uint8_t>(set ? m->options | bit : m->options & ~bit);
    return 1;
}

OocWord Mem_GetOption(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const PbLogicalMemory* m = Self(obj);
    // The unavailable bit plays no part in this answer.
    if (!(m->options & PB_MEM_OPT_SWITCHABLE)) return 1;
    return (m->options & PB_MEM_OPT_ON) ? 1 : 0;
}

const OocEvent kMemoryEvents[] = {
    {PB_MEM_INIT, Mem_Init},
    {PB_MEM_NOOP, Mem_Noop},
    {PB_MEM_ACCESS, Mem_Access},
    {PB_MEM_GET_ORDER_LIST_MGR, Mem_GetOrderListMgr},
    {PB_MEM_NEW_ITERATOR, Mem_NewIterator},
    {PB_MEM_COMPARE, Mem_Compare},
    {PB_MEM_GET_SORT_KEY, Mem_GetSortKey},
    {PB_MEM_IS_BUSY, Mem_IsBusy},
    {PB_MEM_SET_LOCK, Mem_SetLock},
    {PB_MEM_SET_OPTION, Mem_SetOption},
    {PB_MEM_GET_OPTION, Mem_GetOption},
    {0, nullptr},
};

}  // namespace

// The 11 matches the entries of kMemoryEvents without the terminating pair, so it has to change
// together with the table.
const OocClass AbstractMemoryClass = {&AbstractMemoryClass, &Object_Class, kMemoryEvents, 11,
                                      sizeof(PbLogicalMemory), "AbstractMemoryClass"};
