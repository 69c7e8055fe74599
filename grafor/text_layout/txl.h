// The text layout engine: text sources, text objects, line controllers and
// views, the script handlers and their glyph runs.
//
// Every object is one phone memory block whose first member points to the
// constant table of operations of its class; an operation takes the object
// first. A derived class's create calls its base's create through the base
// table and then installs its own table; every table carries all slots of
// its interface. Positions count characters from 1 (0 lies before the
// first); x, y and heights are 8-bit, widths 16-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font.h"
#include "gdi.h"

using txl_char = std::uint16_t;

// ---- Status values of text sources and script handlers (below 128: success) ----
enum : std::uint8_t {
    TXL_DONE = 32,
    TXL_DONE_FIRST = 33,     // the text was empty before
    TXL_DONE_FULL = 34,      // the text is full now
    TXL_EMPTIED = 35,
    TXL_NOT_FULL = 36,       // the text was full before
    TXL_AT_START = 37,
    TXL_AT_END = 38,
    TXL_NOTHING = 128,       // nothing at the position, or not supported
    TXL_REFUSED = 129,       // full
    TXL_EMPTY = 131,         // nothing to delete
    TXL_NO_PREVIOUS = 132,
    TXL_NO_NEXT = 133,
};

// Special positions accepted where a character range is given.
enum : std::uint16_t {
    TXL_POS_START = 0xFFF1,
    TXL_POS_END = 0xFFF2,
    TXL_POS_CURSOR = 0xFFF3,
    TXL_POS_MARK = 0xFFF4,
    TXL_POS_EMPTY = 0xFFF6,  // as a range end: an empty range at the start
    TXL_POS_CARET = 0xFFF7,  // the editing view: a slanted caret after the start's character
    TXL_POS_BLOCK = 0xFFF8,  // the editing view: a line across the start's character
};
constexpr std::uint16_t TXL_NO_POSITION = 0xFFFF;
constexpr std::uint16_t TXL_UNCHANGED = 32766;  // "changed from": nothing changed

// ---- Text source: a UCS-2 buffer with a reading position and a look-ahead ----

struct txl_source;

struct txl_source_ops {
    txl_source* (*create)(std::int32_t capacity);                               // 0
    void (*destroy)(txl_source*);                                                // 1
    // Look ahead one character: the new current character, 0 on reaching
    // the end, 0xFFFF when already there.
    txl_char (*next)(txl_source*);                                               // 2
    // Look back one character: 0 on reaching position 0, 0xFFFF when there.
    txl_char (*previous)(txl_source*);                                           // 3
    // Deletes the character at the reading position (which then names the
    // character that followed it).
    std::uint8_t (*remove)(txl_source*);                                         // 4
    // Inserts after the reading position and stays.
    std::uint8_t (*insert)(txl_source*, txl_char);                               // 5
    // Inserts after the reading position and advances onto the new character.
    std::uint8_t (*insert_advance)(txl_source*, txl_char);                       // 6
    std::uint8_t (*replace)(txl_source*, txl_char);                              // 7
    void (*drop)(txl_source*);                                                   // 8 back to the reading position
    void (*commit)(txl_source*);                                                 // 9 reading position := look-ahead
    txl_char (*current)(const txl_source*);                                      // 10 0 outside the text
    std::uint32_t (*size)(const txl_source*);                                    // 11 capacity << 16 | length
    std::uint8_t (*position)(txl_source*, std::uint8_t op, std::uint16_t* value); // 12 TXL_SRC_POS_*
    std::uint8_t (*mark)(txl_source*, std::uint8_t op, std::uint16_t* value);     // 13 TXL_SRC_MARK_*
    std::uintptr_t (*query)(const txl_source*, std::uint8_t op);                 // 14 10 length, 11 characters
    std::uint8_t (*control)(txl_source*, std::uint8_t op, std::uint32_t arg);    // 15 9 clear
    std::uint8_t (*refused)(txl_source*, txl_char);                              // 16 an insertion was refused
};

enum : std::uint8_t {
    TXL_SRC_POS_START = 0,     // -> 37
    TXL_SRC_POS_END = 1,       // -> 38 (after the last character)
    TXL_SRC_POS_READ = 2,
    TXL_SRC_POS_SET = 3,
    TXL_SRC_POS_TAKE_CHANGED = 4,  // 38 and the length when nothing changed; 131 empty
    TXL_SRC_POS_SET_CHANGED = 5,
    TXL_SRC_POS_TO_MARK = 6,   // 128 without a mark
    TXL_SRC_MARK_START = 0,
    TXL_SRC_MARK_END = 1,
    TXL_SRC_MARK_READ = 2,     // 128 and 0xFFFF without a mark
    TXL_SRC_MARK_SET = 3,
    TXL_SRC_MARK_AT_ITERATOR = 7,
    TXL_SRC_MARK_CLEAR = 8,
    TXL_SRC_QUERY_LENGTH = 10,
    TXL_SRC_QUERY_TEXT = 11,
    TXL_SRC_CONTROL_CLEAR = 9, // -> 35, 131 when already empty
};

