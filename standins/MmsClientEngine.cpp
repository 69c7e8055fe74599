// Stand-in for the MMS client engine (MmsClientEngine.h): a state machine
// whose one state records what it is told, transfer operations that record
// their preparation and report, the receiver that stores retrieve
// confirmations in the inbox, and the new send request of the codec.
#include "MmsClientEngine.h"

#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_trace.h"
#include "message_folder.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_message.h"
#include "os_mem.h"

namespace {

std::vector<MmsClientRecord>& Record() {
    static std::vector<MmsClientRecord> record;
    return record;
}

// The newest calls only, so that a phone that runs long keeps a bounded
// record.
constexpr std::size_t kRecordMax = 1024;

void Note(MmsClientCall call, const void* state, MmsContentAgent* agent, OocWord a = 0, OocWord b = 0) {
    std::vector<MmsClientRecord>& record = Record();
    if (record.size() >= kRecordMax) record.erase(record.begin());
    record.push_back({call, state, agent, a, b});
}

OocWord Word(const void* p) { return reinterpret_cast<OocWord>(p); }

// The one state: it records each operation and releases what it is handed.
class RecordingState final : public MmsClientState {
public:
    void enter(MmsContentAgent* agent) override { Note(MmsClientCall::Enter, this, agent); }
    void transfer(MmsContentAgent* agent, MmsTransferOperation* operation) override {
        Note(MmsClientCall::Transfer, this, agent, Word(operation),
             operation ? static_cast<OocWord>(operation->kind()) : 0);
        delete operation;
    }
    void last_object(MmsContentAgent* agent, void* object) override {
        Note(MmsClientCall::LastObject, this, agent, Word(object));
    }
    void loaded(MmsContentAgent* agent, std::uint8_t code, std::uint8_t* body, std::uint32_t length) override {
        Note(MmsClientCall::Loaded, this, agent, code, length);
        if (body) os_block_dealloc(body);
    }
    void stopped(MmsContentAgent* agent) override { Note(MmsClientCall::Stopped, this, agent); }
    void bearer_lost(MmsContentAgent* agent) override { Note(MmsClientCall::BearerLost, this, agent); }
    void settings_result(MmsContentAgent* agent, ucs2_char* text, std::uint8_t ok) override {
        Note(MmsClientCall::Settings, this, agent, Word(text), ok);
        engine_free(text);
    }
};

std::uint32_t& PrepareAnswer() {
    static std::uint32_t answer = MMS_TRANSFER_READY;
    return answer;
}

bool g_receiver_made = false;

}  // namespace

const std::vector<MmsClientRecord>& mms_client_record() { return Record(); }
void mms_client_record_clear() { Record().clear(); }

MmsClientState* mms_client_initial_state() {
    static RecordingState initial;
    return &initial;
}

void mms_client_state_event(MmsClientState* state, MmsContentAgent* agent, OocWord value) {
    Note(MmsClientCall::StateEvent, state, agent, value);
}

void mms_client_push_received(MmsClientState* state, MmsContentAgent* agent, std::uint8_t* data,
                              std::uint32_t length, std::uintptr_t value) {
    Note(MmsClientCall::Pushed, state, agent, length, value);
    if (data) os_block_dealloc(data);
}

void mms_client_push_subscribed(MmsClientState* state, MmsContentAgent* agent, std::uint32_t status) {
    Note(MmsClientCall::Subscribed, state, agent, status);
}

void mms_client_push_unsubscribed(MmsClientState* state, MmsContentAgent* agent, std::uint32_t status) {
    Note(MmsClientCall::Unsubscribed, state, agent, status);
}

// ---- Transfer operations ----

std::uint32_t MmsTransferOperation::prepare(OocWord a, OocWord b, OocWord c, OocWord d, OocWord e) {
    args_[0] = a;
    args_[1] = b;
    args_[2] = c;
    args_[3] = d;
    args_[4] = e;
    Note(MmsClientCall::Prepared, this, nullptr, static_cast<OocWord>(kind_), PrepareAnswer());
    return PrepareAnswer();
}

void MmsTransferOperation::report(MmsAgentObserver* observer, std::uint32_t code) {
    Note(MmsClientCall::Reported, this, nullptr, code, Word(observer));
    if (observer) observer->transfer_result(code);
}

MmsTransferOperation* mms_send_operation_new() { return new MmsTransferOperation(MmsTransferOperation::Kind::Send); }
MmsTransferOperation* mms_retrieve_operation_new() {
    return new MmsTransferOperation(MmsTransferOperation::Kind::Retrieve);
}
MmsTransferOperation* mms_post_operation_new() { return new MmsTransferOperation(MmsTransferOperation::Kind::Post); }

void mms_client_prepare_answer_set(std::uint32_t answer) { PrepareAnswer() = answer; }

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

void MmsReceiver::store(MmsMessage* message, OocWord) {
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

// ---- New messages ----

MmsMessage* mms_send_request_new() { return mms_message_new_request(); }
