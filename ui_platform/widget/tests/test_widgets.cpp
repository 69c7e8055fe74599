/*
 * Provides small widgets whose drawing can be checked, and an object that collects panel events. A
 * test creates a widget through test_widget_new, which packs its arguments into the two records
 * the shared constructor hands to the drawable base class. Each draw then counts itself, notes the
 * rectangles it was given, paints a cross or a short text, and returns the area it claims to have
 * used. That area lives in one variable shared by all the widgets, so it must be read before the
 * next draw.
 */
#include "test_widgets.h"

#include <cstring>

#include "gdi.h"

const char16_t kTestWidgetText[] = u"R740 ui";

namespace {

TestWidget* T(void* o) { return static_cast<TestWidget*>(o); }

// Shared by all three widget classes, so it passes on the object's own class rather than a fixed
// one. The base is constructed first and the test fields are set after it, with no reported size
// and no list for visibility messages.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(ooc_class_of(o), o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    TestWidget* t = T(o);
    t->reported_height = 0;
    t->reported_width = 0;
    t->draws = 0;
    t->last_inner = t->last_clip = WIDGET_RECT{};
    t->told = nullptr;
    return ooc_ptr(o);
}

OocWord Visibility(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // Packs both arguments into one word, so 1 and 2 are noted as 0x102. The list belongs to the
    // test; while it is null the message is dropped.
    if (T(o)->told) T(o)->told->push_back(a1 << 8 | a2);
    return 0;
}

// Draw handlers return a pointer, so the rectangle has to outlive the call.
WIDGET_RECT g_result;

OocWord Cross(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    TestWidget* t = T(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    ++t->draws;
    t->last_inner = r;
    t->last_clip = *reinterpret_cast<const WIDGET_RECT*>(a2);
    GDI_CONTEXT& c = t->base.ctx;
    // Line ends are inclusive, hence the -1: x 10 with width 5 ends at 14.
    const std::int16_t x1 = static_cast<std::int16_t>(r.x + r.width - 1), y1 = static_cast<std::int16_t>(r.y + r.height - 1);
    gdi_line(&gdi_lcd_disp, &c, r.x, r.y, x1, y1);
    gdi_line(&gdi_lcd_disp, &c, r.x, y1, x1, r.y);
    g_result = r;
    // Lets a test make the widget claim another size than it was given; 0 keeps the given one.
    if (t->reported_height) g_result.height = t->reported_height;
    if (t->reported_width) g_result.width = t->reported_width;
    return ooc_ptr(&g_result);
}

OocWord Text(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    TestWidget* t = T(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    ++t->draws;
    t->last_inner = r;
    t->last_clip = *reinterpret_cast<const WIDGET_RECT*>(a2);
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "norm", &font);
    std::uint16_t text[16];
    std::uint16_t n = 0;
    // Copies without the terminator, and the count goes to the text run instead. The seven
    // characters fit the buffer of 16; a longer text needs a larger one.
    for (; kTestWidgetText[n]; ++n) text[n] = kTestWidgetText[n];
    const GDI_TEXT_STR run{font, text, static_cast<std::int16_t>(r.x + 2), static_cast<std::int16_t>(r.y + 12), 0, n,
                           GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &t->base.ctx, &run);
    g_result = r;
    return ooc_ptr(&g_result);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {WGT_DRAW, Cross}, {WGT_VISIBILITY, Visibility}, {0, nullptr}};
const OocEvent kTextEvents[] = {{OOC_CONSTRUCT, Construct}, {WGT_DRAW, Text}, {0, nullptr}};

// Stores a copy of each event, so the list stays valid after the sender's record is gone. Without
// a list the event is ignored.
OocWord Record(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* sink = static_cast<ReportSink*>(o);
    if (sink->seen) sink->seen->push_back(*reinterpret_cast<const UI_EVENT_REC*>(a1));
    return 0;
}
const OocEvent kSinkEvents[] = {{PANEL_HANDLE_EVENT, Record}, {0, nullptr}};

}  // namespace

// The draw function stands both in the event table and in the class record, so a change of one
// needs the same change in the other.
const WidgetClass TestWidget_Class = {
    {&TestWidget_Class.base, &DrawableWidget_Class.base, kEvents, 2, sizeof(TestWidget), "TestWidget"},
    nullptr, Cross, 0, 4, DrawableWidget_styles};
const WidgetClass TextTestWidget_Class = {
    {&TextTestWidget_Class.base, &DrawableWidget_Class.base, kTextEvents, 2, sizeof(TestWidget), "TextTestWidget"},
    nullptr, Text, 0, 4, DrawableWidget_styles};
// Differs from TestWidget only in its name and the blink flag, so a difference in behaviour comes
// from the flag.
const WidgetClass BlinkBothWidget_Class = {
    {&BlinkBothWidget_Class.base, &DrawableWidget_Class.base, kEvents, 2, sizeof(TestWidget), "BlinkBothWidget"},
    nullptr, Cross, WGT_CLASS_BLINK_BOTH, 4, DrawableWidget_styles};
const OocClass ReportSink_Class = {&ReportSink_Class, &Object_Class, kSinkEvents, 1, sizeof(ReportSink), "ReportSink"};

// Works for any widget class, not only those here. Both records are locals that end with this
// call, so a constructor must not keep their addresses. The caller owns the result and deletes it.
void* test_widget_new(const WidgetClass& cls, std::uint16_t id, std::uint16_t zone, const AttrWord* attributes,
                      std::uint16_t layout_id) {
    const PANEL_CHILD_ENTRY entry{id, 0, &cls.base, zone, 0, attributes, nullptr, 0};
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, layout_id};
    return ooc_new(&cls.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
}
