/*
 * Keeps records in per-memory maps and answers a memory object's events from them, so that a test
 * decides what is stored and which call fails. install() switches the fixture's objects to
 * kMemory_Class; from then on each handler finds its Store in g_stores by the memory's id. Record
 * and field handlers write their result to a status byte the arguments point to, and return
 * PB_MEM_DONE. Reads depend on an iterator that holds order, mode and position; the order is
 * rebuilt for each step, so changes between two steps are seen. install() empties the stores, so
 * put(), fail_next() and orders() must come after it.
 */
#include "pb_request_memory.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "os_mem.h"
#include "pb_field.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_permem.h"
#include "pb_protocol.h"

namespace pbr {

namespace {

// One memory's contents and what a test set or wants to know about it. The record pointers are
// owned but a Store has no destructor, so Clear has to run before one is dropped or overwritten.
struct Store {
    std::map<std::uint16_t, Record*> records;
    std::vector<std::uint8_t> orders{PB_ORDER_LOCATION, PB_ORDER_NAME, PB_ORDER_NUMBER};
    std::map<std::uint16_t, std::uint8_t> fail;  // event -> status, once
    std::uint8_t reset_which = 0;
    std::uint8_t resort_only_if_needed = 0;
    unsigned default_calls = 0;
    unsigned preserve_calls = 0;
};

// Keyed by memory id and reached with operator[], so asking for an id without a store creates an
// empty one with the default orders.
std::map<std::uint8_t, Store> g_stores;
// Shared by the memories that install() points to them. The walks here do not use them: Order
// compares plain UTF-16 code units, so "Z" sorts before "a".
CompareMgr g_cmp = {&CompareMgr_Class, 0, 0};
CompareMgr g_fdn_cmp = {&FDNCompareMgr_Class, 0, 0};

// Declared ahead because ResortAll and FactorySet name the class in ooc_send_super, while its
// definition needs the event table that lists them.
extern const OocClass kMemory_Class;

// The iterator handlers also pass it->memory here, which points to the base part, so the cast
// needs base to be the first member of TestMemory.
pbd::TestMemory* M(void* o) { return static_cast<pbd::TestMemory*>(o); }
Store& S(void* o) { return g_stores[M(o)->base.id]; }
// A null argument is skipped, so callers of the handlers that answer through this may leave the
// status pointer out.
void Put1(OocWord w, std::uint8_t v) {
    if (auto* p = ooc_as<std::uint8_t>(w)) *p = v;
}

// A status the test asked the event to answer once, or 0.
std::uint8_t Failing(void* o, std::uint16_t event) {
    // The entry is erased as it is read, so the call after it does its normal work. A stored
    // status of 0 is used up too, but counts as no failure.
    Store& s = S(o);
    const auto f = s.fail.find(event);
    if (f == s.fail.end()) return 0;
    const std::uint8_t status = f->second;
    s.fail.erase(f);
    return status;
}

// Deletes the records before the map forgets the pointers; the other order would leave the blocks
// behind.
void Clear(Store& s) {
    for (auto& [loc, r] : s.records) pb_record_delete(r);
    s.records.clear();
}

// Copies the record count to the memory's own used field. Each handler that may change the number
// of records has to call it afterwards.
void Used(void* o) { M(o)->base.used = static_cast<std::uint16_t>(S(o).records.size()); }

// Locations count from 1: with capacity 3, the locations 1, 2 and 3 pass, and 0 and 4 do not.
bool Valid(void* o, std::uint16_t location) { return location >= 1 && location <= M(o)->base.capacity; }

Record* Clone(Record* r) { return ooc_as<Record>(ooc_send0(r, RECORD_CLONE)); }

// ---- The orders ----

struct Entry {
    // One step of a walk. In number order a record with two numbers gives two entries with the
    // same location, which field_id tells apart.
    std::uint16_t location;
    std::uint8_t field_id;
    std::u16string key;
};

std::u16string Text(const Field* f) {
    const ucs2_char* t = f ? pb_field_text(f) : nullptr;
    std::u16string s;
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

// Builds the whole walk from the store. A record without a name still gets an entry in name order,
// with an empty key that sorts first; a record without a number gets none in number order.
std::vector<Entry> Order(void* o, std::uint8_t kind) {
    std::vector<Entry> out;
    for (auto& [loc, r] : S(o).records) {
        if (kind == PB_ORDER_NUMBER) {
            for (std::uint8_t i = 0; i < r->count; ++i)
                if (r->fields[i]->type == PB_FT_NUMBER) out.push_back({loc, r->fields[i]->id, Text(r->fields[i])});
        } else if (kind == PB_ORDER_LOCATION) {
            out.push_back({loc, 0, {}});
        } else {
            Field* name = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0));
            out.push_back({loc, name ? name->id : std::uint8_t{0}, Text(name)});
        }
    }
    // The map yields records by ascending location and the sort is stable, so equal keys stay in
    // location order. With "Bob" at 1, "Al" at 2 and "Bob" at 3 the walk is 2, 1, 3.
    if (kind != PB_ORDER_LOCATION)
        std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

// The key of the key record for an order: its first name (order 2) or number (3).
std::u16string KeyOf(Record* k, std::uint8_t kind) {
    const std::uint8_t type = kind == PB_ORDER_NUMBER ? PB_FT_NUMBER : PB_FT_NAME;
    if (kind == PB_ORDER_LOCATION) return {};
    return Text(ooc_as<Field>(ooc_send(k, RECORD_FIELD_FIND, type, 0, 0)));
}
// Tells a key record without the field from one whose field is empty; KeyOf returns an empty text
// for both. Location order has no key.
bool HasKey(Record* k, std::uint8_t kind) {
    const std::uint8_t type = kind == PB_ORDER_NUMBER ? PB_FT_NUMBER : PB_FT_NAME;
    return kind != PB_ORDER_LOCATION && ooc_send(k, RECORD_FIELD_FIND, type, 0, 0) != 0;
}

// Finds the iterator's zero-based place, or -1. The one-based index is tried first, but only
// trusted if its entry still has the iterator's location, since a write or erase may have shifted
// the entries.
int IndexOf(const std::vector<Entry>& order, const PbIterator* it) {
    if (it->index >= 1 && it->index <= order.size() && order[it->index - 1].location == it->location)
        return it->index - 1;
    // Fallback by location. A field_id of 0 accepts the record's first entry; another id must
    // match too, so that a walk by number resumes at the right number.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].location == it->location && (it->field_id == 0 || order[i].field_id == it->field_id))
            return static_cast<int>(i);
    return -1;
}

// ---- The iterator ----

OocWord It_SetOrder(void* obj, std::uint16_t, OocWord kind, OocWord, OocWord) {
    // An order missing from the memory's list answers 4 and leaves the iterator as it was.
    auto* it = static_cast<PbIterator*>(obj);
    const auto& kinds = g_stores[it->memory->id].orders;
    if (std::find(kinds.begin(), kinds.end(), static_cast<std::uint8_t>(kind)) == kinds.end()) return 4;
    it->order_kind = static_cast<std::uint8_t>(kind);
    it->walk_step = 0;
    return 0;
}

OocWord It_SetPosition(void* obj, std::uint16_t, OocWord location, OocWord index, OocWord) {
    auto* it = static_cast<PbIterator*>(obj);
    it->location = static_cast<std::uint16_t>(location);
    it->index = PB_ITER_NO_INDEX;
    // A given index is stored unchecked; IndexOf compares it with the location when it is used.
    // With index 0 the place is looked up, and stays PB_ITER_NO_INDEX if the location has no entry
    // in this order.
    if (index != 0) {
        it->index = static_cast<std::uint16_t>(index);
        return 0;
    }
    const std::vector<Entry> order = Order(it->memory, it->order_kind);
    const int i = IndexOf(order, it);
    if (i >= 0) it->index = static_cast<std::uint16_t>(i + 1);
    return 0;
}

// Serves both directions, told apart by the event id. Answers 1 after a move; it answers 0, with
// the iterator unchanged, if the current entry is gone or the end is reached without wrap.
OocWord It_Move(void* obj, std::uint16_t id, OocWord wrap, OocWord, OocWord) {
    auto* it = static_cast<PbIterator*>(obj);
    const std::vector<Entry> order = Order(it->memory, it->order_kind);
    int i = IndexOf(order, it);
    if (i < 0 || order.empty()) return 0;
    i += id == PB_ITER_NEXT ? 1 : -1;
    if (i < 0 || i >= static_cast<int>(order.size())) {
        if (!wrap) return 0;
        // With three entries, next from the last gives i = 3, which wraps to 0 and so to index 1;
        // previous from the first gives -1, which wraps to 2 and index 3. The wrapped flag is only
        // set here, not cleared.
        i = i < 0 ? static_cast<int>(order.size()) - 1 : 0;
        it->wrapped = 1;
    }
    it->location = order[i].location;
    it->index = static_cast<std::uint16_t>(i + 1);
    it->field_id = order[i].field_id;
    return 1;
}

const OocEvent kIterEvents[] = {
    {PB_ITER_SET_ORDER, It_SetOrder},
    {PB_ITER_SET_POSITION, It_SetPosition},
    {PB_ITER_NEXT, It_Move},
    {PB_ITER_PREV, It_Move},
    {0, nullptr},
};
// The 4 counts the events without the closing null entry and has to follow the table.
const OocClass kIter_Class = {&kIter_Class, &IteratorClass, kIterEvents, 4, sizeof(PbIterator), "TestIterator"};

// ---- The memory's events ----

OocWord NewIterator(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(ooc_new(&kIter_Class, nullptr, ooc_ptr(o), PB_ORDER_LOCATION));
}

// Delivers order entry i into the key record and the iterator.
void Deliver(void* o, PbIterator* it, Record* k, const std::vector<Entry>& order, int i) {
    // The iterator gets location, index and field id together, so that the next IndexOf finds this
    // same entry.
    it->location = order[i].location;
    it->index = static_cast<std::uint16_t>(i + 1);
    it->field_id = order[i].field_id;
    ooc_send1(S(o).records[order[i].location], RECORD_COPY_TO, ooc_ptr(k));
    k->location = order[i].location;
}

// Picks one entry of the iterator's order by its walk mode and delivers it. The key is read from k
// on each call, and a delivery copies the found record into k, so a caller that reads again with
// the same k searches by what k holds then.
OocWord ReadRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* it = ooc_as<PbIterator>(a1);
    auto* k = ooc_as<Record>(a2);
    auto* status = ooc_as<std::uint8_t>(a3);
    if (const std::uint8_t f = Failing(o, id)) {
        status[1] = f;
        return PB_MEM_DONE;
    }
    Store& s = S(o);
    if (s.records.empty()) {
        status[1] = PB_STATUS_EMPTY;
        return PB_MEM_DONE;
    }
    const std::vector<Entry> order = Order(o, it->order_kind);
    const bool keyed = HasKey(k, it->order_kind);
    const std::u16string key = KeyOf(k, it->order_kind);
    const int n = static_cast<int>(order.size());
    int at = IndexOf(order, it);
    int found = -1;
    switch (it->mode) {
    case PB_WALK_ONE:
        // A location set in the iterator wins over the key. Range and presence are checked apart,
        // as the two cases answer different statuses.
        if (it->location != PB_ITER_NO_LOCATION) {
            if (!Valid(o, it->location)) {
                status[1] = PB_STATUS_LOCATION_INVALID;
                return PB_MEM_DONE;
            }
            if (!s.records.count(it->location)) {
                status[1] = PB_STATUS_LOCATION_FREE;
                return PB_MEM_DONE;
            }
            found = at;
        } else {
            // Needs the whole key to match, not its beginning. In location order all keys are
            // empty, so this takes the first entry.
            for (int i = 0; i < n && found < 0; ++i)
                if (order[i].key == key) found = i;
        }
        break;
    // Both start at an end whatever the position or key. Without entries, as in number order when
    // no record has a number, they leave -1 and the read answers PB_STATUS_NO_MORE.
    case PB_WALK_FORWARD: found = n ? 0 : -1; break;
    case PB_WALK_BACKWARD: found = n - 1; break;
    case PB_WALK_NEXT_WRAP:
    case PB_WALK_SEARCH_FORWARD:
        // A known position goes before the key: the walk takes the entry after it, and the key
        // only decides where a walk without a position begins.
        if (at >= 0) {
            found = at + 1;
            if (found >= n) {
                found = 0;
                it->wrapped = 1;
            }
        } else if (keyed) {
            for (int i = 0; i < n && found < 0; ++i)
                if (order[i].key >= key) found = i;
            // No entry is at or after the key. The plain walk goes round to the first entry, while
            // the search keeps -1 and ends.
            if (found < 0 && it->mode == PB_WALK_NEXT_WRAP) {
                found = 0;
                it->wrapped = 1;
            }
        } else {
            found = 0;
        }
        // A search ends at the first entry that does not begin with the key. For "Al", "Bea",
        // "Ben", "Cy" and the key "Be" it starts at "Bea"; from "Ben" the next is "Cy", which
        // fails the test, so the answer is PB_STATUS_NO_MORE.
        if (it->mode == PB_WALK_SEARCH_FORWARD && found >= 0 && order[found].key.rfind(key, 0) != 0) found = -1;
        break;
    case PB_WALK_PREV_WRAP:
    case PB_WALK_SEARCH_BACKWARD:
        if (at >= 0) {
            found = at - 1;
            if (found < 0) {
                found = n - 1;
                it->wrapped = 1;
            }
        } else if (keyed) {
            // Entries that begin with the key sort after it, so comparing alone would miss them.
            // With "Al", "Bea", "Ben", "Cy" and the key "Be", the prefix test makes the walk start
            // at "Ben"; without it, it would start at "Al".
            for (int i = n - 1; i >= 0 && found < 0; --i)
                if (order[i].key <= key || order[i].key.rfind(key, 0) == 0) found = i;
        } else {
            found = n - 1;
        }
        if (it->mode == PB_WALK_SEARCH_BACKWARD && found >= 0 && order[found].key.rfind(key, 0) != 0) found = -1;
        break;
    default: break;
    }
    if (found < 0) {
        status[1] = PB_STATUS_NO_MORE;
        return PB_MEM_DONE;
    }
    Deliver(o, it, k, order, found);
    status[1] = PB_STATUS_OK;
    return PB_MEM_DONE;
}

// Stores a copy of r, which stays the caller's. op[1] gets the status, and op[2] gets 3 if a
// record was replaced or 2 if the location was free; op[2] is written only on success.
OocWord WriteRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<Record>(a1);
    auto* op = ooc_as<std::uint8_t>(a2);
    if (const std::uint8_t f = Failing(o, id)) {
        op[1] = f;
        return PB_MEM_DONE;
    }
    Store& s = S(o);
    std::uint16_t location = r->location;
    if (location == PB_LOCATION_ANY) {
        location = 0;
        // Takes the lowest free location: with capacity 3 and records at 1 and 3 it picks 2.
        for (std::uint16_t l = 1; l <= M(o)->base.capacity && !location; ++l)
            if (!s.records.count(l)) location = l;
        if (!location) {
            op[1] = PB_STATUS_NO_SPACE;
            return PB_MEM_DONE;
        }
    } else if (!Valid(o, location)) {
        op[1] = PB_STATUS_LOCATION_INVALID;
        return PB_MEM_DONE;
    }
    // Written back before the copy is made, so that both the caller's record and the stored one
    // carry the chosen location.
    r->location = location;
    const bool replaced = s.records.count(location) != 0;
    // The old record is freed before r is copied, so r has to be a separate record and not the
    // stored one.
    if (replaced) pb_record_delete(s.records[location]);
    s.records[location] = Clone(r);
    Used(o);
    op[1] = PB_STATUS_OK;
    op[2] = replaced ? 3 : 2;
    return PB_MEM_DONE;
}

