// ScrollBitmapWidget and BmpAnchorWidget.
#include "wgt_scrollbitmap.h"

#include <algorithm>

#include "cm_timer.h"
#include "gifconv.h"
#include "host/fatal.h"
#include "outdev.h"
#include "panel.h"
#include "text.h"
#include "wgt_phonenum.h"
#include "wgt_selectbitmap.h"

namespace {

// Shows an image through a window of rows that moves on command. The command events only store a
// number; Draw hands it to ScrollUpdate, which works out the part of the image to show, reports
// the ends and clears the command. For an image with several frames Draw also starts a one-shot
// timer, whose expiry runs NextFrame; that marks the widget dirty and lets the next Draw start the
// timer again. Attribute values live in two places, the parent's lists read through ListValue and
// the widget's own fields, which loading and the setters overwrite.
const FontSpec kDefaultPair = {"velto_16", "norm"};

// The first word is the number of words, itself included. A long attribute takes two words and a
// short one takes one: 1 + 3 * 2 + 8 = 15. Change the count and the assertion together with the
// entries.
const AttrWord kDefaults[] = {
    15,
    attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kDefaultPair),
    attr_long(ATTR_TEXT_FALLBACK_SPEC), 0,
    attr_long(ATTR_BMP_SOURCE), 0,
    attr_short(ATTR_BMP_WIDTH, 0), attr_short(ATTR_BMP_HEIGHT, 0), attr_short(ATTR_BMP_LOOPS, 0),
    attr_short(ATTR_BMP_FRAMES, 0), attr_short(ATTR_BMP_SIZE, 0), attr_short(0xC031, 1), attr_short(0xC032, 1),
    attr_short(ATTR_BMP_SHOWN, 1),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 15);
const AttrWord kAnchorDefaults[] = {
    7,
    attr_short(0xC089, 4), attr_short(0xC068, 1), attr_short(0xC069, 1), attr_short(0xC06A, 1), attr_short(0xC06B, 1),
    attr_short(0xC01F, 7),
};
static_assert(sizeof kAnchorDefaults / sizeof(AttrWord) == 7);

// Serves the anchor too, since a ScrollBitmapWidget is its first member.
ScrollBitmapWidget* B(void* o) { return static_cast<ScrollBitmapWidget*>(o); }

// Asks the parent class, because GetAttribute here answers from the fields and for the source
// returns the decoded buffer. The class is named outright and not taken from the object: for an
// anchor, the parent of its own class would lead back to GetAttribute.
OocWord ListValue(void* o, std::uint16_t id) {
    return ooc_send_super(&ScrollBitmapWidget_Class.base, o, WGT_GET_ATTRIBUTE, id, 0, 0);
}
// A missing attribute reads as 0, so callers can't tell it from a 0 that was given.
std::uint16_t ListShort(void* o, std::uint16_t id) {
    const OocWord v = ListValue(o, id);
    return v == ATTR_MISSING ? 0 : static_cast<std::uint16_t>(v);
}

// The encoded size: the widget's 0xC044, else as the attribute lists hold it.
std::uint32_t EncodedSize(ScrollBitmapWidget* w) { return w->source_size ? w->source_size : ListShort(w, ATTR_BMP_SIZE); }

// Takes size, loop count and frame count from the decoder, overwriting values set earlier, and
// reads both alignments again from the lists. When loading fails, these fields keep their old
// values.
void Load(ScrollBitmapWidget* w, const std::uint8_t* src) {
    if (!bitmap_image_load(&w->image, src, EncodedSize(w))) return;
    w->width = w->image.width;
    w->height = w->image.height;
    w->loop_count = w->image.loop_count;
    w->image_cnt = w->image.frame_count;
    w->h_align = static_cast<std::uint8_t>(ListShort(w, 0xC031));
    w->v_align = static_cast<std::uint8_t>(ListShort(w, 0xC032));
}

const std::uint8_t* ListSource(void* o) {
    const OocWord v = ListValue(o, ATTR_BMP_SOURCE);
    return v == ATTR_MISSING ? nullptr : reinterpret_cast<const std::uint8_t*>(v);
}

