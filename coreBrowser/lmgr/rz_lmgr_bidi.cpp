// The bidirectional flow box: inline layout and lines, floats, blocks with
// collapsed margins, list items with their markers, and the preparation of
// a flow's children before formatting.
#include "rz_lmgr_bidi.h"

#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "rz_lmgr_table.h"
#include "mtc.h"
#include "rz_lmgr.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_settings_ujx.h"
#include "rzx_string.h"

namespace {

// PlaceInlineBox gives up when the cursor is further than this from zero on either side. It lies
// well inside the 16-bit range, so the test is reached before Clamp16 starts to flatten positions.
constexpr RZ_Int32 kCursorLimit = 8192;
// The space between a list marker and what follows it: the item's text for an inside marker, the
// item's left border for an outside one.
constexpr RZ_Int32 kMarkerGap = 2;
// The `box-flags` bit of a list marker made by the layout.
constexpr RZ_Int32 kMarkerFlag = 8;
constexpr RZ_Uint32 kListValues = 256;

using Flow = RZ_LMgr_FlowBox_t;
using Context = RZ_LMgr_FormatContext_t;

RZ_LMgr_Box_t* BoxOf(Flow* flow) { return &flow->super.super.super; }
RZ_LMgr_ContainerBox_t* ContainerOf(Flow* flow) { return &flow->super.super; }
RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// Positions and sizes are summed in 32 bits and stored in 16. A sum out of range stops at the
// nearest limit instead of wrapping round: 40000 becomes 32767, where a plain cast would give
// -25536 and throw the box to the other side.
RZ_Int16 Clamp16(RZ_Int32 v) { return static_cast<RZ_Int16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

bool IsText(RZ_LMgr_Box_t* box) { return RZ_Object_IsInstanceOf(box, &RZ_LMgr_AbstractTextBox_Class); }
// The cast is unchecked, so IsText has to be asked first.
RZ_LMgr_AbstractTextBox_t* AsText(RZ_LMgr_Box_t* box) { return reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(box); }

RZ_Uint16 Keyword(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint16 preset) {
    return RZ_LMgr_Box_GetKeyword(box, token, preset);
}

RZ_Int16 Indent(Flow* flow, Context* context) { return RZ_LMgr_FlowBox_GetIndent(flow, context); }

// The start of a line is its left end plus the indent, or its right end less the indent for right
// to left. With a line from 10 to 110 and an indent of 20 the cursor goes to 30, or to 90 right to
// left. AtLineStart compares with the same sums, so the two must change together.
void CursorToLineStart(Flow* flow, Context* context) {
    const RZ_Int16 indent = Indent(flow, context);
    context->x = Clamp16(context->rtl ? context->lineEnd - indent : context->lineStart + indent);
}

// The vectors hold box pointers and ElementAt gives the address of the slot, hence the double
// pointer. The slot is read without a test, so the index must be below the vector's size.
RZ_LMgr_Box_t* VectorBox(RZ_ADT_ResizableVector_t* v, RZ_Uint16 i) {
    return *static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(v, i));
}

bool Contains(RZ_ADT_ResizableVector_t* v, RZ_LMgr_Box_t* box) {
    return RZ_ADT_Vector_GetElementIndex(v, &box) != RZ_ADT_VECTOR_NOT_FOUND;
}

// Appends a box to a float vector once.
RZ_Status_t AppendOnce(RZ_ADT_ResizableVector_t* v, RZ_LMgr_Box_t* box) {
    if (Contains(v, box)) return RZ_STAT_SUCCESS;
    return RZ_ADT_DynamicVector_InsertAt(v, &box, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

bool IsBlockDisplay(RZ_Uint16 display) { return display == RZ_CSS_KW_BLOCK || display == RZ_CSS_KW_LIST_ITEM; }

bool Floats(RZ_LMgr_Box_t* box) { return Keyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE; }

// The drop bits share the `length` field of a text box with the length itself, so they are or-ed
// in. Other boxes have no such field and are left alone. A set bit changes the box's width at its
// next Resize.
void SetDropBit(RZ_LMgr_Box_t* box, RZ_Uint16 bit) {
    if (IsText(box)) AsText(box)->length |= bit;
}

// Out of memory is the one failure handed on through `status`; after any other result the layout
// goes on with the value at hand, and a value that is not a token counts as normal.
RZ_Uint16 WhiteSpaceOf(RZ_LMgr_Box_t* box, RZ_Status_t* status) {
    RZ_LMgr_PropertyValue_t v = RZ_CSS_Value_Token(RZ_CSS_KW_NORMAL);
    *status = RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_WHITE_SPACE, &v) == RZ_STAT_OUT_OF_MEMORY
                  ? RZ_STAT_OUT_OF_MEMORY
                  : RZ_STAT_SUCCESS;
    return v.type == RZ_CSS_ValueType_Token ? static_cast<RZ_Uint16>(v.value.bits) : static_cast<RZ_Uint16>(RZ_CSS_KW_NORMAL);
}

// Top or bottom padding, or a visible border there.
bool HasEdge(RZ_LMgr_Box_t* box, bool top) {
    RZ_LMgr_Edges_t padding{}, border{};
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    return top ? (padding.top > 0 || border.top > 0) : (padding.bottom > 0 || border.bottom > 0);
}

// Joins adjoining vertical margins: the largest positive one less the largest negative magnitude,
// not their sum. Margins of 10, 4 and -3 give 10 - 3 = 7, and -5 with -2 gives -5. With nothing
// taken the result is 0.
struct Collapse {
    RZ_Int32 positive = 0;
    RZ_Int32 negative = 0;  // magnitude
    void Take(RZ_Int32 margin) {
        if (margin > positive) positive = margin;
        if (margin < 0 && -margin > negative) negative = -margin;
    }
    RZ_Int32 Result() const { return positive - negative; }
};

RZ_Int32 TopMargin(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Edges_t m{};
    RZ_LMgr_Box_GetMargins(box, &m, nullptr);
    return m.top;
}

RZ_Int32 BottomMargin(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Edges_t m{};
    RZ_LMgr_Box_GetMargins(box, &m, nullptr);
    return m.bottom;
}

// Gathers the top margins that meet at the top of `box`: its own, then that of its first child,
// and so on down. The walk ends at a box with top padding or a border, which keeps the margins
// apart, at a box that is not a flow, or where the first child is a float or inline.
void CollectTopChain(RZ_LMgr_Box_t* box, Collapse* c) {
    for (RZ_LMgr_Box_t* b = box; b;) {
        c->Take(TopMargin(b));
        if (RZ_LMgr_BidiFlowBox_HasTopEdge(b) || !RZ_Object_IsInstanceOf(b, &RZ_LMgr_FlowBox_Class)) break;
        b = RZ_LMgr_BidiFlowBox_GetFirstChildIfBlock(b);
    }
}

}  // namespace

// The entries go by position and have to follow the class structures from the innermost out: the
// object part, the box operations, the two format operations, then the flow operations. Most box
// operations are inherited; the formatting ones at the end are those defined below.
const RZ_LMgr_FlowBox_Class_t RZ_LMgr_BidiFlowBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_FlowBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_LMgr_BidiFlowBox_t),
       RZ_LMgr_ContainerBox_Construct,
       nullptr},
      RZ_LMgr_Box_DefaultSplit,
      RZ_LMgr_FlowBox_Resize,
      RZ_LMgr_Box_DefaultGetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_FormatBox_Constrain,
      RZ_LMgr_Box_Draw,
      RZ_LMgr_ContainerBox_Render,
      RZ_LMgr_FlowBox_GetBaseline,
      RZ_LMgr_ContainerBox_Shift,
      RZ_LMgr_ContainerBox_Clone},
     RZ_LMgr_FlowBox_FormatChild,
     RZ_LMgr_BidiFlowBox_Format},
    RZ_LMgr_FlowBox_DefaultInitializeContext,
    RZ_LMgr_BidiFlowBox_FormatInline,
    RZ_LMgr_BidiFlowBox_FormatBlock,
    RZ_LMgr_BidiFlowBox_FormatListItem,
    RZ_LMgr_BidiFlowBox_FormatFloat,
    RZ_LMgr_BidiFlowBox_NewLine};

// Gives null when the box cannot be made. The capacity goes to the container's constructor;
// PrepareChildren passes 0 for its wrappers and adds the children afterwards.
RZ_LMgr_BidiFlowBox_t* RZ_LMgr_BidiFlowBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_BidiFlowBox_t*>(RZ_Object_New(&RZ_LMgr_BidiFlowBox_Class, capacity));
}

