/*
 * Keeps short messages in records of the permanent memory (PMM) and mirrors their header data in
 * an index in RAM, one entry per place. The image, the two-byte status and folder record and an
 * optional name of a message share one record number in different groups. Setting the number of
 * places allocates and fills the index. Reads, writes and erases are carried out within a start
 * event, which passes the PMM code to a done event that turns it into an MM result. Searches use
 * the index, so a change to a record has to reach the index too.
 */
#include "sms_phone_memory.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_stored_msg.h"
#include "text.h"

namespace {

constexpr std::uint16_t kTextFixedFolder = 0x045C;
// EraseDone compares name_group with this value and leaves the index alone when they are equal.
constexpr std::uint8_t kTemplateNames = 0x92;
constexpr std::size_t kNameChars = SMS_FOLDER_NAME_CHARS;

PMMMessageMemory* Pm(void* obj) { return static_cast<PMMMessageMemory*>(obj); }
std::uint16_t Places(void* obj) { return Pm(obj)->mm.places; }
// Places count from 1 and records from 0, so place 1 is record 0. Place 0 would wrap to record
// 65535, which is why SetName, GetName and ReadHeader test for it before they touch a record.
std::uint16_t Record(OocWord location) { return static_cast<std::uint16_t>(location - 1); }

OocWord Super(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send_super(&PMMMessageMemory_Class, obj, id, a1, a2, a3);
}

// A new zeroed phone memory block for a write, which the permanent memory
// takes over.
std::uint8_t* WriteBlock(std::size_t n) { return static_cast<std::uint8_t*>(sms_buf_alloc(n)); }

// The length of a UCS-2 name, at most 40 characters.
std::size_t NameLength(const ucs2_char* name) {
    std::size_t n = 0;
    while (name && n < kNameChars && name[n]) ++n;
    return n;
}

// Writes `name` (at most 40 characters and a terminator) as record `record`
// of `group`; the PMM status.
std::uint8_t WriteName(std::uint8_t group, std::uint16_t record, const ucs2_char* name) {
    const std::size_t n = NameLength(name);
    // Two bytes per character plus two for the terminator, which is already there because the
    // block comes zeroed: 4 characters make a 10-byte record. The PMM takes the block over, so it
    // is not freed here.
    std::uint8_t* block = WriteBlock(2 * n + 2);
    if (!block) return PMM_NO_SPACE;
    std::memcpy(block, name, 2 * n);
    return pmm_record_write(group, record, block, static_cast<std::int32_t>(2 * n + 2));
}

// Reads the name record `record` of `group` into `out` (room for 41
// characters): at most 40 characters, always terminated. False when there
// is no readable record.
bool ReadName(std::uint8_t group, std::uint16_t record, ucs2_char* out) {
    out[0] = 0;
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) != PMM_OK) return false;
    // Caps the read at 80 bytes and drops an odd last byte. A 7-byte record gives n = 6 and a
    // terminator at out[3]; a 200-byte one gives n = 80 and a terminator at out[40]. An empty
    // record counts as a readable, empty name.
    const std::uint32_t n = std::min<std::uint32_t>(size, 2 * kNameChars) & ~1u;
    if (n && pmm_record_read(group, record, 0, static_cast<std::int32_t>(n), out) != PMM_OK) return false;
    out[n / 2] = 0;
    return true;
}

// ---- The index ----

void IndexReset(void* obj) {
    PMMMessageMemory* m = Pm(obj);
    if (!m->index) return;
    std::memset(m->index, 0, sizeof(SmsPhoneIndexEntry) * Places(obj));
    // Zeroing alone is not enough: a place without a loadable message has to show as unreadable
    // until IndexMessage fills its entry.
    for (std::uint16_t i = 0; i < Places(obj); ++i) m->index[i].status = SMS_STATUS_UNREADABLE;
}

void IndexAllocate(void* obj) {
    PMMMessageMemory* m = Pm(obj);
    // The new number of places must already be set, which is why SetPlaces calls the parent first.
    // With 0 places or no heap left the index stays null, and Entry then returns null for each
    // location.
    if (m->index) os_heap_free(m->index);
    m->index = nullptr;
    if (Places(obj))
        m->index = static_cast<SmsPhoneIndexEntry*>(
            os_heap_alloc(static_cast<std::int32_t>(sizeof(SmsPhoneIndexEntry) * Places(obj))));
    IndexReset(obj);
}