// The order matters: source_size is set before Load, which needs it through EncodedSize, and the
// size, loop and frame attributes are applied after Load, which would overwrite them.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&ScrollBitmapWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    ScrollBitmapWidget* w = B(o);
    w->src_x = w->src_y = w->src_width = w->src_height = 0;
    w->position = 0;
    w->command = 0;
    w->loops_done = w->image_curr = 0;
    w->image = BitmapImage{};
    w->width = w->height = 0;
    w->loop_count = w->image_cnt = 0;
    w->restart = 1;
    const OocWord text = ListValue(o, ATTR_TEXT);
    w->fallback = text == ATTR_MISSING ? nullptr : reinterpret_cast<const std::uint16_t*>(text);
    w->source_size = ListShort(o, ATTR_BMP_SIZE);
    Load(w, ListSource(o));
    // A value of the lists replaces a decoded one only when it is not 0.
    bitmap_take_if_set(ListValue(o, ATTR_BMP_WIDTH), &w->width);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_HEIGHT), &w->height);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_LOOPS), &w->loop_count);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_FRAMES), &w->image_cnt);
    w->h_align = static_cast<std::uint8_t>(ListShort(o, 0xC031));
    w->v_align = static_cast<std::uint8_t>(ListShort(o, 0xC032));
    w->base.shown = static_cast<std::uint8_t>(ListShort(o, ATTR_BMP_SHOWN) != 0);
    // The widget is the timer's target, and its expiry arrives as CM_TIMER_EXPIRY, handled by
    // NextFrame. A one-shot timer has to be started anew for each frame.
    w->image_animation_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, o);
    if (!w->image_animation_timer) host::assert_failed("this->image_animation_timer", __FILE__, __LINE__);
    return ooc_ptr(o);
}

// The timer goes first, as its expiry handler works on the image that is freed next. The parent
// finalizes last, when the widget has let go of both.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ScrollBitmapWidget* w = B(o);
    if (w->image_animation_timer) CM_Timer_Delete(w->image_animation_timer);
    w->image_animation_timer = 0;
    bitmap_image_free(&w->image);
    return ooc_send_super(&ScrollBitmapWidget_Class.base, o, id, a1, a2, a3);
}

// Turns the pending command into the rows to show. H is the image height, V the widget height and
// top the first image row shown. Commands 3 to 5 go down and 6 to 8 go up, by one row, ten rows or
// a page of V rows.
void ScrollUpdate(ScrollBitmapWidget* w, const WIDGET_RECT& r) {
    const int H = w->height, V = r.height, last = H - 1;
    // Without a command the window stays at src_y, and only the number of visible rows is worked
    // out again.
    int top = w->src_y, visible = std::min(V, std::max(H - top, 0));
    // The smaller of V and the rows from t to the end. With H 60 and V 40, t 10 gives 40 and t 40
    // gives 20.
    auto rest = [&](int t) { return V < last - t + 1 ? V : H - t; };
    const std::uint8_t c = w->command;
    const int step = (c == 3 || c == 6) ? 1 : (c == 4 || c == 7) ? 10 : V;
    switch (c) {
        case 1: top = 0; visible = std::min(V, H); break;
        case 2:
            if (H < V) {
                top = 0;
                visible = H;
            } else {
                top = H - V + 1;
                visible = V;
            }
            break;
        case 3: case 4: case 5:
            // An image no taller than the widget never scrolls.
            if (H <= V) {
                top = 0;
                visible = H;
                break;
            }
            top = w->position + step;
            // With H 60 and V 40, a page down from 0 gives top 40 with 20 rows. The next one would
            // give 80, so it reports the note and stops at row 59, with one row visible.
            if (top > last) {
                CoreWidget_Report(w, SCROLLBMP_NOTE_PAST_END, 0);
                top = std::max(last, 0);
            }
            visible = rest(top);
            break;
        case 6: case 7: case 8:
            top = w->position - step;
            // Ten rows up from position 4 gives -6, which is reported and becomes 0. Landing
            // exactly on 0 does not send this note.
            if (top < 0) {
                CoreWidget_Report(w, SCROLLBMP_NOTE_PAST_TOP, 0);
                top = 0;
            }
            visible = rest(top);
            break;
        default: break;
    }
    // The next relative step starts from position; a draw without a command leaves it alone.
    if (c == 1) w->position = 0;
    else if (c == 2) w->position = static_cast<std::uint16_t>(std::max(H - 1, 0));
    else if (c != 0) w->position = static_cast<std::uint16_t>(top);
    // Used up here, so a repaint or the next animation frame does not scroll again.
    w->command = 0;
    w->src_x = 0;
    w->src_y = static_cast<std::uint16_t>(top);
    w->src_width = static_cast<std::uint16_t>(std::min<int>(r.width, w->width));
    w->src_height = static_cast<std::uint16_t>(std::max(visible, 0));
    // Sent at every draw that starts at row 0, plain repaints included. An image that fits the
    // widget therefore sends both this note and the end note.
    if (top == 0) CoreWidget_Report(w, SCROLLBMP_NOTE_TOP, 0);
    // True when the last row lies inside the window. With H 60 and 40 rows shown, top 20 covers
    // rows 20 to 59 and reports; top 19 ends at row 58 and does not.
    if (last >= top && last < top + w->src_height) CoreWidget_Report(w, SCROLLBMP_NOTE_END, 0);
}

