// A note record of arbitrary bytes, read in full and answered as a read
// reply: a record is taken only when its size is the one its lengths give,
// and then its parts are exactly the bytes after the header; anything else
// gives no note and a failure status, never a read outside the bytes.
#include "cldr_store_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_store.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;

std::uint8_t Read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length, void* buffer) {
    if (group != CLDR_NOTE_GROUP || record != 0) return PMM_MISSING;
    const std::uint64_t n = length < 0 ? (offset <= g_size ? g_size - offset : 0) : std::uint64_t(length);
    if (std::uint64_t{offset} + n > g_size) return PMM_RANGE;
    if (n) std::memcpy(buffer, g_data + offset, n);
    return PMM_OK;
}
std::uint8_t Size(std::uint8_t group, std::uint16_t record, std::uint32_t* size) {
    if (group != CLDR_NOTE_GROUP || record != 0) return PMM_MISSING;
    *size = static_cast<std::uint32_t>(g_size);
    return PMM_OK;
}
std::uint8_t Alloc(std::uint8_t, std::uint32_t, std::uint16_t*) { return PMM_NO_SPACE; }
std::uint8_t Put(std::uint8_t, std::uint16_t, void* data, std::int32_t) {
    os_block_dealloc(data);
    return PMM_NO_SPACE;
}
std::uint8_t Record(std::uint8_t, std::uint16_t) { return PMM_MISSING; }
std::uint8_t Group(std::uint8_t) { return PMM_OK; }
std::uint8_t Max(std::uint8_t, std::uint16_t* count) {
    *count = 1;
    return PMM_OK;
}
std::uint8_t Next(std::uint8_t, std::uint16_t* cursor) {
    if (*cursor == PMM_CURSOR_NONE) {
        *cursor = 0;
        return PMM_OK;
    }
    *cursor = PMM_CURSOR_NONE;
    return PMM_INDEX_RANGE;
}

const CldrStorePorts kBytes = {Read, Size, Alloc, Put, Record, Record, Group, Max, Next, Put};

bool Same(const void* part, const std::uint8_t* bytes, std::size_t n) {
    return n == 0 ? part == nullptr : part != nullptr && std::memcmp(part, bytes, n) == 0;
}

}  // namespace

int cldr_store_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > PMM_RECORD_MAX_LENGTH) return 0;
    g_data = data;
    g_size = size;
    cldr_store_ports_set(&kBytes);
    static CldrStore store;
    cldr_store_init(&store);
    store.note_id_counter = 0xFFFFFFFF;

    std::uint8_t st = 0xEE;
    CldrNoteRecord* note = cldr_note_read_record(&store, 0, &st);
    if (note) {
        Check(st == PMM_OK);
        const CldrNoteHeader& h = note->header;
        Check(size == cldr_note_record_size_get(h.text1_length, h.subject_length, h.number_length, h.block_length));
        Check(std::memcmp(&h, data, CLDR_NOTE_HEADER_SIZE) == 0);
        std::size_t at = CLDR_NOTE_HEADER_SIZE;
        Check(Same(note->text1, data + at, 2u * h.text1_length));
        at += 2u * h.text1_length;
        Check(Same(note->subject, data + at, 2u * h.subject_length));
        at += 2u * h.subject_length;
        Check(Same(note->number, data + at, 2u * h.number_length));
        at += 2u * h.number_length;
        Check(Same(note->block, data + at, h.block_length));
        cldr_note_free(&note);
    } else {
        Check(st != PMM_OK);
    }

    // The read reply, with and without an occurrence.
    const CldrDateTime occurrence = {2003, 5, 17, 10, 0, 0, 0};
    for (const CldrDateTime* occ : {static_cast<const CldrDateTime*>(nullptr), &occurrence}) {
        CldrNoteRead* reply = srvcldr_note_read(&store, 0, 0, occ);
        Check(reply != nullptr);
        Check((reply->status == CLDR_STATUS_DONE) == (st == PMM_OK));
        if (reply->status != CLDR_STATUS_DONE) Check(reply->type == 0x0100 && reply->text1 == nullptr);
        cldr_note_read_resp_free(&reply);
    }

    // The load indexes the record when its header can be read.
    srvcldr_index_load(&store);
    Check(store.count == (size >= CLDR_NOTE_HEADER_SIZE && data[58] < 2 ? 1 : 0));
    cldr_store_ports_set(nullptr);
    return 0;
}