// ---- Format ----

RZ_Status_t RZ_LMgr_BidiFlowBox_Format(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_ContainerBox_t* container,
                                       RZ_LMgr_FormatContext_t* context) {
    auto* flow = reinterpret_cast<Flow*>(formatBox);
    // The general format step lays out the children of `container`, which may be an inline
    // container inside this flow. The closing work below belongs to the flow as a whole, so it is
    // done just when the container is the flow itself.
    RZ_Status_t status = RZ_LMgr_FormatBox_Format(formatBox, container, context);
    if (status != RZ_STAT_SUCCESS) return status;
    if (container != ContainerOf(flow)) return RZ_STAT_SUCCESS;
    // The last line has no following line to close it, so it is flushed here. This comes before
    // the floats are cleared and the height is settled, as both depend on where that line ends.
    status = RZ_LMgr_BidiFlowBox_FlushLine(flow, context);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Box_t* self = BoxOf(flow);
    const bool root = RZ_LMgr_Box_IsExactly(self, &RZ_LMgr_RootBox_Class);
    if (root) {
        // NewLine adds the distance to the height as well, so clearing both sides makes the root
        // tall enough to hold floats that hang below its last line.
        status = RZ_LMgr_BidiFlowBox_ClearFloats(flow, context, RZ_CSS_KW_BOTH);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // FlushLine adds one unit after every line, and the one after the last line is taken back. Two
    // lines of height 15 add 16 + 16 = 32, which becomes 31. `count` is the number of flushed
    // lines, so a flow with no line of its own loses nothing.
    if (context->count > 0) self->frame.height = Clamp16(self->frame.height - 1);
    // The bottom margin left over from the last block stays inside the flow when a bottom edge, or
    // the root, holds it in. Otherwise it is left out of the height, since the parent's
    // CollapseMargins can take it into its own bottom margin.
    if (root || RZ_LMgr_BidiFlowBox_HasBottomEdge(self))
        self->frame.height = Clamp16(self->frame.height + context->pendingBottomMargin);
    return RZ_STAT_SUCCESS;
}

// ---- Inline layout ----

RZ_Status_t RZ_LMgr_BidiFlowBox_FormatInline(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                             RZ_LMgr_FormatContext_t* context) {
    // The order of the tests matters. A format box is also a container box, so it has to be caught
    // here and placed as one unit; the container test below would spread its children over the
    // lines of this flow.
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_FormatBox_Class) || RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableBox_Class))
        return RZ_LMgr_BidiFlowBox_PlaceInlineBox(flow, box, context);
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class))
        return RZ_LMgr_BidiFlowBox_FormatInlineContainer(flow, reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box), context);
    // Not placed from here: when PlaceInlineBox splits a box, its own loop goes on to place the
    // rest on the following lines.
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_SplitTextBox_Class)) return RZ_STAT_SUCCESS;
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_LeafBox_Class) || RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveBox_Class))
        return RZ_LMgr_BidiFlowBox_PlaceInlineBox(flow, box, context);
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_BreakBox_Class)) return RZ_LMgr_BidiFlowBox_FormatBreak(flow, box, context);
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_EmptyBox_Class)) return RZ_LMgr_BidiFlowBox_PlaceInlineBox(flow, box, context);
    return RZ_STAT_SUCCESS;
}

// An exact comparison, so it holds just until something moves the cursor, even a margin.
RZ_Bool RZ_LMgr_BidiFlowBox_AtLineStart(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    const RZ_Int16 indent = Indent(flow, context);
    return context->rtl ? context->x == context->lineEnd - indent : context->x == context->lineStart + indent;
}

// A cursor beyond the end of the line gives 0, not a negative space: with a line ending at 100 and
// the cursor at 120 the box is offered no room, and Split or a new line settles the matter.
RZ_Int16 RZ_LMgr_BidiFlowBox_GetSpace(RZ_LMgr_FlowBox_t*, RZ_LMgr_FormatContext_t* context) {
    const RZ_Int32 space = context->rtl ? context->x - context->lineStart : context->lineEnd - context->x;
    return Clamp16(space < 0 ? 0 : space);
}

void RZ_LMgr_BidiFlowBox_PlaceAtCursor(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box, RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_BidiFlowBox_SetBoxPosition(flow, box, context->x, context->y);
}

void RZ_LMgr_BidiFlowBox_SetBoxPosition(RZ_LMgr_FlowBox_t*, RZ_LMgr_Box_t* box, RZ_Int16 x, RZ_Int16 y) {
    box->frame.x = x;
    box->frame.y = y;
}

