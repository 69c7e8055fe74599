/*
 * Keeps typed phonebook values in framework objects and converts them to and from two outside
 * forms, the message sub-block and the packed image. The definition table drives the work: a
 * field's type gives a value code, the code gives a kind, and the kind decides whether the value
 * word is a number or points to a block the field owns. Events arrive in the Field_ handlers near
 * the end, which cast the untyped arguments and pass them to the plain functions before them. New
 * values go in through ValueSet, which copies texts and byte strings and frees the old block
 * through Release. A field's type must be set before its value, because the kind is looked up from
 * the type again on each use.
 */
#include "pb_field.h"

#include <algorithm>
#include <cstring>

#include "dial.h"
#include "os_mem.h"
#include "pb_protocol.h"

// ---- Definition table ----

const PbFieldDefRow PbFieldDef[PB_FIELD_DEF_ROWS + 1] = {
    {PB_FT_NAME, 8, 0, 50},
    {PB_FT_NAME_2, 9, 0, 50},
    {PB_FT_NUMBER, 10, 2, 48},
    {PB_FT_SHORT_TEXT, 11, 0, 4},
    {PB_FT_EMAIL, 11, 0, 60},
    {PB_FT_POSTAL_ADDRESS, 11, 0, 60},
    {PB_FT_NOTE, 11, 0, 60},
    {PB_FT_URL, 11, 0, 60},
    {PB_FT_GROUP_TONE_ID, 13, 0, 0},
    {PB_FT_CALL_TIME, 14, 0, 8},
    {PB_FT_CALL_COUNT, 17, 0, 0},
    {PB_FT_BYTE_24, 12, 0, 0},
    {PB_FT_CALLER_GROUP, 12, 0, 0},
    {PB_FT_GROUP_TONE_FILE, 6, 0, 8},
    {PB_FT_WORD_13, 16, 0, 0},
    {PB_FT_RECORD_REF, 20, 0, 8},
    {PB_FT_FIELD_REF, 21, 0, 10},
    {PB_FT_GROUP_LOGO, 22, 0, 131},
    {PB_FT_GROUP_LOGO_ON, 23, 0, 0},
    {PB_FT_BYTES3_32, 24, 0, 3},
    {PB_FT_BYTE_33, 12, 0, 0},
    {PB_FT_DWORD_34, 19, 1, 0},
    {PB_FT_WORD_35, 13, 0, 0},
    {PB_FT_BYTE_36, 12, 0, 0},
    {PB_FT_BYTE_37, 12, 0, 0},
    {PB_FT_BYTES3_39, 6, 0, 3},
    {PB_FT_DWORD_49, 19, 0, 0},
    {PB_FT_BYTES8_51, 6, 0, 8},
    {0, 0, 0, 0},
};

namespace {

// Several codes share one kind: 8 to 11 are all texts and differ only in how they compare. A new
// code in the table needs a case here, or its fields count as undefined and their value word is
// treated as a plain number.
std::uint8_t KindOfCode(std::uint8_t code) {
    switch (code) {
    case 8: case 9: case 10: case 11: return PB_KIND_TEXT;
    case 12: case 15: case 17: return PB_KIND_8BIT;
    case 13: case 16: case 18: return PB_KIND_16BIT;
    case 19: return PB_KIND_32BIT;
    case 23: return PB_KIND_FLAG;
    case 6: case 14: case 20: case 21: case 22: case 24: return PB_KIND_BYTES;
    default: return PB_KIND_UNDEFINED;
    }
}

}  // namespace

// Walks the rows up to the end row, whose type is 0, so type 0 can never be a defined type. The
// order of the rows does not matter as long as each type has one row.
const PbFieldDefRow* pb_field_def_find(std::uint8_t type) {
    for (const PbFieldDefRow* row = PbFieldDef; row->type != 0; ++row)
        if (row->type == type) return row;
    return nullptr;
}

bool pb_field_type_is_defined(std::uint8_t type) { return pb_field_def_find(type) != nullptr; }

std::uint8_t pb_field_kind_get(std::uint8_t type) {
    const PbFieldDefRow* row = pb_field_def_find(type);
    return row ? KindOfCode(row->code) : PB_KIND_UNDEFINED;
}

std::uint8_t pb_field_code_get(std::uint8_t type) {
    const PbFieldDefRow* row = pb_field_def_find(type);
    return row ? row->code : PB_KIND_UNDEFINED;
}

