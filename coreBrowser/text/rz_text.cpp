/*
 * Holds texts as objects over raw bytes in ASCII, Latin-1, UCS-2, UTF-8 or UTF-16, and reads them
 * by index, by iterator or as a UCS-2 buffer. The public functions check the object and call a
 * slot of its class record; fixed-width classes compute a position from the index, variable-width
 * ones decode from the start. Creation runs through TextConstruct into
 * RZ_Text_Abstract_SetStorage, which sets the storage and count before
 * RZ_Text_Abstract_CountCharacters reads through the slots. The flags of a text record whether it
 * owns its storage and whether a terminator follows.
 */
#include "rz_text.h"

#include <cstring>

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Lies above what either reader can decode (0xFFFF for UTF-8, 0x10FFFF for UTF-16), so it cannot
// be mistaken for a character.
constexpr RZ_Uint32 kNoCharacter = 0xFFFFFFFF;
// The one caller flag that SetStorage keeps in the object; the copy and terminator bits are worked
// out there and in the counting.
constexpr RZ_Uint8 kObjectFlagsFromCall = RZ_TEXT_TAKE_OWNERSHIP;

// Takes a pointer to the list so that each read moves the caller's position on. Pointers travel as
// words too and are cast back.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

void CheckText(const void* text) { RZ_ASSERT(RZ_Object_IsInstanceOf(text, &RZ_Text_Abstract_Class)); }

const RZ_Text_Abstract_Class_t* TextClass(const RZ_Text_Abstract_t* text) {
    return RZ_ClassOf<RZ_Text_Abstract_Class_t>(text);
}

bool IsVariableWidth(const RZ_Text_Abstract_t* text) {
    return RZ_Object_IsInstanceOf(text, &RZ_Text_VariableWidth_Class);
}

RZ_Status_t ReadCharacter(const RZ_Text_Abstract_t* text, RZ_Int32 offset, RZ_Uint32* character,
                          RZ_Uint32* numBytes) {
    return RZ_ClassOf<RZ_Text_VariableWidth_Class_t>(text)->readCharacter(text, offset, character, numBytes);
}

// The byte size of the first `count` characters of a variable-width text;
// false when one of them does not decode.
bool VariableSize(const RZ_Text_Abstract_t* text, RZ_Uint32 count, RZ_Uint32* size) {
    // Adds up the sizes the reader reports: characters of one, two and three bytes give offsets 1,
    // 3 and 6. On failure size holds the offset of the character that did not decode.
    RZ_Uint32 offset = 0;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_Uint32 character = 0, n = 0;
        if (ReadCharacter(text, static_cast<RZ_Int32>(offset), &character, &n) != RZ_STAT_SUCCESS) {
            *size = offset;
            return false;
        }
        offset += n;
    }
    *size = offset;
    return true;
}

// ---- Text construct and destruct ----

RZ_Status_t TextConstruct(RZ_Object_t* object, va_list* args) {
    // The order storage, count, flags has to match the arguments of each RZ_Object_New and
    // RZ_Object_Initialize call. SetStorage looks at the old flags, so the fields must be zero
    // when this runs.
    auto* storage = reinterpret_cast<void*>(NextWord(args));
    const auto count = static_cast<RZ_Text_Length_t>(NextWord(args));
    const auto flags = static_cast<RZ_Uint8>(NextWord(args));
    return RZ_Text_Abstract_SetStorage(reinterpret_cast<RZ_Text_Abstract_t*>(object), storage, count, flags);
}

// Stands only in the record of RZ_Text_Abstract_Class; destructs chain up the classes, so listing
// it in a subclass as well would run it twice. Clearing the fields keeps a text terminated in
// place from pointing at freed storage.
void TextDestruct(RZ_Object_t* object) {
    auto* text = reinterpret_cast<RZ_Text_Abstract_t*>(object);
    if (text->flags & RZ_TEXT_OWNS_STORAGE) RZ_Mem_Free(text->storage);
    text->storage = nullptr;
    text->flags = 0;
}

// ---- Fixed width ----

RZ_Uint8 CharacterSize(const RZ_Text_Abstract_t* text) {
    return RZ_ClassOf<RZ_Text_FixedWidth_Class_t>(text)->characterSize;
}