struct txl_source {
    const txl_source_ops* ops;
    std::uint16_t capacity;    // characters the text may hold
    std::uint16_t length;
    txl_char* chars;           // chars[0] is 0, the text from chars[1], then a 0
    std::uint16_t position;    // reading position, 0 to length + 1
    std::int16_t ahead;        // look-ahead offset from the reading position
    std::uint16_t changed;     // lowest changed position, 0xFFFF none
    std::uint16_t mark;        // 0xFFFF none
    std::uint16_t scroll;      // kept for the owner
    std::uint8_t direction;    // 1 after U+200E, 0 after U+200F
    std::uint16_t room;        // characters the block has room for
};

extern const txl_source_ops txl_source_class;
// An empty text with room for the capacity (at least 3); a negative
// capacity takes the block without waiting and may answer null.
txl_source* txl_source_new(std::int32_t capacity);
txl_source* txl_line_list_new(std::int32_t capacity);
void txl_source_destroy(txl_source* source);

// ---- Lines, geometry ----

struct txl_line {
    std::uint16_t start;
    std::uint16_t width;   // or TXL_WIDTH_*
    std::uint16_t count;   // characters; 0x8000: a word part is carried into the next record
};
enum : std::uint16_t {
    TXL_WIDTH_BREAK_AGAIN = 0xFFFD,
    TXL_WIDTH_END = 0xFFFE,
    TXL_WIDTH_NONE = 0xFFFF,
};
constexpr std::uint16_t TXL_COUNT_CARRY = 0x8000;
constexpr std::uint32_t TXL_BREAK_END = 0x2000000;

struct txl_geometry {
    std::uint8_t lines;
    std::uint16_t width;
    std::uint8_t height;
};

struct txl_run_node;

// What find_line and get_line report of a line. The window controllers
// fill the first four fields; the editing controller adds the line's runs
// (in display order), its own height and ascent and its direction, the
// static controller its height and ascent.
struct txl_line_info {
    std::uint16_t start;
    std::uint16_t width;
    std::uint16_t count;
    std::uint16_t box_width;
    txl_run_node* runs;
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t direction;      // 1 left to right, 4 right to left
};

enum : std::uint16_t {
    TXL_LINE_BEFORE = 0x001,
    TXL_LINE_INSIDE = 0x002,
    TXL_LINE_AFTER = 0x004,
    TXL_LINE_NONE = 0x100,       // not laid out, or after the end of the text
    TXL_LINE_BEFORE_TEXT = 0x200,
    TXL_LINE_BOTTOM_UP = 0x400,  // also: a right-to-left line of the rich text
    TXL_LINE_PAGE_BREAK = 0x4000,
};

// ---- Text objects ----

struct txl_text;
struct txl_text_ops;

// A span measured by measure_span.
struct txl_span {
    std::uint16_t start;   // in
    std::uint16_t width;   // out
    std::uint16_t count;   // out: characters measured
    std::uint16_t room;    // in: most characters to measure (0xFFFF: no limit)
};

// A run drawn by draw_run: the font (null: the text's), the buffer that
// draw_run fills and frees, the baseline and the character count.
struct txl_run {
    const gdi_font_record* font;
    txl_char* buffer;
    std::int16_t x;
    std::int16_t y;
    std::uint16_t count;
};

struct txl_text_ops {
    // The third argument is the text source (the template text: a
    // txl_template_value); a negative size allocates without waiting.
    txl_text* (*create)(const gdi_font_record* font, std::uint8_t spacing, void* source, std::int32_t size);  // 0
    void (*destroy)(txl_text*);                                                                      // 1
    void (*reset)(txl_text*, std::uint8_t mode, std::uint8_t spacing, const gdi_font_record* font);  // 2
    void (*rewind)(txl_text*);                                                                       // 3
    std::uint32_t (*measure_span)(txl_text*, std::uint16_t limit, std::uint16_t width_limit, txl_span* span,
                                  GDI_GLYPH* glyph);                                                 // 4
    // Completes the line `record` and leaves in record[1] the start of the
    // next one; returns the break flags (TXL_BREAK_END at the end of text).
    std::uint32_t (*break_line)(txl_text*, void* record, std::uint32_t* word, std::uint16_t width);   // 5
    void (*seek)(txl_text*, std::uint16_t position);                                                 // 6
    std::uint16_t (*position)(txl_text*);                                                            // 7
    std::uint16_t (*mark)(txl_text*);                                                                // 8
    std::uint16_t (*length)(txl_text*);                                                              // 9
    txl_char (*prev_char)(txl_text*, txl_char current);                                              // 10
    txl_char (*next_char)(txl_text*, txl_char current);                                              // 11
    txl_char (*current_char)(txl_text*);                                                             // 12
    void (*set_changed_from)(txl_text*, std::uint16_t position);                                     // 13
    std::uint16_t (*changed_from)(txl_text*);                                                        // 14
    void (*draw_run)(txl_text*, std::uint8_t flags, GDI_DISPLAY*, const GDI_CONTEXT*, txl_run*);     // 15
    // Width of one character (`width`: in the room, out the width); the
    // result is the width, with 0x100 for the characters 0, line feed, space.
    std::uint32_t (*measure_char)(txl_text*, const gdi_font_record* font, txl_char ch, std::uint16_t* width,
                                  GDI_GLYPH* glyph);                                                 // 16
    std::uint32_t (*control)(txl_text*, std::uint16_t op, std::uint32_t arg, void* ptr);              // 17
    std::uint16_t (*break_line_ex)(txl_text*, void* record, std::uint16_t start, std::uint16_t width,
                                   std::uint32_t reserved);                                          // 18
};

