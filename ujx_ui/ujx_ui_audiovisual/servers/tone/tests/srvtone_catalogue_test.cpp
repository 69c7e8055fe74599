// The catalogue requests on a fresh permanent memory and the run
// directory's pack: each request packed with the client's routines, handed
// to the handler, its answer caught by a sender that records it and read
// with the client's unpack routines. Then the profile's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ppm_writer.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "text.h"
#include "texts_en.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint16_t>;

// The sender: every response that reaches it, as bytes.
std::vector<Bytes> g_answers;

// Takes over the response in a2: the bytes are copied first, then the message is freed here, so
// the handler's side must not free it again. Handle reads the copy from g_answers.
OocWord RecordResponse(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    g_answers.emplace_back(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kSenderEvents[] = {{CL_SEND_RESPONSE, RecordResponse}, {0, nullptr}};
const OocClass kSenderClass = {&kSenderClass, &ConnLayer_Class, kSenderEvents, 1, sizeof(ConnLayer), "Sender"};

// A note sequence with a frequency table (host order) and two notes.
const Bytes kSequence = {0, SRVTONE_SEQ_FREQUENCIES, 0xB8, 0x01, 0x0B, 0x02, 0, 0, 64, 25, 65, 25, SRVTONE_SEQ_END};

// Widens each char to one 16-bit unit, so it suits plain ASCII text: "Tune" becomes four units.
Units U(const std::string& s) { return Units(s.begin(), s.end()); }

// Base of all the tests here. A request is packed, passed through Handle to the catalogue handler,
// and its response lands in g_answers by way of sender_. The catalogue_ object lives for the whole
// test, so a save in parts can run over several requests.
class SrvToneCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path.empty());
        ASSERT_TRUE(pmm_test_start());
        pack_test::PackFile::UseRunDirectoryPack();
        // The sender is otherwise zeroed; its class pointer alone routes CL_SEND_RESPONSE to
        // RecordResponse.
        sender_.cls = &kSenderClass;
        g_answers.clear();
        // The language is a global that some tests change, so it is kept here and put back in
        // TearDown.
        language_ = text_current_language;
    }
    // The catalogue is released while the permanent memory still runs, and pmm_stop comes last.
    // The text cache is reset after the language is put back, so that no text of a test's language
    // stays behind for the next test.
    void TearDown() override {
        srvtone_catalogue_free(&catalogue_);
        text_current_language = language_;
        text_cache_reset_for_test();
        pmm_stop();
    }

    // Hands `m` to the handler; its one answer.
    Bytes Handle(std::uint8_t* m) {
        // Old answers go first, so the count checked below belongs to this request alone. The
        // handler does not take the request over: it is freed here after the call, and the
        // response must have arrived by then.
        g_answers.clear();
        EXPECT_TRUE(srvtone_catalogue_handle(&server_, &catalogue_, &sender_, m));
        CM_KMFMes_Free(m);
        EXPECT_EQ(g_answers.size(), 1u);
        return g_answers.empty() ? Bytes{} : g_answers.back();
    }
    // The first `length` bytes of the request `m` (which is freed) as a
    // message of its own.
    static std::uint8_t* Cut(std::uint8_t* m, std::size_t length) {
        // The new message is allocated at exactly the cut length, so the handler sees that as its
        // payload size. The length must not be more than m holds, since the copy reads that many
        // bytes from it.
        std::uint8_t* c = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
        std::memcpy(c, m, length);
        CM_KMFMes_Free(m);
        return c;
    }
    // Turns recorded bytes back into a message, because the unpack routines work on messages. The
    // caller frees the result.
    static std::uint8_t* Raw(const Bytes& b) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        return m;
    }

    std::uint8_t* SaveReq(std::uint16_t id, std::uint8_t type, const Units& name, const Bytes& data) {
        ToneSaveReq r{};
        r.tid = 5;
        r.tone_id = id;
        r.tone_type = type;
        // The name length is cast to 8 bits, so 255 units is the longest name that arrives as
        // given; 256 would be sent as 0. The data length is cut to 16 bits in the same way.
        r.name_length = static_cast<std::uint8_t>(name.size());
        r.name = name.data();
        r.data_length = static_cast<std::uint16_t>(data.size());
        r.data = data.data();
        return srvtone_kmf_tone_save_req_pack(&r);
    }
    // Returns the status in byte 2 of the four-byte answer. The value 0xEE stands for an answer
    // too short to have one, so that a comparison with a status fails instead of reading past the
    // end.
    std::uint8_t Save(std::uint16_t id, std::uint8_t type, const Units& name, const Bytes& data) {
        const Bytes a = Handle(SaveReq(id, type, name, data));
        EXPECT_EQ(a.size(), 4u);
        EXPECT_EQ(a[1], TONE_SAVE_RESP);
        return a.size() > 2 ? a[2] : 0xEE;
    }
    std::uint8_t Delete(std::uint16_t id) {
        const Bytes a = Handle(srvtone_kmf_tone_delete_req_pack(1, id));
        EXPECT_EQ(a.size(), 3u);
        return a.size() > 2 ? a[2] : 0xEE;
    }
    // The list's unpacked answer (entries as an array).
    ToneListResp List(std::uint16_t id, std::uint8_t type, std::uint8_t options, Bytes* raw = nullptr) {
        ToneListReq r{3, id, type, options};
        Bytes a = Handle(srvtone_kmf_tone_list_req_pack(&r));
        if (raw) *raw = a;
        ToneListResp list{};
        // The options must be in the struct before the unpack, because the form of the answer
        // depends on them: the free space option, for instance, puts eight more bytes at the end.
        list.options = options;
        std::uint8_t* m = Raw(a);
        EXPECT_TRUE(srvtone_kmf_tone_list_unpack_array(m, &list));
        CM_KMFMes_Free(m);
        // The copy kept here shares its entries with the one returned. Tests therefore must not
        // free a list themselves, and its entries are valid until FreeLists runs.
        lists_.push_back(list);
        return list;
    }
    static Units Name(const ToneListNode& n) {
        Units u;
        // Stops at the first zero unit, not at name_length, and gives an empty result for a null
        // name.
        for (const std::uint16_t* p = n.name; p && *p; ++p) u.push_back(*p);
        return u;
    }
    static bool Exists(std::uint16_t id) {
        // Stored ids map to records from zero: 404 is record 0 and 408 is record 4. Reading zero
        // bytes into no buffer only asks whether the record is there. Ids below 404 must not be
        // passed, as the subtraction would wrap.
        return pmm_record_read(SRVTONE_STORED_GROUP, static_cast<std::uint16_t>(id - 404), 0, 0, nullptr) == PMM_OK;
    }

    void FreeLists() {
        // The vector is cleared after the entries are freed, so a second call, as from the
        // destructor, finds nothing to free twice.
        for (ToneListResp& l : lists_) srvtone_tone_list_array_free(l.entries, l.count);
        lists_.clear();
    }

    PmmTestFolder folder_;
    ConnLayer server_{};
    ConnLayer sender_{};
    SrvtoneCatalogue catalogue_{};
    std::vector<ToneListResp> lists_;
    std::uint8_t language_ = 0;

public:
    // The destructor runs after TearDown and also when an ASSERT has ended the test early, so the
    // lists stay usable through the whole test body and are still released.
    ~SrvToneCatalogue() override { FreeLists(); }
};

