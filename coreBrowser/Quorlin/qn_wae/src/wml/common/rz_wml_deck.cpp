// The deck: a parsed WML document with its DOM helper and current card, the
// iterator over an element's children, and the WML entity set.
#include <new>

#include "rz_hed_context.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_domtree.h"
#include "rz_object.h"
#include "rz_wml_decoder.h"
#include "rz_wml_entityset.h"
#include "rz_wml_interp.h"
#include "rzx_mem_ujx.h"

namespace {

// Sorted by name in byte order for the DOM helper's search.
const RZ_HED_EntityEntry_t kWmlEntities[] = {
    {"amp", 38}, {"apos", 39}, {"gt", 62}, {"lt", 60}, {"nbsp", 160}, {"quot", 34}, {"shy", 173},
};

const RZ_HED_EntitySet_Class_t kWmlEntitySetClass = {{&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
                                                     sizeof kWmlEntities / sizeof kWmlEntities[0], kWmlEntities};

void DeleteContext(RZ_HED_DomHelper_t* helper) {
    if (helper->variableContext) RZ_Object_Delete(helper->variableContext);
    helper->variableContext = nullptr;
}

}  // namespace

const RZ_HED_EntitySet_t RZ_Wml1x_EntitySet = {{RZ_Class(&kWmlEntitySetClass)}};

RZ_Wml_Deck_t* RZ_Wml_Deck_New(RZ_Buffer* wbxml, RZ_Uint32 charset, RZ_Uint8 textFlag) {
    auto* deck = static_cast<RZ_Wml_Deck_t*>(RZ_Mem_Malloc(sizeof(RZ_Wml_Deck_t)));
    auto* helper = static_cast<RZ_HED_DomHelper_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_DomHelper_t)));
    if (!deck || !helper) {
        RZ_Mem_Free(deck);
        RZ_Mem_Free(helper);
        if (wbxml) {
            RZ_Mem_Free(wbxml->data);
            RZ_Mem_Free(wbxml);
        }
        return nullptr;
    }
    // The tree takes the buffer whether or not it parses.
    RZ_HED_DomTree_t* tree = RZ_HED_DomTree_New(wbxml, charset, RZ_WML_PUBLIC_ID_13);
    if (!tree) {
        RZ_Mem_Free(deck);
        RZ_Mem_Free(helper);
        return nullptr;
    }
    *helper = RZ_HED_DomHelper_t{&RZ_Wml1x_EntitySet, nullptr, textFlag};
    *deck = RZ_Wml_Deck_t{tree, helper, nullptr};
    RZ_HED_DomHelper_PrintDomTree(helper, RZ_HED_DomTree_GetRootNode(tree));
    return deck;
}

void RZ_Wml_Deck_Delete(RZ_Wml_Deck_t* deck) {
    if (!deck) return;
    RZ_HED_DomTree_Delete(deck->tree);
    if (deck->helper) {
        DeleteContext(deck->helper);
        RZ_Mem_Free(deck->helper);
    }
    RZ_Mem_Free(deck);
}

RZ_HED_DomTree_t* RZ_Wml_Deck_GetDomTree(RZ_Wml_Deck_t* deck) { return deck ? deck->tree : nullptr; }

RZ_HED_DomHelper_t* RZ_Wml_Deck_GetDomHelper(RZ_Wml_Deck_t* deck, RZ_Wml_VarList_t* list) {
    if (!deck) return nullptr;
    RZ_HED_DomHelper_t* helper = deck->helper;
    if (helper->variableContext) RZ_HED_Context_Clear(helper->variableContext);
    if (!list) {
        DeleteContext(helper);
        return helper;
    }
    RZ_HED_Context_t* context = RZ_Wml_VarContext_FromList(helper->variableContext, list);
    if (!context) DeleteContext(helper);
    helper->variableContext = context;
    return helper;
}

RZ_DOM_Node_t* RZ_Wml_Deck_GetCurrentCard(RZ_Wml_Deck_t* deck) { return deck ? deck->currentCard : nullptr; }

void RZ_Wml_Deck_SetCurrentCard(RZ_Wml_Deck_t* deck, RZ_DOM_Node_t* card) {
    if (deck) deck->currentCard = card;
}

RZ_DOM_Node_t* RZ_Wml_Deck_FindCard(RZ_Wml_Deck_t* deck, const RZ_Ucs2* name) {
    if (!deck) return nullptr;
    RZ_HED_DomHelper_t* helper = RZ_Wml_Deck_GetDomHelper(deck, nullptr);
    return RZ_HED_DomHelper_FindElement(helper, RZ_HED_DomTree_GetRootNode(deck->tree), 2, RZ_WML_ELEM_CARD,
                                        name ? RZ_WML_ATTR_ID : 0, name);
}

RZ_Status_t RZ_Wml_Deck_SetCardByName(RZ_Wml_Deck_t* deck, const RZ_Ucs2* name) {
    RZ_DOM_Node_t* card = RZ_Wml_Deck_FindCard(deck, name);
    if (!card) return RZ_STAT_WML_CARD_NOT_FOUND;
    deck->currentCard = card;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_DeckIter_Init(RZ_Wml_DeckIter_t* iter, RZ_DOM_Node_t* container, RZ_Uint32 mode) {
    RZ_ASSERT(iter);
    *iter = RZ_Wml_DeckIter_t{container, nullptr, mode};
    return RZ_STAT_SUCCESS;
}

RZ_DOM_Node_t* RZ_Wml_DeckIter_Next(RZ_Wml_DeckIter_t* iter) {
    if (!iter || !iter->container) return nullptr;
    iter->current = iter->current ? RZ_DOM_Node_getNextSibling(iter->current) : RZ_DOM_Node_getFirstChild(iter->container);
    // Once past the last child the iteration stays at its end.
    if (!iter->current) iter->container = nullptr;
    return iter->current;
}
