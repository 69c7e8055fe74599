// The line box: the boxes of one line in visual order, placed horizontally
// by text alignment and direction and vertically by line height, baseline
// and `vertical-align`.
#include "rz_lmgr_flow.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_LMgr_LineBox_t* AsLine(RZ_Object_t* object) { return reinterpret_cast<RZ_LMgr_LineBox_t*>(object); }

RZ_Status_t LineConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_Box_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    AsLine(object)->line = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, 1);
    return AsLine(object)->line ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Deletes the vector but none of the boxes in it, as the line only points at them. The null test
// covers a construction that failed before the vector existed.
void LineDestruct(RZ_Object_t* object) {
    if (AsLine(object)->line) RZ_Object_Delete(AsLine(object)->line);
    AsLine(object)->line = nullptr;
}

// Sums run in 32 bits and are cut here to fit a 16-bit frame: 40000 becomes 32767 instead of
// wrapping to a negative number.
RZ_Int16 Clamp16(RZ_Int32 v) { return static_cast<RZ_Int16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

const RZ_LMgr_Box_Class_t RZ_LMgr_LineBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_LineBox_t),
     LineConstruct,
     LineDestruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

RZ_LMgr_LineBox_t* RZ_LMgr_LineBox_New() {
    return static_cast<RZ_LMgr_LineBox_t*>(RZ_Object_New(&RZ_LMgr_LineBox_Class, 0));
}

RZ_Uint16 RZ_LMgr_LineBox_GetBoxCount(const RZ_LMgr_LineBox_t* lineBox) { return RZ_ADT_Vector_GetSize(lineBox->line); }

RZ_LMgr_Box_t* RZ_LMgr_LineBox_GetBox(const RZ_LMgr_LineBox_t* lineBox, RZ_Uint16 index) {
    auto* slot = static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(lineBox->line, index));
    return slot ? *slot : nullptr;
}

// In a right-to-left line each box goes to the front, so A, B, C added in that order are stored as
// C, B, A and index 0 is the leftmost box in both directions.
RZ_Status_t RZ_LMgr_LineBox_AddBox(RZ_LMgr_LineBox_t* lineBox, RZ_LMgr_Box_t* box, RZ_Bool rtl) {
    return RZ_ADT_DynamicVector_InsertAt(lineBox->line, &box, rtl ? 0 : RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                           : RZ_STAT_OUT_OF_MEMORY;
}

void RZ_LMgr_LineBox_Clear(RZ_LMgr_LineBox_t* lineBox) { RZ_ADT_DynamicVector_Clear(lineBox->line); }

// Shifts the boxes by one common offset, so the spacing between them is kept. They must already
// sit at the starting edge, left or right by direction: only an alignment away from that edge
// gives an offset.
RZ_Status_t RZ_LMgr_LineBox_AlignHorizontally(RZ_LMgr_LineBox_t* lineBox, RZ_Uint16 textAlign, RZ_Int16 availableWidth,
                                              RZ_Bool rtl) {
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(lineBox);
    RZ_Int32 total = 0;
    for (RZ_Uint16 i = 0; i < n; ++i) total += RZ_LMgr_LineBox_GetBox(lineBox, i)->frame.width;
    lineBox->super.frame.width = Clamp16(total);
    const RZ_Int16 sum = Clamp16(total);
    RZ_Int16 offset = 0;
    if (!rtl) {
        if (textAlign == RZ_CSS_KW_RIGHT) offset = static_cast<RZ_Int16>(availableWidth - sum);
        else if (textAlign == RZ_CSS_KW_CENTER) offset = static_cast<RZ_Int16>((availableWidth - sum) / 2);
        // A line wider than its space stays at its start: 250 in 200 gives -50 for right
        // alignment, which becomes 0. A line of 150 moves by 50 for right and 25 for center.
        if (offset < 0) offset = 0;
    } else {
        // These boxes start at the right edge and move left, hence the reversed difference: 150 in
        // 200 gives -50.
        if (textAlign == RZ_CSS_KW_LEFT) offset = static_cast<RZ_Int16>(sum - availableWidth);
        else if (textAlign == RZ_CSS_KW_CENTER) offset = static_cast<RZ_Int16>((sum - availableWidth) / 2);
    }
    if (offset == 0) return RZ_STAT_SUCCESS;
    for (RZ_Uint16 i = 0; i < n; ++i) RZ_LMgr_Box_Shift(RZ_LMgr_LineBox_GetBox(lineBox, i), offset, 0);
    return RZ_STAT_SUCCESS;
}

RZ_Int16 RZ_LMgr_LineBox_GetMaxFontHeight(const RZ_LMgr_LineBox_t* lineBox) {
    RZ_Int16 tallest = 0;
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(lineBox);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        const RZ_Int16 h = RZ_LMgr_Box_GetFontHeight(RZ_LMgr_LineBox_GetBox(lineBox, i));
        if (h > tallest) tallest = h;
    }
    return tallest;
}

