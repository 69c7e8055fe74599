// A message storage of another task, whose command client sends its
// commands to the real command port, queue and folder store on a fresh
// data folder over a pair of test sinks: requests 16 and responses 17
// carry one pointer-sized word; the result runs in the requesting side's
// notifier; a folder gone before its response hears nothing; a response
// whose object is no result is deleted.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_in_flight.h"
#include "message_front_support.h"
#include "observer_calls.h"
#include "sink_relay.h"
#include "storage_command_client.h"

namespace message_command_client_test {
namespace {

using engine_test::SinkLog;
using engine_test::TestSink;
using front_test::FrontCase;

class CommandClientTest : public FrontCase {
protected:
    void SetUp() override {
        FrontCase::SetUp();
        client_sink_ = new TestSink(client_log_);
        MessageStorage_Init(storage_, new StorageCommandClient(client_sink_));
        port_sink_ = new TestSink(port_log_);
        port_ = new StorageCommandPort(port_sink_);
        queue_ = new StorageCommandQueue(new MessageFolderStore);
        port_->set_executor(queue_);
    }
    void TearDown() override {
        delete port_;
        delete queue_;
        FrontCase::TearDown();
        EXPECT_EQ(engine_in_flight::count(), 0u) << "objects left in flight";
    }
    void Pump() { sink_relay::pump(client_log_, client_sink_, port_log_, port_sink_); }

    SinkLog client_log_, port_log_;
    TestSink* client_sink_ = nullptr;
    TestSink* port_sink_ = nullptr;
    StorageCommandPort* port_ = nullptr;
    StorageCommandQueue* queue_ = nullptr;
};

TEST_F(CommandClientTest, AStoreGoesAsRequest16AndItsResultComesBackAs17) {
    Folder* drafts = MessageStorage_DraftsFolder(storage_);
    ASSERT_NE(drafts, nullptr);
    ASSERT_EQ(drafts->store_message(&heard_, Small()), 0);
    ASSERT_EQ(client_log_.sent.size(), 1u);
    EXPECT_EQ(client_log_.sent[0].message_id, 16u);
    EXPECT_EQ(client_log_.sent[0].data.size(), sizeof(void*));
    EXPECT_TRUE(heard_.calls.empty()) << "nothing before the answer";
    EXPECT_TRUE(Manager()->is_pending(0));

    sink_relay::carry(client_log_, port_sink_);
    ASSERT_EQ(port_log_.sent.size(), 1u);
    EXPECT_EQ(port_log_.sent[0].message_id, 17u);
    EXPECT_EQ(port_log_.sent[0].data.size(), sizeof(void*));
    EXPECT_EQ(Children(FS_DRAFTS), 1u);
    EXPECT_TRUE(heard_.calls.empty());
    sink_relay::carry(port_log_, client_sink_);
    ASSERT_EQ(heard_.Calls(), "stored");
    ASSERT_NE(heard_.Last(), nullptr);
    EXPECT_EQ(heard_.Last()->type(), MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(Parent(heard_.Last()->key().file_id), FS_DRAFTS);
    EXPECT_EQ(Manager()->pending_count(), 0u);

    // Two requests answered in order.
    heard_.Clear();
    ASSERT_EQ(drafts->count_messages(&heard_), 0);
    ASSERT_EQ(drafts->delete_all(&heard_), 0);
    ASSERT_EQ(drafts->count_messages(&heard_), 0);
    Pump();
    EXPECT_EQ(heard_.Calls(), "counted,deleted,counted");
    EXPECT_EQ(heard_.count, 0u);
    delete drafts;
}

TEST_F(CommandClientTest, AFolderGoneBeforeItsResponseHearsNothing) {
    Folder* inbox = MessageStorage_InboxFolder(storage_);
    ASSERT_EQ(inbox->store_message(&heard_, Small()), 0);
    sink_relay::carry(client_log_, port_sink_);
    delete inbox;
    sink_relay::carry(port_log_, client_sink_);
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Manager()->pending_count(), 0u);
    EXPECT_EQ(Children(FS_INBOX), 1u) << "stored all the same";
}

TEST_F(CommandClientTest, AResponseWhoseObjectIsNoResultIsDeleted) {
    Folder* inbox = MessageStorage_InboxFolder(storage_);
    ASSERT_EQ(inbox->count_messages(&heard_), 0);
    // The request's answer replaced by one carrying a call instead.
    ASSERT_EQ(client_log_.sent.size(), 1u);
    const std::uint32_t transaction = client_log_.sent[0].transaction_id;
    void* command = sink_relay::object_of(client_log_.sent[0].data);
    ASSERT_TRUE(engine_in_flight::take(command));
    delete static_cast<EngineObject*>(command);
    client_log_.sent.clear();
    EngineObject* call = new RequestACall;
    std::vector<std::uint8_t> bytes(sizeof call);
    std::memcpy(bytes.data(), &call, sizeof call);
    client_sink_->feed(17, transaction, bytes);
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Manager()->pending_count(), 1u) << "the transaction waits on";
    delete inbox;
}

}  // namespace

}  // namespace message_command_client_test
