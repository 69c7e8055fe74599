// The message file store on the file services of a fresh data folder:
// the scans of an empty folder, the newest and oldest of equal times,
// deleting by type, the missing space of a nearly full drive, and which
// files a failed read deletes: only those whose data holds no MMS PDU.
#include <gtest/gtest.h>

#include <vector>

#include "message_file_store.h"
#include "message_store_fs_support.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "os_mem.h"

namespace store_test {

HeapShortage::HeapShortage(std::uint32_t bytes) {
    for (std::uint32_t size = 1u << 20; size > bytes; size /= 2)
        while (void* p = os_heap_alloc(-static_cast<std::int32_t>(size))) taken_.push_back(p);
    while (void* p = os_heap_alloc(-static_cast<std::int32_t>(bytes))) taken_.push_back(p);
}

HeapShortage::~HeapShortage() {
    for (void* p : taken_) os_heap_free(p);
}

}  // namespace store_test

namespace message_file_store_test {
namespace {

using store_test::HeapShortage;
using store_test::StoreFsCase;
using store_test::U;

// A message's PDU as the encoder writes it.
std::vector<std::uint8_t> PduOf(MmsMessage* message) {
    const mms_samples::Encoded e = mms_samples::Encode(*message, false);
    delete message;
    EXPECT_EQ(e.result, MMS_OK);
    return e.octets;
}

class MessageFileStoreTest : public StoreFsCase {
protected:
    MessageFileStore store_;
};

TEST_F(MessageFileStoreTest, AnEmptyFolderGivesNothingWithSuccess) {
    std::uint32_t count = 99;
    fs_id* ids = reinterpret_cast<fs_id*>(1);
    EXPECT_EQ(store_.List(FS_INBOX, &count, &ids), FS_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    count = 99;
    EXPECT_EQ(store_.CountOfType(MESSAGE_TYPE_INBOX, true, FS_INBOX, &count), FS_OK);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(store_.Count(FS_INBOX, &count), FS_OK);
    EXPECT_EQ(count, 0u);
    MessageAttributes* selected = reinterpret_cast<MessageAttributes*>(1);
    EXPECT_EQ(store_.Select(MESSAGE_TYPE_INBOX, true, false, FS_INBOX, &selected), FS_OK);
    EXPECT_EQ(selected, nullptr);
    MessageAttributes** all = reinterpret_cast<MessageAttributes**>(1);
    count = 99;
    EXPECT_EQ(store_.ListAttributes(FS_INBOX, &count, &all), FS_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(all, nullptr);
    // A folder that is not there passes the file system's result on.
    EXPECT_EQ(store_.List(0x10077, &count, &ids), FS_NOT_FOLDER);
}

TEST_F(MessageFileStoreTest, SelectsTheNewestAndOldestWithTiesToTheLaterAndEarlierListed) {
    struct Case {
        std::vector<std::uint32_t> times;  // of files 1, 2, ... in listing order
        bool oldest;
        std::uint32_t chosen;  // the file's message number
    };
    const Case cases[] = {
        {{500, 500}, false, 2}, {{500, 500}, true, 1},
        {{501, 500}, false, 1}, {{501, 500}, true, 2},
        {{500, 501}, false, 2}, {{500, 501}, true, 1},
        {{500, 500, 499}, true, 3}, {{500, 502, 502}, false, 3},
    };
    for (const Case& c : cases) {
        fs_folder_clear(FS_SENT);
        for (std::uint32_t i = 0; i < c.times.size(); ++i)
            PutFile(FS_SENT, NameOf(i + 1, c.times[i], MESSAGE_TYPE_SENT), {0x8C});
        PutFile(FS_SENT, NameOf(9, 100, MESSAGE_TYPE_OUTBOX), {0x8C});  // of another type
        MessageAttributes* chosen = nullptr;
        ASSERT_EQ(store_.Select(MESSAGE_TYPE_SENT, true, c.oldest, FS_SENT, &chosen), FS_OK);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->key.message_number, c.chosen) << c.times.size() << " files, oldest " << c.oldest;
        EXPECT_EQ(chosen->size, 1u);
        delete chosen;
    }
    // Not of the type: only the outbox message is left to choose.
    MessageAttributes* other = nullptr;
    ASSERT_EQ(store_.Select(MESSAGE_TYPE_SENT, false, false, FS_SENT, &other), FS_OK);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->key.message_number, 9u);
    delete other;
    std::uint32_t count = 0;
    EXPECT_EQ(store_.CountOfType(MESSAGE_TYPE_SENT, true, FS_SENT, &count), FS_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(store_.CountOfType(MESSAGE_TYPE_SENT, false, FS_SENT, &count), FS_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(MessageFileStoreTest, DeleteOfTypeDeletesOnlyThatType) {
    const fs_id outbox = PutFile(FS_OUTBOX, NameOf(1, 10, MESSAGE_TYPE_OUTBOX), {0x8C});
    const fs_id sent = PutFile(FS_OUTBOX, NameOf(2, 10, MESSAGE_TYPE_SENT), {0x8C});
    EXPECT_EQ(store_.DeleteOfType(FS_OUTBOX, MESSAGE_TYPE_INBOX), FS_OK);
    EXPECT_EQ(Children(FS_OUTBOX), 2u);
    EXPECT_EQ(store_.DeleteOfType(FS_OUTBOX, MESSAGE_TYPE_SENT), FS_OK);
    EXPECT_TRUE(Exists(outbox));
    EXPECT_FALSE(Exists(sent));
}

TEST_F(MessageFileStoreTest, MissingSpaceIsTheShortfallOfTheFreeBytes) {
    FillLeaving(1000);
    struct Case {
        std::uint32_t needed, shortfall;
    };
    for (const Case& c : {Case{4000, 3000}, Case{1001, 1}, Case{1000, 0}, Case{0, 0}}) {
        std::uint32_t shortfall = 77;
        EXPECT_EQ(store_.MissingSpace(FS_MESSAGES, c.needed, &shortfall), FS_OK);
        EXPECT_EQ(shortfall, c.shortfall) << c.needed;
    }
}

TEST_F(MessageFileStoreTest, ListsAttributesFromTheEntriesAndCountsOnlyFilesBelowTheRoot) {
    const fs_id a = PutFile(FS_INBOX, NameOf(0x51, 0x700, MESSAGE_TYPE_INBOX, u"a/b?"), std::vector<std::uint8_t>(7, 1));
    PutFile(FS_DRAFTS, NameOf(0x52, 0x701, MESSAGE_TYPE_DRAFTS), {1});
    std::uint32_t count = 0;
    MessageAttributes** all = nullptr;
    ASSERT_EQ(store_.ListAttributes(FS_INBOX, &count, &all), FS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(all[0]->key.file_id, a);
    EXPECT_EQ(all[0]->key.message_number, 0x51u);
    EXPECT_EQ(all[0]->time, 0x700u);
    EXPECT_EQ(all[0]->size, 7u);
    EXPECT_EQ(U(all[0]->Subject()), u"a/b?");
    delete all[0];
    engine_free(all);
    // The four folders are not counted, only the two files.
    ASSERT_EQ(store_.ChildCount(FS_MESSAGES, &count), FS_OK);
    EXPECT_EQ(count, 2u);
}

TEST_F(MessageFileStoreTest, MovesRenamesAndRewrites) {
    const fs_id id = PutFile(FS_OUTBOX, NameOf(3, 30, MESSAGE_TYPE_OUTBOX), {1, 2, 3});
    MessageAttributes* moved = nullptr;
    ASSERT_EQ(store_.Move(id, FS_SENT, &moved), FS_OK);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->key.file_id, id);
    EXPECT_EQ(moved->key.message_number, 3u);
    EXPECT_EQ(moved->size, 3u);
    delete moved;
    EXPECT_EQ(Parent(id), FS_SENT);
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(5));
    for (int i = 0; i < 5; ++i) data[i] = static_cast<std::uint8_t>(9 - i);
    EXPECT_EQ(store_.Rewrite(id, 5, data), FS_OK);
    EXPECT_EQ(Data(id), (std::vector<std::uint8_t>{9, 8, 7, 6, 5}));
    const std::u16string renamed = NameOf(3, 31, MESSAGE_TYPE_SENT);
    EXPECT_EQ(store_.Rename(id, store_test::W(renamed)), FS_OK);
    EXPECT_EQ(EntryName(id), renamed);
    fs_id parent = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(store_.ParentOf(id, &parent), FS_OK);
    EXPECT_EQ(parent, FS_SENT);
    EXPECT_EQ(store_.SizeOf(id, &size), FS_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(store_.Delete(id), FS_OK);
    EXPECT_EQ(store_.SizeOf(id, &size), FS_NOT_FOUND);
}

// A file whose data the decoder finds no MMS PDU in is deleted; one that
// could not be read for want of memory stays and reads later.
TEST_F(MessageFileStoreTest, ReadMessageDeletesOnlyFilesHoldingNoMmsMessage) {
    const std::vector<std::uint8_t> pdu = PduOf(mms_samples::RetrieveConf(false, 4, 5000));
    ASSERT_GT(pdu.size(), 20000u);
    const fs_id good = PutFile(FS_INBOX, NameOf(1, 10, MESSAGE_TYPE_INBOX), pdu);
    const fs_id damaged = PutFile(FS_INBOX, NameOf(2, 10, MESSAGE_TYPE_INBOX), {0x8C, 0x84, 0x98});
    const fs_id empty = PutFile(FS_INBOX, NameOf(3, 10, MESSAGE_TYPE_INBOX), {});

    MmsMessage* message = reinterpret_cast<MmsMessage*>(1);
    EXPECT_EQ(store_.ReadMessage(damaged, &message), FS_NO_ENTRY);
    EXPECT_EQ(message, nullptr);
    EXPECT_FALSE(Exists(damaged));
    EXPECT_EQ(store_.ReadMessage(empty, &message), FS_NO_ENTRY);
    EXPECT_FALSE(Exists(empty));

    {
        HeapShortage shortage(static_cast<std::uint32_t>(pdu.size()));
        void* probe = os_block_alloc(static_cast<std::uint32_t>(pdu.size()));
        ASSERT_EQ(probe, nullptr) << "the shortage leaves a block of the PDU's size";
        EXPECT_EQ(store_.ReadMessage(good, &message), FS_NO_MEMORY);
        EXPECT_EQ(message, nullptr);
    }
    EXPECT_EQ(Data(good), pdu);
    ASSERT_EQ(store_.ReadMessage(good, &message), FS_OK);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->MessageType(), MMS_M_RETRIEVE_CONF);
    EXPECT_EQ(std::vector<std::uint8_t>(message->Pdu(), message->Pdu() + message->PduLength()), pdu);
    delete message;
    // A file that is not there is a failure of the file system's own.
    EXPECT_EQ(store_.ReadMessage(damaged, &message), FS_NO_ENTRY);
}

// Names come from the data folder: one filling all 100 units, without a
// terminator, is read within them.
TEST_F(MessageFileStoreTest, ANameFillingTheWholeEntryIsReadWithinIt) {
    std::u16string name = u"1       1       6239" + std::u16string(39, u'x') + u"38" + std::u16string(39, u'y');
    ASSERT_EQ(name.size(), FS_NAME_UNITS);
    const fs_id id = PutFile(FS_DRAFTS, name, {1});
    ucs2_char* copy = nullptr;
    ASSERT_EQ(store_.NameOf(id, &copy), FS_OK);
    EXPECT_EQ(store_test::TakeName(copy), name);
    std::uint32_t count = 0;
    MessageAttributes** all = nullptr;
    ASSERT_EQ(store_.ListAttributes(FS_DRAFTS, &count, &all), FS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(U(all[0]->Subject()), std::u16string(39, u'x'));
    EXPECT_EQ(U(all[0]->Address()), std::u16string(38, u'y'));
    delete all[0];
    engine_free(all);
}

}  // namespace

}  // namespace message_file_store_test
