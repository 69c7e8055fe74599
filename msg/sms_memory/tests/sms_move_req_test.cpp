// The move and rename requests as a client meets them, over the real SIM
// memory (the test plays the SIM server and answers every request to the
// card after the request has gone), the phone memory and the templates
// memory: moves between folders and memories, concatenated moves in part
// order and their undo, names carried, renames in place and by a move, the
// results 10 to 14, the replies' bytes, and the move that makes room for a
// write.
#include "sms_move_req.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_template_memory.h"
#include "sms_test_support.h"

namespace sms_move_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;
using Locations = std::vector<std::uint16_t>;

// Ids of the indications the memories send, in order of arrival. Card() empties it once the store
// is ready, so the tests that check it for emptiness see just what the move itself caused.
std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }

// ---- The card: the requests to the SIM server wait here until answered ----

struct SimRequest {
    // The image holds bytes for requests that carry a record, such as a write, and stays empty
    // when the sink got a null pointer. Pump() copies SMS_SIM_IMAGE_SIZE bytes from it for a
    // write, so a write request has to come with an image.
    std::uint16_t id;
    std::uint8_t record, status;
    Bytes image;
};
std::deque<SimRequest> g_sim_requests;
// Stands in for the way to the SIM server. It queues the request and returns without an answer, so
// the move has to wait, and the tests can look at the state between a request and its answer. The
// image is copied because the answer comes later, when the caller's buffer may be gone.
void SimSink(std::uint16_t id, std::uint8_t record, std::uint8_t status, const std::uint8_t* image) {
    SimRequest q{id, record, status, {}};
    if (image) q.image.assign(image, image + SMS_SIM_IMAGE_SIZE);
    g_sim_requests.push_back(q);
}

// An all-zero record, whose status 0 marks a free place on the card. Card() fills the unused
// records with it and Pump() puts it back on an erase.
SmsTpduRecord FreeRecord() {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Packs a record as a read answer carries it: a fresh block of SMS_SIM_IMAGE_SIZE bytes, passed on
// as an OocWord. The block is not released here; it goes along with MM_READ_DONE.
OocWord Image(const SmsTpduRecord& r) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
    std::memcpy(block, &r, SMS_SIM_IMAGE_SIZE);
    return ooc_ptr(block);
}

// A submitted message of ASCII `text` in UCS-2 (a text template).
SmsTpduRecord SubmitTpdu(const std::string& text) {
    // The length field counts bytes, not characters: "see you" has 7 characters, so n ends at 14.
    // It is one byte wide, so texts of more than 127 characters would not fit it.
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_NOT_SENT;
    r.kind = SMS_TPDU_SUBMIT;
    r.first_octet = 0x01;
    r.u.submit.dcs = 8;
    std::size_t n = 0;
    for (char c : text) {
        r.u.submit.user_data[n++] = 0;
        r.u.submit.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    r.u.submit.udl = static_cast<std::uint8_t>(n);
    return r;
}

// With the defaults the message is a single one. A total above 0 makes it part `sequence` of
// `total`, and parts with the same reference belong together. The read status is what makes the
// record count as used, both on the card and in Write(), which passes it on.
SmsTpduRecord ReadDeliver(const std::string& text, std::uint8_t reference = 0, std::uint8_t total = 0,
                          std::uint8_t sequence = 0) {
    SmsTpduRecord r = DeliverTpdu(text, 0x10, reference, total, sequence);
    r.sim_status = SMS_STATUS_READ;
    return r;
}

// The 40 wire characters of a name (big-endian UCS-2, zero-padded).
Bytes WireName(const std::string& name) {
    // The buffer starts as zeros, so setting the odd bytes is enough: "N" becomes 00 4E followed
    // by 78 zero bytes. A name of 40 characters fills it with no terminating zero, and a longer
    // one is cut.
    Bytes out(2 * SMS_MEM_NAME_CHARS, 0);
    for (std::size_t i = 0; i < name.size() && i < SMS_MEM_NAME_CHARS; ++i)
        out[2 * i + 1] = static_cast<std::uint8_t>(name[i]);
    return out;
}

// The source is given as folder, then memory, but the destination as memory, then folder. The
// location goes high byte first, so 256 is sent as 01 00.
Bytes MoveRequest(std::uint8_t tid, std::uint8_t id, std::uint16_t location, std::uint8_t folder, std::uint8_t memory,
                  std::uint8_t dest_memory, std::uint8_t dest_folder) {
    return {tid,
            id,
            static_cast<std::uint8_t>(location >> 8),
            static_cast<std::uint8_t>(location),
            folder,
            memory,
            dest_memory,
            dest_folder};
}

// Unlike in a move request, the memory comes before the folder and the location follows both. The
// final resize pads the message with zeros to the fixed length of a rename.
Bytes RenameRequest(std::uint8_t tid, std::uint8_t id, std::uint8_t memory, std::uint8_t folder, std::uint16_t location,
                    const Bytes& wire_name) {
    Bytes m = {tid, id, memory, folder, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location)};
    m.insert(m.end(), wire_name.begin(), wire_name.end());
    m.resize(SMS_MEM_RENAME_LENGTH, 0);
    return m;
}

// The rename reply on success: {tid, id, 0, memory, folder, length,
// location, the name as received, 0 0, 0 0}.
Bytes RenameReply(std::uint8_t tid, std::uint8_t id, std::uint8_t memory, std::uint8_t folder, std::uint16_t location,
                  const Bytes& wire_name, std::uint8_t chars) {
    // The length is passed in and not taken from the name, because a name with a zero inside
    // counts up to that zero while its bytes come back unchanged.
    Bytes m = {tid,
               id,
               0,
               memory,
               folder,
               chars,
               static_cast<std::uint8_t>(location >> 8),
               static_cast<std::uint8_t>(location)};
    m.insert(m.end(), wire_name.begin(), wire_name.end());
    m.resize(SMS_MEM_RENAME_LENGTH, 0);
    return m;
}

// A request to tell in place of the write request that starts a move to
// make room: keeps what it is told.
struct Told {
    // The object header has to come first, since the event functions get a plain object pointer
    // and cast it to this type.
    OocObject base;
    int times;
    OocWord sub_state, result;
    SmsMoveResult record;
};
// Counts the calls, so a move that tells twice or not at all shows up. The record is copied
// because the test looks at it after the event has returned; a null record leaves the earlier
// contents.
OocWord ToldTell(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* t = static_cast<Told*>(obj);
    ++t->times;
    t->sub_state = a1;
    t->result = a2;
    if (const auto* rec = ooc_as<const SmsMoveResult>(a3)) t->record = *rec;
    return 0;
}
// The pair {0, nullptr} closes the table and is not included in the event count given to the
// class, here 1.
const OocEvent kToldEvents[] = {{MVRQ_TELL, ToldTell}, {0, nullptr}};
const OocClass Told_Class = {&Told_Class, &Object_Class, kToldEvents, 1, sizeof(Told), "TestTold"};

