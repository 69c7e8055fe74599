#include "wap_companions.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "engine_app.h"
#include "gifconv.h"
#include "imode_extns.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "rz_optionslist.h"
#include "server_messages.h"
#include "text.h"
#include "ucs2.h"
#include "ui_types.h"
#include "uwnappl_app.h"
#include "wapsett_records.h"
#include "wutappl_app.h"
#include "zn.h"

// ---- The two-choice setting application ----

namespace {

constexpr std::uint8_t kWutDefault[1] = {1};
constexpr pmm_defrec_default kWutDefaults[1] = {{kWutDefault, sizeof kWutDefault}};
const pmm_defrec_set kWutSetting = {0, nullptr, kWutDefaults, 1, PMM_DEFREC_NO_MARKER, WUTAPPL_SETTING_GROUP,
                                    0, 0, 0, 0, {0, 0}};

bool SendMenu(void* from, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return false;
    std::memcpy(m, bytes.begin(), bytes.size());
    return CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, from, m) == 0;
}

}  // namespace

std::uint8_t wutappl_setting_read() {
    std::uint8_t value = 1;
    if (pmm_defrec_read(&kWutSetting, 0, -1, 1, &value) != PMM_OK) value = 1;
    return value;
}

void wutappl_item_show(wutapplApplication* app) {
    const bool on = wutappl_setting_read() == 1;
    const std::uint16_t item = on ? WUTAPPL_ITEM_FIRST : WUTAPPL_ITEM_SECOND;
    SendMenu(app, {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                   WUTAPPL_ITEM_LIST >> 8, WUTAPPL_ITEM_LIST & 0xFF});
    app->text = TEXT_ID(on ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
}

void wutappl_item_toggle(wutapplApplication* app) {
    const bool first = app->choice == WUTAPPL_CHOICE_FIRST;
    app->text = TEXT_ID(first ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
    std::uint8_t value = first ? 1 : 0;
    pmm_defrec_write(&kWutSetting, 0, -1, 1, &value);
}

// ---- The engine settings application ----

namespace {

static_assert(sizeof(EngineSettRecord) == ENGINE_SETT_RECORD_SIZE);
static_assert(offsetof(EngineSettRecord, code) == offsetof(EngineOptionRecord, text));

std::uint8_t g_engineCache[ENGINE_OPTION_CACHED] = {};
bool g_engineRegistered = false;
engine_app_ujxApplication* g_engineApp = nullptr;  // the application last given

constexpr std::uint16_t kEngineAttrText = 0x3004;
const PANEL_DEFINITION kEngineNote = {nullptr, nullptr, 0x180};
AttrWord g_engineNote[4];
std::uint16_t g_engineNoteText[40];
std::uint16_t g_engineCodeText[ENGINE_CODE_MAX + 1];

bool RecordRead(EngineSettRecord* r) {
    return pmm_record_read(ENGINE_SETT_GROUP, 0, 0, sizeof *r, r) == PMM_OK;
}

bool RecordWrite(const EngineSettRecord* r) {
    auto* copy = static_cast<EngineSettRecord*>(os_block_alloc(sizeof *r));
    if (!copy) return false;
    *copy = *r;
    copy->code[ENGINE_CODE_MAX] = 0;
    return pmm_record_write(ENGINE_SETT_GROUP, 0, copy, sizeof *copy) == PMM_OK;
}

bool RecordEmpty() {
    std::uint32_t size = 0;
    return pmm_record_size_get(ENGINE_SETT_GROUP, 0, &size) != PMM_OK || size == 0;
}

bool WriteOptionDefaults() {
    EngineSettRecord r{};
    r.options[0] = 1;
    r.options[1] = 1;
    return RecordWrite(&r);
}

void MenuText(engine_app_ujxApplication* app, std::uint16_t item, const std::uint16_t* text) {
    if (std::uint8_t* m = MenuServer_item_value_request(item, 9, text))
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
}

}  // namespace

int engine_sett_read(EngineSettRecord* record) {
    if (!record) return -1;
    return RecordRead(record) ? 0 : -1;
}

int engine_sett_write(const EngineSettRecord* record) {
    if (!record) return -1;
    if (!RecordWrite(record)) return -1;
    engine_options_load();
    return 0;
}

int engine_option_write(std::uint8_t option, std::uint8_t value) {
    if (option >= ENGINE_OPTION_CACHED) return -1;
    EngineSettRecord r;
    if (!RecordRead(&r)) return -1;
    if (option < ENGINE_OPTION_COUNT) r.options[option] = value;
    else r.reserved = value;
    if (!RecordWrite(&r)) return -1;
    engine_option_set(option, value);
    return 0;
}

std::uint16_t engine_option_text(std::uint8_t option, std::uint8_t value) {
    if (option >= ENGINE_OPTION_COUNT) return 0;
    return ENGINE_TEXT_OPTION[option][value ? 1 : 0];
}

bool engine_menu_registered() { return g_engineRegistered; }
void engine_menu_set_registered(bool registered) { g_engineRegistered = registered; }

void engine_menu_build(engine_app_ujxApplication* app) {
    if (app) g_engineApp = app;
    engine_menu_build();
}

void engine_menu_build() {
    engine_app_ujxApplication* app = g_engineApp;
    if (!app) return;
    void* menu = CM_ComMgr_FindServer(MENU_SERVER_RESOURCE);
    if (!menu) return;
    for (std::uint8_t option = 0; option < ENGINE_OPTION_COUNT; ++option)
        MenuText(app, static_cast<std::uint16_t>(ENGINE_ITEM_OPTION_TEXT + option),
                 TEXT_ID(engine_option_text(option, engine_option_get(option))));
    EngineSettRecord r;
    if (RecordRead(&r)) {
        std::memcpy(g_engineCodeText, r.code, sizeof g_engineCodeText);
        g_engineCodeText[ENGINE_CODE_MAX] = 0;
        MenuText(app, ENGINE_ITEM_CODE, g_engineCodeText[0] ? g_engineCodeText : TEXT_ID(ENGINE_TEXT_CODE_ITEM));
    }
    ooc_send0(menu, CL_RELEASE);
}

void engine_menu_item_mark(engine_app_ujxApplication* app, std::uint8_t option) {
    if (option >= ENGINE_OPTION_CACHED) return;
    if (app) g_engineApp = app;
    const bool on = engine_option_get(option) == 1;
    const std::uint16_t code =
        option < ENGINE_OPTION_COUNT
            ? static_cast<std::uint16_t>(ENGINE_ITEM_OPTION_ON + 2 * option + (on ? 0 : 1))
            : (on ? ENGINE_ITEM_OPTION3_ON : ENGINE_ITEM_OPTION3_OFF);
    SendMenu(app, {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), 0, 0});
}

int engine_note_text(engine_app_ujxApplication* app, const std::uint16_t* text) {
    if (!app || !text) return 0;
    const std::uint16_t* shown = text;
    if (!text_is_id(text)) {
        const std::uint32_t n = ucs2_strlen(text);
        if (n >= 40) return 0;
        std::memcpy(g_engineNoteText, text, (n + 1) * sizeof(std::uint16_t));
        shown = g_engineNoteText;
    }
    g_engineNote[0] = 3;
    g_engineNote[1] = attr_long(kEngineAttrText);
    g_engineNote[2] = ooc_ptr(shown);
    g_engineNote[3] = 0;
    ooc_send(app, PANELAPP_NOTE_1, ooc_ptr(&kEngineNote), ooc_ptr(g_engineNote), 0);
    return 1;
}

std::uint16_t* engine_address_text_read() {
    std::uint16_t text[ENGINE_STRING_UNITS];
    if (!engine_stored_string_read(0, text) || text[0] == 0) return nullptr;
    const std::uint32_t bytes = ucs2_strsize(text);
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(bytes));
    if (out) std::memcpy(out, text, bytes);
    return out;
}