SmsPhoneIndexEntry* Entry(void* obj, OocWord location) {
    PMMMessageMemory* m = Pm(obj);
    // Location 0 would point before the array, and one above the number of places past its end.
    if (!m->index || location < 1 || location > Places(obj)) return nullptr;
    return &m->index[location - 1];
}

// Loads every record of the message group and enters it.
void IndexFill(void* obj) {
    std::uint16_t cursor = PMM_CURSOR_NONE;
    for (;;) {
        // The cursor is a record number, so the place is cursor + 1. A PMM error ends the walk
        // just as the end of the group does. A record that does not load is passed over, and its
        // entry keeps what IndexReset put there.
        if (ooc_send1(obj, PMM_MM_NEXT_RECORD, ooc_ptr(&cursor)) != PMM_OK || cursor == PMM_CURSOR_NONE) break;
        std::uint8_t status = 0;
        auto* sm = ooc_as<StoredMessage>(ooc_send2(obj, PMM_MM_LOAD_MESSAGE, cursor + 1u, ooc_ptr(&status)));
        if (sm) {
            ooc_send1(obj, PMM_MM_INDEX_IF_USED, ooc_ptr(sm));
            ooc_send0(sm, OOC_DELETE);
        }
    }
}

// ---- Events ----

OocWord Construct(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PMMMessageMemory* m = Pm(obj);
    // These fields must be set before MM_SET_PLACES is sent: IndexAllocate frees an index that is
    // not null, and IndexFill reads from message_group. The state turns ready last, as
    // pmm_mm_search finds nothing before that.
    m->message_group = SMS_PMM_MESSAGES;
    m->name_group = SMS_PMM_NAMES;
    m->mm.capacity = SMS_PHONE_CAPACITY;
    m->index = nullptr;
    m->replacement = 0;
    Super(obj, OOC_CONSTRUCT, a1, SMS_MEMORY_PHONE);
    ooc_send1(obj, MM_SET_PLACES, m->mm.capacity);
    ooc_send1(obj, MM_SET_STATE, MM_STATE_READY);
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (Pm(obj)->index) os_heap_free(Pm(obj)->index);
    Pm(obj)->index = nullptr;
    return Super(obj, id, a1, a2, a3);
}

OocWord SetPlaces(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Super(obj, id, a1);
    IndexAllocate(obj);
    IndexFill(obj);
    return 0;
}

OocWord Reload(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Rebuilds the content of the index at its present size. A new number of places has to go
    // through SetPlaces, which allocates it again.
    IndexReset(obj);
    IndexFill(obj);
    ooc_send1(obj, MM_SET_STATE, MM_STATE_READY);
    return 0;
}

OocWord NextRecord(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return pmm_record_next(Pm(obj)->message_group, ooc_as<std::uint16_t>(a1));
}

OocWord ReadStatus(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    std::uint8_t record[2] = {};
    const std::uint8_t st = pmm_record_read(SMS_PMM_STATUS, Record(a1), 0, 2, record);
    if (st != PMM_OK) return st;
    // Byte 0 of the record is the status and byte 1 the folder. A stored folder of 1 is handled as
    // no folder, and sms_store_folder_of then works it out with the status. Both outputs are
    // optional and stay untouched when the read fails, which ReadHeader relies on.
    const std::uint8_t folder = record[1] == 1 ? SMS_FOLDER_NONE : record[1];
    if (auto* out = ooc_as<std::uint8_t>(a2)) *out = record[0];
    if (auto* out = ooc_as<std::uint8_t>(a3)) *out = sms_store_folder_of(folder, record[0]);
    return PMM_OK;
}

OocWord DropStatus(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return pmm_record_delete(SMS_PMM_STATUS, Record(a1));
}

