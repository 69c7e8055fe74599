// The WML interpreter record of one document: set-up and reset, its memory
// segments, the variable store with its lists and the parameter string of a
// script go.
#include "rz_wml_interp.h"

#include <cstring>

#include "SimDevice.h"
#include "rz_hed_context.h"
#include "rz_hed_header.h"
#include "rz_object.h"
#include "rz_wae.h"
#include "rz_wml_decoder.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"

namespace {

constexpr RZ_Uint32 kEventVariableSet = 9;

// Only overwrites the fields and frees nothing, so whatever the record owns must be released
// before the call.
void ClearFields(RZ_Wml_Interp_t* interp) {
    interp->browser_app = nullptr;
    interp->var_list = nullptr;
    interp->param_list = nullptr;
    interp->taskType = RZ_WML_TASK_NONE;
    interp->responseUrl = nullptr;
    interp->decoder = nullptr;
    interp->elementTable = nullptr;
    interp->prevMarker = -1;
    interp->pendingGoUrl = nullptr;
    interp->pendingGoParams = nullptr;
    interp->pendingGoHeader = nullptr;
    interp->pendingPrev = 0;
    interp->timerStarted = 0;
    interp->displayFlag = 0;
    interp->pendingImageLoads = 0;
    interp->pendingTimerValue = 0;
    interp->mem_segment_general = RZ_WML_NO_SEGMENT;
    interp->mem_segment_card = RZ_WML_NO_SEGMENT;
    interp->wml_api = nullptr;
    interp->entryEventCount = 0;
}

// A field without a segment may hold either the marker or 0, which is what RZ_MemSeg_Initialize
// gives on failure. Neither may reach RZ_MemSeg_FreeSegment.
bool HasSegment(RZ_Uint32 segment) { return segment != RZ_WML_NO_SEGMENT && segment != 0; }

RZ_Uint32 Length(const RZ_Ucs2* text) { return text ? RZ_Str_StrlenWide(text) : 0; }

}  // namespace

// ---- Interpreter ----