// Unlike in the other record events, a1 is the location itself and not a pointer to a record.
OocWord EraseRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    const auto location = static_cast<std::uint16_t>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a2, f);
        return PB_MEM_DONE;
    }
    Store& s = S(o);
    if (!Valid(o, location)) {
        Put1(a2, PB_STATUS_LOCATION_INVALID);
    } else if (!s.records.count(location)) {
        Put1(a2, PB_STATUS_LOCATION_FREE);
    } else {
        pb_record_delete(s.records[location]);
        s.records.erase(location);
        Used(o);
        Put1(a2, PB_STATUS_OK);
    }
    return PB_MEM_DONE;
}

OocWord EraseAll(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a1, f);
        return PB_MEM_DONE;
    }
    Store& s = S(o);
    // A nonzero a2 forces the erase, which then answers PB_STATUS_OK even with nothing stored.
    if (s.records.empty() && a2 == 0) {
        Put1(a1, PB_STATUS_EMPTY);
        return PB_MEM_DONE;
    }
    Clear(s);
    Used(o);
    Put1(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// The stored record at the record's location, or null with the status written.
Record* Stored(void* o, Record* r, OocWord status) {
    // A missing record answers PB_STATUS_NO_MORE here, whether the location is free or out of
    // range; the record events tell those two apart.
    Store& s = S(o);
    const auto found = s.records.find(r->location);
    if (found == s.records.end()) {
        Put1(status, PB_STATUS_NO_MORE);
        return nullptr;
    }
    return found->second;
}

OocWord ReadField(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<Record>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a2, f);
        return PB_MEM_DONE;
    }
    Record* have = Stored(o, r, a2);
    if (!have) return PB_MEM_DONE;
    // The first field of r is both question and answer: its type and id select the stored field,
    // which is then duplicated into it.
    Field* want = r->count ? r->fields[0] : nullptr;
    Field* f = want ? ooc_as<Field>(ooc_send(have, RECORD_FIELD_FIND, want->type, want->id, 0)) : nullptr;
    if (!f) {
        Put1(a2, PB_STATUS_NO_FIELD);
        return PB_MEM_DONE;
    }
    ooc_send1(f, FIELD_DUPLICATE, ooc_ptr(want));
    Put1(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord WriteField(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<Record>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a2, f);
        return PB_MEM_DONE;
    }
    Record* have = Stored(o, r, a2);
    if (!have) return PB_MEM_DONE;
    // Each field of r replaces the stored one of the same type and id, so the old one is removed
    // before the copy is added.
    for (std::uint8_t i = 0; i < r->count; ++i) {
        Field* f = r->fields[i];
        ooc_send(have, RECORD_FIELD_REMOVE, f->type, f->id, 0);
        Field* copy = ooc_as<Field>(ooc_send1(f, FIELD_DUPLICATE, 0));
        // The record owns the copy once the add succeeds; a refused copy is still ours and has to
        // be freed.
        if (copy && !ooc_send(have, RECORD_FIELD_ADD, ooc_ptr(copy), 0, 1)) pb_field_delete(copy);
    }
    Put1(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord EraseField(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<Record>(a1);
    auto* op = ooc_as<std::uint8_t>(a2);
    if (const std::uint8_t f = Failing(o, id)) {
        op[1] = f;
        return PB_MEM_DONE;
    }
    Record* have = Stored(o, r, ooc_ptr(op + 1));
    if (!have) return PB_MEM_DONE;
    Field* want = r->count ? r->fields[0] : nullptr;
    if (!want || !ooc_send(have, RECORD_FIELD_REMOVE, want->type, want->id, 0)) {
        op[1] = PB_STATUS_NO_FIELD;
        return PB_MEM_DONE;
    }
    op[1] = PB_STATUS_OK;
    // op[2] tells the caller what is left: 3 if the record remains, 4 if its last field went and
    // the record was removed with it.
    op[2] = 3;
    if (have->count == 0) {
        pb_record_delete(have);
        S(o).records.erase(r->location);
        Used(o);
        op[2] = 4;
    }
    return PB_MEM_DONE;
}

OocWord SetDefaultField(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<Record>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a2, f);
        return PB_MEM_DONE;
    }
    // Counted after the forced failure and before the lookup, so a call that finds no record or
    // field counts, but one that was told to fail does not.
    ++S(o).default_calls;
    Record* have = Stored(o, r, a2);
    if (!have) return PB_MEM_DONE;
    Field* want = r->count ? r->fields[0] : nullptr;
    Field* f = want ? ooc_as<Field>(ooc_send(have, RECORD_FIELD_FIND, want->type, want->id, 0)) : nullptr;
    if (!f) {
        Put1(a2, PB_STATUS_NO_FIELD);
        return PB_MEM_DONE;
    }
    ooc_send1(have, RECORD_FIELD_PROMOTE, ooc_ptr(f));
    Put1(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord CheckLocation(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = ooc_as<Record>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a3, f);
        return PB_MEM_DONE;
    }
    if (!Valid(o, r->location)) {
        Put1(a3, PB_STATUS_LOCATION_INVALID);
        return PB_MEM_DONE;
    }
    // Writes 2 for a location in use and 1 for a free one. For an invalid location a2 is left
    // untouched.
    Put1(a2, S(o).records.count(r->location) ? 2 : 1);
    Put1(a3, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord FindEmpty(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    auto* r = ooc_as<Record>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a3, f);
        return PB_MEM_DONE;
    }
    // Only reports the lowest free location in r; nothing is reserved, so a second call without a
    // write in between gives the same one.
    for (std::uint16_t l = 1; l <= M(o)->base.capacity; ++l) {
        if (S(o).records.count(l)) continue;
        r->location = l;
        Put1(a3, PB_STATUS_OK);
        return PB_MEM_DONE;
    }
    Put1(a3, PB_STATUS_NO_SPACE);
    return PB_MEM_DONE;
}