// Puts one box on the current line, splitting it or moving it to new lines as needed. Each round
// of the loop sizes the box and asks Split whether it fits. It then either places the box whole
// and returns, places the first part and goes on with the rest, or starts a new line and tries
// again. The steps are counted on the root box.
RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceInlineBox(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                               RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_RootBox_CountLayoutStep(context->rootBox);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    const RZ_Uint16 whiteSpace = WhiteSpaceOf(BoxOf(flow), &status);
    if (status != RZ_STAT_SUCCESS) return status;
    const bool textWrap = RZ_Settings_GetTextWrap();
    // White space is read from the flow, not the box. Normal text wraps; with the text-wrap
    // setting on, so does preformatted text, and no-wrap text too unless the nearest flow is a
    // marquee, whose text has to stay on one line.
    bool wrap = whiteSpace == RZ_CSS_KW_NORMAL;
    if (!wrap && textWrap && whiteSpace == RZ_CSS_KW_NOWRAP) {
        RZ_Object_t* nearest = RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_FlowBox_Class, true);
        wrap = !RZ_Object_IsInstanceOf(nearest, &RZ_LMgr_MarqueeBox_Class);
    }
    if (!wrap && textWrap && whiteSpace == RZ_CSS_KW_PRE) wrap = true;
    // Asked before the cursor passes the box's margin, because AtLineStart compares positions
    // exactly and a left margin would already make it false.
    bool atStart = RZ_LMgr_BidiFlowBox_AtLineStart(flow, context);
    RZ_LMgr_Edges_t margins{};
    RZ_LMgr_Box_GetMargins(box, &margins, nullptr);
    // Moves the cursor past the box's margin and the edges of the inline containers that open just
    // before it. A refused box needs this again, because NewLine puts the cursor back to the bare
    // line start.
    const auto passStart = [&] {
        context->x = Clamp16(context->rtl ? context->x - margins.right - context->pendingInlineStart
                                          : context->x + margins.left + context->pendingInlineStart);
    };
    passStart();
    RZ_Bool startsWithSpace = false, endsWithSpace = false, endsWithLineFeed = false;
    const auto readFlags = [&](RZ_LMgr_Box_t* b) -> RZ_Status_t {
        if (!IsText(b)) {
            startsWithSpace = endsWithSpace = endsWithLineFeed = false;
            return RZ_STAT_SUCCESS;
        }
        return RZ_Status_Fold(
            RZ_LMgr_AbstractTextBox_GetSpaceFlags(AsText(b), &startsWithSpace, &endsWithSpace, &endsWithLineFeed));
    };
    if ((status = readFlags(box)) != RZ_STAT_SUCCESS) return status;
    // A leading space is dropped at a line start, and after a box that ended in a space, so that
    // two spaces in neighbouring boxes show as one. Preformatted text keeps its spaces here.
    if (IsText(box) && whiteSpace != RZ_CSS_KW_PRE && (atStart || context->prevEndsInSpace))
        SetDropBit(box, RZ_LMGR_TEXT_DROP_LEADING);
    // A box that a fresh line cannot take either goes on it all the same.
    bool refusedAtStart = false;
    // A box that did not fit is tried again on the next line as it is: only
    // a text box changes (it drops a leading space), so only a text box is
    // sized again. An inline flow formats all it holds when it is sized,
    // and sizing it again at every level of a nest of them doubled the work
    // per level.
    bool sized = false;
    for (;;) {
        // Stops a layout whose cursor has run too far. The out-of-memory status is used because
        // this function hands it on at every step instead of treating it as a box that does not
        // fit.
        if (context->x > kCursorLimit || context->x < -kCursorLimit) return RZ_STAT_OUT_OF_MEMORY;
        const RZ_Int16 space = RZ_LMgr_BidiFlowBox_GetSpace(flow, context);
        if (!sized || IsText(box)) {
            status = RZ_LMgr_Box_Resize(box);
            if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
            sized = true;
        }
        RZ_Uint8 flags = 0;
        if (atStart) flags |= RZ_LMGR_SPLIT_AT_LINE_START;
        // With no space at the end of the previous box or at the start of this one, the two form
        // one word, and Split is told not to break between them.
        if (!context->prevEndsInSpace && !startsWithSpace) flags |= RZ_LMGR_SPLIT_NO_BREAK_BEFORE;
        if (!wrap) flags |= RZ_LMGR_SPLIT_NO_WRAP;
        RZ_LMgr_Box_t* splitBox = nullptr;
        status = RZ_LMgr_Box_Split(box, space, &splitBox, flags);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        // Keeps the loop finite. A box 200 wide on an empty line of 100 is refused once, tried
        // again after NewLine, and if refused again is placed whole and runs over the end. NewLine
        // leaves no blank line on the way, since flushing an empty line moves nothing.
        if (status != RZ_STAT_SUCCESS && refusedAtStart) {
            splitBox = nullptr;
            status = RZ_STAT_SUCCESS;
        }
        if (status == RZ_STAT_SUCCESS) {
            if (splitBox) {
                // The rest becomes the next sibling of the first part, so the tree keeps the order
                // of the text. Until the insertion succeeds nothing else holds the rest, so a
                // failure has to delete it here.
                status = RZ_LMgr_ContainerBox_InsertChildAfter(box->parent, splitBox, box);
                if (status != RZ_STAT_SUCCESS) {
                    RZ_Object_Delete(splitBox);
                    return RZ_Status_Fold(status);
                }
                // The first part now ends its line, so its trailing space goes, and the box is
                // sized again because it holds less than when it was measured.
                SetDropBit(box, RZ_LMGR_TEXT_DROP_TRAILING);
                status = RZ_LMgr_Box_Resize(box);
                if (status == RZ_STAT_OUT_OF_MEMORY) return status;
                RZ_LMgr_RootBox_CountLayoutStep(context->rootBox);
            }
            // The frame is placed by its left edge. Right to left the cursor stands at the box's
            // right end and moves first: from 100, a box 30 wide goes to 70 and the next one ends
            // there. Left to right the cursor moves after the box is placed.
            if (context->rtl) context->x = Clamp16(context->x - box->frame.width);
            RZ_LMgr_BidiFlowBox_PlaceAtCursor(flow, box, context);
            status = RZ_LMgr_LineBox_AddBox(context->lineBox, box, context->rtl != 0);
            if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
            if (!context->rtl) context->x = Clamp16(context->x + box->frame.width);
            // The opening edges of the surrounding inline containers count once, before the first
            // box that is really placed.
            context->pendingInlineStart = 0;
            context->prevEndsInSpace = endsWithSpace ? 1 : 0;
            margins.left = 0;
            if (!splitBox) {
                context->x = Clamp16(context->rtl ? context->x - margins.left : context->x + margins.right);
                if (endsWithLineFeed) {
                    status = RZ_LMgr_FlowBox_NewLine(flow, context, 0);
                    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
                }
                return RZ_STAT_SUCCESS;
            }
            // The line is closed behind the first part, and the loop goes on with the rest as a
            // new box: it is sized afresh, its space flags are read again, and it starts at the
            // line start without a leading space.
            status = RZ_LMgr_FlowBox_NewLine(flow, context, 0);
            if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
            atStart = true;
            refusedAtStart = false;
            box = splitBox;
            sized = false;
            if ((status = readFlags(box)) != RZ_STAT_SUCCESS) return status;
            SetDropBit(box, RZ_LMGR_TEXT_DROP_LEADING);
            continue;
        }
        // The box does not fit: it goes to a new line.
        refusedAtStart = atStart && RZ_LMgr_LineBox_GetBoxCount(context->lineBox) == 0;
        status = RZ_LMgr_FlowBox_NewLine(flow, context, 0);
        if (status != RZ_STAT_SUCCESS) return status;
        atStart = true;
        // The margin and the pending container edges were not used up by the refused try, so they
        // are added again from the new line start.
        passStart();
        context->prevEndsInSpace = 0;
        SetDropBit(box, RZ_LMGR_TEXT_DROP_LEADING);
    }
}

RZ_Status_t RZ_LMgr_BidiFlowBox_FormatInlineContainer(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_ContainerBox_t* container,
                                                      RZ_LMgr_FormatContext_t* context) {
    // An inline container with no children would put nothing on the line. It gets an empty box,
    // which takes part in line layout and gives the container a place. Once AddChild has succeeded
    // the container holds it, so a later failure no longer deletes it.
    if (RZ_LMgr_ContainerBox_GetChildCount(container) == 0) {
        RZ_LMgr_EmptyBox_t* empty = RZ_LMgr_EmptyBox_New(1);
        if (!empty) return RZ_STAT_OUT_OF_MEMORY;
        RZ_Status_t status = RZ_LMgr_ContainerBox_AddChild(container, &empty->super);
        if (status != RZ_STAT_SUCCESS) {
            RZ_Object_Delete(empty);
            return status;
        }
        status = RZ_LMgr_Box_SetProperty(&empty->super, RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_Value_Token(RZ_CSS_KW_TOP));
        if (status != RZ_STAT_SUCCESS) return status;
    }
    RZ_LMgr_Box_t* self = &container->super;
    RZ_LMgr_Edges_t margins{}, padding{}, border{};
    RZ_LMgr_Box_GetMargins(self, &margins, nullptr);
    RZ_LMgr_Box_GetPadding(self, &padding);
    RZ_LMgr_Box_GetBorderWidth(self, &border);
    // The opening edges are put off until a box is placed, and nested containers add up: an outer
    // one of 5 and an inner one of 3 move the first box inside by 8. If that box is refused, the
    // whole amount goes with it to the next line.
    context->pendingInlineStart = Clamp16(context->pendingInlineStart + margins.left + padding.left + border.left);
    const RZ_Status_t status = RZ_LMgr_FormatBox_FormatContainer(&flow->super, container, context);
    if (status != RZ_STAT_SUCCESS) return status;
    // A pending amount still there means that no box inside took it; it is then dropped and the
    // closing edges are left out as well. Otherwise the cursor passes the container's closing
    // margin, padding and border.
    if (context->pendingInlineStart != 0)
        context->pendingInlineStart = 0;
    else
        context->x = Clamp16(context->x + margins.right + padding.right + border.right);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_BidiFlowBox_FormatBreak(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* breakBox,
                                            RZ_LMgr_FormatContext_t* context) {
    RZ_Status_t status = RZ_LMgr_Box_Resize(breakBox);
    if (status != RZ_STAT_SUCCESS) return status;
    // The break box is put on the line even when the line is empty: FlushLine does nothing for a
    // line without boxes, and two breaks in a row would then leave no blank line between them.
    status = RZ_LMgr_LineBox_AddBox(context->lineBox, breakBox, context->rtl != 0);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_BidiFlowBox_PlaceAtCursor(flow, breakBox, context);
    status = RZ_LMgr_FlowBox_NewLine(flow, context, 0);
    if (status != RZ_STAT_SUCCESS) return status;
    // Clearing comes after the new line, so the distance to the floats is measured from below the
    // line that the break closed.
    return RZ_LMgr_BidiFlowBox_ClearFloats(flow, context, Keyword(breakBox, RZ_CSS_PROP_CLEAR, RZ_CSS_KW_NONE));
}

// Closes the current line, moves down by a further `delta` and opens a line at the new height.
// Position and flow height grow together. With an empty line and a delta of 0 nothing moves, so
// callers can use it just to make sure that no line is open.
RZ_Status_t RZ_LMgr_BidiFlowBox_NewLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 delta) {
    RZ_ADT_ResizableVector_t* pending = context->pendingFloats;
    RZ_Status_t status = RZ_LMgr_BidiFlowBox_FlushLine(flow, context);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Box_t* self = BoxOf(flow);
    context->y = Clamp16(context->y + delta);
    self->frame.height = Clamp16(self->frame.height + delta);
    context->prevEndsInSpace = 0;
    // The ends depend on the height, as floats narrow some lines and not others, so they are read
    // after `y` has moved, and the cursor is set from them last.
    context->lineStart = RZ_LMgr_FlowBox_GetLineStart(flow, context, context->y);
    context->lineEnd = RZ_LMgr_FlowBox_GetLineEnd(flow, context, context->y);
    CursorToLineStart(flow, context);
    if (!pending) return RZ_STAT_SUCCESS;
    // Each pending float is out of the list while it is tried, so that the
    // layout of its own content cannot try it again.
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(pending);) {
        RZ_LMgr_Box_t* box = VectorBox(pending, i);
        RZ_ADT_DynamicVector_RemoveAt(pending, i);
        // A float that still finds no room goes back to its old place, and the index moves past
        // it. After any other result it stays out of the list, and the index stays too, because
        // the next float has moved into its slot. The Contains test keeps out a second entry that
        // the layout inside PlaceFloat may have made.
        if (RZ_LMgr_BidiFlowBox_PlaceFloat(flow, box, context) == RZ_STAT_LMGR_FLOAT_NOT_PLACED) {
            const RZ_Uint16 at = i < RZ_ADT_Vector_GetSize(pending) ? i : RZ_ADT_VECTOR_LAST;
            if (!Contains(pending, box) && !RZ_ADT_DynamicVector_InsertAt(pending, &box, at)) break;
            ++i;
        }
    }
    return RZ_STAT_SUCCESS;
}

