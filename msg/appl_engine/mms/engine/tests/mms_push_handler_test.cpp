// Pushed notifications through the client listener into the push handler,
// on the real notification store and settings record over the permanent
// memory of a fresh data folder and a network status client fed as the
// network server feeds it: the decision rule over the stored settings and
// the network state, the limits of the stored texts, the statuses that
// came with a push, repeats, the ready flag, the stored entry as the
// engine's job, and records that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mms_client_listener.h"
#include "mms_engine_test_support.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "mms_push_handler.h"
#include "mms_settings_store.h"
#include "network_status_client.h"
#include "notification_store.h"
#include "request_test_sink.h"
#include "settings_records.h"
#include "settings_test_support.h"

namespace mms_push_handler_test {
namespace {

using mms_engine_test::Notification;
using mms_engine_test::NotificationPdu;
using settings_test::Bytes;
namespace nr = notification_record;

// Only counts how often the handler asks for a run. No job is started, so tests fetch the entries
// themselves with TakeNextEntry.
struct Runner : MmsJobRunner {
    void RequestRun() override { ++runs; }
    void OnJobDone(std::uint8_t) override {}
    void OnCancelled() override {}
    int runs = 0;
};

// The storage, sink log and runner are members and so outlive the objects made in SetUp. The
// handler is not made there, because several tests write settings or feed a network state before
// or after it.
class PushHandlerTest : public settings_test::PmmCase {
protected:
    void SetUp() override {
        // The base class comes first, as it prepares the data folder that the stores read and
        // write.
        PmmCase::SetUp();
        store = new NotificationStore;
        store->attach(&storage);
        settings = new MmsSettingsRecord(&storage);
        // The sink is assigned inside the call so that the fixture can still feed indications
        // through the one it gives to the client.
        network = new NetworkStatusClient(sink = new engine_test::TestSink(sink_log));
        listener = new MmsClientListener;
    }
    void TearDown() override {
        // The handler goes first because it uses the store, the settings and the network. A test
        // that deletes it earlier sets the pointer to null.
        delete handler;
        delete listener;
        delete network;
        delete settings;
        delete store;
        PmmCase::TearDown();
    }
    // The handler over the store (or another), the runner, the settings
    // and the network; the listener hands it the pushes.
    void Make(NotificationStore* on = nullptr) {
        handler = new MmsPushHandler;
        // Without another store the fixture's own is used. A store passed in has to outlive the
        // handler, so a test with a local one deletes the handler itself.
        ASSERT_TRUE(handler->SetUp(on ? on : store, &runner, settings, network));
        listener->SetPushHandler(handler);
    }
    // The stored settings record with items 1 to 3.
    void Items(std::uint8_t reception, std::uint8_t second, std::uint8_t third) {
        // The record is written as a whole; the last five bytes are the same for each call.
        const std::uint8_t record[8] = {reception, second, third, 0, 1, 0, 0, 0};
        ASSERT_EQ(storage.write(0, record, 8), 1);
    }
    // The network server's registration indication: state 0 is reported
    // as 1, states 1 and 2 as 2.
    void NetworkState(std::uint8_t state) {
        // The state is the last byte of the indication. Feeding it through the sink makes it take
        // the same path as a message from the server.
        sink->feed(NetworkStatusClient::kStatusIndication, 0, {0, 1, 0, 3, state});
    }
    void Push(MmsMessage* message, std::uint8_t status = 0) { listener->OnPushReceived(message, status); }
    Bytes StoredRecord(std::uint8_t slot) { return Stored(slot); }
    std::uint8_t FirstUsed() {
        std::uint8_t slots[30];
        // Gives 0 when no slot is used, so a caller makes sure first that something is stored.
        return store->used_slots(slots, 30) ? slots[0] : 0;
    }

