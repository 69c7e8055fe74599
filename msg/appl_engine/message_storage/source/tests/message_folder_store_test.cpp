// The folder store on the file services of a fresh data folder: message
// numbers of stores in one second and after the clock goes back, the
// limit of 150 files, replacing on a nearly full drive, moving, updating,
// keys that no longer designate their message, and reading files that
// are damaged or cannot be read now. Times are the phone's, from a clock
// the cases set; expected names are read back through the name codec.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "message_folder_store.h"
#include "message_store_fuzz_entry.h"
#include "message_store_fs_support.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "mms_time.h"
#include "os_mem.h"

namespace message_folder_store_test {
namespace {

using store_test::HeapShortage;
using store_test::StoreFsCase;
using store_test::U;

// The time the store sees. SetClockForTest receives TestClock as a plain function, so the time
// lives here rather than in the fixture. A case moves it before an operation; SetUp puts it back
// to the start time for the next case.
std::uint32_t g_now = 0;
std::uint32_t TestClock() { return g_now; }

// Records each report and the completion's steps in order.
class Recorder : public StoreMessageReceiver,
                 public StoreAttributesReceiver,
                 public StoreCountReceiver,
                 public StoreDoneReceiver,
                 public StoreListReceiver,
                 public StoreReadReceiver,
                 public StoreCompletion,
                 public StoreCompletionHook {
public:
    // Frees the attributes and the read message still held. The message of a store report is left
    // alone, because the case that made it deletes it.
    ~Recorder() override { Clear(); }
    StoreCompletion* Completion() override { return this; }

    // The attributes pass to the recorder, which deletes them in Clear. Of the message only the
    // pointer is noted, so that a case can check that it got its own one back.
    void Stored(MessageAttributes* a, MmsMessage* m, OocWord u) override { Note("stored", STORE_OK, u); Keep(a); message = m; }
    void NotStored(MmsMessage* m, std::uint8_t c, std::uint32_t s, OocWord u) override {
        Note("not stored", c, u);
        message = m;
        shortfall = s;
    }
    // The attributes may be null: a find that matches nothing still reports "found", and Keep then
    // adds nothing. An empty list after "found" therefore means no match.
    void Found(MessageAttributes* a, OocWord u) override { Note("found", STORE_OK, u); Keep(a); }
    void NotFound(std::uint8_t c, OocWord u) override { Note("not found", c, u); }
    void Counted(std::uint32_t n, OocWord u) override { Note("counted", STORE_OK, u); count = n; }
    void NotCounted(std::uint8_t c, OocWord u) override { Note("not counted", c, u); }
    void Done(OocWord u) override { Note("done", STORE_OK, u); }
    void NotDone(std::uint8_t c, OocWord u) override { Note("not done", c, u); }
    // The array and its elements are released separately: the array here with engine_free, the
    // elements later in Clear with delete.
    void Listed(MessageAttributes** a, std::uint32_t n, OocWord u) override {
        Note("listed", STORE_OK, u);
        for (std::uint32_t i = 0; i < n; ++i) Keep(a[i]);
        engine_free(a);
    }
    void NotListed(std::uint8_t c, OocWord u) override { Note("not listed", c, u); }
    // Overwrites the pointer without deleting an earlier message, so Clear has to run between two
    // reads.
    void Read(MmsMessage* m, OocWord u) override { Note("read", STORE_OK, u); read = m; }
    void NotRead(std::uint8_t c, OocWord u) override { Note("not read", c, u); }

    // Tells the recorder's own completion from a foreign one. "release other" makes the comparison
    // with Completed() fail.
    void Release(StoreCompletion* r) override { steps += r == this ? ",release" : ",release other"; }
    StoreCompletion* Owner() override { return this; }
    void Finished() override { steps += ",finished"; }
    // The overload without a user word is the hook's step; the one with a user word above is the
    // report of a finished operation. They add different text, so the two cannot be confused in
    // the steps.
    void Done() override { steps += ",hook"; }

    // Forgets what was handed over (deleting it) and the steps.
    void Clear() {
        for (MessageAttributes* a : attributes) delete a;
        attributes.clear();
        delete read;
        read = nullptr;
        message = nullptr;
        steps.clear();
        code = 0xFF;
        shortfall = 0;
        count = 0;
        user = 0;
    }
    // Needs at least one kept entry: the expectation records a failure but does not return, and
    // front() of an empty vector is undefined.
    const MessageAttributes& Only() const {
        EXPECT_EQ(attributes.size(), 1u);
        return *attributes.front();
    }

    // The report's text comes first without a comma and each later step brings its own, giving for
    // example "stored,finished,release,hook". A second operation without Clear in between would
    // append to the first one's text and match nothing.
    std::string steps;
    std::uint8_t code = 0xFF;
    std::uint32_t shortfall = 0;
    std::uint32_t count = 0;
    OocWord user = 0;
    std::vector<MessageAttributes*> attributes;
    // Not owned and not to be followed once the case has deleted the message; it serves for
    // comparing pointers.
    MmsMessage* message = nullptr;
    // Owned, unlike message: Clear deletes it.
    MmsMessage* read = nullptr;

private:
    void Note(const char* what, std::uint8_t c, OocWord u) {
        steps += what;
        code = c;
        user = u;
    }
    void Keep(MessageAttributes* a) {
        if (a) attributes.push_back(a);
    }
};

// The one order of a completed operation.
std::string Completed(const char* report) { return std::string(report) + ",finished,release,hook"; }

// The user word: pointer-sized, handed back unchanged.
const OocWord kUser = static_cast<OocWord>(~static_cast<std::uintptr_t>(0) - 5);

// Fixture with one store and one recorder per case. The store's clock and last message number are
// static, so they outlast a case and must be set up and put back around each one.
class MessageFolderStoreTest : public StoreFsCase {
protected:
    void SetUp() override {
        StoreFsCase::SetUp();
        now_ = mms_time_from_unix(mms_samples::kSummerUnix);
        g_now = now_;
        MessageFolderStore::SetClockForTest(TestClock);
        // A new message takes the clock's time as its number, or the last number plus one if that
        // is higher. Without this reset, the number left by an earlier case could push the first
        // store here above now_.
        MessageFolderStore::SetLastMessageNumberForTest(0);
    }
    // The clock function is taken out again because it would otherwise stay installed after this
    // case. The base class tears down last, as it was set up first.
    void TearDown() override {
        r_.Clear();
        MessageFolderStore::SetClockForTest(nullptr);
        StoreFsCase::TearDown();
    }

