/*
 * Displays a box tree through a device context, with a root box owned by the view as the parent of
 * the tree and the start of formatting, rendering and box collection. A tree is set, then
 * formatted, then rendered; active boxes must be collected before keys are dispatched, because
 * dispatch looks only at that list. The root box reaches the view through an embedded listener,
 * whose reset call drops the current box and the list, since both hold plain pointers into the
 * tree. Fragments are shown by moving the context's origin, which the next render takes as its
 * viewport.
 */
#include "DocumentView.h"

#include <string>

#include "rz_lmgr_container.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// The listener is a member inside the view, not the view itself; the primary object is found
// through the offset stored in kListener.
RZ_DocumentView_t* ViewOf(RZ_Object_t* listener) {
    return reinterpret_cast<RZ_DocumentView_t*>(RZ_Object_GetPrimary(listener));
}

RZ_GDI_DC* ListenerDeviceContext(RZ_Object_t* listener) { return &ViewOf(listener)->dc->super; }

RZ_Object_t* ListenerView(RZ_Object_t* listener) { return &ViewOf(listener)->core; }

// The boxes are not owned here, so forgetting them is enough. The vector is kept, empty, for the
// next collection.
void ListenerTreeReset(RZ_Object_t* listener) {
    RZ_DocumentView_t* view = ViewOf(listener);
    view->currentBox = nullptr;
    if (view->activeBoxes) RZ_ADT_DynamicVector_Clear(view->activeBoxes);
}

// The offset must name the same member whose address ViewConstruct hands to the root box, or
// ViewOf would arrive at the wrong address.
const RZ_LMgr_IBoxTreeListener_Class_t kListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary}, offsetof(RZ_DocumentView_t, listener)},
    ListenerDeviceContext,
    ListenerView,
    nullptr,
    nullptr,
    nullptr,
    ListenerTreeReset,
    nullptr};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kListener), nullptr};

// Returns a copy that outlives the text's buffer, which is freed only when the call asks for it.
// Null text gives an empty string.
std::u16string Characters(RZ_Text_Abstract_t* text) {
    if (!text) return {};
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                                    &mustFree);
    std::u16string out = chars ? std::u16string(reinterpret_cast<const char16_t*>(chars), count) : std::u16string();
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

// Tests the box itself, then its children in order, so the first match in pre-order is returned.
// Boxes that are not containers end their branch.
RZ_LMgr_Box_t* Find(RZ_LMgr_Box_t* box, const std::u16string& id) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_ANCHOR_ID, &v) == RZ_STAT_SUCCESS &&
        (v.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Text &&
        Characters(static_cast<RZ_Text_Abstract_t*>(v.value.object)) == id)
        return box;
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        if (RZ_LMgr_Box_t* found = Find(RZ_LMgr_ContainerBox_GetChild(container, i), id)) return found;
    return nullptr;
}

