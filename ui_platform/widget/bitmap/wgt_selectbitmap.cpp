// SelectBitmapWidget.
#include "wgt_selectbitmap.h"

#include <algorithm>
#include <cstring>

#include "cm_timer.h"
#include "gifconv.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "outdev.h"
#include "panel.h"
#include "wgt_phonenum.h"

namespace {

// Shows an image that can be moved in four directions in steps of ten pixels, or centres it when
// it is smaller than the widget. A direction event only stores a number; the next Draw passes it
// to ScrollStep, which moves the offsets or reports that top or bottom is already reached. Draw
// then paints the window and, for an animation, starts a one-shot timer; its expiry runs
// NextFrame, which decodes the next frame and asks for a repaint. Without an image a line of text
// takes its place. This value lies outside directions 0 to 3, so ScrollStep ignores it.
constexpr std::uint8_t kNoDirection = 9;
constexpr int kStep = 10;
const FontSpec kDefaultPair = {"velto_16", "norm"};
// Stands in for missing or empty text. It has static storage, so the widget may keep a pointer to
// it.
const char16_t kSpace[] = u" ";

// The leading word counts all words with itself: 1 + 3 * 2 + 9 = 16. The entry for the font pair
// is a pointer, so the pair must live as long as the table.
const AttrWord kDefaults[] = {
    16,
    attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kDefaultPair),
    attr_long(ATTR_TEXT_FALLBACK_SPEC), 0,
    attr_long(ATTR_BMP_SOURCE), 0,
    attr_short(ATTR_BMP_WIDTH, 0), attr_short(ATTR_BMP_HEIGHT, 0), attr_short(ATTR_BMP_LOOPS, 0),
    attr_short(ATTR_BMP_FRAMES, 0), attr_short(ATTR_BMP_SIZE, 0), attr_short(0xC031, 1), attr_short(0xC032, 1),
    attr_short(ATTR_BMP_SHOWN, 1), attr_short(0xC013, 1),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 16);

SelectBitmapWidget* S(void* o) { return static_cast<SelectBitmapWidget*>(o); }

// An attribute as the widget's lists hold it (DrawableWidget's answer).
OocWord ListValue(void* o, std::uint16_t id) {
    return ooc_send_super(&SelectBitmapWidget_Class.base, o, WGT_GET_ATTRIBUTE, id, 0, 0);
}

// Reads the lists and not data_size, because for a decoded GIF that field holds the size of a
// frame.
std::uint32_t EncodedSize(void* o) {
    const OocWord v = ListValue(o, ATTR_BMP_SIZE);
    return v == ATTR_MISSING ? 0 : static_cast<std::uint32_t>(v);
}

// Loads the source with the encoded size as the attribute lists hold it;
// the decoders read no further.
void Load(SelectBitmapWidget* w, const std::uint8_t* src) {
    // On failure the fields keep their earlier values. On success the decoder's values replace
    // them, overrides included.
    if (!bitmap_image_load(&w->image, src, EncodedSize(w))) return;
    w->width = w->image.width;
    w->height = w->image.height;
    w->loop_count = w->image.loop_count;
    w->frame_count = w->image.frame_count;
    w->data_size = w->image.frame_size;
}

const std::uint8_t* ListSource(void* o) {
    const OocWord v = ListValue(o, ATTR_BMP_SOURCE);
    return v == ATTR_MISSING ? nullptr : reinterpret_cast<const std::uint8_t*>(v);
}

// Load runs before the attributes are applied, so that a value in the lists can replace a decoded
// one; a 0 leaves the decoded one alone.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&SelectBitmapWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    SelectBitmapWidget* w = S(o);
    w->image = BitmapImage{};
    w->width = w->height = 0;
    w->text = nullptr;
    w->loop_count = w->frame_count = w->data_size = 0;
    const OocWord text = ListValue(o, ATTR_TEXT);
    w->text = text == ATTR_MISSING ? nullptr : reinterpret_cast<const std::uint16_t*>(text);
    Load(w, ListSource(o));
    w->start_flag = 1;
    w->loops_done = 0;
    w->frame = 0;
    bitmap_take_if_set(ListValue(o, ATTR_BMP_WIDTH), &w->width);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_HEIGHT), &w->height);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_LOOPS), &w->loop_count);
    bitmap_take_if_set(ListValue(o, ATTR_BMP_FRAMES), &w->frame_count);
    // An own image keeps the decoder's frame size; other kinds take the encoded size from the
    // lists.
    if (!w->image.own) bitmap_take_if_set(ListValue(o, ATTR_BMP_SIZE), &w->data_size);
    w->base.shown = static_cast<std::uint8_t>(ListValue(o, ATTR_BMP_SHOWN) != 0);
    w->direction = kNoDirection;
    w->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, o);
    if (!w->timer) host::assert_failed("this->image_animation_timer", __FILE__, __LINE__);
    // A window of 0 by 0 tells ScrollStep that nothing has been drawn yet.
    w->x_offset = w->y_offset = w->window_width = w->window_height = 0;
    return ooc_ptr(o);
}

