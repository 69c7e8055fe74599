// The browse and header requests: the locations of a folder's messages,
// unread first and newest first; the header record and name of one message.
#include <cstring>
#include <utility>

#include "kmf_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_reqs.h"
#include "sms_memories.h"
#include "sms_msg.h"
#include "sms_subblock.h"

namespace {

// Calls SMSReq's RQ_RESUME method directly, past whatever override the request's own class may
// have.
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// Runs the parent's MRQ_START directly. A plain send would reach this file's own MRQ_START
// handler, which calls this function, and recurse.
void DropIterator(void* obj) { ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0); }

void* IterOf(void* obj) { return static_cast<SMSMemoryReq*>(obj)->iterator; }

// ---- Read header ----

SMSHeaderReadReq* Hr(void* obj) { return static_cast<SMSHeaderReadReq*>(obj); }

// Frees what this class added, then lets the parent finalize the rest; the header must go first,
// while the object still exists.
OocWord HeaderFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    sms_buf_free(Hr(obj)->header);
    Hr(obj)->header = nullptr;
    return ooc_send_super(&SMSHeaderReadReq_Class, obj, id, a1, a2, a3);
}

// Prepares the search for one message. A location other than 0 is looked up as such; location 0
// means the first unread message of the given memory and folder. The header buffer is reused when
// the request is started again, and is cleared so that nothing of the former message remains.
OocWord HeaderStart(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSHeaderReadReq* r = Hr(obj);
    const auto* rec = ooc_as<const SmsLocationRecord>(a1);
    DropIterator(obj);
    if (!r->header) r->header = static_cast<SmsMessageHeader*>(sms_buf_alloc(sizeof(SmsMessageHeader)));
    if (!r->header || !rec) return 0;
    std::memset(r->header, 0, sizeof *r->header);
    r->header->memory = rec->memory;
    r->header->folder = rec->folder;
    r->header->location = rec->location;
    void* it = nullptr;
    if (rec->location) {
        it = sms_iter_new(&SMSMemoryFindIter_Class, rec->memory, rec->folder);
        if (it) ooc_send1(it, IT_RESET, rec->location);
    } else {
        it = sms_iter_new(&SMSMemoryCritIter_Class, rec->memory, rec->folder);
        if (it) ooc_send2(it, IT_RESET, SMS_MASK_UNREAD, SMS_TYPE_ANY);
    }
    r->mreq.iterator = it;
    return 0;
}

// The first item found answers the request, so the state is set to done before Resume on both ways
// out. a1 is the memory that holds the message, a2 the location there.
OocWord HeaderItem(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSHeaderReadReq* r = Hr(obj);
    SmsMessageHeader* h = r->header;
    r->mreq.req.state = RQ_STATE_DONE;
    if (!h) {
        r->mreq.req.result = MM_RESULT_FAILURE;
        return Resume(obj);
    }
    h->zero = 0;
    h->location = static_cast<std::uint16_t>(a2);
    ooc_send1(ooc_as<void>(a1), MM_READ_HEADER, ooc_ptr(h));
    // The name is fetched just for a record in use; otherwise the text stays zeroed from
    // HeaderStart.
    if (h->status & SMS_STATUS_IN_USE) {
        auto* name = reinterpret_cast<ucs2_char*>(h->text);
        h->text_kind = static_cast<std::uint8_t>(ooc_send2(ooc_as<void>(a1), MM_GET_NAME, a2, ooc_ptr(name)));
        // Ends the name at its last place, so that ucs2_strlen stops inside the buffer even if the
        // name fills it.
        name[SMS_HEADER_TEXT_CHARS] = 0;
        h->text_chars = static_cast<std::uint8_t>(ucs2_strlen(name));
    }
    // Kept apart from h->location: HeaderCompleted puts this position, not the location within the
    // memory, into the reply.
    r->position = static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
    r->mreq.req.result = MM_RESULT_DONE;
    return Resume(obj);
}

// The iterator ran out without an item: no message has the location, or none is unread.
OocWord HeaderExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Hr(obj)->mreq.req.result = MM_RESULT_BAD_LOCATION;
    Hr(obj)->mreq.req.state = RQ_STATE_DONE;
    return 0;
}

// The class record below gives the count 4, without the closing entry; a handler added here needs
// that count raised.
const OocEvent kHeaderEvents[] = {{OOC_FINALIZE, HeaderFinalize},
                                  {MRQ_START, HeaderStart},
                                  {MRQ_ITEM, HeaderItem},
                                  {MRQ_EXHAUSTED, HeaderExhausted},
                                  {0, nullptr}};

