// The call events the simulated call network posts to the UI task, and the
// records they carry. Event 0x32B has the arguments {code, call id, record}
// (or {code, call id} for a code without a record), event 0x32A {call id}:
// the network side of that call is idle. A record is one phone memory block
// (os_block_alloc); the receiver that acts on the code owns it and frees it
// with the texts it points to (os_block_dealloc each), except where a text
// is held in the record's own block.
#pragma once

#include <cstdint>

// ---- Events ----
constexpr std::uint16_t CS_CALL_EVENT = 0x32B;
constexpr std::uint16_t CS_CALL_IDLE_EVENT = 0x32A;
constexpr std::uint16_t CS_NETWORK_OFF_EVENT = 0x32D;  // the network switch became 0
constexpr std::uint16_t CS_NETWORK_ON_EVENT = 0x32E;   // the network switch became 1
constexpr std::uint16_t CS_NOTIFY_EVENT = 0x32F;       // {call-type selector}
constexpr std::uint16_t CS_DTMF_STARTED_EVENT = 0x353;
constexpr std::uint16_t CS_DTMF_REJECTED_EVENT = 0x354;
constexpr std::uint16_t CS_DTMF_STOPPED_EVENT = 0x356;
// The posted words: argument count in bits 15..14, the event id below.
constexpr std::uint16_t CS_CALL_EVENT_WORD_RECORD = 0xC000 | CS_CALL_EVENT;  // {code, call id, record}
constexpr std::uint16_t CS_CALL_EVENT_WORD = 0x8000 | CS_CALL_EVENT;         // {code, call id}
constexpr std::uint16_t CS_CALL_IDLE_EVENT_WORD = 0x4000 | CS_CALL_IDLE_EVENT;
constexpr std::uint16_t CS_NOTIFY_EVENT_WORD = 0x4000 | CS_NOTIFY_EVENT;

// The event the simulation sends the call server object directly to have a
// new call record made: returns its call id (1 to 8), 0 when all are used.
constexpr std::uint16_t CS_CALL_ID_ALLOC_EVENT = 0x42A1;

// ---- Codes of event 0x32B ----
constexpr std::uint32_t CS_CODE_ALERTING = 2;        // CsAlertRecord
constexpr std::uint32_t CS_CODE_NUMBER = 3;          // CsNumberRecord
constexpr std::uint32_t CS_CODE_RELEASED = 4;        // CsReleaseRecord
constexpr std::uint32_t CS_CODE_INCOMING = 6;        // CsIncomingCallRecord
constexpr std::uint32_t CS_CODE_CONNECTED = 7;       // no record
constexpr std::uint32_t CS_CODE_DISCONNECT = 8;      // CsDisconnectRecord
constexpr std::uint32_t CS_CODE_CLEARED = 9;         // CsClearRecord
constexpr std::uint32_t CS_CODE_ANSWER_24 = 10;      // success of request 0x24, no record
constexpr std::uint32_t CS_CODE_ANSWER_2C = 11;      // success of request 0x2C (release all), no record
constexpr std::uint32_t CS_CODE_ANSWER_26 = 12;      // success of request 0x26, no record
constexpr std::uint32_t CS_CODE_ANSWER_28 = 14;      // success of request 0x28, no record
constexpr std::uint32_t CS_CODE_ANSWER_2A = 15;      // success of request 0x2A, no record
constexpr std::uint32_t CS_CODE_REJECTED = 16;       // CsRejectRecord
constexpr std::uint32_t CS_CODE_ANSWER_22 = 17;      // success of request 0x22, no record
constexpr std::uint32_t CS_CODE_CYCLE = 18;          // CsCycleRecord, value 1 or 5
constexpr std::uint32_t CS_CODE_CYCLE_OTHER = 20;    // CsCycleRecord, value 4
constexpr std::uint32_t CS_CODE_SS_NOTIFY = 23;      // CsSsNotifyCallRecord

// A call id answer that names no call.
constexpr std::uint8_t CS_CALL_ID_NONE = 255;

// Code 2: the remote party is being alerted.
struct CsAlertRecord {
    std::uint8_t call_id;
    std::uint8_t value;  // 5
};

// Code 3: a number text for the call. The text (NUL-terminated, empty when
// none was given) follows the record in the same block; `text` points at it.
struct CsNumberRecord {
    std::uint8_t call_id;
    std::uint8_t call_type;
    char* text;
    std::uint32_t flag;  // 0
};

// Code 4: the network released the call. `text`: a length-prefixed text
// (first byte the length) in a block of its own, or null.
struct CsReleaseRecord {
    std::uint8_t* text;
    std::uint8_t call_id;
    std::uint8_t cause;
};

// Code 6: an incoming call. number, name and extra are NUL-terminated texts
// in blocks of their own.
struct CsIncomingCallRecord {
    std::uint8_t call_id;
    char* number;
    char* name;
    std::uint8_t name_absent;  // 0: a name is present
    std::uint8_t mode;         // 2
    std::uint8_t line;         // the line flag at the time of the call
    std::uint8_t call_type;
    std::uint8_t entry_flag;   // the caller table entry's flag
    std::uint8_t reserved1;    // 0
    char* extra;
    std::uint8_t reserved2;    // 0
};

// Code 8: the network disconnects the call. `text` as for code 4.
struct CsDisconnectRecord {
    std::uint8_t call_id;
    std::uint8_t cause;
    std::uint8_t progress;  // 0
    std::uint8_t zero;      // 0
    std::uint8_t* text;
};

// Code 9: the call is cleared. `text` as for code 4.
struct CsClearRecord {
    std::uint8_t call_id;
    std::uint8_t zero;  // 0
    std::uint8_t* text;
};

// Code 16: the request is rejected.
struct CsRejectRecord {
    std::uint8_t call_id;
    std::uint32_t cause;  // 111
    std::uint32_t zero;   // 0
};
constexpr std::uint32_t CS_REJECT_CAUSE = 111;

// Codes 18 and 20: answers to the cycle request 0x10.
struct CsCycleRecord {
    std::uint8_t call_id;
    std::uint8_t value;
};

// Code 23: an SS notification for the call. The notification record (the SS
// simulation's) follows this record in the same block, at
// CS_SS_NOTIFY_CALL_RECORD_OFFSET; `notification` points at it.
struct SsNotifyRecord;
struct CsSsNotifyCallRecord {
    std::uint8_t call_id;
    SsNotifyRecord* notification;
};
constexpr std::uint32_t CS_SS_NOTIFY_CALL_RECORD_OFFSET = sizeof(CsSsNotifyCallRecord);
