/*
 * Shows a page's box tree: formats it, draws it through the device context, and moves focus and
 * scroll position over it. Setting a tree resets the view, formats at the display's width and then
 * collects the focusable boxes into the tab list. An event climbs from the current box through its
 * parents first; tab and scroll events left over move the focus along that list or move the
 * context's origin. Steps a derived class may replace are called through the class slots. The
 * current box and the tab list point into a tree the view does not own, so both are dropped when
 * the tree changes. The device context must be set before a tree is.
 */
#include "rz_mvc_view.h"

#include "cm_commgr.h"
#include "rz_system_timer_ujx.h"
#include "rz_text.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// ---- Helpers ----

RZ_LMgr_Box_t* RootBoxOf(RZ_MVC_View_t* view) { return &view->rootBox->super.super.super.super.super; }
// The cast holds because the plain box is the first member of the container box, so both have the
// same address.
RZ_LMgr_ContainerBox_t* RootContainerOf(RZ_MVC_View_t* view) {
    return reinterpret_cast<RZ_LMgr_ContainerBox_t*>(RootBoxOf(view));
}
// The root box itself exists from construction on, so a page is recognised by the root having a
// child.
bool HasTree(RZ_MVC_View_t* view) { return RZ_LMgr_ContainerBox_GetChildCount(RootContainerOf(view)) > 0; }

// A missing list counts as empty, so the loops over it do not run and TabAt is not reached from
// them.
RZ_Uint16 TabCount(RZ_MVC_View_t* view) { return view->tabList ? RZ_ADT_Vector_GetSize(view->tabList) : 0; }
// The vector holds box pointers, so ElementAt gives the address of a slot, which is read once more
// to get the box.
RZ_LMgr_Box_t* TabAt(RZ_MVC_View_t* view, RZ_Uint16 index) {
    auto* slot = static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(view->tabList, index));
    return slot ? *slot : nullptr;
}
// The entry's index, or 0xFFFF when the box is not in the tab list.
RZ_Uint16 TabIndexOf(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    const RZ_Uint16 n = TabCount(view);
    for (RZ_Uint16 i = 0; i < n; ++i)
        if (TabAt(view, i) == box) return i;
    return 0xFFFF;
}

// Drops the pointers and keeps the vector for the next tree; the boxes themselves are not deleted.
void EmptyTabList(RZ_MVC_View_t* view) {
    if (view->tabList) RZ_ADT_DynamicVector_Clear(view->tabList);
}

// Having this interface is what makes a box a tab stop and a receiver of events; a null box has
// none.
RZ_Object_t* EventListenerOf(RZ_LMgr_Box_t* box) {
    return box ? RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class) : nullptr;
}

// Compares the class pointer itself, so an instance of a derived class does not count as a link
// here. Null gives false.
bool IsExactLink(RZ_LMgr_Box_t* box) {
    return box && box->core.objClass == RZ_Class(&RZ_LMgr_ActiveContainerBox_Class);
}
// The event handler shared by the pieces of a split link; null for others.
RZ_LMgr_EventHandler_t* GroupOf(RZ_LMgr_Box_t* box) {
    return IsExactLink(box) ? RZ_LMgr_Box_GetEventHandler(box) : nullptr;
}
// A null group matches nothing, so two boxes that are not links are not taken for pieces of one
// link.
bool InGroup(RZ_LMgr_Box_t* box, RZ_LMgr_EventHandler_t* group) {
    return group && IsExactLink(box) && RZ_LMgr_Box_GetEventHandler(box) == group;
}

bool IsExactly(const void* event, const RZ_Object_DynamicClass_t* cls) {
    return static_cast<const RZ_Object_t*>(event)->objClass == RZ_Class(cls);
}

// The property value is a tagged union: the type is tested before the object pointer is read from
// it. A box without the property, or with another type in it, gives null.
RZ_LMgr_AccessKey_t* AccessKeyOf(RZ_LMgr_Box_t* box) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetRawProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, &v) != RZ_STAT_SUCCESS) return nullptr;
    if ((v.type & RZ_CSS_VALUE_TYPE_MASK) != RZ_CSS_ValueType_AccessKey) return nullptr;
    return static_cast<RZ_LMgr_AccessKey_t*>(v.value.object);
}

// A missing listener counts as "not handled", so callers can pass EventListenerOf's result
// unchecked.
RZ_Bool Send(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    return listener && RZ_LMgr_IEventListener_ProcessEvent(listener, event) != 0;
}

// ---- The box-tree listener ----

RZ_Object_t* ListenerActiveBox(RZ_Object_t* listener) {
    return reinterpret_cast<RZ_Object_t*>(RZ_MVC_View_GetActiveBox(listener));
}

// The offset in the head lets RZ_MVC_View_OfListener get from the embedded listener back to its
// view. The three null operations have no base version, so a class whose listener receives them
// must supply its own table.
const RZ_LMgr_IBoxTreeListener_Class_t kBoxTreeListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_MVC_View_t, boxTreeListener)},
    RZ_MVC_View_GetDeviceContext,
    ListenerActiveBox,
    nullptr,  // Redraw: the platform's
    nullptr,  // AddAction: the platform's
    nullptr,  // RemoveAction: the platform's
    RZ_MVC_View_BoxTreeReset,
    RZ_MVC_View_RefreshBox};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kBoxTreeListener), nullptr};

// ---- The options list ----

void SendAddItem(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag);
void SendSetItem(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value);
const RZ_MVC_OptionsListSink_t kOptionsListObject = {SendAddItem, SendSetItem};
// One sink for the whole process, shared by the views; the two option item functions below go
// through it.
const RZ_MVC_OptionsListSink_t* g_optionsList = &kOptionsListObject;

// The page options list's change of one field of an item (position, field,
// value).
constexpr RZ_Uint16 kOptionsSetItem = 0x4293;

