/*
 * Serves the settings, menu, note, picture and call helpers of several applications from stored
 * records and memory, with call counts for tests in the wutappl and engine parts. The engine part
 * keeps its record, cache and counters under g_engineLock; that mutex is not recursive, so
 * functions copy what they need and let go of it before they call one another or send a message.
 * The picture and imode parts keep no state of their own and work on the structures passed in.
 * Requests to servers are byte messages from CM_KMFMes_Alloc, and a request whose allocation fails
 * is not sent.
 */
#include "WapCompanions.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "text.h"
#include "wutappl_app.h"

namespace {

constexpr std::uint8_t kDefault[1] = {1};
constexpr pmm_defrec_default kDefaults[1] = {{kDefault, sizeof kDefault}};
const pmm_defrec_set kSetting = {0, nullptr, kDefaults, 1, PMM_DEFREC_NO_MARKER, WUTAPPL_SETTING_GROUP, 0, 0, 0, 0,
                                 {0, 0}};
WutapplCompanionCalls g_calls = {};

}  // namespace

std::uint8_t wutappl_setting_read() {
    std::uint8_t value = 1;
    // A failed read counts as 1, the same value as the default record, so callers need no error
    // path.
    if (pmm_defrec_read(&kSetting, 0, -1, 1, &value) != PMM_OK) value = 1;
    return value;
}

void wutappl_item_show(wutapplApplication* app) {
    ++g_calls.shows;
    const bool on = wutappl_setting_read() == 1;
    // Only a stored value of exactly 1 picks the first item; any other value picks the second.
    const std::uint16_t item = on ? WUTAPPL_ITEM_FIRST : WUTAPPL_ITEM_SECOND;
    if (std::uint8_t* m = CM_KMFMes_Alloc(6)) {
        // Both 16-bit numbers go high byte first: an item 0x1234 would be sent as 0x12, 0x34.
        const std::uint8_t bytes[6] = {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8),
                                       static_cast<std::uint8_t>(item), WUTAPPL_ITEM_LIST >> 8,
                                       WUTAPPL_ITEM_LIST & 0xFF};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
    }
    app->text = TEXT_ID(on ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
}

// Stores the choice held in the application instead of inverting the stored value:
// WUTAPPL_CHOICE_FIRST writes 1 and any other choice 0, so a second call with the same choice
// leaves the setting as it is.
void wutappl_item_toggle(wutapplApplication* app) {
    ++g_calls.toggles;
    const bool first = app->choice == WUTAPPL_CHOICE_FIRST;
    app->text = TEXT_ID(first ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
    std::uint8_t value = first ? 1 : 0;
    pmm_defrec_write(&kSetting, 0, -1, 1, &value);
}

WutapplCompanionCalls wutappl_companion_calls() { return g_calls; }
void wutappl_companion_reset() {
    g_calls = {};
    pmm_defrec_delete(&kSetting, 0);
}

// The engine settings application's settings record, option menu and notes,
// and the text setting application's stored text helpers.
#include <mutex>
#include <string>

#include "engine_app.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "ui_types.h"
#include "ucs2.h"
#include "uwnappl_app.h"
#include "wapsett_records.h"

namespace {

std::mutex g_engineLock;
EngineSettRecord g_engine = {};
EngineCompanionCalls g_engineCalls = {};
bool g_engineRegistered = false;
bool g_engineFailWrites = false;
std::u16string g_engineAddress;
bool g_engineHasAddress = false;

constexpr std::uint16_t kEngineAttrText = 0x3004;
const PANEL_DEFINITION kEngineNote = {nullptr, nullptr, 0x180};
// The note's attribute list and text are static because they are handed on by pointer and must not
// vanish with the stack frame of engine_note_text. The next note overwrites both.
AttrWord g_engineNote[4];
std::uint16_t g_engineNoteText[40];
std::uint16_t g_engineCodeText[ENGINE_CODE_MAX + 1];

void EngineMenuText(engine_app_ujxApplication* app, std::uint16_t item, const std::uint16_t* text) {
    if (std::uint8_t* m = MenuServer_item_value_request(item, 9, text))
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
}

}  // namespace

int engine_sett_read(EngineSettRecord* record) {
    if (!record) return -1;
    std::lock_guard<std::mutex> lock(g_engineLock);
    *record = g_engine;
    return 0;
}

int engine_sett_write(const EngineSettRecord* record) {
    if (!record) return -1;
    std::lock_guard<std::mutex> lock(g_engineLock);
    // Counted before the failure switch is looked at, so a write that a test makes fail still
    // shows in the count while the record keeps its old contents.
    ++g_engineCalls.writes;
    if (g_engineFailWrites) return -1;
    g_engine = *record;
    // The last unit is forced to zero, so a code that fills the whole array is still terminated
    // when engine_menu_build copies and shows it.
    g_engine.code[ENGINE_CODE_MAX] = 0;
    return 0;
}

int engine_option_write(std::uint8_t option, std::uint8_t value) {
    if (option >= ENGINE_OPTION_COUNT) return -1;
    std::lock_guard<std::mutex> lock(g_engineLock);
    ++g_engineCalls.writes;
    if (g_engineFailWrites) return -1;
    g_engine.options[option] = value;
    return 0;
}

std::uint16_t engine_option_text(std::uint8_t option, std::uint8_t value) {
    if (option >= ENGINE_OPTION_COUNT) return 0;
    // Any non-zero value selects the second text of the pair.
    return ENGINE_TEXT_OPTION[option][value ? 1 : 0];
}

bool engine_menu_registered() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    return g_engineRegistered;
}