// Finishes the line being built: drops its last space, aligns it both ways, splits inline
// containers that go on to the next line, empties the line box and moves `y` below it. A line
// without boxes returns at once, so repeated calls add no height.
RZ_Status_t RZ_LMgr_BidiFlowBox_FlushLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_LineBox_t* line = context->lineBox;
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(line);
    if (n == 0) return RZ_STAT_SUCCESS;
    // The box placed last: the end of the list left to right, its front
    // right to left (the list is in visual order). A line closed by a break
    // box ends with the box before it.
    RZ_Uint16 at = context->rtl ? 0 : static_cast<RZ_Uint16>(n - 1);
    RZ_LMgr_Box_t* last = RZ_LMgr_LineBox_GetBox(line, at);
    if (n > 1 && RZ_LMgr_Box_IsExactly(last, &RZ_LMgr_BreakBox_Class))
        last = RZ_LMgr_LineBox_GetBox(line, context->rtl ? static_cast<RZ_Uint16>(1) : static_cast<RZ_Uint16>(n - 2));
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The space at the end of a line takes no width. The bit is tested first because a box that
    // was split already has it and has been sized without the space. This has to come before the
    // horizontal alignment, which works from the widths.
    if (IsText(last) && !(AsText(last)->length & RZ_LMGR_TEXT_DROP_TRAILING)) {
        AsText(last)->length |= RZ_LMGR_TEXT_DROP_TRAILING;
        const RZ_Int16 width = last->frame.width;
        status = RZ_LMgr_Box_Resize(last);
        if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
        // Right to left the dropped space was on the box's left: its right
        // end stays where it was placed.
        if (context->rtl && width != last->frame.width)
            RZ_LMgr_Box_Shift(last, static_cast<RZ_Int16>(width - last->frame.width), 0);
    }
    RZ_LMgr_Box_t* self = BoxOf(flow);
    status = RZ_LMgr_LineBox_AlignHorizontally(line, Keyword(self, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_LEFT),
                                               Clamp16(context->lineEnd - context->lineStart), context->rtl != 0);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Int16 baseline = 0, height = 0;
    status = RZ_LMgr_LineBox_AlignVertically(line, context->y, &baseline, &height);
    if (status != RZ_STAT_SUCCESS) return status;
    // The split looks at the boxes on the line to find where it ends, so it must run before the
    // line is cleared.
    status = RZ_LMgr_BidiFlowBox_SplitInlineContainers(flow, context);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_LineBox_Clear(line);
    context->y = Clamp16(context->y + height + 1);
    self->frame.height = Clamp16(self->frame.height + height + 1);
    // `count` is still 0 for the first line, whose baseline is kept as a property of the flow. The
    // count goes up afterwards, so later lines leave that value alone.
    if (context->count == 0) {
        status = RZ_LMgr_Box_SetProperty(self, RZ_CSS_PROP_FIRST_BASELINE, RZ_CSS_Value_Px(baseline));
        if (status != RZ_STAT_SUCCESS) return status;
    }
    ++context->count;
    return RZ_STAT_SUCCESS;
}

// An inline container whose children run over several lines is cut, so that each line has a
// container box of its own. The first loop climbs from the box placed last to the flow and cuts
// each inline ancestor that has more children; the second sizes the containers on the line.
RZ_Status_t RZ_LMgr_BidiFlowBox_SplitInlineContainers(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_LineBox_t* line = context->lineBox;
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(line);
    if (n == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* self = BoxOf(flow);
    RZ_LMgr_Box_t* child = RZ_LMgr_LineBox_GetBox(line, context->rtl ? 0 : static_cast<RZ_Uint16>(n - 1));
    for (RZ_LMgr_Box_t* parent = ParentOf(child); parent && parent != self; parent = ParentOf(child)) {
        auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(parent);
        const RZ_Uint16 index = RZ_LMgr_ContainerBox_GetChildIndex(container, child);
        if (Keyword(parent, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_INLINE &&
            index + 1 < RZ_LMgr_ContainerBox_GetChildCount(container) && parent->parent) {
            // The new piece takes the children up to the line's end and goes in front of the old
            // container, which keeps the rest. With children a, b, c, d and a line ending at b,
            // the piece holds a and b, and c and d stay. The climb goes on from the piece, as it
            // now ends the line.
            RZ_LMgr_ContainerBox_t* piece = RZ_LMgr_ContainerBox_SplitAtIndex(container, static_cast<RZ_Uint16>(index + 1));
            if (!piece) return RZ_STAT_OUT_OF_MEMORY;
            const RZ_Status_t status = RZ_LMgr_ContainerBox_InsertChildBefore(parent->parent, &piece->super, parent);
            if (status != RZ_STAT_SUCCESS) {
                // The pieces go back together.
                while (RZ_LMgr_ContainerBox_GetChildCount(piece) > 0)
                    if (RZ_LMgr_ContainerBox_InsertChildAt(
                            container, RZ_LMgr_ContainerBox_GetChild(piece, RZ_LMgr_ContainerBox_GetChildCount(piece) - 1),
                            0) != RZ_STAT_SUCCESS)
                        break;
                RZ_Object_Delete(piece);
                return status;
            }
            child = &piece->super;
        } else {
            child = parent;
        }
    }
    // A container is sized when the climb enters it through its first child, inner ones before
    // outer ones. With A holding B, and B holding x and y, y sizes just A, while x sizes B and
    // then A, so A ends up with B's final size.
    for (RZ_Int32 i = n - 1; i >= 0; --i) {
        RZ_LMgr_Box_t* c = RZ_LMgr_LineBox_GetBox(line, static_cast<RZ_Uint16>(i));
        for (RZ_LMgr_Box_t* a = ParentOf(c); a && a != self; c = a, a = ParentOf(a)) {
            if (!RZ_LMgr_Box_IsExactly(a, &RZ_LMgr_ContainerBox_Class) &&
                !RZ_LMgr_Box_IsExactly(a, &RZ_LMgr_ActiveContainerBox_Class))
                continue;
            if (RZ_LMgr_ContainerBox_GetChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(a), 0) != c) continue;
            const RZ_Status_t status = RZ_LMgr_Box_Resize(a);
            if (status != RZ_STAT_SUCCESS) return status;
        }
    }
    return RZ_STAT_SUCCESS;
}

// ---- Floats ----

RZ_Status_t RZ_LMgr_BidiFlowBox_FormatFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                            RZ_LMgr_FormatContext_t* context) {
    // Failure means that the box cannot float here at all, either by its class or because there is
    // no list for waiting floats. A float that merely finds no room is put on that list once, and
    // NewLine tries it again on later lines.
    if (!context->pendingFloats) return RZ_STAT_FAILURE;
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_FormatBox_Class) && !RZ_Object_IsInstanceOf(box, &RZ_LMgr_LeafBox_Class) &&
        !RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableBox_Class) && !RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_EmptyBox_Class))
        return RZ_STAT_FAILURE;
    if (RZ_LMgr_BidiFlowBox_PlaceFloat(flow, box, context) != RZ_STAT_LMGR_FLOAT_NOT_PLACED) return RZ_STAT_SUCCESS;
    return AppendOnce(context->pendingFloats, box);
}

RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                           RZ_LMgr_FormatContext_t* context) {
    if (!context->placedFloats) return RZ_STAT_LMGR_FLOAT_NOT_PLACED;
    // A float can be met again, from the waiting list or through nested layout. One already placed
    // is reported as a success and keeps its position.
    if (Contains(context->placedFloats, box)) return RZ_STAT_SUCCESS;
    const RZ_Uint16 clear = Keyword(box, RZ_CSS_PROP_CLEAR, RZ_CSS_KW_NONE);
    // A side is free when no float has moved the line's end away from the flow's edge. `clear:
    // left` needs the left side free, `both` needs both; otherwise the float waits for a lower
    // line.
    const bool leftFree = context->lineStart == context->leftEdge;
    const bool rightFree = context->lineEnd == context->rightEdge;
    const bool may = clear == RZ_CSS_KW_NONE || (clear == RZ_CSS_KW_LEFT && leftFree) ||
                     (clear == RZ_CSS_KW_RIGHT && rightFree) || (clear == RZ_CSS_KW_BOTH && leftFree && rightFree);
    if (!may) return RZ_STAT_LMGR_FLOAT_NOT_PLACED;
    RZ_Status_t status;
    if (RZ_LMgr_Box_HasFixedContentSize(box)) {
        if ((status = RZ_LMgr_Box_Resize(box)) != RZ_STAT_SUCCESS) return status;
        if ((status = RZ_LMgr_BidiFlowBox_PositionFloat(flow, box, context)) != RZ_STAT_SUCCESS) return status;
    } else {
        RZ_LMgr_PropertyValue_t width = RZ_CSS_Value_Token(RZ_CSS_KW_AUTO);
        RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_WIDTH, &width);
        // An automatic width is replaced by 25 percent and stays on the box, since there must be a
        // definite width before the float can be positioned. Both the constrained and the
        // not-constrained result of the next call are accepted.
        if (width.type == RZ_CSS_ValueType_Token && width.value.bits == RZ_CSS_KW_AUTO) {
            status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WIDTH,
                                             RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 25.0f));
            if (status != RZ_STAT_SUCCESS) return status;
        }
        status = RZ_LMgr_Box_Constrain(box, 0);
        if (status != RZ_STAT_SUCCESS && status != RZ_STAT_LMGR_CONSTRAINED && status != RZ_STAT_LMGR_NOT_CONSTRAINED)
            return status;
        if ((status = RZ_LMgr_BidiFlowBox_PositionFloat(flow, box, context)) != RZ_STAT_SUCCESS) return status;
        if ((status = RZ_LMgr_Box_Resize(box)) != RZ_STAT_SUCCESS) return status;
    }
    // Listed before the line is laid out again: that can start new lines, which try waiting floats
    // and look in this list to see what is already placed. The reflow is needed because the line
    // has just become narrower under the boxes already on it.
    if ((status = AppendOnce(context->placedFloats, box)) != RZ_STAT_SUCCESS) return status;
    return RZ_LMgr_BidiFlowBox_ReflowLine(flow, context);
}

// Needs the box's width, so the caller sizes or constrains it first. On success the line end on
// the float's side moves in by the float's width and side margins.
RZ_Status_t RZ_LMgr_BidiFlowBox_PositionFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                              RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_Edges_t m{};
    RZ_LMgr_Box_GetMargins(box, &m, nullptr);
    const RZ_Int32 taken = box->frame.width + m.left + m.right;
    // A float that would fill the whole line is refused as well, so some room is left beside it:
    // on a line of 100, 99 is placed and 100 is not.
    if (taken >= context->lineEnd - context->lineStart) return RZ_STAT_LMGR_FLOAT_NOT_PLACED;
    // With a line from 0 to 100, a width of 30 and margins of 5, a left float goes to 5 and the
    // line then starts at 40. A right float goes to 100 - 5 - 30 = 65 and the line ends at 60. Any
    // value other than left is treated as right.
    if (Keyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) == RZ_CSS_KW_LEFT) {
        RZ_LMgr_BidiFlowBox_SetBoxPosition(flow, box, Clamp16(context->lineStart + m.left), Clamp16(context->y + m.top));
        context->lineStart = Clamp16(context->lineStart + taken);
    } else {
        RZ_LMgr_BidiFlowBox_SetBoxPosition(flow, box, Clamp16(context->lineEnd - m.right - box->frame.width),
                                           Clamp16(context->y + m.top));
        context->lineEnd = Clamp16(context->lineEnd - taken);
    }
    return RZ_STAT_SUCCESS;
}

// Places the boxes of the current line again after a float has narrowed it. They go into a new
// line box while the old one is read, since PlaceInlineBox adds to the context's line and may
// flush it on the way. On failure the old line box comes back into the context.
RZ_Status_t RZ_LMgr_BidiFlowBox_ReflowLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    CursorToLineStart(flow, context);
    RZ_LMgr_LineBox_t* old = context->lineBox;
    const RZ_Uint16 n = RZ_LMgr_LineBox_GetBoxCount(old);
    if (n == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_LineBox_t* fresh = RZ_LMgr_LineBox_New();
    if (!fresh) return RZ_STAT_OUT_OF_MEMORY;
    context->lineBox = fresh;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // In the order they were placed: right to left the list runs backwards.
    for (RZ_Uint16 k = 0; k < n && status == RZ_STAT_SUCCESS; ++k) {
        RZ_LMgr_Box_t* box = RZ_LMgr_LineBox_GetBox(old, context->rtl ? static_cast<RZ_Uint16>(n - 1 - k) : k);
        status = RZ_LMgr_BidiFlowBox_PlaceInlineBox(flow, box, context);
    }
    if (status == RZ_STAT_SUCCESS) {
        RZ_Object_Delete(old);
        return RZ_STAT_SUCCESS;
    }
    RZ_Object_Delete(context->lineBox);
    context->lineBox = old;
    return status;
}

// Moves down past the placed floats on the given side. The line should be flushed beforehand, as
// the callers here do: the distance is measured from the current `y`, and NewLine would add the
// height of an open line on top of it.
RZ_Status_t RZ_LMgr_BidiFlowBox_ClearFloats(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Uint16 side) {
    if (!context->placedFloats || side == RZ_CSS_KW_NONE) return RZ_STAT_SUCCESS;
    for (;;) {
        const RZ_Uint16 placed = RZ_ADT_Vector_GetSize(context->placedFloats);
        RZ_Int32 bottom = context->y;
        for (RZ_Uint16 i = 0; i < placed; ++i) {
            RZ_LMgr_Box_t* box = VectorBox(context->placedFloats, i);
            const RZ_Uint16 f = Keyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE);
            if (!(side == RZ_CSS_KW_BOTH || (side == RZ_CSS_KW_LEFT && f == RZ_CSS_KW_LEFT) ||
                  (side == RZ_CSS_KW_RIGHT && f == RZ_CSS_KW_RIGHT)))
                continue;
            // A float at 10 with height 30 and bottom margin 5 ends at 45. From a `y` of 20 the
            // flow moves down by 25.
            const RZ_Int32 end = box->frame.y + box->frame.height + BottomMargin(box);
            if (end > bottom) bottom = end;
        }
        if (context->y < bottom) {
            const RZ_Status_t status = RZ_LMgr_FlowBox_NewLine(flow, context, Clamp16(bottom - context->y));
            if (status != RZ_STAT_SUCCESS) return status;
        }
        // NewLine may have found room for a waiting float, which can reach lower than the others.
        // The search is repeated until a pass places no new float.
        if (RZ_ADT_Vector_GetSize(context->placedFloats) == placed) return RZ_STAT_SUCCESS;
    }
}

// ---- Blocks ----

RZ_Status_t RZ_LMgr_BidiFlowBox_FormatBlock(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                            RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_RootBox_CountLayoutStep(context->rootBox);
    // Other kinds of box are passed over with success and keep the frame they had.
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_LeafBox_Class) || RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveBox_Class) ||
        RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_EmptyBox_Class) || RZ_Object_IsInstanceOf(box, &RZ_LMgr_FormatBox_Class))
        return RZ_LMgr_BidiFlowBox_PlaceBlock(flow, box, context);
    return RZ_STAT_SUCCESS;
}

