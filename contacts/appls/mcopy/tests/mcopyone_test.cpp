// The copy of one phonebook entry: the name's fitting and numbering as
// tables; the delegate on a running UI task (the dialogs' harness) with the
// phonebook server in its own task on a fresh permanent memory, the real
// options list and notes service. Replies the real server cannot give
// (a code-state failure, a field-limits reply without limits) are handed
// to the delegate in the UI task before the server's own reply can come.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopyone.h"
#include "mcopy.h"
#include "mcopy_fuzz_entry.h"
#include "mcopyone_fuzz_entry.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pb_field.h"
#include "pb_lmem.h"
#include "panel_app.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "sec_msg.h"
#include "text.h"

namespace mcopyone_test {

using namespace dialog_test;

// Stops at the first zero unit or after MCOPYONE_TEXT_UNITS units, so a buffer of that size is
// read within its bounds even without a terminator. A shorter buffer must carry its zero.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (unsigned i = 0; i < MCOPYONE_TEXT_UNITS && s[i]; ++i) out.push_back(static_cast<char16_t>(s[i]));
    return out;
}
// The destination must hold MCOPYONE_TEXT_UNITS units, because all of it is cleared first. The
// copy stops one unit before the end, so the text stays terminated however long the string is, and
// nothing of an earlier name is left behind it.
void Put(ucs2_char* dst, const std::u16string& s) {
    std::memset(dst, 0, MCOPYONE_TEXT_UNITS * sizeof(ucs2_char));
    for (std::size_t i = 0; i < s.size() && i + 1 < MCOPYONE_TEXT_UNITS; ++i) dst[i] = s[i];
}

// ---- The numbering suffix ----

// The name after `steps` numberings, from its fitted form.
std::u16string Numbered(const std::u16string& name, std::uint8_t name_max, bool field30, unsigned steps) {
    ucs2_char t[MCOPYONE_TEXT_UNITS];
    Put(t, name);
    // A copy of the limit, because mcopyone_suffix_position may lower it: with field 30 a limit of
    // 14 comes back as 13, and the numbering below must keep to the lowered value.
    std::uint8_t max = name_max;
    bool changed = false;
    std::int16_t pos = mcopyone_suffix_position(t, &max, field30, &changed);
    std::uint16_t base = 0;
    // The suffix is rewritten in place, and `pos` and `base` carry the numbering from one call to
    // the next. They must therefore stay the same two variables for the whole run; to reach
    // "Ann10" the loop passes through "Ann1" to "Ann9" first.
    for (unsigned i = 0; i < steps; ++i) mcopyone_suffix_advance(t, &pos, &base, max);
    return Str(t);
}

// Zero steps leave the name as it is. The number grows by a digit at 10 and at 100 but not at
// 1000: there it starts again with three digits, so step 1000 gives "001" and step 1001 gives
// "002", and the suffix never takes more than three characters.
TEST(McopyoneName, SuffixesAtTheEndOfAShortName) {
    struct Case {
        unsigned steps;
        const char16_t* name;
    } cases[] = {
        {0, u"Ann"},      {1, u"Ann1"},     {2, u"Ann2"},     {9, u"Ann9"},     {10, u"Ann10"},
        {11, u"Ann11"},   {19, u"Ann19"},   {20, u"Ann20"},   {99, u"Ann99"},   {100, u"Ann100"},
        {101, u"Ann101"}, {999, u"Ann999"}, {1000, u"Ann001"}, {1001, u"Ann002"},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbered(u"Ann", 14, false, c.steps), c.name) << c.steps << " steps";
}