    // Stores the message (deleted afterwards) into the folder with the
    // type; the attributes reported (none when not stored).
    struct Stored {
        // Plain copies of the reported values, so they stay usable after the next r_.Clear()
        // deletes the attributes. When nothing was stored, size and time remain 0.
        MessageKey key;
        std::uint32_t size = 0;
        std::uint32_t time = 0;
    };
    // Takes the message over and leaves the recorder's steps and code in place for the caller to
    // check. Note the parameter order: folder before type here, type before folder in StoreNew,
    // and both are plain numbers that the compiler would let you swap.
    Stored Store(MmsMessage* message, std::uint32_t folder, std::uint32_t type) {
        r_.Clear();
        store_.StoreNew(&r_, &r_, message, type, folder, kUser);
        // Holds for success and failure alike: the store hands the message back either way, which
        // is why deleting it here is right in both cases.
        EXPECT_EQ(r_.message, message);
        EXPECT_EQ(r_.user, kUser);
        delete message;
        Stored out;
        if (!r_.attributes.empty()) out = {r_.Only().key, r_.Only().size, r_.Only().time};
        return out;
    }
    static MmsMessage* Small() { return mms_samples::RetrieveConf(false, 1, 10); }
    static MmsMessage* Big(std::uint32_t size) { return mms_samples::RetrieveConf(false, 1, size); }
    // Deletes the message it measures, so it can be given a freshly built one directly. Do not
    // pass a message that is still needed.
    static std::uint32_t PduSize(MmsMessage* message) {
        const std::uint32_t n = message->EncodedSize(false);
        delete message;
        return n;
    }
    // The attributes the file's stored name gives.
    static MessageAttributes* FromName(fs_id id) {
        // The caller deletes the result, which is null if the name does not decode. Only the name
        // goes in, so the key's file id cannot come from here; cases that need it set the key
        // themselves.
        return MessageNameCodec::Decode(store_test::W(EntryName(id)));
    }

