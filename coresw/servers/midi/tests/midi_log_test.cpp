// The message log: the ring, the saved files and the test request 0xE120.
#include <cstring>

#include "fs.h"
#include "midi_server_fixture.h"

namespace midi_test {
namespace {

// Adds direct file system access to the core fixture, so that the saved files are checked apart
// from the log's own view of them.
class MidiLog : public MidiCore {
protected:
    // File names are 16-bit units: each character is widened without sign extension and the rest
    // of the array is zero. The text must be shorter than FS_NAME_UNITS.
    static void Name(const std::string& text, std::uint16_t (&name)[FS_NAME_UNITS]) {
        std::memset(name, 0, sizeof name);
        for (std::size_t i = 0; i < text.size(); ++i) name[i] = static_cast<std::uint8_t>(text[i]);
    }
    static fs_id Make(const std::string& text, std::uint32_t length = MIDI_LOG_FILE_BYTES) {
        fs_entry e{};
        Name(text, e.name);
        fs_id id = FS_NO_FILE;
        std::vector<std::uint8_t> data(length, 0x5A);
        EXPECT_EQ(fs_file_create(&id, MIDI_LOG_FOLDER, &e, length, data.data()), FS_OK);
        return id;
    }
    // Gives FS_NO_FILE when no entry of the log folder has exactly this name, which lets the tests
    // check for absence as well.
    static fs_id Find(const std::string& text) {
        std::uint16_t name[FS_NAME_UNITS];
        Name(text, name);
        const fs_criterion c{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, name};
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        EXPECT_EQ(fs_folder_list(MIDI_LOG_FOLDER, 0, 1, &c, FS_SORT_NAME_UP, nullptr, &count, &ids), FS_OK);
        const fs_id id = count ? ids[0] : FS_NO_FILE;
        fs_free(ids);
        return id;
    }
    static Bytes Data(fs_id id) {
        std::uint32_t size = 0;
        void* data = nullptr;
        EXPECT_EQ(fs_entry_info_get(id, &size, &data), FS_OK);
        Bytes out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        fs_free(data);
        return out;
    }
    // The test request; its replies.
    std::vector<Bytes> Test(const Bytes& b) {
        // Cleared first, so that the replies returned are those to this request alone. It comes
        // from kOther, not from the client.
        Clear();
        In(0xE120, b, kOther);
        return log().client;
    }
};

// Five files are the limit. Three found at the start leave room for two saves: the first writes
// RxMLog4 and logging goes on, the second writes RxMLog5 and turns it off.
TEST_F(MidiLog, ThreeFilesAtStartLogOnAndTheNextSaveWritesTheFourth) {
    for (const char* n : {"RxMLog1", "RxMLog2", "RxMLog3"}) Make(n);
    Construct();
    MidiLogView v = midi_log_view();
    EXPECT_TRUE(v.logging);
    EXPECT_EQ(v.file_count, 3u);
    Client({0, MIDI_STOP_REQ, 1});
    EXPECT_EQ(Test({0, MIDI_TEST_FUNC_REQ, 3, 0, 0, 7}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 1, 0}}));
    const fs_id id = Find("RxMLog4");
    ASSERT_NE(id, FS_NO_FILE);
    EXPECT_EQ(Find("RxMLog5"), FS_NO_FILE);
    const Bytes d = Data(id);
    ASSERT_EQ(d.size(), MIDI_LOG_FILE_BYTES);
    // Oldest first: the stop request, then the test marker, at the file's end.
    MidiLogEntry stop, mark;
    // Entries are 16 bytes and the newest ends the file, so the marker is in the last 16 bytes and
    // the stop request in the 16 before it. They are copied out because a byte vector promises no
    // alignment for the struct.
    std::memcpy(&stop, &d[MIDI_LOG_FILE_BYTES - 32], 16);
    std::memcpy(&mark, &d[MIDI_LOG_FILE_BYTES - 16], 16);
    EXPECT_EQ(stop.key, 0xE102);
    EXPECT_EQ(stop.word, midi_log_word(kClient));  // the new client, the low 32 bits
    EXPECT_EQ(stop.receiver, 0x30);
    EXPECT_EQ(stop.sender, 0x4B);
    // The logged data begins after the transaction and message ids, so its first byte is the song
    // of the request.
    EXPECT_EQ(stop.data[0], 1);
    EXPECT_EQ(mark.word, MIDI_LOG_MARK_TEST3);
    EXPECT_EQ(mark.key, 0xE120);
    EXPECT_EQ(midi_log_view().file_count, 4u);
    EXPECT_TRUE(midi_log_view().logging);
    // The fifth save ends the logging.
    Test({0, MIDI_TEST_FUNC_REQ, 3, 0, 0, 7});
    EXPECT_NE(Find("RxMLog5"), FS_NO_FILE);
    EXPECT_FALSE(midi_log_view().logging);
}

