// The WML event handler of a card's active boxes and the WML access key.
#pragma once

#include "rz_lmgr_container.h"
#include "rz_lmgr_visitor.h"

struct RZ_Wml1x_ContentHandler_t;

struct RZ_Wml1x_EventHandler_t {
    RZ_LMgr_EventHandler_t super;
    RZ_Wml1x_ContentHandler_t* ch;  // not owned
};
extern const RZ_LMgr_EventHandler_Class_t RZ_Wml1x_EventHandler_Class;
RZ_LMgr_EventHandler_t* RZ_Wml1x_EventHandler_New(RZ_Wml1x_ContentHandler_t* ch);
RZ_Uint8 RZ_Wml1x_EventHandler_ProcessEvent(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t* box, RZ_Evt_Event_t* event);

extern const RZ_LMgr_AccessKey_Class_t RZ_Wml1x_AccessKey_Class;
RZ_Bool RZ_Wml1x_AccessKey_IsValidKey(RZ_LMgr_AccessKey_t* key, RZ_Ucs2 c);
RZ_Bool RZ_Wml1x_AccessKey_CanFire(RZ_LMgr_AccessKey_t* key, RZ_Uint8 c);
RZ_LMgr_AccessKey_t* RZ_Wml1x_AccessKey_New();
