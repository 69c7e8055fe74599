// The persistent logical memory `PersistentMemoryClass`: a memory whose
// records are kept by a physical memory (the permanent memory, one record
// image per location, or a SIM file), with its free-location bitmap, order
// lists, caller-group table and a four-byte recovery record kept in the
// physical memory's auxiliary data records. The contacts (id 5) and the
// voice mailbox numbers (id 9) are plain instances; the SIM phonebooks,
// caller groups, speed-dial references and call logs derive from it and
// override some of its events.
//
// Every operation that waits for the physical memory is a step machine whose
// progress lives in a context object held by the request handler the
// phonebook server is running (IHandler events 0x8001 / 0x8002): it answers
// PB_MEM_PENDING (1) while waiting, and the caller calls the same event again
// with the same arguments once the answer has arrived, until it answers
// PB_MEM_DONE (2). Status values (pb_protocol.h, pb_memif.h) are written
// through the caller's status pointer when the operation finishes.
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "pb_memif.h"
#include "pb_physmem.h"

// ---- Results ----

constexpr OocWord PB_MEM_PENDING = 1;
constexpr OocWord PB_MEM_DONE = 2;

// ---- The field table ----

// One entry per field type the memory accepts; the table ends with an entry
// whose type is 0.
struct PbFieldTableEntry {
    std::uint8_t type;       // field type (pb_field.h)
    std::uint8_t flag;       // reported by PB_MEM_GET_FIELD_INFO; 1 = a summary type
    std::uint8_t max_count;  // most fields of this type (and those counted with it) in one record
    std::uint16_t max_size;  // most value bytes; 0: the field definition's
};

// ---- The memory record ----

// The fields of a persistent memory after those of every logical memory. A
// derived memory puts its own fields behind these.
struct PbPersistentMemory {
    PbLogicalMemory base;
    PbPhysMem* phys;                 // PbPhysMemIfPMM or PbPhysMemIfSim object
    std::uint8_t* status_sb;         // the memory-status sub-block being built by PB_MEM_GET_STATUS
    std::uint8_t list_cursor;        // the order list a multi-list operation works on
    std::uint8_t recovery_pending;   // 1 while a recovery bracket set with the recovery flag is open
    const PbFieldTableEntry* fields; // the memory's field table
    void* cli_table;                 // CliMgr object (pb_managers.h) or null
};

extern const OocClass PersistentMemoryClass;

// ---- The recovery record ----

// Auxiliary data record key of a memory's recovery record: memory id * 13 + 18;
// 4 bytes {location (16-bit, host order), operation, 0}.
constexpr std::uint16_t pb_recovery_key(std::uint8_t memory_id) {
    return static_cast<std::uint16_t>(memory_id * 13 + 18);
}
constexpr std::uint16_t PB_RECOVERY_RECORD_LENGTH = 4;

// Recovery operations.
constexpr std::uint8_t PB_RECOVERY_NONE = 0;
constexpr std::uint8_t PB_RECOVERY_WRITE = 1;        // a record or field write at the location
constexpr std::uint8_t PB_RECOVERY_ERASE = 2;        // an erase of the record at the location
constexpr std::uint8_t PB_RECOVERY_ERASE_ALL = 3;    // an erase of the whole memory (location 0xFFFF)
constexpr std::uint8_t PB_RECOVERY_RESERVATION = 4;  // a reservation by a client (location 0xFFFF)
constexpr std::uint8_t PB_RECOVERY_FACTORY_SET = 5;  // a factory setting (location 0xFFFF)

// The out argument of PB_MEM_GET_RECOVERY_STATE.
struct PbRecoveryState {
    std::uint16_t location;  // 0xFFFF when there is no record
    std::uint8_t operation;
};

// The argument of PB_MEM_ERASE_REFERENCES: the referenced record.
struct PbReferencedRecord {
    std::uint8_t memory_id;
    std::uint16_t location;  // 0: every location of the memory
    std::uint8_t field_id;   // 0 (with a location): every field
};

// ---- Events of PersistentMemoryClass ----
//
// The step machines keep their contexts in the request handler the server
// is running (pb_wiring_current_handler()): without one an event that needs
// a context does nothing and answers PB_MEM_DONE, writing no status.
//
// Arguments in the order of the event call. "status bytes" is a pointer to
// at least three bytes, of which [1] receives the status and [2] the reply
// code; "status" is a pointer to one status byte. Each answers PB_MEM_DONE
// or PB_MEM_PENDING unless said otherwise.

