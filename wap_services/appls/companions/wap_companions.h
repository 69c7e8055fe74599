// The companions of the small WAP applications: the data and the messages
// of the two-choice setting application, the text setting application, the
// engine settings application, the picture viewer and the call, mail and
// phonebook link extensions. Plain functions, run in the UI task inside
// their application's handlers; they work on the applications' fields.
#pragma once

#include <cstdint>

// ---- The two-choice setting application (wutapplApplication) ----

struct wutapplApplication;

// One byte, record 0 of a default-backed set on permanent memory group 197
// (default 1): 1 the first choice (on), 0 the second (off).
constexpr std::uint8_t WUTAPPL_SETTING_GROUP = 197;
constexpr std::uint16_t WUTAPPL_TEXT_ON = 1199;
constexpr std::uint16_t WUTAPPL_TEXT_OFF = 1198;

// Reads the byte; sends the menu server request 0x0C that makes item 0x0682
// (on) or 0x0683 (off) the current one of item 0x0681; the item text 1199 or
// 1198.
void wutappl_item_show(wutapplApplication* app);
// By the application's choice (0 the first item): text 1199 and the byte 1,
// else text 1198 and the byte 0 (the whole one-byte record).
void wutappl_item_toggle(wutapplApplication* app);
// The stored byte (its default while none was written or it cannot be
// read).
std::uint8_t wutappl_setting_read();

// ---- The engine settings application (engine_app_ujxApplication) ----

struct engine_app_ujxApplication;

// The engine option record (permanent memory group 191, record 0, 26
// bytes) as the application works on it: the three option bytes of its
// menu, the fourth option, from byte 4 the code as UCS-2 (at most 10
// characters, zero-terminated).
constexpr std::uint8_t ENGINE_OPTION_COUNT = 3;  // options with menu texts
constexpr std::uint8_t ENGINE_OPTION_CACHED = 4;
constexpr std::uint8_t ENGINE_CODE_MAX = 10;
struct EngineSettRecord {
    std::uint8_t options[ENGINE_OPTION_COUNT];
    std::uint8_t reserved;  // option 3
    std::uint16_t code[ENGINE_CODE_MAX + 1];
};
static_assert(sizeof(EngineSettRecord) == 26);
// Texts of the options (off, on) and of the notes.
constexpr std::uint16_t ENGINE_TEXT_OPTION[ENGINE_OPTION_COUNT][2] = {{1977, 1978}, {1973, 1974}, {2347, 2348}};
constexpr std::uint16_t ENGINE_TEXT_CODE_ITEM = 1980;   // the code item without a code
constexpr std::uint16_t ENGINE_TEXT_CODE_STORED = 1981;
constexpr std::uint16_t ENGINE_TEXT_CODE_QUERY = 1982;  // replace the address by the code?
constexpr std::uint16_t ENGINE_TEXT_MEMORY = 1983;      // the memory note's title
constexpr std::uint16_t ENGINE_TEXT_QUESTION = 1984;    // the yes/no question
// Menu items: the option texts (6 to 8), the code item (10), the option
// lists' items (11 to 16: odd on, even off; 17 and 18 option 3 off and on).
constexpr std::uint16_t ENGINE_ITEM_OPTION_TEXT = 6;
constexpr std::uint16_t ENGINE_ITEM_CODE = 10;
constexpr std::uint16_t ENGINE_ITEM_OPTION_ON = 11;
constexpr std::uint16_t ENGINE_ITEM_OPTION3_OFF = 17;
constexpr std::uint16_t ENGINE_ITEM_OPTION3_ON = 18;

