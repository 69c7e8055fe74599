// The box visitor and the access key.
#include "rz_lmgr_visitor.h"

#include "rz_lmgr_container.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Takes the root box as the single variadic argument, read back as an RZ_Word, so that type has to
// be as wide as a pointer. A null currentBox means the walk has not begun. A null root fails
// construction, since NextBox has no other place to start.
RZ_Status_t VisitorConstruct(RZ_Object_t* object, va_list* args) {
    auto* v = reinterpret_cast<RZ_LMgr_BoxVisitor_t*>(object);
    v->rootBox = reinterpret_cast<RZ_LMgr_Box_t*>(va_arg(*args, RZ_Word));
    v->currentBox = nullptr;
    v->depth = 0;
    return v->rootBox ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}

RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box) {
    return RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class) ? reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box)
                                                                    : nullptr;
}

constexpr RZ_Uint16 kKeyIncrement = 1;

// Compares with the whole mask, so an entry counts as a control key only when all the mask's bits
// are set.
bool IsControlEntry(RZ_Uint32 entry) { return (entry & RZ_LMGR_ACCESSKEY_CONTROL) == RZ_LMGR_ACCESSKEY_CONTROL; }

RZ_Uint32 EntryAt(const RZ_LMgr_AccessKey_t* key, RZ_Uint16 index) {
    const auto* entry = static_cast<const RZ_Uint32*>(RZ_ADT_Vector_ElementAt(key->valueList, index));
    return entry ? *entry : 0;
}

// Null when the box has no such property or its value is of another type. The pointer is the box's
// own key object, not a copy to delete; ResolveConflicts relies on that to recognise its own key
// by address.
RZ_LMgr_AccessKey_t* KeyOf(RZ_LMgr_Box_t* box) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetRawProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, &v) != RZ_STAT_SUCCESS) return nullptr;
    if (v.type != RZ_CSS_ValueType_AccessKey) return nullptr;
    return static_cast<RZ_LMgr_AccessKey_t*>(v.value.object);
}

// Splits the entry into character and control flag, so the grouped mark plays no part in the
// comparison.
bool MatchesEntry(RZ_LMgr_AccessKey_t* key, RZ_Uint32 entry) {
    return RZ_LMgr_AccessKey_Matches(key, entry & RZ_LMGR_ACCESSKEY_CHARACTER, IsControlEntry(entry));
}

}  // namespace

// The destructor slot is empty because the visitor only points at boxes and owns none.
const RZ_Object_DynamicClass_t RZ_LMgr_BoxVisitor_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_LMgr_BoxVisitor_t),
    VisitorConstruct,
    nullptr};

RZ_LMgr_BoxVisitor_t* RZ_LMgr_BoxVisitor_New(RZ_LMgr_Box_t* rootBox) {
    return static_cast<RZ_LMgr_BoxVisitor_t*>(RZ_Object_New(&RZ_LMgr_BoxVisitor_Class, rootBox));
}

// Runs the same constructor as New, on storage the caller supplies.
RZ_Status_t RZ_LMgr_BoxVisitor_Initialize(RZ_LMgr_BoxVisitor_t* visitor, RZ_LMgr_Box_t* rootBox) {
    return RZ_Object_Initialize(&RZ_LMgr_BoxVisitor_Class, visitor, rootBox);
}

