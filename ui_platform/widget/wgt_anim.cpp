// AnimationWidget: static pixmaps and the interpreter of animation scripts.
#include "wgt_anim.h"

#include <cstring>
#include <mutex>

#include "anim_format.h"
#include "cm_timer.h"
#include "os_mem.h"
#include "panel.h"
#include "uilayout.h"

namespace {

using namespace anim_format;

constexpr AttrWord kDefaults[] = {
    16,
    attr_long(ATTR_ANIM_ID), 0, attr_long(ATTR_ANIM_STATIC), 0, attr_long(ATTR_ANIM_READY), 0,
    attr_long(ATTR_ANIM_MASK), 0, attr_long(ATTR_ANIM_DATA), 0,
    attr_short(0xC040, 100), attr_short(ATTR_ANIM_STATE, 1), attr_short(0xC002, 0), attr_short(0xC003, 0),
    attr_short(ATTR_BORDER, 3),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == kDefaults[0]);

// A pass reads at most this many records; a script that loops longer
// without a frame is taken as ended.
constexpr unsigned kMaxRecordsPerPass = 4096;
constexpr std::uint8_t kFrameTimerUser = 1;

std::mutex g_starts_lock;
std::vector<std::uint16_t> g_starts;

void NoteStart(std::uint16_t ticks) {
    std::lock_guard<std::mutex> lock(g_starts_lock);
    if (g_starts.size() == 64) g_starts.erase(g_starts.begin());
    g_starts.push_back(ticks);
}

AnimationWidget* A(void* o) { return static_cast<AnimationWidget*>(o); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
const std::uint8_t* Picture(const std::uint8_t* record, std::uint16_t offset) {
    return offset == kNone ? nullptr : record + offset;
}

void Set(void* o, std::uint16_t id, OocWord v) { ooc_send2(o, WGT_SET_ATTRIBUTE, id, v); }
std::uint16_t Attr(void* o, std::uint16_t id) { return static_cast<std::uint16_t>(widget_attribute(o, id)); }
void SetState(void* o, std::uint8_t state) { Set(o, ATTR_ANIM_STATE, state); }
void Redraw(void* o) { ooc_send1(o, WGT_SET_DIRTY, 1); }

void ReadKept(AnimationWidget* a) {
    a->animation_id = CoreWidget_GetAttribute(a, ATTR_ANIM_ID);
    a->static_pixmap = CoreWidget_GetWord(a, ATTR_ANIM_STATIC);
    a->ready_pixmap = CoreWidget_GetWord(a, ATTR_ANIM_READY);
    a->mask = CoreWidget_GetWord(a, ATTR_ANIM_MASK);
    a->data_with_list = CoreWidget_GetWord(a, ATTR_ANIM_DATA);
    a->c040 = static_cast<std::uint16_t>(CoreWidget_GetAttribute(a, 0xC040));
    a->width = static_cast<std::uint16_t>(CoreWidget_GetAttribute(a, 0xC003));
    a->height = static_cast<std::uint16_t>(CoreWidget_GetAttribute(a, 0xC002));
    a->play_state = static_cast<std::uint8_t>(CoreWidget_GetAttribute(a, ATTR_ANIM_STATE));
}

void FreeState(AnimationWidget* a) {
    if (a->state) {
        if (a->state->timer) CM_Timer_Delete(a->state->timer);
        os_block_dealloc(a->state);
    }
    a->state = nullptr;
}

// ---- The interpreter ----

void SaveOnce(void* o, ANIM_STATE* s) {
    if (s->saved_x != 0x8000) return;
    s->saved_x = Attr(o, ATTR_PIX_X);
    s->saved_y = Attr(o, ATTR_PIX_Y);
    s->saved_h_align = static_cast<std::uint8_t>(Attr(o, ATTR_PIX_H_ALIGN));
    s->saved_v_align = static_cast<std::uint8_t>(Attr(o, ATTR_PIX_V_ALIGN));
}

void Command(void* o, ANIM_STATE* s, const std::uint8_t* r, bool initial) {
    const std::uint16_t cmd = U16(r + 2), v1 = U16(r + 4), v2 = U16(r + 6);
    switch (cmd) {
        case 1:  // loop start; a fifth level is ignored
            if (s->depth < ANIM_LOOP_LEVELS) {
                s->loop_position[s->depth] = r + kRecordSize;
                s->loop_count[s->depth] = (initial && v1 == 0xFFFF) ? 1 : v1;
                ++s->depth;
            }
            break;
        case 2: {  // loop end
            if (s->depth == 0) break;
            std::uint16_t& count = s->loop_count[s->depth - 1];
            if (count != 0) {
                s->position = s->loop_position[s->depth - 1];
                if (count == 0xFFFF) {
                    if (initial) count = 0;
                } else {
                    --count;
                }
            } else {
                --s->depth;
            }
            break;
        }
        case 4:
            SaveOnce(o, s);
            Set(o, ATTR_PIX_H_ALIGN, 0);
            Set(o, ATTR_PIX_V_ALIGN, 0);
            Set(o, ATTR_PIX_X, v1);
            Set(o, ATTR_PIX_Y, v2);
            break;
        case 5:
            if (s->saved_rotation == 255) s->saved_rotation = static_cast<std::uint8_t>(Attr(o, ATTR_PIX_ANCHOR_ATTR));
            Set(o, ATTR_PIX_ANCHOR_ATTR, v1 == 90 ? 1 : v1 == 180 ? 2 : v1 == 270 ? 4 : 0);
            break;
        case 6:
            s->dx = static_cast<std::int16_t>(v1);
            s->dy = static_cast<std::int16_t>(v2);
            break;
        case 7: Set(o, ATTR_PIX_PLAIN_ATTR, v1 == 0 ? 8 : v1 == 2 ? 16 : 0); break;
        case 8:
            SaveOnce(o, s);
            Set(o, ATTR_PIX_H_ALIGN, 0);
            Set(o, ATTR_PIX_V_ALIGN, 0);
            Set(o, ATTR_PIX_X, static_cast<std::uint16_t>(Attr(o, ATTR_PIX_X) + v1));
            Set(o, ATTR_PIX_Y, static_cast<std::uint16_t>(Attr(o, ATTR_PIX_Y) + v2));
            break;
        default: break;
    }
}

void Frame(void* o, AnimationWidget* a, ANIM_STATE* s, const std::uint8_t* r) {
    if (!a->loading) {
        if (!s->timer) s->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kFrameTimerUser, o);
        if (a->play_state == 1 && s->timer) {
            const auto ticks = static_cast<std::uint16_t>(U16(r + 6) / 5);
            CM_Timer_Start(s->timer, ticks);
            NoteStart(ticks);
        }
    }
    if (a->kind == 3 && s->strip) {
        s->strip_offset = static_cast<std::uint16_t>(s->strip_offset + s->strip_step);
        if (s->strip_offset > U16(s->strip)) s->strip_offset = 0;
    }
    s->frame = Picture(r, U16(r + 2));
    s->frame_mask = Picture(r, U16(r + 4));
    if (a->kind == 3 && (s->dx != 0 || s->dy != 0)) {
        SaveOnce(o, s);
        Set(o, ATTR_PIX_H_ALIGN, 0);
        Set(o, ATTR_PIX_V_ALIGN, 0);
        Set(o, ATTR_PIX_X, static_cast<std::uint16_t>(Attr(o, ATTR_PIX_X) + s->dx));
        Set(o, ATTR_PIX_Y, static_cast<std::uint16_t>(Attr(o, ATTR_PIX_Y) + s->dy));
    }
}

// One pass from the script position: a normal pass stops after a frame,
// the initial pass goes on to the end record. A record whose op is not 1
// to 4 ends the script as an end record without a picture would.
void Interpret(void* o, bool initial) {
    AnimationWidget* a = A(o);
    ANIM_STATE* s = a->state;
    if (!s) return;
    Set(o, ATTR_PIX_PLAIN_ATTR, 0);
    const std::uint8_t* first_frame = nullptr;
    const std::uint8_t* first_mask = nullptr;
    bool met_frame = false;
    for (unsigned n = 0;; ++n) {
        const std::uint8_t* r = s->position;
        const std::uint16_t op = U16(r);
        if (n >= kMaxRecordsPerPass || op < kOpCommand || op > kOpStrip) {
            SetState(o, 2);
            break;
        }
        if (op == kOpEnd) {
            s->frame = Picture(r, U16(r + 2));
            s->frame_mask = Picture(r, U16(r + 4));
            SetState(o, 2);
            break;
        }
        s->position = r + kRecordSize;
        if (op == kOpCommand) {
            Command(o, s, r, initial);
        } else if (op == kOpStrip) {
            s->strip = Picture(r, U16(r + 2));
            s->strip_mask = Picture(r, U16(r + 4));
            s->strip_offset = 0;
            s->strip_step = U16(r + 6);
        } else {
            Frame(o, a, s, r);
            if (a->loading && !met_frame) {
                first_frame = s->frame;
                first_mask = s->frame_mask;
            }
            met_frame = true;
            if (!initial) break;
        }
    }
    if (a->loading && met_frame) {
        s->frame = first_frame;
        s->frame_mask = first_mask;
    }
}

std::uint8_t Classify(const std::uint8_t* r) {
    std::uint8_t kind = 0;
    for (unsigned n = 0; n < kMaxRecords && kind < 3; ++n, r += kRecordSize) {
        const std::uint16_t op = U16(r);
        if (op == kOpCommand) {
            const std::uint16_t cmd = U16(r + 2);
            if (cmd == 1 || cmd == 2) kind = kind < 2 ? 2 : kind;
            if (cmd >= 4 && cmd <= 8) kind = 3;
        } else if (op == kOpFrame) {
            kind = kind < 2 ? 2 : kind;
        } else if (op == kOpStrip) {
            kind = 3;
        } else {
            if (kind == 0) kind = 1;
            break;
        }
    }
    return kind;
}

int Load(void* o) {
    AnimationWidget* a = A(o);
    if (a->kind == 3 && a->state) {
        ANIM_STATE* s = a->state;
        if (s->saved_rotation != 255) Set(o, ATTR_PIX_ANCHOR_ATTR, s->saved_rotation);
        if (s->saved_x != 0x8000) {
            Set(o, ATTR_PIX_H_ALIGN, s->saved_h_align);
            Set(o, ATTR_PIX_V_ALIGN, s->saved_v_align);
            Set(o, ATTR_PIX_X, s->saved_x);
            Set(o, ATTR_PIX_Y, s->saved_y);
        }
    }
    const std::uint8_t* script = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&script, a->animation_id, &table) || !script) return 0;
    FreeState(a);
    a->kind = Classify(script);
    auto* s = static_cast<ANIM_STATE*>(os_block_alloc(sizeof(ANIM_STATE)));
    if (!s) return 0;
    std::memset(s, 0, sizeof *s);
    s->position = script;
    s->saved_x = s->saved_y = 0x8000;
    s->saved_rotation = s->saved_h_align = s->saved_v_align = 255;
    a->state = s;
    Interpret(o, a->loading != 0);
    return 1;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    AnimationWidget* a = A(o);
    a->base.source_kind = PIXMAP_SOURCE_PLAIN;
    a->state = nullptr;
    a->animation_id = 0;
    a->static_pixmap = a->ready_pixmap = a->mask = a->data_with_list = 0;
    a->c040 = a->width = a->height = 0;
    a->kind = 0;
    a->play_state = 2;
    a->loading = 0;
    a->start_on_first_draw = 0;
    a->frames_enabled = 1;
    ooc_send_super(&AnimationWidget_Class.base, o, OOC_CONSTRUCT, 0, a2, a3);
    a->base.source_kind = PIXMAP_SOURCE_PLAIN;
    ReadKept(a);
    if (a->animation_id != 0) a->base.source_kind = PIXMAP_SOURCE_RESOURCE;
    if (a->play_state == 2) {
        a->frames_enabled = 0;
        a->start_on_first_draw = 0;
    } else {
        a->start_on_first_draw = 1;
    }
    a->kind = 0;
    a->loading = 1;
    Load(o);
    a->loading = 0;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CM_Timer_DeleteAll(o);
    if (A(o)->state) A(o)->state->timer = 0;
    FreeState(A(o));
    return ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
}