class SmsMoveReq : public ::testing::Test {
protected:
    // The order matters: the folder is there before the phone starts, the sinks are set before the
    // memories are constructed so that nothing they send gets lost, and the class pointers are
    // filled in before mm_construct_all() goes through the list.
    void SetUp() override {
        folder_ = std::make_unique<PmmTestFolder>();
        ASSERT_TRUE(sms_test::FreshPhone());
        g_inds.clear();
        g_sim_requests.clear();
        sms_sim_request_sink_set(SimSink);
        sms_memory_ind_sink_set(IndSink);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        sim_.mm.base.cls = &SIMMessageMemory_Class;
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        tpl_.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
    }
    void TearDown() override {
        // A test has to leave no card request unanswered and no request in the queue. These checks
        // also run from Anew(), so a leftover of one table case is reported under the trace label
        // of the next.
        EXPECT_TRUE(g_sim_requests.empty());
        EXPECT_EQ(sms_req_queue_head(), nullptr);
        // The memories are finalized while the sinks and the list are still in place, and the
        // phone store is stopped before its folder is removed.
        ooc_send0(&sim_, OOC_FINALIZE);
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        sms_memory_ind_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
        folder_.reset();
    }
    // A fresh store for the next case of a table.
    void Anew() {
        TearDown();
        SetUp();
    }

    // The card of `places` records (`used` at record n - 1) loaded by the SIM
    // memory.
    void Card(std::size_t places, std::vector<std::pair<std::uint8_t, SmsTpduRecord>> used = {}) {
        // Record numbers start at 1 and the vector at 0, hence the record - 1. The contents must
        // be in place before the state changes, because loading starts then and Pump() answers the
        // reads from card_.
        card_.assign(places, FreeRecord());
        for (auto& [record, tpdu] : used) card_[record - 1] = tpdu;
        // The number of places goes first, so that the SIM memory knows how many records to read
        // when it is told that the card is ready. A second Card() in the same test replaces the
        // whole card.
        ooc_send1(&sim_, MM_SET_PLACES, places);
        ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
        Pump();
        ASSERT_EQ(sim_.mm.state, MM_STATE_READY);
        g_inds.clear();  // the store's ready indication
    }
    // Answers the requests to the card, one after the other, until none is
    // left.
    void Pump() {
        while (!g_sim_requests.empty()) {
            // Copied and removed before it is answered: the answer can make the memory send its
            // next request, which SimSink() appends to this same queue. The loop picks that one up
            // too, so one Pump() takes a move from its first read to its last erase.
            const SimRequest q = g_sim_requests.front();
            g_sim_requests.pop_front();
            // Keeps a record number outside the card from indexing card_. Such a request is still
            // answered, mostly with an error, so the memory does not wait forever.
            const bool known = q.record >= 1 && q.record <= card_.size();
            switch (q.id) {
                case SIM_UPL_SMS_STORAGE: {
                    SmsTpduRecord r = known ? card_[q.record - 1] : FreeRecord();
                    // The stored records don't carry their own number, so the answer is stamped
                    // with the record that was asked for.
                    r.record_number = q.record;
                    ooc_send2(&sim_, MM_READ_DONE, known ? SIM_SMS_READ_OK : SIM_SMS_BAD_RECORD, Image(r));
                    break;
                }
                case SIM_UPL_SMS_WRITE:
                    // A failing write leaves card_ as it was and reports the failure, so the place
                    // still looks free afterwards. With fail_write_ at 0 the writes to records 1
                    // and up go through.
                    if (q.record == fail_write_) {
                        ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_FAILURE);
                        break;
                    }
                    if (known) std::memcpy(&card_[q.record - 1], q.image.data(), SMS_SIM_IMAGE_SIZE);
                    ooc_send1(&sim_, MM_WRITE_DONE, known ? SIM_SMS_WRITTEN : SIM_SMS_NO_FREE_RECORD);
                    break;
                // In spite of its name this request erases: the record becomes free again and the
                // answer is MM_ERASE_DONE. Both the removal of a moved source and the undo of a
                // copy on the card arrive here.
                case SIM_UPL_SMS_STATUS_READ:
                    if (known) card_[q.record - 1] = FreeRecord();
                    ooc_send1(&sim_, MM_ERASE_DONE, known ? SIM_SMS_ERASED : 0x6A);
                    break;
                case SIM_UPL_SMS_STATUS_SET:
                    if (known) card_[q.record - 1].sim_status = q.status;
                    ooc_send2(&sim_, SIM_MM_STATUS_DONE, SIM_SMS_STATUS_WRITTEN, q.record);
                    break;
                default: ADD_FAILURE() << "request " << q.id; break;
            }
        }
    }
    // Puts a message straight into the phone or templates memory. The result is checked right
    // after the call with no Pump(), so this helper does not suit the SIM memory, whose writes
    // wait for the card.
    void Write(PMMMessageMemory* m, std::uint16_t location, std::uint8_t folder, const SmsTpduRecord& tpdu) {
        StoredMessage* sm = Stored(tpdu, location, folder, tpdu.sim_status);
        Op op(ooc_ptr(sm));
        ooc_send1(m, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        // The message object is made by this helper and deleted by it once the write has ended;
        // the tests read the message back from the store by its location.
        ooc_send0(sm, OOC_DELETE);
    }
    // Creates a user folder in the phone memory. The cases write its number as a literal 6, so the
    // number it gets is checked here and not just assumed.
    void UserFolder() {
        SmsMemFolderSb f{};
        ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&f)), 0u);
        ASSERT_EQ(f.folder, 6);
    }
    // Runs one request as a client would: the bytes go into a KMF message, the handler gets them
    // with RQH_MESSAGE, and RQ_RUN starts it. RQH_MESSAGE has to come first, since the run works
    // on those bytes. Pump() then plays the card until the request has ended.
    Bytes Ask(const SmsReqHClass& cls, const Bytes& request) {
        std::vector<Bytes> replies;
        ReplyClient client{{&ReplyClient_Class}, &replies};
        ReplyClient server{{&ReplyClient_Class}, nullptr};
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        void* h = ooc_new(&cls.cls, nullptr, ooc_ptr(&client), ooc_ptr(&server));
        ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
        ooc_send0(h, RQ_RUN);
        Pump();
        // One reply for one request, and an empty queue afterwards: a second reply, a missing one
        // or a request that hangs fails here in whichever test called. Without a reply the result
        // is empty, so that the caller's comparison fails too.
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_EQ(sms_req_queue_head(), nullptr);
        return replies.empty() ? Bytes{} : replies[0];
    }
    // The used locations of a memory in `folder` (0: any).
    Locations Used(void* memory, std::uint8_t folder = 0) {
        Locations out;
        // The search starts at location 1 and finds the next match from there, writing it into
        // sel.location. The increment after the push moves the start one past the match; without
        // it the same message would be found again.
        SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, folder};
        while (ooc_send2(memory, MM_FIND_NEXT, ooc_ptr(&sel), 0) == 1) out.push_back(sel.location++);
        return out;
    }
    // The text of the message at `location`, empty when none.
    std::u16string Text(void* memory, std::uint16_t location) {
        // A read of the SIM memory may wait for the card, so Pump() runs before the result is
        // looked at. For the phone and the templates it finds nothing to do.
        Op op(location);
        ooc_send1(memory, MM_READ, op.handler());
        Pump();
        std::u16string text;
        if (op.h.result == MM_RESULT_DONE && op.h.message && op.h.message->message) {
            // TM_GET_TEXT hands over a buffer that has to be released here, after its characters
            // have been copied into the string.
            auto* t = ooc_as<ucs2_char>(ooc_send0(op.h.message->message, TM_GET_TEXT));
            text = sms_test::Of(t);
            sms_buf_free(t);
        }
        return text;
    }
    // The stored name of `location` (kind 2), empty when none.
    std::u16string Name(void* memory, std::uint16_t location) {
        // One character more than the longest name, so a name of 40 characters still ends with a
        // zero. Another kind of header text than a name counts as no name.
        ucs2_char name[SMS_MEM_NAME_CHARS + 1] = {};
        if (ooc_send2(memory, MM_GET_NAME, location, ooc_ptr(name)) != SMS_HEADER_TEXT_NAME) return u"";
        return sms_test::Of(name);
    }
    void SetName(void* memory, std::uint16_t location, const char16_t* name) {
        ASSERT_EQ(ooc_send2(memory, MM_SET_NAME, location, ooc_ptr(sms_test::U(name))), 0u);
    }
    // The parts {memory ids, locations} the table knows for a location.
    static std::pair<Bytes, Locations> Parts(std::uint16_t location, std::uint8_t memory) {
        // The location of one part is enough to find the whole message. The three slots come back
        // in part order and a missing part is 0: two parts on the card at 2 and 4 give {1, 1, 0}
        // and {2, 4, 0}. An unknown location gives two empty lists.
        const SmsConcatKey key{location, memory, 0};
        SmsConcatParts parts{};
        if (ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) != 1) return {};
        return {Bytes(parts.memory, parts.memory + 3), Locations(parts.location, parts.location + 3)};
    }
    // Counts the messages in the concatenation table. After a move or an undo it should still be
    // 1; a higher number would mean that an entry for the old places or for erased copies was left
    // behind.
    static int Entries() {
        int n = 0;
        for (const SmsConcatEntry* e = sms_concat_table()->head; e; e = e->next) ++n;
        return n;
    }

    // The memories are members, and list_ holds their addresses in the order card, phone,
    // templates, closed by a null pointer. The tables can thus start the store anew without the
    // list being built again.
    std::unique_ptr<PmmTestFolder> folder_;
    sms_test::EnglishTexts texts_;
    SIMMessageMemory sim_{};
    PMMMessageMemory phone_{}, tpl_{};
    void* const list_[4] = {&sim_, &phone_, &tpl_, nullptr};
    std::vector<SmsTpduRecord> card_;
    std::uint8_t fail_write_ = 0;  // a card record whose writes fail
};