TEST_F(SrvToneCatalogue, SaveGetAndDeleteRoundTrip) {
    ASSERT_EQ(Save(SRVTONE_TONE_FIRST_FREE, 3, U("Tune"), kSequence), SRVTONE_OK);
    ASSERT_TRUE(Exists(404)) << "the first free id";
    // The stored record holds the header, the name and the data in host order.
    Bytes record(4 + 8 + kSequence.size());
    // The record is 25 bytes: 4 of header, 8 for the four name units and 13 of sequence data.
    ASSERT_EQ(pmm_record_read(SRVTONE_STORED_GROUP, 0, 0, -1, record.data()), PMM_OK);
    // The header is the type, the name length in units and the data length as two bytes, low byte
    // first: {3, 4, 13, 0}. The name follows in the same byte order without a closing zero.
    Bytes want = {3, 4, static_cast<std::uint8_t>(kSequence.size()), 0, 'T', 0, 'u', 0, 'n', 0, 'e', 0};
    want.insert(want.end(), kSequence.begin(), kSequence.end());
    EXPECT_EQ(record, want);

    const Bytes a = Handle(srvtone_kmf_tone_get_req_pack(7, 404));
    EXPECT_EQ(a.size(), 10u + 8 + kSequence.size());
    std::uint8_t* m = Raw(a);
    ToneGetResp got{};
    ASSERT_TRUE(srvtone_kmf_tone_get_resp_unpack(m, &got));
    // The message is freed before the fields are compared, so the name and data in got are memory
    // of its own, released by srvtone_tone_get_resp_free below.
    CM_KMFMes_Free(m);
    EXPECT_EQ(got.tid, 7);
    EXPECT_EQ(got.tone_id, 404);
    EXPECT_EQ(got.tone_type, 3);
    EXPECT_EQ(Units(got.name, got.name + got.name_length), U("Tune"));
    EXPECT_EQ(Bytes(got.data, got.data + got.data_length), kSequence) << "back in host order";
    srvtone_tone_get_resp_free(&got);
    // On the wire the frequencies are big-endian.
    EXPECT_EQ(a[6 + 8 + 2 + 2], 0x01);
    // The index passes 6 bytes of head, 8 of name, 2 of data length and the 2 bytes before the
    // first frequency, so bytes 18 and 19 hold 0x01 and 0xB8. In the stored record the same pair
    // is swapped.
    EXPECT_EQ(a[6 + 8 + 2 + 3], 0xB8);

    // A built-in tone by its public id: 100 is chunk 145.
    const Bytes b = Handle(srvtone_kmf_tone_get_req_pack(8, 100));
    ASSERT_EQ(b[1], TONE_GET_RESP);
    EXPECT_EQ(b[2] << 8 | b[3], 100);
    EXPECT_EQ(b[4], srvtone_record_type(srvtone_tone_get_builtin(145)));
    // Ids with no tone behind them: 405 is a stored id not yet used, 409 is one past the last
    // stored id, and 98 has no built-in tone. All get the three-byte failure answer instead of the
    // get response.
    for (std::uint16_t id : {0, 98, 405, 409, 0x7FFF})
        EXPECT_EQ(Handle(srvtone_kmf_tone_get_req_pack(9, id)), (Bytes{9, TONE_GET_FAIL_RESP, SRVTONE_ERR_NO_TONE}))
            << "id " << id;

    // Type 0xFE is saved as 1, an empty name as one space.
    ASSERT_EQ(Save(406, SRVTONE_TYPE_AS_ONE, {}, kSequence), SRVTONE_OK);
    // Room for a record header that srvtone_tone_get can fill for a stored tune; later tests read
    // the data length from this buffer after the call.
    std::uint8_t header[4];
    const std::uint8_t* r = srvtone_tone_get(406, header);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(srvtone_record_type(r), 1);
    std::uint16_t name[4];
    EXPECT_EQ(srvtone_tone_name_get(name, 4, 406, r, 0), 1u);
    EXPECT_EQ(name[0], 0x0020);

    struct Case {
        std::uint16_t id;
        std::uint8_t status;
    };
    // The order counts: 404 is deleted once with success and a second time as a tone that is gone.
    // The built-in id 200, the unused 405 and 409 past the range are refused with the same status.
    for (const Case c : {Case{200, SRVTONE_ERR_NO_TONE}, Case{405, SRVTONE_ERR_NO_TONE}, Case{409, SRVTONE_ERR_NO_TONE},
                         Case{404, SRVTONE_OK}, Case{404, SRVTONE_ERR_NO_TONE}})
        EXPECT_EQ(Delete(c.id), c.status) << "id " << c.id;
    EXPECT_FALSE(Exists(404));
    EXPECT_TRUE(Exists(406));
    // One request removes every stored tune that is left, here 406, which the single deletes above
    // did not touch.
    EXPECT_EQ(Delete(SRVTONE_TONE_ALL_STORED), SRVTONE_OK);
    EXPECT_FALSE(Exists(406));
}

TEST_F(SrvToneCatalogue, SaveChecksTheDataAndTheId) {
    const Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    struct Case {
        const char* what;
        std::uint16_t id;
        std::uint8_t type;
        Bytes data;
        std::uint8_t status;
    };
    // The first six are refused for their data, the other four for their id or type although the
    // data is good. In the fourth, the note 64 takes the end code as its second byte, so no end is
    // left. Three letters of "MThd" are not enough to pass as a MIDI file.
    const Case cases[] = {
        {"no end code", 404, 3, {0, 64, 25}, SRVTONE_ERR_FORMAT},
        {"invalid note code", 404, 3, {0, 3, 25, SRVTONE_SEQ_END}, SRVTONE_ERR_FORMAT},
        {"no header", 404, 3, {5, 64, 25, SRVTONE_SEQ_END}, SRVTONE_ERR_FORMAT},
        {"element past the end", 404, 3, {0, 64, SRVTONE_SEQ_END}, SRVTONE_ERR_FORMAT},
        {"empty", 404, 3, {}, SRVTONE_ERR_FORMAT},
        {"MThd cut", 404, 3, {'M', 'T', 'h'}, SRVTONE_ERR_FORMAT},
        {"built-in id", 200, 3, kSequence, SRVTONE_ERR_NO_TONE},
        {"id past the stored", 409, 3, kSequence, SRVTONE_ERR_NO_TONE},
        {"type none", 404, SRVTONE_TYPE_NONE, kSequence, SRVTONE_ERR_NO_TONE},
        {"first free, type none", SRVTONE_TONE_FIRST_FREE, SRVTONE_TYPE_NONE, kSequence, SRVTONE_ERR_NO_TONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Save(c.id, c.type, U("X"), c.data), c.status) << c.what;
        // Starts at 1 so that a count which is never filled in cannot pass for the expected 0.
        std::uint16_t count = 1;
        ASSERT_EQ(pmm_group_record_count_get(SRVTONE_STORED_GROUP, &count), PMM_OK);
        EXPECT_EQ(count, 0) << c.what << ": nothing written";
    }
    // These eight bytes are only the chunk name and its length, with no header content after them,
    // so a tune is taken as a MIDI file by its beginning and not by a full parse.
    EXPECT_EQ(Save(408, 3, U("M"), midi), SRVTONE_OK) << "a MIDI file";
    EXPECT_EQ(Save(407, 3, U("S"), {0, 64, 25, SRVTONE_SEQ_END}), SRVTONE_OK) << "a plain sequence";

    // A validity check of the server's own takes over.
    srvtone_catalogue_sequence_check_set([](const std::uint8_t*, std::uint32_t, int) -> std::uint32_t { return 0; });
    // The same sequence is accepted elsewhere in these tests, so the refusal comes from the check
    // just set, whose result 0 means invalid.
    EXPECT_EQ(Save(406, 3, U("S"), kSequence), SRVTONE_ERR_FORMAT);
    EXPECT_EQ(Save(406, 3, U("M"), midi), SRVTONE_OK) << "a MIDI file is not walked";
    // The check is set outside catalogue_, so it would stay in force for the saves below and for
    // later tests. A null pointer brings back the usual one.
    srvtone_catalogue_sequence_check_set(nullptr);

    // A name of 254 units is the longest a record can hold.
    EXPECT_EQ(Save(405, 3, Units(254, 'a'), kSequence), SRVTONE_OK);
    // 255 still fits the 8-bit length field, so it reaches the handler unchanged and the refusal
    // is the handler's own.
    EXPECT_EQ(Save(404, 3, Units(255, 'a'), kSequence), SRVTONE_ERR_PARAMETER);
    EXPECT_FALSE(Exists(404));
}

