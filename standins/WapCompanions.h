// Stand-in for the companions of the WAP applications until the second WAP
// applications issue builds them: the on/off setting of the two-choice
// setting application (one byte, record 0 of a default-backed set on
// permanent memory group 197, default 1), its menu item update and its item
// text. The calls are counted.
#pragma once

#include <cstdint>

struct wutapplApplication;

constexpr std::uint8_t WUTAPPL_SETTING_GROUP = 197;
constexpr std::uint16_t WUTAPPL_TEXT_ON = 1199;
constexpr std::uint16_t WUTAPPL_TEXT_OFF = 1198;

// Reads the byte; sends the menu server request 0x0C that makes item 0x0682
// (on) or 0x0683 (off) the current one of item 0x0681; the item text 1199 or
// 1198.
void wutappl_item_show(wutapplApplication* app);
// By the application's choice (0 the first item): text 1199 and the byte 1,
// else text 1198 and the byte 0.
void wutappl_item_toggle(wutapplApplication* app);

// ---- Test hooks ----
struct WutapplCompanionCalls {
    unsigned shows;
    unsigned toggles;
};
WutapplCompanionCalls wutappl_companion_calls();
void wutappl_companion_reset();
// The stored byte (its default while none was written).
std::uint8_t wutappl_setting_read();

// The engine settings application's settings record, option menu and notes,
// and the text setting application's stored text helpers.
#include <vector>

struct engine_app_ujxApplication;
struct uwnapplApplication;