enum : std::uint8_t {
    TXL_TEXT_SINGLE_LINE = 0x01,
    TXL_TEXT_WINDOW_SHRUNK = 0x02,
    TXL_TEXT_RUN_METRICS = 0x08,
    TXL_TEXT2_PASSWORD = 0x02,   // second flags
};
enum : std::uint8_t { TXL_MODE_CHOOSING = 1, TXL_MODE_NO_WAIT = 4 };
enum : std::uint8_t { TXL_RUN_SKIP_LEADING = 1, TXL_RUN_SKIP_TRAILING = 2 };
constexpr std::uint32_t TXL_CHAR_BREAKS = 0x100;  // measure_char: 0, line feed or space

struct txl_text {
    const txl_text_ops* ops;
    void* templ;                 // the number text's template string
    std::uint16_t cursor;        // cursor at the last reset
    std::uint16_t mark;          // mark at the last reset
    std::uint16_t length;        // length at the last reset
    std::uint16_t cursor_width;  // width remembered at the cursor
    std::uint8_t mode;
    std::uint8_t space_width;
    std::uint8_t ascent;
    std::uint8_t line_height;
    std::uint8_t spacing;
    std::uint8_t flags;
    std::uint8_t field;          // template field index
    std::uint8_t run_state;
    std::uint8_t flags2;
    const gdi_font_record* font;
    txl_source* source;
};

extern const txl_text_ops txl_base_text_class;

// ---- Line controllers ----

struct txl_line_ctrl;

struct txl_line_ctrl_ops {
    txl_line_ctrl* (*create)(std::int32_t capacity, std::int32_t size, const txl_geometry* geometry,
                             txl_text* text);                                                        // 0
    void (*destroy)(txl_line_ctrl*);                                                                 // 1
    std::uint8_t (*invalidate)(txl_line_ctrl*, std::uint16_t position);                              // 2
    std::uint8_t (*scroll_up_to)(txl_line_ctrl*, std::uint16_t position);                            // 3
    std::uint8_t (*scroll_down_to)(txl_line_ctrl*, std::uint16_t position);                          // 4
    void (*fill)(txl_line_ctrl*, std::uint16_t flag);                                                // 5 (the editing controller: a position)
    std::int32_t (*break_lines)(txl_line_ctrl*, std::int32_t index, std::int32_t count, std::uint16_t limit);  // 6
    std::uint32_t (*extent)(txl_line_ctrl*);                                                         // 7
    std::uint16_t (*find_line)(txl_line_ctrl*, std::uint16_t position, std::int16_t* index, txl_line_info* info);  // 8
    std::uint16_t (*get_line)(txl_line_ctrl*, std::int16_t index, txl_line_info* info);              // 9
    void (*scroll)(txl_line_ctrl*, std::int16_t lines);                                              // 10
    std::uint32_t (*line_metrics)(txl_line_ctrl*, std::int16_t index, std::uint8_t placement, std::int16_t* y1,
                                  std::int16_t* y2);                                                 // 11
    std::uint32_t (*control)(txl_line_ctrl*, std::uint16_t op, std::uint32_t arg, void* ptr);         // 12
};

enum : std::uint16_t { TXL_CTRL_VOID = 0x1000, TXL_CTRL_BOTTOM_UP = 0x0400 };
enum : std::uint8_t {
    TXL_SCROLL_ALL = 1,
    TXL_SCROLL_ABOVE_CHANGED = 2,
    TXL_SCROLL_UP = 3,
    TXL_SCROLL_DOWN = 4,
    TXL_SCROLL_NONE = 5,
    TXL_SCROLL_UNKNOWN = 9,
};

struct txl_line_ctrl {
    const txl_line_ctrl_ops* ops;
    txl_text* text;
    std::uint16_t flags;
    std::uint16_t visible;
    std::uint16_t top;           // 0xFFFF before the first layout
    std::uint16_t reserved[2];
    std::uint16_t saved_visible;
    std::uint16_t width;
    std::uint8_t capacity;
    std::uint8_t box_height;
    // `capacity` line records follow the record.
};
inline txl_line* txl_ctrl_lines(txl_line_ctrl* c) { return reinterpret_cast<txl_line*>(c + 1); }

extern const txl_line_ctrl_ops txl_window_ctrl_class;
extern const txl_line_ctrl_ops txl_bottom_up_ctrl_class;
// Shows only `lines` lines, `shift` further down; 1 done, 2 refused.
std::uint8_t txl_window_shrink(txl_line_ctrl* ctrl, std::int32_t lines, std::int32_t shift);
// Gives back `lines` lines of a shrunk window; 1 done, 2 refused.
std::uint8_t txl_window_grow(txl_line_ctrl* ctrl, std::int32_t lines);

// ---- Views ----

struct txl_view;

