// Stand-in for the MMS client engine, the state machine that the MMS content
// agent drives, until the engine itself is built. Its states, handlers and
// transfer operations only record what they are told, so that tests can
// read it; its receiver stores retrieve confirmations in the inbox; its new
// send request is the codec's.
//
// Runs in MESSAGING_TASK; the record is for that task and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_heap.h"
#include "engine_interfaces.h"
#include "ooc.h"
#include "ucs2.h"

class MmsContentAgent;
class MmsMessage;
class MmsTransferOperation;

// ---- The record of the engine's calls.

enum class MmsClientCall : std::uint8_t {
    Enter = 1,        // operation 1
    Transfer = 2,     // operation 2: a transfer operation handed over
    LastObject = 3,   // operation 3
    Loaded = 4,       // operation 4: a URL load's result
    Stopped = 5,      // operation 5
    BearerLost = 6,   // operation 6
    Settings = 7,     // operation 7: the WAP connection setting's text
    StateEvent = 20,  // mms_client_state_event
    Pushed = 21,
    Subscribed = 22,
    Unsubscribed = 23,
    Prepared = 30,    // a transfer operation's prepare
    Reported = 31,    // a transfer operation's report
};

struct MmsClientRecord {
    MmsClientCall call;
    const void* state;  // the state told, or the transfer operation
    MmsContentAgent* agent;
    OocWord a;  // the call's first argument (value, status, code, pointer)
    OocWord b;  // the second (a length, the ok flag)
};

// What the engine has been told since the last clear, in order (the newest
// 1024 calls).
const std::vector<MmsClientRecord>& mms_client_record();
void mms_client_record_clear();

// ---- States.

class MmsClientState {
public:
    virtual ~MmsClientState() = default;
    virtual void enter(MmsContentAgent* agent) = 0;
    virtual void transfer(MmsContentAgent* agent, MmsTransferOperation* operation) = 0;
    virtual void last_object(MmsContentAgent* agent, void* object) = 0;
    // The body (a phone memory block, or none) passes to the state.
    virtual void loaded(MmsContentAgent* agent, std::uint8_t code, std::uint8_t* body, std::uint32_t length) = 0;
    virtual void stopped(MmsContentAgent* agent) = 0;
    virtual void bearer_lost(MmsContentAgent* agent) = 0;
    // The text (an engine-heap UCS-2 text, or none) passes to the state.
    virtual void settings_result(MmsContentAgent* agent, ucs2_char* text, std::uint8_t ok) = 0;
};

// The process-wide initial state.
MmsClientState* mms_client_initial_state();

// The engine's state function: an event value for the state.
void mms_client_state_event(MmsClientState* state, MmsContentAgent* agent, OocWord value);

// The push handlers: pushed content (a phone memory block that passes to
// the engine), and the results of the subscription and its end.
void mms_client_push_received(MmsClientState* state, MmsContentAgent* agent, std::uint8_t* data,
                              std::uint32_t length, std::uintptr_t value);
void mms_client_push_subscribed(MmsClientState* state, MmsContentAgent* agent, std::uint32_t status);
void mms_client_push_unsubscribed(MmsClientState* state, MmsContentAgent* agent, std::uint32_t status);

// ---- Transfer operations.

inline constexpr std::uint32_t MMS_TRANSFER_READY = 16;
inline constexpr std::uint32_t MMS_TRANSFER_NOT_READY = 18;

class MmsTransferOperation : public EngineObject {
public:
    enum class Kind : std::uint8_t { Send, Retrieve, Post };

    explicit MmsTransferOperation(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    // The arguments kept; MMS_TRANSFER_READY unless a test set another
    // answer (mms_client_prepare_answer_set).
    std::uint32_t prepare(OocWord a, OocWord b, OocWord c = 0, OocWord d = 0, OocWord e = 0);
    // Tells the observer (none: nobody) the code.
    void report(MmsAgentObserver* observer, std::uint32_t code);
    OocWord argument(unsigned i) const { return i < 5 ? args_[i] : 0; }

private:
    Kind kind_;
    OocWord args_[5] = {};
};

MmsTransferOperation* mms_send_operation_new();
MmsTransferOperation* mms_retrieve_operation_new();
MmsTransferOperation* mms_post_operation_new();

// What every prepare answers from now on (tests).
void mms_client_prepare_answer_set(std::uint32_t answer);

// ---- The receiver of retrieved messages.

// Stores retrieve confirmations in the inbox of the storage engine's
// message storage; one for the process. Each store runs on an inbox folder
// of its own, which goes when the store ends.
class MmsReceiver : public EngineObject {
public:
    // Takes the message over; without a storage or an inbox it is dropped.
    // extra: not used.
    void store(MmsMessage* message, OocWord extra);
    // Stores ended since the process began: stored, and failed or dropped.
    std::uint32_t stored_count() const { return stored_; }
    std::uint32_t failed_count() const { return failed_; }

private:
    friend class MmsReceiverStore;
    std::uint32_t stored_ = 0;
    std::uint32_t failed_ = 0;
};

// The process-wide receiver, made on first use.
MmsReceiver* mms_receiver_get();
// The receiver if it was made.
MmsReceiver* mms_receiver_peek();

// ---- New messages.

// A new m-send-req: X-Mms-Message-Type 0x80, a random 10-character
// transaction id and X-Mms-Mms-Version 1.0; null on failure.
MmsMessage* mms_send_request_new();