RZ_Status_t Nothing(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadingState(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoReport(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32, RZ_HED_ErrorCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t NoNotify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoCookies(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }

RZ_Status_t ShowFragment(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment) {
    // This listener's class carries offset 0 and is not in kInterfaces, so ViewOf cannot serve
    // here; the view is reached by subtracting the member's offset by hand.
    auto* view = reinterpret_cast<RZ_DocumentView_t*>(reinterpret_cast<RZ_Uint8*>(listener) -
                                                      offsetof(RZ_DocumentView_t, documentListener));
    RZ_LMgr_Box_t* box = RZ_HED_FindAnchor(boxTree, fragment);
    if (!box) return RZ_STAT_NOT_FOUND;
    RZ_GDI_DC* dc = &view->dc->super;
    // Only the vertical position changes: with the origin at (0, 40) and a box at y 300 it becomes
    // (0, 300). Nothing is drawn until the next render, and a missing fragment leaves the origin
    // alone.
    const RZ_GDI_Point_t origin{RZ_GDI_DeviceContext_GetOrigin(dc)->x, box->frame.y};
    RZ_GDI_DeviceContext_SetOrigin(dc, &origin);
    return RZ_STAT_SUCCESS;
}

const RZ_HED_IDocumentListener_Class_t kDocumentListener = {
    {{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    Nothing,
    NoLoadComplete,
    Nothing,
    NoLoadingState,
    NoReport,
    ShowFragment,
    NoNotify,
    NoCookies};

RZ_Status_t ViewConstruct(RZ_Object_t* object, va_list* args) {
    auto* view = reinterpret_cast<RZ_DocumentView_t*>(object);
    // Must be passed as exactly this type, as RZ_DocumentView_New does, since a variable argument
    // is not converted on reading.
    const RZ_Word owner = va_arg(*args, RZ_Word);
    view->dc = RZ_GDI_UJXDeviceContext_New();
    if (!view->dc) return RZ_STAT_OUT_OF_MEMORY;
    // The device context has to exist first, because the starting origin is the top left of its
    // display bounds.
    const RZ_GDI_Rectangle_t* area = RZ_GDI_DeviceContext_GetDisplayBounds(&view->dc->super);
    const RZ_GDI_Point_t origin{area->x, area->y};
    RZ_GDI_DeviceContext_SetOrigin(&view->dc->super, &origin);
    RZ_GDI_DeviceContext_SetClipRect(&view->dc->super, nullptr);
    view->activeBoxes = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, 4);
    if (!view->activeBoxes) return RZ_STAT_OUT_OF_MEMORY;
    view->root = RZ_LMgr_RootBox_New(owner);
    if (!view->root) return RZ_STAT_OUT_OF_MEMORY;
    view->root->boxTreeListener = &view->listener;
    view->root->blinkEnabled = 1;
    view->documentListener.objClass = RZ_Class(&kDocumentListener);
    return RZ_STAT_SUCCESS;
}

// The root box goes first: its listener points back into this view, so the vector and device
// context should still be there while it is torn down. Null tests allow for a view whose
// construction stopped early.
void ViewDestruct(RZ_Object_t* object) {
    auto* view = reinterpret_cast<RZ_DocumentView_t*>(object);
    if (view->root) RZ_Object_Delete(view->root);
    view->root = nullptr;
    if (view->activeBoxes) RZ_Object_Delete(view->activeBoxes);
    view->activeBoxes = nullptr;
    if (view->dc) RZ_Object_Delete(view->dc);
    view->dc = nullptr;
}

RZ_LMgr_Box_t* RootBox(RZ_DocumentView_t* view) { return &view->root->super.super.super.super.super; }

// Null both when the box has no such property and when the value is of another type, so callers
// need a single test.
RZ_LMgr_AccessKey_t* KeyOf(RZ_LMgr_Box_t* box) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetRawProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, &v) != RZ_STAT_SUCCESS) return nullptr;
    return v.type == RZ_CSS_ValueType_AccessKey ? static_cast<RZ_LMgr_AccessKey_t*>(v.value.object) : nullptr;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_DocumentView_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
    sizeof(RZ_DocumentView_t),
    ViewConstruct,
    ViewDestruct};

RZ_DocumentView_t* RZ_DocumentView_New(RZ_Word owner) {
    return static_cast<RZ_DocumentView_t*>(RZ_Object_New(&RZ_DocumentView_Class, owner));
}

RZ_Status_t RZ_DocumentView_Format(RZ_DocumentView_t* view) {
    RZ_LMgr_Box_t* root = RootBox(view);
    root->frame = *RZ_GDI_DeviceContext_GetDisplayBounds(&view->dc->super);
    // Formatting starts from the display's position and width with no height, so a height left by
    // an earlier pass does not carry over.
    root->frame.height = 0;
    RZ_Logger_Log(3, "Start box tree formatting...");
    RZ_Status_t status = RZ_LMgr_RootBox_Initialize(view->root);
    if (status == RZ_STAT_SUCCESS) {
        RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
        if (!context) return RZ_STAT_OUT_OF_MEMORY;
        auto* flow = &view->root->super.super;
        status = RZ_LMgr_FlowBox_InitializeContext(flow, context);
        if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_FormatBox_FormatContainer(&flow->super, &flow->super.super, context);
        // Reached whether or not the formatting succeeded, so the context lives for this one pass
        // only.
        RZ_Object_Delete(context);
    }
    RZ_Logger_Log(3, "End box tree formatting...");
    return status;
}

RZ_Status_t RZ_DocumentView_Render(RZ_DocumentView_t* view) {
    RZ_GDI_DC* dc = &view->dc->super;
    RZ_Status_t status = RZ_GDI_DeviceContext_SetClipRect(dc, nullptr);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_Clear(dc);
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(dc);
    const RZ_GDI_Rectangle_t* area = RZ_GDI_DeviceContext_GetDisplayBounds(dc);
    // Position from the scroll origin, size from the display: origin (0, 300) on a 240 by 320
    // display gives the rectangle 0, 300, 240, 320.
    const RZ_GDI_Rectangle_t viewport{origin->x, origin->y, area->width, area->height};
    if (status == RZ_STAT_SUCCESS)
        status = RZ_LMgr_Box_RenderBox(RootBox(view), dc, &viewport, view->currentBox, RZ_LMGR_RENDER_RECORD);
    return status;
}

RZ_Status_t RZ_DocumentView_Show(RZ_DocumentView_t* view) {
    const RZ_Status_t status = RZ_DocumentView_Render(view);
    // Flushed even if rendering failed; the status returned is that of the render.
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, nullptr);
    return status;
}

