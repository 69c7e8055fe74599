// The small settings records of the WAP services in permanent memory, beside
// the setting sets of the store: the engine application's option record
// (group 191), the date and time settings record (group 55), the browser's
// environment-settings record (group 76) and one application-settings record
// per setting set (group 106); and the settings kind of a settings type.
//
// Plain functions on the caller's task. Stored records keep the bytes given
// below in host byte order (little-endian), except the 16-bit element length
// of the application-settings record, which is big-endian. No record is
// rebuilt here: a read failure answers false, 0 or 0xFFFF.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

// ---- Engine option record: group 191, record 0 (record 1 may be written) ----

constexpr std::uint8_t ENGINE_SETT_GROUP = 191;
constexpr std::uint16_t ENGINE_SETT_RECORDS = 2;  // records 0 and 1
constexpr std::uint32_t ENGINE_SETT_RECORD_SIZE = 26;
constexpr std::uint8_t ENGINE_SETT_OPTIONS = 4;
constexpr std::uint8_t ENGINE_SETT_TEXT_MAX = 10;  // UCS-2 units before the 0 unit

// The record as stored: four option bytes (1, 1, 0, 0 after the first
// start), then the engine text, up to 10 UCS-2 units and a 0 unit.
struct EngineOptionRecord {
    std::uint8_t options[ENGINE_SETT_OPTIONS];
    std::uint16_t text[ENGINE_SETT_TEXT_MAX + 1];
};
static_assert(sizeof(EngineOptionRecord) == ENGINE_SETT_RECORD_SIZE);

// The first `length` bytes of record `record` into `buffer`: true when read.
bool engine_settings_record_read(std::uint16_t record, void* buffer, std::uint32_t length);
// A copy of `length` bytes of `data` as record 0 or 1 (the data stays the
// caller's): false for another record, no data or a failed write.
bool engine_settings_record_write(std::uint16_t record, const void* data, std::uint32_t length);
// True when record 0 is missing or has size 0.
bool engine_settings_record_is_empty();
// A missing or empty record 0 is written with options 1, 1, 0, 0 and an
// empty text; then the engine application's option cache is reloaded.
void engine_settings_init();
// Option byte `position` (0 to 3) into `out`: true when the record was read.
bool engine_settings_get_byte(std::uint32_t position, std::uint8_t* out);
// Reads, changes and writes the option byte: true when written (the engine
// application's cached option then follows). Its menu is rebuilt whenever
// the record could be read.
bool engine_settings_set_byte(std::uint32_t position, std::uint8_t value);
// A copy of the engine text (a phone memory block, os_block_alloc; the
// caller frees it): true when the record was read.
bool engine_settings_get_text(std::uint16_t** text);
// Stores the text's first 10 units (up to its 0 unit) and a 0 unit: true
// when written; nothing is written when the record cannot be read.
bool engine_settings_set_text(const std::uint16_t* text);
// True when the engine application's domain text (its second stored string)
// starts with '>' and the URL's host part (after an optional leading
// "http://", up to the first '/') ends with the rest of it; false when the
// URL has no '/' after the host.
bool engine_url_in_domain(const std::uint16_t* url);

// ---- Date and time settings record: group 55, record 0, 20 bytes ----

constexpr std::uint8_t DATETIME_SETT_GROUP = 55;
constexpr std::uint32_t DATETIME_SETT_RECORD_SIZE = 20;
// Default content: 01 03 03 00 00 00 02 02, eight zero bytes, FF FF FF FF.
extern const std::uint8_t DATETIME_SETT_DEFAULT[DATETIME_SETT_RECORD_SIZE];
// The default-backed set of the one record.
extern const pmm_defrec_set datetime_settings_record_set;

constexpr std::uint8_t DATETIME_SETT_RESET = 0;
constexpr std::uint8_t DATETIME_SETT_WRITE = 1;
constexpr std::uint8_t DATETIME_SETT_READ = 2;
// Operation 0 resets the set, 1 writes the whole record from a copy of the
// request's `length` bytes of `data` (the data stays the caller's), 2 reads
// `length` bytes into `data` (the request's key is the record id): 0 success,
// 1 failure. Operation 3 answers 6, 4 answers 7, any other 1.
std::uint8_t DateTimeSett_Access(std::uint8_t operation, pmm_defrec_request* request);

// ---- Environment-settings record: group 76, record 0, 522 bytes ----

