// The WML deck decoder: the current deck read through element handles, with
// variable references of attribute values and texts resolved from the
// caller's variable list for the duration of each read.
#include "rz_wml_decoder.h"

#include "rz_dom.h"
#include "rz_hed_context.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_domtree.h"
#include "rz_object.h"
#include "rz_wml_interp.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"

namespace {

RZ_DOM_Node_t* Root(RZ_Wml_Decoder_t* decoder) { return RZ_HED_DomTree_GetRootNode(decoder->deck->tree); }

// The first element of the token at most two levels below the document.
RZ_Bool FindTopElement(RZ_Wml_Decoder_t* decoder, RZ_Uint16 token, RZ_Wml_Element_t* element) {
    RZ_ASSERT(decoder && element);
    *element = RZ_Wml_Element_t{};
    if (!decoder->deck) return false;
    RZ_HED_DomHelper_t* helper = RZ_Wml_Deck_GetDomHelper(decoder->deck, nullptr);
    element->domElement = RZ_HED_DomHelper_FindElement(helper, Root(decoder), 2, token, 0, nullptr);
    return element->domElement != nullptr;
}

// The name of an attribute token up to a value prefix ("type" of
// "type=accept"): 1, or another status.
RZ_Status_t AttributeName(RZ_DOM_Node_t* node, RZ_Uint16 token, RZ_String_t* name) {
    const RZ_Status_t status = RZ_HED_DomHelper_GetTokenName(node, token, true, name);
    if (status != RZ_STAT_SUCCESS) return status;
    if (auto* equals = static_cast<RZ_Ucs2*>(RZ_String_findChar(name, '=', RZ_CHARSET_UCS_2))) *equals = 0;
    return RZ_STAT_SUCCESS;
}

// The token under which the element carries the attribute: compiled decks
// write an attribute with a common value as one start token that holds the
// value's beginning ("type=accept", "href=http://"), which a lookup by the
// attribute's own token does not find. 0 when the element lacks it.
RZ_Uint16 CarriedToken(RZ_DOM_Node_t* node, RZ_Uint16 attribute) {
    if (!node || RZ_DOM_Node_getNodeType(node) != RZ_DOM_ELEMENT_NODE) return 0;
    RZ_DOM_AttributeHandle handle{};
    if (RZ_DOM_ElementNode_getAttributeHandleByToken(node, attribute, &handle) == RZ_STAT_SUCCESS) return attribute;
    if (!RZ_DOM_ElementNode_hasAttributes(node)) return 0;
    RZ_String_t wanted{};
    if (AttributeName(node, attribute, &wanted) != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&wanted);
        return 0;
    }
    RZ_Uint16 found = 0;
    RZ_DOM_AttributeListHandle list;
    if (RZ_DOM_ElementNode_getAttributeListHandle(node, &list) == RZ_STAT_SUCCESS) {
        while (!found && RZ_DOM_AttributeListHandle_getNextAttribute(&list, &handle) == RZ_STAT_WBXML_ITERATE_MORE) {
            const auto token = static_cast<RZ_Uint16>(RZ_DOM_AttributeHandle_getToken(&handle) & 0xFFFF);
            if (token == 0 || token == attribute) continue;
            RZ_String_t name{};
            if (AttributeName(node, token, &name) == RZ_STAT_SUCCESS &&
                RZ_Str_Strcmp(static_cast<const RZ_Ucs2*>(name.storage), static_cast<const RZ_Ucs2*>(wanted.storage)) ==
                    0)
                found = token;
            RZ_String_deleteStorage(&name);
        }
    }
    RZ_String_deleteStorage(&wanted);
    return found;
}

// Whether the element carries the attribute at all (an empty value counts).
bool HasAttribute(const RZ_Wml_Element_t* element, RZ_Uint16 attribute) {
    return CarriedToken(element->domElement, attribute) != 0;
}