// Range record of draw_marking.
struct txl_marking {
    const std::uint8_t* ink;
    std::uint16_t reserved;
    std::uint16_t start;
    std::uint16_t end;
    std::uint8_t placement;      // placement of the range line (line_metrics)
    std::uint8_t flags;          // bits 0-3 bar placement; TXL_MARK_BAR_*
    std::uint8_t pen_width;
    std::uint8_t thickness;
    std::uint8_t bar_thickness;
    std::int8_t end_adjust;
    std::int8_t start_adjust;
    std::uint8_t reserved2;
    std::int8_t y1_adjust;
    std::int8_t y2_adjust;
};
enum : std::uint8_t { TXL_MARK_BAR_START = 0x20, TXL_MARK_BAR_END = 0x40, TXL_MARK_EDITING = 0x80 };

// Range record of draw_highlight.
struct txl_highlight {
    std::uint32_t reserved;
    const std::uint8_t* ink;
    std::uint16_t start;
    std::uint16_t end;
    std::uint8_t placement;
    std::uint8_t reserved2;
    std::uint8_t pen_width;
    std::uint8_t thickness;
    std::int8_t width_adjust;
    std::int8_t left_adjust;
    std::int8_t y1_adjust;
    std::int8_t y2_adjust;
};

struct txl_frame_rect {
    std::uint8_t x;
    std::uint8_t y;
    std::uint16_t width;
    std::uint8_t height;
};

struct txl_view_ops {
    txl_view* (*create)(txl_text* text, txl_line_ctrl* ctrl, std::uint32_t reserved, std::int32_t size);  // 0
    void (*destroy)(txl_view*);                                                                      // 1
    std::uint32_t (*format)(txl_view*, std::uint16_t flags);                                         // 2
    std::uint16_t (*draw)(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint8_t x, std::uint8_t y,
                          std::uint8_t height);                                                      // 3
    // Non-zero when something was drawn.
    std::uint32_t (*draw_marking)(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint16_t background,
                                  std::uint16_t line_colour, const txl_marking* range);              // 4
    void (*draw_highlight)(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint16_t first, std::uint16_t second,
                           const txl_highlight* range);                                              // 5
    std::uint32_t (*navigate)(txl_view*, std::uint16_t command);                                     // 6
    std::uint32_t (*control)(txl_view*, std::uint16_t op, std::uint32_t arg, void* ptr);              // 7
    void (*clear_frame)(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint8_t x, std::uint8_t y,
                        std::uint8_t height, const txl_frame_rect* frame);                           // 8
};

constexpr std::uint16_t TXL_FORMAT_KEEP_CHANGED = 0x1000;
enum : std::uint8_t { TXL_VIEW_WRAP = 0x01 };

struct txl_view {
    const txl_view_ops* ops;
    txl_text* text;
    txl_line_ctrl* ctrl;
    std::uint16_t goal_cursor;
    std::uint16_t changed_from;
    std::uint16_t lines_drawn;
    std::uint16_t cursor_line;
    std::uint16_t goal_x;
    std::uint16_t v_offset;
    std::uint8_t x;
    std::uint8_t y;
    std::uint8_t alignment;
    std::uint8_t flags;
    std::uint8_t frame_on;
    std::uint8_t margins[4];     // top, bottom, left, right
};

extern const txl_view_ops txl_plain_view_class;

// ---- Number text and template text ----

// A digit grouping rule: pattern bytes ended by 0 ("0"-"9" that character,
// 255 any, 10 x any but x, 12 a b a range), a digit range and 16-bit actions
// ended by 0 (bits 0-7 position, bit 15 counted back from the digits, bits
// 8-14: 1 insert the next word's character, 2 drop one, 3 replace by it).
struct txl_group_rule {
    const std::uint8_t* pattern;
    std::uint8_t min_digits;
    std::uint8_t max_digits;
    const std::uint16_t* actions;
};
extern const txl_group_rule* const txl_group_rules_builtin[];

struct txl_number_text {
    txl_text base;
    const txl_group_rule* const* rules;  // null: grouping off
    const txl_char* item;
    txl_source* plain;
    std::uint16_t item_position;         // 0xFFFF none
    std::uint16_t rule_index;            // 0xFFFF none yet, 0xFFFE none matched
    std::uint16_t saved_cursor;
    std::uint16_t saved_mark;
    std::uint8_t v_align;                // 0 top, 1 bottom, 2 middle
    std::uint8_t item_width;
    std::uint8_t item_length;
};
extern const txl_text_ops txl_number_text_class;

// Argument of the number text's control 9.
struct txl_group_request {
    txl_source* plain;
    txl_source* copy;
    std::uint16_t cursor;
    std::uint16_t mark;
    std::uint16_t changed;
};

// A grouped or plain text source built from a text id or a string.
txl_source* txl_number_source_new(const txl_char* text, std::uint8_t group);
txl_source* txl_text_buffer_grouped(const txl_char* text, std::uint8_t group);

// A template: `length` characters at chars[1] to chars[length]; U+FF8F
// takes one typed character, U+FF8E the rest of them.
struct txl_template {
    std::uint8_t length;
    std::uint8_t placeholders;
    const txl_char* chars;
};
constexpr txl_char TXL_TEMPLATE_ONE = 0xFF8F;
constexpr txl_char TXL_TEMPLATE_TAIL = 0xFF8E;

