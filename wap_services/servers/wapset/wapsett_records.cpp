/*
 * Moves settings between callers and four groups of permanent-memory records, each by its own
 * route. The engine record is read whole, changed on the stack and written back whole; the date
 * and time and environment records go through default-backed sets. Application settings are a tree
 * of separately allocated texts: AppSett_Build flattens it into tagged elements, AppSett_Parse
 * rebuilds it, and AppSett_Write and AppSett_Read add the storage access. Blocks passed to the
 * pmm_ writes are not freed here afterwards, while the one passed to wim_pemba_pmm_record_write is
 * cleared and freed by AppSett_Write.
 */
#include "wapsett_records.h"

#include <array>
#include <cstring>

#include "os_mem.h"
#include "pmm.h"
#include "ucs2.h"
#include "wap_companions.h"
#include "wim_pemba.h"

// ---- Engine option record ----

bool engine_settings_record_read(std::uint16_t record, void* buffer, std::uint32_t length) {
    if (!buffer) return false;
    return pmm_record_read(ENGINE_SETT_GROUP, record, 0, static_cast<std::int32_t>(length), buffer) == PMM_OK;
}

bool engine_settings_record_write(std::uint16_t record, const void* data, std::uint32_t length) {
    if (record >= ENGINE_SETT_RECORDS || !data || length > PMM_RECORD_MAX_LENGTH) return false;
    // A zero length still asks for one byte, so the null test below does not depend on how the
    // allocator answers an empty request.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
    if (!copy) return false;
    std::memcpy(copy, data, length);
    return pmm_record_write(ENGINE_SETT_GROUP, record, copy, static_cast<std::int32_t>(length)) == PMM_OK;
}

bool engine_settings_record_is_empty() {
    std::uint32_t size = 0;
    // A failed size query counts as empty too, so engine_settings_init then writes the defaults.
    return pmm_record_size_get(ENGINE_SETT_GROUP, 0, &size) != PMM_OK || size == 0;
}

void engine_settings_init() {
    if (engine_settings_record_is_empty()) {
        // The braces zero the whole record, so options 2 and 3 and all 11 text units are 0 before
        // the first two options are switched on.
        EngineOptionRecord r{};
        r.options[0] = 1;
        r.options[1] = 1;
        engine_settings_record_write(0, &r, sizeof r);
    }
    // Runs after the defaults are stored, so on a first start the cache is loaded from a record
    // that already exists.
    engine_options_load();
}

bool engine_settings_get_byte(std::uint32_t position, std::uint8_t* out) {
    if (position >= ENGINE_SETT_OPTIONS || !out) return false;
    EngineOptionRecord r;
    if (!engine_settings_record_read(0, &r, sizeof r)) return false;
    *out = r.options[position];
    return true;
}

bool engine_settings_set_byte(std::uint32_t position, std::uint8_t value) {
    if (position >= ENGINE_SETT_OPTIONS) return false;
    EngineOptionRecord r;
    // The whole record is fetched to change one byte because the write below replaces all 26
    // bytes; without it the text and the other three options would be lost.
    if (!engine_settings_record_read(0, &r, sizeof r)) return false;
    r.options[position] = value;
    const bool written = engine_settings_record_write(0, &r, sizeof r);
    // The cached option changes only after a successful write, so a failed write does not leave
    // the cache ahead of the stored record.
    if (written) engine_option_set(static_cast<std::uint8_t>(position), value);
    engine_menu_build();
    return written;
}

bool engine_settings_get_text(std::uint16_t** text) {
    if (!text) return false;
    EngineOptionRecord r;
    if (!engine_settings_record_read(0, &r, sizeof r)) return false;
    r.text[ENGINE_SETT_TEXT_MAX] = 0;  // a damaged record still gives a terminated text
    // The block has room for all 11 units (22 bytes) whatever the text's length, so the copy needs
    // no length count.
    auto* copy = static_cast<std::uint16_t*>(os_block_alloc(sizeof r.text));
    if (!copy) return false;
    std::memcpy(copy, r.text, sizeof r.text);
    *text = copy;
    return true;
}

