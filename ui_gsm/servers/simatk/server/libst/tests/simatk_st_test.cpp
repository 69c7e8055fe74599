// The SIM toolkit server's check states outside a task: what each state
// sends (captured through the states' port), how it reads the answers, the
// call-control table of SIM_SAT_RESP, the SIM_SAT_REQ sub-blocks, the
// bearer-check and cs information tables, the local answers of the GSM
// stack services and the CSD server, and what every class does with an
// answer that does not match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "call_msg.h"
#include "kavo_cs_bearer_check.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "simatk_st.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prepares the phone's memory once, before the first test. Messages, texts and states all come
// from the block pool or the heap, so nothing may be allocated before SetUp has run.
class PhoneMemory : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};
// Registered while the program's globals are set up, so it is known before the tests start. The
// framework owns the object and deletes it; the pointer is kept only to give the call a place.
const auto* const g_memory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

// Phone memory blocks in use (pool and heap).
std::uint32_t LiveBlocks() {
    // Pool and heap are added together, so a block that is not given back shows up whichever of
    // the two served it.
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// ---- What the states send ----

struct Sent {
    std::uint8_t resource;  // 0x5A for the UI
    Bytes payload;
};
// Payloads handed to the port, oldest first. SetUp empties the list; a test that loops over cases
// clears it itself before each run, because the checks expect exact sizes.
std::vector<Sent> g_sent;
// Link header followed by payload, whereas g_sent holds payloads only. LocalPayload splits the two
// again.
std::vector<Bytes> g_local;  // complete link messages

// Takes over the message: it is copied out with the length its allocation reports and then freed,
// so the caller's pointer is dead afterwards. The tests also use it on messages they pack or build
// themselves, which keeps the block count level.
Bytes Take(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}
// The states give up a message when they send it, so the port function has to free it; Take does
// that while it copies.
void ToServer(std::uint8_t resource, std::uint8_t* msg) { g_sent.push_back({resource, Take(msg)}); }
// No resource is passed for the UI, so the entry is marked with ZN_SIM_ATK to let the tests tell
// it from a message for a server.
void ToUi(std::uint8_t* msg) { g_sent.push_back({ZN_SIM_ATK, Take(msg)}); }
// The pointer leads to the link header, with the payload directly behind it. Length and release
// both go through the payload pointer, and the copy has to be made before the release.
void LocalAnswer(std::uint8_t* header) {
    std::uint8_t* payload = header + KMF_HEADER_SIZE;
    Bytes b(header, header + KMF_HEADER_SIZE + CM_KMFMes_GetLength(payload));
    CM_KMFMes_Free(payload);
    g_local.push_back(b);
}
// The order of the entries must follow the port structure: server, UI, local answer.
const SimatkStPort kPort = {ToServer, ToUi, LocalAnswer};

int g_ui_object;  // stands for the registered UI's proxy

class SimatkSt : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        g_local.clear();
        simatk_st_port_set(&kPort);
        global_uiprovider = &g_ui_object;
        // Taken before any state exists, so whatever the test allocates from here on has to be
        // gone again by the end of TearDown.
        live_ = LiveBlocks();
    }
    void TearDown() override {
        simatk_st_port_set(nullptr);
        global_uiprovider = nullptr;
        // The states are deleted before the blocks are counted, as they are phone allocations
        // themselves. By now the test body's locals are gone, so a state's destructor must not
        // reach into a record or message it was given.
        for (void* st : states_) ooc_send0(st, OOC_DELETE);
        // The states keep no block beyond their life (the call-control
        // state's alpha identifier among them).
        EXPECT_EQ(LiveBlocks(), live_);
    }
    std::uint32_t live_ = 0;
    // T has to be the structure that cls describes, since the cast from the untyped object is
    // unchecked. tid ends up as byte 0 of what the state sends: 0xC1 here gives a request starting
    // with 0xC1. The default 0xB3 matches the answers built by Resp.
    template <class T>
    T* New(const OocClass& cls, std::uint8_t tid = 0xB3) {
        auto* st = static_cast<T*>(ooc_new(&cls, nullptr, tid, 0));
        states_.push_back(st);
        return st;
    }
    std::vector<void*> states_;
};

// A received message with these payload bytes; the state answers from it
// and the test frees it.
struct Msg {
    // The block is allocated with exactly the payload's size, so the length a state reads from it
    // is the true end of the data. A Msg owns its block and is used in place, not copied.
    explicit Msg(const Bytes& b) : p(CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()))) {
        std::memcpy(p, b.data(), b.size());
    }
    ~Msg() { CM_KMFMes_Free(p); }
    std::uint8_t* p;
};

// The key holds the resource in its high byte and the message id in its low byte: 0x09D1 is
// message 0xD1 from resource 9. The message is freed on return, so a test whose result points into
// the answer must hold its own Msg instead. A true return means the state is finished, whether or
// not it could use the answer.
bool Answer(void* st, const Bytes& payload, std::uint16_t key) {
    Msg m(payload);
    return class_st_answer(st, m.p, key);
}

// The payload of the single local answer, its header checked.
Bytes LocalPayload(std::uint8_t resource) {
    // Demands exactly one answer, so a test that triggers several clears g_local in between.
    EXPECT_EQ(g_local.size(), 1u);
    // A failed EXPECT does not stop the function, and back() on an empty list is undefined.
    // Callers check the returned bytes for emptiness before they index them.
    if (g_local.empty()) return {};
    const Bytes h = g_local.back();
    EXPECT_EQ(zn_media(h.data()), 0);
    EXPECT_EQ(zn_resource(h.data()), resource);
    EXPECT_EQ(zn_robj(h.data()), 0x49);
    EXPECT_EQ(zn_sobj(h.data()), 0x48);
    EXPECT_EQ(zn_rdev(h.data()), zn_sdev(h.data()));
    // The length field counts two bytes more than the payload: an 8-byte payload is announced as
    // 10.
    EXPECT_EQ(zn_length(h.data()), h.size() - KMF_HEADER_SIZE + 2);
    return Bytes(h.begin() + KMF_HEADER_SIZE, h.end());
}

// Characters are stored one byte each with the length beside them and no terminator. The text has
// to fit the record's room, as nothing is cut here.
SimatkDest Dest(const std::string& s, std::uint8_t ton_npi = SIMATK_TON_NPI_NONE) {
    SimatkDest d;
    tlv_dest_clear(&d);
    d.length = static_cast<std::uint8_t>(s.size());
    d.ton_npi = ton_npi;
    std::memcpy(d.chars, s.data(), s.size());
    return d;
}

// Reads by length, because the record's characters are not relied on to end in a zero.
std::string DestText(const SimatkDest* d) { return std::string(reinterpret_cast<const char*>(d->chars), d->length); }

// ---- SIM_SAT_RESP sub-blocks ----

