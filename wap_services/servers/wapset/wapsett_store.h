// The WAP settings store: the phone's WAP connection settings in permanent
// memory. For each settings type (0 the browser's connection sets, 1 the MMS
// connection sets) ten setting sets and the index of the active one; each set
// with its strings, its bearer selector and its bearer records.
//
// Plain functions, called on the caller's task (and from host threads by the
// emulator's settings bridge); each operation holds the store's own lock, so
// operations never interleave. Every read checks the record it reads: a
// record that cannot be read or fails its checksum is rewritten from the
// built-in defaults and read again, so readers always get a usable value.
//
// All operations answer a status byte (WAPSETT_OK on success) unless stated.
// Allocated results are phone memory blocks (os_block_alloc) that the caller
// frees (os_block_dealloc, or WapSett_Free, which zeroes it first: strings
// include passwords). Operations that take a block to write free it (zeroed
// when it holds a string), also when they fail.
//
// Stored records are in host byte order (little-endian); the record structs
// below are exactly their bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Statuses ----

enum : std::uint8_t {
    WAPSETT_OK = 0,
    WAPSETT_READ_ERROR = 1,     // read or checksum error (normally mended by the rewrite)
    WAPSETT_UNKNOWN_TYPE = 48,  // no such settings type
    WAPSETT_BAD_SET = 49,       // set index not below the type's set count
    WAPSETT_BAD_BEARER = 50,    // invalid bearer selector or bearer
    // Any other value: a status of the permanent memory manager (pmm.h):
    // 5 index outside the group, 9 busy, 11 stopped, ...
};

// ---- Types, sets, bearers ----

constexpr std::uint8_t WAPSETT_TYPE_BROWSER = 0;
constexpr std::uint8_t WAPSETT_TYPE_MMS = 1;
constexpr std::uint8_t WAPSETT_TYPE_COUNT = 2;
constexpr std::uint8_t WAPSETT_SETS_PER_TYPE = 10;
constexpr std::uint8_t WAPSETT_GLOBAL_SETS = 20;  // global set number g: type 0 sets 0..9, type 1 sets 10..19
// Given as the set of any per-set operation: the type's active set.
constexpr std::uint8_t WAPSETT_ACTIVE_SET = 0xFF;

// Bearer selector values (group 37) and bearer record numbers b.
constexpr std::uint8_t WAPSETT_BEARER_0 = 0;
constexpr std::uint8_t WAPSETT_BEARER_DATA_CALL = 1;  // circuit-switched data call
constexpr std::uint8_t WAPSETT_BEARER_2 = 2;
constexpr std::uint8_t WAPSETT_BEARER_3 = 3;
constexpr std::uint8_t WAPSETT_BEARER_GPRS = 4;
constexpr std::uint8_t WAPSETT_BEARER_NONE = 240;  // a valid selector that names no record

// Flags byte (set byte 1).
constexpr std::uint8_t WAPSETT_FLAG_DEFINED = 0x01;      // in use
constexpr std::uint8_t WAPSETT_FLAG_PROTECTED = 0x02;    // write-protected (read-only)
constexpr std::uint8_t WAPSETT_FLAG_MODE = 0x04;         // set 0 only
constexpr std::uint8_t WAPSETT_FLAG_PROVISIONED = 0x08;  // set 0 only

// ---- Permanent memory ----

constexpr std::uint8_t WAPSETT_GROUP_ACTIVE = 34;     // record = type's row: the active index
constexpr std::uint8_t WAPSETT_GROUP_SETS = 36;       // record = g: WapSettingSet
constexpr std::uint8_t WAPSETT_GROUP_SELECTORS = 37;  // record = 2g: the bearer selector
constexpr std::uint8_t WAPSETT_GROUP_BEARERS = 38;    // record by WapSett_BearerRecord
constexpr std::uint8_t WAPSETT_GROUP_STRINGS = 39;    // record = string id: UCS-2 text
// Every record of the groups above: this marker, an 8-bit sum of the data
// bytes, the data.
constexpr std::uint8_t WAPSETT_RECORD_MARKER = 0x09;
constexpr std::uint32_t WAPSETT_FRAMING_BYTES = 2;

// The strings the format creates: the settings' 740, then the browser's
// persistent log slots (string ids 740 to 743).
constexpr std::uint16_t WAPSETT_SETTINGS_STRINGS = 740;
constexpr std::uint16_t WAPSETT_LOG_FIRST_STRING = 740;
constexpr std::uint16_t WAPSETT_LOG_SLOTS = 4;
constexpr std::uint16_t WAPSETT_STRING_COUNT = WAPSETT_SETTINGS_STRINGS + WAPSETT_LOG_SLOTS;
constexpr std::uint16_t WAPSETT_LOG_SLOT_CHARACTERS = 95;