RZ_Status_t FixedCreateIterator(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Text_Iterator_t** iterator) {
    *iterator = static_cast<RZ_Text_Iterator_t*>(RZ_Object_New(&RZ_Text_FixedWidthIterator_Class, text, direction));
    // RZ_Object_New tells no cause, so a null from a refused direction is reported as
    // RZ_STAT_OUT_OF_MEMORY as well.
    return *iterator ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Uint32 FixedStorageSize(const RZ_Text_Abstract_t* text) {
    // Widened before the multiplication: 40000 UCS-2 characters make 80000 bytes, more than the
    // 16-bit count type can hold.
    return static_cast<RZ_Uint32>(text->characterCount) * CharacterSize(text);
}

RZ_Uint32 Ucs2CharacterAt(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index) {
    // Built from single bytes, low byte first, so the storage may start at an odd address: AC 20
    // gives 0x20AC. The index is not checked, and the counting relies on that to look one
    // character past the end.
    const RZ_Uint8* unit = text->storage + 2u * index;
    return static_cast<RZ_Uint32>(unit[0]) | (static_cast<RZ_Uint32>(unit[1]) << 8);
}

// ASCII and Latin-1 share this, as the byte is the character code in both.
RZ_Uint32 ByteCharacterAt(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index) { return text->storage[index]; }

// Hands out the storage itself when nothing in the request or the text asks for a change. The
// caller then must not free the buffer, it lives only as long as the storage, and writing to it
// changes the text.
RZ_Ucs2* Ucs2Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* count, RZ_Bool* mustFree) {
    const bool aligned = (reinterpret_cast<std::uintptr_t>(text->storage) & 1) == 0;
    // The address and the terminator count only if the caller asked for them; a new buffer or
    // white space compression always needs a conversion.
    const bool shortcut = !(flags & RZ_TEXT_BUFFER_NEW) && !(text->flags & RZ_TEXT_COMPRESS_WHITE_SPACE) &&
                          !(flags & RZ_TEXT_BUFFER_COMPRESS) && (!(flags & RZ_TEXT_BUFFER_ALIGNED) || aligned) &&
                          (!(flags & RZ_TEXT_BUFFER_TERMINATED) || (text->flags & RZ_TEXT_TERMINATED));
    // A text without storage goes this way too, since the generic conversion turns it into an
    // empty, terminated buffer instead of null.
    if (!shortcut || !text->storage) return RZ_Text_Abstract_GetUCS2Buffer(text, flags, count, mustFree);
    if (count) *count = text->characterCount;
    if (mustFree) *mustFree = false;
    return reinterpret_cast<RZ_Ucs2*>(text->storage);
}

// ---- Variable width ----

