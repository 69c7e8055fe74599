// The folder, memory status and reference number requests.
#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_reqs.h"
#include "sms_mem_trace.h"
#include "sms_memories.h"
#include "ucs2.h"

namespace {

constexpr std::uint8_t kResultSimNotReady = SMS_MEM_SIM_NOT_READY;

SMSReq* Rq(void* obj) { return static_cast<SMSReq*>(obj); }
SMSMemoryReq* Mrq(void* obj) { return static_cast<SMSMemoryReq*>(obj); }

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The framework's resume (for requests whose own 0x3184 means more).
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

void NewIterator(void* obj, std::uint8_t selector, std::uint8_t folder) {
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    Mrq(obj)->iterator = sms_iter_new(&SMSMemoryIter_Class, selector, folder);
}

// A folder sub-block's name between the wire (big-endian UCS-2) and the
// memories (host order), at most 40 characters and terminated.
void NameFromWire(const SmsMemFolderSb& sb, ucs2_char* out) {
    std::size_t n = 0;
    for (; n < SMS_MEM_NAME_CHARS; ++n) {
        const ucs2_char c = static_cast<ucs2_char>(sb.name[2 * n] << 8 | sb.name[2 * n + 1]);
        if (!c) break;
        out[n] = c;
    }
    out[n] = 0;
}
void NameToWire(const ucs2_char* name, SmsMemFolderSb* sb) {
    std::memset(sb->name, 0, sizeof sb->name);
    std::size_t n = 0;
    for (; name && n < SMS_MEM_NAME_CHARS && name[n]; ++n) {
        sb->name[2 * n] = static_cast<std::uint8_t>(name[n] >> 8);
        sb->name[2 * n + 1] = static_cast<std::uint8_t>(name[n]);
    }
    sb->chars = static_cast<std::uint8_t>(n);
}

// ---- Memory status ----

SMSMemoryStatusReq* St(void* obj) { return static_cast<SMSMemoryStatusReq*>(obj); }

void StatusPrepare(SmsMemStatusSb* sb, std::uint8_t memory) {
    std::memset(sb, 0, sizeof *sb);
    sb->id = SMS_MEM_SB_MEMORY_STATUS;
    sb->length = SMS_MEM_STATUS_SB_LENGTH;
    sb->memory = memory;
    sb->full = 1;
}

OocWord StatusStart(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    StatusPrepare(&St(obj)->phone, SMS_MEMORY_PHONE);
    StatusPrepare(&St(obj)->sim, SMS_MEMORY_SIM);
    NewIterator(obj, SMS_MEMORY_ANY, SMS_FOLDER_NONE);
    return 0;
}

// Adds one memory's figures to the sub-block of its kind.
void StatusCount(void* memory, SmsMemStatusSb* phone, SmsMemStatusSb* sim) {
    SmsMemoryStatusRecord rec{};
    SmsSelection sel{1, SMS_MASK_UNREAD, SMS_TYPE_ANY, SMS_FOLDER_NONE};
    ooc_send2(memory, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    SmsMemStatusSb* sb = ooc_send0(memory, MM_GET_ID) == SMS_MEMORY_PHONE ? phone : sim;
    Put16(sb->capacity, Get16(sb->capacity) + rec.places);
    Put16(sb->used, Get16(sb->used) + rec.used);
    Put16(sb->unread, Get16(sb->unread) + rec.matching);
    if (sb->full == 1) sb->full = rec.full;
}

// 15 (the SIM memory not available) when the SIM sub-block has no places
// and is full while the SIM memory is still loading (or there is none):
// the client waits for the ready indication then. A card without
// short-message records, without the service or whose store failed stays
// so: an answer 15 would have the SMS server wait for good.
std::uint8_t StatusResult(const SmsMemStatusSb& sim) {
    if (Get16(sim.capacity) != 0 || sim.full != 1) return 0;
    bool listed = false;
    for (void* const* m = mm_list(); *m; ++m) {
        const auto* mm = static_cast<const MessageMemory*>(*m);
        if (mm->id != SMS_MEMORY_SIM) continue;
        if (mm->state == MM_STATE_NOT_READY) return kResultSimNotReady;
        listed = true;
    }
    return listed ? 0 : kResultSimNotReady;
}

OocWord StatusItem(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StatusCount(ooc_as<void>(a1), &St(obj)->phone, &St(obj)->sim);
    return Resume(obj);
}

OocWord StatusExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Rq(obj)->result = StatusResult(St(obj)->sim);
    Rq(obj)->state = RQ_STATE_DONE;
    return 0;
}

const OocEvent kStatusEvents[] = {
    {MRQ_START, StatusStart}, {MRQ_ITEM, StatusItem}, {MRQ_EXHAUSTED, StatusExhausted}, {0, nullptr}};

// ---- Free reference number ----

OocWord RefStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = static_cast<SMSGetFreeRefNumberReq*>(obj);
    r->reference = static_cast<std::uint16_t>(ooc_send1(sms_concat_table(), CT_FREE_REFERENCE,
                                                        ooc_ptr(&r->reference_result)));
    r->req.state = RQ_STATE_DONE;
    return Resume(obj);
}