OocWord Play(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AnimationWidget* a = A(o);
    if (a->play_state == 1 || a->base.source_kind != PIXMAP_SOURCE_RESOURCE) return 0;
    SetState(o, 1);
    if (Load(o)) {
        a->frames_enabled = 1;
        Redraw(o);
    } else {
        SetState(o, 2);
        FreeState(a);
        a->kind = 0;
    }
    return 0;
}

OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AnimationWidget* a = A(o);
    if (a->play_state == 2 || a->base.source_kind != PIXMAP_SOURCE_RESOURCE) return 0;
    if ((a->kind == 2 || a->kind == 3) && a->state) {
        if (a->state->timer) CM_Timer_Delete(a->state->timer);
        a->state->timer = 0;
        Interpret(o, true);
        Redraw(o);
    }
    SetState(o, 2);
    return 0;
}

OocWord Pause(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AnimationWidget* a = A(o);
    if (a->play_state != 1 || a->base.source_kind != PIXMAP_SOURCE_RESOURCE) return 0;
    if ((a->kind == 2 || a->kind == 3) && a->state && a->state->timer) {
        a->state->remaining = static_cast<std::uint16_t>(CM_Timer_Remaining(a->state->timer));
        CM_Timer_Stop(a->state->timer);
    }
    SetState(o, 3);
    return 0;
}