// ---- Browse ----

SMSMemoryBrowseReq* Br(void* obj) { return static_cast<SMSMemoryBrowseReq*>(obj); }

// Used by both finalize and start. The pointers are set to null because BrowseItem takes a null
// reply as the sign to allocate all three buffers.
void BrowseFree(SMSMemoryBrowseReq* r) {
    sms_buf_free(r->reply);
    r->reply = nullptr;
    sms_buf_free(r->statuses);
    r->statuses = nullptr;
    sms_buf_free(r->keys);
    r->keys = nullptr;
}

OocWord BrowseFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BrowseFree(Br(obj));
    return ooc_send_super(&SMSMemoryBrowseReq_Class, obj, id, a1, a2, a3);
}

// Clears the results of a former run before the new search. a2 not 0 asks for concatenated
// messages to be listed once. Without a record there is no iterator. The folder is kept because
// BrowseExhausted needs it to decide whether to sort.
OocWord BrowseStart(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryBrowseReq* r = Br(obj);
    const auto* rec = ooc_as<const SmsMemBrowseReq>(a1);
    DropIterator(obj);
    BrowseFree(r);
    r->count = 0;
    r->concatenated = a2 ? 1 : 0;
    r->folder = rec ? rec->folder : 0;
    void* it = rec ? sms_iter_new(&SMSMemoryBrowseIter_Class, rec->memory, rec->folder) : nullptr;
    if (it) ooc_send2(it, IT_RESET, rec->mask, SMS_TYPE_ANY);
    r->mreq.iterator = it;
    return 0;
}

// Takes one message into three parallel arrays: index n of statuses, keys and reply->locations
// describes the same message. The first two exist for the sort alone; the reply is what gets sent.
OocWord BrowseItem(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryBrowseReq* r = Br(obj);
    // Allocated at the first item, so a browse that finds nothing has no reply buffer;
    // BrowseCompleted allows for that.
    if (!r->reply) {
        r->reply = static_cast<SmsMemBrowseResp*>(sms_buf_alloc(sizeof(SmsMemBrowseResp)));
        r->statuses = static_cast<std::uint8_t*>(sms_buf_alloc(SMS_MEM_BROWSE_MAX));
        r->keys = static_cast<std::uint32_t*>(sms_buf_alloc(sizeof(std::uint32_t) * SMS_MEM_BROWSE_MAX));
        if (!r->reply || !r->statuses || !r->keys) {
            r->mreq.req.result = MM_RESULT_FAILURE;
            r->mreq.req.state = RQ_STATE_DONE;
            return Resume(obj);
        }
    }
    const auto folder = static_cast<std::uint8_t>(ooc_send0(IterOf(obj), IT_GET_FOLDER));
    // A folder beyond the user folders is refused unless it is the value for any folder.
    if (folder > SMS_FOLDER_USER_LAST && folder != SMS_FOLDER_ANY) {
        r->mreq.req.result = SMS_MEM_BAD_FOLDER;
        r->mreq.req.state = RQ_STATE_DONE;
        return Resume(obj);
    }
    const SmsMessageHeader* h = static_cast<SMSMemoryBrowseIter*>(IterOf(obj))->header;
    bool take = true;
    // A message in parts is listed if the table says this location is its first part; the other
    // parts are passed over. A message with parts 0 skips the question and is taken.
    if (r->concatenated && h->parts != 0) {
        const SmsConcatKey key{static_cast<std::uint16_t>(a2),
                               static_cast<std::uint8_t>(ooc_send0(ooc_as<void>(a1), MM_GET_ID)), h->folder};
        take = ooc_send1(sms_concat_table(), CT_IS_FIRST, ooc_ptr(&key)) == 1;
    }
    if (take) {
        const std::uint16_t n = r->count;
        r->statuses[n] = h->status;
        r->keys[n] = sms_timestamp_order_key(h->time_stamp);
        const auto position = static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
        // High byte first: position 0x0105 is stored as 0x01, 0x05.
        r->reply->locations[n][0] = static_cast<std::uint8_t>(position >> 8);
        r->reply->locations[n][1] = static_cast<std::uint8_t>(position);
        ++r->count;
        // The arrays hold SMS_MEM_BROWSE_MAX entries, so the request has to stop here; one more
        // item would write past them.
        if (r->count >= SMS_MEM_BROWSE_MAX) r->mreq.req.state = RQ_STATE_DONE;
    }
    return Resume(obj);
}

// Compares the low three bits alone, so other flags in the status do not matter.
bool Unread(std::uint8_t status) { return (status & 0x07) == SMS_STATUS_UNREAD; }

