// The phone's select skin: the closed select box as a one-line field with
// the value at the top left and, at the right end, a separator line and a
// downward arrow; the value is the selected option's text, or every
// selected option's text joined by ", " in a multiple-choice select, cut
// with "..." when it does not fit. '#' shows the whole value in the text
// viewer. Opening the select list is in rz_fbox_ujxselectlist.cpp.
#include <algorithm>

#include "rz_fbox_select.h"
#include "rz_fbox_utils.h"
#include "rz_image_simple.h"
#include "rz_lmgr_root.h"
#include "rz_mvc_shell_services.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// A child that is neither an option nor a group, or an empty slot.
constexpr RZ_Status_t kWrongChild = 150;

// The arrows: a set bit is white, the dark pixels a triangle pointing down.
const RZ_Uint8 kTriangle5[] = {0x07, 0x8F, 0x8F, 0xDF, 0xDF};
const RZ_Uint8 kTriangle7[] = {0x01, 0x83, 0x83, 0xC7, 0xC7, 0xEF, 0xEF};
const RZ_Uint8 kTriangle13[] = {0xFF, 0xFF, 0x80, 0x0F, 0x80, 0x0F, 0xC0, 0x1F, 0xC0, 0x1F, 0xE0, 0x3F, 0xE0,
                                0x3F, 0xF0, 0x7F, 0xF0, 0x7F, 0xF8, 0xFF, 0xF8, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF};

constexpr RZ_Image_Simple_t Arrow(RZ_Uint16 size, const RZ_Uint8* rows) {
    return RZ_Image_Simple_t{{{&RZ_Image_Simple_Class.dynamic.base.core}, 0, 0, 0}, size, size, 1, rows, 0};
}
RZ_Image_Simple_t g_downwardTriangle5 = Arrow(5, kTriangle5);
RZ_Image_Simple_t g_downwardTriangle7 = Arrow(7, kTriangle7);
RZ_Image_Simple_t g_downwardTriangle13 = Arrow(13, kTriangle13);

const RZ_Ucs2 kEllipsis[] = {'.', '.', '.'};
const RZ_Ucs2 kSeparator[] = {',', ' '};

RZ_FBox_UJXSelectSkin_t* UJX(void* skin) { return static_cast<RZ_FBox_UJXSelectSkin_t*>(skin); }
RZ_FBox_SelectBox_t* SelectOf(RZ_FBox_UJXSelectSkin_t* skin) {
    return reinterpret_cast<RZ_FBox_SelectBox_t*>(skin->super.super.box);
}
RZ_LMgr_Box_t* BoxOf(RZ_FBox_UJXSelectSkin_t* skin) { return reinterpret_cast<RZ_LMgr_Box_t*>(skin->super.super.box); }

bool IsExactly(const void* object, const void* cls) {
    return object && static_cast<const RZ_Object_t*>(object)->objClass == static_cast<const RZ_Object_Class_t*>(cls);
}

const RZ_Ucs2* ValueChars(RZ_FBox_UJXSelectSkin_t* skin) {
    return reinterpret_cast<const RZ_Ucs2*>(skin->value->storage);
}

// The device context of the box's root box with the box's font set; the
// previous font goes back when this goes.
class BoxFont {
public:
    explicit BoxFont(RZ_LMgr_Box_t* box) : dc_(RZ_LMgr_Box_GetDeviceContext(box)) {
        RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
        if (!dc_) return;
        previous_ = RZ_GDI_DeviceContext_GetFont(dc_);
        if (font) RZ_GDI_DeviceContext_SetFont(dc_, font);
    }
    ~BoxFont() {
        if (dc_) RZ_GDI_DeviceContext_SetFont(dc_, previous_);
    }
    BoxFont(const BoxFont&) = delete;
    BoxFont& operator=(const BoxFont&) = delete;
    RZ_GDI_DC* dc() const { return dc_; }

private:
    RZ_GDI_DC* dc_;
    RZ_GDI_Font_t* previous_ = nullptr;
};

void DeleteDisplayText(RZ_FBox_UJXSelectSkin_t* skin) {
    RZ_Object_Delete(skin->displayText);
    skin->displayText = nullptr;
}

