// The phonebook's special memories and the configuration of all twelve:
//   PbLmSimClass     a SIM phonebook with order lists (ADN 6, FDN 7), rebuilt
//                    from the card at every SIM-ready indication;
//   PbLmSimNolClass  a SIM file without order lists (12, 19, 23);
//   PbLmCliClass     the caller groups (16) with their factory setting;
//   PbLmRefClass     the speed-dial references (14);
//   PB_LOG_MEM_STM   the call logs (1, 2, 3; pb_calllog.h).
// Every class derives from PersistentMemoryClass (pb_permem.h) and answers
// only the events it changes; the others go to the base.
//
// The memory objects are static and wired to their physical memory, compare
// manager, order lists and managers below; the tables the server looks them
// up in are PbMemoryTablesConfig.
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "isbc.h"
#include "pb_managers.h"
#include "pb_order.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_wiring.h"

// ---- Classes ----

extern const OocClass PbLmSimClass;
extern const OocClass PbLmSimNolClass;  // derived from PbLmSimClass
extern const OocClass PbLmCliClass;
extern const OocClass PbLmRefClass;

// The step contexts (SBCContext subclasses held by the running request
// handler; state in SBCContext::step).
extern const OocClass PbLmSim_InitOrderListsContext;
extern const OocClass InitOrderListsContext;
extern const OocClass EraseAllAdnContext;
extern const OocClass LmCliFactorySetContext;
extern const OocClass EraseReferenseContext;

// Capacity of a SIM memory at most.
constexpr std::uint16_t PB_LMEM_SIM_MAX = 250;
// Cut-off request of the re-sort that ends a SIM phonebook's initialisation.
constexpr std::uint16_t PB_LMEM_SIM_RESORT_CUTOFF = 10;
// Status of PB_MEM_INIT of a SIM memory at phone start-up (PB_STATUS_NOT_PRESENT).
constexpr std::uint8_t PB_LMEM_SIM_NOT_YET = 0x26;

// The capacity a SIM memory gets from the SIM server's file information
// (pb_phys_sim_info(), the source the SIM physical memory reads its limits
// from): memory 6 the ADN record count byte, 7 the FDN one, 12 the 16-bit
// SDN record count, 23 byte 3 of the own-number list information, 19
// always 250; never above 250, 0 when the getter does not answer 1.
std::uint16_t pb_lmem_sim_capacity(std::uint8_t memory_id);

// ---- The configured memories ----

// The twelve memory objects (the call logs are PbLogMemory, pb_calllog.h,
// whose first member is a PbPersistentMemory).
extern PbPersistentMemory PbMemPhone;         // 5
extern PbPersistentMemory PbMemSpeedDial;     // 14
extern PbPersistentMemory PbMemVoiceMailbox;  // 9
extern PbPersistentMemory PbMemCallerGroups;  // 16
extern PbPersistentMemory PbMemSim;           // 6
extern PbPersistentMemory PbMemFdn;           // 7
extern PbPersistentMemory PbMemSimList13;     // 19
extern PbPersistentMemory PbMemSimList0C;     // 12
extern PbPersistentMemory PbMemSimList17;     // 23
// The configured memory of a memory id, null for an id without one.
PbLogicalMemory* pb_lmem_memory(std::uint8_t memory_id);
// Puts every configured memory, its managers and lists back to their
// initial state (used count 0, access state 255, every location free, empty
// lists); the phonebook does this once before it creates the server, tests
// between cases.
void pb_lmem_config_reset();

// The logical table (memory ids 5, 1, 2, 3, 14, 9, 16, 6, 7, 19, 12, 23 and
// the end), the phone-and-SIM list {5, 6}, the references {14} and the
// physical memories {2 the permanent memory, 1 the SIM}.
extern const PbMemoryTables PbMemoryTablesConfig;

// The field tables of the memories that are not plain persistent memories.
extern const PbFieldTableEntry PbFieldTableCallLog[];      // 1, 2, 3
extern const PbFieldTableEntry PbFieldTableSpeedDial[];    // 14
extern const PbFieldTableEntry PbFieldTableCallerGroups[]; // 16
extern const PbFieldTableEntry PbFieldTableSim[];          // 6
extern const PbFieldTableEntry PbFieldTableSimPlain[];     // 7, 19, 12, 23