// (iterator, key record, status bytes): read the record the iterator selects
// (by location, first/last, next/previous, along a list, search by key).
constexpr std::uint16_t PB_MEM_READ_RECORD = 0x85B0;
// (record, status bytes): write at the record's location (0xFFFF: a new
// one); [2] 2 new or 3 replaced.
constexpr std::uint16_t PB_MEM_WRITE_RECORD = 0x85B1;
// (16-bit location, status, 32-bit record key).
constexpr std::uint16_t PB_MEM_ERASE_RECORD = 0x85B2;
constexpr std::uint16_t PB_MEM_READ_FIELD = 0x85B3;    // (record, status)
constexpr std::uint16_t PB_MEM_WRITE_FIELD = 0x85B4;   // (record, status)
// (record, status bytes): [2] 3 record kept, 4 record erased.
constexpr std::uint16_t PB_MEM_ERASE_FIELD = 0x85B5;
// (std::uint8_t** sub-block out, status): a new memory block (os_mem.h)
// holding the memory-status sub-block, 12 bytes: id PB_SB_MEMORY_STATUS,
// 0, length 12 (host order), then at PB_MST_* the capacity, used count,
// percentage and memory kind (pb_protocol.h); the caller frees it with
// os_block_dealloc.
constexpr std::uint16_t PB_MEM_GET_STATUS = 0x85B6;
// PB_MEM_INIT (0x85B7, pb_memif.h) on a persistent memory: (status[, reason]);
// the id and managers are kept, the location manager reset (every location
// free until PB_MEM_INIT_ORDER_LISTS loads the bitmap).
constexpr std::uint16_t PB_MEM_ERASE_ALL = 0x85B8;             // (status, 8-bit force)
constexpr std::uint16_t PB_MEM_FACTORY_SET = 0x85BB;           // (status, 8-bit force)
// (16-bit cut-off request, status, 8-bit only-if-needed).
constexpr std::uint16_t PB_MEM_RESORT_ALL = 0x85BC;
constexpr std::uint16_t PB_MEM_RESET_COUNTERS = 0x85BE;        // call logs: (status, 8-bit which)
constexpr std::uint16_t PB_MEM_INIT_ORDER_LISTS = 0x85BF;      // (8-bit reason)
constexpr std::uint16_t PB_MEM_GET_RECOVERY_STATE = 0x85C1;    // (PbRecoveryState* out)
// (16-bit location, 8-bit operation, 8-bit recovery flag). A write of a
// new record (location 0xFFFF) writes {its location, PB_RECOVERY_WRITE}
// itself once the location is chosen (unless a bracket with the recovery
// flag is open); the caller clears the record afterwards.
constexpr std::uint16_t PB_MEM_SET_RECOVERY_STATE = 0x85C2;
// (16-bit location, status, std::uint32_t* record key out).
constexpr std::uint16_t PB_MEM_RECOVER_WRITE = 0x85C3;
constexpr std::uint16_t PB_MEM_RECOVER_ERASE = 0x85C4;
constexpr std::uint16_t PB_MEM_RECOVER_ALL = 0x85C5;           // (status)
// (record: its location in and out, 8-bit mode, status): synchronous.
constexpr std::uint16_t PB_MEM_FIND_EMPTY_LOCATION = 0x85C6;
// (record: its location, std::uint8_t* result out (2 used, 1 free), status): synchronous.
constexpr std::uint16_t PB_MEM_CHECK_LOCATION = 0x85C7;
constexpr std::uint16_t PB_MEM_RECOVER_ALL_ALT = 0x85C8;       // (status)
// Reference memories: (const PbReferencedRecord*).
constexpr std::uint16_t PB_MEM_ERASE_REFERENCES = 0x85CA;
constexpr std::uint16_t PB_MEM_FACTORY_SET_PRESERVE = 0x85D3;  // (status)
// (iterator: its location, record naming the types, status).
constexpr std::uint16_t PB_MEM_GET_DEFAULT_FIELD = 0x85D5;
constexpr std::uint16_t PB_MEM_SET_DEFAULT_FIELD = 0x85D6;     // (record, status)
// (order list, 16-bit cut-off request, status).
constexpr std::uint16_t PB_MEM_RESORT = 0x4481;
// (std::uint8_t* count out) -> a new memory block of count field
// descriptions (PbFieldInfo), or null; synchronous; the caller frees it
// with os_block_dealloc.
constexpr std::uint16_t PB_MEM_GET_FIELD_INFO = 0x4485;

// Reasons of PB_MEM_INIT and PB_MEM_INIT_ORDER_LISTS.
constexpr std::uint8_t PB_INIT_REASON_SIM_READY = 2;
constexpr std::uint8_t PB_INIT_REASON_START = 4;

// One description of PB_MEM_GET_FIELD_INFO's block.
struct PbFieldInfo {
    std::uint8_t type;
    std::uint8_t flag;
    std::uint8_t kind;        // the type's kind number
    std::uint8_t value_code;  // the type's value code
    std::uint8_t max_count;
    std::uint8_t attr_count;
    std::uint16_t max_size;   // in bytes
};

// ---- Field tables of the plain instances ----

// The contacts (memory 5): name 1, numbers 5, caller group 1, postal
// addresses, e-mail addresses, notes and web addresses 5 together, one
// PB_FT_BYTES8_51.
extern const PbFieldTableEntry PbFieldTablePhone[];
// The voice mailbox numbers (memory 9): a name, a number and a short text.
extern const PbFieldTableEntry PbFieldTableMailbox[];

// ---- Stop points of a test ----

// A test that cuts the power in the middle of a change stops the phone at
// one of these steps; the hook is called in the phonebook task with the
// memory, the step, the location and (at PB_PERMEM_STEP_RECOVERY_SET) the
// recovery operation just stored. Null in the product: nothing is called.
constexpr std::uint8_t PB_PERMEM_STEP_RECOVERY_SET = 1;    // a recovery record other than 0 is stored
constexpr std::uint8_t PB_PERMEM_STEP_IMAGE_WRITTEN = 2;   // a record's image is stored, its lists not yet
constexpr std::uint8_t PB_PERMEM_STEP_IMAGE_DELETED = 3;   // a record's image is gone, its lists not yet
using PbPermemStepHook = void (*)(std::uint8_t memory_id, std::uint8_t step, std::uint16_t location,
                                  std::uint8_t operation);
extern PbPermemStepHook pb_permem_step_hook;