RZ_Status_t AddOption(RZ_FBox_SelectSkin_t*, RZ_FBox_OptionBox_t*, RZ_LMgr_Box_t**) { return RZ_STAT_SUCCESS; }
RZ_Status_t AddOptGrp(RZ_FBox_SelectSkin_t*, RZ_FBox_OptGrpBox_t*) { return RZ_STAT_SUCCESS; }

RZ_Word ShowTextCallback(RZ_Word, RZ_Word, RZ_Word, RZ_Word) { return RZ_STAT_SUCCESS; }

}  // namespace

// ---- Class ----

const RZ_FBox_SelectSkin_Class_t RZ_FBox_UJXSelectSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_SelectSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_UJXSelectSkin_t),
      RZ_FBox_UJXSelectSkin_Construct,
      RZ_FBox_UJXSelectSkin_Destruct},
     RZ_FBox_UJXSelectSkin_Draw,
     RZ_FBox_UJXSelectSkin_GetSize},
    RZ_FBox_UJXSelectSkin_Activate,
    AddOption,
    AddOptGrp,
    RZ_FBox_UJXSelectSkin_ShowFullValue,
    RZ_FBox_UJXSelectSkin_UpdateValue,
    nullptr};

RZ_FBox_Skin_t* RZ_FBox_UJXSelectSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXSelectSkin_Class, box));
}

RZ_Status_t RZ_FBox_UJXSelectSkin_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_SelectSkin_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_UJXSelectSkin_t* skin = UJX(object);
    skin->value = RZ_Text_UCS2_New(nullptr, 0, 0);
    skin->displayText = nullptr;
    return skin->value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void RZ_FBox_UJXSelectSkin_Destruct(RZ_Object_t* object) {
    RZ_FBox_UJXSelectSkin_t* skin = UJX(object);
    // A select list or text viewer still open must not call a skin that went.
    RZWidgetIF_ForgetCallbacks(reinterpret_cast<RZ_Word>(skin));
    DeleteDisplayText(skin);
    RZ_Object_Delete(skin->value);
    skin->value = nullptr;
}

// ---- Geometry ----

RZ_Int16 RZ_FBox_UJXSelectSkin_ArrowAreaWidth(RZ_Int16 innerHeight) {
    if (innerHeight <= 8) return 8;
    if (innerHeight <= 19) return innerHeight;
    return 19;
}

RZ_Int16 RZ_FBox_UJXSelectSkin_ArrowOffset(RZ_Int16 innerHeight) {
    if (innerHeight <= 8) return 2;
    if (innerHeight <= 19) return 3;
    return 4;
}

RZ_Image_AbstractImage_t* RZ_FBox_UJXSelectSkin_ArrowImage(RZ_Int16 innerHeight) {
    if (innerHeight < 12) return &g_downwardTriangle5.super;
    if (innerHeight <= 18) return &g_downwardTriangle7.super;
    return &g_downwardTriangle13.super;
}

RZ_Int16 RZ_FBox_UJXSelectSkin_GetAvailableWidth(RZ_FBox_UJXSelectSkin_t* skin) {
    RZ_GDI_Rectangle_t inner = {0, 0, 0, 0};
    RZ_LMgr_Box_GetInnerRectangle(BoxOf(skin), &inner);
    return static_cast<RZ_Int16>(inner.width - RZ_FBox_UJXSelectSkin_ArrowAreaWidth(inner.height));
}

RZ_Status_t RZ_FBox_UJXSelectSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size) {
    auto* lbox = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    RZ_LMgr_Size_t specified = {-1, -1};
    RZ_LMgr_Box_GetSizeProperties(lbox, &specified);
    RZ_LMgr_Size_t m = {0, 0};
    RZ_FBox_FormBoxUtils_GetCharSize(skin, &m);
    const RZ_Int16 height = specified.height > 0 ? specified.height : m.height;
    RZ_Int32 width = specified.width;
    if (width <= 0) {
        RZ_Int16 natural = 0;
        const RZ_Status_t status =
            RZ_FBox_SelectBox_GetTextWidth(reinterpret_cast<RZ_FBox_SelectBox_t*>(box), &natural);
        if (status != RZ_STAT_SUCCESS)
            return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
        width = natural;
    }
    width += RZ_FBox_UJXSelectSkin_ArrowAreaWidth(height);
    const RZ_Int32 maxWidth = RZ_FBox_FormBoxUtils_GetMaxWidth(lbox);
    if (width > maxWidth) width = maxWidth;
    size->width = static_cast<RZ_Int16>(width);
    size->height = height;
    return RZ_STAT_SUCCESS;
}

