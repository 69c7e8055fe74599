/*
 * Turns the elements of XHTML forms into layout boxes and connects them to the state of their
 * form. Work comes in two steps for an element: an Initialize function registers the control with
 * the form's liaison, and a CreateBoxTree function later builds the boxes and fills in their first
 * values. The liaison, looked up from the content handler by node, is the state the two steps
 * share; where there is none, controls get no box. Constant class and module tables near the end
 * map element tokens to these functions. The last functions manage the liaisons and the control
 * set they share, and hand the control values to the page's history data.
 */
#include "AppServices.h"
#include "rz_image_simple.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_domhelper.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr.h"
#include "rz_markup_collector.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;

// Attribute tokens for the lookups through Str and Text below.
constexpr RZ_Uint16 aCols = 0x1F;
constexpr RZ_Uint16 aLabel = 0x37;
constexpr RZ_Uint16 aMaxlength = 0x3E;
constexpr RZ_Uint16 aMultiple = 0x46;
constexpr RZ_Uint16 aRows = 0x64;
constexpr RZ_Uint16 aSelected = 0x6A;
// Indexes into the canned images. CreateImageButtonBox uses them when an image input has no
// picture of its own to show.
constexpr RZ_Uint8 kImageLoading = 5;
constexpr RZ_Uint8 kImageMissing = 4;

// The pointer passes through void*, so the compiler neither checks the type nor adjusts the
// address. Use it just for types that hold their RZ_LMgr_Box_t part at offset zero.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }

// Callers must test for null. They take it to mean that the node has no form state, and then skip
// registration or box building without reporting an error.
RZ_XHTML_FormLiaison_t* LiaisonOf(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    return reinterpret_cast<RZ_XHTML_FormLiaison_t*>(RZ_XHTML_ContentHandler_GetFormLiaison(contentHandler, node));
}

// Gives the class table whose function pointers work on the liaison. The calls do not bind the
// object, so &liaison->super has to be passed again as the first argument.
const RZ_FBox_FormLiaison_Class_t* Slots(RZ_XHTML_FormLiaison_t* liaison) {
    return RZ_FBox_FormLiaison_ClassOf(&liaison->super);
}

// The application services table the form boxes call (the one the
// document root's services record carries), or none.
const void* AppServices(RZ_XHTML_ContentHandler_t* contentHandler) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(contentHandler);
    return root && root->appServices ? root->appServices->table : nullptr;
}

// The node travels as an RZ_Word, the same form in which StartLoad and LookupChild receive it
// elsewhere here. A null result is handled by the callers as a box that cannot be made.
RZ_HED_EventHandler_t* Events(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    return RZ_HED_EventHandler_New(&contentHandler->super.super.super, reinterpret_cast<RZ_Word>(node));
}

// Accepts a null node and answers false. The node type is tested before the token because text
// nodes also turn up among the children being walked.
bool IsElement(RZ_DOM_Node_t* node, RZ_Uint16 token) {
    return node && RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE && RZ_HED_DomHelper_GetElementToken(node) == token;
}

// The attribute as a string (null when absent); 10 in the status when out of memory.
RZ_Ucs2* Str(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node, RZ_Uint16 attribute,
             RZ_Status_t* status) {
    // The status is written on exhaustion alone and never reset, so the caller must start it at
    // success and can then use one variable over several calls. Other lookup failures look like an
    // absent attribute. The caller frees the string with RZ_Mem_Free.
    RZ_Ucs2* value = nullptr;
    if (RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, node, attribute, &value) == RZ_STAT_OUT_OF_MEMORY)
        *status = RZ_STAT_OUT_OF_MEMORY;
    return value;
}

// Follows the same status convention as Str, but yields a text object, which is released with
// RZ_Object_Delete unless a box takes it.
RZ_Text_Abstract_t* Text(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node, RZ_Uint16 attribute,
                         RZ_Status_t* status) {
    RZ_Status_t got = RZ_STAT_NOT_FOUND;
    RZ_Text_Abstract_t* text = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, node, attribute, &got);
    if (got == RZ_STAT_OUT_OF_MEMORY) *status = RZ_STAT_OUT_OF_MEMORY;
    return text;
}

// Stands in for a missing label, so that option and group boxes get a text object and null can
// keep meaning that memory ran out.
RZ_Text_Abstract_t* EmptyText() {
    static const RZ_Ucs2 kEmpty[] = {0};
    return RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kEmpty), 0, RZ_TEXT_COPY);
}

// The box is detached before it is deleted, since the parent would otherwise keep a pointer to
// freed memory. Use it for boxes already added; one that was never added is deleted directly.
void Drop(RZ_LMgr_ContainerBox_t* parent, RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_RemoveChild(parent, box);
    RZ_Object_Delete(box);
}

RZ_Uint16 Display(RZ_LMgr_Box_t* box) { return RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE); }

// ---- form ----

RZ_Status_t FormInitialize(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                           RZ_DOM_Node_t* node) {
    // The result of creating the liaison is not passed on, so a form without one still counts as
    // initialized. The code that looks a liaison up later copes with null.
    RZ_XHTML_ElementHandler_DefaultInitialize(handler, contentHandler, node);
    RZ_XHTML_ContentHandler_CreateFormLiaison(contentHandler, node);
    return RZ_STAT_SUCCESS;
}

