// WindowWidget and MediaWidget.
#include "wgt_media.h"

#include <cstddef>

#include "MO_base.h"
#include "border_api.h"
#include "l_gdi_context_lcd_hal.h"
#include "mo_objects.h"
#include "panel.h"

namespace {

// Shows a media object through a lock on the LCD's drawing context. The window half creates the
// lock, activates and flushes it on a draw, and deactivates it on a visibility event. The media
// half builds on that: a draw gives the lock its area, lets the object paint, and then runs the
// window's draw for the flush. Attribute writes reach the object as properties before the parent
// stores them. The object is either made here from a source and owned, or attached and borrowed,
// and the owned flag decides whether dropping it deletes it.
constexpr std::uint32_t kVisibilityGroup = 1;
// As a depth attribute, 255 stands for the type of gdi_lcd_disp, which WindowConstruct puts in its
// place.
constexpr std::uint32_t kDepthOfTheLcd = 255;

const AttrWord kWindowDefaults[] = {
    5, attr_short(0xC01F, 3), attr_short(ATTR_WINDOW_PARAM1, 1), attr_short(ATTR_WINDOW_PARAM2, 0),
    attr_short(ATTR_WINDOW_DEPTH, 255),
};
// Four short attributes and the length word itself make 5.
static_assert(sizeof kWindowDefaults / sizeof(AttrWord) == 5);

// The four further entries of id 0xFFFF match no lookup.
const AttrWord kMediaDefaults[] = {
    19,
    attr_short(ATTR_MEDIA_KIND, 0), attr_long(ATTR_MEDIA_SOURCE), 0, attr_short(0xC08D, 0),
    attr_long(0x3038), 0xFFFFFFFFu, attr_long(0x3039), 0xFFFFFFFFu, attr_short(0xC031, 3), attr_short(0xC032, 3),
    attr_short(0xC0A4, 0), attr_short(0xC08F, 1), attr_short(ATTR_MEDIA_IN_PLACE, 0), attr_short(0xC091, 0),
    attr_short(0xFFFF, 0), attr_short(0xFFFF, 0), attr_short(0xFFFF, 0), attr_short(0xFFFF, 0),
};
// The length word, 14 short attributes and two words for each of the 3 long ones make 19; the
// entries that match no lookup count too.
static_assert(sizeof kMediaDefaults / sizeof(AttrWord) == 19);

// Widgets hand their rectangles to the lock as its area records.
static_assert(sizeof(WIDGET_RECT) == sizeof(LGC_AREA) && offsetof(WIDGET_RECT, width) == offsetof(LGC_AREA, width) &&
              offsetof(WIDGET_RECT, height) == offsetof(LGC_AREA, height));

WindowWidget* Win(void* o) { return static_cast<WindowWidget*>(o); }
MediaWidget* Med(void* o) { return static_cast<MediaWidget*>(o); }

// ---- WindowWidget ----

OocWord WindowConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // Comes first because the depth and the two mode parameters are read from the widget's
    // attributes further down.
    DrawableWidget_ConstructFrom(&WindowWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    vis_register(o, kVisibilityGroup);
    std::uint32_t depth = CoreWidget_GetAttribute(o, ATTR_WINDOW_DEPTH);
    if (depth == kDepthOfTheLcd) depth = gdi_lcd_disp.type;
    WindowWidget* w = Win(o);
    w->context = ooc_new(&LockGDIContext_lcd_hal_Class, nullptr, ooc_ptr(o), depth);
    // A failed creation does not fail the widget: it stays usable with a null context, which the
    // other handlers test for.
    if (w->context) {
        ooc_send2(w->context, LGC_SET_MODE, LGC_MODE_ALLOC, CoreWidget_GetAttribute(o, ATTR_WINDOW_PARAM1));
        ooc_send2(w->context, LGC_SET_MODE, LGC_MODE_LCD, CoreWidget_GetAttribute(o, ATTR_WINDOW_PARAM2));
    }
    return ooc_ptr(o);
}

OocWord WindowFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WindowWidget* w = Win(o);
    // The lock is let go by detaching this widget, not by a delete. The pointer is cleared before
    // the rest of the teardown, so a draw or visibility event arriving later leaves the lock
    // alone.
    if (w->context) ooc_send1(w->context, LGC_DETACH, ooc_ptr(o));
    w->context = nullptr;
    vis_unregister(o, kVisibilityGroup);
    return ooc_send_super(&WindowWidget_Class.base, o, id, a1, a2, a3);
}