OocWord LoadMessage(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out_status = ooc_as<std::uint8_t>(a2);
    std::uint8_t dummy = 0;
    std::uint8_t& status = out_status ? *out_status : dummy;
    const std::uint8_t group = Pm(obj)->message_group;
    std::uint32_t size = 0;
    status = pmm_record_size_get(group, Record(a1), &size);
    if (status != PMM_OK) return 0;
    // Too short for the head of an image. The record exists but is reported as missing, so
    // ReadDone answers empty for a place in range.
    if (size < SMS_PHONE_IMAGE_HEAD) {
        SMS_STORE_TRACE("*** sms store: message record %u of group %#x has %u bytes\n", Record(a1), group, size);
        status = PMM_MISSING;
        return 0;
    }
    auto* image = static_cast<std::uint8_t*>(os_heap_alloc(static_cast<std::int32_t>(size)));
    if (!image) {
        status = PMM_NO_SPACE;
        return 0;
    }
    status = pmm_record_read(group, Record(a1), 0, static_cast<std::int32_t>(size), image);
    // Status (byte 4) and folder (byte 1) of the image are replaced by those of the status record.
    // SetStatus rewrites that small record alone, so the bytes in the stored image can be out of
    // date.
    if (status == PMM_OK) status = static_cast<std::uint8_t>(
                                  ooc_send(obj, PMM_MM_READ_STATUS, a1, ooc_ptr(image + 4), ooc_ptr(image + 1)));
    StoredMessage* sm = nullptr;
    if (status == PMM_OK) {
        const auto location = static_cast<std::uint16_t>(a1);
        // Bytes 2 and 3 take the place that was asked for, whatever the stored image has there.
        std::memcpy(image + 2, &location, sizeof location);
        sm = sm_new();
        if (sm) ooc_send2(sm, SM_FROM_PHONE_IMAGE, ooc_ptr(image), size);
        else status = PMM_NO_SPACE;
    }
    os_heap_free(image);
    // The caller owns the message and has to send it OOC_DELETE. Null comes with a status other
    // than PMM_OK.
    return ooc_ptr(sm);
}

OocWord IndexIfUsed(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (ooc_send0(ooc_as<void>(a1), SM_IS_USED) == 1) ooc_send1(obj, MM_INDEX_MESSAGE, a1);
    return 0;
}

OocWord IndexMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* sm = ooc_as<StoredMessage>(a1);
    if (!sm) return 0;
    SmsMessageHeader h{};
    ooc_send1(sm, SM_FILL_HEADER, ooc_ptr(&h));
    // A message in the templates folder gets no index entry, but its part record is still offered
    // to the concatenated message table below.
    if (h.folder != SMS_FOLDER_TEMPLATES) {
        if (SmsPhoneIndexEntry* e = Entry(obj, h.location)) mm_index_entry_fill(e, h);
    }
    SmsConcatPart part{};
    if (sms_concat_part_from_header(&h, SMS_MEMORY_PHONE, h.folder, &part))
        ooc_send1(sms_concat_table(), CT_ADD, ooc_ptr(&part));
    return 0;
}

OocWord IndexHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    h->memory = SMS_MEMORY_PHONE;
    // The caller sets h->location, and the rest comes from the index without a PMM read. For a
    // place outside the index just memory and status are set, and the other fields keep what they
    // held.
    const SmsPhoneIndexEntry* e = Entry(obj, h->location);
    if (!e) {
        h->status = SMS_STATUS_UNREADABLE;
        return 0;
    }
    h->status = e->status;
    h->mr = e->mr;
    h->pid = e->pid;
    h->type = e->type;
    h->folder = e->folder;
    std::memcpy(h->centre, e->centre, sizeof h->centre);
    std::memcpy(h->party, e->party, sizeof h->party);
    std::memcpy(h->time_stamp, e->time_stamp, sizeof h->time_stamp);
    h->parts = e->parts;
    h->sequence = e->sequence;
    h->reference = e->reference;
    return 0;
}

std::uint8_t WriteResult(OocWord code) {
    switch (code) {
    case PMM_OK: return MM_RESULT_DONE;
    case PMM_INDEX_RANGE: return MM_RESULT_BAD_LOCATION;
    case PMM_NO_SPACE: return MM_RESULT_FULL;
    case PMM_BUSY: return MM_RESULT_BUSY;
    default: return MM_RESULT_FAILURE;
    }
}

OocWord WriteStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* sm = ooc_as<StoredMessage>(a1);
    const std::size_t size = sm_phone_image_size(sm);
    std::uint8_t* image = WriteBlock(size);
    if (!image) return ooc_send1(obj, MM_WRITE_DONE, PMM_NO_SPACE);
    image[0] = SMS_MEMORY_PHONE;
    ooc_send1(sm, SM_TO_PHONE_IMAGE, ooc_ptr(image));
    // Status and location are fetched before the write, because pmm_record_write takes the image
    // over and it must not be read afterwards.
    const std::uint8_t status = image[4];
    const std::uint16_t location = sm->location;
    std::uint8_t st = pmm_record_write(Pm(obj)->message_group, Record(location), image,
                                       static_cast<std::int32_t>(size));
    // A message needs both records. If the status record cannot be written, the message record is
    // deleted again, so that no message stays behind without a status. MM_SET_STATUS also brings
    // status and folder into the index.
    if (st == PMM_OK) {
        st = static_cast<std::uint8_t>(ooc_send(obj, MM_SET_STATUS, location, status, ooc_send0(sm, SM_GET_FOLDER)));
        if (st != PMM_OK) pmm_record_delete(Pm(obj)->message_group, Record(location));
    }
    return ooc_send1(obj, MM_WRITE_DONE, st);
}

