// The rule box.
#include "rz_lmgr_rule.h"

namespace {

// Both RuleResize and GetBarRectangle fall back to this height, so a rule without a `height`
// property gets a bar exactly as tall as its frame. The two must keep using the same value.
constexpr RZ_Int32 kDefaultHeight = 2;

RZ_LMgr_RuleBox_t* AsRule(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_RuleBox_Class));
    return reinterpret_cast<RZ_LMgr_RuleBox_t*>(box);
}

RZ_LMgr_Box_t* BoxOf(RZ_LMgr_RuleBox_t* rule) { return &rule->super.super; }

RZ_Status_t RuleResize(RZ_LMgr_Box_t* box) {
    box->frame.height = static_cast<RZ_Int16>(RZ_LMgr_Box_GetPx(box, RZ_CSS_PROP_HEIGHT, kDefaultHeight));
    return RZ_STAT_SUCCESS;
}

// The full offered width is taken and success is reported whatever the `width` property says. A
// narrower `width` is applied at drawing time by GetBarRectangle, which needs the full frame to
// align the bar in.
RZ_Status_t RuleConstrain(RZ_LMgr_Box_t* box, RZ_Int16 width) {
    box->frame.width = width;
    return RZ_STAT_SUCCESS;
}

// The ordinary box drawing goes first so that the bar lies on top of it. Colours and rectangle are
// resolved before DrawBar touches the device context; a bar of zero width or height ends the draw
// with GetBarRectangle's RZ_STAT_FAILURE.
RZ_Status_t RuleDraw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    RZ_LMgr_RuleBox_t* rule = AsRule(box);
    RZ_Status_t status = RZ_LMgr_Box_Draw(box, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_GDI_Color_t dark = 0, light = 0, background = 0;
    if ((status = RZ_LMgr_RuleBox_GetColors(rule, &dark, &light)) != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_LMgr_RuleBox_GetBackground(rule, &background)) != RZ_STAT_SUCCESS) return status;
    RZ_GDI_Rectangle_t bar{};
    if ((status = RZ_LMgr_RuleBox_GetBarRectangle(rule, &bar)) != RZ_STAT_SUCCESS) return status;
    return RZ_LMgr_RuleBox_DrawBar(rule, dc, &bar, dark, light, background);
}

}  // namespace

