// The home zone application (homezoneApplication, object 0xC1 of the UI
// task): shows on the idle screen whether the phone is inside one of the
// home or city zones the operator stored on the SIM card. The serving
// cell's grid coordinates come in cell broadcast message 221; the zones are
// circles on that grid. Cells already known to lie in a zone are kept on
// the SIM (per home zone) and in memory (five cells), so that a known cell
// shows its zone at once. It opens no panel: a soft indication with the
// zone's tag, the home zone indicator, and a second soft indication during
// calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "ucs2.h"

struct PANEL_CHILD_ENTRY;

constexpr std::uint16_t HOMEZONE_OBJECT = 0xC1;

// Resources it talks to.
constexpr std::uint8_t HZ_RES_CALL = 0x01;
constexpr std::uint8_t HZ_RES_SMS = 0x02;
constexpr std::uint8_t HZ_RES_SIM = 0x09;
constexpr std::uint8_t HZ_RES_NET = 0x0A;
constexpr std::uint8_t HZ_RES_STORE = 0x7A;

// The cell broadcast message that carries the cell's coordinates.
constexpr std::uint16_t HZ_CB_IDENTIFIER = 221;
constexpr std::size_t HZ_CB_REQUEST_SIZE = 11;
// The broadcast page record (the SMS server's page sub-block): the
// identifier at 4 and 5, the page parameter at 7, the packed text from 8.
constexpr std::size_t HZ_PAGE_SIZE = 92;
constexpr std::size_t HZ_PAGE_TEXT = 8;
// The SIM's zone parameters (answer 0x63, sub-code 0x4C).
constexpr std::size_t HZ_PARAMS_SIZE = 228;
constexpr std::size_t HZ_PARAMS_ZONES = 68;
constexpr std::size_t HZ_PARAMS_ZONE_SIZE = 40;

constexpr unsigned HZ_ZONES = 4;
constexpr std::size_t HZ_TAG = 12;
// SIM cache records read per zone, and those the erase and the rotating
// record number cover.
constexpr std::uint8_t HZ_SIM_RECORDS = 22;
constexpr std::uint8_t HZ_ROTATING_RECORDS = 21;
constexpr unsigned HZ_CACHE_CELLS = 5;
// Coordinates further apart than this on either axis are outside.
constexpr std::uint32_t HZ_COORDINATE_LIMIT = 10000;
// The wait for a broadcast page: 60 seconds.
constexpr std::uint16_t HZ_PAGE_TICKS = 12000;
constexpr std::uint8_t HZ_TIMER_USER = 1;
constexpr std::uint8_t HZ_NOT_CACHED = 99;

// States.
enum : std::uint8_t {
    HZ_WAIT_CB_ANSWER = 1,
    HZ_READ_CELL = 2,
    HZ_IDLE = 3,
    HZ_WAIT_PAGE = 4,
    HZ_CALLS_AFTER_TIMEOUT = 5,
    HZ_READ_SIM_CACHE = 6,
    HZ_READ_CALLS = 7,
    HZ_SIM_CHECK = 8,
    HZ_WAIT_SIM = 9,
    HZ_ERASE = 10,
    HZ_SHOWN = 11,
    HZ_SHOWN_IN_CALL = 12,
    HZ_SIM_CHECK_AGAIN = 13,
    HZ_READ_PARAMS = 14,
    HZ_WRITE_SIM_CACHE = 15,
    HZ_CALLS_AFTER_CELL = 16,
};

// Modes: what the flow is doing.
enum : std::uint16_t {
    HZ_MODE_OTHER_PAGE = 0,
    HZ_MODE_PAGE = 1,
    HZ_MODE_TIMEOUT = 2,
    HZ_MODE_EVALUATED = 4,
    HZ_MODE_FROM_CACHE = 5,
    HZ_MODE_CELL_CHANGED = 6,
    HZ_MODE_SIM_EVENT = 7,
    HZ_MODE_CALL_ENDED = 8,
};

// Zone kinds, results, cache entry statuses, the SIM's service.
constexpr std::uint8_t HZ_KIND_HOME = 1, HZ_KIND_NONE = 2, HZ_KIND_CITY = 5;
constexpr std::uint8_t HZ_RESULT_HOME = 1, HZ_RESULT_CITY = 2, HZ_RESULT_NONE = 3;
constexpr std::uint8_t HZ_CACHE_CITY = 0, HZ_CACHE_OUTSIDE = 1, HZ_CACHE_EMPTY = 2, HZ_CACHE_HOME = 5;
constexpr std::uint8_t HZ_SIM_SERVICE = 6, HZ_SIM_NO_SERVICE = 1;

// The indication descriptors it shows.
const PANEL_CHILD_ENTRY* hz_indicator();
const PANEL_CHILD_ENTRY* hz_tag_indication();
const PANEL_CHILD_ENTRY* hz_call_indication();

// ---- The pure parts ----

