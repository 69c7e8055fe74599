// confq_delegApplication: the confirmation query that applications use to
// have the user confirm or decline an action. A panel with a prompt,
// optionally one or two further items, and two soft keys: key A (the left
// soft key) answers 2, key B (the right soft key) 1, the End key 5 (the
// clear key backs out as the End key does).
//
// The owner creates it, starts it once with one of the query blocks below
// (the owner's: the dialog copies its values at the start and never frees
// it; the texts and items it names must stay valid until the result, since
// the panel is filled from them when it opens) and gets one result, 0x9085
// (result, 0, 0). The owner's 0x8460 dismisses it without a result; 0x9084
// cancels it with the result 9.
//
// A text reference is a text id (TEXT_ID) or a UCS-2 string; 0 in a text
// field takes the default named by the field.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "panel.h"
#include "ucs2.h"

// ---- Query blocks ----

// Start 0x9082, the plain query: the prompt (0: text 1490), a word not
// read, the label of key B (`first`, answer 1; 0: text 2731) and of key A
// (`second`, answer 2; 0: text 2765), a word not read, and the flags in
// word 5 (reserved[1]).
struct ConfqDelegQuestion {
    const ucs2_char* question;
    OocWord zero;
    const ucs2_char* first;
    const ucs2_char* second;
    OocWord reserved[2];
};
// The confirmation query's block (the plain form).
using ConfQueryStruct = ConfqDelegQuestion;

// Start 0x9081, the query with one item: the prompt (0: text 1490), the
// item (a text reference; 0 stays 0), a word not read, the label of key B
// (`second`, answer 1; 0: 2731) and of key A (`first`, answer 2; 0: 2765),
// a word not read, the style (its low byte: 0, 1 or other) and the flags.
struct ConfqDelegArgQuestion {
    const ucs2_char* question;
    const ucs2_char* argument;
    OocWord unused;
    const ucs2_char* second;
    const ucs2_char* first;
    OocWord unused2;
    OocWord style;
    OocWord reserved;  // flags
};

// Start 0x9080, the full form: the prompt (0: 1490), the first and second
// items (zero[0], zero[1]; 0 stays 0), a word not read (zero[2]), the label
// of key A (`first`, answer 2; 0: 2765) and of key B (`second`, answer 1;
// 0: 2731), a word not read, the style byte (`flag`), the layout byte
// (`reserved`: 1 one item, 2 two items, other the plain query) and the
// flags.
struct ConfqDelegStart {
    const ucs2_char* message;
    OocWord zero[3];
    const ucs2_char* first;
    const ucs2_char* second;
    OocWord unused;
    std::uint8_t flag;      // style
    std::uint8_t reserved;  // layout
    std::uint32_t flags;
};

// Start 0x9083, the note query: the prompt (0 stays 0), the first and the
// second text, a word not read, the label of key B (0: text 2763) and of
// key A (0: text 2795), a word not read, three icon ids (0 stays 0), two
// words not read and the flags (0 keeps the flags 0).
struct ConfqDelegNote {
    const ucs2_char* prompt;
    const ucs2_char* first_text;
    const ucs2_char* second_text;
    OocWord unused;
    const ucs2_char* key_b;
    const ucs2_char* key_a;
    OocWord unused2;
    std::uint32_t icons[3];
    std::uint32_t unused3[2];
    std::uint32_t flags;
};