// Sorts what was collected, unread before read and the larger time key first within each group.
// Templates keep the order in which the iterator gave them.
OocWord BrowseExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryBrowseReq* r = Br(obj);
    if (r->reply && r->folder != SMS_FOLDER_TEMPLATES) {
        for (std::uint16_t i = 0; i < r->count; ++i) {
            for (std::uint16_t j = static_cast<std::uint16_t>(i + 1); j < r->count; ++j) {
                const bool ui = Unread(r->statuses[i]), uj = Unread(r->statuses[j]);
                // Example: read 9, unread 3, unread 7 becomes unread 3, read 9, unread 7, then
                // unread 7, read 9, unread 3, and at last unread 7, unread 3, read 9. Equal
                // entries are not swapped.
                if ((!ui && uj) || (ui == uj && r->keys[i] < r->keys[j])) {
                    // All three arrays have to be swapped together, or later comparisons would use
                    // the status and key of another message.
                    std::swap(r->statuses[i], r->statuses[j]);
                    std::swap(r->keys[i], r->keys[j]);
                    std::swap(r->reply->locations[i][0], r->reply->locations[j][0]);
                    std::swap(r->reply->locations[i][1], r->reply->locations[j][1]);
                }
            }
        }
    }
    // The sort was their last use; the reply stays for BrowseCompleted.
    sms_buf_free(r->statuses);
    r->statuses = nullptr;
    sms_buf_free(r->keys);
    r->keys = nullptr;
    r->mreq.req.result = MM_RESULT_DONE;
    r->mreq.req.state = RQ_STATE_DONE;
    return 0;
}

const OocEvent kBrowseEvents[] = {{OOC_FINALIZE, BrowseFinalize},
                                  {MRQ_START, BrowseStart},
                                  {MRQ_ITEM, BrowseItem},
                                  {MRQ_EXHAUSTED, BrowseExhausted},
                                  {0, nullptr}};

// ---- The KMF handlers ----

OocWord Send(void* obj, std::uint8_t* message) {
    // Hands the packed reply to the parent's RQ_COMPLETED. A send to obj would come back to the
    // completed handler that called this.
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(message), 0, 0);
}

// Copies the fields out first and passes the message to the parent afterwards, as the message is
// not read again after that call. The result tells whether the record was filled in.
bool Unpack(void* obj, OocWord message, std::uint8_t id, std::uint8_t* record, std::size_t capacity) {
    auto* m = ooc_as<std::uint8_t>(message);
    const bool ok = m && sms_mem_msg_unpack(m, kmf_payload_available(m), id, record, capacity);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    return ok;
}

// The location comes high byte first: 0x01, 0x05 gives 0x0105. rec lives on the stack, so
// MRQ_START has to take what it needs before it returns, as HeaderStart does.
OocWord HeaderMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SmsMemLocateReq q{};
    Unpack(obj, a1, SMS_MEM_HEADER_REQ, reinterpret_cast<std::uint8_t*>(&q), sizeof q);
    const SmsLocationRecord rec{static_cast<std::uint16_t>(q.location[0] << 8 | q.location[1]), q.memory, q.folder};
    return ooc_send1(sms_reqh_request(obj), MRQ_START, ooc_ptr(&rec));
}

// Answers with the short record on failure and with the whole header on success. The header is
// copied into the reply, so the changes of byte order below do not touch the request's own.
OocWord HeaderCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = reinterpret_cast<SMSHeaderReadReq*>(sms_reqh_request(obj));
    if (r->mreq.req.result != 0 || !r->header) {
        // Without a header the result is forced to 1, since the request's own result might still
        // read as success.
        std::uint8_t record[SMS_MEM_SHORT_LENGTH] = {0, SMS_MEM_HEADER_RESP,
                                                     r->header ? r->mreq.req.result : std::uint8_t{1}, 0};
        return Send(obj, sms_mem_msg_pack(SMS_MEM_HEADER_RESP, record));
    }
    SmsMemHeaderResp reply{};
    reply.id = SMS_MEM_HEADER_RESP;
    reply.count = 1;
    reply.header = *r->header;
    SmsMessageHeader& h = reply.header;
    h.length = SMS_HEADER_LENGTH;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&h);
    // Bytes 4 and 5 of the header carry the position, high byte first.
    bytes[4] = static_cast<std::uint8_t>(r->position >> 8);
    bytes[5] = static_cast<std::uint8_t>(r->position);
    // The name goes big-endian on the wire.
    for (std::size_t i = 0; i <= SMS_HEADER_TEXT_CHARS; ++i) {
        // Through memcpy, since text is a byte array and need not be aligned for a 16-bit read.
        // The loop includes the closing zero.
        ucs2_char c;
        std::memcpy(&c, h.text + 2 * i, 2);
        h.text[2 * i] = static_cast<std::uint8_t>(c >> 8);
        h.text[2 * i + 1] = static_cast<std::uint8_t>(c);
    }
    return Send(obj, sms_mem_msg_pack(SMS_MEM_HEADER_RESP, reinterpret_cast<std::uint8_t*>(&reply)));
}

