// The WML interpreter record of one document: its set-up and reset, the
// memory segments, the variable store and its lists, the deck and its
// iterator, and the string list.
#pragma once

#include "rz_wml_types.h"

// ---- Interpreter ----
RZ_Status_t RZ_Wml_Init(RZ_Wml_Interp_t* interp, const RZ_Wml_Api_t* api, void* owner, RZ_Uint32 taskType);
RZ_Status_t RZ_Wml_InitForContentHandler(RZ_Wml_Interp_t* interp, const RZ_Wml_Api_t* api, void* owner);
RZ_Status_t RZ_Wml_Reset(RZ_Wml_Interp_t* interp);
// Memory from this segment lasts only until RZ_Wml_FreeCardSegment or RZ_Wml_Reset.
RZ_Uint32 RZ_Wml_GetCardSegment(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_FreeCardSegment(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_GetDeckPublicId(RZ_Wml_Interp_t* interp, RZ_Uint32* publicId);
// Gives -1 when there is no element table or the id is not in it.
RZ_Int32 RZ_Wml_ElementIndex(RZ_Wml_Interp_t* interp, RZ_Int16 id);

// ---- Variables ----
RZ_Status_t RZ_Wml_GetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, RZ_Ucs2** value);
// A null value is accepted and leaves the variable without a text.
RZ_Status_t RZ_Wml_SetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, const RZ_Ucs2* value);
// True only if the name was in the store.
RZ_Bool RZ_Wml_UnsetVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name);
void RZ_Wml_ReportContextVars(RZ_HED_Context_t* context);

// ---- Variable lists ----
RZ_Wml_VarList_t* RZ_Wml_VarList_New(RZ_Uint32 segment);
RZ_Wml_VarEntry_t* RZ_Wml_VarList_Find(RZ_Wml_VarList_t* list, const RZ_Ucs2* name);
// The text still belongs to the list and may be overwritten by RZ_Wml_VarEntry_SetValue, so copy
// it if it has to last.
const RZ_Ucs2* RZ_Wml_VarList_GetValue(RZ_Wml_VarList_t* list, const RZ_Ucs2* name);
RZ_Wml_VarEntry_t* RZ_Wml_VarList_Next(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry);
// The name and value are copied into the segment; 0 means the plain heap.
RZ_Status_t RZ_Wml_VarList_Add(RZ_Wml_VarList_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value, RZ_Uint32 segment);
// Pass the segment the entry was made with, because 0 makes the function free the old text.
RZ_Status_t RZ_Wml_VarEntry_SetValue(RZ_Wml_VarEntry_t* entry, const RZ_Ucs2* value, RZ_Uint32 segment);
RZ_Bool RZ_Wml_VarList_Remove(RZ_Wml_VarList_t* list, const RZ_Ucs2* name);
RZ_Wml_VarEntry_t* RZ_Wml_VarList_PopLast(RZ_Wml_VarList_t* list);
// The entry itself is linked in, not a copy, so it must not be in another list at that moment.
void RZ_Wml_VarList_PushFront(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry);
// A null list counts as empty.
RZ_Bool RZ_Wml_VarList_IsEmpty(RZ_Wml_VarList_t* list);
// Changes only an entry that already exists under the same name; false means that there was none,
// and nothing is added.
RZ_Bool RZ_Wml_VarList_CopyValue(RZ_Wml_VarList_t* list, RZ_Wml_VarEntry_t* entry);
void RZ_Wml_VarList_Clear(RZ_Wml_VarList_t* list);
// Copies the entries into another segment and empties the old list, so the values can outlast the
// old segment. Null means memory ran out.
RZ_Wml_VarList_t* RZ_Wml_VarList_Move(RZ_Wml_VarList_t* list, RZ_Uint32 segment);

// One name/value pair of a parameter string (the first word is not read).
struct RZ_Wml_Param_t {
    RZ_Word unused;
    // Name and value are separate strings in the segment given to the parser, taken from the text
    // as they stand, with no escapes decoded.
    RZ_Ucs2* name;
    RZ_Ucs2* value;
};
// Every item needs exactly one "=" and a valid name; one bad item fails the whole string.
RZ_Status_t RZ_Wml_ParseParamString(const RZ_Ucs2* text, RZ_Uint32* count, RZ_Uint32 segment, RZ_Wml_Param_t** pairs);

// ---- Deck ----
RZ_Wml_Deck_t* RZ_Wml_Deck_New(RZ_Buffer* wbxml, RZ_Uint32 charset, RZ_Uint8 textFlag);
void RZ_Wml_Deck_Delete(RZ_Wml_Deck_t* deck);
RZ_HED_DomTree_t* RZ_Wml_Deck_GetDomTree(RZ_Wml_Deck_t* deck);
RZ_HED_DomHelper_t* RZ_Wml_Deck_GetDomHelper(RZ_Wml_Deck_t* deck, RZ_Wml_VarList_t* list);
RZ_DOM_Node_t* RZ_Wml_Deck_GetCurrentCard(RZ_Wml_Deck_t* deck);
void RZ_Wml_Deck_SetCurrentCard(RZ_Wml_Deck_t* deck, RZ_DOM_Node_t* card);
RZ_DOM_Node_t* RZ_Wml_Deck_FindCard(RZ_Wml_Deck_t* deck, const RZ_Ucs2* name);
RZ_Status_t RZ_Wml_Deck_SetCardByName(RZ_Wml_Deck_t* deck, const RZ_Ucs2* name);
RZ_Status_t RZ_Wml_DeckIter_Init(RZ_Wml_DeckIter_t* iter, RZ_DOM_Node_t* container, RZ_Uint32 mode);
RZ_DOM_Node_t* RZ_Wml_DeckIter_Next(RZ_Wml_DeckIter_t* iter);

// ---- String list ----
RZ_Wml_List_t* RZ_Wml_List_New(RZ_Uint32 segment);
// Keeps the pointer and does not copy the text, which must live as long as the list.
RZ_Status_t RZ_Wml_List_Append(RZ_Wml_List_t* list, void* text);
// First, Next and IsLast share one cursor kept in the list, so two walks of the same list cannot
// be nested.
void* RZ_Wml_List_First(RZ_Wml_List_t* list);
void* RZ_Wml_List_Next(RZ_Wml_List_t* list);
RZ_Bool RZ_Wml_List_IsLast(RZ_Wml_List_t* list);
RZ_Uint32 RZ_Wml_List_Count(RZ_Wml_List_t* list);
RZ_Bool RZ_Wml_List_Contains(RZ_Wml_List_t* list, const RZ_Ucs2* text);
// The elements joined by ";" into a buffer large enough for them.
void RZ_Wml_List_Join(RZ_Ucs2* buffer, RZ_Wml_List_t* list);
