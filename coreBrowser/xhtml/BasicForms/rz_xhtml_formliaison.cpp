/*
 * Implements a form's controls for the form boxes: boxes call the slots in the class table, which
 * read and write values kept in the document's shared control set. A control's kind, worked out
 * afresh from its element and type attribute, decides which operations it accepts and where its
 * initial value comes from. Controls have to be registered through AddControl before values are
 * stored or a radio group is defaulted, because group work walks the registered controls. Text
 * objects pass to the control set once stored; the two truth objects are shared constants told
 * apart by address.
 */
#include "rz_xhtml_formliaison.h"

#include "rz_hed_domhelper.h"
#include "rz_lmgr_visitor.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;
using Liaison = RZ_XHTML_FormLiaison_t;

// Attribute tokens for the markup lookups of the three on/off attributes.
constexpr RZ_Uint16 aChecked = 0x16;
constexpr RZ_Uint16 aMultiple = 0x46;
constexpr RZ_Uint16 aSelected = 0x6A;

// The cast holds because super is the first member of the liaison, so both pointers have the same
// address.
Liaison* Of(RZ_FBox_FormLiaison_t* liaison) { return reinterpret_cast<Liaison*>(liaison); }
// Slots are called through the object's class rather than directly, so a derived class that
// replaces one, such as validation, also takes effect in calls made from here.
const RZ_FBox_FormLiaison_Class_t* Slots(Liaison* liaison) { return RZ_FBox_FormLiaison_ClassOf(&liaison->super); }

// Adds nothing to the core object class: a truth object carries no data, and its address is its
// whole meaning.
const RZ_Object_Class_t kTruthClass = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

// The string returned belongs to the caller, who releases it with RZ_Mem_Free; null means there is
// no string to work with. The status is optional, for callers that need the reason.
RZ_Ucs2* Str(Liaison* liaison, RZ_DOM_Node_t* node, RZ_Uint16 attribute, RZ_Status_t* status = nullptr) {
    RZ_Ucs2* value = nullptr;
    const RZ_Status_t got = RZ_XHTML_ElementHandler_GetAttributeString(liaison->contentHandler, node, attribute, &value);
    if (status) *status = got;
    return value;
}

bool IsElement(RZ_DOM_Node_t* node, RZ_Uint16 token) {
    return node && RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE && RZ_HED_DomHelper_GetElementToken(node) == token;
}

bool WordIs(Liaison* liaison, RZ_DOM_Node_t* node, RZ_Uint16 attribute, const char* word) {
    return RZ_XHTML_FormLiaison_AttributeIs(liaison, node, attribute, word) == &RZ_XHTML_FormLiaison_True;
}

// The select of an option or of a node in one: the node itself or its
// nearest ancestor that is one; null when none.
RZ_DOM_Node_t* SelectOf(RZ_DOM_Node_t* from) {
    for (RZ_DOM_Node_t* at = from; at; at = RZ_DOM_Node_getParentNode(at))
        if (IsElement(at, kSelect)) return at;
    return nullptr;
}

// A null name matches nothing, not even another null, so radio buttons without a name never form a
// group.
bool SameName(const RZ_Ucs2* a, const RZ_Ucs2* b) { return a && b && RZ_Str_Strcmp(a, b) == 0; }

// On failure the value has not been taken over, so a caller that made it must delete it.
RZ_Status_t Store(Liaison* liaison, RZ_DOM_Node_t* node, RZ_Object_t* value) {
    return RZ_XHTML_ControlSet_SetValue(liaison->controlSet, node, value);
}

// ---- Slots ----

