// Memories of the tests' own for the phonebook server: a logical memory
// derived from AbstractMemoryClass that answers the events of a persistent
// memory the server's handlers call (initialisation, order lists, the
// recovery record and the recovery operations, factory setting, re-sort)
// from fields a test sets, counts every call, and can answer
// PB_MEM_PENDING for a call: it then sends a request to the fixture's store
// (resource 0x65) through the server, keeping its step in a context of the
// running handler, and finishes the call when the handler calls it again
// after the store's answer. A permanent memory of the tests' own keeps the
// auxiliary data records (the default memory setting).
//
// The standard table has the twelve memories in the server's order with
// the ids of the phone: 0x05, 0x01, 0x02, 0x03, 0x0E, 0x09, 0x10, 0x06,
// 0x07, 0x13, 0x0C, 0x17; phone and SIM {0x05, 0x06}, references {0x0E},
// physical {2, 1}.
//
// Runs in the server's task (set the fields from pbt::in_server or in
// `prepare`).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pb_memif.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_wiring.h"

namespace pbd {

struct TestMemory {
    PbLogicalMemory base;
    // What the memory answers.
    std::uint8_t init_status;     // written by PB_MEM_INIT (1; PB_STATUS_NOT_PRESENT 0x26)
    PbRecoveryState recovery;     // the recovery record (GET reads it, SET writes it)
    std::uint16_t hold_event;     // the event whose next calls answer PB_MEM_PENDING
    std::uint8_t hold_count;      // how many of its calls are held, one store answer each
    // What it was asked.
    std::uint16_t last_set_location;
    std::uint8_t last_set_operation;
    std::uint8_t last_set_flag;
};

extern const OocClass TestMemory_Class;
// A location manager whose PB_ELM_IS_FREE answers `free_first` for 1.
struct TestLocationMgr {
    const OocClass* cls;
    std::uint8_t free_first;
};
extern const OocClass TestLocationMgr_Class;

struct TestPhys {
    PbPhysMem base;
    std::map<std::uint16_t, std::vector<std::uint8_t>>* data;  // key -> record
    std::uint8_t fail_reads;
    unsigned writes;
};
extern const OocClass TestPhys_Class;

// Resets every memory (ready state 255, counters 0, no reservation, no
// hold), the permanent memory (no data) and registers the standard table.
void reset_and_register();
TestMemory* memory(std::uint8_t id);
// The stored record of a memory's location, null when free (owned by the
// store).
Record* stored(std::uint8_t id, std::uint16_t location);
TestLocationMgr* location_mgr();  // the phone memory's
TestPhys* pmm();
// Calls of an event on a memory since the reset.
unsigned calls(std::uint8_t id, std::uint16_t event);
void calls_clear();

}  // namespace pbd
