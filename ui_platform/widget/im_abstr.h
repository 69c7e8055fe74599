// AbstrIM, the base of the input methods, and EventHandler, the base of
// their key handlers. An input method sits beside the editor text model
// (VEWidget) in the editor's panel; the input mode manager creates the
// method of the current mode. Keys reach it as 0x7245 and go on to its
// handlers (0x3651); the handlers change the text only through the method's
// edit and navigation events, which call the editor.
#pragma once

#include <cstdint>

#include "input_settings.h"
#include "panel.h"
#include "wgt_core.h"

struct OptListDelegStart;
struct VEWidget;
struct txl_view;
struct gdi_font_record;

struct AbstrIM {
    DrawableWidget base;
    OptListDelegStart* options;  // the record of an open options list, or null
    VEWidget* editor;
    void* layout;                // a text layout object of the subclass, or null
    void* selector;              // LayoutSelector
    void* delegate;              // the options-list dialog while a list is open
    void* companion;
    std::uint16_t layout_id;
    std::uint16_t default_layout_id;
    std::uint8_t list_codes[32];
    std::uint32_t sub_mode;      // 0xC062
    std::uint32_t list_mode;     // 2 at construction, 1 writing languages, 0 others
    FONT_SELECTION font;
    std::uint32_t layout_arg;
    std::uint32_t selected_item;
    std::uint32_t last_cursor;
    std::uint32_t bidi_flags;
    std::uint32_t attr_302d;
    std::uint8_t insertion_state;   // editor option byte 0
    std::uint8_t selection_pending;
    std::uint8_t attr_c052;
    std::uint8_t cursor_reporting;  // 0xC05E
    std::uint8_t options_owned;
    std::uint8_t mark_pending;      // editor option byte 1
    std::uint8_t sub[4];            // for subclasses; sub[1] is 0xC053
    std::uint8_t editor_type;       // 0xC049
    std::uint8_t sub_layout[2];
    std::uint8_t direction;         // editor option byte 2
    std::uint8_t room;              // 1 room, 2 just filled, 0 full
};

extern const WidgetClass AbstrIM_Class;

struct EventHandler {
    const OocClass* cls;
    void* owner;  // the input method
};
extern const OocClass EventHandler_Class;

// Events of input methods.
constexpr std::uint16_t IM_ATTACH = 0x35F3;       // (editor)
constexpr std::uint16_t IM_CREATE_HANDLERS = 0x35F1;
constexpr std::uint16_t IM_DELETE_HANDLERS = 0x35F2;
constexpr std::uint16_t IM_CLEAR = 0x35F4;
constexpr std::uint16_t IM_SET_TEXT = 0x35F5;     // (string)
constexpr std::uint16_t IM_SUBMIT = 0x35F6;
constexpr std::uint16_t IM_NOTIFY = 0x35F7;       // (code, a, b)
constexpr std::uint16_t IM_EDIT = 0x35F8;         // (operation, character)
constexpr std::uint16_t IM_NAVIGATE = 0x35F9;     // (operation, argument)
constexpr std::uint16_t IM_REFRESH = 0x35FA;
constexpr std::uint16_t IM_COMMAND = 0x35FB;      // (command)
constexpr std::uint16_t IM_ACTIVATE = 0x35FC;
constexpr std::uint16_t IM_LENGTH_REPORT = 0x35FD;
constexpr std::uint16_t IM_EXCHANGE = 0x35FE;     // (type, object, c)
constexpr std::uint16_t IM_INDICATOR_SHOW = 0x35FF;     // (spec, attributes)
constexpr std::uint16_t IM_INDICATOR_REMOVE = 0x3600;   // (spec)
constexpr std::uint16_t IM_PHASE = 0x3601;        // (value)
constexpr std::uint16_t IM_SOFT_KEY = 0x3602;     // (key code, type)
constexpr std::uint16_t IM_3603 = 0x3603;
constexpr std::uint16_t IM_ASK_185 = 0x3604;
constexpr std::uint16_t IM_SPECIAL = 0x3605;
constexpr std::uint16_t IM_PANEL_REQUEST = 0x3609;  // (spec, attributes)
constexpr std::uint16_t IM_OPEN_OPTIONS = 0x360B;   // (record, list mode)
constexpr std::uint16_t IM_APPLY_ITEM = 0x360C;     // (item)
constexpr std::uint16_t IM_FIX_LINE_FEED = 0x360D;
constexpr std::uint16_t IM_INDICATOR_REPLACE = 0x360E;  // (spec, attributes)
constexpr std::uint16_t IM_SET_CURSOR = 0x360F;     // (position)
constexpr std::uint16_t IM_DELETE_RANGE = 0x3610;   // (count, position)
constexpr std::uint16_t IM_CURSOR_REPORT = 0x3611;
constexpr std::uint16_t IM_3612 = 0x3612;
constexpr std::uint16_t IM_3617 = 0x3617;
constexpr std::uint16_t IM_LIST_FINISHED = 0x9055;

