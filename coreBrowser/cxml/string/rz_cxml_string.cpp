/*
 * Keeps text in a small record, a pointer and a length, and measures, copies, compares and
 * converts it between US-ASCII, ISO-8859-1, UTF-8 and native UCS-2. The length counts bytes with
 * the terminator, and the same field carries a flag that says the record frees its block.
 * Searching, counting and decoding step through text with the two character functions near the
 * end. Conversions pass through UCS-2: text is decoded to it or encoded from it into a new block,
 * which the result record then owns. A conversion fills a record the caller supplies or makes one,
 * and on failure deletes the one it made or empties the caller's.
 */
#include "rz_cxml_string.h"

#include <cstring>

#include "rz_wbxml_dictionary.h"
#include "rzx_mem_ujx.h"

namespace {

const RZ_Uint8* Bytes(const void* p) { return static_cast<const RZ_Uint8*>(p); }

// These are the encodings that the character functions have a case for. Another one needs its case
// in RZ_String_charLength, RZ_String_readChar and RZ_String_findTerminator as well, as their
// default is -1.
bool Supported(RZ_Uint32 encoding) {
    return encoding == RZ_CHARSET_US_ASCII || encoding == RZ_CHARSET_ISO_8859_1 || encoding == RZ_CHARSET_UTF_8 ||
           encoding == RZ_CHARSET_UCS_2;
}

// Characters before the terminator within `limit` bytes, with the bytes up to
// and including it; -1 when the text does not decode or ends without one.
int CountWithin(const void* bytes, RZ_Uint32 limit, RZ_Uint32 encoding, RZ_Uint32* used) {
    const RZ_Uint8* b = Bytes(bytes);
    RZ_Uint32 pos = 0;
    int count = 0;
    while (pos < limit) {
        const int length = RZ_String_charLength(b + pos, encoding);
        // The length comes from the first byte alone and is checked against the limit before
        // RZ_String_readChar touches the rest. With E2 as the last byte within the limit, the
        // length 3 does not fit and the result is -1, with nothing read past the end.
        if (length < 0 || pos + static_cast<RZ_Uint32>(length) > limit) return -1;
        RZ_Ucs2 unit = 0;
        if (RZ_String_readChar(b + pos, &unit, encoding) != length) return -1;
        pos += static_cast<RZ_Uint32>(length);
        // The terminator counts in the bytes but not in the characters: 61 62 00 in UTF-8 gives 2
        // and sets `used` to 3.
        if (unit == 0) {
            if (used) *used = pos;
            return count;
        }
        ++count;
    }
    // The limit was reached without a terminator. A limit of 0 ends here too.
    return -1;
}

// The decoded text as new native UCS-2: 1, 0 (does not decode), 10 or 193.
RZ_Status_t Decode(const void* bytes, RZ_Uint32 limit, RZ_Uint32 encoding, RZ_Ucs2** out) {
    *out = nullptr;
    if (!Supported(encoding)) return RZ_STAT_UNSUPPORTED_CHARSET;
    // A first walk checks the text and counts it, so the block can be made at its exact size and
    // bad text costs no allocation.
    const int count = CountWithin(bytes, limit, encoding, nullptr);
    if (count < 0) return RZ_STAT_FAILURE;
    // One more unit for the terminator: C3 A9 00 in UTF-8 is one character and gets two units,
    // 0x00E9 and 0.
    auto* units = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((static_cast<std::size_t>(count) + 1) * sizeof(RZ_Ucs2)));
    if (!units) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint8* b = Bytes(bytes);
    RZ_Uint32 pos = 0;
    // Needs no limit or error check, because CountWithin has just read the same bytes
    // successfully.
    for (int i = 0; i < count; ++i) pos += static_cast<RZ_Uint32>(RZ_String_readChar(b + pos, &units[i], encoding));
    units[count] = 0;
    *out = units;
    return RZ_STAT_SUCCESS;
}

// Prepares the out record of a conversion.
RZ_Status_t Prepare(RZ_String_t** out, bool* allocated) {
    RZ_ASSERT(out != nullptr);
    *allocated = false;
    // A record that is already there belongs to the caller. `allocated` stays false, and Fail then
    // knows not to delete it.
    if (*out) return RZ_STAT_SUCCESS;
    *out = RZ_String_new();
    if (!*out) return RZ_STAT_OUT_OF_MEMORY;
    *allocated = true;
    return RZ_STAT_SUCCESS;
}