// Walks the tree in document order, parents before children. For a root with children A and B,
// where A holds A1, the calls give root, A, A1, B, null, with depth 0, 1, 2, 1. The position is
// just currentBox, with no stack, so that box must stay alive and attached until the next call.
// After the final null the next call starts again at the root.
RZ_LMgr_Box_t* RZ_LMgr_BoxVisitor_NextBox(RZ_LMgr_BoxVisitor_t* visitor, RZ_Bool* skipChildren) {
    if (!visitor->currentBox) {
        visitor->currentBox = visitor->rootBox;
        visitor->depth = 0;
        return visitor->currentBox;
    }
    // The flag concerns the box returned by the previous call. It is cleared once read, so a
    // caller has to set it anew for each subtree it wants to pass over.
    const bool skip = skipChildren && *skipChildren;
    if (skipChildren) *skipChildren = false;
    if (!skip) {
        RZ_LMgr_ContainerBox_t* c = AsContainer(visitor->currentBox);
        if (c && RZ_LMgr_ContainerBox_GetChildCount(c) > 0) {
            visitor->currentBox = RZ_LMgr_ContainerBox_GetChild(c, 0);
            ++visitor->depth;
            return visitor->currentBox;
        }
    }
    for (;;) {
        // Stopping at rootBox, even when it has a parent, keeps the walk inside the subtree and
        // away from the root's own siblings.
        if (visitor->currentBox == visitor->rootBox || !visitor->currentBox->parent) {
            visitor->currentBox = nullptr;
            return nullptr;
        }
        RZ_LMgr_ContainerBox_t* parent = visitor->currentBox->parent;
        // The index is looked up afresh on each step, so siblings added or removed since the last
        // call do not upset the position.
        const RZ_Uint16 index = RZ_LMgr_ContainerBox_GetChildIndex(parent, visitor->currentBox);
        visitor->currentBox = &parent->super;
        // Climbing takes one off the depth and stepping down to the sibling puts it back, so
        // siblings report the same depth. Without a next sibling the loop climbs further.
        --visitor->depth;
        if (index != RZ_ADT_VECTOR_NOT_FOUND && index + 1 < RZ_LMgr_ContainerBox_GetChildCount(parent)) {
            visitor->currentBox = RZ_LMgr_ContainerBox_GetChild(parent, static_cast<RZ_Uint16>(index + 1));
            ++visitor->depth;
            return visitor->currentBox;
        }
    }
}

// ---- Access keys ----

const RZ_LMgr_AccessKey_Class_t RZ_LMgr_AccessKey_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_AccessKey_t),
     RZ_LMgr_AccessKey_Construct,
     RZ_LMgr_AccessKey_Destruct},
    nullptr,
    nullptr};

RZ_Status_t RZ_LMgr_AccessKey_Construct(RZ_Object_t* object, va_list*) {
    auto* key = reinterpret_cast<RZ_LMgr_AccessKey_t*>(object);
    key->valueList = nullptr;
    key->label = nullptr;
    return RZ_STAT_SUCCESS;
}

void RZ_LMgr_AccessKey_Destruct(RZ_Object_t* object) {
    auto* key = reinterpret_cast<RZ_LMgr_AccessKey_t*>(object);
    if (key->valueList) RZ_Object_Delete(key->valueList);
    if (key->label) RZ_Object_Delete(key->label);
    key->valueList = nullptr;
    key->label = nullptr;
}

// The buffer may or may not be a copy; mustFree tells which, and only a copy is freed. The key is
// added ungrouped.
RZ_Status_t RZ_LMgr_AccessKey_AddText(RZ_LMgr_AccessKey_t* key, RZ_Text_Abstract_t* text) {
    RZ_Bool mustFree = false;
    RZ_Text_Length_t n = 0;
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED, &n, &mustFree);
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_LMgr_AccessKey_AddString(key, chars, false);
    if (mustFree) RZ_Mem_Free(chars);
    return status;
}

RZ_Status_t RZ_LMgr_AccessKey_AddString(RZ_LMgr_AccessKey_t* key, const RZ_Ucs2* string, RZ_Bool groupWithPrevious) {
    if (!string) return RZ_STAT_NULL_PARAM;
    // A single character skips the trim, so one that trimming would remove still reaches the
    // validity check in AddKey.
    if (RZ_Str_Strlen(string) == 1) return RZ_LMgr_AccessKey_AddKey(key, string[0], groupWithPrevious);
    RZ_Ucs2* trimmed = RZ_Str_Trim(string, 2);
    if (!trimmed) return RZ_STAT_OUT_OF_MEMORY;
    // Stays the result unless exactly one character is left: "12" or an empty string is refused
    // and the key is unchanged.
    RZ_Status_t status = RZ_STAT_BAD_INPUT_PARAM;
    if (RZ_Str_Strlen(trimmed) == 1) status = RZ_LMgr_AccessKey_AddKey(key, trimmed[0], groupWithPrevious);
    RZ_Str_Delete(trimmed);
    return status;
}