// ---- input ----

// The display of a probe box styled for the element; 10 when it cannot be made.
RZ_Status_t GetDisplay(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                       RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent, RZ_Uint16* display) {
    // Which box an input needs, and whether it needs one, has to be known before the real box is
    // built. A throwaway box is therefore styled in its place and asked for its display.
    RZ_LMgr_Box_t* probe = RZ_LMgr_Box_New(0);
    if (!probe) return RZ_STAT_OUT_OF_MEMORY;
    // The probe joins the parent before styling so that the styles are applied to a box that has
    // its place in the tree.
    const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(parent, probe);
    if (added != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(probe);
        return added;
    }
    // The display is read before Drop frees the probe. A styling failure other than lack of memory
    // is tolerated, and the display is then whatever the probe holds at that point.
    const RZ_Status_t styled = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, probe, nullptr);
    *display = Display(probe);
    Drop(parent, probe);
    return styled == RZ_STAT_OUT_OF_MEMORY ? styled : RZ_STAT_SUCCESS;
}

// Builds the single-line text field, plain or password, and sets its limits and title. The value
// is not filled in here: CreateBox does that after styling, through InitInputBoxValue.
RZ_Status_t CreateInputBox(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                           RZ_XHTML_FormLiaison_t* liaison, RZ_HED_EventHandler_t* events, bool password,
                           RZ_LMgr_Box_t** out) {
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Uint16 size = 0;
    RZ_Ucs2* sizeText = Str(contentHandler, node, aSize, &status);
    if (status != RZ_STAT_SUCCESS) return status;
    // Three cases: no size attribute leaves 0, a valid number such as "20" gives 20, and text that
    // is not a number, such as "abc", gives 14.
    if (sizeText) size = RZ_Str_IsValidInt(sizeText) ? static_cast<RZ_Uint16>(RZ_Str_Atoi(sizeText)) : 14;
    RZ_Mem_Free(sizeText);
    // Both constructors have the same signature, so one pointer can select between them and the
    // call below is written once.
    auto* create = password ? RZ_FBox_PasswordBox_New : RZ_FBox_InputBox_New;
    RZ_FBox_InputBox_t* box = create(1, &events->super, node, &liaison->super, size, AppServices(contentHandler));
    if (!box) return RZ_STAT_OUT_OF_MEMORY;
    // A limit that is negative or not a number is ignored, and the box keeps the maxChars its
    // constructor gave it. A value of 70000 is clamped to 65535 to fit the 16-bit field, and 0 is
    // accepted as a limit. CreateBox later passes maxChars on when it sets the value, so it must
    // be settled here.
    RZ_Ucs2* maxLength = Str(contentHandler, node, aMaxlength, &status);
    if (maxLength && RZ_Str_IsValidInt(maxLength)) {
        const RZ_Int32 value = RZ_Str_Atoi(maxLength);
        if (value >= 0) {
            box->maxChars = static_cast<RZ_Uint16>(value > 0xFFFF ? 0xFFFF : value);
            box->maxCharsFixed = 1;
        }
    }
    RZ_Mem_Free(maxLength);
    // The string is not freed here because the box keeps the pointer. The step is skipped when
    // reading the maximum length already ran out of memory.
    if (status == RZ_STAT_SUCCESS) box->title = Str(contentHandler, node, aTitle, &status);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    *out = AsBox(box);
    return RZ_STAT_SUCCESS;
}

// Unlike CreateInputBox, this function deletes the event handler itself whenever it makes no box,
// so the caller must not do so again. Success with the output left null is possible and means
// there is nothing to draw yet.
RZ_Status_t CreateImageButtonBox(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                 RZ_XHTML_FormLiaison_t* liaison, RZ_HED_EventHandler_t* events, RZ_LMgr_Box_t** out) {
    // The key is the node as a word, the same value inputElementHandler_Initialize gives to
    // StartLoad, which is how the picture is matched to its element.
    RZ_HED_DocumentNode_t* child =
        RZ_HED_CompositeNode_LookupChild(&contentHandler->super.composite, reinterpret_cast<RZ_Word>(node));
    // The class is checked before the cast, because the child found under this key need not be an
    // image handler.
    RZ_ImageCH_ContentHandler_t* imageHandler =
        RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class)
            ? reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child)
            : nullptr;
    RZ_Image_AbstractImage_t* image = imageHandler && imageHandler->image ? imageHandler->image : nullptr;
    if (!image) {
        // A child without a usable image gives the loading picture; no child at all gives the
        // missing picture.
        image = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, child ? kImageLoading : kImageMissing);
        if (!image) {
            RZ_Object_Delete(events);
            // Without even a canned picture, an existing child is no error and the button is left
            // out for now. With no child, the failure is reported as lack of memory.
            return child ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
        }
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* alt = Text(contentHandler, node, aAlt, &status);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(events);
        return status;
    }
    RZ_FBox_ImageButtonBox_t* box = RZ_FBox_ImageButtonBox_New(1, &events->super, node, &liaison->super, alt,
                                                               AppServices(contentHandler), image);
    if (!box) {
        // The alternative text may be null, because the attribute is optional. It is deleted here
        // just when no box was made to take it.
        if (alt) RZ_Object_Delete(alt);
        RZ_Object_Delete(events);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    *out = AsBox(box);
    return RZ_STAT_SUCCESS;
}

