#include "sms_sim_memory.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "pmm.h"
#include "sim_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_phone_memory.h"
#include "sms_stored_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace {

SmsSimRequestSink g_sink = nullptr;

SIMMessageMemory* Sm(void* obj) { return static_cast<SIMMessageMemory*>(obj); }
std::uint16_t Places(void* obj) { return Sm(obj)->mm.places; }
bool Ready(void* obj) { return Sm(obj)->mm.state == MM_STATE_READY; }

void Request(std::uint16_t id, std::uint8_t record, std::uint8_t status = 0, const std::uint8_t* image = nullptr) {
    if (g_sink) {
        g_sink(id, record, status, image);
        return;
    }
    if (id == SIM_UPL_SMS_WRITE) sim_upl_data_send(id, image, SMS_SIM_IMAGE_SIZE);
    else sim_upl_bytes_send(id, record, status);
}

OocWord Abstract(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_method_find(&MessageMemory_Class, id)(obj, id, a1, a2, a3);
}

SmsSimIndexEntry* Entry(void* obj, OocWord location) {
    SIMMessageMemory* m = Sm(obj);
    if (!m->index || location < 1 || location > Places(obj) || location > m->entries) return nullptr;
    return &m->index[location - 1];
}

void IndexClear(void* obj) {
    SIMMessageMemory* m = Sm(obj);
    if (!m->index) return;
    std::memset(m->index, 0, sizeof(SmsSimIndexEntry) * m->entries);
}

void FreeImage(OocWord image) {
    if (image) os_block_dealloc(ooc_as<void>(image));
}

OocWord Construct(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SIMMessageMemory* m = Sm(obj);
    m->mm.capacity = SMS_SIM_CAPACITY;
    m->index = nullptr;
    m->entries = 0;
    m->saved_status = 0;
    m->current = 0;
    Abstract(obj, OOC_CONSTRUCT, a1, SMS_MEMORY_SIM);
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (Sm(obj)->index) os_heap_free(Sm(obj)->index);
    Sm(obj)->index = nullptr;
    Sm(obj)->entries = 0;
    return 0;
}

OocWord SetPlaces(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    SIMMessageMemory* m = Sm(obj);
    Abstract(obj, id, a1);
    m->mm.state = MM_STATE_NOT_READY;
    // A later report of more records than the index was made for gets an
    // index of the new size: loading it would write past the old one.
    if (!m->index || !sms_memory_state()->sim_loaded || m->entries < m->mm.places) {
        if (m->index) os_heap_free(m->index);
        m->index = nullptr;
        m->entries = 0;
        if (m->mm.places) {
            m->index = static_cast<SmsSimIndexEntry*>(
                os_heap_alloc(static_cast<std::int32_t>(sizeof(SmsSimIndexEntry) * m->mm.places)));
            if (m->index) m->entries = m->mm.places;
        }
    }
    IndexClear(obj);
    return 0;
}

void ReadNext(void* obj) { Request(SIM_UPL_SMS_STORAGE, Sm(obj)->current); }

OocWord SetState(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    SIMMessageMemory* m = Sm(obj);
    switch (a1) {
    case SIM_SMS_READY:
        if (m->mm.places == 0) return Abstract(obj, id, MM_STATE_READY);
        Abstract(obj, id, MM_STATE_NOT_READY);
        if (!sms_memory_state()->sim_loaded) {
            sms_memory_state()->sim_loaded = 1;
            m->current = 1;
            ReadNext(obj);
        } else {
            ooc_send0(sms_concat_table(), CT_CLEAR);
            mm_reload_all();
        }
        return 0;
    case SIM_SMS_NO_SERVICE:
        m->mm.places = 0;
        return Abstract(obj, id, MM_STATE_READY);
    default: return Abstract(obj, id, MM_STATE_UNAVAILABLE);
    }
}

OocWord Reload(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Abstract(obj, MM_SET_STATE, MM_STATE_NOT_READY);
    IndexClear(obj);
    if (Places(obj) == 0) return Abstract(obj, MM_SET_STATE, MM_STATE_READY);
    Sm(obj)->current = 1;
    ReadNext(obj);
    return 0;
}

