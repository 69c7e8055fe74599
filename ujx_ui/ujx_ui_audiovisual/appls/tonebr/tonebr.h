// tonebrApplication: the tone browser. An owner creates it with
// tonebrApplication_Create, starts it with TONEBR_START and a TonebrParams
// record (the owner's; the browser reads it while it runs, and writes its
// current_id field) and gets TONEBR_RESULT once, with a TonebrResult it then
// owns (free it with tonebr_result_free), just before the browser ends.
//
// The browser lists the tone server's tones (and, as the flags ask, free
// stored-tune places, a "no tone" entry, a file-select and a download entry),
// plays the highlighted tone as a preview once the highlight has rested for
// a second, and can first offer an options list. One instance at a time, in
// the UI task. TONEBR_TERMINATE ends it without a result.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t TONEBR_START = 0x9AD0;
constexpr std::uint16_t TONEBR_RESULT = 0x9AD1;
constexpr std::uint16_t TONEBR_TERMINATE = 0x8460;

// Flags of the request.
constexpr std::uint16_t TONEBR_BUILTIN = 0x0001;      // the built-in tones (ids below 404)
constexpr std::uint16_t TONEBR_STORED = 0x0002;       // the stored tunes (404 and above)
constexpr std::uint16_t TONEBR_PLACES = 0x0004;       // a free stored-tune place per free place, first
constexpr std::uint16_t TONEBR_NO_TONE = 0x0008;      // first entry "no tone" (0xFFFF)
constexpr std::uint16_t TONEBR_FILE_SELECT = 0x0010;  // a file-select entry (not options-first)
constexpr std::uint16_t TONEBR_DOWNLOAD = 0x0020;     // a download entry (not options-first)
constexpr std::uint16_t TONEBR_OPTIONS_FIRST = 0x0040;
constexpr std::uint16_t TONEBR_OPTION_2715 = 0x0080;
constexpr std::uint16_t TONEBR_OPTION_925 = 0x0100;

// Start modes.
constexpr std::uint32_t TONEBR_START_FILE_SELECT = 1;
constexpr std::uint32_t TONEBR_START_TONE_LIST = 7;
constexpr std::uint32_t TONEBR_START_CURRENT = 0xFFFF;

// Tone ids of the entries without a tone.
constexpr std::uint16_t TONEBR_ID_NONE = 0xFFFF;
constexpr std::uint16_t TONEBR_ID_FREE_PLACE = 0xFFFE;
constexpr std::uint16_t TONEBR_FIRST_STORED = 404;
constexpr unsigned TONEBR_STORED_PLACES = 5;

// The request record. Text references are text ids (TEXT_ID) or UCS-2
// texts.
struct TonebrParams {
    const ucs2_char* title;      // null: the default title
    const ucs2_char* softkey_1;  // null: text 2765
    const ucs2_char* softkey_2;  // null: text 2731
    std::int32_t current_id;     // the tone to highlight first, or the options-first preselection code
    std::uint32_t start_mode;    // TONEBR_START_*; other values: none
    std::uint16_t unused;        // not read
    std::uint16_t flags;         // TONEBR_* flags
    std::uint8_t volume;         // preview volume 1 to 10, else the tone type's
    std::uint8_t vibra;          // preview vibra: 1 vibrate, 2 not, else the tone type's
    std::uint8_t spare[2];
};

// Content categories of the result.
constexpr std::uint32_t TONEBR_KIND_TONE = 7;
constexpr std::uint32_t TONEBR_KIND_FILE = 1;
constexpr std::uint32_t TONEBR_KIND_OTHER = 0xFFFF;
// Choice codes in tone_id for the other choices.
constexpr std::int32_t TONEBR_CHOICE_NONE = 0;
constexpr std::int32_t TONEBR_CHOICE_2715 = -3;
constexpr std::int32_t TONEBR_CHOICE_925 = -4;
// End codes.
constexpr std::uint8_t TONEBR_SELECTED = 1;
constexpr std::uint8_t TONEBR_BACK = 2;
constexpr std::uint8_t TONEBR_EXIT = 3;
// Size of the entry-record copy of a chosen file (its name); one more
// zero unit follows it, so that it always reads as a terminated text.
constexpr std::uint32_t TONEBR_ENTRY_COPY = 200;

// The result record, with the block `name` points to, the owner's.
struct TonebrResult {
    ucs2_char* name;         // chosen item (end code 1): its name; chosen file: its entry record's first 200 bytes
    std::int32_t tone_id;    // tone id, file id, or a choice code
    std::uint32_t tone_kind; // TONEBR_KIND_*
    std::uint16_t list_tone_id;  // the chosen list item's tone id, else 0
    std::uint8_t result;     // end code
    std::uint8_t zero;
};
void tonebr_result_free(TonebrResult* r);

// The new browser, or null while one exists (or without memory). `object`
// 0 takes a free object number.
void* tonebrApplication_Create(OocWord object, void* owner);

// ---- The instance (tests read it) ----

// Application states.
enum : std::uint8_t {
    TONEBR_S_FINISHED = 0,
    TONEBR_S_LIST = 1,
    TONEBR_S_LIST_TIMER = 2,
    TONEBR_S_WAIT_LIST = 3,
    TONEBR_S_CLOSING = 4,
    TONEBR_S_WAIT_STOP = 5,
    TONEBR_S_WAIT_REQUEST = 6,
    TONEBR_S_DOWNLOAD = 7,
    TONEBR_S_DOWNLOAD_ANSWERED = 8,
    TONEBR_S_FILE_SELECT = 9,
    TONEBR_S_OPTIONS = 10,
};

struct TonebrItem {
    const ucs2_char* name;  // an owned copy, or a text id for the fixed entries
    std::uint16_t tone_id;
    std::uint8_t owned;
};

// A text property record of the panel: {3, 0x30040002, text}.
struct TonebrTextRecord {
    OocWord count;
    OocWord attribute;
    const ucs2_char* text;
};
// An item text record of command 148.
struct TonebrItemText {
    std::uint16_t code;  // 0x0092
    std::uint16_t marker;  // 0x7DCB
    std::uint32_t attribute;  // 0x3004
    const ucs2_char* text;
    std::uint32_t zero;
};
// An icon record of command 150.
struct TonebrIcons {
    std::uint32_t first;
    std::uint32_t count;
    const void** icons;
};

struct tonebrApplication {
    GenApp g;
    TonebrParams* request;
    TonebrItem* items;
    std::uint8_t count;
    std::int16_t file_entry;      // index of the file-select entry, -1 none
    std::int16_t download_entry;  // index of the download entry, -1 none
    std::uint16_t highlight;
    std::uint8_t current_flag;
    std::uint16_t last_previewed;  // 0xFFFE none
    std::uint8_t preview_playing;  // a preview started since the last stop
    std::int32_t choice;
    std::uint8_t end_code;
    std::uint16_t unacknowledged;  // item texts handed to the panel
    std::uint16_t hint;            // options-first preselection
    std::uint8_t from_options;     // the list was entered from the options list
    TonebrTextRecord* title_record;
    TonebrTextRecord* index_record;
    ucs2_char* index_text;
    void* options;
    void* file_select;
    void* download;
    std::uint32_t file_code;       // the file selection's remembered code
    std::uint32_t file_id;
    std::uint32_t option_ids[5];   // the options list's entries (text ids)
    std::uint8_t option_count;
    SM_StateStackN<3> stack;
};

// The live browser, or null.
tonebrApplication* tonebrApplication_instance();