TEST_F(MidiLog, FiveFilesAtStartKeepTheLogOff) {
    for (const char* n : {"RxMLog1", "RxMLog2", "RxMLog3", "RxMLog4", "RxMLog5"}) Make(n);
    Construct();
    EXPECT_FALSE(midi_log_view().logging);
    Client({0, MIDI_STOP_REQ, 1});
    // The write index has not moved, so the stop request was handled without being logged.
    EXPECT_EQ(midi_log_view().write_index, 0);
}

TEST_F(MidiLog, SubFunction1AnswersARecordInRangeOnly) {
    Client({0, MIDI_STOP_REQ, 1});
    Test({0, MIDI_TEST_FUNC_REQ, 3, 0, 0, 7});  // RxMLog1
    Test({0, MIDI_TEST_FUNC_REQ, 3, 0, 0, 7});  // RxMLog2
    // Record numbers count from 1. With two files saved, 0 lies below the range, 3 is the first
    // above it and 255 is the largest a byte can hold.
    for (std::uint8_t r : {0, 3, 255}) {
        SCOPED_TRACE(int(r));
        EXPECT_EQ(Test({0, MIDI_TEST_FUNC_REQ, 1, r}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
    }
    for (std::uint8_t r : {1, 2}) {
        SCOPED_TRACE(int(r));
        const std::vector<Bytes> out = Test({0, MIDI_TEST_FUNC_REQ, 1, r});
        ASSERT_EQ(out.size(), 1u);
        const Bytes& m = out[0];
        ASSERT_EQ(m.size(), MIDI_LOG_LIST_BYTES);
        EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{0, MIDI_TEST_FUNC_RESP, 1, 2}));
        // Record 64 (the file's newest entry): the marker of the save, big-endian.
        const std::size_t at = 4 + 63 * 20;
        // The reply has 4 leading bytes and then 20 for each record, so record 64 starts at 4 + 63
        // * 20 = 1264. Its fields are the word (4 bytes), the record number, key and state (2
        // bytes each), the receiver and sender, six data bytes and two zeros. State 22 is idle.
        EXPECT_EQ(Bytes(m.begin() + at, m.begin() + at + 20),
                  (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0, 64, 0xE1, 0x20, 0, 22, 0x30, 0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0, 0}));
    }
    // No files: failed.
    Test({0, MIDI_TEST_FUNC_REQ, 2});
    EXPECT_EQ(Test({0, MIDI_TEST_FUNC_REQ, 1, 1}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
}

// Bytes 3 to 5 must be 0, 0, 7. One wrong value in any of them, or a request that ends before the
// last, gets no reply and leaves no entry in the log either.
TEST_F(MidiLog, SubFunction3WithoutTheKeyBytesSendsNothing) {
    struct Case {
        Bytes req;
        bool answered;
    };
    const Case cases[] = {{{0, 0x20, 3, 0, 0, 7}, true},
                          {{0, 0x20, 3, 0, 0, 6}, false},
                          {{0, 0x20, 3, 0, 0, 8}, false},
                          {{0, 0x20, 3, 1, 0, 7}, false},
                          {{0, 0x20, 3, 0, 1, 7}, false},
                          {{0, 0x20, 3, 0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.req));
        const std::uint16_t before = midi_log_view().write_index;
        EXPECT_EQ(Test(c.req).size(), c.answered ? 1u : 0u);
        EXPECT_EQ(midi_log_view().write_index != before, c.answered);
    }
}

TEST_F(MidiLog, SubFunctions2And4CountAndDeleteOnlyTheLogFiles) {
    EXPECT_EQ(Test({0, 0x20, 4}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
    EXPECT_EQ(Test({0, 0x20, 2}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
    // Just the first two names count. RxMLog6 is past the fifth file, RxMLog has no number and
    // Picture1 is another file in the same folder; the delete must spare all three.
    for (const char* n : {"RxMLog1", "RxMLog2", "RxMLog6", "RxMLog", "Picture1"}) Make(n, 10);
    EXPECT_EQ(Test({0, 0x20, 4}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 1, 2}}));
    EXPECT_EQ(Test({0, 0x20, 2}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 1, 0}}));
    EXPECT_EQ(Find("RxMLog1"), FS_NO_FILE);
    EXPECT_EQ(Find("RxMLog2"), FS_NO_FILE);
    for (const char* n : {"RxMLog6", "RxMLog", "Picture1"}) EXPECT_NE(Find(n), FS_NO_FILE) << n;
    // A gap stops the search: RxMLog2 alone is not found.
    Make("RxMLog2", 10);
    EXPECT_EQ(Test({0, 0x20, 4}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
}

TEST_F(MidiLog, MarkersOfSubFunctions5And6AndOthersFail) {
    // The marker, then the reply sent.
    auto marker = [] {
        const MidiLogView v = midi_log_view();
        // The reply is logged after the marker, so the marker is two entries back. Adding the ring
        // size first keeps the index from going negative: at write index 1 it gives (1 + 64 - 2) %
        // 64 = 63.
        return v.ring[(v.write_index + MIDI_LOG_ENTRIES - 2) % MIDI_LOG_ENTRIES].word;
    };
    EXPECT_EQ(Test({0, 0x20, 5}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 1, 0}}));
    EXPECT_EQ(marker(), MIDI_LOG_MARK_TEST5);
    EXPECT_EQ(midi_log_last().key, 0xE121);
    EXPECT_EQ(Test({0, 0x20, 6}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 1, 0}}));
    EXPECT_EQ(marker(), MIDI_LOG_MARK_TEST6);
    for (std::uint8_t s : {0, 7, 255}) EXPECT_EQ(Test({0, 0x20, s}), (std::vector<Bytes>{{0, MIDI_TEST_FUNC_RESP, 0, 0}}));
    // Test requests take no client.
    EXPECT_EQ(midi_server_view().client, nullptr);
}

