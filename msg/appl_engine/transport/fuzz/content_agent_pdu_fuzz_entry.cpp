/*
 * Aborts on the first broken expectation while one content agent takes the same PDU three times.
 * The agent and its context live through all three rounds, and just the saver set before each call
 * differs. The second round's count in CheckingSaver becomes the yardstick for the third, where
 * the job engine must cause one refused storage command per message saved before. The live block
 * count taken before the inner scope is compared after it, so the objects built here have to be
 * torn down first.
 */
#include "content_agent_pdu_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_contexts.h"
#include "engine_heap.h"
#include "engine_runner.h"
#include "message_storage.h"
#include "messaging_environment.h"
#include "mms_content_agent.h"
#include "mms_job_engine.h"
#include "mms_message.h"
#include "mms_transactions.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "storage_commands.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Refuses every command (deleting it, as a refusing executor does).
class RefusingExecutor final : public StorageCommandExecutor {
public:
    int execute(StorageReplyTarget*, StorageCommand* command) override {
        delete command;
        ++refused;
        return 1;
    }
    std::uint32_t refused = 0;
};

class CheckingSaver final : public MmsReceivedSaver {
public:
    void SaveReceived(MmsMessage* message) override {
        // The message belongs to the saver once it is passed in, hence the delete after the type
        // check.
        Check(message != nullptr && message->MessageType() == MMS_M_RETRIEVE_CONF);
        delete message;
        ++saved;
    }
    std::uint32_t saved = 0;
};

// A copy in a phone memory block, as the inject road hands it over.
std::uint8_t* Block(const std::uint8_t* data, std::uint32_t length) {
    // An empty PDU still gets a block of one byte, so the agent is given a real pointer with
    // length 0; the copy is then skipped, as data may be null.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(length == 0 ? 1 : length));
    Check(block != nullptr);
    if (length > 0) std::memcpy(block, data, length);
    return block;
}

}  // namespace

int content_agent_pdu_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once_with_heap_b();
    if (size > 0x20000) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    const auto length = static_cast<std::uint32_t>(size);
    {
        auto* context = new TransportEngineContext(nullptr, nullptr, nullptr);
        auto* agent =
            new MmsContentAgent(context->push_subscription(), context->url_loader(), context->wap_settings_client());
        context->set_content_agent(agent);

        agent->InjectPdu(Block(data, length), length);

        CheckingSaver saver;
        agent->SetReceivedSaver(&saver);
        agent->InjectPdu(Block(data, length), length);
        // A PDU within the limit may save nothing, since arbitrary bytes need not parse; one above
        // it must leave saved at 0.
        Check(length <= MMS_RETRIEVE_LIMIT || saver.saved == 0);

        auto* storage_context = new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* storage = new MessageStorage;
        auto* executor = new RefusingExecutor;
        MessageStorage_Init(storage, executor);
        storage_context->set_message_storage(storage);
        engine_globals().storage_context = storage_context;
        auto* environment = new MessagingEnvironment(storage, nullptr, nullptr, nullptr, nullptr);
        auto* job_engine = new MmsJobEngine;
        job_engine->SetEnvironment(environment);
        job_engine->Init(nullptr, nullptr, nullptr, nullptr);
        agent->SetReceivedSaver(job_engine);
        agent->InjectPdu(Block(data, length), length);
        // Read before the deletes below, while the executor is still there to ask. Saved 1 in the
        // second round demands refused 1 here, and 0 demands 0.
        Check(executor->refused == saver.saved);
        Check(job_engine->state() == MmsJobEngine::kIdle && job_engine->copy() == nullptr);

        delete context;
        delete job_engine;
        delete environment;
        delete storage_context;
        Check(engine_globals().storage_context == nullptr);
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
