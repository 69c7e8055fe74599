// Helpers of the SMS store's tests: an operation handler that records its
// completion, stored messages made from TPDU records, folder sinks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "sms_mem_events.h"
#include "sms_req.h"
#include "sms_msg.h"
#include "sms_stored_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace sms_mem_test {

// An operation handler: gives its operand and keeps what the memory
// answers (a read's stored message with a reference of its own).
struct Handler {
    OocObject base;
    OocWord operand;
    int done;
    OocWord result;
    StoredMessage* message;
};

inline OocWord HandlerOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return static_cast<Handler*>(obj)->operand;
}
inline OocWord HandlerDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* h = static_cast<Handler*>(obj);
    ++h->done;
    h->result = a1;
    if (a2) {
        h->message = ooc_as<StoredMessage>(a2);
        ooc_send0(h->message, SM_ADD_REF);
    }
    return 0;
}
inline const OocEvent kHandlerEvents[] = {{OPH_GET_OPERAND, HandlerOperand}, {OPH_DONE, HandlerDone}, {0, nullptr}};
inline const OocClass Handler_Class = {&Handler_Class, &Object_Class, kHandlerEvents, 2, sizeof(Handler),
                                       "TestHandler"};

struct Op {
    Handler h{{&Handler_Class}, 0, 0, 0, nullptr};
    explicit Op(OocWord operand) { h.operand = operand; }
    ~Op() {
        if (h.message) ooc_send0(h.message, OOC_DELETE);
    }
    Op(const Op&) = delete;
    Op& operator=(const Op&) = delete;
    OocWord handler() { return ooc_ptr(&h); }
};

// A folder sink that keeps the folders and their names.
struct Sink {
    OocObject base;
    std::vector<std::pair<int, std::u16string>>* folders;
    int ends;
};
inline OocWord SinkFolder(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    std::u16string name;
    for (const auto* p = ooc_as<const ucs2_char>(a2); p && *p; ++p) name += static_cast<char16_t>(*p);
    static_cast<Sink*>(obj)->folders->emplace_back(static_cast<int>(a1), name);
    return 0;
}
inline OocWord SinkEnd(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Sink*>(obj)->ends;
    return 0;
}
inline const OocEvent kSinkEvents[] = {{FOLDER_SINK_FOLDER, SinkFolder}, {FOLDER_SINK_END, SinkEnd}, {0, nullptr}};
inline const OocClass Sink_Class = {&Sink_Class, &Object_Class, kSinkEvents, 2, sizeof(Sink), "TestSink"};

inline const std::uint8_t kOriginator[] = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};

// A delivered message of ASCII `text` in UCS-2 with time stamp byte
// `minute`, optionally a part {reference, total, sequence} of a
// concatenated message (8-bit reference).
inline SmsTpduRecord DeliverTpdu(const std::string& text, std::uint8_t minute = 0x10, std::uint8_t reference = 0,
                                 std::uint8_t total = 0, std::uint8_t sequence = 0) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_UNREAD;
    r.kind = SMS_TPDU_DELIVER;
    const std::uint8_t sc[] = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc, sizeof sc);
    r.first_octet = total ? 0x44 : 0x04;
    r.u.deliver.dcs = 8;
    std::memcpy(r.u.deliver.originator, kOriginator, sizeof kOriginator);
    const std::uint8_t scts[] = {0x90, 0x30, 0x21, 0x80, minute, 0x10, 0x40};
    std::memcpy(r.u.deliver.scts, scts, sizeof scts);
    std::size_t n = 0;
    if (total) {
        const std::uint8_t udh[] = {5, 0, 3, reference, total, sequence};
        std::memcpy(r.u.deliver.user_data, udh, sizeof udh);
        n = sizeof udh;
    }
    for (char c : text) {
        if (n + 2 > SMS_TPDU_USER_DATA_SIZE) break;
        r.u.deliver.user_data[n++] = 0;
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    r.u.deliver.udl = static_cast<std::uint8_t>(n);
    return r;
}

// A new stored message of `tpdu` placed at `location` in `folder` with
// `status`.
inline StoredMessage* Stored(const SmsTpduRecord& tpdu, std::uint16_t location, std::uint8_t folder,
                             std::uint8_t status) {
    StoredMessage* sm = sm_new();
    ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&tpdu));
    ooc_send1(sm, SM_SET_LOCATION, location);
    ooc_send1(sm, SM_SET_FOLDER, folder);
    ooc_send1(sm, SM_SET_STATUS, status);
    return sm;
}

// A client's proxy that keeps the replies it is sent.
struct ReplyClient {
    OocObject base;
    std::vector<std::vector<std::uint8_t>>* replies;
};
inline OocWord ReplyClientSelf(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
inline OocWord ReplyClientNothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
inline OocWord ReplyClientResponse(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    auto* c = static_cast<ReplyClient*>(obj);
    if (c->replies) c->replies->emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
inline const OocEvent kReplyClientEvents[] = {{CL_DUPLICATE, ReplyClientSelf},
                                              {CL_RELEASE, ReplyClientNothing},
                                              {CL_SEND_RESPONSE, ReplyClientResponse},
                                              {0, nullptr}};
inline const OocClass ReplyClient_Class = {&ReplyClient_Class, &Object_Class, kReplyClientEvents, 3,
                                           sizeof(ReplyClient), "TestClient"};

// Runs `request` through a new KMF handler of `cls`, as the server hands a
// client's message on; the replies the client's proxy got.
inline std::vector<std::vector<std::uint8_t>> HandlerReplies(const SmsReqHClass& cls,
                                                              const std::vector<std::uint8_t>& request) {
    std::vector<std::vector<std::uint8_t>> replies;
    ReplyClient client{{&ReplyClient_Class}, &replies};
    ReplyClient server{{&ReplyClient_Class}, nullptr};
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    if (!request.empty()) std::memcpy(m, request.data(), request.size());
    void* h = ooc_new(&cls.cls, nullptr, ooc_ptr(&client), ooc_ptr(&server));
    EXPECT_NE(h, nullptr);
    if (!h) return replies;
    ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
    ooc_send0(h, RQ_RUN);
    return replies;
}

// The one reply of a request that completes within the run, with the
// request queue empty after it.
inline std::vector<std::uint8_t> AskOnce(const SmsReqHClass& cls, const std::vector<std::uint8_t>& request) {
    const std::vector<std::vector<std::uint8_t>> replies = HandlerReplies(cls, request);
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(sms_req_queue_head(), nullptr);
    return replies.empty() ? std::vector<std::uint8_t>{} : replies[0];
}

// A message record's sub-block bytes.
inline std::vector<std::uint8_t> SubBlockOf(const SmsTpduRecord& r) {
    std::uint8_t* h = sms_tpdu_to_subblock(&r);
    if (!h) return {};
    std::vector<std::uint8_t> out(h, h + h[1]);
    sms_buf_free(h);
    return out;
}

}  // namespace sms_mem_test
