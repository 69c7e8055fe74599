// The push subscription over a receiver of the test's, and the push
// receiver's own reading of the content dispatcher's answers over a sink:
// which content is an MMS push, the statuses handed to the requesters, the
// data of a push handed over once and every dispatch answered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_push_receiver.h"
#include "os_mem.h"
#include "request_test_sink.h"

namespace mms_push_subscription_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A receiver that notes what it is asked and holds the data the test gives
// it (a phone memory block, as the dispatcher's content is).
class FakeReceiver final : public MmsPushReceiverInterface {
public:
    ~FakeReceiver() override {
        if (data_) os_block_dealloc(data_);
        if (deleted) *deleted = true;
    }
    void remove_listener(PushSubscriptionBaseB* l) override {
        std::erase(listeners, l);
        ++removed;
    }
    void* source() override { return this; }
    void add_listener(PushSubscriptionBaseB* l) override { listeners.push_back(l); }
    void subscribe(PushSubscriptionBaseA* r, const char* type, const std::uint8_t* code, std::uint8_t n) override {
        calls.push_back("subscribe " + std::string(type) + " " + std::to_string(n ? code[0] : 0));
        requester = r;
    }
    void unsubscribe(PushSubscriptionBaseA* r, const char* type) override {
        calls.push_back("unsubscribe " + std::string(type));
        requester = r;
    }
    void dispatch_response(std::uint32_t status) override { answers.push_back(status); }
    std::uint8_t* take_data(std::uint32_t& length) override {
        std::uint8_t* d = data_;
        length = d ? length_ : 0;
        data_ = nullptr;
        length_ = 0;
        return d;
    }
    std::uint32_t status() const override { return status_value; }

    // A dispatch: the data kept (none for an empty text), the listeners told.
    void dispatch(const std::string& content) {
        if (!content.empty()) {
            if (data_) os_block_dealloc(data_);
            data_ = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(content.size())));
            std::memcpy(data_, content.data(), content.size());
            length_ = static_cast<std::uint32_t>(content.size());
        }
        for (PushSubscriptionBaseB* l : std::vector<PushSubscriptionBaseB*>(listeners)) l->notified(this, 7);
    }

    std::vector<PushSubscriptionBaseB*> listeners;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> answers;
    PushSubscriptionBaseA* requester = nullptr;
    std::uint32_t status_value = 0;
    int removed = 0;
    bool* deleted = nullptr;

private:
    std::uint8_t* data_ = nullptr;
    std::uint32_t length_ = 0;
};

struct Owner : MmsPushOwner {
    std::vector<std::string> calls;
    void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) override {
        calls.push_back("pushed " + std::string(reinterpret_cast<char*>(data), length) + " " + std::to_string(value));
        os_block_dealloc(data);
    }
    void subscribed(std::uint32_t status) override { calls.push_back("subscribed " + std::to_string(status)); }
    void unsubscribed(std::uint32_t status) override { calls.push_back("unsubscribed " + std::to_string(status)); }
};

class PhoneMemoryCase : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};

const std::uint8_t kMmsCode[] = {kMmsContentTypeCode};

class MmsPushSubscriptionTest : public PhoneMemoryCase {
protected:
    void SetUp() override {
        PhoneMemoryCase::SetUp();
        receiver = new FakeReceiver;
        receiver->deleted = &receiver_deleted;
        subscription = new MmsPushSubscription(receiver);
    }
    void TearDown() override {
        delete subscription;
        EXPECT_TRUE(receiver_deleted);
        PhoneMemoryCase::TearDown();
    }
    FakeReceiver* receiver = nullptr;
    bool receiver_deleted = false;
    MmsPushSubscription* subscription = nullptr;
    Owner owner;
};

TEST_F(MmsPushSubscriptionTest, EachPushReachesTheOwnerOnceAndEveryDispatchIsAnswered) {
    ASSERT_EQ(receiver->listeners.size(), 1u);
    subscription->subscribe(&owner, kMmsContentType, kMmsCode, 1);
    receiver->dispatch("notification one");
    receiver->dispatch("");  // content that was no MMS push: no data
    receiver->dispatch("notification two");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"pushed notification one 0", "pushed notification two 0"}));
    EXPECT_EQ(receiver->answers, (std::vector<std::uint32_t>{0, 0, 0}));
    // Told by another source: nothing.
    FakeReceiver stranger;
    subscription->notified(&stranger, 7);
    subscription->notified(receiver, 8);
    EXPECT_EQ(receiver->answers.size(), 3u);
}

TEST_F(MmsPushSubscriptionTest, APushWithoutOwnerIsFreedAndAnswered) {
    receiver->dispatch("nobody's");  // the phone memory check is ASan's
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(receiver->answers, std::vector<std::uint32_t>{0});
    std::uint32_t length = 1;
    EXPECT_EQ(receiver->take_data(length), nullptr);
}

