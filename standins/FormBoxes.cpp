/*
 * Builds the form controls' boxes on top of the layout's active box and carries out what a user
 * does to them. A New function passes its arguments to RZ_Object_New with a class table, whose
 * construct reads them one by one, base class first. Checked states are read and changed through
 * the liaison's slots, keyed by the control node, so the boxes hold no copy of them. An input does
 * keep a copy of its text for drawing, replaced through RZ_FBox_InputBox_SetValue after typing or
 * a reset. Selects and groups own the boxes added to them and delete them with themselves.
 */
#include "FormBoxes.h"

#include <new>

#include "rz_lmgr.h"
#include "rz_lmgr_visitor.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_mem_ujx.h"

namespace {

using Liaison = RZ_FBox_FormLiaison_t;

// The cast is valid because every box struct here starts with its base struct, so one address
// serves as the object, the form box and the concrete box. A new box type must keep its super
// member first.
RZ_FBox_FormBox_t* FormOf(void* box) { return static_cast<RZ_FBox_FormBox_t*>(box); }
const RZ_FBox_FormLiaison_Class_t* Slots(Liaison* liaison) { return RZ_FBox_FormLiaison_ClassOf(liaison); }

// Fills the skin and interactor slots of the base table, so callers can call them on any form box
// without a null test.
RZ_Status_t Nothing(RZ_FBox_FormBox_t*) { return RZ_STAT_SUCCESS; }

// The va_list comes by pointer so that each constructor goes on reading where its base stopped.
// The active box takes its arguments first, then the node and the liaison are read here, and a
// derived constructor reads its own after that. Both pointers may be null, as RZ_FBox_FormBox_New
// passes them.
RZ_Status_t FormConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_ActiveBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_FormBox_t* box = FormOf(object);
    box->controlNode = reinterpret_cast<RZ_DOM_Node_t*>(va_arg(*args, RZ_Word));
    box->liaison = reinterpret_cast<Liaison*>(va_arg(*args, RZ_Word));
    box->lastStatus = RZ_STAT_SUCCESS;
    return RZ_STAT_SUCCESS;
}

// The reset of every form box: the text value emptied through the liaison;
// when the control has none, a radio button's group goes back to its
// default (once per group) and a check box or option to its markup state.
RZ_Status_t FormReset(RZ_FBox_FormBox_t* box) {
    if (!box->liaison) return RZ_STAT_SUCCESS;
    // The null text means empty. Success shows that the control holds a text and the work is done;
    // any other status leads on to the tests for controls with an on/off state.
    const RZ_Status_t status = Slots(box->liaison)->setStringValue(box->liaison, box->controlNode, nullptr);
    if (status == RZ_STAT_SUCCESS) return status;
    // Must come before the check box test: the radio class derives from the check box class, so a
    // radio button would otherwise be set on its own instead of through its group.
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class)) {
        // The group default is a function of the XHTML liaison and not a slot of the interface, so
        // the liaison's class is tested before the cast. With another kind of liaison the status
        // of the text attempt is returned.
        if (RZ_Object_IsInstanceOf(box->liaison, &RZ_XHTML_FormLiaison_Class))
            return RZ_XHTML_FormLiaison_SelectRadioGroupDefault(reinterpret_cast<RZ_XHTML_FormLiaison_t*>(box->liaison),
                                                                box->controlNode, true);
        return status;
    }
    // Options come this way too, since their class derives from the check box class. Option groups
    // do not, as theirs derives directly from the form box.
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class)) {
        const RZ_Uint8 initial = Slots(box->liaison)->getInitialBoolValue(box->liaison, box->controlNode);
        return Slots(box->liaison)->setBoolValue(box->liaison, box->controlNode, &initial);
    }
    return status;
}

// A bordered box; inputs show their value inside.
RZ_Status_t FormDraw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    // The base drawing comes first so that the border and the text end up on top of it.
    RZ_Status_t status = RZ_LMgr_Box_Draw(box, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_GDI_DeviceContext_DrawRectangle(dc, &box->frame);
    if (status != RZ_STAT_SUCCESS) return status;
    // A password box is also an instance of the input class, so it has to be excluded by name or
    // its text would be drawn in the clear. Text areas pass the test and show their value like an
    // input.
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_InputBox_Class) && !RZ_Object_IsInstanceOf(box, &RZ_FBox_PasswordBox_Class))
        if (RZ_Text_Abstract_t* value = reinterpret_cast<RZ_FBox_InputBox_t*>(box)->value) {
            // The text starts 2 to the right of and 1 below the frame's corner, clear of the
            // border: a frame at 10, 20 puts it at 12, 21.
            const RZ_GDI_Point_t at{static_cast<RZ_Int16>(box->frame.x + 2), static_cast<RZ_Int16>(box->frame.y + 1)};
            return RZ_GDI_DeviceContext_DrawText(dc, &at, value, 0, 0, 0);
        }
    return RZ_STAT_SUCCESS;
}