TEST_F(MidiLog, TheEntryBeforeWriteIndex0IsEntry63) {
    // Exactly 64 entries fill the ring and bring the write index back to 0, where the last entry
    // can't be found by simply subtracting 1. Entry i carries the word 0x1000 + i, so each place
    // can be told from its neighbours.
    for (int i = 0; i < 64; ++i) midi_log_received(0x1000 + i, 0x171A, 22, 0, 0, nullptr, 0);
    ASSERT_EQ(midi_log_view().write_index, 0);
    EXPECT_EQ(midi_log_last().word, 0x1000u + 63);
    midi_log_last_word_set(0x77);
    EXPECT_EQ(midi_log_view().ring[63].word, 0x77u);
    // The reset mark clears the word of the newest entry, here 63 again; entries 62 and 0 on
    // either side must keep theirs.
    midi_log_reset_mark();
    const MidiLogView v = midi_log_view();
    EXPECT_EQ(v.ring[63].word, 0u);
    EXPECT_EQ(v.ring[62].word, 0x1000u + 62);
    EXPECT_EQ(v.ring[0].word, 0x1000u);
}

TEST_F(MidiLog, AResetClearsTheWordOfTheLastEntry) {
    // With its audio layer refused, the play fails and the server returns to idle. The reset
    // follows the logging of the reply, so the reply loses its word while the play request in
    // entry 0 still has the client's.
    log().refuse_layer = true;
    Client(PlayReq());
    Pump();
    ASSERT_EQ(State(), 22);
    const MidiLogView v = midi_log_view();
    // Play, layer request, refusal, play reply: the reply's word cleared.
    EXPECT_EQ(v.write_index, 4);
    EXPECT_EQ(v.ring[3].key, 0xE101);
    EXPECT_EQ(v.ring[3].receiver, 0xAA);
    EXPECT_EQ(v.ring[3].word, 0u);
    EXPECT_EQ(v.ring[0].word, midi_log_word(kClient));
    EXPECT_EQ(v.ring[1].key, 0x0B00);
    EXPECT_EQ(v.ring[1].sender, 0x0B);
}

TEST_F(MidiLog, ToneServerMarkerAndExtraBlockGoIntoTheFile) {
    std::uint8_t extra[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ToneSrv_RTLogParameters(extra, sizeof extra), extra);
    EXPECT_EQ(ToneSrv_TriggerRTLog(), 1);
    const MidiLogEntry e = midi_log_last();
    EXPECT_EQ(e.word, MIDI_LOG_MARK_TONE);
    EXPECT_EQ(std::memcmp(e.data, "TONE", 4), 0);
    Test({0, 0x20, 3, 0, 0, 7});
    const Bytes d = Data(Find("RxMLog1"));
    // The extra block is appended after the ring's entries, so the file grows by its 5 bytes and
    // ends with them.
    ASSERT_EQ(d.size(), MIDI_LOG_FILE_BYTES + sizeof extra);
    EXPECT_EQ(Bytes(d.end() - 5, d.end()), (Bytes{1, 2, 3, 4, 5}));
    // The block is a local array of this test, so its registration is withdrawn before the array
    // goes out of scope.
    ToneSrv_RTLogParameters(nullptr, 0);
}

}  // namespace
}  // namespace midi_test