// ---- Events ----
constexpr std::uint16_t CONFQ_DELEG_START = 0x9080;
constexpr std::uint16_t CONFQ_DELEG_ARG_QUESTION = 0x9081;
constexpr std::uint16_t CONFQ_DELEG_QUESTION = 0x9082;
constexpr std::uint16_t CONFQ_DELEG_NOTE = 0x9083;
constexpr std::uint16_t CONFQ_DELEG_CANCEL = 0x9084;
constexpr std::uint16_t CONFQ_DELEG_ANSWER = 0x9085;  // to the owner: (result, 0, 0)
constexpr std::uint16_t CONFQ_DELEG_TERMINATE = GEN_APP_TERMINATE;
// The call-server indications turned into events to itself.
constexpr std::uint16_t CONFQ_EV_CALL_05 = 0x8464;  // under parent 1
constexpr std::uint16_t CONFQ_EV_CALL_53 = 0x8465;  // under parent 1
constexpr std::uint16_t CONFQ_EV_CALL_54 = 0x8466;  // back under 14
constexpr std::uint16_t CONFQ_EV_CALL_09 = 0x8467;  // back under 14
constexpr std::uint16_t CONFQ_EV_CALL_04 = 0x8468;  // back under 14

// ---- Results ----
constexpr OocWord CONFQ_KEY_B = 1;       // notification 0x102
constexpr OocWord CONFQ_KEY_A = 2;       // notification 0xFE
constexpr OocWord CONFQ_END_KEY = 5;     // notification 0xF4
constexpr OocWord CONFQ_RESULT_19A = 6;  // notification 0x19A
constexpr OocWord CONFQ_RESULT_124 = 7;  // notification 0x124
constexpr OocWord CONFQ_RESULT_125 = 8;  // notification 0x125
constexpr OocWord CONFQ_CANCELLED = 9;   // 0x9084
// The yes and no of the forms: key A is the yes of 0x9080 and 0x9081 (their
// first soft-key text), key B the yes of 0x9082 (its word 2).
constexpr OocWord CONFQ_ANSWER_YES = CONFQ_KEY_A;
constexpr OocWord CONFQ_ARG_QUESTION_YES = CONFQ_KEY_A;
constexpr OocWord CONFQ_ARG_QUESTION_NO = CONFQ_KEY_B;
constexpr OocWord CONFQ_QUESTION_YES = CONFQ_KEY_B;
constexpr OocWord CONFQ_QUESTION_BACK = CONFQ_KEY_A;
// The no of 0x9080: the other key, key B.
constexpr OocWord CONFQ_ANSWER_NO = CONFQ_KEY_B;

// Flags (all forms): bit 0 no label on key A (command 0x198), bit 1 none on
// key B (0x199), bit 2 command 0x123 as well.
constexpr std::uint32_t CONFQ_FLAG_NO_KEY_A = 1;
constexpr std::uint32_t CONFQ_FLAG_NO_KEY_B = 2;
constexpr std::uint32_t CONFQ_FLAG_MARK = 4;

// Default texts.
constexpr std::uint16_t CONFQ_TXT_PROMPT = 1490;
constexpr std::uint16_t CONFQ_TXT_KEY_A = 2765;
constexpr std::uint16_t CONFQ_TXT_KEY_B = 2731;
constexpr std::uint16_t CONFQ_TXT_NOTE_KEY_A = 2795;
constexpr std::uint16_t CONFQ_TXT_NOTE_KEY_B = 2763;

// ---- States, panels and their codes ----
enum : std::uint8_t {
    CONFQ_NONE = 0,
    CONFQ_PLAIN = 1,
    CONFQ_ONE_ITEM = 2,
    CONFQ_TWO_ITEMS = 3,
    CONFQ_READY = 4,
    CONFQ_NOTE_QUERY = 5,
};
constexpr OocWord CONFQ_PARENT = 14;       // the query's parent handle
constexpr OocWord CONFQ_PARENT_CALL = 1;   // while a call indication says so

