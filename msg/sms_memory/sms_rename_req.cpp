// The rename requests: a name stored in place where the memory can (folder
// 5), else a move within the message's memory and folder that carries the
// name.
#include <cstring>

#include "kmf_msg.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_move_req.h"

namespace {

constexpr std::uint8_t kModeOne = 1;

SMSMemoryRenameReq* Rn(void* obj) { return static_cast<SMSMemoryRenameReq*>(obj); }
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }
OocWord Move(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_method_find(&SMSMemoryMoveReq_Class, id)(obj, id, a1, a2, a3);
}

std::size_t NameLength(const ucs2_char* name) {
    std::size_t n = 0;
    while (n < SMS_MEM_NAME_CHARS && name[n]) ++n;
    return n;
}

// ---- SMSMemoryRenameReq ----

OocWord Construct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryRenameReq_Class, obj, id, a1, a2, a3);
    SMSMemoryRenameReq* r = Rn(obj);
    std::memset(reinterpret_cast<std::uint8_t*>(r) + sizeof(SMSMemoryMoveReq), 0,
                sizeof(SMSMemoryRenameReq) - sizeof(SMSMemoryMoveReq));
    return ooc_ptr(obj);
}

// Start (92-byte record, flag): a move within the message's memory and
// folder that carries the name; in folder 5 the name is first stored in
// place.
OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryRenameReq* r = Rn(obj);
    SmsRenameRecord rec{};
    if (const auto* given = ooc_as<const SmsRenameRecord>(a1)) rec = *given;
    const SmsMoveRecord move{rec.tid, rec.id, rec.location, rec.folder, rec.memory, rec.memory, rec.folder};
    Move(obj, MRQ_START, ooc_ptr(&move), a2, 0);
    // The name's 40 characters whatever they hold, terminated; kept as
    // received for the reply and in host order for the memories.
    std::memset(r->wire_name, 0, sizeof r->wire_name);
    std::memcpy(r->wire_name, rec.name, sizeof rec.name);
    for (std::size_t i = 0; i < SMS_MEM_NAME_CHARS; ++i)
        r->move.name[i] = static_cast<ucs2_char>(rec.name[2 * i] << 8 | rec.name[2 * i + 1]);
    r->move.name[SMS_MEM_NAME_CHARS] = 0;
    r->memory = rec.memory;
    r->folder = rec.folder;
    r->concatenated = a2 ? 1 : 0;
    std::memset(&r->reply, 0, sizeof r->reply);
    if (rec.folder == SMS_FOLDER_TEMPLATES) r->move.sub_state = MV_RENAME_IN_PLACE;
    return 0;
}

OocWord Item(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryRenameReq* r = Rn(obj);
    if (r->move.sub_state != MV_RENAME_IN_PLACE) return Move(obj, id, a1, a2, a3);
    void* memory = ooc_as<void>(a1);
    r->move.item_memory = memory;
    r->move.item_location = static_cast<std::uint16_t>(a2);
    const OocWord answer = ooc_send2(memory, MM_SET_NAME, a2, ooc_ptr(r->move.name));
    if (answer == SMS_MEM_FOLDER_UNSUPPORTED) {
        // Not in place: the rest goes as a move that rewrites the message
        // in its memory and folder with the name.
        r->move.sub_state = MV_READ;
        r->move.parts = static_cast<std::uint8_t>(r->move.parts > r->move.count ? r->move.parts - r->move.count : 1);
        r->move.count = 0;
        return Move(obj, id, a1, a2, a3);
    }
    r->move.mreq.req.result = static_cast<std::uint8_t>(answer);
    ooc_send0(obj, MVRQ_RENAMED);
    return Resume(obj);
}

// A part renamed in place: one message ends the request, the parts of a
// concatenated one after the last.
OocWord Renamed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryMoveReq* m = &Rn(obj)->move;
    if (m->mode == kModeOne || ++m->count >= m->parts) m->mreq.req.state = RQ_STATE_DONE;
    return 0;
}

// The 92-byte reply record (the location in host order): after a rename in
// place the renamed record's memory and location, else the request's memory
// and the last new location; the request's folder; the name as received.
OocWord Completed(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryRenameReq* r = Rn(obj);
    SmsMemRenameResp& reply = r->reply;
    std::memset(&reply, 0, sizeof reply);
    reply.id = static_cast<std::uint8_t>(r->move.move.id + 1);
    std::uint16_t location = r->move.last_location;
    reply.memory = r->memory;
    if (r->move.sub_state == MV_RENAME_IN_PLACE) {
        location = r->move.item_location;
        if (r->move.item_memory) reply.memory = static_cast<std::uint8_t>(ooc_send0(r->move.item_memory, MM_GET_ID));
    }
    reply.folder = r->folder;
    reply.chars = static_cast<std::uint8_t>(NameLength(r->move.name));
    std::memcpy(reply.location, &location, sizeof location);
    std::memcpy(reply.name, r->wire_name, sizeof reply.name);
    return ooc_send_super(&SMSMemoryRenameReq_Class, obj, id, a1, a2, a3);
}

