// The phonebook's two physical memories: the permanent memory
// (PbPhysMemIfPMM, physical memory id 2) and the SIM card's lists through
// the SIM server on resource 9 (PbPhysMemIfSim, id 1). Both are framework
// classes (base Object) with one static object each; a logical memory reads,
// writes and deletes one Record at its location through the events
// 0x85A0-0x85AD and then takes the outcome, the result pair, with
// PB_PHYS_RESULT_GET.
//
// An event answers 2 when the result pair already holds the outcome, and 1
// when a SIM request is on its way: the caller gives up control and comes
// back to the same step once the SIM answer has been processed (the pair is
// then filled). A result record belongs to whoever takes it: the caller
// deletes it; a new result overwrites the pointer without deleting it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "pb_record.h"

// The outcome of the last operation: the record it produced (or null) and
// its phonebook status (PB_STATUS_OK or an error value).
struct PbPhysResult {
    Record* record;
    std::uint8_t status;
};

// Both classes' objects.
struct PbPhysMem {
    const OocClass* cls;
    PbPhysResult result;
};

extern const OocClass PbPhysMemIfPMM_Class;
extern const OocClass PbPhysMemIfSim_Class;

// The two static objects (result {null, PB_STATUS_OK} at the start).
PbPhysMem* pb_physmem_pmm();
PbPhysMem* pb_physmem_sim();

// Events (arguments in the order of the event call).
constexpr std::uint16_t PB_PHYS_READ = 0x85A0;          // (record: memory id, location) -> 2 / 1
constexpr std::uint16_t PB_PHYS_WRITE = 0x85A1;         // (record) -> 2 / 1
constexpr std::uint16_t PB_PHYS_DELETE = 0x85A2;        // (record: memory id, location) -> 2 / 1
constexpr std::uint16_t PB_PHYS_RESULT_SET = 0x85A3;    // (8-bit status, record or null) -> 1 (PMM only)
constexpr std::uint16_t PB_PHYS_RESULT_GET = 0x85A4;    // () -> PbPhysResult*
constexpr std::uint16_t PB_PHYS_DATA_READ = 0x85A9;     // (16-bit key, 16-bit maximum, buffer) -> 2
constexpr std::uint16_t PB_PHYS_DATA_WRITE = 0x85AA;    // (16-bit key, 16-bit length, data) -> 2
constexpr std::uint16_t PB_PHYS_FREE_GET = 0x85AB;      // (memory id, out 32-bit) -> 2
constexpr std::uint16_t PB_PHYS_RESERVED_GET = 0x85AC;  // (memory id, out 32-bit) -> 2
constexpr std::uint16_t PB_PHYS_CLEAR = 0x85AD;         // (memory id) -> 2

// The answers of the record events.
constexpr OocWord PB_PHYS_PENDING = 1;
constexpr OocWord PB_PHYS_DONE = 2;

// ---- Permanent memory ----

// The group of a memory id (0 when it has none).
std::uint8_t pb_phys_pmm_group(std::uint8_t memory_id);
// The group of the auxiliary data records.
constexpr std::uint8_t PB_PHYS_DATA_GROUP = 0x42;
constexpr std::size_t PB_PHYS_DATA_KEYS = 24;
// The record index of an auxiliary data key; -1 for a key outside the table.
int pb_phys_data_index(std::uint16_t key);
// A permanent-memory status as a phonebook status.
std::uint8_t pb_phys_pmm_status(std::uint8_t pmm_status);

// ---- SIM ----

// The SIM list code of a memory id (0 when it has none), and back (0 for an
// unknown code).
std::uint8_t pb_phys_sim_list(std::uint8_t memory_id);
std::uint8_t pb_phys_sim_memory(std::uint8_t list_code);
// A SIM status as a phonebook status.
std::uint8_t pb_phys_sim_status(std::uint8_t sim_status);

// The SIM server's list information, by default the SIM server's own
// functions (the data cache's dialling sizes of ADN, FDN and SDN, 4 bytes
// each, and the own number list's 20 bytes); each answers 1 when held.
struct PbPhysSimInfo {
    int (*adn)(std::uint8_t out[4]);
    int (*fdn)(std::uint8_t out[4]);
    int (*sdn)(std::uint8_t out[4]);
    int (*own_number)(std::uint8_t out[20]);
};
// Replaces the source of the list information (null: the SIM server's).
void pb_phys_sim_info_set(const PbPhysSimInfo* info);
// The source in use.
const PbPhysSimInfo* pb_phys_sim_info();
// The name and number limits of a memory's list in characters (capped at
// 50 and 48; both 0 when the information is not held or for a memory
// without a list).
void pb_phys_sim_limits(std::uint8_t memory_id, std::uint16_t* name, std::uint16_t* number);

// The object whose send-request event (SBC_REQUEST_SEND) takes the SIM
// object's requests to resource 9: the phonebook server.
void pb_phys_sim_server_set(void* server);
// The function the SIM object hands with each request: fills the SIM
// object's result pair from the answer and answers 1.
OocWord pb_phys_sim_answer(void* proxy, std::uint8_t* message, std::uint16_t key);

// The caller-group characters of a SIM name, groups 1 to 5.
inline constexpr ucs2_char PB_FIELD_GROUP_CHARS[5] = {0x00BF, 0x00A1, 0x00A3, 0x0024, 0x00A5};