// Without a drawing context nothing is drawn and the rectangle is empty.
OocWord WindowDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    WindowWidget* w = Win(o);
    if (!w->context) return ooc_ptr(&widget_rect_none);
    // Activated on each draw, because WindowVisibility may have switched the lock off since the
    // last one and nothing else here switches it on again.
    ooc_send2(w->context, LGC_SET_ACTIVE, 1, ooc_ptr(o));
    return ooc_send(w->context, LGC_FLUSH, a1, a2, a3);
}

OocWord WindowVisibility(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    WindowWidget* w = Win(o);
    // Only this widget's own group with state 1 deactivates the lock. Other visibility events are
    // ignored, and the next draw brings the lock back.
    if (a1 == kVisibilityGroup && a2 == 1 && w->context) ooc_send2(w->context, LGC_SET_ACTIVE, 0, ooc_ptr(o));
    return 0;
}

OocWord WindowRedraw(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Only marks the widget; the drawing itself is left to a later WGT_DRAW.
    ooc_send1(o, WGT_SET_DIRTY, 1);
    return 0;
}

// ---- MediaWidget ----

constexpr std::uint16_t kPropertyOrder[] = {0xC096, 0x3038, 0x3039, 0xC08E, 0xC031, 0xC032,
                                            0xC0A4, 0xC08F, 0xC090, 0xC047, 0xC094, 0xC091};

// Serves both as event handler and as a direct call from ApplyProperties and MediaSetAttribute.
// Without an object, or for an attribute that has no property code, nothing is sent and the result
// of the last property that was set is returned again.
OocWord SetProperty(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MediaWidget* m = Med(o);
    const std::uint32_t code = MediaWidget_PropertyCode(static_cast<std::uint16_t>(a1));
    if (m->object && code) m->last_result = ooc_send2(m->object, MO_SET_PROPERTY, code, a2);
    return m->last_result;
}

void ApplyProperties(MediaWidget* m) {
    // Sends the properties in the order of kPropertyOrder. Each id there has a property code, so
    // with an object present last_result ends up as the answer for the final one, 0xC091.
    for (std::uint16_t id : kPropertyOrder) SetProperty(m, MEDIA_SET_PROPERTY, id, CoreWidget_GetWord(m, id), 0);
}

// True if the widget has at least one attribute list besides the class defaults. Without one,
// MediaConstruct and Attach leave the object's properties as they are.
bool HasAttributeList(const MediaWidget* m) {
    const CoreWidget& c = m->base.base.core;
    return c.creation_attrs || c.layout_attrs || c.own_attrs;
}

void DropObject(MediaWidget* m) {
    // A borrowed object is only forgotten, since whoever attached it still holds it. Either way
    // the widget ends with no object and the owned flag at 0.
    if (m->object && m->owned) ooc_send0(m->object, OOC_DELETE);
    m->object = nullptr;
    m->owned = 0;
}

// Overwrites the object pointer without releasing the old object, so MediaSetAttribute calls
// DropObject first. A null source or a failed creation leaves the fields untouched.
void CreateObject(MediaWidget* m, const void* source) {
    if (!source) return;
    // The source attribute is the content id; the object's stored type code
    // becomes the widget's kind.
    const std::uint32_t kind = CoreWidget_GetAttribute(m, ATTR_MEDIA_KIND);
    void* object = MO_create_for_source(kind, static_cast<const CM_SourceId*>(source));
    if (!object) return;
    auto* mo = static_cast<MediaObject*>(object);
    // Goes to the parent's setter and so does not enter MediaSetAttribute. The stored code is also
    // the kind that the next CreateObject passes on, unless the attribute is written in between.
    ooc_send_super(&MediaWidget_Class.base, m, WGT_SET_ATTRIBUTE, ATTR_MEDIA_KIND, mo->type_code, 0);
    mo->widget_byte = static_cast<std::uint8_t>(CoreWidget_GetAttribute(m, ATTR_MEDIA_BYTE_C));
    mo->widget_word = static_cast<std::uint8_t>(CoreWidget_GetAttribute(m, ATTR_MEDIA_BYTE_B));
    m->object = object;
    m->owned = 1;
    // The object gets the window's lock, so the window part must have been constructed before.
    ooc_send2(object, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(m->base.context));
    m->first_draw = 1;
}