const OocEvent kRefEvents[] = {{RQ_STEP, RefStep}, {0, nullptr}};

// ---- Read folders ----

SMSFolderReadReq* Fr(void* obj) { return static_cast<SMSFolderReadReq*>(obj); }

OocWord ReadStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSFolderReadReq* r = Fr(obj);
    r->folder = static_cast<std::uint8_t>(a1);
    r->count = 0;
    r->mreq.req.result = 0;
    if (r->folder == 0) NewIterator(obj, SMS_MEMORY_ALL, SMS_FOLDER_NONE);
    else NewIterator(obj, SMS_MEMORY_ANY, r->folder);
    return 0;
}

OocWord ReadItem(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send1(ooc_as<void>(a1), MM_LIST_FOLDERS, ooc_ptr(obj));
}

OocWord ReadInsert(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSFolderReadReq* r = Fr(obj);
    const auto id = static_cast<std::uint8_t>(a1);
    const auto* name = ooc_as<const ucs2_char>(a2);
    SmsMemFolderSb entry{};
    entry.id = SMS_MEM_SB_FOLDER;
    entry.length = SMS_MEM_FOLDER_SB_LENGTH;
    entry.folder = id;
    NameToWire(name, &entry);
    if (r->folder != 0) {
        if (id != r->folder) return 0;
        if (r->count == 1) r->folders[0] = entry;  // a second memory's name
        else {
            r->folders[0] = entry;
            r->count = 1;
        }
        return 0;
    }
    std::uint8_t at = 0;
    while (at < r->count && r->folders[at].folder < id) ++at;
    if (at < r->count && r->folders[at].folder == id) return 0;
    if (at >= SMS_MEM_FOLDERS_MAX) return 0;
    const std::uint8_t keep = static_cast<std::uint8_t>(std::min<unsigned>(r->count, SMS_MEM_FOLDERS_MAX - 1));
    for (std::uint8_t i = keep; i > at; --i) r->folders[i] = r->folders[i - 1];
    r->folders[at] = entry;
    if (r->count < SMS_MEM_FOLDERS_MAX) ++r->count;
    return 0;
}

// The memory's end of its list: a failure ends the request.
OocWord ReadEnd(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 != 0) {
        Rq(obj)->result = static_cast<std::uint8_t>(a1);
        Rq(obj)->state = RQ_STATE_DONE;
    }
    return Resume(obj);
}

const OocEvent kFolderReadEvents[] = {{MRQ_START, ReadStart},
                                      {MRQ_ITEM, ReadItem},
                                      {FRQ_INSERT, ReadInsert},
                                      {FOLDER_SINK_END, ReadEnd},
                                      {0, nullptr}};

// ---- Write folder ----

SMSFolderWriteReq* Fw(void* obj) { return static_cast<SMSFolderWriteReq*>(obj); }