// String maxima in characters.
constexpr std::uint16_t WAPSETT_MAX_HOME_PAGE = 100;
constexpr std::uint16_t WAPSETT_MAX_NAME = 20;
constexpr std::uint16_t WAPSETT_MAX_SECOND_URL = 64;
constexpr std::uint16_t WAPSETT_MAX_CREDENTIAL = 16;  // terminal and proxy user names and passwords
constexpr std::uint16_t WAPSETT_MAX_PROXY_ADDRESS = 100;
constexpr std::uint16_t WAPSETT_MAX_DC_GATEWAY = 20;
constexpr std::uint16_t WAPSETT_MAX_DC_NUMBER = 20;
constexpr std::uint16_t WAPSETT_MAX_DC_USER = 32;
constexpr std::uint16_t WAPSETT_MAX_DC_PASSWORD = 20;
constexpr std::uint16_t WAPSETT_MAX_GPRS_ACCESS_POINT = 100;
constexpr std::uint16_t WAPSETT_MAX_GPRS_GATEWAY = 20;
constexpr std::uint16_t WAPSETT_MAX_GPRS_USER = 32;
constexpr std::uint16_t WAPSETT_MAX_GPRS_PASSWORD = 20;

// ---- Stored records ----

// A proxy entry of a set: its address as a string id and its port.
struct WapProxyEntry {
    std::uint16_t address;  // string id, 100 characters
    std::uint16_t port;
    std::uint8_t options[3];
    std::uint8_t unused;
};

// A setting set (group 36, 52 bytes). The 16-bit fields are string ids.
struct WapSettingSet {
    std::uint8_t sessionMode;  // 0 connectionless, 1 connection-oriented
    std::uint8_t flags;        // WAPSETT_FLAG_*
    std::uint16_t homePage;    // 100 characters
    std::uint16_t name;        // 20
    std::uint16_t secondUrl;   // 64
    std::uint8_t optionA;
    std::uint8_t optionB;
    std::uint16_t termUser;       // 16 each
    std::uint16_t termPassword;
    std::uint16_t proxyUser;
    std::uint16_t proxyPassword;
    WapProxyEntry proxies[4];  // 0 the HTTP proxy, 1 the second proxy
    std::uint8_t noProxy;      // 1 connect directly, 0 use the proxy entries
    std::uint8_t security;     // connection security: 0 off, 1 on
};
static_assert(sizeof(WapSettingSet) == 52);
static_assert(offsetof(WapSettingSet, homePage) == 2 && offsetof(WapSettingSet, name) == 4 &&
              offsetof(WapSettingSet, secondUrl) == 6 && offsetof(WapSettingSet, optionA) == 8 &&
              offsetof(WapSettingSet, termUser) == 10 && offsetof(WapSettingSet, proxyPassword) == 16 &&
              offsetof(WapSettingSet, proxies) == 18 && offsetof(WapSettingSet, noProxy) == 50 &&
              offsetof(WapSettingSet, security) == 51);

// The data call bearer record (b 1, 14 bytes).
struct WapDataCallRecord {
    std::uint8_t authentication;  // 0 normal, 1 secure
    std::uint8_t callType;        // 0 analogue, 1 ISDN
    std::uint8_t callSpeed;       // 0 automatic, 1 9600, 2 14400
    std::uint8_t speed2;          // 1 or 2
    std::uint8_t login;           // 0 or 1
    std::uint8_t spare;
    std::uint16_t gateway;     // string id, 20 characters
    std::uint16_t dialNumber;  // 20
    std::uint16_t userName;    // 32
    std::uint16_t password;    // 20
};
static_assert(sizeof(WapDataCallRecord) == 14 && offsetof(WapDataCallRecord, gateway) == 6);

// The GPRS bearer record (b 4, 10 bytes).
struct WapGprsRecord {
    std::uint8_t authentication;  // 0 normal, 1 secure
    std::uint8_t login;           // 0 or 1
    std::uint16_t accessPoint;    // string id, 100 characters
    std::uint16_t gateway;        // 20
    std::uint16_t userName;       // 32
    std::uint16_t password;       // 20
};
static_assert(sizeof(WapGprsRecord) == 10 && offsetof(WapGprsRecord, accessPoint) == 2);