// Panel commands.
enum : std::uint16_t {
    CONFQ_CMD_PROMPT = 0xF9,
    CONFQ_CMD_KEY_A = 0xFC,
    CONFQ_CMD_KEY_B = 0x101,
    CONFQ_CMD_NO_KEY_A = 0x198,
    CONFQ_CMD_NO_KEY_B = 0x199,
    CONFQ_CMD_MARK = 0x123,
    CONFQ_CMD_ITEM_1 = 0x122,
    CONFQ_CMD_ITEM_2 = 0x132,
    CONFQ_CMD_STYLE_11F = 0x11F,
    CONFQ_CMD_STYLE_120 = 0x120,
    CONFQ_CMD_STYLE_126 = 0x126,
    CONFQ_CMD_STYLE_133 = 0x133,
    CONFQ_CMD_STYLE_134 = 0x134,
    CONFQ_CMD_STYLE_135 = 0x135,
    CONFQ_CMD_STYLE_136 = 0x136,
    CONFQ_CMD_STYLE_137 = 0x137,
    CONFQ_CMD_STYLE_138 = 0x138,
    CONFQ_CMD_ICON_1 = 0x193,
    CONFQ_CMD_ICON_2 = 0x194,
    CONFQ_CMD_ICON_3 = 0x195,
};
// Panel notifications.
enum : std::uint16_t {
    CONFQ_NTF_KEY_A = 0xFE,
    CONFQ_NTF_KEY_B = 0x102,
    CONFQ_NTF_END = 0xF4,
    CONFQ_NTF_19A = 0x19A,
    CONFQ_NTF_124 = 0x124,
    CONFQ_NTF_125 = 0x125,
};

// A panel notification to the query: the End key's code ends it with 5.
constexpr std::uint16_t CONFQ_DELEG_NOTIFIED = PANELAPP_NOTIFIED;
constexpr OocWord CONFQ_NOTIFY_CANCEL = CONFQ_NTF_END;

// The four panels: the plain query, with one item, with two items, the
// note query. Key A is the left soft key, key B the right; the End key and
// the clear key notify 0xF4.
extern const PANEL_DEFINITION confq_plain_panel;
extern const PANEL_DEFINITION confq_one_item_panel;
extern const PANEL_DEFINITION confq_two_items_panel;
extern const PANEL_DEFINITION confq_note_panel;
// Widget ids of the panels: the prompt, the two items (the note's texts),
// the two soft keys.
enum : std::uint16_t {
    CONFQ_CHILD_PROMPT = 1,
    CONFQ_CHILD_ITEM_1 = 2,
    CONFQ_CHILD_ITEM_2 = 3,
    CONFQ_CHILD_KEY_A = 4,
    CONFQ_CHILD_KEY_B = 5,
    CONFQ_CHILD_PAGE = 6,
};

// ---- The instance ----
struct confq_delegApplication {
    GenApp g;                    // answer: the form (8, 7, 6), then the answer code 0..5
    OocWord item1;               // command 0x122
    OocWord item2;               // command 0x132
    OocWord prompt;              // command 0xF9
    OocWord key_a;               // command 0xFC
    OocWord key_b;               // command 0x101
    // The note form's values.
    OocWord note_first;
    std::uint32_t note_icons[3];
    OocWord note_prompt;
    OocWord note_key_a;
    OocWord note_second;
    OocWord note_key_b;
    std::uint32_t flags;
    const void* block;           // the owner's query block
    OocWord parent;              // the parent handle the panel was last asked under
    std::uint8_t style_126;
    std::uint8_t result;
    std::uint8_t style_120;
    std::uint8_t style_11F;
    // The texts as the panel shows them: the references resolved when the
    // panel is filled (the panel keeps pointers to them).
    ucs2_char shown_prompt[256];
    ucs2_char shown_item1[128];
    ucs2_char shown_item2[128];
    ucs2_char shown_key_a[32];
    ucs2_char shown_key_b[32];
};

extern const OocClass confq_delegApplication_Class;

// A new query for `owner` (the first argument is not used); null without
// memory. Any number may live.
void* confq_delegApplication_create(OocWord unused, void* owner);

// Queries alive (created and not yet freed).
unsigned confq_deleg_live();
// Queries started since the program began (each accepted start event).
unsigned confq_deleg_starts();
// The query started last among those that wait for their answer, or null;
// in the UI task.
confq_delegApplication* confq_deleg_top();
