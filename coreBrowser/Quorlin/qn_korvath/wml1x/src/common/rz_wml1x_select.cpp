// The select step of the card completion: placeholders of a select, its
// options and option groups become the select form box and its children.
#include "rz_wml1x_select.h"

#include "AppServices.h"

#include <cstdint>

#include "AppServices.h"
#include "rz_fbox_select.h"
#include "rz_hed_documentroot.h"
#include "rz_lmgr_container.h"
#include "rz_lmgr_text.h"
#include "rz_text.h"
#include "rz_wml1x_defaultstyle.h"
#include "rz_wml1x_display.h"
#include "rz_wml1x_eventhandler.h"
#include "rzx_string.h"

namespace {

RZ_Wml_Interp_t* Interp(RZ_Wml1x_ContentHandler_t* ch) { return &ch->interp; }
// The void parameter accepts a pointer to any box type without a check, so this holds only for
// structs that begin with the box itself.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
// Null and boxes that are no containers both give null, which lets ChildCount answer 0 and ChildAt
// answer null for them without checks in the callers.
RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box) {
    return box && RZ_LMgr_Box_IsA(box, &RZ_LMgr_ContainerBox_Class) ? reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box)
                                                                     : nullptr;
}
RZ_Uint16 ChildCount(RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_t* container = AsContainer(box);
    return container ? RZ_LMgr_ContainerBox_GetChildCount(container) : 0;
}
RZ_LMgr_Box_t* ChildAt(RZ_LMgr_Box_t* box, RZ_Uint16 index) {
    RZ_LMgr_ContainerBox_t* container = AsContainer(box);
    return container ? RZ_LMgr_ContainerBox_GetChild(container, index) : nullptr;
}
// The id is stored in the pointer value itself: element 7 becomes a pointer of value 7. It points
// to no node and must not be dereferenced. The widening keeps the sign, so narrowing it again
// gives the same id.
RZ_DOM_Node_t* ControlId(RZ_Int16 id) {
    return reinterpret_cast<RZ_DOM_Node_t*>(static_cast<std::intptr_t>(id));
}

// Null as soon as one link is missing: no root, a handler that is itself the top of the tree, a
// top that is no document root, or no services. The select box is then made with a null table.
const void* AppServices(RZ_Wml1x_ContentHandler_t* ch) {
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(ch);
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(node);
    if (!root || root == node || !RZ_HED_DocumentRoot_IsRoot(root)) return nullptr;
    // The browser's table, which the select skin opens its list through.
    const RZ_HED_AppServices_t* services = reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->appServices;
    return services ? services->table : nullptr;
}

// The attribute as a new string (none when absent or unreadable).
RZ_Ucs2* AttributeOf(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_Uint16 token) {
    RZ_Ucs2* value = nullptr;
    // A failed read may still have set a string; it is freed here so that callers see either a
    // good value or null.
    if (RZ_Wml_GetElementAttribute(Interp(ch), id, token, &value) != RZ_STAT_SUCCESS && value) {
        RZ_Str_Delete(value);
        value = nullptr;
    }
    return value;
}

// A text object owning the string; none when it cannot be made (the string
// is freed then).
RZ_Text_Abstract_t* OwnedText(RZ_Ucs2* string) {
    if (!string) return nullptr;
    return RZ_Text_UCS2_New(string, RZ_Str_Strlen(string), RZ_TEXT_TAKE_OWNERSHIP);
}

// The first attribute present of the two, else one space, as a text object.
RZ_Text_Abstract_t* TextOf(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_Uint16 first, RZ_Uint16 second) {
    RZ_Ucs2* string = AttributeOf(ch, id, first);
    // A second token of 0 means there is no fallback attribute, and the single space comes next.
    // An attribute that yields a string, even an empty one, ends the search.
    if (!string && second) string = AttributeOf(ch, id, second);
    if (!string) string = RZ_Str_CvtFromAscii(" ");
    return OwnedText(string);
}

// The box's element id and its element type.
RZ_Status_t ElementOf(RZ_Wml1x_ContentHandler_t* ch, RZ_LMgr_Box_t* box, RZ_Int16* id, RZ_Uint16* type) {
    // The id is stored as a 32-bit integer property of the box, while the interpreter knows
    // elements by 16 bits. Both outputs stay untouched when the box has no such property.
    RZ_Int32 value = 0;
    RZ_Status_t status =
        RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    *id = static_cast<RZ_Int16>(value);
    return RZ_Wml_GetElementById(Interp(ch), *id, type, nullptr);
}