// The other bearer records, kept and copied but read by nobody.
struct WapBearer0Record {
    std::uint16_t strings[2];
};
struct WapBearer3Record {
    std::uint8_t value;
    std::uint8_t unused;
    std::uint16_t strings[3];
};
static_assert(sizeof(WapBearer0Record) == 4 && sizeof(WapBearer3Record) == 8);

// ---- The full set ----

// A whole set in memory, with 8-bit texts (NUL-terminated; null or empty is
// an empty string). The defaults are built of the same form.
struct WapFullProxy {
    const char* address;  // 100 characters
    std::uint16_t port;
    std::uint8_t options[3];
};

struct WapFullSet {
    std::uint8_t sessionMode;
    std::uint8_t flags;
    const char* homePage;   // 100
    const char* name;       // 20
    const char* secondUrl;  // 64
    std::uint8_t optionA;
    std::uint8_t optionB;
    const char* termUser;  // 16 each
    const char* termPassword;
    const char* proxyUser;
    const char* proxyPassword;
    WapFullProxy proxies[4];
    std::uint8_t noProxy;
    std::uint8_t selector;  // bearer selector (group 37)
    const char* bearer0[2];  // not written
    std::uint8_t dataCall[6];  // data call record bytes 0 to 5
    const char* dcGateway;     // 20
    const char* dcNumber;      // 20
    const char* dcUser;        // 32
    const char* dcPassword;    // 20
    std::uint8_t bearer2;  // not written
    std::uint8_t bearer3;  // not written
    const char* bearer3Strings[3];  // not written
    std::uint8_t gprs[2];  // GPRS record bytes 0 and 1
    const char* gprsAccessPoint;  // 100
    const char* gprsGateway;      // 20
    const char* gprsUser;         // 32
    const char* gprsPassword;     // 20
    std::uint8_t security;
};

// ---- Layout helpers ----

// The global set number of (type, set): WAPSETT_OK, or 48 / 49. The set must
// be a real index here (not WAPSETT_ACTIVE_SET).
std::uint8_t WapSett_GlobalSet(std::uint8_t type, std::uint8_t set, std::uint8_t* g);
// The string id of string number k (0 to 23) of global set g, as the format
// lays them out: 0 home page, 1 name, 2 second URL, 3 to 6 the credentials,
// 7 to 10 proxy addresses 0 to 3, 11 and 12 bearer 0, 13 to 16 the data call
// (gateway, number, user name, password), 17 to 19 bearer 3, 20 to 23 GPRS
// (access point, gateway, user name, password).
std::uint16_t WapSett_StringId(std::uint8_t g, std::uint8_t k);
// The group 38 record of bearer b of global set g (b 0 to 4).
std::uint16_t WapSett_BearerRecord(std::uint8_t g, std::uint8_t b);
// The data bytes of bearer b's record (0 for a bearer without one; 240: 4).
std::uint8_t WapSett_BearerSize(std::uint8_t b);
// The default full set of (type, set): the type's default for the index when
// every default up to it exists, else the type's fallback; null for an
// unknown type or a set out of range.
const WapFullSet* WapSett_DefaultFullSet(std::uint8_t type, std::uint8_t set);

// ---- Operations ----

// Start-up: formats the store when group 39 holds no records (in one batch
// of the permanent memory), then releases the settings lock.
std::uint8_t WapSett_Init();

// An allocated 1-byte block with the stored active index.
std::uint8_t WapSett_ReadActiveIndex(std::uint8_t type, std::uint8_t** block);
// The active set to use: the stored index, except 1 when it is 0 and set 0
// is protected and not defined.
std::uint8_t WapSett_GetActiveSet(std::uint8_t type, std::uint8_t* set);
// Stores a new active index; WAPSETT_ACTIVE_SET changes nothing; 49 when the
// set is not below the set count.
std::uint8_t WapSett_SetActiveSet(std::uint8_t type, std::uint8_t set);
std::uint8_t WapSett_GetSetCount(std::uint8_t type, std::uint8_t* count);
// WAPSETT_OK when the type has a row, else 48.
std::uint8_t WapSett_IsKnownType(std::uint8_t type);

// An allocated 52-byte set record (set WAPSETT_ACTIVE_SET: the active one).
std::uint8_t WapSett_ReadSet(std::uint8_t type, std::uint8_t set, WapSettingSet** block);
// Writes the 52-byte record and frees the block (also on failure).
std::uint8_t WapSett_WriteSet(std::uint8_t type, std::uint8_t set, WapSettingSet* block);
// Rebuilds the set record from the set's default full set: its bytes, the
// proxy ports and option bytes, and the eleven string ids of the layout;
// the string texts are left as they are.
std::uint8_t WapSett_WriteDefaultSet(std::uint8_t type, std::uint8_t set);
// Flags bit 0.
std::uint8_t WapSett_IsDefined(std::uint8_t type, std::uint8_t set, bool* defined);
// Sets flags bit 0 and writes the set.
std::uint8_t WapSett_MarkDefined(std::uint8_t type, std::uint8_t set);
std::uint8_t WapSett_GetSessionMode(std::uint8_t type, std::uint8_t set, std::uint8_t* mode);

