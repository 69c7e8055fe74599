/*
 * Shows a page on the phone's display and turns keys into focus moves and scrolling. Drawing lets
 * the base view paint and then sets the softkey option item from the focused box, so the label is
 * only as fresh as the last draw. A key is tried as an access key, then by the base view, then as
 * a tab and at last as a scroll. Redraw requests from the box tree do not paint; they mark the
 * attached widget dirty.
 */
#include "rz_mvc_ujxview.h"

#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_input.h"
#include "rz_fbox_select.h"
#include "colorscheme.h"
#include "gdi.h"
#include "ooc.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_shell_services.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "text.h"

namespace {

RZ_MVC_UJXView_t* Ujx(RZ_MVC_View_t* view) { return reinterpret_cast<RZ_MVC_UJXView_t*>(view); }

// Whether the browser has the focus: the browser application's flag, read
// through the application services table that the view was made with (its
// root box keeps it); without a table there is no application to take the
// focus away.
bool BrowserFocused(RZ_MVC_View_t* view) {
    const auto* services = reinterpret_cast<const RZ_Browser_AppServices_t*>(view->rootBox->owner);
    return !services || !services->hasFocus || services->hasFocus() != 0;
}

// Entries are matched by position. The small function only adapts the return type of GetActiveBox;
// redraw and the two action entries are the phone's own.
const RZ_LMgr_IBoxTreeListener_Class_t kBoxTreeListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_MVC_View_t, boxTreeListener)},
    RZ_MVC_View_GetDeviceContext,
    [](RZ_Object_t* listener) { return reinterpret_cast<RZ_Object_t*>(RZ_MVC_View_GetActiveBox(listener)); },
    RZ_MVC_UJXView_Redraw,
    RZ_MVC_UJXView_AddAction,
    RZ_MVC_UJXView_RemoveAction,
    RZ_MVC_View_BoxTreeReset,
    RZ_MVC_View_RefreshBox};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kBoxTreeListener), nullptr};

void HideItem(RZ_Uint16 item) { RZ_MVC_View_SetOptionItem(item, RZ_MVC_OPTION_SHOWN, 0); }
void ShowItem(RZ_Uint16 item) { RZ_MVC_View_SetOptionItem(item, RZ_MVC_OPTION_SHOWN, 1); }

// A text's characters as a new terminated UCS-2 string; null when there
// are none.
RZ_Ucs2* NewString(RZ_Text_Abstract_t* text) {
    if (!text) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool allocated = false;
    RZ_Ucs2* chars =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &allocated);
    if (!chars) return nullptr;
    // An allocated buffer passes to the caller as it is. Otherwise the characters belong to the
    // text and must be copied, since the caller frees what it gets.
    if (allocated) return chars;
    // The count leaves out the terminator: 4 characters need room for 5, the last set to 0 below.
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((count + 1) * sizeof(RZ_Ucs2)));
    if (!copy) return nullptr;
    for (RZ_Text_Length_t i = 0; i < count; ++i) copy[i] = chars[i];
    copy[count] = 0;
    return copy;
}

// The softkey label of the focused box: a text id, or a string made here
// (`made`), or none.
struct Label {
    // Holds either a text id in pointer form or the same address as made, so it must never be
    // freed through this field.
    const RZ_Ucs2* text = nullptr;
    RZ_Ucs2* made = nullptr;
    // Each setter first releases an earlier string, which lets a later choice override an earlier
    // one without a leak.
    void Id(RZ_Uint16 id) {
        Free();
        text = reinterpret_cast<const RZ_Ucs2*>(TEXT_ID(id));
    }
    void String(RZ_Ucs2* string) {
        Free();
        made = string;
        text = string;
    }
    void None() {
        Free();
        text = nullptr;
    }
    // Leaves text as it was, so after freeing a made string text must be set again before it is
    // read.
    void Free() {
        if (made) RZ_Mem_Free(made);
        made = nullptr;
    }
};