// The timer is deleted ahead of the image, because its expiry would have NextFrame decode into
// that buffer.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectBitmapWidget* w = S(o);
    if (w->timer) CM_Timer_Delete(w->timer);
    w->timer = 0;
    bitmap_image_free(&w->image);
    return ooc_send_super(&SelectBitmapWidget_Class.base, o, id, a1, a2, a3);
}

void Report(SelectBitmapWidget* w, std::uint16_t code) { CoreWidget_Report(w, code, 0); }

// Carries out the pending direction for the rectangle r: 0 is up, 1 down, 2 left and 3 right. Only
// up and down send notes. Draw clears the direction after painting an image, so one event makes
// one step.
void ScrollStep(SelectBitmapWidget* w, const WIDGET_RECT& r) {
    const int H = w->height, W = w->width;
    int x = w->x_offset, y = w->y_offset;
    switch (w->direction) {
        case 0:
            if (r.height < H) {
                // The note comes only when the window is already at the top. An up from y 10 moves
                // to 0 silently, and the next one reports.
                if (y == 0) Report(w, SELECTBMP_NOTE_TOP);
                else y = y < kStep ? 0 : y - kStep;
            } else {
                w->window_height = static_cast<std::uint16_t>(H);
                y = 0;
                Report(w, SELECTBMP_NOTE_TOP);
            }
            break;
        case 1:
            if (r.height < H) {
                // Rows from the top of the window to the end of the image. With H 60 and r.height
                // 40, y 0 gives 60 and moves to 10, y 10 gives 50 and moves to 20, and y 20 gives
                // 40, which is the bottom and reports. With H 47 the first step is cut to 7.
                const int d = H - y;
                if (d == r.height) Report(w, SELECTBMP_NOTE_BOTTOM);
                else if (d >= r.height + kStep) y += kStep;
                else y = H - r.height;  // also a window already past the end
            } else {
                w->window_height = static_cast<std::uint16_t>(H);
                y = 0;
                Report(w, SELECTBMP_NOTE_BOTTOM);
            }
            break;
        case 2:
            if (r.width >= W) {
                x = 0;
                w->window_width = static_cast<std::uint16_t>(W);
            } else if (x != 0) {
                // The last step is shortened so x never drops below 0: from 72 it goes to 62 and
                // finally from 2 to 0.
                x = x < kStep ? 0 : x - kStep;
            }
            break;
        case 3:
            if (r.width < W) {
                const int d = W - x;
                // For a 200 pixel image in 128, x 60 leaves 140 and moves to 70. There 130 are
                // left, less than 138, so x becomes 72, and further steps stay there.
                if (d >= r.width + kStep) x += kStep;
                else if (d != r.width) x = W - r.width;  // also a window already past the end
            } else {
                x = 0;
                w->window_width = static_cast<std::uint16_t>(W);
            }
            break;
        default:
            break;
    }
    w->x_offset = static_cast<std::uint16_t>(x);
    w->y_offset = static_cast<std::uint16_t>(y);
    // The first draw sets the window and starts at the top left corner. For an image larger than r
    // both ways, a direction sent before that draw therefore moves nothing.
    if (w->window_width == 0 && w->window_height == 0) {
        w->window_width = static_cast<std::uint16_t>(std::min<int>(r.width, W));
        w->window_height = static_cast<std::uint16_t>(std::min<int>(r.height, H));
        w->x_offset = w->y_offset = 0;
    }
}

// One rectangle for all select bitmap widgets; the next draw overwrites it.
WIDGET_RECT g_result;

// Returns the rectangle drawn, or widget_rect_none when there is neither an image nor text to
// show.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SelectBitmapWidget* w = S(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!w->image.buffer && w->base.shown) {
        // The replacement is stored in the widget, so later draws find text there.
        if (!w->text || w->text[0] == 0) w->text = reinterpret_cast<const std::uint16_t*>(kSpace);
        const BITMAP_TEXT_LINE line{w->text, 4, 0, &w->base.ctx,
                                    bitmap_text_font(ListValue(o, ATTR_TEXT_FONTSPEC), ListValue(o, ATTR_TEXT_FALLBACK_SPEC))};
        if (!bitmap_text_line(line, r, &g_result)) return ooc_ptr(&widget_rect_none);
        ScrollStep(w, r);
        return ooc_ptr(&g_result);
    }
    if (!w->image.buffer) return ooc_ptr(&widget_rect_none);
    ScrollStep(w, r);
    // Cleared once used; otherwise each repaint of an animation would scroll a further step.
    w->direction = kNoDirection;
    // The pixels of an own image start after four bytes that begin with the frame's delay.
    const IMAGE_DESC image{w->image.buffer + (w->image.own ? 4 : 0), w->width, w->height};
    // Centres a smaller image: 100 wide in 128 at x 4 starts at 4 + 14 = 18. A larger one starts
    // at the edge of r and is moved by the offsets instead.
    const int x = w->width < r.width ? r.x + (r.width - w->width) / 2 : r.x;
    const int y = w->height < r.height ? r.y + (r.height - w->height) / 2 : r.y;
    const BITMAP_DRAW_REC rec{&image, w->image.kind, static_cast<std::uint16_t>(x),
                              static_cast<std::uint16_t>(y), w->x_offset, w->y_offset, w->window_width,
                              w->window_height, 1};
    bitmap_draw(&gdi_lcd_disp, &rec);
    // start_flag allows one timer start per frame, so scrolling during a frame doesn't put off the
    // next one. A delay of 30 starts the timer with 60.
    if (w->image.own && w->frame_count > 1 && w->start_flag) {
        w->start_flag = 0;
        const int bFail = !CM_Timer_Start(w->timer, static_cast<std::uint16_t>(bitmap_image_delay(&w->image) * 10 / 5));
        if (bFail) host::assert_failed("bFail", __FILE__, __LINE__);
    }
    g_result = WIDGET_RECT{static_cast<std::uint8_t>(x), r.y, w->window_width, static_cast<std::uint8_t>(w->window_height)};
    return ooc_ptr(&g_result);
}