RZ_Status_t RZ_Wml_Init(RZ_Wml_Interp_t* interp, const RZ_Wml_Api_t* api, void* owner, RZ_Uint32 taskType) {
    // Checked before the record is touched, so a refused call leaves it as it was.
    if (!interp || !api || !api->display || !api->timer) return RZ_STAT_BAD_INPUT_PARAM;
    // A record being set up anew must not still hold a segment or lists.
    RZ_ASSERT(!interp->var_list && !interp->param_list && !HasSegment(interp->mem_segment_general));
    ClearFields(interp);
    const RZ_Uint32 segment = RZ_MemSeg_Initialize();
    if (segment == 0) return RZ_STAT_OUT_OF_MEMORY;
    interp->mem_segment_general = segment;
    interp->var_list = RZ_Wml_VarList_New(segment);
    // The second list is tried only if the first was made, so testing param_list alone covers
    // both.
    interp->param_list = interp->var_list ? RZ_Wml_VarList_New(segment) : nullptr;
    if (!interp->param_list) {
        // Both lists live in this segment and go with it. The fields are then reset, so that a
        // later set-up passes the assertion above.
        RZ_MemSeg_FreeSegment(segment);
        interp->var_list = nullptr;
        interp->mem_segment_general = RZ_WML_NO_SEGMENT;
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Owner, task type and interface are stored only when nothing can fail any more.
    interp->browser_app = owner;
    interp->taskType = taskType;
    interp->wml_api = api;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_InitForContentHandler(RZ_Wml_Interp_t* interp, const RZ_Wml_Api_t* api, void* owner) {
    return RZ_Wml_Init(interp, api, owner, RZ_WML_TASK_GO);
}

// Releases all that the record owns and leaves it ready for another RZ_Wml_Init. Until then there
// is no variable list, and RZ_Wml_SetVar answers with a null-parameter status.
RZ_Status_t RZ_Wml_Reset(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_SUCCESS;
    RZ_Str_Delete(interp->responseUrl);
    RZ_Wml_Decoder_Delete(interp->decoder);
    RZ_Wml_FreeCardSegment(interp);
    RZ_Str_Delete(interp->pendingGoUrl);
    RZ_Str_Delete(interp->pendingGoParams);
    if (interp->pendingGoHeader) RZ_Object_Delete(interp->pendingGoHeader);
    // The variable and parameter lists have no release of their own: freeing the general segment
    // takes them along.
    if (HasSegment(interp->mem_segment_general)) RZ_MemSeg_FreeSegment(interp->mem_segment_general);
    // Has to come last, as it overwrites the pointers that the steps above free.
    ClearFields(interp);
    return RZ_STAT_SUCCESS;
}

// The card segment is made on first use and then shared by later calls until
// RZ_Wml_FreeCardSegment. The call after that makes a new one.
RZ_Uint32 RZ_Wml_GetCardSegment(RZ_Wml_Interp_t* interp) {
    RZ_ASSERT(interp);
    if (interp->mem_segment_card == RZ_WML_NO_SEGMENT) {
        const RZ_Uint32 segment = RZ_MemSeg_Initialize();
        RZ_ASSERT(segment != 0);
        interp->mem_segment_card = segment;
    }
    return interp->mem_segment_card;
}

// Everything allocated from the card segment goes at once, so pointers into it must not be used
// afterwards. Calling it with no segment does no harm.
RZ_Status_t RZ_Wml_FreeCardSegment(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_SUCCESS;
    if (HasSegment(interp->mem_segment_card)) RZ_MemSeg_FreeSegment(interp->mem_segment_card);
    interp->mem_segment_card = RZ_WML_NO_SEGMENT;
    return RZ_STAT_SUCCESS;
}

// On failure publicId is left unwritten.
RZ_Status_t RZ_Wml_GetDeckPublicId(RZ_Wml_Interp_t* interp, RZ_Uint32* publicId) {
    if (!interp || !publicId || !interp->decoder || !interp->decoder->deck) return RZ_STAT_FAILURE;
    *publicId = RZ_Wml_Decoder_GetPublicId(interp->decoder);
    return RZ_STAT_SUCCESS;
}

RZ_Int32 RZ_Wml_ElementIndex(RZ_Wml_Interp_t* interp, RZ_Int16 id) {
    if (!interp || !interp->elementTable) return -1;
    // The table is an array of pointers ended by a null one, and the result is a position in it,
    // not an element id.
    for (RZ_Int32 i = 0; interp->elementTable[i]; ++i)
        if (interp->elementTable[i]->id == id) return i;
    return -1;
}

// ---- Variables ----

RZ_Status_t RZ_Wml_GetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, RZ_Ucs2** value) {
    // Cleared before the checks, so a failing call leaves a null value behind.
    if (value) *value = nullptr;
    if (!interp || !name || !value) return RZ_STAT_FAILURE;
    // The lookup gives null for an empty text too, so a variable set to "" fails in the same way
    // as one never set.
    const RZ_Ucs2* stored = RZ_Wml_VarList_GetValue(interp->var_list, name);
    if (!stored) return RZ_STAT_FAILURE;
    *value = RZ_Str_Strdup(stored);
    return *value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_Wml_SetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    if (!name) return RZ_STAT_FAILURE;
    if (!interp || !interp->var_list) return RZ_STAT_NULL_PARAM;
    RZ_Status_t status;
    // A known name keeps its entry and only its value changes. A new name goes through
    // RZ_Wml_VarList_Add, which checks it. Both copy the text into the general segment, so the
    // caller's strings are not kept.
    if (RZ_Wml_VarEntry_t* entry = RZ_Wml_VarList_Find(interp->var_list, name))
        status = RZ_Wml_VarEntry_SetValue(entry, value, interp->mem_segment_general);
    else
        status = RZ_Wml_VarList_Add(interp->var_list, name, value, interp->mem_segment_general);
    RZ_EvLog_Log(nullptr, kEventVariableSet, reinterpret_cast<RZ_Word>(name), reinterpret_cast<RZ_Word>(value));
    SimBrowserContextVarChanged(name, value);
    return status;
}

RZ_Bool RZ_Wml_UnsetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name) {
    // Removal only unlinks the entry; its memory stays in the general segment until that is freed.
    return interp && RZ_Wml_VarList_Remove(interp->var_list, name);
}

void RZ_Wml_ReportContextVars(RZ_HED_Context_t* context) {
    // Clearing first means that variables no longer in the context are not left over from an
    // earlier report.
    SimBrowserContextVarsCleared();
    const RZ_Uint32 count = RZ_HED_Context_GetCount(context);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        const RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, i);
        if (!variable) continue;
        SimBrowserContextVarChanged(static_cast<const RZ_Ucs2*>(variable->name.storage),
                                    static_cast<const RZ_Ucs2*>(variable->value.storage));
    }
}

// ---- Variable lists ----

RZ_Wml_VarList_t* RZ_Wml_VarList_New(RZ_Uint32 segment) {
    // The head is a nameless entry record and the real entries start at its next field. An empty
    // list is the head alone.
    auto* head = static_cast<RZ_Wml_VarList_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_VarList_t), segment));
    if (head) *head = RZ_Wml_VarList_t{};
    return head;
}