TEST_F(SrvToneCatalogue, FullStoreAndTheFreeSpaceBlock) {
    // Five ids can be stored, 404 to 408. Four saves leave just 408 free, the last state in which
    // the free space is reported as a positive number.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Save(SRVTONE_TONE_FIRST_FREE, 3, U("T"), kSequence), SRVTONE_OK);
    std::uint32_t free_bytes = 0;
    ASSERT_EQ(pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes), PMM_OK);
    ToneListResp one_free = List(0, 0, SRVTONE_LIST_STORED | SRVTONE_LIST_FREE_SPACE);
    EXPECT_EQ(one_free.count, 4);
    EXPECT_EQ(one_free.free_space, static_cast<std::int32_t>(free_bytes)) << "408 is free";

    ASSERT_EQ(Save(SRVTONE_TONE_FIRST_FREE, 3, U("T"), kSequence), SRVTONE_OK);
    EXPECT_TRUE(Exists(408));
    EXPECT_EQ(Save(SRVTONE_TONE_FIRST_FREE, 3, U("T"), kSequence), SRVTONE_ERR_FULL);
    // Read again because the fifth save has used up space since the first reading.
    ASSERT_EQ(pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes), PMM_OK);
    Bytes raw;
    ToneListResp full = List(0, 0, SRVTONE_LIST_FREE_SPACE, &raw);
    // The sign carries a second fact: the amount is still the free bytes, but negative once no id
    // is left to save under.
    EXPECT_EQ(full.free_space, -static_cast<std::int32_t>(free_bytes)) << "no stored id free";
    EXPECT_LT(full.free_space, 0);
    ASSERT_GE(raw.size(), 8u);
    // The block is the last eight bytes of the answer: the four compared here, 3, 8, 0, 0, and
    // then the amount in the other four.
    EXPECT_EQ(Bytes(raw.end() - 8, raw.end() - 4), (Bytes{3, 8, 0, 0}));
    // Without the option no block follows.
    Bytes plain;
    List(0, 0, 0, &plain);
    EXPECT_EQ(plain.size() + 8, raw.size());
}

TEST_F(SrvToneCatalogue, ListSelectsAndDescribesItsEntries) {
    text_current_language = 35;  // no numbered names
    ASSERT_EQ(Save(405, 3, U("Mine"), kSequence), SRVTONE_OK);
    std::uint16_t chunks[200];
    const std::size_t builtin_count = [&] {
        const std::size_t n = srvtone_catalogue_chunks(chunks, 200);
        std::size_t with_record = 0;
        // Chunk numbers without a record behind them are not listed, so only those with one count
        // towards the expected number. The lambda also fills chunks, which is read further down.
        for (std::size_t i = 0; i < n; ++i) with_record += srvtone_tone_get_builtin(chunks[i]) ? 1 : 0;
        return with_record;
    }();

    struct Case {
        std::uint16_t id;
        std::uint8_t type, options;
        std::size_t count;
    };
    // Counts the built-in tones of type 3 from their records. The expected list is one longer
    // because the stored tune 405 has type 3 too.
    std::size_t type3 = 0;
    for (std::size_t i = 0; i < builtin_count; ++i) type3 += srvtone_record_type(srvtone_tone_get_builtin(chunks[i])) == 3;
    // With id 0 the options choose between built-in and stored tones and the type narrows the
    // choice. A given id selects that tone whatever the options say, so 100 is found even with
    // SRVTONE_LIST_NONE, but a type that does not match still drops it, as with 405 and type 4.
    for (const Case c : {Case{0, 0, SRVTONE_LIST_ALL, builtin_count + 1}, Case{0, 0, SRVTONE_LIST_BUILTIN, builtin_count},
                         Case{0, 0, SRVTONE_LIST_STORED, 1}, Case{0, 0, SRVTONE_LIST_NONE, 0},
                         Case{0, 3, SRVTONE_LIST_ALL, type3 + 1}, Case{0, SRVTONE_TYPE_AS_ONE, SRVTONE_LIST_STORED, 0},
                         Case{100, 0, SRVTONE_LIST_NONE, 1}, Case{98, 0, 0, 0}, Case{405, 0, 0, 1}, Case{404, 0, 0, 0},
                         Case{405, 4, 0, 0}}) {
        const ToneListResp l = List(c.id, c.type, c.options);
        EXPECT_EQ(l.count, c.count) << "id " << c.id << " type " << int(c.type) << " options " << int(c.options);
    }

    // Tone 100 (chunk 145) alone, with its record size.
    Bytes raw;
    const ToneListResp one = List(100, 0, SRVTONE_LIST_RECORD_SIZE, &raw);
    ASSERT_EQ(one.count, 1);
    const std::uint8_t* record = srvtone_tone_get_builtin(145);
    std::uint16_t name[64];
    const std::size_t units = srvtone_tone_name(name, 64, record);
    const ToneListNode& e = one.entries[0];
    EXPECT_EQ(e.tone_id, 100);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.tone_type, srvtone_record_type(record));
    // With the record size option name_length counts one unit more than the name has.
    EXPECT_EQ(e.name_length, units + 1);
    // The size of the whole record: its data, two bytes for each name unit and the four-byte
    // header.
    EXPECT_EQ(e.record_size, srvtone_record_data_length(record) + 2 * units + 4);
    EXPECT_EQ(Name(e), Units(name, name + units));
    // Eight bytes of entry head plus the counted units, rounded up to a multiple of four. A name
    // of four units would give 8 + 10 = 18 and so an entry of 20 bytes.
    EXPECT_EQ(e.entry_length, (8 + 2 * (units + 1) + 3) / 4 * 4);
    EXPECT_EQ(raw.size(), 4u + e.entry_length);

    // The stored tune without the option: kind 2, its own name.
    const ToneListResp stored = List(0, 0, SRVTONE_LIST_STORED);
    ASSERT_EQ(stored.count, 1);
    EXPECT_EQ(stored.entries[0].tone_id, 405);
    EXPECT_EQ(stored.entries[0].kind, 2);
    EXPECT_EQ(stored.entries[0].name_length, 4);
    // 8 bytes of head and 4 units of 2 bytes make 16, already a multiple of four, so nothing is
    // added.
    EXPECT_EQ(stored.entries[0].entry_length, 16);
    EXPECT_EQ(Name(stored.entries[0]), U("Mine"));

    // Public ids in catalogue order: chunk 146 is tone 65.
    const ToneListResp all = List(0, 0, SRVTONE_LIST_BUILTIN);
    // The checks below reach index 145, which needs 146 entries. Position follows the chunk number
    // less one, while the public ids do not rise with it: 100 comes just before 65.
    ASSERT_GE(all.count, 146);
    EXPECT_EQ(all.entries[0].tone_id, 1);
    EXPECT_EQ(all.entries[144].tone_id, 100);
    EXPECT_EQ(all.entries[145].tone_id, 65);
}