// Makes a class table by copying the base's and replacing the identity, size, constructor and
// destructor. All other slots are inherited by the copy, so a changed draw or reset must be in the
// base table before a class is derived from it. A null destruct is for a class that adds nothing
// to release.
RZ_FBox_FormBox_Class_t Derived(const RZ_FBox_FormBox_Class_t& base, RZ_Uint16 size, RZ_Object_Construct_f construct,
                                RZ_Object_Destruct_f destruct) {
    RZ_FBox_FormBox_Class_t cls = base;
    // The address of the base is kept, so the argument must be a table that lives as long as the
    // program, not a temporary.
    cls.box.dynamic.base.core.superclass = RZ_Class(&base);
    cls.box.dynamic.instanceSize = size;
    cls.box.dynamic.construct = construct;
    cls.box.dynamic.destruct = destruct;
    return cls;
}

// ---- Inputs ----

RZ_FBox_InputBox_t* InputOf(void* box) { return static_cast<RZ_FBox_InputBox_t*>(box); }

// Reads size and appServices after the form box's arguments. The value, validator and title are
// not set here although InputDestruct tests them, so the object's memory has to start out zeroed.
RZ_Status_t InputConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = FormConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_InputBox_t* box = InputOf(object);
    box->size = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    box->super.appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    box->maxLength = RZ_FBOX_DEFAULT_MAX_LENGTH;
    return RZ_STAT_SUCCESS;
}

// Runs the whole input constructor first, so rows must be the last argument, after appServices.
RZ_Status_t TextAreaConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = InputConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    InputOf(object)->rows = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

// Releases what the input owns. The node, the liaison and appServices are only borrowed and stay
// untouched.
void InputDestruct(RZ_Object_t* object) {
    RZ_FBox_InputBox_t* box = InputOf(object);
    if (box->value) RZ_Object_Delete(box->value);
    if (box->validator) RZ_Object_Delete(box->validator);
    RZ_Mem_Free(box->title);
    box->value = nullptr;
    box->validator = nullptr;
    box->title = nullptr;
}