// A failed conversion: a record it allocated goes, the caller's is emptied.
RZ_Status_t Fail(RZ_String_t** out, bool allocated, RZ_Status_t status) {
    // With no record there is nothing to undo, as when Prepare could not get memory.
    if (!*out) return status;
    if (allocated) {
        RZ_String_delete(*out);
        *out = nullptr;
    } else {
        // Deleting the storage clears the pointer and the owner flag but leaves the byte count, so
        // the length is set to 0 separately.
        RZ_String_deleteStorage(*out);
        (*out)->length = 0;
    }
    return status;
}

// The string takes a new block of text over (owned).
RZ_Status_t Adopt(RZ_String_t* string, void* block, RZ_Uint32 encoding) {
    // Measures the new block up to its terminator, so `make` must have written one.
    const RZ_Status_t status = RZ_String_initialize(string, block, encoding);
    if (status != RZ_STAT_SUCCESS) {
        // Ownership passes to this function even when it fails: the block is freed here and the
        // caller must not free it again. The fields are cleared by hand because an unsupported
        // encoding makes the initialization return before it touches them.
        RZ_Mem_Free(block);
        string->length = 0;
        string->storage = nullptr;
        return status;
    }
    // Must come after the initialization, which assigns the whole length field and would wipe the
    // flag.
    RZ_String_setUserOwnsStorage(string);
    return RZ_STAT_SUCCESS;
}

// A conversion of `source` into `*out` (made when null), to or from UCS-2:
// an unsupported encoding is refused, UCS-2 is copied and an empty source
// stays empty; otherwise `make` turns the source's bytes into a new block of
// text in `made`, which the string takes over. Whatever fails, a record made
// here goes and the caller's is emptied.
template <typename Make>
RZ_Status_t Convert(RZ_String_t** out, const RZ_String_t* source, RZ_Uint32 encoding, RZ_Uint32 made, Make make) {
    RZ_ASSERT(source != nullptr);
    bool allocated = false;
    RZ_Status_t status = Prepare(out, &allocated);
    if (status != RZ_STAT_SUCCESS) return status;
    // Checked after Prepare so that a refusal also leaves the caller's record empty.
    if (!Supported(encoding)) return Fail(out, allocated, RZ_STAT_UNSUPPORTED_CHARSET);
    if (encoding == RZ_CHARSET_UCS_2) {
        // The copy shares the bytes when the source does not own them. The result then points into
        // the source's text, which has to outlive it.
        status = RZ_String_copy(*out, source);
    } else if (!source->storage) {
        (*out)->length = 0;
        (*out)->storage = nullptr;
        return RZ_STAT_SUCCESS;
    } else {
        void* text = nullptr;
        // The mask takes the owner flag out; with it the length would be far too large.
        status = make(source->storage, source->length & RZ_STRING_LENGTH_MASK, &text);
        // `made` is the encoding of the new block, UCS-2 after decoding and the target after
        // encoding, and not that of the source.
        if (status == RZ_STAT_SUCCESS) status = Adopt(*out, text, made);
    }
    return status == RZ_STAT_SUCCESS ? status : Fail(out, allocated, status);
}

}  // namespace

// ---- The string record ----

RZ_String_t* RZ_String_new() {
    // The allocation is not cleared, so both fields are set before the record is handed out.
    auto* string = static_cast<RZ_String_t*>(RZ_Mem_Malloc(sizeof(RZ_String_t)));
    if (string) {
        string->length = 0;
        string->storage = nullptr;
    }
    return string;
}