// ---- One message between folders and memories ----

struct OneMove {
    // Two numberings meet in this table. With memory 1 or 2 a location counts within that memory;
    // with memory 0 the card's places come first and the phone's follow. With 4 places on the
    // card, phone location 5 is therefore 4 + 5 = 9.
    const char* what;
    bool from_sim;
    std::uint16_t location;       // in the request's numbering
    std::uint8_t folder, memory;  // as named
    std::uint8_t dest_memory, dest_folder;
    std::uint16_t reply_location;  // in the destination's numbering as named
    int lands_in;                  // 1 SIM, 2 phone
    std::uint16_t lands_at;        // within that memory
    std::uint8_t lands_folder;     // as the destination memory reports it
    Locations there;               // the destination memory's messages of that folder after
    Locations sim, phone;          // the messages of each memory after
};

TEST_F(SmsMoveReq, OneMessageBetweenFoldersAndMemories) {
    // The card: 4 records, 1 and 3 used; the phone: 1 and 5 used; folder 6.
    const OneMove cases[] = {
        {"phone inbox to a user folder", false, 5, 2, 2, 2, 6, 2, 2, 2, 6, {2}, {1, 3}, {1, 2}},
        {"phone to the card", false, 5, 2, 2, 1, 2, 2, 1, 2, 2, {1, 2, 3}, {1, 2, 3}, {1}},
        {"card to the phone, no folder", true, 3, 2, 1, 2, 0, 2, 2, 2, 2, {1, 2, 5}, {1}, {1, 2, 5}},
        {"card to the phone's user folder", true, 3, 0, 1, 2, 6, 2, 2, 2, 6, {2}, {1}, {1, 2, 5}},
        {"memory 0: phone 5 is 9, to the card's free 2", false, 9, 2, 0, 0, 2, 2, 1, 2, 2, {1, 2, 3}, {1, 2, 3}, {1}},
        {"memory 0 to a user folder: the card is not counted", true, 3, 2, 1, 0, 6, 2, 2, 2, 6, {2}, {1}, {1, 2, 5}},
    };
    for (const OneMove& c : cases) {
        SCOPED_TRACE(c.what);
        // The phone holds 1 and 5, the card 1 and 3, so the lowest free place is 2 in both. Moving
        // phone 5 within the phone leaves {1, 2}, and moving it to the card leaves {1} there and
        // {1, 2, 3} on the card.
        Anew();
        UserFolder();
        Card(4, {{1, ReadDeliver("card one")}, {3, ReadDeliver("card three")}});
        Write(&phone_, 1, 2, ReadDeliver("phone one"));
        Write(&phone_, 5, 2, ReadDeliver("phone five"));
        // The four messages have different texts, so a move that took the wrong one would show in
        // the text and not just in the locations.
        const std::u16string text = c.from_sim ? u"card three" : u"phone five";
        const Bytes reply =
            Ask(cSMSKMFMemorySimpleMoveReqH_Class,
                MoveRequest(7, SMS_MEM_MOVE_REQ, c.location, c.folder, c.memory, c.dest_memory, c.dest_folder));
        // On success the reply repeats the destination memory as it was named, so 0 stays 0 even
        // though the message landed in a particular memory. The location fits that: for memory 0
        // with user folder 6 it is 2 and not 4 + 2, because the card has no such folder and its
        // places are left out.
        EXPECT_EQ(reply,
                  (Bytes{7, SMS_MEM_MOVE_RESP, 0, c.dest_memory, static_cast<std::uint8_t>(c.reply_location >> 8),
                         static_cast<std::uint8_t>(c.reply_location), 0, 0}));
        // The casts give both branches one type, which the conditional needs.
        void* dest = c.lands_in == 1 ? static_cast<void*>(&sim_) : static_cast<void*>(&phone_);
        EXPECT_EQ(Text(dest, c.lands_at), text);
        EXPECT_EQ(Used(dest, c.lands_folder), c.there);
        EXPECT_EQ(Used(&sim_), c.sim);
        EXPECT_EQ(Used(&phone_), c.phone);
        // The move writes and erases messages, yet no memory indication goes out for it; the
        // client learns of it from the reply.
        EXPECT_TRUE(g_inds.empty());
    }
}

// ---- Concatenated messages ----

