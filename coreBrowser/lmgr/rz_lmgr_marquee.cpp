// The marquee box.
#include "rz_lmgr_marquee.h"

#include "rz_lmgr.h"

namespace {

constexpr RZ_Uint32 kPauseMs = 1000;

RZ_LMgr_MarqueeBox_t* AsMarquee(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_MarqueeBox_Class));
    return reinterpret_cast<RZ_LMgr_MarqueeBox_t*>(box);
}

RZ_LMgr_Box_t* BoxOf(RZ_LMgr_MarqueeBox_t* m) { return &m->super.super.super.super; }
RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// The timer holds a plain pointer to the marquee, so it has to go before the marquee's memory
// does.
void MarqueeDestruct(RZ_Object_t* object) {
    RZ_LMgr_MarqueeBox_StopTimer(reinterpret_cast<RZ_LMgr_MarqueeBox_t*>(object));
}

// A numeric speed is the period itself, so a larger number scrolls more slowly: 250 means 250 ms a
// step. 0.5 is cut to 0 and takes the zero-speed period. The result is at least 1, which Step
// relies on when it divides by it.
RZ_Uint16 PeriodOf(RZ_LMgr_Box_t* parent) {
    RZ_LMgr_PropertyValue_t speed = RZ_CSS_Value_Token(RZ_CSS_KW_NORMAL);
    RZ_LMgr_Box_GetProperty(parent, RZ_CSS_PROP_WAP_MARQUEE_SPEED, &speed);
    RZ_Int32 v = 0;
    switch (speed.type) {
        case RZ_CSS_ValueType_Token:
            if (speed.value.bits == RZ_CSS_KW_SLOW) return RZ_LMGR_MARQUEE_SLOW_MS;
            if (speed.value.bits == RZ_CSS_KW_FAST) return RZ_LMGR_MARQUEE_FAST_MS;
            // normal, and any other keyword.
            return RZ_LMGR_MARQUEE_NORMAL_MS;
        case RZ_CSS_ValueType_Integer: v = speed.value.integer; break;
        case RZ_CSS_ValueType_Number: v = static_cast<RZ_Int32>(speed.value.number); break;
        default: return RZ_LMGR_MARQUEE_NORMAL_MS;
    }
    if (v <= 0) return RZ_LMGR_MARQUEE_ZERO_SPEED_MS;
    return static_cast<RZ_Uint16>(v > 0xFFFF ? 0xFFFF : v);
}

RZ_Status_t Move(RZ_LMgr_MarqueeBox_t* m, RZ_Int32 dx) {
    if (dx == 0) return RZ_STAT_SUCCESS;
    return RZ_LMgr_Box_Shift(BoxOf(m), static_cast<RZ_Int16>(dx), 0);
}

// ---- Formatting: inline content only ----

RZ_Status_t MarqueeFormatInline(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context) {
    // The test is for the exact class because a flow box is a container too, and must not be
    // opened up as inline content; it ends in the failure below.
    if (RZ_LMgr_Box_IsExactly(child, &RZ_LMgr_ContainerBox_Class) ||
        RZ_LMgr_Box_IsExactly(child, &RZ_LMgr_ActiveContainerBox_Class))
        return RZ_LMgr_BidiFlowBox_FormatInlineContainer(flow, reinterpret_cast<RZ_LMgr_ContainerBox_t*>(child), context);
    if (RZ_Object_IsInstanceOf(child, &RZ_LMgr_LeafBox_Class) || RZ_LMgr_Box_IsExactly(child, &RZ_LMgr_EmptyBox_Class))
        return RZ_LMgr_BidiFlowBox_PlaceInlineBox(flow, child, context);
    return RZ_STAT_FAILURE;
}

// Fills both the block and the list item slot of the class table, so either kind of child makes
// formatting fail.
RZ_Status_t MarqueeFormatBlock(RZ_LMgr_FlowBox_t*, RZ_LMgr_Box_t*, RZ_LMgr_FormatContext_t*) { return RZ_STAT_FAILURE; }

// Only queues the float and places nothing. A float that is already queued is not added twice.
RZ_Status_t MarqueeFormatFloat(RZ_LMgr_FlowBox_t*, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context) {
    if (!context->pendingFloats) return RZ_STAT_FAILURE;
    if (RZ_ADT_Vector_GetElementIndex(context->pendingFloats, &child) != RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_SUCCESS;
    return RZ_ADT_DynamicVector_InsertAt(context->pendingFloats, &child, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                            : RZ_STAT_OUT_OF_MEMORY;
}

}  // namespace

// The constructor is the plain container's and knows none of the marquee's fields, so Draw and
// StopTimer depend on a new object starting out zeroed.
const RZ_LMgr_FlowBox_Class_t RZ_LMgr_MarqueeBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_FlowBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_LMgr_MarqueeBox_t),
       RZ_LMgr_ContainerBox_Construct,
       MarqueeDestruct},
      RZ_LMgr_Box_DefaultSplit,
      RZ_LMgr_FormatBox_Resize,
      RZ_LMgr_Box_DefaultGetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_FormatBox_Constrain,
      RZ_LMgr_MarqueeBox_Draw,
      RZ_LMgr_ContainerBox_Render,
      RZ_LMgr_FlowBox_GetBaseline,
      RZ_LMgr_ContainerBox_Shift,
      RZ_LMgr_ContainerBox_Clone},
     RZ_LMgr_FlowBox_FormatChild,
     RZ_LMgr_BidiFlowBox_Format},
    RZ_LMgr_FlowBox_DefaultInitializeContext,
    MarqueeFormatInline,
    MarqueeFormatBlock,
    MarqueeFormatBlock,
    MarqueeFormatFloat,
    RZ_LMgr_BidiFlowBox_NewLine};

