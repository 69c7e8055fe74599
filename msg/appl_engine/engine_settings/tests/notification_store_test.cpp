// The store of waiting MMS notifications on the engine's settings store:
// slots handed out and freed, duplicates (handled ones too) refused, the
// used slots in sequence order across a restart, the sequence numbers
// after 65535, a full store, unreadable and malformed stored records.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "mms_message.h"
#include "mms_settings_store.h"
#include "notification_store.h"
#include "notification_store_fuzz_entry.h"
#include "pmm.h"
#include "settings_test_support.h"

namespace notification_store_test {
namespace {

using settings_test::Bytes;
using settings_test::MemoryStore;
namespace nr = notification_record;

// A notification with its transaction id and content location.
struct Notification {
    Notification(const std::string& transaction, const std::string& location, const char* message_class = nullptr) {
        // With no class text the message is left without one, which the store records as Personal,
        // code 128.
        message.SetTransactionId(transaction.c_str());
        message.SetContentLocation(location.c_str());
        if (message_class) message.SetMessageClass(message_class);
    }
    MmsMessage message;
};

// A stored record as the engine writes it.
Bytes Record(std::uint16_t sequence, const std::string& transaction, const std::string& location,
             std::uint8_t state = nr::kStored) {
    // The zero fill ends both texts. At most 255 location bytes and 99 transaction bytes are
    // copied, so the last byte of each field stays 0, whatever length the caller passes.
    Bytes r(nr::kSize, 0);
    // The sequence is the first two bytes of a record, in the byte order of the machine;
    // SequenceIn reads it back the same way.
    std::memcpy(r.data(), &sequence, 2);
    r[nr::kClass] = nr::kPersonal;
    std::memcpy(r.data() + nr::kLocation, location.data(), std::min<std::size_t>(location.size(), 255));
    r[nr::kPhase] = state;
    std::memcpy(r.data() + nr::kTransaction, transaction.data(), std::min<std::size_t>(transaction.size(), 99));
    return r;
}

// Runs a NotificationStore over the real settings store, which lies on permanent memory made anew
// for each case. Put plants records behind the store's back, Stored and SequenceIn look at what
// was written, and Used and Free show the two slot lists in their order.
class NotificationStoreTest : public settings_test::PmmCase {
protected:
    void Put(std::uint32_t slot, const Bytes& record) {
        // A failed assertion here leaves only Put, not the test that called it, so the test goes
        // on to its next statement.
        ASSERT_EQ(storage.write(slot, record.data(), static_cast<std::uint32_t>(record.size())), 1);
    }
    std::vector<int> Used() {
        // Forty places are more than the 30 slots there are, so a list is never cut short by the
        // buffer.
        std::uint8_t slots[40];
        const std::uint32_t n = store.used_slots(slots, 40);
        return std::vector<int>(slots, slots + n);
    }
    std::vector<int> Free() {
        std::uint8_t slots[40];
        const std::uint32_t n = store.free_slots(slots, 40);
        return std::vector<int>(slots, slots + n);
    }
    std::uint16_t SequenceIn(std::uint16_t slot) {
        const Bytes r = Stored(slot);
        std::uint16_t s = 0;
        // The result stays 0 when the record is missing or shorter than two bytes. As numbers
        // given out are never 0, a 0 tells that the slot holds no notification.
        if (r.size() >= 2) std::memcpy(&s, r.data(), 2);
        return s;
    }
    // The option ends up in the status byte of the record and comes back through GetStatus.
    bool Add(const std::string& transaction, const std::string& location, std::uint8_t option = 0) {
        Notification n(transaction, location);
        return store.add(n.message, option);
    }
    // Adds n notifications "t<i>" at "http://mmsc/<i>".
    void Fill(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(Add("t" + std::to_string(i), "http://mmsc/" + std::to_string(i))) << i;
    }