RZ_Status_t AddControl(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    // The control set numbers the controls of the whole document, while controlIndexes keeps this
    // form's share. If a form owns set positions 3 and 5 and a nested form owns 4, the outer list
    // holds 3, 5, and own control 1 is the node at set position 5.
    Liaison* liaison = Of(object);
    RZ_Uint16 index = 0;
    const RZ_Status_t status = RZ_XHTML_ControlSet_AddNode(liaison->controlSet, node, &index);
    if (status != RZ_STAT_SUCCESS) return status;
    if (liaison->controlCount == 0) liaison->firstControlIndex = index;
    ++liaison->controlCount;
    if (!RZ_ADT_DynamicVector_InsertAt(liaison->controlIndexes, &index, 0xFFFF)) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t ValidateStringValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, RZ_Text_Abstract_t* text) {
    Liaison* liaison = Of(object);
    // Text is accepted when no validator was ever set or when the node's entry is null. A failed
    // lookup is passed on as its own status, which makes SetStringValue refuse the text.
    if (!liaison->validators) return RZ_STAT_SUCCESS;
    RZ_FBox_Validator_t* validator = nullptr;
    const RZ_Status_t found = RZ_ADT_Map_Get(liaison->validators, &node, &validator);
    if (found != RZ_STAT_SUCCESS) return found;
    if (!validator) return RZ_STAT_SUCCESS;
    return RZ_ClassOf<RZ_FBox_Validator_Class_t>(validator)->validate(validator, text);
}

RZ_Status_t SetStringValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, RZ_Text_Abstract_t* text) {
    Liaison* liaison = Of(object);
    const RZ_XHTML_ControlKind kind = RZ_XHTML_FormLiaison_GetControlKind(liaison, node);
    // Just the kinds a user types into can be set as text. Hidden, submit and reset controls are
    // refused here, before any validator is asked.
    if (kind != RZ_XHTML_CONTROL_PASSWORD && kind != RZ_XHTML_CONTROL_TEXT && kind != RZ_XHTML_CONTROL_TEXTAREA)
        return RZ_STAT_FAILURE;
    // Validation comes before storing, so a refused text leaves the old value in place and the new
    // text still belongs to the caller.
    const RZ_Status_t valid = Slots(liaison)->validateStringValue(object, node, text);
    if (valid != RZ_STAT_SUCCESS) return valid;
    return Store(liaison, node, reinterpret_cast<RZ_Object_t*>(text));
}

RZ_Status_t InitStringValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, RZ_Uint16 maxLength) {
    Liaison* liaison = Of(object);
    // A value already in the set, for instance one picked up from history, wins over the markup.
    if (RZ_XHTML_ControlSet_GetValue(liaison->controlSet, node)) return RZ_STAT_SUCCESS;
    RZ_Object_t* initial = RZ_XHTML_FormLiaison_GetInitialValueObject(liaison, node);
    if (!initial) return RZ_STAT_SUCCESS;
    // Check boxes, radio buttons and options yield a shared truth constant here, which is not a
    // text and must not be deleted.
    if (!RZ_Object_IsInstanceOf(initial, &RZ_Text_Abstract_Class)) return RZ_STAT_SUCCESS;
    auto* text = reinterpret_cast<RZ_Text_Abstract_t*>(initial);
    // An initial text that is too long is dropped whole, not cut. With maxLength 5, a text of 5
    // characters is kept; one of 6 is deleted and the control stays without a value, which still
    // counts as success.
    if (text->characterCount > maxLength) {
        RZ_Object_Delete(text);
        return RZ_STAT_SUCCESS;
    }
    // Going through the slot applies the kind check and the validator to the markup's text as
    // well. Only success moves ownership to the control set, hence the deletion on any other
    // status.
    const RZ_Status_t status = Slots(liaison)->setStringValue(object, node, text);
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(text);
    return status;
}