TEST_F(SmsMoveReq, AConcatenatedMoveOfThreePartsKeepsTextAndOrder) {
    // The parts lie on the card out of order: part 3 at 1, part 1 at 2, part
    // 2 at 3.
    Card(5, {{1, ReadDeliver("third", 7, 3, 3)},
             {2, ReadDeliver("first", 7, 3, 1)},
             {3, ReadDeliver("second", 7, 3, 2)},
             {5, ReadDeliver("other")}});
    // Asked by record 3, which holds part 2, the table answers in part order: part 1 at 2, part 2
    // at 3, part 3 at 1. The move follows this order, not the order of the records.
    ASSERT_EQ(Parts(3, SMS_MEMORY_SIM).second, (Locations{2, 3, 1}));
    // The request names the middle part, and the whole message goes. The parts are written to
    // phone 1, 2 and 3, so the order on the card does not carry over.
    const Bytes reply = Ask(cSMSKMFMemoryConcatMoveReqH_Class, MoveRequest(8, SMS_MEM_CONCAT_MOVE_REQ, 3, 2, 1, 2, 2));
    // The last part written went to phone location 3.
    EXPECT_EQ(reply, (Bytes{8, SMS_MEM_CONCAT_MOVE_RESP, 0, 2, 0, 3, 0, 0}));
    EXPECT_EQ(Text(&phone_, 1), u"first");
    EXPECT_EQ(Text(&phone_, 2), u"second");
    EXPECT_EQ(Text(&phone_, 3), u"third");
    EXPECT_EQ(Used(&sim_), (Locations{5}));
    // The table knows the message at its new places and the entry for the card is gone, so later
    // requests for phone 2 find all three parts.
    EXPECT_EQ(Parts(2, SMS_MEMORY_PHONE), (std::pair<Bytes, Locations>{{2, 2, 2}, {1, 2, 3}}));
    EXPECT_EQ(Entries(), 1);
    // The plain move of one part moves that record only.
    Anew();
    // This time part 2 is missing from the card. The plain move does not look for other parts:
    // record 2 goes to phone 1, and record 1 with part 3 stays.
    Card(5, {{1, ReadDeliver("third", 7, 3, 3)}, {2, ReadDeliver("first", 7, 3, 1)}});
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class, MoveRequest(9, SMS_MEM_MOVE_REQ, 2, 2, 1, 2, 2)),
              (Bytes{9, SMS_MEM_MOVE_RESP, 0, 2, 0, 1, 0, 0}));
    EXPECT_EQ(Used(&sim_), (Locations{1}));
    EXPECT_EQ(Used(&phone_), (Locations{1}));
}

TEST_F(SmsMoveReq, ASecondPartWithoutAFreePlaceErasesTheFirstCopyAndLeavesTheSources) {
    // One free record on the card (2) for three parts.
    Card(4, {{1, ReadDeliver("a")}, {3, ReadDeliver("b")}, {4, ReadDeliver("c")}});
    // The parts lie at phone 11, 12 and 13. The first copy takes card record 2, the last free one,
    // and the second finds no place, which starts the undo.
    for (std::uint8_t part = 1; part <= 3; ++part)
        Write(&phone_, static_cast<std::uint16_t>(10 + part), 2, ReadDeliver("part", 44, 3, part));
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatMoveReqH_Class, MoveRequest(3, SMS_MEM_CONCAT_MOVE_REQ, 12, 2, 2, 1, 2)),
              (Bytes{3, SMS_MEM_CONCAT_MOVE_RESP, SMS_MEM_MOVE_WRITE_FAILED, 0, 0, 0, 0, 0}));
    // The sources are erased only after the parts have been written, so an undo has nothing to
    // restore: it removes the copy and the phone is as it was.
    EXPECT_EQ(Used(&phone_), (Locations{11, 12, 13}));
    EXPECT_EQ(Used(&sim_), (Locations{1, 3, 4}));  // the copy at 2 erased again
    // Index 1 is record 2. This looks at the card itself, while Used() above shows what the SIM
    // memory believes.
    EXPECT_EQ(card_[1].sim_status, 0);
    EXPECT_EQ(Parts(11, SMS_MEMORY_PHONE), (std::pair<Bytes, Locations>{{2, 2, 2}, {11, 12, 13}}));
    EXPECT_EQ(Entries(), 1);
}

// A part whose write fails after another was written undoes the move as
// well; a failed write before any part was written tries the next free
// place; one message ends with the memory's error.
TEST_F(SmsMoveReq, AFailedWriteAfterAWrittenPartUndoesTheMove) {
    // Records 2 and 4 are free. Part 1 is written to 2, part 2 fails at 4, and the undo then
    // erases the copy at 2.
    Card(5, {{1, ReadDeliver("a")}, {3, ReadDeliver("b")}, {5, ReadDeliver("c")}});
    for (std::uint8_t part = 1; part <= 2; ++part)
        Write(&phone_, static_cast<std::uint16_t>(30 + part), 2, ReadDeliver("part", 45, 2, part));
    fail_write_ = 4;
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatMoveReqH_Class, MoveRequest(3, SMS_MEM_CONCAT_MOVE_REQ, 31, 2, 2, 1, 2)),
              (Bytes{3, SMS_MEM_CONCAT_MOVE_RESP, SMS_MEM_MOVE_WRITE_FAILED, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Used(&phone_), (Locations{31, 32}));
    EXPECT_EQ(Used(&sim_), (Locations{1, 3, 5}));
    EXPECT_EQ(Entries(), 1);
    // The first free record fails for part 1, which goes to the next one;
    // part 2 then fails there: undone as well.
    fail_write_ = 2;
    // Part 1 fails at 2 with nothing written yet, so it may go on to 4. After that the one free
    // record left is 2, which still refuses, and now a part is written, so the copy at 4 is erased
    // again.
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatMoveReqH_Class, MoveRequest(4, SMS_MEM_CONCAT_MOVE_REQ, 31, 2, 2, 1, 2)),
              (Bytes{4, SMS_MEM_CONCAT_MOVE_RESP, SMS_MEM_MOVE_WRITE_FAILED, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Used(&sim_), (Locations{1, 3, 5}));
    fail_write_ = 0;
    // The same move with a card that takes its writes shows that the two undone attempts left
    // nothing in the way: the parts go to 2 and 4, and the reply names 4 as the last one.
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatMoveReqH_Class, MoveRequest(5, SMS_MEM_CONCAT_MOVE_REQ, 31, 2, 2, 1, 2)),
              (Bytes{5, SMS_MEM_CONCAT_MOVE_RESP, 0, 1, 0, 4, 0, 0}));
    EXPECT_EQ(Used(&sim_), (Locations{1, 2, 3, 4, 5}));
    EXPECT_EQ(Used(&phone_), (Locations{}));
    EXPECT_EQ(Parts(2, SMS_MEMORY_SIM), (std::pair<Bytes, Locations>{{1, 1, 0}, {2, 4, 0}}));
    // One message in mode 1 ends with the memory's error.
    Write(&phone_, 7, 2, ReadDeliver("single"));
    // Can be set before the card is loaded, because loading just reads. Record 6 is the single
    // free one and refuses the write.
    fail_write_ = 6;
    Card(6, {{1, ReadDeliver("a")},
             {2, ReadDeliver("b")},
             {3, ReadDeliver("c")},
             {4, ReadDeliver("d")},
             {5, ReadDeliver("e")}});
    // The reply carries MM_RESULT_FAILURE, the error of the write itself.
    // SMS_MEM_MOVE_WRITE_FAILED would mean that no place was found; here there was one and it
    // failed.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class, MoveRequest(6, SMS_MEM_MOVE_REQ, 7, 2, 2, 1, 2)),
              (Bytes{6, SMS_MEM_MOVE_RESP, MM_RESULT_FAILURE, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Used(&phone_), (Locations{7}));
}

