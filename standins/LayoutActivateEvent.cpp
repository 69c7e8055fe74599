#include "LayoutActivateEvent.h"

RZ_Status_t RZ_Evt_ActivateEvent_Initialize(RZ_Evt_ActivateEvent_t* event) {
    return RZ_Object_Initialize(&RZ_Evt_ActivateEvent_Class, event);
}