bool engine_settings_set_text(const std::uint16_t* text) {
    EngineOptionRecord r;
    // The old record is read first to keep the four option bytes, which share it with the text.
    if (!engine_settings_record_read(0, &r, sizeof r)) return false;
    std::uint32_t n = 0;
    if (text)
        for (; n < ENGINE_SETT_TEXT_MAX && text[n]; ++n) r.text[n] = text[n];
    // Clears from the end of the new text to the last unit, so nothing of a longer old text stays
    // behind. A 3-unit text zeroes units 3 to 10; a text of 10 or more units leaves n at 10 and
    // zeroes just the terminator. A null text leaves n at 0 and stores an empty text.
    for (std::uint32_t i = n; i <= ENGINE_SETT_TEXT_MAX; ++i) r.text[i] = 0;
    return engine_settings_record_write(0, &r, sizeof r);
}

bool engine_url_in_domain(const std::uint16_t* url) {
    if (!url) return false;
    std::uint16_t domain[ENGINE_STRING_UNITS + 1] = {};
    if (!engine_stored_string_read(1, domain)) return false;
    // The extra unit of the buffer is forced to 0, so ucs2_strlen below stops inside the array
    // even when the stored string fills it.
    domain[ENGINE_STRING_UNITS] = 0;
    if (domain[0] != u'>') return false;
    const std::uint16_t* suffix = domain + 1;
    const std::uint32_t suffixLength = ucs2_strlen(suffix);

    static const char16_t kHttp[] = u"http://";
    const std::uint16_t* host = url;
    std::uint32_t i = 0;
    while (kHttp[i] && url[i] == kHttp[i]) ++i;
    // The prefix is skipped only when the loop reached its terminating 0, that is when all seven
    // units matched; after a partial match the host still starts at the URL's first unit.
    if (!kHttp[i]) host = url + i;
    const std::uint16_t* slash = ucs2_strchr(host, u'/');
    if (!slash) return false;
    const auto hostLength = static_cast<std::uint32_t>(slash - host);
    // Keeps the pointer subtraction below from reaching back before the host. A host as long as
    // the suffix is still accepted and must then equal it.
    if (hostLength < suffixLength) return false;
    // Compares the units just before the slash, case included. With the domain text ">.ab" the
    // suffix has 3 units; the host "x.ab" has 4, so the comparison starts at its second unit and
    // matches.
    return std::memcmp(slash - suffixLength, suffix, suffixLength * sizeof(std::uint16_t)) == 0;
}

// ---- Date and time settings record ----

const std::uint8_t DATETIME_SETT_DEFAULT[DATETIME_SETT_RECORD_SIZE] = {
    0x01, 0x03, 0x03, 0x00, 0x00, 0x00, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

namespace {
const pmm_defrec_default kDateTimeDefaults[1] = {{DATETIME_SETT_DEFAULT, DATETIME_SETT_RECORD_SIZE}};
}  // namespace

const pmm_defrec_set datetime_settings_record_set = {
    0, nullptr, kDateTimeDefaults, 1, PMM_DEFREC_NO_MARKER, DATETIME_SETT_GROUP, 0, 0, 0, 0, {0, 0}};

// Turns the storage status into this interface's own codes. The request is looked at only for
// write and read, so a reset may come with a null request.
std::uint8_t DateTimeSett_Access(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
        case DATETIME_SETT_RESET:
            return pmm_defrec_reset(&datetime_settings_record_set) == PMM_OK ? 0 : 1;
        case DATETIME_SETT_WRITE: {
            if (!request || !request->data || request->length == 0) return 1;
            // The write gets a private copy, so the caller's buffer is neither kept nor changed.
            auto* copy = static_cast<std::uint8_t*>(os_block_alloc(request->length));
            if (!copy) return 1;
            std::memcpy(copy, request->data, request->length);
            // The -1 stands where the environment functions pass a byte offset; here the data is
            // not aimed at a single byte.
            return pmm_defrec_write(&datetime_settings_record_set, request->key, -1, request->length, copy) == PMM_OK
                       ? 0
                       : 1;
        }
        case DATETIME_SETT_READ:
            if (!request || !request->data) return 1;
            return pmm_defrec_read(&datetime_settings_record_set, request->key, -1, request->length, request->data) ==
                           PMM_OK
                       ? 0
                       : 1;
        case 3: return 6;
        case 4: return 7;
        default: return 1;
    }
}

// ---- Environment-settings record ----