const OocEvent kRenameEvents[] = {
    {OOC_CONSTRUCT, Construct}, {MRQ_START, Start},        {MRQ_ITEM, Item},
    {MVRQ_RENAMED, Renamed},    {RQ_COMPLETED, Completed}, {0, nullptr},
};

// ---- The KMF handlers ----

OocWord Message(void* obj, OocWord message, std::uint8_t id, bool concatenated) {
    auto* m = ooc_as<std::uint8_t>(message);
    SmsMemRenameReq q{};
    if (m) sms_mem_msg_unpack(m, kmf_payload_available(m), id, reinterpret_cast<std::uint8_t*>(&q), sizeof q);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    SmsRenameRecord rec{};
    rec.tid = q.tid;
    rec.id = id;
    rec.memory = q.memory;
    rec.folder = q.folder;
    rec.location = static_cast<std::uint16_t>(q.location[0] << 8 | q.location[1]);
    std::memcpy(rec.name, q.name, sizeof rec.name);
    return ooc_send2(sms_reqh_request(obj), MRQ_START, ooc_ptr(&rec), concatenated ? 1 : 0);
}

OocWord Reply(void* obj, std::uint8_t id) {
    const auto* r = reinterpret_cast<const SMSMemoryRenameReq*>(sms_reqh_request(obj));
    SmsMemRenameResp reply{};
    reply.id = id;
    reply.result = r->move.mreq.req.result;
    if (reply.result == SMS_MEM_DONE) {
        reply.memory = r->reply.memory;
        reply.folder = r->reply.folder;
        reply.chars = r->reply.chars;
        std::uint16_t location = 0;
        std::memcpy(&location, r->reply.location, sizeof location);
        reply.location[0] = static_cast<std::uint8_t>(location >> 8);
        reply.location[1] = static_cast<std::uint8_t>(location);
        std::memcpy(reply.name, r->reply.name, sizeof reply.name);
    }
    std::uint8_t* message = sms_mem_msg_pack(id, reinterpret_cast<const std::uint8_t*>(&reply));
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(message), 0, 0);
}

OocWord ParentMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* m = ooc_as<const std::uint8_t>(a1);
    const std::uint8_t id = m && kmf_payload_available(m) >= 2 && m[1] == SMS_MEM_CONCAT_RENAME_REQ
                                ? SMS_MEM_CONCAT_RENAME_REQ
                                : SMS_MEM_RENAME_REQ;
    return Message(obj, a1, id, id == SMS_MEM_CONCAT_RENAME_REQ);
}
OocWord ParentCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const SMSMemoryRenameReq*>(sms_reqh_request(obj));
    return Reply(obj, r->move.move.id == SMS_MEM_CONCAT_RENAME_REQ ? SMS_MEM_CONCAT_RENAME_RESP : SMS_MEM_RENAME_RESP);
}
OocWord SimpleMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_RENAME_REQ, false);
}
OocWord SimpleCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Reply(obj, SMS_MEM_RENAME_RESP); }
OocWord ConcatMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_CONCAT_RENAME_REQ, true);
}
OocWord ConcatCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Reply(obj, SMS_MEM_CONCAT_RENAME_RESP);
}

const OocEvent kParentEvents[] = {{RQH_MESSAGE, ParentMessage}, {RQ_COMPLETED, ParentCompleted}, {0, nullptr}};
const OocEvent kSimpleEvents[] = {{RQH_MESSAGE, SimpleMessage}, {RQ_COMPLETED, SimpleCompleted}, {0, nullptr}};
const OocEvent kConcatEvents[] = {{RQH_MESSAGE, ConcatMessage}, {RQ_COMPLETED, ConcatCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSMemoryRenameReq_Class = {&SMSMemoryRenameReq_Class,  &SMSMemoryMoveReq_Class, kRenameEvents, 5,
                                           sizeof(SMSMemoryRenameReq), "SMSMemoryRenameReq"};

const SmsReqHClass cSMSKMFMemoryRenameReqH_Class = {{&cSMSKMFMemoryRenameReqH_Class.cls, &SMSKMFReqH_Class.cls,
                                                     kParentEvents, 2, sizeof(SMSKMFReqH), "cSMSKMFMemoryRenameReqH"},
                                                    &SMSMemoryRenameReq_Class};
const SmsReqHClass cSMSKMFMemorySimpleRenameReqH_Class = {
    {&cSMSKMFMemorySimpleRenameReqH_Class.cls, &cSMSKMFMemoryRenameReqH_Class.cls, kSimpleEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemorySimpleRenameReqH"},
    &SMSMemoryRenameReq_Class};
const SmsReqHClass cSMSKMFMemoryConcatRenameReqH_Class = {
    {&cSMSKMFMemoryConcatRenameReqH_Class.cls, &cSMSKMFMemoryRenameReqH_Class.cls, kConcatEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemoryConcatRenameReqH"},
    &SMSMemoryRenameReq_Class};
