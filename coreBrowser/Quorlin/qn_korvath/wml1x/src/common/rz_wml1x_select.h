// The card completion's select step: a select's placeholder box, with the
// placeholders of its options and option groups nested in it, becomes one
// select form box with an option box per option and a group box per
// optgroup. Selection and variables are the form liaison's.
#pragma once

#include "rz_wml1x_contenthandler.h"

struct RZ_LMgr_Box_t;
struct RZ_FBox_OptionBox_t;
struct RZ_FBox_OptGrpBox_t;

// Builds the select box before the placeholder (followed by a break box),
// or nothing for a select without options. The placeholder's children go in
// every case and the placeholder becomes the removal mark. Sets the
// multiple flag ("true" exactly) and the tab index (0 when below 1). 1, 10
// out of memory, 145 content a select may not hold, or a passed-up failure.
RZ_Status_t RZ_Wml1x_CompleteSelect(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder,
                                    RZ_LMgr_Box_t** removalMark, RZ_Bool* multiple, RZ_Int32* tabIndex);
// An option box with the text of the option's first child (when that is a
// text box), else its title, else one space; null when it cannot be made.
RZ_FBox_OptionBox_t* RZ_Wml1x_NewOptionBox(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder);
// A group box labelled by label, else title, else one space, with its
// options and nested groups; `hasOptions` is set only when it holds some.
// Null for a placeholder without children or when it cannot be made.
RZ_FBox_OptGrpBox_t* RZ_Wml1x_NewOptGroupBox(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id,
                                             RZ_LMgr_Box_t* placeholder, RZ_Bool* hasOptions);
// An option or option group outside any select: 0, and nothing else is done,
// so the card's completion stops.
RZ_Status_t RZ_Wml1x_CompleteLooseOption(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box,
                                         RZ_Bool multiple, RZ_Int32 tabIndex);
RZ_Status_t RZ_Wml1x_CompleteLooseOptGroup(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