RZ_Wml_VarEntry_t* RZ_Wml_VarList_Find(RZ_Wml_VarList_t* list, const RZ_Ucs2* name) {
    if (!list || !name) return nullptr;
    // RZ_Wml_VarList_Add puts new entries at the front and does not look for duplicates, so of two
    // equal names the one added later is found.
    for (RZ_Wml_VarEntry_t* entry = list->next; entry; entry = entry->next)
        if (entry->name && RZ_Str_Strcmp(entry->name, name) == 0) return entry;
    return nullptr;
}

// An entry with a null or empty value reads the same as no entry.
const RZ_Ucs2* RZ_Wml_VarList_GetValue(RZ_Wml_VarList_t* list, const RZ_Ucs2* name) {
    const RZ_Wml_VarEntry_t* entry = RZ_Wml_VarList_Find(list, name);
    return entry && entry->value && entry->value[0] ? entry->value : nullptr;
}

RZ_Wml_VarEntry_t* RZ_Wml_VarList_Next(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry) {
    // A null entry starts the walk at the head itself, which has no name. The call after that
    // gives the first real entry.
    if (!entry) return list;
    return entry->next;
}

RZ_Status_t RZ_Wml_VarList_Add(RZ_Wml_VarList_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value,
                               RZ_Uint32 segment) {
    if (!list || !name) return RZ_STAT_FAILURE;
    // A bad name is reported as a bad deck, before anything is allocated.
    if (!RZ_NVPair_IsValidName(name)) return RZ_STAT_WML_BAD_DECK;
    auto* entry = static_cast<RZ_Wml_VarEntry_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_VarEntry_t), segment));
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    *entry = RZ_Wml_VarEntry_t{};
    entry->name = RZ_Str_SegNewcpy(name, segment);
    if (value) entry->value = RZ_Str_SegNewcpy(value, segment);
    if (!entry->name || (value && !entry->value)) {
        // Segment 0 means the plain heap, where each piece must be freed by itself. In a real
        // segment the pieces stay until it is freed.
        if (segment == 0) {
            RZ_Str_Delete(entry->name);
            RZ_Str_Delete(entry->value);
            RZ_Mem_Free(entry);
        }
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Linked only after every allocation succeeded, so a failure leaves the list unchanged. Adding
    // a and then b gives the order b, a.
    entry->next = list->next;
    list->next = entry;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_VarEntry_SetValue(RZ_Wml_VarEntry_t* entry, const RZ_Ucs2* value, RZ_Uint32 segment) {
    if (!entry) return RZ_STAT_NULL_PARAM;
    if (!value) {
        if (segment == 0) RZ_Str_Delete(entry->value);
        entry->value = nullptr;
        return RZ_STAT_SUCCESS;
    }
    // A value no longer than the present one is written over it: "hi" over "hello" moves three
    // units with the terminator, and the pointer stays the same. The test uses the present text,
    // not the size of the buffer, so a later "abc" gets a new copy.
    if (entry->value && Length(entry->value) >= Length(value)) {
        std::memmove(entry->value, value, (Length(value) + 1) * sizeof(RZ_Ucs2));
        return RZ_STAT_SUCCESS;
    }
    // A heap string is freed first, and the field is cleared so that a failed copy leaves no
    // dangling pointer. In a segment the old value remains in place if the copy fails.
    if (segment == 0) {
        RZ_Str_Delete(entry->value);
        entry->value = nullptr;
    }
    RZ_Ucs2* copy = RZ_Str_SegNewcpy(value, segment);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    entry->value = copy;
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_Wml_VarList_Remove(RZ_Wml_VarList_t* list, const RZ_Ucs2* name) {
    if (!list || !name) return false;
    // Starting at the head lets the first entry be unlinked like any other. Only the first match
    // goes, and its memory is not freed.
    for (RZ_Wml_VarEntry_t* before = list; before->next; before = before->next) {
        RZ_Wml_VarEntry_t* entry = before->next;
        if (entry->name && RZ_Str_Strcmp(entry->name, name) == 0) {
            before->next = entry->next;
            entry->next = nullptr;
            return true;
        }
    }
    return false;
}

// Takes the entry at the end, the oldest one if the list was built with RZ_Wml_VarList_Add.
// Popping a, b, c from the end and pushing each to the front of another list keeps the order a, b,
// c there.
RZ_Wml_VarEntry_t* RZ_Wml_VarList_PopLast(RZ_Wml_VarList_t* list) {
    if (!list || !list->next) return nullptr;
    RZ_Wml_VarEntry_t* before = list;
    while (before->next->next) before = before->next;
    RZ_Wml_VarEntry_t* last = before->next;
    before->next = nullptr;
    return last;
}

void RZ_Wml_VarList_PushFront(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry) {
    if (!list || !entry) return;
    entry->next = list->next;
    list->next = entry;
}

RZ_Bool RZ_Wml_VarList_IsEmpty(RZ_Wml_VarList_t* list) { return !list || !list->next; }

RZ_Bool RZ_Wml_VarList_CopyValue(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry) {
    if (!entry) return false;
    RZ_Wml_VarEntry_t* target = RZ_Wml_VarList_Find(list, entry->name);
    if (!target) return false;
    // Only the pointer is copied. Both entries now share one text, so overwriting it in place
    // through either shows in both, and its memory must last as long as the target uses it.
    target->value = entry->value;
    return true;
}

void RZ_Wml_VarList_Clear(RZ_Wml_VarList_t* list) {
    if (!list) return;
    RZ_Wml_VarEntry_t* entry = list->next;
    while (entry) {
        // The link is read before the entry is wiped. Wiping frees nothing, but a pointer still
        // held to an entry then finds an empty record.
        RZ_Wml_VarEntry_t* next = entry->next;
        *entry = RZ_Wml_VarEntry_t{};
        entry = next;
    }
    list->next = nullptr;
}

RZ_Wml_VarList_t* RZ_Wml_VarList_Move(RZ_Wml_VarList_t* list, RZ_Uint32 segment) {
    RZ_Wml_VarList_t* moved = RZ_Wml_VarList_New(segment);
    // Without a source list the result is a new empty list.
    if (!moved || !list) return moved;
    RZ_Wml_VarEntry_t* tail = moved;
    for (RZ_Wml_VarEntry_t* entry = list->next; entry; entry = entry->next) {
        auto* copy = static_cast<RZ_Wml_VarEntry_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_VarEntry_t), segment));
        // A failure leaves the source list whole, and the copies made so far stay in the target
        // segment.
        if (!copy) return nullptr;
        *copy = RZ_Wml_VarEntry_t{};
        copy->name = entry->name ? RZ_Str_SegNewcpy(entry->name, segment) : nullptr;
        copy->value = entry->value ? RZ_Str_SegNewcpy(entry->value, segment) : nullptr;
        if ((entry->name && !copy->name) || (entry->value && !copy->value)) return nullptr;
        // Appending at the tail keeps the order, which RZ_Wml_VarList_Add would reverse.
        tail->next = copy;
        tail = copy;
    }
    // The source is emptied only when every entry has been copied.
    RZ_Wml_VarList_Clear(list);
    return moved;
}

