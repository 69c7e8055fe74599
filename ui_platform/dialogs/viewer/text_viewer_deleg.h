// The text viewer dialog: shows a text longer than the display page by
// page with a page indicator, a left soft key that may change once the end
// has been seen, and a right soft key; reports how the user left it with
// one result code. The text is one UCS-2 string or is joined from a list
// of lines. The full request can add an options list and an editor that
// runs beside the viewer; the caller can replace the text, steer the soft
// key and the editor, and close the viewer while it runs.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "ucs2.h"

// A text: a text id (TEXT_ID) or a zero-terminated UCS-2 string.
using ViewerText = const ucs2_char*;

// Requests and controls from the caller.
constexpr std::uint16_t TEXT_VIEWER_CLOSE_REQ = 0x74E0;
constexpr std::uint16_t TEXT_VIEWER_UPDATE_REQ = 0x74E1;
constexpr std::uint16_t TEXT_VIEWER_CONTROL_REQ = 0x74E2;
constexpr std::uint16_t TEXT_VIEWER_EDITOR_TEXT_REQ = 0x74E3;
constexpr std::uint16_t TEXT_VIEWER_SHOW_REQ = 0x74E4;
constexpr std::uint16_t TEXT_VIEWER_HELP_REQ = 0x74E5;
// Events to the caller.
constexpr std::uint16_t TEXT_VIEWER_KEY_IND = 0x74E6;
constexpr std::uint16_t TEXT_VIEWER_OPTION_IND = 0x74E8;
constexpr std::uint16_t TEXT_VIEWER_EDITOR_OPTION_IND = 0x74E9;
constexpr std::uint16_t TEXT_VIEWER_EDITOR_DONE_IND = 0x74EA;
constexpr std::uint16_t TEXT_VIEWER_RESP = 0x74EB;

// Flags of both requests.
enum : std::uint16_t {
    TV_FLAG_329 = 0x01,
    TV_FLAG_NO_WRAP = 0x02,
    TV_FLAG_261 = 0x04,
    TV_FLAG_NO_315 = 0x08,
    TV_FLAG_LABEL = 0x10,
    TV_FLAG_COUNT_2 = 0x20,
    TV_FLAG_NO_SOFT_KEYS = 0x40,
    TV_FLAG_LAST_PAGE = 0x80,
    TV_FLAG_KEY_ACCEPT = 0x100,
    TV_FLAG_KEY_405 = 0x400,
};

// A line of a line list: a circular list with a head entry.
struct TextViewerLine {
    const TextViewerLine* next;
    const void* link;
    const ucs2_char* first;
    const ucs2_char* second;
};

struct text_viewer_help_req {
    ViewerText prompt;
    ViewerText soft_key_a;
    ViewerText soft_key_b;
    ViewerText soft_key_c;   // 0 or empty: text 2731
    const ucs2_char* text;   // 0 for none
    std::uint16_t flags;
    std::uint8_t text_style; // 1, 2 or the default style
    std::uint8_t open_argument;  // 0 means 1
};

constexpr unsigned TEXT_VIEWER_OPTIONS = 10;

struct text_viewer_req {
    ViewerText options[TEXT_VIEWER_OPTIONS];
    ViewerText editor_options[TEXT_VIEWER_OPTIONS];
    ucs2_char* editor_text;  // the editor's text buffer; emptied when an editor starts
    ViewerText prompt;
    ViewerText soft_key_a;
    ViewerText soft_key_b;
    std::uint32_t reserved;
    ViewerText soft_key_c;
    ViewerText options_title;
    ViewerText editor_options_title;
    std::uint32_t editor_value;
    const ucs2_char* text;
    const TextViewerLine* lines;  // used instead of the text when present
    std::uint16_t flags;
    std::uint16_t flags2;         // 0x01 editor mode
    std::uint16_t line_flags;     // 0x01 line break after a line's first text (mode 1)
    std::uint16_t editor_max_length;
    std::uint8_t editor_option_count;
    std::uint8_t option_count;
    std::uint8_t line_mode;       // 0 first texts, 1 first and second texts
    std::uint8_t text_style;
    std::uint8_t open_argument;
};