    MessageFolderStore store_;
    Recorder r_;
    // The case's start time in the phone's form. It stays fixed while g_now moves, so expected
    // values are written as offsets from it.
    std::uint32_t now_ = 0;
};

TEST_F(MessageFolderStoreTest, StoresInOneSecondAndAfterTheClockGoesBackGetIncreasingNumbers) {
    struct Step {
        std::int32_t clock;     // against the first store's time
        std::int32_t number;    // the same
    };
    // The number is the larger of the clock and the last number plus one. At clock -10 the last
    // number was 1, so the result is 2; at clock 5 the clock is ahead of 3, so it is 5; a second
    // store at 5 gives 6.
    const Step steps[] = {{0, 0}, {0, 1}, {-10, 2}, {5, 5}, {5, 6}};
    for (const Step& s : steps) {
        // A negative offset is converted to unsigned and wraps, so adding -10 still gives now_ -
        // 10.
        g_now = now_ + s.clock;
        const Stored a = Store(Small(), MESSAGE_FOLDER_INBOX, MESSAGE_TYPE_INBOX);
        ASSERT_EQ(r_.steps, Completed("stored"));
        EXPECT_EQ(a.key.message_number, now_ + s.number);
        // The time follows the clock even where the number cannot: the third store has time now_ -
        // 10 but number now_ + 2.
        EXPECT_EQ(a.time, g_now);
        MessageAttributes* named = FromName(a.key.file_id);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->key.message_number, now_ + s.number);
        EXPECT_EQ(mms_time_to_unix(named->time), mms_samples::kSummerUnix + s.clock);
        EXPECT_EQ(named->type, MESSAGE_TYPE_INBOX);
        EXPECT_EQ(named->state, MMS_KIND_NEW);
        EXPECT_EQ(U(named->Subject()), u"Summer");
        // Compares the first 13 characters, the plus sign and twelve digits, and leaves open what
        // follows them in the address.
        EXPECT_EQ(U(named->Address()).substr(0, 13), u"+358401112223");
        delete named;
        EXPECT_EQ(Parent(a.key.file_id), FS_INBOX);
        EXPECT_EQ(a.size, Data(a.key.file_id).size());
    }
    EXPECT_EQ(MessageFolderStore::LastMessageNumber(), now_ + 6);
}

// A message read from the network or the store is kept in encoded form:
// its own PDU is stored, and the message keeps it for its next user.
TEST_F(MessageFolderStoreTest, StoresAMessageInEncodedFormAsItsBytesAndLeavesItWhole) {
    std::unique_ptr<MmsMessage> built(mms_samples::RetrieveConf(true, 2, 300));
    const mms_samples::Encoded e = mms_samples::Encode(*built, false);
    ASSERT_EQ(e.result, MMS_OK);
    const mms_samples::Decoded d = mms_samples::Decode(e.octets);
    ASSERT_EQ(d.result, MMS_OK);
    // The case depends on this: an expanded message would have to be encoded for storing, and
    // equal bytes would then say nothing about keeping the original PDU.
    ASSERT_FALSE(d.message->IsExpanded());
    r_.Clear();
    // Calls StoreNew directly because the Store helper deletes the message, which is still
    // examined below.
    store_.StoreNew(&r_, &r_, d.message, MESSAGE_TYPE_INBOX, MESSAGE_FOLDER_INBOX, kUser);
    ASSERT_EQ(r_.steps, Completed("stored"));
    EXPECT_EQ(r_.message, d.message);
    EXPECT_EQ(Data(r_.Only().key.file_id), e.octets);
    EXPECT_EQ(r_.Only().size, e.octets.size());
    EXPECT_EQ(std::vector<std::uint8_t>(d.message->Pdu(), d.message->Pdu() + d.message->PduLength()), e.octets);
    delete d.message;
}

TEST_F(MessageFolderStoreTest, StoresThe150thFileAndRefusesThe151st) {
    // 149 files in the four folders.
    const fs_id folders[] = {FS_INBOX, FS_OUTBOX, FS_SENT, FS_DRAFTS};
    // Spreads the files as 38, 37, 37 and 37, each with its own number in its name. Drafts holds
    // 37, so the refusal below can only come from a limit counted over the four folders together.
    for (std::uint32_t i = 0; i < 149; ++i) PutFile(folders[i % 4], NameOf(i + 1, 100, 6), {0x8C});
    Store(Small(), MESSAGE_FOLDER_DRAFTS, MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(r_.steps, Completed("stored"));
    const std::uint32_t drafts = Children(FS_DRAFTS);
    Store(Small(), MESSAGE_FOLDER_DRAFTS, MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(r_.steps, Completed("not stored"));
    EXPECT_EQ(r_.code, STORE_FULL);
    // A shortfall of 0 sets the file limit apart from a lack of bytes, where the shortfall says
    // how much must be freed.
    EXPECT_EQ(r_.shortfall, 0u);
    EXPECT_EQ(Children(FS_DRAFTS), drafts);
}

TEST_F(MessageFolderStoreTest, AStoreBeyondTheFreeBytesReportsTheShortfall) {
    // Measured on a separate message of the same make, since Store deletes the one it is given.
    const std::uint32_t size = PduSize(Big(3000));
    FillLeaving(1000);
    Store(Big(3000), MESSAGE_FOLDER_DRAFTS, MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(r_.steps, Completed("not stored"));
    EXPECT_EQ(r_.code, STORE_NO_SPACE);
    EXPECT_EQ(r_.shortfall, size - 1000);
    // The failed store must not leave an empty or partly written file behind.
    EXPECT_EQ(Children(FS_DRAFTS), 0u);
}

TEST_F(MessageFolderStoreTest, ReplaceGrowingBeyondTheFreeBytesFailsWithTheShortfallAndNotGrowingSucceeds) {
    const Stored a = Store(Big(200), MESSAGE_FOLDER_OUTBOX, MESSAGE_TYPE_OUTBOX);
    ASSERT_EQ(r_.steps, Completed("stored"));
    const std::vector<std::uint8_t> old_bytes = Data(a.key.file_id);
    const std::u16string old_name = EntryName(a.key.file_id);
    const std::uint32_t old_size = static_cast<std::uint32_t>(old_bytes.size());
    FillLeaving(500);

    struct Case {
        std::uint32_t body;   // of the new message
        bool stored;
    };
    // 500 more bytes fit, 501 do not; the same size and smaller always do.
    const std::uint32_t fits = 200 + 500, one_more = 200 + 501;
    // Confirms that 500 more body bytes make the PDU exactly 500 bytes longer. If a length field
    // grew as well, the limits of 500 and 501 would be off.
    ASSERT_EQ(PduSize(Big(fits)), old_size + 500);
    // The order matters. The two refusals come first, while the file still has the bytes and name
    // saved above. The last case grows from the 20-byte body by more than the 500 bytes left at
    // the start, so it also needs the bytes that shrinking released.
    for (const Case& c : {Case{one_more, false}, Case{3000, false}, Case{200, true}, Case{20, true}, Case{fits, true}}) {
        // Moves the clock so that the time in the rewritten name differs from the earlier one.
        g_now += 7;
        MmsMessage* m = Big(c.body);
        const std::uint32_t new_size = m->EncodedSize(false);
        const std::uint32_t before = static_cast<std::uint32_t>(Data(a.key.file_id).size());
        const std::uint32_t free_bytes = Free();
        r_.Clear();
        // The key is handed over: the case never deletes it and makes a new one for each call.
        store_.Replace(&r_, &r_, m, new OwnedMessageKey(a.key), kUser);
        EXPECT_EQ(r_.message, m);
        delete m;
        if (!c.stored) {
            EXPECT_EQ(r_.steps, Completed("not stored")) << c.body;
            EXPECT_EQ(r_.code, STORE_NO_SPACE);
            // The old content counts as available room. For the 701-byte body the PDU grows by 501
            // with 500 bytes free, so the shortfall is 1.
            EXPECT_EQ(r_.shortfall, new_size - before - free_bytes) << c.body;
            EXPECT_EQ(Data(a.key.file_id), old_bytes);
            EXPECT_EQ(EntryName(a.key.file_id), old_name);
            continue;
        }
        ASSERT_EQ(r_.steps, Completed("stored")) << c.body;
        EXPECT_EQ(r_.Only().size, new_size);
        EXPECT_EQ(r_.Only().key.file_id, a.key.file_id);
        // Replacing keeps both parts of the key, so keys held elsewhere still reach the message;
        // the time checked below does change to the current one.
        EXPECT_EQ(r_.Only().key.message_number, a.key.message_number);
        EXPECT_EQ(Data(a.key.file_id).size(), new_size);
        MessageAttributes* named = FromName(a.key.file_id);
        EXPECT_EQ(named->key.message_number, a.key.message_number);
        EXPECT_EQ(named->time, g_now);
        EXPECT_EQ(named->type, MESSAGE_TYPE_OUTBOX);
        delete named;
    }
}

TEST_F(MessageFolderStoreTest, MoveIntoItsOwnFolderChangesNothingAndIntoAnotherKeepsTheFile) {
    const Stored a = Store(Small(), MESSAGE_FOLDER_OUTBOX, MESSAGE_TYPE_OUTBOX);
    const std::u16string name = EntryName(a.key.file_id);
    const std::vector<std::uint8_t> bytes = Data(a.key.file_id);

    r_.Clear();
    // The target is the folder the file is already in. This counts as success and reports the same
    // attributes as the original store.
    store_.Move(&r_, &r_, new OwnedMessageKey(a.key), MESSAGE_FOLDER_OUTBOX, kUser);
    ASSERT_EQ(r_.steps, Completed("found"));
    EXPECT_EQ(r_.Only().key.file_id, a.key.file_id);
    EXPECT_EQ(r_.Only().key.message_number, a.key.message_number);
    EXPECT_EQ(r_.Only().size, a.size);
    EXPECT_EQ(r_.Only().time, a.time);
    EXPECT_EQ(Parent(a.key.file_id), FS_OUTBOX);
    EXPECT_EQ(EntryName(a.key.file_id), name);

    r_.Clear();
    store_.Move(&r_, &r_, new OwnedMessageKey(a.key), MESSAGE_FOLDER_SENT, kUser);
    ASSERT_EQ(r_.steps, Completed("found"));
    // The file id survives the move, so a key obtained before it stays valid.
    EXPECT_EQ(r_.Only().key.file_id, a.key.file_id);
    EXPECT_EQ(Parent(a.key.file_id), FS_SENT);
    EXPECT_EQ(Children(FS_OUTBOX), 0u);
    EXPECT_EQ(Data(a.key.file_id), bytes);
}

TEST_F(MessageFolderStoreTest, UpdateRewritesTheNameWithTouchAtTheCurrentTime) {
    const Stored a = Store(Small(), MESSAGE_FOLDER_SENT, MESSAGE_TYPE_SENT);
    struct Case {
        bool touch;
        std::uint32_t state;
    };
    // The first case runs at now_ + 60 and must keep the given time, now_ - 100. The second runs
    // at now_ + 120 and must replace it with that time. The expected + 120 below depends on the
    // touching case being second.
    for (const Case& c : {Case{false, 3}, Case{true, 5}}) {
        g_now += 60;
        auto* changed = FromName(a.key.file_id);
        ASSERT_NE(changed, nullptr);
        // Decoding the name gives no file id, so the full key is put in for the store to find the
        // file.
        changed->key = a.key;
        changed->time = now_ - 100;
        changed->state = c.state;
        ASSERT_TRUE(changed->SetSubject(reinterpret_cast<const ucs2_char*>(u"New")));
        r_.Clear();
        // The attributes pass to the store; they are neither used nor deleted here afterwards.
        store_.Update(&r_, &r_, changed, c.touch, kUser);
        ASSERT_EQ(r_.steps, Completed("done"));
        MessageAttributes* named = FromName(a.key.file_id);
        EXPECT_EQ(named->time, c.touch ? g_now : now_ - 100) << c.touch;
        EXPECT_EQ(mms_time_to_unix(named->time), c.touch ? mms_samples::kSummerUnix + 120 : mms_samples::kSummerUnix - 100);
        EXPECT_EQ(named->state, c.state);
        EXPECT_EQ(named->key.message_number, a.key.message_number);
        EXPECT_EQ(U(named->Subject()), u"New");
        delete named;
    }
}

TEST_F(MessageFolderStoreTest, AKeyWhoseFileCarriesAnotherNumberIsRefusedWith2AndNothingChanges) {
    const Stored a = Store(Small(), MESSAGE_FOLDER_DRAFTS, MESSAGE_TYPE_DRAFTS);
    const std::u16string name = EntryName(a.key.file_id);
    const std::vector<std::uint8_t> bytes = Data(a.key.file_id);
    // The first key names an existing file with a number one too high, the second a file id that
    // is expected not to exist. Both must be answered alike, so a file id alone never designates a
    // message.
    const MessageKey stale{a.key.file_id, a.key.message_number + 1};
    const MessageKey gone{0x10077, a.key.message_number};
    for (const MessageKey& key : {stale, gone}) {
        r_.Clear();
        store_.Delete(&r_, &r_, new OwnedMessageKey(key), kUser);
        EXPECT_EQ(r_.steps, Completed("not done"));
        EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
        r_.Clear();
        store_.Read(&r_, &r_, new OwnedMessageKey(key), kUser);
        EXPECT_EQ(r_.steps, Completed("not read"));
        EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
        r_.Clear();
        store_.Move(&r_, &r_, new OwnedMessageKey(key), MESSAGE_FOLDER_SENT, kUser);
        EXPECT_EQ(r_.steps, Completed("not found"));
        EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
        r_.Clear();
        MmsMessage* m = Big(50);
        store_.Replace(&r_, &r_, m, new OwnedMessageKey(key), kUser);
        EXPECT_EQ(r_.steps, Completed("not stored"));
        EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
        // The message comes back on refusal too, and the case still has to delete it.
        EXPECT_EQ(r_.message, m);
        delete m;
        // Starts from the real file's attributes and swaps in the wrong key, so the key is the one
        // reason for the refusal.
        auto* changed = FromName(a.key.file_id);
        ASSERT_NE(changed, nullptr);
        changed->key = key;
        r_.Clear();
        store_.Update(&r_, &r_, changed, true, kUser);
        EXPECT_EQ(r_.steps, Completed("not done"));
        EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
    }
    // Checked after both keys have gone through all five operations: name, content and folder must
    // be as they were.
    EXPECT_EQ(EntryName(a.key.file_id), name);
    EXPECT_EQ(Data(a.key.file_id), bytes);
    EXPECT_EQ(Parent(a.key.file_id), FS_DRAFTS);
    // The right key still reaches it.
    r_.Clear();
    store_.Delete(&r_, &r_, new OwnedMessageKey(a.key), kUser);
    EXPECT_EQ(r_.steps, Completed("done"));
    EXPECT_FALSE(Exists(a.key.file_id));
}

TEST_F(MessageFolderStoreTest, ReadGivesTheStoredBytesDeletesDamagedFilesAndKeepsUnreadableOnes) {
    const Stored a = Store(Big(30000), MESSAGE_FOLDER_INBOX, MESSAGE_TYPE_INBOX);
    const std::vector<std::uint8_t> bytes = Data(a.key.file_id);
    ASSERT_GT(bytes.size(), 30000u);
    const std::uint32_t damaged_number = now_ + 50;
    // The name is well formed and carries the number used in the key, so the key check passes and
    // the read fails on the content itself.
    const fs_id damaged = PutFile(FS_INBOX, NameOf(damaged_number, now_, MESSAGE_TYPE_INBOX), {0x8C, 0x84, 0x98, 0x01});

    r_.Clear();
    store_.Read(&r_, &r_, new OwnedMessageKey(MessageKey{damaged, damaged_number}), kUser);
    EXPECT_EQ(r_.steps, Completed("not read"));
    EXPECT_EQ(r_.code, STORE_NO_MESSAGE);
    // A damaged file is deleted by the read that finds it and reported like a missing message.
    EXPECT_FALSE(Exists(damaged));

    {
        // The shortage lasts for this block and makes the read fail for want of memory. It has to
        // end before the last read below, which is expected to succeed.
        HeapShortage shortage(static_cast<std::uint32_t>(bytes.size()));
        r_.Clear();
        store_.Read(&r_, &r_, new OwnedMessageKey(a.key), kUser);
        EXPECT_EQ(r_.steps, Completed("not read"));
        EXPECT_EQ(r_.code, STORE_NO_SPACE);
    }
    // Lack of memory is a passing state, so unlike damage it must leave the file in place for a
    // later read.
    EXPECT_EQ(Data(a.key.file_id), bytes);

    r_.Clear();
    store_.Read(&r_, &r_, new OwnedMessageKey(a.key), kUser);
    ASSERT_EQ(r_.steps, Completed("read"));
    ASSERT_NE(r_.read, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(r_.read->Pdu(), r_.read->Pdu() + r_.read->PduLength()), bytes);
    EXPECT_EQ(r_.read->MessageType(), MMS_M_RETRIEVE_CONF);
}

TEST_F(MessageFolderStoreTest, FindsCountsListsAndDeletesByFolder) {
    g_now = now_;
    Store(Small(), MESSAGE_FOLDER_INBOX, MESSAGE_TYPE_INBOX);
    g_now = now_ + 10;
    const Stored newest = Store(Small(), MESSAGE_FOLDER_INBOX, MESSAGE_TYPE_INBOX);
    g_now = now_ - 10;
    // Stored with the clock set back, so it has the oldest time but the highest number in the
    // inbox, now_ + 11. Its type differs from the other two, which the filter cases below rely on.
    const Stored report = Store(Small(), MESSAGE_FOLDER_INBOX, 5);
    Store(Small(), MESSAGE_FOLDER_SENT, MESSAGE_TYPE_SENT);

    struct FindCase {
        std::uint32_t filter, choice;
        std::uint32_t number;
    };
    // With STORE_FILTER_OF_TYPE the two inbox-type messages compete: choice 0 gives the newest,
    // now_ + 10, and STORE_CHOICE_OLDEST gives now_. Filter 0 turns the match round and finds the
    // message of another type, the report.
    for (const FindCase& c : {FindCase{STORE_FILTER_OF_TYPE, 0, newest.key.message_number},
                              FindCase{STORE_FILTER_OF_TYPE, STORE_CHOICE_OLDEST, now_},
                              FindCase{0, 0, report.key.message_number}}) {
        r_.Clear();
        store_.Find(&r_, &r_, MESSAGE_TYPE_INBOX, c.filter, c.choice, MESSAGE_FOLDER_INBOX, kUser);
        ASSERT_EQ(r_.steps, Completed("found"));
        EXPECT_EQ(r_.Only().key.message_number, c.number) << c.filter << " " << c.choice;
    }
    r_.Clear();
    store_.Find(&r_, &r_, MESSAGE_TYPE_INBOX, STORE_FILTER_OF_TYPE, 0, MESSAGE_FOLDER_DRAFTS, kUser);
    EXPECT_EQ(r_.steps, Completed("found"));
    // No match is not an error: the operation reports "found" with null attributes.
    EXPECT_TRUE(r_.attributes.empty());

    struct CountCase {
        std::uint32_t filter, count;
    };
    // The same filter meaning as in Find: two messages have the type, one has another, and
    // together they make the 3 that CountAll gives.
    for (const CountCase& c : {CountCase{STORE_FILTER_OF_TYPE, 2}, CountCase{0, 1}}) {
        r_.Clear();
        store_.CountType(&r_, &r_, MESSAGE_TYPE_INBOX, c.filter, MESSAGE_FOLDER_INBOX, kUser);
        ASSERT_EQ(r_.steps, Completed("counted"));
        EXPECT_EQ(r_.count, c.count);
    }
    r_.Clear();
    store_.CountAll(&r_, &r_, MESSAGE_FOLDER_INBOX, kUser);
    EXPECT_EQ(r_.steps, Completed("counted"));
    EXPECT_EQ(r_.count, 3u);
    r_.Clear();
    store_.List(&r_, &r_, MESSAGE_FOLDER_INBOX, kUser);
    EXPECT_EQ(r_.steps, Completed("listed"));
    EXPECT_EQ(r_.attributes.size(), 3u);

    r_.Clear();
    // The folder comes before the type here, the reverse of Find and CountType.
    store_.DeleteType(&r_, &r_, MESSAGE_FOLDER_INBOX, 5, kUser);
    EXPECT_EQ(r_.steps, Completed("done"));
    EXPECT_FALSE(Exists(report.key.file_id));
    EXPECT_EQ(Children(FS_INBOX), 2u);
    r_.Clear();
    store_.DeleteAll(&r_, &r_, MESSAGE_FOLDER_INBOX, kUser);
    EXPECT_EQ(r_.steps, Completed("done"));
    EXPECT_EQ(Children(FS_INBOX), 0u);
    // The message in the sent folder shows that deleting everything stays within the given folder.
    EXPECT_EQ(Children(FS_SENT), 1u);
}

// The fuzz entry over hand-made file lists and pseudo-random ones, on this
// case's data folder.
class MessageStoreFuzzReplay : public StoreFsCase {};

// Builds one file record for the fuzz entry: folder, name length in 16-bit units, the name low
// byte first, data length in two bytes low first, then the data. Folder 1, name "x" and data 8C 84
// give 01 01 78 00 02 00 8C 84. The lengths are cut to one and two bytes, so keep names up to 255
// units and data up to 65535 bytes.
std::vector<std::uint8_t> FileBytes(std::uint8_t folder, const std::u16string& name, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b{folder, static_cast<std::uint8_t>(name.size())};
    for (char16_t c : name) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.push_back(static_cast<std::uint8_t>(data.size()));
    b.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST_F(MessageStoreFuzzReplay, ReadingAndListingRunCleanOverSeedsAndPseudoRandomFiles) {
    const std::vector<std::uint8_t> pdu = [] {
        // The temporary unique_ptr lives until the end of this statement, so the message is
        // deleted only after it has been encoded.
        const mms_samples::Encoded e = mms_samples::Encode(*std::unique_ptr<MmsMessage>(mms_samples::RetrieveConf(false, 1, 40)), false);
        return e.octets;
    }();
    const std::vector<std::vector<std::uint8_t>> seeds = {
        {},
        FileBytes(0, u"1A2B    5A3C1   422 Hi0 ", pdu),
        FileBytes(1, u"1A2B    5A3C1   422 Hi0 ", {0x8C, 0x84}),
        FileBytes(2, u"1       1       6299" + std::u16string(80, u'x'), {}),
        FileBytes(3, u"x", pdu),
    };
    for (const auto& seed : seeds) ASSERT_EQ(message_store_fuzz_one(seed.data(), seed.size()), 0);
    // Joins several records into one input. The first two share a name but lie in different
    // folders; the third repeats the first.
    std::vector<std::uint8_t> two = seeds[1];
    two.insert(two.end(), seeds[2].begin(), seeds[2].end());
    two.insert(two.end(), seeds[1].begin(), seeds[1].end());  // the same name again: refused by the file system
    ASSERT_EQ(message_store_fuzz_one(two.data(), two.size()), 0);

    // A fixed seed, with % in place of the library's distributions, gives the same inputs on every
    // run and platform, so a failing one can be reproduced.
    std::mt19937 random(31105);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> input;
        // Counts down to and including 0, so each input has one to four records.
        for (int k = random() % 4; k >= 0; --k) {
            // Picks from seeds 1 to 4. Seed 0 is empty, and the next line would then take a
            // remainder by zero.
            std::vector<std::uint8_t> file = seeds[1 + random() % (seeds.size() - 1)];
            // Overwrites up to five bytes anywhere in the record, length fields included, so the
            // entry also meets lengths that do not fit what follows.
            for (int n = random() % 6; n > 0; --n) file[random() % file.size()] = static_cast<std::uint8_t>(random());
            input.insert(input.end(), file.begin(), file.end());
        }
        // Cuts about a third of the inputs to between 0 and size - 1 bytes, so that they can end
        // in the middle of a record.
        if (random() % 3 == 0 && !input.empty()) input.resize(random() % input.size());
        ASSERT_EQ(message_store_fuzz_one(input.data(), input.size()), 0);
    }
    // A null pointer with length 0 must be accepted as an empty input.
    ASSERT_EQ(message_store_fuzz_one(nullptr, 0), 0);
}

}  // namespace

}  // namespace message_folder_store_test