// Puts a block on a line of its own. The order counts: the open line is closed, floats are
// cleared, the width is fixed, the margins move `y`, and then the box is positioned and sized,
// before the flow moves below it.
RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceBlock(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                           RZ_LMgr_FormatContext_t* context) {
    const RZ_Uint16 clear = Keyword(box, RZ_CSS_PROP_CLEAR, RZ_CSS_KW_NONE);
    // A flow takes the full width between the edges and lets its own lines avoid the floats. Boxes
    // that are not flows cannot do that, nor can a flow with a table directly inside, so these are
    // fitted into the space left between the floats.
    bool betweenFloats = !RZ_Object_IsInstanceOf(box, &RZ_LMgr_FlowBox_Class);
    if (!betweenFloats) {
        auto* c = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(c); ++i)
            if (RZ_LMgr_Box_IsExactly(RZ_LMgr_ContainerBox_GetChild(c, i), &RZ_LMgr_StaticTableBox_Class))
                betweenFloats = true;
    }
    RZ_Status_t status = RZ_LMgr_FlowBox_NewLine(flow, context, 0);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Int32 left = 0, right = 0;
    RZ_LMgr_BidiFlowBox_GetBlockMargins(flow, box, context, &left, &right);
    if ((status = RZ_LMgr_BidiFlowBox_ClearFloats(flow, context, clear)) != RZ_STAT_SUCCESS) return status;
    // Worked out after clearing, because clearing starts a new line and so can widen the space
    // between the floats.
    const RZ_Int32 width = betweenFloats ? context->lineEnd - context->lineStart - left - right
                                         : context->rightEdge - context->leftEdge - left - right;
    status = RZ_LMgr_Box_Constrain(box, Clamp16(width));
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    if ((status = RZ_LMgr_BidiFlowBox_CollapseMargins(flow, box, context)) != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_BidiFlowBox_SetBoxPosition(flow, box, Clamp16((betweenFloats ? context->lineStart : context->leftEdge) + left),
                                       context->y);
    if ((status = RZ_LMgr_Box_Resize(box)) != RZ_STAT_SUCCESS) return status;
    // The box's height moves the flow on. The line is empty here, so nothing is added for a line:
    // a block of 50 at `y` 10 leaves `y` at 60.
    return RZ_LMgr_FlowBox_NewLine(flow, context, box->frame.height);
}

void RZ_LMgr_BidiFlowBox_GetBlockMargins(RZ_LMgr_FlowBox_t*, RZ_LMgr_Box_t* box, RZ_LMgr_FormatContext_t* context,
                                         RZ_Int32* left, RZ_Int32* right) {
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_RuleBox_Class)) {
        *left = *right = 0;
        return;
    }
    RZ_LMgr_Edges_t m{};
    RZ_LMgr_MarginAuto_t a{};
    RZ_LMgr_Box_GetMargins(box, &m, &a);
    RZ_LMgr_Size_t size{};
    RZ_LMgr_Box_GetSizeProperties(box, &size);
    // With a set width the margins take up the rest of the space between the edges. For 300 and a
    // width of 100, two automatic margins get 100 each; a left margin of 20 makes the right one
    // 180, whatever was given for it. With just the left automatic, the left takes the rest.
    // Without a set width the margins stay as they are.
    const RZ_Int32 W = context->rightEdge - context->leftEdge;
    *left = m.left;
    *right = m.right;
    if (size.width <= 0) return;
    if (a.left && a.right) {
        *left = *right = (W - size.width) / 2;
    } else if (!a.left) {
        *right = W - size.width - m.left;
    } else {
        *left = W - size.width - m.right;
    }
}

RZ_Bool RZ_LMgr_BidiFlowBox_HasTopEdge(RZ_LMgr_Box_t* box) { return HasEdge(box, true); }
RZ_Bool RZ_LMgr_BidiFlowBox_HasBottomEdge(RZ_LMgr_Box_t* box) { return HasEdge(box, false); }

// Looks at the very first child only: a float or inline box there gives null, even if a block
// follows. This is also how CollectTopChain and FormatListItem come down to the first block.
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_GetFirstChildIfBlock(RZ_LMgr_Box_t* box) {
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    RZ_LMgr_Box_t* first = RZ_LMgr_ContainerBox_GetChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box), 0);
    if (!first || Floats(first)) return nullptr;
    return IsBlockDisplay(Keyword(first, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE)) ? first : nullptr;
}

// Unlike GetFirstChildIfBlock, this passes over floats at the front. The first child that does not
// float decides: a block is returned, anything else gives null.
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_GetFirstInFlowBlockChild(RZ_LMgr_Box_t* box) {
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    auto* c = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(c); ++i) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(c, i);
        if (Floats(child)) continue;
        return IsBlockDisplay(Keyword(child, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE)) ? child : nullptr;
    }
    return nullptr;
}

RZ_Status_t RZ_LMgr_BidiFlowBox_CollapseMargins(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                                RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_Box_t* self = BoxOf(flow);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // For a first child the margin is applied here just when the flow is the root or has a top
    // edge. Otherwise the two top margins meet, and the flow's parent has already counted this one
    // through CollectTopChain; adding it here would count it twice.
    if (RZ_LMgr_ContainerBox_GetChild(ContainerOf(flow), 0) == box) {
        if (RZ_LMgr_Box_IsExactly(self, &RZ_LMgr_RootBox_Class) || RZ_LMgr_BidiFlowBox_HasTopEdge(self)) {
            Collapse c;
            CollectTopChain(box, &c);
            status = RZ_LMgr_FlowBox_NewLine(flow, context, Clamp16(c.Result()));
        }
    } else {
        Collapse c;
        // The previous block's bottom margin was held back so that it can be joined with this
        // block's top margins. 20 below and 12 above leave a gap of 20, not 32; -5 and 12 leave 7.
        c.Take(context->pendingBottomMargin);
        CollectTopChain(box, &c);
        status = RZ_LMgr_FlowBox_NewLine(flow, context, Clamp16(c.Result()));
        context->pendingBottomMargin = 0;
    }
    if (status != RZ_STAT_SUCCESS) return status;
    Collapse bottom;
    for (RZ_LMgr_Box_t* b = box; b;) {
        bottom.Take(BottomMargin(b));
        if (RZ_LMgr_BidiFlowBox_HasBottomEdge(b) || !RZ_Object_IsInstanceOf(b, &RZ_LMgr_FlowBox_Class)) break;
        b = RZ_LMgr_BidiFlowBox_GetFirstInFlowBlockChild(b);
    }
    // Not added to the position yet: the next block joins it with its own top margin, or Format
    // adds it to the height after the last child.
    context->pendingBottomMargin = Clamp16(bottom.Result());
    return RZ_STAT_SUCCESS;
}

// ---- List items ----

RZ_Image_AbstractImage_t* RZ_LMgr_BidiFlowBox_GetBulletImage(RZ_Uint16 listStyleType) {
    switch (listStyleType) {
        case RZ_CSS_KW_DISC: return RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_DISC);
        case RZ_CSS_KW_CIRCLE: return RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_CIRCLE);
        case RZ_CSS_KW_SQUARE: return RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_SQUARE);
        default: return nullptr;
    }
}

namespace {

char StyleLetter(RZ_Uint16 type) {
    switch (type) {
        case RZ_CSS_KW_LOWER_ROMAN: return 'r';
        case RZ_CSS_KW_UPPER_ROMAN: return 'R';
        case RZ_CSS_KW_LOWER_ALPHA: return 'a';
        case RZ_CSS_KW_UPPER_ALPHA: return 'A';
        default: return 'd';
    }
}

// Turns a number into a text box. The text takes over the string, and the box the text, so a text
// without a box is deleted here. Null means that no marker could be made.
RZ_LMgr_Box_t* NumberMarker(RZ_Uint16 type, RZ_Uint32 value) {
    RZ_Ucs2* string = RZ_LMgr_ListBullets_GetText(StyleLetter(type), value);
    if (!string) return nullptr;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(string, 0, RZ_TEXT_TAKE_OWNERSHIP);
    if (!text) return nullptr;
    RZ_LMgr_TextBox_t* box = RZ_LMgr_TextBox_New(1, text);
    if (!box) {
        RZ_Object_Delete(text);
        return nullptr;
    }
    return &box->super.super.super;
}

// When no box can be made the image is not deleted here; that is left to the caller, which knows
// whether the image is its own.
RZ_LMgr_Box_t* ImageMarker(RZ_Image_AbstractImage_t* image) {
    if (RZ_Image_AbstractImage_CallIsAnimated(image)) {
        RZ_LMgr_AnimatedImageBox_t* box = RZ_LMgr_AnimatedImageBox_New(1, image);
        return box ? &box->super.super.super : nullptr;
    }
    RZ_LMgr_ImageBox_t* box = RZ_LMgr_ImageBox_New(1, image);
    return box ? &box->super.super : nullptr;
}

RZ_Int32 EdgeOf(RZ_LMgr_Box_t* box, RZ_Uint16 token) { return box ? RZ_LMgr_Box_GetEdgeProperty(box, token) : 0; }

}  // namespace

