// Do elements and link texts: a do becomes an entry of the browser's
// options list under its label; a link with nothing to see gets a text.
#include <cstdint>

#include "rz_cxml_string.h"
#include "rz_dom.h"
#include "rz_hed_domhelper.h"
#include "rz_lmgr_text.h"
#include "rz_system_timer_ujx.h"
#include "rz_text.h"
#include "rz_wml1x_cardend.h"
#include "rz_wml1x_display.h"
#include "rz_wml_interp.h"
#include "rzx_string.h"
#include "text.h"

namespace {

const RZ_Ucs2* UiText(RZ_Uint16 id) { return reinterpret_cast<const RZ_Ucs2*>(TEXT_ID(id)); }

struct DoType {
    const char* type;
    RZ_Uint16 text;
};
constexpr DoType kDoTypes[] = {
    {"accept", RZ_WML1X_TEXT_ACCEPT}, {"prev", RZ_WML1X_TEXT_PREV},       {"help", RZ_WML1X_TEXT_HELP},
    {"reset", RZ_WML1X_TEXT_RESET},   {"options", RZ_WML1X_TEXT_OPTIONS}, {"delete", RZ_WML1X_TEXT_DELETE},
};

RZ_Status_t KeepLabel(RZ_Wml1x_ContentHandler_t* ch, RZ_Ucs2* label) {
    if (!ch->itemList) ch->itemList = RZ_DS_NewList(16);
    if (!ch->itemList) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_DS_Array_Append(ch->itemList, label);
}

// A copy of a DOM string (null for an empty one); the string is emptied.
RZ_Ucs2* TakeString(RZ_String_t* string) {
    const auto* storage = static_cast<const RZ_Ucs2*>(RZ_String_getStorage(string));
    RZ_Ucs2* copy = storage && storage[0] ? RZ_Str_Strdup(storage) : nullptr;
    RZ_String_deleteStorage(string);
    return copy;
}

// Whether the link's subtree shows something: an image, or a text that is
// not empty (white space counts).
RZ_Status_t HasVisibleContent(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* link, bool* visible) {
    *visible = false;
    RZ_cXML_DOM_DOMVisitor* walk = RZ_cXML_DOM_DOMVisitor_New(link);
    if (!walk) return RZ_STAT_OUT_OF_MEMORY;
    for (RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(walk, RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE);
         node && !*visible; node = RZ_cXML_DOM_DOMVisitor_Next(walk, RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE)) {
        if (RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE) {
            *visible = RZ_HED_DomHelper_GetElementToken(node) == RZ_WML_ELEM_IMG;
            continue;
        }
        RZ_String_t text{};
        if (RZ_HED_DomHelper_GetText(helper, node, 0, &text, nullptr) == RZ_STAT_SUCCESS) {
            const auto* storage = static_cast<const RZ_Ucs2*>(RZ_String_getStorage(&text));
            *visible = storage && storage[0];
        }
        RZ_String_deleteStorage(&text);
    }
    RZ_Object_Delete(walk);
    return RZ_STAT_SUCCESS;
}

// The fallback text of a link without visible content: its title, its href,
// else the href of its go task or the prev text; null when there is none.
RZ_Status_t FallbackText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* link, RZ_Ucs2** text) {
    *text = nullptr;
    for (RZ_Uint16 token : {RZ_WML_ATTR_TITLE, RZ_WML_ATTR_HREF}) {
        RZ_String_t value{};
        const RZ_Status_t status = RZ_HED_DomHelper_GetAttributeValue(helper, link, token, &value);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        *text = status == RZ_STAT_SUCCESS ? TakeString(&value) : (RZ_String_deleteStorage(&value), nullptr);
        if (*text) return RZ_STAT_SUCCESS;
    }
    RZ_cXML_DOM_DOMVisitor* walk = RZ_cXML_DOM_DOMVisitor_New(link);
    if (!walk) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(walk, RZ_DOM_ELEMENT_NODE); node;
         node = RZ_cXML_DOM_DOMVisitor_Next(walk, RZ_DOM_ELEMENT_NODE)) {
        const RZ_Uint16 token = RZ_HED_DomHelper_GetElementToken(node);
        if (token == RZ_WML_ELEM_GO) {
            RZ_String_t href{};
            status = RZ_HED_DomHelper_GetAttributeValue(helper, node, RZ_WML_ATTR_HREF, &href);
            if (status == RZ_STAT_SUCCESS) *text = TakeString(&href);
            else RZ_String_deleteStorage(&href);
            if (status == RZ_STAT_NOT_FOUND) status = RZ_STAT_SUCCESS;
            break;
        }
        if (token == RZ_WML_ELEM_PREV) {
            // The prev text of the phone's language, as the link's text
            // (empty without the language's texts).
            const auto* prev = language_text_load(text_current_language)
                                   ? reinterpret_cast<const RZ_Ucs2*>(
                                         text_get(TEXT_ID(RZ_WML1X_TEXT_PREV_LINK), text_current_language))
                                   : nullptr;
            *text = RZ_Str_Strdup(prev ? prev : reinterpret_cast<const RZ_Ucs2*>(u""));
            if (!*text) status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
    }
    RZ_Object_Delete(walk);
    return status;
}

}  // namespace