std::uint8_t pb_field_attr_count_get(std::uint8_t type) {
    const PbFieldDefRow* row = pb_field_def_find(type);
    return row ? row->attributes : 0;
}

// The size comes from the definition, not from a stored value, and for texts it leaves out the
// terminator: a name gives 50 x 2 = 100, while SizeGet counts the terminator and gives up to 102.
std::uint16_t pb_field_max_size_get(std::uint8_t type) {
    const PbFieldDefRow* row = pb_field_def_find(type);
    if (!row) return 0;
    switch (KindOfCode(row->code)) {
    case PB_KIND_FLAG: case PB_KIND_8BIT: return 1;
    case PB_KIND_16BIT: return 2;
    case PB_KIND_32BIT: return 4;
    case PB_KIND_TEXT: return static_cast<std::uint16_t>(row->maximum * 2);
    case PB_KIND_BYTES: return row->maximum;
    default: return 0;
    }
}

// PB_FT_SHORT_TEXT is left out although it has the same value code as these four, since its
// maximum is 4 characters and not 60. Equal types give false.
bool pb_field_same_text_class(std::uint8_t a, std::uint8_t b) {
    auto in = [](std::uint8_t t) {
        return t == PB_FT_EMAIL || t == PB_FT_POSTAL_ADDRESS || t == PB_FT_NOTE || t == PB_FT_URL;
    };
    return a != b && in(a) && in(b);
}

// ---- Field ----

namespace {

// The compare manager's text comparison (first text, second text, order kind).
constexpr std::uint16_t kCompareTexts = 0x4441;

std::uint8_t Kind(const Field* f) { return pb_field_kind_get(f->type); }
bool IsBlockKind(std::uint8_t kind) { return kind == PB_KIND_TEXT || kind == PB_KIND_BYTES; }
bool IsBlockWord(OocWord v) { return v != 0 && v != PB_FIELD_NO_BLOCK; }
// True only when the word really points to memory. The kind is tested first because a number in
// the word could look like an address.
bool HasBlock(const Field* f) { return IsBlockKind(Kind(f)) && IsBlockWord(f->value); }
std::uint16_t Maximum(const Field* f) {
    const PbFieldDefRow* row = pb_field_def_find(f->type);
    return row ? row->maximum : 0;
}
const ucs2_char* TextOf(const Field* f) {
    return Kind(f) == PB_KIND_TEXT && IsBlockWord(f->value) ? reinterpret_cast<const ucs2_char*>(f->value) : nullptr;
}

// Characters before the terminator, looking at no more than `limit`.
std::uint32_t BoundedLength(const ucs2_char* s, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n < limit && s[n] != 0) ++n;
    return n;
}

// Frees by the current type, so it must run while the type still matches the value held. For texts
// and byte strings the word becomes 0, which keeps a second call from freeing the block again;
// numbers are left as they are.
void Release(Field* f) {
    if (HasBlock(f)) os_block_dealloc(reinterpret_cast<void*>(f->value));
    if (IsBlockKind(Kind(f))) f->value = 0;
}

// Stores a value according to the field's kind. Numbers are cut to 32 bits and n is ignored; texts
// and byte strings are copied, so the caller keeps its own buffer. When no block can be had, the
// old value is still released and the field ends without a value; the result is 1 in every case.
OocWord ValueSet(Field* f, OocWord v, std::uint32_t n) {
    const std::uint8_t kind = Kind(f);
    if (!IsBlockKind(kind)) {
        f->value = static_cast<std::uint32_t>(v);
        return 1;
    }
    // The 32-bit no-value word of a caller that thinks in 32 bits is taken
    // as the all-ones word: neither is ever a block.
    if (v == 0 || v == PB_FIELD_NO_BLOCK || v == PB_FIELD_NO_VALUE) {
        Release(f);
        f->value = v == 0 ? 0 : PB_FIELD_NO_BLOCK;
        return 1;
    }
    // The new block is made before the old one is freed: the value may be
    // taken from the field's own block.
    void* block = nullptr;
    if (kind == PB_KIND_TEXT) {
        const auto* src = reinterpret_cast<const ucs2_char*>(v);
        // n is in bytes, e in characters. With n = 10 and a source of 3 characters, e is 5, 12
        // bytes are allocated, 3 characters are copied and the other 3 are set to zero. With n = 0
        // the source must be terminated, and the limit of 127 characters does not apply.
        const std::uint32_t e = n != 0 ? std::min<std::uint32_t>(n / 2, 127) : ucs2_strlen(src);
        auto* text = static_cast<ucs2_char*>(os_block_alloc((e + 1) * sizeof(ucs2_char)));
        if (text) {
            // A source shorter than e characters is copied up to its terminator.
            const std::uint32_t have = BoundedLength(src, e);
            std::memcpy(text, src, have * sizeof(ucs2_char));
            std::fill(text + have, text + e + 1, ucs2_char{0});
        }
        block = text;
    } else {
        // Byte strings have a fixed size per type and n is not looked at, so the source must hold
        // at least the maximum number of bytes.
        const std::uint16_t size = Maximum(f);
        block = os_block_alloc(size);
        if (block) std::memcpy(block, reinterpret_cast<const void*>(v), size);
    }
    Release(f);
    f->value = reinterpret_cast<OocWord>(block);
    return 1;
}