// A move started by a request while the queue runs it (as the write
// request does in its completion) runs after it and tells it at its end.
struct Starter {
    // The request base comes first, so the queue can treat the starter as an ordinary SMSReq, with
    // just its step and the tell event replaced.
    SMSReq req;
    int told;
    OocWord result;
    SmsMoveResult record;
};
// Runs inside the queue's loop. Starting the move must return at once with the move merely queued,
// so told is still 0 here. The state has to be set to done, or the starter would stay at the head
// of the queue and the move behind it would not get its turn.
OocWord StarterStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<Starter*>(obj);
    EXPECT_NE(sms_move_for_room_start(obj, 1), nullptr);
    EXPECT_EQ(s->told, 0);
    s->req.state = RQ_STATE_DONE;
    return 0;
}
// Reads the record without a null check, as the move here is expected to succeed and to bring one.
OocWord StarterTell(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* s = static_cast<Starter*>(obj);
    ++s->told;
    s->result = a2;
    s->record = *ooc_as<const SmsMoveResult>(a3);
    return 0;
}
const OocEvent kStarterEvents[] = {{RQ_STEP, StarterStep}, {MVRQ_TELL, StarterTell}, {0, nullptr}};
const OocClass Starter_Class = {&Starter_Class, &SMSReq_Class, kStarterEvents, 2, sizeof(Starter), "TestStarter"};
// The parent of the starter; counting RQ_COMPLETED shows that the starter ended once, before the
// move did.
struct Owner {
    OocObject base;
    int completed;
};
OocWord OwnerCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Owner*>(obj)->completed;
    return 0;
}
const OocEvent kOwnerEvents[] = {{RQ_COMPLETED, OwnerCompleted}, {0, nullptr}};
const OocClass Owner_Class = {&Owner_Class, &Object_Class, kOwnerEvents, 1, sizeof(Owner), "TestOwner"};

TEST_F(SmsMoveReq, AMoveStartedInsideTheRunLoopRunsAfterItsStarter) {
    Card(3, {{1, ReadDeliver("from the card")}});
    Owner owner{{&Owner_Class}, 0};
    Starter starter{};
    // Here ooc_new() gets the address of an object on the stack and builds it there, while the
    // other requests pass nullptr and leave the storage to it. The starter has to stay alive until
    // the move has told it, which happens in Pump() below.
    ASSERT_NE(ooc_new(&Starter_Class, &starter, ooc_ptr(&owner), 0), nullptr);
    ooc_send0(&starter, RQ_RUN);
    // The order is visible at this point: the starter has completed, the move has begun and waits
    // for its first answer from the card, and nothing has been told yet.
    EXPECT_EQ(owner.completed, 1);
    EXPECT_EQ(starter.told, 0);
    EXPECT_EQ(g_sim_requests.size(), 1u);  // the move reads the card
    Pump();
    EXPECT_EQ(starter.told, 1);
    EXPECT_EQ(starter.result, 0u);
    EXPECT_EQ(starter.record.location, 1);
    EXPECT_EQ(Text(&phone_, 1), u"from the card");
    EXPECT_EQ(Used(&sim_), (Locations{}));
}

// ---- Names ----

TEST_F(SmsMoveReq, ANamedTemplateIsMovedWithItsName) {
    // The copy is written while the source is still stored, so 21 is taken and the copy lands at
    // 22. The name has to be carried over separately, and the one at 21 has to go with its
    // message.
    Write(&tpl_, 21, SMS_FOLDER_TEMPLATES, SubmitTpdu("see you"));
    SetName(&tpl_, 21, u"Greeting");
    ASSERT_EQ(Name(&tpl_, 21), u"Greeting");
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class,
                  MoveRequest(4, SMS_MEM_MOVE_REQ, 21, SMS_FOLDER_TEMPLATES, 2, 2, SMS_FOLDER_TEMPLATES)),
              (Bytes{4, SMS_MEM_MOVE_RESP, 0, 2, 0, 22, 0, 0}));
    EXPECT_EQ(Text(&tpl_, 22), u"see you");
    EXPECT_EQ(Name(&tpl_, 22), u"Greeting");
    EXPECT_EQ(Name(&tpl_, 21), u"");
    // Looks for the two locations alone, so that other templates in the folder make no difference.
    const Locations used = Used(&tpl_, SMS_FOLDER_TEMPLATES);
    EXPECT_EQ(std::count(used.begin(), used.end(), 21), 0);
    EXPECT_EQ(std::count(used.begin(), used.end(), 22), 1);
}

TEST_F(SmsMoveReq, ANamedPhoneMessageKeepsItsNameAndTheCardTakesNoNamedMessage) {
    UserFolder();
    Card(3);
    Write(&phone_, 4, 2, ReadDeliver("named"));
    SetName(&phone_, 4, u"Keep");
    // The copy goes to phone 1, the lowest free place, in folder 6. The next request starts from
    // there.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class, MoveRequest(5, SMS_MEM_MOVE_REQ, 4, 2, 2, 2, 6)),
              (Bytes{5, SMS_MEM_MOVE_RESP, 0, 2, 0, 1, 0, 0}));
    EXPECT_EQ(Name(&phone_, 1), u"Keep");
    EXPECT_EQ(Name(&phone_, 4), u"");
    // A named message finds no place on the card: 13, nothing changes.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class, MoveRequest(6, SMS_MEM_MOVE_REQ, 1, 6, 2, 1, 2)),
              (Bytes{6, SMS_MEM_MOVE_RESP, SMS_MEM_MOVE_WRITE_FAILED, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Used(&phone_), (Locations{1}));
    EXPECT_EQ(Used(&sim_), (Locations{}));
}

TEST_F(SmsMoveReq, RenameInPlaceInFolderFiveDoesNotMove) {
    Write(&tpl_, 21, SMS_FOLDER_TEMPLATES, SubmitTpdu("template"));
    // The list is compared whole before and after: a rename done by a move would have put the
    // message at 22. The reply names location 21 for the same reason.
    const Locations before = Used(&tpl_, SMS_FOLDER_TEMPLATES);
    const Bytes name = WireName("Hello");
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleRenameReqH_Class,
                  RenameRequest(1, SMS_MEM_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 21, name)),
              RenameReply(1, SMS_MEM_RENAME_RESP, 2, SMS_FOLDER_TEMPLATES, 21, name, 5));
    EXPECT_EQ(Used(&tpl_, SMS_FOLDER_TEMPLATES), before);
    EXPECT_EQ(Text(&tpl_, 21), u"template");
    EXPECT_EQ(Name(&tpl_, 21), u"Hello");
    // Renamed again: the new name replaces the old one, still in place.
    const Bytes other = WireName("Bye");
    // The concatenated kind of rename takes a single template in the same way; the reply differs
    // in its id.
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatRenameReqH_Class,
                  RenameRequest(2, SMS_MEM_CONCAT_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 21, other)),
              RenameReply(2, SMS_MEM_CONCAT_RENAME_RESP, 2, SMS_FOLDER_TEMPLATES, 21, other, 3));
    EXPECT_EQ(Name(&tpl_, 21), u"Bye");
    EXPECT_EQ(Used(&tpl_, SMS_FOLDER_TEMPLATES), before);
}