// Who owns the text depends on the kind: for options nothing here keeps a reference to it, so it
// is the caller's, while for the other kinds it is the object held by the control set and must not
// be deleted.
RZ_Status_t GetStringValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, RZ_Text_Abstract_t** out) {
    Liaison* liaison = Of(object);
    *out = nullptr;
    switch (RZ_XHTML_FormLiaison_GetControlKind(liaison, node)) {
        case RZ_XHTML_CONTROL_HIDDEN:
        case RZ_XHTML_CONTROL_RESET:
        case RZ_XHTML_CONTROL_SUBMIT: {
            RZ_Object_t* value = RZ_XHTML_ControlSet_GetValue(liaison->controlSet, node);
            // The initial text is stored on first reading, so later calls return the same object
            // and the control set frees it. A reset button has no initial value object, so unless
            // one was stored its text is null, with success.
            if (!value) {
                value = RZ_XHTML_FormLiaison_GetInitialValueObject(liaison, node);
                if (value && Store(liaison, node, value) != RZ_STAT_SUCCESS) {
                    RZ_Object_Delete(value);
                    return RZ_STAT_FAILURE;
                }
            }
            *out = reinterpret_cast<RZ_Text_Abstract_t*>(value);
            return RZ_STAT_SUCCESS;
        }
        case RZ_XHTML_CONTROL_PASSWORD:
        case RZ_XHTML_CONTROL_TEXT:
        case RZ_XHTML_CONTROL_TEXTAREA: {
            // No fallback to the markup here: a text control reads as null until InitStringValue
            // or SetStringValue has stored something. The class check keeps a stored object of
            // another type from being returned as text.
            RZ_Object_t* value = RZ_XHTML_ControlSet_GetValue(liaison->controlSet, node);
            *out = RZ_Object_IsInstanceOf(value, &RZ_Text_Abstract_Class) ? reinterpret_cast<RZ_Text_Abstract_t*>(value)
                                                                          : nullptr;
            return RZ_STAT_SUCCESS;
        }
        case RZ_XHTML_CONTROL_OPTION: {
            // The value attribute comes first, then the text inside the option. With no value
            // attribute, an option containing "Red" yields "Red".
            RZ_Status_t got = RZ_STAT_NOT_FOUND;
            *out = RZ_XHTML_ContentHandler_GetAttributeText(liaison->contentHandler, node, aValue, &got);
            if (*out) return RZ_STAT_SUCCESS;
            // Running out of memory is not the same as a missing attribute; falling through would
            // report the option's label as if it were its value.
            if (got == RZ_STAT_OUT_OF_MEMORY) return got;
            *out = RZ_XHTML_FormLiaison_GetElementText(liaison, node);
            return *out ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
        }
        default:
            return RZ_STAT_FAILURE;
    }
}

RZ_Status_t SetBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, const RZ_Uint8* value) {
    Liaison* liaison = Of(object);
    // Null clears the stored value without looking at the kind, so the next GetBoolValue falls
    // back to the markup's checked or selected state.
    if (!value) return Store(liaison, node, nullptr);
    switch (RZ_XHTML_FormLiaison_GetControlKind(liaison, node)) {
        case RZ_XHTML_CONTROL_CHECKBOX: return RZ_XHTML_FormLiaison_SetCheckBoxValue(liaison, node, *value != 0);
        case RZ_XHTML_CONTROL_RADIO: return RZ_XHTML_FormLiaison_SetRadioValue(liaison, node, *value != 0);
        case RZ_XHTML_CONTROL_OPTION: return RZ_XHTML_FormLiaison_SetOptionValue(liaison, node, *value != 0);
        default: return RZ_STAT_FAILURE;
    }
}

RZ_Status_t GetBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node, RZ_Uint8* out) {
    Liaison* liaison = Of(object);
    const RZ_XHTML_ControlKind kind = RZ_XHTML_FormLiaison_GetControlKind(liaison, node);
    if (kind != RZ_XHTML_CONTROL_CHECKBOX && kind != RZ_XHTML_CONTROL_RADIO && kind != RZ_XHTML_CONTROL_OPTION)
        return RZ_STAT_FAILURE;
    RZ_Object_t* value = RZ_XHTML_ControlSet_GetValue(liaison->controlSet, node);
    // The initial state is read but not stored. For the three kinds let through above it is a
    // truth constant, so nothing has to be freed.
    if (!value) value = RZ_XHTML_FormLiaison_GetInitialValueObject(liaison, node);
    // Identity is the test: any other object found in the slot is reported as failure, not as
    // false. The out pointer may be null when just the status matters.
    if (value != &RZ_XHTML_FormLiaison_True && value != &RZ_XHTML_FormLiaison_False) return RZ_STAT_FAILURE;
    if (out) *out = value == &RZ_XHTML_FormLiaison_True ? 1 : 0;
    return RZ_STAT_SUCCESS;
}

