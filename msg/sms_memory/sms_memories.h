// The message memories of the SMS store: the abstract MessageMemory with
// its event interface (sms_mem_events.h), the memory list (SIM memory,
// phone memory, templates memory), the one pending read, write or erase of
// the whole system, readiness, selection matching and the oldest
// replaceable message.
//
// All memory code runs in the SMS memory server's task; the phone and
// templates memories complete every operation within the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ooc.h"
#include "sms_mem_events.h"
#include "sms_store_records.h"

// The fields of every memory, and those of the permanent-memory memories.
struct MessageMemory {
    OocObject base;
    std::uint16_t capacity;  // the most places it can have
    std::uint16_t places;    // locations 1 to places; 0 until set
    std::uint8_t id;         // SMS_MEMORY_SIM or SMS_MEMORY_PHONE
    std::uint8_t state;      // MM_STATE_*
};

extern const OocClass MessageMemory_Class;

// The memory list, in its order, ended by null: the server's memories
// unless a list was set with mm_list_use (tests, which make their own).
void* const* mm_list();
void mm_list_use(void* const* list);
// The list's memory with `id` that accepts (`id`, `folder`, status 0); null
// when none does.
void* mm_list_find(std::uint8_t id, std::uint8_t folder);

// Sets every listed memory to state 1, then constructs each in list order.
void mm_construct_all();
// Sets every listed memory to state 1, then reloads each in list order.
void mm_reload_all();
// Whether every listed memory is ready.
bool mm_all_ready();

// The handler of the read, write or erase in progress, or null, and what
// it started (MM_READ, MM_WRITE or MM_ERASE; 0 when none is pending).
void* mm_pending();
std::uint16_t mm_pending_kind();

// Whether a message of `type`, `folder` and `status` is selected.
bool sms_selection_match(const SmsSelection* selection, std::uint8_t type, std::uint8_t folder, std::uint8_t status);

// The oldest-replaceable-message rule over one header: when the header is a
// candidate for `folder` (in use, in that folder, read in the inbox or sent
// in the outbox, a part only of a complete group) and older than the one
// held (`*time` 0: none held; strictly smaller keys win), takes its key and
// location and answers true.
bool mm_oldest_consider(const SmsMessageHeader* header, std::uint8_t memory, std::uint8_t folder,
                        std::uint32_t* time, std::uint16_t* location);

// The folders every memory lists (2 and 3, named in the normal phone state),
// without the end: for the memory classes' folder lists.
void mm_list_base_folders(void* sink);

// A memory's RAM index entry (SmsPhoneIndexEntry, SmsSimIndexEntry) set
// from a message's header.
template <class Entry>
void mm_index_entry_fill(Entry* e, const SmsMessageHeader& h) {
    e->status = h.status;
    e->mr = h.mr;
    e->pid = h.pid;
    e->type = h.type;
    e->folder = h.folder;
    std::memcpy(e->centre, h.centre, sizeof e->centre);
    std::memcpy(e->party, h.party, sizeof e->party);
    std::memcpy(e->time_stamp, h.time_stamp, sizeof e->time_stamp);
    e->parts = h.parts;
    e->sequence = h.sequence;
    e->reference = h.reference;
}
