// Input and password boxes: the value being edited lives in the box's
// editable string and reaches the form only through the liaison: loaded at
// construction and reset, checked by Validate, stored by Commit. While the
// box is edited its OK and clear actions are in the root box's action
// table. A password box shows stars; the character just inserted stays
// readable until the mask timer runs out with the page shown.
#include "rz_css_property.h"
#include "rz_fbox_input.h"
#include "rz_fbox_utils.h"
#include "rz_hed_documentroot.h"
#include "rz_mvc_shell_services.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Keeps the text of input and password boxes while it is edited and moves it between the box, its
// skin and the form. Text comes in from the liaison at construction, reset and commit; typed
// characters change only the editable string and the cursor until a commit stores them. After a
// change the display is rebuilt through the class record, which lets the password box put its
// stars over the text the plain box has just produced. Starting to edit sets the soft keys and
// actions before the skin is activated, and a failed activation undoes them.
constexpr RZ_Ucs2 kMask = '*';
constexpr RZ_Uint16 kMaxCharsStep = 64;

RZ_LMgr_Box_t* AsBox(RZ_FBox_InputBox_t* box) { return &box->super.super.super; }

// The services may be null, and so may each function in them, so callers test both before a call.
const RZ_Browser_AppServices_t* Services(RZ_FBox_InputBox_t* box) {
    return static_cast<const RZ_Browser_AppServices_t*>(box->appServices);
}

// Reads the class through the liaison, so the box must have one; Construct returns before it loads
// a value when there is none.
const RZ_FBox_FormLiaison_Class_t* Slots(RZ_FBox_InputBox_t* box) {
    return RZ_FBox_FormLiaison_ClassOf(box->super.formLiaison);
}

RZ_FBox_InputSkin_t* SkinOf(RZ_FBox_InputBox_t* box) {
    return reinterpret_cast<RZ_FBox_InputSkin_t*>(box->super.skin);
}

// The liaison's current value of the control; the text stays the liaison's.
RZ_Status_t LoadValue(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t** value) {
    *value = nullptr;
    // The result was set to null first, so a liaison that succeeds without writing a text yields
    // null, which SetValueText takes as an empty value.
    return Slots(box)->getStringValue(box->super.formLiaison, box->super.formControlId, value);
}

// A copy of the value that the caller owns; null when out of memory.
RZ_Text_Abstract_t* CopyOfValue(RZ_FBox_InputBox_t* box) {
    RZ_Uint16 length = 0;
    RZ_Ucs2* characters = RZ_FBox_EditableString_GetBuffer(box->editableString, 0, &length);
    if (!characters) return nullptr;
    // A real copy, since the characters in the editable string change with the next edit while the
    // liaison may still hold the text.
    return RZ_Text_UCS2_New(characters, length, RZ_TEXT_COPY);
}

// Without an error note to show, the caller gets the original status back; otherwise the status of
// showing the note takes its place.
RZ_Status_t ShowErrorNote(RZ_FBox_InputBox_t* box, RZ_Status_t status) {
    const RZ_Browser_AppServices_t* services = Services(box);
    if (!services || !services->errorApi.showErrorNote) return status;
    return services->errorApi.showErrorNote(nullptr, status, 0, nullptr);
}

}  // namespace

// ---- Class records ----

const RZ_LMgr_IEventListener_Class_t RZ_FBox_InputBox_EventListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_LMgr_ActiveBox_t, eventListener)},
    RZ_FBox_InputBox_ProcessEvent};

namespace {
// The list ends with null, so a further interface must be put before it.
const RZ_Object_Class_t* const kInputBoxInterfaces[] = {RZ_Class(&RZ_FBox_InputBox_EventListener), nullptr};
}  // namespace

// The slots are filled by position: the order here must follow the class structs, and two
// functions of the same signature could be swapped without a compile error.
const RZ_FBox_InputBox_Class_t RZ_FBox_InputBox_Class = {
    {{{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, kInputBoxInterfaces},
       sizeof(RZ_FBox_InputBox_t),
       RZ_FBox_InputBox_Construct,
       RZ_FBox_InputBox_Destruct},
      RZ_LMgr_Box_DefaultSplit,
      RZ_FBox_FormBox_Resize,
      RZ_FBox_FormBox_GetMinimumContentSize,
      RZ_FBox_FormBox_HasFixedContentSize,
      RZ_LMgr_Box_DefaultConstrain,
      RZ_FBox_FormBox_Draw,
      RZ_LMgr_Box_Render,
      RZ_FBox_InputBox_GetBaseline,
      RZ_LMgr_Box_DefaultShift,
      RZ_LMgr_Box_DefaultClone},
     nullptr,
     RZ_FBox_UJXInputSkin_New,
     RZ_FBox_InputInteractor_New,
     RZ_FBox_InputBox_Reset},
    RZ_FBox_InputBox_GetRows,
    RZ_FBox_InputBox_UpdateDisplay,
    RZ_FBox_InputBox_InsertCharacter};

