/*
 * Keeps one phonebook record's fields in order and exposes the work on them as events of an object
 * class. Thin handlers reached through the event table unpack the word-sized arguments and pass
 * them to helpers that do the slot work. The helpers share one state: used slots lie without gaps
 * below count, the rest are null, and a cursor stored in the record serves the iteration. The
 * image functions at the end go through the same cursor and the same add path to turn a record
 * into bytes and back.
 */
#include "pb_record.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"

namespace {

Record* Self(void* obj) { return static_cast<Record*>(obj); }

OocWord SizeOf(Field* f, bool limit) { return ooc_send1(f, FIELD_SIZE_GET, limit ? 1 : 0); }

// Walks all the slots rather than the first count, which works because unused slots are kept null.
// Key, location, capacity and cursor stay as they were.
void DeleteFields(Record* r) {
    for (std::uint8_t i = 0; i < PB_RECORD_SLOTS; ++i) {
        if (r->fields[i]) pb_field_delete(r->fields[i]);
        r->fields[i] = nullptr;
    }
    r->count = 0;
    r->size = 0;
}

// Overwrites the slots without deleting what they held, so a record that already has fields must
// go through DeleteFields first, as CopyTo does.
void Construct(Record* r, OocWord capacity, OocWord memory) {
    std::fill(r->fields, r->fields + PB_RECORD_SLOTS, nullptr);
    r->key = 0;
    r->location = 0;
    r->size = 0;
    // Limited before it is narrowed: a capacity of 256 becomes 15, where narrowing first would
    // give 0.
    r->capacity = static_cast<std::uint8_t>(std::min<OocWord>(capacity, PB_RECORD_SLOTS));
    r->memory = static_cast<std::uint8_t>(memory);
    r->count = 0;
    r->cursor = 0;
    r->spare = 0;
}

// Adds up in 32 bits and then caps: two fields of 40000 store 65535, not the wrapped 14464.
std::uint16_t SizeCalc(Record* r) {
    std::uint32_t size = 0;
    for (std::uint8_t i = 0; i < r->count; ++i) size += static_cast<std::uint32_t>(SizeOf(r->fields[i], false));
    r->size = static_cast<std::uint16_t>(std::min<std::uint32_t>(size, 0xFFFF));
    return r->size;
}

// With type 5 and id 0 the first field of type 5 matches; with type 0 and id 3 the type is ignored
// and the id must be 3.
bool Matches(const Field* f, std::uint8_t type, std::uint8_t id) {
    if (type == 0) return f->id == id;
    return f->type == type && (id == 0 || f->id == id);
}

Field* Find(Record* r, std::uint8_t type, std::uint8_t id, std::uint8_t* slot) {
    for (std::uint8_t i = 0; i < r->count; ++i)
        if (Matches(r->fields[i], type, id)) {
            if (slot) *slot = i;
            return r->fields[i];
        }
    // Index 0 is also a real slot, so callers must tell "none" by the null return and not by the
    // slot.
    if (slot) *slot = 0;
    return nullptr;
}

// Each hit raises the candidate and restarts the scan, since an earlier field may hold the new
// value. Ids 1, 2 and 4 with start 0 give 3. With at most 15 fields to collide with, the search
// ends.
std::uint8_t IdNew(const Record* r, std::uint8_t start) {
    auto candidate = static_cast<std::uint8_t>(start + 1);
    for (std::uint8_t i = 0; i < r->count;) {
        if (r->fields[i]->id == candidate) {
            ++candidate;
            i = 0;
        } else {
            ++i;
        }
    }
    return candidate;
}

// Stays where it is if the cursor is already on a match, which is why Next steps forward before
// calling it. At the end the cursor rests at count.
Field* Advance(Record* r, std::uint8_t type) {
    while (r->cursor < r->count && type != 0 && r->fields[r->cursor]->type != type) ++r->cursor;
    return r->cursor < r->count ? r->fields[r->cursor] : nullptr;
}

Field* First(Record* r, std::uint8_t type) {
    r->cursor = 0;
    return Advance(r, type);
}

Field* Next(Record* r, std::uint8_t type) {
    // Not moved past count, so calling again after the end keeps returning null.
    if (r->cursor < r->count) ++r->cursor;
    return Advance(r, type);
}

// Every refusal returns 0 before a slot is filled, so the caller still owns the field and has to
// dispose of it.
int Add(Record* r, Field* f, bool duplicate, bool keep_id) {
    if (!f || r->count >= r->capacity) return 0;
    for (std::uint8_t i = 0; i < r->count; ++i)
        if (r->fields[i] == f) return 0;  // already this record's
    // With keep_id even id 0 is taken as given and checked for a clash; otherwise an id outside
    // the range is replaced by the smallest free one.
    if (keep_id || (f->id >= 1 && f->id <= PB_FIELD_ID_MAX)) {
        for (std::uint8_t i = 0; i < r->count; ++i)
            if (r->fields[i]->id == f->id) return 0;
    } else {
        f->id = IdNew(r, 0);
    }
    // Copied after the capacity and id checks, so a refused field costs no copy. From here f is
    // the copy, and the original remains the caller's.
    if (duplicate) {
        f = reinterpret_cast<Field*>(ooc_send1(f, FIELD_DUPLICATE, 0));
        if (!f) return 0;
    }
    r->fields[r->count++] = f;
    r->size = static_cast<std::uint16_t>(r->size + SizeOf(f, false));
    return 1;
}

int Remove(Record* r, std::uint8_t type, std::uint8_t id) {
    std::uint8_t slot = 0;
    Field* f = Find(r, type, id, &slot);
    if (!f) return 0;
    const auto size = static_cast<std::uint16_t>(SizeOf(f, false));
    // A field whose size grew after it was added could exceed the stored total; the result then
    // stops at 0 instead of wrapping.
    r->size = r->size >= size ? static_cast<std::uint16_t>(r->size - size) : 0;
    // Closes the gap so the used slots stay contiguous and in order; the freed last slot becomes
    // null for DeleteFields.
    std::copy(r->fields + slot + 1, r->fields + r->count, r->fields + slot);
    r->fields[--r->count] = nullptr;
    pb_field_delete(f);
    return 1;
}

// Looks the field up by type and id, not by address, so a separate field object with the same pair
// will do.
int Promote(Record* r, const Field* f) {
    if (!f || f->id == 0) return 0;
    int first = -1, at = -1;
    for (int i = 0; i < r->count; ++i) {
        if (r->fields[i]->type != f->type) continue;
        if (first < 0) first = i;
        if (r->fields[i]->id == f->id) {
            at = i;
            break;
        }
    }
    if (first < 0 || at < 0) return 0;
    Field* moved = r->fields[at];
    // Shifts the fields between the two positions up by one and keeps their order: A1, B2, A3 with
    // A3 promoted becomes A3, A1, B2.
    std::copy_backward(r->fields + first, r->fields + at, r->fields + at + 1);
    r->fields[first] = moved;
    return 1;
}

// Replaces the target's content with duplicates, so the two records share no field. Copying a
// record onto itself is stopped early, as the delete below would empty the source.
void CopyTo(Record* r, Record* t) {
    if (!t || t == r) return;
    DeleteFields(t);
    // A target with too few slots is constructed again at the source's capacity. Its old fields
    // must be gone by now, because construction drops the pointers.
    if (t->capacity < r->capacity) ooc_send(t, OOC_CONSTRUCT, 0, r->capacity, r->memory);
    std::uint8_t n = 0;
    for (std::uint8_t i = 0; i < r->count; ++i)
        if (auto* copy = reinterpret_cast<Field*>(ooc_send1(r->fields[i], FIELD_DUPLICATE, 0))) t->fields[n++] = copy;
    t->memory = r->memory;
    t->key = r->key;
    t->location = r->location;
    t->count = n;
    t->cursor = r->cursor;
    t->spare = r->spare;
    t->size = SizeCalc(r);
}

// ---- Event handlers ----

OocWord Record_Construct(void* obj, std::uint16_t, OocWord, OocWord capacity, OocWord memory) {
    Construct(Self(obj), capacity, memory);
    return ooc_ptr(obj);
}

OocWord Record_Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    DeleteFields(Self(obj));
    return 0;
}