// The outcome follows the setter's rules. A radio button that is on would be set to off, which
// SetRadioValue refuses, so the toggle fails and the button stays on; an option of a single-choice
// list that is on stays on, with success.
RZ_Status_t ToggleBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    Liaison* liaison = Of(object);
    RZ_Uint8 state = 0;
    if (Slots(liaison)->getBoolValue(object, node, &state) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    const RZ_Uint8 inverted = state ? 0 : 1;
    return Slots(liaison)->setBoolValue(object, node, &inverted) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

RZ_Status_t Reset(RZ_FBox_FormLiaison_t* object) {
    if (!object->boxTree) return RZ_STAT_SUCCESS;
    RZ_LMgr_BoxVisitor_t* visitor = RZ_LMgr_BoxVisitor_New(object->boxTree);
    if (!visitor) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Bool skip = false;
    // Walks the whole box tree, because boxes of this form may lie among others. Only an
    // out-of-memory status ends the walk early; other results of a box's reset are ignored and the
    // remaining boxes still get their turn.
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(visitor, &skip));) {
        if (!RZ_Object_IsInstanceOf(box, &RZ_FBox_FormBox_Class)) continue;
        auto* form = reinterpret_cast<RZ_FBox_FormBox_t*>(box);
        // Only the boxes of this form's own controls (not of a nested form).
        if (form->formLiaison != object) continue;
        if (RZ_FBox_FormBox_CallReset(form) == RZ_STAT_OUT_OF_MEMORY) {
            RZ_Object_Delete(visitor);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    RZ_Object_Delete(visitor);
    // A tree that no view shows has nothing to refresh.
    if (!RZ_LMgr_Box_GetRootBox(object->boxTree)) return RZ_STAT_SUCCESS;
    return RZ_LMgr_Box_Refresh(object->boxTree);
}

RZ_Uint8 IsMultiple(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    // Works for the select itself as well as for an option in it; a node outside any select counts
    // as not multiple.
    RZ_DOM_Node_t* select = SelectOf(node);
    return select && WordIs(Of(object), select, aMultiple, "multiple") ? 1 : 0;
}

RZ_Uint8 IsInitiallySelected(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    return WordIs(Of(object), node, aSelected, "selected") ? 1 : 0;
}

RZ_Uint8 GetInitialBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    RZ_Object_t* initial = RZ_XHTML_FormLiaison_GetInitialValueObject(Of(object), node);
    if (initial == &RZ_XHTML_FormLiaison_True) return 1;
    // The initial text of a text control is made for the question alone.
    if (initial && initial != &RZ_XHTML_FormLiaison_False) RZ_Object_Delete(initial);
    return 0;
}

RZ_Status_t InitBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* node) {
    Liaison* liaison = Of(object);
    // Defaulting one radio button gives a value to all registered members of its group, so calls
    // for the other members then stop here. With buttons a, b and c registered, the call for a
    // settles all three. A member registered later would be missed by that pass.
    if (!RZ_XHTML_ControlSet_GetValue(liaison->controlSet, node))
        RZ_XHTML_FormLiaison_SelectRadioGroupDefault(liaison, node, false);
    return RZ_STAT_SUCCESS;
}

// What the form boxes reach of an XHTML liaison beyond its slots.
void* KindDocumentRoot(RZ_FBox_FormLiaison_t* object) {
    Liaison* liaison = Of(object);
    return liaison->contentHandler ? RZ_XHTML_ContentHandler_GetDocumentRoot(liaison->contentHandler) : nullptr;
}