    // Its lists' nodes go back before the fixture counts the heap blocks.
    void TearDown() override {
        // The reference named store dangles from here on, so nothing may use it after this line.
        holder_.reset();
        PmmCase::TearDown();
    }

    MmsSettingsStore storage;
    // Held in an optional so that TearDown can destroy the store early. It must stay declared
    // before the reference below, which is bound to its content when the fixture is built.
    std::optional<NotificationStore> holder_{std::in_place};
    NotificationStore& store = *holder_;
};

TEST_F(NotificationStoreTest, ANotificationIsStoredInItsRecord) {
    store.attach(&storage);
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.next_sequence(), 1);
    EXPECT_EQ(Free().size(), 30u);
    Notification n("T-0001", "http://mmsc.example/m1", "Informational");
    ASSERT_TRUE(store.add(n.message, 5));
    ASSERT_EQ(Used().size(), 1u);
    // The slot is asked for and not assumed, as which slot is handed out depends on the order of
    // the free list.
    const Bytes r = Stored(static_cast<std::uint16_t>(Used()[0]));
    Bytes expected = Record(1, "T-0001", "http://mmsc.example/m1");
    expected[nr::kClass] = 130;
    expected[nr::kStatus] = 5;
    // The whole record is compared, so a stray byte in an unused part of a field fails the test as
    // well.
    EXPECT_EQ(r, expected);
    MmsNotificationEntry* entry = store.first();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->EntryId(), 1);
    EXPECT_STREQ(entry->TransactionId(), "T-0001");
    EXPECT_STREQ(entry->ContentLocation(), "http://mmsc.example/m1");
    EXPECT_EQ(entry->GetStatus(), 5);
    EXPECT_EQ(entry->GetPhase(), nr::kStored);
    // An entry from first or load belongs to the caller. Each test deletes it, or the heap count
    // at the end of the case would not come out even.
    delete entry;
}

TEST_F(NotificationStoreTest, TheClassCodeComesFromTheMessageClass) {
    const struct {
        const char* text;
        std::uint8_t code;
    } cases[] = {{nullptr, 128}, {"Personal", 128}, {"Advertisement", 129}, {"Informational", 130},
                 {"Auto", 131},  {"auto", 131},     {"Gossip", 128}};
    // Letter case does not matter (Auto and auto both give 131), and an absent or unknown class
    // falls back to 128, the code of Personal.
    for (const auto& c : cases) EXPECT_EQ(MmsNotificationEntry::ClassCode(c.text), c.code) << (c.text ? c.text : "none");
}

// A notification is a duplicate only when transaction id and location both match one already
// known; sharing one of them is not enough.
TEST_F(NotificationStoreTest, DuplicatesAreRefusedAlsoWhenHandled) {
    store.attach(&storage);
    ASSERT_TRUE(Add("A", "http://x/1"));
    EXPECT_FALSE(Add("A", "http://x/1")) << "stored already";
    EXPECT_TRUE(Add("A", "http://x/2")) << "another location";
    EXPECT_TRUE(Add("B", "http://x/1")) << "another transaction";
    MmsNotificationEntry* oldest = store.first();
    ASSERT_NE(oldest, nullptr);
    // With true the record is kept as handled, so it can still refuse a repeat. The result says
    // whether the last used slot went; two of three remain here, hence false.
    EXPECT_FALSE(store.remove(oldest, true));
    delete oldest;
    EXPECT_EQ(store.count(), 2u);
    EXPECT_FALSE(Add("A", "http://x/1")) << "handled, still known";
    // Across a restart too: the handled record is free but kept.
    NotificationStore restarted;
    // A second store on the same storage has only the records to go by, as after a restart of the
    // engine.
    restarted.attach(&storage);
    EXPECT_EQ(restarted.count(), 2u);
    Notification again("A", "http://x/1");
    EXPECT_FALSE(restarted.add(again.message, 0));
}

