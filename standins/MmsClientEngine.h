// Stand-in for the MMS engine's saver of received messages, until the job
// engine that saves them is built: the MMS client hands it the complete
// messages that arrive without a server, and it stores them in the inbox.
//
// Runs in MESSAGING_TASK; the counts may be read from any task.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"

class MmsMessage;

// Stores messages in the inbox of the storage engine's message storage;
// one for the process. Each store runs on an inbox folder of its own,
// which goes when the store ends.
class MmsReceiver : public EngineObject, public MmsReceivedSaver {
public:
    // Takes the message over; without a storage or an inbox it is dropped.
    void SaveReceived(MmsMessage* message) override;
    // Stores ended since the process began: stored, and failed or dropped.
    std::uint32_t stored_count() const { return stored_.load(); }
    std::uint32_t failed_count() const { return failed_.load(); }

private:
    friend class MmsReceiverStore;
    std::atomic<std::uint32_t> stored_{0};
    std::atomic<std::uint32_t> failed_{0};
};

// The process-wide receiver, made on first use.
MmsReceiver* mms_receiver_get();
// The receiver if it was made.
MmsReceiver* mms_receiver_peek();
