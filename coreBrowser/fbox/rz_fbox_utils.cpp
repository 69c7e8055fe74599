// What the form boxes and their skins share: fitting a text into a width
// with room for "...", the character size of a box's font, the widest a
// box may become, the document root above a box's liaison, and the input
// formats, in which a backslash makes the next character a literal that the
// format itself supplies.
#include "rz_fbox_utils.h"

#include "rz_lmgr_root.h"

namespace {

const RZ_Ucs2 kEllipsis[] = {'.', '.', '.', 0};
const RZ_Ucs2 kM[] = {'M', 0};

// An escape pair: a backslash with a character after it.
bool IsEscape(const RZ_Ucs2* format) { return format[0] == '\\' && format[1] != 0; }

}  // namespace

RZ_Status_t RZ_FBox_FormBoxUtils_TruncateText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Uint16 n,
                                              RZ_Int16 maxWidth, RZ_Uint16* count, RZ_Uint8 fromEnd) {
    RZ_ASSERT(dc && text && count);
    RZ_Text_Abstract_t* ellipsis = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kEllipsis), 3, 0);
    if (!ellipsis) return RZ_STAT_OUT_OF_MEMORY;
    RZ_GDI_Extent_t extent{};
    RZ_Status_t status = RZ_GDI_DeviceContext_GetTextExtent(dc, ellipsis, 0, 0, &extent);
    RZ_Object_Delete(ellipsis);
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    const RZ_Int32 ellipsisWidth = extent.width;

    RZ_Int32 i = 1;
    bool reserved = false;
    while (i <= n) {
        const auto first = static_cast<RZ_Text_Length_t>(fromEnd ? n - i : 0);
        status = RZ_GDI_DeviceContext_GetSubstringExtent(dc, text, first, static_cast<RZ_Text_Length_t>(i), 0, 0,
                                                         &extent);
        // A count that was not measured is never handed out.
        if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
        if (!reserved) {
            if (extent.width > maxWidth) {
                // Step back to leave room for "...".
                i = i > 3 ? i - 3 : 0;
                reserved = true;
            }
        } else if (extent.width + ellipsisWidth > maxWidth) {
            break;
        }
        ++i;
    }
    *count = static_cast<RZ_Uint16>(i - 1);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_FormBoxUtils_GetCharSize(RZ_FBox_Skin_t* skin, RZ_LMgr_Size_t* extent) {
    RZ_LMgr_Box_t* box = &skin->box->super.super;
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    RZ_ASSERT(root != nullptr);
    RZ_GDI_DC* dc = RZ_LMgr_RootBox_GetDeviceContext(root);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    RZ_ASSERT(dc && font);
    RZ_Text_Abstract_t* m = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kM), 1, 0);
    if (!m) return RZ_STAT_OUT_OF_MEMORY;
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);
    RZ_GDI_Extent_t measured{};
    const RZ_Status_t status = RZ_GDI_DeviceContext_GetTextExtent(dc, m, 0, 0, &measured);
    RZ_GDI_DeviceContext_SetFont(dc, old);
    RZ_Object_Delete(m);
    // An extent that was not measured is not handed out.
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    *extent = measured;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_FBox_FormBoxUtils_GetMaxWidth(RZ_LMgr_Box_t* box) {
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(box);
    RZ_ASSERT(dc != nullptr);
    RZ_LMgr_Edges_t border{};
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_Edges_t margins{};
    RZ_LMgr_MarginAuto_t autoMargins{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Box_GetMargins(box, &margins, &autoMargins);
    const RZ_Int32 marginLeft = autoMargins.left ? 0 : margins.left;
    const RZ_Int32 marginRight = autoMargins.right ? 0 : margins.right;
    const RZ_Int32 width = RZ_GDI_DeviceContext_GetDisplayBounds(dc)->width - border.left - border.right -
                           padding.left - padding.right - marginLeft - marginRight;
    // Edges wider than the display leave no room rather than a huge one.
    if (width <= 0) return 0;
    return static_cast<RZ_Uint16>(width > 0xFFFF ? 0xFFFF : width);
}

void* RZ_FBox_FormBoxUtils_GetDocumentRoot(RZ_FBox_FormBox_t* box) {
    RZ_ASSERT(box != nullptr);
    const RZ_FBox_LiaisonKind_t* kind = RZ_FBox_FindLiaisonKind(box->formLiaison);
    if (!kind || !kind->getDocumentRoot) return nullptr;
    return kind->getDocumentRoot(box->formLiaison);
}

RZ_Uint16 RZ_FBox_FormBoxUtils_CountFormatLiterals(const RZ_Ucs2* format) {
    RZ_Uint16 literals = 0;
    if (!format) return 0;
    for (const RZ_Ucs2* f = format; *f;) {
        if (IsEscape(f)) {
            ++literals;
            f += 2;
        } else {
            ++f;
        }
    }
    return literals;
}

const RZ_Ucs2* RZ_FBox_FormBoxUtils_ApplyFormat(const RZ_Ucs2* format, const RZ_Ucs2* typed, RZ_Ucs2* buffer,
                                                RZ_Uint16 count) {
    if (!format || !*format || !typed) return typed;
    RZ_ASSERT(buffer != nullptr || count == 0);
    const RZ_Ucs2* f = format;
    while (*f && count > 0) {
        if (IsEscape(f)) {
            *buffer++ = f[1];
            f += 2;
        } else {
            if (!*typed) break;  // the typed characters are used up
            *buffer++ = *typed++;
            ++f;
        }
        --count;
    }
    while (*typed && count > 0) {
        *buffer++ = *typed++;
        --count;
    }
    return typed;
}

void RZ_FBox_FormBoxUtils_StripFormat(const RZ_Ucs2* format, const RZ_Ucs2* value, RZ_Ucs2* buffer,
                                      RZ_Uint16 count) {
    if (!format || !*format || !value) return;
    RZ_ASSERT(buffer != nullptr || count == 0);
    const RZ_Ucs2* f = format;
    const RZ_Ucs2* v = value;
    while (*f && *v && count > 0) {
        if (IsEscape(f)) {
            f += 2;  // the value's character is the literal
        } else {
            *buffer++ = *v;
            --count;
            ++f;
        }
        ++v;
    }
    while (*v && count > 0) {
        *buffer++ = *v++;
        --count;
    }
}