OocWord Resume(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AnimationWidget* a = A(o);
    if (a->play_state != 3 || a->base.source_kind != PIXMAP_SOURCE_RESOURCE) return 0;
    if ((a->kind == 2 || a->kind == 3) && a->state) {
        ANIM_STATE* s = a->state;
        if (!s->timer) s->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kFrameTimerUser, o);
        if (s->remaining) {
            CM_Timer_Start(s->timer, s->remaining);
            NoteStart(s->remaining);
            s->remaining = 0;
        } else {
            Interpret(o, false);
            Redraw(o);
        }
    }
    SetState(o, 1);
    return 0;
}

OocWord Expiry(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (a2 != kFrameTimerUser) return 0;
    Interpret(o, false);
    Redraw(o);
    if (A(o)->play_state == 2) CoreWidget_Report(o, ANIM_NOTIFY_END, 0);
    return 0;
}

OocWord Restart(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send0(o, ANIM_STOP);
    if (a1 != 2) ooc_send0(o, ANIM_PLAY);
    return ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
}

OocWord Language(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const std::uint8_t remembered = A(o)->play_state;
    ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
    if (const AttrWord* layout = A(o)->base.base.core.layout_attrs) ooc_send1(o, WGT_SET_ATTRIBUTES, ooc_ptr(layout));
    ooc_send0(o, ANIM_STOP);
    ooc_send0(o, ANIM_PLAY);
    if (remembered == 2) ooc_send0(o, ANIM_STOP);
    return 0;
}

