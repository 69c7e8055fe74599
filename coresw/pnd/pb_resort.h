// Re-sorting an order list as a whole: a quick-sort pass that leaves only
// short unsorted stretches, then a stable insertion-sort pass that finishes
// the order and stores the list. A persistent memory runs them after a SIM
// phonebook was read, after the sort language changed and after a recovery.
//
// Both passes compare entries by the short keys of keyed lists (the SIM
// lists) where those decide, and otherwise read both records through the
// physical memory and compare them with the memory's PB_MEM_COMPARE. A read
// may have to wait for the SIM, so both passes are step machines: the caller
// calls a pass again with the same arguments (once the physical memory's
// answer, or the pass's own PB_CONTINUE_REQ, has come back) until it answers
// PB_RESORT_DONE. Every 21 scan or placing steps a pass gives the processor
// back: it feeds the idle-task watchdog, sends an empty PB_CONTINUE_REQ to
// the phonebook's own resource through the server's SBC_REQUEST_SEND_LINK
// and answers PB_RESORT_WAIT.
//
// The list's sort state is PB_OL_UNSORTED from the first step of the
// quick-sort pass until the insertion pass ends, and then the current sort
// language (pb_collate_language()).
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_record.h"

// Answers of the passes.
constexpr OocWord PB_RESORT_WAIT = 1;
constexpr OocWord PB_RESORT_DONE = 2;

// Statuses left by the passes: done; the physical memory gave no result;
// else the status of the failed read.
constexpr std::uint8_t PB_RESORT_OK = 1;
constexpr std::uint8_t PB_RESORT_NO_RESULT = 255;

// The default and smallest cut-off: partitions of at most this many entries
// are left to the insertion pass.
constexpr std::uint16_t PB_RESORT_CUTOFF = 10;
// Scan or placing steps between two yields (the 21st step yields).
constexpr std::uint8_t PB_RESORT_SLICE = 20;
// Resource the yield request goes to (the phonebook's own).
constexpr std::uint8_t PB_RESORT_OWN_RESOURCE = 0x03;

// What the passes need of the memory being sorted.
struct PbResortMemory {
    void* memory;         // the logical memory: answers PB_MEM_COMPARE
    CompareMgr* compare;  // its compare manager (keyed lists)
    PbPhysMem* phys;      // records are read here
    PbPhysMem* store;     // the list is stored here; null: `phys`
    void* server;         // the phonebook server: takes the yield requests
    std::uint8_t id;      // memory id (records, the stored list's key)
};

// The comparison state both passes share: the operands' entries and the
// records read for them, with the step of the comparison under way.
struct PbResortCompare {
    std::uint16_t state;        // 0 idle; reading and comparing steps
    std::uint16_t return_state; // the pass state a finished comparison goes back to
    PbOlEntryBuffer* a;         // left operand
    PbOlEntryBuffer* b;         // right operand
    Record* records[3];         // records held, each owned, any location
    std::uint8_t result;        // r: <2 a before b, 2 equal, >2 a after b
    std::uint8_t keyed;         // the list keeps keys
    std::uint8_t insertion;     // the insertion pass's reading of equal keys
};

// The quick-sort pass's context.
struct PerMem_Resort_Context_Quick {
    std::int16_t state;
    std::uint16_t stack[21];         // pending partitions (low, high)
    Record* work;                    // the record whose location selects the read
    PbOlEntryBuffer entry_a, entry_b, entry_c;
    std::uint16_t low, high, i, j;
    std::uint16_t median_step;
    std::uint16_t cutoff;
    std::uint16_t depth;             // words in use in the stack
    OocHandler entry_reader;
    PbResortCompare cmp;
    std::uint8_t step_counter;
    std::uint8_t yielded;            // the step under way has yielded once
    std::uint8_t exchanged;          // the median choice's second comparison exchanged
    std::uint8_t awaiting;           // the scan step under way awaits its comparison
    std::uint8_t status;
};

// The insertion-sort pass's context.
struct PerMem_Resort_Context_Insertion {
    std::int16_t state;
    Record* work;
    PbOlEntryBuffer entry_x, entry_y, entry_z;
    std::uint16_t j, i;
    OocHandler entry_reader;
    PbResortCompare cmp;
    std::uint8_t step_counter;
    std::uint8_t yielded;
    std::uint8_t status;
    std::uint8_t x_known;            // entry X holds the element at i - 1
    std::uint8_t awaiting;           // the step under way awaits its comparison
};

// Zeroes a context before the first call of its pass.
void pb_resort_quick_init(PerMem_Resort_Context_Quick* ctx);
void pb_resort_insertion_init(PerMem_Resort_Context_Insertion* ctx);

// The quick-sort pass; `cutoff` is used when above 9 and the list's kind is
// a supported one (2, 7, 8), else 10. PB_RESORT_WAIT or PB_RESORT_DONE with
// *status set.
OocWord pb_resort_quick(PerMem_Resort_Context_Quick* ctx, const PbResortMemory* mem, OrderList* list,
                        std::uint16_t cutoff, std::uint8_t* status);
// The insertion-sort pass; stores the list at its end.
OocWord pb_resort_insertion(PerMem_Resort_Context_Insertion* ctx, const PbResortMemory* mem, OrderList* list,
                            std::uint8_t* status);

// Comparisons and scan or placing steps made since the last reset (for
// tests and measurements).
unsigned long pb_resort_comparisons();
unsigned long pb_resort_steps();
void pb_resort_counters_reset();