RZ_Status_t RZ_Wml_ParseParamString(const RZ_Ucs2* text, RZ_Uint32* count, RZ_Uint32 segment,
                                    RZ_Wml_Param_t** pairs) {
    if (count) *count = 0;
    if (pairs) *pairs = nullptr;
    if (!text || !text[0] || !count || !pairs) return RZ_STAT_FAILURE;
    const RZ_Uint32 length = Length(text);
    // One more item than there are "&" signs: "a=1&b=2" has two.
    RZ_Uint32 items = 1;
    for (RZ_Uint32 i = 0; i < length; ++i)
        if (text[i] == '&') ++items;
    auto* array = static_cast<RZ_Wml_Param_t*>(RZ_MemSeg_Malloc(items * sizeof(RZ_Wml_Param_t), segment));
    if (!array) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint32 start = 0;
    for (RZ_Uint32 n = 0; n < items; ++n) {
        RZ_Uint32 end = start;
        while (end < length && text[end] != '&') ++end;
        // Equal to end means that no "=" has been found yet. In "a=1&b=2" the first item has start
        // 0, equals 1 and end 3, so the name is one character at 0 and the value one at 2. The
        // next item starts at 4.
        RZ_Uint32 equals = end;
        for (RZ_Uint32 i = start; i < end; ++i) {
            if (text[i] != '=') continue;
            if (equals != end) return RZ_STAT_FAILURE;  // a second "="
            equals = i;
        }
        // An empty item fails here as well, so "a=1&" is refused.
        if (equals == end) return RZ_STAT_FAILURE;  // no "="
        array[n] = RZ_Wml_Param_t{};
        array[n].name = RZ_Str_SegSubstr(text, start, equals - start, segment);
        array[n].value = RZ_Str_SegSubstr(text, equals + 1, end - equals - 1, segment);
        if (!array[n].name || !array[n].value) return RZ_STAT_OUT_OF_MEMORY;
        if (!RZ_NVPair_IsValidName(array[n].name)) return RZ_STAT_WML_BAD_DECK;
        start = end + 1;
    }
    *count = items;
    *pairs = array;
    // The outputs are filled only at this point, so a failure anywhere above leaves a count of 0
    // and a null array.
    return RZ_STAT_SUCCESS;
}