OocWord WriteDone(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    return Super(obj, id, WriteResult(a1));
}

OocWord ReadStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t status = 0;
    const OocWord sm = ooc_send2(obj, PMM_MM_LOAD_MESSAGE, a1, ooc_ptr(&status));
    // A null message goes along with its PMM code. The place is passed as well, since ReadDone
    // cannot judge PMM_MISSING without it.
    return ooc_send(obj, MM_READ_DONE, status, sm, a1);
}

OocWord ReadDone(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::uint8_t result = MM_RESULT_FAILURE;
    switch (a1) {
    case PMM_OK: result = MM_RESULT_DONE; break;
    case PMM_BUSY:
    case PMM_EMPTY: result = MM_RESULT_BUSY; break;
    // A missing record is an empty place if the location is in range, else a bad location. With
    // 100 places, 40 gives MM_RESULT_EMPTY and 101 gives MM_RESULT_BAD_LOCATION.
    case PMM_MISSING: result = a3 >= 1 && a3 <= Places(obj) ? MM_RESULT_EMPTY : MM_RESULT_BAD_LOCATION; break;
    case PMM_INDEX_RANGE: result = MM_RESULT_BAD_LOCATION; break;
    default: break;
    }
    Super(obj, id, result, a2);
    // The message loaded by ReadStart is released here, after the parent's event has had the use
    // of it.
    if (a2) ooc_send0(ooc_as<void>(a2), OOC_DELETE);
    return 0;
}

OocWord EraseStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t st = pmm_record_delete(Pm(obj)->message_group, Record(a1));
    // Dropped once the message record is gone. If that delete fails, the status record stays, as
    // LoadMessage cannot load a message without it.
    if (st == PMM_OK) ooc_send1(obj, PMM_MM_DROP_STATUS, a1);
    return ooc_send2(obj, MM_ERASE_DONE, st, a1);
}

OocWord EraseDone(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    std::uint8_t result = MM_RESULT_FAILURE;
    switch (a1) {
    case PMM_OK:
        // Names are kept by place, so one left behind would show up on the next message stored
        // there. The outcome is ignored, because a place need not have a name.
        pmm_record_delete(Pm(obj)->name_group, Record(a2));
        if (Pm(obj)->name_group != kTemplateNames)
            if (SmsPhoneIndexEntry* e = Entry(obj, a2)) std::memset(e, 0, sizeof *e);
        result = MM_RESULT_DONE;
        break;
    case PMM_INDEX_RANGE: result = MM_RESULT_BAD_LOCATION; break;
    case PMM_BUSY: result = MM_RESULT_BUSY; break;
    case PMM_MISSING: result = MM_RESULT_EMPTY; break;
    default: break;
    }
    return Super(obj, id, result);
}

OocWord SetStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    std::uint8_t folder = static_cast<std::uint8_t>(a3);
    // Without a definite folder the stored one is kept. If there is no status record to read, the
    // value passed in is written as it stands.
    if (folder == SMS_FOLDER_NONE || folder == SMS_FOLDER_ANY) {
        std::uint8_t stored[2] = {};
        if (pmm_record_read(SMS_PMM_STATUS, Record(a1), 0, 2, stored) == PMM_OK) folder = stored[1];
    }
    std::uint8_t* record = WriteBlock(2);
    if (!record) return PMM_NO_SPACE;
    record[0] = static_cast<std::uint8_t>(a2);
    record[1] = folder;
    const std::uint8_t st = pmm_record_write(SMS_PMM_STATUS, Record(a1), record, 2);
    // The index takes the folder the status record now holds: a status
    // change without a folder keeps the message in its folder for searches
    // too.
    if (st == PMM_OK) {
        if (SmsPhoneIndexEntry* e = Entry(obj, a1)) {
            e->status = static_cast<std::uint8_t>(a2);
            e->folder = folder;
        }
    }
    // This is a PMM code and not an MM result: WriteStart passes it on for WriteDone to map, and
    // MoveStart compares it with PMM_OK.
    return st;
}