constexpr std::uint8_t ENV_SETT_GROUP = 76;
constexpr std::uint32_t ENV_SETT_RECORD_SIZE = 522;
// Bytes read by their owners directly: 5 service messages on, 6 automatic
// handling of pushed service loadings (the inbox settings); 8 the profile
// flag and from 9 the user-agent profile URL, an 8-bit zero-terminated text
// (the HTTP loader delegate).
constexpr std::uint32_t ENV_SETT_SERVICE_MESSAGES = 5;
constexpr std::uint32_t ENV_SETT_AUTO_SL = 6;
constexpr std::uint32_t ENV_SETT_PROFILE_FLAG = 8;
constexpr std::uint32_t ENV_SETT_PROFILE_URL = 9;

// Values by id: each byte is read with an odd id and written with the even
// id below it.
constexpr std::uint16_t ENV_SETT_APPEARANCE_1 = 1;  // byte 2 (on at 1)
constexpr std::uint16_t ENV_SETT_APPEARANCE_2 = 3;  // byte 3 (on at 1)
constexpr std::uint16_t ENV_SETT_COOKIES = 7;       // byte 4: the HTTP option (on at 1)
constexpr std::uint16_t ENV_SETT_OPTION = 13;       // byte 7
constexpr std::uint16_t ENV_SETT_UNKNOWN = 0xFFFF;

// The byte of read id `id` as a 16-bit value (of the default while the
// record was never written); 0xFFFF for an unknown id or when the record
// cannot be read.
std::uint16_t EnvSett_GetValue(std::uint16_t id);
// Read-modify-write of the byte of write id `id` (a record never written
// starts from the default): true when written; an unknown id changes
// nothing (false).
bool EnvSett_SetValue(std::uint16_t id, std::uint8_t value);
// Stores the default content as the record (the browser settings do it at
// their start while the group is empty, for readers of the stored bytes).
bool EnvSett_WriteDefaults();

// The record's default content: bytes 0 to 2 are 0; 3, 4, 5, 7 and 8 are 1;
// byte 6 (automatic service loadings) is 0, the user turns it on; from byte
// 9 the default user-agent profile URL; the rest 0.
extern const std::uint8_t* const ENV_SETT_DEFAULT;  // ENV_SETT_RECORD_SIZE bytes
// The record as a default-backed set of one record: a record never written
// reads ENV_SETT_DEFAULT.
extern const pmm_defrec_set env_settings_record_set;

// ---- Settings kind ----

// 1 for settings type 1 (messaging), 0 otherwise.
std::uint8_t WapSett_TypeKind(std::uint8_t type);

// ---- Application settings: group 106, one record per setting set ----
//
// In memory: zero-filled phone memory blocks (os_block_alloc); each text a
// zero-terminated UCS-2 string in its own block, null when absent.
// Enumerations are 32-bit. The provisioning parser allocates the two parts
// the same way and frees them with its own frees.

// The authentication part (an application's first APPAUTH).
struct ProvAppAuth {
    std::uint32_t level;     // AAUTHLEVEL, 0 when absent (stored as 1 byte)
    std::uint32_t type;      // the first AAUTHTYPE (stored as 4 bytes)
    std::uint16_t* name;     // AAUTHNAME
    std::uint16_t* secret;   // AAUTHSECRET
    std::uint16_t* data;     // AAUTHDATA
};

// The resource part (an application's first RESOURCE).
struct ProvResource {
    std::uint16_t* uri;         // URI
    std::uint16_t* name;        // NAME
    std::uint32_t authType;     // the first AAUTHTYPE (stored as 4 bytes)
    std::uint16_t* accept;      // AACCEPT
    std::uint16_t* authName;    // AAUTHNAME
    std::uint16_t* authSecret;  // AAUTHSECRET
    std::uint16_t* authData;    // AAUTHDATA
    std::uint8_t startPage;     // STARTPAGE present: 1
};

// The application settings of a setting set.
struct ProvAppSettings {
    std::uint16_t* providerId;  // PROVIDER-ID
    std::uint16_t* name;        // NAME
    std::uint16_t* accept;      // AACCEPT
    std::uint16_t* protocol;    // APROTOCOL
    std::uint16_t* address;     // the first ADDR
    std::uint16_t* appAddress;  // the ADDR of the chosen APPADDR
    std::uint8_t appAddressType;  // 0 absent, 1 and 2 for APPADDR types 2 and 3
    std::uint16_t* extraText;
    std::uint8_t extraByte;
    ProvAppAuth* auth;          // null: no authentication part
    ProvResource* resource;     // null: no resource part
};