// Reads a postfield's name and value: 1 with both (the value none when
// missing), 0 for a postfield without a name, 145 for an empty name, 10.
RZ_Status_t ReadPostfield(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list, const RZ_Wml_Element_t* field,
                          RZ_Ucs2** name, RZ_Ucs2** value) {
    *name = nullptr;
    *value = nullptr;
    RZ_Status_t status = RZ_Wml_Decoder_GetAttributeString(decoder, field, RZ_WML_ATTR_NAME, list, name);
    if (status == RZ_STAT_FAILURE) return HasAttribute(field, RZ_WML_ATTR_NAME) ? RZ_STAT_WML_BAD_DECK : status;
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_Wml_Decoder_GetAttributeString(decoder, field, RZ_WML_ATTR_VALUE, list, value);
    if (status == RZ_STAT_FAILURE) return RZ_STAT_SUCCESS;
    if (status != RZ_STAT_SUCCESS) {
        RZ_Str_Delete(*name);
        *name = nullptr;
    }
    return status;
}

const RZ_Ucs2 kEmpty[] = {0};

}  // namespace

// ---- Deck and cards ----

RZ_Wml_Decoder_t* RZ_Wml_Decoder_New() {
    auto* decoder = static_cast<RZ_Wml_Decoder_t*>(RZ_Mem_Malloc(sizeof(RZ_Wml_Decoder_t)));
    if (decoder) *decoder = RZ_Wml_Decoder_t{};
    return decoder;
}

RZ_Status_t RZ_Wml_Decoder_SetDeck(RZ_Wml_Decoder_t* decoder, RZ_Buffer* content, RZ_Uint32 charset,
                                   RZ_Uint8 textFlag) {
    RZ_ASSERT(decoder);
    if (!content || !content->data || content->length == 0) {
        if (content) {
            RZ_Mem_Free(content->data);
            RZ_Mem_Free(content);
        }
        return RZ_STAT_WML_BAD_DECK;
    }
    RZ_Wml_Deck_t* deck = RZ_Wml_Deck_New(content, charset, textFlag);
    if (!deck) return RZ_STAT_WML_BAD_DECK;
    RZ_Wml_Deck_Delete(decoder->deck);
    decoder->deck = deck;
    decoder->card = RZ_Wml_Element_t{};
    return RZ_STAT_SUCCESS;
}

void RZ_Wml_Decoder_Delete(RZ_Wml_Decoder_t* decoder) {
    if (!decoder) return;
    RZ_Wml_Deck_Delete(decoder->deck);
    RZ_Mem_Free(decoder);
}

RZ_Bool RZ_Wml_Decoder_GetCardElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* card) {
    RZ_ASSERT(decoder && card);
    *card = RZ_Wml_Element_t{};
    card->domElement = RZ_Wml_Deck_GetCurrentCard(decoder->deck);
    return card->domElement != nullptr;
}

void RZ_Wml_Decoder_SetCardElement(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* card) {
    RZ_ASSERT(decoder && card);
    RZ_Wml_Deck_SetCurrentCard(decoder->deck, card->domElement);
    decoder->card = *card;
}

RZ_Status_t RZ_Wml_Decoder_SetCardByName(RZ_Wml_Decoder_t* decoder, const RZ_Ucs2* name) {
    RZ_ASSERT(decoder);
    if (!decoder->deck) return RZ_STAT_WML_CARD_NOT_FOUND;
    const RZ_Status_t status = RZ_Wml_Deck_SetCardByName(decoder->deck, name);
    if (status != RZ_STAT_SUCCESS) return status;
    decoder->card = RZ_Wml_Element_t{0, RZ_Wml_Deck_GetCurrentCard(decoder->deck)};
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_Wml_Decoder_GetHeadElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* head) {
    return FindTopElement(decoder, RZ_WML_ELEM_HEAD, head);
}

RZ_Bool RZ_Wml_Decoder_GetTemplateElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_Element_t* element) {
    return FindTopElement(decoder, RZ_WML_ELEM_TEMPLATE, element);
}

RZ_Status_t RZ_Wml_Decoder_GetCardName(RZ_Wml_Decoder_t* decoder, RZ_Ucs2** name) {
    RZ_ASSERT(decoder && name);
    *name = nullptr;
    RZ_Wml_Element_t card;
    if (!RZ_Wml_Decoder_GetCardElement(decoder, &card)) return RZ_STAT_FAILURE;
    return RZ_Wml_Decoder_GetAttributeString(decoder, &card, RZ_WML_ATTR_ID, nullptr, name);
}