void engine_menu_build(engine_app_ujxApplication* app) {
    EngineSettRecord r;
    // Must stay outside the locked block below, since engine_sett_read takes the same mutex and
    // would block forever. The copy also gives the whole menu one consistent state.
    engine_sett_read(&r);
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        ++g_engineCalls.builds;
    }
    for (std::uint8_t option = 0; option < ENGINE_OPTION_COUNT; ++option)
        EngineMenuText(app, ENGINE_ITEM_OPTION_TEXT + option, TEXT_ID(engine_option_text(option, r.options[option])));
    std::memcpy(g_engineCodeText, r.code, sizeof g_engineCodeText);
    // An empty code would leave the item blank, so the fixed text takes its place.
    EngineMenuText(app, ENGINE_ITEM_CODE, g_engineCodeText[0] ? g_engineCodeText : TEXT_ID(ENGINE_TEXT_CODE_ITEM));
}

void engine_menu_item_mark(engine_app_ujxApplication* app, std::uint8_t option) {
    if (option >= ENGINE_OPTION_COUNT) return;
    EngineSettRecord r;
    engine_sett_read(&r);
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        ++g_engineCalls.marks;
        g_engineCalls.marked.push_back(option);
    }
    // Each option owns two neighbouring item codes, the first for a value of 1 and the second for
    // anything else: option 2 gives the base + 4 when it is 1 and the base + 5 otherwise.
    const std::uint16_t code = ENGINE_ITEM_OPTION_ON + 2 * option + (r.options[option] == 1 ? 0 : 1);
    if (std::uint8_t* m = CM_KMFMes_Alloc(6)) {
        const std::uint8_t bytes[6] = {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(code >> 8),
                                       static_cast<std::uint8_t>(code), 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
    }
}

int engine_note_text(engine_app_ujxApplication* app, const std::uint16_t* text) {
    if (!text) return 0;
    const std::uint16_t* shown = text;
    // A text id is not a pointer to characters, so it is passed on as it is; only real text is
    // measured and copied.
    if (!text_is_id(text)) {
        const std::uint32_t n = ucs2_strlen(text);
        // The buffer has 40 units, so 39 characters and the terminator just fit; longer text is
        // refused with 0 and not cut.
        if (n >= 40) return 0;
        std::memcpy(g_engineNoteText, text, (n + 1) * sizeof(std::uint16_t));
        shown = g_engineNoteText;
    }
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        ++g_engineCalls.notes;
    }
    g_engineNote[0] = 3;
    g_engineNote[1] = attr_long(kEngineAttrText);
    g_engineNote[2] = ooc_ptr(shown);
    g_engineNote[3] = 0;
    ooc_send(app, PANELAPP_NOTE_1, ooc_ptr(&kEngineNote), ooc_ptr(g_engineNote), 0);
    return 1;
}

// Gives the address as a new zero-terminated block that the caller has to release, or null when no
// address is set, it is empty or memory runs out. The string is copied under the lock and the
// block allocated after it. Three characters take (3 + 1) * 2 = 8 bytes.
std::uint16_t* engine_address_text_read() {
    std::u16string text;
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        if (!g_engineHasAddress || g_engineAddress.empty()) return nullptr;
        text = g_engineAddress;
    }
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>((text.size() + 1) * 2)));
    if (!out) return nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
    return out;
}