namespace {

constexpr char kProfileUrl[] = "http://wap.velto.example/uaprof/R740.xml";

// Builds the default at compile time. The loop switches on bytes 3 to 8 and byte 6 is then cleared
// again, so the order of the two steps matters. The URL's terminating 0 is not copied; it comes
// from the zeroed array.
constexpr std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> MakeEnvDefault() {
    std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> a{};
    for (std::size_t i = 3; i <= 8; ++i) a[i] = 1;
    a[ENV_SETT_AUTO_SL] = 0;
    for (std::size_t i = 0; kProfileUrl[i]; ++i)
        a[ENV_SETT_PROFILE_URL + i] = static_cast<std::uint8_t>(kProfileUrl[i]);
    return a;
}
constexpr std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> kEnvDefault = MakeEnvDefault();
// The URL with its terminating 0 must fit in the 513 bytes from offset 9 to the end of the record;
// a longer one stops the build.
static_assert(sizeof kProfileUrl <= ENV_SETT_RECORD_SIZE - ENV_SETT_PROFILE_URL);

const pmm_defrec_default kEnvDefaults[1] = {{kEnvDefault.data(), ENV_SETT_RECORD_SIZE}};

// The byte of a read id (odd) or of a write id (even); -1 for another id.
int EnvByte(std::uint16_t id, bool write) {
    // Rejects an id of the wrong parity: a read needs an odd id, a write an even one. A read id
    // passed to EnvSett_SetValue therefore changes nothing.
    if ((id & 1) == (write ? 1 : 0)) return -1;
    // Setting the lowest bit folds a write id onto its read id, so one table serves both
    // directions: write id 6 becomes 7 and gives byte 4, just as read id 7 does.
    switch (id | 1) {
        case ENV_SETT_APPEARANCE_1: return 2;
        case ENV_SETT_APPEARANCE_2: return 3;
        case ENV_SETT_COOKIES: return 4;
        case ENV_SETT_OPTION: return 7;
        default: return -1;
    }
}

}  // namespace

const std::uint8_t* const ENV_SETT_DEFAULT = kEnvDefault.data();

const pmm_defrec_set env_settings_record_set = {
    0, nullptr, kEnvDefaults, 1, PMM_DEFREC_NO_MARKER, ENV_SETT_GROUP, 0, 0, 0, 0, {0, 0}};

// Both go through the default-backed set: a record never written reads (and
// is changed from) its default, as every other reader of the record sees it.
std::uint16_t EnvSett_GetValue(std::uint16_t id) {
    const int at = EnvByte(id, false);
    // A stored byte is at most 255, so 0xFFFF cannot be mistaken for a value.
    if (at < 0) return ENV_SETT_UNKNOWN;
    std::uint8_t value = 0;
    if (pmm_defrec_read(&env_settings_record_set, 0, at, 1, &value) != PMM_OK) return ENV_SETT_UNKNOWN;
    return value;
}

bool EnvSett_SetValue(std::uint16_t id, std::uint8_t value) {
    const int at = EnvByte(id, true);
    if (at < 0) return false;
    // The single byte goes into an allocated block, as for the other pmm writes, and not into a
    // local variable.
    auto* byte = static_cast<std::uint8_t*>(os_block_alloc(1));
    if (!byte) return false;
    *byte = value;
    return pmm_defrec_write(&env_settings_record_set, 0, at, 1, byte) == PMM_OK;
}

bool EnvSett_WriteDefaults() {
    auto* record = static_cast<std::uint8_t*>(os_block_alloc(ENV_SETT_RECORD_SIZE));
    if (!record) return false;
    std::memcpy(record, ENV_SETT_DEFAULT, ENV_SETT_RECORD_SIZE);
    return pmm_defrec_write(&env_settings_record_set, 0, -1, ENV_SETT_RECORD_SIZE, record) == PMM_OK;
}

// ---- Settings kind ----

std::uint8_t WapSett_TypeKind(std::uint8_t type) { return type == 1 ? 1 : 0; }

// ---- Application-settings record ----

