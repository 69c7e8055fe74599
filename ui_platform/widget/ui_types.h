// Types shared by the panel server, the panels, the widgets and the layouts:
// the event record that panels pass around, the widget rectangle, attribute
// lists and the event ids that panels and widgets answer.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "uilayout.h"

static_assert(sizeof(OocWord) == sizeof(void*), "event arguments carry pointers");

// ---- Event records ----

// The argument of panel event 0x7006 and of message 0x0E01: a code, a kind
// (or the id of the widget that reports) and three pointer-sized values.
struct UI_EVENT_REC {
    std::uint16_t code;
    std::uint16_t kind;
    OocWord a;
    OocWord b;
    OocWord c;
};

// Kinds.
constexpr std::uint16_t UI_KIND_COMMAND = 0x7DCB;   // panel command
constexpr std::uint16_t UI_KIND_EVENT = 0x7DCC;     // event of the panel server
constexpr std::uint16_t UI_KIND_INTERNAL = 0x7DCD;  // internal panel event
constexpr std::uint16_t UI_KIND_QUEUED = 0x7DDD;    // queued event
constexpr std::uint16_t UI_KIND_KEY = 0x7DE4;       // key press or release
constexpr std::uint16_t UI_KIND_KEY_LONG = 0x7DE5;  // key repeat or long press
constexpr std::uint16_t UI_KIND_CODE_SET = 0x7DE6;  // event maps: a set of codes

// Flags of key codes in key events.
constexpr std::uint16_t UI_KEY_PRESS = 0x1000;
constexpr std::uint16_t UI_KEY_RELEASE = 0x0800;
constexpr std::uint16_t UI_KEY_OTHER = 0x0400;  // another key is held
constexpr std::uint16_t UI_KEY_FLAGS = UI_KEY_PRESS | UI_KEY_RELEASE | UI_KEY_OTHER;

// ---- Rectangles ----

// Display pixels from the top left.
struct WIDGET_RECT {
    std::uint8_t x;
    std::uint8_t y;
    std::uint16_t width;
    std::uint8_t height;
};

inline bool widget_rect_empty(const WIDGET_RECT& r) { return r.width == 0 || r.height == 0; }
// The smallest rectangle that holds both; an empty one takes the other.
WIDGET_RECT widget_rect_union(const WIDGET_RECT& a, const WIDGET_RECT& b);

// The current UI language is written right to left (codes 16 and 25).
bool ui_language_rtl();

// ---- Attribute lists ----

// Pointer-sized words; word 0 counts the words in use, itself included.
// Ids above 0xC000 are short attributes (one word id << 16 | value), the
// others long ones ((id << 16) | 2, then the value).
using AttrWord = UILAYOUT_WORD;

constexpr AttrWord attr_short(std::uint16_t id, std::uint16_t value) {
    return static_cast<AttrWord>(id) << 16 | value;
}
constexpr AttrWord attr_long(std::uint16_t id) { return static_cast<AttrWord>(id) << 16 | 2; }
constexpr bool attr_is_short(std::uint16_t id) { return id > 0xC000; }
constexpr std::uint16_t attr_id_of(AttrWord item) { return static_cast<std::uint16_t>(item >> 16); }
// A missing attribute reads as this.
constexpr std::uint32_t ATTR_MISSING = 0xFFFF;

// Attribute ids with a meaning for the panel server and its widgets.
constexpr std::uint16_t ATTR_BLINK = 0xC00C;
constexpr std::uint16_t ATTR_SHOWN = 0xC012;
constexpr std::uint16_t ATTR_ACTIVE = 0xC013;
constexpr std::uint16_t ATTR_BORDER = 0xC01F;
constexpr std::uint16_t ATTR_MARGIN_TOP = 0xC068;
constexpr std::uint16_t ATTR_MARGIN_BOTTOM = 0xC069;
constexpr std::uint16_t ATTR_MARGIN_LEFT = 0xC06A;
constexpr std::uint16_t ATTR_MARGIN_RIGHT = 0xC06B;
constexpr std::uint16_t ATTR_ENABLED = 0xC06C;
constexpr std::uint16_t ATTR_CREATION_FIRST = 0xC06D;
constexpr std::uint16_t ATTR_TRANSPARENT = 0xC0A3;
constexpr std::uint16_t ATTR_TEXT_MODE = 0xC0A4;
constexpr std::uint16_t ATTR_STYLE = 0xC0A5;
constexpr std::uint16_t ATTR_CAPACITY = 0xC0AB;
constexpr std::uint16_t ATTR_NO_CENTRE = 0xC017;
constexpr std::uint16_t ATTR_COLOUR_BACKGROUND = 0x303C;
constexpr std::uint16_t ATTR_COLOUR_FOREGROUND = 0x303D;
constexpr std::uint16_t ATTR_COLOUR_SECOND = 0x303E;
constexpr std::uint16_t ATTR_REPORTED_FIRST = 0x3023;
constexpr std::uint16_t ATTR_REPORTED_LAST = 0x3025;
constexpr std::uint16_t ATTR_NESTED = 0x302B;
constexpr std::uint16_t ATTR_LANGUAGE_FIRST = 0x3031;
constexpr std::uint16_t ATTR_LANGUAGE_LAST = 0x3036;