const void* Source(void* o) {
    const OocWord v = CoreWidget_GetWord(o, ATTR_MEDIA_SOURCE);
    // A missing attribute becomes null, which CreateObject takes as no source.
    return v == ATTR_MISSING ? nullptr : reinterpret_cast<const void*>(v);
}

OocWord MediaConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaWidget* m = Med(o);
    // Cleared before the parent runs, since an attribute write during its construction would land
    // in MediaSetAttribute, which reads these fields.
    m->object = nullptr;
    m->owned = m->first_draw = 0;
    m->last_result = 0;
    // WindowConstruct makes the lock in here, and CreateObject below hands it to the object.
    ooc_send_super(&MediaWidget_Class.base, o, id, a1, a2, a3);
    CreateObject(m, Source(o));
    if (m->object) {
        // The object reports to this widget.
        ooc_send1(m->object, MO_ADD_CLIENT, ooc_ptr(o));
        if (HasAttributeList(m)) ApplyProperties(m);
    }
    return ooc_ptr(o);
}

OocWord MediaFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The object was given the lock as its context, so it goes before the parent detaches the
    // lock.
    DropObject(Med(o));
    return ooc_send_super(&MediaWidget_Class.base, o, id, a1, a2, a3);
}

OocWord MediaDraw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaWidget* m = Med(o);
    const auto* rect = reinterpret_cast<const WIDGET_RECT*>(a1);
    // The area is set before the object paints, and the flags returned decide whether a full
    // picture is needed.
    const OocWord flags = m->base.context ? ooc_send1(m->base.context, LGC_SET_AREA, a1) : 0;
    if (m->object) {
        // Full on the first draw after an object was created or attached, and whenever the lock
        // reports that it has no buffer.
        const bool full = m->first_draw || (flags & LGC_AREA_NO_BUFFER);
        m->first_draw = 0;
        ooc_send2(m->object, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, full ? 1 : 0);
        auto* mo = static_cast<MediaObject*>(m->object);
        const bool in_place = CoreWidget_GetAttribute(o, ATTR_MEDIA_IN_PLACE) != 0;
        // A self-drawing object gets the widget's rectangle and the other draw arguments
        // unchanged; only the last branch translates them.
        if (mo->self_drawing) {
            // The lock's drawing context (the attribute copies a GDI_CONTEXT).
            const auto* lock = static_cast<const LockGDIContext*>(m->base.context);
            if (lock && lock->context) ooc_send2(m->object, MO_SET_ATTRIBUTE, MO_ATTR_GDI_CONTEXT, ooc_ptr(lock->context));
            ooc_send(m->object, in_place ? MO_DRAW_PREVIEW : MO_DRAW, a1, a2, a3);
        } else if (in_place) {
            ooc_send(m->object, MO_DRAW_PREVIEW, a1, a2, a3);
        } else {
            const auto* clip = reinterpret_cast<const WIDGET_RECT*>(a2);
            // A copy, so the clip and background set below do not touch the shared default
            // context.
            GDI_CONTEXT ctx = gdi_default_context;
            if (clip) {
                // The object draws in an area that starts at 0, 0, so the clip is made relative to
                // the widget: a clip x of 25 in a widget at x 10 becomes 15. Without a clip the
                // default context's values stay.
                ctx.clip_x = static_cast<std::int16_t>(clip->x - rect->x);
                ctx.clip_y = static_cast<std::int16_t>(clip->y - rect->y);
                ctx.clip_width = static_cast<std::int16_t>(clip->width);
                ctx.clip_height = clip->height;
            }
            // Read after MO_ATTR_SURFACE was sent, so a surface the object sets up in answer to it
            // is already used here.
            GDI_DISPLAY* display = mo->surface ? mo->surface : &gdi_lcd_disp;
            ctx.bg = static_cast<std::uint16_t>(gdi_rgb_to_color(display->type, 255, 255, 255));
            WIDGET_RECT area{0, 0, rect->width, rect->height};
            // The area and context are locals, valid only while this call runs.
            ooc_send(m->object, MO_DRAW, ooc_ptr(&area), ooc_ptr(display), ooc_ptr(&ctx));
        }
    }
    // Runs WindowDraw, which flushes the lock, so it has to follow the painting. It also runs
    // without an object. Its rectangle is dropped and the caller gets back the one it passed.
    ooc_send_super(&MediaWidget_Class.base, o, id, a1, a2, a3);
    return a1;
}