// A nonzero force arrives as firstMemberOnly, so the default is then applied just when id is the
// first member of its group. Either way, values the group already has are overwritten.
RZ_Status_t KindInitRadioGroup(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* id, RZ_Uint8 force) {
    return RZ_XHTML_FormLiaison_SelectRadioGroupDefault(Of(object), id, force != 0);
}

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    // Static because registration hands over its address, which has to stay valid after this call
    // returns.
    static const RZ_FBox_LiaisonKind_t kKind = {&RZ_XHTML_FormLiaison_Class, KindDocumentRoot, KindInitRadioGroup};
    // The form boxes learn the class with the first liaison made.
    static const bool kRegistered = (RZ_FBox_RegisterLiaisonKind(&kKind), true);
    (void)kRegistered;
    auto* liaison = reinterpret_cast<Liaison*>(object);
    // The arguments are read by position and must match the order in which
    // RZ_XHTML_FormLiaison_New passes them: form node, content handler, control set. The
    // validators field is not set here, so the object has to arrive with it null.
    liaison->formNode = reinterpret_cast<RZ_DOM_Node_t*>(va_arg(*args, RZ_Word));
    liaison->contentHandler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(va_arg(*args, RZ_Word));
    liaison->controlSet = reinterpret_cast<RZ_XHTML_ControlSet_t*>(va_arg(*args, RZ_Word));
    liaison->controlCount = 0;
    liaison->firstControlIndex = 0xFFFF;
    liaison->controlIndexes = RZ_ADT_ResizableVector_New(sizeof(RZ_Uint16), 4, 4);
    return liaison->controlIndexes ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* liaison = reinterpret_cast<Liaison*>(object);
    if (liaison->validators) {
        if (RZ_ADT_MapIterator_t* keys = RZ_ADT_MapIterator_New(liaison->validators)) {
            RZ_DOM_Node_t* key = nullptr;
            // The map holds bare pointers, so each validator is deleted through its key before the
            // map goes. The content handler and control set are merely borrowed and are left
            // alone.
            while (RZ_ADT_Iterator_GetNextElement(keys, &key) == RZ_STAT_SUCCESS) {
                RZ_FBox_Validator_t* validator = nullptr;
                if (RZ_ADT_Map_Get(liaison->validators, &key, &validator) == RZ_STAT_SUCCESS && validator)
                    RZ_Object_Delete(validator);
            }
            RZ_Object_Delete(keys);
        }
        RZ_Object_Delete(liaison->validators);
    }
    liaison->validators = nullptr;
    if (liaison->controlIndexes) RZ_Object_Delete(liaison->controlIndexes);
    liaison->controlIndexes = nullptr;
}

}  // namespace

// Both share one class, so only their addresses tell them apart; a copy of either would match
// neither.
RZ_Object_Core_t RZ_XHTML_FormLiaison_True = {&kTruthClass};
RZ_Object_Core_t RZ_XHTML_FormLiaison_False = {&kTruthClass};