// Points the record at the caller's bytes without copying or owning them. The bytes must stay
// valid while the record is in use and must end in a terminator, since the measuring has no limit.
// A null storage makes a valid empty record.
RZ_Status_t RZ_String_initialize(RZ_String_t* string, const void* storage, RZ_Uint32 encoding) {
    RZ_ASSERT(string != nullptr);
    if (!storage) {
        string->length = 0;
        string->storage = nullptr;
        return RZ_STAT_SUCCESS;
    }
    if (!Supported(encoding)) return RZ_STAT_UNSUPPORTED_CHARSET;
    RZ_Uint32 bytes = 0;
    const int count = RZ_String_countChars(storage, encoding, &bytes);
    // Emptied before the checks below, so that text that does not decode or is too long leaves an
    // empty record.
    string->length = 0;
    string->storage = nullptr;
    if (count < 0) return RZ_STAT_FAILURE;
    // The count shares its field with the owner flag, so its size has to be bounded.
    if (!RZ_CHECK(bytes <= RZ_STRING_MAX_BYTES)) return RZ_STAT_FAILURE;
    string->length = bytes;
    string->storage = const_cast<void*>(storage);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_String_initializeWith(const void* storage, RZ_String_t* string, RZ_Uint32 encoding) {
    return RZ_String_initialize(string, storage, encoding);
}

// The storage goes first, because the pointer to it is inside the record. A null record is
// accepted.
void RZ_String_delete(RZ_String_t* string) {
    if (!string) return;
    RZ_String_deleteStorage(string);
    RZ_Mem_Free(string);
}

RZ_Status_t RZ_String_deleteStorage(RZ_String_t* string) {
    if (!string) return RZ_STAT_SUCCESS;
    // The flag has to be read before it is cleared below. A block that is merely referred to is
    // left to its owner.
    if (string->storage && RZ_String_getUserOwnsStorage(string)) RZ_Mem_Free(string->storage);
    string->storage = nullptr;
    RZ_String_clearUserOwnsStorage(string);
    return RZ_STAT_SUCCESS;
}

// Zero can mean an empty text, but also a null record, an unknown encoding or text that does not
// decode. The result is capped to fit 16 bits: 70000 characters are reported as 65535.
RZ_Uint16 RZ_String_getCharCount(const RZ_String_t* string, RZ_Uint32 encoding) {
    if (!string || !string->storage || !Supported(encoding)) return 0;
    const int count = CountWithin(string->storage, string->length & RZ_STRING_LENGTH_MASK, encoding, nullptr);
    if (count < 0) return 0;
    return static_cast<RZ_Uint16>(count > 0xFFFF ? 0xFFFF : count);
}

// The terminator is included, so "abc" in UTF-8 gives 4. A larger count is capped at 65535.
RZ_Uint16 RZ_String_getByteCount(const RZ_String_t* string) {
    if (!string) return 0;
    const RZ_Uint32 bytes = string->length & RZ_STRING_LENGTH_MASK;
    return static_cast<RZ_Uint16>(bytes > 0xFFFF ? 0xFFFF : bytes);
}

void* RZ_String_getStorage(const RZ_String_t* string) { return string ? string->storage : nullptr; }

// Compares bytes and takes no encoding, so "a" in UTF-8 (61 00) and in UCS-2 (four bytes) differ.
// The owner flags are masked out, as an owned and a borrowed copy of one text are equal. Two null
// records are not.
bool RZ_String_equals(const RZ_String_t* a, const RZ_String_t* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const RZ_Uint32 n = a->length & RZ_STRING_LENGTH_MASK;
    if (n != (b->length & RZ_STRING_LENGTH_MASK)) return false;
    // Also settles two records that both have no storage, so that the next test sees a null on one
    // side at most.
    if (a->storage == b->storage) return true;
    if (!a->storage || !b->storage) return false;
    return std::memcmp(a->storage, b->storage, n) == 0;
}

bool RZ_String_getUserOwnsStorage(const RZ_String_t* string) {
    return string && (string->length & RZ_STRING_OWNS_STORAGE) != 0;
}

// Expects a record, unlike the query above. Set it after the length has been assigned, and only
// for a block that RZ_Mem_Free can release.
void RZ_String_setUserOwnsStorage(RZ_String_t* string) { string->length |= RZ_STRING_OWNS_STORAGE; }

void RZ_String_clearUserOwnsStorage(RZ_String_t* string) { string->length &= RZ_STRING_LENGTH_MASK; }

RZ_Status_t RZ_String_copy(RZ_String_t* destination, const RZ_String_t* source) {
    RZ_ASSERT(destination != nullptr && source != nullptr);
    // If two records owned one block, it would be freed twice. An owning source is therefore
    // duplicated, and a borrowed text is shared.
    if (RZ_String_getUserOwnsStorage(source)) return RZ_String_deepCopy(destination, source);
    return RZ_String_shallowCopy(destination, source);
}

// Copies the owner flag along with the rest, which is why RZ_String_copy comes here only when the
// source owns nothing.
RZ_Status_t RZ_String_shallowCopy(RZ_String_t* destination, const RZ_String_t* source) {
    RZ_ASSERT(destination != nullptr && source != nullptr);
    *destination = *source;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_String_deepCopy(RZ_String_t* destination, const RZ_String_t* source) {
    RZ_ASSERT(destination != nullptr && source != nullptr);
    const RZ_Uint32 n = source->length & RZ_STRING_LENGTH_MASK;
    // An empty source gives an empty record that owns nothing, rather than a block of zero bytes.
    if (n == 0 || !source->storage) {
        destination->length = 0;
        destination->storage = nullptr;
        return RZ_STAT_SUCCESS;
    }
    void* block = RZ_Mem_Malloc(n);
    // The destination has not been changed at this point.
    if (!block) return RZ_STAT_OUT_OF_MEMORY;
    std::memcpy(block, source->storage, n);
    destination->storage = block;
    destination->length = n | RZ_STRING_OWNS_STORAGE;
    return RZ_STAT_SUCCESS;
}

// Appends into a new owned block and drops the terminator between the texts: 61 62 00 and 63 64 00
// give 61 62 63 64 00, five bytes. Both texts must be in `encoding`, as nothing is converted. A
// failure leaves the destination as it was.
RZ_Status_t RZ_String_concatenate(RZ_String_t* destination, const RZ_String_t* source, RZ_Uint32 encoding) {
    RZ_ASSERT(destination != nullptr && source != nullptr);
    const RZ_Uint32 added = source->length & RZ_STRING_LENGTH_MASK;
    // A source without bytes is refused and not treated as an empty text, which would still have
    // its terminator.
    if (!RZ_CHECK(source->storage != nullptr && added != 0)) return RZ_STAT_FAILURE;
    RZ_Uint32 n = destination->storage ? destination->length & RZ_STRING_LENGTH_MASK : 0;
    const RZ_Uint8* old = Bytes(destination->storage);
    if (encoding == RZ_CHARSET_UCS_2) {
        // The UCS-2 terminator is a whole unit, so two zero bytes are needed: 61 00 ends in one
        // zero byte that can be part of a character.
        if (n >= 2 && old[n - 1] == 0 && old[n - 2] == 0) n -= 2;
    } else if (n > 0 && old[n - 1] == 0) {
        n -= 1;
    }
    if (!RZ_CHECK(n + added <= RZ_STRING_MAX_BYTES)) return RZ_STAT_FAILURE;
    auto* block = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(n + added));
    if (!block) return RZ_STAT_OUT_OF_MEMORY;
    if (n) std::memcpy(block, old, n);
    std::memcpy(block + n, source->storage, added);
    // Freed only after both copies are made, since the old text is read until then. This also lets
    // a record be appended to itself.
    RZ_String_deleteStorage(destination);
    destination->storage = block;
    destination->length = (n + added) | RZ_STRING_OWNS_STORAGE;
    return RZ_STAT_SUCCESS;
}

// The result points into the record's own storage and is good as long as that is. A search for 0
// finds nothing, because the terminator test comes before the comparison.
void* RZ_String_findChar(const RZ_String_t* string, RZ_Ucs2 character, RZ_Uint32 encoding) {
    if (!string || !string->storage || !Supported(encoding)) return nullptr;
    const RZ_Uint32 limit = string->length & RZ_STRING_LENGTH_MASK;
    const RZ_Uint8* b = Bytes(string->storage);
    RZ_Uint32 pos = 0;
    while (pos < limit) {
        const int length = RZ_String_charLength(b + pos, encoding);
        // As in CountWithin, a character cut off by the limit is caught before its later bytes are
        // read.
        if (length < 0 || pos + static_cast<RZ_Uint32>(length) > limit) return nullptr;
        RZ_Ucs2 unit = 0;
        if (RZ_String_readChar(b + pos, &unit, encoding) != length) return nullptr;
        if (unit == 0) return nullptr;
        if (unit == character) return const_cast<RZ_Uint8*>(b + pos);
        pos += static_cast<RZ_Uint32>(length);
    }
    return nullptr;
}

// ---- Conversions ----

RZ_Status_t RZ_String_stringToUCS2Char(const RZ_String_t* string, RZ_Uint32 encoding, RZ_Ucs2** out) {
    RZ_ASSERT(string != nullptr && out != nullptr);
    *out = nullptr;
    // No storage gives success with a null result, so a caller has to test the pointer as well as
    // the status.
    if (!string->storage) return RZ_STAT_SUCCESS;
    return Decode(string->storage, string->length & RZ_STRING_LENGTH_MASK, encoding, out);
}

// Folds failure and absence into null. A block that is returned is new and belongs to the caller.
RZ_Ucs2* RZ_String_getUCS2Copy(const RZ_String_t* string, RZ_Uint32 encoding) {
    if (!string || !string->storage) return nullptr;
    RZ_Ucs2* out = nullptr;
    Decode(string->storage, string->length & RZ_STRING_LENGTH_MASK, encoding, &out);
    return out;
}

RZ_Status_t RZ_String_convertToUCS2(RZ_String_t** out, const RZ_String_t* source, RZ_Uint32 encoding) {
    const auto decode = [encoding](const void* bytes, RZ_Uint32 length, void** text) {
        RZ_Ucs2* units = nullptr;
        const RZ_Status_t status = Decode(bytes, length, encoding, &units);
        *text = units;
        return status;
    };
    return Convert(out, source, encoding, RZ_CHARSET_UCS_2, decode);
}

RZ_Status_t RZ_String_convertFromUCS2(RZ_String_t** out, const RZ_String_t* source, RZ_Uint32 encoding) {
    // The length arrives in bytes with the terminator. The ISO encoder takes bytes and the UTF-8
    // encoder takes units, hence the division by 2. US-ASCII shares the UTF-8 encoder, which gives
    // the same bytes below 0x80.
    const auto encode = [encoding](const void* bytes, RZ_Uint32 length, void** text) {
        const auto* units = static_cast<const RZ_Ucs2*>(bytes);
        *text = encoding == RZ_CHARSET_ISO_8859_1 ? RZ_String_encodeUCS2ToISO88591(units, length)
                                                  : RZ_String_encodeUCS2ToUTF8(units, length / 2);
        return *text ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    };
    return Convert(out, source, encoding, encoding, encode);
}

// Makes a borrowed view whose length includes the terminator: "ab" gives (2 + 1) * 2 = 6 bytes.
// Null is a failure here, while RZ_String_initialize takes it as empty.
RZ_Status_t RZ_String_initFromUCS2(RZ_String_t* string, const RZ_Ucs2* text) {
    RZ_ASSERT(string != nullptr);
    string->length = 0;
    string->storage = nullptr;
    if (!text) return RZ_STAT_FAILURE;
    RZ_Uint32 units = 0;
    while (text[units] != 0) {
        ++units;
        // Bounds the scan as well as the length: text that reaches the limit without a terminator
        // is refused, and the record stays empty.
        if (!RZ_CHECK(units < RZ_STRING_MAX_BYTES / 2)) return RZ_STAT_FAILURE;
    }
    string->storage = const_cast<RZ_Ucs2*>(text);
    string->length = (units + 1) * 2;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_String_fromUCS2Text(const RZ_Ucs2* text, RZ_String_t** out, RZ_Uint32 encoding) {
    // This view owns nothing, so with UCS-2 as the target the result shares `text` and depends on
    // its lifetime. RZ_String_ucs2BufferToString is the variant without that tie.
    RZ_String_t temporary{};
    if (RZ_String_initFromUCS2(&temporary, text) != RZ_STAT_SUCCESS) {
        bool allocated = false;
        return Fail(out, allocated, RZ_STAT_FAILURE);
    }
    return RZ_String_convertFromUCS2(out, &temporary, encoding);
}

RZ_Status_t RZ_String_ucs2BufferToString(RZ_String_t** out, const RZ_Ucs2* text, RZ_Uint32 encoding) {
    RZ_ASSERT(out != nullptr);
    if (!Supported(encoding)) return Fail(out, false, RZ_STAT_UNSUPPORTED_CHARSET);
    RZ_String_t view{};
    if (RZ_String_initFromUCS2(&view, text) != RZ_STAT_SUCCESS) return Fail(out, false, RZ_STAT_FAILURE);
    RZ_String_t owned{};
    // An owning copy makes the UCS-2 case of the conversion copy once more, so the result does not
    // point into the caller's buffer. RZ_String_entityToString relies on this, since its units are
    // on the stack.
    RZ_Status_t status = RZ_String_deepCopy(&owned, &view);
    if (status != RZ_STAT_SUCCESS) return Fail(out, false, status);
    status = RZ_String_convertFromUCS2(out, &owned, encoding);
    // The result has its own block by now, so the intermediate copy can go whether or not the
    // conversion succeeded.
    RZ_String_deleteStorage(&owned);
    return status;
}

RZ_Status_t RZ_String_entityToString(RZ_Uint32 value, RZ_String_t** out, RZ_Uint32 encoding) {
    // A unit holds 16 bits, so the higher bits of the value are dropped: 0x10041 becomes 0x0041.
    const RZ_Ucs2 units[2] = {static_cast<RZ_Ucs2>(value & 0xFFFF), 0};
    if (units[0] == 0) {
        // The terminator alone: an empty text in the encoding.
        bool allocated = false;
        RZ_Status_t status = Prepare(out, &allocated);
        if (status != RZ_STAT_SUCCESS) return status;
        if (!Supported(encoding)) return Fail(out, allocated, RZ_STAT_UNSUPPORTED_CHARSET);
        // Two zero bytes serve as a terminator in all four encodings; Adopt then measures one or
        // two of them, depending on the encoding.
        void* block = RZ_Mem_Malloc(2);
        if (!block) return Fail(out, allocated, RZ_STAT_OUT_OF_MEMORY);
        std::memset(block, 0, 2);
        status = Adopt(*out, block, encoding);
        return status == RZ_STAT_SUCCESS ? status : Fail(out, allocated, status);
    }
    return RZ_String_ucs2BufferToString(out, units, encoding);
}

// With UCS-2 as the target the result shares the dictionary's own name instead of copying it. An
// unknown token empties a record the caller passed in.
RZ_Status_t RZ_String_tokenToString(RZ_Uint32 fqToken, RZ_String_t** out, RZ_Uint32 encoding) {
    const RZ_Ucs2* name = RZ_WBXML_Dictionary_getNameByFqToken(fqToken);
    if (!name) return Fail(out, false, RZ_STAT_FAILURE);
    return RZ_String_fromUCS2Text(name, out, encoding);
}

// A count of 0 still asks for one unit, so that null can stand for lack of memory alone. The units
// are not set.
RZ_Status_t RZ_String_allocUCS2(RZ_Ucs2** out, RZ_Uint32 count) {
    RZ_ASSERT(out != nullptr);
    *out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((count ? count : 1) * sizeof(RZ_Ucs2)));
    return *out ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_String_bytesToUCS2(const RZ_Uint8* bytes, RZ_Uint32 count, RZ_Ucs2** out) {
    RZ_ASSERT(bytes != nullptr && count > 0);
    const RZ_Status_t status = RZ_String_allocUCS2(out, count + 1);
    if (status != RZ_STAT_SUCCESS) return status;
    // Widens single bytes, which is right for US-ASCII and ISO-8859-1; UTF-8 sequences are not
    // decoded.
    for (RZ_Uint32 i = 0; i < count; ++i) (*out)[i] = bytes[i];
    (*out)[count] = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_String_charToUCS2(RZ_Ucs2 unit, RZ_Ucs2** out) {
    const RZ_Status_t status = RZ_String_allocUCS2(out, 2);
    if (status != RZ_STAT_SUCCESS) return status;
    (*out)[0] = unit;
    (*out)[1] = 0;
    return RZ_STAT_SUCCESS;
}

// Null gives -1, which keeps it apart from an empty text with length 0. The terminator is not
// counted.
RZ_Int32 RZ_String_ucs2Length(const RZ_Ucs2* text) {
    if (!text) return -1;
    RZ_Int32 n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// ---- Comparisons ----

int RZ_String_compareUCS2(const RZ_Ucs2* a, const RZ_Ucs2* b, bool caseSensitive) {
    // Both texts must be non-null and terminated, because the loop ends at a difference or at a
    // shared terminator.
    for (RZ_Uint32 i = 0;; ++i) {
        RZ_Ucs2 x = a[i], y = b[i];
        if (!caseSensitive) {
            // Just the letters A to Z are folded; letters beyond US-ASCII still differ by case.
            if (x >= 'A' && x <= 'Z') x = static_cast<RZ_Ucs2>(x + ('a' - 'A'));
            if (y >= 'A' && y <= 'Z') y = static_cast<RZ_Ucs2>(y + ('a' - 'A'));
        }
        // A text that ends early has 0 where the other has a character, so "ab" sorts before "abc"
        // without a separate length test.
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Compares `charCount` encoded characters with a terminated name without decoding them into a
// block. There is no byte limit, so the caller must supply that many complete characters. The
// difference is set only when the result is success.
RZ_Status_t RZ_String_compareEncoded(RZ_Uint32 encoding, RZ_Uint32 charCount, const void* bytes, const RZ_Ucs2* name,
                                     int* difference) {
    RZ_ASSERT(difference != nullptr);
    const RZ_Uint8* b = Bytes(bytes);
    RZ_Uint32 pos = 0;
    for (RZ_Uint32 i = 0; i < charCount; ++i) {
        RZ_Ucs2 unit = 0;
        const int n = RZ_String_readChar(b + pos, &unit, encoding);
        if (n < 0) return RZ_STAT_FAILURE;
        pos += static_cast<RZ_Uint32>(n);
        const int d = static_cast<int>(unit) - static_cast<int>(name[i]);
        // Stopping at the name's end keeps the index from running past its terminator.
        if (d != 0 || name[i] == 0) {
            *difference = d;
            return RZ_STAT_SUCCESS;
        }
    }
    *difference = -static_cast<int>(name[charCount]);
    return RZ_STAT_SUCCESS;
}

// ---- Characters ----

RZ_Status_t RZ_String_isEncodingSupported(RZ_Uint32 encoding) {
    return Supported(encoding) ? RZ_STAT_SUCCESS : RZ_STAT_UNSUPPORTED_CHARSET;
}

int RZ_String_findTerminator(const void* bytes, RZ_Uint32 limit, RZ_Uint32 encoding) {
    const RZ_Uint8* b = Bytes(bytes);
    switch (encoding) {
        case RZ_CHARSET_US_ASCII:
        case RZ_CHARSET_ISO_8859_1:
            return std::memchr(b, 0, limit) ? 1 : 0;
        case RZ_CHARSET_UCS_2:
            // Steps by whole units, so 61 00 00 62 has no terminator even though two zero bytes
            // are neighbours. An odd last byte is ignored.
            for (RZ_Uint32 i = 0; i + 1 < limit; i += 2)
                if (b[i] == 0 && b[i + 1] == 0) return 1;
            return 0;
        case RZ_CHARSET_UTF_8: {
            RZ_Uint32 i = 0;
            while (i < limit) {
                const RZ_Uint8 c = b[i];
                if (c == 0) return 1;
                // Only first bytes are examined and the rest of a character is skipped. With E2 82
                // and a limit of 2 the position becomes 3, the loop ends, and the answer is that
                // there is no terminator.
                if (c < 0x80)
                    i += 1;
                else if (c >= 0xC0 && c <= 0xDF)
                    i += 2;
                else if (c >= 0xE0 && c <= 0xEF)
                    i += 3;
                else
                    return 0;
            }
            return 0;
        }
        default:
            return -1;
    }
}

int RZ_String_charLength(const void* bytes, RZ_Uint32 encoding) {
    switch (encoding) {
        case RZ_CHARSET_US_ASCII:
        case RZ_CHARSET_ISO_8859_1:
            return 1;
        case RZ_CHARSET_UCS_2:
            return 2;
        case RZ_CHARSET_UTF_8: {
            // The upper four bits of the first byte decide: 0 to 7 is one byte, 8 to 11 a
            // continuation byte that cannot start a character, 12 and 13 two bytes, 14 three. 15
            // would start a longer sequence than one 16-bit unit can hold. E2 has 14 and so takes
            // three.
            const unsigned high = Bytes(bytes)[0] >> 4;
            if (high < 8) return 1;
            if (high < 12) return -1;
            if (high < 14) return 2;
            if (high == 14) return 3;
            return -1;
        }
        default:
            return -1;
    }
}

// Returns the bytes used, or -1, and has no limit of its own. A caller that knows one checks
// RZ_String_charLength first, as CountWithin does.
int RZ_String_readChar(const void* bytes, RZ_Ucs2* unit, RZ_Uint32 encoding) {
    const RZ_Uint8* b = Bytes(bytes);
    switch (encoding) {
        case RZ_CHARSET_US_ASCII:
        case RZ_CHARSET_ISO_8859_1:
            *unit = b[0];
            return 1;
        case RZ_CHARSET_UCS_2: {
            RZ_Ucs2 u;
            // Copied because the bytes may not be aligned for a 16-bit read. The unit keeps the
            // machine's byte order.
            std::memcpy(&u, b, sizeof u);
            *unit = u;
            return 2;
        }
        case RZ_CHARSET_UTF_8: {
            const unsigned high = b[0] >> 4;
            if (high < 8) {
                *unit = b[0];
                return 1;
            }
            if (high < 12) return -1;
            if (high < 14) {
                // C3 A9 passes and gives (3 << 6) | 0x29 = 0xE9. A zero byte fails this test, so a
                // character cut off by the terminator is an error and the walk does not step over
                // it.
                if ((b[1] & 0xC0) != 0x80) return -1;
                *unit = static_cast<RZ_Ucs2>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
                return 2;
            }
            if (high == 14) {
                // The second byte is tested before the third is read, so text that ends after the
                // first byte is not read further. E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
                if ((b[1] & 0xC0) != 0x80 || (b[2] & 0xC0) != 0x80) return -1;
                *unit = static_cast<RZ_Ucs2>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
                return 3;
            }
            return -1;
        }
        default:
            return -1;
    }
}

// Walks until the terminator with no limit, so the text must have one; use it for bytes whose size
// is not known. `byteCount` is optional and is left alone on failure.
int RZ_String_countChars(const void* bytes, RZ_Uint32 encoding, RZ_Uint32* byteCount) {
    if (!Supported(encoding)) return -1;
    const RZ_Uint8* b = Bytes(bytes);
    RZ_Uint32 pos = 0;
    int count = 0;
    for (;;) {
        RZ_Ucs2 unit = 0;
        const int n = RZ_String_readChar(b + pos, &unit, encoding);
        if (n < 0) return -1;
        pos += static_cast<RZ_Uint32>(n);
        // The position has already moved past the terminator, so the byte count includes it, while
        // the character count does not.
        if (unit == 0) break;
        ++count;
    }
    if (byteCount) *byteCount = pos;
    return count;
}

RZ_Ucs2* RZ_String_decodeToUCS2(const void* bytes, RZ_Uint32 encoding) {
    RZ_Uint32 used = 0;
    if (!bytes || RZ_String_countChars(bytes, encoding, &used) < 0) return nullptr;
    RZ_Ucs2* out = nullptr;
    // The measured size, terminator included, becomes the limit that Decode needs. Its status can
    // be ignored because a failure leaves the pointer null.
    Decode(bytes, used, encoding, &out);
    return out;
}

RZ_Ucs2* RZ_String_decodeUTF8ToUCS2(const void* bytes) { return RZ_String_decodeToUCS2(bytes, RZ_CHARSET_UTF_8); }

RZ_Ucs2* RZ_String_decodeISO88591ToUCS2(const void* bytes) {
    return RZ_String_decodeToUCS2(bytes, RZ_CHARSET_ISO_8859_1);
}

// Writes one to three bytes, so the caller must leave room for three or know the size beforehand.
// 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
int RZ_String_encodeUTF8(RZ_Ucs2 unit, RZ_Uint8* out) {
    if (unit < 0x80) {
        out[0] = static_cast<RZ_Uint8>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<RZ_Uint8>(0xC0 | (unit >> 6));
        out[1] = static_cast<RZ_Uint8>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<RZ_Uint8>(0xE0 | (unit >> 12));
    out[1] = static_cast<RZ_Uint8>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<RZ_Uint8>(0x80 | (unit & 0x3F));
    return 3;
}

RZ_Uint8* RZ_String_encodeUCS2ToUTF8(const RZ_Ucs2* units, RZ_Uint32 unitCount) {
    // Sized exactly first, so that no scratch block is needed.
    std::size_t size = 1;
    // These limits must stay the same as in RZ_String_encodeUTF8, or the second loop would write
    // past the block.
    for (RZ_Uint32 i = 0; i < unitCount; ++i) size += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    auto* out = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size));
    if (!out) return nullptr;
    std::size_t pos = 0;
    for (RZ_Uint32 i = 0; i < unitCount; ++i) pos += static_cast<std::size_t>(RZ_String_encodeUTF8(units[i], out + pos));
    // The first byte of the size was set aside for this. When the units already end in 0, as they
    // do from RZ_String_convertFromUCS2, the text gets a second zero, and measuring stops at the
    // first.
    out[pos] = 0;
    return out;
}

RZ_Uint8* RZ_String_encodeUCS2ToISO88591(const RZ_Ucs2* units, RZ_Uint32 byteCount) {
    const RZ_Uint32 n = byteCount / 2;
    // The count is in bytes and the last unit must be the terminator; an empty or unterminated
    // buffer is refused.
    if (!RZ_CHECK(n > 0 && units[n - 1] == 0)) return nullptr;
    auto* out = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(n));
    if (!out) return nullptr;
    // Zeroing the whole block supplies the terminator wherever the loop below stops.
    std::memset(out, 0, n);
    for (RZ_Uint32 i = 0; i + 1 < n; ++i) {
        // A unit above 255 has no ISO-8859-1 form and ends the text there without an error: 'a',
        // 0x20AC, 'b' gives "a".
        if (units[i] > 255 || units[i] == 0) break;
        out[i] = static_cast<RZ_Uint8>(units[i]);
    }
    return out;
}