TEST_F(SrvToneCatalogue, LongNamesAreCutToTheirEntry) {
    ASSERT_EQ(Save(404, 3, Units(200, 'n'), kSequence), SRVTONE_OK);
    Bytes raw;
    const ToneListResp l = List(404, 0, SRVTONE_LIST_RECORD_SIZE, &raw);
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l.entries[0].name_length, SRVTONE_LIST_NAME_MAX);
    // One of the units counted in name_length is not part of the name with this option, so one
    // unit less of the name remains.
    EXPECT_EQ(Name(l.entries[0]).size(), SRVTONE_LIST_NAME_MAX - 1);
    EXPECT_EQ(l.entries[0].entry_length, 252);
    // Without the option the same 200-unit name keeps the full maximum.
    const ToneListResp plain = List(404, 0, 0);
    EXPECT_EQ(Name(plain.entries[0]).size(), SRVTONE_LIST_NAME_MAX);
}

TEST_F(SrvToneCatalogue, NumberedNamesCountTheTonesOfTheType) {
    ASSERT_EQ(Save(404, 3, U("Mine"), kSequence), SRVTONE_OK);
    // Languages whose numbered name is "Melody %N".
    std::vector<std::u16string> texts = ppmgen::english_texts();
    // Sized to all text ids so that the numbered name's index is inside the vector whatever the
    // number of English texts.
    texts.resize(TEXT_ID_COUNT);
    texts[SRVTONE_TEXT_NUMBERED_NAME] = u"Melody %N";
    // A language record holds just the texts after the common ones, so the common part is left out
    // here.
    const std::vector<std::u16string> language_texts(texts.begin() + TEXT_COMMON_COUNT, texts.end());
    // Language 35 gets a record as well, because the end of the test switches to it while these
    // records are still in use.
    const std::uint8_t languages[] = {17, 18, 22, 23, 33, 34, 43, 44, 35};
    std::vector<ppmgen::Bytes> records;
    for (std::uint8_t l : languages) records.push_back(ppmgen::text_record(l, language_texts, {}, ppmgen::default_code_table()));
    std::vector<const std::uint8_t*> list;
    // The list holds pointers into the buffers of records, so no record may be changed or dropped
    // while the text module uses them.
    for (const ppmgen::Bytes& r : records) list.push_back(r.data());
    text_records_use_for_test(list.data(), list.size());
    // Declared after records and list, so it is destroyed before them: the text module lets go of
    // the pointers while they are still valid, also when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { text_records_use_for_test(nullptr, 0); }
    } restore;
    for (std::uint8_t language : {17, 18, 22, 23, 33, 34, 43, 44}) {
        text_current_language = language;
        // Without the reset a text cached for the language before could be returned for the new
        // one.
        text_cache_reset_for_test();
        // Checks first that the text put in above is really the one in force; otherwise the names
        // compared below would prove nothing.
        const ucs2_char* first = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), 1u);
        ASSERT_EQ(Units(first, first + 7), U("Melody ")) << "language " << int(language);
        const ToneListResp l = List(0, 3, SRVTONE_LIST_ALL);
        ASSERT_GE(l.count, 2) << "language " << int(language);
        // The bound i + 1 leaves out the last entry, the stored tune, which comes after the
        // built-in ones. Entry 0 is expected to be number 1, entry 1 number 2 and so on.
        for (std::uint16_t i = 0; i + 1 < l.count; ++i) {
            const ucs2_char* text = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), static_cast<unsigned>(i + 1));
            EXPECT_EQ(Name(l.entries[i]), Units(text, text + ucs2_strlen(text))) << "language " << int(language);
            EXPECT_EQ(l.entries[i].kind, 1);
        }
        EXPECT_EQ(Name(l.entries[l.count - 1]), U("Mine")) << "a stored tune keeps its name";
        // One tone alone carries its number among the tones of its type.
        const ToneListResp one = List(41, 3, 0);
        // The list has a single entry, yet the number is 3 and not 1: it is the place among all
        // tones of the type, not the place in this answer.
        ASSERT_EQ(one.count, 1);
        const ucs2_char* third = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), 3u);
        EXPECT_EQ(Name(one.entries[0]), Units(third, third + ucs2_strlen(third))) << "tone 41 is type 3's third";
        // Frees the lists of this language at once, so that they do not pile up over the eight
        // rounds.
        FreeLists();
    }
    text_current_language = 35;
    text_cache_reset_for_test();
    // In a language without numbered names the same tone shows the name from its own record.
    const ToneListResp named = List(41, 3, 0);
    ASSERT_EQ(named.count, 1);
    std::uint16_t name[64];
    const std::size_t units = srvtone_tone_name(name, 64, srvtone_tone_get_builtin(41));
    EXPECT_EQ(Name(named.entries[0]), Units(name, name + units));
}

TEST_F(SrvToneCatalogue, ShortRequestsAreRefusedAtTheirLength) {
    ASSERT_EQ(Save(404, 3, U("T"), kSequence), SRVTONE_OK);
    struct Case {
        const char* what;
        // Makes a new message each time, because every case is handled twice and Handle frees what
        // it gets.
        std::uint8_t* (*make)();
        std::size_t length;  // the layout's
        std::uint8_t answer_id;
        std::size_t answer_length;
    };
    // Static because the lambdas below become plain function pointers and so cannot capture a
    // local variable.
    static const Units name = U("AB");
    // The lengths are what each layout needs to the byte. A save takes 8 bytes of head, 4 for the
    // two name units and 13 of data, 25 in all; a save in parts has a head of 12, which gives 29.
    const Case cases[] = {
        {"list", [] { ToneListReq r{1, 0, 0, 2}; return srvtone_kmf_tone_list_req_pack(&r); }, 8, TONE_LIST_RESP, 4},
        {"delete", [] { return srvtone_kmf_tone_delete_req_pack(1, 404); }, 4, TONE_DELETE_RESP, 3},
        {"get", [] { return srvtone_kmf_tone_get_req_pack(1, 404); }, 4, TONE_GET_FAIL_RESP, 3},
        {"save",
         [] {
             ToneSaveReq r{1, 405, 3, 2, name.data(), static_cast<std::uint16_t>(kSequence.size()), kSequence.data(), 0};
             return srvtone_kmf_tone_save_req_pack(&r);
         },
         8 + 4 + kSequence.size(), TONE_SAVE_RESP, 4},
        {"save part",
         [] {
             ToneSavePartReq r{1, 405, 3, SRVTONE_PART_FIRST | SRVTONE_PART_LAST, 2, 0,
                               static_cast<std::uint16_t>(kSequence.size()), name.data(), kSequence.data()};
             return srvtone_kmf_tone_save_part_req_pack(&r);
         },
         12 + 4 + kSequence.size(), TONE_SAVE_PART_RESP, 8},
        {"read part", [] { ToneReadPartReq r{1, 404, 0, 100}; return srvtone_kmf_tone_read_part_req_pack(&r); }, 8,
         TONE_READ_PART_RESP, 10},
    };
    for (const Case& c : cases) {
        // One byte short: refused, nothing changed.
        const Bytes refused = Handle(Cut(c.make(), c.length - 1));
        ASSERT_EQ(refused.size(), c.answer_length) << c.what;
        EXPECT_EQ(refused[1], c.answer_id) << c.what;
        // The list answer has no status field, so a refusal shows as a count of zero. The other
        // answers carry their status in byte 2.
        if (c.answer_id == TONE_LIST_RESP) {
            EXPECT_EQ(refused, (Bytes{1, TONE_LIST_RESP, 0, 0})) << c.what << ": no entries";
        } else {
            EXPECT_EQ(refused[2], SRVTONE_ERR_PARAMETER) << c.what;
        }
        // Together these two show that nothing was carried out: a delete would have removed 404,
        // and a save of either kind would have created 405.
        EXPECT_TRUE(Exists(404)) << c.what;
        EXPECT_FALSE(Exists(405)) << c.what;
        // The exact length is served.
        const Bytes served = Handle(Cut(c.make(), c.length));
        ASSERT_GE(served.size(), 3u) << c.what;
        if (c.answer_id == TONE_LIST_RESP) {
            EXPECT_EQ(served[3], 1) << c.what << ": the stored tune";
        } else if (c.answer_id == TONE_GET_FAIL_RESP) {
            // A get answers with a different message id on success, so the id is compared here in
            // place of a status.
            EXPECT_EQ(served[1], TONE_GET_RESP) << c.what;
        } else {
            EXPECT_EQ(served[2], SRVTONE_OK) << c.what;
        }
        // Restores the starting state after a request that was served, 404 present and 405 free,
        // because the next case relies on both.
        if (c.answer_id == TONE_DELETE_RESP) ASSERT_EQ(Save(404, 3, U("T"), kSequence), SRVTONE_OK);
        if (Exists(405)) ASSERT_EQ(Delete(405), SRVTONE_OK);
    }
    // Shorter than any request: left to the caller.
    std::uint8_t* one = CM_KMFMes_Alloc(1);
    one[0] = TONE_LIST_REQ;
    g_answers.clear();
    // False means the message was not taken: no answer is sent, and the caller still has to free
    // it.
    EXPECT_FALSE(srvtone_catalogue_handle(&server_, &catalogue_, &sender_, one));
    CM_KMFMes_Free(one);
    std::uint8_t* other = srvtone_kmf_tone_status_req_pack(1);
    EXPECT_FALSE(srvtone_catalogue_handle(&server_, &catalogue_, &sender_, other)) << "not a catalogue request";
    CM_KMFMes_Free(other);
    EXPECT_TRUE(g_answers.empty());
}