// The 14 letters leave no room behind them, so the suffix grows to the left and costs one more
// letter at each new digit: step 1 replaces N, step 10 replaces M and N, step 100 replaces L, M
// and N. At step 1000 the width stays three. With field 30 the same happens against a limit of 13,
// after N has gone already.
TEST(McopyoneName, ANameThatFillsTheFieldTakesItsSuffixOverItsLastCharacters) {
    struct Case {
        bool field30;
        unsigned steps;
        const char16_t* name;
    } cases[] = {
        {false, 1, u"ABCDEFGHIJKLM1"},  {false, 9, u"ABCDEFGHIJKLM9"},  {false, 10, u"ABCDEFGHIJKL10"},
        {false, 99, u"ABCDEFGHIJKL99"}, {false, 100, u"ABCDEFGHIJK100"}, {false, 999, u"ABCDEFGHIJK999"},
        {false, 1000, u"ABCDEFGHIJK001"},
        // With field 30 the name is one character shorter on the SIM.
        {true, 0, u"ABCDEFGHIJKLM"},    {true, 1, u"ABCDEFGHIJKL1"},    {true, 10, u"ABCDEFGHIJK10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numbered(u"ABCDEFGHIJKLMN", 14, c.field30, c.steps), c.name) << c.field30 << " " << c.steps;
}

// The expected position is the smaller of the name's length and the limit less one: 14 and 13
// letters both give 13 under a limit of 14, and "ABC" gives 3. Field 30 lowers the limit to 13 and
// so the position to 12. `changed` tells whether the name itself lost a character, which is why 13
// letters under field 30 report false though the limit was lowered.
TEST(McopyoneName, SuffixPositionAtTheLimitAndOneInside) {
    struct Case {
        const char16_t* name;
        bool field30;
        std::int16_t pos;
        std::uint8_t max_after;
        bool changed;
        const char16_t* after;
    } cases[] = {
        {u"ABCDEFGHIJKLMN", false, 13, 14, false, u"ABCDEFGHIJKLMN"},  // fills the field
        {u"ABCDEFGHIJKLM", false, 13, 14, false, u"ABCDEFGHIJKLM"},    // one inside
        {u"ABCDEFGHIJKLMN", true, 12, 13, true, u"ABCDEFGHIJKLM"},     // field 30: one character less
        {u"ABCDEFGHIJKLM", true, 12, 13, false, u"ABCDEFGHIJKLM"},
        {u"ABC", true, 3, 13, false, u"ABC"},
    };
    for (const Case& c : cases) {
        ucs2_char t[MCOPYONE_TEXT_UNITS];
        Put(t, c.name);
        std::uint8_t max = 14;
        bool changed = false;
        EXPECT_EQ(mcopyone_suffix_position(t, &max, c.field30, &changed), c.pos) << Str(t).size();
        EXPECT_EQ(max, c.max_after);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(Str(t), c.after);
    }
}

TEST(McopyoneName, AUcs2NameIsCutByWholeCharactersUntilItFits) {
    const std::u16string cyrillic = u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u0419\u041A\u041B";
    const std::u16string greek = u"\u0391\u0392\u03A3\u0394\u0395\u03A6";
    const std::u16string mixed = u"A\u4E00B\u4E8C";
    // The spaces are chosen so that both outcomes occur. Twelve Cyrillic letters need at best 3 +
    // 12 = 15 bytes in the card's UCS-2 forms and are cut for all three spaces, while the shorter
    // names fit the larger ones unchanged.
    for (const std::u16string& name : {cyrillic, greek, mixed}) {
        for (std::uint8_t space : {std::uint8_t{6}, std::uint8_t{10}, std::uint8_t{14}}) {
            ucs2_char t[MCOPYONE_TEXT_UNITS];
            Put(t, name);
            std::uint8_t coding = 0;
            std::uint16_t diff = 0;
            // Measured before the fitting, which shortens `t` in place. The returned `cut` must be
            // the exact opposite of this: a name that fitted already has to be reported as
            // untouched.
            const bool fitted_before = gsm_alpha_id_space(space, t, &diff, &coding) == 1;
            const bool cut = mcopyone_fit_sim_name(t, space, space, &coding, &diff);
            const std::u16string got = Str(t);
            EXPECT_NE(coding, GSM_ALPHA_DEFAULT);
            EXPECT_EQ(cut, !fitted_before);
            EXPECT_EQ(name.compare(0, got.size(), got), 0) << "a prefix of whole characters";
            // Separate variables for the second measurement, so that it works out its own coding
            // and does not lean on the values the fitting returned.
            std::uint16_t d = 0;
            std::uint8_t c = 0;
            EXPECT_EQ(gsm_alpha_id_space(space, t, &d, &c), 1) << "fits " << int(space);
            if (cut && got.size() < name.size()) {
                // One character more would not have fitted... unless the cut
                // took two at once because two bytes or more were missing.
                ucs2_char longer[MCOPYONE_TEXT_UNITS];
                Put(longer, name.substr(0, got.size() + 1));
                if (got.size() + 1 < name.size() || !fitted_before)
                    EXPECT_TRUE(gsm_alpha_id_space(space, longer, &d, &c) == 0 || got.size() + 1 == name.size());
            }
        }
    }
    // The GSM default alphabet is cut to the field's characters.
    ucs2_char t[MCOPYONE_TEXT_UNITS];
    Put(t, u"ABCDEFGHIJKLMNOP");
    // Starts from a value other than the expected one, so the check of GSM_ALPHA_DEFAULT below
    // shows that the fitting set the coding itself. Sixteen letters lose two in a field of 14, and
    // exactly 14 letters are then reported as not cut.
    std::uint8_t coding = 0xFF;
    std::uint16_t diff = 0;
    EXPECT_TRUE(mcopyone_fit_sim_name(t, 14, 14, &coding, &diff));
    EXPECT_EQ(Str(t), u"ABCDEFGHIJKLMN");
    EXPECT_EQ(coding, GSM_ALPHA_DEFAULT);
    Put(t, u"ABCDEFGHIJKLMN");
    EXPECT_FALSE(mcopyone_fit_sim_name(t, 14, 14, &coding, &diff));
}

// ---- The phonebook's replies ----

std::vector<std::uint8_t> Built(kmf_msg_node* n) {
    // Takes over the node tree: it is freed here whether or not the build succeeds, so a caller
    // must not use it again. The built message is copied into the vector and released too, and
    // nothing but the bytes outlives the call.
    std::uint8_t* m = nullptr;
    EXPECT_TRUE(kmf_msg_build(n, &m));
    kmf_msg_node_free(n);
    std::vector<std::uint8_t> out;
    // EXPECT_TRUE marks the failure but does not stop, so a build that gave no message has to
    // leave here with an empty vector before the pointer is read.
    if (!m) return out;
    out.assign(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return out;
}
// A null name or number leaves that field out of the entry, so the tables can ask for both, one or
// neither. The sequence belongs to the caller, who either appends it to a message, as ReadReply
// does, or frees it with kmf_sb_seq_free.
kmf_sb_node* Entry(const char16_t* name, const char16_t* number, std::uint8_t memory = PB_MEM_PHONE,
                   std::uint16_t location = 1) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[PB_REC_MEMORY] = memory;
    pb_put16(h + PB_REC_LOCATION, location);
    if (name) pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name), seq, 0x80);
    if (number) pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number), 1, seq, 0x80);
    return seq;
}
// The entry becomes part of the message and goes when Built frees the node, so callers do not free
// it. A negative status adds no status block; with no entry either, the result is a reply of the
// header alone, the case expected to give MCOPYONE_FOUND_NONE.
std::vector<std::uint8_t> ReadReply(kmf_sb_node* entry, int status = -1) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    if (entry) kmf_sb_append(n, entry);
    if (status >= 0) {
        kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_bytes(s)[PB_SB_VALUE] = static_cast<std::uint8_t>(status);
        kmf_sb_append(n, s);
    }
    return Built(n);
}
// A message of the bytes, to hand to the delegate.
std::uint8_t* Message(const std::vector<std::uint8_t>& b) {
    // Allocated by the message allocator because the buffer is released with CM_KMFMes_Free.
    // Whoever calls this does that release.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// A search reply's meaning, entry by entry (the names and numbers the
// delegate is about to write: "Ann" with 0401, and a nameless 0401).
TEST(McopyoneReplies, SearchOutcomes) {
    // This test runs without OnPhone, so nothing else has brought up the memory that the message
    // functions below allocate from.
    os_mem_ready_once();
    const ucs2_char ann[] = {'A', 'n', 'n', 0}, none[] = {0}, number[] = {'0', '4', '0', '1', 0};
    // A row with neither name nor number stands for a reply without an entry, and a status of -1
    // for one without a status. `nameless_copy` changes the copy's side of the comparison: the
    // delegate is then about to write 0401 with an empty name.
    struct Case {
        const char16_t *name, *number;
        int status;
        bool nameless_copy;
        McopyoneFound want;
    } cases[] = {
        {nullptr, nullptr, 0x3B, false, MCOPYONE_FOUND_WRITE},   // nothing found
        {nullptr, nullptr, 0x30, false, MCOPYONE_FOUND_WRITE},   // the memory is empty
        {nullptr, nullptr, 0x21, false, MCOPYONE_FOUND_FAILED},  // another error
        {u"Ann", u"0401", -1, false, MCOPYONE_FOUND_THERE},
        {u"Bob", u"0401", -1, false, MCOPYONE_FOUND_WRITE},      // the same number under another name
        {nullptr, u"0401", -1, false, MCOPYONE_FOUND_WRITE},     // the same number without a name
        {nullptr, u"0401", -1, true, MCOPYONE_FOUND_THERE},
        {u"Ann", u"0409", -1, false, MCOPYONE_FOUND_RENAME},     // the name taken by another number
        {u"Bob", u"0409", -1, false, MCOPYONE_FOUND_WRITE},
        {u"Ann", nullptr, -1, false, MCOPYONE_FOUND_RENAME},     // the name without a number
    };
    for (const Case& c : cases) {
        const bool entry = c.name || c.number;
        const auto bytes = ReadReply(entry ? Entry(c.name, c.number) : nullptr, c.status);
        std::uint8_t* m = Message(bytes);
        // Both fields decide together. With "Ann" and 0401 to write, finding Ann with 0401 means
        // there is nothing to do, Ann with 0409 means the name must be numbered, and Bob with 0401
        // does not stand in the way. An empty name matches only an entry that has no name itself,
        // and never leads to a renaming.
        EXPECT_EQ(mcopyone_search_outcome(m, c.nameless_copy ? none : ann, number), c.want)
            << (c.name ? "name " : "") << (c.number ? "number " : "") << c.status;
        CM_KMFMes_Free(m);
    }
    // Neither an entry nor a status.
    std::uint8_t* m = Message(ReadReply(nullptr));
    EXPECT_EQ(mcopyone_search_outcome(m, ann, number), MCOPYONE_FOUND_NONE);
    CM_KMFMes_Free(m);
}

// ---- The phone ----

void RegisterClient();
// The UI task has to run first, since RegisterClient does its work inside it through InUi.
void Up() {
    pb_test_phone::UiUp();
    pb_test_phone::Up();
    RegisterClient();
}
// The scenarios are plain function pointers and capture nothing, which is why what they share is
// kept in this namespace's variables or in statics.
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body); }