OocWord MediaSetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaWidget* m = Med(o);
    if (static_cast<std::uint16_t>(a1) == ATTR_MEDIA_SOURCE) {
        DropObject(m);
        // Takes the new source from the argument, because the attribute still holds the old one
        // until the parent's setter runs at the end. The old object is gone by now, so a failed
        // creation leaves the widget without one.
        CreateObject(m, reinterpret_cast<const void*>(a2));
        if (m->object) ooc_send1(m->object, MO_ADD_CLIENT, ooc_ptr(o));
    }
    SetProperty(o, MEDIA_SET_PROPERTY, a1, a2, 0);
    return ooc_send_super(&MediaWidget_Class.base, o, id, a1, a2, a3);
}

OocWord MediaSetAttributes(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* list = reinterpret_cast<const AttrWord*>(a1);
    if (!list) return 0;
    const std::uint32_t n = attr_list_count(list);
    // Index 0 is the length word. A short attribute takes one word with its value in the low 16
    // bits, a long one takes an id word and a value word: in a list of 4 words, a long at 1 reads
    // its value at 2 and a short follows at 3.
    for (std::uint32_t i = 1; i < n;) {
        const std::uint16_t attr = attr_id_of(list[i]);
        if (attr_is_short(attr)) {
            // Each entry goes through MediaSetAttribute, so a source or property in a list acts
            // just like a single write.
            MediaSetAttribute(o, WGT_SET_ATTRIBUTE, attr, list[i] & 0xFFFF, 0);
            i += 1;
        } else {
            // A long attribute whose value word would lie past the end is dropped.
            if (i + 1 >= n) break;
            MediaSetAttribute(o, WGT_SET_ATTRIBUTE, attr, list[i + 1], 0);
            i += 2;
        }
    }
    return 0;
}

template <std::uint16_t kObjectEvent>
OocWord Forward(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MediaWidget* m = Med(o);
    // The template argument fixes the event sent to the object; the incoming event id is not used.
    // Without an object the answer is 0.
    return m->object ? ooc_send(m->object, kObjectEvent, a1, a2, a3) : 0;
}

OocWord Report(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // Code 40 marks the widget dirty and is then reported like the other codes.
    if (a1 == 40) ooc_send1(o, WGT_SET_DIRTY, 1);
    CoreWidget_Report(o, static_cast<std::uint16_t>(a1), a2, a3);
    return 0;
}

OocWord ReportObject(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Sent to the widget itself, so it arrives in Report and goes on from there. The object
    // pointer may be null.
    return ooc_send(o, MO_NOTIFY, 52, ooc_ptr(Med(o)->object), 0);
}

OocWord Attach(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaWidget* m = Med(o);
    void* object = reinterpret_cast<void*>(a1);
    // Attaching B while A is owned deletes A and stores B as borrowed. Attaching A itself keeps it
    // and its owned flag, so it is still deleted later. A null argument drops an owned object and
    // leaves none.
    if (m->owned && m->object != object) DropObject(m);
    if (!m->owned) {
        m->object = object;
        m->owned = 0;
    }
    if (m->object) {
        ooc_send1(m->object, MO_ADD_CLIENT, ooc_ptr(o));
        ooc_send2(m->object, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(m->base.context));
        if (HasAttributeList(m)) ApplyProperties(m);
    }
    m->first_draw = 1;
    return 0;
}

OocWord Detach(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MediaWidget* m = Med(o);
    // Has to come before DropObject, which clears the pointer and may delete the object.
    if (m->object) ooc_send1(m->object, MO_REMOVE_CLIENT, ooc_ptr(o));
    DropObject(m);
    return 0;
}