// Common to both browse requests; they differ in the message id to unpack and in the flag that
// BrowseStart receives as a2.
OocWord BrowseMessage(void* obj, std::uint8_t id, OocWord a1, bool concatenated) {
    SmsMemBrowseReq q{};
    Unpack(obj, a1, id, reinterpret_cast<std::uint8_t*>(&q), sizeof q);
    return ooc_send2(sms_reqh_request(obj), MRQ_START, ooc_ptr(&q), concatenated ? 1 : 0);
}

OocWord BrowseCompleted(void* obj, std::uint8_t id) {
    auto* r = reinterpret_cast<SMSMemoryBrowseReq*>(sms_reqh_request(obj));
    // Stands in when no item came and no buffer was made: a reply with count 0.
    SmsMemBrowseResp empty{};
    SmsMemBrowseResp* reply = r->reply ? r->reply : &empty;
    reply->id = id;
    reply->result = r->mreq.req.result;
    // The count goes low byte first, unlike the locations after it: 5 messages give 5, 0.
    reply->entries[0] = static_cast<std::uint8_t>(r->count);
    reply->entries[1] = static_cast<std::uint8_t>(r->count >> 8);
    return Send(obj, sms_mem_msg_pack(id, reinterpret_cast<std::uint8_t*>(reply)));
}

OocWord SimpleBrowseMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return BrowseMessage(obj, SMS_MEM_BROWSE_REQ, a1, false);
}
OocWord SimpleBrowseCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return BrowseCompleted(obj, SMS_MEM_BROWSE_RESP);
}
OocWord ConcatBrowseMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return BrowseMessage(obj, SMS_MEM_CONCAT_BROWSE_REQ, a1, true);
}
OocWord ConcatBrowseCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return BrowseCompleted(obj, SMS_MEM_CONCAT_BROWSE_RESP);
}

// Each handler table has two entries before the closing one, the count written into the macro
// below.
const OocEvent kHeaderHEvents[] = {{RQH_MESSAGE, HeaderMessage}, {RQ_COMPLETED, HeaderCompleted}, {0, nullptr}};
const OocEvent kSimpleBrowseHEvents[] = {
    {RQH_MESSAGE, SimpleBrowseMessage}, {RQ_COMPLETED, SimpleBrowseCompleted}, {0, nullptr}};
const OocEvent kConcatBrowseHEvents[] = {
    {RQH_MESSAGE, ConcatBrowseMessage}, {RQ_COMPLETED, ConcatBrowseCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSHeaderReadReq_Class = {&SMSHeaderReadReq_Class, &SMSMemoryReq_Class, kHeaderEvents, 4,
                                         sizeof(SMSHeaderReadReq), "SMSHeaderReadReq"};
const OocClass SMSMemoryBrowseReq_Class = {&SMSMemoryBrowseReq_Class, &SMSMemoryReq_Class, kBrowseEvents, 4,
                                           sizeof(SMSMemoryBrowseReq), "SMSMemoryBrowseReq"};

// Defines a handler class under SMSKMFReqH together with the request class it works with. The
// handlers cast sms_reqh_request to that request's type, so events and request must belong
// together.
#define R740_BROWSE_HANDLER(name, events, request)                                                                \
    const SmsReqHClass name##_Class = {                                                                           \
        {&name##_Class.cls, &SMSKMFReqH_Class.cls, events, 2, sizeof(SMSKMFReqH), #name}, &request##_Class}

R740_BROWSE_HANDLER(cSMSKMFHeaderReadReqH, kHeaderHEvents, SMSHeaderReadReq);
// Both browse handlers use the same request class; the flag given at the start makes the
// difference.
R740_BROWSE_HANDLER(cSMSKMFMemorySimpleBrowseReqH, kSimpleBrowseHEvents, SMSMemoryBrowseReq);
R740_BROWSE_HANDLER(cSMSKMFMemoryConcatBrowseReqH, kConcatBrowseHEvents, SMSMemoryBrowseReq);
