// The root box: its listener and action table, the preparation of a tree,
// the render with its record, the page extent and blinking.
#include "rz_lmgr_root.h"

#include "rz_lmgr_table.h"
#include "mtc.h"
#include "rz_lmgr.h"
#include "rzx_logger_ujx.h"

namespace {

constexpr RZ_Uint16 kFloatIncrement = 2;
constexpr RZ_Uint16 kRenderIncrement = 2;

RZ_LMgr_RootBox_t* AsRoot(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_RootBox_Class));
    return reinterpret_cast<RZ_LMgr_RootBox_t*>(box);
}

RZ_LMgr_Box_t* BoxOf(RZ_LMgr_RootBox_t* root) { return &root->super.super.super.super.super; }

// Null when no listener is attached. A listener may also leave single entries of its class null,
// so callers test both before they call.
const RZ_LMgr_IBoxTreeListener_Class_t* Listener(RZ_LMgr_RootBox_t* root) {
    if (!root->boxTreeListener) return nullptr;
    RZ_ASSERT(RZ_Object_IsInstanceOf(root->boxTreeListener, &RZ_LMgr_IBoxTreeListener_Class));
    return RZ_ClassOf<RZ_LMgr_IBoxTreeListener_Class_t>(root->boxTreeListener);
}

// The action table is a field inside the root box, and this gets back from the field to the box
// around it. The offset in kRootActionTable has to match that field for this to work.
RZ_LMgr_RootBox_t* RootOfActionTable(RZ_Object_t* table) {
    return reinterpret_cast<RZ_LMgr_RootBox_t*>(RZ_Object_GetPrimary(table));
}

RZ_Status_t TableAddAction(RZ_Object_t* table, RZ_LMgr_Action_t* action) {
    RZ_LMgr_RootBox_t* root = RootOfActionTable(table);
    const RZ_LMgr_IBoxTreeListener_Class_t* l = root ? Listener(root) : nullptr;
    // With no listener, or one that does not take actions, adding an action counts as done.
    return l && l->addAction ? l->addAction(root->boxTreeListener, action) : RZ_STAT_SUCCESS;
}

RZ_Status_t TableRemoveAction(RZ_Object_t* table, RZ_LMgr_Action_t* action) {
    RZ_LMgr_RootBox_t* root = RootOfActionTable(table);
    const RZ_LMgr_IBoxTreeListener_Class_t* l = root ? Listener(root) : nullptr;
    return l && l->removeAction ? l->removeAction(root->boxTreeListener, action) : RZ_STAT_SUCCESS;
}

const RZ_LMgr_IActionTable_Class_t kRootActionTable = {
    {{RZ_Class(&RZ_LMgr_IActionTable_Class), RZ_Object_Core_QuerySecondary}, offsetof(RZ_LMgr_RootBox_t, actionTable)},
    TableAddAction,
    TableRemoveAction};
const RZ_Object_Class_t* const kRootInterfaces[] = {RZ_Class(&kRootActionTable), nullptr};

// Takes the pointer by reference, so the caller's own field becomes null and a later null test or
// second delete sees it.
void DeleteVector(RZ_ADT_ResizableVector_t*& v) {
    if (v) RZ_Object_Delete(v);
    v = nullptr;
}

void DeleteBlinkTimer(RZ_LMgr_RootBox_t* root) {
    if (root->blinkTimer) RZ_Object_Delete(root->blinkTimer);
    root->blinkTimer = nullptr;
}

RZ_Status_t RootConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_ContainerBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* root = reinterpret_cast<RZ_LMgr_RootBox_t*>(object);
    // The base constructor has read its arguments from args by now, so the owner comes next, in
    // the order in which RZ_LMgr_RootBox_New passes them.
    root->owner = va_arg(*args, RZ_Word);
    root->renderValid = 0;
    root->placedFloats = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, kFloatIncrement);
    root->pendingFloats = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, kFloatIncrement);
    if (root->placedFloats && root->pendingFloats) return RZ_STAT_SUCCESS;
    // One of the two may have been made. Both fields end up null, so the destructor can still run
    // over them.
    DeleteVector(root->placedFloats);
    DeleteVector(root->pendingFloats);
    return RZ_STAT_OUT_OF_MEMORY;
}