void SendAddItem(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag) { RZ_UJXOptionList_AddEntry(label, id, flag); }
void SendSetItem(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value) {
    // The list is looked up for each change and released after it. When it is not there, the
    // change is dropped silently.
    void* list = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_UJX_OPTIONS_LIST_OBJECT));
    if (!list) return;
    ooc_send(list, kOptionsSetItem, position, field, static_cast<OocWord>(value));
    ooc_send0(list, CL_RELEASE);
}

// ---- Formatting ----

RZ_Status_t Format(RZ_MVC_View_t* view) {
    // The root box is initialized before the format context is made, so a failure here leaves
    // nothing to free.
    RZ_Status_t status = RZ_LMgr_RootBox_Initialize(view->rootBox);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    auto* flow = &view->rootBox->super.super;
    status = RZ_LMgr_FlowBox_InitializeContext(flow, context);
    // Formatting runs only when the context was set up, but the context is deleted on both paths.
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_FormatBox_FormatContainer(&flow->super, &flow->super.super, context);
    RZ_Object_Delete(context);
    return status;
}

// The page colour is the body box's own background property; without a body box, or when the
// property holds no colour, the page is white (0xFFFFFF).
RZ_GDI_Color_t BackgroundOf(RZ_MVC_View_t* view) {
    RZ_LMgr_BidiFlowBox_t* body = view->rootBox->bodyBox;
    if (!body) return 0xFFFFFF;
    RZ_LMgr_PropertyValue_t v{};
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(body);
    if (RZ_LMgr_Box_GetRawProperty(box, RZ_CSS_PROP_BACKGROUND_COLOR, &v) == RZ_STAT_SUCCESS &&
        (v.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Color)
        return v.value.bits;
    return 0xFFFFFF;
}

// ---- Focus ----

RZ_Bool VisibleInV(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    // Reads the rectangle anew, so the answer fits the present scroll position.
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    return RZ_MVC_View_ClassOf(view)->isBoxVisible(view, box, &v);
}

// The current box lies beyond the visible area in the direction of a move.
bool BeyondInDirection(RZ_MVC_View_t* view, const RZ_GDI_Rectangle_t& c, const RZ_GDI_Rectangle_t& v,
                       RZ_Int32 direction) {
    // Directions are 0 left, 1 right, 2 up, 3 down. A strip no larger than the minimum still
    // counts as beyond: with a minimum of 6, moving up with the visible top at 100, a box ending
    // at 106 is beyond and one ending at 107 is not.
    switch (direction) {
        case 0: return c.x + c.width <= v.x + view->minVisibleWidth;
        case 1: return v.x + v.width <= c.x + view->minVisibleWidth;
        case 2: return c.y + c.height <= v.y + view->minVisibleHeight;
        case 3: return v.y + v.height <= c.y + view->minVisibleHeight;
        default: return false;
    }
}

// The scroll is sent as an event rather than applied directly, so the focused box and its parents
// can take it before the view does.
RZ_Bool SendScroll(RZ_MVC_View_t* view, RZ_Int32 direction, RZ_Uint16 amount) {
    RZ_Evt_ScrollEvent_t scroll{};
    if (RZ_Evt_ScrollEvent_Initialize(&scroll, direction, amount) != RZ_STAT_SUCCESS) return false;
    return RZ_MVC_View_CallProcessEvent(view, &scroll.super);
}

// The access-key event to a box; true when it took it (the view redraws).
RZ_Bool TriggerAccessKey(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    // The event goes to the box's own listener and does not climb to its parents. The redraw
    // follows only when the listener took it.
    RZ_Evt_AccessKeyEvent_t event{};
    if (RZ_Evt_AccessKeyEvent_Initialize(&event) != RZ_STAT_SUCCESS) return false;
    if (!Send(EventListenerOf(box), &event.super.super)) return false;
    RZ_MVC_View_CallDraw(view);
    return true;
}

}  // namespace

const RZ_MVC_IViewListener_Class_t RZ_MVC_IViewListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

// The base functions call one another through these slots, so a replaced slot takes effect inside
// the base code too. The null bar slots are tested before use.
const RZ_MVC_View_Class_t RZ_MVC_View_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
     sizeof(RZ_MVC_View_t),
     RZ_MVC_View_Construct,
     RZ_MVC_View_Destruct},
    RZ_MVC_View_SetBoxTree,
    RZ_MVC_View_Draw,
    RZ_MVC_View_DispatchEvent,
    RZ_MVC_View_ProcessEvent,
    nullptr,  // DrawHScrollBar: abstract
    nullptr,  // DrawVScrollBar: abstract
    RZ_MVC_View_TabForward,
    RZ_MVC_View_TabBackward,
    RZ_MVC_View_BuildTabList,
    RZ_MVC_View_FocusBox,
    RZ_MVC_View_ScrollToBox,
    RZ_MVC_View_ShowBox,
    RZ_MVC_View_IsBoxVisible,
    RZ_MVC_View_SetCurrentBox};

// ---- Construction ----

RZ_Status_t RZ_MVC_View_Construct(RZ_Object_t* object, va_list* args) {
    // The factory's first extra argument is the services table, which is handed on to the root
    // box.
    auto* view = reinterpret_cast<RZ_MVC_View_t*>(object);
    const RZ_Word appServices = va_arg(*args, RZ_Word);
    view->rootBox = RZ_LMgr_RootBox_New(appServices);
    if (!view->rootBox) return RZ_STAT_OUT_OF_MEMORY;
    // The listener is embedded in the view, so it lives as long as the view that owns the root
    // box.
    view->rootBox->boxTreeListener = &view->boxTreeListener;
    view->rootBox->blinkEnabled = 1;
    // Without its tab list the view could show no focus at all.
    view->tabList = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 4, 8);
    if (!view->tabList) return RZ_STAT_OUT_OF_MEMORY;
    view->optionItemList = nullptr;
    // A maximum step of 0 means no limit in the scroll amounts, and a minimum size of 0 lets an
    // overlap of whatever size count as visible. A derived class sets its values after this.
    view->maxScrollStepX = view->maxScrollStepY = 0;
    view->scrollStepX = view->scrollStepY = 0;
    view->minVisibleWidth = view->minVisibleHeight = 0;
    // These remember a refused focus move in either direction; ProcessTabEvent reads them
    // together.
    view->backwardFailed = view->forwardFailed = 0;
    return RZ_STAT_SUCCESS;
}