// The tests are not exclusive: a box that is an instance of several classes ends with the label of
// the last matching test, so their order matters.
void ChooseLabel(RZ_LMgr_Box_t* box, Label* label) {
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_InputBox_Class)) label->Id(RZ_MVC_UJXVIEW_LABEL_INPUT);
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_SelectBox_Class)) label->Id(RZ_MVC_UJXVIEW_LABEL_SELECT);
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_ButtonBox_Class)) {
        auto* button = reinterpret_cast<RZ_FBox_ButtonBox_t*>(box);
        label->Id(RZ_MVC_UJXVIEW_LABEL_BUTTON);
        // Type 2 gets no softkey label even when it has a value. For other types the value
        // replaces the general button label, which stays if no string can be made.
        if (button->buttonType == 2)
            label->None();
        else if (RZ_Ucs2* value = NewString(button->value))
            label->String(value);
    }
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_ImageButtonBox_Class)) {
        RZ_Ucs2* text = NewString(reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(box)->label);
        // Unlike the plain button, an empty string counts as no label here.
        if (text && text[0] != 0) {
            label->String(text);
        } else {
            // This string was never handed to the label, so nobody else would free it.
            if (text) RZ_Mem_Free(text);
            label->Id(RZ_MVC_UJXVIEW_LABEL_BUTTON);
        }
    }
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveContainerBox_Class)) {
        // Besides the label, this switches the extra option item at once: shown for linkKind 1,
        // hidden for other kinds.
        if (reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(box)->linkKind == 1) {
            label->Id(RZ_MVC_UJXVIEW_LABEL_CALL_LINK);
            ShowItem(RZ_MVC_UJXVIEW_EXTRA_ITEM);
        } else {
            label->Id(RZ_MVC_UJXVIEW_LABEL_LINK);
            HideItem(RZ_MVC_UJXVIEW_EXTRA_ITEM);
        }
    }
    // The radio test comes first, so a box that is an instance of both classes gets the radio
    // label. A check box's state is read at each draw, so a toggled box needs a redraw to change
    // its label.
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class))
        label->Id(RZ_MVC_UJXVIEW_LABEL_RADIO);
    else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class))
        label->Id(RZ_FBox_CheckBox_GetState(box) ? RZ_MVC_UJXVIEW_LABEL_CHECKED : RZ_MVC_UJXVIEW_LABEL_UNCHECKED);
}

// A drawing context on the phone display for a bar: its clip, the second
// colour 255, pen width 1, line thickness 3.
GDI_CONTEXT BarContext(RZ_Int32 x, RZ_Int32 y, RZ_Int32 width, RZ_Int32 height) {
    // Works on a copy, so the shared default context stays unchanged. The clip fields are 8 bits
    // wide, so the bar must lie within 0 to 255. Callers set fg before each drawing call.
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.clip_x = static_cast<std::uint8_t>(x);
    ctx.clip_y = static_cast<std::uint8_t>(y);
    ctx.clip_width = static_cast<std::uint8_t>(width);
    ctx.clip_height = static_cast<std::uint8_t>(height);
    ctx.bg = 255;
    ctx.pen_width = 1;
    ctx.thickness = 3;
    return ctx;
}

std::uint16_t SchemeColour(std::uint8_t id) {
    return colorscheme_get_display_color(colorscheme_get_current(), id);
}

}  // namespace