void RootDestruct(RZ_Object_t* object) {
    auto* root = reinterpret_cast<RZ_LMgr_RootBox_t*>(object);
    if (root->placedFloats) RZ_ADT_DynamicVector_Clear(root->placedFloats);
    if (root->pendingFloats) RZ_ADT_DynamicVector_Clear(root->pendingFloats);
    DeleteVector(root->placedFloats);
    DeleteVector(root->pendingFloats);
    RZ_LMgr_RootBox_ClearRenderedBoxes(root);
    // The blink callback gets the root as a plain pointer, so the timer must not outlive it.
    DeleteBlinkTimer(root);
}

// Cuts pieces off the front of the text and puts each into a new box before this one, which keeps
// the tail. A text of two pieces and 5 characters gives two new boxes and leaves 5 characters
// here; a text of exactly one piece is not cut.
RZ_Status_t CutLongText(RZ_LMgr_TextBox_t* box, RZ_Uint32* boxes) {
    RZ_LMgr_Box_t* self = &box->super.super.super;
    for (RZ_Uint32 n = box->text->characterCount; n > RZ_LMGR_TEXT_PIECE; n -= RZ_LMGR_TEXT_PIECE) {
        RZ_Text_Abstract_t* piece = RZ_Text_Abstract_Split(box->text, RZ_LMGR_TEXT_PIECE);
        if (!piece) return RZ_STAT_OUT_OF_MEMORY;
        RZ_LMgr_TextBox_t* pieceBox = RZ_LMgr_TextBox_New(0, piece);
        if (!pieceBox) {
            // No box has taken the piece yet, so it is deleted here. After a failed insert below,
            // the new box is deleted instead, as no container holds it.
            RZ_Object_Delete(piece);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        const RZ_Status_t status = RZ_LMgr_ContainerBox_InsertChildBefore(self->parent, &pieceBox->super.super.super, self);
        if (status != RZ_STAT_SUCCESS) {
            RZ_Object_Delete(pieceBox);
            return RZ_Status_Fold(status);
        }
        // Initialize resets the length and counts only for the box it is visiting, so a new piece
        // gets both here.
        pieceBox->super.length = 0;
        ++*boxes;
    }
    return RZ_STAT_SUCCESS;
}

// Stale continuation pieces of an earlier formatting, in a container other
// than a flow (whose preparation deletes them).
void DeleteContinuations(RZ_LMgr_ContainerBox_t* container) {
    // The index stays put after a delete, because the deleted child leaves the container and the
    // next one moves into its place.
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container);) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, i);
        if (RZ_Object_IsInstanceOf(child, &RZ_LMgr_SplitTextBox_Class))
            RZ_Object_Delete(child);
        else
            ++i;
    }
}

// The inline containers the last formatting cut at line ends are put back
// together, outer ones first (a cut of an outer container can part the
// pieces of an inner one): each formatting would otherwise cut the pieces
// again, and those its continuation pieces leave empty would gain an empty
// box each, at every formatting.
RZ_Status_t JoinSplitContainers(RZ_LMgr_ContainerBox_t* container) {
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container);) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, i);
        if (!RZ_Object_IsInstanceOf(child, &RZ_LMgr_ContainerBox_Class)) {
            ++i;
            continue;
        }
        RZ_LMgr_Box_t* next = i + 1 < RZ_LMgr_ContainerBox_GetChildCount(container)
                                  ? RZ_LMgr_ContainerBox_GetChild(container, static_cast<RZ_Uint16>(i + 1))
                                  : nullptr;
        // With A1 and A2 marked as pieces in a row A1, A2, A3, A1 is joined into A2 and deleted,
        // then A2 into A3. Only the result is descended into, so inner pieces that the cuts had
        // parted lie side by side by then. Both boxes must be of the same class to be joined.
        if (next && RZ_LMgr_ContainerBox_IsSplitPiece(child) &&
            RZ_LMgr_Box_IsExactly(next, reinterpret_cast<const RZ_Object_t*>(child)->objClass)) {
            auto* piece = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(child);
            const RZ_Status_t status =
                RZ_LMgr_ContainerBox_JoinPiece(piece, reinterpret_cast<RZ_LMgr_ContainerBox_t*>(next));
            if (status != RZ_STAT_SUCCESS) return status;
            RZ_Object_Delete(child);
            continue;  // the rest is at i now, and may itself be a piece
        }
        const RZ_Status_t status = JoinSplitContainers(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(child));
        if (status != RZ_STAT_SUCCESS) return status;
        ++i;
    }
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_LMgr_IBoxTreeListener_Class_t RZ_LMgr_IBoxTreeListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const RZ_LMgr_IActionTable_Class_t RZ_LMgr_IActionTable_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};