OocWord GetStatus(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto** out = ooc_as<std::uint8_t*>(a1);
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a2, f);
        return PB_MEM_DONE;
    }
    // The block passes to the caller through *out and nothing here keeps it. A forced failure
    // returns earlier and leaves *out as it was.
    auto* sb = static_cast<std::uint8_t*>(os_block_alloc(12));
    std::memset(sb, 0, 12);
    const PbLogicalMemory& m = M(o)->base;
    // The call logs answer with one-byte counts, the other memories with 16-bit counts and a
    // percentage.
    const bool log = m.id <= PB_MEM_CALL_LOG_3;
    sb[0] = log ? PB_SB_CALL_LOG_INFO : PB_SB_MEMORY_STATUS;
    pb_put16(sb + 2, 12);
    if (log) {
        sb[PB_CLI_MEMORY] = m.id;
        sb[PB_CLI_USED] = static_cast<std::uint8_t>(S(o).records.size());
        sb[PB_CLI_CAPACITY] = static_cast<std::uint8_t>(m.capacity);
    } else {
        pb_put16(sb + PB_MST_CAPACITY, m.capacity);
        pb_put16(sb + PB_MST_USED, static_cast<std::uint16_t>(S(o).records.size()));
        // Rounded down: 3 records of 7 give 300 / 7 = 42. A capacity of 0 divides by 1 instead.
        sb[PB_MST_PERCENT] = static_cast<std::uint8_t>(S(o).records.size() * 100 / (m.capacity ? m.capacity : 1));
    }
    *out = sb;
    Put1(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord ResetCounters(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (const std::uint8_t f = Failing(o, id)) {
        Put1(a1, f);
        return PB_MEM_DONE;
    }
    S(o).reset_which = static_cast<std::uint8_t>(a2);
    Put1(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// Re-sort and factory setting: the fixture's counting and holding, then
// the status the test asked for.
OocWord ResortAll(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&kMemory_Class, o, id, a1, a2, a3);
    // While the parent holds the event back, neither the argument nor the forced status is
    // touched; both wait for the call that completes.
    if (r == PB_MEM_PENDING) return r;
    S(o).resort_only_if_needed = static_cast<std::uint8_t>(a3);
    if (const std::uint8_t f = Failing(o, id)) Put1(a2, f);
    return r;
}

OocWord FactorySet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&kMemory_Class, o, id, a1, a2, a3);
    if (r == PB_MEM_PENDING) return r;
    if (const std::uint8_t f = Failing(o, id)) Put1(a1, f);
    return r;
}