namespace {
// A working copy of four option bytes, separate from the options in g_engine: engine_option_set
// changes only this copy, and engine_options_load replaces it from the settings record.
std::uint8_t g_engineCache[4] = {};

constexpr std::uint32_t kEngineStringBytes = ENGINE_STRING_UNITS * 2;
constexpr char16_t kEngineStartAddress[] = u"http://engine.velto.example/home";
constexpr char16_t kEngineDomain[] = u">velto.test";
constexpr pmm_defrec_default kEngineStrings[2] = {{kEngineStartAddress, sizeof kEngineStartAddress},
                                                  {kEngineDomain, sizeof kEngineDomain}};
const pmm_defrec_set kEngineStringSet = {0, nullptr, kEngineStrings, 2, PMM_DEFREC_NO_MARKER, ENGINE_STRINGS_GROUP,
                                         0, 0, 0, 0, {0, 0}};
}  // namespace

void engine_options_load() {
    std::uint8_t bytes[4] = {};
    const bool read = engine_settings_record_read(0, bytes, sizeof bytes);
    std::lock_guard<std::mutex> lock(g_engineLock);
    // After a failed read all four options become 0, so no values from an earlier load survive.
    for (int i = 0; i < 4; ++i) g_engineCache[i] = read ? bytes[i] : 0;
}

std::uint8_t engine_option_get(std::uint8_t option) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    return option < 4 ? g_engineCache[option] : 0;
}

void engine_option_set(std::uint8_t option, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    if (option < 4) g_engineCache[option] = value;
}

// This overload without an application only counts the build; the one that takes an application
// also sends the items.
void engine_menu_build() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    ++g_engineCalls.builds;
}

// Reads string 0 (start address) or 1 (domain) into out, which must have room for
// ENGINE_STRING_UNITS units, because the full length is copied whatever the size of the string. On
// false, out is untouched.
bool engine_stored_string_read(std::uint8_t record, std::uint16_t* out) {
    if (record > 1 || !out) return false;
    std::uint32_t size = 0;
    const std::uint8_t st = pmm_record_size_get(ENGINE_STRINGS_GROUP, record, &size);
    // Without a stored record the size is that of the built-in default, terminator included, so
    // that the read below asks for exactly the default's bytes.
    if (st != PMM_OK) size = record == 0 ? sizeof kEngineStartAddress : sizeof kEngineDomain;
    if (size > kEngineStringBytes) size = kEngineStringBytes;
    // Zeroed first, so the units behind a short string are zero in out as well.
    std::uint8_t bytes[kEngineStringBytes] = {};
    if (pmm_defrec_read(&kEngineStringSet, record, 0, static_cast<std::int32_t>(size), bytes) != PMM_OK) return false;
    std::memcpy(out, bytes, kEngineStringBytes);
    out[ENGINE_STRING_UNITS - 1] = 0;
    return true;
}

EngineCompanionCalls engine_companion_calls() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    return g_engineCalls;
}

// Clears the state held in memory, the option cache included; strings stored under
// ENGINE_STRINGS_GROUP are not touched.
void engine_companion_reset() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    g_engine = {};
    g_engineCalls = {};
    g_engineRegistered = false;
    g_engineFailWrites = false;
    g_engineAddress.clear();
    g_engineHasAddress = false;
    for (auto& b : g_engineCache) b = 0;
}

void engine_companion_set_registered(bool registered) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    g_engineRegistered = registered;
}

void engine_companion_set_address(const char16_t* text) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    g_engineHasAddress = text != nullptr;
    g_engineAddress = text ? text : u"";
}

void engine_companion_fail_writes(bool fail) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    g_engineFailWrites = fail;
}

EngineSettRecord engine_sett_for_test() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    return g_engine;
}

// Has to run before uwnappl_copy_read_text, which stops at editLimit. The limit is one below
// maxLength, 12 of 13 or 44 of 45, and so leaves a unit for the terminator.
void uwnappl_set_limits(uwnapplApplication* app) {
    static const std::uint8_t kShort[] = {17, 18, 22, 23, 33, 34, 43, 44};
    bool isShort = false;
    for (std::uint8_t l : kShort) isShort = isShort || text_current_language == l;
    app->maxLength = isShort ? 13 : 45;
    app->editLimit = static_cast<std::uint8_t>(app->maxLength - 1);
}

std::uint8_t* uwnappl_read_req() {
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (!m) return nullptr;
    m[0] = 0;
    m[1] = 2;
    m[2] = UWNAPPL_ITEM;
    return m;
}