// The record read / written whole: 0 when read / written.
int engine_sett_read(EngineSettRecord* record);
int engine_sett_write(const EngineSettRecord* record);
// Read-modify-write of the option's byte (0 to 3); the cache follows. 0
// when written.
int engine_option_write(std::uint8_t option, std::uint8_t value);
// The option's text id for value 0 (off) or non-zero (on); 0 for option 3
// and others.
std::uint16_t engine_option_text(std::uint8_t option, std::uint8_t value);
// Whether the application registered its menu with the menu server (it
// says so after its registration request).
bool engine_menu_registered();
void engine_menu_set_registered(bool registered);
// The menu entries' texts (menu server requests 0x03 for items 6 to 8 by
// the cached options, and item 10 with the engine text or 1980 when it is
// empty, none when the record cannot be read), sent from the application.
// The form without an application sends from the application last given
// (nothing before one was given).
void engine_menu_build(engine_app_ujxApplication* app);
void engine_menu_build();
// Marks the cached option's item of its list (request 0x0C): option 0 11
// on / 12 off, 1 13 / 14, 2 15 / 16, 3 18 / 17; other options nothing.
void engine_menu_item_mark(engine_app_ujxApplication* app, std::uint8_t option);
// A note (0x7232) from the application with the text (a text id, or a
// string shorter than 40 characters, copied); 1 when shown, else 0.
int engine_note_text(engine_app_ujxApplication* app, const std::uint16_t* text);
// The stored start address (record 0 of group 195) for the code query: a
// new phone memory block, null when there is none or it is empty.
std::uint16_t* engine_address_text_read();

// The option cache: a missing or empty record is written with its defaults
// (options 1, 1, 0, 0, no text), then the cache is loaded; the load reads
// bytes 0 to 3 (a failed read gives 0 for each).
void engine_options_init();
void engine_options_load();
std::uint8_t engine_option_get(std::uint8_t option);
void engine_option_set(std::uint8_t option, std::uint8_t value);

// The two stored strings: a default-backed set on group 195, records of up
// to 128 bytes (UCS-2 with terminator): record 0 the start address of the
// engine's web service (32 characters by default), record 1 its domain
// suffix after a '>' (11 characters by default). Record 0 or 1 into `out`
// (ENGINE_STRING_UNITS units, terminated); true when read.
constexpr std::uint8_t ENGINE_STRINGS_GROUP = 195;
constexpr std::uint32_t ENGINE_STRING_UNITS = 64;
bool engine_stored_string_read(std::uint8_t record, std::uint16_t* out);
// Its length in characters (0 when it cannot be read).
std::uint32_t engine_stored_string_length(std::uint8_t record);
// The set's descriptor and its access callback: 0 resets the set and writes
// the option record's defaults (0 when both succeed, else 1); 1 writes a
// copy of `length` bytes of the request's data at its offset of record
// `key` (the write status, 0 success); 2 reads `length` bytes at the offset
// into the data (0 success, 1 failure); others 1.
struct pmm_defrec_request;
struct pmm_defrec_set;
extern const pmm_defrec_set engine_strings_set;
std::uint8_t wta_group195_record_access(std::uint8_t operation, pmm_defrec_request* request);

// ---- The text setting application (uwnapplApplication) ----

struct uwnapplApplication;

// Item 1 of the stored-text server (resource 0x7A).
constexpr std::uint8_t UWNAPPL_STORE_RESOURCE = 0x7A;
constexpr std::uint8_t UWNAPPL_ITEM = 1;
// Capacity and edit limit of the current language: 13 and 12 for languages
// 17, 18, 22, 23, 33, 34, 43 and 44, else 45 and 44.
void uwnappl_set_limits(uwnapplApplication* app);
// The fetch request {0, 2, 1} and the store request {0, 4, 1, the text
// big-endian with its terminator} (KMF payloads the caller sends, null
// without memory).
std::uint8_t* uwnappl_read_req();
std::uint8_t* uwnappl_write_req(const uwnapplApplication* app);
// The fetch answer's text (from byte 4, within `length`) into the
// application's buffer, at most its edit limit, terminated.
void uwnappl_copy_read_text(uwnapplApplication* app, const std::uint8_t* payload, std::uint32_t length);

// ---- The picture viewer (PictureViewer) ----

