/*
 * Keeps style sheet buffers and turns them into rules sorted for the cascade. A sheet enters
 * through ParseBuffer, which appends its bytes to the buffer list, notes the entry's number in
 * currentBufferIndex and runs the text parser with the rule list as listener. Selectors come back
 * through the Selector slot, and AddRule files each rule under its element's token, with the
 * buffer's priority breaking ties in specificity. Rules point into the buffers, so these stay
 * until the list is destructed.
 */
#include "rz_css_rulelist.h"

#include "rz_css_declaration.h"
#include "rz_css_matcher.h"
#include "rzx_mem_ujx.h"

#include <cstdlib>

// Grows by reallocation, so rules keep an index into forms and not a pointer. Slots below count
// are initialised; those from count to capacity are raw memory.
struct RZ_CSS_ReadFormsTable_t {
    RZ_CSS_ReadForms_t* forms;
    RZ_Uint32 count;
    RZ_Uint32 capacity;
};

namespace {

RZ_Status_t BufferListConstruct(RZ_Object_t* object, va_list*) {
    auto* list = reinterpret_cast<RZ_CSS_BufferList_t*>(object);
    list->bufferList = RZ_ADT_ResizableVector_New(sizeof(RZ_CSS_BufferEntry_t), 1, 2);
    return list->bufferList ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void BufferListDestruct(RZ_Object_t* object) {
    auto* list = reinterpret_cast<RZ_CSS_BufferList_t*>(object);
    if (!list->bufferList) return;
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(list->bufferList); ++i) {
        auto* entry = static_cast<RZ_CSS_BufferEntry_t*>(RZ_ADT_Vector_ElementAt(list->bufferList, i));
        // Entries with doNotFree set still belong to whoever supplied the bytes, and a slot whose
        // sheet has not arrived has no buffer to free.
        if (!entry->doNotFree && entry->buffer) RZ_Mem_Free(entry->buffer);
    }
    RZ_Object_Delete(list->bufferList);
    list->bufferList = nullptr;
}

// Linear search, since groups stand in the order their first rule arrived. The result points into
// elementList's storage and should not be kept across an insertion there.
RZ_CSS_ElementEntry_t* Group(RZ_CSS_RuleList_t* ruleList, RZ_Uint16 token) {
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(ruleList->elementList); ++i) {
        auto* entry = static_cast<RZ_CSS_ElementEntry_t*>(RZ_ADT_Vector_ElementAt(ruleList->elementList, i));
        if (entry->elementToken == token) return entry;
    }
    return nullptr;
}

RZ_Status_t ParseBufferSlot(RZ_CSS_RuleList_t* ruleList, RZ_Uint8* buffer, RZ_Uint32 length, RZ_Uint32 encoding,
                            RZ_Uint8 doNotFree) {
    return RZ_CSS_RuleList_ParseBuffer(ruleList, buffer, length, encoding, doNotFree);
}

// An empty slot for a new rule's parsed forms; none when the host has no
// memory for it (the rule is then always read from its text).
RZ_Uint32 NewReadForms(RZ_CSS_RuleList_t* ruleList) {
    RZ_CSS_ReadFormsTable_t* table = ruleList->readForms;
    if (!table) {
        table = static_cast<RZ_CSS_ReadFormsTable_t*>(std::calloc(1, sizeof(RZ_CSS_ReadFormsTable_t)));
        if (!table) return RZ_CSS_NO_READ_FORMS;
        ruleList->readForms = table;
    }
    if (table->count == table->capacity) {
        // Keeps the doubling within 32 bits: capacities run 16, 32, 64 and on up to 0x80000000,
        // where this test stops further growth, so no index handed out can equal
        // RZ_CSS_NO_READ_FORMS.
        if (table->capacity >= RZ_CSS_NO_READ_FORMS / 2) return RZ_CSS_NO_READ_FORMS;
        const RZ_Uint32 capacity = table->capacity ? table->capacity * 2 : 16;
        auto* forms = static_cast<RZ_CSS_ReadForms_t*>(std::realloc(table->forms, capacity * sizeof(RZ_CSS_ReadForms_t)));
        if (!forms) return RZ_CSS_NO_READ_FORMS;
        // Stored only after success: a failed realloc leaves the old block valid, and the slots of
        // earlier rules stay in use.
        table->forms = forms;
        table->capacity = capacity;
    }
    // realloc does not clear new memory, and the destructor hands both pointers of every counted
    // slot to their delete functions, so they must start null.
    table->forms[table->count] = {nullptr, nullptr};
    return table->count++;
}

}  // namespace

