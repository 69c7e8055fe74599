/*
 * Drives one network status client with a mix of calls and server messages taken from the input.
 * The upper bits of a record's first byte choose a client call, and the same byte then chooses the
 * message fed through the sink, so a query can be followed at once by its answer. Observers check
 * the values they are handed, and the client's own state is checked after each message. The engine
 * heap's live block count must end where it began.
 */
#include "network_status_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_fuzz_sink.h"
#include "engine_heap.h"
#include "network_status_client.h"

namespace {

using engine_fuzz::Check;
using engine_fuzz::FuzzSink;

class Observer final : public NetworkStatusObserver {
public:
    void status_changed(std::uint32_t r, std::uint32_t s) override { CheckStatus(r, s); }
    void status_answer(std::uint32_t r, std::uint32_t s) override { CheckStatus(r, s); }
    void operator_answer(std::uint32_t country, std::uint32_t network) override {
        // Three BCD digits each at most: below 1600 and 1750.
        Check(country < 1600 && network < 1750);
    }

private:
    static void CheckStatus(std::uint32_t r, std::uint32_t s) { Check(r >= 1 && r <= 4 && s >= 1 && s <= 4); }
};

}  // namespace

int network_status_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        auto* sink = new FuzzSink;
        Check(sink != nullptr);
        auto* client = new NetworkStatusClient(sink);
        Check(client != nullptr);
        // Declared in the same block as the client and destroyed after it is deleted, so no
        // registered observer pointer outlives its object.
        Observer a, b, asking;
        std::size_t at = 0;
        while (at + 2 <= size) {
            const std::uint8_t id = data[at];
            const std::uint8_t n = data[at + 1];
            at += 2;
            const std::uint32_t length = static_cast<std::uint32_t>(n <= size - at ? n : size - at);
            // The top three bits choose the call; bytes 0 to 31 and 224 to 255 make none. For
            // example 0x80 gives 4, a status query, and is then folded to kIds[0], message 1.
            switch (id >> 5) {
                case 1:
                    client->add_status_observer(&a);
                    break;
                case 2:
                    client->add_signal_observer(&b);
                    break;
                case 3:
                    client->remove_status_observer(&a);
                    client->remove_signal_observer(&b);
                    break;
                case 4:
                    client->query_status(&asking);
                    break;
                case 5:
                    client->query_signal(&asking);
                    break;
                case 6:
                    client->query_operator(&asking);
                    break;
                default:
                    break;
            }
            // Ids 0 to 31 as they are, the others folded onto the client's.
            static const std::uint8_t kIds[] = {1, 2, 12, 30, 41, 0, 11, 40};
            const std::uint8_t message_id = id < 32 ? id : kIds[id & 7];
            // These three ids are fed as responses, under the transaction the sink kept from the
            // client's last send. With an arbitrary transaction they would seldom match a pending
            // query.
            const bool response = message_id == 1 || message_id == 12 || message_id == 41;
            sink->feed(message_id, response ? sink->last_transaction : id, data + at, length);
            at += length;
            Check(client->registration() >= 1 && client->registration() <= 4);
            Check(client->service() >= 1 && client->service() <= 4);
        }
        delete client;
    }
    // Compared only after the client is deleted, since blocks it still held would count as live.
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