// ---- Drawing ----

RZ_Status_t RZ_FBox_UJXSelectSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc,
                                       RZ_Bool hasFocus) {
    auto* lbox = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    RZ_LMgr_Box_Draw(lbox, dc, hasFocus);
    const RZ_GDI_Color_t foreground = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_Uint32 paintMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    RZ_Uint32 colour = 0;
    RZ_LMgr_Box_GetPropertyValue(lbox, RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_ValueType_Color, &colour);

    RZ_GDI_Rectangle_t inner = {0, 0, 0, 0};
    RZ_LMgr_Box_GetInnerRectangle(lbox, &inner);
    RZ_LMgr_Edges_t padding = {0, 0, 0, 0};
    RZ_LMgr_Box_GetPadding(lbox, &padding);

    const RZ_Int16 area = RZ_FBox_UJXSelectSkin_ArrowAreaWidth(inner.height);
    const auto lineX = static_cast<RZ_Int16>(inner.x + inner.width - area);
    RZ_GDI_Point_t line[2] = {{lineX, static_cast<RZ_Int16>(inner.y - padding.top)},
                              {lineX, static_cast<RZ_Int16>(inner.y + inner.height - 1 + padding.bottom)}};
    if (hasFocus) {
        ++line[0].y;
        --line[1].y;
    }
    RZ_GDI_DeviceContext_SetForegroundColor(dc, colour);
    RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    RZ_GDI_DeviceContext_DrawPolyline(dc, 2, line, 0);

    RZ_Image_AbstractImage_t* arrow = RZ_FBox_UJXSelectSkin_ArrowImage(inner.height);
    RZ_Image_Size_t arrowSize = {0, 0, 0};
    RZ_Image_AbstractImage_GetSize(arrow, &arrowSize);
    const RZ_GDI_Rectangle_t at = {static_cast<RZ_Int16>(lineX + RZ_FBox_UJXSelectSkin_ArrowOffset(inner.height)),
                                   static_cast<RZ_Int16>(inner.y + 2), static_cast<RZ_Int16>(arrowSize.width),
                                   static_cast<RZ_Int16>(arrowSize.height)};
    RZ_Image_AbstractImage_Draw(arrow, dc, &at);

    RZ_GDI_DeviceContext_SetForegroundColor(dc, foreground);
    RZ_GDI_DeviceContext_SetPaintMode(dc, paintMode);
    return RZ_FBox_UJXSelectSkin_DrawText(UJX(skin), dc);
}