void Pad4(Bytes* b) {
    while (b->size() % 4) b->push_back(0);
}
// Writes the big-endian length to bytes 2 and 3. It covers the whole sub-block, header and padding
// included, so it has to come after Pad4; a receiver adds it to reach the next sub-block.
void SetLength(Bytes* b) {
    (*b)[2] = static_cast<std::uint8_t>(b->size() >> 8);
    (*b)[3] = static_cast<std::uint8_t>(b->size());
}
// Address or SS string: TON/NPI (or none), the characters and a zero.
Bytes SbDest(std::uint16_t id, int ton_npi, const std::string& s) {
    // A negative ton_npi leaves it out: byte 4 is then 0 instead of 1. Byte 6 counts the
    // terminator too, so "0123" gives 5. That text takes 8 header bytes, 8 for characters and 2
    // for the zero, 18 in all, padded to 20.
    Bytes b = {0, static_cast<std::uint8_t>(id), 0, 0, static_cast<std::uint8_t>(ton_npi >= 0 ? 1 : 0),
               static_cast<std::uint8_t>(ton_npi >= 0 ? ton_npi : 0), static_cast<std::uint8_t>(s.size() + 1), 0};
    // Characters travel as 16-bit values, high byte first.
    for (char c : s) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    // The terminator is a full 16-bit zero and belongs to the contents, so it is added before the
    // padding.
    b.push_back(0);
    b.push_back(0);
    Pad4(&b);
    SetLength(&b);
    return b;
}
// CCP or USSD string: byte 4 = n + 1, byte 5, the n bytes from byte 6.
Bytes SbBytes(std::uint16_t id, std::uint8_t byte5, const Bytes& bytes) {
    // Two bytes fill 8 exactly and need no padding. The longest string used, 254 bytes, gives 255
    // in byte 4 and a total of 260, which needs both length bytes (1 and 4).
    Bytes b = {0, static_cast<std::uint8_t>(id), 0, 0, static_cast<std::uint8_t>(bytes.size() + 1), byte5};
    b.insert(b.end(), bytes.begin(), bytes.end());
    Pad4(&b);
    SetLength(&b);
    return b;
}
// Repeat indicator: fixed at 8 bytes, with the value in byte 4.
Bytes SbRepeat(std::uint8_t v) { return {0, 0x24, 0, 8, v, 0, 0, 0}; }
// Only its presence matters to the tests: next to an address it turns an otherwise accepted answer
// into cause 5.
Bytes SbSubaddress() { return {0, 0x29, 0, 8, 2, 0x80, 0x50, 0}; }
// Byte 4 counts the characters without a terminator, and none is written, unlike SbDest. "Hi"
// gives a count of 2 and 8 + 4 = 12 bytes.
Bytes SbAlpha(const std::u16string& s) {
    Bytes b = {0, 0x23, 0, 0, static_cast<std::uint8_t>(s.size()), 0, 0, 0};
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    Pad4(&b);
    SetLength(&b);
    return b;
}
// Builds the answer from an 8-byte header with the status in byte 3 and the number of sub-blocks
// in byte 5. A count of 0 or more replaces the true number, which lets a test announce more
// sub-blocks than it sends. byte4 comes back to the caller as sim_byte4.
Bytes Resp(std::uint8_t status, std::uint8_t byte4, const std::vector<Bytes>& sbs, int count = -1) {
    Bytes b = {0xB3, 0xD1, 0x75, status, byte4, static_cast<std::uint8_t>(count >= 0 ? count : sbs.size()), 0, 0};
    for (const Bytes& sb : sbs) b.insert(b.end(), sb.begin(), sb.end());
    return b;
}

// The two capabilities differ in length and content, so a state that mixed them up would fail the
// comparison.
const Bytes kCcp1 = {0xA1, 0xA2};
const Bytes kCcp2 = {0xB1, 0xB2, 0xB3};

// Bits of a row's flags; SbsOf turns each one into a sub-block. A | C1 = 9, for example, gives an
// address and the first capability.
enum Flag : unsigned { A = 1, S = 2, U = 4, C1 = 8, C2 = 16, R = 32, SUB = 64 };

// The sub-blocks of a flag set, in the order the SIM server writes them.
std::vector<Bytes> SbsOf(unsigned flags) {
    std::vector<Bytes> sbs;
    if (flags & A) sbs.push_back(SbDest(SIM_SB_ADDRESS, 0x81, "0123"));
    // Sent without TON/NPI, while the address carries 0x81, so that the table test sees both forms
    // arrive in the result.
    if (flags & S) sbs.push_back(SbDest(SIM_SB_SS_STRING, -1, "*21#"));
    if (flags & U) sbs.push_back(SbBytes(SIM_SB_USSD_STRING, 0x0F, {'*', '1', '0', '0', '#'}));
    if (flags & C1) sbs.push_back(SbBytes(SIM_SB_CCP1, 2, kCcp1));
    if (flags & SUB) sbs.push_back(SbSubaddress());
    if (flags & R) sbs.push_back(SbRepeat(1));
    if (flags & C2) sbs.push_back(SbBytes(SIM_SB_CCP2, 3, kCcp2));
    return sbs;
}

// A call-control state set up for the kind, with its request's records.
struct CcFixture {
    // Setup receives pointers to these records. They stay in the test body while the states run
    // and answer, and one set serves all rows of a table.
    SimatkDest dest = Dest("5551234");
    SimatkBcc bcc{};
    // The same network, area and cell bytes that the local answers report.
    SimatkLocation loc{{0x00, 0xF1, 0x20}, {0x00, 0x01}, {0x00, 0x01}};
};

// ==== The call-control table ====

struct CcRowCase {
    std::uint8_t kind;
    unsigned flags;
    std::uint8_t status;
    std::uint8_t new_kind;  // SIMATK_NONE: no new-kind pointer
    // 1 for status 0x51 and 4 for 0x52. For 0x53 it is 2 when the request keeps its kind and 3
    // when the sub-blocks turn it into another kind.
    std::uint8_t result;
};

// Every row is answered twice, without and with an alpha identifier. The identifier is not part of
// the combination that selects the row, so everything else in the result has to stay the same.
TEST_F(SimatkSt, SimSatRespCallControlTableOfTwentyThreeRows) {
    const CcRowCase rows[] = {
        {SIMATK_CALL, 0, 0x51, SIMATK_NONE, 1},           {SIMATK_CALL, 0, 0x52, SIMATK_NONE, 4},
        {SIMATK_CALL, A, 0x53, SIMATK_NONE, 2},           {SIMATK_CALL, C1, 0x53, SIMATK_NONE, 2},
        {SIMATK_CALL, C1 | C2 | R, 0x53, SIMATK_NONE, 2}, {SIMATK_CALL, A | C1, 0x53, SIMATK_NONE, 2},
        {SIMATK_CALL, A | C1 | C2 | R, 0x53, SIMATK_NONE, 2},
        {SIMATK_CALL, S, 0x53, SIMATK_SS, 3},             {SIMATK_CALL, U, 0x53, SIMATK_USSD, 3},
        {SIMATK_SS, 0, 0x51, SIMATK_NONE, 1},             {SIMATK_SS, 0, 0x52, SIMATK_NONE, 4},
        {SIMATK_SS, S, 0x53, SIMATK_NONE, 2},             {SIMATK_SS, A, 0x53, SIMATK_CALL, 3},
        {SIMATK_SS, A | C1, 0x53, SIMATK_CALL, 3},        {SIMATK_SS, A | C1 | C2 | R, 0x53, SIMATK_CALL, 3},
        {SIMATK_SS, U, 0x53, SIMATK_USSD, 3},             {SIMATK_USSD, 0, 0x51, SIMATK_NONE, 1},
        {SIMATK_USSD, 0, 0x52, SIMATK_NONE, 4},           {SIMATK_USSD, U, 0x53, SIMATK_NONE, 2},
        {SIMATK_USSD, A, 0x53, SIMATK_CALL, 3},           {SIMATK_USSD, A | C1, 0x53, SIMATK_CALL, 3},
        {SIMATK_USSD, A | C1 | C2 | R, 0x53, SIMATK_CALL, 3},
        {SIMATK_USSD, S, 0x53, SIMATK_SS, 3},
    };
    // Ties the table to the number in the test's name: adding or dropping a row stops the build
    // until both are changed.
    static_assert(sizeof rows / sizeof rows[0] == 23);
    CcFixture f;
    for (const CcRowCase& row : rows) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(row.kind) << " flags " << row.flags << " status 0x"
                                            << std::hex << int(row.status) << " alpha " << alpha);
            auto* st = New<class_st_cc>(class_st_cc_Class);
            // Only a call has bearer capabilities; the other kinds pass null.
            class_st_cc_setup(st, row.kind, &f.dest, row.kind == SIMATK_CALL ? &f.bcc : nullptr, &f.loc, 1);
            std::vector<Bytes> sbs = SbsOf(row.flags);
            // The alpha identifier is placed first, so the sub-blocks that select the row are read
            // correctly only if the walk steps over it by its length.
            if (alpha) sbs.insert(sbs.begin(), SbAlpha(u"Hi"));
            EXPECT_TRUE(Answer(st, Resp(row.status, 1, sbs), 0x09D1));
            const SimatkCcResult* r = class_st_cc_result(st);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(st->base.m_error, 0);
            EXPECT_EQ(r->result, row.result);
            EXPECT_EQ(r->sim_byte4, 1);
            // A null pointer means the kind has not changed. It does not mean that nothing
            // changed: with result 2 the number or the capabilities may still be new.
            if (row.new_kind == SIMATK_NONE) {
                EXPECT_EQ(r->new_type, nullptr);
            } else {
                ASSERT_NE(r->new_type, nullptr);
                EXPECT_EQ(*r->new_type, row.new_kind);
            }
            // Address, SS string and USSD string all arrive through the one new_dest record; the
            // kind tells which of them it is. With status 0x51 or 0x52 there is none.
            EXPECT_EQ(r->new_dest != nullptr, (row.flags & (A | S | U)) != 0);
            if (row.flags & A) {
                EXPECT_EQ(DestText(r->new_dest), "0123");
                EXPECT_EQ(r->new_dest->ton_npi, 0x81);
            }
            if (row.flags & S) {
                EXPECT_EQ(DestText(r->new_dest), "*21#");
                EXPECT_EQ(r->new_dest->ton_npi, SIMATK_TON_NPI_NONE);
            }
            if (row.flags & U) {
                EXPECT_EQ(DestText(r->new_dest), "*100#");
                EXPECT_EQ(r->new_dest->ton_npi, 0x0F);
            }
            // One record holds both capabilities, so it is present as soon as either of them was
            // sent.
            EXPECT_EQ(r->new_bcc != nullptr, (row.flags & (C1 | C2)) != 0);
            if (row.flags & C1) {
                EXPECT_EQ(Bytes(r->new_bcc->ccp1, r->new_bcc->ccp1 + r->new_bcc->ccp1_length), kCcp1);
            }
            if (row.flags & C2) {
                EXPECT_EQ(Bytes(r->new_bcc->ccp2, r->new_bcc->ccp2 + r->new_bcc->ccp2_length), kCcp2);
                // Checked only here because the rows send the repeat indicator together with the
                // second capability and not without it.
                EXPECT_EQ(r->new_bcc->bc_repeat, 1);
            }
            EXPECT_EQ(r->alpha != nullptr, alpha);
            if (alpha) {
                // The length counts characters, not bytes: 2 characters are the 4 bytes compared
                // below.
                ASSERT_EQ(r->alpha->length, 2);
                // Big-endian characters as they came.
                EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(r->alpha->text),
                                reinterpret_cast<const std::uint8_t*>(r->alpha->text) + 4),
                          (Bytes{0, 'H', 0, 'i'}));
            }
        }
    }
}