// The form box reset, then the initial value shown again.
RZ_Status_t InputReset(RZ_FBox_FormBox_t* form) {
    // Empties the control first; a box without a liaison ends here with success and keeps its
    // shown text.
    RZ_Status_t status = FormReset(form);
    if (status != RZ_STAT_SUCCESS || !form->liaison) return status;
    RZ_FBox_InputBox_t* box = InputOf(form);
    box->cursor = 0;
    status = Slots(form->liaison)->setInitialStringValue(form->liaison, form->controlNode, box->maxLength);
    // An initial value that the validator refuses does not make the reset fail; the box then shows
    // whatever text the liaison holds.
    if (status == RZ_STAT_FBOX_INVALID_INPUT) status = RZ_STAT_SUCCESS;
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Text_Abstract_t* value = nullptr;
    // Reads the text back instead of assuming the initial one, so the box shows what the liaison
    // really stored. The text is only copied by SetValue and is not released here.
    status = Slots(form->liaison)->getStringValue(form->liaison, form->controlNode, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_InputBox_SetValue(box, value);
}

// ---- Check boxes, options, groups ----

RZ_FBox_CheckBox_t* CheckOf(void* box) { return static_cast<RZ_FBox_CheckBox_t*>(box); }

// Shared by options and option groups. The label is stored without a copy, so the box takes it
// over and CheckDestruct deletes it.
RZ_Status_t LabelConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = FormConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    CheckOf(object)->label = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void CheckDestruct(RZ_Object_t* object) {
    if (CheckOf(object)->label) RZ_Object_Delete(CheckOf(object)->label);
    CheckOf(object)->label = nullptr;
}

// Deletes the options along with the list. The list is null for a group that never got an option.
void GroupDestruct(RZ_Object_t* object) {
    auto* group = reinterpret_cast<RZ_FBox_OptGrpBox_t*>(object);
    if (group->options) {
        for (RZ_FBox_CheckBox_t* option : *group->options) RZ_Object_Delete(option);
        delete group->options;
    }
    group->options = nullptr;
}

// ---- Selects ----

RZ_FBox_SelectBox_t* SelectOf(void* box) { return static_cast<RZ_FBox_SelectBox_t*>(box); }

// Reads appServices, multiple, name and title in this order, which RZ_FBox_SelectBox_New must
// match. Name and title are taken over, not copied.
RZ_Status_t SelectConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = FormConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_SelectBox_t* box = SelectOf(object);
    box->super.appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    box->multiple = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    box->name = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    box->title = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    // Made at once, unlike a group's list, so the functions that add or list items can use it
    // without a null test.
    box->items = new (std::nothrow) std::vector<RZ_FBox_FormBox_t*>();
    return box->items ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void SelectDestruct(RZ_Object_t* object) {
    RZ_FBox_SelectBox_t* box = SelectOf(object);
    if (box->items) {
        // Deleting a group deletes its options in turn, so an option may stand either in the
        // select or in one group, never in both, or it would be deleted twice.
        for (RZ_FBox_FormBox_t* item : *box->items) RZ_Object_Delete(item);
        delete box->items;
    }
    box->items = nullptr;
    if (box->name) RZ_Object_Delete(box->name);
    if (box->title) RZ_Object_Delete(box->title);
    box->name = box->title = nullptr;
}

// Every option of the list goes back to its markup state.
RZ_Status_t SelectReset(RZ_FBox_FormBox_t* form) {
    for (RZ_FBox_CheckBox_t* option : RZ_FBox_SelectBox_Options(SelectOf(form))) {
        // Calls FormReset directly, and so goes around the option's reset slot. Without a liaison
        // an option counts as reset.
        const RZ_Status_t status = FormReset(&option->super);
        // Other failures are passed over so that one option that cannot be reset does not keep the
        // rest from it.
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return RZ_STAT_SUCCESS;
}

// ---- Buttons ----

RZ_FBox_ButtonBox_t* ButtonOf(void* box) { return static_cast<RZ_FBox_ButtonBox_t*>(box); }

// Reads kind, label and appServices, then one more word that is read and dropped, matching the
// reserved argument of RZ_FBox_ButtonBox_New.
RZ_Status_t ButtonConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = FormConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_ButtonBox_t* box = ButtonOf(object);
    box->kind = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    box->label = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    box->super.appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    (void)va_arg(*args, RZ_Word);
    return RZ_STAT_SUCCESS;
}

// Starts from FormConstruct and not from ButtonConstruct, because an image button's arguments
// carry no kind: the button constructor would read the label as the kind and shift all that
// follow.
RZ_Status_t ImageButtonConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = FormConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_ButtonBox_t* box = ButtonOf(object);
    // Fixed to submit, so RZ_FBox_FormBox_Activate treats an image button like a submit button.
    box->kind = 1;
    box->label = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    box->super.appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    box->image = reinterpret_cast<RZ_Image_AbstractImage_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

// The image is left alone, since the box only borrows it.
void ButtonDestruct(RZ_Object_t* object) {
    if (ButtonOf(object)->label) RZ_Object_Delete(ButtonOf(object)->label);
    ButtonOf(object)->label = nullptr;
}

// ---- The liaison interface ----

RZ_Status_t NoControl(Liaison*, RZ_DOM_Node_t*) { return RZ_STAT_FAILURE; }
// These defaults refuse every request, so a liaison class may start from the base table and
// replace just the slots it supports.
RZ_Status_t NoInitial(Liaison*, RZ_DOM_Node_t*, RZ_Uint16) { return RZ_STAT_FAILURE; }
RZ_Status_t NoText(Liaison*, RZ_DOM_Node_t*, RZ_Text_Abstract_t*) { return RZ_STAT_FAILURE; }
// Clears the output even though it fails, so a caller never holds an unset pointer.
RZ_Status_t NoGetText(Liaison*, RZ_DOM_Node_t*, RZ_Text_Abstract_t** text) {
    *text = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t NoSetBool(Liaison*, RZ_DOM_Node_t*, const RZ_Uint8*) { return RZ_STAT_FAILURE; }
// Serves the four slots that answer yes or no. In the toggle slot the 0 is turned into a failure
// by RZ_FBox_FormBox_Activate.
RZ_Uint8 NoTruth(Liaison*, RZ_DOM_Node_t*) { return 0; }
RZ_Status_t NoGetBool(Liaison*, RZ_DOM_Node_t*, RZ_Uint8*) { return RZ_STAT_FAILURE; }
RZ_Status_t NoReset(Liaison*) { return RZ_STAT_FAILURE; }

}  // namespace

// The root of all tables below. The entries are positional and must follow the struct: the ten box
// operations, of which the drawing is this file's own, then skin, interactor and reset. As Derived
// copies this table, a slot changed here changes in each class that does not replace it.
const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_ActiveBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_FormBox_t),
      FormConstruct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_LMgr_Box_DefaultResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     FormDraw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    Nothing,
    Nothing,
    FormReset};