// Removes and deletes the children of the box, last first.
void DropChildren(RZ_LMgr_Box_t* box) {
    // Going from the end keeps the indexes still to come valid: with three children 2, 1 and 0 are
    // removed, and none of them moves before its turn. Each child leaves the container before it
    // is deleted, so the container is never left with a pointer to a deleted box.
    for (RZ_Uint16 n = ChildCount(box); n > 0; --n) {
        RZ_LMgr_Box_t* child = ChildAt(box, static_cast<RZ_Uint16>(n - 1));
        if (!child) continue;
        RZ_LMgr_ContainerBox_RemoveChild(AsContainer(box), child);
        RZ_Object_Delete(child);
    }
}

// Takes the box out of its parent (if it has one) and deletes it.
void Discard(RZ_LMgr_Box_t* box) {
    // Null is accepted so that callers can pass a box that was never made.
    if (!box) return;
    if (box->parent) RZ_LMgr_ContainerBox_RemoveChild(box->parent, box);
    RZ_Object_Delete(box);
}

}  // namespace

RZ_FBox_OptionBox_t* RZ_Wml1x_NewOptionBox(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder) {
    if (!ch || !placeholder) return nullptr;
    RZ_LMgr_EventHandler_t* handler = RZ_Wml1x_EventHandler_New(ch);
    if (!handler) return nullptr;
    RZ_Ucs2* string = nullptr;
    RZ_LMgr_Box_t* first = ChildAt(placeholder, 0);
    // Only the first child is looked at. If it is a text box, it must carry an element id, as the
    // text is read from that element and not from the box; without the id no option is made.
    if (first && RZ_LMgr_Box_IsA(first, &RZ_LMgr_TextBox_Class)) {
        RZ_Int32 childId = 0;
        if (RZ_LMgr_Box_GetPropertyValue(first, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &childId) !=
            RZ_STAT_SUCCESS) {
            RZ_Object_Delete(handler);
            return nullptr;
        }
        string = AttributeOf(ch, static_cast<RZ_Int16>(childId), RZ_WML_ATTR_TEXT);
    }
    // The title is tried only when no string was found. A string that cannot be turned into a text
    // object ends in null, not in the title.
    RZ_Text_Abstract_t* text = string ? OwnedText(string) : TextOf(ch, id, RZ_WML_ATTR_TITLE, 0);
    if (!text) {
        RZ_Object_Delete(handler);
        return nullptr;
    }
    RZ_FBox_OptionBox_t* option = RZ_FBox_OptionBox_New(1, handler, ControlId(id), ch->formLiaison, text);
    // The new option box takes over the text and the handler. If it could not be made, both still
    // belong to this function.
    if (!option) {
        RZ_Object_Delete(text);
        RZ_Object_Delete(handler);
    }
    return option;
}

RZ_FBox_OptGrpBox_t* RZ_Wml1x_NewOptGroupBox(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id,
                                             RZ_LMgr_Box_t* placeholder, RZ_Bool* hasOptions) {
    // Cleared before anything can fail, so each early return leaves it false.
    if (hasOptions) *hasOptions = false;
    if (!ch || !placeholder || !hasOptions) return nullptr;
    const RZ_Uint16 count = ChildCount(placeholder);
    if (count == 0) return nullptr;
    RZ_Text_Abstract_t* label = TextOf(ch, id, RZ_WML_ATTR_LABEL, RZ_WML_ATTR_TITLE);
    if (!label) return nullptr;
    RZ_LMgr_EventHandler_t* handler = RZ_Wml1x_EventHandler_New(ch);
    if (!handler) {
        RZ_Object_Delete(label);
        return nullptr;
    }
    RZ_FBox_OptGrpBox_t* group = RZ_FBox_OptGrpBox_New(1, handler, ControlId(id), ch->formLiaison, label);
    if (!group) {
        RZ_Object_Delete(label);
        RZ_Object_Delete(handler);
        return nullptr;
    }

    // Counts the direct children that were added. A nested group counts as one however many
    // options it holds, and text counts as nothing.
    RZ_Uint32 counted = 0;
    bool through = true;
    for (RZ_Uint16 i = 0; i < count && through; ++i) {
        RZ_LMgr_Box_t* child = ChildAt(placeholder, i);
        RZ_Int16 childId = 0;
        RZ_Uint16 type = 0;
        if (!child || ElementOf(ch, child, &childId, &type) != RZ_STAT_SUCCESS) {
            through = false;
            break;
        }
        switch (type) {
            case RZ_WML_ELEM_OPTGROUP: {
                RZ_Bool nestedHasOptions = false;
                RZ_FBox_OptGrpBox_t* nested = RZ_Wml1x_NewOptGroupBox(ch, childId, child, &nestedHasOptions);
                if (!nested) {
                    through = false;
                } else if (!nestedHasOptions) {
                    // A nested group without options is dropped, but the walk goes on: a group
                    // holding an empty nested group and one option ends with a count of 1.
                    RZ_Object_Delete(nested);
                } else if (RZ_FBox_OptGrpBox_AddOptGrp(group, nested) != RZ_STAT_SUCCESS) {
                    // A box belongs to the group only once it has been added, so after a refused
                    // add it is deleted here. The same holds for options below.
                    RZ_Object_Delete(nested);
                    through = false;
                } else {
                    ++counted;
                }
                break;
            }
            case RZ_WML_ELEM_OPTION: {
                RZ_FBox_OptionBox_t* option = RZ_Wml1x_NewOptionBox(ch, childId, child);
                if (!option) {
                    through = false;
                } else if (RZ_FBox_OptGrpBox_AddOption(group, option) != RZ_STAT_SUCCESS) {
                    RZ_Object_Delete(option);
                    through = false;
                } else {
                    ++counted;
                }
                break;
            }
            case RZ_WML_ELEM_TEXT: break;
            default: through = false; break;
        }
    }
    // The group is returned even when the walk broke off, with the flag left false. Callers must
    // therefore test the flag as well as the pointer; both the recursion above and
    // RZ_Wml1x_CompleteSelect delete a group whose flag is false, along with what was already
    // added to it.
    if (through && counted > 0) *hasOptions = true;
    return group;
}