// ---- Event ids ----

// Of panels (and of the objects that take event records).
constexpr std::uint16_t PANEL_OPEN_CHILD = 0x7000;
constexpr std::uint16_t PANEL_CLOSE = 0x7001;
constexpr std::uint16_t PANEL_ADD_CHILD = 0x7002;
constexpr std::uint16_t PANEL_REMOVE_CHILD = 0x7003;
constexpr std::uint16_t PANEL_CHANGE_ORDER = 0x7004;
constexpr std::uint16_t PANEL_HANDLE_EVENT = 0x7006;
constexpr std::uint16_t PANEL_NEXT_CHILD_ID = 0x7007;
constexpr std::uint16_t PANEL_SET_ZONE = 0x7008;
constexpr std::uint16_t PANEL_SEND_TO_CHILD = 0x7009;
constexpr std::uint16_t PANEL_RUN_ACTION = 0x700B;
constexpr std::uint16_t PANEL_CHANGE_LAYOUT = 0x700C;
constexpr std::uint16_t PANEL_REMOVE_ALL = 0x700D;
constexpr std::uint16_t PANEL_OPEN_CHILD_LOCAL = 0x7010;
constexpr std::uint16_t PANEL_ADD_MAP = 0x7011;
constexpr std::uint16_t PANEL_REMOVE_MAP = 0x7012;
constexpr std::uint16_t PANEL_POST_KEY = 0x7016;

// Of widgets.
constexpr std::uint16_t WGT_DECLARES = 0x7241;
constexpr std::uint16_t WGT_GET_ATTRIBUTE = 0x7242;
constexpr std::uint16_t WGT_BIND = 0x7243;
constexpr std::uint16_t WGT_EVENT = 0x7244;
constexpr std::uint16_t WGT_KEY = 0x7245;
constexpr std::uint16_t WGT_KEY_OPTION = 0x7246;
constexpr std::uint16_t WGT_KEY_TIMING = 0x7247;
constexpr std::uint16_t WGT_SET_ATTRIBUTES = 0x724C;
constexpr std::uint16_t WGT_SET_ATTRIBUTES_A3 = 0x724D;
constexpr std::uint16_t WGT_SET_DIRTY = 0x724E;
constexpr std::uint16_t WGT_SET_ATTRIBUTE = 0x724F;
constexpr std::uint16_t WGT_REPORT_ATTRIBUTE = 0x7250;
constexpr std::uint16_t WGT_RESTART = 0x7251;
constexpr std::uint16_t WGT_LANGUAGE = 0x7252;
constexpr std::uint16_t WGT_RELOAD = 0x7253;
constexpr std::uint16_t WGT_FOCUS = 0x7254;
constexpr std::uint16_t WGT_FORWARD_TO_ID = 0x7255;
constexpr std::uint16_t WGT_DRAW = 0x7257;
constexpr std::uint16_t WGT_MEASURE = 0x725A;
constexpr std::uint16_t WGT_PAINT = 0x725B;
constexpr std::uint16_t WGT_VISIBILITY = 0x7056;

// Of layouts.
constexpr std::uint16_t LAYOUT_PAINT = 0x7380;
constexpr std::uint16_t LAYOUT_VISIBLE_COUNT = 0x7381;
constexpr std::uint16_t LAYOUT_ROWS = 0x7382;
constexpr std::uint16_t LAYOUT_COLUMNS = 0x7383;
constexpr std::uint16_t LAYOUT_GET_ID = 0x7384;
constexpr std::uint16_t LAYOUT_ARRANGE = 0x7385;

// Of the draw log.
constexpr std::uint16_t DRAWLOG_ADD = 0x7360;
constexpr std::uint16_t DRAWLOG_SEND = 0x7361;
constexpr std::uint16_t DRAWLOG_CLEAR = 0x7362;