    MmsSettingsStore storage;
    NotificationStore* store = nullptr;
    MmsSettingsRecord* settings = nullptr;
    engine_test::SinkLog sink_log;
    engine_test::TestSink* sink = nullptr;
    NetworkStatusClient* network = nullptr;
    MmsClientListener* listener = nullptr;
    MmsPushHandler* handler = nullptr;
    Runner runner;
};

TEST_F(PushHandlerTest, TheRuleReadsTheStoredSettingsAndTheNetworkState) {
    Make();
    // The status is looked at first: with reception 0 a push would be dropped, but 0x84 makes it a
    // rejection. Next comes reception, where 2 drops in server state 1 and retrieves in state 0.
    // Then item 2 off rejects either kind, and item 3 off rejects an advertisement even with item
    // 2 on.
    const struct {
        std::uint8_t reception, second, third;
        bool advertisement;
        std::uint8_t status;
        std::uint8_t network;  // the server's registration state
        std::uint8_t decision;
    } cases[] = {
        {1, 1, 1, false, 0, 0, MMS_DECIDE_RETRIEVE},
        {1, 1, 0, false, 0, 0, MMS_DECIDE_RETRIEVE},
        {1, 0, 1, false, 0, 0, MMS_DECIDE_REJECT},
        {1, 1, 1, true, 0, 0, MMS_DECIDE_RETRIEVE},
        {1, 1, 0, true, 0, 0, MMS_DECIDE_REJECT},  // an advertisement with item 3 off, item 2 on
        {1, 0, 0, true, 0, 0, MMS_DECIDE_REJECT},
        {0, 1, 1, false, 0, 0, MMS_DECIDE_DROP},
        {0, 1, 1, true, 0, 0, MMS_DECIDE_DROP},
        {2, 1, 1, false, 0, 1, MMS_DECIDE_DROP},  // reception 2 in network state 2
        {2, 1, 1, false, 0, 0, MMS_DECIDE_RETRIEVE},
        {1, 1, 1, false, 0, 1, MMS_DECIDE_RETRIEVE},
        {1, 1, 1, false, 0x82, 0, MMS_DECIDE_REJECT},  // a status that came with the push
        {0, 1, 1, false, 0x84, 0, MMS_DECIDE_REJECT},  // before the reception item
    };
    for (const auto& c : cases) {
        // The record is rewritten under a handler that already exists, so a decision is right only
        // if the settings are read again for it.
        Items(c.reception, c.second, c.third);
        NetworkState(c.network);
        EXPECT_EQ(handler->Filter()->DecideFor(c.advertisement, c.status), c.decision)
            << int(c.reception) << int(c.second) << int(c.third) << " adv " << c.advertisement << " status "
            << int(c.status) << " network " << int(c.network);
        EXPECT_EQ(settings->setting1()->value(), c.reception) << "read again";
    }
}

TEST_F(PushHandlerTest, TextsThatDoNotFitTheirFieldsDropTheNotification) {
    Make();
    NetworkState(0);
    // Each limit is tried on both sides: 255 and 256 characters for the location, 99 and 100 for
    // the transaction id. A missing location and an empty id are dropped too.
    const struct {
        std::size_t location, transaction;  // lengths; location 0: none
        bool stored;
    } cases[] = {
        {255, 10, true},  {256, 10, false}, {10, 99, true}, {10, 100, false},
        {0, 10, false},   {10, 0, false},
    };
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The case number makes each location and id different, so no case is taken for a repeat
        // of an earlier one.
        std::string location = "http://m/" + std::to_string(i) + "/";
        location += std::string(c.location > location.size() ? c.location - location.size() : 0, 'x');
        std::string transaction = std::to_string(i);
        transaction += std::string(c.transaction > transaction.size() ? c.transaction - transaction.size() : 0, 't');
        if (c.transaction == 0) transaction.clear();
        MmsMessage* message =
            mms_engine_test::Decode(NotificationPdu(transaction, c.location ? &location : nullptr));
        ASSERT_NE(message, nullptr);
        Push(message);
        // Adds 1 for a case that must be stored and 0 for one that must be dropped.
        expected += c.stored;
        EXPECT_EQ(store->count(), expected) << "location " << c.location << " transaction " << c.transaction;
    }
    // One request per stored notification; the dropped ones ask for none.
    EXPECT_EQ(runner.runs, 2);
    // The 255 characters kept whole.
    IMmsNotification* entry = handler->TakeNextEntry();
    ASSERT_NE(entry, nullptr);
    MmsMessage* notification = entry->GetNotification();
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(std::strlen(notification->ContentLocation()), 255u);
    // The message belongs to the caller, as does the entry. Deleting the entry without finishing
    // it leaves its record stored, as the count of 2 below confirms.
    delete notification;
    delete entry;
    // A message built without a transaction id.
    auto* bare = new MmsMessage;
    // Built by hand, so the transaction id is a null pointer here and not the empty text of the
    // decoded case above.
    bare->SetMessageType(MMS_M_NOTIFICATION_IND);
    bare->SetContentLocation("http://m/bare");
    Push(bare);
    EXPECT_EQ(store->count(), 2u);
    // Other pushed messages with the same fields never reach the store.
    const std::string location = "http://m/other";
    for (std::uint8_t type : {0x86, 0x84, 0x80})
        Push(mms_engine_test::Decode(NotificationPdu("other", &location, nullptr, type)));
    EXPECT_EQ(store->count(), 2u);
    EXPECT_EQ(runner.runs, 2);
}

TEST_F(PushHandlerTest, ReceptionOffStoresNothing) {
    // Written before the handler exists, so this also covers settings that were already stored at
    // start.
    Items(0, 1, 1);
    Make();
    NetworkState(0);
    Push(Notification("A", "http://m/a"));
    Push(Notification("B", "http://m/b", "Advertisement"));
    Push(Notification("C", "http://m/c", "Informational"));
    EXPECT_EQ(store->count(), 0u);
    EXPECT_EQ(runner.runs, 0);
    // Changed while the handler is in use; the next push has to go by the new value.
    Items(1, 1, 1);
    // The same texts as the first push. It is stored now, so a dropped notification is not
    // remembered as a repeat.
    Push(Notification("A", "http://m/a"));
    EXPECT_EQ(store->count(), 1u) << "on again";
}

TEST_F(PushHandlerTest, AStatusThatCameWithThePushIsStoredAndRejected) {
    Items(1, 1, 1);
    Make();
    NetworkState(0);
    Push(Notification("V2", "http://m/v2"), MMS_STATUS_UNRECOGNISED);
    ASSERT_EQ(store->count(), 1u);
    EXPECT_EQ(StoredRecord(FirstUsed())[nr::kStatus], MMS_STATUS_UNRECOGNISED);
    // The status has to reach the entry from the record, and the filter then decides from the
    // entry.
    IMmsNotification* entry = handler->TakeNextEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetStatus(), MMS_STATUS_UNRECOGNISED);
    EXPECT_EQ(handler->Filter()->Decide(*entry), MMS_DECIDE_REJECT);
    // With the settings all on, clearing the status turns the rejection into a retrieval, so the
    // status alone was the reason for it.
    entry->SetStatus(0);
    EXPECT_EQ(handler->Filter()->Decide(*entry), MMS_DECIDE_RETRIEVE);
    delete entry;
}