RZ_Status_t VariableCreateIterator(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Text_Iterator_t** iterator) {
    *iterator =
        static_cast<RZ_Text_Iterator_t*>(RZ_Object_New(&RZ_Text_VariableWidthIterator_Class, text, direction));
    return *iterator ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Uint32 VariableStorageSize(const RZ_Text_Abstract_t* text) {
    RZ_Uint32 size = 0;
    // Decodes the whole text on each call, so its cost grows with the length. A terminator is not
    // included.
    RZ_CHECK(VariableSize(text, text->characterCount, &size));
    return size;
}

RZ_Uint32 VariableCharacterAt(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index) {
    RZ_Uint32 offset = 0, character = kNoCharacter;
    // Reads index + 1 characters from the start and keeps the last. The 32-bit counter matters:
    // with 16 bits, `i <= index` would never become false for index 65535.
    for (RZ_Uint32 i = 0; i <= index; ++i) {
        RZ_Uint32 n = 0;
        if (ReadCharacter(text, static_cast<RZ_Int32>(offset), &character, &n) != RZ_STAT_SUCCESS) return kNoCharacter;
        offset += n;
    }
    return character;
}

bool IsContinuation(RZ_Uint8 b) { return (b & 0xC0) == 0x80; }

// Decodes one to three bytes, so characters go up to 0xFFFF; a byte from 0xF0 up, or a
// continuation byte in the lead position, is RZ_STAT_NOT_FOUND.
RZ_Status_t Utf8Read(const RZ_Text_Abstract_t* text, RZ_Int32 offset, RZ_Uint32* character, RZ_Uint32* numBytes) {
    const RZ_Uint8* b = text->storage + offset;
    if (b[0] < 0x80) {
        *character = b[0];
        *numBytes = 1;
        return RZ_STAT_SUCCESS;
    }
    const RZ_Uint8 nibble = b[0] >> 4;
    // Lead bytes 0xC0 to 0xDF carry five bits, the next byte six: C3 A9 gives (3 << 6) | 0x29 =
    // 0xE9.
    if (nibble == 0xC || nibble == 0xD) {
        if (!IsContinuation(b[1])) return RZ_STAT_NOT_FOUND;
        *character = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
        *numBytes = 2;
        return RZ_STAT_SUCCESS;
    }
    if (nibble == 0xE) {
        // b[2] is read only after b[1] proved to be a continuation, so a zero terminator stops the
        // read at a cut-off sequence. E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        if (!IsContinuation(b[1]) || !IsContinuation(b[2])) return RZ_STAT_NOT_FOUND;
        *character = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
        *numBytes = 3;
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_NOT_FOUND;
}

// Copies the two bytes because the storage may start at an odd address, where a direct 16-bit read
// is not allowed on each platform. The unit comes out in the machine's byte order.
RZ_Uint16 UnitAt(const RZ_Uint8* p) {
    RZ_Uint16 unit;
    std::memcpy(&unit, p, sizeof unit);
    return unit;
}

bool IsHighSurrogate(RZ_Uint32 u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(RZ_Uint32 u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A surrogate pair counts as one character of four bytes: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
RZ_Status_t Utf16Read(const RZ_Text_Abstract_t* text, RZ_Int32 offset, RZ_Uint32* character, RZ_Uint32* numBytes) {
    const RZ_Uint8* p = text->storage + offset;
    const RZ_Uint16 u0 = UnitAt(p);
    if (u0 < 0xD800 || u0 > 0xDFFF) {
        *character = u0;
        *numBytes = 2;
        return RZ_STAT_SUCCESS;
    }
    // A pair starts with a high surrogate; a low one on its own is as
    // malformed as a high one without its partner (and walking backwards
    // could not find where such "pairs" start).
    if (!IsHighSurrogate(u0)) return RZ_STAT_NOT_FOUND;
    // Read only behind a high surrogate. If the text ends there, this is the terminator, which is
    // no low surrogate, and the read fails without going further.
    const RZ_Uint16 u1 = UnitAt(p + 2);
    if (!IsLowSurrogate(u1)) return RZ_STAT_NOT_FOUND;
    *character = 0x10000u + ((u0 & 0x3FFu) << 10) + (u1 & 0x3FFu);
    *numBytes = 4;
    return RZ_STAT_SUCCESS;
}

// ---- Iterators ----

RZ_Status_t IteratorConstruct(RZ_Object_t* object, va_list* args) {
    auto* it = reinterpret_cast<RZ_Text_Iterator_t*>(object);
    it->text = reinterpret_cast<RZ_Text_Abstract_t*>(NextWord(args));
    it->direction = static_cast<RZ_Int32>(NextWord(args));
    if (!it->text || (it->direction != 1 && it->direction != -1)) return RZ_STAT_BAD_INPUT_PARAM;
    // For an empty text walked backwards, 0 - 1 becomes 65535. That is not below the count, so
    // RZ_Text_Iterator_HasMore reports the end at once.
    it->index = it->direction == -1 ? static_cast<RZ_Uint16>(it->text->characterCount - 1) : 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t FixedNext(RZ_Text_Iterator_t* it, RZ_Uint32* character) {
    if (RZ_Text_Iterator_HasMore(it) != RZ_STAT_SUCCESS) return RZ_STAT_ITERATE_DONE;
    *character = TextClass(it->text)->getCharacterAt(it->text, it->index);
    // A backward step from index 0 wraps to 65535, and since a count is at most 65535, the one
    // comparison in HasMore ends both directions.
    it->index = static_cast<RZ_Uint16>(it->index + it->direction);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t FixedOffset(const RZ_Text_Iterator_t* it, RZ_Int32* byteOffset) {
    *byteOffset = static_cast<RZ_Int32>(it->index) * CharacterSize(it->text);
    return RZ_STAT_SUCCESS;
}

// Takes the index unchecked; one at or past the count makes the next read report
// RZ_STAT_ITERATE_DONE.
RZ_Status_t FixedSetIndex(RZ_Text_Iterator_t* it, RZ_Text_Length_t index) {
    it->index = index;
    return RZ_STAT_SUCCESS;
}

// One character back from byteOffset. UTF-8 passes over up to three
// continuation bytes to a lead byte; UTF-16 steps over a surrogate pair.
RZ_Status_t StepBack(RZ_Text_VariableWidthIterator_t* it) {
    const RZ_Text_Abstract_t* text = it->super.text;
    const RZ_Uint8* storage = text->storage;
    // The classes are told apart here and not through a slot, so a further variable-width encoding
    // needs its own branch, or it is stepped through as UTF-8.
    if (RZ_Object_IsInstanceOf(text, &RZ_Text_UTF16_Class)) {
        if (it->byteOffset < 2) return RZ_STAT_UNEXPECTED_ERROR;
        it->byteOffset -= 2;
        // With the units D83D DE00 0041, offset 6 goes to 4, and from there to 2, which holds a
        // low surrogate behind a high one, so on to 0.
        if (it->byteOffset >= 2 && IsLowSurrogate(UnitAt(storage + it->byteOffset)) &&
            IsHighSurrogate(UnitAt(storage + it->byteOffset - 2)))
            it->byteOffset -= 2;
        return RZ_STAT_SUCCESS;
    }
    RZ_Int32 p = it->byteOffset - 1;
    int passed = 0;
    // For a one-byte character followed by E2 82 AC, offset 4 passes AC and 82 and stops at the
    // lead byte at 1, which becomes the new offset.
    while (passed < 3 && p >= 0 && IsContinuation(storage[p])) {
        ++passed;
        --p;
    }
    // Either there was nothing before the offset, or the continuation bytes reach back to the
    // start without a lead byte.
    if (p < 0) return RZ_STAT_UNEXPECTED_ERROR;
    // Continuation bytes must belong to a lead byte with both top bits set; an ASCII byte before
    // them means malformed text.
    if (passed > 0 && (storage[p] & 0xC0) != 0xC0) return RZ_STAT_UNEXPECTED_ERROR;
    it->byteOffset -= passed + 1;
    return RZ_STAT_SUCCESS;
}

// Sets up the rule the other functions keep: byteOffset is where the character at index starts. A
// forward iterator needs nothing more, because the zeroed field already is the first offset.
RZ_Status_t VariableIteratorConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = IteratorConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* it = reinterpret_cast<RZ_Text_VariableWidthIterator_t*>(object);
    if (it->super.direction == -1 && it->super.text->characterCount > 0) {
        // The size is the offset just behind the last character, so one step back lands on its
        // start. An empty text has no such character and is left out.
        it->byteOffset = static_cast<RZ_Int32>(RZ_Text_GetStorageSize(it->super.text));
        if (StepBack(it) != RZ_STAT_SUCCESS) return RZ_STAT_UNEXPECTED_ERROR;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t VariableNext(RZ_Text_Iterator_t* iterator, RZ_Uint32* character) {
    auto* it = reinterpret_cast<RZ_Text_VariableWidthIterator_t*>(iterator);
    if (RZ_Text_Iterator_HasMore(iterator) != RZ_STAT_SUCCESS) return RZ_STAT_ITERATE_DONE;
    RZ_Uint32 n = 0;
    const RZ_Status_t status = ReadCharacter(iterator->text, it->byteOffset, character, &n);
    // RZ_STAT_NOT_FOUND from a reader becomes an error, so callers can tell malformed bytes from
    // RZ_STAT_ITERATE_DONE at the regular end.
    if (status != RZ_STAT_SUCCESS) return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
    if (iterator->direction == 1) {
        it->byteOffset += static_cast<RZ_Int32>(n);
    } else if (iterator->index != 0 && StepBack(it) != RZ_STAT_SUCCESS) {
        return RZ_STAT_UNEXPECTED_ERROR;
    }
    // Moved only after the offset was moved, so a failed step leaves the index where it was.
    iterator->index = static_cast<RZ_Uint16>(iterator->index + iterator->direction);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t VariableOffset(const RZ_Text_Iterator_t* iterator, RZ_Int32* byteOffset) {
    *byteOffset = reinterpret_cast<const RZ_Text_VariableWidthIterator_t*>(iterator)->byteOffset;
    return RZ_STAT_SUCCESS;
}

// Characters differ in size, so the index is reached by reading: from 2 to 5 takes three reads
// forward. At most one of the loops moves, since the first ends at the target or with an error.
RZ_Status_t VariableSetIndex(RZ_Text_Iterator_t* iterator, RZ_Text_Length_t target) {
    const RZ_Int32 direction = iterator->direction;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Uint32 character = 0;
    iterator->direction = 1;
    while (status == RZ_STAT_SUCCESS && iterator->index < target) status = VariableNext(iterator, &character);
    iterator->direction = -1;
    while (status == RZ_STAT_SUCCESS && iterator->index > target) status = VariableNext(iterator, &character);
    // The direction was only borrowed for the walk and is put back on failure too.
    iterator->direction = direction;
    // A target beyond the count runs into RZ_STAT_ITERATE_DONE, which is a failure here and not a
    // normal end.
    return status == RZ_STAT_SUCCESS ? status : RZ_Status_Fold(status);
}

// Takes characters from an iterator; the status of the step.
RZ_Status_t Next(RZ_Text_Iterator_t* iterator, RZ_Uint32* character) {
    return RZ_ClassOf<RZ_Text_Iterator_Class_t>(iterator)->getNext(iterator, character);
}

// The range test must come first: cut to 16 bits, 0x10020 would become 0x0020 and pass for a
// space.
bool IsWhite(RZ_Uint32 c) { return c <= 0xFFFF && RZ_Str_Isspace(static_cast<RZ_Ucs2>(c)); }

RZ_Text_Abstract_t* NewOfClass(const RZ_Object_Class_t* cls, void* storage, RZ_Text_Length_t count, RZ_Uint8 flags) {
    auto* text = static_cast<RZ_Text_Abstract_t*>(RZ_Object_New(cls, storage, count, flags));
    // A caller that hands over its storage is rid of it even when creation fails. SetStorage
    // records ownership only on success, so the destruct of the failed object has not freed it
    // already. With RZ_TEXT_COPY the storage stays with the caller.
    if (!text && (flags & RZ_TEXT_TAKE_OWNERSHIP) && !(flags & RZ_TEXT_COPY)) RZ_Mem_Free(storage);
    return text;
}

}  // namespace

// ---- Class records ----

#define RZ_TEXT_DYNAMIC(super, size, construct, destruct) \
    {{{RZ_Class(super), RZ_Object_Core_QuerySecondary}, nullptr}, size, construct, destruct}

// Has no slots, so it serves as the superclass for class tests and as the holder of the destruct,
// not for creating texts.
const RZ_Text_Abstract_Class_t RZ_Text_Abstract_Class = {
    RZ_TEXT_DYNAMIC(&RZ_Object_Dynamic_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, TextDestruct), nullptr,
    nullptr, nullptr, nullptr};

const RZ_Text_FixedWidth_Class_t RZ_Text_FixedWidth_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_Abstract_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     FixedCreateIterator, FixedStorageSize, nullptr, nullptr},
    0};

// The subclasses repeat TextConstruct because only the construct of the most derived class is run.
// This is the one class whose buffer slot can return the storage without converting.
const RZ_Text_FixedWidth_Class_t RZ_Text_UCS2_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_FixedWidth_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     FixedCreateIterator, FixedStorageSize, Ucs2CharacterAt, Ucs2Buffer},
    2};

const RZ_Text_FixedWidth_Class_t RZ_Text_ASCII_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_FixedWidth_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     FixedCreateIterator, FixedStorageSize, ByteCharacterAt, RZ_Text_Abstract_GetUCS2Buffer},
    1};

// Has the same slots and size as the ASCII class; only the identity of the record tells the two
// encodings apart.
const RZ_Text_FixedWidth_Class_t RZ_Text_Latin1_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_FixedWidth_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     FixedCreateIterator, FixedStorageSize, ByteCharacterAt, RZ_Text_Abstract_GetUCS2Buffer},
    1};