OocWord Record_Clone(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Record* r = Self(obj);
    Record* c = pb_record_new(r->capacity, r->memory);
    if (!c) return 0;
    CopyTo(r, c);
    // CopyTo carries the source's iteration position over; a clone starts from its first field
    // instead.
    c->cursor = 0;
    return ooc_ptr(c);
}

OocWord Record_CopyTo(void* obj, std::uint16_t, OocWord target, OocWord, OocWord) {
    CopyTo(Self(obj), reinterpret_cast<Record*>(target));
    return 0;
}

OocWord Record_LocationGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Self(obj)->location; }

OocWord Record_LocationSet(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    Self(obj)->location = static_cast<std::uint16_t>(location);
    return 0;
}

OocWord Record_CountGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Self(obj)->count; }

OocWord Record_SizeCalc(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return SizeCalc(Self(obj)); }

OocWord Record_IterStateGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Cursor 2 and spare 5 pack to 0x0205; the setter splits the same two bytes.
    return static_cast<OocWord>(Self(obj)->cursor) << 8 | Self(obj)->spare;
}

OocWord Record_IterStateSet(void* obj, std::uint16_t, OocWord state, OocWord, OocWord) {
    Self(obj)->cursor = static_cast<std::uint8_t>(state >> 8);
    Self(obj)->spare = static_cast<std::uint8_t>(state);
    return 0;
}