void RZ_MVC_View_Destruct(RZ_Object_t* object) {
    auto* view = reinterpret_cast<RZ_MVC_View_t*>(object);
    // The shown tree is its content handler's: it is taken out, not deleted.
    if (view->rootBox) RZ_LMgr_ContainerBox_RemoveAllChildren(RootContainerOf(view));
    // The root is deleted after its children were taken out, so the page's boxes are not deleted
    // with it.
    if (view->rootBox) RZ_Object_Delete(view->rootBox);
    view->rootBox = nullptr;
    if (view->deviceContext) RZ_Object_Delete(view->deviceContext);
    view->deviceContext = nullptr;
    if (view->tabList) RZ_Object_Delete(view->tabList);
    view->tabList = nullptr;
    RZ_MVC_View_FreeOptionItems(view);
}

// The listener can be set once and is not deleted by the view. Passing null leaves the place free
// for a later call.
RZ_Status_t RZ_MVC_View_SetListener(RZ_MVC_View_t* view, RZ_Object_t* listener) {
    if (view->listener) return RZ_STAT_ALREADY_INITIALIZED;
    view->listener = listener;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_View_SetDeviceContext(RZ_MVC_View_t* view, RZ_GDI_DC* deviceContext) {
    // The view takes the context over: Destruct deletes it.
    view->deviceContext = deviceContext;
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(deviceContext);
    // The frame starts at 0,0 because the root box is laid out in page coordinates, wherever the
    // display area lies on the screen.
    RootBoxOf(view)->frame = RZ_GDI_Rectangle_t{0, 0, d->width, d->height};
    return RZ_STAT_SUCCESS;
}

// The root box's frame is not changed here; SetBoxTree reads the bounds again when it formats.
RZ_Status_t RZ_MVC_View_SetDisplayBounds(RZ_MVC_View_t* view, const RZ_GDI_Rectangle_t* bounds) {
    return RZ_GDI_DeviceContext_SetDisplayBounds(view->deviceContext, bounds);
}

void RZ_MVC_View_ReportStatus(RZ_MVC_View_t* view, RZ_Status_t status) {
    if (view->listener) RZ_MVC_IViewListener_ViewStatus(view->listener, status);
}

// The result is in page coordinates: the position is the scroll origin, not the display area's
// own. With the origin at 0,120 and a display of 176 by 180 it is 0,120,176,180.
RZ_GDI_Rectangle_t RZ_MVC_View_GetVisibleRectangle(RZ_MVC_View_t* view) {
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(view->deviceContext);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(view->deviceContext);
    return RZ_GDI_Rectangle_t{origin->x, origin->y, d->width, d->height};
}

// ---- The box tree ----

RZ_Status_t RZ_MVC_View_SetBoxTree(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree) {
    // The current box and the tab list point into the old tree, so they go before it is taken out.
    // No focus event is sent to the old box.
    view->currentBox = nullptr;
    EmptyTabList(view);
    const RZ_GDI_Point_t zero{0, 0};
    // A new page starts at its top left corner.
    RZ_GDI_DeviceContext_SetOrigin(view->deviceContext, &zero);
    RZ_LMgr_ContainerBox_t* root = RootContainerOf(view);
    RZ_LMgr_ContainerBox_RemoveAllChildren(root);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // A null tree leaves the root empty, and a tree that already has a parent is not added.
    // Neither is an error, and formatting still runs.
    if (tree && !tree->parent) status = RZ_LMgr_ContainerBox_AddChild(root, tree);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(view->deviceContext);
    RootBoxOf(view)->frame = RZ_GDI_Rectangle_t{0, 0, d->width, 0};
    if (status == RZ_STAT_SUCCESS) {
        RZ_Logger_Log(3, "Start box tree formatting...");
        status = Format(view);
    }
    if (status == RZ_STAT_SUCCESS) {
        // The tab list needs the finished layout, since it leaves out boxes that have no visible
        // area.
        RZ_MVC_View_ClassOf(view)->buildTabList(view);
        RZ_Logger_Log(3, "End box tree formatting...");
        RZ_LMgr_Box_DumpTree(RootBoxOf(view));
        return RZ_STAT_SUCCESS;
    }
    // The listener gets the exact status, while the caller learns no more than "out of memory" or
    // "unexpected error".
    RZ_MVC_View_ReportStatus(view, status);
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

// Frees the label copies the view owns and then their vector. It may be called again at once, as
// the pointer is cleared.
void RZ_MVC_View_FreeOptionItems(RZ_MVC_View_t* view) {
    if (!view->optionItemList) return;
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(view->optionItemList);
    for (RZ_Uint16 i = 0; i < n; ++i)
        RZ_Mem_Free(*static_cast<RZ_Ucs2**>(RZ_ADT_Vector_ElementAt(view->optionItemList, i)));
    RZ_Object_Delete(view->optionItemList);
    view->optionItemList = nullptr;
}

RZ_Status_t RZ_MVC_View_BuildTabList(RZ_MVC_View_t* view) {
    // The stored labels belong to the previous list, so they are freed before new ones are
    // collected.
    RZ_MVC_View_FreeOptionItems(view);
    EmptyTabList(view);
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, RootBoxOf(view)) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The number rises in step with the list, so an item's id less the base is the box's index in
    // it: the third tab stop gets the base plus 2.
    RZ_Uint32 tabIndex = RZ_MVC_VIEW_TAB_INDEX_BASE;
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        if (!EventListenerOf(box)) continue;
        RZ_GDI_Rectangle_t visible{};
        // A box that is clipped away or has no area cannot show focus, so it is no tab stop and
        // its access key gets no options item.
        if (!RZ_LMgr_Box_GetVisibleRectangle(box, &visible) || visible.width == 0 || visible.height == 0) continue;
        RZ_LMgr_AccessKey_t* key = AccessKeyOf(box);
        // This runs before the box is inserted, so its key is compared with those of earlier boxes
        // and not with itself.
        const bool keeps = key && RZ_LMgr_AccessKey_ResolveConflicts(key, &view->tabList->super);
        // Appending keeps the order in which the visitor walks the tree, which is the order the
        // focus moves in.
        if (!RZ_ADT_DynamicVector_InsertAt(view->tabList, &box, RZ_ADT_VECTOR_LAST)) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        if (keeps) RZ_MVC_View_AddAccessKeyItem(view, box, tabIndex);
        ++tabIndex;
    }
    // The visitor lives on the stack, so it is terminated and not deleted. The out-of-memory path
    // comes through here too, with the boxes found so far still listed.
    RZ_Object_Terminate(&visitor);
    return status;
}