// Leaves readCharacter null; the shared slots work through it, so a concrete subclass has to fill
// it.
const RZ_Text_VariableWidth_Class_t RZ_Text_VariableWidth_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_Abstract_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     VariableCreateIterator, VariableStorageSize, VariableCharacterAt, RZ_Text_Abstract_GetUCS2Buffer},
    nullptr};

const RZ_Text_VariableWidth_Class_t RZ_Text_UTF8_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_VariableWidth_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     VariableCreateIterator, VariableStorageSize, VariableCharacterAt, RZ_Text_Abstract_GetUCS2Buffer},
    Utf8Read};

const RZ_Text_VariableWidth_Class_t RZ_Text_UTF16_Class = {
    {RZ_TEXT_DYNAMIC(&RZ_Text_VariableWidth_Class, sizeof(RZ_Text_Abstract_t), TextConstruct, nullptr),
     VariableCreateIterator, VariableStorageSize, VariableCharacterAt, RZ_Text_Abstract_GetUCS2Buffer},
    Utf16Read};

const RZ_Text_Iterator_Class_t RZ_Text_Iterator_Class = {
    RZ_TEXT_DYNAMIC(&RZ_Object_Dynamic_Class, sizeof(RZ_Text_Iterator_t), IteratorConstruct, nullptr), nullptr,
    nullptr, nullptr};