// The tests' phonebook client: the last reply kept.
std::vector<std::uint8_t> g_reply;
// Counts replies so that Ask can wait for a new one. Comparing contents would not do, as two
// questions may be answered with the same bytes.
int g_replies = 0;
// The handler owns the payload: it copies the bytes, then frees them. The counter is raised last,
// so a waiter that sees it grow finds the reply already stored.
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord) {
    auto* p = ooc_as<std::uint8_t>(payload);
    g_reply.assign(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    ++g_replies;
    return 0;
}
// The closing null entry ends the table and is not part of the count of 1 given in the class
// below; a handler added here needs that count raised as well.
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "McopyClient"};
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
void RegisterClient() {
    InUi([] {
        // Set up afresh each time the phone is brought up, so that no registration index from an
        // earlier test is carried over. The registration must succeed before the client is
        // declared ready.
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0, 0), 0);
        CM_ComMgr_SetReady(&g_client);
    });
}

std::vector<std::uint8_t> Ask(kmf_msg_node* n) {
    // Read before sending, so that a reply that comes at once is still seen as new. One question
    // may be open at a time, because any reply raises the same counter.
    const int before = g_replies;
    InUi([&] {
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_client, m);
    });
    // When no answer comes, the test is marked as failed but goes on, and the bytes returned are
    // those of the reply before.
    EXPECT_TRUE(SettleUntil([&] { return g_replies > before; }, 40)) << "no answer";
    return g_reply;
}
// The entry at `location` of the phone memory: its name and first number
// ("-" when the location is free).
std::pair<std::u16string, std::u16string> At(std::uint16_t location) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    n->header[PB_READ_HDR_WALK_MODE] = 1;
    n->header[PB_READ_HDR_ORDER_KIND] = 1;
    n->header[PB_READ_HDR_WANTED] = 1;
    n->header[PB_READ_HDR_MEMORY] = PB_MEM_PHONE;
    pb_put16(n->header + PB_READ_HDR_LOCATION, location);
    const auto reply = Ask(n);
    // The dashes stay when the reply holds no entry. An entry that lacks a name gives an empty
    // string instead, which is how the copy of a number alone is told from a free location.
    std::pair<std::u16string, std::u16string> out{u"-", u"-"};
    InUi([&] {
        std::uint8_t* m = Message(reply);
        if (kmf_sb_node* e = mcopyone_reply_entry(m)) {
            ucs2_char t[MCOPYONE_TEXT_UNITS] = {};
            out = {u"", u""};
            if (kmf_sb_node* f = kmf_sb_find_first(kmf_sb_seq_first(e), PB_FT_NAME)) {
                // The name's characters start at byte 6 of the field, two bytes each with the low
                // byte first, so the bytes 41 00 in hexadecimal give "A". The loop ends at a zero
                // character or after 50, within the cleared buffer.
                const std::uint8_t* b = kmf_sb_bytes(f);
                for (unsigned i = 0; i < 50 && (b[6 + 2 * i] | b[7 + 2 * i]); ++i)
                    t[i] = static_cast<ucs2_char>(b[6 + 2 * i] | b[7 + 2 * i] << 8);
                out.first = Str(t);
            }
            if (kmf_sb_node* f = kmf_sb_find_first(kmf_sb_seq_first(e), PB_FT_NUMBER)) {
                // The buffer still holds the name, so it is cleared again; otherwise the tail of a
                // long name would follow a short number. The digits start at byte 10 in this
                // field, not at 6.
                std::memset(t, 0, sizeof t);
                const std::uint8_t* b = kmf_sb_bytes(f);
                for (unsigned i = 0; i < 48 && (b[10 + 2 * i] | b[11 + 2 * i]); ++i)
                    t[i] = static_cast<ucs2_char>(b[10 + 2 * i] | b[11 + 2 * i] << 8);
                out.second = Str(t);
            }
            // The entry taken out of the reply is a sequence of its own and is freed apart from
            // the message.
            kmf_sb_seq_free(e);
        }
        CM_KMFMes_Free(m);
    });
    return out;
}
// Reads the memory's own counter instead of asking the server, so it also shows an entry written
// at a location the test does not look at.
std::uint16_t PhoneUsed() {
    std::uint16_t used = 0;
    InUi([&] { used = PbMemPhone.base.used; });
    return used;
}