RZ_Status_t RZ_LMgr_AccessKey_AddKey(RZ_LMgr_AccessKey_t* key, RZ_Ucs2 character, RZ_Bool groupWithPrevious) {
    if (!RZ_LMgr_AccessKey_IsValidKey(key, character)) return RZ_STAT_BAD_INPUT_PARAM;
    if (!key->valueList) {
        key->valueList = RZ_ADT_ResizableVector_New(sizeof(RZ_Uint32), 1, kKeyIncrement);
        if (!key->valueList) return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Uint16 n = RZ_LMgr_AccessKey_GetEntryCount(key);
    // The grouped mark sits on the earlier entry and means that the next one belongs with it.
    // Adding 1, then 2 grouped, stores 1 with the mark and 2 without. For the first entry the
    // request has no effect.
    if (groupWithPrevious && n > 0) {
        const RZ_Uint32 last = EntryAt(key, static_cast<RZ_Uint16>(n - 1)) | RZ_LMGR_ACCESSKEY_GROUPED;
        RZ_ADT_DynamicVector_ReplaceAt(key->valueList, &last, static_cast<RZ_Uint16>(n - 1));
    }
    const RZ_Uint32 entry = character;
    return RZ_ADT_DynamicVector_InsertAt(key->valueList, &entry, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                     : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Bool RZ_LMgr_AccessKey_Matches(RZ_LMgr_AccessKey_t* key, RZ_Uint32 keyValue, RZ_Bool isControlKey) {
    const RZ_Uint16 n = RZ_LMgr_AccessKey_GetEntryCount(key);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        const RZ_Uint32 entry = EntryAt(key, i);
        if ((entry & RZ_LMGR_ACCESSKEY_CHARACTER) != (keyValue & RZ_LMGR_ACCESSKEY_CHARACTER)) continue;
        if (IsControlEntry(entry) != isControlKey) continue;
        // Asked only once character and control flag agree; a refusal lets the search go on to
        // later entries.
        if (RZ_LMgr_AccessKey_IsActiveKey(key, static_cast<RZ_Uint8>(keyValue & RZ_LMGR_ACCESSKEY_CHARACTER)))
            return true;
    }
    return false;
}

// Reduces the key to its first group whose leading entry no active box already answers to, and
// returns whether anything is left. The key itself is changed: dropped entries are gone. A null
// activeBoxes counts as no boxes, so only the cut to the first group happens.
RZ_Bool RZ_LMgr_AccessKey_ResolveConflicts(RZ_LMgr_AccessKey_t* key, const RZ_ADT_DynamicVector_t* activeBoxes) {
    const RZ_Uint16 boxes = activeBoxes ? RZ_ADT_Vector_GetSize(activeBoxes) : 0;
    bool restart = true;
    while (restart && RZ_LMgr_AccessKey_GetEntryCount(key) > 0) {
        restart = false;
        const RZ_Uint32 first = EntryAt(key, 0);
        for (RZ_Uint16 i = 0; i < boxes; ++i) {
            auto* box = *static_cast<RZ_LMgr_Box_t* const*>(RZ_ADT_Vector_ElementAt(activeBoxes, i));
            RZ_LMgr_AccessKey_t* other = KeyOf(box);
            if (!other) continue;
            // Meeting the key itself means its box is already in the list. Without this test the
            // key could match its own entries and drop them one after another.
            if (other == key) return false;
            if (MatchesEntry(other, first)) {
                RZ_ADT_DynamicVector_RemoveAt(key->valueList, 0);
                // The new first entry must be checked against all boxes again, including those
                // already passed. With entries 1, 2 and boxes using 2, then 1, the first pass
                // drops 1 and the second drops 2.
                restart = true;
                break;
            }
        }
    }
    const RZ_Uint16 n = RZ_LMgr_AccessKey_GetEntryCount(key);
    if (n == 0) return false;
    // Counts the first group by following the grouped marks: for 1 (marked), 2, 3 it reaches 2,
    // and 3 is removed. Removal repeats at the same index because later entries move down.
    RZ_Uint16 keep = 1;
    while (keep < n && (EntryAt(key, static_cast<RZ_Uint16>(keep - 1)) & RZ_LMGR_ACCESSKEY_GROUPED)) ++keep;
    while (RZ_LMgr_AccessKey_GetEntryCount(key) > keep) RZ_ADT_DynamicVector_RemoveAt(key->valueList, keep);
    return true;
}

// The list is created by the first AddKey, so a key without one counts as empty.
RZ_Uint16 RZ_LMgr_AccessKey_GetEntryCount(const RZ_LMgr_AccessKey_t* key) {
    return key->valueList ? RZ_ADT_Vector_GetSize(key->valueList) : 0;
}

// The entry comes with its flags; mask it with RZ_LMGR_ACCESSKEY_CHARACTER to get the character.
// The index should be below GetEntryCount.
RZ_Uint32 RZ_LMgr_AccessKey_GetEntry(const RZ_LMgr_AccessKey_t* key, RZ_Uint16 index) { return EntryAt(key, index); }
