// The phonebook browser: a delegate that shows one logical phonebook memory
// as a scrolling list read page by page from the phonebook server, lets the
// user move through it, search it by name and jump by initial letter, and
// reports the chosen entry (or why none was chosen) once to its owner. One
// instance at a time: mbrApplication_create gives null while one exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "input_settings.h"
#include "pb_view_item_deleg.h"
#include "kmf_params.h"
#include "panel.h"
#include "ui_types.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t MBR_CANCEL = 0x9870;        // from the owner: end as back (kind 4)
constexpr std::uint16_t MBR_START_LIST = 0x9871;    // (MbrListStart*, 0, initial key)
constexpr std::uint16_t MBR_START_FIND = 0x9872;    // (MbrFindStart*)
constexpr std::uint16_t MBR_START_MEMORY = 0x9875;  // (MbrMemoryStart*)
constexpr std::uint16_t MBR_RESULT = 0x9877;        // to the owner: (MbrResult*), owner frees it
// Own events the incoming messages become.
constexpr std::uint16_t MBR_EV_ACCESSORY = 0x8464;
constexpr std::uint16_t MBR_EV_CHANGED = 0x8465;
constexpr std::uint16_t MBR_EV_CALLS = 0x8466;      // the call server's count, asked outside state 4
constexpr std::uint16_t MBR_EV_MEMORY_IND = 0x8467;

// ---- Records (the owner's until the result, pointer-sized references) ----

struct MbrPosition {
    std::uint8_t row;
    std::uint8_t memory;
    std::int16_t location;
    std::uint8_t zero1;
    std::uint8_t next_memory;
    std::int16_t next_location;  // -1: none
    std::uint8_t zero2;
};

struct MbrListStart {
    std::uint8_t memory;          // 254: the memory in use
    std::uint32_t view;           // 1..3: views 0..2; other: the view setting
    std::uint8_t key4_allowed;
    std::uint32_t order;          // 1 (or 0) alphabetical, 2 by location
    std::uint8_t flags;           // bit 0 filter 4; bit 1 empty search field; bit 2 empty is no failure
    std::uint8_t return_entry;
    std::uintptr_t title;         // text id or UCS-2 text; 0: 2086
    std::uintptr_t label_1;
    std::uintptr_t label_2;
    std::uint32_t label_flag;
    MbrPosition* position;
    std::uint32_t position_variant;
    ucs2_char start_name[52];
    std::uint32_t backward;
    std::uint8_t start_memory;
    std::int16_t start_location;  // 0 and -1: none
};

struct MbrFindStart {
    std::uint8_t memory;
    std::uint8_t group;
    std::uint32_t filter_flag;
    std::uint32_t view;           // 1..3: views 3..5
    std::uint8_t key4_allowed;
    std::uint32_t order;
    std::uint8_t return_entry;
    std::uintptr_t title, label_1, label_2;
    std::uint32_t label_flag;
    MbrPosition* position;
    std::uint32_t position_variant;
    std::uint8_t start_memory;
    std::int16_t start_location;
};

struct MbrMemoryStart {
    std::uint8_t memory;
    std::uint8_t key4_allowed;
    std::uint8_t changed;         // set by the browser
    std::uint8_t return_entry;
    std::uintptr_t title, label_1, label_2;
    MbrPosition* position;
    std::uint32_t position_variant;
    std::int16_t start_location;
};

struct MbrResult {
    std::uint32_t failed;
    std::int32_t kind;            // 0 key 5, 1 key 6, 2 key 7, 3 key 4, 4 back/owner/idle key/empty
    std::int32_t error;
    std::uint8_t empty;
    std::uint8_t entry_memory;
    std::int16_t entry_location;
    std::uint8_t entry_extra;
    kmf_sb_node* entry;           // with return_entry: the entry container (kmf_sb_seq_free)
    MbrPosition* position;
};

// One cached row.
struct MbrRow {
    std::uint8_t memory;
    std::int16_t location;        // -1: empty
    ucs2_char name[51];
    ucs2_char text[61];
    std::uint8_t extra;
    ucs2_char count_text[3];
    std::uint16_t icon_flag;
    std::uint32_t icon;
    std::uint32_t row_state;      // 2 with a number, 3 without
};

