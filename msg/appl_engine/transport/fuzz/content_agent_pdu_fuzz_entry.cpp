#include "content_agent_pdu_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "MmsClientEngine.h"
#include "engine_contexts.h"
#include "engine_heap.h"
#include "engine_runner.h"
#include "message_storage.h"
#include "mms_content_agent.h"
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

// The ends counted by the receiver so far.
std::uint32_t Ends() {
    MmsReceiver* r = mms_receiver_get();
    return r->stored_count() + r->failed_count();
}

}  // namespace

int content_agent_pdu_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once_with_heap_b();
    mms_receiver_get();
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    const std::vector<std::uint8_t> before(data, data + size);
    const auto length = static_cast<std::uint32_t>(size);
    {
        auto* context = new TransportEngineContext(nullptr, nullptr, nullptr);
        auto* agent = new MmsContentAgent(context);
        context->set_content_agent(agent);

        const std::uint32_t ends = Ends();
        agent->pdu_received(0, data, length);
        Check(length <= MMS_AGENT_PDU_LIMIT || Ends() == ends);

        auto* storage_context =
            new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* storage = new MessageStorage;
        auto* executor = new RefusingExecutor;
        MessageStorage_Init(storage, executor);
        storage_context->set_message_storage(storage);
        engine_globals().storage_context = storage_context;
        agent->pdu_received(0, data, length);
        Check(length <= MMS_AGENT_PDU_LIMIT || executor->refused == 0);

        delete context;
        delete storage_context;
        Check(engine_globals().storage_context == nullptr);
    }
    Check(size == 0 || std::memcmp(before.data(), data, size) == 0);
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
