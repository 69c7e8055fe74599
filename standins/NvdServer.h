// Stand-in for the non-volatile data server (resource 0x43, object 0x1C):
// it serves the reads (0x05, answered 0x06 with the bytes read) and writes
// (0x07, answered 0x08) of the records of item 0xDA (item 218, the
// contrast's offset and level, is its record 0) and item 0xE1 (record 0 the
// language the fixed folders were last named in, record 2 the media list's
// sort order) through those items' handlers
// (nvd_items.h) on permanent memory, the answer's status the handler's, and
// records every request; answers may be held until the test releases them;
// reads and writes of other items get status 1; it keeps the owners' table
// of the record groups and the list of default-backed record sets. Deleted
// by the issue that builds the non-volatile data server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t NVD_STANDIN_RESOURCE = 0x43;
constexpr std::uint16_t NVD_STANDIN_OBJECT = 0x1C;
// Item 218: group 0xDA, record 0.
constexpr std::uint32_t NVD_ITEM_CONTRAST = 0x00DA0000;
// Item 0xE1: record 0 the folders' language, record 2 the sort order.
constexpr std::uint32_t NVD_ITEM_FOLDER_LANGUAGE = 0x00E10000;
constexpr std::uint32_t NVD_ITEM_SORT_ORDER = 0x00E10002;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* nvd_server_standin_create(std::uint16_t object = NVD_STANDIN_OBJECT);
// The start-table entry's form (object 0x1C of CORE_HI_TASK): reads of
// items other than 0xDA and 0xE1, option 231 among them, get status 1.
void nvd_server_standin_start(std::uint16_t object);
void nvd_server_standin_delete();
// With `hold` the answers wait for nvd_server_standin_release (from the
// stand-in's task), which sends them in order.
void nvd_server_standin_hold(bool hold);
void nvd_server_standin_release();

// ---- Test view ----
std::vector<std::vector<std::uint8_t>> nvd_server_standin_requests();
void nvd_server_standin_reset();

// The owners' table: a record group's owner with its restore function
// (reason 0: restore the defaults; 0 when it acted). An owner entered
// again replaces its entry.
struct NvdOwner {
    std::uint8_t (*restore)(std::uint8_t reason);
    std::uint8_t group;
    std::uint16_t object;
    std::uint8_t resource;
};
void nvd_owner_add(const NvdOwner& owner);
std::vector<NvdOwner> nvd_owners();
// Runs the restore function of the group's owner; 1 when none is entered.
std::uint8_t nvd_owner_restore(std::uint8_t group, std::uint8_t reason);

// The list of default-backed record sets whose records the server resets,
// writes and reads for other parties (a set entered again is entered once).
// The requests below are the server's handling of one set's request, with
// the reply status they give (0 success, 1 failure); tests call them.
struct pmm_defrec_set;
void nvd_set_add(const pmm_defrec_set* set);
std::vector<const pmm_defrec_set*> nvd_sets();
// Reset: the set's callback kind 0; its answer 3 has the server clear the
// set's group.
std::uint8_t nvd_set_reset(std::uint8_t group);
// Write `length` bytes at `offset` of the record (id: group << 16 |
// record; offset 0xFFFF: the whole record): the callback kind 1 when the
// record is one of the set's.
std::uint8_t nvd_set_write(std::uint32_t record_id, std::uint16_t flags, std::uint16_t length, std::uint16_t offset,
                           const void* data);
// Read into `data` (the reply's data area): the callback kind 2.
std::uint8_t nvd_set_read(std::uint32_t record_id, std::uint16_t flags, std::uint16_t length, std::uint16_t offset,
                          void* data);