struct HzZone {
    std::uint32_t x, y, radius2;
    std::uint8_t flags;              // the kind in bits 0 and 1
    ucs2_char tag[HZ_TAG + 1];       // zero-terminated
};
struct HzZoneParams {
    std::uint8_t status;
    HzZone zone[HZ_ZONES];
};
// The zone parameter answer {t, 0x63, 0x4C, status, ...}, read within its
// `n` bytes (what lies beyond reads as 0). False when it is not such an
// answer or its status is not 1 (read); `out` then holds the status alone.
bool hz_zone_params_parse(const std::uint8_t* p, std::size_t n, HzZoneParams* out);
// Each zone's kind: home (flags & 3 = 1), city (3) or none.
void hz_zone_kinds(const HzZoneParams& params, std::uint8_t (&kinds)[HZ_ZONES]);

// The coordinates of a broadcast page record of `n` bytes (at most
// HZ_PAGE_SIZE are read): its text unpacked from 7-bit and converted from
// the GSM alphabet; characters 1 to 6 are X, 7 to 12 Y, each digit the low
// 4 bits of its character. False when a character's low 4 bits are 10 or
// more, or the record holds fewer than 12 characters.
bool hz_coordinates_parse(const std::uint8_t* page, std::size_t n, std::uint32_t* x, std::uint32_t* y);

// The zone flags of one evaluation.
struct HzZoneFlags {
    std::uint8_t in_zone[HZ_ZONES];
    std::uint8_t entered[HZ_ZONES];
    std::uint8_t left[HZ_ZONES];
    std::uint8_t city[HZ_ZONES];
};
// The zone check of a broadcast's X and Y against the zones of kind home
// or city: updates the flags and gives the result (HZ_RESULT_*) with the
// index of the zone whose tag is shown (`zone`, untouched for none).
std::uint8_t hz_zone_check(const HzZoneParams& params, const std::uint8_t (&kinds)[HZ_ZONES], HzZoneFlags* flags,
                           std::uint32_t x, std::uint32_t y, unsigned* zone);

// ---- The application ----

struct HzCell {
    std::uint16_t lac;
    std::uint16_t ci;  // the low 16 bits of the cell id
    std::uint8_t reg_state;
    std::uint8_t valid;
};
// The network server's registration answer or indication {t, id, status,
// count, sub-blocks...}, read within its `n` bytes: sub-block 0 gives the
// registration state, sub-block 9 the cell; valid when both are there.
HzCell hz_cell_parse(const std::uint8_t* p, std::size_t n);

struct HzCacheEntry {
    std::uint16_t ci;
    std::uint16_t lac;
    ucs2_char tag[HZ_TAG + 1];
    std::uint8_t status;  // HZ_CACHE_*
};
struct HzSimWrite {
    std::uint8_t zone;    // 1 to 4
    std::uint8_t record;  // 1 to 22
    std::uint16_t lac, ci;
};
constexpr unsigned HZ_WRITES = HZ_ZONES * HZ_SIM_RECORDS;

struct homezoneApplication {
    PanelApp app;
    std::uint16_t stack[7];
    std::uint8_t depth;
    std::uint16_t mode;
    std::uint8_t sim_event[2];   // kind and status of the last SIM event
    std::uint8_t store_record;   // the last settings store indication's record
    std::uint8_t kinds[HZ_ZONES];
    std::uint8_t saved_kinds[HZ_ZONES];
    std::uint8_t kinds_saved;
    HzZoneFlags flags;
    std::uint8_t found_record[HZ_ZONES];  // 0: none
    std::uint8_t empty_record[HZ_ZONES];  // 0: none
    HzZoneParams params;
    std::uint8_t page[HZ_PAGE_SIZE];
    std::uint8_t page_length;  // the bytes of it the message held
    std::uint8_t page_stored;
    ucs2_char shown_tag[HZ_TAG + 1];
    text_param tag_param;
    std::uint32_t x, y;
    HzCell cell;      // the current cell
    HzCell new_cell;  // the one last reported
    std::uint32_t timer;
    std::uint8_t timer_running;
    std::uint8_t reevaluate;
    std::uint8_t result;
    std::uint8_t sim_record;     // the record being read
    std::uint8_t zone;           // the zone being read (0 to 3)
    std::uint8_t calls_in_zone;
    std::uint8_t home_sim;       // HZ_SIM_SERVICE or HZ_SIM_NO_SERVICE
    std::uint8_t cache_index;    // HZ_NOT_CACHED when the lookup missed
    std::uint8_t rotating_record;
    std::uint8_t state;
    std::uint8_t shown_zone;     // the zone whose tag is shown
    std::uint8_t calls_for_cell; // the call status read follows a cell change
    HzCacheEntry cache[HZ_CACHE_CELLS];
    std::uint8_t cache_ready;
    HzSimWrite writes[HZ_WRITES];
    std::uint8_t write_count, write_next;
    std::uint8_t writes_then;  // what follows the writes: 0 the cache lookup, 1 the cache update
};
extern const OocClass homezoneApplication_Class;

// Start-table creation (object 0xC1): the one static instance.
void homezoneApplication_create(std::uint16_t object);
homezoneApplication* homezone_get();
// Unregisters the instance and deletes its timer (tests).
void homezone_destroy();
