// The panel borders: the list of screen areas that the layouts give the
// widgets, in drawing order with their nesting levels; its drawing (full or
// partial, with backgrounds, transparent widgets and blinking); the border
// mode; the registry of objects told when their widget is shown or hidden;
// and the frame painter with which widgets draw their frames.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "ooc.h"
#include "ui_types.h"

struct BORDER_ENTRY {
    BORDER_ENTRY* next;
    BORDER_ENTRY* prev;
    void* widget;           // null for a free area
    void* layout;
    BORDER_ENTRY* cover;    // transparent entries: where the background comes from
    OocHandler draw;        // the widget class's content routine
    std::uint16_t zone;
    std::uint8_t x;
    std::uint8_t y;
    std::uint8_t height;
    std::uint8_t width;
    std::uint8_t level;     // 1 is the screen's top level
    std::uint8_t blink;
    std::uint8_t reserved;
    std::uint8_t draw_flag;
    std::uint8_t transparent;
    std::uint8_t self_layout;
    std::uint8_t container;
    std::uint8_t reserved2;
};

struct BORDER_LIST {
    BORDER_ENTRY* first;
    BORDER_ENTRY* last;
    BORDER_ENTRY* current;  // new entries go after it; null: at the front
};

struct UILAYOUT_ITER;

BORDER_ENTRY* border_list_from_layout(BORDER_LIST* list, const UILAYOUT_ITER* it);
void border_list_clear(BORDER_LIST* list);
// The list made anew from the layout in `it`, as border_list_from_layout
// makes it, except that the entries of zone `kept` it holds stay, before
// the layout's zones; new entries then go at the front.
BORDER_ENTRY* border_list_renew(BORDER_LIST* list, const UILAYOUT_ITER* it, std::uint16_t kept);
// 1 when the lists differ in length or in a pair's widget, zone id or layout.
int border_list_compare(const BORDER_LIST* a, const BORDER_LIST* b);
BORDER_ENTRY* border_append(BORDER_LIST* list, std::uint16_t zone, int x, int y, int width, int height);
int border_remove_widget(BORDER_LIST* list, const void* widget);
BORDER_ENTRY* border_bind_widget_by_id(BORDER_LIST* list, std::uint16_t zone, void* widget, void* layout,
                                       std::uint8_t level_increment);
BORDER_ENTRY* border_bind_widget(BORDER_LIST* list, BORDER_ENTRY* entry, void* widget, void* layout,
                                 std::uint8_t level_increment);
std::uint8_t border_entry_level(const BORDER_ENTRY* entry, const void* widget);
std::uint8_t border_kind(const void* widget);
// Mode 0 full, 1 partial; the damaged rectangle (may be null) grows by what
// was drawn. 1 when something was drawn.
int border_draw(BORDER_LIST* list, int mode, WIDGET_RECT* damaged);
// Takes over the border mode that the black-border widget requested.
void border_mode_sync();
std::uint8_t border_mode_applied();
std::uint32_t border_blink_toggle();
std::uint32_t border_blink_phase();
std::uint32_t border_blink_count();

// ---- Visibility registry ----

struct VIS_MEMBER {
    VIS_MEMBER* next;
    VIS_MEMBER* prev;
    void* object;
    std::uint32_t state;  // 1 registered, 2 last told hidden, 3 last told visible
};
int vis_register(void* object, std::uint32_t group);
int vis_unregister(void* object, std::uint32_t group);
VIS_MEMBER* vis_find_member(const void* object, std::uint32_t group);
int vis_notify(VIS_MEMBER* member, OocWord first, OocWord second);
VIS_MEMBER* vis_next_member(VIS_MEMBER* member, std::uint32_t group);
void* vis_member_object(const VIS_MEMBER* member);
std::uint32_t vis_member_state(const VIS_MEMBER* member);
void vis_member_state_set(VIS_MEMBER* member, std::uint32_t state);
// Frees every group (tests).
void vis_clear_all();

// ---- Frame painter ----

// Paints frame `type` (flags bit 0 focused, bit 1 dimmed) around the
// rectangle with colour-scheme colours and gives the inner rectangle: 0 when
// the type draws nothing, 17 for types 9 to 11, else 1.
int border_paint_frame(int type, int flags, GDI_CONTEXT* ctx, OocWord reserved, const WIDGET_RECT* rect,
                       WIDGET_RECT* inner);
int border_frame_inner_rect(int type, int flags, const GDI_CONTEXT* ctx, const WIDGET_RECT* rect, WIDGET_RECT* inner);
void border_value_clear(std::uint32_t* value);
std::uint32_t border_value_make(std::uint32_t value);