// ---- Save and read in parts ----

class SrvToneParts : public SrvToneCatalogue {
protected:
    // Sends one part and returns the unpacked answer, which is eight bytes long for an accepted
    // part and for a refused one. It holds plain values, so it can be used after its message is
    // freed.
    ToneSavePartResp Part(std::uint16_t id, std::uint8_t type, std::uint8_t flags, const Units& name,
                          std::uint16_t offset, const Bytes& data) {
        ToneSavePartReq r{2, id, type, flags, static_cast<std::uint8_t>(name.size()), offset,
                          static_cast<std::uint16_t>(data.size()), name.data(), data.data()};
        const Bytes a = Handle(srvtone_kmf_tone_save_part_req_pack(&r));
        std::uint8_t* m = Raw(a);
        ToneSavePartResp resp{};
        EXPECT_TRUE(srvtone_kmf_tone_save_part_resp_unpack(m, &resp));
        CM_KMFMes_Free(m);
        EXPECT_EQ(a.size(), 8u);
        return resp;
    }
    // Returns the answer as raw bytes, so that a test can compare a whole refusal byte for byte or
    // unpack it.
    Bytes ReadPart(std::uint16_t id, std::uint16_t offset, std::uint16_t length) {
        ToneReadPartReq r{4, id, offset, length};
        return Handle(srvtone_kmf_tone_read_part_req_pack(&r));
    }
    // A note sequence of `length` bytes with a frequency table: notes up to
    // the end code.
    static Bytes LongSequence(std::size_t length) {
        Bytes b = {0, SRVTONE_SEQ_FREQUENCIES, 0xB8, 0x01, 0, 0};
        while (b.size() + 2 < length) {
            b.push_back(64);
            // The size is taken after the 64 was added and gives a value from 1 to 250, so the
            // second byte is never zero.
            b.push_back(static_cast<std::uint8_t>(b.size() % 250 + 1));
        }
        // Notes come in pairs, so an even length leaves one byte open before the end code, filled
        // by a loop end. For 2501 the pairs stop at 2500 and the end code completes it; for 30000
        // they stop at 29998 and both codes follow.
        if (b.size() + 1 < length) b.push_back(SRVTONE_SEQ_LOOP_END);
        b.push_back(SRVTONE_SEQ_END);
        return b;
    }
};