// What the template text is created over.
struct txl_template_value {
    txl_source* source;
    const txl_template* templ;
};

struct txl_template_text {
    txl_text base;
    std::uint16_t index;         // template character at the iterator
    std::uint8_t* table;         // template index of each placeholder; 255 after a tail; 0 ends
    std::uint8_t table_built;
    std::uint8_t tail;
    txl_template* templ;         // own copy, its characters after it
};
extern const txl_text_ops txl_template_text_class;

// ---- Factories and view entry points ----

txl_view* txl_view_new_number(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                              const txl_geometry* geometry, std::int32_t capacity);
txl_view* txl_view_new_password(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                const txl_geometry* geometry, std::int32_t capacity);
txl_view* txl_view_new_template(const gdi_font_record* font, std::uint8_t spacing, txl_source* value,
                                const txl_geometry* geometry, std::int32_t capacity, const txl_template* templ);
txl_view* txl_view_new_multiline(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                 const txl_geometry* geometry, std::int32_t capacity);
txl_view* txl_view_new_fixed(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                             const txl_geometry* geometry, std::int32_t capacity);
txl_view* txl_view_new_form(const gdi_font_record* font, std::uint8_t spacing, txl_source* value,
                            const txl_geometry* geometry, std::int32_t capacity, const txl_template* templ);

void txl_view_destroy(txl_view* view);
std::uint32_t txl_view_layout(txl_view* view, std::uint16_t arg);
std::uint16_t txl_view_draw(txl_view* view, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                            std::uint8_t height);
std::uint32_t txl_view_command(txl_view* view, std::uint16_t code);
std::uint32_t txl_view_control(txl_view* view, std::uint16_t id, std::uint32_t value, void* ptr);

// ---- Glyph runs ----

// A growing glyph array (and attribute array) while a run is built.
struct txl_glyph_buffer {
    std::uint16_t* glyphs;
    std::uint16_t* attrs;        // null for plain runs
    std::uint16_t count;
    std::uint16_t room;
    std::uint8_t no_wait;
    std::uint8_t with_attrs;
    // A short run's glyphs and attribute words, before it outgrows them
    // and the arrays move to memory blocks (the buffer is not copied
    // while a run is built).
    std::uint16_t local_glyphs[64];
    std::uint16_t local_attrs[64];
};
enum : std::uint8_t { TXL_GLYPHS_BEGIN = 1, TXL_GLYPHS_GROW = 2, TXL_GLYPHS_END = 4 };

enum : std::uint16_t { TXL_GLYPH_BASE = 0x1000, TXL_GLYPH_STACKED = 0x2000 };

struct txl_run_node {
    txl_run_node* next;
    std::uint8_t direction;      // 1 left to right, 4 right to left, 9 and 13 no strong direction
    std::uint16_t start;
    std::uint16_t length;        // characters
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t descent;
    std::uint8_t spacing;
    std::uint16_t width;
    std::uint8_t run_state;
    std::uint8_t flags;          // 0x20 first run
    std::uint8_t klass;          // index into txl_run_classes
    std::uint8_t decoration_gap;
    std::uint8_t extra_height;
    const gdi_font_record* font;
    std::uint16_t glyph_count;
    std::uint16_t* glyphs;       // glyph_count + 1 entries (0 ends), in the block
    std::uint16_t* attrs;        // class 1 only
    std::uint32_t style;         // the rich text's style word (TXL_STYLE_UNDERLINE is drawn)
    std::uint8_t level;          // embedding level of a run of the rich text
};
constexpr std::uint8_t TXL_RUN_FIRST = 0x20;
constexpr std::uint8_t TXL_RUN_REVERSED = 0x01;  // the glyphs stand in display order of a right-to-left run

struct txl_pen {
    std::int16_t x;
    std::int16_t y;              // baseline
};

struct txl_run_class {
    // `glyphs` glyph entries (negative: without waiting), copied from the
    // buffer when one is given; `reuse` is freed.
    txl_run_node* (*create)(std::int32_t glyphs, const txl_glyph_buffer* buffer, txl_run_node* reuse);
    void (*destroy)(txl_run_node*);
    // Draws at the pen and moves it past the run.
    void (*draw)(txl_run_node*, GDI_DISPLAY*, const GDI_CONTEXT*, txl_pen*);
    // 0 when room could not be made without waiting.
    std::uint8_t (*buffer)(txl_glyph_buffer*, std::uint8_t op);
    void (*reverse)(txl_run_node*);
};
extern const txl_run_class txl_run_classes[3];

// ---- Script handlers ----

struct txl_run_request {
    std::uint32_t flags;         // out: TXL_RUN_*
    std::uint16_t width;         // available width
    std::uint16_t chars;         // characters allowed
};
enum : std::uint32_t {
    TXL_RUN_END_OF_TEXT = 0x100,
    TXL_RUN_SCRIPT_CHANGE = 0x400,
    TXL_RUN_WIDTH_EXHAUSTED = 0x800,
    TXL_RUN_DIRECTION_CHANGE = 0x1000,
};