RZ_CSS_ReadForms_t* RZ_CSS_RuleList_GetReadForms(RZ_CSS_RuleList_t* ruleList, const RZ_CSS_Rule_t* rule) {
    RZ_CSS_ReadFormsTable_t* table = ruleList->readForms;
    // RZ_CSS_NO_READ_FORMS is the largest 32-bit value and so fails the range test like any bad
    // index. The returned pointer lasts until the next rule is added, which may move the array.
    if (!table || rule->readIndex >= table->count) return nullptr;
    return &table->forms[rule->readIndex];
}

const RZ_Object_DynamicClass_t RZ_CSS_BufferList_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_CSS_BufferList_t),
    BufferListConstruct,
    BufferListDestruct};

RZ_CSS_BufferList_t* RZ_CSS_BufferList_New() {
    return static_cast<RZ_CSS_BufferList_t*>(RZ_Object_New(&RZ_CSS_BufferList_Class));
}

// On failure the list has not taken the bytes; the caller still has them to free, as ParseBuffer
// does.
RZ_Status_t RZ_CSS_BufferList_Append(RZ_CSS_BufferList_t* list, RZ_Uint8* buffer, RZ_Uint32 length,
                                     RZ_Uint32 encoding, RZ_Uint8 doNotFree) {
    const RZ_Uint32 size = RZ_CSS_BufferList_GetSize(list);
    // Numbers run from 0 to 253, so the cast to 8 bits below loses nothing and RZ_CSS_NO_BUFFER
    // never names an entry.
    if (size >= RZ_CSS_MAX_BUFFERS) return RZ_STAT_FAILURE;
    const RZ_CSS_BufferEntry_t entry{buffer, length, encoding, doNotFree, static_cast<RZ_Uint8>(size)};
    return RZ_ADT_DynamicVector_InsertAt(list->bufferList, &entry, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                       : RZ_STAT_FAILURE;
}

RZ_CSS_BufferEntry_t* RZ_CSS_BufferList_GetEntry(RZ_CSS_BufferList_t* list, RZ_Uint32 index) {
    if (index >= RZ_CSS_BufferList_GetSize(list)) return nullptr;
    return static_cast<RZ_CSS_BufferEntry_t*>(
        RZ_ADT_Vector_ElementAt(list->bufferList, static_cast<RZ_ADT_Vector_Metric_t>(index)));
}

RZ_Status_t RZ_CSS_BufferList_SetBuffer(RZ_CSS_BufferList_t* list, RZ_Uint8* buffer, RZ_Uint32 length,
                                        RZ_Uint32 encoding, RZ_Uint32 index) {
    RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list, index);
    if (!entry) return RZ_STAT_FAILURE;
    entry->buffer = buffer;
    entry->length = length;
    entry->encoding = encoding;
    return RZ_STAT_SUCCESS;
}

// Places the newest sheet just below entry `index` in the cascade. With priorities 0, 1, 2, 3 and
// index 1, entries 1 and 2 rise to 2 and 3 and the last takes 1, giving 0, 2, 3, 1. Older entries
// keep their relative order, so groups already sorted stay right, but rules of the last entry are
// not moved; call this before they are added.
RZ_Status_t RZ_CSS_BufferList_InheritPriority(RZ_CSS_BufferList_t* list, RZ_Uint32 index) {
    RZ_CSS_BufferEntry_t* from = RZ_CSS_BufferList_GetEntry(list, index);
    const RZ_Uint32 size = RZ_CSS_BufferList_GetSize(list);
    if (!from || size == 0) return RZ_STAT_FAILURE;
    // Copied first, because the loop may raise this entry's own priority as well.
    const RZ_Uint8 priority = from->priority;
    for (RZ_Uint32 i = 0; i + 1 < size; ++i) {
        RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list, i);
        if (entry->priority >= priority) ++entry->priority;
    }
    RZ_CSS_BufferList_GetEntry(list, size - 1)->priority = priority;
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_CSS_BufferList_GetPriority(RZ_CSS_BufferList_t* list, RZ_Uint32 index) {
    const RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list, index);
    return entry ? entry->priority : 0;
}