// The images of the current page, each converted into a block of its own
// by the GIF converter (its first frame) or else the WBMP converter: a
// header, then the pixels; at most 32200 bytes in all with the header
// counted as its 32 bytes of the phone, at most 6 conversions a page. An
// image that could not be converted keeps an entry without a block.
struct PicviewImage {  // an image as the browser hands it over
    const std::uint8_t* data;
    std::uint32_t length;
};
// The header: an attribute list of the bitmap widget, {8, 0x3019 with the
// block's own address, then the five values with their attributes}.
struct PicviewBlockHeader {
    std::uint32_t kind;      // 8
    std::uint16_t two;       // 2
    std::uint16_t tag;       // 0x3019
    void* self;              // the block's own address
    struct Value {
        std::uint16_t value;
        std::uint16_t attribute;
    } values[5];             // width 0xC003, height 0xC002, third 0xC042, fourth 0xC043, size 0xC044
    std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    const std::uint8_t* pixels() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
    std::uint16_t size() const { return values[4].value; }
};
constexpr std::uint32_t PICVIEW_BLOCK_MAX = 32200;
constexpr std::uint32_t PICVIEW_HEADER_BUDGET = 32;  // the header as the limit counts it
constexpr std::uint8_t PICVIEW_COPIES_MAX = 6;
struct PicviewEntry {
    std::uint8_t zero;
    std::uint8_t converted;  // 1 with a block
    std::uint8_t number;     // 1-based
    PicviewBlockHeader* block;
};
struct PicviewImageList {
    PicviewEntry* entries;   // phone memory, or null
    std::uint16_t count;
    std::uint16_t capacity;
    std::uint8_t converted;  // blocks made since the list was emptied
    std::uint8_t announced;  // images announced to the browser's options list
};
// The table of the converted images a viewing works on: count slots, the
// first word of each a block.
struct PicviewSlot {
    PicviewBlockHeader* image;
    void* spare;
};
struct PicviewImageTable {
    std::uint16_t zero;
    std::uint16_t count;
    PicviewSlot slots[1];  // count of them
};
// Converts the source into a new block (null when it cannot be converted
// or six were converted); the first and second conversions announce the
// images to the browser's options list (event 0x4293: item 1's flag 1, then
// its text 1314).
PicviewBlockHeader* picview_convert(PicviewImageList* list, const PicviewImage* source);
// Appends an entry for `source` and converts it; the number of entries (0
// when no entry could be added).
std::uint16_t picview_add_image(PicviewImageList* list, const PicviewImage* source);
// A new table of the converted images (phone memory, freed with
// os_block_dealloc), or null when there is none.
PicviewImageTable* picview_image_list_new(const PicviewImageList* list);
// Frees every block and the entries; both counters 0.
void picview_images_free(PicviewImageList* list);

// ---- The call, mail and phonebook link extensions (ImodeExtApp) ----

// Messages of the call server (resource 0x01) to ImodeExtApp by their key:
// the call list answer 0x0121 in state 2 gives state 3 when a voice call is
// up, else 10; the connection 0x0103 in state 4 gives state 5 and counts
// the call up; a release (0x0104, 0x0109, 0x0154) turns state 3 into 10 and
// state 4 into 0, cancels the open query in state 6, counts a call of the
// application down and updates its display. Changed states are run through
// the application's own events. Other keys change nothing. The payload
// stays the caller's.
struct ImodeExtApp;
void imode_call_message(ImodeExtApp* app, std::uint16_t key, const std::uint8_t* payload);
// Whether a call list answer holds an active voice call (a record with byte
// 4 = 5 and byte 7 = 1); only the records inside the payload count.
bool imode_voice_call_active(const std::uint8_t* payload);
// The call list request 0x20 {0, 0x20} and the release of the current call
// 0x08 {0, 0x08, 0x7C, 0x85} to resource 0x01 from the application; false
// when it could not be sent.
bool imode_call_status_req(ImodeExtApp* app);
bool imode_call_release_req(ImodeExtApp* app);