// For kinds other than text this is the definition size, even when the field has no value. For
// texts, no value gives 0 but an empty text gives 2, its terminator.
std::uint16_t SizeGet(const Field* f, bool limit) {
    if (Kind(f) != PB_KIND_TEXT) return pb_field_max_size_get(f->type);
    const ucs2_char* text = TextOf(f);
    if (!text) return 0;
    std::uint32_t size = ucs2_strlen(text) * 2 + 2;
    if (limit) size = std::min<std::uint32_t>(size, Maximum(f) * 2u + 2);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(size, 0xFFFF));
}

std::uint8_t Width(std::uint8_t kind) {
    switch (kind) {
    case PB_KIND_FLAG: case PB_KIND_8BIT: return 1;
    case PB_KIND_16BIT: return 2;
    case PB_KIND_32BIT: return 4;
    default: return 0;
    }
}

// Returns the value word itself, which for texts and byte strings is the field's own block and not
// a copy. It stays valid until the value is set again or the field is deleted.
OocWord ValueGet(const Field* f, std::uint8_t* out, std::uint16_t* length) {
    const std::uint8_t kind = Kind(f);
    if (IsBlockKind(kind)) {
        // Without an output buffer the length comes back as 0, not as the size needed; SizeGet is
        // the way to ask for that.
        if (!out || !HasBlock(f)) {
            if (length) *length = 0;
            return f->value;
        }
        const std::uint16_t size = kind == PB_KIND_TEXT ? SizeGet(f, false) : Maximum(f);
        // A length shorter than the text cuts it without writing a terminator.
        const std::uint16_t n = length ? std::min(*length, size) : size;
        std::memcpy(out, reinterpret_cast<const void*>(f->value), n);
        if (length) *length = n;
        return f->value;
    }
    // For numbers the incoming length is not consulted: the buffer must have room for the full
    // width, and the length is only written.
    const std::uint8_t width = Width(kind);
    if (out && width) {
        const auto v = static_cast<std::uint32_t>(f->value);
        std::memcpy(out, &v, width);  // little-endian: the low bytes first
    }
    if (length) *length = width;
    return f->value;
}

// Makes a field with its attributes at 0. The value is zeroed before ValueSet runs because
// ValueSet releases the old value, and an unset word could be taken for a block to free.
Field* Create(std::uint8_t id, std::uint8_t type, OocWord value, std::uint32_t length) {
    auto* f = static_cast<Field*>(ooc_new(&Field_Class, nullptr, 0, 0));
    if (!f) return nullptr;
    f->id = id;
    f->type = type;
    f->attr[0] = f->attr[1] = f->attr[2] = 0;
    f->value = 0;
    ValueSet(f, value, length);
    return f;
}

// Texts and byte strings get a block of their own in the copy, so both fields can be deleted
// independently. The length of 0 passed on means a text is copied up to its terminator.
Field* Duplicate(const Field* f, Field* target) {
    // Copying a field onto itself must stop here, since the release below would free the text that
    // is about to be copied.
    if (target == f) return target;
    if (target) {
        Release(target);
        target->type = f->type;
        target->id = f->id;
        ValueSet(target, f->value, 0);
    } else {
        target = Create(f->id, f->type, f->value, 0);
        if (!target) return nullptr;
    }
    // ValueSet does not touch the attributes, so they are copied separately on both paths.
    std::copy(f->attr, f->attr + 3, target->attr);
    return target;
}