// The bearer selector; a write of one other than 0 to 4 and 240 answers 50.
std::uint8_t WapSett_ReadSetState(std::uint8_t type, std::uint8_t set, std::uint8_t* selector);
std::uint8_t WapSett_WriteSetState(std::uint8_t type, std::uint8_t set, std::uint8_t selector);
// An allocated bearer record of bearer b's size (WapDataCallRecord for b 1,
// WapGprsRecord for b 4); 50 for b above 4 other than 240, 5 for 240.
std::uint8_t WapSett_ReadSetField(std::uint8_t type, std::uint8_t set, std::uint8_t bearer, std::uint8_t** block);
// Writes bearer b's record from the block (b's size) and frees it.
std::uint8_t WapSett_WriteSetField(std::uint8_t type, std::uint8_t set, std::uint8_t bearer, std::uint8_t* block);

// An allocated UCS-2 string with its terminator.
std::uint8_t WapSett_ReadStringUcs2(std::uint16_t id, std::uint16_t** block);
// An allocated 8-bit copy (a character above 127 ends the copy); on failure
// an allocated empty string and the status.
std::uint8_t WapSett_ReadString(std::uint16_t id, char** block);
// Writes the 8-bit text (null: empty) as UCS-2, cut to `maximum` characters.
std::uint8_t WapSett_WriteString(std::uint16_t id, const char* text, std::uint16_t maximum);
// Writes min(maximum, length) characters of the UCS-2 block and frees it.
std::uint8_t WapSett_WriteStringUcs2(std::uint16_t id, std::uint16_t* block, std::uint16_t maximum);
// Converts the 8-bit block, writes it and frees the block.
std::uint8_t WapSett_WriteStringAscii(char* block, std::uint16_t id, std::uint16_t maximum);
// The set's name as an allocated UCS-2 string; an allocated empty string
// when the set cannot be read.
std::uint8_t WapSett_GetNameUcs2(std::uint8_t type, std::uint8_t set, std::uint16_t** block);

// An allocated full set copied from the type's fallback (its texts point to
// constant empty strings); 48 for an unknown type.
std::uint8_t WapSett_NewEmptyFullSet(std::uint8_t type, WapFullSet** block);
// Replaces the whole set: the set record's bytes and strings, the bearer
// selector, the data call and GPRS records and their strings. The caller
// keeps the full set.
std::uint8_t WapSett_WriteFullSet(std::uint8_t type, std::uint8_t set, const WapFullSet* full);
// Factory reset: every set that is not write-protected gets its type's
// fallback; active indexes stay.
std::uint8_t WapSett_ResetUnprotected();

// Always 4.
std::uint8_t WapSett_GetFixedMode(std::uint8_t type, std::uint8_t* mode);
// On set 0 of the type: clears flag bits 3 to 7, sets bit 2 when the value
// is 4 (else clears it) and writes set 0.
std::uint8_t WapSett_SetModeFlag(std::uint8_t type, std::uint8_t value);

// The settings lock, a flag that serialises multi-step changes (not a
// waiting lock): 1 when it was free and is now taken, 0 when taken already.
std::uint8_t WapSett_Lock();
void WapSett_Unlock();

// Frees a block the store handed out (null is ignored).
void WapSett_Free(void* block);

// ---- Protection ----

// The operations on flags bit 1 (write-protected), in this order. The
// browser's script runtime owns them and installs its table when it starts;
// the store, the settings server and the settings applications reach them
// through WapSett_GetProtectOps.
struct WapSett_ProtectOps_t {
    int (*isProtected)(std::uint8_t type, std::uint8_t set, std::uint8_t* value);  // value 2: protected
    int (*protect)(std::uint8_t type, std::uint8_t set);
    int (*unprotect)(std::uint8_t type, std::uint8_t set);
    int (*countProtected)(std::uint8_t type, std::uint8_t* count);
};
// Installs the table (null: none).
void WapSett_SetProtectOps(const WapSett_ProtectOps_t* ops);
// The installed table; before one is installed the store's own, which
// reads and writes the same bit by the same rules.
const WapSett_ProtectOps_t* WapSett_GetProtectOps();