// Pairs each unusable answer with its cause. Status 0x54 to 0x57 give 1 to 4, an answer of another
// kind gives 2, an address with a subaddress gives 5, and sub-blocks that cannot be read or do not
// fit the request give 3.
TEST_F(SimatkSt, SimSatRespWithoutAMatchingRowGivesItsCause) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        Bytes resp;
        std::uint16_t key;
        std::uint8_t cause;
    };
    auto resp = [](std::uint8_t status, unsigned flags) { return Resp(status, 0, SbsOf(flags)); };
    Bytes wrong_service = resp(0x51, 0);
    wrong_service[2] = 0x74;
    // Announces two sub-blocks but holds one, so the walk reaches the end of the message too
    // early.
    Bytes count_high = Resp(0x53, 0, SbsOf(A), 2);
    Bytes past_end = resp(0x53, A);
    // The address sub-block says it is 20 bytes long, but only 16 are left after the cut.
    past_end.resize(past_end.size() - 4);
    Bytes unknown = Resp(0x53, 0, {{0, 0x30, 0, 8, 0, 0, 0, 0}});
    // Length 0 has to be refused: a walk that advances by the length would stay on this sub-block.
    Bytes zero_length = Resp(0x53, 0, {{0, 0x22, 0, 0, 0, 0, 0, 0}});
    // Each address is valid by itself. The second is refused instead of replacing the first.
    Bytes twice = Resp(0x53, 0, {SbDest(SIM_SB_ADDRESS, 0x81, "1"), SbDest(SIM_SB_ADDRESS, 0x81, "2")});
    const Case cases[] = {
        {"another key", SIMATK_CALL, resp(0x51, 0), 0x09D0, 2},
        {"another service type", SIMATK_CALL, wrong_service, 0x09D1, 2},
        {"shorter than its header", SIMATK_CALL, {0xB3, 0xD1, 0x75, 0x51, 0, 0, 0}, 0x09D1, 2},
        {"USSD not supported", SIMATK_USSD, resp(0x54, 0), 0x09D1, 1},
        {"unknown error", SIMATK_CALL, resp(0x55, 0), 0x09D1, 2},
        {"invalid parameter", SIMATK_CALL, resp(0x56, 0), 0x09D1, 3},
        {"busy", SIMATK_SS, resp(0x57, 0), 0x09D1, 4},
        {"address and subaddress", SIMATK_CALL, resp(0x53, A | SUB), 0x09D1, 5},
        {"illegal combination", SIMATK_CALL, resp(0x53, S | C1), 0x09D1, 3},
        {"allowed with a sub-block", SIMATK_CALL, resp(0x51, A), 0x09D1, 3},
        {"USSD string for a USSD with status allowed", SIMATK_USSD, resp(0x51, U), 0x09D1, 3},
        {"count above the sub-blocks", SIMATK_CALL, count_high, 0x09D1, 3},
        {"sub-block past the end", SIMATK_CALL, past_end, 0x09D1, 3},
        {"unknown sub-block", SIMATK_CALL, unknown, 0x09D1, 3},
        {"sub-block of length 0", SIMATK_CALL, zero_length, 0x09D1, 3},
        {"the address twice", SIMATK_CALL, twice, 0x09D1, 3},
    };
    CcFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* st = New<class_st_cc>(class_st_cc_Class);
        class_st_cc_setup(st, c.kind, &f.dest, c.kind == SIMATK_CALL ? &f.bcc : nullptr, &f.loc, 0);
        // An answer that is refused still completes the state; the caller learns of it from the
        // null result and the cause.
        EXPECT_TRUE(Answer(st, c.resp, c.key));
        EXPECT_EQ(class_st_cc_result(st), nullptr);
        EXPECT_EQ(st->base.m_error, 1);
        // The error byte 1 is the high half and the cause the low half, so "busy" reads as 0x0104.
        EXPECT_EQ(class_st_status(&st->base), 0x0100 | c.cause);
        // None of these answers carries an alpha identifier, so no text may appear in the state.
        EXPECT_EQ(st->alpha.text, nullptr);
    }
}

TEST_F(SimatkSt, SimSatRespSubBlocksAreReadOnlyWithinTheirRoom) {
    // Each pair: the largest the records hold (read) and one more (refused,
    // so the flags do not add up: cause 3).
    struct Case {
        const char* what;
        std::uint8_t kind;
        Bytes sb;
        bool read;
    };
    // 100 characters is the most a number record takes. Such a sub-block is 8 + 200 + 2 = 210
    // bytes, padded to 212.
    const std::string d100(100, '5');
    // The USSD string has no refused partner: its count byte holds n + 1, so 254 bytes already
    // give 255, the most a byte can hold.
    const Case cases[] = {
        {"address of 100 digits", SIMATK_SS, SbDest(SIM_SB_ADDRESS, 0x81, d100), true},
        {"address of 101 digits", SIMATK_SS, SbDest(SIM_SB_ADDRESS, 0x81, d100 + "5"), false},
        {"SS string of 100", SIMATK_CALL, SbDest(SIM_SB_SS_STRING, -1, d100), true},
        {"SS string of 101", SIMATK_CALL, SbDest(SIM_SB_SS_STRING, -1, d100 + "5"), false},
        {"CCP1 of 15 bytes", SIMATK_CALL, SbBytes(SIM_SB_CCP1, 15, Bytes(15, 7)), true},
        {"CCP1 of 16 bytes", SIMATK_CALL, SbBytes(SIM_SB_CCP1, 16, Bytes(16, 7)), false},
        {"USSD of 254 bytes", SIMATK_CALL, SbBytes(SIM_SB_USSD_STRING, 0x0F, Bytes(254, 'x')), true},
    };
    CcFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* st = New<class_st_cc>(class_st_cc_Class);
        class_st_cc_setup(st, c.kind, &f.dest, c.kind == SIMATK_CALL ? &f.bcc : nullptr, &f.loc, 0);
        Answer(st, Resp(0x53, 0, {c.sb}), 0x09D1);
        EXPECT_EQ(class_st_cc_result(st) != nullptr, c.read);
        if (!c.read) EXPECT_EQ(st->cause, 3);
    }
    // An address sub-block whose length does not cover its characters.
    auto* st = New<class_st_cc>(class_st_cc_Class);
    class_st_cc_setup(st, SIMATK_CALL, &f.dest, &f.bcc, &f.loc, 0);
    Bytes sb = SbDest(SIM_SB_ADDRESS, 0x81, "0123");
    // Claims 8 characters and a terminator. They would need 8 + 18 = 26 bytes, but the sub-block
    // is only 20 long, so reading them would run into what follows.
    sb[6] = 9;
    Answer(st, Resp(0x53, 0, {sb}), 0x09D1);
    EXPECT_EQ(class_st_cc_result(st), nullptr);
    // An alpha identifier longer than the record's room is cut to it.
    auto* st2 = New<class_st_cc>(class_st_cc_Class);
    class_st_cc_setup(st2, SIMATK_CALL, &f.dest, &f.bcc, &f.loc, 0);
    // 120 characters against room for 100. Unlike a number that is too long, this does not cost
    // the answer its result.
    Answer(st2, Resp(0x52, 0, {SbAlpha(std::u16string(120, u'a'))}), 0x09D1);
    ASSERT_NE(class_st_cc_result(st2), nullptr);
    EXPECT_EQ(class_st_cc_result(st2)->alpha->length, 100);
}