RZ_Status_t RZ_Wml1x_AddDoOption(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t*) {
    RZ_Ucs2* label = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementAttribute(&ch->interp, id, RZ_WML_ATTR_LABEL, &label);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Ucs2* entry = nullptr;
    if (label && label[0]) {
        status = KeepLabel(ch, label);
        if (status != RZ_STAT_SUCCESS) {
            RZ_Str_Delete(label);
            return status;
        }
        entry = label;
    } else {
        RZ_Str_Delete(label);
        RZ_Ucs2* type = nullptr;
        status = RZ_Wml_GetElementAttribute(&ch->interp, id, RZ_WML_ATTR_TYPE, &type);
        if (status != RZ_STAT_SUCCESS) return status;
        entry = UiText(RZ_WML1X_TEXT_UNKNOWN);
        if (type) {
            bool known = !type[0] || RZ_Str_StrcmpConst(type, "unknown") == 0;
            for (const DoType& t : kDoTypes) {
                if (RZ_Str_StrcmpConst(type, t.type) == 0) {
                    entry = UiText(t.text);
                    known = true;
                    break;
                }
            }
            if (known) {
                RZ_Str_Delete(type);
            } else {
                status = KeepLabel(ch, type);
                if (status != RZ_STAT_SUCCESS) {
                    RZ_Str_Delete(type);
                    return status;
                }
                entry = type;
            }
        }
    }
    RZ_UJXOptionList_AddEntry(entry, id, 1);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_CompleteLinkText(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_LMgr_Box_t* link) {
    RZ_Uint16 type = 0;
    RZ_Wml_Element_t* element = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementById(interp, id, &type, &element);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!interp->decoder || !interp->decoder->deck) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Wml_Deck_t* deck = interp->decoder->deck;
    RZ_HED_DomHelper_t* helper = RZ_Wml_Deck_GetDomHelper(deck, interp->var_list);

    bool visible = false;
    auto* box = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(link);
    if (RZ_LMgr_Box_IsA(link, &RZ_LMgr_ContainerBox_Class) && RZ_LMgr_ContainerBox_GetChildCount(box) > 0)
        status = HasVisibleContent(helper, element->domElement, &visible);
    RZ_Ucs2* text = nullptr;
    if (status == RZ_STAT_SUCCESS && !visible) status = FallbackText(helper, element->domElement, &text);
    RZ_Wml_Deck_GetDomHelper(deck, nullptr);  // the helper's variables go
    if (status != RZ_STAT_SUCCESS || !text) {
        RZ_Str_Delete(text);
        return status;
    }

    RZ_Text_Abstract_t* object = RZ_Text_UCS2_New(text, RZ_Str_Strlen(text), RZ_TEXT_TAKE_OWNERSHIP);
    if (!object) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_TextBox_t* textBox = RZ_LMgr_TextBox_New(1, object);
    if (!textBox) {
        RZ_Object_Delete(object);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    status = RZ_LMgr_Box_IsA(link, &RZ_LMgr_ContainerBox_Class)
                 ? RZ_LMgr_ContainerBox_AddChild(box, &textBox->super.super.super)
                 : RZ_STAT_UNEXPECTED_ERROR;
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(textBox);
    return status;
}