RZ_Status_t RZ_DocumentView_SetBoxTree(RZ_DocumentView_t* view, RZ_LMgr_Box_t* tree) {
    auto* root = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(RootBox(view));
    // The reset comes while the old tree is still attached; only then are the children removed.
    RZ_LMgr_RootBox_Reset(view->root);
    while (RZ_LMgr_ContainerBox_GetChildCount(root) > 0)
        RZ_LMgr_ContainerBox_RemoveChild(root, RZ_LMgr_ContainerBox_GetChild(root, 0));
    return tree ? RZ_LMgr_ContainerBox_AddChild(root, tree) : RZ_STAT_SUCCESS;
}

void RZ_DocumentView_SetCurrentBox(RZ_DocumentView_t* view, RZ_LMgr_Box_t* box) { view->currentBox = box; }

RZ_Status_t RZ_DocumentView_CollectActiveBoxes(RZ_DocumentView_t* view) {
    RZ_ADT_DynamicVector_Clear(view->activeBoxes);
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, RootBox(view)) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_LMgr_Box_t* box; status == RZ_STAT_SUCCESS && (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        // Only boxes that can receive events and have a visible rectangle are kept, so a hidden
        // box cannot be reached by its access key.
        if (!RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class)) continue;
        if (!RZ_LMgr_Box_GetVisibleRectangle(box, nullptr)) continue;
        // Conflicts are settled against the boxes collected so far, so this must precede the box's
        // own insertion, or its key would be compared with itself.
        if (RZ_LMgr_AccessKey_t* key = KeyOf(box))
            RZ_LMgr_AccessKey_ResolveConflicts(key, &view->activeBoxes->super);
        if (!RZ_ADT_DynamicVector_InsertAt(view->activeBoxes, &box, RZ_ADT_VECTOR_LAST)) status = RZ_STAT_OUT_OF_MEMORY;
    }
    // The visitor lives on the stack, so it is terminated and not deleted. A failed insertion ends
    // the loop through the status and still passes here.
    RZ_Object_Terminate(&visitor);
    return status;
}

// The first collected box whose key matches gets the event and the search ends there, whatever the
// outcome. True means that its listener processed the event.
RZ_Bool RZ_DocumentView_DispatchKey(RZ_DocumentView_t* view, RZ_Uint32 key, RZ_Bool isControlKey) {
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(view->activeBoxes);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* box = *static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(view->activeBoxes, i));
        RZ_LMgr_AccessKey_t* accessKey = KeyOf(box);
        if (!accessKey || !RZ_LMgr_AccessKey_Matches(accessKey, key, isControlKey)) continue;
        // Set before the event is sent, so the box is already current while its listener runs, and
        // it stays current if the event is not handled.
        view->currentBox = box;
        RZ_Evt_AccessKeyEvent_t event{};
        if (RZ_Evt_AccessKeyEvent_Initialize(&event) != RZ_STAT_SUCCESS) return false;
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        return listener && RZ_LMgr_IEventListener_ProcessEvent(listener, &event.super.super) != 0;
    }
    return false;
}

RZ_LMgr_Box_t* RZ_HED_FindAnchor(RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment) {
    // Either argument missing means no match; the search itself expects a real box.
    return boxTree && fragment ? Find(boxTree, Characters(fragment)) : nullptr;
}