TEST_F(SrvToneParts, SaveAndReadInPartsRoundTrip) {
    const Bytes data = LongSequence(2501);
    ASSERT_EQ(data.size(), 2501u);
    const auto slice = [&](std::size_t from, std::size_t n) {
        return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(from + n));
    };
    // The first part may ask for the first free id, but the parts after it must name the id that
    // comes back here.
    ToneSavePartResp r = Part(SRVTONE_TONE_FIRST_FREE, 3, SRVTONE_PART_FIRST, U("Parts"), 0, slice(0, 1000));
    EXPECT_EQ(r.status, SRVTONE_OK);
    EXPECT_EQ(r.detail, 0);
    EXPECT_EQ(r.tone_id, 404) << "the id chosen";
    EXPECT_EQ(r.end_offset, 1000);
    std::uint8_t header[4];
    // A tune being saved in parts cannot be fetched and has type 0 until its last part is in, so
    // no half tune can be played or listed by these calls.
    EXPECT_EQ(srvtone_tone_get(404, header), nullptr) << "open: no tune yet";
    EXPECT_EQ(srvtone_tone_type(404), 0);
    r = Part(404, 3, 0, {}, 1000, slice(1000, 1000));
    EXPECT_EQ(r.status, SRVTONE_OK);
    EXPECT_EQ(r.end_offset, 2000);
    r = Part(404, 3, SRVTONE_PART_LAST, {}, 2000, slice(2000, 501));
    EXPECT_EQ(r.status, SRVTONE_OK);
    EXPECT_EQ(r.tone_id, 404);
    EXPECT_EQ(r.end_offset, 2501);

    // The data length is in the header now.
    const std::uint8_t* record = srvtone_tone_get(404, header);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(srvtone_record_data_length(record), 2501);
    EXPECT_EQ(srvtone_record_type(record), 3);

    // Read back in parts of 1000: flags, offsets, and the whole in wire order.
    Bytes wire;
    // Runs with offsets 0, 1000 and 2000, which give parts of 1000, 1000 and 501 bytes. The first
    // and last flags each belong to one of them, and the middle part has neither.
    for (std::uint16_t offset = 0; offset < 2501; offset = static_cast<std::uint16_t>(offset + 1000)) {
        const Bytes a = ReadPart(404, offset, 1000);
        std::uint8_t* m = Raw(a);
        ToneReadPartResp part{};
        ASSERT_TRUE(srvtone_kmf_tone_read_part_resp_unpack(m, &part));
        EXPECT_EQ(part.status, SRVTONE_OK);
        EXPECT_EQ(part.tone_id, 404);
        EXPECT_EQ(part.offset, offset);
        EXPECT_EQ(part.part_length, offset == 2000 ? 501 : 1000);
        EXPECT_EQ(part.part_flags, (offset == 0 ? SRVTONE_PART_FIRST : 0) | (offset == 2000 ? SRVTONE_PART_LAST : 0));
        // The bytes are copied out while the message still exists, since part.data is not released
        // by any call of its own.
        wire.insert(wire.end(), part.data, part.data + part.part_length);
        CM_KMFMes_Free(m);
    }
    ASSERT_EQ(wire.size(), data.size());
    EXPECT_EQ(wire[2], 0x01) << "frequency big-endian";
    EXPECT_EQ(wire[3], 0xB8);
    // The parts arrive in wire order and are converted only once they are joined; the frequency
    // table has to be found by walking the sequence from its start.
    ASSERT_EQ(srvtone_seq_normalize(wire.data(), static_cast<std::uint32_t>(wire.size()), SRVTONE_SEQ_TO_HOST), 0);
    EXPECT_EQ(wire, data);

    // The whole in one part converts back in the unpack.
    const Bytes whole = ReadPart(404, 0, 0xFFFF);
    std::uint8_t* m = Raw(whole);
    ToneReadPartResp all{};
    ASSERT_TRUE(srvtone_kmf_tone_read_part_resp_unpack(m, &all));
    // The length asked for, 0xFFFF, is more than there is. The part is shortened to the 2501
    // bytes, so it is first and last at once.
    EXPECT_EQ(all.part_flags, SRVTONE_PART_FIRST | SRVTONE_PART_LAST);
    EXPECT_EQ(all.sequence_check, 0);
    EXPECT_EQ(Bytes(all.data, all.data + all.part_length), data);
    CM_KMFMes_Free(m);

    // At the end and past it; no such tone.
    const Bytes at_end = ReadPart(404, 2501, 10);
    ASSERT_EQ(at_end.size(), 10u);
    // An offset equal to the data length is no error: the answer is the bare ten-byte head with
    // the last flag. One further, 2502, is refused.
    EXPECT_EQ(at_end[2], SRVTONE_OK);
    EXPECT_EQ(at_end[3], SRVTONE_PART_LAST);
    EXPECT_EQ(ReadPart(404, 2502, 10), (Bytes{4, TONE_READ_PART_RESP, SRVTONE_ERR_PARAMETER, 0, 0, 0, 0, 0, 0, 0}));
    for (std::uint16_t id : {405, 98, 0, 409})
        EXPECT_EQ(ReadPart(id, 0, 10), (Bytes{4, TONE_READ_PART_RESP, SRVTONE_ERR_NO_TONE, 0, 0, 0, 0, 0, 0, 0}))
            << "id " << id;
    // A built-in tone reads too.
    const Bytes key = ReadPart(8, 0, 100);
    ASSERT_GE(key.size(), 10u);
    EXPECT_EQ(key[2], SRVTONE_OK);
    // Bytes 8 and 9 are the part's length, high byte first. It equals the whole data length, so
    // the 100 bytes asked for covered the tone.
    EXPECT_EQ(key[8] << 8 | key[9], srvtone_record_data_length(srvtone_tone_get_builtin(8)));
}

TEST_F(SrvToneParts, EveryRefusalHasItsDetail) {
    const Bytes d = {0, 64, 25, SRVTONE_SEQ_END};
    // A tune under way at 405.
    ASSERT_EQ(Part(405, 3, SRVTONE_PART_FIRST, U("W"), 0, {0, 64}).status, SRVTONE_OK);
    struct Case {
        const char* what;
        std::uint16_t id;
        std::uint8_t type, flags;
        Units name;
        std::uint16_t offset;
        std::uint8_t status, detail;
    };
    // Each refusal has a detail number that tells apart cases with the same status: a later part
    // for the first free id gives 2, one with nothing under way gives 3. Two rows aim at the open
    // tune 405 to show that a refused part does not disturb it.
    const Case cases[] = {
        {"first part at an offset", 404, 3, SRVTONE_PART_FIRST, U("A"), 5, SRVTONE_ERR_PARAMETER, 1},
        {"later part for the first free", SRVTONE_TONE_FIRST_FREE, 3, 0, {}, 4, SRVTONE_ERR_NO_TONE, 2},
        {"later part, nothing under way", 404, 3, 0, {}, 4, SRVTONE_ERR_NO_TONE, 3},
        {"later part past the stored", 409, 3, 0, {}, 4, SRVTONE_ERR_NO_TONE, 3},
        {"later part with a name", 405, 3, 0, U("N"), 2, SRVTONE_ERR_PARAMETER, 4},
        {"first free with type none", SRVTONE_TONE_FIRST_FREE, SRVTONE_TYPE_NONE, SRVTONE_PART_FIRST, U("A"), 0,
         SRVTONE_ERR_NO_TONE, 5},
        {"built-in id", 200, 3, SRVTONE_PART_FIRST, U("A"), 0, SRVTONE_ERR_NO_TONE, 7},
        {"type none", 404, SRVTONE_TYPE_NONE, SRVTONE_PART_FIRST, U("A"), 0, SRVTONE_ERR_NO_TONE, 8},
        {"later part of type none", 405, SRVTONE_TYPE_NONE, 0, {}, 2, SRVTONE_ERR_NO_TONE, 8},
    };
    for (const Case& c : cases) {
        const ToneSavePartResp r = Part(c.id, c.type, c.flags, c.name, c.offset, d);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.detail, c.detail) << c.what;
        // The end offset is worked out from the request even when the part is refused: offset 5
        // with four bytes gives 9.
        EXPECT_EQ(r.end_offset, c.offset + d.size()) << c.what;
        EXPECT_FALSE(Exists(404)) << c.what;
    }
    // The tune under way goes on and ends well.
    ToneSavePartResp r = Part(405, 3, SRVTONE_PART_LAST, {}, 2, {25, SRVTONE_SEQ_END});
    EXPECT_EQ(r.status, SRVTONE_OK);
    std::uint8_t header[4];
    ASSERT_NE(srvtone_tone_get(405, header), nullptr);
    // Two bytes from the first part and two from the last. None of the four-byte parts refused in
    // between was added.
    EXPECT_EQ(srvtone_record_data_length(header), 4);

    // Parts that do not add up to what the last one claims: the record is
    // no tune and goes.
    ASSERT_EQ(Part(406, 3, SRVTONE_PART_FIRST, U("G"), 0, {0, 64}).status, SRVTONE_OK);
    // Only two bytes are stored, but this part claims to start at 3, so it would end at 5 where
    // the record has 4. The mismatch ends the save, and the open record is removed with it.
    r = Part(406, 3, SRVTONE_PART_LAST, {}, 3, {25, SRVTONE_SEQ_END});
    EXPECT_EQ(r.status, SRVTONE_ERR_PARAMETER);
    EXPECT_EQ(r.detail, 15);
    EXPECT_FALSE(Exists(406));
    EXPECT_EQ(srvtone_tone_get(406, header), nullptr);

    // All five taken (two saved, 406 to 408 under way or stored): no id free.
    ASSERT_EQ(Save(404, 3, U("S"), d), SRVTONE_OK);
    ASSERT_EQ(Save(406, 3, U("S"), d), SRVTONE_OK);
    ASSERT_EQ(Save(407, 3, U("S"), d), SRVTONE_OK);
    ASSERT_EQ(Save(408, 3, U("S"), d), SRVTONE_OK);
    // The flags ask for a whole tune in one part, yet a free id is still needed first, and all
    // five are taken.
    r = Part(SRVTONE_TONE_FIRST_FREE, 3, SRVTONE_PART_FIRST | SRVTONE_PART_LAST, U("A"), 0, d);
    EXPECT_EQ(r.status, SRVTONE_ERR_FULL);
    EXPECT_EQ(r.detail, 6);
    // One part that is first and last makes a whole tune at once.
    ASSERT_EQ(Delete(407), SRVTONE_OK);
    r = Part(SRVTONE_TONE_FIRST_FREE, 3, SRVTONE_PART_FIRST | SRVTONE_PART_LAST, U("A"), 0, d);
    EXPECT_EQ(r.status, SRVTONE_OK);
    // The first free id is the gap left by the delete, not an id after the last tune.
    EXPECT_EQ(r.tone_id, 407);
    ASSERT_NE(srvtone_tone_get(407, header), nullptr);
    EXPECT_EQ(srvtone_record_data_length(header), 4);
}