// Shares construction, skin, interactor and reset with the input box. Its own parts are the larger
// size, the destructor that ends the timer, the default answer about a fixed content size, and the
// two slots that mask the text.
const RZ_FBox_InputBox_Class_t RZ_FBox_PasswordBox_Class = {
    {{{{{RZ_Class(&RZ_FBox_InputBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_FBox_PasswordBox_t),
       RZ_FBox_InputBox_Construct,
       RZ_FBox_PasswordBox_Destruct},
      RZ_LMgr_Box_DefaultSplit,
      RZ_FBox_FormBox_Resize,
      RZ_FBox_FormBox_GetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_Box_DefaultConstrain,
      RZ_FBox_FormBox_Draw,
      RZ_LMgr_Box_Render,
      RZ_FBox_InputBox_GetBaseline,
      RZ_LMgr_Box_DefaultShift,
      RZ_LMgr_Box_DefaultClone},
     nullptr,
     RZ_FBox_UJXInputSkin_New,
     RZ_FBox_InputInteractor_New,
     RZ_FBox_InputBox_Reset},
    RZ_FBox_InputBox_GetRows,
    RZ_FBox_PasswordBox_UpdateDisplay,
    RZ_FBox_PasswordBox_InsertCharacter};

// ---- Creation ----

RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                         const void* appServices) {
    // The arguments after the class are untyped and must keep the order in which the constructors
    // take them: the form box's four first, then columns and services.
    return static_cast<RZ_FBox_InputBox_t*>(
        RZ_Object_New(&RZ_FBox_InputBox_Class, capacity, eventHandler, id, liaison, columns, appServices));
}

RZ_FBox_InputBox_t* RZ_FBox_PasswordBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices) {
    // The same list as for an input box, because both classes use the same constructor.
    return static_cast<RZ_FBox_InputBox_t*>(
        RZ_Object_New(&RZ_FBox_PasswordBox_Class, capacity, eventHandler, id, liaison, columns, appServices));
}

RZ_Status_t RZ_FBox_InputBox_Construct(RZ_Object_t* object, va_list* args) {
    // Must run first: it takes its own arguments from the shared list, which leaves columns as the
    // next one.
    RZ_Status_t status = RZ_FBox_FormBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(object);
    box->columns = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    box->appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    box->reserved = 1;
    box->title = nullptr;
    box->validator = nullptr;
    box->active = 0;
    // Set before the value is loaded, because SetValueText compares the cursor with the new
    // length.
    box->cursor = 0;
    box->maxChars = RZ_FBOX_DEFAULT_MAX_CHARS;
    box->maxCharsFixed = 0;
    box->clearAction = RZ_FBox_ClearAction_New(box);
    box->okAction = RZ_FBox_OkAction_New(box);
    box->editableString = RZ_FBox_EditableString_New(sizeof(RZ_Ucs2), 16, 16);
    // Tested together after all three attempts; Destruct checks each pointer by itself, so it
    // copes with a box that has only some of them.
    if (!box->clearAction || !box->okAction || !box->editableString) return RZ_STAT_OUT_OF_MEMORY;
    // Without a liaison the box simply starts empty.
    if (!box->super.formLiaison) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* value = nullptr;
    status = LoadValue(box, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!value) return RZ_STAT_SUCCESS;
    return RZ_FBox_InputBox_SetValueText(box, value);
}