TEST_F(NotificationStoreTest, AfterARestartTheUsedOrderIsTheSequenceOrder) {
    Put(5, Record(30, "c", "l3"));
    Put(2, Record(10, "a", "l1"));
    Put(9, Record(20, "b", "l2"));
    // This handled record has the highest sequence, 40, yet it neither enters the used list nor
    // raises the next number, which is 30 + 1 = 31.
    Put(12, Record(40, "d", "l4", nr::kHandled));
    store.attach(&storage);
    EXPECT_EQ(Used(), (std::vector<int>{2, 9, 5}));
    EXPECT_EQ(store.next_sequence(), 31) << "after the highest used one";
    // 30 slots less the three used ones; slot 12 with its handled record is among the free.
    EXPECT_EQ(Free().size(), 27u);
    EXPECT_EQ(Free()[0], 30) << "free slots pushed at the front in slot order";
    MmsNotificationEntry* e = store.first();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->SlotNumber(), 2);
    delete e;
}

TEST_F(NotificationStoreTest, ThirtyUsedSlotsRefuseTheThirtyFirst) {
    store.attach(&storage);
    Fill(29);
    EXPECT_TRUE(Add("t29", "http://mmsc/29")) << "the thirtieth";
    EXPECT_EQ(store.count(), 30u);
    EXPECT_TRUE(Free().empty());
    std::vector<Bytes> before;
    // A copy of all records, to show below that a refused add writes to no slot and uses up no
    // sequence number.
    for (std::uint16_t slot = 1; slot <= 30; ++slot) before.push_back(Stored(slot));
    const std::uint16_t next = store.next_sequence();
    EXPECT_FALSE(Add("t30", "http://mmsc/30"));
    EXPECT_EQ(store.count(), 30u);
    EXPECT_EQ(store.next_sequence(), next);
    for (std::uint16_t slot = 1; slot <= 30; ++slot) EXPECT_EQ(Stored(slot), before[slot - 1]) << slot;
    // The oldest handled makes room for one.
    MmsNotificationEntry* e = store.first();
    ASSERT_NE(e, nullptr);
    // False because 29 used slots remain.
    EXPECT_FALSE(store.remove(e, false));
    delete e;
    // The earlier refusal left no trace of t30, so it is not taken for a duplicate now.
    EXPECT_TRUE(Add("t30", "http://mmsc/30"));
}

TEST_F(NotificationStoreTest, RemovingANotificationInTheMiddleMovesOnlyItsSlot) {
    store.attach(&storage);
    Fill(4);
    const std::vector<int> used = Used();
    ASSERT_EQ(used.size(), 4u);
    MmsNotificationEntry* middle = store.load(static_cast<std::uint8_t>(used[1]));
    ASSERT_NE(middle, nullptr);
    EXPECT_FALSE(store.remove(middle, false));
    delete middle;
    EXPECT_EQ(Used(), (std::vector<int>{used[0], used[2], used[3]}));
    // A freed slot goes to the back of the free list, so it is handed out again after the other
    // free ones.
    EXPECT_EQ(Free().back(), used[1]);
    EXPECT_EQ(SequenceIn(static_cast<std::uint16_t>(used[1])), 0) << "emptied";
    EXPECT_EQ(store.load(static_cast<std::uint8_t>(used[1])), nullptr);
    EXPECT_FALSE(store.emptied());
}

TEST_F(NotificationStoreTest, RemovingTheLastUsedSlotSetsTheEmptiedFlag) {
    store.attach(&storage);
    Fill(2);
    for (int i = 0; i < 2; ++i) {
        MmsNotificationEntry* e = store.first();
        ASSERT_NE(e, nullptr);
        // The first entry is removed as handled and the second is discarded. Either way the slot
        // leaves the used list, and only the removal that empties it returns true.
        EXPECT_EQ(store.remove(e, i == 0), i == 1);
        delete e;
        EXPECT_EQ(store.emptied(), i == 1);
    }
    EXPECT_EQ(store.first(), nullptr);
}