// ==== SIM_SAT_REQ ====

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// Pins the request byte by byte. The sub-blocks start at 8, 20, 40 and 52, each offset being the
// sum of the rounded lengths before it.
TEST_F(SimatkSt, SimSatReqForACallHoldsLocationAddressAndBothCapabilities) {
    CcFixture f;
    f.dest = Dest("0123", 0x81);
    f.bcc.ccp1_length = 3;
    std::memcpy(f.bcc.ccp1, "\x04\x01\xA0", 3);
    f.bcc.ccp2_length = 1;
    f.bcc.ccp2[0] = 0x55;
    auto* st = New<class_st_cc>(class_st_cc_Class, 0xC1);
    class_st_cc_setup(st, SIMATK_CALL, &f.dest, &f.bcc, &f.loc, 1);
    // False means the request is out and the state waits for its answer.
    EXPECT_FALSE(class_st_run(st));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].resource, 9);
    const Bytes& m = g_sent[0].payload;
    // Location 12, address (2 × 4 + 13) & ~3 = 20, CCP1 (3 + 9) & ~3 = 12,
    // CCP2 (1 + 9) & ~3 = 8.
    ASSERT_EQ(m.size(), 8u + 12 + 20 + 12 + 8);
    // Byte 3 repeats the last argument of setup and byte 4 counts the sub-blocks: location,
    // address and two capabilities.
    EXPECT_EQ(Sub(m, 0, 8), (Bytes{0xC1, 0xD0, 0x75, 1, 4, 0, 0, 0}));
    // Four header bytes, seven bytes of location and one of padding.
    EXPECT_EQ(Sub(m, 8, 12), (Bytes{0, 0x27, 0, 12, 0x00, 0xF1, 0x20, 0x00, 0x01, 0x00, 0x01, 0}));
    EXPECT_EQ(Sub(m, 20, 20),
              (Bytes{0, 0x22, 0, 20, 1, 0x81, 5, 0, 0, '0', 0, '1', 0, '2', 0, '3', 0, 0, 0, 0}));
    // Byte 4 is the capability's length plus one and byte 5 the length itself, here 4 and 3.
    EXPECT_EQ(Sub(m, 40, 12), (Bytes{0, 0x25, 0, 12, 4, 3, 0x04, 0x01, 0xA0, 0, 0, 0}));
    EXPECT_EQ(Sub(m, 52, 8), (Bytes{0, 0x26, 0, 8, 2, 1, 0x55, 0}));
}

// The lengths sit on both sides of each rounding step. A USSD string of 6 characters needs 6 + 6 =
// 12 bytes and no padding, one of 7 needs 13 and grows to 16; an address of one digit needs 8 + 4
// = 12, one of two needs 14 and grows to 16.
TEST_F(SimatkSt, SimSatReqSubBlockLengthsAreRoundedAsTheSimServerWalksThem) {
    CcFixture f;
    struct Case {
        std::uint8_t kind;
        std::string dest;
        std::uint8_t ccp1;
        std::uint32_t dest_length;  // of the destination sub-block
    };
    // Address and SS string (2n + 13) & ~3, USSD (n + 9) & ~3, CCP (n + 9) & ~3.
    const Case cases[] = {
        {SIMATK_CALL, "1", 0, 12},  {SIMATK_CALL, "12", 1, 16},  {SIMATK_CALL, "123", 2, 16},
        {SIMATK_CALL, "1234", 3, 20}, {SIMATK_SS, "*21#", 0, 20}, {SIMATK_SS, "*#06#", 0, 20},
        {SIMATK_USSD, "*10#", 0, 12}, {SIMATK_USSD, "*100#", 0, 12}, {SIMATK_USSD, "*1000#", 0, 12},
        {SIMATK_USSD, "*10000#", 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        g_sent.clear();
        // The USSD sub-block keeps this value in byte 5, and the test expects 0x0F there.
        f.dest = Dest(c.dest, c.kind == SIMATK_USSD ? 0x0F : SIMATK_TON_NPI_NONE);
        f.bcc.ccp1_length = c.ccp1;
        f.bcc.ccp2_length = 0;
        auto* st = New<class_st_cc>(class_st_cc_Class);
        class_st_cc_setup(st, c.kind, &f.dest, c.kind == SIMATK_CALL ? &f.bcc : nullptr, &f.loc, 0);
        class_st_run(st);
        ASSERT_EQ(g_sent.size(), 1u);
        const Bytes& m = g_sent[0].payload;
        EXPECT_EQ(m[3], 0);
        // A call sends location, address and first capability even when that capability is empty;
        // the second one is left out at length 0. The other kinds send location and string only.
        EXPECT_EQ(m[4], c.kind == SIMATK_CALL ? 3 : 2);
        // An empty first capability still takes (0 + 9) & ~3 = 8 bytes.
        const std::uint32_t ccp = c.kind == SIMATK_CALL ? (c.ccp1 + 9u) & ~3u : 0;
        ASSERT_EQ(m.size(), 8u + 12 + c.dest_length + ccp);
        const std::uint8_t id = c.kind == SIMATK_CALL ? 0x22 : c.kind == SIMATK_SS ? 0x28 : 0x2A;
        EXPECT_EQ(Sub(m, 20, 4), (Bytes{0, id, 0, static_cast<std::uint8_t>(c.dest_length)}));
        if (c.kind == SIMATK_USSD) {
            // The sub-block starts at 20, so this is its byte 4. The USSD layout keeps its count
            // there; the address and SS layouts keep it in byte 6, read from m[26] below.
            EXPECT_EQ(m[24], c.dest.size() + 1);
            EXPECT_EQ(m[25], 0x0F);
            EXPECT_EQ(std::string(m.begin() + 26, m.begin() + 26 + c.dest.size()), c.dest);
        } else {
            EXPECT_EQ(m[26], c.dest.size() + 1);
        }
        if (c.kind == SIMATK_CALL) {
            EXPECT_EQ(Sub(m, 20 + c.dest_length, 6),
                      (Bytes{0, 0x25, 0, static_cast<std::uint8_t>(ccp), static_cast<std::uint8_t>(c.ccp1 + 1),
                             c.ccp1}));
        }
    }
}

// A string is marked when at least two characters come before "**" and exactly two plus a final
// hash come after it. The mark is a TON/NPI flagged as present with value 0xFF.
TEST_F(SimatkSt, SimSatReqSsStringWithAnEmptyFieldIsMarkedWithTonNpiFF) {
    struct Case {
        std::string ss;
        std::uint8_t ton_npi;
        // Expected bytes 4 and 5 of the string's sub-block: the flag for a TON/NPI and its value.
        std::uint8_t byte4, byte5;
    };
    // The rows that miss the pattern each break it in one place. In the last row the pattern fits,
    // but the TON/NPI that was given goes out unchanged.
    const Case cases[] = {
        {"*21**13#", SIMATK_TON_NPI_NONE, 1, 0xFF},  // an empty field
        {"*21*123#", SIMATK_TON_NPI_NONE, 0, 0},
        {"*2**13#", SIMATK_TON_NPI_NONE, 0, 0},      // a single digit before the field
        {"*21**1#", SIMATK_TON_NPI_NONE, 0, 0},      // one character after it
        {"*21**134#", SIMATK_TON_NPI_NONE, 0, 0},    // three
        {"*21**13#5", SIMATK_TON_NPI_NONE, 0, 0},    // more after the hash
        {"*217**ab#", SIMATK_TON_NPI_NONE, 1, 0xFF},
        {"*21**13#", 0x91, 1, 0x91},                 // a TON/NPI is given
    };
    CcFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ss);
        g_sent.clear();
        f.dest = Dest(c.ss, c.ton_npi);
        auto* st = New<class_st_cc>(class_st_cc_Class);
        class_st_cc_setup(st, SIMATK_SS, &f.dest, nullptr, &f.loc, 0);
        class_st_run(st);
        ASSERT_EQ(g_sent.size(), 1u);
        const Bytes& m = g_sent[0].payload;
        EXPECT_EQ(m[21], 0x28);
        EXPECT_EQ(m[24], c.byte4);
        EXPECT_EQ(m[25], c.byte5);
        EXPECT_EQ(m[26], c.ss.size() + 1);
    }
}