void engine_options_init() {
    if (RecordEmpty()) WriteOptionDefaults();
    engine_options_load();
}

void engine_options_load() {
    std::uint8_t bytes[ENGINE_OPTION_CACHED] = {};
    const bool read = pmm_record_read(ENGINE_SETT_GROUP, 0, 0, sizeof bytes, bytes) == PMM_OK;
    for (std::uint8_t i = 0; i < ENGINE_OPTION_CACHED; ++i) g_engineCache[i] = read ? bytes[i] : 0;
}

std::uint8_t engine_option_get(std::uint8_t option) {
    return option < ENGINE_OPTION_CACHED ? g_engineCache[option] : 0;
}

void engine_option_set(std::uint8_t option, std::uint8_t value) {
    if (option < ENGINE_OPTION_CACHED) g_engineCache[option] = value;
}

// ---- The engine's stored strings ----

namespace {

constexpr std::uint32_t kEngineStringBytes = ENGINE_STRING_UNITS * 2;
constexpr char16_t kEngineStartAddress[] = u"http://engine.velto.example/home";
constexpr char16_t kEngineDomain[] = u">velto.test";
static_assert(sizeof kEngineStartAddress / 2 - 1 == 32 && sizeof kEngineDomain / 2 - 1 == 11);
constexpr pmm_defrec_default kEngineStrings[2] = {{kEngineStartAddress, sizeof kEngineStartAddress},
                                                  {kEngineDomain, sizeof kEngineDomain}};

// The bytes of the record as stored, or of its default while it is missing.
std::uint32_t StoredSize(std::uint8_t record) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(ENGINE_STRINGS_GROUP, record, &size) != PMM_OK) size = kEngineStrings[record].size;
    return size > kEngineStringBytes ? kEngineStringBytes : size;
}

}  // namespace