// Tries the item's own image first, then a built-in bullet, then a number. Null stands for a list
// style of none as well as for a failed allocation, and FormatListItem then formats the item
// without a marker.
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_CreateMarker(RZ_LMgr_Box_t* item, RZ_LMgr_FormatContext_t* context,
                                                RZ_Uint16* verticalAlign, RZ_Bool inside) {
    *verticalAlign = RZ_CSS_KW_BASELINE;
    const RZ_Uint16 type = Keyword(item, RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_DISC);
    void* listImage = nullptr;
    RZ_LMgr_Box_GetPropertyValue(item, RZ_CSS_PROP_LIST_STYLE_IMAGE, RZ_CSS_ValueType_Image, &listImage);
    auto* image = static_cast<RZ_Image_AbstractImage_t*>(listImage);
    if (image) {
        RZ_Image_AbstractImage_t* virtualImage = RZ_Image_VirtualImage_New(image);
        if (!virtualImage) return nullptr;
        RZ_Image_Size_t size{};
        // An image that cannot give its size counts as 0 by 0, so a missing size does not rule it
        // out.
        if (RZ_Image_AbstractImage_GetSize(virtualImage, &size) != RZ_STAT_SUCCESS) size = RZ_Image_Size_t{};
        bool fits = true;
        if (!inside) {
            RZ_LMgr_Box_t* parent = ParentOf(item);
            // An outside marker hangs in the space left of the item's text: the parent's position,
            // border and padding plus the item's margin, border and padding. With 40 of parent
            // padding and nothing else, an image 32 wide is used and one 48 wide is not.
            const RZ_Int32 room = (parent ? parent->frame.x : 0) + EdgeOf(parent, RZ_CSS_PROP_BORDER_LEFT_WIDTH) +
                                  EdgeOf(parent, RZ_CSS_PROP_PADDING_LEFT) + EdgeOf(item, RZ_CSS_PROP_MARGIN_LEFT) +
                                  EdgeOf(item, RZ_CSS_PROP_BORDER_LEFT_WIDTH) + EdgeOf(item, RZ_CSS_PROP_PADDING_LEFT);
            fits = room >= size.width;
        }
        if (fits) {
            RZ_LMgr_Box_t* marker = ImageMarker(virtualImage);
            if (!marker) RZ_Object_Delete(virtualImage);
            return marker;
        }
        // Too wide for the room: the image is not used; the built-in bullet,
        // or the number of a numbered type, takes its place.
        RZ_Object_Delete(virtualImage);
    }
    // The bullet belongs to the set of built-in images, so it is not deleted when no box can be
    // made for it. It is centred on the line, while images and numbers stand on the baseline.
    if (RZ_Image_AbstractImage_t* bullet = RZ_LMgr_BidiFlowBox_GetBulletImage(type)) {
        *verticalAlign = RZ_CSS_KW_MIDDLE;
        RZ_LMgr_ImageBox_t* box = RZ_LMgr_ImageBox_New(1, bullet);
        return box ? &box->super.super : nullptr;
    }
    if (type == RZ_CSS_KW_NONE) return nullptr;
    return NumberMarker(type, context->listValue);
}

// Makes the item's marker, puts it in front of the item's first content, and then places the item
// as a block. Items of any class other than the bidirectional flow box are passed over with
// success.
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatListItem(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* item,
                                               RZ_LMgr_FormatContext_t* context) {
    if (!RZ_LMgr_Box_IsExactly(item, &RZ_LMgr_BidiFlowBox_Class)) return RZ_STAT_SUCCESS;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(item);
    if (!RZ_CHECK(dc != nullptr)) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_GDI_Font_t* savedFont = RZ_GDI_DeviceContext_GetFont(dc);
    // The marker is measured in the item's font. From here on there is no early return, so the
    // font saved above is put back after a failure too.
    RZ_GDI_DeviceContext_SetFont(dc, RZ_LMgr_Box_GetFont(item));
    // Goes down through first children that are block containers to the innermost one, so that the
    // marker stands on the same line as the item's first text and not on a line above it.
    RZ_LMgr_Box_t* target = item;
    for (RZ_LMgr_Box_t* next = RZ_LMgr_BidiFlowBox_GetFirstChildIfBlock(target);
         next && RZ_Object_IsInstanceOf(next, &RZ_LMgr_ContainerBox_Class);
         next = RZ_LMgr_BidiFlowBox_GetFirstChildIfBlock(target))
        target = next;
    // The marker of the previous formatting gives way to the new one.
    RZ_LMgr_Box_t* previous = RZ_LMgr_ContainerBox_GetChildCount(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(target)) > 0
                                  ? RZ_LMgr_ContainerBox_GetChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(target), 0)
                                  : nullptr;
    RZ_LMgr_PropertyValue_t flags{};
    if (previous && RZ_LMgr_Box_GetStoredProperty(previous, RZ_CSS_PROP_BOX_FLAGS, &flags) == RZ_STAT_SUCCESS &&
        flags.type == RZ_CSS_ValueType_Integer && (flags.value.integer & kMarkerFlag))
        RZ_Object_Delete(previous);
    const bool inside = Keyword(item, RZ_CSS_PROP_LIST_STYLE_POSITION, RZ_CSS_KW_OUTSIDE) == RZ_CSS_KW_INSIDE;
    RZ_Int32 value = 0;
    // The first item takes the list's own start value, and a value on the item itself comes after
    // and wins. One is taken off because the number text adds one: a start of 5 is stored as 4 and
    // shows as "5.", and the next item shows "6.".
    if (context->listItemCount == 0 &&
        RZ_LMgr_Box_GetPropertyValue(BoxOf(flow), RZ_CSS_PROP_LIST_VALUE, RZ_CSS_ValueType_Integer, &value) ==
            RZ_STAT_SUCCESS)
        context->listValue = static_cast<RZ_Uint32>(value - 1);
    if (RZ_LMgr_Box_GetPropertyValue(item, RZ_CSS_PROP_LIST_VALUE, RZ_CSS_ValueType_Integer, &value) == RZ_STAT_SUCCESS)
        context->listValue = static_cast<RZ_Uint32>(value - 1);
    RZ_Uint16 verticalAlign = RZ_CSS_KW_BASELINE;
    RZ_LMgr_Box_t* marker = RZ_LMgr_BidiFlowBox_CreateMarker(item, context, &verticalAlign, inside);
    // Counted for every item that gets this far, also those with a bullet or no marker, so a
    // numbered item after them goes on from the right place. The count starts again at 0 after
    // 255.
    context->listValue = (context->listValue + 1) % kListValues;
    ++context->listItemCount;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (marker) {
        // From here the target holds the marker. Just a failed insertion deletes it; if a later
        // step fails, it stays in the tree.
        status = RZ_LMgr_ContainerBox_InsertChildAt(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(target), marker, 0);
        if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(marker);
        if (status == RZ_STAT_SUCCESS)
            status = RZ_LMgr_Box_SetProperty(marker, RZ_CSS_PROP_BOX_FLAGS, RZ_CSS_Value_Integer(kMarkerFlag));
        if (status == RZ_STAT_SUCCESS)
            status = RZ_LMgr_Box_SetProperty(marker, RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_Value_Token(verticalAlign));
        RZ_LMgr_Size_t size{};
        if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_Box_GetMinimumContentSize(marker, &size);
        if (status == RZ_STAT_SUCCESS) {
            if (inside) {
                status = RZ_LMgr_Box_SetProperty(marker, RZ_CSS_PROP_MARGIN_RIGHT, RZ_CSS_Value_Px(kMarkerGap));
            } else {
                const RZ_Int32 paddingLeft = RZ_LMgr_Box_GetEdgeProperty(item, RZ_CSS_PROP_PADDING_LEFT);
                const RZ_Int32 styleLeft = RZ_LMgr_Box_GetEdgeProperty(item, RZ_CSS_PROP_BORDER_LEFT_STYLE);
                const RZ_Int32 borderLeft = (styleLeft == RZ_CSS_KW_NONE || styleLeft == RZ_CSS_KW_HIDDEN)
                                                ? 0
                                                : RZ_LMgr_Box_GetEdgeProperty(item, RZ_CSS_PROP_BORDER_LEFT_WIDTH);
                // An outside marker takes no room in the line, as its margins cancel its width.
                // With border 1, padding 10 and gap 2 the hang is 13; a marker 8 wide gets margins
                // of -21 and 13, and -21 + 8 + 13 = 0. It ends 2 units left of the border, and the
                // text starts where it would without a marker.
                const RZ_Int32 hang = borderLeft + paddingLeft + kMarkerGap;
                status = RZ_LMgr_Box_SetProperty(marker, RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_Value_Px(-(hang + size.width)));
                if (status == RZ_STAT_SUCCESS)
                    status = RZ_LMgr_Box_SetProperty(marker, RZ_CSS_PROP_MARGIN_RIGHT, RZ_CSS_Value_Px(hang));
            }
        }
        status = RZ_Status_Fold(status);
    }
    // Comes last, because sizing the item formats its content, and the marker has to be part of it
    // by then.
    if (status == RZ_STAT_SUCCESS) status = RZ_Status_Fold(RZ_LMgr_BidiFlowBox_PlaceBlock(flow, item, context));
    RZ_GDI_DeviceContext_SetFont(dc, savedFont);
    return status;
}