OocWord FactorySetPreserve(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    // Counts each call, also one that is told to fail, and does not pass the event to the parent
    // class.
    ++S(o).preserve_calls;
    const std::uint8_t f = Failing(o, id);
    Put1(a1, f ? f : PB_STATUS_OK);
    return PB_MEM_DONE;
}

// Name and number are summary types; the contacts also take e-mail
// addresses and a caller group.
OocWord GetFieldInfo(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const bool sim = M(o)->base.id != PB_MEM_PHONE;
    const PbFieldInfo phone[] = {
        {PB_FT_NAME, 1, PB_KIND_TEXT, PB_CODE_NAME, 1, 0, 62},
        {PB_FT_NUMBER, 1, PB_KIND_TEXT, PB_CODE_NUMBER, 5, 1, 98},
        {PB_FT_EMAIL, 0, PB_KIND_TEXT, PB_CODE_TEXT, 5, 0, 122},
        {PB_FT_CALLER_GROUP, 0, PB_KIND_8BIT, 0, 1, 1, 1},
    };
    // The shorter answer is the first two rows, so name and number have to stay at the top of the
    // table.
    const std::uint8_t n = sim ? 2 : 4;
    // A new block for each call, handed to the caller with the number of rows in *a1 if that
    // pointer is given.
    auto* block = static_cast<PbFieldInfo*>(os_block_alloc(sizeof(PbFieldInfo) * n));
    std::memcpy(block, phone, sizeof(PbFieldInfo) * n);
    if (auto* count = ooc_as<std::uint8_t>(a1)) *count = n;
    return ooc_ptr(block);
}

