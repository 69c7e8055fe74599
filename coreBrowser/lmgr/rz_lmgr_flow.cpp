// Format boxes, flow boxes and the format context.
#include "rz_lmgr_flow.h"

#include "rz_lmgr_table.h"
#include "rz_lmgr.h"

namespace {

// Least width, applied both to the frame's width in FormatBox_Resize and to the distance between
// the two edges of a context.
constexpr RZ_Int16 kMinimumContent = 8;

RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// The context owns one line box. Without it construction fails as out of memory, which is why the
// destructor accepts a null line box.
RZ_Status_t ContextConstruct(RZ_Object_t* object, va_list*) {
    auto* c = reinterpret_cast<RZ_LMgr_FormatContext_t*>(object);
    c->lineBox = RZ_LMgr_LineBox_New();
    return c->lineBox ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void ContextDestruct(RZ_Object_t* object) {
    auto* c = reinterpret_cast<RZ_LMgr_FormatContext_t*>(object);
    if (c->lineBox) RZ_Object_Delete(c->lineBox);
    c->lineBox = nullptr;
}

// The vertical range a float covers, with its margins.
bool Covers(RZ_LMgr_Box_t* box, RZ_Int16 y, RZ_LMgr_Edges_t* margins) {
    // Fills the caller's margins as well, so both line functions use them without a second lookup.
    // The range is half open: a box at y 100, 20 high, with margins of 5 covers 95 to 124 but not
    // 125, so a line starting just below it is not narrowed.
    RZ_LMgr_Box_GetMargins(box, margins, nullptr);
    const RZ_Int32 top = box->frame.y - margins->top;
    const RZ_Int32 bottom = box->frame.y + box->frame.height + margins->bottom;
    return top <= y && y < bottom;
}

// The vector stores box pointers, and ElementAt gives the address of the slot, hence the extra
// dereference.
RZ_LMgr_Box_t* FloatAt(RZ_ADT_ResizableVector_t* floats, RZ_Uint16 i) {
    return *static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(floats, i));
}

}  // namespace

// ---- Class records ----

const RZ_LMgr_FormatBox_Class_t RZ_LMgr_FormatBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_ContainerBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_FormatBox_t),
      RZ_LMgr_ContainerBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_LMgr_FormatBox_Resize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_FormatBox_Constrain,
     RZ_LMgr_Box_Draw,
     RZ_LMgr_ContainerBox_Render,
     RZ_LMgr_ContainerBox_GetBaseline,
     RZ_LMgr_ContainerBox_Shift,
     RZ_LMgr_ContainerBox_Clone},
    nullptr,
    RZ_LMgr_FormatBox_Format};

// Differs from the format box in how a child is placed, how the context is set up, and in resize
// and baseline. The loop over the children stays the shared RZ_LMgr_FormatBox_Format.
const RZ_LMgr_FlowBox_Class_t RZ_LMgr_FlowBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_LMgr_FlowBox_t),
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
     RZ_LMgr_FormatBox_Format},
    RZ_LMgr_FlowBox_DefaultInitializeContext,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

const RZ_Object_DynamicClass_t RZ_LMgr_FormatContext_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_LMgr_FormatContext_t),
    ContextConstruct,
    ContextDestruct};

RZ_LMgr_FormatContext_t* RZ_LMgr_FormatContext_New() {
    return static_cast<RZ_LMgr_FormatContext_t*>(RZ_Object_New(&RZ_LMgr_FormatContext_Class));
}

// ---- Format box ----

RZ_Status_t RZ_LMgr_FormatBox_Resize(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_FormatBox_Class));
    auto* formatBox = reinterpret_cast<RZ_LMgr_FormatBox_t*>(box);
    // The context lasts for one pass only. It is deleted below whatever the status, so nothing may
    // keep a pointer to it or to its line box.
    RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    // Only flows set up a context; their narrow-flow answer is not looked at.
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_FlowBox_Class))
        RZ_LMgr_FlowBox_InitializeContext(reinterpret_cast<RZ_LMgr_FlowBox_t*>(box), context);
    // Matters mainly for format boxes that are not flows: the default flow set-up has already
    // widened a narrow frame together with the context's edges, which are not recomputed here.
    if (box->frame.width < kMinimumContent) box->frame.width = kMinimumContent;
    const RZ_Status_t status = RZ_LMgr_FormatBox_FormatContainer(formatBox, &formatBox->super, context);
    RZ_Object_Delete(context);
    return status;
}