RZ_LMgr_MarqueeBox_t* RZ_LMgr_MarqueeBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_MarqueeBox_t*>(RZ_Object_New(&RZ_LMgr_MarqueeBox_Class, capacity));
}

// Setup waits for the first draw because it works from the parent's frame and marquee properties.
// A failure returns before initialized is set, so the next draw tries the setup again. Without a
// parent the box is just drawn.
RZ_Status_t RZ_LMgr_MarqueeBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    RZ_LMgr_MarqueeBox_t* m = AsMarquee(box);
    RZ_LMgr_Box_t* parent = ParentOf(box);
    if (!m->initialized && parent) {
        m->scrollStyle = RZ_LMgr_Box_GetKeyword(parent, RZ_CSS_PROP_WAP_MARQUEE_STYLE, RZ_CSS_KW_SCROLL);
        m->scrollDirection = RZ_LMgr_Box_GetKeyword(parent, RZ_CSS_PROP_WAP_MARQUEE_DIR, RZ_CSS_KW_RTL);
        RZ_LMgr_PropertyValue_t loop = RZ_CSS_Value_Integer(1);
        RZ_LMgr_Box_GetProperty(parent, RZ_CSS_PROP_WAP_MARQUEE_LOOP, &loop);
        // 20 becomes 16, as does a value that is not an integer. 0 leaves the content where it was
        // laid out and starts no timer.
        m->loopsLeft = (loop.type == RZ_CSS_ValueType_Integer && loop.value.integer >= 0 &&
                        loop.value.integer <= RZ_LMGR_MARQUEE_MAX_LOOPS)
                           ? static_cast<RZ_Int16>(loop.value.integer)
                           : RZ_LMGR_MARQUEE_MAX_LOOPS;
        m->period = PeriodOf(parent);
        m->amount = static_cast<RZ_Int16>(RZ_LMgr_Box_GetPx(parent, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, 4));
        // InitPosition works from the width in the frame, so the box is resized first.
        RZ_Status_t status = RZ_LMgr_ContainerBox_Resize(box);
        if (status != RZ_STAT_SUCCESS) return status;
        if (m->loopsLeft > 0) {
            const RZ_Int16 laidOut = box->frame.x;
            if ((status = RZ_LMgr_MarqueeBox_InitPosition(m)) != RZ_STAT_SUCCESS) return status;
            if ((status = RZ_LMgr_MarqueeBox_StartTimer(m)) != RZ_STAT_SUCCESS) {
                // Back where it was laid out: outside its parent it would
                // never be drawn again to try once more.
                Move(m, laidOut - box->frame.x);
                return status;
            }
        }
        m->initialized = 1;
    }
    RZ_LMgr_Box_Draw(box, dc, hasFocus);
    return RZ_STAT_SUCCESS;
}

// Moves the content to the start of a pass in one shift. With a parent from 10 to 110 and content
// 40 wide, a right-to-left scroll or slide starts at x 110 and a left-to-right one at -30, both
// just out of view.
RZ_Status_t RZ_LMgr_MarqueeBox_InitPosition(RZ_LMgr_MarqueeBox_t* marquee) {
    RZ_LMgr_Box_t* box = BoxOf(marquee);
    RZ_LMgr_Box_t* parent = ParentOf(box);
    if (!parent) return RZ_STAT_SUCCESS;
    const RZ_Int32 Px = parent->frame.x, Pw = parent->frame.width, Pr = Px + Pw;
    const RZ_Int32 Mx = box->frame.x, Mw = box->frame.width, Mr = Mx + Mw;
    const bool ltr = marquee->scrollDirection == RZ_CSS_KW_LTR;
    RZ_Int32 dx = 0;
    // Alternate starts inside the parent, at the edge it moves away from. Content wider than the
    // parent is aligned at its other end: 150 wide, going left to right, it starts at -40 with its
    // right edge at 110, and the movement uncovers its left part.
    if (marquee->scrollStyle == RZ_CSS_KW_ALTERNATE) {
        if (ltr)
            dx = Mw <= Pw ? Px - Mx : Pr - Mr;
        else
            dx = Mw <= Pw ? Pr - Mr : Px - Mx;
    } else {
        dx = ltr ? (Px - Mw) - Mx : Pr - Mx;
    }
    return Move(marquee, dx);
}