const OocEvent kMemoryEvents[] = {
    {PB_MEM_NEW_ITERATOR, NewIterator},
    {PB_MEM_READ_RECORD, ReadRecord},
    {PB_MEM_WRITE_RECORD, WriteRecord},
    {PB_MEM_ERASE_RECORD, EraseRecord},
    {PB_MEM_ERASE_ALL, EraseAll},
    {PB_MEM_READ_FIELD, ReadField},
    {PB_MEM_WRITE_FIELD, WriteField},
    {PB_MEM_ERASE_FIELD, EraseField},
    {PB_MEM_SET_DEFAULT_FIELD, SetDefaultField},
    {PB_MEM_CHECK_LOCATION, CheckLocation},
    {PB_MEM_FIND_EMPTY_LOCATION, FindEmpty},
    {PB_MEM_GET_STATUS, GetStatus},
    {PB_MEM_RESET_COUNTERS, ResetCounters},
    {PB_MEM_RESORT_ALL, ResortAll},
    {PB_MEM_FACTORY_SET, FactorySet},
    {PB_MEM_FACTORY_SET_PRESERVE, FactorySetPreserve},
    {PB_MEM_GET_FIELD_INFO, GetFieldInfo},
    {0, nullptr},
};

// The size is that of TestMemory because the class adds no data, which is what lets install()
// switch objects that already exist. The 17 has to follow the event table, its null entry not
// counted.
const OocClass kMemory_Class = {&kMemory_Class, &pbd::TestMemory_Class, kMemoryEvents, 17, sizeof(pbd::TestMemory),
                                "TestRecordMemory"};

}  // namespace