OocWord Record_FieldFind(void* obj, std::uint16_t, OocWord type, OocWord id, OocWord slot) {
    return ooc_ptr(Find(Self(obj), static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(id),
                        reinterpret_cast<std::uint8_t*>(slot)));
}

OocWord Record_FieldFirst(void* obj, std::uint16_t, OocWord type, OocWord, OocWord) {
    return ooc_ptr(First(Self(obj), static_cast<std::uint8_t>(type)));
}

OocWord Record_FieldNext(void* obj, std::uint16_t, OocWord type, OocWord, OocWord) {
    return ooc_ptr(Next(Self(obj), static_cast<std::uint8_t>(type)));
}

OocWord Record_FieldAdd(void* obj, std::uint16_t, OocWord field, OocWord duplicate, OocWord keep_id) {
    return Add(Self(obj), reinterpret_cast<Field*>(field), duplicate != 0, keep_id != 0);
}

OocWord Record_FieldRemove(void* obj, std::uint16_t, OocWord type, OocWord id, OocWord) {
    return Remove(Self(obj), static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(id));
}

// Hands out the record's own slot array, not a copy, so later adds, removals and promotions show
// through the pointer.
OocWord Record_FieldsGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Self(obj)->count ? ooc_ptr(Self(obj)->fields) : 0;
}

OocWord Record_Clear(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (Self(obj)->capacity == 0) return 0;
    DeleteFields(Self(obj));
    return 1;
}

OocWord Record_FieldPromote(void* obj, std::uint16_t, OocWord field, OocWord, OocWord) {
    return Promote(Self(obj), reinterpret_cast<const Field*>(field));
}

