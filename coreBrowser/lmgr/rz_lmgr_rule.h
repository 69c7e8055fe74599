// The rule box: the leaf box of a horizontal rule. It takes the width it is
// offered and the height of its `height` property, and draws an engraved bar
// (dark top and left edges, light bottom and right edges) or, with
// `-xyz-noshade` true, a solid bar in its background colour.
#pragma once

#include "rz_lmgr_text.h"

struct RZ_LMgr_RuleBox_t {
    RZ_LMgr_LeafBox_t super;
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_RuleBox_Class;

constexpr RZ_GDI_Color_t RZ_LMGR_RULE_DARK = 0x555555;
constexpr RZ_GDI_Color_t RZ_LMGR_RULE_LIGHT = 0xBBBBBB;

RZ_LMgr_RuleBox_t* RZ_LMgr_RuleBox_New();
RZ_Status_t RZ_LMgr_RuleBox_GetColors(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Color_t* dark, RZ_GDI_Color_t* light);
RZ_Status_t RZ_LMgr_RuleBox_GetBackground(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Color_t* background);
// 0 for a zero width or height.
RZ_Status_t RZ_LMgr_RuleBox_GetBarRectangle(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Rectangle_t* bar);
RZ_Status_t RZ_LMgr_RuleBox_DrawBar(RZ_LMgr_RuleBox_t* rule, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* bar,
                                    RZ_GDI_Color_t dark, RZ_GDI_Color_t light, RZ_GDI_Color_t background);