void install() {
    // Records of an earlier test are freed first, as clearing the map alone would lose their
    // pointers.
    for (auto& [id, s] : g_stores) Clear(s);
    g_stores.clear();
    for (std::uint8_t id : PB_MEMORY_IDS) {
        pbd::TestMemory* m = pbd::memory(id);
        if (!m) continue;
        m->base.cls = &kMemory_Class;
        m->base.compare_mgr = id == PB_MEM_FDN ? &g_fdn_cmp : &g_cmp;
        m->base.used = 0;
        g_stores[id] = Store{};
    }
}

// Fills the store directly and not through an event, so it uses up no forced status and does not
// check the capacity. The memory must be one that pbd::memory finds, since its used count is
// updated too.
void put(std::uint8_t memory, std::uint16_t location, const std::u16string& name,
         const std::vector<std::u16string>& numbers) {
    pbd::TestMemory* m = pbd::memory(memory);
    Record* r = pb_record_new(PB_RECORD_SLOTS, memory);
    r->location = location;
    std::vector<ucs2_char> text;
    auto add = [&](std::uint8_t type, const std::u16string& s) {
        text.assign(s.begin(), s.end());
        text.push_back(0);
        Field* f = pb_field_text_new(type, 0, text.data());
        // The record takes over the field if the add succeeds; otherwise it is freed here.
        if (f && !ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
    };
    if (!name.empty()) add(PB_FT_NAME, name);
    for (const auto& n : numbers) add(PB_FT_NUMBER, n);
    Store& s = g_stores[memory];
    if (s.records.count(location)) pb_record_delete(s.records[location]);
    s.records[location] = r;
    m->base.used = static_cast<std::uint16_t>(s.records.size());
}

// The pointer is good only until the record is replaced or erased, or install() runs again.
Record* get(std::uint8_t memory, std::uint16_t location) {
    Store& s = g_stores[memory];
    const auto found = s.records.find(location);
    return found == s.records.end() ? nullptr : found->second;
}

unsigned used(std::uint8_t memory) { return static_cast<unsigned>(g_stores[memory].records.size()); }

std::u16string name_of(const Record* record) {
    if (!record) return {};
    for (std::uint8_t i = 0; i < record->count; ++i)
        if (record->fields[i]->type == PB_FT_NAME) return Text(record->fields[i]);
    return {};
}

// Checked when an iterator's order is set; an iterator that already has an order keeps it.
void orders(std::uint8_t memory, const std::vector<std::uint8_t>& kinds) { g_stores[memory].orders = kinds; }

// One status is held per event, so a second call before the event comes replaces the first.
// Different events can wait side by side.
void fail_next(std::uint8_t memory, std::uint16_t event, std::uint8_t status) {
    g_stores[memory].fail[event] = status;
}

std::uint8_t last_reset_which(std::uint8_t memory) { return g_stores[memory].reset_which; }
std::uint8_t last_resort_only_if_needed(std::uint8_t memory) { return g_stores[memory].resort_only_if_needed; }
unsigned default_field_calls(std::uint8_t memory) { return g_stores[memory].default_calls; }
unsigned preserve_calls(std::uint8_t memory) { return g_stores[memory].preserve_calls; }

}  // namespace pbr
