// The input interactor: how focus changes, activation, access keys and the
// '#' key reach the editing of an input box, a password box or a text area.
// Activation starts editing (the phone skin opens the editor) or, on an
// active box, ends it with a commit; losing the focus ends it too, with the
// value checked first.
#include "rz_fbox_input.h"
#include "rz_mvc_shell_services.h"

namespace {

bool Is(const RZ_Evt_Event_t* event, const RZ_Object_DynamicClass_t& cls) {
    return event->core.objClass == RZ_Class(&cls);
}

void ShowInvalidInput(RZ_FBox_InputBox_t* box) {
    const auto* services = static_cast<const RZ_Browser_AppServices_t*>(box->appServices);
    if (services && services->errorApi.showErrorNote)
        services->errorApi.showErrorNote(nullptr, RZ_STAT_FBOX_INVALID_INPUT, 0, nullptr);
}

}  // namespace

const RZ_FBox_Interactor_Class_t RZ_FBox_InputInteractor_Class = {
    {{{RZ_Class(&RZ_FBox_Interactor_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Interactor_t),
     RZ_FBox_Interactor_Construct,
     nullptr},
    RZ_FBox_InputInteractor_ProcessEvent};

const RZ_FBox_Interactor_Class_t RZ_FBox_UJXInputInteractor_Class = {
    {{{RZ_Class(&RZ_FBox_InputInteractor_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Interactor_t),
     RZ_FBox_Interactor_Construct,
     nullptr},
    RZ_FBox_InputInteractor_ProcessEvent};

RZ_FBox_Interactor_t* RZ_FBox_InputInteractor_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Interactor_t*>(RZ_Object_New(&RZ_FBox_UJXInputInteractor_Class, box));
}

RZ_Uint8 RZ_FBox_InputInteractor_ProcessEvent(RZ_FBox_Interactor_t*, RZ_FBox_FormBox_t* formBox,
                                              RZ_Evt_Event_t* event) {
    // Select boxes, which share the class, take their events themselves.
    if (!RZ_Object_IsInstanceOf(formBox, &RZ_FBox_InputBox_Class)) return 0;
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(formBox);
    bool absorbed = false;
    if (Is(event, RZ_Evt_FocusEvent_Class)) {
        absorbed = true;
        if (!reinterpret_cast<RZ_Evt_FocusEvent_t*>(event)->focus) {
            const RZ_Status_t status = box->active ? RZ_FBox_InputBox_Validate(box) : RZ_STAT_SUCCESS;
            if (status == RZ_STAT_FBOX_INVALID_INPUT) {
                // Not stored; the event goes on to the box's handler.
                ShowInvalidInput(box);
                absorbed = false;
            } else if (status == RZ_STAT_SUCCESS) {
                RZ_FBox_InputBox_Commit(box);
            }
            RZ_FBox_InputBox_SetActive(box, 0, nullptr);
        }
    } else if (Is(event, RZ_Evt_ActivateEvent_Class)) {
        absorbed = true;
        if (box->active) {
            RZ_FBox_InputBox_SetActive(box, 0, nullptr);
            RZ_FBox_InputBox_Commit(box);
        } else {
            // A digit key's activation carries the key value, which the skin
            // clears when it takes the key.
            auto* activate = reinterpret_cast<RZ_Evt_ActivateEvent_t*>(event);
            RZ_FBox_InputBox_SetActive(box, 1, RZ_Evt_ActivateEvent_GetFlag(event) ? &activate->value : nullptr);
        }
    } else if (Is(event, RZ_Evt_AccessKeyEvent_Class)) {
        if (!box->active) {
            RZ_FBox_InputBox_SetActive(box, 1, nullptr);
            absorbed = true;
        }
    } else if (Is(event, RZ_Evt_UnicodeKeyEvent_Class)) {
        auto* key = reinterpret_cast<RZ_Evt_UnicodeKeyEvent_t*>(event);
        // A held '#' (the access-key flag of a repeat) is not ours.
        if (key->character == '#' && !key->super.flag1) {
            absorbed = true;
            if (!RZ_LMgr_Box_IsExactly(box, &RZ_FBox_PasswordBox_Class)) {
                auto* skin = reinterpret_cast<RZ_FBox_InputSkin_t*>(formBox->skin);
                if (skin) RZ_FBox_InputSkin_CallShowFullValue(skin);
            }
        }
    }
    if (!absorbed) return 0;
    RZ_LMgr_Box_Refresh(&formBox->super.super);
    return 1;
}