// ---- List marker texts ----

void RZ_LMgr_ListBullets_AppendRoman(RZ_Uint32 n, RZ_Ucs2* string, RZ_Bool upper) {
    static const char* const kHundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
    static const char* const kTens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char* const kUnits[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    n %= 1000;
    RZ_Str_StrcatConst(string, kHundreds[n / 100]);
    RZ_Str_StrcatConst(string, kTens[(n / 10) % 10]);
    RZ_Str_StrcatConst(string, kUnits[n % 10]);
    if (upper) RZ_Str_Strupr(string);
}

// Gives the marker text with its full stop as a new string for the caller to own, or null if the
// copy fails.
RZ_Ucs2* RZ_LMgr_ListBullets_GetText(char style, RZ_Uint32 value) {
    RZ_Ucs2 text[24] = {0};
    // `value` counts from 0 and the numbers shown run from 1 to 99: 98 gives "99." and 99 gives
    // "1." again. Letters repeat sooner: 25 gives "z." and 26 gives "a.".
    const RZ_Uint32 index = value % 99;
    const RZ_Uint32 n = index + 1;
    switch (style) {
        case 'A':
        case 'a':
            text[0] = static_cast<RZ_Ucs2>((style == 'A' ? 'A' : 'a') + index % 26);
            text[1] = 0;
            break;
        case 'R':
        case 'r': RZ_LMgr_ListBullets_AppendRoman(n, text, style == 'R'); break;
        default: RZ_Str_Itoa(static_cast<RZ_Int32>(n), text); break;
    }
    RZ_Str_StrcatConst(text, ".");
    // A limit on the length that these texts stay within: the longest, "lxxxviii." for 88, has 9
    // characters.
    text[10] = 0;
    return RZ_Str_Strdup(text);
}

// ---- Preparing a flow's children ----

namespace {

// A float does not count as a block whatever its display, so PrepareChildren keeps it together
// with the inline content around it.
bool IsBlockLevel(RZ_LMgr_Box_t* box) {
    return IsBlockDisplay(Keyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE)) && !Floats(box);
}

}  // namespace

// Puts the children into one of two forms before formatting: blocks throughout, with inline runs
// wrapped in anonymous blocks, or inline content throughout, for which a base direction is set.
// Wrappers are blocks themselves, so a second call leaves them as they are.
RZ_Status_t RZ_LMgr_BidiFlowBox_PrepareChildren(RZ_LMgr_BidiFlowBox_t* bidi) {
    auto* flow = &bidi->super;
    RZ_LMgr_ContainerBox_t* self = ContainerOf(flow);
    // Pieces split off in an earlier formatting are removed, since the lines may break elsewhere
    // this time. The index stays after a deletion, because the next child moves into the same
    // slot.
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(self);) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(self, i);
        if (RZ_Object_IsInstanceOf(child, &RZ_LMgr_SplitTextBox_Class))
            RZ_Object_Delete(child);
        else
            ++i;
    }
    bool anyBlock = false;
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(self); ++i)
        if (IsBlockLevel(RZ_LMgr_ContainerBox_GetChild(self, i))) anyBlock = true;
    if (anyBlock) {
        bool leading = true;  // only white-space runs before the first run with content go
        bool blockSeen = false;
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(self);) {
            if (IsBlockLevel(RZ_LMgr_ContainerBox_GetChild(self, i))) {
                blockSeen = true;
                ++i;
                continue;
            }
            // A run reaches from `i` up to the next block or the end of the children; `end` is the
            // index just after it.
            RZ_Uint16 end = i;
            while (end < RZ_LMgr_ContainerBox_GetChildCount(self) && !IsBlockLevel(RZ_LMgr_ContainerBox_GetChild(self, end)))
                ++end;
            const bool last = end == RZ_LMgr_ContainerBox_GetChildCount(self);
            if (last && !blockSeen) {
                i = end;
                continue;
            }
            // White space between blocks would otherwise get a wrapper, and with it an empty line.
            // With space, block, space, block, text, both spaces are deleted and the text is
            // wrapped. After that first run with content, later white-space runs are wrapped too.
            bool white = leading;
            for (RZ_Uint16 k = i; k < end && white; ++k) {
                RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(self, k);
                white = RZ_Object_IsInstanceOf(child, &RZ_LMgr_TextBox_Class) &&
                        RZ_LMgr_AbstractTextBox_IsWhiteSpace(AsText(child));
            }
            if (white) {
                // Deletes at `i` each time, as the rest of the run moves up. `i` is not advanced
                // afterwards: it now stands on the block after the run, or at the end.
                for (RZ_Uint16 k = i; k < end; ++k) RZ_Object_Delete(RZ_LMgr_ContainerBox_GetChild(self, i));
                continue;
            }
            leading = false;
            RZ_LMgr_BidiFlowBox_t* wrapper = RZ_LMgr_BidiFlowBox_New(0);
            if (!wrapper) return RZ_STAT_OUT_OF_MEMORY;
            RZ_LMgr_Box_t* w = &wrapper->super.super.super.super;
            RZ_Status_t status = RZ_LMgr_Box_SetProperty(w, RZ_CSS_PROP_ANONYMOUS, RZ_CSS_Value_Integer(1));
            if (status == RZ_STAT_SUCCESS)
                status = RZ_LMgr_Box_SetProperty(w, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
            // The wrapper is put in place before the run moves into it, so it is held by the flow,
            // and a failure while moving the children needs no deletion here.
            if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_ContainerBox_InsertChildAt(self, w, i);
            if (status != RZ_STAT_SUCCESS) {
                RZ_Object_Delete(wrapper);
                return status;
            }
            // The run now starts after the wrapper.
            for (RZ_Uint16 k = i + 1; k < end + 1; ++k) {
                // Each child leaves the flow as it joins the wrapper, so the next one is found at
                // the same index, `i + 1`. For a run of three the loop reads that slot three
                // times.
                status = RZ_LMgr_ContainerBox_AddChild(&wrapper->super.super.super,
                                                       RZ_LMgr_ContainerBox_GetChild(self, static_cast<RZ_Uint16>(i + 1)));
                if (status != RZ_STAT_SUCCESS) return status;
            }
            ++i;
        }
        return RZ_STAT_SUCCESS;
    }
    // No block: the base direction from the text.
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, &self->super) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint8 answer = RZ_LMGR_DIRECTION_NONE;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_LMgr_Box_t* b; answer == RZ_LMGR_DIRECTION_NONE && (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        if (!IsText(b)) continue;
        status = RZ_LMgr_AbstractTextBox_GetDirection(AsText(b), &answer);
        if (status != RZ_STAT_SUCCESS) break;
    }
    // Reached after a failure as well, so the visitor is released before the status is looked at.
    RZ_Object_Terminate(&visitor);
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    if (answer == RZ_LMGR_DIRECTION_NONE) answer = 0;
    return RZ_LMgr_Box_SetProperty(&self->super, RZ_CSS_PROP_DIRECTION,
                                   RZ_CSS_Value_Token(answer != 0 ? RZ_CSS_KW_RTL : RZ_CSS_KW_LTR));
}