RZ_Status_t RZ_LMgr_MarqueeBox_StartTimer(RZ_LMgr_MarqueeBox_t* marquee) {
    if (marquee->marqueeTimer) return RZ_STAT_SUCCESS;
    marquee->marqueeTimer = RZ_System_UJXTimer_New(RZ_LMgr_MarqueeBox_TimerCallback, marquee, marquee->period, true);
    return marquee->marqueeTimer ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR;
}

// Step also calls this from within the timer's own expiry, after the last loop. Clearing the
// pointer lets a later call do nothing.
void RZ_LMgr_MarqueeBox_StopTimer(RZ_LMgr_MarqueeBox_t* marquee) {
    if (marquee->marqueeTimer) RZ_Object_Delete(marquee->marqueeTimer);
    marquee->marqueeTimer = nullptr;
}

void RZ_LMgr_MarqueeBox_TimerCallback(void* data) {
    auto* marquee = static_cast<RZ_LMgr_MarqueeBox_t*>(data);
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(BoxOf(marquee));
    // The root's blinkEnabled flag holds marquees still too, and pause ticks are not counted down
    // meanwhile.
    if (!root || !root->blinkEnabled) return;
    if (marquee->pauseTicks > 0) {
        --marquee->pauseTicks;
        return;
    }
    RZ_LMgr_MarqueeBox_Step(marquee);
}

// A pass ends over two calls: one reaches the end and sets atEnd, the next counts the loop and
// goes back to the start. The end position therefore stays up for at least one period.
RZ_Status_t RZ_LMgr_MarqueeBox_Step(RZ_LMgr_MarqueeBox_t* marquee) {
    RZ_LMgr_Box_t* box = BoxOf(marquee);
    RZ_LMgr_Box_t* parent = ParentOf(box);
    if (!parent) return RZ_STAT_SUCCESS;
    if (marquee->atEnd) {
        --marquee->loopsLeft;
        // Turned round before InitPosition, so the new starting edge is the one just reached and
        // the content does not jump. A crossing counts as one loop, so there and back takes two.
        if (marquee->scrollStyle == RZ_CSS_KW_ALTERNATE)
            marquee->scrollDirection = marquee->scrollDirection == RZ_CSS_KW_LTR ? RZ_CSS_KW_RTL : RZ_CSS_KW_LTR;
        RZ_Status_t status = RZ_STAT_SUCCESS;
        if (marquee->loopsLeft <= 0) {
            RZ_LMgr_MarqueeBox_StopTimer(marquee);
        } else {
            status = RZ_LMgr_MarqueeBox_InitPosition(marquee);
            // The parent is redrawn; a marquee right under the root redraws itself.
            RZ_LMgr_Box_t* redraw = RZ_LMgr_Box_IsExactly(parent, &RZ_LMgr_RootBox_Class) ? box : parent;
            if (status == RZ_STAT_SUCCESS && RZ_LMgr_Box_GetRootBox(box)) status = RZ_LMgr_Box_Refresh(redraw);
        }
        marquee->atEnd = 0;
        return status;
    }
    const RZ_Int32 Px = parent->frame.x, Pw = parent->frame.width, Pr = Px + Pw;
    const RZ_Int32 Mx = box->frame.x, Mw = box->frame.width, Mr = Mx + Mw;
    const bool ltr = marquee->scrollDirection == RZ_CSS_KW_LTR;
    const bool bounded = marquee->scrollStyle == RZ_CSS_KW_SLIDE || marquee->scrollStyle == RZ_CSS_KW_ALTERNATE;
    RZ_Int32 dx = ltr ? marquee->amount : -marquee->amount;
    bool ends = false;
    // Content that fits stops when its leading edge reaches the parent's far edge, wider content
    // when its trailing edge has come into view. The last step is shortened to land exactly: wide
    // content at 8, with the parent at 10 and steps of 4, moves by 2.
    if (bounded && ltr) {
        if (Mw > Pw) {
            if (Mx + dx >= Px) ends = true, dx = Px - Mx;
        } else if (Mr + dx >= Pr) {
            ends = true, dx = Pr - Mr;
        }
    } else if (bounded) {
        if (Mw > Pw) {
            if (Mr + dx <= Pr) ends = true, dx = Pr - Mr;
        } else if (Mx + dx <= Px) {
            ends = true, dx = Px - Mx;
        }
    } else if (ltr) {
        if (Mx + dx >= Pr) ends = true, dx = Pr - Mx;
    } else if (Mx + dx < Px - Mw) {
        ends = true, dx = (Px - Mw) - Mx;
    }
    if (ends) marquee->atEnd = 1;
    const RZ_Status_t status = Move(marquee, dx);
    if (status != RZ_STAT_SUCCESS) return status;
    // The recorded clips belong to the old position, so the next render has to walk the tree
    // again.
    if (RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box)) RZ_LMgr_RootBox_ClearRenderedBoxes(root);
    // The pause is counted in timer expiries: 1000 / 150 gives 6 and 1000 / 400 gives 2, while a
    // period above 1000 gives no pause.
    if (marquee->scrollStyle == RZ_CSS_KW_SLIDE && ends) marquee->pauseTicks = static_cast<RZ_Int16>(kPauseMs / marquee->period);
    return RZ_STAT_SUCCESS;
}