struct txl_cluster_info {
    std::uint8_t count;
    std::uint8_t flags;          // Thai: bit 0 marks; Arabic: 2 inside a LAM-ALEF
};

enum : std::uint8_t { TXL_STEP_BACK = 6, TXL_STEP_FORWARD = 7, TXL_STEP_ALIGN = 8 };
enum : std::uint8_t {
    TXL_EDIT_STEP = 0,
    TXL_EDIT_INSERT = 1,
    TXL_EDIT_REPLACE = 2,
    TXL_EDIT_DELETE = 3,
    TXL_EDIT_DELETE_NEXT = 9,    // default handler only
};

struct txl_script_handler {
    std::uint8_t (*script_class)(txl_char ch);                                                       // 0
    std::uint8_t (*cursor_stop)(txl_source*);                                                        // 1
    txl_char (*read_char)(txl_source*);                                                              // 2
    std::uint8_t (*control)(txl_source*, std::uint8_t code);                                         // 3
    std::uint8_t (*edit)(txl_source*, std::uint8_t code, const txl_char* ch);                        // 4
    std::uint8_t (*step)(txl_source*, std::uint8_t code);                                            // 5
    std::uint8_t (*cluster_copy)(txl_source*, txl_char* out, std::uint16_t* room);                   // 6
    std::uint8_t (*char_at_cursor)(txl_source*, txl_char* out);                                      // 7
    std::uint8_t (*cluster_info)(txl_source*, txl_cluster_info* out);                                // 8
    txl_run_node* (*build_run)(txl_text*, txl_source*, txl_run_request*, txl_run_node* reuse);        // 9
    std::int32_t (*caret_offset)(txl_run_node*, std::uint16_t index, std::uint16_t width, txl_text*,
                                 GDI_GLYPH* glyph);                                                  // 10
    std::uint8_t (*multi)(txl_source*, std::uint8_t code, std::uint16_t* count);                     // 11
};

extern const txl_script_handler txl_default_handler;
extern const txl_script_handler txl_thai_handler;
extern const txl_script_handler txl_arabic_handler;
// Indexed by txl_char_class: default, default, Arabic, Thai.
extern const txl_script_handler* const txl_script_handlers[4];
inline const txl_script_handler* txl_handler_for(std::uint8_t script_class) {
    return txl_script_handlers[script_class & 3];
}

// 2 Arabic (and the bidirectional controls), 3 Thai, 1 any other.
std::uint8_t txl_char_class(txl_char ch);

// Bidirectional types (selector TXL_PROP_BIDI).
enum : std::uint8_t {
    TXL_BIDI_L = 1, TXL_BIDI_LRE = 2, TXL_BIDI_LRO = 3, TXL_BIDI_R = 4, TXL_BIDI_AL = 5, TXL_BIDI_RLE = 6,
    TXL_BIDI_RLO = 7, TXL_BIDI_PDF = 8, TXL_BIDI_EN = 9, TXL_BIDI_ES = 10, TXL_BIDI_ET = 11, TXL_BIDI_CS = 12,
    TXL_BIDI_AN = 13, TXL_BIDI_NSM = 14, TXL_BIDI_BN = 15, TXL_BIDI_B = 16, TXL_BIDI_S = 17, TXL_BIDI_WS = 18,
    TXL_BIDI_ON = 19,
};
constexpr std::uint8_t TXL_PROP_BIDI = 3;
std::uint32_t txl_char_property(txl_char ch, std::uint8_t selector);

// Property flags of a character as its script handler sees it.
enum : std::uint32_t {
    TXL_PROP_DIGIT = 0x10,
    TXL_PROP_LETTER = 0x20,
    TXL_PROP_SPACE = 0x40,
    TXL_PROP_LATIN = 0x1000,
    TXL_PROP_GREEK = 0x4000,
    TXL_PROP_CYRILLIC = 0x8000,
    TXL_PROP_HEBREW = 0x10000,
    TXL_PROP_ARABIC = 0x20000,
    TXL_PROP_LOWER = 0x40000,
    TXL_PROP_UPPER = 0x80000,
};
std::uint32_t txl_script_property(txl_char ch);


// ---- Bidirectional runs ----

// A run of characters of one line. Logical runs (as the rich text breaks
// lines) hold characters of one bidirectional type and one script class;
// resolved runs characters of one embedding level and one script class.
// Arrays of runs end with a run of length 0.
struct txl_bidi_run {
    std::uint16_t start;         // position of the first character
    std::uint16_t length;        // characters; 0 ends an array
    std::uint16_t width;         // pixels, 0 when not known
    std::uint8_t type;           // logical runs: bidirectional type of the characters
    std::uint8_t level;          // resolved runs: embedding level
    std::uint8_t direction;      // resolved runs: 1 left to right, 4 right to left
    std::uint8_t script;         // script class (txl_char_class)
};
enum : std::uint8_t { TXL_BIDI_DISPLAY_ORDER = 0x01, TXL_BIDI_NO_WAIT = 0x80 };
// Resolves the embedding levels of the characters of one line (paragraph
// direction 1 or 4) and answers a new array (a phone memory block) of its
// runs of one level and script: in display order, left to right, with
// TXL_BIDI_DISPLAY_ORDER in `mode`, else in logical order. Null when no
// memory could be had.
txl_bidi_run* txl_resolve_bidi_types(const txl_bidi_run* runs, std::uint8_t direction, std::uint8_t mode);