// False from the advance means no new picture: the flag stays 0 and no repaint is asked for, so
// the last frame remains and the timer is not started again.
OocWord NextFrame(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SelectBitmapWidget* w = S(o);
    if (!bitmap_image_advance(&w->image, &w->frame, &w->loops_done, w->loop_count, w->frame_count, EncodedSize(o)))
        return 0;
    w->start_flag = 1;
    ooc_send1(o, WGT_SET_DIRTY, 1);
    return 0;
}

// The event number is in id, the attribute in a1 and its value in a2. The cases here write fields
// only, so the parent's lists still hold the old values.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectBitmapWidget* w = S(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_TEXT: w->text = reinterpret_cast<const std::uint16_t*>(a2); return 0;
        // Load replaces width, height, loops and frames, so overrides have to be set after the
        // source.
        case ATTR_BMP_SOURCE: Load(w, reinterpret_cast<const std::uint8_t*>(a2)); return 0;
        case ATTR_BMP_HEIGHT: w->height = static_cast<std::uint16_t>(a2); return 0;
        case ATTR_BMP_WIDTH: w->width = static_cast<std::uint16_t>(a2); return 0;
        case ATTR_BMP_SHOWN: w->base.shown = static_cast<std::uint8_t>(a2 != 0); return 0;
        case ATTR_BMP_LOOPS: w->loop_count = static_cast<std::uint16_t>(a2); return 0;
        case ATTR_BMP_FRAMES: w->frame_count = static_cast<std::uint16_t>(a2); return 0;
        case ATTR_BMP_SIZE: w->data_size = static_cast<std::uint16_t>(a2); return 0;
        default: return ooc_send_super(&SelectBitmapWidget_Class.base, o, id, a1, a2, a3);
    }
}

OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectBitmapWidget* w = S(o);
    switch (static_cast<std::uint16_t>(a1)) {
        // Gives the decoded image, or null without one, and not the encoded bytes that were set.
        case ATTR_BMP_SOURCE: return ooc_ptr(w->image.buffer);
        case ATTR_BMP_HEIGHT: return w->height;
        case ATTR_BMP_WIDTH: return w->width;
        case ATTR_BMP_SHOWN: return w->base.shown;
        case ATTR_BMP_LOOPS: return w->loop_count;
        case ATTR_BMP_FRAMES: return w->frame_count;
        case ATTR_BMP_SIZE: return w->data_size;
        default: return ooc_send_super(&SelectBitmapWidget_Class.base, o, id, a1, a2, a3);
    }
}

// The parent updates its lists before ListSource reads them. Flag and counters are reset so that
// the next draw starts the timer for frame 0 of the loaded image.
OocWord SetMany(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&SelectBitmapWidget_Class.base, o, id, a1, a2, a3);
    SelectBitmapWidget* w = S(o);
    w->start_flag = 1;
    w->loops_done = 0;
    w->frame = 0;
    Load(w, ListSource(o));
    return r;
}

// Overwrites a direction not yet drawn, so two events before one draw make a single step. The
// repaint has to come from elsewhere, as nothing is marked dirty here.
template <std::uint8_t kDirection>
OocWord Direction(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    S(o)->direction = kDirection;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},      {OOC_FINALIZE, Finalize},          {WGT_DRAW, Draw},
    {WGT_SET_ATTRIBUTE, SetAttribute}, {WGT_GET_ATTRIBUTE, GetAttribute}, {WGT_SET_ATTRIBUTES, SetMany},
    {SELECTBMP_UP, Direction<0>},    {SELECTBMP_DOWN, Direction<1>},    {SELECTBMP_LEFT, Direction<2>},
    {SELECTBMP_RIGHT, Direction<3>}, {CM_TIMER_EXPIRY, NextFrame},      {0, nullptr},
};

}  // namespace

// The 11 is the number of handlers in kEvents without the closing null entry; the two must change
// together.
const WidgetClass SelectBitmapWidget_Class = {
    {&SelectBitmapWidget_Class.base, &DrawableWidget_Class.base, kEvents, 11, sizeof(SelectBitmapWidget),
     "SelectBitmapWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
