// The WML deck decoder: what the interpreter, the box building, the form
// liaison and the event code read of the current deck.
#pragma once

#include "rz_wml_types.h"

struct RZ_NVPair_t;

RZ_Wml_Decoder_t* RZ_Wml_Decoder_New();
RZ_Status_t RZ_Wml_Decoder_SetDeck(RZ_Wml_Decoder_t* decoder, RZ_Buffer* content, RZ_Uint32 charset, RZ_Uint8 textFlag);
void RZ_Wml_Decoder_Delete(RZ_Wml_Decoder_t* decoder);
RZ_Bool RZ_Wml_Decoder_GetCardElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* card);
void RZ_Wml_Decoder_SetCardElement(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* card);
RZ_Status_t RZ_Wml_Decoder_SetCardByName(RZ_Wml_Decoder_t* decoder, const RZ_Ucs2* name);
RZ_Bool RZ_Wml_Decoder_GetHeadElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* head);
RZ_Bool RZ_Wml_Decoder_GetTemplateElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* element);
RZ_Status_t RZ_Wml_Decoder_GetCardName(RZ_Wml_Decoder_t* decoder, RZ_Ucs2** name);
RZ_Status_t RZ_Wml_Decoder_GetCardTitle(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list, RZ_Ucs2** title);
RZ_Uint32 RZ_Wml_Decoder_GetPublicId(RZ_Wml_Decoder_t* decoder);
RZ_Uint8 RZ_Wml_Decoder_GetVersion(RZ_Wml_Decoder_t* decoder);
RZ_Uint32 RZ_Wml_Decoder_GetCharset(RZ_Wml_Decoder_t* decoder);

RZ_Status_t RZ_Wml_Decoder_GetElementType(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element, RZ_Uint16* token);
RZ_Status_t RZ_Wml_Decoder_GetAttributeString(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                              RZ_Uint16 attribute, RZ_Wml_VarList_t* list, RZ_Ucs2** value);
RZ_Bool RZ_Wml_Decoder_AttributeEquals(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element, RZ_Uint16 attribute,
                                       const char* constant, RZ_Wml_VarList_t* list);
RZ_Status_t RZ_Wml_Decoder_GetText(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element, RZ_Wml_VarList_t* list,
                                   RZ_Ucs2** text);
RZ_Bool RZ_Wml_Decoder_GetFirstChild(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                     RZ_Wml_Element_t* child);
RZ_Bool RZ_Wml_Decoder_GetNextSibling(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                      RZ_Wml_Element_t* sibling);
RZ_Bool RZ_Wml_Decoder_HasChildren(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element);
void RZ_Wml_Decoder_CopyElement(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* source,
                                RZ_Wml_Element_t* destination);
RZ_Status_t RZ_Wml_Decoder_ChildIterInit(RZ_Wml_ChildIter_t* iter, RZ_Wml_Decoder_t* decoder,
                                         const RZ_Wml_Element_t* container);
RZ_Bool RZ_Wml_Decoder_ChildIterNext(RZ_Wml_ChildIter_t* iter, RZ_Wml_Element_t* element);
RZ_Status_t RZ_Wml_Decoder_FindDoElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list,
                                         const RZ_Wml_Element_t* container, RZ_Uint16 attribute,
                                         const RZ_Ucs2* search);
RZ_Status_t RZ_Wml_Decoder_GetPostfields(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list, const RZ_Wml_Element_t* go,
                                         RZ_NVPair_t** fields);

// ---- Variable lists and contexts ----
RZ_HED_Context_t* RZ_Wml_VarContext_FromList(RZ_HED_Context_t* context, RZ_Wml_VarList_t* list);
RZ_Status_t RZ_Wml_VarList_FromContext(RZ_HED_Context_t* context, RZ_Wml_VarList_t* list, RZ_Uint32 segment);
// A one-word allocated holder of an allocated string.
struct RZ_Wml_StringHolder_t {
    RZ_Ucs2* string;
};
void RZ_Wml_FreeStringHolder(RZ_Wml_StringHolder_t* holder);