// The tables are built in the order they stand, so a base must be defined above the classes
// derived from it. The reset is set here so that the password and text area tables copy it.
const RZ_FBox_FormBox_Class_t RZ_FBox_InputBox_Class = [] {
    RZ_FBox_FormBox_Class_t cls =
        Derived(RZ_FBox_FormBox_Class, sizeof(RZ_FBox_InputBox_t), InputConstruct, InputDestruct);
    cls.reset = InputReset;
    return cls;
}();
const RZ_FBox_FormBox_Class_t RZ_FBox_PasswordBox_Class =
    Derived(RZ_FBox_InputBox_Class, sizeof(RZ_FBox_InputBox_t), InputConstruct, nullptr);
const RZ_FBox_FormBox_Class_t RZ_FBox_TextAreaBox_Class =
    Derived(RZ_FBox_InputBox_Class, sizeof(RZ_FBox_InputBox_t), TextAreaConstruct, nullptr);
// Takes the plain form box constructor, so a check box has no label; the destructor is there for
// options, whose class derives from this one.
const RZ_FBox_FormBox_Class_t RZ_FBox_CheckBox_Class =
    Derived(RZ_FBox_FormBox_Class, sizeof(RZ_FBox_CheckBox_t), FormConstruct, CheckDestruct);
const RZ_FBox_FormBox_Class_t RZ_FBox_RadioBox_Class =
    Derived(RZ_FBox_CheckBox_Class, sizeof(RZ_FBox_CheckBox_t), FormConstruct, nullptr);
const RZ_FBox_FormBox_Class_t RZ_FBox_OptionBox_Class =
    Derived(RZ_FBox_CheckBox_Class, sizeof(RZ_FBox_CheckBox_t), LabelConstruct, nullptr);
// A group's struct starts with a check box, but its class derives from the form box, so that class
// tests do not take a group for something that can be checked. The label's release is therefore
// not inherited and is called here after that of the options.
const RZ_FBox_FormBox_Class_t RZ_FBox_OptGrpBox_Class =
    Derived(RZ_FBox_FormBox_Class, sizeof(RZ_FBox_OptGrpBox_t), LabelConstruct, [](RZ_Object_t* object) {
        GroupDestruct(object);
        CheckDestruct(object);
    });
const RZ_FBox_FormBox_Class_t RZ_FBox_SelectBox_Class = [] {
    RZ_FBox_FormBox_Class_t cls =
        Derived(RZ_FBox_FormBox_Class, sizeof(RZ_FBox_SelectBox_t), SelectConstruct, SelectDestruct);
    cls.reset = SelectReset;
    return cls;
}();
const RZ_FBox_FormBox_Class_t RZ_FBox_ButtonBox_Class =
    Derived(RZ_FBox_FormBox_Class, sizeof(RZ_FBox_ButtonBox_t), ButtonConstruct, ButtonDestruct);
const RZ_FBox_FormBox_Class_t RZ_FBox_ImageButtonBox_Class =
    Derived(RZ_FBox_ButtonBox_Class, sizeof(RZ_FBox_ButtonBox_t), ImageButtonConstruct, nullptr);

// The two nulls stand for the node and the liaison that FormConstruct reads, and may not be left
// out.
RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler) {
    return static_cast<RZ_FBox_FormBox_t*>(
        RZ_Object_New(&RZ_FBox_FormBox_Class, capacity, eventHandler, nullptr, nullptr));
}