const RZ_Text_Iterator_Class_t RZ_Text_FixedWidthIterator_Class = {
    RZ_TEXT_DYNAMIC(&RZ_Text_Iterator_Class, sizeof(RZ_Text_FixedWidthIterator_t), IteratorConstruct, nullptr),
    FixedNext, FixedOffset, FixedSetIndex};

// Needs a construct of its own to place byteOffset, which the fixed-width iterator computes from
// the index instead.
const RZ_Text_Iterator_Class_t RZ_Text_VariableWidthIterator_Class = {
    RZ_TEXT_DYNAMIC(&RZ_Text_Iterator_Class, sizeof(RZ_Text_VariableWidthIterator_t), VariableIteratorConstruct,
                    nullptr),
    VariableNext, VariableOffset, VariableSetIndex};

#undef RZ_TEXT_DYNAMIC

// ---- Creation ----

RZ_Text_Abstract_t* RZ_Text_New(RZ_Uint32 encoding, void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    switch (encoding) {
        case RZ_TEXT_MIB_ASCII:
            return RZ_Text_ASCII_New(storage, characterCount, flags);
        case RZ_TEXT_MIB_LATIN1:
            return RZ_Text_Latin1_New(storage, characterCount, flags);
        case RZ_TEXT_MIB_UTF8:
            return RZ_Text_UTF8_New(storage, characterCount, flags);
        case RZ_TEXT_MIB_UCS2:
            return RZ_Text_UCS2_New(storage, characterCount, flags);
        case RZ_TEXT_MIB_UTF16:
            return RZ_Text_UTF16_New(storage, characterCount, flags);
        default:
            RZ_CHECK(encoding == 0);
            // Follows the rule of NewOfClass: after a null result the caller has no handed-over
            // storage left to free.
            if (flags & RZ_TEXT_TAKE_OWNERSHIP) RZ_Mem_Free(storage);
            return nullptr;
    }
}

// As with the other encodings, a characterCount of 0 stands for "count up to the terminator", so
// such storage has to have one.
RZ_Text_Abstract_t* RZ_Text_UCS2_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    return NewOfClass(RZ_Class(&RZ_Text_UCS2_Class), storage, characterCount, flags);
}

RZ_Text_Abstract_t* RZ_Text_ASCII_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    return NewOfClass(RZ_Class(&RZ_Text_ASCII_Class), storage, characterCount, flags);
}

RZ_Text_Abstract_t* RZ_Text_Latin1_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    return NewOfClass(RZ_Class(&RZ_Text_Latin1_Class), storage, characterCount, flags);
}

RZ_Text_Abstract_t* RZ_Text_UTF8_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    return NewOfClass(RZ_Class(&RZ_Text_UTF8_Class), storage, characterCount, flags);
}

RZ_Text_Abstract_t* RZ_Text_UTF16_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags) {
    return NewOfClass(RZ_Class(&RZ_Text_UTF16_Class), storage, characterCount, flags);
}

// Builds the text in memory of the caller. On failure, unlike RZ_Text_UCS2_New, it does not free
// the storage, which stays with the caller even with RZ_TEXT_TAKE_OWNERSHIP.
RZ_Status_t RZ_Text_UCS2_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                    RZ_Uint8 flags) {
    return RZ_Object_Initialize(&RZ_Text_UCS2_Class, object, storage, characterCount, flags);
}

RZ_Status_t RZ_Text_ASCII_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                     RZ_Uint8 flags) {
    return RZ_Object_Initialize(&RZ_Text_ASCII_Class, object, storage, characterCount, flags);
}