// Edit operations (IM_EDIT).
enum : std::uint8_t {
    IM_OP_INSERT = 0,
    IM_OP_REPLACE_TYPED = 1,
    IM_OP_DELETE = 2,
    IM_OP_INSERT_BIDI = 3,
    IM_OP_DELETE_MARKS = 4,
    IM_OP_SCRIPT = 5,
    IM_OP_CLEAR = 13,
};
// Navigation operations (IM_NAVIGATE).
enum : std::uint8_t {
    IM_NAV_FORWARD = 6,
    IM_NAV_BACK = 7,
    IM_NAV_MODE_2 = 8,
    IM_NAV_MODE_1 = 9,
    IM_NAV_42 = 10,
    IM_NAV_43 = 11,
    IM_NAV_END = 12,
};

// Events of key handlers.
constexpr std::uint16_t EH_KEY = 0x3651;      // (key record, -, key event type)
constexpr std::uint16_t EH_STATE = 0x3652;    // (state, -, value)
constexpr std::uint16_t EH_COMMAND = 0x3653;  // (-, command)
constexpr std::uint16_t EH_3654 = 0x3654;

// Key records and key event types of 0x7245.
struct IM_KEY_RECORD {
    std::uint8_t replace;
    std::uint8_t spare;
    std::uint16_t code;
};
enum : std::uint8_t { KEY_EV_PRESS = 3, KEY_EV_LONG = 4, KEY_EV_REPEAT = 5, KEY_EV_RELEASE = 6 };

// Owner notification codes of the base class.
enum : std::uint16_t {
    IM_NOTE_LENGTH = 6,
    IM_NOTE_SHOWN = 97,
    IM_NOTE_CURSOR = 103,
    IM_NOTE_185 = 185,
    IM_NOTE_187 = 187,
    IM_NOTE_189 = 189,
    IM_NOTE_CANCELLED = 243,
};

// Editor attributes the input method reads from its owner's owner.
constexpr std::uint16_t ATTR_IM_SUB_MODE = 0xC062;
constexpr std::uint16_t ATTR_IM_EDITOR_TYPE = 0xC049;
constexpr std::uint16_t ATTR_IM_FONT_INPUT = 0xC050;
constexpr std::uint16_t ATTR_IM_C052 = 0xC052;
constexpr std::uint16_t ATTR_IM_C053 = 0xC053;
constexpr std::uint16_t ATTR_IM_CURSOR_REPORTS = 0xC05E;
constexpr std::uint16_t ATTR_IM_SPECIAL = 0xC05F;
constexpr std::uint16_t ATTR_IM_302D = 0x302D;

// The owner's owner: the editor panel whose attributes an input method
// reads (null when the method has no owner).
void* im_editor_panel(const AbstrIM* im);
std::uint32_t im_panel_attribute(const AbstrIM* im, std::uint16_t id);
// A character at the editor's editing position that stands for a line feed.
bool im_is_line_feed_stand_in(std::uint16_t ch);

// ---- Helpers of the input methods and their handlers ----

inline void im_notify(void* im, std::uint16_t code, OocWord a = 0) { ooc_send(im, IM_NOTIFY, code, a, 0); }
inline void im_refresh(void* im) { ooc_send0(im, IM_REFRESH); }
inline void im_phase(void* im, std::int32_t p) { ooc_send1(im, IM_PHASE, static_cast<OocWord>(p)); }
bool im_editor_empty(const AbstrIM* im);
// Deletes a method's key handler and clear handler.
void im_delete_handlers(void** key_handler, void** clear_handler);
// Adds the empty child 31 to the method's panel, or removes it.
void im_add_empty_child(AbstrIM* im);
void im_remove_empty_child(AbstrIM* im);
// 0x3603: the label text id, shown on the default layout.
void im_label_text(AbstrIM* im, OocWord text_id);
// The release of the clear key stops the delete repeat and its
// acceleration.
void im_clear_key_event(AbstrIM* im, OocWord key, OocWord type);
// The key record of 0x7245 when the method takes keys (active); a code of
// another key is taken without effect (*taken 1, result false).
bool im_key_record(const AbstrIM* im, OocWord record, IM_KEY_RECORD* out, OocWord* taken);
// Predictive input on (0x360A): with the editor's switch, the predictive
// slot's byte is set and the editor told; the label only with `label`.
void im_predictive_on(AbstrIM* im, bool label);

// The editing view of a method over its editor's text in `area`: the font
// of the editor type's class (else of the owner's 0xC04E) and its line gap;
// the font it resolved goes to *font. Null without an editor or a font.
txl_view* im_editing_view_new(AbstrIM* im, const WIDGET_RECT& area, const gdi_font_record** font);
// The font of a method's view as above (null when it cannot be resolved),
// and the geometry of a view in that font over `area`.
const gdi_font_record* im_view_font(AbstrIM* im);
struct txl_geometry;
txl_geometry im_view_geometry(const AbstrIM* im, const gdi_font_record* font, const WIDGET_RECT& area);
// Draws the cursor of a method's editing view: a slanted caret after the
// character at the cursor.
void im_draw_caret(AbstrIM* im, txl_view* view);
// Draws the cursor of a method's number or form view: a bar after the
// character at the cursor, in the colour pair white and black.
void im_draw_bar_cursor(AbstrIM* im, txl_view* view);