TEST_F(SrvToneParts, FirstPartLargerThanTheStoreIsFull) {
    // The store's room less a header is the most a first part may open.
    std::uint32_t free_bytes = 0;
    ASSERT_EQ(pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes), PMM_OK);
    // The two large saves below need this much room to begin with.
    ASSERT_GT(free_bytes, 0xFFFFu);
    ASSERT_EQ(Save(404, 3, U("S"), LongSequence(30000)), SRVTONE_OK);
    ASSERT_EQ(Save(405, 3, U("S"), LongSequence(30000)), SRVTONE_OK);
    ASSERT_EQ(pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes), PMM_OK);
    // A new record also costs a header of the store itself, so that is taken off the free bytes
    // before the largest part is worked out.
    const std::uint32_t room = free_bytes - PMM_HEADER_SIZE;
    // What the tune's record needs besides its data: the four-byte header and two bytes for the
    // one-unit name.
    const std::uint32_t head = 4 + 2;
    ToneSavePartResp r = Part(406, 3, SRVTONE_PART_FIRST, U("A"), 0, Bytes(room - head + 1, 0));
    EXPECT_EQ(r.status, SRVTONE_ERR_FULL);
    EXPECT_EQ(r.detail, 9);
    EXPECT_FALSE(Exists(406));
    // One byte less than the refused part is accepted. It also shows that the refusal left no open
    // record at 406. The zero bytes are no valid sequence, but a first part is not checked for
    // that.
    r = Part(406, 3, SRVTONE_PART_FIRST, U("A"), 0, Bytes(room - head, 0));
    EXPECT_EQ(r.status, SRVTONE_OK) << "exactly the room";
    // With the room used up to the last byte, even a single byte more is refused. A later part has
    // its own detail for this, 11, where a first part gives 9.
    r = Part(406, 3, 0, {}, static_cast<std::uint16_t>(room - head), Bytes(1, 0));
    EXPECT_EQ(r.status, SRVTONE_ERR_FULL);
    EXPECT_EQ(r.detail, 11);
}

// ---- The profile's settings ----

class SrvToneProfile : public SrvToneCatalogue {
protected:
    // The base set-up has to come first, because the settings are loaded into the permanent memory
    // that it starts.
    void SetUp() override {
        SrvToneCatalogue::SetUp();
        ASSERT_EQ(srvtone_tonetable_load(true), 1);
    }
    static SrvtoneTypeSettings Read(std::uint8_t type) {
        SrvtoneTypeSettings s{};
        EXPECT_TRUE(srvtone_settings_read(type, &s)) << "type " << int(type);
        return s;
    }
    // An answer item {2, length, setting, 1 valid, 0xFF, 0, 0, size, value}.
    static Bytes Item(std::uint8_t setting, const Bytes& value, std::uint8_t valid = 1) {
        // The item's length counts its own eight bytes of head: a one-byte value gives 9 and an
        // eight-byte value 16.
        Bytes b = {2, static_cast<std::uint8_t>(8 + value.size()), setting, valid, 0xFF, 0, 0,
                   static_cast<std::uint8_t>(value.size())};
        b.insert(b.end(), value.begin(), value.end());
        return b;
    }
    static void Answer(const std::vector<Bytes>& items) {
        // Four bytes of head, the last of them the number of items, and then the items one after
        // another with no gap.
        Bytes b = {0, 0x02, 0, static_cast<std::uint8_t>(items.size())};
        for (const Bytes& i : items) b.insert(b.end(), i.begin(), i.end());
        std::uint8_t* m = Raw(b);
        srvtone_profile_answer(m);
        CM_KMFMes_Free(m);
    }
    static void Changed(std::uint8_t setting, const Bytes& value) {
        // An indication carries a single setting and has no item list: the setting is in byte 3,
        // the size of the value in byte 7, and the value follows from byte 8.
        Bytes b = {0, 0x0B, 0xFF, setting, 0, 0, 0, static_cast<std::uint8_t>(value.size())};
        b.insert(b.end(), value.begin(), value.end());
        std::uint8_t* m = Raw(b);
        srvtone_profile_changed(m);
        CM_KMFMes_Free(m);
    }
};

TEST_F(SrvToneProfile, RingingTypeSetsTheFlagsAndTypeOnesRepeat) {
    // Read before any answer is applied, as the reference to show that type 2 keeps its repeat
    // while type 1's changes.
    const std::uint8_t type2_repeat = Read(2).repeat;
    struct Case {
        std::uint8_t value;
        std::uint16_t value_bits;
        std::uint8_t repeat;
    };
    for (const Case c : {Case{0, 0, 0xFF}, Case{1, SRVTONE_FLAG_RISING, 0xFF}, Case{2, 0, 1}, Case{3, SRVTONE_FLAG_BEEP, 0xFF},
                         Case{4, 0, 0xFF}, Case{5, SRVTONE_FLAG_SILENT, 0xFF}}) {
        // Every value bit of the setting set before, and one bit it leaves.
        for (std::uint8_t t : {1, 2, 12, 9, 11, 5}) {
            SrvtoneTypeSettings s = Read(t);
            // 0x010B are bits the setting governs, all set beforehand so that one left uncleared
            // would show. 0x0400 belongs to another setting and must survive.
            s.flags = 0x000B | 0x0100 | 0x0400;
            ASSERT_TRUE(srvtone_settings_write(t, &s));
        }
        Answer({Item(2, {c.value})});
        for (std::uint8_t t : {1, 2, 12, 9, 11, 5}) {
            const SrvtoneTypeSettings s = Read(t);
            // For each governed value bit the bit four places higher is set as well, whatever the
            // value: 0x010B gives 0x10B0, written here as 0x00B0 and 0x1000.
            EXPECT_EQ(s.flags, 0x0400 | 0x00B0 | 0x1000 | c.value_bits) << "value " << int(c.value) << " type " << int(t);
        }
        EXPECT_EQ(Read(1).repeat, c.repeat) << "value " << int(c.value);
        EXPECT_EQ(Read(2).repeat, type2_repeat) << "only type 1's repeat";
    }
    // The indication's value as a 16-bit number.
    Changed(2, {0, 2});
    // The last answer above left the repeat at 0xFF, so the 1 comes from this indication. Its two
    // bytes are read high byte first as the value 2.
    EXPECT_EQ(Read(1).repeat, 1);
}