// A capability takes at most 15 bytes, so one of 16 stops the request before anything reaches the
// port.
TEST_F(SimatkSt, SimSatReqThatCannotBeWrittenCompletesWithoutAResult) {
    CcFixture f;
    f.bcc.ccp1_length = 16;  // beyond the record's room
    auto* st = New<class_st_cc>(class_st_cc_Class);
    class_st_cc_setup(st, SIMATK_CALL, &f.dest, &f.bcc, &f.loc, 0);
    // True means the state is already finished. No answer will follow, so a caller must not wait
    // for one; the null result and the error byte tell it that the request failed.
    EXPECT_TRUE(class_st_run(st));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(class_st_cc_result(st), nullptr);
    EXPECT_EQ(st->base.m_error, 1);
}

// ==== Bearer check ====

TEST_F(SimatkSt, BearerCheckCodesGiveTheCallModes) {
    // Pairs of code and call mode. Codes outside the list, among them 0, 2 and 0xFF, fall back to
    // mode 16, and the modes do not rise with the codes, so the mapping cannot be computed.
    const std::pair<std::uint8_t, std::uint8_t> table[] = {{1, 0},  {3, 1},  {4, 2},  {5, 3},  {6, 5},
                                                           {7, 8},  {8, 7},  {9, 4},  {2, 16}, {0, 16},
                                                           {10, 16}, {0xFF, 16}};
    for (const auto& [code, mode] : table) EXPECT_EQ(class_st_cschk_mode(code), mode) << int(code);
}

// The bearer check returns 1 here, which the table above maps to mode 0. The state therefore
// finishes within its run and sends nothing.
TEST_F(SimatkSt, BearerCheckOnTheSimulationGivesCallModeZeroAtOnce) {
    SimatkBcc bcc{};
    bcc.ccp1_length = 2;
    bcc.ccp1[0] = 0xA0;
    EXPECT_EQ(kavo_cs_bearer_check(2, bcc.ccp1, 0, nullptr, 0), 1);
    auto* st = New<class_st_cschk>(class_st_cschk_Class);
    EXPECT_EQ(class_st_cschk_result(st) != nullptr, true);  // error 0 after construction
    class_st_cschk_setup(st, &bcc);
    // Setup withdraws the result a new state appears to have, so a result only counts if setup
    // came first.
    EXPECT_EQ(class_st_cschk_result(st), nullptr);
    EXPECT_TRUE(class_st_run(st));
    EXPECT_TRUE(g_sent.empty());
    ASSERT_NE(class_st_cschk_result(st), nullptr);
    EXPECT_EQ(*class_st_cschk_result(st), 0);
}

// ==== Local answers ====