// ---- The delegate as its owner meets it ----

McopyoneStart g_start{};
McopyoneResult g_result{};
OocWord g_mode = 0;
int g_reported = 0;
// Not cleared when the instance ends, so it may point to an object that has gone. Code that polls
// later must ask mcopyone_instance() before it follows this pointer.
mcopyoneApplication* g_app = nullptr;

// Has to run before the start, since a result may be reported during the start itself. It also
// empties the recorded notes, so that a wait for a note cannot be met by one from an earlier case.
void Watch() {
    g_reported = 0;
    g_result = McopyoneResult{};
    ClearResults();
    object_recorder::Clear();
    OnResult([](const Result& r) {
        if (r.event != MCOPYONE_RESULT) return;
        ++g_reported;
        g_result = *ooc_as<const McopyoneResult>(r.a1);  // valid during the call only
        g_mode = r.a2;
    });
}
// The code check is off unless a test sets `no_code_check` back to 0, so by default the delegate
// goes straight to the phonebook. Everything left at zero means no entry given and notes shown.
McopyoneStart Request(std::uint8_t mode, std::uint8_t source, std::uint16_t location, std::uint8_t target) {
    McopyoneStart s{};
    s.mode = mode;
    s.source_memory = source;
    s.location = location;
    s.target_memory = target;
    s.no_code_check = 1;
    return s;
}
// Started in the UI task; `then` runs there right after the start.
void Start(const McopyoneStart& s, const std::function<void()>& then = nullptr) {
    // The delegate is given the address of the request, so the request is copied to a variable
    // that outlives this call. The parameter itself may be a temporary.
    g_start = s;
    Watch();
    InUi([&] {
        g_app = static_cast<mcopyoneApplication*>(mcopyoneApplication_create(0, Caller()));
        ASSERT_NE(g_app, nullptr);
        // A second creation must return the running instance and must not replace the owner, even
        // when it is called with a null one. Otherwise the result would no longer reach the test.
        EXPECT_EQ(mcopyoneApplication_create(0, nullptr), g_app) << "the running instance";
        EXPECT_EQ(g_app->g.owner, Caller()) << "its owner unchanged";
        EXPECT_EQ(g_app->g.state, MCOPYONE_READY);
        ooc_send(g_app, MCOPYONE_START, ooc_ptr(&g_start), 0, 0);
        if (then) then();
    });
}
void WaitReported(const char* what) {
    // Two waits, because the result comes before the instance has gone. The next Start expects a
    // fresh instance in MCOPYONE_READY, so returning after the first wait would let two cases
    // overlap. Counting after the second wait also catches a result reported again on the way out.
    ASSERT_TRUE(SettleUntil([] { return g_reported > 0; }, 60)) << what;
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = mcopyone_instance() == nullptr; });
        return gone;
    }, 40)) << what << ": the instance gone";
    EXPECT_EQ(g_reported, 1) << what;
}
// A reply handed to the delegate as if its server had sent it.
void Hand(std::uint8_t resource, const std::vector<std::uint8_t>& bytes) {
    // Must run in the UI task, from Start's `then` or inside InUi. The routing key is made of the
    // resource and the message's identifier, its second byte, so at least two bytes are needed.
    // The message is still this function's after routing and is freed here.
    std::uint8_t* m = Message(bytes);
    CFrame_Route(&g_app->g, m, CFrameKey(resource, bytes[1]));
    CM_KMFMes_Free(m);
}

// The note's end as PanelApp tells it (1: the end key).
void EndNote(OocWord value) {
    // Does nothing when the instance has gone already. The tests send 2 for a note that ended in
    // any way but with the end key.
    InUi([&] {
        if (mcopyone_instance()) ooc_send(mcopyone_instance(), PANELAPP_NOTIFIED, 65, value, value);
    });
}