// Construction, destruction and rendering are the root's own; the other functions are inherited or
// defaults. kRootInterfaces is what makes the action table known as an interface of the root.
const RZ_LMgr_FlowBox_Class_t RZ_LMgr_RootBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_BidiFlowBox_Class), RZ_Object_Core_QuerySecondary}, kRootInterfaces},
       sizeof(RZ_LMgr_RootBox_t),
       RootConstruct,
       RootDestruct},
      RZ_LMgr_Box_DefaultSplit,
      RZ_LMgr_Box_DefaultResize,
      RZ_LMgr_Box_DefaultGetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_Box_DefaultConstrain,
      RZ_LMgr_Box_Draw,
      RZ_LMgr_RootBox_Render,
      RZ_LMgr_ContainerBox_GetBaseline,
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

RZ_LMgr_RootBox_t* RZ_LMgr_RootBox_New(RZ_Word owner) {
    // 1 is the capacity for the container constructor, and owner is what RootConstruct reads after
    // it.
    return static_cast<RZ_LMgr_RootBox_t*>(RZ_Object_New(&RZ_LMgr_RootBox_Class, 1, owner));
}

// ---- The listener ----

RZ_GDI_DC* RZ_LMgr_RootBox_GetDeviceContext(RZ_LMgr_RootBox_t* rootBox) {
    // The result is null if there is no listener or it offers no device context, so callers have
    // to check it.
    const RZ_LMgr_IBoxTreeListener_Class_t* l = Listener(rootBox);
    return l && l->getDeviceContext ? l->getDeviceContext(rootBox->boxTreeListener) : nullptr;
}