RZ_Status_t RZ_FBox_UJXSelectSkin_DrawText(RZ_FBox_UJXSelectSkin_t* skin, RZ_GDI_DC* dc) {
    if (!skin->displayText) {
        RZ_Status_t status = RZ_FBox_UJXSelectSkin_UpdateValueText(skin);
        if (status == RZ_STAT_SUCCESS) status = RZ_FBox_UJXSelectSkin_UpdateDisplayText(skin);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    if (!skin->displayText || skin->displayText->characterCount == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* box = BoxOf(skin);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    RZ_GDI_Font_t* previousFont = RZ_GDI_DeviceContext_GetFont(dc);
    const RZ_GDI_Color_t foreground = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_Uint32 paintMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    RZ_Uint32 colour = 0;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour);
    if (font) RZ_GDI_DeviceContext_SetFont(dc, font);
    RZ_GDI_DeviceContext_SetForegroundColor(dc, colour);
    RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    RZ_GDI_Rectangle_t inner = {0, 0, 0, 0};
    RZ_LMgr_Box_GetInnerRectangle(box, &inner);
    const RZ_GDI_Point_t origin = {inner.x, inner.y};
    RZ_GDI_DeviceContext_DrawText(dc, &origin, skin->displayText, 0, 0, 0);
    RZ_GDI_DeviceContext_SetFont(dc, previousFont);
    RZ_GDI_DeviceContext_SetForegroundColor(dc, foreground);
    RZ_GDI_DeviceContext_SetPaintMode(dc, paintMode);
    return RZ_STAT_SUCCESS;
}

// ---- The value ----

RZ_Status_t RZ_FBox_UJXSelectSkin_AppendOption(RZ_FBox_OptionBox_t* option, RZ_Ucs2** value, RZ_Uint8* appended) {
    *appended = 0;
    if (!RZ_FBox_CheckBox_GetState(option)) return RZ_STAT_SUCCESS;
    static const RZ_Ucs2 kEmpty[] = {0};
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = 0;
    const RZ_Ucs2* t = kEmpty;
    if (option->text) {
        t = RZ_Text_GetUCS2Buffer(option->text, RZ_TEXT_BUFFER_ALIGNED, &count, &mustFree);
        if (!t) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Ucs2* joined = nullptr;
    if (!*value) {
        joined = RZ_Str_Strdup(t);
    } else {
        const RZ_Uint32 old = RZ_Str_Strlen(*value);
        const RZ_Uint32 added = RZ_Str_Strlen(t);
        joined = RZ_Str_New(old + added + 2);
        if (joined) {
            RZ_Mem_Memcpy(joined, *value, old * sizeof(RZ_Ucs2));
            RZ_Mem_Memcpy(joined + old, kSeparator, sizeof(kSeparator));
            RZ_Mem_Memcpy(joined + old + 2, t, added * sizeof(RZ_Ucs2));
            joined[old + 2 + added] = 0;
        }
    }
    if (mustFree) RZ_Mem_Free(const_cast<RZ_Ucs2*>(t));
    if (!joined) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Str_Delete(*value);
    *value = joined;
    *appended = 1;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXSelectSkin_CollectSelected(RZ_FBox_UJXSelectSkin_t* skin, RZ_ADT_ResizableVector_t* children,
                                                  RZ_Uint16 count, RZ_Uint8 multiple, RZ_Ucs2** value,
                                                  RZ_Uint8* appended) {
    for (RZ_Uint16 i = 0; i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(children, i);
        RZ_Status_t status = RZ_STAT_SUCCESS;
        if (IsExactly(child, &RZ_FBox_OptionBox_Class)) {
            status = RZ_FBox_UJXSelectSkin_AppendOption(reinterpret_cast<RZ_FBox_OptionBox_t*>(child), value, appended);
        } else if (IsExactly(child, &RZ_FBox_OptGrpBox_Class)) {
            auto* group = reinterpret_cast<RZ_FBox_OptGrpBox_t*>(child);
            if (group->children)
                status = RZ_FBox_UJXSelectSkin_CollectSelected(skin, group->children,
                                                               RZ_FBox_OptGrpBox_GetChildCount(group), multiple,
                                                               value, appended);
        } else {
            return kWrongChild;
        }
        if (status != RZ_STAT_SUCCESS) return status;
        if (*appended && !multiple) break;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXSelectSkin_BuildValue(RZ_FBox_UJXSelectSkin_t* skin, RZ_Ucs2** value) {
    RZ_FBox_SelectBox_t* select = SelectOf(skin);
    RZ_Ucs2* s = nullptr;
    RZ_Uint8 appended = 0;
    const RZ_Status_t status =
        RZ_FBox_UJXSelectSkin_CollectSelected(skin, select->children, RZ_FBox_SelectBox_GetChildCount(select),
                                              select->multiple, &s, &appended);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Str_Delete(s);
        return status;
    }
    *value = s;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateValueText(RZ_FBox_UJXSelectSkin_t* skin) {
    RZ_Ucs2* s = nullptr;
    const RZ_Status_t status = RZ_FBox_UJXSelectSkin_BuildValue(skin, &s);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!s) return RZ_Text_Abstract_SetStorage(skin->value, nullptr, 0, 0);
    return RZ_Text_Abstract_SetStorage(skin->value, s, 0, RZ_TEXT_TAKE_OWNERSHIP);
}

RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateDisplayText(RZ_FBox_UJXSelectSkin_t* skin) {
    const RZ_Int16 available = RZ_FBox_UJXSelectSkin_GetAvailableWidth(skin);
    if (!skin->displayText) {
        skin->displayText = RZ_Text_UCS2_New(nullptr, 0, RZ_TEXT_TAKE_OWNERSHIP);
        if (!skin->displayText) return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Ucs2* chars = ValueChars(skin);
    const RZ_Uint16 n = chars ? skin->value->characterCount : 0;
    if (n == 0) {
        DeleteDisplayText(skin);
        return RZ_STAT_SUCCESS;
    }
    RZ_Text_Abstract_SetStorage(skin->displayText, const_cast<RZ_Ucs2*>(chars), n, 0);

    BoxFont font(BoxOf(skin));
    if (!font.dc()) return RZ_STAT_SUCCESS;  // nowhere to measure: shown whole
    const RZ_Uint8 fromEnd = RZ_Str_IsPhoneNumberChars(chars, n) && !SelectOf(skin)->multiple ? 1 : 0;
    RZ_Uint16 k = n;
    const RZ_Status_t status =
        RZ_FBox_FormBoxUtils_TruncateText(font.dc(), skin->displayText, n, available, &k, fromEnd);
    if (status != RZ_STAT_SUCCESS) {
        DeleteDisplayText(skin);
        return status;
    }
    if (k >= n) return RZ_STAT_SUCCESS;
    RZ_Ucs2* shown = RZ_Str_New(k + 3u);
    if (!shown) {
        DeleteDisplayText(skin);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    if (fromEnd) {
        RZ_Mem_Memcpy(shown, kEllipsis, sizeof(kEllipsis));
        RZ_Mem_Memcpy(shown + 3, chars + (n - k), k * sizeof(RZ_Ucs2));
    } else {
        RZ_Mem_Memcpy(shown, chars, k * sizeof(RZ_Ucs2));
        RZ_Mem_Memcpy(shown + k, kEllipsis, sizeof(kEllipsis));
    }
    shown[k + 3] = 0;
    const RZ_Status_t set = RZ_Text_Abstract_SetStorage(skin->displayText, shown, static_cast<RZ_Text_Length_t>(k + 3),
                                                        RZ_TEXT_TAKE_OWNERSHIP);
    if (set != RZ_STAT_SUCCESS) {
        DeleteDisplayText(skin);
        return set;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateValue(RZ_FBox_SelectSkin_t* skin) {
    RZ_FBox_UJXSelectSkin_UpdateValueText(UJX(skin));
    return RZ_FBox_UJXSelectSkin_UpdateDisplayText(UJX(skin));
}

RZ_Status_t RZ_FBox_UJXSelectSkin_ShowFullValue(RZ_FBox_SelectSkin_t* selectSkin) {
    RZ_FBox_UJXSelectSkin_t* skin = UJX(selectSkin);
    const RZ_Int16 available = RZ_FBox_UJXSelectSkin_GetAvailableWidth(skin);
    const RZ_Ucs2* chars = ValueChars(skin);
    const RZ_Uint16 n = chars ? skin->value->characterCount : 0;
    RZ_Ucs2* copy = RZ_Str_New(std::max<RZ_Uint32>(128, n));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    if (n > 0) RZ_Mem_Memcpy(copy, chars, n * sizeof(RZ_Ucs2));
    copy[n] = 0;
    RZ_Int16 width = 0;
    {
        BoxFont font(BoxOf(skin));
        RZ_Text_Abstract_t* text = font.dc() && n > 0 ? RZ_Text_UCS2_New(copy, n, 0) : nullptr;
        if (text) {
            RZ_GDI_Extent_t extent = {0, 0};
            if (RZ_GDI_DeviceContext_GetTextExtent(font.dc(), text, 0, 0, &extent) == RZ_STAT_SUCCESS)
                width = extent.width;
            RZ_Object_Delete(text);
        }
    }
    const auto* services = static_cast<const RZ_Browser_AppServices_t*>(SelectOf(skin)->appServices);
    if (width > available && services && services->showText)
        services->showText(copy, reinterpret_cast<RZ_Word>(skin), ShowTextCallback);
    RZ_Str_Delete(copy);
    return RZ_STAT_SUCCESS;
}