OocWord WriteStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t image[SMS_SIM_IMAGE_SIZE] = {};
    ooc_send1(ooc_as<void>(a1), SM_TO_SIM_IMAGE, ooc_ptr(image));
    Sm(obj)->current = image[3];
    Request(SIM_UPL_SMS_WRITE, image[3], 0, image);
    return 0;
}

OocWord WriteDone(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    const std::uint8_t result =
        a1 == SIM_SMS_WRITTEN ? MM_RESULT_DONE : a1 == SIM_SMS_NO_FREE_RECORD ? MM_RESULT_FULL : MM_RESULT_FAILURE;
    return Abstract(obj, id, result);
}

OocWord ReadStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Sm(obj)->current = static_cast<std::uint8_t>(a1);
    Request(SIM_UPL_SMS_STORAGE, static_cast<std::uint8_t>(a1));
    return 0;
}

// Whether the pending operation is a read of the record being loaded.
bool ReadOfCurrent(void* obj) {
    if (mm_pending_kind() != MM_READ) return false;
    return ooc_send0(mm_pending(), OPH_GET_OPERAND) == Sm(obj)->current;
}

OocWord ReadDone(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    SIMMessageMemory* m = Sm(obj);
    auto* image = ooc_as<std::uint8_t>(a2);
    if (m->mm.state == MM_STATE_NOT_READY && !ReadOfCurrent(obj)) {
        if (a1 == SIM_SMS_READ_OK && image) {
            image[3] = m->current;
            ooc_send1(obj, SIM_MM_INDEX_RECORD, a2);
        } else {
            FreeImage(a2);
        }
        ++m->current;
        if (m->current == 0 || m->current > m->mm.places) Abstract(obj, MM_SET_STATE, MM_STATE_READY);
        else ReadNext(obj);
        return 0;
    }
    std::uint8_t result = MM_RESULT_BAD_LOCATION;
    StoredMessage* sm = nullptr;
    if (a1 == SIM_SMS_FAILURE) {
        result = MM_RESULT_FAILURE;
    } else if (a1 == SIM_SMS_EMPTY) {
        result = MM_RESULT_EMPTY;
    } else if (a1 == SIM_SMS_READ_OK && image) {
        if (image[0] & SMS_STATUS_IN_USE) {
            sm = sm_new();
            if (sm) ooc_send1(sm, SM_FROM_SIM_IMAGE, a2);
            result = sm ? MM_RESULT_DONE : MM_RESULT_FAILURE;
        } else {
            result = MM_RESULT_EMPTY;
        }
    }
    FreeImage(a2);
    Abstract(obj, id, result, ooc_ptr(sm));
    if (sm) ooc_send0(sm, OOC_DELETE);
    return 0;
}

OocWord EraseStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Sm(obj)->current = static_cast<std::uint8_t>(a1);
    Request(SIM_UPL_SMS_STATUS_READ, static_cast<std::uint8_t>(a1), 0);
    return 0;
}

OocWord EraseDone(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    std::uint8_t result = MM_RESULT_FAILURE;
    if (a1 == SIM_SMS_ERASED) {
        if (SmsSimIndexEntry* e = Entry(obj, Sm(obj)->current)) e->status = SMS_STATUS_UNREADABLE;
        result = MM_RESULT_DONE;
    }
    return Abstract(obj, id, result);
}

OocWord SetStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SmsSimIndexEntry* e = Entry(obj, a1);
    Sm(obj)->saved_status = e ? e->status : 0;
    if (e) e->status = static_cast<std::uint8_t>(a2);
    Request(SIM_UPL_SMS_STATUS_SET, static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord StatusDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 != SIM_SMS_STATUS_WRITTEN)
        if (SmsSimIndexEntry* e = Entry(obj, a2)) e->status = Sm(obj)->saved_status;
    return 0;
}