std::uint16_t RecordCount(void* obj) {
    std::uint16_t count = 0;
    // A count that cannot be read is taken as 0, so GetStatus and FreePlaces then see a store
    // without messages.
    if (pmm_group_record_count_get(Pm(obj)->message_group, &count) != PMM_OK) return 0;
    return count;
}

OocWord GetStatus(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Super(obj, id, a1, a2);
    auto* rec = ooc_as<SmsMemoryStatusRecord>(a1);
    rec->used = RecordCount(obj);
    if (const auto* sel = ooc_as<const SmsSelection>(a2)) {
        // The search moves the location, so it works on a copy and the caller's selection stays as
        // it was. With matches at places 2 and 5 the searches start at 1, 3 and 6; the last finds
        // nothing, and matching is 2.
        SmsSelection s = *sel;
        s.location = 1;
        std::uint16_t matching = 0;
        while (ooc_send2(obj, MM_FIND_NEXT, ooc_ptr(&s), 0) == 1) {
            ++matching;
            // Adding 1 to 0xFFFF would wrap to 0, which the search treats as place 1, and the
            // count would start over without end.
            if (s.location == 0xFFFF) break;
            ++s.location;
        }
        rec->matching = matching;
    }
    rec->full = rec->used >= Places(obj) ? 1 : 0;
    return 0;
}

OocWord SearchHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // pmm_mm_search gets its headers through this event, so a derived class can supply them in
    // another way and keep the search. Here the index answers.
    return ooc_send1(obj, PMM_MM_INDEX_HEADER, a1);
}

OocWord FindNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* sel = ooc_as<const SmsSelection>(a1);
    if (!sel || sel->folder == SMS_FOLDER_TEMPLATES) return 0;
    return pmm_mm_search(obj, ooc_as<SmsSelection>(a1), ooc_as<SmsMessageHeader>(a2));
}

}  // namespace

OocWord pmm_mm_search(void* obj, SmsSelection* sel, SmsMessageHeader* given) {
    const OocWord a2 = ooc_ptr(given);
    if (!sel || Pm(obj)->mm.state != MM_STATE_READY) return 0;
    const std::uint16_t from = std::max<std::uint16_t>(sel->location, 1);
    // The cursor names the record before the first one wanted. For from = 5 it is 3, so the next
    // record is 4 or later, which is place 5 or later. Nothing comes before place 1, hence
    // PMM_CURSOR_NONE.
    std::uint16_t cursor = from <= 1 ? PMM_CURSOR_NONE : static_cast<std::uint16_t>(from - 2);
    // With none of the low four status bits set, the search is for a free place and not for a
    // message.
    if ((sel->status_mask & 0x0F) == 0) {
        // The first place at or after `from` without a record.
        std::uint16_t expected = from;
        // Relies on the records coming in ascending order. With records at places 1, 2 and 4 and
        // from = 1, expected rises to 2 and then 3; place 4 lies beyond it and ends the walk, so
        // place 3 is free.
        while (ooc_send1(obj, PMM_MM_NEXT_RECORD, ooc_ptr(&cursor)) == PMM_OK && cursor != PMM_CURSOR_NONE) {
            const std::uint16_t location = static_cast<std::uint16_t>(cursor + 1);
            if (location > expected) break;
            if (location == expected) ++expected;
        }
        // If the places from `from` to the last are all taken, expected ends one past the last
        // place and there is nothing to offer.
        if (expected > Places(obj)) return 0;
        sel->location = expected;
        if (auto* h = ooc_as<SmsMessageHeader>(a2)) {
            h->location = expected;
            ooc_send1(obj, PMM_MM_SEARCH_HEADER, a2);
        }
        return 1;
    }
    SmsMessageHeader temp;
    // The match needs a header even if the caller wants none. A header passed in is overwritten
    // for each record examined, so after a return of 0 it can hold a place that did not match.
    auto* h = a2 ? ooc_as<SmsMessageHeader>(a2) : &temp;
    while (ooc_send1(obj, PMM_MM_NEXT_RECORD, ooc_ptr(&cursor)) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        // A record with a number this high has no place, and no entry in the index.
        if (cursor >= Places(obj)) break;
        std::memset(h, 0, sizeof *h);
        h->location = static_cast<std::uint16_t>(cursor + 1);
        ooc_send1(obj, PMM_MM_SEARCH_HEADER, ooc_ptr(h));
        if (sms_selection_match(sel, h->type, h->folder, h->status)) {
            // The selection is left on the match. To go on, a caller adds 1 first, as GetStatus
            // does; otherwise the same place is found again.
            sel->location = h->location;
            return 1;
        }
    }
    return 0;
}

