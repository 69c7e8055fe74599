// Engine messages and the channel base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_interfaces.h"
#include "engine_message.h"
#include "engine_test_support.h"

namespace engine_message_test {
namespace {

class EngineMessageTest : public engine_test::EngineHeapCase {};

// The bytes come from the engine heap because a message that owns its payload gives them back
// there. Only the text is copied, without a terminator: "abc" takes 3 bytes.
std::uint8_t* HeapBytes(const std::string& text) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

TEST_F(EngineMessageTest, IdsAreThirtyTwoBitsAndThePayloadIsABuffer) {
    // The arguments are the length, the bytes, whether the message owns them, the message id and
    // the transaction id. Both ids are wider than the single byte each has in a KMF payload, so
    // values above 0xFF must survive here.
    auto* message = new EngineMessage(3, HeapBytes("abc"), true, 0xF003, 0x12345678);
    EXPECT_EQ(message->message_id(), 0xF003u);
    EXPECT_EQ(message->transaction_id(), 0x12345678u);
    ASSERT_NE(message->payload(), nullptr);
    EXPECT_EQ(message->payload_length(), 3u);
    EXPECT_EQ(std::memcmp(message->payload_data(), "abc", 3), 0);
    message->set_transaction_id(1000);
    EXPECT_EQ(message->transaction_id(), 1000u);
    delete message;  // the owned bytes with it: the fixture sees them back
}

TEST_F(EngineMessageTest, PayloadForms) {
    // No data: an empty buffer.
    auto* message = new EngineMessage(7, nullptr, true, 1, 2);
    ASSERT_NE(message->payload(), nullptr);
    EXPECT_EQ(message->payload_length(), 0u);
    EXPECT_EQ(message->payload_data(), nullptr);
    delete message;
    // Without payload.
    message = new EngineMessage(1, 2);
    EXPECT_EQ(message->payload(), nullptr);
    EXPECT_EQ(message->payload_length(), 0u);
    delete message;
    // Lent bytes stay the caller's.
    std::uint8_t lent[2] = {9, 8};
    // The false flag keeps the message from freeing the bytes, which lie on the stack and are no
    // heap block.
    message = new EngineMessage(2, lent, false, 1, 2);
    EXPECT_EQ(message->payload_data(), lent);
    delete message;
    EXPECT_EQ(lent[0], 9);
    // A buffer taken over, and handed out again.
    PayloadBuffer* pointer = PayloadBuffer::of_pointer(&lent);
    message = new EngineMessage(pointer, 5, 6);
    EXPECT_EQ(message->payload(), pointer);
    // Taking the payload moves ownership to the caller. The message then holds none, so deleting
    // it leaves the buffer alive and the test has to delete it itself.
    EXPECT_EQ(message->take_payload(), pointer);
    EXPECT_EQ(message->payload(), nullptr);
    delete message;
    EXPECT_EQ(pointer->as_pointer(), &lent);
    delete pointer;
}

// A link whose KMF messages are plain engine heap blocks {message id,
// transaction id, data...}; a block shorter than 2 converts to none.
struct TestLink : ChannelBase {
    using ChannelBase::ChannelBase;
    void send(EngineMessage* message) override {
        sent.push_back(message->message_id());
        delete message;
    }
    // Takes over the block and frees it on both paths, even when no message results. The first
    // byte counts those after it: {4, 7, 1, 'x', 'y'} gives message 7, transaction 1 and the 2
    // data bytes from offset 3.
    EngineMessage* convert(std::uint8_t* kmf) override {
        const std::uint32_t n = kmf[0];
        EngineMessage* message = nullptr;
        if (n >= 2) {
            std::uint8_t* data = nullptr;
            // With exactly two bytes there is no data: the pointer stays null and the message gets
            // an empty payload, not a missing one.
            if (n > 2) {
                data = static_cast<std::uint8_t*>(engine_alloc(n - 2));
                std::memcpy(data, kmf + 3, n - 2);
            }
            message = new EngineMessage(n - 2, data, true, kmf[1], kmf[2]);
        }
        engine_free(kmf);
        return message;
    }
    std::vector<std::uint32_t> sent;
};

// Notes each message as "id/transaction/payload length" and deletes it, since a receiver owns what
// it is given. The result 42 differs from the 0 of a dropped message, so the test can see that the
// link hands it back.
struct Receiver : MessageReceiverBase {
    int receive(EngineMessage* message) override {
        got.push_back(std::to_string(message->message_id()) + "/" + std::to_string(message->transaction_id()) + "/" +
                      std::to_string(message->payload_length()));
        delete message;
        return 42;
    }
    std::vector<std::string> got;
};

// Builds a block in the form that TestLink converts, with the count in front. The caller passes it
// on to the link, whose convert frees it.
std::uint8_t* Kmf(std::initializer_list<std::uint8_t> bytes) {
    auto* block = static_cast<std::uint8_t*>(engine_alloc(bytes.size() + 1));
    block[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block + 1);
    return block;
}

TEST_F(EngineMessageTest, TheLinkBasePassesConvertedMessagesToItsReceiver) {
    int connection = 0;
    Receiver receiver;
    TestLink link(&connection);
    EXPECT_EQ(link.connection(), &connection);
    EXPECT_EQ(link.indication_count(), 0);
    EXPECT_EQ(link.indication_ids(), nullptr);
    // Before a receiver is attached a message is dropped, not delivered.
    EXPECT_EQ(link.receive(Kmf({7, 1, 'x'})), 0);
    link.attach(&receiver);
    EXPECT_EQ(link.receiver(), &receiver);
    EXPECT_EQ(link.receive(Kmf({7, 1, 'x', 'y'})), 42);
    EXPECT_EQ(link.receive(Kmf({9, 2})), 42);
    EXPECT_EQ(link.receive(Kmf({9})), 0);  // converts to none
    EXPECT_EQ(receiver.got, (std::vector<std::string>{"7/1/2", "9/2/0"}));
}

TEST_F(EngineMessageTest, ALinkIsDeletedThroughEitherInterface) {
    // Deleting through a base pointer has to reach the destructor of the whole link and return the
    // block from its true start, whichever of the two interfaces is used.
    MessageLink* as_link = new TestLink;
    delete as_link;
    auto* link = new TestLink;
    MessageSink* as_sink = link;
    as_sink->send(new EngineMessage(3, 0));
    // Read through the original pointer while the object still exists; the delete below ends both
    // names for it.
    EXPECT_EQ(link->sent, std::vector<std::uint32_t>{3});
    delete as_sink;
}

// An engine object of several interfaces, each with its own deleting
// destructor, as the push receiver is made.
struct TwoInterfaces : PushReceiverBase, MessageReceiverBase {
    // Keeps a reference to the test's own counter, because the object is already gone when the
    // count is checked.
    explicit TwoInterfaces(int& deleted) : deleted(deleted) {}
    ~TwoInterfaces() override { ++deleted; }
    void remove_listener(PushSubscriptionBaseB*) override {}
    void* source() override { return this; }
    void add_listener(PushSubscriptionBaseB*) override {}
    int receive(EngineMessage* message) override {
        delete message;
        return 1;
    }
    int& deleted;
};

TEST_F(EngineMessageTest, AnObjectOfSeveralInterfacesComesFromTheEngineHeapAndGoesThroughAnyOfThem) {
    int deleted = 0;
    auto* object = new TwoInterfaces(deleted);
    EXPECT_EQ(live_blocks_taken(), 1u);
    // This pointer may lie inside the object rather than at its start. The delete through it must
    // still run the full destructor and free the one block.
    MessageReceiverBase* as_receiver = object;
    EXPECT_EQ(as_receiver->receive(new EngineMessage(1, 1)), 1);
    delete as_receiver;
    EXPECT_EQ(deleted, 1);
    PushReceiverBase* as_push = new TwoInterfaces(deleted);
    delete as_push;
    EXPECT_EQ(deleted, 2);
}

}  // namespace

}  // namespace engine_message_test