// The entries are positional: each function must stand in the place its slot has in the form
// liaison class. Four functions share one signature, so swapping them would still compile.
const RZ_FBox_FormLiaison_Class_t RZ_XHTML_FormLiaison_Class = {
    {{{RZ_Class(&RZ_FBox_FormLiaison_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_XHTML_FormLiaison_t),
     Construct,
     Destruct},
    AddControl,
    InitStringValue,
    SetStringValue,
    ValidateStringValue,
    GetStringValue,
    SetBoolValue,
    ToggleBoolValue,
    GetBoolValue,
    Reset,
    RZ_XHTML_FormLiaison_Submit,
    IsMultiple,
    IsInitiallySelected,
    GetInitialBoolValue,
    InitBoolValue};

RZ_XHTML_FormLiaison_t* RZ_XHTML_FormLiaison_New(RZ_DOM_Node_t* formNode, RZ_XHTML_ContentHandler_t* contentHandler,
                                                 RZ_XHTML_ControlSet_t* controlSet) {
    return static_cast<RZ_XHTML_FormLiaison_t*>(
        RZ_Object_New(&RZ_XHTML_FormLiaison_Class, formNode, contentHandler, controlSet));
}

RZ_Uint16 RZ_XHTML_FormLiaison_OwnControlCount(RZ_XHTML_FormLiaison_t* liaison) {
    return static_cast<RZ_Uint16>(RZ_ADT_Vector_GetSize(liaison->controlIndexes));
}

// The argument i counts within this form and is translated to a position in the document's set.
// The result is null when the list has no such element, which GetControlKind accepts as a control
// of no kind.
RZ_DOM_Node_t* RZ_XHTML_FormLiaison_OwnControl(RZ_XHTML_FormLiaison_t* liaison, RZ_Uint16 i) {
    auto* index = static_cast<RZ_Uint16*>(RZ_ADT_Vector_ElementAt(liaison->controlIndexes, i));
    return index ? RZ_XHTML_ControlSet_GetNode(liaison->controlSet, *index) : nullptr;
}

// A missing or unknown type counts as a text field. Case is ignored, so "Radio" is a radio button,
// while a word outside the table, such as "email", gives a text field.
RZ_XHTML_ControlKind RZ_XHTML_FormLiaison_GetInputKind(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node) {
    RZ_Ucs2* type = Str(liaison, node, aType);
    RZ_XHTML_ControlKind kind = RZ_XHTML_CONTROL_TEXT;
    if (type) {
        static const struct {
            const char* word;
            RZ_XHTML_ControlKind kind;
        } kTypes[] = {{"checkbox", RZ_XHTML_CONTROL_CHECKBOX}, {"hidden", RZ_XHTML_CONTROL_HIDDEN},
                      {"password", RZ_XHTML_CONTROL_PASSWORD}, {"radio", RZ_XHTML_CONTROL_RADIO},
                      {"reset", RZ_XHTML_CONTROL_RESET},       {"submit", RZ_XHTML_CONTROL_SUBMIT}};
        for (const auto& t : kTypes)
            if (RZ_Str_StricmpConst(type, t.word) == 0) kind = t.kind;
    }
    RZ_Mem_Free(type);
    return kind;
}

RZ_XHTML_ControlKind RZ_XHTML_FormLiaison_GetControlKind(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node) {
    if (!node || RZ_DOM_Node_getNodeType(node) != RZ_DOM_ELEMENT_NODE) return RZ_XHTML_CONTROL_NONE;
    switch (RZ_HED_DomHelper_GetElementToken(node)) {
        case kInput: return RZ_XHTML_FormLiaison_GetInputKind(liaison, node);
        case kOption: return RZ_XHTML_CONTROL_OPTION;
        case kSelect: return RZ_XHTML_CONTROL_SELECT;
        case kTextarea: return RZ_XHTML_CONTROL_TEXTAREA;
        default: return RZ_XHTML_CONTROL_NONE;
    }
}

// True needs the attribute's value to be the word itself, ignoring case: checked="CHECKED" counts,
// checked="yes" does not, and a missing attribute gives False.
RZ_Object_t* RZ_XHTML_FormLiaison_AttributeIs(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                              RZ_Uint16 attribute, const char* word) {
    RZ_Ucs2* value = Str(liaison, node, attribute);
    const bool is = value && RZ_Str_StricmpConst(value, word) == 0;
    RZ_Mem_Free(value);
    return is ? &RZ_XHTML_FormLiaison_True : &RZ_XHTML_FormLiaison_False;
}

RZ_Text_Abstract_t* RZ_XHTML_FormLiaison_GetElementText(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node) {
    RZ_String_t text{};
    if (RZ_HED_DomHelper_GetChildrenText(&liaison->contentHandler->domHelper, node, &text) != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&text);
        return nullptr;
    }
    // On success the collected storage is handed to the text object, which frees it later, so
    // deleting the string here too would free it twice. An element without text gives null.
    auto* characters = reinterpret_cast<RZ_Ucs2*>(text.storage);
    RZ_Text_Abstract_t* result = characters ? RZ_Text_UCS2_New(characters, RZ_Str_Strlen(characters),
                                                               RZ_TEXT_TAKE_OWNERSHIP)
                                            : nullptr;
    return result;
}

// Ownership is mixed: texts are new and belong to the caller, truth constants are shared. Compare
// with the two constants, or check for the text class, before deleting a result.
RZ_Object_t* RZ_XHTML_FormLiaison_GetInitialValueObject(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node) {
    switch (RZ_XHTML_FormLiaison_GetControlKind(liaison, node)) {
        case RZ_XHTML_CONTROL_CHECKBOX:
        case RZ_XHTML_CONTROL_RADIO: return RZ_XHTML_FormLiaison_AttributeIs(liaison, node, aChecked, "checked");
        case RZ_XHTML_CONTROL_OPTION: return RZ_XHTML_FormLiaison_AttributeIs(liaison, node, aSelected, "selected");
        case RZ_XHTML_CONTROL_HIDDEN:
        case RZ_XHTML_CONTROL_PASSWORD:
        case RZ_XHTML_CONTROL_SUBMIT:
        case RZ_XHTML_CONTROL_TEXT:
            return reinterpret_cast<RZ_Object_t*>(
                RZ_XHTML_ContentHandler_GetAttributeText(liaison->contentHandler, node, aValue, nullptr));
        case RZ_XHTML_CONTROL_TEXTAREA:
            return reinterpret_cast<RZ_Object_t*>(RZ_XHTML_FormLiaison_GetElementText(liaison, node));
        default: return nullptr;
    }
}

RZ_Status_t RZ_XHTML_FormLiaison_SetValidator(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                              RZ_FBox_Validator_t* validator) {
    if (liaison->validators) {
        RZ_FBox_Validator_t* old = nullptr;
        // The previous validator is deleted on replacement, unless the same one is set again;
        // deleting it then would leave a dangling pointer in the map.
        if (RZ_ADT_Map_Get(liaison->validators, &node, &old) == RZ_STAT_SUCCESS && old && old != validator)
            RZ_Object_Delete(old);
    } else {
        liaison->validators = RZ_ADT_ResizableMap_New(sizeof(RZ_DOM_Node_t*), sizeof(RZ_FBox_Validator_t*), 1, 1);
        if (!liaison->validators) {
            if (validator) RZ_Object_Delete(validator);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    // A null validator is stored like any other, and its entry makes ValidateStringValue accept
    // every text for that node.
    const RZ_Status_t status = RZ_ADT_Map_Set(liaison->validators, &node, &validator);
    if (status != RZ_STAT_SUCCESS && validator) RZ_Object_Delete(validator);
    return status;
}

RZ_Status_t RZ_XHTML_FormLiaison_SetCheckBoxValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on) {
    return Store(liaison, node, on ? &RZ_XHTML_FormLiaison_True : &RZ_XHTML_FormLiaison_False);
}

RZ_Status_t RZ_XHTML_FormLiaison_SetRadioValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on) {
    // A radio button goes off only when another of its group goes on, so a direct request for off
    // is refused.
    if (!on) return RZ_STAT_FAILURE;
    if (Store(liaison, node, &RZ_XHTML_FormLiaison_True) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_Ucs2* name = Str(liaison, node, aName);
    // Without a name there is no group, and the button is simply on by itself.
    if (!name) return RZ_STAT_SUCCESS;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    const RZ_Uint16 count = RZ_XHTML_FormLiaison_OwnControlCount(liaison);
    for (RZ_Uint16 i = 0; i < count && result == RZ_STAT_SUCCESS; ++i) {
        RZ_DOM_Node_t* other = RZ_XHTML_FormLiaison_OwnControl(liaison, i);
        // The kind check keeps other controls with the same name out of the group, so a text field
        // that shares the name keeps its value. With buttons s, m and l, turning on m stores False
        // for s and l.
        if (other == node || RZ_XHTML_FormLiaison_GetControlKind(liaison, other) != RZ_XHTML_CONTROL_RADIO) continue;
        RZ_Ucs2* otherName = Str(liaison, other, aName);
        if (SameName(name, otherName) && Store(liaison, other, &RZ_XHTML_FormLiaison_False) != RZ_STAT_SUCCESS)
            result = RZ_STAT_FAILURE;
        RZ_Mem_Free(otherName);
    }
    RZ_Mem_Free(name);
    return result;
}

RZ_Status_t RZ_XHTML_FormLiaison_SetOptionValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on) {
    // The search starts at the parent, since the node is the option itself. An option outside any
    // select has no list to be chosen from and is refused.
    RZ_DOM_Node_t* select = SelectOf(RZ_DOM_Node_getParentNode(node));
    if (!select) return RZ_STAT_FAILURE;
    // In a multiple list each option is independent, so turning one on or off leaves its siblings
    // untouched.
    if (WordIs(liaison, select, aMultiple, "multiple"))
        return Store(liaison, node, on ? &RZ_XHTML_FormLiaison_True : &RZ_XHTML_FormLiaison_False);
    // In a single-choice list the value of on is not consulted: a call with off selects the option
    // too, so toggling the current choice leaves it chosen.
    if (Store(liaison, node, &RZ_XHTML_FormLiaison_True) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_cXML_DOM_DOMVisitor* visitor = RZ_cXML_DOM_DOMVisitor_New(select);
    if (!visitor) return RZ_STAT_SUCCESS;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    // The visitor goes through the elements below the select, so options wrapped in a group
    // element are switched off as well. The first failed store ends the walk, leaving later
    // options as they were.
    for (RZ_DOM_Node_t* at; result == RZ_STAT_SUCCESS && (at = RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_ELEMENT_NODE));)
        if (at != node && IsElement(at, kOption) && Store(liaison, at, &RZ_XHTML_FormLiaison_False) != RZ_STAT_SUCCESS)
            result = RZ_STAT_FAILURE;
    RZ_Object_Delete(visitor);
    return result;
}

// Selects the group's first member marked checked, or its first member when none is. For a, b, c
// with b and c both checked, b is selected and a and c become False; with none checked, a is
// selected.
RZ_Status_t RZ_XHTML_FormLiaison_SelectRadioGroupDefault(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                                         bool firstMemberOnly) {
    RZ_Ucs2* name = Str(liaison, node, aName);
    if (!name) return RZ_STAT_SUCCESS;
    RZ_DOM_Node_t* first = nullptr;
    const RZ_Uint16 count = RZ_XHTML_FormLiaison_OwnControlCount(liaison);
    bool done = false;
    for (RZ_Uint16 i = 0; i < count && !done; ++i) {
        RZ_DOM_Node_t* member = RZ_XHTML_FormLiaison_OwnControl(liaison, i);
        if (RZ_XHTML_FormLiaison_GetControlKind(liaison, member) != RZ_XHTML_CONTROL_RADIO) continue;
        RZ_Ucs2* memberName = Str(liaison, member, aName);
        const bool same = SameName(name, memberName);
        RZ_Mem_Free(memberName);
        if (!same) continue;
        if (!first) first = member;
        // The first member found decides. Called for each of a, b and c in turn, this mode acts
        // for a and returns at once for b and c, so the group is defaulted once. The inner call
        // passes false, so it cannot recurse further.
        if (firstMemberOnly) {
            RZ_Mem_Free(name);
            if (first == node) return RZ_XHTML_FormLiaison_SelectRadioGroupDefault(liaison, node, false);
            return RZ_STAT_SUCCESS;
        }
        if (WordIs(liaison, member, aChecked, "checked")) {
            // SetRadioValue also stores False for the other members, so one call settles the
            // group. Ending the loop here makes the earliest checked member win over later ones.
            RZ_XHTML_FormLiaison_SetRadioValue(liaison, member, true);
            done = true;
        }
    }
    RZ_Mem_Free(name);
    // Reached without a selection when no member was checked. If first is null too, the name
    // belongs to no registered radio button and nothing changes.
    if (!done && first) RZ_XHTML_FormLiaison_SetRadioValue(liaison, first, true);
    return RZ_STAT_SUCCESS;
}