void RZ_FBox_InputBox_Destruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(object);
    // A box that goes while it is edited (its page replaced under the
    // editor) gives the soft keys back to the page, as ending its editing
    // does; its actions go with it.
    if (box->active) {
        // 2 and 3 are the values SetActive passes when editing ends; the two places must stay in
        // step.
        if (const RZ_Browser_AppServices_t* services = Services(box)) {
            if (services->setLeftSoftKey) services->setLeftSoftKey(2);
            if (services->setRightSoftKey) services->setRightSoftKey(3);
        }
        box->active = 0;
    }
    if (box->editableString) RZ_Object_Delete(box->editableString);
    if (box->okAction) RZ_Object_Delete(box->okAction);
    if (box->clearAction) RZ_Object_Delete(box->clearAction);
    if (box->title) RZ_Str_Delete(box->title);
    if (box->validator) RZ_Object_Delete(box->validator);
    // Cleared so that later calls find null instead of a deleted object; GetLength, for one, then
    // answers 0. The liaison and the services are not owned and are left alone.
    box->editableString = nullptr;
    box->okAction = nullptr;
    box->clearAction = nullptr;
    box->title = nullptr;
    box->validator = nullptr;
}

// ---- The value ----

RZ_Uint16 RZ_FBox_InputBox_GetLength(RZ_FBox_InputBox_t* box) {
    return box->editableString ? RZ_FBox_EditableString_GetLength(box->editableString) : 0;
}

RZ_Status_t RZ_FBox_InputBox_SetValueText(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t* text) {
    if (!box->editableString) return RZ_STAT_UNEXPECTED_ERROR;
    const RZ_Status_t status = RZ_FBox_EditableString_SetText(box->editableString, text);
    // With the cursor at 5, a text of 3 characters moves it to 0, while one of 5 leaves it at the
    // end. The cast keeps the comparison signed, so a negative cursor, which InsertCharacter reads
    // as the end, is not taken for a huge one.
    if (status == RZ_STAT_SUCCESS && text && static_cast<RZ_Int32>(text->characterCount) < box->cursor)
        box->cursor = 0;
    return status;
}