std::uint8_t* uwnappl_write_req(const uwnapplApplication* app) {
    // A missing text is sent as an empty one: n is 0 and the message holds the three head bytes
    // and the terminator, 5 bytes. Two characters make it 3 + 4 + 2 = 9.
    const std::uint32_t n = app->text ? ucs2_strlen(app->text) : 0;
    std::uint8_t* m = CM_KMFMes_Alloc(3 + 2 * n + 2);
    if (!m) return nullptr;
    m[0] = 0;
    m[1] = 4;
    m[2] = UWNAPPL_ITEM;
    // The text big-endian, as the server's messages carry it, with its
    // terminator.
    for (std::uint32_t i = 0; i < n; ++i) {
        m[3 + 2 * i] = static_cast<std::uint8_t>(app->text[i] >> 8);
        m[4 + 2 * i] = static_cast<std::uint8_t>(app->text[i]);
    }
    m[3 + 2 * n] = m[4 + 2 * n] = 0;
    return m;
}

// Takes the big-endian text from byte 4 of the payload up to a zero unit, the end of the payload
// or editLimit, whichever comes first. The buffer needs editLimit + 1 units, as the terminator is
// always written.
void uwnappl_copy_read_text(uwnapplApplication* app, const std::uint8_t* payload, std::uint32_t length) {
    if (!app->text) return;
    std::uint32_t at = 0;
    // Testing i + 1 keeps both bytes of a unit inside the payload: with length 9 the units at 4
    // and 6 are read and the single byte at 8 is left out.
    for (std::uint32_t i = 4; i + 1 < length && at < app->editLimit; i += 2) {
        const std::uint16_t c = static_cast<std::uint16_t>(payload[i] << 8 | payload[i + 1]);
        if (c == 0) break;
        app->text[at++] = c;
    }
    app->text[at] = 0;
}

// The picture viewer's image list.

#include <cstddef>

#include "os_mem.h"

namespace {

// Copies a picture into one block, header first and data right behind it, and counts it in
// converted. Null means nothing was counted: no data, the limit of copies reached, too large, or
// no memory.
PicviewBlockHeader* PicviewCopy(PicviewImageList* list, const PicviewImage* source) {
    if (!source || !source->data || source->length == 0) return nullptr;
    if (list->converted >= PICVIEW_COPIES_MAX) return nullptr;
    // The header is subtracted from the maximum instead of added to the length, as a huge length
    // could wrap round in the sum and pass.
    if (source->length > PICVIEW_BLOCK_MAX - sizeof(PicviewBlockHeader)) return nullptr;
    auto* block = static_cast<PicviewBlockHeader*>(
        os_block_alloc(static_cast<std::uint32_t>(sizeof(PicviewBlockHeader) + source->length)));
    if (!block) return nullptr;
    *block = PicviewBlockHeader{8, 2, 0x3019, block, source->length, {0, 0, 0}};
    std::memcpy(block + 1, source->data, source->length);
    ++list->converted;
    return block;
}

}  // namespace

// Adds an entry for the picture and gives the new count; when the entry array cannot be enlarged,
// the count comes back unchanged.
std::uint16_t picview_add_image(PicviewImageList* list, const PicviewImage* source) {
    if (!list) return 0;
    if (list->count == list->capacity) {
        if (list->capacity >= 0xFFF0) return list->count;
        const std::uint16_t capacity = static_cast<std::uint16_t>(list->capacity ? list->capacity * 2 : 8);
        auto* grown = static_cast<PicviewEntry*>(os_block_alloc(capacity * sizeof(PicviewEntry)));
        if (!grown) return list->count;
        if (list->entries) {
            std::memcpy(grown, list->entries, list->count * sizeof(PicviewEntry));
            os_block_dealloc(list->entries);
        }
        list->entries = grown;
        list->capacity = capacity;
    }
    PicviewEntry& e = list->entries[list->count];
    e.zero = 0;
    // A picture that cannot be copied still gets its entry, with a null block and converted 0, so
    // the later pictures keep their position and number.
    e.block = PicviewCopy(list, source);
    e.converted = e.block ? 1 : 0;
    e.number = static_cast<std::uint8_t>(list->count + 1);
    return ++list->count;
}

// Builds a table of the converted pictures alone, or null when there are none. Entries marked 1,
// 0, 1 give count 2, with the third picture in slot 1. The table is a block of its own, but its
// slots point to the list's picture blocks, so it must not be used after picview_images_free.
PicviewImageTable* picview_image_list_new(const PicviewImageList* list) {
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; list && i < list->count; ++i)
        if (list->entries[i].converted) ++n;
    if (n == 0) return nullptr;
    const std::uint32_t size = static_cast<std::uint32_t>(offsetof(PicviewImageTable, slots) + n * sizeof(PicviewSlot));
    auto* table = static_cast<PicviewImageTable*>(os_block_alloc(size));
    if (!table) return nullptr;
    std::memset(table, 0, size);
    table->count = n;
    std::uint16_t at = 0;
    for (std::uint16_t i = 0; i < list->count; ++i)
        if (list->entries[i].converted) table->slots[at++].image = list->entries[i].block;
    return table;
}