// The result tells where the other field's attribute lies relative to this one's: with 10 here and
// 3 in the other it is PB_FCMP_BEFORE. An attribute of 255 on either side matches anything, and an
// index above 3 also counts as equal.
OocWord AttrCompare(const Field* a, const Field* b, OocWord index) {
    if (index == 0) index = 1;
    if (index > 3) return PB_FCMP_EQUAL;
    const std::uint16_t mine = a->attr[index - 1], theirs = b->attr[index - 1];
    if (mine == PB_ATTR_UNSET || theirs == PB_ATTR_UNSET || mine == theirs) return PB_FCMP_EQUAL;
    return theirs < mine ? PB_FCMP_BEFORE : PB_FCMP_AFTER;
}

// The other field's text goes first, which keeps the direction of the result the same as in the
// comparisons made here. A field without text is passed as null.
OocWord CompareTexts(void* manager, const Field* b, const Field* a, std::uint8_t kind) {
    if (!manager) return PB_FCMP_NONE;
    return ooc_send(manager, kCompareTexts, ooc_ptr(TextOf(b)), ooc_ptr(TextOf(a)), kind);
}

// Compares the other field b against this field a. The order of the tests matters: the plain text
// mode comes before the code check because it may mix types, and attribute 2 is used only once
// both are known to be numbers.
OocWord Compare(const Field* a, const Field* b, void* manager, std::uint8_t mode) {
    if (!b) return PB_FCMP_NONE;
    if (mode == PB_FCMP_NAME_NUMBER) return CompareTexts(manager, b, a, 4);
    const std::uint8_t code = pb_field_code_get(a->type);
    // Codes are compared, not types, so an e-mail address and a note, both code 11, can be sorted
    // together, while a name and a number cannot.
    if (code != pb_field_code_get(b->type)) return PB_FCMP_NONE;
    if (code == PB_CODE_NUMBER && mode == PB_FCMP_BY_ATTR2) return AttrCompare(a, b, 2);
    const std::uint8_t kind = Kind(a);
    if (kind == PB_KIND_TEXT) {
        // The order kind follows the code: 3 for numbers, 4 for code 11 texts, 2 for both name
        // codes.
        const std::uint8_t order = code == PB_CODE_NUMBER ? 3 : code == PB_CODE_TEXT ? 4 : 2;
        return CompareTexts(manager, b, a, order);
    }
    if (kind == PB_KIND_BYTES) {
        // Byte strings compare by their bytes; the no-value word matches any.
        if (b->value == PB_FIELD_NO_BLOCK) return PB_FCMP_EQUAL;
        const bool ha = HasBlock(a), hb = HasBlock(b);
        // A missing byte string sorts before a present one, and two missing ones are equal.
        if (!ha || !hb) return ha == hb ? PB_FCMP_EQUAL : hb ? PB_FCMP_AFTER : PB_FCMP_BEFORE;
        const int r = std::memcmp(reinterpret_cast<const void*>(b->value), reinterpret_cast<const void*>(a->value),
                                  Maximum(a));
        return r < 0 ? PB_FCMP_BEFORE : r > 0 ? PB_FCMP_AFTER : PB_FCMP_EQUAL;
    }
    const auto va = static_cast<std::uint32_t>(a->value), vb = static_cast<std::uint32_t>(b->value);
    // Only the other field's no-value word matches anything; in this field it takes part as the
    // largest 32-bit number.
    if (vb == PB_FIELD_NO_VALUE) return PB_FCMP_EQUAL;
    return vb < va ? PB_FCMP_BEFORE : vb > va ? PB_FCMP_AFTER : PB_FCMP_EQUAL;
}