// ---- States ----
enum : std::uint8_t {
    MBR_S_ENDED = 0, MBR_S_IDLE = 1, MBR_S_DEFER = 2, MBR_S_CALLS = 4, MBR_S_CHECK = 5, MBR_S_EMPTY_NOTE = 6,
    MBR_S_FILLING = 7, MBR_S_MEMUSE = 8, MBR_S_VIEW = 9, MBR_S_LANGUAGE = 10, MBR_S_JUMP = 11, MBR_S_PAGE_FWD = 12,
    MBR_S_PAGE_BACK = 13, MBR_S_FIRST = 14, MBR_S_REOPEN = 15, MBR_S_REOPEN_NEXT = 16, MBR_S_EDGE = 17,
    MBR_S_NEXT_ENTRY = 18, MBR_S_CHOSEN = 19, MBR_S_RETURNING = 20, MBR_S_ITEM_VIEW = 21, MBR_S_CREATED = 22,
};

// Panel contents.
constexpr std::uint8_t MBR_CONTENT_LIST = 1, MBR_CONTENT_WAIT = 22;

// ---- Panel commands and notifications of the list panels ----
enum : std::uint16_t {
    MBR_CMD_OPENED = 145, MBR_CMD_SCROLL = 146, MBR_CMD_ROW = 147, MBR_CMD_REFRESH = 148, MBR_CMD_STYLES = 149,
    MBR_CMD_LABEL = 150, MBR_CMD_LIST_TEXT = 151, MBR_CMD_HIGHLIGHT = 152, MBR_CMD_LOC_HEADER = 153,
    MBR_CMD_LIST_MODE = 154, MBR_CMD_ONE_ROW = 156, MBR_CMD_WRAP = 157, MBR_CMD_LOC_TEXT = 158,
    MBR_CMD_TITLE = 159, MBR_CMD_PASS = 170, MBR_CMD_SEARCH_PASS = 172, MBR_CMD_NO_SIM_MARK = 173,
    MBR_CMD_INJECT = 174, MBR_CMD_INITIAL = 175, MBR_CMD_SEARCH_TEXT = 176, MBR_CMD_SIM_MARK = 177,
    MBR_CMD_SELECTABLE = 178,
    // Of these panels: the text of row n (200 + n) and of the heading (0, text).
    MBR_CMD_ROW_TEXT = 200, MBR_CMD_HEADING_TEXT = 205,
    // Of these panels: row n (210 + n) drawn highlighted (0, 1) or plain (0, 0).
    MBR_CMD_ROW_FOCUS = 210,
};
enum : std::uint16_t {
    MBR_NTF_NOTE_END = 65, MBR_NTF_BACK = 144, MBR_NTF_CLEAR = 160, MBR_NTF_SELECT = 161, MBR_NTF_READY = 162,
    MBR_NTF_KEY7 = 163, MBR_NTF_BLOCK = 164, MBR_NTF_STYLE_BACK = 165, MBR_NTF_ROWS = 166, MBR_NTF_ROWS_STORE = 167,
    MBR_NTF_UP = 168, MBR_NTF_DOWN = 169, MBR_NTF_PASS = 172, MBR_NTF_LEAVE_SEARCH = 179, MBR_NTF_NO_RELEASE = 180,
    MBR_NTF_SEARCH_TYPE = 181, MBR_NTF_SEARCH_TEXT = 182, MBR_NTF_STAR = 184, MBR_NTF_HASH = 185,
    MBR_NTF_UNDO = 186, MBR_NTF_CHAR = 187, MBR_NTF_CALL = 192,
};

// Texts.
constexpr std::uint16_t MBR_TXT_HEADING = 2086, MBR_TXT_EMPTY_NOTE = 2491, MBR_TXT_NO_HITS = 934,
                        MBR_TXT_EMPTY_LIST = 2726, MBR_TXT_SEARCH = 2731, MBR_TXT_NO_NUMBER = 2823;

constexpr unsigned MBR_KEY_QUEUE = 10;
struct MbrKey {
    std::uintptr_t code;
    std::uintptr_t value;
};