namespace {

constexpr std::uint32_t kElementHeader = 3;  // tag, 16-bit big-endian length
constexpr std::uint32_t kElementMax = 0xFFFF;
// Lies outside the valid indexes 0 to 19, so callers can test for it before touching storage.
constexpr std::uint16_t kNoRecord = 0xFFFF;

// A text's element size: 0 for an absent text; false for a text too long
// for its element.
bool TextSize(const std::uint16_t* text, std::uint32_t* size) {
    *size = 0;
    // An absent text is a success with size 0, which lets AppSett_Build sum all its texts without
    // testing each for null.
    if (!text) return true;
    const std::uint32_t bytes = ucs2_strsize(text);
    *size = kElementHeader + bytes;
    // The length field has 16 bits, and a longer text would have its length cut short there. The
    // size counts the 0 unit: "AB" takes 6 bytes of value and 3 of header, 9 in all.
    return bytes <= kElementMax;
}

// A cursor that appends elements without checking for room. AppSett_Build must have counted every
// element beforehand, so a change to what is written needs the same change in its size sum.
struct Writer {
    std::uint8_t* at;
    void Header(std::uint8_t tag, std::uint32_t length) {
        at[0] = tag;
        // High byte first: a length of 300 is stored as 01 2C.
        at[1] = static_cast<std::uint8_t>(length >> 8);
        at[2] = static_cast<std::uint8_t>(length);
        at += kElementHeader;
    }
    void Text(std::uint8_t tag, const std::uint16_t* text) {
        if (!text) return;
        const std::uint32_t bytes = ucs2_strsize(text);
        Header(tag, bytes);
        std::memcpy(at, text, bytes);
        at += bytes;
    }
    void Byte(std::uint8_t tag, std::uint8_t value) {
        Header(tag, 1);
        *at++ = value;
    }
    void Word(std::uint8_t tag, std::uint32_t value) {
        Header(tag, 4);
        // Copied bytewise because the cursor can stand at any address, not just a multiple of 4.
        std::memcpy(at, &value, 4);  // host order
        at += 4;
    }
};

// Frees a text block, zeroed first when it held a secret.
void FreeText(std::uint16_t*& text, bool secret = false) {
    // The length is measured from the text itself, so the text must be zero-terminated and the
    // clearing must come before the block is given back.
    if (text && secret) std::memset(text, 0, ucs2_strsize(text));
    os_block_dealloc(text);
    text = nullptr;
}

// Takes the pointer by reference and leaves it null, so AppSett_Parse can drop an unused part and
// a later AppSett_Free finds nothing left to free.
void FreeAuth(ProvAppAuth*& auth) {
    if (!auth) return;
    FreeText(auth->name);
    FreeText(auth->secret, true);
    FreeText(auth->data, true);
    os_block_dealloc(auth);
    auth = nullptr;
}

void FreeResource(ProvResource*& res) {
    if (!res) return;
    FreeText(res->uri);
    FreeText(res->name);
    FreeText(res->accept);
    FreeText(res->authName);
    FreeText(res->authSecret, true);
    FreeText(res->authData, true);
    os_block_dealloc(res);
    res = nullptr;
}

template <typename T>
T* NewZeroed() {
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (p) std::memset(p, 0, sizeof(T));
    return p;
}

// The record's bytes are dropped zeroed: they may hold secrets.
void FreeRecordBytes(std::uint8_t* bytes, std::uint32_t length) {
    // The length comes from the caller because record bytes contain zeros throughout and cannot be
    // measured like a text.
    if (!bytes) return;
    std::memset(bytes, 0, length);
    os_block_dealloc(bytes);
}

}  // namespace

std::uint16_t AppSett_RecordIndex(std::uint8_t type, std::uint8_t set) {
    // The set is checked before the offset is added, so set 10 of type 0 is refused and does not
    // land on record 10, which belongs to type 1. Set 3 of type 1 gives record 13.
    if (type > 1 || set >= APP_SETT_TYPE_SETS) return kNoRecord;
    return static_cast<std::uint16_t>(type == 1 ? set + APP_SETT_TYPE_SETS : set);
}

ProvAppSettings* AppSett_New() {
    auto* s = NewZeroed<ProvAppSettings>();
    if (!s) return nullptr;
    s->auth = NewZeroed<ProvAppAuth>();
    s->resource = NewZeroed<ProvResource>();
    if (!s->auth || !s->resource) {
        // Either part may be missing at this point; the zeroed blocks hold null pointers, so the
        // ordinary free handles the half-built settings.
        AppSett_Free(s);
        return nullptr;
    }
    return s;
}

void AppSett_Free(ProvAppSettings* s) {
    if (!s) return;
    FreeText(s->providerId);
    FreeText(s->name);
    FreeText(s->accept);
    FreeText(s->protocol);
    FreeText(s->address);
    FreeText(s->appAddress);
    FreeText(s->extraText);
    FreeAuth(s->auth);
    FreeResource(s->resource);
    os_block_dealloc(s);
}

