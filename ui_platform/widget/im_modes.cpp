// The mode trees.
#include "im_modes.h"

#include "PendingInputMethod.h"
#include "im_manager.h"
#include "im_multitap.h"

namespace {

const PANEL_CHILD_ENTRY kPending[] = {
    {IM_WIDGET_ID, 0, &PendingInputMethod_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, nullptr, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kMulti[] = {
    {IM_WIDGET_ID, 0, &MULTILIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, nullptr, nullptr,
     ooc_ptr(&imm_layout_value)},
};

}  // namespace

const PANEL_DEFINITION im_tree_pending = {kPending, nullptr, 0};
const PANEL_DEFINITION im_tree_roman = {kPending, nullptr, 0};
const PANEL_DEFINITION im_tree_multi = {kMulti, nullptr, 0};
const PANEL_DEFINITION im_tree_nalvo = {kPending, nullptr, 0};