RZ_Status_t RZ_Text_Latin1_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                      RZ_Uint8 flags) {
    return RZ_Object_Initialize(&RZ_Text_Latin1_Class, object, storage, characterCount, flags);
}

// ---- Operations ----

RZ_Status_t RZ_Text_Abstract_SetStorage(RZ_Text_Abstract_t* text, void* storage, RZ_Text_Length_t characterCount,
                                        RZ_Uint8 flags) {
    CheckText(text);
    // Owned storage is freed before the new one is read, so the text must not be given its own
    // storage again.
    if (text->flags & RZ_TEXT_OWNS_STORAGE) RZ_Mem_Free(text->storage);
    text->flags = 0;
    text->storage = static_cast<RZ_Uint8*>(storage);
    text->characterCount = 0;
    // Without storage the text is empty whatever count was passed. Split uses this to create an
    // object whose fields it fills in itself.
    if (!storage) return RZ_STAT_SUCCESS;
    text->characterCount = characterCount;
    // Needs storage and count in place, as it reads the characters through the slots.
    const RZ_Status_t status = RZ_Text_Abstract_CountCharacters(text);
    if (status != RZ_STAT_SUCCESS) return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
    // Ownership is noted only now, after the counting succeeded. Noted earlier, a failure would
    // free the storage in the destruct and again in NewOfClass.
    if (!(flags & RZ_TEXT_COPY)) {
        text->flags |= flags & kObjectFlagsFromCall;
        return RZ_STAT_SUCCESS;
    }
    const RZ_Uint32 size = RZ_Text_GetStorageSize(text);
    // The size covers just the counted characters, so a terminator is added: four zero bytes,
    // enough for units of one or two bytes.
    auto* copy = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(static_cast<std::size_t>(size) + 4));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Memcpy(copy, text->storage, size);
    RZ_Mem_Memset(copy + size, 0, 4);
    // From here on the text reads its own copy; the caller's storage is neither freed nor needed
    // any more.
    text->storage = copy;
    text->flags |= RZ_TEXT_OWNS_STORAGE | RZ_TEXT_TERMINATED;
    return RZ_STAT_SUCCESS;
}

// Works in two ways: a given count is verified and the character behind it is tested for a
// terminator, while a count of 0 is replaced by the number of characters before the terminator. In
// the first case the storage must be readable one character past the count.
RZ_Status_t RZ_Text_Abstract_CountCharacters(RZ_Text_Abstract_t* text) {
    CheckText(text);
    if (text->characterCount != 0) {
        if (IsVariableWidth(text)) {
            // Every counted character must decode; then one more read.
            RZ_Uint32 size = 0;
            if (!VariableSize(text, text->characterCount, &size)) {
                text->characterCount = 0;
                return RZ_STAT_UNEXPECTED_ERROR;
            }
            RZ_Uint32 character = kNoCharacter, n = 0;
            if (ReadCharacter(text, static_cast<RZ_Int32>(size), &character, &n) == RZ_STAT_SUCCESS && character == 0)
                text->flags |= RZ_TEXT_TERMINATED;
        } else if (RZ_Text_GetCharacterAt(text, text->characterCount) == 0) {
            // For fixed width there is nothing to decode, so only the character behind the last
            // one is looked at.
            text->flags |= RZ_TEXT_TERMINATED;
        }
        return RZ_STAT_SUCCESS;
    }
    // A provisional count, the largest possible, so that HasMore lets the iterator run on to the
    // terminator.
    text->characterCount = 0xFFFF;
    RZ_Text_Iterator_t* iterator = nullptr;
    RZ_Status_t status = RZ_Text_CreateIterator(text, 1, &iterator);
    // Any value but 0 serves to enter the loop.
    RZ_Uint32 character = 1;
    while (status == RZ_STAT_SUCCESS && character != 0) status = Next(iterator, &character);
    if (status == RZ_STAT_SUCCESS) {
        // The iterator has already stepped past the terminator: three characters and a zero leave
        // index 4, hence 3. As the search reads at most 65535 characters, the largest count found
        // is 65534.
        text->characterCount = static_cast<RZ_Text_Length_t>(iterator->index - 1);
        text->flags |= RZ_TEXT_TERMINATED;
    } else {
        // Reached by malformed bytes or when no terminator turned up in range; the provisional
        // count must not stay behind.
        text->characterCount = 0;
        status = status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
    }
    RZ_Object_Delete(iterator);
    return status;
}

namespace {

// The generic conversion into a buffer of characterCount + 1 characters;
// false when the characters cannot be read.
bool ConvertInto(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Ucs2* buffer, RZ_Text_Length_t* characterCount);

}  // namespace

RZ_Ucs2* RZ_Text_Abstract_GetUCS2Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* characterCount,
                                        RZ_Bool* mustFree) {
    CheckText(text);
    // Each character fills at most one unit and compression only shortens, so count + 1 has room
    // for the closing zero. The count is widened first, as 65535 + 1 does not fit its type.
    auto* buffer = static_cast<RZ_Ucs2*>(
        RZ_Mem_Malloc((static_cast<std::size_t>(text->characterCount) + 1) * sizeof(RZ_Ucs2)));
    if (!buffer) return nullptr;
    if (!ConvertInto(text, flags, buffer, characterCount)) {
        RZ_Mem_Free(buffer);
        return nullptr;
    }
    // Written only on success, so a caller that tests mustFree after a null result has to set it
    // beforehand.
    if (mustFree) *mustFree = true;
    return buffer;
}