OocWord WriteStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSFolderWriteReq* r = Fw(obj);
    std::memset(&r->folder, 0, sizeof r->folder);
    // At most the 88 bytes of a folder sub-block, whatever its length says.
    if (const auto* sb = ooc_as<const std::uint8_t>(a1))
        std::memcpy(&r->folder, sb, std::min<std::size_t>(sb[1], sizeof r->folder));
    r->folder.name[2 * SMS_MEM_NAME_CHARS] = 0;
    r->folder.name[2 * SMS_MEM_NAME_CHARS + 1] = 0;
    r->mreq.req.result = SMS_MEM_FOLDER_UNSUPPORTED;
    NewIterator(obj, SMS_MEMORY_ANY, SMS_FOLDER_NONE);
    return 0;
}

OocWord WriteItem(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSFolderWriteReq* r = Fw(obj);
    SmsMemFolderSb offered = r->folder;
    ucs2_char name[SMS_MEM_NAME_CHARS + 1];
    NameFromWire(r->folder, name);
    std::memset(offered.name, 0, sizeof offered.name);
    std::memcpy(offered.name, name, sizeof name);
    const OocWord answer = ooc_send1(ooc_as<void>(a1), MM_WRITE_FOLDER, ooc_ptr(&offered));
    if (answer == 0) {
        r->folder.folder = offered.folder;
        r->mreq.req.result = 0;
        r->mreq.req.state = RQ_STATE_DONE;
    } else if (answer > r->mreq.req.result) {
        r->mreq.req.result = static_cast<std::uint8_t>(answer);
    }
    return Resume(obj);
}

OocWord WriteExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Rq(obj)->state = RQ_STATE_DONE;
    return 0;
}

const OocEvent kFolderWriteEvents[] = {
    {MRQ_START, WriteStart}, {MRQ_ITEM, WriteItem}, {MRQ_EXHAUSTED, WriteExhausted}, {0, nullptr}};

// ---- Erase folder ----

OocWord EraseStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<SMSFolderEraseReq*>(obj);
    r->folder = static_cast<std::uint8_t>(a1);
    NewIterator(obj, SMS_MEMORY_ANY, r->folder);
    return 0;
}

OocWord EraseItem(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<SMSFolderEraseReq*>(obj);
    r->mreq.req.result = static_cast<std::uint8_t>(ooc_send1(ooc_as<void>(a1), MM_ERASE_FOLDER, r->folder));
    r->mreq.req.state = RQ_STATE_DONE;
    return Resume(obj);
}

OocWord EraseExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Rq(obj)->result = SMS_MEM_FOLDER_MISSING;
    Rq(obj)->state = RQ_STATE_DONE;
    return 0;
}

const OocEvent kFolderEraseEvents[] = {
    {MRQ_START, EraseStart}, {MRQ_ITEM, EraseItem}, {MRQ_EXHAUSTED, EraseExhausted}, {0, nullptr}};

// ---- The KMF handlers ----

// The request message unpacked into `record` (of `capacity` bytes); the
// KMF handler keeps the transaction id and frees the message. False when
// the message is no request of `id` (answered as unknown when it runs).
bool Unpack(void* obj, OocWord message, std::uint8_t id, std::uint8_t* record, std::size_t capacity) {
    auto* m = ooc_as<std::uint8_t>(message);
    bool ok = false;
    if (m) ok = sms_mem_msg_unpack(m, kmf_payload_available(m), id, record, capacity);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    return ok;
}

// Sends a reply record (its byte 1 the reply id) through the KMF handler.
OocWord Send(void* obj, std::uint8_t id, std::uint8_t* record) {
    record[1] = id;
    std::uint8_t* message = sms_mem_msg_pack(id, record);
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(message), 0, 0);
}

OocWord SendShort(void* obj, std::uint8_t id, std::uint8_t result) {
    std::uint8_t record[SMS_MEM_SHORT_LENGTH] = {0, id, result, 0};
    return Send(obj, id, record);
}

