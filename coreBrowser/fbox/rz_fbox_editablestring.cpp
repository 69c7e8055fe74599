// The editable string: a resizable vector of UCS-2 characters whose last
// element is always the terminating 0, so that its elements are a
// NUL-terminated string at every moment.
#include "rz_fbox_input.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Goes straight to the resizable vector's own operation. It serves both as the slot in the class
// record and as a direct call when a whole string is set.
RZ_Status_t ResizeCapacity(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t capacity) {
    return RZ_ADT_ResizableVector_Class.resizeCapacity(vector, capacity);
}

// Counts the terminator too, so it is one more than the number of characters: "abc" has 4
// elements.
RZ_Uint16 Elements(RZ_FBox_EditableString_t* string) { return RZ_ADT_Vector_GetSize(string); }

}  // namespace

// Storage, growth and element access are inherited from the vector classes. The constructor is the
// string's own, because it must add the terminator.
const RZ_ADT_DynamicVector_Class_t RZ_FBox_EditableString_Class = {
    {{{{RZ_Class(&RZ_ADT_ResizableVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_EditableString_t),
      RZ_FBox_EditableString_Construct,
      nullptr},
     RZ_ADT_DynamicVector_GetElementSize,
     RZ_ADT_DynamicVector_GetSize,
     RZ_ADT_ResizableVector_AddressAt},
    ResizeCapacity,
    RZ_ADT_DynamicVector_MoveElements,
    RZ_ADT_DynamicVector_RemoveAll};

RZ_FBox_EditableString_t* RZ_FBox_EditableString_New(RZ_Uint16 elementSize, RZ_Uint16 initialCapacity,
                                                     RZ_Uint16 increment) {
    // The element size must be that of RZ_Ucs2, since the elements are inserted from and read back
    // as such characters.
    return static_cast<RZ_FBox_EditableString_t*>(
        RZ_Object_New(&RZ_FBox_EditableString_Class, elementSize, initialCapacity, increment));
}

RZ_Status_t RZ_FBox_EditableString_Construct(RZ_Object_t* object, va_list* args) {
    // The vector must be constructed first, as it takes the size, capacity and increment from the
    // arguments and makes the insertion below possible.
    const RZ_Status_t status = RZ_ADT_ResizableVector_Class.vector.dynamic.construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Ucs2 terminator = 0;
    // A new string thus has one element and length 0. If even the terminator finds no room,
    // construction fails.
    return RZ_ADT_DynamicVector_InsertAt(object, &terminator, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                    : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Uint16 RZ_FBox_EditableString_GetLength(RZ_FBox_EditableString_t* string) {
    const RZ_Uint16 n = Elements(string);
    // The test for 0 keeps a vector without elements from giving 65535 as its length.
    return n ? static_cast<RZ_Uint16>(n - 1) : 0;
}

RZ_Ucs2* RZ_FBox_EditableString_GetBuffer(RZ_FBox_EditableString_t* string, RZ_Uint16 start, RZ_Uint16* length) {
    const RZ_Uint16 n = RZ_FBox_EditableString_GetLength(string);
    // A start past the end is moved onto the terminator. For "hello", start 2 gives "llo" and
    // length 3, while start 9 becomes 5 and gives an empty string of length 0.
    if (start > n) start = n;
    if (length) *length = static_cast<RZ_Uint16>(n - start);
    // This points into the vector's own storage, so ask for it again after a change to the string.
    return static_cast<RZ_Ucs2*>(RZ_ADT_Vector_ElementAt(string, start));
}

RZ_Text_Abstract_t* RZ_FBox_EditableString_GetText(RZ_FBox_EditableString_t* string, RZ_Uint16 start) {
    RZ_Uint16 length = 0;
    RZ_Ucs2* characters = RZ_FBox_EditableString_GetBuffer(string, start, &length);
    if (!characters) return nullptr;
    // The ownership flag is not passed, because the characters belong to the vector and must not
    // be freed with the text.
    return RZ_Text_UCS2_New(characters, length, 0);
}

RZ_Status_t RZ_FBox_EditableString_SetString(RZ_FBox_EditableString_t* string, const RZ_Ucs2* characters,
                                             RZ_Uint16 count) {
    // The old contents go first, whatever happens later. The source must therefore not be this
    // string's own buffer.
    RZ_ADT_DynamicVector_Clear(string);
    const RZ_Ucs2 terminator = 0;
    // No characters means an empty string whatever the count says. A count of 0xFFFF asks for the
    // length to be measured up to the source's terminating 0.
    if (!characters) count = 0;
    else if (count == 0xFFFF) count = RZ_Str_Strlen(characters);
    // Room for all of them at once; the characters then go in one by one,
    // the terminator last whatever follows them in the source.
    const RZ_Uint32 needed = static_cast<RZ_Uint32>(count) + 1;
    if (needed > 0xFFFF) return RZ_STAT_OUT_OF_MEMORY;
    // The capacity is only ever raised here: setting a shorter string keeps the room already
    // there.
    if (string->super.super.capacity < needed &&
        ResizeCapacity(&string->super.super, static_cast<RZ_Uint16>(needed)) != RZ_STAT_SUCCESS) {
        // The old capacity is still in place after a refused resize, so the terminator goes back
        // in to leave an empty string.
        RZ_ADT_DynamicVector_InsertAt(string, &terminator, RZ_ADT_VECTOR_LAST);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    for (RZ_Uint16 i = 0; i < count; ++i)
        if (!RZ_ADT_DynamicVector_InsertAt(string, &characters[i], RZ_ADT_VECTOR_LAST)) {
            // Drops the characters copied so far, so that a failure leaves an empty string and not
            // the first part of the new one.
            RZ_ADT_DynamicVector_Clear(string);
            RZ_ADT_DynamicVector_InsertAt(string, &terminator, RZ_ADT_VECTOR_LAST);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    return RZ_ADT_DynamicVector_InsertAt(string, &terminator, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                    : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_FBox_EditableString_SetText(RZ_FBox_EditableString_t* string, RZ_Text_Abstract_t* text) {
    if (!text) return RZ_FBox_EditableString_SetString(string, nullptr, 0);
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = 0;
    RZ_Ucs2* characters = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED, &count, &mustFree);
    // No buffer is a failure only when the text has characters; an empty text may have none. The
    // string is still unchanged at this point.
    if (!characters && text->characterCount != 0) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_FBox_EditableString_SetString(string, characters, characters ? count : 0);
    // The characters have been copied into the vector by now, so a buffer made for this call can
    // go, whether or not the copy succeeded.
    if (characters && mustFree) RZ_Mem_Free(characters);
    return status;
}

// Indices past the characters would move or overwrite the terminator: an
// insertion there appends, a replacement or deletion is refused.
RZ_Status_t RZ_FBox_EditableString_InsertChar(RZ_FBox_EditableString_t* string, RZ_Ucs2 character,
                                              RZ_Uint16 index) {
    const RZ_Uint16 length = RZ_FBox_EditableString_GetLength(string);
    // The index of the terminator is the last one allowed, which puts the character just before
    // it. Inserting "c" into "ab" at 7 uses index 2 and gives "abc".
    if (index > length) index = length;
    return RZ_ADT_DynamicVector_InsertAt(string, &character, index) ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_FBox_EditableString_ReplaceChar(RZ_FBox_EditableString_t* string, RZ_Ucs2 character,
                                               RZ_Uint16 index) {
    // In "ab" the indices 0 and 1 can be replaced; 2 is the terminator. An empty string refuses
    // every index.
    if (index >= RZ_FBox_EditableString_GetLength(string)) return RZ_STAT_BAD_INPUT_PARAM;
    return RZ_ADT_DynamicVector_ReplaceAt(string, &character, index) ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_FBox_EditableString_DeleteChar(RZ_FBox_EditableString_t* string, RZ_Uint16 index) {
    if (index >= RZ_FBox_EditableString_GetLength(string)) return RZ_STAT_BAD_INPUT_PARAM;
    // The elements behind the removed one close up, the terminator with them, so the shorter
    // string is still terminated.
    return RZ_ADT_DynamicVector_RemoveAt(string, index);
}
