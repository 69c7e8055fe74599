// The observer of received MMS messages: told when a message that arrived
// was saved into the inbox, and when it could not be for lack of room (the
// answer, retry or give up, goes back to the engine later). The UI side
// makes one from two callbacks through the C functions below.
//
// Its operations are called in the task of the engine's server object.
#pragma once

#include <cstdint>

#include "engine_heap.h"

class MessageReference;
class MmsEngine;
class MmsMessage;

class MmsReceivedObserver {
public:
    virtual ~MmsReceivedObserver() = default;
    // The observer takes the reference of the stored message.
    virtual void OnMessageStored(MessageReference* reference) = 0;
    // The message stays the engine's; missing: the bytes the inbox lacks.
    virtual void OnStoreNoRoom(MmsMessage* message, std::uint32_t missing_bytes) = 0;
};

extern "C" {

// The callbacks of an observer made from C: the context given when it was
// made comes back with each. The stored callback takes the reference.
typedef void (*mms_received_stored_fn)(void* context, MessageReference* reference);
typedef void (*mms_received_no_room_fn)(void* context, MmsMessage* message, std::uint32_t missing_bytes);

// A new observer over the two callbacks (both needed); null without them
// or when no memory can be had.
MmsReceivedObserver* mms_received_observer_new(void* context, mms_received_stored_fn stored,
                                               mms_received_no_room_fn no_room);
void mms_received_observer_delete(MmsReceivedObserver* observer);

// The engine's side: the observer handed to the engine (not owned; null
// takes it away), and the answers to a message not saved for lack of room.
// Each does nothing without an engine.
void mms_engine_set_received_observer(MmsEngine* engine, MmsReceivedObserver* observer);
void mms_engine_retry_save(MmsEngine* engine);
void mms_engine_give_up(MmsEngine* engine);
// The engine made last and not yet deleted, or null.
MmsEngine* mms_engine_current();

}  // extern "C"