// Copies to the phone memory on the real server: an entry there already is
// not written again; the same name with another number is numbered; a
// given entry with neither name nor number writes nothing; an unknown mode
// and an unknown target are refused.
void CopiesToThePhone() {
    // The numbers in the table below rest on this start: Ann at location 1, Bob at 2, two
    // locations used.
    pb_test_phone::Write({{u"Ann", u"0401"}, {u"Bob", u"0402"}});
    ASSERT_EQ(PhoneUsed(), 2);
    ASSERT_EQ(At(1).first, u"Ann");
    // The rows run in order on the same memory and build on one another: the first Ann with a new
    // number becomes "Ann1", and the next becomes "Ann2" because "Ann1" is there by then. A row
    // added or moved changes the names and the used counts of the rows after it.
    struct Case {
        const char* what;
        std::uint8_t mode, source;
        const char16_t *name, *number;
        std::uint8_t target;
        // In the order status, written, not written, not transferred. An entry found there already
        // counts as written, so its row expects {1, 1, 0, 0} with the used count unchanged; {2, 1,
        // 0, 0} is the same count with the name altered.
        McopyoneResult want;
        std::uint16_t used_after;
        const char16_t* written;  // the new entry's name at location used_after
    } cases[] = {
        {"already there", MCOPYONE_COPY, PB_MEM_PHONE, nullptr, nullptr, PB_MEM_PHONE, {1, 1, 0, 0}, 2, nullptr},
        {"the name numbered", MCOPYONE_COPY, 0, u"Ann", u"0499", PB_MEM_PHONE, {2, 1, 0, 0}, 3, u"Ann1"},
        {"numbered again", MCOPYONE_COPY, 0, u"Ann", u"0498", PB_MEM_PHONE, {2, 1, 0, 0}, 4, u"Ann2"},
        {"a new name", MCOPYONE_COPY, 0, u"Cat", u"0403", PB_MEM_PHONE, {1, 1, 0, 0}, 5, u"Cat"},
        {"a number alone", MCOPYONE_COPY, 0, nullptr, u"0404", PB_MEM_PHONE, {1, 1, 0, 0}, 6, u""},
        {"the number alone again", MCOPYONE_COPY, 0, nullptr, u"0404", PB_MEM_PHONE, {1, 1, 0, 0}, 6, nullptr},
        {"neither name nor number", MCOPYONE_COPY, 0, nullptr, nullptr, PB_MEM_PHONE, {3, 0, 1, 0}, 6, nullptr},
        {"an unknown mode", 9, 0, u"Dan", u"0405", PB_MEM_PHONE, {6, 0, 0, 0}, 6, nullptr},
        {"mode 0", 0, 0, u"Dan", u"0405", PB_MEM_PHONE, {6, 0, 0, 0}, 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kmf_sb_node* entry = nullptr;
        // Source 0 means that the entry is handed over with the request. Otherwise the delegate
        // gets no entry and has to read location 1 of the source memory itself.
        if (c.source == 0) InUi([&] { entry = Entry(c.name, c.number, PB_MEM_PHONE, 1); });
        McopyoneStart s = Request(c.mode, c.source, 1, c.target);
        s.entry = entry;
        Start(s);
        WaitReported(c.what);
        EXPECT_EQ(g_result.status, c.want.status);
        EXPECT_EQ(g_result.written, c.want.written);
        EXPECT_EQ(g_result.not_written, c.want.not_written);
        EXPECT_EQ(g_result.not_transferred, c.want.not_transferred);
        EXPECT_EQ(g_mode, c.mode);
        EXPECT_EQ(PhoneUsed(), c.used_after);
        // Nothing is erased in this scenario, so the entries fill the locations without gaps and
        // the used count is also the newest entry's location: with three used, "Ann1" is at 3.
        if (c.written) EXPECT_EQ(At(c.used_after).first, c.written);
        EXPECT_EQ(At(1), (std::pair<std::u16string, std::u16string>{u"Ann", u"0401"})) << "the source kept";
        // The entry stays the property of the one who asked for the copy, and is freed once the
        // instance has gone.
        if (entry) InUi([&] { kmf_sb_seq_free(entry); });
    }
}
TEST(McopyoneOnPhone, CopiesToThePhoneMemory) { OnPhone(CopiesToThePhone); }

// Moving a SIM entry (given, as the copy application reads it) to the phone
// writes it and then erases the source: here the source named is a phone
// entry, so that the real server's erase shows.
void MovesAndErasesTheSource() {
    pb_test_phone::Write({{u"Ann", u"0401"}, {u"Bob", u"0402"}});
    kmf_sb_node* entry = nullptr;
    // The contents are Eve's but the location is Bob's. The copy therefore writes a new entry and
    // erases location 2: the used count goes from 2 to 3 and back to 2, and Bob is the one
    // missing.
    InUi([&] { entry = Entry(u"Eve", u"0405", PB_MEM_PHONE, 2); });
    McopyoneStart s = Request(MCOPYONE_MOVE, 0, 2, PB_MEM_PHONE);
    s.entry = entry;
    Start(s);
    WaitReported("moved");
    EXPECT_EQ(g_result.status, MCOPYONE_COPIED);
    EXPECT_EQ(g_result.written, 1);
    EXPECT_EQ(g_mode, MCOPYONE_MOVE);
    EXPECT_EQ(At(2).first, u"-") << "the source erased";
    EXPECT_EQ(PhoneUsed(), 2);
    InUi([&] { kmf_sb_seq_free(entry); });
}
TEST(McopyoneOnPhone, AMoveErasesTheSourceAfterTheWrite) { OnPhone(MovesAndErasesTheSource); }

// Replies the real servers cannot give here: the code state request failing
// (status 4), a field-limits reply with neither limits nor a status
// (status 3, note C 928 unless quiet), a failed limits request's notes.
void RepliesOfOtherServers() {
    pb_test_phone::Write({{u"Ann", u"0401"}});
    {
        SCOPED_TRACE("code state failed");
        McopyoneStart s = Request(MCOPYONE_COPY, PB_MEM_SIM, 1, PB_MEM_PHONE);
        // With the check on, the delegate first asks for the code state, before anything is read,
        // so the failing reply can be handed over right after the start.
        s.no_code_check = 0;
        Start(s, [] {
            EXPECT_EQ(g_app->g.state, MCOPYONE_CODE_STATE);
            Hand(CFRAME_RES_SECURITY, {0, SEC_CODE_STATE_ERROR_RESP, 7, 0});
        });
        WaitReported("code state failed");
        EXPECT_EQ(g_result.status, MCOPYONE_LEFT);
        EXPECT_EQ(g_result.written, 0);
    }
    {
        SCOPED_TRACE("code refused with reason 15, and another");
        // Both refusals go the same way up to the reason: 15 makes the delegate report
        // MCOPYONE_EXIT, while 6, standing for the others, gives MCOPYONE_LEFT.
        for (std::uint8_t reason : {std::uint8_t{15}, std::uint8_t{6}}) {
            McopyoneStart s = Request(MCOPYONE_COPY, PB_MEM_SIM, 1, PB_MEM_PHONE);
            s.no_code_check = 0;
            Start(s, [] { Hand(CFRAME_RES_SECURITY, {0, SEC_CODE_STATE_DONE_RESP, 1, 0}); });
            ASSERT_TRUE(SettleUntil([] { return !object_recorder::NoteTextIds().empty(); }, 40));
            EXPECT_EQ(object_recorder::NoteTextIds().front(), MCOPYONE_TXT_CODE);
            // The note ended by its time or a key other than the end key: the
            // code is asked.
            EndNote(2);
            // The refusal answers the code request, so it may be handed over only once the
            // delegate is in MCOPYONE_CODE_ENTRY. Both pointers are checked because the instance
            // could end while this is polled.
            ASSERT_TRUE(SettleUntil([] {
                bool asked = false;
                InUi([&] { asked = g_app && mcopyone_instance() && g_app->g.state == MCOPYONE_CODE_ENTRY; });
                return asked;
            }, 60)) << "the code asked once the note has gone";
            InUi([&] { Hand(CFRAME_RES_SECURITY, {0, SEC_CODE_GET_ERROR_RESP, reason, 0}); });
            WaitReported("code refused");
            EXPECT_EQ(g_result.status, reason == 15 ? MCOPYONE_EXIT : MCOPYONE_LEFT);
        }
    }
    {
        SCOPED_TRACE("the code note left with the end key");
        McopyoneStart s = Request(MCOPYONE_COPY, PB_MEM_SIM, 1, PB_MEM_PHONE);
        s.no_code_check = 0;
        Start(s, [] { Hand(CFRAME_RES_SECURITY, {0, SEC_CODE_STATE_DONE_RESP, 1, 0}); });
        ASSERT_TRUE(SettleUntil([] { return !object_recorder::NoteTextIds().empty(); }, 40));
        // The end key skips the code request altogether: no refusal is handed over here, and the
        // result is MCOPYONE_EXIT, as for reason 15.
        EndNote(1);
        WaitReported("the end key");
        EXPECT_EQ(g_result.status, MCOPYONE_EXIT);
    }
    struct Case {
        const char* what;
        int status;  // -1: neither limits nor a status
        std::uint8_t quiet;
        std::uint8_t want;
        int note;  // 0 none
    } cases[] = {
        {"no limits, quiet", -1, 1, MCOPYONE_NOT_COPIED, 0},
        {"no limits", -1, 0, MCOPYONE_NOT_COPIED, MCOPYONE_TXT_FAILED},
        {"busy", 33, 0, 33, MCOPYONE_TXT_BUSY},
        {"busy, quiet", 33, 1, 33, 0},
        {"not present", 38, 0, 38, MCOPYONE_TXT_NOT_PRESENT},
        {"not ready", 37, 0, 37, MCOPYONE_TXT_NOT_READY},
        {"another", 0x31, 0, 0x31, MCOPYONE_TXT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_INFO_RESP);
        n->header[PB_HDR_INFO_MEMORY] = PB_MEM_PHONE;
        // A status of -1 leaves the block out, which makes the reply with neither limits nor a
        // status. In that case the result is MCOPYONE_NOT_COPIED; a status that is present is
        // passed on unchanged as the result, 33 for 33.
        if (c.status >= 0) {
            kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
            kmf_sb_bytes(s)[PB_SB_VALUE] = static_cast<std::uint8_t>(c.status);
            kmf_sb_append(n, s);
        }
        std::vector<std::uint8_t> reply;
        InUi([&] { reply = Built(n); });
        McopyoneStart s = Request(MCOPYONE_COPY, PB_MEM_PHONE, 1, PB_MEM_PHONE);
        // `quiet` suppresses the note but not the result: both busy rows expect 33, and only the
        // first waits for a note to be ended.
        s.quiet = c.quiet;
        static std::vector<std::uint8_t> g_hand;
        g_hand = reply;
        Start(s, [] {
            EXPECT_EQ(g_app->g.state, MCOPYONE_FIELD_LIMITS);
            Hand(CFRAME_RES_PHONEBOOK, g_hand);
        });
        // The notes' records are the delegate's: read while it lives.
        std::vector<std::uint16_t> notes;
        if (c.note) {
            ASSERT_TRUE(SettleUntil([] { return !object_recorder::NoteTextIds().empty(); }, 40));
            notes = object_recorder::NoteTextIds();
            EXPECT_EQ(g_reported, 0) << "reported once the note has gone";
            EndNote(2);
        }
        WaitReported(c.what);
        EXPECT_EQ(g_result.status, c.want);
        EXPECT_EQ(g_result.written, 0);
        if (!c.note) EXPECT_TRUE(object_recorder::Notes().empty());
        if (c.note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], c.note);
        } else {
            EXPECT_TRUE(notes.empty());
        }
    }
    EXPECT_EQ(PhoneUsed(), 1) << "nothing written";
}
TEST(McopyoneOnPhone, CodeAndLimitsRepliesOfOtherServers) { OnPhone(RepliesOfOtherServers); }

