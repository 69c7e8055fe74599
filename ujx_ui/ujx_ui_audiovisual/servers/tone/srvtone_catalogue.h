// The tone server's catalogue side (source srvtone_tunecontrol_basic, on the
// tone server object): stored tunes in permanent memory group 9, the tone
// type settings records of group 10 and their loading from the language
// pack's tone type table, the tone source class of category 7, the user
// profile's sound settings and the catalogue requests (list, get, save,
// delete, save and read in parts).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_source.h"

constexpr std::uint16_t SRVTONE_SETTINGS_GROUP = 10;  // tone type settings, record = tone type
constexpr std::uint16_t SRVTONE_STORED_GROUP = 9;     // stored tunes, record = tone id - 404
constexpr std::uint32_t SRVTONE_SOURCE_CATEGORY = 7;  // CM Source Toneserver Tune
constexpr std::uint8_t SRVTONE_GLOBAL_TYPE = 29;      // the global record
constexpr std::uint16_t SRVTONE_TEXT_NUMBERED_NAME = 2457;

// A tone type settings record (20 bytes, host order, as stored).
struct SrvtoneTypeSettings {
    std::uint16_t main_category;
    std::uint16_t alt_category;
    std::uint32_t main_number;
    std::uint32_t alt_number;
    std::uint8_t volume;
    std::int8_t transposition;
    std::uint8_t priority;
    std::uint8_t repeat;
    std::uint16_t flags;
    std::uint8_t option;
    std::uint8_t routing;
};
static_assert(sizeof(SrvtoneTypeSettings) == 20);

// Record `type` of group 10; false when it cannot be read or `type` is 0xFF.
bool srvtone_settings_read(std::uint8_t type, SrvtoneTypeSettings* settings);
bool srvtone_settings_write(std::uint8_t type, const SrvtoneTypeSettings* settings);

// Loads the tone type table into group 10 (rewriting a record when forced,
// unreadable, or not of category 7); returns 1 when the pack holds the
// table, else 0 (group 10 untouched).
std::uint8_t srvtone_tonetable_load(bool force);

// The tone record of a chunk number (1 to 156) or a stored id (404 to 408):
// for a stored id its 4-byte header is read into `header` (name length
// incremented by one so that both kinds read alike) and `header` returned;
// null when there is no such tone.
const std::uint8_t* srvtone_tone_get(std::uint16_t chunk_or_stored, std::uint8_t header[4]);
// The tone type of a public id (built-in or stored), 0 when it has none.
std::uint8_t srvtone_tone_type(std::uint16_t id);

// The index a lookup by public id `id` uses: the chunk number of a built-in
// tone (0 for an id the tone id table does not hold), a stored id as it is.
std::uint16_t srvtone_tone_lookup_index(std::uint16_t id);
// The name of the tone of `record` (srvtone_tone_get's for `chunk_or_stored`)
// into `dest`, zero-terminated, at most `capacity` units with the terminator;
// returns its units. With a non-zero `number` a built-in tone's name is text
// SRVTONE_TEXT_NUMBERED_NAME formatted with that number. A stored tune's
// name that cannot be read is reported by assertion and given empty.
std::size_t srvtone_tone_name_get(std::uint16_t* dest, std::size_t capacity, std::uint16_t chunk_or_stored,
                                  const std::uint8_t* record, unsigned number);
// The L data bytes of the tone of `record` into `dest` when they fit
// `capacity`; returns L, or 0 when they do not fit or (reported by
// assertion) a stored tune's data cannot be read.
std::size_t srvtone_tone_data_get(std::uint8_t* dest, std::size_t capacity, std::uint16_t chunk_or_stored,
                                  const std::uint8_t* record);

// The tone source class: a source of category 7 whose number is a public
// tone id holds the tone's data as one fragment (empty for an unknown tone);
// 0xC018 with key 0 gives its name, a new block the caller frees.
extern const OocClass CM_Source_Toneserver_Tune_Class;
// Registers the class `CM Source Toneserver Tune` for category 7 and deletes
// the stored-tune records left unfinished by a piecewise write.
void toneserver_tune_source_register();
// Deletes every stored tune (the factory reset's byte 0xFF).
void srvtone_stored_delete_all();

// The cached catalogue list, kept by the server object from the first list
// request until it deactivates.
struct SrvtoneCatalogue {
    std::uint16_t* list;  // chunk numbers and the stored ids, or null
    std::size_t count;
};
void srvtone_catalogue_free(SrvtoneCatalogue* catalogue);

// Handles the catalogue requests of resource 0x1F (list 0x07, save 0x0E,
// delete 0x10, get 0x12, save part 0x25, read part 0x27): the answer goes to
// `sender` as the response of `server`. Returns false for any other message
// (left to the caller). `payload` stays the caller's.
bool srvtone_catalogue_handle(void* server, SrvtoneCatalogue* catalogue, void* sender, std::uint8_t* payload);

// A request shorter than its layout is never read past its end: the list
// is answered with no entries, the save, delete and get requests with status
// 6 (the get's in ToneGetFailResp), the part requests with status 6 and
// detail 0. A list entry's name is cut to SRVTONE_LIST_NAME_MAX units so that
// its length fits the entry's length byte.
constexpr std::size_t SRVTONE_LIST_NAME_MAX = 122;
// The longest name a stored tune may have (its N, one more, is a byte): a
// save or first part with a longer one gets status 6.
constexpr unsigned SRVTONE_STORED_NAME_MAX = 254;
// The most bytes of a saved tune written to permanent memory at once.
constexpr std::size_t SRVTONE_SAVE_STEP = 1000;

// The check a saved note sequence must pass: the tune player's full
// duration check (srvtone_seq_duration with flag 1: 0 for an invalid
// sequence). The server sets it when it is constructed; until then a
// structural check stands in (header 0 or 12, every element inside the data
// and no invalid note code before the end code 11).
using SrvtoneSequenceCheck = std::uint32_t (*)(const std::uint8_t* data, std::uint32_t length, int flag);
void srvtone_catalogue_sequence_check_set(SrvtoneSequenceCheck check);

// The profile server's sound settings (resource 0x39): the request sent at
// start, its answer 0x3902 and the indication 0x390B of one changed setting;
// each value rewrites group 10's records.
void srvtone_profile_request_send(void* server);
void srvtone_profile_answer(const std::uint8_t* payload);
void srvtone_profile_changed(const std::uint8_t* payload);