bool IsSource(std::uint16_t id) { return id >= ATTR_ANIM_ID && id <= ATTR_ANIM_READY; }

OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    AnimationWidget* a = A(o);
    const auto attr = static_cast<std::uint16_t>(a1);
    switch (attr) {
        case ATTR_ANIM_ID: a->animation_id = static_cast<std::uint32_t>(a2); break;
        case ATTR_ANIM_STATIC: a->static_pixmap = a2; break;
        case ATTR_ANIM_READY: a->ready_pixmap = a2; break;
        case ATTR_ANIM_MASK: a->mask = a2; break;
        case ATTR_ANIM_DATA: a->data_with_list = a2; break;
        case 0xC040: a->c040 = static_cast<std::uint16_t>(a2); break;
        case 0xC003: a->width = static_cast<std::uint16_t>(a2); break;
        case 0xC002: a->height = static_cast<std::uint16_t>(a2); break;
        case ATTR_ANIM_STATE: a->play_state = static_cast<std::uint8_t>(a2); break;
        default: break;
    }
    const OocWord result = ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
    if (IsSource(attr)) {
        a->base.source_kind = (attr == ATTR_ANIM_ID && a2 != 0) ? PIXMAP_SOURCE_RESOURCE : PIXMAP_SOURCE_PLAIN;
        Load(o);
    }
    return result;
}

OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const AnimationWidget* a = A(o);
    switch (a1 & 0xFFFF) {
        case ATTR_ANIM_ID: return a->animation_id;
        case ATTR_ANIM_STATIC: return a->static_pixmap;
        case ATTR_ANIM_READY: return a->ready_pixmap;
        case ATTR_ANIM_MASK: return a->mask;
        case ATTR_ANIM_DATA: return a->data_with_list;
        case 0xC040: return a->c040;
        case 0xC003: return a->width;
        case 0xC002: return a->height;
        case ATTR_ANIM_STATE: return a->play_state;
        default: return ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
    }
}

OocWord ReportAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CoreWidget_Report(o, 49, a1, widget_attribute(o, static_cast<std::uint16_t>(a1)));
    return 0;
}

OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ReadKept(A(o));
    return ooc_send_super(&AnimationWidget_Class.base, o, id, a1, a2, a3);
}

// The override of a draw: the widget's offsets and attributes with the
// horizontal alignment mirrored in right-to-left languages.
PIXMAP_OVERRIDE Override(void* o) {
    auto h = static_cast<std::uint8_t>(Attr(o, ATTR_PIX_H_ALIGN));
    if (ui_language_rtl() && (h == 1 || h == 2)) h = static_cast<std::uint8_t>(3 - h);
    return PIXMAP_OVERRIDE{Attr(o, ATTR_PIX_X), Attr(o, ATTR_PIX_Y), h,
                           static_cast<std::uint8_t>(Attr(o, ATTR_PIX_V_ALIGN)), 0,
                           static_cast<std::uint8_t>(Attr(o, ATTR_PIX_PLAIN_ATTR)),
                           static_cast<std::uint8_t>(Attr(o, ATTR_PIX_ANCHOR_ATTR))};
}