// The arguments after the class must come in the order in which the constructors read them; a
// mismatch is not caught by types, because the constructors read untyped words.
RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 size,
                                         const void* appServices) {
    return static_cast<RZ_FBox_InputBox_t*>(
        RZ_Object_New(&RZ_FBox_InputBox_Class, capacity, eventHandler, node, liaison, size, appServices));
}

RZ_FBox_InputBox_t* RZ_FBox_PasswordBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 size,
                                            const void* appServices) {
    return static_cast<RZ_FBox_InputBox_t*>(
        RZ_Object_New(&RZ_FBox_PasswordBox_Class, capacity, eventHandler, node, liaison, size, appServices));
}

// The columns travel in the place of an input's size and are stored there; rows come last for
// TextAreaConstruct.
RZ_FBox_InputBox_t* RZ_FBox_TextAreaBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices, RZ_Uint16 rows) {
    return static_cast<RZ_FBox_InputBox_t*>(RZ_Object_New(&RZ_FBox_TextAreaBox_Class, capacity, eventHandler, node,
                                                          liaison, columns, appServices, rows));
}

RZ_Status_t RZ_FBox_InputBox_GetInputFormat(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t** format,
                                            RZ_Uint32* requiredMode) {
    auto* asBox = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    *format = nullptr;
    *requiredMode = 0;
    RZ_LMgr_PropertyValue_t v{};
    // A property stored with another type than text, such as a keyword, leaves the format null.
    if (RZ_LMgr_Box_GetStoredProperty(asBox, RZ_CSS_PROP_WAP_INPUT_FORMAT, &v) == RZ_STAT_SUCCESS &&
        v.type == RZ_CSS_ValueType_Text)
        *format = static_cast<RZ_Text_Abstract_t*>(v.value.object);
    // A keyword that is neither true nor false gives mode 0, the same as unset.
    const RZ_Uint16 required = RZ_LMgr_Box_GetKeyword(asBox, RZ_CSS_PROP_WAP_INPUT_REQUIRED, 0);
    *requiredMode = required == RZ_CSS_KW_TRUE ? 2 : required == RZ_CSS_KW_FALSE ? 1 : 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_InputBox_SetValue(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t* text) {
    RZ_Text_Abstract_t* copy = nullptr;
    if (text) {
        // The copy is made before the old value is deleted, so running out of memory leaves the
        // box as it was, and passing the box's own value is harmless.
        copy = RZ_Text_Abstract_Copy(text, true);
        if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    }
    if (box->value) RZ_Object_Delete(box->value);
    box->value = copy;
    const RZ_Text_Length_t length = copy ? copy->characterCount : 0;
    // A cursor beyond the new end goes to the start, not to the end: at 5 with a new text of 3 it
    // becomes 0, while at 3 it stays.
    if (box->cursor > length) box->cursor = 0;
    return RZ_STAT_SUCCESS;
}

// Needs a box with a liaison and a text that ends in a zero. The length counts UTF-16 units, so a
// character outside the basic plane counts as two.
RZ_Status_t RZ_FBox_InputBox_Type(RZ_FBox_InputBox_t* box, const char16_t* text) {
    RZ_Text_Length_t n = 0;
    while (text[n]) ++n;
    RZ_Text_Abstract_t* value =
        RZ_Text_UCS2_New(reinterpret_cast<RZ_Ucs2*>(const_cast<char16_t*>(text)), n, RZ_TEXT_COPY);
    if (!value) return RZ_STAT_OUT_OF_MEMORY;
    Liaison* liaison = box->super.liaison;
    const RZ_Status_t status = Slots(liaison)->setStringValue(liaison, box->super.controlNode, value);
    // A refused text still belongs to this function and is deleted, and the box goes on showing
    // its former value. An accepted one is left to the liaison.
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(value);
        return status;
    }
    // The box makes its own copy, so its text and the liaison's can be released independently.
    // When the copy fails, the liaison already has the new text.
    return RZ_FBox_InputBox_SetValue(box, value);
}

RZ_FBox_CheckBox_t* RZ_FBox_CheckBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison) {
    return static_cast<RZ_FBox_CheckBox_t*>(RZ_Object_New(&RZ_FBox_CheckBox_Class, capacity, eventHandler, node, liaison));
}