// Character queries: kind 2 asks for the mirrored partner of a character.
struct txl_char_request {
    txl_char ch;
    std::uint8_t kind;
    txl_char result;
};
enum : std::uint8_t { TXL_QUERY_MIRROR = 2 };
enum : std::uint8_t { TXL_QUERY_FOUND = 1, TXL_QUERY_NONE = 2 };
std::uint8_t txl_char_query(txl_char_request* request);
// The mirror table is built in; kept for the callers that install it.
void txl_mirror_table_init();

// ---- Rich text ----

// Line record of the editing controller. `runs` is the chain of the line's
// glyph runs in display order (left to right), owned by the record.
struct txl_edit_line {
    std::uint16_t start;
    std::uint16_t width;         // or TXL_WIDTH_*
    std::uint16_t count;         // characters; TXL_COUNT_CARRY as txl_line
    txl_run_node* runs;
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t flags;          // TXL_EDIT_LINE_*
};
enum : std::uint8_t {
    TXL_EDIT_LINE_LTR = 0x01,
    TXL_EDIT_LINE_RTL = 0x02,
    TXL_EDIT_LINE_PAGE_BREAK = 0x04,  // a line holding only a form feed
};
// Empties a record: its runs are destroyed; the line flags stay with the
// marker TXL_WIDTH_BREAK_AGAIN.
void txl_edit_line_reset(txl_edit_line* line, std::uint16_t start, std::uint16_t marker);

// Extended line record of the static controller.
struct txl_line_ex {
    txl_bidi_run* display;       // the runs in display order, made when the line is first drawn
    txl_bidi_run* runs;          // the logical runs, owned by the record
    std::uint16_t start;         // 0xFFFF not broken yet, 0xFFFE end of text
    std::uint16_t end;           // last character; before break_line_ex the position limit (0 none)
    std::uint16_t width;
    std::uint16_t glyphs;        // characters of the line
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t flags;          // TXL_LINE_EX_*
};
enum : std::uint8_t {
    TXL_LINE_EX_SHORT = 0x01,       // break again short of the truncation mark
    TXL_LINE_EX_MARK = 0x02,        // the line carries the truncation mark
    TXL_LINE_EX_RTL = 0x08,
    TXL_LINE_EX_PAGE_BREAK = 0x20,  // takes a line of the window, never drawn; a page starts after it
    TXL_LINE_EX_PAGE_START = 0x40,
    TXL_LINE_EX_HYPHEN = 0x80,      // a word was cut inside by the width
};
constexpr std::uint16_t TXL_LINE_EX_NONE = 0xFFFF;
constexpr std::uint16_t TXL_LINE_EX_END = 0xFFFE;

// Style word of the rich text.
enum : std::uint32_t {
    TXL_STYLE_BOLD = 0x01,
    TXL_STYLE_ITALIC = 0x02,
    TXL_STYLE_PLAIN = 0x08,
    TXL_STYLE_INVERSE = 0x80,
    TXL_STYLE_UNDERLINE = 0x20000,
};

// The rich text: a base text with a paragraph direction, a style word and
// a truncation mark; its lines are glyph runs of one direction each.
struct txl_rich_text {
    txl_text base;
    std::uint8_t direction;      // paragraph direction: 1 left to right, 4 right to left
    std::uint8_t edge;           // bit 0: the cursor stands at a line's edge
    std::uint8_t extra_height;   // added to every line (underline)
    std::uint32_t style;
    txl_run_node* mark;          // the truncation mark's glyphs
    const txl_char* mark_text;   // the caller's, ended by 0
    // What an input method told before it typed (control 19) or deleted
    // (control 21) a character, for its question afterwards (20, 22).
    std::uint8_t told;           // 0 nothing, 1 a character typed, 2 one deleted
    txl_char told_char;          // the character about to be deleted
    std::uint16_t told_position; // the cursor then
    std::uint16_t told_length;   // the text's length then
};
extern const txl_text_ops txl_rich_text_class;

// What the rich text's measure_span takes and answers about a caret on one
// line; `span.room` must be TXL_SPAN_CARET (any other span is measured as
// the base text measures it).
struct txl_caret_span {
    txl_span span;
    const txl_line_info* line;   // the line and its runs
    std::uint16_t position;      // mode 0: in; mode 1: out
    std::int16_t x;              // mode 0: out; mode 1: in. From the line's left edge
    txl_run_node* run;           // out: the run that holds the character
    std::uint8_t mode;           // TXL_CARET_*
    std::uint8_t flags;          // out: TXL_CARET_*
};
constexpr std::uint16_t TXL_SPAN_CARET = 0xFFFE;
enum : std::uint8_t {
    TXL_CARET_TO_X = 0,          // x after the character at `position`
    TXL_CARET_FROM_X = 1,        // the position whose caret is nearest to `x`
    TXL_CARET_RTL = 0x04,        // the character lies in a right-to-left run
    TXL_CARET_RUN_EDGE = 0x08,   // the caret stands at its run's edge
};
// Entry modes of the visual steps (rich text control 17 and 18).
enum : std::uint8_t {
    TXL_ENTER_FORWARD = 5,       // from the line's start: the first step into it
    TXL_ENTER_BACK = 6,          // at the line's end
    TXL_ENTER_LAST_LTR = 7,      // at the end of a left-to-right last line
    TXL_ENTER_LAST_RTL = 8,
};
// The kind of the character at a position: 19 when it is a paragraph
// direction mark (U+200E or U+200F), else 0.
std::uint8_t txl_rich_char_kind(txl_text* text, std::uint16_t position);
constexpr std::uint8_t TXL_KIND_DIRECTION_MARK = 19;