RZ_Uint32 RZ_CSS_BufferList_GetEncoding(RZ_CSS_BufferList_t* list, RZ_Uint32 index) {
    const RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list, index);
    return entry ? entry->encoding : 0;
}

RZ_Uint32 RZ_CSS_BufferList_GetSize(RZ_CSS_BufferList_t* list) { return RZ_ADT_Vector_GetSize(list->bufferList); }

RZ_Status_t RZ_CSS_BufferList_InitParser(RZ_CSS_BufferList_t* list, RZ_CSS_TextParser_t* parser, RZ_Uint32 index) {
    const RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list, index);
    if (!entry) return RZ_STAT_FAILURE;
    return RZ_CSS_TextParser_Initialize(parser, entry->buffer, entry->length, entry->encoding);
}

// ---- The rule list ----

const RZ_CSS_RuleList_Class_t RZ_CSS_RuleList_Class = {
    {{{{RZ_Class(&RZ_CSS_EventListener_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_CSS_RuleList_t),
      RZ_CSS_RuleList_Construct,
      RZ_CSS_RuleList_Destruct},
     RZ_CSS_EventListener_Nothing,
     RZ_CSS_EventListener_Nothing,
     RZ_CSS_RuleList_Selector,
     RZ_CSS_EventListener_Import,
     RZ_CSS_EventListener_Nothing},
    ParseBufferSlot};

RZ_Status_t RZ_CSS_RuleList_Construct(RZ_Object_t* object, va_list*) {
    auto* ruleList = reinterpret_cast<RZ_CSS_RuleList_t*>(object);
    ruleList->currentBufferIndex = RZ_CSS_NO_BUFFER;
    ruleList->readForms = nullptr;
    ruleList->elementList = RZ_ADT_ResizableVector_New(sizeof(RZ_CSS_ElementEntry_t), 1, 2);
    if (!ruleList->elementList) return RZ_STAT_OUT_OF_MEMORY;
    ruleList->bufferList = RZ_CSS_BufferList_New();
    return ruleList->bufferList ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void RZ_CSS_RuleList_Destruct(RZ_Object_t* object) {
    auto* ruleList = reinterpret_cast<RZ_CSS_RuleList_t*>(object);
    if (ruleList->elementList) {
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(ruleList->elementList); ++i) {
            auto* entry = static_cast<RZ_CSS_ElementEntry_t*>(RZ_ADT_Vector_ElementAt(ruleList->elementList, i));
            RZ_Object_Delete(entry->rules);
        }
        RZ_Object_Delete(ruleList->elementList);
        ruleList->elementList = nullptr;
    }
    RZ_Object_Delete(ruleList->bufferList);
    ruleList->bufferList = nullptr;
    // Null when no rule was ever added. The table came from the C allocator, so it goes back
    // through std::free and not RZ_Mem_Free.
    if (RZ_CSS_ReadFormsTable_t* table = ruleList->readForms) {
        for (RZ_Uint32 i = 0; i < table->count; ++i) {
            RZ_CSS_ParsedSelector_Delete(table->forms[i].selector);
            RZ_CSS_ParsedDeclarations_Delete(table->forms[i].declarations);
        }
        std::free(table->forms);
        std::free(table);
        ruleList->readForms = nullptr;
    }
}

RZ_CSS_RuleList_t* RZ_CSS_RuleList_New() {
    return static_cast<RZ_CSS_RuleList_t*>(RZ_Object_New(&RZ_CSS_RuleList_Class));
}

RZ_Status_t RZ_CSS_RuleList_ParseBuffer(RZ_CSS_RuleList_t* ruleList, RZ_Uint8* buffer, RZ_Uint32 length,
                                        RZ_Uint32 encoding, RZ_Uint8 doNotFree) {
    // Appended before parsing, because rules found during the parse take their number and priority
    // from this entry.
    if (RZ_CSS_BufferList_Append(ruleList->bufferList, buffer, length, encoding, doNotFree) != RZ_STAT_SUCCESS) {
        if (!doNotFree) RZ_Mem_Free(buffer);
        return RZ_STAT_FAILURE;
    }
    ruleList->currentBufferIndex = static_cast<RZ_Uint8>(RZ_CSS_BufferList_GetSize(ruleList->bufferList) - 1);
    RZ_CSS_TextParser_t parser{};
    RZ_Status_t status = RZ_CSS_TextParser_Initialize(&parser, buffer, length, encoding);
    if (status == RZ_STAT_SUCCESS) status = RZ_CSS_TextParser_Parse(&parser, &ruleList->super);
    // Runs also when initialisation failed. A failed parse removes neither the buffer nor the
    // rules already added, as those rules point into it.
    RZ_Object_Terminate(&parser);
    ruleList->currentBufferIndex = RZ_CSS_NO_BUFFER;
    return status;
}

RZ_Status_t RZ_CSS_RuleList_Selector(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText,
                                     const RZ_CSS_Token_t* elementToken, RZ_Uint32 specificity) {
    auto* ruleList = reinterpret_cast<RZ_CSS_RuleList_t*>(listener);
    return RZ_CSS_RuleList_AddRule(ruleList, elementToken, listener->encoding, specificity, selectorText);
}

RZ_Status_t RZ_CSS_RuleList_AddRule(RZ_CSS_RuleList_t* ruleList, const RZ_CSS_Token_t* elementToken,
                                    RZ_Uint32 encoding, RZ_Uint32 specificity, RZ_Uint8* selectorText) {
    const RZ_Uint8 priority = RZ_CSS_BufferList_GetPriority(ruleList->bufferList, ruleList->currentBufferIndex);
    // Three cases: no element name gives group 0, a name without a dictionary gives 0xFFFF, and
    // otherwise the dictionary picks the token.
    RZ_Uint16 token = RZ_CSS_UNIVERSAL_GROUP;
    if (!RZ_CSS_Token_IsEmpty(elementToken)) {
        RZ_Ucs2* name = RZ_CSS_Token_GetString(elementToken, encoding);
        if (!name) return RZ_STAT_FAILURE;
        token = ruleList->dictionary ? RZ_WBXML_Dictionary_getTagToken(ruleList->dictionary, name, false)
                                     : RZ_CSS_UNKNOWN_GROUP;
        RZ_Mem_Free(name);
    }
    RZ_CSS_ElementEntry_t* group = Group(ruleList, token);
    if (!group) {
        RZ_CSS_ElementEntry_t entry{token, RZ_ADT_ResizableVector_New(sizeof(RZ_CSS_Rule_t), 1, 2)};
        if (!entry.rules) return RZ_STAT_FAILURE;
        group = static_cast<RZ_CSS_ElementEntry_t*>(
            RZ_ADT_DynamicVector_InsertAt(ruleList->elementList, &entry, RZ_ADT_VECTOR_LAST));
        if (!group) {
            RZ_Object_Delete(entry.rules);
            return RZ_STAT_FAILURE;
        }
    }
    const RZ_CSS_Rule_t rule{selectorText, static_cast<RZ_Uint16>(specificity), ruleList->currentBufferIndex,
                             NewReadForms(ruleList)};
    const RZ_Uint16 size = RZ_ADT_Vector_GetSize(group->rules);
    RZ_Uint16 at = 0;
    // Stops at the first rule the new one outranks. With pairs of specificity and priority (100,0)
    // (10,2) (10,0) (1,0), a new (10,1) passes the first two and goes in at position 2, before
    // (10,0).
    for (; at < size; ++at) {
        const auto* other = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(group->rules, at));
        if (other->specificity < rule.specificity) break;
        // Equal priority also stops the scan, so of two equally specific rules in one sheet the
        // later one stands first and wins.
        if (other->specificity == rule.specificity &&
            RZ_CSS_BufferList_GetPriority(ruleList->bufferList, other->bufferIndex) <= priority)
            break;
    }
    return RZ_ADT_DynamicVector_InsertAt(group->rules, &rule, at == size ? RZ_ADT_VECTOR_LAST : at)
               ? RZ_STAT_SUCCESS
               : RZ_STAT_FAILURE;
}

// The vector stays the list's own. Rules without an element name are in group 0 and are not merged
// in, so an element's full set needs both groups.
RZ_ADT_ResizableVector_t* RZ_CSS_RuleList_GetElementRules(RZ_CSS_RuleList_t* ruleList, RZ_Uint16 elementToken) {
    RZ_CSS_ElementEntry_t* group = Group(ruleList, elementToken);
    return group ? group->rules : nullptr;
}