TEST_F(SimatkSt, LocalAnswersOfTheGsmStackServicesAndTheCsdServer) {
    struct Case {
        const char* what;
        std::uint8_t resource;
        Bytes request;
        Bytes answer;  // empty: none
    };
    // The CSD server decides by byte 10, so the short request ends just before it. Each request
    // starts with 0x44, which the answer has to repeat.
    Bytes csd_on(12, 0), csd_off(12, 0), csd_two(12, 0), csd_short(10, 0);
    csd_on[0] = csd_off[0] = csd_two[0] = csd_short[0] = 0x44;
    csd_on[10] = 1;
    csd_two[10] = 2;
    // The answers repeat byte 0 of the request, and those from resource 0x32 also repeat the
    // operation in byte 2. In the call-control answer each element's second byte is its full
    // length: 12 for the cell, and 16 for 4 bytes of header, 9 of capability and 3 of padding.
    const Case cases[] = {
        {"service status", 0x32, {0x41, 0, 0, 0}, {0x41, 0x01, 0, 1, 0, 4, 0x81, 0}},
        {"local information", 0x32, {0x42, 0, 3, 1, 1, 4, 0, 0},
         {0x42, 0x01, 3, 1, 3, 0xA0, 0x00, 0xF1, 0x20, 0xFF, 0x00, 0x01, 0x00, 0x01}},
        {"call-control information", 0x32, {0x43, 0, 6, 0},
         {0x43, 0x01, 6, 2, 3, 12, 0x00, 0xF1, 0x20, 0xFF, 0x00, 0x01, 0x00, 0x01, 0, 0,
          5, 16, 4, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
        {"operation 7", 0x32, {0x44, 0, 7, 0}, {0x44, 0x01, 7, 1, 6, 4, 0, 0}},
        {"operation 1", 0x32, {0x45, 0, 1, 0}, {}},
        {"operation 0xFF", 0x32, {0x45, 0, 0xFF, 0}, {}},
        {"GSS request without operation", 0x32, {0x45, 0}, {}},
        {"CSD byte 10 = 1", 0x16, csd_on,
         {0x44, 0x01, 0, 1, 1, 0, 0, 1, 0, 0x10, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0}},
        {"CSD byte 10 = 0", 0x16, csd_off, {0x44, 0x01, 0, 1, 1, 0, 0, 0}},
        {"CSD byte 10 = 2", 0x16, csd_two, {}},
        {"CSD request without byte 10", 0x16, csd_short, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_local.clear();
        g_sent.clear();
        // Through a state's send: freed, answered locally, nothing sent on.
        auto* st = New<class_st_service>(class_st_service_Class, c.request[0]);
        // The send takes the message over, so it needs a block of its own.
        std::uint8_t* copy = CM_KMFMes_Alloc(static_cast<std::uint32_t>(c.request.size()));
        std::memcpy(copy, c.request.data(), c.request.size());
        // Counted while the request is still allocated. One block fewer afterwards proves that the
        // request was freed, and LocalAnswer has by then released the answer.
        const std::uint32_t live = LiveBlocks();
        class_st_send_to_server(&st->base, c.resource, copy);
        EXPECT_TRUE(g_sent.empty());
        if (c.answer.empty()) {
            EXPECT_TRUE(g_local.empty());
            EXPECT_EQ(LiveBlocks(), live - 1);
        } else {
            EXPECT_EQ(LocalPayload(c.resource), c.answer);
            EXPECT_EQ(LiveBlocks(), live - 1);
        }
    }
}

// Runs the full circle: the state's request is answered locally, the captured answer is handed
// back to it, and the result is read.
TEST_F(SimatkSt, ServiceAndLocalInformationFromTheLocalAnswers) {
    auto* service = New<class_st_service>(class_st_service_Class, 0xB7);
    class_st_service_setup(service);
    EXPECT_FALSE(class_st_run(service));
    const Bytes answer = LocalPayload(0x32);
    ASSERT_FALSE(answer.empty());
    // The answer carries the state's own byte 0, taken over from its request.
    EXPECT_EQ(answer[0], 0xB7);
    EXPECT_TRUE(Answer(service, answer, 0x3201));
    ASSERT_NE(class_st_service_result(service), nullptr);
    EXPECT_EQ(*class_st_service_result(service), 1);

    // LocalPayload accepts one captured answer only.
    g_local.clear();
    auto* info = New<class_st_local_info>(class_st_local_info_Class, 0xB8);
    class_st_local_info_setup(info);
    EXPECT_FALSE(class_st_run(info));
    const Bytes info_answer = LocalPayload(0x32);
    ASSERT_FALSE(info_answer.empty());
    EXPECT_TRUE(Answer(info, info_answer, 0x3201));
    const SimatkLocation* loc = class_st_local_info_result(info);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(Bytes(loc->mcc_mnc, loc->mcc_mnc + 3), (Bytes{0x00, 0xF1, 0x20}));
    EXPECT_EQ(Bytes(loc->lac, loc->lac + 2), (Bytes{0x00, 0x01}));
    EXPECT_EQ(Bytes(loc->cell_id, loc->cell_id + 2), (Bytes{0x00, 0x01}));

    // Not in service: bit 7 of the status clear.
    auto* off = New<class_st_service>(class_st_service_Class);
    class_st_service_setup(off);
    // The same answer as the local one except that byte 6 is 0x01 instead of 0x81.
    Answer(off, {0xB3, 0x01, 0, 1, 0, 4, 0x01, 0}, 0x3201);
    // Being out of service is a proper result with value 0. A null pointer would mean that no
    // usable answer came.
    ASSERT_NE(class_st_service_result(off), nullptr);
    EXPECT_EQ(*class_st_service_result(off), 0);
}

// ==== cs information ====

TEST_F(SimatkSt, CsInfoResultByCallMode) {
    // The nine capability bytes of the local call-control answer.
    const Bytes speech = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A second capability that comes from the state itself, as the local answer holds only the
    // speech one.
    const Bytes fixed = {0x30, 0x31, 0x32, 0x33};
    struct Case {
        std::uint8_t mode;
        Bytes ccp1, ccp2;
        std::uint8_t repeat;
    };
    // Modes 1 and 2 return only the fixed capability. Modes 3 and 7 put it first with speech
    // second, modes 4, 5 and 8 the other way round. The repeat value is 3 for mode 4 and 1 for the
    // other pairs.
    const Case cases[] = {
        {0, speech, {}, 0},        {6, speech, fixed, 0},    {16, speech, fixed, 0},
        {1, fixed, {}, 0},         {2, fixed, {}, 0},        {3, fixed, speech, 1},
        {7, fixed, speech, 1},     {5, speech, fixed, 1},    {8, speech, fixed, 1},
        {4, speech, fixed, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        g_local.clear();
        auto* st = New<class_st_csinfo>(class_st_csinfo_Class);
        class_st_csinfo_setup(st, c.mode);
        EXPECT_EQ(class_st_csinfo_result(st), nullptr);
        EXPECT_FALSE(class_st_run(st));
        const Bytes answer = LocalPayload(0x32);
        ASSERT_FALSE(answer.empty());
        EXPECT_TRUE(Answer(st, answer, 0x3201));
        const SimatkCsInfo* r = class_st_csinfo_result(st);
        ASSERT_NE(r, nullptr);
        // Modes 6 and 16 take the second capability too but return CCP1 only.
        const Bytes ccp2 = (c.mode == 6 || c.mode == 16) ? Bytes{} : c.ccp2;
        EXPECT_EQ(Bytes(r->bearer.ccp1, r->bearer.ccp1 + r->bearer.ccp1_length), c.ccp1);
        EXPECT_EQ(Bytes(r->bearer.ccp2, r->bearer.ccp2 + r->bearer.ccp2_length), ccp2);
        EXPECT_EQ(r->bearer.bc_repeat, c.repeat);
        EXPECT_EQ(Bytes(r->location.mcc_mnc, r->location.mcc_mnc + 3), (Bytes{0x00, 0xF1, 0x20}));
        EXPECT_EQ(Bytes(r->location.cell_id, r->location.cell_id + 2), (Bytes{0x00, 0x01}));
    }
}

TEST_F(SimatkSt, CsInfoAnswersItCannotUseLeaveItInvalid) {
    // Builds a call-control answer whose capability has bc_length bytes. The cell element starts
    // at byte 4 and the capability element at byte 16. The latter's length is bc_length + 4 for
    // its own header, without padding.
    auto cc_info = [](std::uint8_t bc_length) {
        Bytes b = {0xB3, 0x01, 6, 2, 3, 12, 0x00, 0xF1, 0x20, 0xFF, 0x00, 0x01, 0x00, 0x01, 0, 0,
                   5, static_cast<std::uint8_t>(bc_length + 4), 4, bc_length};
        for (std::uint8_t i = 0; i < bc_length; ++i) b.push_back(i);
        return b;
    };
    Bytes no_cell = cc_info(2);
    // Changes the cell element's id so that it is no longer found; its length stays right, so the
    // walk still reaches the capability.
    no_cell[4] = 4;
    Bytes no_bc = cc_info(2);
    // Does the same to the capability element and leaves the cell intact.
    no_bc[16] = 6;
    Bytes bc_past_end = cc_info(5);
    // The element announces 9 bytes and only 8 remain.
    bc_past_end.resize(bc_past_end.size() - 1);
    struct Case {
        const char* what;
        Bytes answer;
        std::uint16_t key;
        bool valid;
    };
    const Case cases[] = {
        {"15 capability bytes", cc_info(15), 0x3201, true},
        {"16 capability bytes", cc_info(16), 0x3201, false},
        {"the failure answer", cc_info(2), 0x3202, false},
        {"another key", cc_info(2), 0x0162, false},
        {"no cell information", no_cell, 0x3201, false},
        {"no speech capability", no_bc, 0x3201, false},
        {"capability past the end", bc_past_end, 0x3201, false},
        {"only a header", {0xB3, 0x01, 6, 2}, 0x3201, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* st = New<class_st_csinfo>(class_st_csinfo_Class);
        class_st_csinfo_setup(st, 0);
        // The run also produces a local answer. It is ignored, and the state is given the case's
        // answer instead.
        class_st_run(st);
        EXPECT_TRUE(Answer(st, c.answer, c.key));
        EXPECT_EQ(st->valid, c.valid ? 1 : 0);
        EXPECT_EQ(class_st_csinfo_result(st) != nullptr, c.valid);
        // The error byte is not the cs information state's.
        EXPECT_EQ(st->base.m_error, 0);
    }
}

// ==== The other requests and answers ====

TEST_F(SimatkSt, EmergencyCheckRequestReadsAsTheCallServersMessage) {
    const SimatkDest d = Dest("112");
    auto* st = New<class_st_chkemerg>(class_st_chkemerg_Class, 0xC5);
    class_st_chkemerg_setup(st, d.chars, d.length);
    EXPECT_FALSE(class_st_run(st));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].resource, 1);
    const Bytes& m = g_sent[0].payload;
    // Unlike the SIM sub-blocks, the number is sent low byte first. Byte 2 is its length without
    // the terminator: 4 header bytes, 6 for the digits and 2 for the zero make 12.
    EXPECT_EQ(m, (Bytes{0xC5, 0x61, 3, 0, '1', 0, '1', 0, '2', 0, 0, 0}));  // 2n + 6 bytes
    CallMsgRecord rec{};
    // Reading the bytes back with the call messages' own unpacker shows that both sides agree on
    // the layout. A return of 0 would mean failure.
    ASSERT_NE(call_msg_unpack_fixed(CALL_EMERGENCY_CHECK_REQ, m.data(), static_cast<std::uint32_t>(m.size()), &rec,
                                    0),
              0u);
    EXPECT_EQ(rec.head.id, CALL_EMERGENCY_CHECK_REQ);
    ASSERT_EQ(rec.emergency_check.number_length, 3);
    EXPECT_EQ(rec.emergency_check.number[0], u'1');
    EXPECT_EQ(rec.emergency_check.number[2], u'2');
    EXPECT_EQ(rec.emergency_check.search_mode, 0);
    // Releases what the unpacked record holds; otherwise the block count in TearDown would not
    // match.
    call_msg_texts_free(&rec);

    // Byte 2 of the answer is the value handed out as the result.
    EXPECT_TRUE(Answer(st, {0xC5, 0x62, 1, 0}, 0x0162));
    ASSERT_NE(class_st_chkemerg_result(st), nullptr);
    EXPECT_EQ(*class_st_chkemerg_result(st), 1);
}

// A phonebook answer 0x08 with or without the status sub-block.
Bytes PhonebookAnswer(bool status) {
    // The message is built from a node tree. The finished payload is separate from the tree, so
    // the tree is freed here and Take frees the payload.
    kmf_msg_node* node = kmf_msg_node_new(0x08);
    node->header[0] = 0xB3;
    if (status) {
        kmf_sb_node* sb = kmf_sb_new(15);
        kmf_sb_bytes(sb)[4] = 0x3B;
        kmf_sb_append(node, sb);
    }
    std::uint8_t* payload = nullptr;
    kmf_msg_build(node, &payload);
    kmf_msg_node_free(node);
    return Take(payload);
}

TEST_F(SimatkSt, FdnCheckRequestAndTheTwoAnswers) {
    const SimatkDest d = Dest("0123");
    auto* st = New<class_st_fdn>(class_st_fdn_Class, 0xC6);
    class_st_fdn_setup(st, &d);
    EXPECT_FALSE(class_st_run(st));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].resource, 3);
    Msg req(g_sent[0].payload);
    kmf_msg_node* tree = nullptr;
    // The request is checked through the parser instead of by offsets, so its sub-block is found
    // by id wherever it stands.
    ASSERT_TRUE(kmf_msg_parse(req.p, &tree));
    EXPECT_EQ(Bytes(tree->header, tree->header + 14),
              (Bytes{0xC6, 7, 1, 3, 0, 1, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF}));
    kmf_sb_node* number = kmf_sb_find(tree, 11, nullptr);
    ASSERT_NE(number, nullptr);
    const std::uint8_t* b = kmf_sb_bytes(number);
    // Counts bytes, not characters, and includes the terminator: 10 for "0123".
    EXPECT_EQ(b[9], 2 * 4 + 2);
    ucs2_char text[5];
    // Copied out instead of cast, so reading it as 16-bit characters does not depend on how the
    // sub-block is aligned.
    std::memcpy(text, b + 10, sizeof text);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text), 5), std::u16string(u"0123\0", 5));
    kmf_msg_node_free(tree);

    // The status sub-block alone decides: without it the result is 1, with it 0. Both are valid
    // results, so the pointer is checked before the value.
    EXPECT_TRUE(Answer(st, PhonebookAnswer(false), 0x0308));
    ASSERT_NE(class_st_fdn_result(st), nullptr);
    EXPECT_EQ(*class_st_fdn_result(st), 1);
    // Setup clears the previous result and makes the state ready for another answer without a new
    // run.
    class_st_fdn_setup(st, &d);
    EXPECT_TRUE(Answer(st, PhonebookAnswer(true), 0x0308));
    ASSERT_NE(class_st_fdn_result(st), nullptr);
    EXPECT_EQ(*class_st_fdn_result(st), 0);
}