// Box tree, drawing, event handling and scroll bars are replaced; tabbing, focus and visibility
// stay with the base view. Code here calls draw, tabForward and isBoxVisible through the object's
// class, so a derived class's versions take effect.
const RZ_MVC_View_Class_t RZ_MVC_UJXView_Class = {
    {{{RZ_Class(&RZ_MVC_View_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
     sizeof(RZ_MVC_UJXView_t),
     RZ_MVC_UJXView_Construct,
     nullptr},
    RZ_MVC_UJXView_SetBoxTree,
    RZ_MVC_UJXView_Draw,
    RZ_MVC_View_DispatchEvent,
    RZ_MVC_UJXView_ProcessEvent,
    RZ_MVC_UJXView_DrawHScrollBar,
    RZ_MVC_UJXView_DrawVScrollBar,
    RZ_MVC_View_TabForward,
    RZ_MVC_View_TabBackward,
    RZ_MVC_View_BuildTabList,
    RZ_MVC_View_FocusBox,
    RZ_MVC_View_ScrollToBox,
    RZ_MVC_View_ShowBox,
    RZ_MVC_View_IsBoxVisible,
    RZ_MVC_View_SetCurrentBox};

// The word must be 0 or the address of an RZ_Browser_AppServices_t, because BrowserFocused casts
// the root box's owner back to that type.
RZ_MVC_UJXView_t* RZ_MVC_UJXView_New(RZ_Word appServices) {
    return static_cast<RZ_MVC_UJXView_t*>(RZ_Object_New(&RZ_MVC_UJXView_Class, appServices));
}

RZ_Status_t RZ_MVC_UJXView_Construct(RZ_Object_t* object, va_list* args) {
    // Runs first so that the phone's scroll steps and limits below overwrite whatever the base has
    // set.
    const RZ_Status_t status = RZ_MVC_View_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_MVC_UJXView_t* view = Ujx(reinterpret_cast<RZ_MVC_View_t*>(object));
    view->lastKey = 0;
    view->lastKeyChar = 0;
    view->keyPending = 0;
    RZ_MVC_View_t* base = &view->super;
    base->maxScrollStepX = base->maxScrollStepY = RZ_MVC_UJXVIEW_MAX_SCROLL_STEP;
    base->scrollStepX = base->scrollStepY = RZ_MVC_UJXVIEW_SCROLL_STEP;
    base->minVisibleWidth = base->minVisibleHeight = RZ_MVC_UJXVIEW_MIN_VISIBLE;
    RZ_GDI_UJXDeviceContext_t* dc = RZ_GDI_UJXDeviceContext_New();
    if (!dc) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_MVC_View_SetDeviceContext(base, &dc->super);
}

RZ_Status_t RZ_MVC_UJXView_SetWidget(RZ_MVC_UJXView_t* view, void* widget) {
    // The widget can be attached only once; even the same one is refused the second time. Passing
    // null leaves the view open for a later call.
    if (view->widget) return RZ_STAT_ALREADY_INITIALIZED;
    view->widget = widget;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXView_SetBoxTree(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree) {
    // The shown label belongs to a box of the old tree, so it goes before the trees are exchanged.
    HideItem(RZ_MVC_UJXVIEW_SOFTKEY_ITEM);
    // Points into the old tree and must not survive it.
    view->currentBox = nullptr;
    const RZ_Status_t status = RZ_MVC_View_SetBoxTree(view, tree);
    if (status == RZ_STAT_SUCCESS) {
        // A tab in direction 3 (down) puts the focus on a box of the new tree. Its result is
        // ignored, since a page with nothing to focus is still valid.
        RZ_Evt_TabEvent_t down{};
        RZ_Evt_TabEvent_Initialize(&down, 3);
        RZ_MVC_View_ClassOf(view)->tabForward(view, &down, 1);
    }
    return status;
}

RZ_Status_t RZ_MVC_UJXView_Draw(RZ_MVC_View_t* view) {
    // An empty page returns before the softkey step, so the item keeps the state that SetBoxTree
    // gave it.
    if (RZ_LMgr_ContainerBox_GetChildCount(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view->rootBox)) == 0)
        return RZ_STAT_SUCCESS;
    RZ_MVC_View_Draw(view);
    const RZ_GDI_Rectangle_t visible = RZ_MVC_View_GetVisibleRectangle(view);
    RZ_LMgr_Box_t* box = view->currentBox;
    Label label;
    // A focused box that has been scrolled out of view gets no label, so the softkey does not
    // offer an action on something unseen.
    if (box && RZ_MVC_View_ClassOf(view)->isBoxVisible(view, box, &visible)) ChooseLabel(box, &label);
    if (label.text) {
        RZ_MVC_View_SetOptionItem(RZ_MVC_UJXVIEW_SOFTKEY_ITEM, RZ_MVC_OPTION_ID, static_cast<RZ_Word>(-1));
        RZ_MVC_View_SetOptionItem(RZ_MVC_UJXVIEW_SOFTKEY_ITEM, RZ_MVC_OPTION_LABEL,
                                  reinterpret_cast<RZ_Word>(label.text));
        ShowItem(RZ_MVC_UJXVIEW_SOFTKEY_ITEM);
    } else {
        HideItem(RZ_MVC_UJXVIEW_SOFTKEY_ITEM);
        HideItem(RZ_MVC_UJXVIEW_EXTRA_ITEM);
    }
    // Label has no destructor, so a made string has to be released here, after the option item was
    // set.
    label.Free();
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_MVC_UJXView_ProcessEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event) {
    const bool key = RZ_Object_IsInstanceOf(event, &RZ_Evt_KeyEvent_Class);
    // Without the focus a key is reported as handled, so that nothing further acts on it.
    if (key && !BrowserFocused(view)) return true;
    if (key && reinterpret_cast<RZ_Evt_KeyEvent_t*>(event)->flag1 &&
        RZ_MVC_View_ProcessAccessKey(view, reinterpret_cast<RZ_Evt_KeyEvent_t*>(event)))
        return true;
    if (RZ_MVC_View_ProcessEvent(view, event)) {
        // A timer event that the base handled may have changed the page, so it is painted at once
        // and not through the widget.
        if (RZ_Object_IsInstanceOf(event, &RZ_Evt_TimerEvent_Class)) RZ_MVC_View_ClassOf(view)->draw(view);
        return true;
    }
    if (!RZ_Object_IsInstanceOf(event, &RZ_Evt_ControlKeyEvent_Class)) return false;
    const RZ_Int32 code = reinterpret_cast<RZ_Evt_ControlKeyEvent_t*>(event)->keyCode;
    // Codes 2 to 5 become directions 0 to 3, with 2 and 3 horizontal and 4 and 5 vertical. Code 5
    // first tries a tab in direction 3 and, if that is not handled, scrolls in direction 3 by
    // scrollStepY.
    if (code < 2 || code > 5) return false;
    RZ_Evt_TabEvent_t tab{};
    RZ_Evt_TabEvent_Initialize(&tab, code - 2);
    // The tab goes first: scrolling happens only when the focus could not move that way. Both
    // events live on the stack and end with this call.
    if (RZ_MVC_View_ProcessEvent(view, &tab.super)) return true;
    RZ_Evt_ScrollEvent_t scroll{};
    const RZ_Int16 amount = code <= 3 ? view->scrollStepX : view->scrollStepY;
    RZ_Evt_ScrollEvent_Initialize(&scroll, code - 2, static_cast<RZ_Uint16>(amount));
    return RZ_MVC_View_ProcessEvent(view, &scroll.super);
}

RZ_MVC_UJXView_ScrollBar_t RZ_MVC_UJXView_HScrollBarGeometry(const RZ_GDI_Rectangle_t* d, RZ_Uint8 position,
                                                             RZ_Uint8 size) {
    // Multiplying before dividing keeps the precision. With x 0, y 20, width 128, height 100,
    // position 50 and size 25, length is 126, the knob starts at 63, is 31 long (31.5 cut off) and
    // the line is at 121.
    const RZ_Int32 length = d->width - 2;
    return RZ_MVC_UJXView_ScrollBar_t{static_cast<RZ_Int16>(d->x + position * length / 100),
                                      static_cast<RZ_Int16>(size * length / 100),
                                      static_cast<RZ_Int16>(d->y + d->height + 1)};
}

RZ_MVC_UJXView_ScrollBar_t RZ_MVC_UJXView_VScrollBarGeometry(const RZ_GDI_Rectangle_t* d, RZ_Uint8 position,
                                                             RZ_Uint8 size) {
    const RZ_Int32 length = d->height - 2;
    RZ_Int32 knob = size * length / 100;
    // A long page would give a knob too small to see, so it is raised to the minimum. With x 0, y
    // 20, width 120, height 102, position 40 and size 30, the knob starts at 61, is 30 long unless
    // the minimum is larger, and the line is at 121.
    if (knob < RZ_MVC_UJXVIEW_MIN_KNOB) knob = RZ_MVC_UJXVIEW_MIN_KNOB;
    return RZ_MVC_UJXView_ScrollBar_t{static_cast<RZ_Int16>(d->y + 1 + position * length / 100),
                                      static_cast<RZ_Int16>(knob), static_cast<RZ_Int16>(d->x + d->width + 1)};
}

RZ_Status_t RZ_MVC_UJXView_DrawHScrollBar(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size) {
    // Size is a percentage: at 100 the whole width is visible and nothing is drawn, not even the
    // track.
    if (size == 100) return RZ_STAT_SUCCESS;
    const RZ_GDI_Rectangle_t d = *RZ_GDI_DeviceContext_GetDisplayBounds(view->deviceContext);
    const RZ_MVC_UJXView_ScrollBar_t bar = RZ_MVC_UJXView_HScrollBarGeometry(&d, position, size);
    GDI_CONTEXT ctx = BarContext(d.x, d.y + d.height, d.width, 4);
    const RZ_Int16 y = bar.line, x = bar.knobStart, k = bar.knobLength;
    ctx.fg = SchemeColour(RZ_MVC_UJXVIEW_TRACK_COLOUR);
    gdi_line(&gdi_lcd_disp, &ctx, d.x, y, static_cast<RZ_Int16>(d.x + d.width), y);
    // The knob is drawn twice, first in colour 0 and then one pixel further in, so its ends stay
    // in colour 0. A start of 63 and length 31 give a line from 63 to 94 and an inner one from 64
    // to 92.
    ctx.fg = 0;
    gdi_line(&gdi_lcd_disp, &ctx, x, y, static_cast<RZ_Int16>(x + k), y);
    ctx.fg = SchemeColour(RZ_MVC_UJXVIEW_KNOB_COLOUR);
    gdi_line(&gdi_lcd_disp, &ctx, static_cast<RZ_Int16>(x + 1), y, static_cast<RZ_Int16>(x + k - 2), y);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXView_DrawVScrollBar(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size) {
    if (size == 100) return RZ_STAT_SUCCESS;
    const RZ_GDI_Rectangle_t d = *RZ_GDI_DeviceContext_GetDisplayBounds(view->deviceContext);
    const RZ_MVC_UJXView_ScrollBar_t bar = RZ_MVC_UJXView_VScrollBarGeometry(&d, position, size);
    // The strip of 4 pixels lies just right of the display bounds. With x 0 and width 120 the clip
    // covers columns 120 to 123, and the bar fills 121 to 123.
    GDI_CONTEXT ctx = BarContext(d.x + d.width, d.y, 4, d.height);
    const RZ_Int16 x = bar.line, y = bar.knobStart, k = bar.knobLength;
    ctx.fg = SchemeColour(RZ_MVC_UJXVIEW_TRACK_COLOUR);
    gdi_fillrect(&gdi_lcd_disp, &ctx, x, d.y, 3, d.height);
    ctx.fg = 0;
    gdi_fillrect(&gdi_lcd_disp, &ctx, x, y, 3, k);
    ctx.fg = SchemeColour(RZ_MVC_UJXVIEW_KNOB_COLOUR);
    // Leaves one row of colour 0 above and below: a knob at 61 with length 30 covers rows 61 to
    // 90, its inner part 62 to 89.
    gdi_fillrect(&gdi_lcd_disp, &ctx, x, static_cast<RZ_Int16>(y + 1), 3, static_cast<RZ_Int16>(k - 2));
    return RZ_STAT_SUCCESS;
}

void RZ_MVC_UJXView_Redraw(RZ_Object_t* listener, RZ_LMgr_Box_t*) {
    auto* view = Ujx(RZ_MVC_View_OfListener(listener));
    // The box is ignored, so the request concerns the whole widget; before SetWidget it has no
    // effect.
    if (view->widget) ooc_send1(view->widget, RZ_MVC_UJXVIEW_WIDGET_DIRTY, 1);
}

RZ_Status_t RZ_MVC_UJXView_AddAction(RZ_Object_t*, RZ_LMgr_Action_t* action) {
    // Only checks that the action exists and has a class; the view keeps no list of actions, so
    // RemoveAction has nothing to take out either.
    return action && action->core.objClass ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}

RZ_Status_t RZ_MVC_UJXView_RemoveAction(RZ_Object_t*, RZ_LMgr_Action_t* action) {
    return action && action->core.objClass ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}