// Picks the box by the type attribute, compared without regard to case, then styles it and gives
// text fields their value. Success with a null output means the element draws nothing, as for
// hidden inputs or a node without a liaison, so callers must check both. The finished box is not
// yet in any parent.
RZ_Status_t CreateBox(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                      RZ_DOM_Node_t* node, RZ_LMgr_Box_t** out) {
    *out = nullptr;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Ucs2* type = Str(contentHandler, node, aType, &status);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(contentHandler, node);
    if (!liaison) {
        RZ_Mem_Free(type);
        return RZ_STAT_SUCCESS;
    }
    RZ_HED_EventHandler_t* events = Events(contentHandler, node);
    if (!events) {
        RZ_Mem_Free(type);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The lambda copies the pointer and not the string, so it may be called just until type is
    // freed.
    auto is = [type](const char* word) { return type && RZ_Str_StricmpConst(type, word) == 0; };
    bool textBox = false;
    RZ_LMgr_Box_t* box = nullptr;
    // A missing or empty type is handled as a plain text field.
    if (!type || !*type) {
        status = CreateInputBox(contentHandler, node, liaison, events, false, &box);
        textBox = true;
    } else if (is("checkbox")) {
        box = AsBox(RZ_FBox_CheckBox_New(1, &events->super, node, &liaison->super));
        if (!box) status = RZ_STAT_OUT_OF_MEMORY;
    } else if (is("radio")) {
        box = AsBox(RZ_FBox_RadioBox_New(1, &events->super, node, &liaison->super));
        if (!box) status = RZ_STAT_OUT_OF_MEMORY;
    } else if (is("hidden")) {
        // A hidden input has no box. Its control was already registered by the Initialize step, so
        // nothing more is needed for it here.
        RZ_Object_Delete(events);
        RZ_Mem_Free(type);
        return RZ_STAT_SUCCESS;
    } else if (is("password")) {
        status = CreateInputBox(contentHandler, node, liaison, events, true, &box);
        textBox = true;
    } else if (is("submit") || is("reset") || is("button")) {
        // Kind 1 is submit, 2 is reset and 3 is a plain button. The label is null when the element
        // has no value attribute, and is passed on that way.
        const RZ_Uint32 kind = is("submit") ? 1 : is("reset") ? 2 : 3;
        RZ_Text_Abstract_t* label = Text(contentHandler, node, aValue, &status);
        if (status == RZ_STAT_SUCCESS) {
            box = AsBox(RZ_FBox_ButtonBox_New(1, &events->super, node, &liaison->super, kind, label,
                                              AppServices(contentHandler)));
            if (!box) {
                if (label) RZ_Object_Delete(label);
                status = RZ_STAT_OUT_OF_MEMORY;
            }
        }
    } else if (is("image")) {
        // This branch returns by itself and skips the shared ending, so it frees type here and
        // does its own styling. It gives up the box just for lack of memory; other styling
        // failures leave the button in place.
        RZ_Mem_Free(type);
        status = CreateImageButtonBox(contentHandler, node, liaison, events, &box);
        if (status == RZ_STAT_SUCCESS && box &&
            RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, box, nullptr) == RZ_STAT_OUT_OF_MEMORY) {
            RZ_Object_Delete(box);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        *out = box;
        return status;
    } else {
        // An unknown type, and also the explicit word "text", ends up as a plain text field.
        status = CreateInputBox(contentHandler, node, liaison, events, false, &box);
        textBox = true;
    }
    RZ_Mem_Free(type);
    if (status != RZ_STAT_SUCCESS || !box) {
        if (!box) RZ_Object_Delete(events);
        return status;
    }
    // On this path any styling failure discards the box, not just lack of memory.
    status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, box, nullptr);
    if (status == RZ_STAT_SUCCESS && textBox) {
        // The cast is valid because textBox is set just in the branches that went through
        // CreateInputBox. Check boxes, radio boxes and buttons share the variable box but do not
        // have this type.
        auto* input = reinterpret_cast<RZ_FBox_InputBox_t*>(box);
        status = RZ_XHTML_inputElementHandler_InitInputBoxValue(contentHandler, input, liaison, input->maxChars);
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    *out = box;
    return RZ_STAT_SUCCESS;
}

// ---- select and option ----

// The option's box, or none (its content starts with an element); 1, 10.
RZ_Status_t CreateOptionBox(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                            RZ_DOM_Node_t* option, RZ_XHTML_FormLiaison_t* liaison, RZ_FBox_OptionBox_t** out) {
    *out = nullptr;
    // The label is searched for in a fixed order: the label attribute, then, for an option without
    // children, the value attribute or an empty text, and otherwise the trimmed text of the first
    // child.
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* label = Text(contentHandler, option, aLabel, &status);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!label) {
        RZ_DOM_Node_t* first = RZ_DOM_Node_getFirstChild(option);
        if (!first) {
            label = Text(contentHandler, option, aValue, &status);
            if (status != RZ_STAT_SUCCESS) return status;
            if (!label) label = EmptyText();
        } else if (RZ_DOM_Node_getNodeType(first) == RZ_DOM_TEXT_NODE) {
            RZ_Text_Abstract_t* text = RZ_XHTML_ContentHandler_GetTextNodeText(contentHandler, first);
            RZ_Text_Length_t count = 0;
            RZ_Bool mustFree = false;
            // The buffer may belong to the text object or be a separate copy, and mustFree tells
            // which. The text object must therefore outlive the last use of chars, which is the
            // trimming.
            RZ_Ucs2* chars = text ? RZ_Text_Abstract_GetUCS2Buffer(
                                        text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree)
                                  : nullptr;
            RZ_Ucs2* trimmed = chars ? RZ_Str_Trim(chars, 2) : nullptr;
            // The trimmed string is used after both releases, so it must not point into chars. The
            // label then takes it over rather than copying it.
            if (mustFree) RZ_Mem_Free(chars);
            if (text) RZ_Object_Delete(text);
            label = trimmed ? RZ_Text_UCS2_New(trimmed, RZ_Str_Strlen(trimmed), RZ_TEXT_TAKE_OWNERSHIP) : nullptr;
        } else {
            // Success without a box: both callers skip the option and go on with the next child.
            return RZ_STAT_SUCCESS;
        }
        if (!label) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_EventHandler_t* events = Events(contentHandler, option);
    RZ_FBox_OptionBox_t* box = events ? RZ_FBox_OptionBox_New(1, &events->super, option, &liaison->super, label) : nullptr;
    // No box took the event handler or the label, so both are released here. Once a box exists,
    // the code below deletes just the box.
    if (!box) {
        if (events) RZ_Object_Delete(events);
        RZ_Object_Delete(label);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Any styling failure is reported as lack of memory, which ends the caller's loop over the
    // options.
    if (RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, option, AsBox(box), nullptr) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    *out = box;
    return RZ_STAT_SUCCESS;
}

// The initial choice of a single-choice list: its first option, then every
// option marked selected. 1 or 10.
RZ_Status_t InitialChoice(RZ_XHTML_ContentHandler_t* contentHandler, RZ_XHTML_FormLiaison_t* liaison,
                          RZ_DOM_Node_t* option, bool multiple, bool* first) {
    // Lists with multiple choice get no choice from this function, and their flag for the first
    // option stays untouched.
    if (multiple) return RZ_STAT_SUCCESS;
    const RZ_Uint8 on = 1;
    // The first option is switched on without reading its own attribute. With options A, B and C
    // where B is marked, the calls switch on A, then B, and leave C alone. The caller owns the
    // flag, so it lasts over all groups of one list.
    if (*first) {
        Slots(liaison)->setBoolValue(&liaison->super, option, &on);
        *first = false;
        return RZ_STAT_SUCCESS;
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Ucs2* selected = Str(contentHandler, option, aSelected, &status);
    if (status != RZ_STAT_SUCCESS) return status;
    // The attribute has to hold the word "selected", in any case; its mere presence with another
    // value does not count.
    if (selected && RZ_Str_StricmpConst(selected, "selected") == 0)
        Slots(liaison)->setBoolValue(&liaison->super, option, &on);
    RZ_Mem_Free(selected);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CreateOptGrpBox(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                            RZ_DOM_Node_t* group, RZ_XHTML_FormLiaison_t* liaison, bool* first, bool multiple,
                            RZ_FBox_OptGrpBox_t** out) {
    *out = nullptr;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* label = Text(contentHandler, group, aLabel, &status);
    // The group's title replaces a missing label, and an empty text replaces both. A label still
    // null after that is reported as lack of memory.
    if (!label && status == RZ_STAT_SUCCESS) label = Text(contentHandler, group, aTitle, &status);
    if (!label && status == RZ_STAT_SUCCESS) label = EmptyText();
    if (!label) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_EventHandler_t* events = Events(contentHandler, group);
    RZ_FBox_OptGrpBox_t* box = events ? RZ_FBox_OptGrpBox_New(1, &events->super, group, &liaison->super, label) : nullptr;
    if (!box) {
        if (events) RZ_Object_Delete(events);
        RZ_Object_Delete(label);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The alignment is set before the styles, so that what ApplyStyles sets for this property
    // comes after it.
    status = RZ_LMgr_Box_SetProperty(AsBox(box), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_Value_Token(RZ_CSS_KW_MIDDLE));
    if (status == RZ_STAT_SUCCESS)
        status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, group, AsBox(box), nullptr);
    // A group that is not displayed is still returned, but without options, and those options do
    // not use up the flag for the first choice.
    if (status == RZ_STAT_SUCCESS && Display(AsBox(box)) != RZ_CSS_KW_NONE) {
        for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(group); child && status == RZ_STAT_SUCCESS;
             child = RZ_DOM_Node_getNextSibling(child)) {
            // Direct option children alone are taken; text and other elements between them are
            // passed over.
            if (!IsElement(child, kOption)) continue;
            RZ_FBox_OptionBox_t* option = nullptr;
            status = CreateOptionBox(handler, contentHandler, child, liaison, &option);
            // With a failed status, continue reaches the loop condition, which tests the status
            // and ends the loop. With success and no box, it moves on to the next child.
            if (status != RZ_STAT_SUCCESS || !option) continue;
            status = InitialChoice(contentHandler, liaison, child, multiple, first);
            if (status == RZ_STAT_SUCCESS) status = RZ_FBox_OptGrpBox_AddOption(box, option);
            // The group takes the option just when adding succeeds. Before that, the option
            // belongs to this loop and has to be deleted here.
            if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(option);
        }
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    *out = box;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RegisterIfInForm(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(contentHandler, node);
    // A control outside any form is not an error; there is simply nothing to register it with.
    if (!liaison) return RZ_STAT_SUCCESS;
    return Slots(liaison)->addControl(&liaison->super, node);
}

RZ_Status_t LabelCreateBoxTree(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                               RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent) {
    // A label is laid out as core text and has no connection to the liaison here.
    return RZ_XHTML_coreTextElementHandler_CreateBoxTree(handler, contentHandler, node, parent);
}

}  // namespace

RZ_Status_t RZ_XHTML_formElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    return FormInitialize(handler, contentHandler, node);
}

RZ_Status_t RZ_XHTML_formElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                      RZ_LMgr_ContainerBox_t* parent) {
    // The right kind of box depends on the display, which is known after styling. So a plain
    // container is added and styled first, and is exchanged for a flow box if needed.
    RZ_LMgr_ContainerBox_t* container = RZ_LMgr_ContainerBox_New(0);
    if (!container) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* box = AsBox(container);
    RZ_Status_t status = RZ_LMgr_ContainerBox_AddChild(parent, box);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, box, nullptr);
    if (status != RZ_STAT_SUCCESS) {
        Drop(parent, box);
        return status;
    }
    const RZ_Uint16 display = Display(box);
    if (display == RZ_CSS_KW_NONE) {
        Drop(parent, box);
        return RZ_STAT_SUCCESS;
    }
    // Block and list-item forms need a flow box. Other displays, such as inline, keep the plain
    // container.
    if (display == RZ_CSS_KW_BLOCK || display == RZ_CSS_KW_LIST_ITEM) {
        RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(0);
        if (!flow) {
            Drop(parent, box);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        RZ_LMgr_Box_t* flowBox = AsBox(flow);
        // The styles are moved rather than worked out again. The flow box's own list is deleted
        // first so it is not lost, and the old box's pointer is cleared so that deleting that box
        // cannot free the list now in use.
        if (flowBox->propList) RZ_Object_Delete(flowBox->propList);
        flowBox->propList = box->propList;
        box->propList = nullptr;
        status = RZ_LMgr_ContainerBox_ReplaceChild(parent, box, flowBox);
        // After a failed exchange the old box is still the parent's child and is dropped from it,
        // while the flow box never joined the tree and is deleted directly.
        if (status != RZ_STAT_SUCCESS) {
            Drop(parent, box);
            RZ_Object_Delete(flowBox);
            return status;
        }
        RZ_Object_Delete(box);
        box = flowBox;
    }
    RZ_XHTML_FormLiaison_t* liaison =
        reinterpret_cast<RZ_XHTML_FormLiaison_t*>(RZ_XHTML_ContentHandler_GetFormLiaison(contentHandler, node));
    // This must follow the exchange above, because the liaison has to point to the box that stays
    // in the tree and not to the deleted container.
    if (liaison) liaison->super.boxTree = box;
    status = RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, node,
                                                          reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box));
    // Radio boxes are initialized after the children are built, since the boxes do not exist
    // earlier.
    if (status == RZ_STAT_SUCCESS && liaison) status = RZ_FBox_FormBox_InitRadioBoxes(&liaison->super);
    if (status != RZ_STAT_SUCCESS) {
        // The liaison's pointer is cleared before the box is deleted, so it never refers to freed
        // memory.
        if (liaison) liaison->super.boxTree = nullptr;
        Drop(parent, box);
        return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_inputElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(contentHandler, node);
    // Without a liaison nothing further happens, so an image input outside a form does not start
    // loading its picture either.
    if (!liaison) return RZ_STAT_SUCCESS;
    RZ_Status_t status = Slots(liaison)->addControl(&liaison->super, node);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Ucs2* type = nullptr;
    status = RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, node, aType, &type);
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    const bool image = type && RZ_Str_StricmpConst(type, "image") == 0;
    RZ_Mem_Free(type);
    if (!image) return RZ_STAT_SUCCESS;
    RZ_Status_t got = RZ_STAT_NOT_FOUND;
    RZ_Text_Abstract_t* src = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, node, aSrc, &got);
    // An image input without a source is a failure, though a load that cannot start is not.
    if (!src) return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_FAILURE;
    // The node is passed as the key under which CreateImageButtonBox later looks for the loaded
    // picture.
    status = RZ_XHTML_ContentHandler_StartLoad(contentHandler, src, 7, reinterpret_cast<RZ_Word>(node));
    RZ_Object_Delete(src);
    // Apart from lack of memory, a failed load is accepted, because the button can still be drawn
    // with a canned picture.
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_inputElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                       RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                       RZ_LMgr_ContainerBox_t* parent) {
    RZ_Uint16 display = RZ_CSS_KW_INLINE;
    // The probe settles the display first, so an input that is not displayed never gets a real
    // box, value or validator.
    RZ_Status_t status = GetDisplay(handler, contentHandler, node, parent, &display);
    if (status != RZ_STAT_SUCCESS) return status;
    if (display == RZ_CSS_KW_NONE) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* box = nullptr;
    status = CreateBox(handler, contentHandler, node, &box);
    // Success with a null box, as for a hidden input, also ends here with nothing added.
    if (status != RZ_STAT_SUCCESS || !box) return status;
    status = RZ_LMgr_ContainerBox_AddChild(parent, box);
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(box);
    return status;
}