const pmm_defrec_set engine_strings_set = {0, wta_group195_record_access, kEngineStrings, 2, PMM_DEFREC_NO_MARKER,
                                           ENGINE_STRINGS_GROUP, 0, 0, 0, 0, {0, 0}};

bool engine_stored_string_read(std::uint8_t record, std::uint16_t* out) {
    if (record > 1 || !out) return false;
    std::uint8_t bytes[kEngineStringBytes] = {};
    const std::uint32_t size = StoredSize(record);
    if (size && pmm_defrec_read(&engine_strings_set, record, 0, static_cast<std::int32_t>(size), bytes) != PMM_OK)
        return false;
    std::memcpy(out, bytes, kEngineStringBytes);
    out[ENGINE_STRING_UNITS - 1] = 0;
    return true;
}

std::uint32_t engine_stored_string_length(std::uint8_t record) {
    std::uint16_t text[ENGINE_STRING_UNITS];
    return engine_stored_string_read(record, text) ? ucs2_strlen(text) : 0;
}

std::uint8_t wta_group195_record_access(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
        case PMM_DEFREC_KIND_RESET:
            return pmm_defrec_reset(&engine_strings_set) == PMM_OK && WriteOptionDefaults() ? 0 : 1;
        case PMM_DEFREC_KIND_WRITE: {
            if (!request || (!request->data && request->length)) return 1;
            const std::int32_t offset = request->offset < 0 ? 0 : request->offset;
            if (static_cast<std::uint32_t>(offset) + request->length > kEngineStringBytes) return 1;
            // The record as it is (or its default), the bytes put in.
            std::uint8_t bytes[kEngineStringBytes] = {};
            const std::uint8_t record = static_cast<std::uint8_t>(request->key);
            if (record > 1) return 1;
            std::uint32_t size = StoredSize(record);
            if (size && pmm_defrec_read(&engine_strings_set, record, 0, static_cast<std::int32_t>(size), bytes) !=
                            PMM_OK)
                size = 0;
            std::memcpy(bytes + offset, request->data, request->length);
            const std::uint32_t end = static_cast<std::uint32_t>(offset) + request->length;
            if (end > size) size = end;
            auto* copy = static_cast<std::uint8_t*>(os_block_alloc(size ? size : 1));
            if (!copy) return 1;
            std::memcpy(copy, bytes, size);
            return pmm_record_write(ENGINE_STRINGS_GROUP, record, copy, static_cast<std::int32_t>(size));
        }
        case PMM_DEFREC_KIND_READ: {
            if (!request || (!request->data && request->length)) return 1;
            const std::int32_t offset = request->offset < 0 ? 0 : request->offset;
            return pmm_record_read(ENGINE_STRINGS_GROUP, static_cast<std::uint16_t>(request->key),
                                   static_cast<std::uint32_t>(offset), request->length, request->data) == PMM_OK
                       ? 0
                       : 1;
        }
        default: return 1;
    }
}

// ---- The text setting application ----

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
    m[1] = SETTINGS_MSG_READ_REQ;
    m[2] = UWNAPPL_ITEM;
    return m;
}

std::uint8_t* uwnappl_write_req(const uwnapplApplication* app) {
    const std::uint32_t n = app->text ? ucs2_strlen(app->text) : 0;
    std::uint8_t* m = CM_KMFMes_Alloc(2 * n + 5);
    if (!m) return nullptr;
    m[0] = 0;
    m[1] = SETTINGS_MSG_WRITE_REQ;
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

void uwnappl_copy_read_text(uwnapplApplication* app, const std::uint8_t* payload, std::uint32_t length) {
    if (!app->text) return;
    std::uint32_t at = 0;
    for (std::uint32_t i = 4; payload && i + 1 < length && at < app->editLimit; i += 2) {
        const std::uint16_t c = static_cast<std::uint16_t>(payload[i] << 8 | payload[i + 1]);
        if (c == 0) break;
        app->text[at++] = c;
    }
    app->text[at] = 0;
}

// ---- The picture viewer ----

namespace {

constexpr std::uint16_t kOptionItem = 1;
constexpr std::uint16_t kOptionFieldFlag = 1, kOptionFieldText = 2;
constexpr std::uint16_t kOptionText = 1314;

// The browser's options list of this task, or null.
void* OptionsList() {
    void* list = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, OPTIONSLIST_OBJECT));
    if (list && CL_IsProxy(list)) {
        ooc_send0(list, CL_RELEASE);
        return nullptr;
    }
    return list;
}