namespace {

OocWord ReadHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    const std::uint8_t group = Pm(obj)->message_group;
    const std::uint16_t location = h->location;
    std::uint32_t size = 0;
    std::uint8_t* image = nullptr;
    void* message = nullptr;
    // Unlike IndexHeader, this reads the stored record and parses the message. The size test also
    // keeps the subtraction of the head length below from wrapping.
    if (location >= 1 && pmm_record_size_get(group, Record(location), &size) == PMM_OK &&
        size >= SMS_PHONE_IMAGE_HEAD) {
        image = static_cast<std::uint8_t*>(os_heap_alloc(static_cast<std::int32_t>(size)));
        if (image && pmm_record_read(group, Record(location), 0, static_cast<std::int32_t>(size), image) == PMM_OK)
            message = sms_message_from_phone_record(image + SMS_PHONE_IMAGE_HEAD,
                                                    size - static_cast<std::uint32_t>(SMS_PHONE_IMAGE_HEAD));
    }
    if (message) {
        h->zero = 0;
        h->length = SMS_HEADER_LENGTH;
        ooc_send1(message, TM_FILL_HEADER, a1);
        h->type = static_cast<std::uint8_t>(ooc_send0(message, TM_GET_TYPE));
        h->memory = image[0];
        h->status = image[4];
        h->folder = image[1];
        // Status and folder were set from the image just before and serve as a fallback. This call
        // replaces them if the status record can be read.
        ooc_send(obj, PMM_MM_READ_STATUS, location, ooc_ptr(&h->status), ooc_ptr(&h->folder));
        ooc_send0(message, OOC_DELETE);
    } else {
        h->status = SMS_STATUS_UNREADABLE;
        h->memory = SMS_MEMORY_PHONE;
        h->folder = 0;
    }
    if (image) os_heap_free(image);
    h->text[0] = 0;
    h->text[1] = 0;
    return 0;
}

bool FolderExists(std::uint8_t folder) {
    std::uint32_t size = 0;
    // A user folder exists as long as it has a name record, numbered folder -
    // SMS_FOLDER_USER_FIRST. Lower ids would wrap, so the caller has to rule them out, as Accepts
    // does.
    return pmm_record_size_get(SMS_PMM_FOLDERS, static_cast<std::uint16_t>(folder - SMS_FOLDER_USER_FIRST), &size) ==
           PMM_OK;
}

OocWord Accepts(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto folder = static_cast<std::uint8_t>(a2);
    // a1 is the memory asked for and a2 the folder. Templates and requests for the SIM are
    // refused; of the other folders, those in the user range must exist and the rest pass
    // unchecked.
    if (folder == SMS_FOLDER_TEMPLATES || a1 == SMS_MEMORY_SIM) return 0;
    if (folder >= SMS_FOLDER_USER_FIRST && folder <= 254) return FolderExists(folder) ? 1 : 0;
    return 1;
}

OocWord ListFolders(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    void* sink = ooc_as<void>(a1);
    mm_list_base_folders(sink);
    const bool named = sms_memory_state()->phone_state == SMS_PHONE_STATE_NORMAL;
    // Outside the normal phone state the fixed folder is still listed, but with a null name.
    ooc_send2(sink, FOLDER_SINK_FOLDER, SMS_FOLDER_FIXED,
              ooc_ptr(named ? text_get(TEXT_ID(kTextFixedFolder), text_current_language) : nullptr));
    std::uint16_t cursor = PMM_CURSOR_NONE;
    ucs2_char name[kNameChars + 1];
    while (pmm_record_next(SMS_PMM_FOLDERS, &cursor) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        // Keeps the folder ids passed on at 254 or below, the limit that Accepts and WriteFolder
        // use as well.
        if (cursor > 254 - SMS_FOLDER_USER_FIRST) break;
        if (!ReadName(SMS_PMM_FOLDERS, cursor, name)) continue;
        // The same buffer is used again for the next folder, so the sink must use or copy the name
        // before it returns.
        ooc_send2(sink, FOLDER_SINK_FOLDER, cursor + SMS_FOLDER_USER_FIRST, ooc_ptr(name));
    }
    ooc_send1(sink, FOLDER_SINK_END, 0);
    return 0;
}

std::uint8_t FolderWriteResult(std::uint8_t st) {
    switch (st) {
    case PMM_OK: return 0;
    case PMM_NO_SPACE: return SMS_MEM_FOLDER_NO_SPACE;
    case PMM_BUSY: return SMS_MEM_FOLDER_REFUSED;
    default: return SMS_MEM_FOLDER_UNSUPPORTED;
    }
}