// Builds the image in a zeroed block that is larger than the image itself, so the caller must go
// by the total and not by the block size. A byte string without a value therefore goes out as
// zeros of its full size.
void* ImageGet(const Field* f, std::uint16_t* total) {
    std::uint16_t L = SizeGet(f, true);
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(L + 10u));
    if (!b) return nullptr;
    std::memset(b, 0, L + 10u);
    b[2] = f->type;
    b[3] = f->id;
    if (f->type == PB_FT_NUMBER) {
        pb_put16(b + 4, f->attr[0]);
        char digits[DIAL_MAX_DIGITS + 1] = {};
        if (const ucs2_char* text = TextOf(f); text && L >= 2)
            ucs2_to_ascii(digits, text, static_cast<std::int16_t>(std::min<int>((L - 2) / 2, DIAL_MAX_DIGITS)));
        dial_string_to_bcd(digits, b + 6);
        // The digit count was written at byte 6 by the packing. For "123" the value part is 2
        // bytes of attribute, 1 of count and 2 of digits, so L = 3 + (3 + 1) / 2 = 5 and the total
        // is 9.
        L = static_cast<std::uint16_t>(3 + (b[6] + 1) / 2);
    } else {
        std::uint16_t n = L;
        ValueGet(f, b + 4, &n);
        // The terminator was copied along with the text but is not counted in L; a text without a
        // value has L = 0 and must not go below that.
        if (Kind(f) == PB_KIND_TEXT) L = L >= 2 ? static_cast<std::uint16_t>(L - 2) : 0;
    }
    pb_put16(b, L);
    if (total) *total = static_cast<std::uint16_t>(L + PB_IMAGE_HEADER);
    return b;
}

// ---- Sub-blocks ----

bool IsSbText(std::uint8_t type) {
    switch (type) {
    case PB_FT_NAME: case PB_FT_EMAIL: case PB_FT_POSTAL_ADDRESS: case PB_FT_NOTE: case PB_FT_SHORT_TEXT:
    case PB_FT_NAME_2: case PB_FT_URL: return true;
    default: return false;
    }
}

bool IsSbByte(std::uint8_t type) {
    switch (type) {
    case 24: case 25: case 28: case 30: case 33: case 36: case 37: case 40: return true;
    default: return false;
    }
}

// Writes the text cut to `bytes` (its terminator included) at b + at.
void PutText(std::uint8_t* b, unsigned at, const Field* f, std::uint8_t bytes) {
    const ucs2_char* text = TextOf(f);
    if (!text || bytes < 2) return;
    // The byte count includes the terminator: 10 bytes mean 4 characters and a zero. The count
    // comes from SizeGet with the limit, so it never asks for more characters than the text has.
    const std::size_t chars = bytes / 2u - 1;
    std::memcpy(b + at, text, chars * sizeof(ucs2_char));
    b[at + chars * 2] = b[at + chars * 2 + 1] = 0;
}

// Bytes of the node a type's sending form fills (0: no sending form).
unsigned SbNeed(const Field* f) {
    const std::uint8_t t = f->type;
    if (IsSbText(t)) return 6u + Maximum(f) * 2u + 2;
    if (IsSbByte(t)) return 6;
    switch (t) {
    case PB_FT_NUMBER: return 10u + Maximum(f) * 2u + 2;
    case PB_FT_RECORD_REF: case PB_FT_FIELD_REF: return 5u + Maximum(f);
    case PB_FT_GROUP_TONE_ID: case PB_FT_WORD_13: case PB_FT_WORD_35: return 8;
    case PB_FT_CALL_TIME: return 14;
    case PB_FT_DWORD_34: return 12;
    case PB_FT_BYTES8_51: case PB_FT_GROUP_TONE_FILE: return 16;
    case PB_FT_BYTES3_32: return 7;
    default: return 0;  // 27 does not fit its node; 39, 49 and the undefined types have no form
    }
}

kmf_sb_node* ToSb(const Field* f) {
    const unsigned need = SbNeed(f);
    // Checked before a node is made, so the writes below need no bounds checks of their own.
    if (need == 0 || need > kmf_sb_table_size(f->type)) return nullptr;
    kmf_sb_node* node = kmf_sb_new(f->type);
    if (!node) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint8_t t = f->type;
    const auto v = static_cast<std::uint32_t>(f->value);
    // Type 32 has no field id in its sub-block; its three value bytes start at byte 4, where the
    // id would be.
    if (t != PB_FT_BYTES3_32) b[4] = f->id;
    if (IsSbText(t)) {
        // Fits in one byte: the longest texts here hold 60 characters, which makes 60 x 2 + 2 =
        // 122.
        const auto bytes = static_cast<std::uint8_t>(SizeGet(f, true));
        b[5] = bytes;
        PutText(b, 6, f, bytes);
    } else if (t == PB_FT_NUMBER) {
        const auto bytes = static_cast<std::uint8_t>(SizeGet(f, true));
        b[5] = static_cast<std::uint8_t>(f->attr[0]);
        b[9] = bytes;
        PutText(b, 10, f, bytes);
    } else if (IsSbByte(t)) {
        b[5] = static_cast<std::uint8_t>(v);
    } else if (t == PB_FT_RECORD_REF || t == PB_FT_FIELD_REF) {
        // A null length copies the type's full maximum. Without a value nothing is written.
        ValueGet(f, b + 5, nullptr);
    } else if (t == PB_FT_GROUP_TONE_ID || t == PB_FT_WORD_13 || t == PB_FT_WORD_35) {
        pb_put16(b + 6, static_cast<std::uint16_t>(v));
    } else if (t == PB_FT_CALL_TIME) {
        ValueGet(f, b + 6, nullptr);
    } else if (t == PB_FT_DWORD_34) {
        pb_put16(b + 6, static_cast<std::uint16_t>(f->attr[0] & 0xFF));
        pb_put32(b + 8, v);
    } else if (t == PB_FT_BYTES8_51 || t == PB_FT_GROUP_TONE_FILE) {
        ValueGet(f, b + 8, nullptr);
    } else if (t == PB_FT_BYTES3_32) {
        ValueGet(f, b + 4, nullptr);
    }
    return node;
}