TEST_F(PushHandlerTest, TheSameNotificationTwiceIsStoredOnce) {
    Make();
    NetworkState(0);
    Push(Notification("T", "http://m/1"));
    Push(Notification("T", "http://m/1"));
    EXPECT_EQ(store->count(), 1u);
    EXPECT_EQ(runner.runs, 1);
    // Once handled it is still known.
    IMmsNotification* entry = handler->TakeNextEntry();
    ASSERT_NE(entry, nullptr);
    // Finishing with true keeps the record but marks it done. It no longer counts as stored, yet
    // it is still compared with later pushes.
    entry->Finish(true);
    delete entry;
    Push(Notification("T", "http://m/1"));
    EXPECT_EQ(store->count(), 0u);
    EXPECT_EQ(runner.runs, 1);
}

TEST_F(PushHandlerTest, TheRecordCarriesTheClassCode) {
    Make();
    NetworkState(0);
    // A missing class and the unknown "Gossip" both fall back to 0x80, the code of "Personal".
    const struct {
        const char* message_class;
        std::uint8_t code;
        bool advertisement;
    } cases[] = {{nullptr, 0x80, false},         {"Personal", 0x80, false}, {"Advertisement", 0x81, true},
                 {"Informational", 0x82, false}, {"Auto", 0x83, false},     {"Gossip", 0x80, false}};
    for (const auto& c : cases) {
        // The location is the same for each case, so the class name doubles as the transaction id
        // to keep the pushes from being repeats.
        Push(Notification(c.message_class ? c.message_class : "none", "http://m/c", c.message_class));
        IMmsNotification* entry = handler->TakeNextEntry();
        ASSERT_NE(entry, nullptr) << (c.message_class ? c.message_class : "none");
        // The class code and slot number are read through the concrete type, not through the
        // interface.
        auto* stored = static_cast<MmsNotificationEntry*>(entry);
        EXPECT_EQ(stored->MessageClass(), c.code) << (c.message_class ? c.message_class : "none");
        EXPECT_EQ(StoredRecord(stored->SlotNumber())[nr::kClass], c.code);
        EXPECT_EQ(entry->IsAdvertisement(), c.advertisement);
        EXPECT_EQ(entry->IsAcknowledge(), 0);
        EXPECT_EQ(entry->GetPhase(), MMS_PHASE_NEW);
        // Finished with false the record is emptied, so the next pass is handed its own entry.
        entry->Finish(false);
        delete entry;
    }
}