struct text_viewer_update {
    const ucs2_char* text;
    const TextViewerLine* lines;
    std::uint16_t line_flags;
    std::uint8_t line_mode;
};

// What the viewer panel is given to show (panel command 328).
struct text_viewer_text_desc {
    const ucs2_char* text;        // the text or the joined lines; 0 none
    const TextViewerLine* lines;
    std::uint8_t line_mode;
    std::uint8_t unused;
    std::uint16_t line_flags;
    std::uint8_t kind;            // 0 none, 1 a text, 2 a line list
    std::uint8_t style;
    std::uint8_t unused2[2];
};

// Result codes of TEXT_VIEWER_RESP.
enum : std::uint16_t {
    TV_RESULT_254 = 0,
    TV_RESULT_ACCEPTED = 1,
    TV_RESULT_LEFT = 2,
    TV_RESULT_320 = 3,
    TV_RESULT_CLOSED = 4,
    TV_RESULT_339 = 5,
    TV_RESULT_263 = 6,
};

// Panel notifications of the viewer panel.
enum : std::uint16_t {
    TV_NTF_244 = 244,
    TV_NTF_254 = 254,
    TV_NTF_LEFT_SOFT_KEY = 258,
    TV_NTF_263 = 263,
    TV_NTF_PREVIOUS = 292,
    TV_NTF_NEXT = 293,
    TV_NTF_320 = 320,
    TV_NTF_END_SEEN = 337,
    TV_NTF_START = 338,
    TV_NTF_339 = 339,
    TV_NTF_PAGES = 396,
    TV_NTF_KEY = 405,
};
// Panel commands of the viewer panels.
enum : std::uint16_t {
    TV_CMD_NO_LEFT = 245,
    TV_CMD_PROMPT = 246,
    TV_CMD_STYLE = 250,
    TV_CMD_LEFT = 252,
    TV_CMD_RIGHT = 257,
    TV_CMD_261 = 261,
    TV_CMD_315 = 315,
    TV_CMD_TEXT = 328,
    TV_CMD_329 = 329,
    TV_CMD_NEXT = 330,
    TV_CMD_PREVIOUS = 331,
    TV_CMD_NEXT_2 = 332,
    TV_CMD_PREVIOUS_2 = 333,
    TV_CMD_FIRST = 334,
    TV_CMD_LAST = 335,
    TV_CMD_RIGHT_GIVEN = 336,
    TV_CMD_PAGE = 391,
    TV_CMD_TOTAL = 392,
    TV_CMD_393 = 393,
    TV_CMD_394 = 394,
    TV_CMD_395 = 395,
    TV_CMD_START_LAST = 402,
};

void* text_viewer_delegApplication_create(OocWord object, void* caller);
extern const OocClass text_viewer_delegApplication_Class;

// The viewer panel and the editor-mode panel.
extern const struct PANEL_DEFINITION text_viewer_panel;
extern const struct PANEL_DEFINITION text_viewer_editor_panel;

// ---- Parts of the viewer's work ----

constexpr unsigned TEXT_VIEWER_BUFFER_UNITS = 2000;
// Joins a line list into `buffer` (TEXT_VIEWER_BUFFER_UNITS units): lines
// separated by one line feed, at most 1999 characters. Returns the length.
unsigned text_viewer_join_lines(const TextViewerLine* head, std::uint8_t mode, std::uint16_t line_flags,
                                ucs2_char* buffer);

// Soft key layouts.
enum : std::uint8_t {
    TV_LAYOUT_NONE = 0,
    TV_LAYOUT_A = 1,
    TV_LAYOUT_B = 2,
    TV_LAYOUT_A_THEN_B = 3,
    TV_LAYOUT_OPTIONS = 4,
};
// The layout for a request; `full` for the full request (options given
// and flag 0x01 forbidding layout 3).
std::uint8_t text_viewer_soft_key_layout(std::uint16_t flags, bool full, unsigned option_count, ViewerText a,
                                         ViewerText b);