// The picture blocks go first, because their addresses are held only in the entry array of the
// list. The list is then emptied, so a second call finds nothing to free and pictures can be added
// anew.
void picview_images_free(PicviewImageList* list) {
    if (!list) return;
    for (std::uint16_t i = 0; i < list->count; ++i)
        if (list->entries[i].block) os_block_dealloc(list->entries[i].block);
    if (list->entries) os_block_dealloc(list->entries);
    *list = PicviewImageList{nullptr, 0, 0, 0};
}

// The call following of the call, mail and phonebook link extensions.

#include <initializer_list>

#include "imode_extns.h"

namespace {

constexpr std::uint8_t kImodeCallResource = 0x01;
constexpr std::uint32_t kImodeListHeader = 4, kImodeRecordBytes = 212;

// True only when the message was allocated and the send returned 0.
bool ImodeRequest(ImodeExtApp* app, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return false;
    std::memcpy(m, bytes.begin(), bytes.size());
    return CM_ComMgr_SendToResource(kImodeCallResource, app, m) == 0;
}

}  // namespace

// Looks for a record with 5 in byte 4 and 1 in byte 7. A null payload or one shorter than the list
// header gives false.
bool imode_voice_call_active(const std::uint8_t* payload) {
    if (!payload) return false;
    const std::uint32_t available = kmf_payload_available(payload);
    if (available < kImodeListHeader) return false;
    // The count in the payload is limited to the records that really fit: with 430 bytes
    // available, (430 - 4) / 212 = 2, so a count of 5 reads two records.
    const std::uint32_t inside = (available - kImodeListHeader) / kImodeRecordBytes;
    const std::uint32_t count = payload[2] < inside ? payload[2] : inside;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = payload + kImodeListHeader + i * kImodeRecordBytes;
        if (r[4] == 5 && r[7] == 1) return true;
    }
    return false;
}

bool imode_call_status_req(ImodeExtApp* app) { return ImodeRequest(app, {0, 0x20}); }
bool imode_call_release_req(ImodeExtApp* app) { return ImodeRequest(app, {0, 0x08, 0x7C, 0x85}); }

// Moves the application on when a call message arrives. A list or connect message counts only in
// the state that waits for it, and the new state is stored before IMODE_EXT_RUN is sent, so that
// the handler finds it.
void imode_call_message(ImodeExtApp* app, std::uint16_t key, const std::uint8_t* payload) {
    switch (key) {
        case 0x0121:
            if (app->state != IMODE_CALL_LIST) return;
            app->state = imode_voice_call_active(payload) ? IMODE_RELEASE_DATA : IMODE_FIND_NAME;
            ooc_send0(app, IMODE_EXT_RUN);
            return;
        case 0x0103:
            if (app->state != IMODE_DIAL) return;
            app->state = IMODE_CONNECTED;
            app->connected = 1;
            // Stops at 255, since a wrap to 0 would make the count claim that no call is left.
            if (app->calls < 0xFF) ++app->calls;
            ooc_send0(app, IMODE_EXT_RUN);
            return;
        case 0x0104:
        case 0x0109:
        case 0x0154:
            // The message that a waiting step needed: after IMODE_RELEASE_DATA the work goes on
            // with IMODE_FIND_NAME, while a dial that ends here returns to IMODE_IDLE.
            if (app->state == IMODE_RELEASE_DATA || app->state == IMODE_DIAL) {
                app->state = app->state == IMODE_RELEASE_DATA ? IMODE_FIND_NAME : IMODE_IDLE;
                ooc_send0(app, IMODE_EXT_RUN);
            } else if (app->state == IMODE_NEXT_SEGMENT && app->query) {
                ooc_send1(app->query, PANELAPP_NOTIFIED, 244);
            }
            if (app->connected) {
                // The connected flag falls only with the last call: from 2 the count goes to 1 and
                // the flag stays, from 1 it goes to 0 and the flag is cleared.
                if (app->calls) --app->calls;
                if (app->calls == 0) app->connected = 0;
            }
            // Sent in every state, and after the count is adjusted, so that the update sees the
            // new values.
            ooc_send0(app, IMODE_EXT_UPDATE);
            return;
        default: return;
    }
}