RZ_Status_t RZ_Wml_Decoder_GetCardTitle(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list, RZ_Ucs2** title) {
    RZ_ASSERT(decoder && title);
    *title = nullptr;
    RZ_Wml_Element_t card;
    if (!RZ_Wml_Decoder_GetCardElement(decoder, &card)) return RZ_STAT_FAILURE;
    return RZ_Wml_Decoder_GetAttributeString(decoder, &card, RZ_WML_ATTR_TITLE, list, title);
}

RZ_Uint32 RZ_Wml_Decoder_GetPublicId(RZ_Wml_Decoder_t* decoder) {
    return decoder && decoder->deck ? RZ_HED_DomTree_GetPublicId(decoder->deck->tree) : 0;
}

RZ_Uint8 RZ_Wml_Decoder_GetVersion(RZ_Wml_Decoder_t* decoder) {
    return decoder && decoder->deck ? RZ_HED_DomTree_GetVersion(decoder->deck->tree) : 0;
}

RZ_Uint32 RZ_Wml_Decoder_GetCharset(RZ_Wml_Decoder_t* decoder) {
    return decoder && decoder->deck ? RZ_HED_DomTree_GetCharacterEncoding(decoder->deck->tree) : 0;
}

// ---- Elements ----

RZ_Status_t RZ_Wml_Decoder_GetElementType(RZ_Wml_Decoder_t*, const RZ_Wml_Element_t* element, RZ_Uint16* token) {
    RZ_ASSERT(element && token);
    const RZ_Uint8 type = element->domElement ? RZ_DOM_Node_getNodeType(element->domElement) : 0;
    if (type == RZ_DOM_TEXT_NODE || type == RZ_DOM_CDATA_SECTION_NODE)
        *token = RZ_WML_ELEM_TEXT;
    else
        *token = element->domElement ? RZ_HED_DomHelper_GetElementToken(element->domElement) : 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_Decoder_GetAttributeString(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                              RZ_Uint16 attribute, RZ_Wml_VarList_t* list, RZ_Ucs2** value) {
    RZ_ASSERT(decoder && element && value);
    *value = nullptr;
    if (!decoder->deck || !element->domElement) return RZ_STAT_FAILURE;
    const RZ_Uint16 carried = CarriedToken(element->domElement, attribute);
    if (!carried) return RZ_STAT_FAILURE;
    RZ_HED_DomHelper_t* helper = RZ_Wml_Deck_GetDomHelper(decoder->deck, list);
    RZ_String_t read{};
    RZ_Status_t status = RZ_HED_DomHelper_GetAttributeValue(helper, element->domElement, carried, &read);
    // No later read sees this caller's variables.
    RZ_Wml_Deck_GetDomHelper(decoder->deck, nullptr);
    if (status == RZ_STAT_SUCCESS && read.storage) {
        *value = static_cast<RZ_Ucs2*>(read.storage);
        return RZ_STAT_SUCCESS;
    }
    RZ_String_deleteStorage(&read);
    if (status == RZ_STAT_SUCCESS || status == RZ_STAT_NOT_FOUND || status == RZ_STAT_DOM_NODE_TYPE_ERR)
        return RZ_STAT_FAILURE;
    return status;
}

RZ_Bool RZ_Wml_Decoder_AttributeEquals(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                       RZ_Uint16 attribute, const char* constant, RZ_Wml_VarList_t* list) {
    RZ_Ucs2* value = nullptr;
    if (RZ_Wml_Decoder_GetAttributeString(decoder, element, attribute, list, &value) != RZ_STAT_SUCCESS) return false;
    const bool equal = constant && RZ_Str_StrcmpConst(value, constant) == 0;
    RZ_Str_Delete(value);
    return equal;
}

RZ_Status_t RZ_Wml_Decoder_GetText(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Element_t* element,
                                   RZ_Wml_VarList_t* list, RZ_Ucs2** text) {
    RZ_ASSERT(decoder && element && text);
    *text = nullptr;
    if (!decoder->deck || !element->domElement) return RZ_STAT_FAILURE;
    RZ_HED_DomHelper_t* helper = RZ_Wml_Deck_GetDomHelper(decoder->deck, list);
    RZ_String_t read{};
    RZ_Uint32 encoding = 0;
    const RZ_Status_t status = RZ_HED_DomHelper_GetText(helper, element->domElement, 0, &read, &encoding);
    RZ_Wml_Deck_GetDomHelper(decoder->deck, nullptr);
    if (status == RZ_STAT_SUCCESS && read.storage) {
        *text = static_cast<RZ_Ucs2*>(read.storage);
        return RZ_STAT_SUCCESS;
    }
    RZ_String_deleteStorage(&read);
    return status == RZ_STAT_SUCCESS ? RZ_STAT_FAILURE : status;
}

RZ_Bool RZ_Wml_Decoder_GetFirstChild(RZ_Wml_Decoder_t*, const RZ_Wml_Element_t* element, RZ_Wml_Element_t* child) {
    RZ_ASSERT(element && child);
    *child = RZ_Wml_Element_t{0, element->domElement ? RZ_DOM_Node_getFirstChild(element->domElement) : nullptr};
    return child->domElement != nullptr;
}

RZ_Bool RZ_Wml_Decoder_GetNextSibling(RZ_Wml_Decoder_t*, const RZ_Wml_Element_t* element,
                                      RZ_Wml_Element_t* sibling) {
    RZ_ASSERT(element && sibling);
    *sibling = RZ_Wml_Element_t{0, element->domElement ? RZ_DOM_Node_getNextSibling(element->domElement) : nullptr};
    return sibling->domElement != nullptr;
}

RZ_Bool RZ_Wml_Decoder_HasChildren(RZ_Wml_Decoder_t*, const RZ_Wml_Element_t* element) {
    RZ_ASSERT(element);
    return element->domElement && RZ_DOM_Node_getFirstChild(element->domElement) != nullptr;
}

void RZ_Wml_Decoder_CopyElement(RZ_Wml_Decoder_t*, const RZ_Wml_Element_t* source, RZ_Wml_Element_t* destination) {
    RZ_ASSERT(source && destination);
    destination->id = source->id;
    destination->domElement = source->domElement;
}

RZ_Status_t RZ_Wml_Decoder_ChildIterInit(RZ_Wml_ChildIter_t* iter, RZ_Wml_Decoder_t* decoder,
                                         const RZ_Wml_Element_t* container) {
    RZ_ASSERT(iter && container);
    iter->decoder = decoder;
    return RZ_Wml_DeckIter_Init(&iter->iter, container->domElement, 1);
}

RZ_Bool RZ_Wml_Decoder_ChildIterNext(RZ_Wml_ChildIter_t* iter, RZ_Wml_Element_t* element) {
    RZ_ASSERT(iter && element);
    *element = RZ_Wml_Element_t{0, RZ_Wml_DeckIter_Next(&iter->iter)};
    return element->domElement != nullptr;
}

RZ_Status_t RZ_Wml_Decoder_FindDoElement(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list,
                                         const RZ_Wml_Element_t* container, RZ_Uint16 attribute,
                                         const RZ_Ucs2* search) {
    RZ_ASSERT(decoder && container);
    if (!search) return RZ_STAT_FAILURE;
    RZ_Wml_ChildIter_t children;
    RZ_Wml_Decoder_ChildIterInit(&children, decoder, container);
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
        RZ_Uint16 token = 0;
        RZ_Wml_Decoder_GetElementType(decoder, &child, &token);
        if (token == RZ_WML_ELEM_DO) {
            RZ_Ucs2* value = nullptr;
            RZ_Status_t status = RZ_Wml_Decoder_GetAttributeString(decoder, &child, attribute, list, &value);
            // A do element's name defaults to its type.
            if (status == RZ_STAT_FAILURE && attribute == RZ_WML_ATTR_NAME)
                status = RZ_Wml_Decoder_GetAttributeString(decoder, &child, RZ_WML_ATTR_TYPE, list, &value);
            if (status == RZ_STAT_OUT_OF_MEMORY) return status;
            const bool match = value && RZ_Str_Strcmp(value, search) == 0;
            RZ_Str_Delete(value);
            if (match) return RZ_STAT_SUCCESS;
        } else if (token == RZ_WML_ELEM_P || token == RZ_WML_ELEM_FIELDSET ||
                   (token == RZ_WML_ELEM_UNKNOWN && RZ_Wml_Decoder_HasChildren(decoder, &child))) {
            const RZ_Status_t status = RZ_Wml_Decoder_FindDoElement(decoder, list, &child, attribute, search);
            if (status != RZ_STAT_FAILURE) return status;
        }
    }
    return RZ_STAT_FAILURE;
}