// A number too long for the SIM (write status 57), the SIM's replies handed
// to the delegate (no card here): quiet, the number is skipped and the next
// one written under the next name; otherwise note C 2486 with the number
// length and the copy ends.
std::vector<std::uint8_t> LimitsReply(std::uint16_t name_bytes, std::uint16_t number_bytes) {
    // The sizes are in bytes and a character takes two, so 28 and 40 stand for 14 characters of
    // name and 20 digits. That is where the 20 in the expected note text comes from.
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_INFO_RESP);
    n->header[PB_HDR_INFO_MEMORY] = PB_MEM_SIM;
    for (auto [type, size] : {std::pair{PB_FT_NAME, name_bytes}, std::pair{PB_FT_NUMBER, number_bytes}}) {
        kmf_sb_node* cap = kmf_sb_new(PB_SB_FIELD_CAPABILITY);
        kmf_sb_bytes(cap)[PB_FCAP_TYPE] = type;
        pb_put16(kmf_sb_bytes(cap) + PB_FCAP_MAX_SIZE, size);
        kmf_sb_append(n, cap);
    }
    return Built(n);
}
// A negative status gives a reply without a status block, which the delegate takes as a successful
// write; 57 is the refusal tested below.
std::vector<std::uint8_t> StatusReply(std::uint8_t id, int status) {
    kmf_msg_node* n = kmf_msg_node_new(id);
    if (status >= 0) {
        kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_bytes(s)[PB_SB_VALUE] = static_cast<std::uint8_t>(status);
        kmf_sb_append(n, s);
    }
    return Built(n);
}
void NumberTooLong() {
    for (std::uint8_t quiet : {std::uint8_t{1}, std::uint8_t{0}}) {
        SCOPED_TRACE(quiet ? "quiet" : "with the note");
        static kmf_sb_node* entry = nullptr;
        InUi([&] {
            // 24 digits against a limit of 20, with a second number short enough to be written.
            // Only with both can the test tell skipping one number from ending the whole copy.
            entry = Entry(u"Kim", u"012345678901234567890123", PB_MEM_PHONE, 1);
            pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"0902"), 1, entry, 0x80);
        });
        McopyoneStart s = Request(MCOPYONE_COPY, 0, 1, PB_MEM_SIM);
        s.entry = entry;
        s.quiet = quiet;
        static std::vector<std::uint8_t> names;
        names.clear();
        Start(s, [quiet] {
            // The whole exchange runs in one turn of the UI task, each reply matching the request
            // the delegate has just made: limits, search, write. The states asserted between them
            // guard that order, since a reply handed over in the wrong state would not test the
            // intended step.
            Hand(CFRAME_RES_PHONEBOOK, LimitsReply(28, 40));
            ASSERT_EQ(g_app->g.state, MCOPYONE_SEARCHING);
            Hand(CFRAME_RES_PHONEBOOK, ReadReply(nullptr, PB_STATUS_NO_MORE));
            ASSERT_EQ(g_app->g.state, MCOPYONE_WRITING_SIM);
            Hand(CFRAME_RES_PHONEBOOK, StatusReply(PB_WRITE_RESP, 57));
            if (!quiet) {
                EXPECT_EQ(g_app->g.state, MCOPYONE_SIM_WRITE_NOTE);
                EXPECT_EQ(Str(g_app->note_text), Str(text_format(TEXT_ID(MCOPYONE_TXT_NUMBER_LONG), 20)));
                return;
            }
            ASSERT_EQ(g_app->g.state, MCOPYONE_SEARCHING) << "the next number";
            // The second number takes the numbered name although "Kim" itself was never written:
            // the suffix follows the number's place in the entry, not the count of entries
            // written.
            EXPECT_EQ(Str(g_app->name_text), u"Kim1");
            EXPECT_EQ(Str(g_app->number_text), u"0902");
            Hand(CFRAME_RES_PHONEBOOK, ReadReply(nullptr, PB_STATUS_NO_MORE));
            ASSERT_EQ(g_app->g.state, MCOPYONE_WRITING_SIM);
            Hand(CFRAME_RES_PHONEBOOK, StatusReply(PB_WRITE_RESP, -1));
        });
        if (!quiet) {
            ASSERT_TRUE(SettleUntil([] { return !object_recorder::NoteTextIds().empty(); }, 40));
            EXPECT_EQ(object_recorder::Notes().front().text, -1) << "a formatted text";
            EndNote(2);
        }
        WaitReported("the long number");
        // When quiet, the first number counts both as not written and as not transferred, and the
        // name "Kim1" makes the status MCOPYONE_COPIED_CHANGED. With the note, the copy ends at
        // the first number: the second is not tried, and nothing is counted as not transferred.
        if (quiet) {
            EXPECT_EQ(g_result.status, MCOPYONE_COPIED_CHANGED);
            EXPECT_EQ(g_result.written, 1);
            EXPECT_EQ(g_result.not_written, 1);
            EXPECT_EQ(g_result.not_transferred, 1);
        } else {
            EXPECT_EQ(g_result.status, MCOPYONE_NOT_COPIED);
            EXPECT_EQ(g_result.written, 0);
            EXPECT_EQ(g_result.not_written, 1);
            EXPECT_EQ(g_result.not_transferred, 0);
        }
        InUi([&] { kmf_sb_seq_free(entry); });
    }
}
TEST(McopyoneOnPhone, ANumberTooLongForTheSim) { OnPhone(NumberTooLong); }