// A text of at most `n` bytes (0: up to its terminator) from the node bytes
// at p, of which `room` bytes belong to the node.
void TextFromSb(Field* f, const std::uint8_t* p, std::uint32_t n, std::uint32_t room) {
    ucs2_char text[128];
    const std::uint32_t units = std::min<std::uint32_t>(room / 2, 127);
    std::memcpy(text, p, units * sizeof(ucs2_char));
    text[units] = 0;
    const std::uint32_t e = n != 0 ? std::min<std::uint32_t>(n / 2, units) : BoundedLength(text, units);
    text[e] = 0;
    ValueSet(f, reinterpret_cast<OocWord>(text), n != 0 ? e * 2 : 0);
}

// Makes a field from a received node. The type is the node's id in byte 0, and the layout of the
// bytes follows from it. A type that no branch below handles still gives a field, without a value.
Field* FromSb(const kmf_sb_node* node) {
    if (!node) return nullptr;
    const std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint8_t t = b[0];
    const std::uint16_t cap = kmf_sb_table_size(t);
    if (cap < 8) return nullptr;
    const bool no_id = t == PB_FT_BYTES3_32 || t == 45 || t == PB_FT_DWORD_49;
    // Created with value 0 first, so a branch that finds nothing usable leaves the field without a
    // value.
    Field* f = Create(no_id ? 0 : b[4], t, 0, 0);
    if (!f) return nullptr;
    const std::uint16_t max = Maximum(f);
    // Takes the type's full maximum from the given offset, or nothing when that would run past the
    // end of the node.
    auto bytes_at = [&](unsigned at) {
        if (at + max <= cap) ValueSet(f, reinterpret_cast<OocWord>(b + at), 0);
    };
    if (IsSbText(t)) {
        TextFromSb(f, b + 6, b[5], cap - 6u);
    } else if (t == PB_FT_NUMBER) {
        f->attr[0] = b[5];
        TextFromSb(f, b + 10, b[9], cap - 10u);
    } else if (IsSbByte(t)) {
        ValueSet(f, b[5], 0);
        if (t == PB_FT_CALLER_GROUP) f->attr[0] = b[6];
    } else if (t == PB_FT_RECORD_REF || t == PB_FT_FIELD_REF) {
        bytes_at(5);
    } else if (t == PB_FT_GROUP_TONE_ID || t == PB_FT_WORD_13 || t == PB_FT_WORD_35) {
        ValueSet(f, pb_get16(b + 6), 0);
    } else if (t == PB_FT_CALL_TIME) {
        bytes_at(6);
    } else if (t == PB_FT_DWORD_34) {
        f->attr[0] = static_cast<std::uint16_t>(pb_get16(b + 6) & 0xFF);
        ValueSet(f, pb_get32(b + 8), 0);
    } else if (t == PB_FT_BYTES8_51 || t == PB_FT_GROUP_TONE_FILE) {
        bytes_at(8);
    } else if (t == PB_FT_BYTES3_32) {
        bytes_at(4);
    } else if (t == PB_FT_DWORD_49 && cap >= 12) {
        f->attr[1] = b[4];
        f->attr[2] = b[5];
        // The attribute has 16 bits, so only the low half of the 32-bit word is kept.
        f->attr[0] = static_cast<std::uint16_t>(pb_get32(b + 8));
    }
    return f;
}