TEST_F(PushHandlerTest, TheReceiveServiceRunsOnceTheFirstNetworkStateIsKnown) {
    Make();
    EXPECT_FALSE(handler->Ready());
    // Before the first state: stored, the service not asked, nothing
    // handed out.
    Push(Notification("A", "http://m/a"));
    EXPECT_EQ(store->count(), 1u);
    // The entry waits in the store; the run is asked for when the first state arrives.
    EXPECT_EQ(runner.runs, 0);
    EXPECT_FALSE(handler->HasPendingEntries());
    EXPECT_EQ(handler->TakeNextEntry(), nullptr);
    NetworkState(0);
    EXPECT_TRUE(handler->Ready());
    EXPECT_EQ(runner.runs, 1);
    EXPECT_TRUE(handler->HasPendingEntries());
    // Later changes of state do not ask again, even though the entry is still pending.
    NetworkState(1);
    NetworkState(0);
    EXPECT_EQ(runner.runs, 1) << "the first state only";
    Push(Notification("B", "http://m/b"));
    EXPECT_EQ(runner.runs, 2);
    // With nothing stored the first state asks nothing; a known state is
    // the first at once.
    delete handler;
    // Set to null because Make replaces the pointer, and TearDown must not delete the old handler
    // again.
    handler = nullptr;
    IMmsNotification* e;
    // A separate store on a memory of its own, since the fixture's store still holds A and B.
    NotificationStore empty;
    settings_test::MemoryStore memory;
    empty.attach(&memory);
    runner.runs = 0;
    // The network client already knows a state, so the handler is ready without another
    // indication; with an empty store it asks for no run.
    Make(&empty);
    EXPECT_TRUE(handler->Ready()) << "the network status was known";
    EXPECT_EQ(runner.runs, 0);
    EXPECT_FALSE(handler->HasPendingEntries());
    e = handler->TakeNextEntry();
    EXPECT_EQ(e, nullptr);
    // Deleted here because the handler refers to the local store, which ends with this test.
    delete handler;
    handler = nullptr;
    // Deleted, the filter hears no more.
    NetworkState(1);
}