// Works in two passes: the first adds up the exact size, the second writes into one block of that
// size. Both must follow the same conditions for what is present. With only the name "AB" set and
// no parts, the record has 9 bytes for the name and 4 for the extra byte, 13 in all.
std::uint8_t* AppSett_Build(const ProvAppSettings* s, std::uint32_t* length) {
    if (!s || !length) return nullptr;
    const ProvAppAuth* auth = s->auth;
    const ProvResource* res = s->resource;
    // First the size of every element to be written.
    const std::uint16_t* texts[] = {s->providerId,
                                    s->name,
                                    s->accept,
                                    s->protocol,
                                    s->address,
                                    s->appAddress,
                                    s->extraText,
                                    auth ? auth->name : nullptr,
                                    auth ? auth->secret : nullptr,
                                    auth ? auth->data : nullptr,
                                    res ? res->uri : nullptr,
                                    res ? res->name : nullptr,
                                    res ? res->accept : nullptr,
                                    res ? res->authName : nullptr,
                                    res ? res->authSecret : nullptr,
                                    res ? res->authData : nullptr};
    std::uint32_t size = 0;
    *length = 0;
    // The order of this array does not matter, since it serves only the sum. TextSize limits each
    // text to 64 KB, so the total of 16 texts cannot overflow 32 bits.
    for (const std::uint16_t* t : texts) {
        std::uint32_t n = 0;
        if (!TextSize(t, &n)) return nullptr;
        size += n;
    }
    // The address type is counted and written only beside an address; without one it is not stored
    // and reads back as 0.
    if (s->appAddress) size += kElementHeader + 1;
    size += kElementHeader + 1;                           // extra byte
    if (auth) size += kElementHeader + 1 + kElementHeader + 4;  // level, type
    if (res) size += kElementHeader + 4 + kElementHeader + 1;   // type, start page
    *length = size;
    if (size > PMM_RECORD_MAX_LENGTH) return nullptr;  // larger than any record

    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!bytes) return nullptr;
    Writer w{bytes};
    // Elements must go out in ascending tag order, because AppSett_Parse refuses a tag that is not
    // above the one before.
    w.Text(APP_SETT_TAG_PROVIDER_ID, s->providerId);
    w.Text(APP_SETT_TAG_NAME, s->name);
    w.Text(APP_SETT_TAG_ACCEPT, s->accept);
    w.Text(APP_SETT_TAG_PROTOCOL, s->protocol);
    w.Text(APP_SETT_TAG_ADDRESS, s->address);
    if (s->appAddress) {
        w.Text(APP_SETT_TAG_APP_ADDRESS, s->appAddress);
        w.Byte(APP_SETT_TAG_APP_ADDRESS_TYPE, s->appAddressType);
    }
    w.Text(APP_SETT_TAG_EXTRA_TEXT, s->extraText);
    w.Byte(APP_SETT_TAG_EXTRA_BYTE, s->extraByte);
    if (auth) {
        // Level and type are written even when they are 0. They mark the part as present, so an
        // authentication part without texts is still there after reading back. Only the low 8 bits
        // of the level are kept.
        w.Byte(APP_SETT_TAG_AUTH_LEVEL, static_cast<std::uint8_t>(auth->level));
        w.Word(APP_SETT_TAG_AUTH_TYPE, auth->type);
        w.Text(APP_SETT_TAG_AUTH_NAME, auth->name);
        w.Text(APP_SETT_TAG_AUTH_SECRET, auth->secret);
        w.Text(APP_SETT_TAG_AUTH_DATA, auth->data);
    }
    if (res) {
        w.Text(APP_SETT_TAG_RES_URI, res->uri);
        w.Text(APP_SETT_TAG_RES_NAME, res->name);
        w.Text(APP_SETT_TAG_RES_ACCEPT, res->accept);
        // This word and the start page below do the same for the resource part: at least two of
        // its elements are always stored.
        w.Word(APP_SETT_TAG_RES_AUTH_TYPE, res->authType);
        w.Text(APP_SETT_TAG_RES_AUTH_NAME, res->authName);
        w.Text(APP_SETT_TAG_RES_AUTH_SECRET, res->authSecret);
        w.Text(APP_SETT_TAG_RES_AUTH_DATA, res->authData);
        w.Byte(APP_SETT_TAG_RES_START_PAGE, res->startPage);
    }
    *length = static_cast<std::uint32_t>(w.at - bytes);
    return bytes;
}