TEST_F(SimatkSt, UiStatesSendTheirMessagesToTheUi) {
    SimatkText alpha;
    tlv_text_init(&alpha);
    const std::uint8_t hi[] = {0, 'H', 0, 'i'};
    ASSERT_TRUE(tlv_text_set_bytes(&alpha, true, hi, 2));
    SimatkDest number = Dest("0123", 0x81);
    SimatkBcc bcc{};
    bcc.ccp1_length = 2;
    bcc.ccp1[0] = 0x11;
    bcc.ccp1[1] = 0x22;
    const std::uint8_t duration[2] = {1, 10};

    auto* a = New<class_st_alpha>(class_st_alpha_Class, 0xD1);
    class_st_alpha_setup(a, &alpha, 2);
    EXPECT_FALSE(class_st_run(a));
    auto* call = New<class_st_pcmdcall>(class_st_pcmdcall_Class, 0xD2);
    class_st_pcmdcall_setup(call, &number, &alpha, &bcc, 1, 0x05, duration);
    // Set after setup; the value has to arrive as call_mode in the message.
    class_st_pcmdcall_set_mode(call, 3);
    EXPECT_FALSE(class_st_run(call));
    auto* nobcc = New<class_st_pcmdcall>(class_st_pcmdcall_Class, 0xD3);
    // Alpha identifier, capabilities and duration may all be null. The message then carries an
    // empty capability and no alpha identifier.
    class_st_pcmdcall_setup(nobcc, &number, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_FALSE(class_st_run(nobcc));

    ASSERT_EQ(g_sent.size(), 3u);
    for (const Sent& s : g_sent) EXPECT_EQ(s.resource, 0x5A);
    const Bytes& ntf = g_sent[0].payload;
    EXPECT_EQ(Sub(ntf, 0, 8), (Bytes{0xD1, 0x10, 4, 0, 0, 2, 1, 0}));
    SimatkAlphaNtf rntf{};
    // The text has to be initialised before the unpacker fills it, and is freed once it has been
    // checked.
    tlv_text_init(&rntf.alpha);
    ASSERT_TRUE(simatk_alpha_ntf_unpack(ntf.data(), static_cast<std::uint32_t>(ntf.size()), &rntf));
    EXPECT_EQ(rntf.alpha.length, 2);
    tlv_text_free(&rntf.alpha);

    SimatkSetupCall rc{};
    tlv_text_init(&rc.alpha);
    const Bytes& sc = g_sent[1].payload;
    EXPECT_EQ(sc[0], 0xD2);
    ASSERT_TRUE(simatk_setup_call_req_unpack(sc.data(), static_cast<std::uint32_t>(sc.size()), &rc));
    EXPECT_EQ(rc.command, 0x05);
    EXPECT_EQ(rc.call_mode, 3);
    EXPECT_EQ(rc.alpha.length, 2);
    EXPECT_EQ(rc.bcc.ccp1_length, 2);
    EXPECT_EQ(rc.duration_unit, 1);
    EXPECT_EQ(rc.duration_interval, 10);
    EXPECT_EQ(DestText(&rc.number), "0123");
    tlv_text_free(&rc.alpha);
    const Bytes& sc2 = g_sent[2].payload;
    // The record still holds the values of the first message. The length 0 and the absent alpha
    // identifier below therefore show that the unpacker overwrites them.
    ASSERT_TRUE(simatk_setup_call_req_unpack(sc2.data(), static_cast<std::uint32_t>(sc2.size()), &rc));
    EXPECT_EQ(rc.bcc.ccp1_length, 0);
    EXPECT_EQ(rc.alpha.present, 0);
    tlv_text_free(&rc.alpha);
    tlv_text_free(&alpha);
}

TEST_F(SimatkSt, ConsultationGoesToTheUiAsACopyAndKeepsTheAnswer) {
    Msg consultation({0xB0, 0x43, 0xFA, 1, 2, 3});
    auto* st = New<class_st_pcmdother>(class_st_pcmdother_Class, 0xB9);
    class_st_pcmdother_setup(st, consultation.p);
    EXPECT_FALSE(class_st_run(st));
    ASSERT_EQ(g_sent.size(), 1u);
    // Only byte 0 differs from the original: it becomes the state's own, so that the UI's answer
    // can be matched to it.
    EXPECT_EQ(g_sent[0].payload, (Bytes{0xB9, 0x43, 0xFA, 1, 2, 3}));
    EXPECT_EQ(consultation.p[0], 0xB0);  // the request's own message is left alone
    // Derived from the consultation in setup or run: for message 0x43 the state waits for 0x4D.
    EXPECT_EQ(st->expected, 0x4D);
    // Held by the test and not passed through Answer, because the state returns this very pointer.
    // The block remains the test's and is freed when the body ends.
    Msg answer({0xB9, 0x4D, 0xFA, 0x00, 0x00});
    EXPECT_TRUE(class_st_answer(st, answer.p, 0x5A4D));
    EXPECT_EQ(class_st_pcmdother_result(st), answer.p);
}

// ==== Answers that do not match, class by class ====

TEST_F(SimatkSt, NonMatchingAnswerPerClass) {
    SimatkText alpha;
    tlv_text_init(&alpha);
    const std::uint8_t x[] = {0, 'x'};
    tlv_text_set_bytes(&alpha, true, x, 1);
    SimatkDest d = Dest("0123");
    SimatkBcc bcc{};
    CcFixture f;
    Msg consultation({0xB0, 0x41, 0xFA});
    // A message none of the states expects: the common reply of resource 0x5A.
    const Bytes wrong = {0xB3, 0xF0, 1, 0, 0, 0, 0, 0};
    const std::uint16_t wrong_key = 0x5AF0;

    struct Case {
        const char* what;
        void* st;
        // Two states keep 0xFF and the others change to 1. In both cases no result may be offered.
        std::uint8_t error_after;       // the error byte after the wrong answer
        // Hides the differing result types behind one signature. The lambdas capture nothing,
        // which is what lets them convert to a plain function pointer.
        bool (*has_result)(void* st);
    };
    auto* service = New<class_st_service>(class_st_service_Class);
    class_st_service_setup(service);
    auto* info = New<class_st_local_info>(class_st_local_info_Class);
    class_st_local_info_setup(info);
    auto* emerg = New<class_st_chkemerg>(class_st_chkemerg_Class);
    class_st_chkemerg_setup(emerg, d.chars, d.length);
    auto* fdn = New<class_st_fdn>(class_st_fdn_Class);
    class_st_fdn_setup(fdn, &d);
    auto* cc = New<class_st_cc>(class_st_cc_Class);
    class_st_cc_setup(cc, SIMATK_CALL, &f.dest, &f.bcc, &f.loc, 0);
    auto* a = New<class_st_alpha>(class_st_alpha_Class);
    class_st_alpha_setup(a, &alpha, 1);
    auto* call = New<class_st_pcmdcall>(class_st_pcmdcall_Class);
    class_st_pcmdcall_setup(call, &d, &alpha, &bcc, 0, 0, nullptr);
    auto* ss = New<class_st_pcmdss>(class_st_pcmdss_Class);
    class_st_pcmdss_setup(ss, &d, &alpha);
    auto* ussd = New<class_st_pcmdussd>(class_st_pcmdussd_Class);
    class_st_pcmdussd_setup(ussd, &d, &alpha);
    auto* other = New<class_st_pcmdother>(class_st_pcmdother_Class);
    class_st_pcmdother_setup(other, consultation.p);

    const Case cases[] = {
        {"service", service, 0xFF,
         [](void* s) { return class_st_service_result(static_cast<class_st_service*>(s)) != nullptr; }},
        {"local info", info, 1,
         [](void* s) { return class_st_local_info_result(static_cast<class_st_local_info*>(s)) != nullptr; }},
        {"emergency check", emerg, 1,
         [](void* s) { return class_st_chkemerg_result(static_cast<class_st_chkemerg*>(s)) != nullptr; }},
        {"FDN", fdn, 1, [](void* s) { return class_st_fdn_result(static_cast<class_st_fdn*>(s)) != nullptr; }},
        {"call control", cc, 1, [](void* s) { return class_st_cc_result(static_cast<class_st_cc*>(s)) != nullptr; }},
        {"alpha", a, 0xFF, [](void* s) { return class_st_alpha_result(static_cast<class_st_alpha*>(s)) != 0; }},
        {"SET UP CALL", call, 1,
         [](void* s) { return class_st_pcmdcall_result(static_cast<class_st_pcmdcall*>(s)) != nullptr; }},
        {"SEND SS", ss, 1,
         [](void* s) { return class_st_pcmdss_result(static_cast<class_st_pcmdss*>(s)) != nullptr; }},
        {"SEND USSD", ussd, 1,
         [](void* s) { return class_st_pcmdussd_result(static_cast<class_st_pcmdussd*>(s)) != nullptr; }},
        {"consultation", other, 1,
         [](void* s) { return class_st_pcmdother_result(static_cast<class_st_pcmdother*>(s)) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        class_st_run(c.st);
        // A message that does not match still finishes the state, so it does not go on waiting.
        EXPECT_TRUE(Answer(c.st, wrong, wrong_key));
        // Valid for all of them because each state structure begins with its class_st part.
        EXPECT_EQ(static_cast<class_st*>(c.st)->m_error, c.error_after);
        EXPECT_FALSE(c.has_result(c.st));
    }
    // The call-control state also records why: cause 2, the same as for another key or service
    // type.
    EXPECT_EQ(cc->cause, 2);
    // The cs information state marks itself invalid instead.
    auto* cs = New<class_st_csinfo>(class_st_csinfo_Class);
    class_st_csinfo_setup(cs, 0);
    class_st_run(cs);
    EXPECT_TRUE(Answer(cs, wrong, wrong_key));
    EXPECT_EQ(cs->valid, 0);
    EXPECT_EQ(class_st_csinfo_result(cs), nullptr);
    tlv_text_free(&alpha);
}

TEST_F(SimatkSt, UiAnswersThatMatch) {
    SimatkText alpha;
    tlv_text_init(&alpha);
    const std::uint8_t x[] = {0, 'x'};
    tlv_text_set_bytes(&alpha, true, x, 1);
    SimatkDest d = Dest("*21#");

    auto* a = New<class_st_alpha>(class_st_alpha_Class);
    class_st_alpha_setup(a, &alpha, 2);
    class_st_run(a);
    // Byte 2 becomes the result. It is a plain number here and not a pointer, with 0 standing for
    // no answer.
    EXPECT_TRUE(Answer(a, {0xB3, 0x11, 1, 0, 0}, 0x5A11));
    EXPECT_EQ(class_st_alpha_result(a), 1);

    SimatkResult result{};
    result.general = 0x00;
    result.add_info_length = 1;
    result.add_info[0] = 0x07;
    auto* call = New<class_st_pcmdcall>(class_st_pcmdcall_Class);
    class_st_pcmdcall_setup(call, &d, nullptr, nullptr, 0, 0, nullptr);
    class_st_run(call);
    // The answer is packed by the UI side's own function and read by the state, so a change to one
    // side's layout fails here.
    EXPECT_TRUE(Answer(call, Take(simatk_setup_call_resp_pack(&result)), 0x5A52));
    ASSERT_NE(class_st_pcmdcall_result(call), nullptr);
    EXPECT_EQ(class_st_pcmdcall_result(call)->add_info[0], 0x07);

    auto* ss = New<class_st_pcmdss>(class_st_pcmdss_Class);
    class_st_pcmdss_setup(ss, &d, nullptr);
    class_st_run(ss);
    // The SET UP CALL answer is not the SEND SS answer.
    EXPECT_TRUE(Answer(ss, Take(simatk_setup_call_resp_pack(&result)), 0x5A52));
    EXPECT_EQ(class_st_pcmdss_result(ss), nullptr);
    // The refused answer ended the state. Setup makes it ready again, and the right answer is then
    // accepted.
    class_st_pcmdss_setup(ss, &d, nullptr);
    EXPECT_TRUE(Answer(ss, Take(simatk_send_ss_resp_pack(&result)), 0x5A51));
    ASSERT_NE(class_st_pcmdss_result(ss), nullptr);

    SimatkUssdResult ur{};
    ur.general = 0;
    ur.dcs = 0x0F;
    ur.text_length = 2;
    ur.text[0] = 'o';
    ur.text[1] = 'k';
    auto* ussd = New<class_st_pcmdussd>(class_st_pcmdussd_Class);
    class_st_pcmdussd_setup(ussd, &d, nullptr);
    class_st_run(ussd);
    EXPECT_TRUE(Answer(ussd, Take(simatk_send_ussd_resp_pack(&ur)), 0x5A66));
    ASSERT_NE(class_st_pcmdussd_result(ussd), nullptr);
    EXPECT_EQ(class_st_pcmdussd_result(ussd)->text_length, 2);
    tlv_text_free(&alpha);
}

// Follows the status through a state's life: 0 when new, 0xFF in the error byte while it waits,
// then 1 with the cause once it has failed.
TEST_F(SimatkSt, StatusIsTheErrorByteAndTheFirstOwnByte) {
    auto* st = New<class_st_cc>(class_st_cc_Class);
    EXPECT_EQ(class_st_status(&st->base), 0x0000);
    CcFixture f;
    class_st_cc_setup(st, SIMATK_SS, &f.dest, nullptr, &f.loc, 0);
    EXPECT_EQ(class_st_status(&st->base), 0xFF00);
    // Status 0x57 is cause 4, so the two bytes join to 0x0104. No run is needed for the answer to
    // be read.
    Answer(st, Resp(0x57, 0, {}), 0x09D1);
    EXPECT_EQ(class_st_status(&st->base), 0x0104);
}

}  // namespace