// Shared by all widgets that use this Draw, so a returned rectangle holds only until the next
// draw.
WIDGET_RECT g_result;

// Draws fallback text or image and returns the rectangle used, or widget_rect_none when nothing is
// drawn. A hidden widget returns before ScrollUpdate, so its command stays pending.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ScrollBitmapWidget* w = B(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    // Compares the exact class, so a class derived from the anchor would not count as one.
    const bool anchor = ooc_class_of(o) == &BmpAnchorWidget_Class.base;
    if (!w->image.buffer && w->base.shown) {
        if (!OutDev_get()) return ooc_ptr(&widget_rect_none);
        // These settings are global, so on is cleared again before the branch returns and does not
        // carry over to later drawing.
        outdev_highlight.on = 1;
        outdev_highlight.selected = static_cast<std::uint8_t>(w->base.core.style == 1);
        outdev_highlight.alternate = static_cast<std::uint8_t>(anchor);
        const BITMAP_TEXT_LINE line{w->fallback, w->h_align, static_cast<std::uint8_t>(anchor), &w->base.ctx,
                                    bitmap_text_font(ListValue(o, ATTR_TEXT_FONTSPEC), ListValue(o, ATTR_TEXT_FALLBACK_SPEC))};
        bitmap_text_line(line, r, &g_result);
        ScrollUpdate(w, r);
        outdev_highlight.on = 0;
        return ooc_ptr(&g_result);
    }
    if (!w->image.buffer || !w->base.shown) return ooc_ptr(&widget_rect_none);
    std::uint8_t align = w->h_align;
    // For these two language codes alignments 1 and 2 change places, while 3, the centre, stays.
    // Only the local copy changes; swapping the field would flip the image back at every second
    // draw.
    if (text_current_language == 16 || text_current_language == 25) {
        if (align == 1) align = 2;
        else if (align == 2) align = 1;
    }
    ScrollUpdate(w, r);
    // Holds for own images only. Setting ATTR_BMP_FRAMES to a count not above the current frame
    // stops here.
    if (w->image.own && !(w->image_curr < w->image_cnt))
        host::assert_failed("this->image_curr < this->image_cnt", __FILE__, __LINE__);
    int x = r.x;
    // A 100 pixel image in a 128 pixel widget has 28 to spare: alignment 2 moves it by 28, 3 by
    // 14, and other values leave it at the left edge. A wider image is cut to the widget instead.
    const int spare = r.width - w->width;
    if (spare > 0) {
        if (align == 2) x += spare;
        else if (align == 3) x += spare / 2;
    }
    // An own buffer has four bytes ahead of its pixels, starting with the frame's delay.
    const IMAGE_DESC image{w->image.buffer + (w->image.own ? 4 : 0), w->width, w->height};
    const BITMAP_DRAW_REC rec{&image, w->image.kind, static_cast<std::uint16_t>(x), r.y, w->src_x, w->src_y,
                              w->src_width, w->src_height, 1};
    bitmap_draw(&gdi_lcd_disp, &rec);
    // The flag is cleared when the timer starts, so repaints before the expiry don't start it
    // again and hold the frame back. A delay of 10 gives a timer value of 20.
    if (w->image_cnt > 1 && w->restart && w->image.own) {
        w->restart = 0;
        const int bFail =
            !CM_Timer_Start(w->image_animation_timer, static_cast<std::uint16_t>(bitmap_image_delay(&w->image) * 10 / 5));
        if (bFail) host::assert_failed("bFail", __FILE__, __LINE__);
    }
    g_result = WIDGET_RECT{static_cast<std::uint8_t>(x), r.y, w->src_width, static_cast<std::uint8_t>(w->src_height)};
    return ooc_ptr(&g_result);
}

// When advancing returns false, neither the flag nor dirty is set, so no timer follows and the
// picture stays.
OocWord NextFrame(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ScrollBitmapWidget* w = B(o);
    if (!bitmap_image_advance(&w->image, &w->image_curr, &w->loops_done, w->loop_count, w->image_cnt, EncodedSize(w)))
        return 0;
    w->restart = 1;
    ooc_send1(o, WGT_SET_DIRTY, 1);
    return 0;
}