OocWord StatusMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t record[SMS_MEM_SHORT_LENGTH] = {};
    Unpack(obj, a1, SMS_MEM_STATUS_REQ, record, sizeof record);
    return ooc_send0(sms_reqh_request(obj), MRQ_START);
}

OocWord StatusCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = reinterpret_cast<SMSMemoryStatusReq*>(sms_reqh_request(obj));
    if (r->mreq.req.result != 0) return SendShort(obj, SMS_MEM_STATUS_RESP, r->mreq.req.result);
    SmsMemStatusResp reply{};
    reply.count = 2;
    reply.phone = r->phone;
    reply.sim = r->sim;
    return Send(obj, SMS_MEM_STATUS_RESP, reinterpret_cast<std::uint8_t*>(&reply));
}

OocWord RefMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t record[SMS_MEM_SHORT_LENGTH] = {};
    Unpack(obj, a1, SMS_MEM_REFERENCE_REQ, record, sizeof record);
    return 0;
}

OocWord RefCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = reinterpret_cast<SMSGetFreeRefNumberReq*>(sms_reqh_request(obj));
    SmsMemReferenceResp reply{};
    reply.result = r->reference_result;
    Put16(reply.reference, r->reference);
    return Send(obj, SMS_MEM_REFERENCE_RESP, reinterpret_cast<std::uint8_t*>(&reply));
}

OocWord FolderReadMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SmsMemFolderReq record{};
    Unpack(obj, a1, SMS_MEM_FOLDERS_READ_REQ, reinterpret_cast<std::uint8_t*>(&record), sizeof record);
    return ooc_send1(sms_reqh_request(obj), MRQ_START, record.folder);
}

OocWord FolderReadCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = reinterpret_cast<SMSFolderReadReq*>(sms_reqh_request(obj));
    SmsMemFoldersResp reply{};
    reply.result = r->mreq.req.result;
    if (reply.result == 0) {
        reply.count = r->count;
        std::memcpy(reply.folders, r->folders, sizeof(SmsMemFolderSb) * r->count);
    }
    return Send(obj, SMS_MEM_FOLDERS_READ_RESP, reinterpret_cast<std::uint8_t*>(&reply));
}

OocWord FolderWriteMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    const std::size_t length = m ? sms_mem_msg_request_length(m, kmf_payload_available(m), SMS_MEM_FOLDER_WRITE_REQ) : 0;
    std::uint8_t record[SMS_MEM_SHORT_LENGTH + 4 * 255] = {};
    bool ok = false;
    if (length && length <= sizeof record) ok = Unpack(obj, a1, SMS_MEM_FOLDER_WRITE_REQ, record, sizeof record);
    else ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, a1, 0, 0);
    const bool carries = ok && record[2] != 0 && record[4] == SMS_MEM_SB_FOLDER;
    return ooc_send1(sms_reqh_request(obj), MRQ_START, carries ? ooc_ptr(record + 4) : 0);
}

OocWord FolderWriteCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = reinterpret_cast<SMSFolderWriteReq*>(sms_reqh_request(obj));
    if (r->mreq.req.result != 0) return SendShort(obj, SMS_MEM_FOLDER_WRITE_RESP, r->mreq.req.result);
    SmsMemFolderWriteResp reply{};
    reply.count = 1;
    reply.folder = r->folder;
    reply.folder.id = SMS_MEM_SB_FOLDER;
    reply.folder.length = SMS_MEM_FOLDER_SB_LENGTH;
    return Send(obj, SMS_MEM_FOLDER_WRITE_RESP, reinterpret_cast<std::uint8_t*>(&reply));
}

OocWord FolderEraseMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SmsMemFolderReq record{};
    Unpack(obj, a1, SMS_MEM_FOLDER_ERASE_REQ, reinterpret_cast<std::uint8_t*>(&record), sizeof record);
    return ooc_send1(sms_reqh_request(obj), MRQ_START, record.folder);
}

OocWord FolderEraseCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return SendShort(obj, SMS_MEM_FOLDER_ERASE_RESP, sms_reqh_request(obj)->result);
}