// The keep-or-move list: modes 5 and 7 show it (7 with the item chosen last
// highlighted, also by an earlier instance); Back leaves with status 4.
void KeepOrMove() {
    pb_test_phone::Write({{u"Ann", u"0401"}});
    // The last choice outlives the instance, so it is set here to keep an earlier test from
    // deciding what is highlighted.
    mcopyone_last_list_choice_set(0);
    {
        SCOPED_TRACE("mode 5, keep");
        Start(Request(MCOPYONE_ASK, PB_MEM_PHONE, 1, PB_MEM_PHONE));
        ASSERT_TRUE(SettleUntil([] {
            bool shown = false;
            InUi([&] {
                auto* l = g_app && mcopyone_instance() ? static_cast<opt_delegApplication*>(g_app->options_deleg)
                                                        : nullptr;
                // Both conditions are needed: the delegate may be in its list state before the
                // list itself is shown, and a key sent then would not reach it. The list's
                // parameters are read only after that.
                shown = l && g_app->g.state == MCOPYONE_IN_LIST && l->frame.state == OPT_STATE_SHOWN;
                if (shown) {
                    EXPECT_EQ(g_app->options_params->selected, 0);
                    EXPECT_EQ(Str(g_app->options_params->title), u"Ann");
                }
            });
            return shown;
        }, 60));
        Key(0xE003);
        WaitReported("kept");
        EXPECT_EQ(g_result.status, MCOPYONE_COPIED) << "already there";
        // The result carries the mode the user settled on, not the MCOPYONE_ASK of the request.
        // Ann is copied onto her own memory, so she is found there already and the used count
        // stays at 1.
        EXPECT_EQ(g_mode, MCOPYONE_COPY);
        EXPECT_EQ(mcopyone_last_list_choice(), 0);
    }
    {
        SCOPED_TRACE("mode 7 highlights the last choice; back");
        // Set by hand in place of a choice made in an earlier run. Item 1 highlighted in the new
        // instance shows that the value is kept outside the instance, and leaving with Back must
        // still copy nothing.
        mcopyone_last_list_choice_set(1);
        Start(Request(MCOPYONE_ASK_AGAIN, PB_MEM_PHONE, 1, PB_MEM_PHONE));
        ASSERT_TRUE(SettleUntil([] {
            bool shown = false;
            InUi([&] {
                auto* l = g_app && mcopyone_instance() ? static_cast<opt_delegApplication*>(g_app->options_deleg)
                                                        : nullptr;
                shown = l && g_app->g.state == MCOPYONE_IN_LIST && l->frame.state == OPT_STATE_SHOWN;
                if (shown) EXPECT_EQ(g_app->options_params->selected, 1);
            });
            return shown;
        }, 60));
        Key(0xE004);
        WaitReported("back");
        EXPECT_EQ(g_result.status, MCOPYONE_LEFT);
        EXPECT_EQ(g_result.written, 0);
    }
    EXPECT_EQ(PhoneUsed(), 1);
}
TEST(McopyoneOnPhone, KeepOrMoveList) { OnPhone(KeepOrMove); }

