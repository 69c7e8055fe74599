/*
 * Builds a storage, an engine and a sink from nothing for each input, feeds the input's records to
 * the port as requests, and tears everything down again. Requests enter through the receiver the
 * port attached to the sink, and answers come back into the sink's send, which checks them on the
 * spot. The live block count taken at the start is compared at the end, so the teardown is part of
 * what is tested.
 */
#include "delivery_port_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "delivery_engine.h"
#include "delivery_port.h"
#include "engine_contexts.h"
#include "engine_heap.h"
#include "engine_message.h"
#include "engine_runner.h"
#include "message_storage.h"
#include "os_mem_ready.h"
#include "storage_commands.h"

namespace {

// Aborts in every build, whereas assert disappears under NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Checks each answer and keeps the transactions answered.
class AnswerSink final : public EngineObject, public MessageSink {
public:
    explicit AnswerSink(std::set<std::uint32_t>& answered) : answered_(answered) {}
    void attach(MessageReceiverBase* receiver) override { receiver_ = receiver; }
    void send(EngineMessage* message) override {
        const std::uint32_t id = message->message_id();
        const std::uint32_t length = message->payload_length();
        const std::uint8_t* data = message->payload_data();
        if (id == DELIVERY_ANSWER_C) {
            Check(length == 6 && data[0] == 0 && data[1] == 0);
        } else if (id == kErrorResponse || id == 0xF013) {
            Check(length == 5);
        } else {
            Check(id == 0xF003);
        }
        // Transaction 0: nothing was pending (an answer after a store).
        const std::uint32_t t = message->transaction_id();
        // insert reports false for a transaction already in the set, so a second answer aborts. A
        // request left without an answer is not noticed.
        if (t != 0) Check(answered_.insert(t).second);
        delete message;
    }
    MessageReceiverBase* receiver() const { return receiver_; }

private:
    std::set<std::uint32_t>& answered_;
    MessageReceiverBase* receiver_ = nullptr;
};

// Holds each command until the storage is gone, so a store that was begun never ends and its piece
// may stay unanswered.
class KeepingExecutor final : public StorageCommandExecutor {
public:
    ~KeepingExecutor() override {
        for (StorageCommand* c : commands) delete c;
    }
    int execute(StorageReplyTarget*, StorageCommand* command) override {
        commands.push_back(command);
        return 0;
    }
    std::vector<StorageCommand*> commands;
};

}  // namespace

int delivery_port_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once_with_heap_b();
    // Read after the memory is set up and before the first object is made, so only this run's
    // blocks count.
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        auto* context = new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* storage = new MessageStorage;
        MessageStorage_Init(storage, new KeepingExecutor);
        context->set_message_storage(storage);
        engine_globals().storage_context = context;

        // The sink keeps a reference to this set, so the set must outlive the engine.
        std::set<std::uint32_t> answered;
        auto* sink = new AnswerSink(answered);
        DeliveryEngine* engine = delivery_engine_new(sink);
        Check(engine != nullptr);
        std::uint32_t transaction = 0;
        std::size_t at = 0;
        while (at < size) {
            const std::uint8_t selector = data[at++];
            const std::size_t n = at < size ? data[at++] : 0;
            // With n 200 and 50 bytes left, 50 are taken. Comparing with size - at, rather than
            // adding to at, keeps the copy inside the input.
            const std::size_t take = n < size - at ? n : size - at;
            std::uint32_t id = 7;
            if ((selector & 3) == 2) id = 0xF012;
            // The id always has both low bits set here: 0x5B is passed on as it is, and 7 gives a
            // piece request again.
            if ((selector & 3) == 3) id = selector;
            // The request's bytes in a block of exactly their size.
            std::uint8_t* bytes = take ? static_cast<std::uint8_t*>(engine_alloc(take)) : nullptr;
            if (take) {
                Check(bytes != nullptr);
                std::memcpy(bytes, data + at, take);
            }
            at += take;
            // Counted up before use, so the first request is 1 and 0 stays free to mean that
            // nothing was pending.
            ++transaction;
            auto* message = new EngineMessage(static_cast<std::uint32_t>(take), bytes, true, id, transaction);
            sink->receiver()->receive(message);
        }
        // The engine goes first, because its import session works on a folder of the context's
        // storage.
        delete engine;
        delete context;
        // The global must be cleared along with the context, or the next input would start with a
        // dangling pointer.
        Check(engine_globals().storage_context == nullptr);
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