void RZ_MVC_View_AddAccessKeyItem(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint32 tabIndex) {
    RZ_LMgr_AccessKey_t* key = AccessKeyOf(box);
    // A key without a label still works as a key but has nothing to show in the options list.
    if (!key || !key->label) return;
    RZ_Text_Length_t count = 0;
    RZ_Bool allocated = false;
    RZ_Ucs2* label = RZ_Text_Abstract_GetUCS2Buffer(key->label, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED,
                                                    &count, &allocated);
    if (!label) return;
    RZ_MVC_View_AddOptionItem(label, static_cast<RZ_Int32>(tabIndex), 1);
    // A buffer that was not allocated belongs to the text object and must not be freed here. An
    // allocated one is remembered for FreeOptionItems.
    if (!allocated) return;
    if (!view->optionItemList) view->optionItemList = RZ_ADT_ResizableVector_New(sizeof(RZ_Ucs2*), 1, 2);
    if (!view->optionItemList || !RZ_ADT_DynamicVector_InsertAt(view->optionItemList, &label, RZ_ADT_VECTOR_LAST))
        RZ_Mem_Free(label);
}

// ---- Drawing ----

RZ_Status_t RZ_MVC_View_Draw(RZ_MVC_View_t* view) {
    // With no page set nothing is painted, and that counts as success.
    if (!HasTree(view)) return RZ_STAT_SUCCESS;
    RZ_GDI_DC* dc = view->deviceContext;
    const RZ_GDI_Color_t background = BackgroundOf(view);
    // Clip, background and paint mode are saved because the context keeps them between calls; they
    // are put back at the end, on failure as well.
    const RZ_GDI_Rectangle_t savedClip = RZ_GDI_DeviceContext_GetClipRect(dc);
    const RZ_GDI_Color_t savedBackground = RZ_GDI_DeviceContext_GetBackgroundColor(dc);
    const RZ_Uint32 savedPaintMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    const RZ_GDI_Rectangle_t visible = RZ_MVC_View_GetVisibleRectangle(view);
    // The clip is given in page coordinates and limits the painting to the part scrolled into
    // view.
    RZ_GDI_DeviceContext_SetClipRect(dc, &visible);
    RZ_Status_t status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, background);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_Clear(dc);
    if (status == RZ_STAT_SUCCESS) {
        // The current box is drawn as focused only while enough of it is in view.
        RZ_LMgr_Box_t* highlight = nullptr;
        if (view->currentBox && RZ_MVC_View_ClassOf(view)->isBoxVisible(view, view->currentBox, &visible))
            highlight = view->currentBox;
        // The rendering area covers the whole positive 16-bit range, so the limit comes from the
        // clip set above.
        const RZ_GDI_Rectangle_t all{0, 0, 0x7FFF, 0x7FFF};
        const RZ_Status_t rendered = RZ_LMgr_Box_RenderBox(RootBoxOf(view), dc, &all, highlight, 0);
        // Other rendering errors do not stop the drawing: what was rendered is still shown, with
        // the scroll bars.
        if (rendered == RZ_STAT_OUT_OF_MEMORY) status = rendered;
    }
    if (status == RZ_STAT_SUCCESS) {
        // The bars are drawn before the update, so they go out together with the page.
        RZ_MVC_View_UpdateScrollBars(view);
        RZ_GDI_DeviceContext_Update(dc);
    } else {
        RZ_MVC_View_ReportStatus(view, RZ_Status_Fold(status));
    }
    RZ_GDI_DeviceContext_SetClipRect(dc, &savedClip);
    RZ_GDI_DeviceContext_SetBackgroundColor(dc, savedBackground);
    RZ_GDI_DeviceContext_SetPaintMode(dc, savedPaintMode);
    // A failed draw also returns success; the listener is the one told about it.
    return RZ_STAT_SUCCESS;
}

// The extent must be above 0, since it is the divisor; the caller checks that.
void RZ_MVC_View_ScrollBarPercent(RZ_Int32 origin, RZ_Int32 display, RZ_Int32 extent, RZ_Uint8* position,
                                  RZ_Uint8* size) {
    RZ_Int32 p = origin * 100 / extent;
    const RZ_Int32 s = extent < display ? 100 : display * 100 / extent;
    // Both divisions round down, so the bar could stop short at the end of the page. With origin
    // 520, display 180 and extent 700, the position is 74 and the size 25; as 99 is below 100, the
    // position becomes 75.
    if (extent <= origin + display && p + s < 100) p = 100 - s;
    *position = static_cast<RZ_Uint8>(p);
    *size = static_cast<RZ_Uint8>(s);
}

void RZ_MVC_View_UpdateScrollBars(RZ_MVC_View_t* view) {
    RZ_LMgr_Size_t extent{};
    RZ_LMgr_RootBox_GetExtents(view->rootBox, &extent);
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    const RZ_MVC_View_Class_t* cls = RZ_MVC_View_ClassOf(view);
    RZ_Uint8 position = 0, size = 0;
    // An empty extent has no bar and would divide by zero.
    if (extent.width > 0) {
        RZ_MVC_View_ScrollBarPercent(v.x, v.width, extent.width, &position, &size);
        if (cls->drawHScrollBar) cls->drawHScrollBar(view, position, size);
    }
    if (extent.height >= 1) {
        RZ_MVC_View_ScrollBarPercent(v.y, v.height, extent.height, &position, &size);
        if (cls->drawVScrollBar) cls->drawVScrollBar(view, position, size);
    }
}