// The fuzz entry's replay on a few replies of each kind.
void FuzzReplay() {
    std::vector<std::vector<std::uint8_t>> inputs;
    InUi([&] {
        inputs.push_back(ReadReply(Entry(u"Ann", u"0401")));
        inputs.push_back(ReadReply(nullptr, 0x3B));
        kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_INFO_RESP);
        kmf_sb_node* cap = kmf_sb_new(PB_SB_FIELD_CAPABILITY);
        kmf_sb_bytes(cap)[PB_FCAP_TYPE] = PB_FT_NAME;
        // The largest value the 16-bit size can hold, so that a limit far beyond the delegate's
        // own text buffers is tried too.
        pb_put16(kmf_sb_bytes(cap) + PB_FCAP_MAX_SIZE, 0xFFFF);
        kmf_sb_append(n, cap);
        inputs.push_back(Built(n));
    });
    inputs.push_back({0, 0x0C});
    inputs.push_back({0, 0x1D, 0, 0, 1, 0, 0, 0});
    for (std::uint8_t kind = 0; kind < 4; ++kind)
        for (const auto& in : inputs) {
            // The entry point expects the kind in the first byte and the reply after it. Each of
            // the five replies is run under all four kinds, so most of them also meet a kind they
            // were not built for. The prefixes start at length 1, which keeps the kind byte in
            // place.
            std::vector<std::uint8_t> data = {kind};
            data.insert(data.end(), in.begin(), in.end());
            InUi([&] { EXPECT_EQ(mcopyone_fuzz_one(data.data(), data.size()), 0); });
            // Every prefix, too: a reply cut anywhere.
            for (std::size_t cut = 1; cut < data.size(); ++cut)
                InUi([&] { EXPECT_EQ(mcopyone_fuzz_one(data.data(), cut), 0); });
        }
}
TEST(McopyoneOnPhone, FuzzEntryReplay) { OnPhone(FuzzReplay); }

// The copy menu's reading of the replies it examines, as a table: the
// values it acts on, and nothing of a reply that does not parse; then the
// fuzz entry's replay on each and on every prefix of each.
void MenuReplies() {
    // The `has_` and `parsed` flags say which values count; a value whose flag is false is still
    // expected to be 0, so the examination has to clear its result before it reads anything.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool parsed, has_status;
        std::uint8_t status;
        bool has_memory;
        std::uint16_t capacity, used;
        bool has_record;
        std::uint16_t location;
        bool has_default;
        std::uint8_t default_memory;
    };
    std::vector<Case> cases;
    InUi([&] {
        kmf_msg_node* n = kmf_msg_node_new(PB_MEMORY_STATUS_RESP);
        kmf_sb_node* m = kmf_sb_new(PB_SB_MEMORY_STATUS);
        pb_put16(kmf_sb_bytes(m) + PB_MST_CAPACITY, 80);
        pb_put16(kmf_sb_bytes(m) + PB_MST_USED, 12);
        kmf_sb_append(n, m);
        cases.push_back({"memory status", Built(n), true, false, 0, true, 80, 12, false, 0, false, 0});
        cases.push_back({"entry read", ReadReply(Entry(u"Ann", u"0401", PB_MEM_SIM, 7)), true, false, 0, false, 0, 0,
                         true, 7, false, 0});
        cases.push_back({"read failed", ReadReply(nullptr, 0x3B), true, true, 0x3B, false, 0, 0, false, 0, false, 0});
        // The first node was freed by Built, so the variable is free to be used again for the next
        // message.
        n = kmf_msg_node_new(PB_PROPERTY_GET_RESP);
        kmf_sb_node* v = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(v)[PB_SB_VALUE] = PB_MEM_SIM;
        kmf_sb_append(n, v);
        cases.push_back({"memory in use", Built(n), true, false, 0, false, 0, 0, false, 0, true, PB_MEM_SIM});
    });
    // Three bytes are too few for the header of this reply, so nothing may be taken from it: every
    // flag false and every value 0.
    cases.push_back({"cut header", {0, PB_MEMORY_STATUS_RESP, 0}, false, false, 0, false, 0, 0, false, 0, false, 0});
    for (const Case& c : cases) {
        InUi([&] {
            std::uint8_t* p = Message(c.bytes);
            McopyReply r;
            mcopy_reply_examine(p, &r);
            // Freed before the checks on purpose of order: the examined result holds plain values
            // and must not depend on the message any longer.
            CM_KMFMes_Free(p);
            EXPECT_EQ(r.parsed, c.parsed) << c.what;
            EXPECT_EQ(r.has_status, c.has_status) << c.what;
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.has_memory, c.has_memory) << c.what;
            EXPECT_EQ(r.capacity, c.capacity) << c.what;
            EXPECT_EQ(r.used, c.used) << c.what;
            EXPECT_EQ(r.has_record, c.has_record) << c.what;
            EXPECT_EQ(r.location, c.location) << c.what;
            EXPECT_EQ(r.has_default_memory, c.has_default) << c.what;
            EXPECT_EQ(r.default_memory, c.default_memory) << c.what;
        });
        // Runs from the empty input up to and including the full reply, so the uncut message is
        // replayed as well.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            InUi([&] { EXPECT_EQ(mcopy_fuzz_one(c.bytes.data(), cut), 0) << c.what << " cut at " << cut; });
    }
}
TEST(McopyOnPhone, MenuRepliesAndFuzzEntryReplay) { OnPhone(MenuReplies); }

}  // namespace mcopyone_test