// The 26-byte settings record: bytes 0 to 2 the three on/off options, from
// byte 4 the code as UCS-2 (at most 10 characters, zero-terminated).
constexpr std::uint8_t ENGINE_OPTION_COUNT = 3;
constexpr std::uint8_t ENGINE_CODE_MAX = 10;
struct EngineSettRecord {
    std::uint8_t options[ENGINE_OPTION_COUNT];
    std::uint8_t reserved;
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
// lists' items (11 to 16: odd on, even off).
constexpr std::uint16_t ENGINE_ITEM_OPTION_TEXT = 6;
constexpr std::uint16_t ENGINE_ITEM_CODE = 10;
constexpr std::uint16_t ENGINE_ITEM_OPTION_ON = 11;

// 0 when read / written.
int engine_sett_read(EngineSettRecord* record);
int engine_sett_write(const EngineSettRecord* record);
// Writes the option's byte only (0 when written).
int engine_option_write(std::uint8_t option, std::uint8_t value);
// The option's text id for the value.
std::uint16_t engine_option_text(std::uint8_t option, std::uint8_t value);
// Whether the engine's menu is registered with the menu server.
bool engine_menu_registered();
// The menu entries' texts (request 3 for items 6 to 8 and 10) from the
// application.
void engine_menu_build(engine_app_ujxApplication* app);
// Marks the option's current item of its list (request 12).
void engine_menu_item_mark(engine_app_ujxApplication* app, std::uint8_t option);
// The note after an option changed: a note (0x7232) from the application
// with the option's text; 1 when shown.
int engine_note_text(engine_app_ujxApplication* app, const std::uint16_t* text);
// The stored address text (a new phone memory block, null when there is
// none or it is empty).
std::uint16_t* engine_address_text_read();

// The engine application's option cache: the four option bytes of its option
// record (a failed read gives 0), read and written one by one.
void engine_options_load();
std::uint8_t engine_option_get(std::uint8_t option);
void engine_option_set(std::uint8_t option, std::uint8_t value);
// The engine application's menu rebuilt after its option record changed
// (here only counted as a build).
void engine_menu_build();
// The engine application's two stored strings (a default-backed set on
// group 195, records of up to 128 bytes: record 0 the service's start
// address, record 1 its domain suffix after a '>'): record 0 or 1 into `out`
// (ENGINE_STRING_UNITS units); true when read.
constexpr std::uint8_t ENGINE_STRINGS_GROUP = 195;
constexpr std::uint32_t ENGINE_STRING_UNITS = 64;
bool engine_stored_string_read(std::uint8_t record, std::uint16_t* out);

// ---- Test hooks ----
struct EngineCompanionCalls {
    unsigned builds, marks, notes, writes;
    std::vector<std::uint8_t> marked;  // the options marked, in order
};
EngineCompanionCalls engine_companion_calls();
void engine_companion_reset();
void engine_companion_set_registered(bool registered);
void engine_companion_set_address(const char16_t* text);  // null: none
void engine_companion_fail_writes(bool fail);
EngineSettRecord engine_sett_for_test();

// The text setting application's stored text (item 1 of the stored-text
// server, resource 0x7A): limits by language, the requests and the answer.
constexpr std::uint8_t UWNAPPL_STORE_RESOURCE = 0x7A;
constexpr std::uint8_t UWNAPPL_ITEM = 1;
// Capacity and edit limit of the current language.
void uwnappl_set_limits(uwnapplApplication* app);
// The fetch request {0, 2, 1} and the store request {0, 4, 1, text
// big-endian with its terminator} (a KMF payload the caller sends, null
// without memory).
std::uint8_t* uwnappl_read_req();
std::uint8_t* uwnappl_write_req(const uwnapplApplication* app);
// The fetch answer's text into the application's buffer, at most its edit
// limit, terminated.
void uwnappl_copy_read_text(uwnapplApplication* app, const std::uint8_t* payload, std::uint32_t length);

// The picture viewer's image list: the images of the current page, each
// copied into a block of its own (a 32-byte header, then the image's bytes;
// at most 32200 bytes in all, at most 6 copies a page). An image that could
// not be copied keeps an entry without a block.
struct PicviewImage {  // an image as the browser hands it over
    const std::uint8_t* data;
    std::uint32_t length;
};
struct PicviewBlockHeader {  // the header of a copied image
    std::uint32_t kind;      // 8
    std::uint16_t two;       // 2
    std::uint16_t tag;       // 0x3019
    void* self;              // the block's own address
    std::uint32_t size;      // bytes after the header
    std::uint32_t reserved[3];
};
static_assert(sizeof(PicviewBlockHeader) == 32);
constexpr std::uint32_t PICVIEW_BLOCK_MAX = 32200;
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
};
// The table of the copied images a viewing works on: count slots, the first
// word of each a block.
struct PicviewSlot {
    PicviewBlockHeader* image;
    void* spare;
};
struct PicviewImageTable {
    std::uint16_t zero;
    std::uint16_t count;
    PicviewSlot slots[1];  // count of them
};
// Appends an entry for `source` and copies it; the number of entries (0
// when no entry could be added).
std::uint16_t picview_add_image(PicviewImageList* list, const PicviewImage* source);
// A new table of the copied images (phone memory, freed with
// os_block_dealloc), or null when there is none.
PicviewImageTable* picview_image_list_new(const PicviewImageList* list);
// Frees every copy and the entries; both counters 0.
void picview_images_free(PicviewImageList* list);

// The call following of the call, mail and phonebook link extensions.
// Messages of the call server (resource 0x01) to ImodeExtApp by their key:
// the call list answer 0x0121 in state 2 gives state 3 when a data call is
// up, else 10; the connection 0x0103 in state 4 gives state 5 and counts
// the call up; a release (0x0104, 0x0109, 0x0154) turns state 3 into 10 and
// state 4 into 0, cancels the open query in state 6, counts a call of the
// application down and updates its display. Changed states are run through
// the application's own events. Other keys change nothing. The payload
// stays the caller's.
struct ImodeExtApp;
void imode_call_message(ImodeExtApp* app, std::uint16_t key, const std::uint8_t* payload);
// Whether a call list answer holds an active data call (a record with byte
// 4 = 5 and byte 7 = 1); only the records inside the payload count.
bool imode_voice_call_active(const std::uint8_t* payload);
// The call list request 0x20 {0, 0x20} and the data call release 0x08 {0,
// 0x08, 0x7C, 0x85} to resource 0x01 from the application; false when it
// could not be sent.
bool imode_call_status_req(ImodeExtApp* app);
bool imode_call_release_req(ImodeExtApp* app);