TEST_F(PushHandlerTest, TheStoredEntryIsTheEnginesJob) {
    Make();
    NetworkState(0);
    Push(Notification("T-1", "http://m/1"));
    IMmsNotification* entry = handler->TakeNextEntry();
    ASSERT_NE(entry, nullptr);
    // Makes a message from the stored texts, which the caller owns and deletes.
    MmsMessage* notification = entry->GetNotification();
    ASSERT_NE(notification, nullptr);
    EXPECT_STREQ(notification->ContentLocation(), "http://m/1");
    EXPECT_STREQ(notification->TransactionId(), "T-1");
    delete notification;
    // The acceptance pending, written before the answer: across a restart.
    const std::string id(120, 'i');
    // The setters change the entry, and Store then writes the changes together in one record.
    entry->SetPhase(MMS_PHASE_ACCEPTANCE_PENDING);
    entry->SetAcknowledge(1);
    entry->SetStatus(0x82);
    // 120 characters are more than the field takes. Here the id is cut to its first 99, unlike a
    // pushed id of that length, which drops the notification.
    entry->SetTransactionId(id.c_str());
    ASSERT_TRUE(entry->Store());
    // Read before the entry is deleted, as the record is looked up by slot afterwards.
    const std::uint8_t slot = static_cast<MmsNotificationEntry*>(entry)->SlotNumber();
    delete entry;
    Bytes record = StoredRecord(slot);
    ASSERT_EQ(record.size(), nr::kSize);
    EXPECT_EQ(record[nr::kPhase], MMS_PHASE_ACCEPTANCE_PENDING);
    EXPECT_EQ(record[nr::kAcknowledge], 1);
    EXPECT_EQ(record[nr::kStatus], 0x82);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + nr::kTransaction)), id.substr(0, 99));
    EXPECT_EQ(record[262], 0);
    EXPECT_EQ(record[263], 0);
    {
        // A second store over the same storage knows only what was written, which is how a restart
        // is played without one.
        NotificationStore restarted;
        restarted.attach(&storage);
        MmsNotificationEntry* again = restarted.first();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPhase(), MMS_PHASE_ACCEPTANCE_PENDING);
        EXPECT_EQ(again->IsAcknowledge(), 1);
        EXPECT_EQ(again->GetStatus(), 0x82);
        delete again;
    }
    // Finished with keep: done, the slot free; without: emptied.
    entry = handler->TakeNextEntry();
    // The entry object was deleted above but its record was not finished, so the same notification
    // is handed out again.
    ASSERT_NE(entry, nullptr);
    entry->Finish(true);
    delete entry;
    EXPECT_EQ(StoredRecord(slot)[nr::kPhase], MMS_PHASE_DONE);
    EXPECT_EQ(store->count(), 0u);
    EXPECT_FALSE(handler->HasPendingEntries());
    Push(Notification("T-2", "http://m/2"));
    IMmsNotification* second = handler->TakeNextEntry();
    ASSERT_NE(second, nullptr);
    const std::uint8_t second_slot = static_cast<MmsNotificationEntry*>(second)->SlotNumber();
    // The finished record does not count, but the new one still goes to another slot, so the first
    // stays available for recognising repeats.
    EXPECT_NE(second_slot, slot);
    // Finished with false nothing is kept, so this notification would not be recognised if it came
    // again.
    second->Finish(false);
    delete second;
    EXPECT_TRUE(MmsNotificationEntry::RecordIsEmpty(StoredRecord(second_slot).data()));
    EXPECT_EQ(store->count(), 0u);
}

TEST_F(PushHandlerTest, RecordsThatCannotBeWrittenAreNotStoredOrEndTheEntry) {
    // Used in place of the permanent memory because its writes can be made to fail on demand.
    settings_test::MemoryStore memory;
    NotificationStore on_memory;
    on_memory.attach(&memory);
    Make(&on_memory);
    NetworkState(0);
    Push(Notification("A", "http://m/a"));
    Push(Notification("B", "http://m/b"));
    ASSERT_EQ(on_memory.count(), 2u);
    EXPECT_EQ(runner.runs, 2);
    // Switched on after two good writes, so the failures meet a store that already holds entries.
    memory.fail_writes = true;
    Push(Notification("C", "http://m/c"));
    EXPECT_EQ(on_memory.count(), 2u) << "not stored";
    EXPECT_EQ(runner.runs, 2) << "nothing to run for";
    std::uint8_t free_slots[30];
    // 30 slots less the two used by A and B.
    EXPECT_EQ(on_memory.free_slots(free_slots, 30), 28u) << "its slot stays free";
    IMmsNotification* entry = handler->TakeNextEntry();
    ASSERT_NE(entry, nullptr);
    entry->SetPhase(MMS_PHASE_REJECTION_PENDING);
    // A phase that could not be recorded ends the entry, so the count falls from 2 to 1 although
    // Finish was never called.
    EXPECT_FALSE(entry->Store());
    delete entry;
    EXPECT_EQ(on_memory.count(), 1u) << "finished without keeping it";
    // The handler must go before the local store does; TearDown would come too late for that.
    delete handler;
    handler = nullptr;
}

}  // namespace
}  // namespace mms_push_handler_test
