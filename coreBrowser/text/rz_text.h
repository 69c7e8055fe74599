// Text objects: a storage of encoded bytes in one of five encodings (chosen
// by IANA MIB number: 3 US-ASCII, 4 ISO-8859-1, 106 UTF-8, 1000 UCS-2, 1015
// UTF-16), its character count and ownership flags, with character access,
// iterators in both directions, conversion to a UCS-2 buffer, copying,
// splitting and comparison.
//
// A storage given with a character count is read one character past that
// count (a zero there marks the text as terminated); a count of 0 means:
// count up to the first zero character. Variable-width storage is checked
// when the text is made: malformed UTF-8 or UTF-16 fails the creation.
#pragma once

#include "rz_object.h"

using RZ_Text_Length_t = RZ_Uint16;

// Encodings (IANA MIB numbers).
constexpr RZ_Uint32 RZ_TEXT_MIB_ASCII = 3;
constexpr RZ_Uint32 RZ_TEXT_MIB_LATIN1 = 4;
constexpr RZ_Uint32 RZ_TEXT_MIB_UTF8 = 106;
constexpr RZ_Uint32 RZ_TEXT_MIB_UCS2 = 1000;
constexpr RZ_Uint32 RZ_TEXT_MIB_UTF16 = 1015;

// Object flags.
constexpr RZ_Uint8 RZ_TEXT_OWNS_STORAGE = 0x01;
constexpr RZ_Uint8 RZ_TEXT_COMPRESS_WHITE_SPACE = 0x08;
constexpr RZ_Uint8 RZ_TEXT_TERMINATED = 0x10;
// Flags of creation and RZ_Text_Abstract_SetStorage.
constexpr RZ_Uint8 RZ_TEXT_TAKE_OWNERSHIP = 0x01;
constexpr RZ_Uint8 RZ_TEXT_COPY = 0x04;
// Flags of getUCS2Buffer.
constexpr RZ_Uint8 RZ_TEXT_BUFFER_ALIGNED = 0x02;
constexpr RZ_Uint8 RZ_TEXT_BUFFER_NEW = 0x04;
constexpr RZ_Uint8 RZ_TEXT_BUFFER_COMPRESS = 0x08;
constexpr RZ_Uint8 RZ_TEXT_BUFFER_TERMINATED = 0x10;

struct RZ_Text_Abstract_t {
    RZ_Object_Core_t core;
    RZ_Uint8* storage;  // null for an empty text
    RZ_Text_Length_t characterCount;
    RZ_Uint8 flags;
};

struct RZ_Text_Iterator_t {
    RZ_Object_Core_t core;
    RZ_Text_Abstract_t* text;  // not owned
    RZ_Int32 direction;        // 1 forward, -1 backward
    RZ_Uint16 index;           // of the next character
};

struct RZ_Text_FixedWidthIterator_t {
    RZ_Text_Iterator_t super;
};

struct RZ_Text_VariableWidthIterator_t {
    RZ_Text_Iterator_t super;
    RZ_Int32 byteOffset;  // of the character at index
};

// ---- Class records ----

struct RZ_Text_Abstract_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*createIterator)(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Text_Iterator_t** iterator);
    RZ_Uint32 (*getStorageSize)(const RZ_Text_Abstract_t* text);
    RZ_Uint32 (*getCharacterAt)(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index);
    RZ_Ucs2* (*getUCS2Buffer)(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* characterCount,
                              RZ_Bool* mustFree);
};

struct RZ_Text_FixedWidth_Class_t {
    RZ_Text_Abstract_Class_t abstract;
    RZ_Uint8 characterSize;  // bytes per character
};

struct RZ_Text_VariableWidth_Class_t {
    RZ_Text_Abstract_Class_t abstract;
    RZ_Status_t (*readCharacter)(const RZ_Text_Abstract_t* text, RZ_Int32 byteOffset, RZ_Uint32* character,
                                 RZ_Uint32* numBytes);
};

struct RZ_Text_Iterator_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*getNext)(RZ_Text_Iterator_t* iterator, RZ_Uint32* character);
    RZ_Status_t (*getOffset)(const RZ_Text_Iterator_t* iterator, RZ_Int32* byteOffset);
    RZ_Status_t (*setIndex)(RZ_Text_Iterator_t* iterator, RZ_Text_Length_t index);
};