RZ_FBox_CheckBox_t* RZ_FBox_RadioBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison) {
    return static_cast<RZ_FBox_CheckBox_t*>(RZ_Object_New(&RZ_FBox_RadioBox_Class, capacity, eventHandler, node, liaison));
}

// The label passes to the box, so the caller must not delete it after success.
RZ_FBox_CheckBox_t* RZ_FBox_OptionBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                          RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                          RZ_Text_Abstract_t* label) {
    return static_cast<RZ_FBox_CheckBox_t*>(
        RZ_Object_New(&RZ_FBox_OptionBox_Class, capacity, eventHandler, node, liaison, label));
}

RZ_FBox_OptGrpBox_t* RZ_FBox_OptGrpBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* label) {
    return static_cast<RZ_FBox_OptGrpBox_t*>(
        RZ_Object_New(&RZ_FBox_OptGrpBox_Class, capacity, eventHandler, node, liaison, label));
}

// When the list cannot be made, the option is not taken over and stays the caller's.
RZ_Status_t RZ_FBox_OptGrpBox_AddOption(RZ_FBox_OptGrpBox_t* group, RZ_FBox_CheckBox_t* option) {
    if (!group->options) group->options = new (std::nothrow) std::vector<RZ_FBox_CheckBox_t*>();
    if (!group->options) return RZ_STAT_OUT_OF_MEMORY;
    group->options->push_back(option);
    return RZ_STAT_SUCCESS;
}

RZ_FBox_SelectBox_t* RZ_FBox_SelectBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                           const void* appServices, RZ_Uint8 multiple, RZ_Text_Abstract_t* name,
                                           RZ_Text_Abstract_t* title) {
    return static_cast<RZ_FBox_SelectBox_t*>(RZ_Object_New(&RZ_FBox_SelectBox_Class, capacity, eventHandler, node,
                                                           liaison, appServices, multiple, name, title));
}

RZ_Status_t RZ_FBox_SelectBox_AddOption(RZ_FBox_SelectBox_t* select, RZ_FBox_CheckBox_t* option,
                                        RZ_LMgr_Box_t** styleBox) {
    // The out pointer is optional; a caller that wants no box to style passes null.
    if (styleBox) *styleBox = nullptr;
    select->items->push_back(&option->super);
    return RZ_STAT_SUCCESS;
}

// The group goes in as one item in its place among the options; RZ_FBox_SelectBox_Options opens it
// up later, so options may still be added to the group afterwards.
RZ_Status_t RZ_FBox_SelectBox_AddOptGrp(RZ_FBox_SelectBox_t* select, RZ_FBox_OptGrpBox_t* group) {
    select->items->push_back(&group->super.super);
    return RZ_STAT_SUCCESS;
}

// Returns a fresh list, while the boxes in it stay owned by the select. Items A, a group of B and
// C, then D give A, B, C, D; a group without options adds nothing.
std::vector<RZ_FBox_CheckBox_t*> RZ_FBox_SelectBox_Options(RZ_FBox_SelectBox_t* select) {
    std::vector<RZ_FBox_CheckBox_t*> out;
    for (RZ_FBox_FormBox_t* item : *select->items) {
        if (RZ_Object_IsInstanceOf(item, &RZ_FBox_OptGrpBox_Class)) {
            auto* group = reinterpret_cast<RZ_FBox_OptGrpBox_t*>(item);
            if (group->options) out.insert(out.end(), group->options->begin(), group->options->end());
        } else {
            // Any item that is not a group is taken for an option without a test, so nothing else
            // may be put in the list.
            out.push_back(CheckOf(item));
        }
    }
    return out;
}

RZ_FBox_ButtonBox_t* RZ_FBox_ButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint8 kind,
                                           RZ_Text_Abstract_t* label, const void* appServices, RZ_Word reserved) {
    return static_cast<RZ_FBox_ButtonBox_t*>(RZ_Object_New(&RZ_FBox_ButtonBox_Class, capacity, eventHandler, node,
                                                           liaison, kind, label, appServices, reserved));
}

// The alternative text takes the place of the label and is owned by the box like one.
RZ_FBox_ButtonBox_t* RZ_FBox_ImageButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                                RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                                RZ_Text_Abstract_t* alt, const void* appServices,
                                                RZ_Image_AbstractImage_t* image) {
    return static_cast<RZ_FBox_ButtonBox_t*>(RZ_Object_New(&RZ_FBox_ImageButtonBox_Class, capacity, eventHandler,
                                                           node, liaison, alt, appServices, image));
}