// After 65535 the next number is the lowest that no used slot holds,
// never 0.
TEST_F(NotificationStoreTest, SequenceNumbersAfter65535AreTheLowestFree) {
    // In the third case 65535, 1, 2 and 4 are taken, so the search gives 3, then skips 4 and gives
    // 5 and 6. In the first case 65535 itself is still given before the numbers start again at 1.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint16_t>> stored;  // slot, sequence
        std::vector<std::uint16_t> given;
    } cases[] = {
        {"one below the limit", {{1, 65534}}, {65535, 1, 2}},
        {"at the limit", {{1, 65535}}, {1, 2}},
        {"at the limit, low numbers used", {{1, 65535}, {2, 1}, {3, 2}, {4, 4}}, {3, 5, 6}},
    };
    for (const Case& c : cases) {
        // Clears the records of the case before, which the fresh store would otherwise pick up on
        // attach.
        ASSERT_EQ(pmm_group_clear(MMS_SETTINGS_GROUP), PMM_OK);
        for (const auto& [slot, sequence] : c.stored)
            Put(static_cast<std::uint32_t>(slot), Record(sequence, "s" + std::to_string(slot), "l"));
        NotificationStore fresh;
        fresh.attach(&storage);
        for (std::size_t i = 0; i < c.given.size(); ++i) {
            // The location is the same everywhere, so the differing transaction ids alone keep
            // these from being refused as duplicates.
            Notification n("new" + std::to_string(i), "l");
            ASSERT_TRUE(fresh.add(n.message, 0)) << c.what;
            std::uint8_t slots[40];
            const std::uint32_t count = fresh.used_slots(slots, 40);
            // A new slot is appended at the end of the used list even when its number, such as 1
            // after 65535, is lower than those before it.
            EXPECT_EQ(SequenceIn(slots[count - 1]), c.given[i]) << c.what << " " << i;
        }
    }
}

TEST_F(NotificationStoreTest, UnreadableAndMalformedRecordsCountAsFreeAndStayInsideTheirFields) {
    // Slot 3 of a wrong size, slot 4 with texts that fill their fields.
    Bytes odd(10, 0x41);
    ASSERT_EQ(pmm_record_write(MMS_SETTINGS_GROUP, 3, odd.data(), 10), PMM_OK);
    // Every byte is x, also where the texts would end, so the lengths of 255 and 99 below hold
    // only if the entry ends the texts itself.
    Bytes full(nr::kSize, 'x');
    const std::uint16_t sequence = 7;
    std::memcpy(full.data(), &sequence, 2);
    full[nr::kPhase] = nr::kStored;
    Put(4, full);
    Put(6, Record(9, "later", "l"));
    store.attach(&storage);
    EXPECT_EQ(Used(), (std::vector<int>{4, 6}));
    MmsNotificationEntry* e = store.first();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::strlen(e->ContentLocation()), 255u);
    EXPECT_EQ(std::strlen(e->TransactionId()), 99u);
    delete e;
    // A used slot that turns unreadable: first rescans and hands the next.
    ASSERT_EQ(pmm_record_write(MMS_SETTINGS_GROUP, 4, odd.data(), 10), PMM_OK);
    e = store.first();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->SlotNumber(), 6);
    delete e;
    EXPECT_EQ(Used(), (std::vector<int>{6}));
}

TEST_F(NotificationStoreTest, LongTextsAreCutToTheirFieldsAndStillMatch) {
    store.attach(&storage);
    const std::string location(300, 'L'), transaction(120, 'T');
    ASSERT_TRUE(Add(transaction, location));
    MmsNotificationEntry* e = store.first();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->ContentLocation()), location.substr(0, 255));
    EXPECT_EQ(std::string(e->TransactionId()), transaction.substr(0, 99));
    delete e;
    // The new texts have 300 and 120 characters, the stored ones 255 and 99. The duplicate is
    // found only if the comparison allows for the cut.
    EXPECT_FALSE(Add(transaction, location)) << "the same notification again";
}