// Sets the frame's width from the width on offer. An offer of zero or less gives the minimum
// width. A box with a width property also keeps its minimum: with a minimum of 120 and an offer of
// 100 it becomes 120 and reports RZ_STAT_LMGR_CONSTRAINED. A box without one takes the 100 as
// offered, even though it is below the minimum.
RZ_Status_t RZ_LMgr_FormatBox_Constrain(RZ_LMgr_Box_t* box, RZ_Int16 width) {
    RZ_LMgr_Size_t minimum{}, size{};
    const RZ_Status_t status = RZ_LMgr_Box_GetMinimumSize(box, &minimum);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Box_GetSizeProperties(box, &size);
    if (width <= 0) {
        box->frame.width = minimum.width;
        return RZ_STAT_SUCCESS;
    }
    if (size.width > 0) {
        box->frame.width = minimum.width;
        return width < minimum.width ? RZ_STAT_LMGR_CONSTRAINED : RZ_STAT_SUCCESS;
    }
    box->frame.width = width;
    return RZ_STAT_SUCCESS;
}

// Walks a list that changes underfoot, since placing a child may move it to another parent or
// remove it. The position is therefore checked again after each child. Out of memory stops the
// walk at once, while any other failure dissolves the child and the walk goes on.
RZ_Status_t RZ_LMgr_FormatBox_Format(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_ContainerBox_t* container,
                                     RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, 0);
    RZ_Uint16 at = 0;  // where the child was; looked for only when it moved
    while (child) {
        const RZ_Status_t status = RZ_LMgr_FormatBox_FormatChild(formatBox, child, context);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        // Read after the child was placed and before it can be removed below, because both decide
        // where the walk continues.
        const bool inContainer = child->parent == container;
        if (inContainer && RZ_LMgr_ContainerBox_GetChild(container, at) != child)
            at = RZ_LMgr_ContainerBox_GetChildIndex(container, child);
        // A direct child of the root box is never dissolved: its failure is passed over and the
        // walk steps on.
        if (status != RZ_STAT_SUCCESS && child->parent &&
            !RZ_LMgr_Box_IsExactly(child->parent, &RZ_LMgr_RootBox_Class)) {
            // The child cannot be placed: its children take its place at the
            // end of its parent, and it goes. The next child is the one that
            // comes into its place (a text box goes with its continuations,
            // which come after it).
            RZ_LMgr_ContainerBox_t* parent = child->parent;
            // With children A, B, C, where B fails and holds b1 and b2, the list becomes A, C, b1,
            // b2. The index stays 1, so C comes next, and b1 and b2 are formatted in their turn at
            // the end.
            const bool isContainer = RZ_Object_IsInstanceOf(child, &RZ_LMgr_ContainerBox_Class);
            if (isContainer)
                RZ_LMgr_ContainerBox_MoveChildren(parent, reinterpret_cast<RZ_LMgr_ContainerBox_t*>(child));
            // Must come before the delete, since removing does not delete and the parent would
            // otherwise keep a pointer to a freed box.
            const RZ_Status_t removed = RZ_LMgr_ContainerBox_RemoveChild(parent, child);
            if (removed != RZ_STAT_SUCCESS) return removed;
            if (isContainer) RZ_LMgr_ContainerBox_RemoveAllChildren(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(child));
            RZ_Object_Delete(child);
            child = inContainer ? RZ_LMgr_ContainerBox_GetChild(container, at) : RZ_LMgr_ContainerBox_GetChild(container, 0);
            if (!inContainer) at = 0;
            continue;
        }
        if (inContainer) {
            ++at;
            child = RZ_LMgr_ContainerBox_GetChild(container, at);
        } else {
            // Moved elsewhere while it was placed: from the first again.
            at = 0;
            // Children still standing before the old place are formatted a second time, so placing
            // a child has to tolerate a repeat.
            child = RZ_LMgr_ContainerBox_GetChild(container, 0);
        }
    }
    return RZ_STAT_SUCCESS;
}

// ---- Flow box ----