OocWord WriteFolder(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* rec = ooc_as<SmsMemFolderSb>(a1);
    ucs2_char name[kNameChars + 1] = {};
    // The local array is zeroed and one character longer than the copy, so the name is terminated
    // even if all 40 characters of the record are used.
    std::memcpy(name, rec->name, 2 * kNameChars);  // at most 40 characters, whatever the record says
    if (rec->folder > SMS_FOLDER_TEMPLATES)
        return FolderWriteResult(
            WriteName(SMS_PMM_FOLDERS, static_cast<std::uint16_t>(rec->folder - SMS_FOLDER_USER_FIRST), name));
    // A new folder at the first free record.
    std::uint16_t max = 0;
    if (pmm_group_max_records_get(SMS_PMM_FOLDERS, &max) != PMM_OK) return SMS_MEM_FOLDER_UNSUPPORTED;
    // The last r is then at most 254 - SMS_FOLDER_USER_FIRST, so a new folder gets an id of 254 at
    // most.
    max = std::min<std::uint16_t>(max, 255 - SMS_FOLDER_USER_FIRST);
    for (std::uint16_t r = 0; r < max; ++r) {
        std::uint32_t size = 0;
        // A record whose size cannot be read counts as free. The first one found settles the
        // matter: its write result is returned, good or bad, and on success the caller finds the
        // new id in rec->folder.
        if (pmm_record_size_get(SMS_PMM_FOLDERS, r, &size) == PMM_OK) continue;
        const std::uint8_t st = WriteName(SMS_PMM_FOLDERS, r, name);
        if (st == PMM_OK) rec->folder = static_cast<std::uint8_t>(r + SMS_FOLDER_USER_FIRST);
        return FolderWriteResult(st);
    }
    // With no free record the range code falls into the default branch, and the answer is
    // SMS_MEM_FOLDER_UNSUPPORTED.
    return FolderWriteResult(PMM_INDEX_RANGE);
}

OocWord RemoveFolder(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Ids below the first user folder have no record here, and the subtraction would wrap to a
    // high record number.
    if (a1 < SMS_FOLDER_USER_FIRST) return MM_RESULT_BAD_LOCATION;
    switch (pmm_record_delete(SMS_PMM_FOLDERS, static_cast<std::uint16_t>(a1 - SMS_FOLDER_USER_FIRST))) {
    case PMM_OK: return 0;
    case PMM_INDEX_RANGE:
    case PMM_MISSING: return MM_RESULT_BAD_LOCATION;
    case PMM_BUSY: return MM_RESULT_BUSY;
    default: return SMS_MEM_FOLDER_UNSUPPORTED;
    }
}

OocWord MoveStart(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    std::uint8_t status = 0, folder = 0;
    if (ooc_send(obj, PMM_MM_READ_STATUS, a1, ooc_ptr(&status), ooc_ptr(&folder)) != PMM_OK || status == 0)
        return SMS_MEM_FOLDER_UNSUPPORTED;
    // The move rewrites the status record with the old status and the new folder. The message
    // record stays as it is, since LoadMessage takes the folder from the status record.
    if (ooc_send(obj, MM_SET_STATUS, a1, status, a2) != PMM_OK) return SMS_MEM_FOLDER_UNSUPPORTED;
    std::uint8_t st = 0;
    // Entering the message again also hands its part record, which is made with the folder, to the
    // concatenated message table. If the message cannot be loaded, the move still counts as done.
    if (void* sm = ooc_as<void>(ooc_send2(obj, PMM_MM_LOAD_MESSAGE, a1, ooc_ptr(&st)))) {
        ooc_send1(obj, MM_INDEX_MESSAGE, ooc_ptr(sm));
        ooc_send0(sm, OOC_DELETE);
    }
    return 0;
}

OocWord SetName(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* name = ooc_as<const ucs2_char>(a2);
    const std::uint16_t record = Record(a1);
    if (a1 < 1) return MM_RESULT_BAD_LOCATION;
    std::uint32_t size = 0;
    // One of the two records is enough: a place can be named for a message of this memory or for a
    // record in SMS_PMM_SIM_TEXTS.
    if (pmm_record_size_get(Pm(obj)->message_group, record, &size) != PMM_OK &&
        pmm_record_size_get(SMS_PMM_SIM_TEXTS, record, &size) != PMM_OK)
        return MM_RESULT_BAD_LOCATION;
    // An empty name deletes the record, after which GetName goes back to the text of the message.
    // The answer is 0 whether or not there was a name.
    if (!name || !name[0]) {
        pmm_record_delete(Pm(obj)->name_group, record);
        return 0;
    }
    return WriteName(Pm(obj)->name_group, record, name) == PMM_OK ? 0 : SMS_MEM_FOLDER_UNSUPPORTED;
}