// A templates memory that cannot store a name in place (its first
// MM_SET_NAME answers 102): the rename in folder 5 goes on as a move.
int g_refusals = 0;
// Refuses as many calls as g_refusals says and passes the rest on. The method is looked up in the
// base class by name, because a lookup through the object's own class would find this function
// again and recurse.
OocWord RefusingSetName(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (g_refusals > 0) {
        --g_refusals;
        return SMS_MEM_FOLDER_UNSUPPORTED;
    }
    return ooc_method_find(&PMMTemplateMemory_Class, id)(obj, id, a1, a2, a3);
}
const OocEvent kRefusingEvents[] = {{MM_SET_NAME, RefusingSetName}, {0, nullptr}};
// Derives from the templates memory and replaces one event. The size is that of PMMMessageMemory,
// the type of tpl_, since the class adds no fields.
const OocClass RefusingTemplates_Class = {&RefusingTemplates_Class, &PMMTemplateMemory_Class, kRefusingEvents, 1,
                                          sizeof(PMMMessageMemory), "TestRefusingTemplates"};

TEST_F(SmsMoveReq, ARenameInPlaceThatTheMemoryRefusesGoesOnAsAMove) {
    // SetUp() has already run with the ordinary templates class and would put it back, so the
    // store is torn down and the steps are repeated here with the refusing class in place before
    // mm_construct_all().
    TearDown();
    tpl_.mm.base.cls = &RefusingTemplates_Class;
    folder_ = std::make_unique<PmmTestFolder>();
    ASSERT_TRUE(sms_test::FreshPhone());
    sms_sim_request_sink_set(SimSink);
    sms_memory_ind_sink_set(IndSink);
    *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
    sms_concat_table_construct();
    mm_list_use(list_);
    mm_construct_all();
    ASSERT_EQ(ooc_class_of(&tpl_), &RefusingTemplates_Class);
    Write(&tpl_, 21, SMS_FOLDER_TEMPLATES, SubmitTpdu("template"));
    // One refusal, set after the message is stored: the rename in place uses it up, and the later
    // MM_SET_NAME for the copy at 22 gets through. With two refusals the copy could not be named
    // that way.
    g_refusals = 1;
    const Bytes name = WireName("Moved");
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleRenameReqH_Class,
                  RenameRequest(1, SMS_MEM_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 21, name)),
              RenameReply(1, SMS_MEM_RENAME_RESP, 2, SMS_FOLDER_TEMPLATES, 22, name, 5));
    // Shows that the refusal was really met; otherwise the rename could have succeeded without
    // trying in place.
    EXPECT_EQ(g_refusals, 0);
    EXPECT_EQ(Text(&tpl_, 22), u"template");
    EXPECT_EQ(Name(&tpl_, 22), u"Moved");
    EXPECT_EQ(Name(&tpl_, 21), u"");
    EXPECT_EQ(Text(&tpl_, 21), u"");
}

TEST_F(SmsMoveReq, RenameElsewhereGoesByAMoveInTheSameMemoryAndFolder) {
    Card(3);
    Write(&phone_, 4, 2, ReadDeliver("to name"));
    const Bytes name = WireName("Named");
    // Outside the templates folder a rename writes a named copy and erases the source. The message
    // goes from 4 to the lowest free place, 1, so the client has to take the new location from the
    // reply.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleRenameReqH_Class, RenameRequest(3, SMS_MEM_RENAME_REQ, 2, 2, 4, name)),
              RenameReply(3, SMS_MEM_RENAME_RESP, 2, 2, 1, name, 5));
    EXPECT_EQ(Used(&phone_), (Locations{1}));
    EXPECT_EQ(Text(&phone_, 1), u"to name");
    EXPECT_EQ(Name(&phone_, 1), u"Named");
    // The parts of a concatenated message each get the name at their new
    // place; the reply names the last.
    for (std::uint8_t part = 1; part <= 3; ++part)
        Write(&phone_, static_cast<std::uint16_t>(20 + part), 2, ReadDeliver("p", 9, 3, part));
    const Bytes many = WireName("Three parts");
    // Names part 2 at 22. The parts go from 21, 22 and 23 to 2, 3 and 4, since 1 is taken by the
    // message renamed above; the reply gives 4 and the length 11 of "Three parts".
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatRenameReqH_Class, RenameRequest(4, SMS_MEM_CONCAT_RENAME_REQ, 2, 2, 22, many)),
              RenameReply(4, SMS_MEM_CONCAT_RENAME_RESP, 2, 2, 4, many, 11));
    EXPECT_EQ(Used(&phone_), (Locations{1, 2, 3, 4}));
    for (std::uint16_t l : {2, 3, 4}) EXPECT_EQ(Name(&phone_, l), u"Three parts") << l;
    EXPECT_EQ(Parts(3, SMS_MEMORY_PHONE), (std::pair<Bytes, Locations>{{2, 2, 2}, {2, 3, 4}}));
}

TEST_F(SmsMoveReq, TheNameTakesItsFortyCharactersWhateverTheyHold) {
    Write(&tpl_, 21, SMS_FOLDER_TEMPLATES, SubmitTpdu("template"));
    // Forty characters with a 0 at character 3: the length is 3, the reply
    // carries the 80 bytes as received and a terminating 0.
    Bytes name = WireName(std::string(40, 'x'));
    // The high byte is 0 already, so clearing byte 7 turns the whole fourth character into 0. The
    // x characters behind it must not reach the stored name, although the reply repeats them.
    name[2 * 3 + 1] = 0;
    const Bytes reply = Ask(cSMSKMFMemorySimpleRenameReqH_Class,
                            RenameRequest(5, SMS_MEM_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 21, name));
    EXPECT_EQ(reply, RenameReply(5, SMS_MEM_RENAME_RESP, 2, SMS_FOLDER_TEMPLATES, 21, name, 3));
    EXPECT_EQ(Name(&tpl_, 21), u"xxx");
    // Forty characters in full: length 40, stored whole.
    const Bytes full = WireName(std::string(40, 'y'));
    // A name of full length has no zero at its end in the request, so the end must come from the
    // fixed size of the field.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleRenameReqH_Class,
                  RenameRequest(6, SMS_MEM_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 21, full)),
              RenameReply(6, SMS_MEM_RENAME_RESP, 2, SMS_FOLDER_TEMPLATES, 21, full, 40));
    EXPECT_EQ(Name(&tpl_, 21), std::u16string(40, u'y'));
}