RZ_Status_t RZ_LMgr_RootBox_RefreshBox(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box) {
    const RZ_LMgr_IBoxTreeListener_Class_t* l = Listener(rootBox);
    return l && l->refreshBox ? l->refreshBox(rootBox->boxTreeListener, box) : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_RootBox_NotifyBox(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box) {
    const RZ_LMgr_IBoxTreeListener_Class_t* l = Listener(rootBox);
    if (l && l->boxNotification) l->boxNotification(rootBox->boxTreeListener, box);
    return RZ_STAT_SUCCESS;
}

// Since Render looks at hasBlink, it starts no new blink timer after this until Initialize has
// found blinking text again.
void RZ_LMgr_RootBox_Reset(RZ_LMgr_RootBox_t* rootBox) {
    rootBox->hasBlink = 0;
    DeleteBlinkTimer(rootBox);
    const RZ_LMgr_IBoxTreeListener_Class_t* l = Listener(rootBox);
    if (l && l->treeReset) l->treeReset(rootBox->boxTreeListener);
    RZ_LMgr_RootBox_ClearRenderedBoxes(rootBox);
}

// Deletes the lists instead of just emptying them: RecordRendered takes missing lists as a sign
// not to record, and Render as a sign to walk the tree. It may run with no record present, and a
// marquee step calls it too.
void RZ_LMgr_RootBox_ClearRenderedBoxes(RZ_LMgr_RootBox_t* rootBox) {
    if (rootBox->renderedBoxes) RZ_ADT_DynamicVector_Clear(rootBox->renderedBoxes);
    if (rootBox->renderedClips) RZ_ADT_DynamicVector_Clear(rootBox->renderedClips);
    DeleteVector(rootBox->renderedBoxes);
    DeleteVector(rootBox->renderedClips);
    rootBox->renderValid = 0;
}

// ---- Layout steps and the render record ----

void RZ_LMgr_RootBox_CountLayoutStep(RZ_LMgr_RootBox_t* rootBox) {
    if (!rootBox) return;
    // The limit is passed once in RZ_LMGR_WATCHDOG_STEPS + 1 steps. A long layout then calls
    // mtc_idle_task_alive_set() and counts from 0 again.
    if (++rootBox->layoutSteps <= RZ_LMGR_WATCHDOG_STEPS) return;
    mtc_idle_task_alive_set();
    rootBox->layoutSteps = 0;
    RZ_Logger_Log(3, "mtc_idle_task_alive_set()!");
}

void RZ_LMgr_RootBox_GrowExtent(RZ_LMgr_RootBox_t* rootBox, const RZ_GDI_Rectangle_t* visible) {
    // The extent grows only from Initialize until a full render has succeeded. Render then clears
    // extentDirty, so replaying the record leaves the page size alone.
    if (rootBox->extentDirty) RZ_GDI_Rectangle_Union(&rootBox->extent, visible, &rootBox->extent);
}

// The two lists run in parallel: the clip at index i belongs to the box at index i. Without lists
// nothing is recorded, and that is not an error.
RZ_Status_t RZ_LMgr_RootBox_RecordRendered(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box,
                                           const RZ_GDI_Rectangle_t* clip) {
    if (!rootBox->renderedBoxes || !rootBox->renderedClips) return RZ_STAT_SUCCESS;
    if (!RZ_ADT_DynamicVector_InsertAt(rootBox->renderedBoxes, &box, RZ_ADT_VECTOR_LAST)) return RZ_STAT_OUT_OF_MEMORY;
    if (!RZ_ADT_DynamicVector_InsertAt(rootBox->renderedClips, clip, RZ_ADT_VECTOR_LAST)) {
        // A box left without its clip would put the later pairs out of step, so it is taken out
        // again.
        RZ_ADT_DynamicVector_RemoveAt(rootBox->renderedBoxes, RZ_ADT_VECTOR_LAST);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

// ---- Initialize ----

RZ_Status_t RZ_LMgr_RootBox_Initialize(RZ_LMgr_RootBox_t* rootBox) {
    // The record and the float lists point at boxes that the steps below may join or delete, so
    // they are emptied before anything else.
    RZ_LMgr_RootBox_ClearRenderedBoxes(rootBox);
    RZ_ADT_DynamicVector_Clear(rootBox->placedFloats);
    RZ_ADT_DynamicVector_Clear(rootBox->pendingFloats);
    rootBox->bodyBox = nullptr;
    RZ_LMgr_Box_t* root = BoxOf(rootBox);
    // Joining deletes boxes, so it is finished before a visitor starts to walk the tree.
    if (JoinSplitContainers(&rootBox->super.super.super.super) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, root) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_LMgr_Box_ApplyFontProperties(root);
    rootBox->layoutSteps = 0;
    rootBox->hasBlink = 0;
    rootBox->extent = RZ_GDI_Rectangle_t{};
    rootBox->extentDirty = 1;
    RZ_Uint32 boxes = 0, characters = 0, depth = 0;
    // The pieces the last formatting left among the root's own children go
    // too (the walk below prepares the children of the flows under the root
    // only): each formatting would otherwise add to them.
    DeleteContinuations(&rootBox->super.super.super.super);
    // Taking the root out of the walk here keeps the loop from clearing its frame; its font
    // properties were applied above.
    RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr);  // the root itself
    // Errors leave the loop by break or through status, not by return, so the visitor is
    // terminated below in each case.
    for (RZ_LMgr_Box_t* box; status == RZ_STAT_SUCCESS && (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        ++boxes;
        if (visitor.depth > depth) depth = visitor.depth;
        box->frame = RZ_GDI_Rectangle_t{};
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_TextBox_Class)) {
            auto* text = reinterpret_cast<RZ_LMgr_TextBox_t*>(box);
            const RZ_Uint32 n = text->text ? text->text->characterCount : 0;
            characters += n;
            // A text over the limit is refused with the out-of-memory status before any of it is
            // cut.
            if (n > RZ_LMGR_TEXT_LIMIT) {
                status = RZ_STAT_OUT_OF_MEMORY;
                break;
            }
            if (text->text && (status = CutLongText(text, &boxes)) != RZ_STAT_SUCCESS) break;
            text->super.length = 0;
        }
        // The test is for the exact class. A marquee is a flow but not this one, so it takes the
        // branch below, where its continuation pieces are deleted and nothing is flattened.
        if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_BidiFlowBox_Class)) {
            auto* flow = reinterpret_cast<RZ_LMgr_BidiFlowBox_t*>(box);
            status = RZ_Status_Fold(RZ_LMgr_BidiFlowBox_PrepareChildren(flow));
            if (status != RZ_STAT_SUCCESS) break;
            // If several flows are marked as the body, the last one visited is kept.
            if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_XYZ_IS_BODY, RZ_CSS_KW_FALSE) == RZ_CSS_KW_TRUE)
                rootBox->bodyBox = flow;
        } else if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) {
            DeleteContinuations(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box));
            if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ContainerBox_Class) ||
                RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ActiveContainerBox_Class)) {
                status = RZ_Status_Fold(
                    RZ_LMgr_ContainerBox_FlattenBlockChildren(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box)));
                if (status != RZ_STAT_SUCCESS) break;
            }
        }
        status = RZ_Status_Fold(RZ_LMgr_Box_ApplyFontProperties(box));
        if (status != RZ_STAT_SUCCESS) break;
        RZ_Int32 decoration = 0;
        RZ_LMgr_Box_GetTextDecoration(box, &decoration);
        // One blinking box is enough: Render starts a single timer for the whole tree when this is
        // set.
        if (decoration & RZ_CSS_DECORATION_BLINK) rootBox->hasBlink = 1;
    }
    RZ_Logger_Log(3, "RootBox::Initialize [treeDepth = %d, boxCount = %d, charCount = %d]", static_cast<int>(depth),
                  static_cast<int>(boxes), static_cast<int>(characters));
    RZ_Object_Terminate(&visitor);
    return status;
}

