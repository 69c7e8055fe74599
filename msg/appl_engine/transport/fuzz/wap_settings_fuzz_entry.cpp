/*
 * Plays the settings server for the WAP settings client and aborts on the first broken
 * expectation. Each input record becomes one EngineMessage that FuzzSink hands to the client,
 * under the transaction id the sink kept from the client's last request. A result comes back to
 * Owner, which compares it with the record being fed, so the record must be stored in the owner
 * before the feed.
 */
#include "wap_settings_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_heap.h"
#include "wap_conn_settings_client.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

class FuzzSink final : public EngineObject, public MessageSink {
public:
    void attach(MessageReceiverBase* receiver) override { receiver_ = receiver; }
    // Takes the message over; the ids are copied out first because feed's caller and Owner need
    // them after the delete.
    void send(EngineMessage* message) override {
        last_transaction = message->transaction_id();
        last_id = message->message_id();
        delete message;
    }
    void feed(std::uint8_t id, std::uint32_t transaction, const std::uint8_t* data, std::uint32_t length) {
        std::uint8_t* bytes = nullptr;
        if (length > 0) {
            bytes = static_cast<std::uint8_t*>(engine_alloc(length));
            Check(bytes != nullptr);
            std::memcpy(bytes, data, length);
        }
        Check(receiver_->receive(new EngineMessage(length, bytes, true, id, transaction)) == 0);
    }
    std::uint32_t last_transaction = 0;
    std::uint32_t last_id = 0;

private:
    MessageReceiverBase* receiver_ = nullptr;
};

struct Owner final : WapConnSettingsOwner {
    const std::uint8_t* answer = nullptr;
    std::uint32_t answer_length = 0;
    FuzzSink* sink = nullptr;
    void result(ucs2_char* text, std::uint8_t ok) override {
        Check(ok <= 1);
        Check(sink->last_id == WapConnSettingsClient::kUnregisterRequest);
        if (text) {
            Check(ok == 1);
            // Each character is a byte pair of the answer, in order (a zero
            // character among them ends the text there).
            std::uint32_t n = 0;
            while (text[n]) ++n;
            // A text of 3 characters needs an answer of at least 2 * 3 + 4 = 10 bytes.
            Check(2 * n + 4 <= answer_length);
            bool found = false;
            // Every byte offset is tried, odd ones too, and pairs are read high byte first: 0x00
            // 0x41 matches the character 0x0041.
            for (std::uint32_t at = 0; !found && at + 2 * n <= answer_length; ++at) {
                bool same = true;
                for (std::uint32_t i = 0; same && i < n; ++i)
                    same = text[i] == (answer[at + 2 * i] << 8 | answer[at + 2 * i + 1]);
                found = same;
            }
            Check(found);
            // The text belongs to the owner once delivered; keeping it would upset the block count
            // at the end.
            engine_free(text);
        }
    }
};

}  // namespace

int wap_settings_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        auto* sink = new FuzzSink;
        Check(sink != nullptr);
        auto* client = new WapConnSettingsClient(sink);
        Check(client != nullptr);
        Owner owner;
        owner.sink = sink;
        client->acquire(&owner);
        std::size_t at = 0;
        while (at + 2 <= size) {
            const std::uint8_t id = data[at];
            const std::uint8_t n = data[at + 1];
            at += 2;
            // A record cut short by the end of the input keeps what is there: n = 200 with 5 bytes
            // left gives 5.
            const auto length = static_cast<std::uint32_t>(n <= size - at ? n : size - at);
            if (id & 0x80) client->start();
            static const std::uint8_t kIds[] = {1, 2, 16, 17, 22, 23, 4, 5};
            // Id 0x85 starts a run and feeds message 5; id 0x2A is 42, above 31, so it becomes
            // kIds[2], which is 16.
            const std::uint8_t message_id = (id & 0x7F) < 32 ? (id & 0x7F) : kIds[id & 7];
            owner.answer = data + at;
            owner.answer_length = length;
            sink->feed(message_id, sink->last_transaction, data + at, length);
            at += length;
        }
        delete client;
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