// The entries are positional, from slot 0 to slot 13. One function fills several slots where the
// signatures agree: NoControl stands for adding a control, submitting and setting up a radio
// group.
const RZ_FBox_FormLiaison_Class_t RZ_FBox_FormLiaison_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_FormLiaison_t),
     nullptr,
     nullptr},
    NoControl, NoInitial, NoText,    NoText,   NoGetText, NoSetBool, NoTruth,
    NoGetBool, NoReset,   NoControl, NoTruth,  NoTruth,   NoTruth,   NoControl};

// Works on the box tree, so the radio boxes must be in it before the call. A liaison without a
// tree has nothing to set up and succeeds.
RZ_Status_t RZ_FBox_FormBox_InitRadioBoxes(RZ_FBox_FormLiaison_t* liaison) {
    if (!liaison->boxTree) return RZ_STAT_SUCCESS;
    RZ_LMgr_BoxVisitor_t* visitor = RZ_LMgr_BoxVisitor_New(liaison->boxTree);
    if (!visitor) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Bool skip = false;
    // The slot is called for each radio box and not once per group, so it must bear repeated calls
    // for the same group. Its status is not looked at, and one failure does not stop the walk.
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(visitor, &skip));)
        if (RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class))
            Slots(liaison)->initRadioGroup(liaison, FormOf(box)->controlNode);
    RZ_Object_Delete(visitor);
    return RZ_STAT_SUCCESS;
}

// Picks the action by class, from special to general: options and radio buttons are check boxes by
// class and must be tested before them. Boxes outside these classes, such as inputs and groups,
// give a failure.
RZ_Status_t RZ_FBox_FormBox_Activate(RZ_FBox_FormBox_t* box) {
    Liaison* liaison = box->liaison;
    RZ_Status_t status = RZ_STAT_FAILURE;
    if (!liaison) return status;
    const RZ_Uint8 on = 1;
    // Image buttons are included by derivation. A kind other than 1 or 2 does nothing and
    // succeeds.
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_ButtonBox_Class)) {
        const RZ_Uint8 kind = ButtonOf(box)->kind;
        status = kind == 1   ? Slots(liaison)->submit(liaison, box->controlNode)
                 : kind == 2 ? Slots(liaison)->reset(liaison)
                             : RZ_STAT_SUCCESS;
    } else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_OptionBox_Class)) {
        // In a multiple list each option changes by itself, so it toggles; in a single list
        // choosing the option that is already on must leave it on, so it is set.
        status = Slots(liaison)->isMultipleSelect(liaison, box->controlNode)
                     ? (Slots(liaison)->toggleBoolValue(liaison, box->controlNode) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE)
                     : Slots(liaison)->setBoolValue(liaison, box->controlNode, &on);
    } else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class)) {
        status = Slots(liaison)->setBoolValue(liaison, box->controlNode, &on);
    } else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class)) {
        status = Slots(liaison)->toggleBoolValue(liaison, box->controlNode) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    }
    // Written after the slot has returned, so the box must outlive the action it starts, a submit
    // included.
    box->lastStatus = status;
    return status;
}

namespace {

// The defaults for a validator class that does not replace them: any text passes, null included,
// and there is no format to report.
RZ_Status_t AcceptAll(RZ_FBox_Validator_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoFormat(RZ_FBox_Validator_t*, const RZ_Ucs2** format, RZ_Uint32* emptyOk) {
    *format = nullptr;
    *emptyOk = 0;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_FBox_Validator_Class_t RZ_FBox_Validator_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Validator_t),
     nullptr,
     nullptr},
    AcceptAll,
    NoFormat};

// Accepts a null box as off, so callers need not test for one.
RZ_Uint8 RZ_FBox_CheckBox_GetState(RZ_FBox_CheckBox_t* box) {
    RZ_FBox_FormLiaison_t* liaison = box ? box->super.liaison : nullptr;
    if (!liaison) return 0;
    RZ_Uint8 value = 0;
    if (RZ_FBox_FormLiaison_ClassOf(liaison)->getBoolValue(liaison, box->super.controlNode, &value) != RZ_STAT_SUCCESS)
        return 0;
    // Brings any nonzero value down to 1, so the result can be compared with 1.
    return value ? 1 : 0;
}
