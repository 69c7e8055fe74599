// Stand-in for the card completion's select step of the WML content handler
// (the WML select lists come later): a select shows nothing yet, and an
// option or option group outside a select stops the card's completion.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_LMgr_Box_t;
struct RZ_Wml1x_ContentHandler_t;

// Removes and deletes the placeholder's children and marks the placeholder
// for removal; the multiple flag false and the tab index 0; 1.
RZ_Status_t RZ_Wml1x_CompleteSelect(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder,
                                    RZ_LMgr_Box_t** removalMark, RZ_Bool* multiple, RZ_Int32* tabIndex);
// Both 0: an option or option group outside a select is not shown.
RZ_Status_t RZ_Wml1x_CompleteLooseOption(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box,
                                         RZ_Bool multiple, RZ_Int32 tabIndex);
RZ_Status_t RZ_Wml1x_CompleteLooseOptGroup(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