TEST_F(NotificationStoreTest, AFailedUpdateRemovesTheEntry) {
    MemoryStore memory;
    store.attach(&memory);
    Notification a("a", "l"), b("b", "l");
    ASSERT_TRUE(store.add(a.message, 0));
    ASSERT_TRUE(store.add(b.message, 0));
    MmsNotificationEntry* e = store.first();
    ASSERT_NE(e, nullptr);
    const int slot = e->SlotNumber();
    // Switched on after both adds, so that only the update of a stored entry fails.
    memory.fail_writes = true;
    e->SetAcknowledge(1);
    // A failed Store takes the slot off the used list, but the entry object remains the caller's
    // to delete.
    EXPECT_FALSE(e->Store());
    delete e;
    EXPECT_EQ(store.count(), 1u) << "removed";
    EXPECT_EQ(Free().back(), slot);
    // A failed write when adding leaves the slot free.
    Notification c("c", "l");
    EXPECT_FALSE(store.add(c.message, 0));
    EXPECT_EQ(store.count(), 1u);
    // 30 slots less the one still used by b; the failed add took none.
    EXPECT_EQ(Free().size(), 29u);
}

// Needs no permanent memory of its own, only the heap check of the base fixture around the fuzz
// entry.
class NotificationStoreFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(NotificationStoreFuzzReplay, SeedsAndPseudoRandomRecordsRunClean) {
    // Sequences at 0, 1, 65535; states 1 and 4; texts without terminators.
    std::vector<Bytes> seeds = {
        {},
        {1, 0xFF, 0xFF, 1, 3, 'a', 'b', 'c', 1, 1, 0, 1, 3, 'a', 'b', 'c', 0, 0, 7, 0, 0, 3, 1},
        {1, 0, 0, 1, 0, 1, 5, 0, 4, 0, 1, 5, 0, 1, 0, 0, 9, 1, 3, 0, 2, 0},
    };
    // Thirty used slots, then an add (refused), a removal and an add.
    Bytes full;
    for (int slot = 1; slot <= 30; ++slot) {
        // Slot 1 gets 65507 and slot 29 gets 65535; at slot 30 the sum is 65536, which the cast
        // turns into 0.
        const std::uint16_t sequence = static_cast<std::uint16_t>(65506 + slot);
        full.insert(full.end(), {3, static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(sequence >> 8), 1,
                                 1, static_cast<std::uint8_t>('A' + slot % 26)});
    }
    full.insert(full.end(), {0, 9, 2, 0, 0, 9, 0, 10, 3, 0, 5, 1, 0, 11, 4, 7});
    seeds.push_back(full);
    Bytes long_texts{1, 2, 0, 1, 255};
    long_texts.resize(long_texts.size() + 255, 'x');
    long_texts.insert(long_texts.end(), {4, 1, 3, 0, 0, 1});
    seeds.push_back(long_texts);
    for (const Bytes& seed : seeds) ASSERT_EQ(notification_store_fuzz_one(seed.data(), seed.size()), 0);
    // A fixed start value makes each run produce the same 400 inputs, so a failure can be
    // repeated.
    std::uint32_t state = 118;
    for (int i = 0; i < 400; ++i) {
        // Index 0, the empty seed, is left out because the modulo by b.size() below would divide
        // by zero. The other four take turns, 100 rounds each.
        Bytes b = seeds[1 + i % (seeds.size() - 1)];
        for (int k = 0; k < 8; ++k) {
            state = state * 1103515245u + 12345u;
            // Taken from the upper half of the state, as the low bits of such a generator repeat
            // after short periods.
            const std::uint8_t v = static_cast<std::uint8_t>(state >> 16);
            // The top bit chooses between growing the input and overwriting a byte, so about half
            // of the changes lengthen it.
            if (state >> 31)
                b.push_back(v);
            else
                b[(state >> 8) % b.size()] = v;
        }
        ASSERT_EQ(notification_store_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace

}  // namespace notification_store_test