OocWord IndexRecord(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* image = ooc_as<std::uint8_t>(a1);
    if (!image) return 0;
    StoredMessage* sm = sm_new();
    const std::uint8_t record = image[3];
    if (sm) ooc_send1(sm, SM_FROM_SIM_IMAGE, a1);
    FreeImage(a1);
    if (!sm) return 0;
    if (ooc_send0(sm, SM_IS_USED) == 1) ooc_send1(obj, MM_INDEX_MESSAGE, ooc_ptr(sm));
    else if (SmsSimIndexEntry* e = Entry(obj, record)) e->status = SMS_STATUS_UNREADABLE;
    ooc_send0(sm, OOC_DELETE);
    return 0;
}

OocWord IndexMessage(void*obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* sm = ooc_as<StoredMessage>(a1);
    if (!sm) return 0;
    SmsMessageHeader h{};
    ooc_send1(sm, SM_FILL_HEADER, ooc_ptr(&h));
    if (SmsSimIndexEntry* e = Entry(obj, h.location)) {
        mm_index_entry_fill(e, h);
        e->message_class =
            sm->message ? static_cast<std::uint8_t>(ooc_send0(sm->message, TM_GET_CLASS)) : SMS_MESSAGE_CLASS_NONE;
    }
    SmsConcatPart part{};
    if (sms_concat_part_from_header(&h, SMS_MEMORY_SIM, h.folder, &part))
        ooc_send1(sms_concat_table(), CT_ADD, ooc_ptr(&part));
    if (h.location >= 1) {
        const auto record = static_cast<std::uint16_t>(h.location - 1);
        std::size_t n = 0;
        const auto* text = reinterpret_cast<const ucs2_char*>(h.text);
        while (n < SMS_HEADER_TEXT_CHARS && text[n]) ++n;
        if (n == 0) {
            pmm_record_delete(SMS_PMM_SIM_TEXTS, record);
        } else if (auto* block = static_cast<std::uint8_t*>(sms_buf_alloc(2 * n + 2))) {
            std::memcpy(block, h.text, 2 * n);
            pmm_record_write(SMS_PMM_SIM_TEXTS, record, block, static_cast<std::int32_t>(2 * n + 2));
        }
    }
    return 0;
}

OocWord ReadHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    const SmsSimIndexEntry* e = Ready(obj) ? Entry(obj, h->location) : nullptr;
    if (!e) {
        h->status = SMS_STATUS_UNREADABLE;
        return 0;
    }
    h->status = e->status;
    if (!(e->status & SMS_STATUS_IN_USE)) return 0;
    h->type = e->type;
    h->mr = e->mr;
    h->pid = e->pid;
    std::memcpy(h->centre, e->centre, sizeof h->centre);
    std::memcpy(h->party, e->party, sizeof h->party);
    std::memcpy(h->time_stamp, e->time_stamp, sizeof h->time_stamp);
    h->text[0] = 0;
    h->text[1] = 0;
    h->folder = sms_store_folder_of(SMS_FOLDER_NONE, e->status);
    h->memory = SMS_MEMORY_SIM;
    h->parts = e->parts;
    h->sequence = e->sequence;
    h->reference = e->reference;
    return 0;
}

OocWord FindNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* sel = ooc_as<SmsSelection>(a1);
    if (!sel || !Ready(obj)) return 0;
    for (std::uint16_t l = std::max<std::uint16_t>(sel->location, 1); l <= Places(obj); ++l) {
        const SmsSimIndexEntry* e = Entry(obj, l);
        if (!e || !sms_selection_match(sel, e->type, SMS_FOLDER_NONE, e->status)) continue;
        sel->location = l;
        if (auto* h = ooc_as<SmsMessageHeader>(a2)) {
            h->location = l;
            ooc_send1(obj, MM_READ_HEADER, a2);
        }
        return 1;
    }
    return 0;
}

OocWord GetStatus(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Abstract(obj, id, a1, a2);
    auto* rec = ooc_as<SmsMemoryStatusRecord>(a1);
    auto* sel = ooc_as<SmsSelection>(a2);
    for (std::uint16_t l = 1; l <= rec->places; ++l) {
        const SmsSimIndexEntry* e = Entry(obj, l);
        if (!e) break;
        if (e->status & SMS_STATUS_IN_USE) ++rec->used;
        if (sel && sms_selection_match(sel, e->type, SMS_FOLDER_NONE, e->status)) ++rec->matching;
    }
    if (sel) sel->location = static_cast<std::uint16_t>(rec->places + 1);
    rec->full = rec->used >= rec->places ? 1 : 0;
    return 0;
}