RZ_Status_t RZ_Wml_Decoder_GetPostfields(RZ_Wml_Decoder_t* decoder, RZ_Wml_VarList_t* list,
                                         const RZ_Wml_Element_t* go, RZ_NVPair_t** fields) {
    RZ_ASSERT(decoder && go && fields);
    *fields = nullptr;
    RZ_NVPair_t* pairs = RZ_NVPair_New();
    if (!pairs) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (int pass = 0; pass < 2 && status == RZ_STAT_SUCCESS; ++pass) {
        if (pass == 1) {
            status = RZ_NVPair_AllocStorage(pairs);
            if (status != RZ_STAT_SUCCESS) break;
        }
        RZ_Wml_ChildIter_t children;
        RZ_Wml_Decoder_ChildIterInit(&children, decoder, go);
        RZ_Wml_Element_t child;
        while (status == RZ_STAT_SUCCESS && RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
            RZ_Uint16 token = 0;
            RZ_Wml_Decoder_GetElementType(decoder, &child, &token);
            if (token != RZ_WML_ELEM_POSTFIELD) continue;
            RZ_Ucs2 *name = nullptr, *value = nullptr;
            status = ReadPostfield(decoder, list, &child, &name, &value);
            if (status == RZ_STAT_FAILURE) {
                // A postfield without a name adds nothing.
                status = RZ_STAT_SUCCESS;
                continue;
            }
            if (status == RZ_STAT_SUCCESS) {
                const RZ_Ucs2* shown = value ? value : kEmpty;
                status = pass == 0 ? RZ_NVPair_CalSize(pairs, name, shown) : RZ_NVPair_Add(pairs, name, shown);
            }
            RZ_Str_Delete(name);
            RZ_Str_Delete(value);
        }
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_NVPair_Delete(pairs);
        return status;
    }
    RZ_NVPair_ResetIter(pairs);
    if (RZ_NVPair_IsEmpty(pairs)) {
        RZ_NVPair_Delete(pairs);
        return RZ_STAT_SUCCESS;
    }
    *fields = pairs;
    return RZ_STAT_SUCCESS;
}