// Keeps two running numbers: H, the height so far, and B, the baseline's distance from the top.
// Without margins, a box of height 20 and baseline 16 gives H 20 and B 16; a second one of height
// 30 and baseline 24 then gives H 30 and B 24 and pushes the first down by 8, so both baselines
// meet at 24.
RZ_Status_t RZ_LMgr_LineBox_AlignVertically(RZ_LMgr_LineBox_t* lineBox, RZ_Int16 y, RZ_Int16* baseline,
                                            RZ_Int16* height) {
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(lineBox);
    lineBox->super.frame.height = 0;
    // The offsets of a line of a few boxes stay in the frame.
    RZ_Int16 room[32];
    const bool onHeap = n > 32;
    auto* offsets = onHeap ? static_cast<RZ_Int16*>(RZ_Mem_Malloc(sizeof(RZ_Int16) * n)) : room;
    if (!offsets) return RZ_STAT_OUT_OF_MEMORY;
    // Growth at the top is added to the offsets of boxes not placed yet as well, so each must
    // start with a defined value.
    RZ_Mem_Memset(offsets, 0, sizeof(RZ_Int16) * (n > 0 ? n : 1));
    const RZ_Int32 F = RZ_LMgr_LineBox_GetMaxFontHeight(lineBox);
    const RZ_Int32 F2 = F / 2;
    RZ_Int32 H = 0, B = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (RZ_Uint16 i = 0; i < n; ++i) {
            RZ_LMgr_Box_t* box = RZ_LMgr_LineBox_GetBox(lineBox, i);
            RZ_LMgr_PropertyValue_t align = RZ_CSS_Value_Token(RZ_CSS_KW_BASELINE);
            RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_VERTICAL_ALIGN, &align);
            const bool isBaseline = align.type == RZ_CSS_ValueType_Token && align.value.bits == RZ_CSS_KW_BASELINE;
            // Baseline boxes go first, because the other alignments are measured from the H and B
            // they establish. A box passes this test in exactly one of the two passes.
            if (isBaseline != (pass == 0)) continue;
            RZ_LMgr_Edges_t margins{};
            RZ_LMgr_Box_GetMargins(box, &margins, nullptr);
            const RZ_Int32 MT = margins.top, MB = margins.bottom;
            const RZ_Int32 h = box->frame.height;
            // L is the space that line-height adds, half above and half below: 24 px on a box of
            // 20 without margins leaves 4, so 2 on each side. For normal it stays 0.
            RZ_Int32 L = 0;
            RZ_LMgr_PropertyValue_t lineHeight = RZ_CSS_Value_Token(RZ_CSS_KW_NORMAL);
            RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_LINE_HEIGHT, &lineHeight);
            if (lineHeight.type == RZ_CSS_ValueType_Px) {
                L = lineHeight.value.integer - h - MT - MB;
            } else if (lineHeight.type == RZ_CSS_ValueType_Number) {
                RZ_Int32 size = 0;
                if (box->parent)
                    RZ_LMgr_Box_GetPropertyValue(&box->parent->super, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px,
                                                 &size);
                const auto V = static_cast<RZ_Int32>(static_cast<float>(size) * lineHeight.value.number);
                L = V - h - MT - MB;
            }
            const RZ_Int32 b = RZ_LMgr_Box_GetBaseline(box);
            // Bb is the baseline measured from the top of the full extent E. If the baseline is
            // the box's bottom edge, the bottom margin counts too, so the margin edge rests on the
            // line's baseline.
            const RZ_Int32 Bb = b == h ? b + MT + MB + L / 2 : b + MT + L / 2;
            const RZ_Int32 E = h + L + MT + MB;
            RZ_Int32 G = 0;
            if (align.type == RZ_CSS_ValueType_Token) {
                switch (align.value.bits) {
                    case RZ_CSS_KW_TOP: G = 0; break;
                    case RZ_CSS_KW_BOTTOM: G = H - E; break;
                    case RZ_CSS_KW_MIDDLE: G = B - F2 / 2 - E / 2; break;
                    case RZ_CSS_KW_SUB: G = B - Bb + F2 / 2; break;
                    case RZ_CSS_KW_SUPER: G = B - Bb - F2 / 2; break;
                    default: G = B - Bb; break;
                }
            } else if (align.type == RZ_CSS_ValueType_Px) {
                G = B - Bb - align.value.integer;
            } else if (align.type == RZ_CSS_ValueType_Percentage) {
                G = (B - Bb) - static_cast<RZ_Int32>(align.value.number / 100.0f * static_cast<float>(E));
            }
            // S is what sticks out above the line, X what sticks out below. Only S moves the
            // baseline and the offsets set so far.
            const RZ_Int32 S = G < 0 ? -G : 0;
            const RZ_Int32 X = G + E > H ? G + E - H : 0;
            H += S + X;
            B += S;
            if (S > 0)
                for (RZ_Uint16 k = 0; k < n; ++k) offsets[k] = Clamp16(offsets[k] + S);
            offsets[i] = Clamp16(L / 2 + MT + G + S);
        }
    }
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* box = RZ_LMgr_LineBox_GetBox(lineBox, i);
        box->frame.y = Clamp16(y + offsets[i]);
    }
    lineBox->super.frame.height = Clamp16(H);
    *height = Clamp16(H);
    *baseline = Clamp16(B);
    if (onHeap) RZ_Mem_Free(offsets);
    return RZ_STAT_SUCCESS;
}