RZ_Status_t RZ_XHTML_inputElementHandler_InitInputBoxValue(RZ_XHTML_ContentHandler_t*, RZ_FBox_InputBox_t* box,
                                                           RZ_XHTML_FormLiaison_t* liaison, RZ_Uint16 maxLength) {
    // Gives a text field its validators and its first value. The order matters: the liaison gets
    // its validator before initStringValue, which can reject the value, and the box then shows
    // what the liaison holds. Both single-line fields and text areas use it.
    RZ_DOM_Node_t* node = box->super.formControlId;
    RZ_Text_Abstract_t* format = nullptr;
    RZ_Uint32 mode = 0;
    RZ_FBox_InputBox_GetFormat(box, &format, &mode);
    RZ_Markup_WmlValidator_t* own = RZ_Markup_WmlValidator_New(format, mode, 0);
    if (!own) return RZ_STAT_OUT_OF_MEMORY;
    // A validator from an earlier call or from the constructor is deleted before it is replaced.
    if (box->validator) RZ_Object_Delete(box->validator);
    box->validator = &own->super;
    // The box and the liaison each get a validator of their own, built from the same format and
    // mode, so neither depends on the lifetime of the other's.
    RZ_Markup_WmlValidator_t* theirs = RZ_Markup_WmlValidator_New(format, mode, 1);
    if (!theirs) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_XHTML_FormLiaison_SetValidator(liaison, node, &theirs->super);
    if (status != RZ_STAT_SUCCESS) return status;
    status = Slots(liaison)->initStringValue(&liaison->super, node, maxLength);
    // An initial value that does not fit the format must not stop the page from being built, so
    // this one result counts as success.
    if (status == RZ_STAT_FBOX_INVALID_INPUT) status = RZ_STAT_SUCCESS;
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Text_Abstract_t* value = nullptr;
    status = Slots(liaison)->getStringValue(&liaison->super, node, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_InputBox_SetValueText(box, value);
}

RZ_Status_t RZ_XHTML_selectElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    // The result of the registration is not passed on: the function returns success in any case.
    RegisterIfInForm(contentHandler, node);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_selectElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                        RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                        RZ_LMgr_ContainerBox_t* parent) {
    // Every return here is success. When something fails, the list is left out or removed and the
    // rest of the page is still built.
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(contentHandler, node);
    if (!liaison) return RZ_STAT_SUCCESS;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Ucs2* multipleText = Str(contentHandler, node, aMultiple, &status);
    // As with selected options, the attribute has to hold its own name, in any case, to take
    // effect.
    const bool multiple = multipleText && RZ_Str_StricmpConst(multipleText, "multiple") == 0;
    RZ_Mem_Free(multipleText);
    if (status != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // Each step runs just if those before it did not run out of memory, so a failure leaves the
    // later pointers null and the single check on select below covers them all. A null name or
    // title alone is no failure.
    RZ_Text_Abstract_t* name = Text(contentHandler, node, aName, &status);
    RZ_Text_Abstract_t* title = status == RZ_STAT_SUCCESS ? Text(contentHandler, node, aTitle, &status) : nullptr;
    RZ_HED_EventHandler_t* events = status == RZ_STAT_SUCCESS ? Events(contentHandler, node) : nullptr;
    RZ_FBox_SelectBox_t* select = events ? RZ_FBox_SelectBox_New(1, &events->super, node, &liaison->super,
                                                                 AppServices(contentHandler), multiple, name, title)
                                         : nullptr;
    if (!select) {
        if (events) RZ_Object_Delete(events);
        if (name) RZ_Object_Delete(name);
        if (title) RZ_Object_Delete(title);
        return RZ_STAT_SUCCESS;
    }
    RZ_LMgr_Box_t* box = AsBox(select);
    if (RZ_LMgr_ContainerBox_AddChild(parent, box) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return RZ_STAT_SUCCESS;
    }
    if (RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, box, nullptr) != RZ_STAT_SUCCESS) {
        Drop(parent, box);
        return RZ_STAT_SUCCESS;
    }
    // The list stays in the tree without options, because later code may expect its box but
    // nothing in it is drawn.
    if (Display(box) == RZ_CSS_KW_NONE) return RZ_STAT_SUCCESS;
    // One flag serves the whole list and is passed into the groups. If the list begins with a
    // group holding A and B, followed by option C, then A is the first choice and C is not.
    bool first = true;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child && status == RZ_STAT_SUCCESS;
         child = RZ_DOM_Node_getNextSibling(child)) {
        if (IsElement(child, kOption)) {
            RZ_FBox_OptionBox_t* option = nullptr;
            status = CreateOptionBox(handler, contentHandler, child, liaison, &option);
            if (status != RZ_STAT_SUCCESS || !option) continue;
            status = InitialChoice(contentHandler, liaison, child, multiple, &first);
            RZ_LMgr_Box_t* styleBox = nullptr;
            if (status == RZ_STAT_SUCCESS) status = RZ_FBox_SelectBox_AddOption(select, option, &styleBox);
            // A list that did not take the option leaves it to us.
            if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(option);
            // Adding the option can hand back a second box that needs the option's styles too. The
            // list owns the option by now, so a failure here does not delete it but ends the loop,
            // and the list is dropped below.
            if (status == RZ_STAT_SUCCESS && styleBox)
                status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, child, styleBox, nullptr);
        } else if (IsElement(child, kOptgroup)) {
            RZ_FBox_OptGrpBox_t* group = nullptr;
            status = CreateOptGrpBox(handler, contentHandler, child, liaison, &first, multiple, &group);
            if (status == RZ_STAT_SUCCESS && group) {
                status = RZ_FBox_SelectBox_AddOptGrp(select, group);
                // As with options, a group that the list did not take is deleted here.
                if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(group);
            }
        }
    }
    // A failure at any child removes the whole list, including the options already added, rather
    // than showing a part of it.
    if (status != RZ_STAT_SUCCESS) Drop(parent, box);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_optionElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    // Unlike for select and textarea, a failed registration is reported to the caller.
    return RegisterIfInForm(contentHandler, node);
}