void Announce(PicviewImageList* list) {
    if (list->converted > 1) return;
    void* options = OptionsList();
    if (!options) return;
    if (list->converted == 0) ooc_send(options, OPTIONSLIST_CHANGE, kOptionItem, kOptionFieldFlag, 1);
    else ooc_send(options, OPTIONSLIST_CHANGE, kOptionItem, kOptionFieldText, ooc_ptr(TEXT_ID(kOptionText)));
    ++list->announced;
}

bool Fits(std::uint32_t size) { return size != 0 && PICVIEW_HEADER_BUDGET + size <= PICVIEW_BLOCK_MAX; }

}  // namespace

PicviewBlockHeader* picview_convert(PicviewImageList* list, const PicviewImage* source) {
    if (!list || !source || !source->data || source->length == 0) return nullptr;
    std::uint32_t size = gif_frame_size(source->data, source->length);
    const bool gif = Fits(size);
    if (!gif) {
        size = wbmp_size(source->data, source->length);
        if (!Fits(size)) return nullptr;
    }
    if (list->converted >= PICVIEW_COPIES_MAX) return nullptr;
    const std::uint32_t total = static_cast<std::uint32_t>(sizeof(PicviewBlockHeader)) + size;
    auto* block = static_cast<PicviewBlockHeader*>(os_block_alloc(total));
    if (!block) return nullptr;
    std::memset(block, 0, total);
    block->kind = 8;
    block->two = 2;
    block->tag = 0x3019;
    block->self = block;
    GIF_PUBLIC out{};
    out.pBitmap = block->pixels();
    // The first frame of a GIF (frames count from 0).
    const int done = gif ? gif_decode(source->data, source->length, &out, 0)
                         : wbmp_decode(source->data, source->length, &out);
    if (!done) {
        os_block_dealloc(block);
        return nullptr;
    }
    // The size as the converter gave it (the WBMP decoder does not repeat it).
    const std::uint16_t values[5] = {out.nWidth, out.nHeight, out.loop_count, out.frames_decoded,
                                     static_cast<std::uint16_t>(size)};
    const std::uint16_t attributes[5] = {0xC003, 0xC002, 0xC042, 0xC043, 0xC044};
    for (int i = 0; i < 5; ++i) block->values[i] = {values[i], attributes[i]};
    Announce(list);
    ++list->converted;
    return block;
}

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
    e.block = picview_convert(list, source);
    e.converted = e.block ? 1 : 0;
    e.number = static_cast<std::uint8_t>(list->count + 1);
    return ++list->count;
}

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

void picview_images_free(PicviewImageList* list) {
    if (!list) return;
    for (std::uint16_t i = 0; i < list->count; ++i)
        if (list->entries[i].block) os_block_dealloc(list->entries[i].block);
    if (list->entries) os_block_dealloc(list->entries);
    *list = PicviewImageList{nullptr, 0, 0, 0, 0};
}

// ---- The call, mail and phonebook link extensions ----

namespace {

constexpr std::uint8_t kImodeCallResource = 0x01;
constexpr std::uint32_t kImodeListHeader = 4, kImodeRecordBytes = 212;

bool ImodeRequest(ImodeExtApp* app, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return false;
    std::memcpy(m, bytes.begin(), bytes.size());
    return CM_ComMgr_SendToResource(kImodeCallResource, app, m) == 0;
}

}  // namespace

bool imode_voice_call_active(const std::uint8_t* payload) {
    if (!payload) return false;
    const std::uint32_t available = kmf_payload_available(payload);
    if (available < kImodeListHeader) return false;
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
            if (app->calls < 0xFF) ++app->calls;
            ooc_send0(app, IMODE_EXT_RUN);
            return;
        case 0x0104:
        case 0x0109:
        case 0x0154:
            if (app->state == IMODE_RELEASE_DATA || app->state == IMODE_DIAL) {
                app->state = app->state == IMODE_RELEASE_DATA ? IMODE_FIND_NAME : IMODE_IDLE;
                ooc_send0(app, IMODE_EXT_RUN);
            } else if (app->state == IMODE_NEXT_SEGMENT && app->query) {
                ooc_send1(app->query, PANELAPP_NOTIFIED, 244);
            }
            if (app->connected) {
                if (app->calls) --app->calls;
                if (app->calls == 0) app->connected = 0;
            }
            ooc_send0(app, IMODE_EXT_UPDATE);
            return;
        default: return;
    }
}