// ---- Event handlers ----

Field* Self(void* obj) { return static_cast<Field*>(obj); }

// Release clears the word only for texts and byte strings, so the word is zeroed here for numbers
// too.
OocWord Field_Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Release(Self(obj));
    Self(obj)->value = 0;
    return 0;
}

// The pair holds the id first and then the type, the reverse of the argument order of
// pb_field_create. A null pair gives id 0 and type 0, a type without a row.
OocWord Field_CreateEv(void*, std::uint16_t, OocWord key, OocWord value, OocWord length) {
    const auto* pair = reinterpret_cast<const std::uint8_t*>(key);
    return ooc_ptr(Create(pair ? pair[0] : 0, pair ? pair[1] : 0, value, static_cast<std::uint32_t>(length)));
}

OocWord Field_DuplicateEv(void* obj, std::uint16_t, OocWord target, OocWord, OocWord) {
    return ooc_ptr(Duplicate(Self(obj), reinterpret_cast<Field*>(target)));
}

OocWord Field_KeyGet(void* obj, std::uint16_t, OocWord selector, OocWord, OocWord) {
    return selector == 1 ? Self(obj)->id : selector == 2 ? Self(obj)->type : 0;
}

OocWord Field_SizeGet(void* obj, std::uint16_t, OocWord limit, OocWord, OocWord) {
    return SizeGet(Self(obj), limit != 0);
}

OocWord Field_ValueGet(void* obj, std::uint16_t, OocWord out, OocWord length, OocWord) {
    return ValueGet(Self(obj), reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint16_t*>(length));
}

OocWord Field_ValueSet(void* obj, std::uint16_t, OocWord value, OocWord length, OocWord) {
    return ValueSet(Self(obj), value, static_cast<std::uint32_t>(length));
}

// The 0 for an index above 3 cannot be told from an attribute that is 0.
OocWord Field_AttrGet(void* obj, std::uint16_t, OocWord index, OocWord, OocWord) {
    if (index == 0) index = 1;
    return index > 3 ? 0 : Self(obj)->attr[index - 1];
}

OocWord Field_AttrSet(void* obj, std::uint16_t, OocWord value, OocWord index, OocWord) {
    if (index == 0) index = 1;
    if (index > 3) return 3;
    Self(obj)->attr[index - 1] = static_cast<std::uint16_t>(value);
    return 0;
}

OocWord Field_FromSbEv(void*, std::uint16_t, OocWord node, OocWord, OocWord) {
    return ooc_ptr(FromSb(reinterpret_cast<const kmf_sb_node*>(node)));
}

OocWord Field_ToSbEv(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(ToSb(Self(obj))); }

OocWord Field_CompareEv(void* obj, std::uint16_t, OocWord other, OocWord manager, OocWord mode) {
    return Compare(Self(obj), reinterpret_cast<const Field*>(other), reinterpret_cast<void*>(manager),
                   static_cast<std::uint8_t>(mode));
}

OocWord Field_ImageGetEv(void* obj, std::uint16_t, OocWord total, OocWord, OocWord) {
    return ooc_ptr(ImageGet(Self(obj), reinterpret_cast<std::uint16_t*>(total)));
}

// A missing other field counts as equal here, unlike in Compare, where it gives PB_FCMP_NONE.
OocWord Field_AttrCompareEv(void* obj, std::uint16_t, OocWord other, OocWord index, OocWord) {
    const auto* b = reinterpret_cast<const Field*>(other);
    return b ? AttrCompare(Self(obj), b, index) : PB_FCMP_EQUAL;
}

OocWord Field_Reserved(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Ends with a null row. The class definition below repeats the number of rows before it, so a
// handler added here must be counted there as well.
const OocEvent kFieldEvents[] = {
    {OOC_FINALIZE, Field_Finalize},
    {FIELD_CREATE, Field_CreateEv},
    {FIELD_DUPLICATE, Field_DuplicateEv},
    {FIELD_KEY_GET, Field_KeyGet},
    {FIELD_SIZE_GET, Field_SizeGet},
    {FIELD_VALUE_GET, Field_ValueGet},
    {FIELD_VALUE_SET, Field_ValueSet},
    {FIELD_ATTR_GET, Field_AttrGet},
    {FIELD_ATTR_SET, Field_AttrSet},
    {FIELD_FROM_SB, Field_FromSbEv},
    {FIELD_TO_SB, Field_ToSbEv},
    {FIELD_COMPARE, Field_CompareEv},
    {FIELD_IMAGE_GET, Field_ImageGetEv},
    {FIELD_ATTR_COMPARE, Field_AttrCompareEv},
    {FIELD_RESERVED, Field_Reserved},
    {0, nullptr},
};

}  // namespace