int AppSett_Write(const ProvAppSettings* settings, std::uint8_t type, std::uint8_t set) {
    if (!settings || type > 1) return APP_SETT_FAILED;
    const std::uint16_t record = AppSett_RecordIndex(type, set);
    if (record == kNoRecord) return APP_SETT_NO_ROOM;  // a set index past the type's ten
    std::uint32_t length = 0;
    std::uint8_t* bytes = AppSett_Build(settings, &length);
    // The length tells the failures apart: above the record limit the settings are too large,
    // otherwise a text was too long for its element (length 0) or memory ran out.
    if (!bytes) return length > PMM_RECORD_MAX_LENGTH ? APP_SETT_NO_ROOM : APP_SETT_FAILED;
    const std::uint8_t status = wim_pemba_pmm_record_write(APP_SETT_GROUP, record, bytes, length);
    // The block stays this function's own across the call, so it is cleared and freed whether or
    // not the write succeeded.
    FreeRecordBytes(bytes, length);
    if (status == WIM_STATUS_OK) return APP_SETT_WRITTEN;
    if (status == WIM_STATUS_NO_SPACE || status == WIM_STATUS_BAD_INDEX) return APP_SETT_NO_ROOM;
    return APP_SETT_FAILED;
}

std::uint8_t AppSett_Delete(std::uint8_t type, std::uint8_t set) {
    // Tested apart from the index because AppSett_RecordIndex gives the same answer for a bad type
    // and a bad set, while callers get different statuses.
    if (type > 1) return WIM_STATUS_BAD_ARGUMENT;
    const std::uint16_t record = AppSett_RecordIndex(type, set);
    if (record == kNoRecord) return WIM_STATUS_BAD_INDEX;
    return wim_pemba_pmm_record_delete(APP_SETT_GROUP, record);
}

namespace {

// A text value: whole UCS-2 units ending with a 0 unit.
std::uint16_t* ParseText(const std::uint8_t* value, std::uint32_t length) {
    // The length test comes first, so an empty value is refused before the last two bytes are
    // looked at.
    if (length < 2 || length % 2 != 0 || value[length - 2] != 0 || value[length - 1] != 0) return nullptr;
    auto* text = static_cast<std::uint16_t*>(os_block_alloc(length));
    // Copied as bytes since the value may start at an odd address in the record: after a first
    // element of 4 bytes and the next header it starts at offset 7.
    if (text) std::memcpy(text, value, length);
    return text;
}

// The element's value into the settings: false when it is malformed.
bool ParseElement(ProvAppSettings* s, std::uint8_t tag, const std::uint8_t* value, std::uint32_t length,
                  bool& hasAuth, bool& hasResource) {
    // Both parts are used without a null test, so the settings must come from AppSett_New, which
    // guarantees them.
    ProvAppAuth* auth = s->auth;
    ProvResource* res = s->resource;
    std::uint16_t** text = nullptr;
    switch (tag) {
        case APP_SETT_TAG_PROVIDER_ID: text = &s->providerId; break;
        case APP_SETT_TAG_NAME: text = &s->name; break;
        case APP_SETT_TAG_ACCEPT: text = &s->accept; break;
        case APP_SETT_TAG_PROTOCOL: text = &s->protocol; break;
        case APP_SETT_TAG_ADDRESS: text = &s->address; break;
        case APP_SETT_TAG_APP_ADDRESS: text = &s->appAddress; break;
        case APP_SETT_TAG_EXTRA_TEXT: text = &s->extraText; break;
        case APP_SETT_TAG_AUTH_NAME: text = &auth->name; break;
        case APP_SETT_TAG_AUTH_SECRET: text = &auth->secret; break;
        case APP_SETT_TAG_AUTH_DATA: text = &auth->data; break;
        case APP_SETT_TAG_RES_URI: text = &res->uri; break;
        case APP_SETT_TAG_RES_NAME: text = &res->name; break;
        case APP_SETT_TAG_RES_ACCEPT: text = &res->accept; break;
        case APP_SETT_TAG_RES_AUTH_NAME: text = &res->authName; break;
        case APP_SETT_TAG_RES_AUTH_SECRET: text = &res->authSecret; break;
        case APP_SETT_TAG_RES_AUTH_DATA: text = &res->authData; break;
        default: break;
    }
    // These ranges rely on the tag numbers of each part being contiguous: 9 to 13 and 14 to 21. A
    // new tag placed elsewhere would not mark its part as present.
    if (tag >= APP_SETT_TAG_AUTH_LEVEL && tag <= APP_SETT_TAG_AUTH_DATA) hasAuth = true;
    if (tag >= APP_SETT_TAG_RES_URI && tag <= APP_SETT_TAG_RES_START_PAGE) hasResource = true;
    // A null result covers both a malformed text and a failed allocation, so either one fails the
    // whole parse and no text goes missing unnoticed.
    if (text) return (*text = ParseText(value, length)) != nullptr;

    switch (tag) {
        case APP_SETT_TAG_APP_ADDRESS_TYPE:
        case APP_SETT_TAG_EXTRA_BYTE:
        case APP_SETT_TAG_AUTH_LEVEL:
        case APP_SETT_TAG_RES_START_PAGE: {
            if (length != 1) return false;
            if (tag == APP_SETT_TAG_APP_ADDRESS_TYPE) s->appAddressType = value[0];
            else if (tag == APP_SETT_TAG_EXTRA_BYTE) s->extraByte = value[0];
            else if (tag == APP_SETT_TAG_AUTH_LEVEL) auth->level = value[0];
            else res->startPage = value[0];
            return true;
        }
        case APP_SETT_TAG_AUTH_TYPE:
        case APP_SETT_TAG_RES_AUTH_TYPE: {
            if (length != 4) return false;
            std::uint32_t v;
            std::memcpy(&v, value, 4);
            (tag == APP_SETT_TAG_AUTH_TYPE ? auth->type : res->authType) = v;
            return true;
        }
        default: return true;  // unknown tag: skipped
    }
}

}  // namespace