RZ_Ucs2* RZ_Text_GetUCS2BufferIn(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Ucs2* room, RZ_Uint32 roomLength,
                                 RZ_Text_Length_t* characterCount, RZ_Bool* mustFree) {
    CheckText(text);
    // Keeps Ucs2Buffer from answering with the storage itself: the result is the caller's to
    // change, in the room or on the heap.
    flags |= RZ_TEXT_BUFFER_NEW;
    const auto slot = TextClass(text)->getUCS2Buffer;
    // The library's own slots answer a new buffer through the generic
    // conversion: it is written into the room when that holds it.
    const bool generic = slot == RZ_Text_Abstract_GetUCS2Buffer || slot == Ucs2Buffer;
    // A class with its own buffer slot is not bypassed, even if the room would do. The extra 1 is
    // the closing zero: nine characters need a room of ten.
    if (!room || !generic || static_cast<RZ_Uint32>(text->characterCount) + 1 > roomLength)
        return slot(text, flags, characterCount, mustFree);
    if (!ConvertInto(text, flags, room, characterCount)) return nullptr;
    if (mustFree) *mustFree = false;
    return room;
}

namespace {

bool ConvertInto(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Ucs2* buffer, RZ_Text_Length_t* characterCount) {
    // A fixed-width text with its own character access is read in place; any
    // other text through its iterator.
    const RZ_Text_Abstract_Class_t* cls = TextClass(text);
    // Comparing the iterator slot makes sure that the class did not replace the way its characters
    // are walked; only then may the index access stand in for the iterator.
    const bool direct = cls->createIterator == FixedCreateIterator && cls->getCharacterAt;
    RZ_Text_Iterator_t* iterator = nullptr;
    if (!direct && RZ_Text_CreateIterator(text, 1, &iterator) != RZ_STAT_SUCCESS) return false;
    RZ_Text_Length_t index = 0;
    // Gives both ways of reading the same statuses, so the loop below does not depend on which one
    // is used.
    const auto next = [&](RZ_Uint32* c) {
        if (!direct) return Next(iterator, c);
        if (index >= text->characterCount) return RZ_STAT_ITERATE_DONE;
        *c = cls->getCharacterAt(text, index++);
        return RZ_STAT_SUCCESS;
    };
    // Compression can be a lasting property of the text or a wish of this one call.
    const bool compress = (text->flags & RZ_TEXT_COMPRESS_WHITE_SPACE) || (flags & RZ_TEXT_BUFFER_COMPRESS);
    RZ_Uint32 written = 0;
    RZ_Uint32 character = 0;
    bool failed = false;
    while (next(&character) == RZ_STAT_SUCCESS) {
        if (compress && IsWhite(character)) {
            buffer[written++] = ' ';
            RZ_Status_t status;
            // Skips the rest of the run. The loop ends with the first other character in hand,
            // which is written below; "a", three blanks and "b" become "a b".
            while ((status = next(&character)) == RZ_STAT_SUCCESS && IsWhite(character)) {
            }
            // The text ended within the run, so its single space is already the last character.
            if (status == RZ_STAT_ITERATE_DONE) break;
            if (status != RZ_STAT_SUCCESS) {
                failed = true;
                break;
            }
        }
        buffer[written++] = static_cast<RZ_Ucs2>(character);
    }
    // Null when the characters were read directly; RZ_Object_Delete answers that with a status,
    // which is not needed here.
    RZ_Object_Delete(iterator);
    if (failed) return false;
    buffer[written] = 0;
    if (characterCount) *characterCount = static_cast<RZ_Text_Length_t>(written);
    return true;
}

}  // namespace

// Creates an object of the same class with the count already known. A deep copy owns its bytes; a
// shallow one shares the storage without owning it and must not outlive it.
RZ_Text_Abstract_t* RZ_Text_Abstract_Copy(RZ_Text_Abstract_t* text, RZ_Bool deep) {
    CheckText(text);
    return static_cast<RZ_Text_Abstract_t*>(
        RZ_Object_New(text->core.objClass, text->storage, text->characterCount, deep ? RZ_TEXT_COPY : 0));
}

// Cuts one storage in two without copying: the result holds the first index characters and text
// keeps the rest. The result has to outlive text if the storage was owned.
RZ_Text_Abstract_t* RZ_Text_Abstract_Split(RZ_Text_Abstract_t* text, RZ_Text_Length_t index) {
    CheckText(text);
    RZ_ASSERT(index < text->characterCount);
    auto* first = static_cast<RZ_Text_Abstract_t*>(RZ_Object_New(text->core.objClass, nullptr, 0, 0));
    if (!first) return nullptr;
    first->storage = text->storage;
    first->characterCount = index;
    // Ownership moves to the part that holds the start of the allocation, the only address that
    // can be freed. The terminator flag is not passed on, as the rest of the text follows this
    // part.
    first->flags = text->flags & RZ_TEXT_OWNS_STORAGE;
    // Asks for the size of first, so its storage and count must be set by now. If its one
    // character takes two bytes in UTF-8, text moves on by 2.
    text->storage += RZ_Text_GetStorageSize(first);
    text->characterCount = static_cast<RZ_Text_Length_t>(text->characterCount - index);
    text->flags &= static_cast<RZ_Uint8>(~RZ_TEXT_OWNS_STORAGE);
    return first;
}