const OocClass Field_Class = {&Field_Class, &Object_Class, kFieldEvents, 15, sizeof(Field), "Field"};

// ---- Wrappers ----

Field* pb_field_create(std::uint8_t type, std::uint8_t id, OocWord value, std::uint16_t length) {
    const std::uint8_t pair[2] = {id, type};
    return reinterpret_cast<Field*>(
        ooc_send(const_cast<OocClass*>(&Field_Class), FIELD_CREATE, ooc_ptr(pair), value, length));
}

Field* pb_field_text_new(std::uint8_t type, std::uint8_t id, const ucs2_char* text) {
    return pb_field_create(type, id, ooc_ptr(text), 0);
}

void pb_field_delete(Field* field) {
    if (field) ooc_send0(field, OOC_DELETE);
}

// The pointer leads into the field's own block, so it must not be freed or used after the field's
// value changes.
const ucs2_char* pb_field_text(const Field* field) { return field ? TextOf(field) : nullptr; }

// ---- Images ----

Field* pb_field_from_image(const std::uint8_t* image, std::size_t available, std::size_t* used) {
    if (!image || available < PB_IMAGE_HEADER) return nullptr;
    const std::uint16_t L = pb_get16(image);
    if (PB_IMAGE_HEADER + std::size_t{L} > available) return nullptr;
    const std::uint8_t type = image[2];
    const std::uint8_t* v = image + PB_IMAGE_HEADER;
    Field* f = Create(image[3], type, 0, 0);
    if (!f) return nullptr;
    const std::uint8_t kind = Kind(f);
    bool ok = true;
    if (type == PB_FT_NUMBER) {
        // Limited to the digits the local buffers are sized for before anything is copied.
        const int count = L >= 3 ? std::min<int>(v[2], DIAL_MAX_DIGITS) : 0;
        // The packed digits must lie inside the value part: 5 digits need 3 + 3 = 6 bytes, so L =
        // 5 is refused.
        ok = L >= 3 && 3 + (count + 1) / 2 <= L;
        if (ok) {
            std::uint8_t packed[1 + DIAL_MAX_BYTES] = {};
            packed[0] = static_cast<std::uint8_t>(count);
            std::memcpy(packed + 1, v + 3, (count + 1) / 2);
            char digits[DIAL_MAX_DIGITS + 1];
            bcd_to_dial_string(packed, digits);
            ucs2_char text[DIAL_MAX_DIGITS + 1];
            ucs2_from_ascii(text, digits, DIAL_MAX_DIGITS);
            f->attr[0] = pb_get16(v);
            ValueSet(f, reinterpret_cast<OocWord>(text), (ucs2_strlen(text) + 1) * 2);
        }
    } else if (kind == PB_KIND_TEXT) {
        ucs2_char text[128];
        // An odd last byte is dropped and a longer text is cut to 127 characters, while `used`
        // still covers all L bytes. L = 0 gives an empty text, not a missing one.
        const std::uint32_t chars = std::min<std::uint32_t>(L / 2u, 127);
        std::memcpy(text, v, chars * sizeof(ucs2_char));
        text[chars] = 0;
        ValueSet(f, reinterpret_cast<OocWord>(text), chars * 2 + 2);
    } else if (kind == PB_KIND_BYTES) {
        // A value part longer than the maximum is accepted; the extra bytes are skipped.
        ok = L >= Maximum(f);
        if (ok) ValueSet(f, reinterpret_cast<OocWord>(v), 0);
    } else if (kind != PB_KIND_UNDEFINED) {
        const std::uint8_t width = Width(kind);
        ok = L >= width;
        if (ok) {
            // Starts at 0 because only the low bytes are filled in: an 8-bit 0xFF becomes 255 and
            // not the no-value word.
            std::uint32_t value = 0;
            std::memcpy(&value, v, width);
            ValueSet(f, value, 0);
        }
    }
    if (!ok) {
        pb_field_delete(f);
        return nullptr;
    }
    if (used) *used = PB_IMAGE_HEADER + std::size_t{L};
    return f;
}