OocWord ListFolders(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    mm_list_base_folders(ooc_as<void>(a1));
    ooc_send1(ooc_as<void>(a1), FOLDER_SINK_END, 0);
    return 0;
}

OocWord GetName(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out = ooc_as<ucs2_char>(a2);
    if (!out) return SMS_HEADER_TEXT_NONE;
    out[0] = 0;
    if (a1 < 1) return SMS_HEADER_TEXT_NONE;
    const auto record = static_cast<std::uint16_t>(a1 - 1);
    std::uint32_t size = 0;
    if (pmm_record_size_get(SMS_PMM_SIM_TEXTS, record, &size) != PMM_OK) return SMS_HEADER_TEXT_NONE;
    const std::uint32_t n = (size > 2 * (SMS_HEADER_TEXT_CHARS + 1) ? 2 * SMS_HEADER_TEXT_CHARS : size) & ~1u;
    if (n && pmm_record_read(SMS_PMM_SIM_TEXTS, record, 0, static_cast<std::int32_t>(n), out) != PMM_OK) {
        out[0] = 0;
        return SMS_HEADER_TEXT_NONE;
    }
    out[std::min<std::uint32_t>(n / 2, SMS_HEADER_TEXT_CHARS)] = 0;
    return out[0] ? SMS_HEADER_TEXT_BEGIN : SMS_HEADER_TEXT_NONE;
}

OocWord FindOldest(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (!Ready(obj)) return 0;
    OocWord found = 0;
    for (std::uint16_t l = 1; l <= Places(obj); ++l) {
        SmsMessageHeader h{};
        h.location = l;
        ooc_send1(obj, MM_READ_HEADER, ooc_ptr(&h));
        if (mm_oldest_consider(&h, SMS_MEMORY_SIM, static_cast<std::uint8_t>(a3), ooc_as<std::uint32_t>(a1),
                               ooc_as<std::uint16_t>(a2)))
            found = 1;
    }
    return found;
}

OocWord FreePlaces(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    OocWord n = 0;
    for (std::uint16_t l = 1; l <= Places(obj); ++l)
        if (const SmsSimIndexEntry* e = Entry(obj, l); e && !(e->status & SMS_STATUS_IN_USE)) ++n;
    return n;
}

OocWord MoveCandidate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Ready(obj)) return 0;
    for (std::uint16_t l = 1; l <= Places(obj); ++l)
        if (const SmsSimIndexEntry* e = Entry(obj, l); e && (e->status & SMS_STATUS_IN_USE) && e->message_class != 2)
            return l;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {MM_SET_PLACES, SetPlaces},
    {MM_SET_STATE, SetState},
    {MM_RELOAD, Reload},
    {MM_WRITE_START, WriteStart},
    {MM_WRITE_DONE, WriteDone},
    {MM_READ_START, ReadStart},
    {MM_READ_DONE, ReadDone},
    {MM_ERASE_START, EraseStart},
    {MM_ERASE_DONE, EraseDone},
    {MM_SET_STATUS, SetStatus},
    {SIM_MM_STATUS_DONE, StatusDone},
    {SIM_MM_INDEX_RECORD, IndexRecord},
    {MM_INDEX_MESSAGE, IndexMessage},
    {MM_READ_HEADER, ReadHeader},
    {MM_FIND_NEXT, FindNext},
    {MM_GET_STATUS, GetStatus},
    {MM_LIST_FOLDERS, ListFolders},
    {MM_GET_NAME, GetName},
    {MM_FIND_OLDEST, FindOldest},
    {SIM_MM_FREE_PLACES, FreePlaces},
    {SIM_MM_MOVE_CANDIDATE, MoveCandidate},
    {0, nullptr},
};

}  // namespace

const OocClass SIMMessageMemory_Class = {&SIMMessageMemory_Class, &MessageMemory_Class, kEvents, 23,
                                         sizeof(SIMMessageMemory), "SIMMessageMemory"};

void sms_sim_request_sink_set(SmsSimRequestSink sink) { g_sink = sink; }