// Lays out a method's view and draws it at `area` in the widget's context.
void im_view_draw(txl_view* view, const DrawableWidget& d, const WIDGET_RECT& area);
// Draws method `m`'s view (`m->view`, made for `m->view_rect`) over the
// rectangle the drawable paint hands the drawing routine, which already lies
// inside the frame and the margins; the view is remade first with the
// method's own `remove` and `make` when that rectangle's size changed. False
// when no view could be made.
template <class M>
bool im_paint_view(M* m, const WIDGET_RECT& rect, void (*remove)(M*), bool (*make)(M*, const WIDGET_RECT&)) {
    const DrawableWidget& d = m->base.base;
    if (m->view && (rect.width != m->view_rect.width || rect.height != m->view_rect.height)) remove(m);
    if (!m->view && !make(m, rect)) return false;
    im_view_draw(m->view, d, rect);
    return true;
}

// ---- Events every concrete input method answers alike ----
// `IM` is a method whose record starts with its AbstrIM `base` and holds a
// `key_handler`, a `clear_handler` and a 22-byte `options` block.

template <class IM, const OocClass* ClearHandlerClass>
OocWord im_create_handlers_event(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    static_cast<IM*>(o)->clear_handler = ooc_new(ClearHandlerClass, nullptr, ooc_ptr(o), 0);
    return 0;
}

template <class IM>
OocWord im_delete_handlers_event(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    IM* m = static_cast<IM*>(o);
    im_delete_handlers(&m->key_handler, &m->clear_handler);
    return 0;
}

template <class IM>
OocWord im_label_event(void* o, std::uint16_t, OocWord text_id, OocWord, OocWord) {
    im_label_text(&static_cast<IM*>(o)->base, text_id);
    return 0;
}

template <class IM>
OocWord im_options_event(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    im_notify(o, 185, ooc_ptr(static_cast<IM*>(o)->options));
    return 0;
}

// An exchange (0x35FE) of a numeric method: back to phase 1, the base's
// handling, a refresh.
template <const WidgetClass* Cls>
OocWord im_exchange_event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send1(o, IM_PHASE, 1);
    ooc_send_super(&Cls->base, o, id, a1, a2, a3);
    im_refresh(o);
    return 0;
}

// The end of a numeric method's refresh: the cursor report, then the phase
// to the key handler and the clear handler.
inline void im_report_phase(void* im, void* key_handler, void* clear_handler, std::int32_t phase) {
    ooc_send0(im, IM_CURSOR_REPORT);
    if (key_handler) ooc_send1(key_handler, EH_STATE, static_cast<OocWord>(phase));
    if (clear_handler) ooc_send1(clear_handler, EH_STATE, static_cast<OocWord>(phase));
}

// Deletes a key handler's timer, if it has one, and forgets it.
void im_handler_timer_delete(std::uint32_t* timer);

// The finalizer of a key handler whose record holds a `timer`.
template <class Handler>
OocWord im_key_handler_finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    im_handler_timer_delete(&static_cast<Handler*>(o)->timer);
    return 0;
}

// The start of a method's clear-key event: false while the method takes no
// keys; else the release handling and the clear handler have the key.
template <class IM>
bool im_clear_key_start(IM* m, OocWord key, OocWord type) {
    if (!m->base.sub[0]) return false;
    im_clear_key_event(&m->base, key, type);
    if (m->clear_handler) ooc_send2(m->clear_handler, EH_KEY, key, type);
    return true;
}

// ---- Indicators, labels and the writing-language list of input methods ----

// The 15 image codes of the input-mode indicator.
bool input_indicator_code(std::uint32_t image);
// Shows the input-mode indicator with the image (replace: 0x360E, else
// 0x35FF) unless the same image of the same method is shown already.
void InputIndicator_Show(AbstrIM* im, std::uint32_t image, int replace);
void InputIndicator_Hide(AbstrIM* im);
void SecondIndicator_Show(AbstrIM* im, int remove_first, int which);
void SecondIndicator_Hide(AbstrIM* im);
// Forgets the indicator last shown (a new system, or a test).
void input_indicator_forget();
void SoftLabel_Show(AbstrIM* im, int type, int kind);
void InputLabel_Show(AbstrIM* im, std::uint8_t mode, std::uint16_t text_id, std::uint16_t widget_id);
void WritingLang_FillList(AbstrIM* im);
void WritingLang_Apply(AbstrIM* im, std::uint32_t position);

extern const PANEL_CHILD_ENTRY input_indicator_spec;
extern const PANEL_CHILD_ENTRY second_indicator_spec;
constexpr std::uint16_t INPUT_LABEL_NOTE = 180;