RZ_Status_t RZ_XHTML_textareaElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                       RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    // As for select, the outcome of the registration does not affect the result.
    RegisterIfInForm(contentHandler, node);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_textareaElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent) {
    RZ_XHTML_FormLiaison_t* liaison = node ? LiaisonOf(contentHandler, node) : nullptr;
    if (!liaison) return RZ_STAT_SUCCESS;
    RZ_HED_EventHandler_t* events = Events(contentHandler, node);
    if (!events) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Uint16 numbers[2] = {0, 0};
    // The order fixes the meaning of the results: numbers[0] is the columns and numbers[1] the
    // rows, and an absent attribute leaves 0.
    const RZ_Uint16 tokens[2] = {aCols, aRows};
    for (int i = 0; i < 2; ++i) {
        RZ_Ucs2* text = Str(contentHandler, node, tokens[i], &status);
        if (text) {
            RZ_Uint32 value = 0;
            // Reads leading digits and stops at the first other character: "40px" gives 40 and
            // "abc" gives 0. A value of 70000 is then clamped to 65535.
            for (const RZ_Ucs2* c = text; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (*c - '0');
            numbers[i] = static_cast<RZ_Uint16>(value > 0xFFFF ? 0xFFFF : value);
        }
        RZ_Mem_Free(text);
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(events);
        return status;
    }
    RZ_FBox_InputBox_t* box = RZ_FBox_TextAreaBox_New(0, &events->super, node, &liaison->super, numbers[0],
                                                      AppServices(contentHandler), numbers[1]);
    if (!box) {
        RZ_Object_Delete(events);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The box joins the parent before styling, so no probe is needed. From here on, a failure or a
    // display of none has to go through Drop and not a plain delete.
    status = RZ_LMgr_ContainerBox_AddChild(parent, AsBox(box));
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, node, AsBox(box), nullptr);
    if (status == RZ_STAT_SUCCESS && Display(AsBox(box)) == RZ_CSS_KW_NONE) {
        Drop(parent, AsBox(box));
        return RZ_STAT_SUCCESS;
    }
    if (status == RZ_STAT_SUCCESS) {
        // The limit is the fixed default; no attribute is read for it. The same number goes to
        // InitInputBoxValue below, so the box and the liaison agree.
        box->maxChars = RZ_FBOX_DEFAULT_MAX_CHARS;
        box->title = Str(contentHandler, node, aTitle, &status);
    }
    if (status == RZ_STAT_SUCCESS)
        status = RZ_XHTML_inputElementHandler_InitInputBoxValue(contentHandler, box, liaison, RZ_FBOX_DEFAULT_MAX_CHARS);
    if (status != RZ_STAT_SUCCESS) Drop(parent, AsBox(box));
    return status;
}

// In these tables the functions stand in the order initialize, create boxes, process event. All
// six handler classes here use the default event processing.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_formElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary}, RZ_XHTML_formElementHandler_Initialize,
    RZ_XHTML_formElementHandler_CreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_inputElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary}, RZ_XHTML_inputElementHandler_Initialize,
    RZ_XHTML_inputElementHandler_CreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_selectElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_selectElementHandler_Initialize, RZ_XHTML_selectElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
