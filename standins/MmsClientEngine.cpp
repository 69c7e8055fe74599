// Stand-in for the MMS engine's saver of received messages
// (MmsClientEngine.h): stores each message in the inbox.
#include "MmsClientEngine.h"

#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_trace.h"
#include "message_folder.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_message.h"

namespace {

std::atomic<bool> g_receiver_made{false};

}  // namespace

// ---- Receiver ----

// One store into the inbox: hears its end, counts it on the receiver and
// goes with its folder.
class MmsReceiverStore final : public EngineObject, public FolderStoreObserver {
public:
    MmsReceiverStore(MmsReceiver* receiver, Folder* inbox) : receiver_(receiver), inbox_(inbox) {}
    ~MmsReceiverStore() override { delete inbox_; }

    void stored(MessageReference* reference, MmsMessage* message) override {
        delete reference;
        delete message;
        ++receiver_->stored_;
        delete this;
    }
    void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t) override {
        engine_debug_printf("MMS receiver: store failed (%u)\n", static_cast<unsigned>(code));
        delete message;
        ++receiver_->failed_;
        delete this;
    }

private:
    MmsReceiver* receiver_;
    Folder* inbox_;
};

void MmsReceiver::SaveReceived(MmsMessage* message) {
    if (!message) return;
    StorageEngineContext* context = engine_globals().storage_context;
    MessageStorage* storage = context ? context->message_storage() : nullptr;
    Folder* inbox = storage && storage->transaction_manager() ? MessageStorage_InboxFolder(storage) : nullptr;
    auto* job = inbox ? new MmsReceiverStore(this, inbox) : nullptr;
    if (!job) {
        engine_debug_printf("MMS receiver: no inbox, message dropped\n");
        delete inbox;
        delete message;
        ++failed_;
        return;
    }
    // A request that does not go out is gone with the message, and the job
    // hears nothing.
    if (inbox->store_message(job, message) != 0) {
        engine_debug_printf("MMS receiver: store not submitted\n");
        delete job;
        ++failed_;
    }
}

MmsReceiver* mms_receiver_get() {
    static MmsReceiver receiver;
    g_receiver_made = true;
    return &receiver;
}

MmsReceiver* mms_receiver_peek() { return g_receiver_made ? mms_receiver_get() : nullptr; }