// ---- Events ----

RZ_Bool RZ_MVC_View_ProcessEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event) {
    if (!HasTree(view)) return false;
    // The boxes come first, so a focused box can keep a tab or scroll event for itself. The view
    // acts on what they leave, and on these two exact classes only.
    if (RZ_MVC_View_CallDispatchEvent(view, event)) return true;
    if (IsExactly(event, &RZ_Evt_TabEvent_Class))
        return RZ_MVC_View_ProcessTabEvent(view, reinterpret_cast<RZ_Evt_TabEvent_t*>(event));
    if (IsExactly(event, &RZ_Evt_ScrollEvent_Class))
        return RZ_MVC_View_ProcessScrollEvent(view, reinterpret_cast<RZ_Evt_ScrollEvent_t*>(event));
    return false;
}

RZ_Bool RZ_MVC_View_DispatchEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event) {
    const bool activate = RZ_Object_IsInstanceOf(event, &RZ_Evt_ActivateEvent_Class);
    for (RZ_LMgr_Box_t* box = view->currentBox; box; box = box->parent ? &box->parent->super : nullptr) {
        // An activation must not reach something the user cannot see. The test is made for each
        // box on the way up, and the first one out of view ends the dispatch.
        if (activate && !VisibleInV(view, box)) return false;
        if (Send(EventListenerOf(box), event)) return true;
    }
    return false;
}

// Right and down go forward in the tab list, left and up go backward.
RZ_Bool RZ_MVC_View_ProcessTabEvent(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event) {
    const RZ_MVC_View_Class_t* cls = RZ_MVC_View_ClassOf(view);
    switch (event->direction) {
        case 1:
        case 3:
            // A refusal is noted, and if the other way had been refused earlier, that way is tried
            // now with the same event. So after a refused "up", a refused "down" searches
            // backward, but still looks towards the bottom of the page.
            if (cls->tabForward(view, event, 0)) return true;
            view->forwardFailed = 1;
            return view->backwardFailed ? cls->tabBackward(view, event) : false;
        case 0:
        case 2:
            if (cls->tabBackward(view, event)) return true;
            view->backwardFailed = 1;
            return view->forwardFailed ? cls->tabForward(view, event, 0) : false;
        default: return false;
    }
}

RZ_LMgr_Box_t* RZ_MVC_View_NextTabBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    const RZ_Uint16 n = TabCount(view);
    // With no box focused, the first entry is the next one.
    if (!box) {
        for (RZ_Uint16 i = 0; i < n; ++i)
            if (RZ_LMgr_Box_t* entry = TabAt(view, i)) return entry;
        return nullptr;
    }
    const RZ_Uint16 i = TabIndexOf(view, box);
    // The sum is computed as an int, so it does not wrap. The last entry and a box outside the
    // list both give null.
    return i == 0xFFFF || i + 1 >= n ? nullptr : TabAt(view, static_cast<RZ_Uint16>(i + 1));
}

RZ_LMgr_Box_t* RZ_MVC_View_PrevTabBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    const RZ_Uint16 n = TabCount(view);
    if (!box) {
        // Counting from n down to 1 avoids an unsigned index going below 0, also for an empty
        // list.
        for (RZ_Uint16 i = n; i > 0; --i)
            if (RZ_LMgr_Box_t* entry = TabAt(view, static_cast<RZ_Uint16>(i - 1))) return entry;
        return nullptr;
    }
    const RZ_Uint16 i = TabIndexOf(view, box);
    return i == 0xFFFF || i == 0 ? nullptr : TabAt(view, static_cast<RZ_Uint16>(i - 1));
}

RZ_Bool RZ_MVC_View_TabForward(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event, RZ_Uint8 clearFirst) {
    // The pieces of a split link are one stop: the rest of the current link is skipped so that one
    // key press leaves it.
    RZ_LMgr_EventHandler_t* group = GroupOf(view->currentBox);
    RZ_LMgr_Box_t* candidate = RZ_MVC_View_NextTabBox(view, view->currentBox);
    while (candidate && InGroup(candidate, group)) candidate = RZ_MVC_View_NextTabBox(view, candidate);
    RZ_Bool success = false;
    if (candidate) success = RZ_MVC_View_ClassOf(view)->focusBox(view, candidate, event, clearFirst) == RZ_STAT_SUCCESS;
    // The refusal marks are cleared after a success and also at the end of the list. There
    // ProcessTabEvent sets just its own mark again, so reaching the end does not turn the focus
    // round.
    if (success || !candidate) view->backwardFailed = view->forwardFailed = 0;
    return success;
}

RZ_Bool RZ_MVC_View_TabBackward(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event) {
    RZ_LMgr_Box_t* candidate = RZ_MVC_View_PrevTabBox(view, view->currentBox);
    // Going back meets the last piece of a split link first, so the search walks on to its first
    // piece, where a forward move would also land.
    if (IsExactLink(candidate)) {
        RZ_LMgr_EventHandler_t* group = RZ_LMgr_Box_GetEventHandler(candidate);
        for (RZ_LMgr_Box_t* before; (before = RZ_MVC_View_PrevTabBox(view, candidate)) && InGroup(before, group);)
            candidate = before;
    }
    RZ_Bool success = false;
    if (candidate) success = RZ_MVC_View_ClassOf(view)->focusBox(view, candidate, event, 0) == RZ_STAT_SUCCESS;
    if (success || !candidate) view->backwardFailed = view->forwardFailed = 0;
    return success;
}