TEST_F(MmsPushSubscriptionTest, OneOwnerBetweenSubscribeAndUnsubscribe) {
    Owner other;
    subscription->subscribe(&owner, kMmsContentType, kMmsCode, 1);
    subscription->subscribe(&other, "text/plain", nullptr, 0);  // held: ignored
    subscription->unsubscribe(&other, kMmsContentType);         // not the owner: ignored
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"subscribe application/vnd.wap.mms-message 62"});
    EXPECT_EQ(subscription->owner(), &owner);
    EXPECT_EQ(receiver->requester, static_cast<PushSubscriptionBaseA*>(subscription));
    // The receiver's answers by kind.
    receiver->status_value = 3;
    subscription->finished(receiver, MmsPushReceiver::kSubscribeKind, nullptr);
    subscription->finished(&other, MmsPushReceiver::kSubscribeKind, nullptr);  // another source
    EXPECT_EQ(owner.calls, std::vector<std::string>{"subscribed 3"});
    subscription->unsubscribe(&owner, kMmsContentType);
    EXPECT_EQ(receiver->calls.back(), "unsubscribe application/vnd.wap.mms-message");
    EXPECT_EQ(subscription->owner(), nullptr);
    // The unsubscribe's answer comes once the owner let go: nobody to tell.
    subscription->finished(receiver, MmsPushReceiver::kUnsubscribeKind, nullptr);
    EXPECT_EQ(owner.calls.size(), 1u);
    // Free again: the next owner takes it.
    subscription->subscribe(&other, kMmsContentType, kMmsCode, 1);
    subscription->finished(receiver, MmsPushReceiver::kUnsubscribeKind, nullptr);
    EXPECT_EQ(other.calls, std::vector<std::string>{"unsubscribed 3"});
}

// ---- The receiver ----

TEST(MmsPushReceiverType, AnMmsPushByItsTextOrElseItsCode) {
    const std::uint8_t mms[] = {0x3E}, other[] = {0x3F}, longer[] = {0x3E, 0x01};
    struct Case {
        const char* text;
        const std::uint8_t* code;
        std::uint32_t length;
        bool mms;
    };
    const Case cases[] = {
        {"application/vnd.wap.mms-message", nullptr, 0, true},
        {"application/vnd.wap.mms-message; charset=utf-8", nullptr, 0, true},
        {"application/vnd.wap.mms-messag", nullptr, 0, false},  // one character short
        {"application/vnd.wap.sic", nullptr, 0, false},
        {"", nullptr, 0, false},
        {nullptr, mms, 1, true},  // the WSP code without a text
        {nullptr, longer, 2, true},
        {nullptr, other, 1, false},
        {nullptr, mms, 0, false},  // a code of no bytes
        {"application/vnd.wap.sic", mms, 1, true},
        {nullptr, nullptr, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MmsPushReceiver::is_mms_push(c.text, c.code, c.length), c.mms)
            << (c.text ? c.text : "(no text)") << " / " << c.length;
}

struct Requester : PushSubscriptionBaseA {
    std::vector<std::pair<void*, std::uintptr_t>> finished_calls;
    void finished(void* source, std::uintptr_t kind, void*) override { finished_calls.emplace_back(source, kind); }
};
struct Listener : PushSubscriptionBaseB {
    std::vector<std::uint32_t> ids;
    void notified(void*, std::uint32_t id) override { ids.push_back(id); }
};

class MmsPushReceiverTest : public PhoneMemoryCase {};

TEST_F(MmsPushReceiverTest, TheAnswersStatusGoesToTheirRequestersAndBadContentIsDropped) {
    engine_test::SinkLog log;
    auto* sink = new engine_test::TestSink(log);
    auto* receiver = new MmsPushReceiver(sink, nullptr);
    EXPECT_EQ(log.attaches, 1);
    EXPECT_EQ(receiver->source(), static_cast<void*>(receiver));
    Requester requester;
    Listener listener;
    receiver->add_listener(&listener);
    const std::uint32_t subscribe = receiver->tracker()->add_request(MmsPushReceiver::kSubscribeKind, &requester, nullptr);
    const std::uint32_t unsubscribe =
        receiver->tracker()->add_request(MmsPushReceiver::kUnsubscribeKind, &requester, nullptr);
    // A status needs its four bytes: one short, the answer is dropped.
    sink->feed(MmsPushReceiver::kSubscribeResponse, subscribe, {0, 0, 1, 0, 0});
    EXPECT_TRUE(requester.finished_calls.empty());
    sink->feed(MmsPushReceiver::kSubscribeResponse, subscribe, {0, 0, 4, 3, 2, 1});
    std::uint32_t expected = 0;
    const std::uint8_t bytes[] = {4, 3, 2, 1};
    std::memcpy(&expected, bytes, 4);
    EXPECT_EQ(receiver->status(), expected);
    sink->feed(MmsPushReceiver::kUnsubscribeResponse, unsubscribe, {0, 0, 0, 0, 0, 0, 9});
    EXPECT_EQ(receiver->status(), 0u);
    EXPECT_EQ(requester.finished_calls,
              (std::vector<std::pair<void*, std::uintptr_t>>{{receiver, 1}, {receiver, 3}}));
    // Dispatched content too short for its indication, or naming no content
    // the dispatcher keeps, is dropped: nobody told, nothing kept.
    sink->feed(MmsPushReceiver::kDispatchIndication, 5, Bytes(13, 0));
    Bytes unknown(14, 0);
    unknown[6] = 1;  // a source category the dispatcher does not keep
    sink->feed(MmsPushReceiver::kDispatchIndication, 5, unknown);
    sink->feed(0x0A, 0, {0, 1});
    EXPECT_TRUE(listener.ids.empty());
    EXPECT_EQ(receiver->data(), nullptr);
    EXPECT_TRUE(log.sent.empty());
    delete receiver;
    EXPECT_TRUE(log.deleted);
}

}  // namespace

}  // namespace mms_push_subscription_test