// The entries are positional and must stay in the slot order of RZ_LMgr_Box_Class_t. Sizing,
// constraining and drawing are the rule's own; the other operations come from the general box.
const RZ_LMgr_Box_Class_t RZ_LMgr_RuleBox_Class = {
    {{{RZ_Class(&RZ_LMgr_LeafBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_RuleBox_t),
     RZ_LMgr_Box_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,
    RuleResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RuleConstrain,
    RuleDraw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

RZ_LMgr_RuleBox_t* RZ_LMgr_RuleBox_New() {
    return static_cast<RZ_LMgr_RuleBox_t*>(RZ_Object_New(&RZ_LMgr_RuleBox_Class, 0));
}

RZ_Status_t RZ_LMgr_RuleBox_GetColors(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Color_t* dark, RZ_GDI_Color_t* light) {
    RZ_Uint32 colour = 0;
    const RZ_Status_t status =
        RZ_LMgr_Box_GetPropertyValue(BoxOf(rule), RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour);
    // No `color` property is the normal case and gives the engraved pair of greys. A colour that
    // is set goes to both outputs, so all four edges are then drawn alike.
    if (status == RZ_STAT_NOT_FOUND) {
        *dark = RZ_LMGR_RULE_DARK;
        *light = RZ_LMGR_RULE_LIGHT;
        return RZ_STAT_SUCCESS;
    }
    if (status != RZ_STAT_SUCCESS) return status;
    *dark = *light = colour;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_RuleBox_GetBackground(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Color_t* background) {
    RZ_Uint32 colour = 0;
    const RZ_Status_t status =
        RZ_LMgr_Box_GetPropertyValue(BoxOf(rule), RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_ValueType_Color, &colour);
    // A missing property is no error here: the colour starts at 0 and the call succeeds.
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_NOT_FOUND) return status;
    *background = colour;
    return RZ_STAT_SUCCESS;
}

// With a frame at x 10 that is 100 wide and a `width` of 40, the bar starts at 10 when
// left-aligned, at 40 when centred and at 70 when right-aligned. A `width` beyond the frame is cut
// to the frame.
RZ_Status_t RZ_LMgr_RuleBox_GetBarRectangle(RZ_LMgr_RuleBox_t* rule, RZ_GDI_Rectangle_t* bar) {
    RZ_LMgr_Box_t* box = BoxOf(rule);
    const RZ_GDI_Rectangle_t& f = box->frame;
    RZ_Int32 width = RZ_LMgr_Box_GetPx(box, RZ_CSS_PROP_WIDTH, f.width);
    if (width > f.width) width = f.width;
    const RZ_Int32 height = RZ_LMgr_Box_GetPx(box, RZ_CSS_PROP_HEIGHT, kDefaultHeight);
    if (width == 0 || height == 0) return RZ_STAT_FAILURE;
    const RZ_Uint16 align = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_LEFT);
    RZ_Int32 x = f.x;
    if (align == RZ_CSS_KW_RIGHT) x = f.x + f.width - width;
    else if (align == RZ_CSS_KW_CENTER) x = f.x + (f.width - width) / 2;
    *bar = RZ_GDI_Rectangle_t{static_cast<RZ_Int16>(x), f.y, static_cast<RZ_Int16>(width), static_cast<RZ_Int16>(height)};
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_RuleBox_DrawBar(RZ_LMgr_RuleBox_t* rule, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* bar,
                                    RZ_GDI_Color_t dark, RZ_GDI_Color_t light, RZ_GDI_Color_t background) {
    // Both colours and the paint mode are saved here and put back once the bar has been drawn
    // successfully.
    const RZ_GDI_Color_t savedFg = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_GDI_Color_t savedBg = RZ_GDI_DeviceContext_GetBackgroundColor(dc);
    const RZ_Uint32 savedMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    RZ_Status_t status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    const bool noshade =
        RZ_LMgr_Box_GetKeyword(BoxOf(rule), RZ_CSS_PROP_XYZ_NOSHADE, RZ_CSS_KW_FALSE) == RZ_CSS_KW_TRUE;
    if (status == RZ_STAT_SUCCESS && noshade) {
        status = RZ_GDI_DeviceContext_SetForegroundColor(dc, background);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, background);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_FillRectangle(dc, bar);
    } else if (status == RZ_STAT_SUCCESS) {
        const auto x0 = bar->x, y0 = bar->y;
        // The corner points are inclusive, hence the minus one: a bar at x 10 that is 40 wide ends
        // at x 49.
        const auto x1 = static_cast<RZ_Int16>(bar->x + bar->width - 1);
        const auto y1 = static_cast<RZ_Int16>(bar->y + bar->height - 1);
        // Each polyline runs from the bottom left to the top right corner, the light one by way of
        // the bottom right and the dark one by way of the top left. They share both end points,
        // and the dark line, drawn second, takes them.
        const RZ_GDI_Point_t lightEdges[3] = {{x0, y1}, {x1, y1}, {x1, y0}};
        const RZ_GDI_Point_t darkEdges[3] = {{x0, y1}, {x0, y0}, {x1, y0}};
        status = RZ_GDI_DeviceContext_SetForegroundColor(dc, light);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_DrawPolyline(dc, 3, lightEdges, 0);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetForegroundColor(dc, dark);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_DrawPolyline(dc, 3, darkEdges, 0);
    }
    if (status != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_GDI_DeviceContext_SetForegroundColor(dc, savedFg)) != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, savedBg)) != RZ_STAT_SUCCESS) return status;
    return RZ_GDI_DeviceContext_SetPaintMode(dc, savedMode);
}