TEST_F(SrvToneProfile, MessageToneSelectsItsToneAndFlags) {
    struct Case {
        std::uint32_t value;
        Bytes bytes;
        std::uint16_t category;
        std::uint32_t number;
        std::uint16_t value_bits;
    };
    // One-byte values are choices: 0 is silent on tone 40, and 1 to 4 give tones 40 to 43. Longer
    // values hold the tone number itself, high byte first: 0x01, 0x95 is 405. In eight bytes the
    // second half is the category, where 0 gives 7, the same as when it is left out.
    const Case cases[] = {
        {0, {0}, 7, 40, SRVTONE_FLAG_SILENT},
        {1, {1}, 7, 40, 0},
        {2, {2}, 7, 41, 0},
        {3, {3}, 7, 42, 0},
        {4, {4}, 7, 43, SRVTONE_FLAG_RISING},
        {405, {0, 0, 0x01, 0x95}, 7, 405, 0},
        {0x1234, {0, 0, 0x12, 0x34, 0, 0, 0, 1}, 1, 0x1234, 0},
        {9, {0, 0, 0, 9, 0, 0, 0, 0}, 7, 9, 0},
    };
    for (const Case& c : cases) {
        SrvtoneTypeSettings s = Read(3);
        // Every case starts from the same record: 0x0003 are old value bits that must be replaced,
        // 0x0400 is a bit of another setting that must stay.
        s.flags = 0x0003 | 0x0400;
        s.alt_number = 77;
        ASSERT_TRUE(srvtone_settings_write(3, &s));
        Changed(5, c.bytes);
        s = Read(3);
        EXPECT_EQ(s.main_category, c.category) << "value " << c.value;
        EXPECT_EQ(s.main_number, c.number) << "value " << c.value;
        EXPECT_EQ(s.flags, 0x0400 | 0x0030 | c.value_bits) << "value " << c.value;
        EXPECT_EQ(s.alt_number, 77u) << "the alternative stays";
    }
}

TEST_F(SrvToneProfile, VolumesRingingToneVibraAndWarnings) {
    // Five settings in one answer, each applied to its own group of types. The value 2 of setting
    // 0 becomes volume 4, and the value 3 of setting 4 becomes volume 6.
    Answer({Item(0, {2}), Item(4, {3}), Item(3, {0, 0, 0, 0x10, 0, 0, 0, 1}), Item(6, {1}), Item(7, {0})});
    for (std::uint8_t t : {17, 18, 21, 23, 24, 25}) EXPECT_EQ(Read(t).volume, 4) << "type " << int(t);
    for (std::uint8_t t : {1, 12, 3, 9, 5, 11}) EXPECT_EQ(Read(t).volume, 6) << "type " << int(t);
    EXPECT_EQ(Read(1).main_category, 1);
    EXPECT_EQ(Read(1).main_number, 0x10u);
    for (std::uint8_t t : {1, 2, 3, 9, 10, 11, 12}) EXPECT_EQ(Read(t).flags & 0x4400, 0x4400) << "type " << int(t);
    for (std::uint8_t t : {4, 6, 7, 8, 26, 27}) EXPECT_EQ(Read(t).flags & 0x0011, 0x0011) << "type " << int(t);
    // Setting 6 switches its bit 0x0400 on with 1, while setting 7 works the other way round: 0
    // sets bit 0x0001 and 1 clears it. The upper bits 0x4000 and 0x0010 stay set in both states.
    // The two volume values are out of range on purpose.
    Answer({Item(6, {0}), Item(7, {1}), Item(0, {4}), Item(4, {5})});
    for (std::uint8_t t : {1, 2, 3, 9, 10, 11, 12}) EXPECT_EQ(Read(t).flags & 0x4400, 0x4000) << "type " << int(t);
    for (std::uint8_t t : {4, 6, 7, 8, 26, 27}) EXPECT_EQ(Read(t).flags & 0x0011, 0x0010) << "type " << int(t);
    EXPECT_EQ(Read(17).volume, 4) << "value 4 of setting 0 changes nothing";
    EXPECT_EQ(Read(1).volume, 6) << "value 5 of setting 4 changes nothing";
    struct Level {
        std::uint8_t setting, value, type, volume;
    };
    // With the values tested above, setting 0 maps 0 to 3 onto the volumes 0, 1, 4 and 9, and
    // setting 4 maps 0 to 4 onto 1, 2, 4, 6 and 9.
    for (const Level l : {Level{0, 0, 24, 0}, Level{0, 1, 24, 1}, Level{0, 3, 24, 9}, Level{4, 0, 12, 1}, Level{4, 1, 12, 2},
                          Level{4, 2, 12, 4}, Level{4, 4, 12, 9}}) {
        Changed(l.setting, {l.value});
        EXPECT_EQ(Read(l.type).volume, l.volume) << "setting " << int(l.setting) << " value " << int(l.value);
    }
}

TEST_F(SrvToneProfile, BadItemsEndTheAnswerAndAreNeverReadPast) {
    const std::uint8_t before = Read(24).volume;
    // An invalid item is skipped; a value of size 3 ends the answer.
    Answer({Item(0, {1}, 0), Item(4, {0}), Item(0, {0, 0, 1}), Item(6, {1})});
    EXPECT_EQ(Read(24).volume, before) << "not valid";
    // The item after the invalid one was still applied, so an item marked not valid is passed over
    // and does not end the answer.
    EXPECT_EQ(Read(1).volume, 1);
    EXPECT_EQ(Read(1).flags & 0x0400, 0) << "after the bad size";
    // An item count past the payload, an item whose value runs past it, an
    // item length shorter than its value: nothing read beyond, no crash.
    Bytes b = {0, 0x02, 0, 3};
    // The head promises three items, but this is the only one in the payload.
    Bytes i = Item(0, {3});
    b.insert(b.end(), i.begin(), i.end());
    std::uint8_t* m = Raw(b);
    srvtone_profile_answer(m);
    CM_KMFMes_Free(m);
    EXPECT_EQ(Read(24).volume, 9) << "the one whole item";
    // The item claims a value of four bytes, but only two are left in the message.
    Bytes cut = {0, 0x02, 0, 1, 2, 12, 0, 1, 0xFF, 0, 0, 4, 0, 0};
    m = Raw(cut);
    srvtone_profile_answer(m);
    CM_KMFMes_Free(m);
    // An item length of 0 would never lead on to a second item. Its value is complete, though, so
    // setting 4 with value 2 still gives volume 4.
    Bytes zero = {0, 0x02, 0, 2, 2, 0, 4, 1, 0xFF, 0, 0, 1, 2};
    m = Raw(zero);
    srvtone_profile_answer(m);
    CM_KMFMes_Free(m);
    EXPECT_EQ(Read(1).volume, 4) << "applied once, then the length ends it";
    // Three short indications: one that claims a value byte it does not have, one that ends right
    // after the setting, and one that is a single byte.
    for (const Bytes& ind : {Bytes{0, 0x0B, 0xFF, 0, 0, 0, 0, 1}, Bytes{0, 0x0B, 0xFF, 0}, Bytes{}}) {
        m = Raw(ind.empty() ? Bytes{0} : ind);
        srvtone_profile_changed(m);
        CM_KMFMes_Free(m);
    }
    // Neither the cut item nor the short indications, which name setting 0 or none at all, have
    // changed the 9 set earlier.
    EXPECT_EQ(Read(24).volume, 9);
    srvtone_profile_answer(nullptr);
    srvtone_profile_changed(nullptr);
    // A missing record is skipped, the others written.
    ASSERT_EQ(pmm_record_delete(SRVTONE_SETTINGS_GROUP, 17), PMM_OK);
    Changed(0, {1});
    SrvtoneTypeSettings s{};
    // The change does not create the missing record again; type 18, which the same setting covers,
    // still gets its volume.
    EXPECT_FALSE(srvtone_settings_read(17, &s));
    EXPECT_EQ(Read(18).volume, 1);
}

}  // namespace