RZ_Status_t RZ_LMgr_FlowBox_Resize(RZ_LMgr_Box_t* box) {
    const RZ_Status_t status = RZ_LMgr_FormatBox_Resize(box);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Size_t size{};
    RZ_LMgr_Box_GetSizeProperties(box, &size);
    // A height of -1 means none is set, and the height found by formatting stays. Otherwise the
    // property gives the content height alone: 50 with borders of 1 and padding of 4 makes a frame
    // of 60. This has to follow formatting, whose set-up resets the frame's height.
    if (size.height != -1) {
        RZ_LMgr_Edges_t border{}, padding{};
        RZ_LMgr_Box_GetBorderWidth(box, &border);
        RZ_LMgr_Box_GetPadding(box, &padding);
        box->frame.height =
            static_cast<RZ_Int16>(size.height + border.top + border.bottom + padding.top + padding.bottom);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_FlowBox_FormatChild(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_Box_t* child,
                                        RZ_LMgr_FormatContext_t* context) {
    auto* flow = reinterpret_cast<RZ_LMgr_FlowBox_t*>(formatBox);
    const RZ_Uint16 display = RZ_LMgr_Box_GetKeyword(child, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE);
    // A float that cannot be placed as one reports RZ_STAT_FAILURE and falls through to its
    // display kind. Any other status, out of memory included, is final.
    if (RZ_LMgr_Box_GetKeyword(child, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE) {
        const RZ_Status_t status = RZ_LMgr_FlowBox_FormatFloat(flow, child, context);
        if (status != RZ_STAT_FAILURE) return status;
    }
    switch (display) {
        case RZ_CSS_KW_INLINE: return RZ_LMgr_FlowBox_FormatInline(flow, child, context);
        case RZ_CSS_KW_BLOCK: return RZ_LMgr_FlowBox_FormatBlock(flow, child, context);
        case RZ_CSS_KW_LIST_ITEM: return RZ_LMgr_FlowBox_FormatListItem(flow, child, context);
        // Other display kinds are not placed, but they count as success so that the format loop
        // keeps the child instead of dissolving it.
        default: return RZ_STAT_SUCCESS;
    }
}

// Needs the box's position and width set, and a root box above it unless it is the root itself.
// The order matters: the line limits read the edges and the placed floats, and x reads the line
// limits, direction and indent.
RZ_Status_t RZ_LMgr_FlowBox_DefaultInitializeContext(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    RZ_LMgr_Box_t* box = &flow->super.super.super;
    RZ_LMgr_Edges_t border{}, padding{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_GDI_Rectangle_t& f = box->frame;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    context->leftEdge = static_cast<RZ_Int16>(f.x + padding.left + border.left);
    context->rightEdge = static_cast<RZ_Int16>(f.x + f.width - padding.right - border.right);
    context->y = static_cast<RZ_Int16>(f.y + padding.top + border.top);
    // For a box at x 0, 20 wide, with padding of 6 and borders of 2, the edges are 8 and 12. The
    // right edge moves to 16, the frame becomes 24 wide, and the caller is told by the status.
    if (context->rightEdge < context->leftEdge + kMinimumContent) {
        context->rightEdge = static_cast<RZ_Int16>(context->leftEdge + kMinimumContent);
        f.width = static_cast<RZ_Int16>(kMinimumContent + padding.left + padding.right + border.left + border.right);
        status = RZ_STAT_LMGR_WIDENED;
    }
    // Drops any earlier height, so a repeated resize starts from the padding and border alone.
    f.height = static_cast<RZ_Int16>(padding.top + padding.bottom + border.top + border.bottom);
    context->rootBox = RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_RootBox_Class) ? reinterpret_cast<RZ_LMgr_RootBox_t*>(box)
                                                                        : RZ_LMgr_Box_GetRootBox(box);
    RZ_ASSERT(context->rootBox != nullptr);
    bool inTable = false;
    // The walk includes the box itself. Inside a static table the placed floats are left null,
    // which makes both line functions return the plain edges, so floats do not narrow lines there.
    // Pending floats are still shared with the root box.
    for (RZ_LMgr_Box_t* b = box; b; b = ParentOf(b))
        if (RZ_LMgr_Box_IsExactly(b, &RZ_LMgr_StaticTableBox_Class)) inTable = true;
    context->placedFloats = inTable ? nullptr : context->rootBox->placedFloats;
    context->pendingFloats = context->rootBox->pendingFloats;
    context->lineStart = RZ_LMgr_FlowBox_GetLineStart(flow, context, context->y);
    context->lineEnd = RZ_LMgr_FlowBox_GetLineEnd(flow, context, context->y);
    context->rtl = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DIRECTION, RZ_CSS_KW_LTR) != RZ_CSS_KW_LTR;
    const RZ_Int16 indent = RZ_LMgr_FlowBox_GetIndent(flow, context);
    // On a line from 10 to 210 with an indent of 15, x starts at 25 from left to right and at 195
    // from right to left.
    context->x = static_cast<RZ_Int16>(context->rtl ? context->lineEnd - indent : context->lineStart + indent);
    return status;
}

// Gives the furthest right outer edge among the left floats covering y, but never less than the
// left edge. With a left edge of 10, a float at x 10, 50 wide, with a right margin of 4 moves the
// start to 64.
RZ_Int16 RZ_LMgr_FlowBox_GetLineStart(RZ_LMgr_FlowBox_t*, RZ_LMgr_FormatContext_t* context, RZ_Int16 y) {
    RZ_Int32 limit = context->leftEdge;
    if (!context->placedFloats) return static_cast<RZ_Int16>(limit);
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(context->placedFloats);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* box = FloatAt(context->placedFloats, i);
        if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_LEFT) continue;
        RZ_LMgr_Edges_t margins{};
        if (!Covers(box, y, &margins)) continue;
        const RZ_Int32 right = box->frame.x + box->frame.width + margins.right;
        if (right > limit) limit = right;
    }
    return static_cast<RZ_Int16>(limit);
}