// ---- Render ----

RZ_Status_t RZ_LMgr_RootBox_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                                   RZ_LMgr_Box_t* currentBox, RZ_Uint8) {
    // Works in one of two ways. Without a valid record it walks the tree and records boxes and
    // clips on the way; with one it replays the lists and saves the walk. No path returns early,
    // so the caller's clip is put back at the end in both.
    RZ_LMgr_RootBox_t* root = AsRoot(box);
    const RZ_GDI_Rectangle_t savedClip = RZ_GDI_DeviceContext_GetClipRect(dc);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (!root->renderValid || !root->renderedBoxes || !root->renderedClips) {
        RZ_LMgr_RootBox_ClearRenderedBoxes(root);
        root->renderedBoxes = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, kRenderIncrement);
        root->renderedClips = RZ_ADT_ResizableVector_New(sizeof(RZ_GDI_Rectangle_t), 0, kRenderIncrement);
        if (!root->renderedBoxes || !root->renderedClips) status = RZ_STAT_OUT_OF_MEMORY;
        if (status == RZ_STAT_SUCCESS)
            status = RZ_LMgr_ContainerBox_Render(box, dc, clip, currentBox, RZ_LMGR_RENDER_RECORD);
        // The placed floats are rendered after the content in the flow, so they are drawn over it.
        for (RZ_Uint16 i = 0; status == RZ_STAT_SUCCESS && i < RZ_ADT_Vector_GetSize(root->placedFloats); ++i) {
            RZ_LMgr_Box_t* floating = *static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(root->placedFloats, i));
            status = RZ_LMgr_Box_RenderBox(floating, dc, clip, currentBox,
                                           RZ_LMGR_RENDER_FLOATS | RZ_LMGR_RENDER_RECORD);
        }
        // The record becomes valid only after the tree and the floats have come through without an
        // error, and the blink timer starts no earlier than that.
        if (status == RZ_STAT_SUCCESS) {
            root->extentDirty = 0;
            root->renderValid = 1;
            if (!root->blinkTimer && root->hasBlink) {
                root->blinkTimer = RZ_System_UJXTimer_New(RZ_LMgr_RootBox_BlinkTimerCallback, root,
                                                          RZ_LMGR_BLINK_PERIOD_MS, true);
                if (root->blinkTimer)
                    root->blinkCountdown = RZ_LMGR_BLINK_CYCLES;
                else
                    status = RZ_STAT_OUT_OF_MEMORY;
            }
        }
        // Replaying a partial record would leave out boxes, so it is dropped and the next render
        // walks the tree again.
        if (status != RZ_STAT_SUCCESS) {
            RZ_LMgr_RootBox_ClearRenderedBoxes(root);
            status = RZ_Status_Fold(status);
        }
    } else {
        RZ_LMgr_EventHandler_t* shared = nullptr;
        if (RZ_Object_IsInstanceOf(currentBox, &RZ_LMgr_ActiveContainerBox_Class))
            shared = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(currentBox)->eventHandler;
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(root->renderedBoxes); ++i) {
            RZ_LMgr_Box_t* drawn = *static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(root->renderedBoxes, i));
            const RZ_GDI_Rectangle_t cached =
                *static_cast<const RZ_GDI_Rectangle_t*>(RZ_ADT_Vector_ElementAt(root->renderedClips, i));
            // A marquee moves between renders, so it is rendered anew with its content, inside its
            // recorded clip, instead of being drawn from the record alone.
            if (RZ_LMgr_Box_IsExactly(drawn, &RZ_LMgr_MarqueeBox_Class)) {
                status = RZ_LMgr_Box_RenderBox(drawn, dc, &cached, currentBox, 0);
                if (status != RZ_STAT_SUCCESS) break;
                // The marquee may have dropped the record.
                if (!root->renderValid || !root->renderedBoxes) break;
            }
            // Several active containers can share the event handler of the focused one. Each of
            // them becomes the current box when its turn comes, so they all show the focus and not
            // just the one passed in.
            if (shared && RZ_Object_IsInstanceOf(drawn, &RZ_LMgr_ActiveContainerBox_Class) &&
                reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(drawn)->eventHandler == shared)
                currentBox = drawn;
            // Focus covers the current box and what lies inside it, so the search climbs from the
            // drawn box through its parents. With no current box the loop does not run.
            bool focus = false;
            for (RZ_LMgr_Box_t* b = drawn; b && currentBox; b = b->parent ? &b->parent->super : nullptr)
                if (b == currentBox) focus = true;
            status = RZ_GDI_DeviceContext_SetClipRect(dc, &cached);
            if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_Box_DrawBox(drawn, dc, focus);
            if (status == RZ_STAT_FAILURE) status = RZ_STAT_SUCCESS;  // nothing to draw
            if (status != RZ_STAT_SUCCESS) {
                status = RZ_Status_Fold(status);
                break;
            }
        }
    }
    RZ_GDI_DeviceContext_SetClipRect(dc, &savedClip);
    return status;
}

