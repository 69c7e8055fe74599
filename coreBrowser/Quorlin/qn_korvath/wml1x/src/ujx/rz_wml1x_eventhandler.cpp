// The WML event handler of a card's active boxes: the select key or the
// access key on a link or form box activates the box's element in the WML
// interpreter; a failed activation is reported to the document root.
#include "rz_wml1x_eventhandler.h"

#include <cstdarg>

#include "rz_wml1x_contenthandler.h"
#include "rz_wml1x_display.h"
#include "rz_wml_timer.h"

namespace {

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    reinterpret_cast<RZ_Wml1x_EventHandler_t*>(object)->ch =
        reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void ReportError(RZ_Wml1x_ContentHandler_t* ch, RZ_Status_t status) {
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(ch);
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->handleError(node, nullptr, 1, static_cast<RZ_Uint32>(status));
}

}  // namespace

const RZ_LMgr_EventHandler_Class_t RZ_Wml1x_EventHandler_Class = {
    {{{RZ_Class(&RZ_LMgr_EventHandler_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Wml1x_EventHandler_t),
     Construct,
     nullptr},
    RZ_Wml1x_EventHandler_ProcessEvent};

RZ_LMgr_EventHandler_t* RZ_Wml1x_EventHandler_New(RZ_Wml1x_ContentHandler_t* ch) {
    return static_cast<RZ_LMgr_EventHandler_t*>(
        RZ_Object_New(&RZ_Wml1x_EventHandler_Class, reinterpret_cast<RZ_Word>(ch)));
}

RZ_Uint8 RZ_Wml1x_EventHandler_ProcessEvent(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t* box,
                                            RZ_Evt_Event_t* event) {
    if (RZ_Evt_ActivateEvent_GetFlag(event)) return 0;
    auto* wml = reinterpret_cast<RZ_Wml1x_EventHandler_t*>(handler);
    if (RZ_LMgr_Box_IsExactly(event, &RZ_Evt_ActivateEvent_Class) ||
        RZ_LMgr_Box_IsExactly(event, &RZ_Evt_AccessKeyEvent_Class)) {
        // The activation may show another card: the box and this handler go
        // with the old card's tree, the content handler stays.
        RZ_Wml1x_ContentHandler_t* ch = wml->ch;
        RZ_Int32 id = 0;
        RZ_Status_t status = RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &id);
        if (status == RZ_STAT_SUCCESS) status = RZ_Wml_ActivateElement(&ch->interp, static_cast<RZ_Int16>(id), nullptr);
        if (status != RZ_STAT_SUCCESS) ReportError(ch, status);
        return 1;
    }
    if (RZ_LMgr_Box_IsExactly(event, &RZ_Evt_FocusEvent_Class))
        return RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ActiveContainerBox_Class) ? 1 : 0;
    return 0;
}