// ---- Variable lists and contexts ----

RZ_HED_Context_t* RZ_Wml_VarContext_FromList(RZ_HED_Context_t* context, RZ_Wml_VarList_t* list) {
    RZ_HED_Context_t* filled = context ? context : RZ_HED_Context_New();
    if (!filled) return nullptr;
    for (RZ_Wml_VarEntry_t* entry = list ? list->next : nullptr; entry; entry = entry->next) {
        if (!entry->name || !entry->value) continue;
        RZ_String_t name{}, value{};
        RZ_String_initialize(&name, entry->name, RZ_CHARSET_UCS_2);
        RZ_String_initialize(&value, entry->value, RZ_CHARSET_UCS_2);
        if (RZ_HED_Context_SetVariable(filled, &name, &value) != RZ_STAT_SUCCESS) {
            if (!context) RZ_Object_Delete(filled);
            return nullptr;
        }
    }
    return filled;
}

RZ_Status_t RZ_Wml_VarList_FromContext(RZ_HED_Context_t* context, RZ_Wml_VarList_t* list, RZ_Uint32 segment) {
    RZ_Wml_VarList_Clear(list);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // From the last to the first: each addition goes to the front, so the
    // list ends in the context's order.
    for (RZ_Uint32 i = RZ_HED_Context_GetCount(context); i > 0; --i) {
        const RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, i - 1);
        if (!variable) continue;
        status = RZ_Wml_VarList_Add(list, static_cast<const RZ_Ucs2*>(variable->name.storage),
                                    variable->value.storage ? static_cast<const RZ_Ucs2*>(variable->value.storage)
                                                            : kEmpty,
                                    segment);
    }
    return status;
}

void RZ_Wml_FreeStringHolder(RZ_Wml_StringHolder_t* holder) {
    if (!holder) return;
    RZ_Str_Delete(holder->string);
    RZ_Mem_Free(holder);
}
