// The mode trees.
#include "im_modes.h"

#include "im_form.h"
#include "im_manager.h"
#include "im_multitap.h"
#include "im_numeric.h"
#include "im_roman.h"
#include "im_special.h"
#include "im_stdnum.h"
#include "im_t9.h"
#include "text.h"
#include "wgt_label.h"

namespace {

// Input methods of the modes keep the cursor at the ends of the text.
const AttrWord kMethodAttributes[] = {2, attr_short(0xC058, 0)};

const PANEL_CHILD_ENTRY kMulti[] = {
    {IM_WIDGET_ID, 0, &MULTILIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kRoman[] = {
    {IM_WIDGET_ID, 0, &RomanIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kNalvo[] = {
    {IM_WIDGET_ID, 0, &NalvoNumericIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kT9[] = {
    {IM_WIDGET_ID, 0, &PT9IM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kStdNum[] = {
    {IM_WIDGET_ID, 0, &StandNumericIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

const PANEL_CHILD_ENTRY kForm[] = {
    {IM_WIDGET_ID, 0, &InpFormIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

// The special characters: the table with the select and back soft keys.
const PANEL_CHILD_ENTRY kSpecial[] = {
    softbutton_entry(3, 21, TEXT_ID(2752), 0xE003),
    softbutton_entry(5, 25, TEXT_ID(2731), KEY_CLEAR),
    {IM_WIDGET_ID, 0, &SpecialCharIM_Class.base, PANEL_ZONE_LAST | IM_ZONE, 0, kMethodAttributes, nullptr,
     ooc_ptr(&imm_layout_value)},
};

}  // namespace

const PANEL_DEFINITION im_tree_special = {kSpecial, nullptr, 0};
const PANEL_DEFINITION im_tree_form = {kForm, nullptr, 0};
const PANEL_DEFINITION im_tree_stdnum = {kStdNum, nullptr, 0};
const PANEL_DEFINITION im_tree_t9 = {kT9, nullptr, 0};
const PANEL_DEFINITION im_tree_roman = {kRoman, nullptr, 0};
const PANEL_DEFINITION im_tree_multi = {kMulti, nullptr, 0};
const PANEL_DEFINITION im_tree_nalvo = {kNalvo, nullptr, 0};