// Works in this order: read the attributes, make the select box, put it and a break before the
// placeholder, fill it from the placeholder's children, then empty the placeholder. The status
// steers it: after the first failure the remaining building steps are skipped, but the clean-up at
// the end still runs.
RZ_Status_t RZ_Wml1x_CompleteSelect(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder,
                                    RZ_LMgr_Box_t** removalMark, RZ_Bool* multiple, RZ_Int32* tabIndex) {
    if (multiple) *multiple = false;
    if (tabIndex) *tabIndex = 0;
    if (!ch || !placeholder) return RZ_STAT_BAD_INPUT_PARAM;
    // The new boxes go into the placeholder's parent and not into the placeholder, so this count
    // stays right through the loop. With a count of 0 nothing is built and the result is success.
    const RZ_Uint16 count = ChildCount(placeholder);

    RZ_FBox_SelectBox_t* select = nullptr;
    RZ_LMgr_BreakBox_t* lineBreak = nullptr;
    bool selectInserted = false, breakInserted = false;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (count > 0) {
        RZ_Bool isMultiple = false;
        if (RZ_Ucs2* value = AttributeOf(ch, id, RZ_WML_ATTR_MULTIPLE)) {
            // The comparison is exact, so "TRUE" or "yes" gives a single select.
            isMultiple = RZ_Str_StrcmpConst(value, "true") == 0;
            RZ_Str_Delete(value);
        }
        if (multiple) *multiple = isMultiple;
        if (RZ_Ucs2* value = AttributeOf(ch, id, RZ_WML_ATTR_TABINDEX)) {
            const RZ_Int32 index = RZ_Str_Atoi(value);
            // An attribute of "3" gives 3, while "0" and "-2" both give 0, the same as no
            // attribute.
            if (tabIndex) *tabIndex = index < 1 ? 0 : index;
            RZ_Str_Delete(value);
        }
        RZ_Text_Abstract_t* name = TextOf(ch, id, RZ_WML_ATTR_NAME, 0);
        RZ_Ucs2* titleString = AttributeOf(ch, id, RZ_WML_ATTR_TITLE);
        RZ_Text_Abstract_t* title = titleString ? OwnedText(titleString) : nullptr;
        RZ_LMgr_EventHandler_t* handler = RZ_Wml1x_EventHandler_New(ch);
        // The title string already belongs to the text object, or was freed, so only its being
        // null may be tested. The test tells a select without a title, which is fine, from a title
        // whose text object could not be made, which is not.
        if (name && handler && (title || !titleString))
            select = RZ_FBox_SelectBox_New(1, handler, ControlId(id), ch->formLiaison, AppServices(ch),
                                           isMultiple ? 1 : 0, name, title);
        if (!select) {
            // A box that could not be made leaves what it was given here.
            if (name) RZ_Object_Delete(name);
            if (title) RZ_Object_Delete(title);
            if (handler) RZ_Object_Delete(handler);
            status = RZ_STAT_OUT_OF_MEMORY;
        }
        RZ_LMgr_ContainerBox_t* parent = placeholder->parent;
        if (status == RZ_STAT_SUCCESS) {
            // Both inserts go directly before the placeholder, so the parent ends up with select,
            // break, placeholder in that order. A placeholder outside any container cannot be
            // completed.
            status = parent ? RZ_LMgr_ContainerBox_InsertChildBefore(parent, AsBox(select), placeholder)
                            : RZ_STAT_UNEXPECTED_ERROR;
            selectInserted = status == RZ_STAT_SUCCESS;
        }
        if (status == RZ_STAT_SUCCESS) {
            RZ_Wml1x_DefaultStyle_SelectBox(AsBox(select));
            lineBreak = RZ_LMgr_BreakBox_New(1);
            status = lineBreak ? RZ_LMgr_ContainerBox_InsertChildBefore(parent, AsBox(lineBreak), placeholder)
                               : RZ_STAT_OUT_OF_MEMORY;
            breakInserted = status == RZ_STAT_SUCCESS;
            // A break box the parent did not accept has no owner and is deleted here. The select
            // is already in the tree by then and is discarded at the end of the function.
            if (!breakInserted && lineBreak) {
                RZ_Object_Delete(lineBreak);
                lineBreak = nullptr;
            }
        }

        RZ_Uint32 counted = 0;
        for (RZ_Uint16 i = 0; i < count && status == RZ_STAT_SUCCESS; ++i) {
            RZ_LMgr_Box_t* child = ChildAt(placeholder, i);
            if (!child) {
                status = RZ_STAT_UNEXPECTED_ERROR;
                break;
            }
            RZ_Int16 childId = 0;
            RZ_Uint16 type = 0;
            // The placeholder boxes tell only the element id; the interpreter tells what the
            // element is, and that decides which box is built.
            status = ElementOf(ch, child, &childId, &type);
            if (status != RZ_STAT_SUCCESS) break;
            switch (type) {
                case RZ_WML_ELEM_OPTGROUP: {
                    RZ_Bool hasOptions = false;
                    RZ_FBox_OptGrpBox_t* group = RZ_Wml1x_NewOptGroupBox(ch, childId, child, &hasOptions);
                    if (!group) {
                        status = RZ_STAT_OUT_OF_MEMORY;
                    } else if (!hasOptions) {
                        // A group without options leaves the status alone, so the other children
                        // are still handled and the select can still be shown for them.
                        RZ_Object_Delete(group);
                    } else {
                        // As in a group, the select owns what it accepted, and a refused box is
                        // deleted here.
                        status = RZ_FBox_SelectBox_AddOptGrp(select, group);
                        if (status == RZ_STAT_SUCCESS)
                            ++counted;
                        else
                            RZ_Object_Delete(group);
                    }
                    break;
                }
                case RZ_WML_ELEM_OPTION: {
                    RZ_FBox_OptionBox_t* option = RZ_Wml1x_NewOptionBox(ch, childId, child);
                    if (!option) {
                        status = RZ_STAT_OUT_OF_MEMORY;
                    } else {
                        status = RZ_FBox_SelectBox_AddOption(select, option, nullptr);
                        if (status == RZ_STAT_SUCCESS)
                            ++counted;
                        else
                            RZ_Object_Delete(option);
                    }
                    break;
                }
                // Text directly inside the select is passed over and not counted, so a select
                // holding only text ends up without options.
                case RZ_WML_ELEM_TEXT: break;
                default: status = RZ_STAT_WML_BAD_DECK; break;
            }
        }
        // A select without options is not shown.
        if (status == RZ_STAT_SUCCESS && counted == 0) {
            // Discard takes each box out of the parent before deleting it. Clearing the pointers
            // afterwards keeps the last check of the function from discarding the select a second
            // time.
            Discard(AsBox(lineBreak));
            lineBreak = nullptr;
            Discard(AsBox(select));
            select = nullptr;
        }
    }

    // Done on success and failure alike, and only now because the loop above reads these children.
    // The new boxes hold texts of their own and do not depend on them.
    DropChildren(placeholder);
    // The placeholder itself is not deleted here; it stays in its parent and is handed to the
    // caller.
    if (removalMark) *removalMark = placeholder;
    // True when the select or its break could not be inserted. A failure while adding options does
    // not come here: both boxes then stay in the tree with the options added so far, and the
    // status alone tells the caller.
    if (select && (!selectInserted || !breakInserted)) Discard(AsBox(select));
    return status;
}

// The result is a plain 0 and not RZ_STAT_SUCCESS, so a caller must not read it as a completed
// box. The parameters are there for the signature only.
RZ_Status_t RZ_Wml1x_CompleteLooseOption(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t*, RZ_Bool, RZ_Int32) {
    return 0;
}

RZ_Status_t RZ_Wml1x_CompleteLooseOptGroup(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t*) { return 0; }