extern const RZ_Text_Abstract_Class_t RZ_Text_Abstract_Class;
extern const RZ_Text_FixedWidth_Class_t RZ_Text_FixedWidth_Class;
extern const RZ_Text_FixedWidth_Class_t RZ_Text_UCS2_Class;
extern const RZ_Text_FixedWidth_Class_t RZ_Text_ASCII_Class;
extern const RZ_Text_FixedWidth_Class_t RZ_Text_Latin1_Class;
extern const RZ_Text_VariableWidth_Class_t RZ_Text_VariableWidth_Class;
extern const RZ_Text_VariableWidth_Class_t RZ_Text_UTF8_Class;
extern const RZ_Text_VariableWidth_Class_t RZ_Text_UTF16_Class;
extern const RZ_Text_Iterator_Class_t RZ_Text_Iterator_Class;
extern const RZ_Text_Iterator_Class_t RZ_Text_FixedWidthIterator_Class;
extern const RZ_Text_Iterator_Class_t RZ_Text_VariableWidthIterator_Class;

// ---- Creation ----

// Null when the encoding is unknown or creation fails; a storage handed over
// with RZ_TEXT_TAKE_OWNERSHIP is then freed.
RZ_Text_Abstract_t* RZ_Text_New(RZ_Uint32 encoding, void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Text_Abstract_t* RZ_Text_UCS2_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Text_Abstract_t* RZ_Text_ASCII_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Text_Abstract_t* RZ_Text_Latin1_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Text_Abstract_t* RZ_Text_UTF8_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Text_Abstract_t* RZ_Text_UTF16_New(void* storage, RZ_Text_Length_t characterCount, RZ_Uint8 flags);
RZ_Status_t RZ_Text_UCS2_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                    RZ_Uint8 flags);
RZ_Status_t RZ_Text_ASCII_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                     RZ_Uint8 flags);
RZ_Status_t RZ_Text_Latin1_Initialize(RZ_Text_Abstract_t* object, void* storage, RZ_Text_Length_t characterCount,
                                      RZ_Uint8 flags);

// ---- Operations ----

RZ_Status_t RZ_Text_Abstract_SetStorage(RZ_Text_Abstract_t* text, void* storage, RZ_Text_Length_t characterCount,
                                        RZ_Uint8 flags);
RZ_Status_t RZ_Text_Abstract_CountCharacters(RZ_Text_Abstract_t* text);
// The generic conversion: a new zero-terminated buffer of the characters
// (their low 16 bits); null when out of memory.
RZ_Ucs2* RZ_Text_Abstract_GetUCS2Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* characterCount,
                                        RZ_Bool* mustFree);
RZ_Text_Abstract_t* RZ_Text_Abstract_Copy(RZ_Text_Abstract_t* text, RZ_Bool deep);
// Cuts the first `index` characters off into a new object, which takes the
// storage's ownership; the text keeps the rest.
RZ_Text_Abstract_t* RZ_Text_Abstract_Split(RZ_Text_Abstract_t* text, RZ_Text_Length_t index);
RZ_Int32 RZ_Text_Abstract_Compare(RZ_Text_Abstract_t* a, RZ_Text_Abstract_t* b);
RZ_Int32 RZ_Text_Abstract_CompareN(RZ_Text_Abstract_t* a, RZ_Text_Abstract_t* b, RZ_Text_Length_t n);

// Slot calls.
RZ_Status_t RZ_Text_CreateIterator(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Text_Iterator_t** iterator);
RZ_Uint32 RZ_Text_GetStorageSize(const RZ_Text_Abstract_t* text);
// 0xFFFFFFFF when the character cannot be decoded.
RZ_Uint32 RZ_Text_GetCharacterAt(const RZ_Text_Abstract_t* text, RZ_Text_Length_t index);
RZ_Ucs2* RZ_Text_GetUCS2Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Text_Length_t* characterCount,
                               RZ_Bool* mustFree);
// The characters RZ_Text_GetUCS2Buffer answers with RZ_TEXT_BUFFER_NEW
// added to the flags, written into `room` (roomLength characters) when they
// fit with their terminator and the class's own conversion makes them;
// otherwise that call's new buffer. `*mustFree` is false for the room.
RZ_Ucs2* RZ_Text_GetUCS2BufferIn(RZ_Text_Abstract_t* text, RZ_Uint8 flags, RZ_Ucs2* room, RZ_Uint32 roomLength,
                                 RZ_Text_Length_t* characterCount, RZ_Bool* mustFree);

// ---- Iterators ----

// 1 while characters remain, else RZ_STAT_ITERATE_DONE.
RZ_Status_t RZ_Text_Iterator_HasMore(const RZ_Text_Iterator_t* iterator);
RZ_Status_t RZ_Text_Iterator_GetNext(RZ_Text_Iterator_t* iterator, RZ_Uint32* character);
RZ_Status_t RZ_Text_Iterator_GetOffset(const RZ_Text_Iterator_t* iterator, RZ_Int32* byteOffset);
RZ_Status_t RZ_Text_Iterator_SetIndex(RZ_Text_Iterator_t* iterator, RZ_Text_Length_t index);