// After a full render the size is the one GrowExtent collected. Before that it is taken from the
// frames: a box at x 10 with width 90 reaches 100. If the visitor cannot be set up, the size is 0
// by 0 and the call still succeeds.
RZ_Status_t RZ_LMgr_RootBox_GetExtents(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Size_t* size) {
    if (!rootBox->extentDirty) {
        size->width = rootBox->extent.width;
        size->height = rootBox->extent.height;
        return RZ_STAT_SUCCESS;
    }
    RZ_Int32 width = 0, height = 0;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, BoxOf(rootBox)) == RZ_STAT_SUCCESS) {
        for (RZ_LMgr_Box_t* b; (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
            if (b->frame.x + b->frame.width > width) width = b->frame.x + b->frame.width;
            if (b->frame.y + b->frame.height > height) height = b->frame.y + b->frame.height;
        }
        RZ_Object_Terminate(&visitor);
    }
    size->width = static_cast<RZ_Int16>(width);
    size->height = static_cast<RZ_Int16>(height);
    return RZ_STAT_SUCCESS;
}

// ---- Blinking ----

void RZ_LMgr_RootBox_BlinkTimerCallback(void* data) {
    auto* root = static_cast<RZ_LMgr_RootBox_t*>(data);
    if (!root->blinkEnabled) return;
    if (!root->blinkOff) {
        // Counts only while the text is showing, so blinking runs out with the text visible. From
        // a countdown of 3 the text disappears twice, at 3 and at 2, and at 1 the timer is
        // deleted.
        if (root->blinkCountdown-- <= 1) {
            DeleteBlinkTimer(root);
            // If this stayed set, the next full render would start the timer again.
            root->hasBlink = 0;
            return;
        }
    }
    RZ_LMgr_RootBox_ToggleBlink(root);
}

RZ_Status_t RZ_LMgr_RootBox_ToggleBlink(RZ_LMgr_RootBox_t* rootBox) {
    // Flipped before the walk, so boxes refreshed below are redrawn in the new phase.
    rootBox->blinkOff = rootBox->blinkOff ? 0 : 1;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, BoxOf(rootBox)) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_LMgr_Box_t* b; status == RZ_STAT_SUCCESS && (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        if (!RZ_Object_IsInstanceOf(b, &RZ_LMgr_AbstractTextBox_Class)) continue;
        RZ_Int32 decoration = 0;
        RZ_LMgr_Box_GetTextDecoration(b, &decoration);
        if (decoration & RZ_CSS_DECORATION_BLINK) status = RZ_LMgr_Box_Refresh(b);
    }
    RZ_Object_Terminate(&visitor);
    return status;
}