RZ_Status_t RZ_MVC_View_FocusBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Evt_TabEvent_t* event,
                                 RZ_Uint8 clearFirst) {
    if (!box) return RZ_STAT_FAILURE;
    // The current box is forgotten without a lost-focus event, which also switches off the two
    // checks against it below.
    if (clearFirst) view->currentBox = nullptr;
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    const RZ_MVC_View_Class_t* cls = RZ_MVC_View_ClassOf(view);
    const RZ_Int32 direction = event->direction;
    // When the current box has been scrolled out on the side the move points to, the move is
    // refused instead of jumping further out of view.
    if (view->currentBox && !cls->isBoxVisible(view, view->currentBox, &v) &&
        BeyondInDirection(view, view->currentBox->frame, v, direction))
        return RZ_STAT_FAILURE;
    if (clearFirst && !cls->isBoxVisible(view, box, &v)) return RZ_STAT_FAILURE;
    // The candidate may lie in the area visible now or in the one a single scroll step away. With
    // a step of 26, a top at 100 and a height of 180, moving down looks as far as 306. Near the
    // page start the shifted area stops at 0.
    RZ_GDI_Rectangle_t a = v;
    switch (direction) {
        case 0: a.x = static_cast<RZ_Int16>(v.x - view->scrollStepX < 0 ? 0 : v.x - view->scrollStepX); break;
        case 1: a.x = static_cast<RZ_Int16>(v.x + view->scrollStepX); break;
        case 2: a.y = static_cast<RZ_Int16>(v.y - view->scrollStepY < 0 ? 0 : v.y - view->scrollStepY); break;
        case 3: a.y = static_cast<RZ_Int16>(v.y + view->scrollStepY); break;
        default: return RZ_STAT_FAILURE;
    }
    bool accepted = RZ_MVC_View_IsBoxVisibleIn(view, box, &a, &v);
    // Sideways moves stay in the row, which means exactly the same top as the current box.
    if (accepted && (direction == 0 || direction == 1) && view->currentBox)
        accepted = box->frame.y == view->currentBox->frame.y;
    if (!accepted) return RZ_STAT_FAILURE;
    // With clearFirst the box was found visible above, so the flag also serves to suppress
    // scrolling.
    return cls->setCurrentBox(view, box, clearFirst, 1);
}

RZ_Bool RZ_MVC_View_IsBoxVisibleIn(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, const RZ_GDI_Rectangle_t* first,
                                   const RZ_GDI_Rectangle_t* second) {
    const RZ_MVC_View_Class_t* cls = RZ_MVC_View_ClassOf(view);
    return cls->isBoxVisible(view, box, first) || cls->isBoxVisible(view, box, second);
}

// A split link is visible when this piece or a later one is; pieces before the given box are not
// looked at.
RZ_Bool RZ_MVC_View_IsBoxVisible(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, const RZ_GDI_Rectangle_t* rectangle) {
    if (!box) return false;
    RZ_LMgr_EventHandler_t* group = GroupOf(box);
    for (RZ_LMgr_Box_t* piece = box; piece;) {
        RZ_GDI_Rectangle_t overlap{};
        // Enough in one direction will do: with minimums of 6, an overlap of 40 by 3 counts and
        // one of 5 by 5 does not.
        if (RZ_GDI_Rectangle_Intersect(&piece->frame, rectangle, &overlap) &&
            (overlap.width >= view->minVisibleWidth || overlap.height >= view->minVisibleHeight))
            return true;
        if (!group) return false;
        piece = RZ_MVC_View_NextTabBox(view, piece);
        // At the end of the tab list the piece is null, which belongs to no group, so the loop
        // ends here.
        if (!InGroup(piece, group)) return false;
    }
    return false;
}

RZ_Status_t RZ_MVC_View_SetCurrentBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 noScroll,
                                      RZ_Uint8 stepLimited) {
    if (box == view->currentBox) return RZ_STAT_SUCCESS;
    if (RZ_LMgr_Box_t* old = view->currentBox) {
        RZ_Evt_FocusEvent_t lost{};
        RZ_Evt_FocusEvent_Initialize(&lost, 0);
        // The lost-focus event is sent while the old box is still current, because dispatch starts
        // from the current box. If nothing takes the event, the focus stays where it is.
        if (!RZ_MVC_View_CallProcessEvent(view, &lost.super)) return RZ_STAT_FAILURE;
        // This must come before the refresh, since the active box given to the tree's listener and
        // the highlight in Draw are read from this field.
        view->currentBox = box;
        const RZ_Status_t status = RZ_LMgr_Box_Refresh(old);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // A null box just takes the focus away.
    if (!box) return RZ_STAT_SUCCESS;
    view->currentBox = box;
    RZ_Evt_FocusEvent_t gained{};
    RZ_Evt_FocusEvent_Initialize(&gained, 1);
    // The new box is already current, so the event reaches it. Its answer does not undo the move.
    RZ_MVC_View_CallProcessEvent(view, &gained.super);
    // When the scroll slot reports that it did nothing, the box itself is refreshed to show its
    // focus.
    if (!noScroll && !RZ_MVC_View_ClassOf(view)->scrollToBox(view, box, stepLimited)) return RZ_LMgr_Box_Refresh(box);
    return RZ_STAT_SUCCESS;
}

// ---- Scrolling ----

RZ_Bool RZ_MVC_View_GetHScrollAmount(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited,
                                     RZ_Uint16* amount, RZ_Int32* direction) {
    *amount = 0;
    *direction = 0;
    RZ_GDI_Rectangle_t b{};
    // The clipped rectangle is used here, so a box with no visible part asks for no scrolling.
    if (!RZ_LMgr_Box_GetVisibleRectangle(box, &b)) return false;
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    RZ_Int32 n = 0;
    if (v.x + v.width <= b.x + b.width) {
        // A box wider than the display is lined up by its left edge, otherwise its right edge is
        // brought in. With the display from 0 to 176 and a box from 170 to 190, the amount is 15.
        n = v.width <= b.width ? b.x - v.x + 1 : (b.x + b.width) - (v.x + v.width) + 1;
        *direction = 1;
    }
    // The left edge wins when both sides stick out. A box exactly at the edge asks for 1 to the
    // left, which ScrollTo limits at the page's start.
    if (b.x <= v.x) {
        n = v.x - b.x + 1;
        *direction = 0;
    }
    if (n <= 0) return false;
    // With a limit of 38, a distance of 60 is cut to 38, so a far box comes into view over several
    // moves.
    if (stepLimited && view->maxScrollStepX != 0 && n > view->maxScrollStepX) n = view->maxScrollStepX;
    *amount = static_cast<RZ_Uint16>(n);
    return true;
}

RZ_Bool RZ_MVC_View_GetVScrollAmount(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited,
                                     RZ_Uint16* amount, RZ_Int32* direction) {
    *amount = 0;
    *direction = 3;
    const RZ_GDI_Rectangle_t f = box->frame;
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    RZ_Int32 n = 0;
    // Without the step limit, a box below the display is brought to its top: from 100 to a box at
    // 500 is 400. With the limit, the move is just long enough to show the bottom edge.
    if (!stepLimited) {
        if (v.y + v.height <= f.y) n = f.y - v.y;
    } else if (v.y + v.height <= f.y + f.height) {
        n = v.height <= f.height ? f.y - v.y + 1 : (f.y + f.height) - (v.y + v.height) + 1;
    }
    // A box starting at or above the top edge scrolls up, whatever was found for the bottom.
    if (f.y <= v.y) {
        n = v.y - f.y + 1;
        *direction = 2;
    }
    // No scrolling goes with direction 3; ShowBox relies on that value even after false.
    if (n <= 0) {
        *direction = 3;
        return false;
    }
    if (stepLimited && view->maxScrollStepY != 0 && n > view->maxScrollStepY) n = view->maxScrollStepY;
    *amount = static_cast<RZ_Uint16>(n);
    return true;
}

RZ_Bool RZ_MVC_View_ScrollToBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited) {
    RZ_Uint16 amount = 0;
    RZ_Int32 direction = 0;
    RZ_Bool result = false;
    if (RZ_MVC_View_GetHScrollAmount(view, box, stepLimited, &amount, &direction))
        result = SendScroll(view, direction, amount);
    // The horizontal scroll is already done, and the visible rectangle is read again for this one.
    // When a vertical scroll is needed, its result replaces the horizontal one.
    if (RZ_MVC_View_GetVScrollAmount(view, box, stepLimited, &amount, &direction))
        return SendScroll(view, direction, amount);
    return result;
}