OocWord Record_Reserved(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Record_FieldListSb(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Record* r = Self(obj);
    if (r->count == 0) return 0;
    kmf_sb_node* node = kmf_sb_new(0x26);
    if (!node) return 0;
    std::uint8_t* b = kmf_sb_bytes(node);
    b[7] = r->count;
    for (std::uint8_t i = 0; i < r->count; ++i) {
        // Entries are four bytes apart from byte 8, with type and id in the first two: the third
        // field lands in bytes 16 and 17.
        b[8 + 4 * i] = r->fields[i]->type;
        b[9 + 4 * i] = r->fields[i]->id;
    }
    return ooc_ptr(node);
}

OocWord Record_FieldIdNew(void* obj, std::uint16_t, OocWord start, OocWord, OocWord) {
    return IdNew(Self(obj), static_cast<std::uint8_t>(start));
}

// The default lookup shares the handler of the first-field lookup, because promoting a field makes
// it the first of its type.
const OocEvent kRecordEvents[] = {
    {OOC_CONSTRUCT, Record_Construct},
    {OOC_FINALIZE, Record_Finalize},
    {RECORD_CLONE, Record_Clone},
    {RECORD_COPY_TO, Record_CopyTo},
    {RECORD_LOCATION_GET, Record_LocationGet},
    {RECORD_LOCATION_SET, Record_LocationSet},
    {RECORD_FIELD_COUNT_GET, Record_CountGet},
    {RECORD_SIZE_CALC, Record_SizeCalc},
    {RECORD_ITER_STATE_GET, Record_IterStateGet},
    {RECORD_ITER_STATE_SET, Record_IterStateSet},
    {RECORD_FIELD_FIND, Record_FieldFind},
    {RECORD_FIELD_FIRST, Record_FieldFirst},
    {RECORD_FIELD_NEXT, Record_FieldNext},
    {RECORD_FIELD_ADD, Record_FieldAdd},
    {RECORD_FIELD_REMOVE, Record_FieldRemove},
    {RECORD_FIELDS_GET, Record_FieldsGet},
    {RECORD_CLEAR, Record_Clear},
    {RECORD_FIELD_DEFAULT_GET, Record_FieldFirst},
    {RECORD_FIELD_PROMOTE, Record_FieldPromote},
    {RECORD_RESERVED, Record_Reserved},
    {RECORD_FIELD_LIST_SB, Record_FieldListSb},
    {RECORD_FIELD_ID_NEW, Record_FieldIdNew},
    {0, nullptr},
};

}  // namespace

// 22 is the number of table entries before the terminator and has to change together with the
// table.
const OocClass Record_Class = {&Record_Class, &Object_Class, kRecordEvents, 22, sizeof(Record), "Record"};

Record* pb_record_new(std::uint8_t capacity, std::uint8_t memory) {
    return static_cast<Record*>(ooc_new(&Record_Class, nullptr, capacity, memory));
}

void pb_record_delete(Record* record) {
    if (record) ooc_send0(record, OOC_DELETE);
}

// ---- Record images ----

int pb_record_image_build(Record* record, std::uint8_t* image, std::uint16_t* length) {
    std::memset(image, 0, PB_RECORD_IMAGE_MAX);
    // Byte 0 is kept free for the count. Images of 10 and 20 bytes move pos from 1 to 11 to 31,
    // and 31 is the length reported.
    std::uint32_t pos = 1;
    std::uint8_t n = 0;
    for (Field* f = First(record, 0); f; f = Next(record, 0)) {
        std::uint16_t bytes = 0;
        auto* one = reinterpret_cast<std::uint8_t*>(ooc_send1(f, FIELD_IMAGE_GET, ooc_ptr(&bytes)));
        if (!one) continue;
        const bool fits = pos + bytes <= PB_RECORD_IMAGE_MAX;
        if (fits) std::memcpy(image + pos, one, bytes);
        // Released before the size failure is handled, so both outcomes free the field's image.
        os_block_dealloc(one);
        if (!fits) {
            std::memset(image, 0, PB_RECORD_IMAGE_MAX);
            if (length) *length = 0;
            return 0;
        }
        pos += bytes;
        ++n;
    }
    image[0] = n;
    if (length) *length = static_cast<std::uint16_t>(pos);
    return 1;
}

int pb_record_image_read(const std::uint8_t* image, std::size_t size, Record* record) {
    if (!image || size < 1 || !record) return 0;
    const std::uint8_t n = image[0];
    std::size_t pos = 1;
    for (std::uint8_t i = 0; i < n; ++i) {
        std::size_t used = 0;
        Field* f = pb_field_from_image(image + pos, size - pos, &used);
        if (!f) return 0;
        pos += used;
        // A refused field does not stop the reading: pos has already moved past it, so the next
        // field image is still found.
        if (!Add(record, f, false, false)) pb_field_delete(f);
    }
    return 1;
}