// Texts of different length are ordered by count alone, without reading them, so "b" comes before
// "aa".
RZ_Int32 RZ_Text_Abstract_Compare(RZ_Text_Abstract_t* a, RZ_Text_Abstract_t* b) {
    CheckText(a);
    CheckText(b);
    if (a->characterCount != b->characterCount)
        return static_cast<RZ_Int32>(a->characterCount) - static_cast<RZ_Int32>(b->characterCount);
    // Characters are compared, not bytes, so texts in different encodings can be equal: E9 in
    // Latin-1 and C3 A9 in UTF-8 are both 0xE9.
    return RZ_Text_Abstract_CompareN(a, b, a->characterCount);
}

RZ_Int32 RZ_Text_Abstract_CompareN(RZ_Text_Abstract_t* a, RZ_Text_Abstract_t* b, RZ_Text_Length_t n) {
    CheckText(a);
    CheckText(b);
    if (a->characterCount < n || b->characterCount < n)
        return static_cast<RZ_Int32>(a->characterCount) - static_cast<RZ_Int32>(b->characterCount);
    RZ_Text_Iterator_t *ia = nullptr, *ib = nullptr;
    RZ_Int32 result = 0;
    // If the first creation fails the second is not tried and ib stays null; the deletes at the
    // end cope with that.
    if (RZ_Text_CreateIterator(a, 1, &ia) != RZ_STAT_SUCCESS || RZ_Text_CreateIterator(b, 1, &ib) != RZ_STAT_SUCCESS) {
        result = -1;
    } else {
        for (;;) {
            RZ_Uint32 ca = 0, cb = 0;
            if (Next(ia, &ca) != RZ_STAT_SUCCESS || Next(ib, &cb) != RZ_STAT_SUCCESS) break;
            if (ca != cb) {
                // The unsigned difference wraps and the cast restores the sign: 0x41 - 0x42
                // becomes -1. Characters are small enough for the difference to fit.
                result = static_cast<RZ_Int32>(ca - cb);
                break;
            }
        }
    }
    RZ_Object_Delete(ia);
    RZ_Object_Delete(ib);
    return result;
}

// ---- Slot calls ----

RZ_Status_t RZ_Text_CreateIterator(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Text_Iterator_t** iterator) {
    CheckText(text);
    RZ_ASSERT(iterator);
    *iterator = nullptr;
    // The output was cleared first, so a caller can delete the iterator whether or not the slot
    // succeeds.
    return TextClass(text)->createIterator(text, direction, iterator);
}

RZ_Uint32 RZ_Text_GetStorageSize(const RZ_Text_Abstract_t* text) {
    CheckText(text);
    return TextClass(text)->getStorageSize(text);
}

// The index is not compared with the count. Past the end, a fixed-width text returns what lies in
// the storage, a variable-width one what it decodes there or kNoCharacter.
RZ_Uint32 RZ_Text_GetCharacterAt(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index) {
    CheckText(text);
    return TextClass(text)->getCharacterAt(text, index);
}

RZ_Ucs2* RZ_Text_GetUCS2Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* characterCount,
                               RZ_Bool* mustFree) {
    CheckText(text);
    return TextClass(text)->getUCS2Buffer(text, flags, characterCount, mustFree);
}

// Holds for both directions, because a backward walk leaves the range by wrapping to 65535.
RZ_Status_t RZ_Text_Iterator_HasMore(const RZ_Text_Iterator_t* iterator) {
    return iterator->index < iterator->text->characterCount ? RZ_STAT_SUCCESS : RZ_STAT_ITERATE_DONE;
}

RZ_Status_t RZ_Text_Iterator_GetNext(RZ_Text_Iterator_t* iterator, RZ_Uint32* character) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(iterator, &RZ_Text_Iterator_Class) && character);
    return Next(iterator, character);
}

// Gives the offset of the character that the next GetNext will read, not of the one it returned
// last.
RZ_Status_t RZ_Text_Iterator_GetOffset(const RZ_Text_Iterator_t* iterator, RZ_Int32* byteOffset) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(iterator, &RZ_Text_Iterator_Class) && byteOffset);
    return RZ_ClassOf<RZ_Text_Iterator_Class_t>(iterator)->getOffset(iterator, byteOffset);
}

// Cheap for fixed width, where the index is just stored; a variable-width text is read character
// by character and can fail on the way.
RZ_Status_t RZ_Text_Iterator_SetIndex(RZ_Text_Iterator_t* iterator, RZ_Text_Length_t index) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(iterator, &RZ_Text_Iterator_Class));
    return RZ_ClassOf<RZ_Text_Iterator_Class_t>(iterator)->setIndex(iterator, index);
}