RZ_Bool RZ_MVC_View_ProcessScrollEvent(RZ_MVC_View_t* view, RZ_Evt_ScrollEvent_t* event) {
    // The origin is copied, so the context's own point stays unchanged for ScrollTo to compare
    // with.
    RZ_GDI_Point_t p = *RZ_GDI_DeviceContext_GetOrigin(view->deviceContext);
    const RZ_Int32 amount = event->amount;
    switch (event->direction) {
        case 0: p.x = static_cast<RZ_Int16>(p.x - amount); break;
        case 1: p.x = static_cast<RZ_Int16>(p.x + amount); break;
        case 2: p.y = static_cast<RZ_Int16>(p.y - amount); break;
        case 3: p.y = static_cast<RZ_Int16>(p.y + amount); break;
        default: return false;
    }
    // An origin outside the page is corrected there, and the event counts as handled even if the
    // position stays the same.
    RZ_MVC_View_ScrollTo(view, p);
    return true;
}

RZ_Status_t RZ_MVC_View_ScrollTo(RZ_MVC_View_t* view, RZ_GDI_Point_t p) {
    RZ_LMgr_Size_t e{};
    RZ_LMgr_RootBox_GetExtents(view->rootBox, &e);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(view->deviceContext);
    RZ_Int32 x = p.x, y = p.y;
    // The far end is limited before the near one, so a page smaller than the display ends at 0: a
    // height of 100 on a display of 180 gives -80, then 0.
    if (e.width < x + d->width) x = e.width - d->width;
    if (x < 0) x = 0;
    if (e.height < y + d->height) y = e.height - d->height;
    if (y < 0) y = 0;
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(view->deviceContext);
    // Without a change the record of rendered boxes is kept. With one, the origin moves but
    // nothing is drawn here.
    if (origin->x == x && origin->y == y) return RZ_STAT_SUCCESS;
    RZ_LMgr_RootBox_ClearRenderedBoxes(view->rootBox);
    const RZ_GDI_Point_t moved{static_cast<RZ_Int16>(x), static_cast<RZ_Int16>(y)};
    return RZ_GDI_DeviceContext_SetOrigin(view->deviceContext, &moved);
}

// The walk starts at the root on each call and passes over boxes up to the given one. Null gives
// the first active box; a box not in the tree gives null.
RZ_LMgr_Box_t* RZ_MVC_View_NextActiveBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, RootBoxOf(view)) != RZ_STAT_SUCCESS) return nullptr;
    bool passed = box == nullptr;
    RZ_LMgr_Box_t* found = nullptr;
    for (RZ_LMgr_Box_t* b; (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        if (!passed) {
            passed = b == box;
            continue;
        }
        if (!EventListenerOf(b)) continue;
        // An empty link piece has no place to show focus. Clipping is not tested here, unlike in
        // the tab list.
        if (RZ_Object_IsInstanceOf(b, &RZ_LMgr_ActiveContainerBox_Class) && (b->frame.width == 0 || b->frame.height == 0))
            continue;
        found = b;
        break;
    }
    RZ_Object_Terminate(&visitor);
    return found;
}