RZ_Status_t RZ_FBox_InputBox_NotifyValidator(RZ_FBox_InputBox_t* box) {
    RZ_Text_Abstract_t* text =
        box->editableString ? RZ_FBox_EditableString_GetText(box->editableString, 0) : nullptr;
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    // The text only refers to the string's storage and is deleted right after the call, so a
    // validator must not keep it.
    if (box->validator) RZ_ClassOf<RZ_FBox_Validator_Class_t>(box->validator)->validate(box->validator, text);
    RZ_Object_Delete(text);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_InputBox_Validate(RZ_FBox_InputBox_t* box) {
    RZ_Text_Abstract_t* copy = box->editableString ? CopyOfValue(box) : nullptr;
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status =
        Slots(box)->validateStringValue(box->super.formLiaison, box->super.formControlId, copy);
    // The liaison only looks at the copy here, so it is deleted whatever the answer; Commit
    // differs in this.
    RZ_Object_Delete(copy);
    return status;
}

RZ_Status_t RZ_FBox_InputBox_Commit(RZ_FBox_InputBox_t* box) {
    RZ_Text_Abstract_t* copy = box->editableString ? CopyOfValue(box) : nullptr;
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    // On success the copy is not deleted here, because the liaison has it from then on; only a
    // failed call leaves it to this method.
    RZ_Status_t status = Slots(box)->setStringValue(box->super.formLiaison, box->super.formControlId, copy);
    if (status != RZ_STAT_SUCCESS) {
        // A refused value is no error: the form keeps its previous value,
        // which is shown again below.
        RZ_Object_Delete(copy);
        if (status != RZ_STAT_FBOX_INVALID_INPUT) return status;
    }
    // Read back even after success, so the box shows what the form really holds and not what was
    // typed.
    RZ_Text_Abstract_t* value = nullptr;
    status = LoadValue(box, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_FBox_InputBox_SetValueText(box, value);
    if (status != RZ_STAT_SUCCESS) return status;
    // Only lack of memory counts as a failure: the value is already stored, so a box without a
    // skin still commits. The 1 makes a password box hide its last character too.
    return RZ_FBox_InputBox_CallUpdateDisplay(box, 1) == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY
                                                                                : RZ_STAT_SUCCESS;
}

// ---- Editing ----

RZ_Status_t RZ_FBox_InputBox_SetActive(RZ_FBox_InputBox_t* box, RZ_Uint8 active, void* data) {
    const auto* root = static_cast<const RZ_HED_DocumentRoot_t*>(RZ_FBox_FormBoxUtils_GetDocumentRoot(&box->super));
    // Answers success although nothing changed, so a caller that must know whether editing began
    // has to look at the active flag.
    if (root && root->loading) return RZ_STAT_SUCCESS;
    box->active = active ? 1 : 0;
    if (const RZ_Browser_AppServices_t* services = Services(box)) {
        if (services->setLeftSoftKey) services->setLeftSoftKey(active ? 0 : 2);
        if (services->setRightSoftKey) services->setRightSoftKey(active ? 1 : 3);
    }
    RZ_LMgr_RootBox_t* rootBox = RZ_LMgr_Box_GetRootBox(AsBox(box));
    // The action table is an optional interface of the root box; without it the box is edited with
    // soft keys alone.
    RZ_Object_t* table = rootBox ? RZ_Object_QuerySecondary(rootBox, &RZ_LMgr_IActionTable_Class) : nullptr;
    const auto* actions = table ? RZ_ClassOf<RZ_LMgr_IActionTable_Class_t>(table) : nullptr;
    if (active) {
        if (actions) {
            actions->addAction(table, &box->okAction->super);
            actions->addAction(table, &box->clearAction->super);
        }
        // The skin comes last, when the keys and actions are in place for whatever editor it
        // opens.
        RZ_FBox_InputSkin_t* skin = SkinOf(box);
        const RZ_Status_t status = skin ? RZ_FBox_InputSkin_CallActivate(skin, data) : RZ_STAT_UNEXPECTED_ERROR;
        if (status == RZ_STAT_SUCCESS) return status;
        // Goes one level deep only, since the inactive path never activates the skin. It takes
        // back the flag, the soft keys and both actions set above.
        RZ_FBox_InputBox_SetActive(box, 0, nullptr);
        return ShowErrorNote(box, status);
    }
    if (!actions) return RZ_STAT_SUCCESS;
    actions->removeAction(table, &box->okAction->super);
    // The status of the first removal is dropped, so that the clear action is removed even if the
    // OK action was not in the table.
    return actions->removeAction(table, &box->clearAction->super);
}

RZ_Status_t RZ_FBox_InputBox_Reset(RZ_FBox_FormBox_t* formBox) {
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(formBox);
    RZ_Status_t status = RZ_FBox_FormBox_Reset(formBox);
    if (status != RZ_STAT_SUCCESS) return status;
    box->cursor = 0;
    status = Slots(box)->initStringValue(formBox->formLiaison, formBox->formControlId, box->maxChars);
    // An initial value that the liaison refuses does not stop the reset: whatever the liaison then
    // holds is loaded and shown.
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FBOX_INVALID_INPUT) return status;
    RZ_Text_Abstract_t* value = nullptr;
    status = LoadValue(box, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_FBox_InputBox_SetValueText(box, value);
    if (status != RZ_STAT_SUCCESS) return status;
    // As in Commit, a display that fails for a reason other than memory does not make the reset
    // fail.
    return RZ_FBox_InputBox_CallUpdateDisplay(box, 1) == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY
                                                                                : RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_FBox_InputBox_GetRows(RZ_FBox_InputBox_t*) { return 1; }

// Ignores the mask flag, as a plain box has nothing to hide; the password box calls this first and
// then applies the flag itself.
RZ_Status_t RZ_FBox_InputBox_UpdateDisplay(RZ_FBox_InputBox_t* box, RZ_Uint8) {
    RZ_FBox_InputSkin_t* skin = SkinOf(box);
    return skin ? RZ_FBox_InputSkin_CallUpdateDisplayText(skin) : RZ_STAT_UNEXPECTED_ERROR;
}

RZ_Status_t RZ_FBox_InputBox_InsertCharacter(RZ_FBox_InputBox_t* box, RZ_Ucs2 character, RZ_Uint8 replace) {
    if (!box->editableString) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Status_t status;
    if (replace) {
        // The character before the cursor; none before the first.
        if (box->cursor <= 0) return RZ_STAT_BAD_INPUT_PARAM;
        // Neither the cursor nor the length changes: with "ab" and the cursor at 2, replacing with
        // "c" writes index 1 and gives "ac".
        status = RZ_FBox_EditableString_ReplaceChar(box->editableString, character,
                                                    static_cast<RZ_Uint16>(box->cursor - 1));
    } else {
        const RZ_Uint16 length = RZ_FBox_InputBox_GetLength(box);
        if (length >= box->maxChars) {
            // At a fixed limit the character is dropped and the answer is still success, so the
            // caller cannot tell from the status that nothing was inserted.
            if (box->maxCharsFixed) return RZ_STAT_SUCCESS;
            // Grows by a step, never past the largest 16-bit count.
            const RZ_Uint32 grown = static_cast<RZ_Uint32>(box->maxChars) + kMaxCharsStep;
            box->maxChars = static_cast<RZ_Uint16>(grown > 0xFFFF ? 0xFFFF : grown);
        }
        // A negative cursor stands for the end of the value; the length is the index of the
        // terminator, so the character goes in just before it.
        const RZ_Uint16 at = box->cursor < 0 ? length : static_cast<RZ_Uint16>(box->cursor);
        status = RZ_FBox_EditableString_InsertChar(box->editableString, character, at);
        // Stops at the largest signed 16-bit value, because one step more would turn the cursor
        // negative and change its meaning.
        if (status == RZ_STAT_SUCCESS && box->cursor < 0x7FFF) ++box->cursor;
    }
    if (status != RZ_STAT_SUCCESS) return status;
    // Goes through the class record, so a password box masks here; the 0 leaves the character at
    // the end of the value readable.
    if (RZ_FBox_InputBox_CallUpdateDisplay(box, 0) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    // The validator's verdict plays no part in this test: it fails only when no text could be made
    // for the validator.
    if (RZ_FBox_InputBox_NotifyValidator(box) != RZ_STAT_SUCCESS)
        if (RZ_FBox_InputSkin_t* skin = SkinOf(box)) RZ_FBox_InputSkin_CallValueNotAccepted(skin);
    return RZ_STAT_SUCCESS;
}

// ---- Layout and style ----

RZ_Int16 RZ_FBox_InputBox_GetBaseline(RZ_LMgr_Box_t* box) {
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(box);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    // Without a device context or a font nothing can be measured, so the bottom of the frame
    // serves as the baseline.
    if (!dc || !font) return static_cast<RZ_Int16>(box->frame.height);
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_Edges_t border{};
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);
    RZ_Uint8 info[2] = {0, 0};
    const RZ_Status_t status = RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    // The device context is shared with other drawing, so its font is put back before the status
    // is looked at, on success and failure alike.
    RZ_GDI_DeviceContext_SetFont(dc, old);
    if (status != RZ_STAT_SUCCESS) return static_cast<RZ_Int16>(box->frame.height);
    // Measured from the top of the box: a font value of 9 with a top border of 1 and a top padding
    // of 2 gives 12.
    return static_cast<RZ_Int16>(info[1] + border.top + padding.top);
}

RZ_Status_t RZ_FBox_InputBox_GetFormat(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t** format, RZ_Uint32* emptyOk) {
    RZ_ASSERT(format && emptyOk);
    *format = nullptr;
    *emptyOk = 0;
    void* text = nullptr;
    // The class is tested as well as the status, so a value that is not a text leaves the format
    // null. The text is handed out without a copy and must not be deleted by the caller.
    if (RZ_LMgr_Box_GetPropertyValue(AsBox(box), RZ_CSS_PROP_WAP_INPUT_FORMAT, RZ_CSS_ValueType_Text, &text) ==
            RZ_STAT_SUCCESS &&
        RZ_Object_IsInstanceOf(text, &RZ_Text_Abstract_Class))
        *format = static_cast<RZ_Text_Abstract_t*>(text);
    RZ_Uint32 keyword = 0;
    if (RZ_LMgr_Box_GetPropertyValue(AsBox(box), RZ_CSS_PROP_WAP_INPUT_REQUIRED, RZ_CSS_ValueType_Token,
                                     &keyword) == RZ_STAT_SUCCESS) {
        // Another keyword, like a missing property, leaves 0, which keeps "not given" apart from
        // an explicit false.
        if (keyword == RZ_CSS_KW_TRUE) *emptyOk = 2;
        else if (keyword == RZ_CSS_KW_FALSE) *emptyOk = 1;
    }
    return RZ_STAT_SUCCESS;
}

// ---- Events ----

RZ_Uint8 RZ_FBox_InputBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    // The listener is an interface inside the box and not its start, so the box has to be found
    // through the object system; a plain cast would give a wrong address.
    auto* box = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_Object_GetPrimary(listener));
    // An event the interactor absorbs ends here; the general handling of active boxes sees only
    // what it leaves.
    if (box && box->interactor &&
        RZ_ClassOf<RZ_FBox_Interactor_Class_t>(box->interactor)->processEvent(box->interactor, box, event))
        return 1;
    return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
}

// ---- Password boxes ----

void RZ_FBox_PasswordBox_Destruct(RZ_Object_t* object) {
    // The timer's callback holds the address of this box, so a timer that outlived the box would
    // call into freed memory.
    RZ_FBox_PasswordBox_StopMaskTimer(reinterpret_cast<RZ_FBox_PasswordBox_t*>(object));
}

RZ_Status_t RZ_FBox_PasswordBox_UpdateDisplay(RZ_FBox_InputBox_t* box, RZ_Uint8 maskAll) {
    // The full text must be rebuilt before masking: the old display text already holds stars, and
    // the last character could not be read from it.
    const RZ_Status_t status = RZ_FBox_InputBox_UpdateDisplay(box, maskAll);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_PasswordBox_Mask(reinterpret_cast<RZ_FBox_PasswordBox_t*>(box), maskAll);
}

RZ_Status_t RZ_FBox_PasswordBox_Mask(RZ_FBox_PasswordBox_t* box, RZ_Uint8 maskAll) {
    RZ_FBox_InputSkin_t* skin = SkinOf(&box->super);
    if (!skin || !skin->displayText) return RZ_STAT_SUCCESS;
    RZ_Text_Length_t n = 0;
    RZ_Bool mustFree = 0;
    // Asks for a new buffer because the stars are written into it; the display text's own
    // characters, and with them the value, must stay as they are.
    RZ_Ucs2* copy = RZ_Text_GetUCS2Buffer(skin->displayText, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_ALIGNED, &n,
                                          &mustFree);
    if (!copy || n == 0) {
        if (copy && mustFree) RZ_Mem_Free(copy);
        return RZ_STAT_SUCCESS;
    }
    // For "abc" this is 3 with maskAll, giving "***", and 2 without it, giving "**c". The length
    // is at least 1 here, so the subtraction cannot wrap.
    const RZ_Text_Length_t masked = maskAll ? n : static_cast<RZ_Text_Length_t>(n - 1);
    for (RZ_Text_Length_t i = 0; i < masked; ++i) copy[i] = kMask;
    // Owns the copy from here on, also when it cannot be made.
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(copy, n, RZ_TEXT_TAKE_OWNERSHIP);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    // The old text goes only once the new one exists, so the skin never points to a deleted text
    // when memory runs out.
    RZ_Object_Delete(skin->displayText);
    skin->displayText = text;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_PasswordBox_InsertCharacter(RZ_FBox_InputBox_t* box, RZ_Ucs2 character, RZ_Uint8 replace) {
    // The plain insertion updates the display through the class record and so reaches the password
    // box's own masking; no second update is needed here.
    const RZ_Status_t status = RZ_FBox_InputBox_InsertCharacter(box, character, replace);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_PasswordBox_StartMaskTimer(reinterpret_cast<RZ_FBox_PasswordBox_t*>(box));
}

RZ_Status_t RZ_FBox_PasswordBox_StartMaskTimer(RZ_FBox_PasswordBox_t* box) {
    // A running timer is kept, not restarted. If a second character comes 300 ms after the first,
    // both are hidden at 500 ms, so the second is readable for only about 200 ms.
    if (box->maskTimer) return RZ_STAT_SUCCESS;
    box->maskTimer = RZ_System_UJXTimer_New(RZ_FBox_PasswordBox_MaskTimerExpired, box, RZ_FBOX_MASK_PERIOD_MS, 1);
    return box->maskTimer ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR;
}

void RZ_FBox_PasswordBox_StopMaskTimer(RZ_FBox_PasswordBox_t* box) {
    if (box->maskTimer) RZ_Object_Delete(box->maskTimer);
    // Null is what tells StartMaskTimer that it may create a new timer; without this no later
    // character would be given one.
    box->maskTimer = nullptr;
}

void RZ_FBox_PasswordBox_MaskTimerExpired(void* context) {
    auto* box = static_cast<RZ_FBox_PasswordBox_t*>(context);
    RZ_LMgr_Box_t* asBox = AsBox(&box->super);
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(asBox);
    // The page is not shown: the repeating timer tries again.
    if (!root || !root->blinkEnabled) return;
    // Stopped only once the page is shown, so that one successful round ends the repetition; the
    // next inserted character starts a new timer.
    RZ_FBox_PasswordBox_StopMaskTimer(box);
    // Mask only replaces the skin's text, so the box has to be refreshed for the stars to appear.
    // When masking fails there is nothing new to draw.
    if (RZ_FBox_PasswordBox_Mask(box, 1) == RZ_STAT_SUCCESS) RZ_LMgr_Box_Refresh(asBox);
}