// Options have the default box builder because their real boxes are made by the select handler,
// which walks its own children.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_optionElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_optionElementHandler_Initialize, RZ_XHTML_ElementHandler_DefaultCreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_textareaElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_textareaElementHandler_Initialize, RZ_XHTML_textareaElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_labelElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize, LabelCreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

// The handlers hold nothing but their class, so one constant instance can serve all elements of
// its kind. What belongs to an element comes in through the arguments.
const RZ_XHTML_ElementHandler_t kFormHandler = {{RZ_Class(&RZ_XHTML_formElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kInputHandler = {{RZ_Class(&RZ_XHTML_inputElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kLabelHandler = {{RZ_Class(&RZ_XHTML_labelElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kOptionHandler = {{RZ_Class(&RZ_XHTML_optionElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kSelectHandler = {{RZ_Class(&RZ_XHTML_selectElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kTextareaHandler = {{RZ_Class(&RZ_XHTML_textareaElementHandler_Class)}};
// Pairs each element token with its handler. There is no entry for option groups, which are
// handled inside the select handler.
const RZ_Markup_ModuleEntry_t kEntries[] = {{kForm, &kFormHandler},        {kInput, &kInputHandler},
                                            {kLabel, &kLabelHandler}, {kOption, &kOptionHandler},
                                            {kSelect, &kSelectHandler}, {kTextarea, &kTextareaHandler}};
// The 6 is the number of entries in kEntries and must be changed together with that table.
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler, 6, kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_FormsModule = {{RZ_Class(&kModuleClass)}};

// ---- Content handler services ----

RZ_Status_t RZ_XHTML_ContentHandler_CreateFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* form) {
    // The control set is made with the first form and then shared by the liaisons of all later
    // forms of this content handler.
    if (!handler->controlSet) {
        // Values already waiting in the handler are taken over, so the controls can start from
        // them; otherwise an empty vector is made.
        auto* values = reinterpret_cast<RZ_ADT_DynamicVector_t*>(handler->controlValueSet);
        if (!values) values = reinterpret_cast<RZ_ADT_DynamicVector_t*>(RZ_ADT_ResizableObjectVector_New(0, 5));
        if (!values) return RZ_STAT_FAILURE;
        // The handler gives up its pointer before the set receives the vector, so the two never
        // both hold it. If the set cannot be made, the vector is deleted here.
        handler->controlValueSet = nullptr;
        RZ_XHTML_ControlSet_t* set = RZ_XHTML_ControlSet_New(values);
        if (!set) {
            RZ_Object_Delete(values);
            return RZ_STAT_FAILURE;
        }
        handler->controlSet = &set->core;
    }
    RZ_XHTML_FormLiaison_t* liaison =
        RZ_XHTML_FormLiaison_New(form, handler, reinterpret_cast<RZ_XHTML_ControlSet_t*>(handler->controlSet));
    if (!liaison) return RZ_STAT_FAILURE;
    // The map takes key and value by address. If storing fails, nothing else refers to the new
    // liaison and it is deleted, while the control set stays for the next form.
    const RZ_Status_t status = RZ_ADT_Map_Set(handler->formLiaisons, &form, &liaison);
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(liaison);
    return status;
}

void RZ_XHTML_ContentHandler_DeleteFormLiaisons(RZ_XHTML_ContentHandler_t* handler) {
    if (!handler->formLiaisons) return;
    RZ_ADT_MapIterator_t* keys = RZ_ADT_MapIterator_New(handler->formLiaisons);
    if (!keys) return;
    RZ_DOM_Node_t* form = nullptr;
    while (RZ_ADT_Iterator_GetNextElement(keys, &form) == RZ_STAT_SUCCESS) {
        RZ_Object_t* liaison = nullptr;
        // Just the entries whose key is a form element have their liaison deleted. If the same
        // liaison is also stored under another node, this keeps it from being deleted twice.
        if (IsElement(form, kForm) && RZ_ADT_Map_Get(handler->formLiaisons, &form, &liaison) == RZ_STAT_SUCCESS &&
            liaison)
            RZ_Object_Delete(liaison);
    }
    RZ_Object_Delete(keys);
    // The entries still point to the deleted liaisons, so the map must be emptied at once. The
    // iterator over it is released first.
    RZ_ADT_Map_Clear(handler->formLiaisons);
}

void RZ_XHTML_ContentHandler_FileControlValues(RZ_XHTML_ContentHandler_t* handler) {
    auto* set = reinterpret_cast<RZ_XHTML_ControlSet_t*>(handler->controlSet);
    if (!set) return;
    // Values are kept just if there is a history object to hold them and the set still has its
    // vector. Otherwise they go away with the set.
    if (handler->historyContentData && set->valueVector) {
        // Passwords are not kept after the page: their values go with the set.
        const RZ_Uint16 count = RZ_XHTML_ControlSet_GetCount(set);
        for (RZ_Uint16 i = 0; i < count; ++i) {
            RZ_DOM_Node_t* node = RZ_XHTML_ControlSet_GetNode(set, i);
            if (!IsElement(node, kInput)) continue;
            RZ_Ucs2* type = nullptr;
            RZ_XHTML_ElementHandler_GetAttributeString(handler, node, aType, &type);
            const bool password = type && RZ_Str_StricmpConst(type, "password") == 0;
            RZ_Mem_Free(type);
            // This must happen before the vector is taken out below, while the set can still find
            // the value by its node.
            if (password) RZ_XHTML_ControlSet_SetValue(set, node, nullptr);
        }
        // Taking the vector out of the set lets the values outlive it when the set is deleted
        // below. If the history object refuses them, they have no other owner and are deleted
        // here.
        RZ_Object_t* values = &RZ_XHTML_ControlSet_TakeValueVector(set)->super.core;
        if (RZ_ClassOf<RZ_Object_Shared_Class_t>(handler->historyContentData)
                ->setObject(handler->historyContentData, values) != RZ_STAT_SUCCESS)
            RZ_Object_Delete(values);
    }
    RZ_Object_Delete(set);
    // With the pointer cleared, a later call to CreateFormLiaison builds a new set instead of
    // using the deleted one.
    handler->controlSet = nullptr;
}
