// The SMS memory server's request framework: every request is a small
// state machine (SMSReq) run one at a time from a single queue; a handler
// (SMSReqH) owns one request, embedded behind it in one memory block, and
// receives its completion; a KMF handler (SMSKMFReqH) is bound to a
// client's request and sends the reply; a memory request (SMSMemoryReq)
// walks the memories with an iterator.
#pragma once

#include <cstdint>

#include "ooc.h"

// ---- Events of SMSReq ----
constexpr std::uint16_t RQ_RUN = 0x3181;
constexpr std::uint16_t RQ_STEP = 0x3182;
constexpr std::uint16_t RQ_IS_KIND = 0x3183;     // (class descriptor)
constexpr std::uint16_t RQ_RESUME = 0x3184;
constexpr std::uint16_t RQ_RESULT = 0x3185;      // (out byte)
constexpr std::uint16_t RQ_QUEUE_HEAD = 0x3186;  // the address of the queue head
constexpr std::uint16_t RQ_COMPLETED = 0x3187;   // requests: tell the owner; owners: (result or reply)
constexpr std::uint16_t RQ_FAILED = 0x3188;

// ---- Events of the handlers ----
constexpr std::uint16_t RQH_MESSAGE = 0x3189;    // (request message)

// ---- Events of SMSMemoryReq ----
constexpr std::uint16_t MRQ_START = 0x3189;      // the concrete class's parameters
constexpr std::uint16_t MRQ_ITEM = 0x318A;       // (memory, location)
constexpr std::uint16_t MRQ_LOCATION = 0x318B;   // the iterator's location within its memory
constexpr std::uint16_t MRQ_POSITION = 0x318C;   // the iterator's location in the combined numbering
constexpr std::uint16_t MRQ_NEXT = 0x318D;       // (out memory, out location): 0 when none
constexpr std::uint16_t MRQ_EXHAUSTED = 0x318E;
constexpr std::uint16_t MRQ_RESOLVE = 0x318F;    // (SmsLocationRecord)
constexpr std::uint16_t MRQ_ZERO = 0x3190;

// Request states and step flags.
constexpr std::uint8_t RQ_STATE_NEW = 1;
constexpr std::uint8_t RQ_STATE_RUNNING = 2;
constexpr std::uint8_t RQ_STATE_DONE = 4;
constexpr std::uint8_t RQ_STATE_FAILED = 5;
constexpr std::uint8_t RQ_STEP_RUNNING = 1;
constexpr std::uint8_t RQ_STEP_RESUMED = 2;
constexpr std::uint8_t RQ_STEP_WAITING = 3;

struct SMSReq {
    OocObject base;
    SMSReq* next;  // in the queue
    void* owner;   // the handler or request told of the end, or null
    std::uint8_t state;
    std::uint8_t step;
    std::uint8_t result;
    std::uint8_t refs;
};

struct SMSMemoryReq {
    SMSReq req;
    void* iterator;  // owned
};

// A handler's class: the standard descriptor and the class of the request
// embedded behind the handler.
struct SmsReqHClass {
    OocClass cls;
    const OocClass* request;
};

struct SMSReqH {
    OocObject base;
};

struct SMSKMFReqH {
    SMSReqH h;
    void* proxy;   // the client's, duplicated
    void* server;  // duplicated
    std::uint8_t tid;
};

extern const OocClass SMSReq_Class;
extern const OocClass SMSMemoryReq_Class;
extern const SmsReqHClass SMSReqH_Class;
extern const SmsReqHClass SMSKMFReqH_Class;

// The request embedded in a handler.
inline SMSReq* sms_reqh_request(void* handler) {
    return reinterpret_cast<SMSReq*>(static_cast<std::uint8_t*>(handler) + ooc_class_of(handler)->size);
}

// The head of the queue (null when empty).
SMSReq* sms_req_queue_head();

// A location record to resolve: {location, memory id, folder}.
struct SmsLocationRecord {
    std::uint16_t location;
    std::uint8_t memory;
    std::uint8_t folder;
};