struct mbrApplication {
    GenApp g;
    SM_StateStackN<5> stack;
    std::uint16_t key_code;
    void* item_view;
    void* start;                  // the start record
    std::uint32_t variant;        // 0 list, 1 find, 2 memory
    MbrRow* rows;
    std::uint8_t rows_total;
    MbrResult* result;
    MbrPosition* position;
    AttrWord title_attrs[3];
    UI_EVENT_REC row_records[8][3];  // the three records of each row handed to the panel
    UI_EVENT_REC injected;           // the key event handed to the panel
    std::uint8_t key_record[4];
    AttrWord location_attrs[3];
    ucs2_char location_text[8];
    ucs2_char first_name[51];
    OocWord style_block[3];       // {first row, count, reference to the styles}
    std::uint32_t styles[8];
    PbViewItem item_view_rec;
    std::uint32_t editing;
    std::uint32_t lang_class;
    std::uint32_t view;
    std::uintptr_t label_1, label_2;
    std::uint32_t label_flag;
    ucs2_char editor_text[9];
    ucs2_char search_text[9];
    std::uint32_t order;          // 1 alphabetical, 2 location
    std::uintptr_t list_text;
    std::uint32_t result_kind;
    std::uint32_t filter_flag;
    std::uint8_t group;
    std::uint32_t position_variant;
    const PANEL_DEFINITION* list_panel;
    std::uint16_t initial_key;
    std::uint8_t next_memory;
    std::int16_t next_location;
    std::uint8_t memory;
    std::uint8_t search_panel, search_on_start, key4_allowed, return_entry, flags;
    std::uint8_t finishing, first_fill, saved_state, note_result;
    // The empty-memory note is up: withdrawn when the browser ends under it.
    std::uint8_t note_shown;
    std::uint8_t calls_asked;     // the call server asked while a reply or the panel was awaited
    // List engine.
    std::uint8_t count, highlight, rows_per_page;
    std::uint32_t row_style;
    std::uint8_t name_or_number, wrap;
    std::uint32_t scroll_dir;
    std::int16_t scroll_delta;
    std::uint8_t busy, cancel, panel_ready, search_state;
    std::uint32_t search_type;
    std::uint8_t restart_top, no_match, list_empty;
    std::uint8_t mark_memory;
    std::int16_t mark_location;
    std::uint32_t first_row;
    std::uint16_t row_count;
    std::uint8_t pending_blocks, no_release, memory_changed, position_given;
    std::uint16_t highlight_location;
    std::uint16_t first_location;
    // Start-record values used by the first fill.
    ucs2_char start_name[52];
    std::uint32_t backward;
    std::uint8_t start_memory;
    std::int16_t start_location;
    MbrKey queue[MBR_KEY_QUEUE];
    std::uint8_t queued;
    std::uint8_t in_pass;
};
extern const OocClass mbrApplication_Class;

// Null while a browser exists; owners pass object number 0.
void* mbrApplication_create(OocWord object, void* owner);

// The panels: waiting (cover), list, search list, memory list (layout 557).
extern const PANEL_DEFINITION mbr_wait_panel;
extern const PANEL_DEFINITION mbr_list_panel;
extern const PANEL_DEFINITION mbr_search_panel;
extern const PANEL_DEFINITION mbr_memory_panel;

// Rows per page of a view (0 to 8) with and without the search field
// (0: the view has no search layout).
std::uint8_t mbr_rows_per_page(std::uint32_t view, bool search);

// The language pack's marker of a chunk (tag, id): the four characters 8
// bytes after its start into `out`; false without the chunk. Replaceable
// (tests).
using MbrChunkProbe = bool (*)(std::uint32_t tag, std::uint32_t id, char out[4]);
void mbr_set_chunk_probe(MbrChunkProbe probe);
// Whether the language class accepts `key` as the search field's first key.
bool mbr_language_accepts(std::uint32_t lang_class, std::uint16_t key);

// Whether a browser exists.
bool mbr_exists();

// What the browser does outside itself, replaceable as a whole (the fuzz
// target's bare instance): requests to servers (the message is the seam's),
// panel commands (direct or as 0x7225), and the final result to the owner
// (the result is the seam's).
struct MbrSeams {
    int (*send)(std::uint8_t resource, void* app, std::uint8_t* msg);
    void (*command)(void* app, std::uint16_t code, OocWord a, OocWord b, OocWord c, bool direct);
    void (*finish)(GenApp* app, MbrResult* result);
};
// Null: the real ones.
void mbr_set_seams(const MbrSeams* seams);
// The browser's frame kind (a bare instance's routing).
const ContactsFrameKind* mbr_kind();