// ---- Results ----

struct Failure {
    // The rename flag picks both the handler and the length of the expected reply, and full_card
    // leaves no free record on the card for the one case that needs it.
    const char* what;
    bool rename;
    bool full_card;
    Bytes request;
    std::uint8_t result;
};

TEST_F(SmsMoveReq, ResultsTenToFourteen) {
    const Failure cases[] = {
        {"10: an empty phone location", false, false, MoveRequest(1, SMS_MEM_MOVE_REQ, 7, 2, 2, 2, 3),
         SMS_MEM_NOT_MOVABLE},
        {"10: a free card record", false, false, MoveRequest(2, SMS_MEM_MOVE_REQ, 2, 2, 1, 2, 2), SMS_MEM_NOT_MOVABLE},
        {"11: rename in place beyond the templates", true, false,
         RenameRequest(3, SMS_MEM_RENAME_REQ, 2, SMS_FOLDER_TEMPLATES, 31, WireName("n")), SMS_MEM_MOVE_RENAME_FAILED},
        {"12: beyond the phone memory", false, false, MoveRequest(4, SMS_MEM_MOVE_REQ, 151, 2, 2, 2, 3),
         SMS_MEM_MOVE_READ_FAILED},
        {"12: rename by move beyond the phone memory", true, false,
         RenameRequest(5, SMS_MEM_RENAME_REQ, 2, 2, 151, WireName("n")), SMS_MEM_MOVE_READ_FAILED},
        {"13: the card is full", false, true, MoveRequest(6, SMS_MEM_MOVE_REQ, 1, 2, 2, 1, 2),
         SMS_MEM_MOVE_WRITE_FAILED},
        {"13: no memory takes the folder", false, false, MoveRequest(7, SMS_MEM_MOVE_REQ, 1, 2, 2, 1, 6),
         SMS_MEM_MOVE_WRITE_FAILED},
        {"13: rename on the card, which takes no named message", true, false,
         RenameRequest(8, SMS_MEM_RENAME_REQ, 1, 2, 1, WireName("n")), SMS_MEM_MOVE_WRITE_FAILED},
    };
    // The same error can have several causes. A free place gives 10, a location past the end of
    // the memory gives 12, as with phone 151, and 13 covers a full card, a folder the card does
    // not have and a name the card does not take.
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.what);
        Anew();
        if (c.full_card)
            Card(2, {{1, ReadDeliver("card")}, {2, ReadDeliver("card")}});
        else
            Card(2, {{1, ReadDeliver("card")}});
        Write(&phone_, 1, 2, ReadDeliver("phone"));
        // Taken before the request, since the contents depend on the case; a failed move or rename
        // has to leave both memories exactly so.
        const Locations sim = Used(&sim_), phone = Used(&phone_);
        const Bytes reply =
            Ask(c.rename ? cSMSKMFMemorySimpleRenameReqH_Class : cSMSKMFMemorySimpleMoveReqH_Class, c.request);
        // A failure reply keeps the full length of its kind, but past the result everything is 0:
        // no memory, no location and, for a rename, no name. The reply's id is the request's id
        // plus one.
        Bytes expected(c.rename ? SMS_MEM_RENAME_LENGTH : SMS_MEM_FIXED_LENGTH, 0);
        expected[0] = c.request[0];
        expected[1] = static_cast<std::uint8_t>(c.request[1] + 1);
        expected[2] = c.result;
        EXPECT_EQ(reply, expected);
        EXPECT_EQ(Used(&sim_), sim);
        EXPECT_EQ(Used(&phone_), phone);
    }
}

// The result of an exhausted iterator by sub-state; in 103 a concatenated
// move with a part written undoes instead.
TEST_F(SmsMoveReq, AnExhaustedIteratorGivesTheSubStatesResult) {
    // The first three values set up the request, the other four are what is expected after the
    // event. Mode 1 moves one message and mode 2 a concatenated one.
    struct Case {
        std::uint8_t sub_state, mode, written;
        std::uint8_t result, state, then_sub_state, undo;
    };
    const Case cases[] = {
        {MV_RENAME_IN_PLACE, 1, 0, SMS_MEM_MOVE_RENAME_FAILED, RQ_STATE_DONE, MV_RENAME_IN_PLACE, 0},
        {MV_READ, 2, 0, SMS_MEM_MOVE_READ_FAILED, RQ_STATE_DONE, MV_READ, 0},
        {MV_WRITE, 1, 1, SMS_MEM_MOVE_WRITE_FAILED, RQ_STATE_DONE, MV_WRITE, 0},
        {MV_WRITE, 2, 0, SMS_MEM_MOVE_WRITE_FAILED, RQ_STATE_DONE, MV_WRITE, 0},
        {MV_WRITE, 2, 1, 0, RQ_STATE_RUNNING, MV_ERASE, 1},
        {MV_ERASE, 2, 1, SMS_MEM_MOVE_ERASE_FAILED, RQ_STATE_DONE, MV_ERASE, 0},
    };
    for (const Case& c : cases) {
        // The request has no parent and is not run. Its fields are set by hand and the event is
        // sent directly, so each sub-state can be tested without bringing a real move to that
        // point.
        auto* r = static_cast<SMSMemoryMoveReq*>(ooc_new(&SMSMemoryMoveReq_Class, nullptr, 0, 0));
        ASSERT_NE(r, nullptr);
        // Set to running first, so that a change to done is the work of the event. The one case
        // that expects running checks that the move goes on to erase its copies.
        r->mreq.req.state = RQ_STATE_RUNNING;
        r->sub_state = c.sub_state;
        r->mode = c.mode;
        r->written = c.written;
        ooc_send0(r, MRQ_EXHAUSTED);
        // In that undo case the result is still 0 here, although the client is later told 13; the
        // undo tests above cover the final reply.
        EXPECT_EQ(r->mreq.req.result, c.result) << int(c.sub_state) << " " << int(c.mode);
        EXPECT_EQ(r->mreq.req.state, c.state) << int(c.sub_state);
        EXPECT_EQ(r->sub_state, c.then_sub_state);
        EXPECT_EQ(r->undo, c.undo);
        ooc_send0(r, OOC_DELETE);
    }
}

// ---- Replies ----