OocWord DrawImage(void* o, OocWord r, OocWord clip, const void* image, const void* mask, const PIXMAP_OVERRIDE* ov) {
    const PIXMAP_DRAW_RECORD rec{image, mask, ov};
    return PixmapDrawer_Draw(o, WGT_DRAW, r, clip, ooc_ptr(&rec));
}

void DrawStrip(void* o, const ANIM_STATE* s, const WIDGET_RECT& r, OocWord clip) {
    const std::uint16_t length = U16(s->strip);
    const std::uint16_t rest = length > s->strip_offset ? static_cast<std::uint16_t>(length - s->strip_offset) : 0;
    PIXMAP_OVERRIDE ov = Override(o);
    ov.v_align = 3;
    ov.h_align = 0;
    ov.x_offset = static_cast<std::uint16_t>(-s->strip_offset);
    if (rest >= r.width) {
        DrawImage(o, ooc_ptr(&r), clip, s->strip, s->strip_mask, &ov);
        return;
    }
    WIDGET_RECT first{r.x, r.y, rest, r.height};
    DrawImage(o, ooc_ptr(&first), clip, s->strip, s->strip_mask, &ov);
    WIDGET_RECT second{static_cast<std::uint8_t>(r.x + rest), r.y, static_cast<std::uint16_t>(r.width - rest), r.height};
    ov.x_offset = 0;
    DrawImage(o, ooc_ptr(&second), clip, s->strip, s->strip_mask, &ov);
}

WIDGET_RECT g_rect;
GDI_PIXMAP g_description;

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AnimationWidget* a = A(o);
    if (!a->base.base.shown) return ooc_ptr(&widget_rect_none);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const PIXMAP_OVERRIDE ov = Override(o);
    if (a->base.source_kind == PIXMAP_SOURCE_PLAIN) {
        const GDI_PIXMAP* description = nullptr;
        if (a->static_pixmap) {
            const auto* p = reinterpret_cast<const ANIM_STATIC_PIXMAP*>(a->static_pixmap);
            g_description = GDI_PIXMAP{0, p->width, p->height, p->pixels};
            description = &g_description;
        } else if (a->data_with_list) {
            const auto* list = reinterpret_cast<const AttrWord*>(a->data_with_list);
            ooc_send1(o, WGT_SET_ATTRIBUTES, ooc_ptr(list));
            g_description = GDI_PIXMAP{0, static_cast<std::int16_t>(a->width), static_cast<std::int16_t>(a->height),
                                       reinterpret_cast<const std::uint8_t*>(list + attr_list_count(list))};
            description = &g_description;
        } else if (a->ready_pixmap) {
            description = reinterpret_cast<const GDI_PIXMAP*>(a->ready_pixmap);
        }
        return DrawImage(o, a1, a2, description, reinterpret_cast<const void*>(a->mask), &ov);
    }
    if (a->start_on_first_draw) {
        a->start_on_first_draw = 0;
        ooc_send0(o, ANIM_PLAY);
    }
    const ANIM_STATE* s = a->state;
    const bool strip = a->kind == 3 && s && s->strip;
    if (strip) DrawStrip(o, s, r, a2);
    OocWord result = a1;
    if (a->frames_enabled) {
        const bool frame = a->kind != 0 && s;
        result = DrawImage(o, a1, a2, frame ? s->frame : nullptr, frame ? s->frame_mask : nullptr, &ov);
    }
    if (!a->frames_enabled || strip) {
        g_rect = r;
        return ooc_ptr(&g_rect);
    }
    return result;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},     {OOC_FINALIZE, Finalize},      {WGT_DRAW, Draw},
    {ANIM_PLAY, Play},              {ANIM_STOP, Stop},             {ANIM_PAUSE, Pause},
    {ANIM_RESUME, Resume},          {CM_TIMER_EXPIRY, Expiry},     {WGT_RESTART, Restart},
    {WGT_LANGUAGE, Language},       {WGT_SET_ATTRIBUTE, SetAttribute}, {WGT_GET_ATTRIBUTE, GetAttribute},
    {WGT_REPORT_ATTRIBUTE, ReportAttribute}, {WGT_RELOAD, Reload}, {0, nullptr},
};

}  // namespace

const WidgetClass AnimationWidget_Class = {
    {&AnimationWidget_Class.base, &PixmapDrawer_Class.base, kEvents, 14, sizeof(AnimationWidget), "AnimationWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};

std::vector<std::uint16_t> anim_timer_starts() {
    std::lock_guard<std::mutex> lock(g_starts_lock);
    return g_starts;
}
void anim_timer_starts_clear() {
    std::lock_guard<std::mutex> lock(g_starts_lock);
    g_starts.clear();
}