// ---- Editing and static controllers and views ----

struct txl_edit_ctrl {
    txl_line_ctrl base;          // flags, visible, top, width, capacity and box height as named there
    std::uint16_t saved_mark;
    std::uint16_t saved_position;
    std::int16_t saved_ahead;
    std::uint16_t saved_changed;
    // `capacity` editing line records follow.
};
inline txl_edit_line* txl_edit_lines(txl_line_ctrl* c) {
    return reinterpret_cast<txl_edit_line*>(reinterpret_cast<txl_edit_ctrl*>(c) + 1);
}
extern const txl_line_ctrl_ops txl_edit_ctrl_class;

struct txl_static_ctrl {
    txl_line_ctrl base;          // visible, top, width and box height as named there
    txl_line_ex* lines;          // last + 1 records, the last a spare
    std::uint16_t last;
    std::uint16_t page_count;    // 0xFFFF not counted
    std::uint16_t widest;        // 0xFFFF not measured
};
extern const txl_line_ctrl_ops txl_static_ctrl_class;

extern const txl_view_ops txl_edit_view_class;
extern const txl_view_ops txl_static_view_class;

txl_view* txl_view_new_editing(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                               const txl_geometry* geometry, std::int32_t capacity);
txl_view* txl_view_new_static(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                              const txl_geometry* geometry, std::int32_t capacity);
// The second entry of the static factory: the same.
txl_view* txl_view_new_static_text(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                   const txl_geometry* geometry, std::int32_t capacity);

// ---- The line view of the browser and Java ----

// A rich text over a text model, laid out one line at a time: txl_view_new
// is the rich text's create (a negative size: no waiting for memory, also
// while it lays out). Its options are the rich text's controls: 5 the
// default direction (4 right to left), 6 the direction of the text (1 or 4;
// without it the text's first strong character decides, else the default),
// 8 style bits OR-ed in (the underline style 0x20000 is drawn) with two of
// its own: TXL_LINE_VIEW_WRAP_CHARACTERS lets a word longer than the width
// be cut between characters, TXL_LINE_VIEW_ONE_LINE lays the text out in
// one line whatever its spaces; 25 the truncation text.
struct txl_line_view {
    txl_rich_text rich;
    std::uint8_t default_direction;  // 1 or 4
    std::uint8_t direction;          // 0: from the text
    std::uint8_t wrap_characters;
    std::uint8_t resolved;           // the direction of the last layout, 1 or 4
};
constexpr std::uint32_t TXL_LINE_VIEW_WRAP_CHARACTERS = 0x02;
constexpr std::uint32_t TXL_LINE_VIEW_ONE_LINE = 0x1000000;
enum : std::uint16_t {
    TXL_OPTION_DEFAULT_DIRECTION = 5,
    TXL_OPTION_DIRECTION = 6,
    TXL_OPTION_STYLE = 8,
    TXL_OPTION_TRUNCATION = 25,
};

txl_text* txl_view_new(const gdi_font_record* font, std::uint8_t spacing, txl_source* model, std::int32_t size);
void txl_view_release(txl_text* view);
// Back to the model's start before a layout.
void txl_view_prepare(txl_text* view);
// The control's answer (1 when something changed).
std::uint32_t txl_view_set_option(txl_text* view, std::uint16_t option, std::uint32_t value, void* extra);

// What fits of the model's first line in a width (0xFFFF: no limit).
struct txl_line_fit {
    std::uint16_t count;   // characters, a line break that ends the line included
    std::uint16_t width;
    std::uint8_t height;
};
enum : std::uint32_t {
    TXL_FIT_ALL = 0x01,         // the whole text
    TXL_FIT_NOTHING = 0x02,     // not even a leading space, or (without character wrapping) the first word
    TXL_FIT_LINE_BREAK = 0x04,  // the part is a single line break
    TXL_FIT_NO_MEMORY = 0x08,
};
std::uint32_t txl_view_fit(txl_text* view, std::uint16_t width, txl_line_fit* fit);
// Lays one line out from lines[0].start (0: the first) into lines[0] with
// its runs in display order, lines[1] taking the next line's start; the
// rich text's break_line (TXL_BREAK_END when the text ends in this line).
// The runs are drawn with txl_run_classes[run->klass].draw and released
// with txl_edit_line_reset.
std::uint32_t txl_view_break_line(txl_text* view, txl_edit_line* lines, std::uint16_t width);
// The direction of the last fit or line: 1 left to right, 4 right to left.
std::uint8_t txl_view_direction(const txl_text* view);
