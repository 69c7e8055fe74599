// How the phonebook's parts find each other at run time: the server object
// (whose running request handler holds the memories' step contexts and whose
// request event takes the memories' own PB_CONTINUE_REQ) and the tables of
// logical and physical memories. The server registers itself when it is
// created; the phonebook task registers the configured tables before it
// creates the server; tests register their own.
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "pb_memif.h"
#include "pb_physmem.h"

// A memory table entry; a table ends with an entry of id 0 and no object.
struct PbMemTableEntry {
    PbLogicalMemory* memory;
    std::uint8_t id;
};

// A physical memory table entry; ends with an entry of id 0 and no object.
struct PbPhysTableEntry {
    PbPhysMem* memory;
    std::uint8_t id;
};

struct PbMemoryTables {
    const PbMemTableEntry* logical;     // the twelve logical memories, in index order
    const PbMemTableEntry* phone_sim;   // the phone and SIM contacts {0x05, 0x06} (selector 0x15)
    const PbMemTableEntry* references;  // the reference memories {0x0E}
    const PbPhysTableEntry* physical;   // {2: permanent memory, 1: SIM}
};

void pb_wiring_tables_set(const PbMemoryTables* tables);
const PbMemoryTables* pb_wiring_tables();  // null until registered
void pb_wiring_server_set(void* server);   // the phonebook server (an ISBC), null when gone
void* pb_wiring_server();
// The request handler the server is running now (ISBC::current), or null.
void* pb_wiring_current_handler();