ProvAppSettings* AppSett_Parse(const std::uint8_t* record, std::uint32_t length) {
    // A null record with length 0 passes and gives settings with empty fields and no parts.
    if (!record && length) return nullptr;
    ProvAppSettings* s = AppSett_New();
    if (!s) return nullptr;
    bool hasAuth = false, hasResource = false;
    // Starts below the lowest tag so that tag 0 is accepted first.
    int last = -1;
    bool whole = true;
    for (std::uint32_t at = 0; whole && at < length;) {
        if (length - at < kElementHeader) {
            whole = false;
            break;
        }
        const std::uint8_t tag = record[at];
        const std::uint32_t n = static_cast<std::uint32_t>(record[at + 1]) << 8 | record[at + 2];
        at += kElementHeader;
        // Written as a subtraction because at never exceeds length, so it cannot wrap around. With
        // 5 bytes left after the header, a length of 6 ends the parse.
        if (n > length - at) {
            whole = false;
            break;
        }
        // Tags from 22 up are stepped over by their length. They leave last alone, so they may
        // stand anywhere without upsetting the order check.
        if (tag < APP_SETT_TAG_COUNT) {
            // Strictly ascending tags also rule out duplicates, so no text pointer is overwritten
            // while it still owns a block.
            whole = tag > last && ParseElement(s, tag, record + at, n, hasAuth, hasResource);
            last = tag;
        }
        at += n;
    }
    if (!whole) {
        // Also frees the texts already taken from earlier elements.
        AppSett_Free(s);
        return nullptr;
    }
    // AppSett_New made both parts so that elements had somewhere to go; a part no element
    // mentioned is removed here, which restores the null that AppSett_Build saw.
    if (!hasAuth) FreeAuth(s->auth);
    if (!hasResource) FreeResource(s->resource);
    return s;
}

ProvAppSettings* AppSett_Read(std::uint8_t type, std::uint8_t set) {
    const std::uint16_t record = AppSett_RecordIndex(type, set);
    if (record == kNoRecord) return nullptr;
    std::uint32_t size = 0;
    // The size is asked for first because records vary in length with their texts.
    if (pmm_record_size_get(APP_SETT_GROUP, record, &size) != PMM_OK) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(size ? size : 1));
    if (!bytes) return nullptr;
    ProvAppSettings* s = nullptr;
    if (pmm_record_read(APP_SETT_GROUP, record, 0, static_cast<std::int32_t>(size), bytes) == PMM_OK)
        s = AppSett_Parse(bytes, size);
    // Parsing copied every value it kept, so the raw bytes can be cleared and freed on success and
    // failure alike.
    FreeRecordBytes(bytes, size);
    return s;
}