TEST_F(SmsMoveReq, RepliesCarryTheirIdsAndABigEndianLocation) {
    // A full card of 255 records: with memory 0 the phone's location 1 is
    // 256 in the combined numbering.
    std::vector<std::pair<std::uint8_t, SmsTpduRecord>> full;
    // The counter is an int because a byte could not exceed 255 and the loop would not end.
    for (int r = 1; r <= 255; ++r) full.emplace_back(static_cast<std::uint8_t>(r), ReadDeliver("c"));
    Card(255, full);
    UserFolder();
    Write(&phone_, 9, 6, ReadDeliver("far"));
    // The card has no free record, so memory 0 falls through to the phone, where location 1 is the
    // lowest free place. The reply gives 255 + 1 = 256, sent as 01 00, which checks that the high
    // byte is filled.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleMoveReqH_Class, MoveRequest(0x31, SMS_MEM_MOVE_REQ, 9, 6, 2, 0, 2)),
              (Bytes{0x31, SMS_MEM_MOVE_RESP, 0, 0, 0x01, 0x00, 0, 0}));
    // The parents take the kind from the request's id.
    EXPECT_EQ(Ask(cSMSKMFMemoryMoveReqH_Class, MoveRequest(0x32, SMS_MEM_CONCAT_MOVE_REQ, 256, 2, 0, 2, 6)),
              (Bytes{0x32, SMS_MEM_CONCAT_MOVE_RESP, 0, 2, 0, 2, 0, 0}));
    EXPECT_EQ(Ask(cSMSKMFMemoryMoveReqH_Class, MoveRequest(0x33, SMS_MEM_MOVE_REQ, 2, 6, 2, 2, 2)),
              (Bytes{0x33, SMS_MEM_MOVE_RESP, 0, 2, 0, 1, 0, 0}));
    const Bytes name = WireName("N");
    // The message is at phone 1 again, so the named copy goes to 2, which is 255 + 2 = 257 in the
    // combined numbering. The last rename names memory 2 and brings it from 2 back to 1.
    EXPECT_EQ(Ask(cSMSKMFMemoryRenameReqH_Class, RenameRequest(0x34, SMS_MEM_CONCAT_RENAME_REQ, 0, 2, 256, name)),
              RenameReply(0x34, SMS_MEM_CONCAT_RENAME_RESP, 0, 2, 257, name, 1));
    EXPECT_EQ(Ask(cSMSKMFMemoryRenameReqH_Class, RenameRequest(0x35, SMS_MEM_RENAME_REQ, 2, 2, 2, name)),
              RenameReply(0x35, SMS_MEM_RENAME_RESP, 2, 2, 1, name, 1));
    EXPECT_EQ(Used(&phone_), (Locations{1}));
    EXPECT_EQ(Name(&phone_, 1), u"N");
}

// ---- The move that makes room for a write ----

TEST_F(SmsMoveReq, TheMoveForRoomTellsTheWriteRequestAndSendsNothing) {
    Card(5, {{3, ReadDeliver("make room")}});
    Write(&phone_, 1, 2, ReadDeliver("phone"));
    // Stands on the stack, so it has to outlive the move that will tell it; Pump() finishes the
    // move before the test ends.
    Told told{{&Told_Class}, 0, 0, 0, {}};
    ASSERT_NE(sms_move_for_room_start(&told, 3), nullptr);
    EXPECT_EQ(told.times, 0);  // waits for the card
    Pump();
    EXPECT_EQ(told.times, 1);
    // The sub-state told is the one in which the move ended. Erasing the source is the last step,
    // so with result 0 it means that the record on the card is free again.
    EXPECT_EQ(told.sub_state, MV_ERASE);
    EXPECT_EQ(told.result, 0u);
    // The move for room runs as a concatenated one even for a single message. This is why the
    // parts of a longer message come along in the next case.
    EXPECT_EQ(told.record.id, SMS_MEM_CONCAT_MOVE_RESP);
    EXPECT_EQ(told.record.result, 0);
    EXPECT_EQ(told.record.memory, SMS_MEMORY_PHONE);
    EXPECT_EQ(told.record.location, 2);
    EXPECT_EQ(Used(&sim_), (Locations{}));
    EXPECT_EQ(Used(&phone_, SMS_FOLDER_INBOX), (Locations{1, 2}));
    EXPECT_EQ(Text(&phone_, 2), u"make room");
    EXPECT_TRUE(g_inds.empty());
    EXPECT_EQ(sms_req_queue_head(), nullptr);

    // A concatenated card message goes with all its parts; a free record
    // is told as 10 in the read.
    Anew();
    Card(4, {{2, ReadDeliver("one", 3, 2, 1)}, {4, ReadDeliver("two", 3, 2, 2)}});
    Told parts{{&Told_Class}, 0, 0, 0, {}};
    // Starts from the second part at record 4, yet part 1 is written first, to phone 1. The
    // location told is that of the last part, 2.
    ASSERT_NE(sms_move_for_room_start(&parts, 4), nullptr);
    Pump();
    EXPECT_EQ(parts.times, 1);
    EXPECT_EQ(parts.result, 0u);
    EXPECT_EQ(parts.record.location, 2);
    EXPECT_EQ(Text(&phone_, 1), u"one");
    EXPECT_EQ(Text(&phone_, 2), u"two");
    EXPECT_EQ(Used(&sim_), (Locations{}));
    Told empty{{&Told_Class}, 0, 0, 0, {}};
    // Record 3 was free from the start. The move still has to tell its starter, or a write request
    // waiting for room would wait on; the sub-state shows that it got no further than the read.
    ASSERT_NE(sms_move_for_room_start(&empty, 3), nullptr);
    Pump();
    EXPECT_EQ(empty.times, 1);
    EXPECT_EQ(empty.sub_state, MV_READ);
    EXPECT_EQ(empty.result, SMS_MEM_NOT_MOVABLE);
}

// A move queued behind a waiting request starts when that one has replied.
TEST_F(SmsMoveReq, TwoMovesBackToBackRunOneAfterTheOther) {
    Card(3, {{1, ReadDeliver("first")}, {2, ReadDeliver("second")}});
    std::vector<Bytes> replies;
    ReplyClient client{{&ReplyClient_Class}, &replies};
    ReplyClient server{{&ReplyClient_Class}, nullptr};
    void* handlers[2];
    // Ask() can't be used here, since it answers the card before it returns. Both requests are
    // started first, with ids and source records 1 and 2, while the card stays silent.
    for (int i = 0; i < 2; ++i) {
        const Bytes q = MoveRequest(static_cast<std::uint8_t>(i + 1), SMS_MEM_MOVE_REQ,
                                    static_cast<std::uint16_t>(i + 1), 2, 1, 2, 2);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(q.size()));
        std::memcpy(m, q.data(), q.size());
        handlers[i] = ooc_new(&cSMSKMFMemorySimpleMoveReqH_Class.cls, nullptr, ooc_ptr(&client), ooc_ptr(&server));
        ooc_send1(handlers[i], RQH_MESSAGE, ooc_ptr(m));
        ooc_send0(handlers[i], RQ_RUN);
    }
    // A second request here would mean that both moves run at once, and both could then pick phone
    // location 1 as their free place.
    EXPECT_EQ(g_sim_requests.size(), 1u);  // only the first one's read
    Pump();
    ASSERT_EQ(replies.size(), 2u);
    // The replies come in the order of the requests. The second move looks for a place after the
    // first has stored its message, so it gets 2.
    EXPECT_EQ(replies[0], (Bytes{1, SMS_MEM_MOVE_RESP, 0, 2, 0, 1, 0, 0}));
    EXPECT_EQ(replies[1], (Bytes{2, SMS_MEM_MOVE_RESP, 0, 2, 0, 2, 0, 0}));
    EXPECT_EQ(Text(&phone_, 1), u"first");
    EXPECT_EQ(Text(&phone_, 2), u"second");
}

}  // namespace

}  // namespace sms_move_req_test