OocWord Details(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    MediaWidget* m = Med(o);
    if (!m->object) return 0;
    // The widget is passed along only when a2 is given; otherwise the verb goes out without
    // arguments.
    return a2 ? ooc_send(m->object, MO_DO_VERB, ooc_ptr(o), a2, a3) : ooc_send0(m->object, MO_DO_VERB);
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    MediaWidget* m = Med(o);
    const auto* key = reinterpret_cast<const std::uint8_t*>(a1);
    if (m->object && key) {
        // The key code sits in bytes 2 and 3, low byte first: 0x05 0x01 gives 0x0105. The answer
        // is 3 even when nothing was passed on.
        const std::uint16_t code = static_cast<std::uint16_t>(key[2] | key[3] << 8);
        ooc_send2(m->object, MO_INPUT, code, a3);
    }
    return 3;
}

OocWord GetProperty(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaWidget* m = Med(o);
    const std::uint32_t code = MediaWidget_PropertyCode(static_cast<std::uint16_t>(a1));
    // No object or no property code gives a word with all bits set, unlike SetProperty, which
    // repeats its last result.
    if (!m->object || !code) return static_cast<OocWord>(-1);
    return ooc_send1(m->object, MO_GET_PROPERTY, code);
}

const OocEvent kWindowEvents[] = {{OOC_CONSTRUCT, WindowConstruct},   {OOC_FINALIZE, WindowFinalize},
                                  {WGT_DRAW, WindowDraw},             {WGT_VISIBILITY, WindowVisibility},
                                  {WINDOW_REQUEST_REDRAW, WindowRedraw}, {0, nullptr}};
const OocEvent kMediaEvents[] = {
    {OOC_CONSTRUCT, MediaConstruct},       {OOC_FINALIZE, MediaFinalize},
    {WGT_DRAW, MediaDraw},                 {WGT_SET_ATTRIBUTE, MediaSetAttribute},
    {WGT_SET_ATTRIBUTES, MediaSetAttributes}, {MEDIA_FORWARD_1, Forward<MO_START>},
    {MEDIA_FORWARD_2, Forward<MO_STOP>}, {MEDIA_FORWARD_3, Forward<MO_SET_ATTRIBUTE>},
    {MO_NOTIFY, Report},                   {MEDIA_REPORT_OBJECT, ReportObject},
    {MEDIA_ATTACH, Attach},                {MEDIA_DETACH, Detach},
    {MEDIA_DETAILS, Details},              {MEDIA_KEY, Key},
    {MEDIA_COMMAND, Forward<MO_SET_PROPERTIES>}, {MEDIA_SET_PROPERTY, SetProperty},
    {MEDIA_GET_PROPERTY, GetProperty},     {0, nullptr},
};

}  // namespace

// The codes run from 1 to 6 and 9 to 14. Since 0 means no property, SetProperty and GetProperty
// send nothing for it.
std::uint32_t MediaWidget_PropertyCode(std::uint16_t attribute) {
    switch (attribute) {
        case 0xC08F: return 1;
        case 0xC090: return 2;
        case 0xC08E: return 3;
        case 0xC091: return 4;
        case 0xC032: return 5;
        case 0xC031: return 6;
        case 0xC096: return 9;
        case 0x3038: return 10;
        case 0x3039: return 11;
        case 0xC0A4: return 12;
        case 0xC047: return 13;
        case 0xC094: return 14;
        default: return 0;
    }
}

const WidgetClass WindowWidget_Class = {
    {&WindowWidget_Class.base, &DrawableWidget_Class.base, kWindowEvents, 5, sizeof(WindowWidget), "WindowWidget"},
    kWindowDefaults, WindowDraw, 0, 4, DrawableWidget_styles};
// WindowWidget is the parent here, so the super calls of the media handlers reach the window
// handlers. The 17 leaves out the closing null row of kMediaEvents.
const WidgetClass MediaWidget_Class = {
    {&MediaWidget_Class.base, &WindowWidget_Class.base, kMediaEvents, 17, sizeof(MediaWidget), "MediaWidget"},
    kMediaDefaults, MediaDraw, 0, 4, DrawableWidget_styles};