OocWord GetName(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out = ooc_as<ucs2_char>(a2);
    if (!out) return SMS_HEADER_TEXT_NONE;
    // `out` needs room for 41 characters. A stored name wins; if there is none or it is empty, the
    // display text of the message is used, and the return value says which of the two it was.
    if (a1 >= 1 && ReadName(Pm(obj)->name_group, Record(a1), out) && out[0]) return SMS_HEADER_TEXT_NAME;
    out[0] = 0;
    std::uint8_t st = 0;
    auto* sm = ooc_as<StoredMessage>(ooc_send2(obj, PMM_MM_LOAD_MESSAGE, a1, ooc_ptr(&st)));
    if (!sm) return SMS_HEADER_TEXT_NONE;
    OocWord result = SMS_HEADER_TEXT_NONE;
    if (sm->message) result = ooc_send2(sm->message, TM_GET_DISPLAY_TEXT, a2, kNameChars + 1);
    ooc_send0(sm, OOC_DELETE);
    return result;
}

OocWord AcceptsNamed(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1 <= 1 ? 1 : 0; }

OocWord FindOldest(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* time = ooc_as<std::uint32_t>(a1);
    auto* location = ooc_as<std::uint16_t>(a2);
    OocWord found = 0;
    // Looks at the index alone. The caller's time is carried from place to place, and Choose
    // passes the same one to the next memory, so candidates are compared across memories too. The
    // result is 1 if mm_oldest_consider took at least one place.
    for (std::uint16_t l = 1; l <= Places(obj); ++l) {
        SmsMessageHeader h{};
        h.location = l;
        ooc_send1(obj, PMM_MM_INDEX_HEADER, ooc_ptr(&h));
        if (mm_oldest_consider(&h, SMS_MEMORY_PHONE, static_cast<std::uint8_t>(a3), time, location)) found = 1;
    }
    return found;
}

OocWord FreePlaces(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint16_t used = RecordCount(obj);
    // The comparison keeps the difference from going below 0 when the group holds more records
    // than there are places.
    return used < Places(obj) ? Places(obj) - used : 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {MM_SET_PLACES, SetPlaces},
    {MM_RELOAD, Reload},
    {PMM_MM_NEXT_RECORD, NextRecord},
    {PMM_MM_LOAD_MESSAGE, LoadMessage},
    {PMM_MM_READ_STATUS, ReadStatus},
    {PMM_MM_DROP_STATUS, DropStatus},
    {PMM_MM_INDEX_IF_USED, IndexIfUsed},
    {MM_INDEX_MESSAGE, IndexMessage},
    {PMM_MM_INDEX_HEADER, IndexHeader},
    {PMM_MM_SEARCH_HEADER, SearchHeader},
    {MM_WRITE_START, WriteStart},
    {MM_WRITE_DONE, WriteDone},
    {MM_READ_START, ReadStart},
    {MM_READ_DONE, ReadDone},
    {MM_ERASE_START, EraseStart},
    {MM_ERASE_DONE, EraseDone},
    {MM_SET_STATUS, SetStatus},
    {MM_GET_STATUS, GetStatus},
    {MM_FIND_NEXT, FindNext},
    {MM_READ_HEADER, ReadHeader},
    {MM_ACCEPTS, Accepts},
    {MM_LIST_FOLDERS, ListFolders},
    {MM_WRITE_FOLDER, WriteFolder},
    {MM_REMOVE_FOLDER, RemoveFolder},
    {MM_MOVE_START, MoveStart},
    {MM_SET_NAME, SetName},
    {MM_GET_NAME, GetName},
    {MM_ACCEPTS_NAMED, AcceptsNamed},
    {MM_FIND_OLDEST, FindOldest},
    {PMM_MM_FREE_PLACES, FreePlaces},
    {0, nullptr},
};

}  // namespace

// 32 is the number of entries in kEvents without the closing {0, nullptr}, and has to change with
// the table.
const OocClass PMMMessageMemory_Class = {&PMMMessageMemory_Class, &MessageMemory_Class, kEvents, 32,
                                         sizeof(PMMMessageMemory), "PMMMessageMemory"};
