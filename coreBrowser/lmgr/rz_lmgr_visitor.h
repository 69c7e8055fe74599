// The box visitor, which walks a box tree in document order (pre-order)
// and can skip the children of the box it returned last; and the access
// key, a keypad shortcut of an active box (the `-wap-accesskey` property),
// whose entries the view thins out against the boxes before it on the page.
#pragma once

#include "rz_adt_vector.h"
#include "rz_lmgr_box.h"

struct RZ_LMgr_BoxVisitor_t {
    RZ_Object_Core_t core;
    RZ_LMgr_Box_t* rootBox;     // not owned
    RZ_LMgr_Box_t* currentBox;  // null before the first step and after the end
    RZ_Uint16 depth;            // levels of currentBox below rootBox
};
extern const RZ_Object_DynamicClass_t RZ_LMgr_BoxVisitor_Class;

RZ_LMgr_BoxVisitor_t* RZ_LMgr_BoxVisitor_New(RZ_LMgr_Box_t* rootBox);
RZ_Status_t RZ_LMgr_BoxVisitor_Initialize(RZ_LMgr_BoxVisitor_t* visitor, RZ_LMgr_Box_t* rootBox);
// The next box, null at the end. With `skipChildren` true the children of
// the box returned last are passed over (the flag is then cleared).
RZ_LMgr_Box_t* RZ_LMgr_BoxVisitor_NextBox(RZ_LMgr_BoxVisitor_t* visitor, RZ_Bool* skipChildren);

// ---- Access keys ----

// Key entry: bits 0 to 5 the character, bit 7 the next entry is of the
// same group; bits 4 to 7 all set mark a control key.
constexpr RZ_Uint32 RZ_LMGR_ACCESSKEY_CHARACTER = 0x3F;
constexpr RZ_Uint32 RZ_LMGR_ACCESSKEY_GROUPED = 0x80;
constexpr RZ_Uint32 RZ_LMGR_ACCESSKEY_CONTROL = 0xF0;

struct RZ_LMgr_AccessKey_t {
    RZ_Object_Core_t core;
    RZ_ADT_ResizableVector_t* valueList;  // 32-bit entries; owned; made on the first key
    RZ_Text_Abstract_t* label;            // owned; may be null
};
struct RZ_LMgr_AccessKey_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Bool (*isValidKey)(RZ_LMgr_AccessKey_t* key, RZ_Ucs2 character);  // may be used as a key
    RZ_Bool (*isActiveKey)(RZ_LMgr_AccessKey_t* key, RZ_Uint8 key6);     // a stored key may fire now
};
extern const RZ_LMgr_AccessKey_Class_t RZ_LMgr_AccessKey_Class;
RZ_Status_t RZ_LMgr_AccessKey_Construct(RZ_Object_t* object, va_list* args);
void RZ_LMgr_AccessKey_Destruct(RZ_Object_t* object);

inline RZ_Bool RZ_LMgr_AccessKey_IsValidKey(RZ_LMgr_AccessKey_t* key, RZ_Ucs2 character) {
    return RZ_ClassOf<RZ_LMgr_AccessKey_Class_t>(key)->isValidKey(key, character);
}
inline RZ_Bool RZ_LMgr_AccessKey_IsActiveKey(RZ_LMgr_AccessKey_t* key, RZ_Uint8 key6) {
    return RZ_ClassOf<RZ_LMgr_AccessKey_Class_t>(key)->isActiveKey(key, key6);
}

// 10 when the characters cannot be had; else AddString without grouping.
RZ_Status_t RZ_LMgr_AccessKey_AddText(RZ_LMgr_AccessKey_t* key, RZ_Text_Abstract_t* text);
// 16 for no string; one character after trimming, else 15.
RZ_Status_t RZ_LMgr_AccessKey_AddString(RZ_LMgr_AccessKey_t* key, const RZ_Ucs2* string, RZ_Bool groupWithPrevious);
// 15 when the key test refuses the character.
RZ_Status_t RZ_LMgr_AccessKey_AddKey(RZ_LMgr_AccessKey_t* key, RZ_Ucs2 character, RZ_Bool groupWithPrevious);
RZ_Bool RZ_LMgr_AccessKey_Matches(RZ_LMgr_AccessKey_t* key, RZ_Uint32 keyValue, RZ_Bool isControlKey);
// Against the active boxes listed so far (a vector of box pointers): drops
// the entries they take; true when a group is left.
RZ_Bool RZ_LMgr_AccessKey_ResolveConflicts(RZ_LMgr_AccessKey_t* key, const RZ_ADT_DynamicVector_t* activeBoxes);
RZ_Uint16 RZ_LMgr_AccessKey_GetEntryCount(const RZ_LMgr_AccessKey_t* key);
RZ_Uint32 RZ_LMgr_AccessKey_GetEntry(const RZ_LMgr_AccessKey_t* key, RZ_Uint16 index);