constexpr std::uint8_t APP_SETT_GROUP = 106;
constexpr std::uint16_t APP_SETT_TYPE_SETS = 10;  // records per settings type
constexpr std::uint16_t APP_SETT_RECORDS = 20;    // type 0: 0 to 9, type 1: 10 to 19

// Element tags, in the order written. An element: the tag byte, the value's
// length (16 bits, big-endian), the value. A text value is its UCS-2 units in
// host byte order with the 0 unit; an absent text writes no element.
enum AppSettTag : std::uint8_t {
    APP_SETT_TAG_PROVIDER_ID = 0,
    APP_SETT_TAG_NAME = 1,
    APP_SETT_TAG_ACCEPT = 2,
    APP_SETT_TAG_PROTOCOL = 3,
    APP_SETT_TAG_ADDRESS = 4,
    APP_SETT_TAG_APP_ADDRESS = 5,
    APP_SETT_TAG_APP_ADDRESS_TYPE = 6,  // 1 byte, only with tag 5
    APP_SETT_TAG_EXTRA_TEXT = 7,
    APP_SETT_TAG_EXTRA_BYTE = 8,        // 1 byte, always written
    APP_SETT_TAG_AUTH_LEVEL = 9,        // 1 byte, with an authentication part
    APP_SETT_TAG_AUTH_TYPE = 10,        // 4 bytes, with an authentication part
    APP_SETT_TAG_AUTH_NAME = 11,
    APP_SETT_TAG_AUTH_SECRET = 12,
    APP_SETT_TAG_AUTH_DATA = 13,
    APP_SETT_TAG_RES_URI = 14,
    APP_SETT_TAG_RES_NAME = 15,
    APP_SETT_TAG_RES_ACCEPT = 16,
    APP_SETT_TAG_RES_AUTH_TYPE = 17,    // 4 bytes, with a resource part
    APP_SETT_TAG_RES_AUTH_NAME = 18,
    APP_SETT_TAG_RES_AUTH_SECRET = 19,
    APP_SETT_TAG_RES_AUTH_DATA = 20,
    APP_SETT_TAG_RES_START_PAGE = 21,   // 1 byte, with a resource part
    APP_SETT_TAG_COUNT = 22,
};

// AppSett_Write's results.
constexpr int APP_SETT_FAILED = 0;  // other failures, or a type other than 0 and 1
constexpr int APP_SETT_WRITTEN = 1;
constexpr int APP_SETT_NO_ROOM = 2;  // no space, or a bad record index

// Record index of set `set` of `type` (type 0: set, type 1: set + 10).
std::uint16_t AppSett_RecordIndex(std::uint8_t type, std::uint8_t set);
// New settings with empty fields and new empty authentication and resource
// parts; null when memory ran out.
ProvAppSettings* AppSett_New();
// Frees the settings, every text and both parts (null accepted). Secrets are
// zeroed before their blocks are freed.
void AppSett_Free(ProvAppSettings* settings);
// Builds the record and writes it (group 106): APP_SETT_WRITTEN,
// APP_SETT_NO_ROOM, or APP_SETT_FAILED.
int AppSett_Write(const ProvAppSettings* settings, std::uint8_t type, std::uint8_t set);
// Deletes the set's record: the WIM service status (0 success).
std::uint8_t AppSett_Delete(std::uint8_t type, std::uint8_t set);

// The record's bytes for the settings (a phone memory block the caller
// frees) and their count in `length`; null when memory ran out, a text is
// too long for its element (`length` 0) or the record for any record
// (`length` its size).
std::uint8_t* AppSett_Build(const ProvAppSettings* settings, std::uint32_t* length);
// Settings read back from a record's bytes: null when an element runs past
// the record, a text is not a whole zero-terminated UCS-2 string, a fixed
// value has another length or the tags are out of order. Unknown tags are
// skipped.
ProvAppSettings* AppSett_Parse(const std::uint8_t* record, std::uint32_t length);
// The stored record of the set read back (AppSett_Parse); null when it is
// missing, cannot be read or is malformed.
ProvAppSettings* AppSett_Read(std::uint8_t type, std::uint8_t set);