const OocEvent kStatusHEvents[] = {{RQH_MESSAGE, StatusMessage}, {RQ_COMPLETED, StatusCompleted}, {0, nullptr}};
const OocEvent kRefHEvents[] = {{RQH_MESSAGE, RefMessage}, {RQ_COMPLETED, RefCompleted}, {0, nullptr}};
const OocEvent kFolderReadHEvents[] = {
    {RQH_MESSAGE, FolderReadMessage}, {RQ_COMPLETED, FolderReadCompleted}, {0, nullptr}};
const OocEvent kFolderWriteHEvents[] = {
    {RQH_MESSAGE, FolderWriteMessage}, {RQ_COMPLETED, FolderWriteCompleted}, {0, nullptr}};
const OocEvent kFolderEraseHEvents[] = {
    {RQH_MESSAGE, FolderEraseMessage}, {RQ_COMPLETED, FolderEraseCompleted}, {0, nullptr}};

}  // namespace

std::uint8_t sms_mem_status_fill(SmsMemStatusSb* phone, SmsMemStatusSb* sim) {
    StatusPrepare(phone, SMS_MEMORY_PHONE);
    StatusPrepare(sim, SMS_MEMORY_SIM);
    void* it = sms_iter_new(&SMSMemoryIter_Class, SMS_MEMORY_ANY, SMS_FOLDER_NONE);
    if (!it) return MM_RESULT_FAILURE;
    void* memory = nullptr;
    while (ooc_send2(it, IT_NEXT, ooc_ptr(&memory), 0) == 1) StatusCount(memory, phone, sim);
    ooc_send0(it, OOC_DELETE);
    return StatusResult(*sim);
}

const OocClass SMSMemoryStatusReq_Class = {&SMSMemoryStatusReq_Class, &SMSMemoryReq_Class, kStatusEvents, 3,
                                           sizeof(SMSMemoryStatusReq), "SMSMemoryStatusReq"};
const OocClass SMSGetFreeRefNumberReq_Class = {&SMSGetFreeRefNumberReq_Class, &SMSReq_Class, kRefEvents, 1,
                                               sizeof(SMSGetFreeRefNumberReq), "SMSGetFreeRefNumberReq"};
const OocClass SMSFolderReadReq_Class = {&SMSFolderReadReq_Class, &SMSMemoryReq_Class, kFolderReadEvents, 4,
                                         sizeof(SMSFolderReadReq), "SMSFolderReadReq"};
const OocClass SMSFolderWriteReq_Class = {&SMSFolderWriteReq_Class, &SMSMemoryReq_Class, kFolderWriteEvents, 3,
                                          sizeof(SMSFolderWriteReq), "SMSFolderWriteReq"};
const OocClass SMSFolderEraseReq_Class = {&SMSFolderEraseReq_Class, &SMSMemoryReq_Class, kFolderEraseEvents, 3,
                                          sizeof(SMSFolderEraseReq), "SMSFolderEraseReq"};

#define R740_KMF_HANDLER(name, events, request)                                                                   \
    const SmsReqHClass name##_Class = {                                                                           \
        {&name##_Class.cls, &SMSKMFReqH_Class.cls, events, 2, sizeof(SMSKMFReqH), #name}, &request##_Class}

R740_KMF_HANDLER(cSMSKMFMemoryStatusReqH, kStatusHEvents, SMSMemoryStatusReq);
R740_KMF_HANDLER(cSMSKMFGetFreeRefNumberReqH, kRefHEvents, SMSGetFreeRefNumberReq);
R740_KMF_HANDLER(cSMSKMFFolderReadReqH, kFolderReadHEvents, SMSFolderReadReq);
R740_KMF_HANDLER(cSMSKMFFolderWriteReqH, kFolderWriteHEvents, SMSFolderWriteReq);
R740_KMF_HANDLER(cSMSKMFFolderEraseReqH, kFolderEraseHEvents, SMSFolderEraseReq);
