#include "wim_manager_if.h"

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "zn.h"

void* WimManager_Get() { return CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, WIM_MANAGER_OBJECT)); }