RZ_Status_t RZ_MVC_View_ShowBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    if (!box) return RZ_STAT_FAILURE;
    RZ_Uint16 amount = 0;
    RZ_Int32 direction = 0;
    // Showing a box goes the whole way at once, so no step limit is passed.
    if (RZ_MVC_View_GetHScrollAmount(view, box, 0, &amount, &direction)) SendScroll(view, direction, amount);
    RZ_Int32 vertical = 3;
    if (RZ_MVC_View_GetVScrollAmount(view, box, 0, &amount, &vertical)) SendScroll(view, vertical, amount);
    // Read after both scrolls, so the search below tests against the new position.
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view);
    RZ_LMgr_Box_t* target = nullptr;
    if (EventListenerOf(box)) {
        target = box;
    } else {
        RZ_LMgr_Box_t* start = nullptr;
        // After a scroll down, or none, the search starts from the current box's place, or the
        // wanted box's when none is current. After a scroll up it starts from the top of the page.
        if (vertical == 3) {
            const RZ_GDI_Rectangle_t r = view->currentBox ? view->currentBox->frame : box->frame;
            bool reachedRow = false;
            for (RZ_LMgr_Box_t* b = RZ_MVC_View_NextActiveBox(view, nullptr); b; b = RZ_MVC_View_NextActiveBox(view, b)) {
                // Once a box at or below the reference row is met, the row test is over and only
                // the left edge is compared.
                if (!reachedRow && b->frame.y < r.y) continue;
                reachedRow = true;
                if (b->frame.x < r.x) continue;
                start = b;
                break;
            }
        } else {
            start = RZ_MVC_View_NextActiveBox(view, nullptr);
        }
        if (!start) return RZ_STAT_FAILURE;
        const RZ_GDI_Rectangle_t r = box->frame;
        RZ_LMgr_Box_t* fallback = start;
        bool onRow = true;
        for (RZ_LMgr_Box_t* c = start; c; c = RZ_MVC_View_NextActiveBox(view, c)) {
            // The fallback is the last box before the first one that starts below the wanted box.
            // With the wanted top at 100 and boxes at 40, 90 and 130, it is the one at 90.
            onRow = onRow && c->frame.y <= r.y;
            if (onRow) fallback = c;
            RZ_GDI_Rectangle_t clipped{};
            // The first box in view wins over the fallback and ends the search.
            if (RZ_LMgr_Box_GetVisibleRectangle(c, &clipped) && RZ_MVC_View_ClassOf(view)->isBoxVisible(view, c, &v)) {
                target = c;
                break;
            }
        }
        if (!target) target = fallback;
    }
    if (target == view->currentBox) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* previous = view->currentBox;
    // The focus moves without lost and gained events, unlike in SetCurrentBox.
    view->currentBox = target;
    return RZ_LMgr_Box_Refresh(previous ? previous : target);
}

// ---- Access keys ----

RZ_Bool RZ_MVC_View_ProcessAccessKey(RZ_MVC_View_t* view, RZ_Evt_KeyEvent_t* event) {
    if (!HasTree(view)) return false;
    RZ_Uint32 key = 0;
    RZ_Bool control = false;
    // Characters and control keys are told apart by the flag, so equal numbers of the two kinds do
    // not match each other.
    if (RZ_Object_IsInstanceOf(event, &RZ_Evt_UnicodeKeyEvent_Class)) {
        key = reinterpret_cast<RZ_Evt_UnicodeKeyEvent_t*>(event)->character;
    } else if (RZ_Object_IsInstanceOf(event, &RZ_Evt_ControlKeyEvent_Class)) {
        key = static_cast<RZ_Uint32>(reinterpret_cast<RZ_Evt_ControlKeyEvent_t*>(event)->keyCode);
        control = true;
    } else {
        return false;
    }
    const RZ_Uint16 n = TabCount(view);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* box = TabAt(view, i);
        RZ_LMgr_AccessKey_t* accessKey = box ? AccessKeyOf(box) : nullptr;
        // The list is searched in focus order, and the first match gets the event.
        if (!accessKey || !RZ_LMgr_AccessKey_Matches(accessKey, key, control)) continue;
        // The matching box comes from the tab list and so has a listener, which makes ShowBox
        // focus that box itself.
        RZ_MVC_View_CallShowBox(view, box);
        return TriggerAccessKey(view, box);
    }
    return false;
}

RZ_Bool RZ_MVC_View_ActivateTabItem(RZ_MVC_View_t* view, RZ_Uint16 tabIndex) {
    // The index is 0-based into the present tab list, so one left from a longer list is refused
    // here.
    if (tabIndex >= TabCount(view)) return false;
    RZ_LMgr_Box_t* box = TabAt(view, tabIndex);
    if (!box) return false;
    RZ_MVC_View_CallSetCurrentBox(view, box, 0, 1);
    // The event goes to the box directly, whether or not the focus could be moved to it.
    return TriggerAccessKey(view, box);
}

// ---- The box-tree listener ----

RZ_MVC_View_t* RZ_MVC_View_OfListener(RZ_Object_t* listener) {
    // The listener pointer points inside the view, so a plain cast would give a wrong address; the
    // primary lookup takes off the offset from the listener table.
    return reinterpret_cast<RZ_MVC_View_t*>(RZ_Object_GetPrimary(listener));
}

RZ_GDI_DC* RZ_MVC_View_GetDeviceContext(RZ_Object_t* listener) {
    return RZ_MVC_View_OfListener(listener)->deviceContext;
}

RZ_LMgr_Box_t* RZ_MVC_View_GetActiveBox(RZ_Object_t* listener) {
    return RZ_MVC_View_OfListener(listener)->currentBox;
}

// The tree's boxes may no longer be used after a reset, so the pointers to them are dropped
// without sending focus events.
void RZ_MVC_View_BoxTreeReset(RZ_Object_t* listener) {
    RZ_MVC_View_t* view = RZ_MVC_View_OfListener(listener);
    view->currentBox = nullptr;
    EmptyTabList(view);
}

RZ_Status_t RZ_MVC_View_RefreshBox(RZ_Object_t*, RZ_LMgr_Box_t* box) {
    // Nothing is drawn: the call just checks that it was given a box.
    return RZ_Object_IsInstanceOf(box, &RZ_LMgr_Box_Class) ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}

// ---- The options list ----

void RZ_MVC_View_AddOptionItem(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag) {
    g_optionsList->addItem(label, id, flag);
}

void RZ_MVC_View_SetOptionItem(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value) {
    g_optionsList->setItem(position, field, value);
}

void RZ_MVC_View_SetOptionsListSinkForTest(const RZ_MVC_OptionsListSink_t* sink) {
    // Null brings back the real options list. The sink is not copied, so it must stay valid while
    // it is set.
    g_optionsList = sink ? sink : &kOptionsListObject;
}