// a1 names the attribute and a2 holds its value. The cases here change only the fields: the
// parent's lists keep their old value and nothing is marked dirty.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ScrollBitmapWidget* w = B(o);
    const auto v = static_cast<std::uint16_t>(a2);
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_TEXT: w->fallback = reinterpret_cast<const std::uint16_t*>(a2); return 0;
        // Uses the size known at this moment, so ATTR_BMP_SIZE has to be set before it. Width,
        // height, loops, frames and alignments have to be set after it, since Load replaces them.
        case ATTR_BMP_SOURCE: Load(w, reinterpret_cast<const std::uint8_t*>(a2)); return 0;
        case ATTR_BMP_HEIGHT: w->height = v; return 0;
        case ATTR_BMP_WIDTH: w->width = v; return 0;
        case ATTR_BMP_SHOWN: w->base.shown = static_cast<std::uint8_t>(v != 0); return 0;
        case 0xC031: w->h_align = static_cast<std::uint8_t>(v); return 0;
        case 0xC032: w->v_align = static_cast<std::uint8_t>(v); return 0;
        case ATTR_BMP_LOOPS: w->loop_count = v; return 0;
        case ATTR_BMP_FRAMES: w->image_cnt = v; return 0;
        case ATTR_BMP_SIZE: w->source_size = v; return 0;
        default: return ooc_send_super(&ScrollBitmapWidget_Class.base, o, id, a1, a2, a3);
    }
}

OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ScrollBitmapWidget* w = B(o);
    switch (static_cast<std::uint16_t>(a1)) {
        // The decoded buffer, not the pointer that was set as the source; null when there is no
        // image.
        case ATTR_BMP_SOURCE: return ooc_ptr(w->image.buffer);
        case ATTR_BMP_HEIGHT: return w->height;
        case ATTR_BMP_WIDTH: return w->width;
        case ATTR_BMP_SHOWN: return w->base.shown;
        case 0xC031: return w->h_align;
        case 0xC032: return w->v_align;
        case ATTR_BMP_LOOPS: return w->loop_count;
        case ATTR_BMP_FRAMES: return w->image_cnt;
        case ATTR_BMP_SIZE: return w->source_size;
        default: return ooc_send_super(&ScrollBitmapWidget_Class.base, o, id, a1, a2, a3);
    }
}

// The parent stores the new values first, because ListSource then reads the source from its lists.
// The animation counters go back to 0 to match a freshly loaded image, which shows frame 0.
OocWord SetMany(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ScrollBitmapWidget_Class.base, o, id, a1, a2, a3);
    ScrollBitmapWidget* w = B(o);
    w->restart = 1;
    w->loops_done = 0;
    w->image_curr = 0;
    Load(w, ListSource(o));
    return r;
}

// Only the last command before a draw counts: two downs in a row move the window by one step. The
// handler does not mark the widget dirty.
template <std::uint8_t kCommand>
OocWord Command(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    B(o)->command = kCommand;
    return 0;
}

// The parent's constructor does all the work on the same object, then the one added field is set.
OocWord AnchorConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&BmpAnchorWidget_Class.base, o, id, a1, a2, a3);
    static_cast<BmpAnchorWidget*>(o)->anchor_byte = 0;
    return ooc_ptr(o);
}

OocWord AnchorSet(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    static_cast<BmpAnchorWidget*>(o)->anchor_byte = static_cast<std::uint8_t>(a1);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},         {OOC_FINALIZE, Finalize},           {WGT_DRAW, Draw},
    {WGT_SET_ATTRIBUTE, SetAttribute},  {WGT_GET_ATTRIBUTE, GetAttribute},  {WGT_SET_ATTRIBUTES, SetMany},
    {SCROLLBMP_TOP, Command<1>},        {SCROLLBMP_BOTTOM, Command<2>},     {SCROLLBMP_DOWN, Command<3>},
    {SCROLLBMP_DOWN_10, Command<4>},    {SCROLLBMP_PAGE_DOWN, Command<5>},  {SCROLLBMP_UP, Command<6>},
    {SCROLLBMP_UP_10, Command<7>},      {SCROLLBMP_PAGE_UP, Command<8>},    {CM_TIMER_EXPIRY, NextFrame},
    {0, nullptr},
};
// Lists only what differs; events not named here, such as scrolling and the timer, are handled by
// the parent class.
const OocEvent kAnchorEvents[] = {{OOC_CONSTRUCT, AnchorConstruct}, {BMPANCHOR_SET, AnchorSet}, {0, nullptr}};

}  // namespace

// The number after the table counts the events without the closing null entry, so it has to grow
// with kEvents.
const WidgetClass ScrollBitmapWidget_Class = {
    {&ScrollBitmapWidget_Class.base, &DrawableWidget_Class.base, kEvents, 15, sizeof(ScrollBitmapWidget),
     "ScrollBitmapWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
// Names the same Draw as its parent, which tells the two apart by the object's class.
const WidgetClass BmpAnchorWidget_Class = {
    {&BmpAnchorWidget_Class.base, &ScrollBitmapWidget_Class.base, kAnchorEvents, 2, sizeof(BmpAnchorWidget),
     "BmpAnchorWidget"},
    kAnchorDefaults, Draw, 0, 4, DrawableWidget_styles};