RZ_Int16 RZ_LMgr_FlowBox_GetLineEnd(RZ_LMgr_FlowBox_t*, RZ_LMgr_FormatContext_t* context, RZ_Int16 y) {
    RZ_Int32 limit = context->rightEdge;
    if (!context->placedFloats) return static_cast<RZ_Int16>(limit);
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(context->placedFloats);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* box = FloatAt(context->placedFloats, i);
        if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_RIGHT) continue;
        RZ_LMgr_Edges_t margins{};
        if (!Covers(box, y, &margins)) continue;
        // The end stays one unit clear of the float's margin: a float at x 200 with a left margin
        // of 4 gives 195. The nearest right float wins, and one beyond the right edge changes
        // nothing.
        const RZ_Int32 left = box->frame.x - margins.left - 1;
        if (left < limit) limit = left;
    }
    return static_cast<RZ_Int16>(limit);
}

// The indent applies only while the context's count is zero and the text is aligned left, which is
// also assumed when no alignment is set.
RZ_Int16 RZ_LMgr_FlowBox_GetIndent(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    if (context->count != 0) return 0;
    RZ_LMgr_Box_t* box = &flow->super.super.super;
    if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_LEFT) != RZ_CSS_KW_LEFT) return 0;
    return static_cast<RZ_Int16>(RZ_LMgr_Box_GetPx(box, RZ_CSS_PROP_TEXT_INDENT, 0));
}

// Goes down through first children until a flow has a stored first baseline in pixels, then
// measures it from the top of the outer box. With the outer box at y 100 and a first child at 110
// storing 12, the result is 22. It is 0 when the chain reaches a box that is not a flow, or an
// empty flow.
RZ_Int16 RZ_LMgr_FlowBox_GetBaseline(RZ_LMgr_Box_t* box) {
    const RZ_Int16 top = box->frame.y;
    for (RZ_LMgr_Box_t* b = box; b;) {
        if (!RZ_Object_IsInstanceOf(b, &RZ_LMgr_FlowBox_Class)) return 0;
        RZ_LMgr_PropertyValue_t first{};
        if (RZ_LMgr_Box_GetStoredProperty(b, RZ_CSS_PROP_FIRST_BASELINE, &first) == RZ_STAT_SUCCESS &&
            first.type == RZ_CSS_ValueType_Px)
            return static_cast<RZ_Int16>(b->frame.y + first.value.integer - top);
        b = RZ_LMgr_ContainerBox_GetChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(b), 0);
    }
    return 0;
}
