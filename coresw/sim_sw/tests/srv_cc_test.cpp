// The call-control and fixed-dialling check services on the SIM server of
// srv_harness.h: SIM_SAT_REQ read into the upper layer's call-control
// request, the result record turned into SIM_SAT_RESP, and the FDN check's
// phonebook queries and answers. The upper layer's request and the
// phonebook queries are taken by the test's own ports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_cc.h"
#include "srv_fuzz_support.h"
#include "srv_harness.h"

namespace srv_cc_test {

namespace {

using srvt::Bytes;

// ---- Building requests ----

void Put16(Bytes& b, std::uint16_t v) {
    // The high byte goes first, so 0x1234 is stored as 0x12, 0x34. The ids, lengths and characters
    // of the client's requests and answers have this order.
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// A sub-block: id, total length, the data (bytes 4 on).
Bytes Sb(std::uint16_t id, const Bytes& data, int length = -1) {
    Bytes b;
    Put16(b, id);
    // Without `length` the field counts the 4 head bytes and the data, so 8 data bytes give 12. A
    // given `length` is written as it stands while the data stays the same, which lets a test make
    // the two disagree.
    Put16(b, static_cast<std::uint16_t>(length < 0 ? 4 + data.size() : length));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An address or SS string sub-block: TON/NPI present and value, the text
// with its terminator (`terminated` false: without), padded to a multiple
// of 4.
Bytes Number(std::uint16_t id, std::uint8_t ton_present, std::uint8_t ton, const std::u16string& text,
             bool terminated = true) {
    // The count includes the terminator: u"0123" gives 5, or 4 when `terminated` is false. In the
    // second case the reader meets a last character that is not zero and has to refuse the number.
    Bytes d = {ton_present, ton, static_cast<std::uint8_t>(text.size() + (terminated ? 1 : 0)), 0};
    for (char16_t c : text) Put16(d, c);
    if (terminated) Put16(d, 0);
    while ((d.size() + 4) % 4) d.push_back(0);
    // The padding counts the 4 head bytes that Sb() puts in front. For u"0123" the data is 4 + 8 +
    // 2 = 14 bytes, 18 with the head, so two zeros follow and the length field says 20.
    return Sb(id, d);
}

const Bytes kLocation = {0x62, 0xF2, 0x10, 0x00, 0x01, 0x00, 0x2A};
// This sub-block is 4 + 7 = 11 bytes and is not padded, so one that follows it starts at an odd
// offset. The reader must step by the written length and not round it up to a multiple of 4.
Bytes Location() { return Sb(SIM_SB_LOCATION, Bytes(kLocation.begin(), kLocation.end())); }
// A count byte stands before the bytes, because the padded length no longer tells where they end.
// {0x04, 0x60} becomes 02 04 60 00, a sub-block of 8 bytes of which the reader may take two.
Bytes Lv(std::uint16_t id, const Bytes& bytes) {
    Bytes d = {static_cast<std::uint8_t>(bytes.size())};
    d.insert(d.end(), bytes.begin(), bytes.end());
    while ((d.size() + 4) % 4) d.push_back(0);
    return Sb(id, d);
}

// The head is 8 bytes with the number of sub-blocks in byte 4. `count` replaces that number
// without adding a block, for a request that promises more than it holds.
Bytes SatReq(std::uint8_t tid, std::uint8_t keep, const std::vector<Bytes>& blocks, int count = -1) {
    Bytes b = {tid, SIM_SAT_REQ, SIM_SAT_CALL_CONTROL, keep,
               static_cast<std::uint8_t>(count < 0 ? blocks.size() : count), 0, 0, 0};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// A null pointer gives an empty vector whatever `n` is, so a field that the record leaves out
// compares equal to {}.
Bytes Of(const std::uint8_t* p, std::size_t n) { return p ? Bytes(p, p + n) : Bytes{}; }

// ---- The reader ----

TEST(SimCcRequest, SubBlocksReadIntoTheCallControlRecord) {
    // An empty `ccp1` or `ccp2` also means that the record's present flag has to be 0. `keep` is
    // the value expected in the record, not the one sent: the SS string case sends 7 and expects
    // 1.
    struct Case {
        const char* name;
        Bytes request;
        std::uint8_t type;
        Bytes value, ccp1, ccp2;
        std::uint8_t keep;
    };
    const Bytes ccp1 = {0x04, 0x60}, ccp2 = {0x03, 0x11, 0x22};
    // The expected value is the TON/NPI byte, then two digits a byte with the first in the low
    // half: u"0123" gives 0x10, 0x32. `*` is coded as A and `#` as B, so u"*21#" gives 0x2A, 0xB1.
    // An odd digit is filled up with F, so u"1" gives 0xF1. A leading + adds no digit but makes
    // the coder's own TON/NPI 0x91, used only when the request gives none.
    const Case cases[] = {
        {"address with its TON/NPI", SatReq(1, 1, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123"), Location(), Lv(SIM_SB_CCP1, ccp1)}),
         UPL_CC_ADDRESS, {0x81, 0x10, 0x32}, ccp1, {}, 1},
        {"the request's TON/NPI before the coder's", SatReq(1, 0, {Location(), Number(SIM_SB_ADDRESS, 1, 0xA1, u"+4912")}),
         UPL_CC_ADDRESS, {0xA1, 0x94, 0x21}, {}, {}, 0},
        {"no TON/NPI given: the coder's", SatReq(1, 0, {Location(), Number(SIM_SB_ADDRESS, 0, 0xA1, u"+4912")}),
         UPL_CC_ADDRESS, {0x91, 0x94, 0x21}, {}, {}, 0},
        {"SS string", SatReq(1, 7, {Number(SIM_SB_SS_STRING, 1, 0xFF, u"*21#"), Location(), Lv(SIM_SB_CCP2, ccp2)}),
         UPL_CC_SS_STRING, {0xFF, 0x2A, 0xB1}, {}, ccp2, 1},
        {"USSD string", SatReq(1, 0, {Lv(SIM_SB_USSD_STRING, {0x0F, 0xAA, 0x5A, 0x6C}), Location()}),
         UPL_CC_USSD_STRING, {0x0F, 0xAA, 0x5A, 0x6C}, {}, {}, 0},
        {"both capability configurations", SatReq(1, 0, {Lv(SIM_SB_CCP2, ccp2), Number(SIM_SB_ADDRESS, 1, 0x81, u"1"), Location(), Lv(SIM_SB_CCP1, ccp1)}),
         UPL_CC_ADDRESS, {0x81, 0xF1}, ccp1, ccp2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UplCallControlRequest r{};
        ASSERT_TRUE(srv_cc_request_read(c.request.data(), static_cast<std::uint32_t>(c.request.size()), &r));
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(Of(r.value, r.value_length), c.value);
        EXPECT_EQ(r.ccp1_present, c.ccp1.empty() ? 0 : 1);
        EXPECT_EQ(Of(r.ccp1, r.ccp1_length), c.ccp1);
        EXPECT_EQ(r.ccp2_present, c.ccp2.empty() ? 0 : 1);
        EXPECT_EQ(Of(r.ccp2, r.ccp2_length), c.ccp2);
        EXPECT_EQ(Bytes(r.location, r.location + 7), kLocation);
        EXPECT_EQ(r.keep, c.keep);
        // The reader leaves `second` null in these cases, even in the one with both capability
        // configurations, which go into `ccp1` and `ccp2`.
        EXPECT_EQ(r.second, nullptr);
        // The value and the configurations are buffers that the record owns after a successful
        // read, so each record read has to be cleared once.
        srv_cc_request_clear(&r);
    }
}

TEST(SimCcRequest, ARequestTheRecordCannotCarryBecomesAnEmptyRecord) {
    const Bytes address = Number(SIM_SB_ADDRESS, 1, 0x81, u"0123");
    // Three characters with the terminator: 14 bytes of sub-block.
    const Bytes three = {1, 0x81, 3, 0, 0, '1', 0, '2', 0, 0};
    struct Case {
        const char* name;
        Bytes request;
        bool ok;
    };
    // Several cases come in pairs around a limit. A USSD count of 3 fills its 8-byte sub-block
    // exactly (4 + 1 + 3) and is read, while a count of 4 reaches one byte past it and is refused.
    // In the same way `three` needs all 14 bytes, so a length of 13 is refused, and a location
    // needs its 7 bytes.
    const Case cases[] = {
        {"address and SS string", SatReq(1, 1, {address, Number(SIM_SB_SS_STRING, 1, 0x81, u"*21#"), Location()}), false},
        {"two addresses", SatReq(1, 1, {address, Location(), address}), false},
        {"address and USSD string", SatReq(1, 1, {address, Location(), Lv(SIM_SB_USSD_STRING, {0x0F, 1})}), false},
        {"no location", SatReq(1, 1, {address}), false},
        {"no destination", SatReq(1, 1, {Location()}), false},
        {"two locations", SatReq(1, 1, {address, Location(), Location()}), false},
        {"two first capability configurations", SatReq(1, 1, {address, Location(), Lv(SIM_SB_CCP1, {1}), Lv(SIM_SB_CCP1, {1})}), false},
        {"number not terminated", SatReq(1, 1, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123", false), Location()}), false},
        {"number that cannot be coded", SatReq(1, 1, {Number(SIM_SB_ADDRESS, 1, 0x81, u"01x3"), Location()}), false},
        {"alpha identifier", SatReq(1, 1, {address, Location(), Lv(SIM_SB_ALPHA_ID, {1, 0})}), false},
        {"BC repeat indicator", SatReq(1, 1, {address, Location(), Lv(SIM_SB_BC_REPEAT_INDICATOR, {1})}), false},
        {"subaddress", SatReq(1, 1, {address, Location(), Lv(SIM_SB_SUBADDRESS, {1})}), false},
        {"unknown id", SatReq(1, 1, {address, Location(), Lv(0x30, {1})}), false},
        {"id with a high byte", SatReq(1, 1, {address, Location(), Lv(0x0125, {1})}), false},
        {"sub-block shorter than its head", SatReq(1, 1, {address, Location(), Sb(SIM_SB_CCP1, {0, 0, 0, 0}, 3)}), false},
        {"sub-block past the request", SatReq(1, 1, {address, Location(), Sb(SIM_SB_CCP1, {0, 0, 0, 0}, 9)}), false},
        {"more sub-blocks counted than given", SatReq(1, 1, {address, Location()}, 3), false},
        {"USSD bytes past the sub-block", SatReq(1, 1, {Sb(SIM_SB_USSD_STRING, {4, 0x0F, 1, 2}), Location()}), false},
        {"USSD bytes at the sub-block's end", SatReq(1, 1, {Sb(SIM_SB_USSD_STRING, {3, 0x0F, 1, 2}), Location()}), true},
        {"capability bytes past the sub-block", SatReq(1, 1, {address, Location(), Sb(SIM_SB_CCP1, {4, 1, 2, 3})}), false},
        {"characters at the sub-block's end", SatReq(1, 1, {Sb(SIM_SB_ADDRESS, three, 14), Location()}), true},
        {"characters one past the sub-block's end", SatReq(1, 1, {Sb(SIM_SB_ADDRESS, Bytes(three.begin(), three.end() - 1), 13), Location()}), false},
        {"location of 7 bytes", SatReq(1, 1, {address, Sb(SIM_SB_LOCATION, Bytes(7, 1))}), true},
        {"location of 6 bytes", SatReq(1, 1, {address, Sb(SIM_SB_LOCATION, Bytes(6, 1))}), false},
        {"only the head", Bytes{1, SIM_SAT_REQ, SIM_SAT_CALL_CONTROL}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UplCallControlRequest r;
        // The record starts out full of 0x5A, so a reader that returned early and left some field
        // alone would fail the comparison with zero below.
        std::memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(srv_cc_request_read(c.request.data(), static_cast<std::uint32_t>(c.request.size()), &r), c.ok);
        if (!c.ok) {
            const UplCallControlRequest zero{};
            // The whole record is compared and not just its type: a refused request is still sent
            // on as this record, so no pointer or flag from the sub-blocks read before the bad one
            // may stay in it.
            EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
        } else {
            // A type other than 0 is what sets a record that was read apart from the empty one.
            EXPECT_NE(r.type, 0);
        }
        // Clearing is also done after a refused read, so srv_cc_request_clear() has to accept a
        // record of zeros.
        srv_cc_request_clear(&r);
    }
}

// ---- The answer ----

std::uint8_t* Block(const Bytes& b) {
    // An empty vector still gets a block of one byte, and the copy is left out because data() may
    // be null then.
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.empty() ? 1 : b.size())));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}

// A result record with its buffers as the upper layer posts it.
UplCallControlResult* Result(std::uint8_t outcome) {
    // The record and its buffers come from the system's block allocator because the server frees
    // them after the answer. The tests check this by counting the live blocks, so a record on the
    // stack or from `new` would not do here.
    auto* r = static_cast<UplCallControlResult*>(os_block_alloc(sizeof(UplCallControlResult)));
    std::memset(r, 0, sizeof *r);
    r->outcome = outcome;
    return r;
}
// For an address or SS string the first byte is the TON/NPI; it is copied into its own field and
// also stays in `value`. A USSD string gets no such flag. An empty value sets the present flag but
// leaves the pointer null, which is the "flagged without bytes" case.
void Value(UplCallControlResult* r, std::uint8_t kind, const Bytes& value) {
    r->value_kind = kind;
    r->value_present = 1;
    if (!value.empty()) r->value = Block(value);
    r->value_length = static_cast<std::uint16_t>(value.size());
    if (kind != UPL_CC_KIND_USSD && !value.empty()) {
        r->ton_npi_present = 1;
        r->ton_npi = value[0];
    }
}

Bytes Text(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) Put16(b, c);
    Put16(b, 0);
    return b;
}
// The answer's text sub-block: head, bytes 4 to 7, the text, zeros to the
// length.
Bytes TextSb(std::uint16_t id, Bytes head4, const std::u16string& text) {
    const std::size_t n = text.size() + 1;
    // This is 8 head bytes plus 2 for each character, rounded up to a multiple of 4. u"1234" has n
    // = 5 with its terminator: 8 + 10 = 18, so the length is 20 and resize() adds two zeros.
    const std::size_t length = (2 * n + 11) & ~std::size_t{3};
    Bytes b;
    Put16(b, id);
    Put16(b, static_cast<std::uint16_t>(length));
    b.insert(b.end(), head4.begin(), head4.end());
    const Bytes t = Text(text);
    b.insert(b.end(), t.begin(), t.end());
    b.resize(length, 0);
    return b;
}
Bytes BytesSb(std::uint16_t id, const Bytes& bytes) {
    // Four head bytes, the count byte and the data are rounded up to a multiple of 4: 3 bytes fill
    // 8 exactly, while 4 or 5 bytes take 12.
    const std::size_t length = (bytes.size() + 8) & ~std::size_t{3};
    Bytes b;
    Put16(b, id);
    Put16(b, static_cast<std::uint16_t>(length));
    b.push_back(static_cast<std::uint8_t>(bytes.size()));
    b.insert(b.end(), bytes.begin(), bytes.end());
    b.resize(length, 0);
    return b;
}
// Byte 5 takes the number of blocks from the list itself, so an expected answer cannot disagree
// with its own count.
Bytes Resp(std::uint8_t tid, std::uint8_t status, std::uint8_t pending, const std::vector<Bytes>& blocks) {
    Bytes b = {tid, SIM_SAT_RESP, SIM_SAT_CALL_CONTROL, status, pending, static_cast<std::uint8_t>(blocks.size()), 0, 0};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// ---- The services on the server ----

std::vector<UplCallControlRequest> g_sent;
// Set to 0, it makes CallControl() report that the request could not be sent. SetUp() puts it back
// to 1 for the next test.
int g_send_result = 1;
std::vector<Bytes> g_queries;  // to the phonebook

// The record is copied with its pointers, so after a return of 1 the buffers belong to the entry
// in `g_sent` and the test has to clear it. After a return of 0 nothing is kept and the buffers
// stay with the sender, which has to free them.
int CallControl(const UplCallControlRequest& r) {
    if (!g_send_result) return 0;
    g_sent.push_back(r);
    return 1;
}

Bytes Payload(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }
// The port takes over the message it is given: the payload is copied for the test and the message
// freed here, or each query would show up as a live block at the end of the test. Resource 3 is
// the phonebook.
int PortToResource(std::uint8_t resource, void*, std::uint8_t* m) {
    EXPECT_EQ(resource, 3);
    g_queries.push_back(Payload(m));
    CM_KMFMes_Free(m);
    return 0;
}
const SimSrvPorts kPorts = srv_fuzz_ports(nullptr, PortToResource);

// Fixture with the services installed on the harness's server and both neighbours replaced: upper
// layer requests collect in `g_sent` and phonebook queries in `g_queries`. Nothing answers by
// itself; a test gives each result with Answer() or Message(), and so decides the order and can
// look at the state in between.
class SimCcService : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        sim_srv_ports_set(&kPorts);
        g_sent.clear();
        g_queries.clear();
        g_send_result = 1;
        const SrvCcUpl upl{CallControl};
        srv_cc_upl_set(&upl);
        srv_cc_install();
        Ready();
        // Counted last, so that blocks which the server and the services hold for good are not
        // taken for leaks.
        live = srvt::LiveBlocks();
    }
    void TearDown() override {
        // A test that ended early may have left records here, and their buffers are freed before
        // the harness shuts down.
        for (UplCallControlRequest& r : g_sent) srv_cc_request_clear(&r);
        g_sent.clear();
        srv_cc_upl_set(nullptr);
        SrvTest::TearDown();
    }
    // The record the upper layer got, taken (its buffers freed).
    UplCallControlRequest TakeSent() {
        // Exactly one record is expected. With none the test fails here and gets an empty record,
        // so front() is not called on an empty vector. The caller owns what it gets and has to
        // clear it.
        EXPECT_EQ(g_sent.size(), 1u);
        if (g_sent.empty()) return {};
        UplCallControlRequest r = g_sent.front();
        g_sent.erase(g_sent.begin());
        return r;
    }
    // The event carries the result's pointer and no transaction id, so the server has to match
    // results to waiting requests by their order. The record belongs to the server from here on.
    void Answer(UplCallControlResult* r) { Event(UPL_ATK_EV_CALL_CONTROL, ooc_ptr(r)); }
    std::uint32_t live = 0;
};

TEST_F(SimCcService, TheRequestGoesToTheUpperLayerAndItsResultIsAnswered) {
    Request(SatReq(7, 1, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123"), Location()}));
    // There is no answer yet: the request stays parked until the upper layer's result comes in.
    EXPECT_TRUE(replies.empty());
    UplCallControlRequest sent = TakeSent();
    EXPECT_EQ(sent.type, UPL_CC_ADDRESS);
    EXPECT_EQ(Of(sent.value, sent.value_length), (Bytes{0x81, 0x10, 0x32}));
    EXPECT_EQ(sent.keep, 1);
    srv_cc_request_clear(&sent);
    UplCallControlResult* r = Result(UPL_CC_MODIFIED);
    // The digits 0x21, 0x43 read low half first give u"1234". The expected sub-block therefore has
    // TON/NPI present (1), 0x81 and 5 characters with the terminator.
    Value(r, UPL_CC_KIND_ADDRESS, {0x81, 0x21, 0x43});
    r->proactive_pending = 1;
    Answer(r);
    EXPECT_EQ(NextReply(), Resp(7, 0x53, 1, {TextSb(SIM_SB_ADDRESS, {1, 0x81, 5, 0}, u"1234")}));
    // The server keeps a reference to the requester while the request is parked and has to give it
    // back with the answer.
    EXPECT_EQ(requester.references, 0);
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimCcService, ARequestThatCannotBeReadGoesAsAnEmptyRecordAndGetsItsOutcome) {
    Request(SatReq(3, 1, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123")}));  // no location
    UplCallControlRequest sent = TakeSent();
    const UplCallControlRequest zero{};
    // The server does not answer a request it cannot read by itself. It sends the zero record, and
    // the client's status comes from the outcome that the upper layer returns for it.
    EXPECT_EQ(std::memcmp(&sent, &zero, sizeof sent), 0);
    Answer(Result(UPL_CC_TOO_LONG));
    EXPECT_EQ(NextReply(), Resp(3, 0x56, 0, {}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimCcService, ResultsAreAnsweredInTheirStatusAndSubBlocks) {
    struct Case {
        const char* name;
        UplCallControlResult* result;
        Bytes answer;
    };
    auto with = [](std::uint8_t outcome, auto fill) {
        UplCallControlResult* r = Result(outcome);
        fill(r);
        return r;
    };
    // The status is 0x51 plus the outcome for 0 to 6, so 2 (modified) gives 0x53 and 6 (busy)
    // gives 0x57. An outcome outside that range, here 9, is answered like a failure, 0x55. The
    // records are allocated while this table is built, and each is handed over once in the loop
    // below.
    const std::vector<Case> cases = {
        {"allowed", Result(0), Resp(1, 0x51, 0, {})},
        {"not allowed", Result(1), Resp(1, 0x52, 0, {})},
        {"USSD not given to the card", Result(3), Resp(1, 0x54, 0, {})},
        {"failed", Result(4), Resp(1, 0x55, 0, {})},
        {"invalid", Result(5), Resp(1, 0x56, 0, {})},
        {"busy", Result(6), Resp(1, 0x57, 0, {})},
        {"an outcome of no meaning", Result(9), Resp(1, 0x55, 0, {})},
        {"international number",
         with(2, [](UplCallControlResult* r) { Value(r, UPL_CC_KIND_ADDRESS, {0x91, 0x94, 0x21}); }),
         Resp(1, 0x53, 0, {TextSb(SIM_SB_ADDRESS, {1, 0x91, 6, 0}, u"+4912")})},
        {"SS string", with(2, [](UplCallControlResult* r) { Value(r, UPL_CC_KIND_SS, {0xFF, 0x2A, 0xB1}); }),
         Resp(1, 0x53, 0, {TextSb(SIM_SB_SS_STRING, {1, 0xFF, 5, 0}, u"*21#")})},
        {"USSD string: its bytes",
         with(2, [](UplCallControlResult* r) { Value(r, UPL_CC_KIND_USSD, {0x0F, 0xAA, 0xBB}); }),
         Resp(1, 0x53, 0, {BytesSb(SIM_SB_USSD_STRING, {0x0F, 0xAA, 0xBB})})},
        {"address flagged without bytes: an empty text",
         with(2, [](UplCallControlResult* r) { Value(r, UPL_CC_KIND_ADDRESS, {}); }),
         Resp(1, 0x53, 0, {TextSb(SIM_SB_ADDRESS, {0, 0, 1, 0}, u"")})},
        {"alpha identifier flagged without bytes: one zero character",
         with(0, [](UplCallControlResult* r) { r->alpha_present = 1; }),
         Resp(1, 0x51, 0, {TextSb(SIM_SB_ALPHA_ID, {1, 0, 0, 0}, u"")})},
        {"alpha identifier bytes but not flagged: none",
         with(0, [](UplCallControlResult* r) {
             // The flag decides and not the pointer: these bytes do not reach the answer, yet
             // their block still has to be freed, which the count after the loop covers.
             r->alpha = Block({'H', 'i'});
             r->alpha_length = 2;
         }),
         Resp(1, 0x51, 0, {})},
        {"alpha identifier in the UCS-2 form",
         with(1, [](UplCallControlResult* r) {
             // 0x80 marks the form with two bytes for each character, high byte first. The four
             // bytes after it give u"Hi", so the answer counts 3 characters with the terminator.
             r->alpha = Block({0x80, 0x00, 'H', 0x00, 'i'});
             r->alpha_length = 5;
             r->alpha_present = 1;
         }),
         Resp(1, 0x52, 0, {TextSb(SIM_SB_ALPHA_ID, {3, 0, 0, 0}, u"Hi")})},
        {"every object, in the answer's order",
         with(2,
              [](UplCallControlResult* r) {
                  // F fills the unused half of the last byte, so 0x21, 0xF3 gives u"123" and a
                  // count of 4. The fields are set in a different order from that of the expected
                  // answer, whose sub-blocks are address, CCP1, subaddress, alpha identifier, BC
                  // repeat indicator and CCP2.
                  Value(r, UPL_CC_KIND_ADDRESS, {0x81, 0x21, 0xF3});
                  r->ccp2 = Block({0x0A, 0x0B, 0x0C, 0x0D, 0x0E});
                  r->ccp2_length = 5;
                  r->ccp2_present = 1;
                  r->bc_repeat_present = 1;
                  r->bc_repeat = 0x03;
                  r->alpha = Block({0x80, 0x00, 'A'});
                  r->alpha_length = 3;
                  r->alpha_present = 1;
                  r->subaddress = Block({0xA0, 0x50, 0x01});
                  r->subaddress_length = 3;
                  r->subaddress_present = 1;
                  r->ccp1 = Block({0x04, 0x60, 0x88, 0x99});
                  r->ccp1_length = 4;
                  r->ccp1_present = 1;
              }),
         Resp(1, 0x53, 0,
              {TextSb(SIM_SB_ADDRESS, {1, 0x81, 4, 0}, u"123"), BytesSb(SIM_SB_CCP1, {0x04, 0x60, 0x88, 0x99}),
               BytesSb(SIM_SB_SUBADDRESS, {0xA0, 0x50, 0x01}), TextSb(SIM_SB_ALPHA_ID, {2, 0, 0, 0}, u"A"),
               Bytes{0x00, 0x24, 0x00, 0x08, 0x03, 0, 0, 0}, BytesSb(SIM_SB_CCP2, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new request first, since a result that no request waits for is dropped
        // without an answer.
        Request(SatReq(1, 0, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123"), Location()}));
        UplCallControlRequest sent = TakeSent();
        srv_cc_request_clear(&sent);
        Answer(c.result);
        const Bytes answer = NextReply();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(answer.size() % 4, 0u);
    }
    // One count covers all cases: the server has to free each result record with its buffers, and
    // the answers must leave nothing behind either.
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimCcService, TextsLongerThanTheirCountByteHoldAreCut) {
    // 300 digits decode to more characters than one count byte gives: the
    // text keeps 254 and its terminator.
    Request(SatReq(1, 0, {Number(SIM_SB_ADDRESS, 1, 0x81, u"0123"), Location()}));
    UplCallControlRequest sent = TakeSent();
    srv_cc_request_clear(&sent);
    UplCallControlResult* r = Result(2);
    Bytes value = {0x81};
    // The TON/NPI byte and 150 bytes of two digits each make the 300 digits.
    value.resize(151, 0x21);
    Value(r, UPL_CC_KIND_ADDRESS, value);
    Answer(r);
    const Bytes answer = NextReply();
    ASSERT_GE(answer.size(), 16u);
    // The address sub-block starts after the 8 head bytes, and its byte 6 is the count: 254
    // characters and the terminator give 255, the most that a byte holds.
    EXPECT_EQ(answer[8 + 6], 255);
    // The sub-block's length is (510 + 11) rounded down to a multiple of 4, 520, so the whole
    // answer has 528 bytes.
    EXPECT_EQ(answer.size(), 8u + ((2 * 255 + 11) & ~3u));
    // Characters start 8 bytes into the sub-block, so the one with index 254 is at 16 + 508 = 524.
    // It has to be the terminator, not the next digit of the text that was cut.
    EXPECT_EQ(answer[8 + 8 + 2 * 254], 0);
    EXPECT_EQ(answer[8 + 8 + 2 * 254 + 1], 0);
}

TEST_F(SimCcService, ParkedRequestsAreAnsweredFirstInFirstAndAStrayResultIsDropped) {
    // No request is parked, so the result is dropped; its record still has to be freed for the
    // count at the end to match.
    Answer(Result(0));
    EXPECT_TRUE(replies.empty());
    Request(SatReq(1, 0, {Number(SIM_SB_ADDRESS, 1, 0x81, u"1"), Location()}));
    Request(SatReq(2, 0, {Number(SIM_SB_ADDRESS, 1, 0x81, u"2"), Location()}));
    EXPECT_EQ(g_sent.size(), 2u);
    // The first result goes to request 1 and the second to request 2. The outcomes differ, 1 and
    // then 0, so a mix-up would show as 0x51 in the first answer.
    Answer(Result(1));
    Answer(Result(0));
    EXPECT_EQ(NextReply(), Resp(1, 0x52, 0, {}));
    EXPECT_EQ(NextReply(), Resp(2, 0x51, 0, {}));
    // A request the upper layer could not be sent is answered at once.
    g_send_result = 0;
    Request(SatReq(3, 0, {Number(SIM_SB_ADDRESS, 1, 0x81, u"3"), Location()}));
    // The request must not stay parked after a failed send, or it would take the result meant for
    // the next one.
    EXPECT_EQ(NextReply(), Resp(3, 0x55, 0, {}));
    EXPECT_EQ(requester.references, 0);
    // The two records sent above still own their buffers, so they are cleared before the blocks
    // are counted.
    for (UplCallControlRequest& s : g_sent) srv_cc_request_clear(&s);
    g_sent.clear();
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

// ---- The FDN check ----

// A number sub-block: id, length (`extra` bytes beyond the characters),
// state, k, the carried bytes, the characters.
Bytes NumberSb(const std::u16string& number, std::size_t extra = 0, std::uint8_t carried = 0x5C,
               int chars = -1) {
    Bytes b;
    Put16(b, 0x0B);
    // The length covers the 8 head bytes, two bytes for each character and the extra ones: u"0456"
    // with 6 extra bytes gives 22. `chars` changes only the count in byte 5, so that it can claim
    // more than the sub-block holds.
    Put16(b, static_cast<std::uint16_t>(8 + 2 * number.size() + extra));
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(chars < 0 ? number.size() : chars));
    b.push_back(carried);
    // Both carried bytes have to come back unchanged in the answer. They differ from each other,
    // so swapping them or copying one twice would show.
    b.push_back(static_cast<std::uint8_t>(carried + 1));
    for (char16_t c : number) Put16(b, c);
    // The filler is not zero, so a test can tell whether the answer clears the bytes after the
    // characters or just copies them.
    b.resize(b.size() + extra, 0xEE);
    return b;
}
// The answer's form: state 2, zeros after the characters.
Bytes Passed(Bytes sb, std::size_t chars) {
    sb[4] = SIM_FDN_NUMBER_PASSED;
    // For u"0456" with 6 extra bytes this clears bytes 16 to 21; the length field keeps its value
    // of 22.
    for (std::size_t i = 8 + 2 * chars; i < sb.size(); ++i) sb[i] = 0;
    return sb;
}

Bytes FdnReq(std::uint8_t tid, const std::vector<Bytes>& blocks, int count = -1) {
    // The request's head is 4 bytes, with the count in byte 3, while the answer's head below is 8
    // bytes with the status there and the count in byte 4.
    Bytes b = {tid, SIM_FDN_CHECK_REQ, 0xFA, static_cast<std::uint8_t>(count < 0 ? blocks.size() : count)};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}
Bytes FdnResp(std::uint8_t tid, std::uint8_t status, const std::vector<Bytes>& blocks) {
    Bytes b = {tid, SIM_FDN_CHECK_RESP, 0xFA, status, static_cast<std::uint8_t>(blocks.size()), 0, 0, 0};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// The phonebook's answer to query `tid`: a record, or sub-block 15 (the
// number is no fixed dialling number).
Bytes PbAnswer(std::uint8_t tid, bool listed) {
    kmf_msg_node* msg = kmf_msg_node_new(8);
    // The server finds the waiting check by this id, so it has to repeat the id of the query being
    // answered.
    msg->header[0] = tid;
    if (listed) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_bytes(seq)[5] = 7;
        kmf_sb_append(msg, seq);
    } else {
        kmf_sb_node* st = kmf_sb_new(15);
        kmf_sb_bytes(st)[4] = 0x3B;
        kmf_sb_append(msg, st);
    }
    std::uint8_t* p = nullptr;
    kmf_msg_build(msg, &p);
    // The node tree and the built message are separate allocations. Both are freed here and only a
    // copy of the bytes is returned, so the live block count stays as it was.
    kmf_msg_node_free(msg);
    Bytes b = Payload(p);
    CM_KMFMes_Free(p);
    return b;
}

// A query's transaction id and number, as the phonebook reads it.
struct Query {
    std::uint8_t tid;
    Bytes header;
    std::u16string number;
};
// The query is copied into a message of its own for the parser and taken apart there. The parsed
// nodes and the message are each freed before returning, so reading a query does not change the
// live block count.
Query Read(const Bytes& q) {
    Query out{};
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(q.size()));
    std::memcpy(m, q.data(), q.size());
    kmf_msg_node* msg = nullptr;
    EXPECT_EQ(kmf_msg_parse(m, &msg), 1);
    if (msg) {
        out.tid = msg->header[0];
        out.header.assign(msg->header, msg->header + 16);
        if (kmf_sb_node* sb = kmf_sb_find(msg, 11, nullptr)) {
            const std::uint8_t* b = kmf_sb_bytes(sb);
            // Here the low byte comes first, unlike in the client's sub-blocks. The text starts at
            // byte 10 and ends at a zero character or at byte 108, which leaves room for 49 units:
            // 48 characters and the terminator.
            for (std::size_t i = 10; i + 1 < 108 && (b[i] | b[i + 1]); i += 2)
                out.number.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
            // Byte 9 gives the length in bytes with the terminator, so 4 characters give 10.
            EXPECT_EQ(b[9], 2 * out.number.size() + 2);
        }
        kmf_msg_node_free(msg);
    }
    CM_KMFMes_Free(m);
    return out;
}

class SimFdnCheck : public SimCcService {
protected:
    // The state is written straight into the SIM cache, so no card access is needed. A test that
    // does not call this has the state unknown, which is a different case from 0, switched off.
    void FdnOn(std::uint8_t state = 1) {
        sim_cache_fill(&sim_cache_record()->items.fdn_state, &state, 1, SIM_VA_FDN, 0);
    }
    // Answers the last query; its number.
    std::u16string Reply(bool listed) {
        EXPECT_FALSE(g_queries.empty());
        if (g_queries.empty()) return u"";
        // Queries are sent one at a time, each after the answer to the one before, so the last
        // entry is the one that is waiting.
        const Query q = Read(g_queries.back());
        Message(3, PbAnswer(q.tid, listed));
        return q.number;
    }
};

TEST_F(SimFdnCheck, WithFixedDiallingOffOrNotKnownItAnswersAtOnce) {
    const Bytes request = FdnReq(4, {NumberSb(u"0123")});
    Request(request);
    // Nothing has filled the cache yet, so the state is unknown and the status is 0x24. Once it is
    // known to be off, the same request gets 0x5A. Neither case asks the phonebook.
    EXPECT_EQ(NextReply(), FdnResp(4, 0x24, {}));
    FdnOn(0);
    Request(request);
    EXPECT_EQ(NextReply(), FdnResp(4, 0x5A, {}));
    EXPECT_TRUE(g_queries.empty());
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, ThreeNumbersTheSecondListedAreAskedForLastToFirstAndTheSecondReturned) {
    FdnOn();
    // The extra bytes check that the answer returns the sub-block at its full length with the
    // bytes after the number cleared.
    const Bytes second = NumberSb(u"0456", 6);
    Request(FdnReq(9, {NumberSb(u"0123"), second, NumberSb(u"+4989")}));
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(Reply(false), u"+4989");
    EXPECT_EQ(Reply(true), u"0456");
    EXPECT_EQ(Reply(false), u"0123");
    ASSERT_EQ(g_queries.size(), 3u);
    // The queries' transaction ids: the check counter from 1.
    for (std::uint8_t i = 0; i < 3; ++i) {
        const Query q = Read(g_queries[i]);
        EXPECT_EQ(q.tid, i + 1);
        // Bytes 1 to 14 of the header are the same in each query; only the transaction id in byte
        // 0 changes.
        EXPECT_EQ(Bytes(q.header.begin() + 1, q.header.begin() + 15),
                  (Bytes{7, 1, 3, 0, 1, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF, 0}));
    }
    EXPECT_EQ(NextReply(), FdnResp(9, 0x59, {Passed(second, 4)}));
    EXPECT_EQ(requester.references, 0);
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, ANumberNotListedAnswers0x58WithNoSubBlock) {
    FdnOn();
    Request(FdnReq(2, {NumberSb(u"0123")}));
    EXPECT_EQ(Reply(false), u"0123");
    // A check in which no number passes has its own status, 0x58, and is not answered as 0x59 with
    // an empty list.
    EXPECT_EQ(NextReply(), FdnResp(2, 0x58, {}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, EveryNumberIsAskedForWhateverTheAnswersBefore) {
    // The last number listed, the second not: the first is still asked for
    // and, not listed, not returned.
    FdnOn();
    const Bytes third = NumberSb(u"333");
    Request(FdnReq(5, {NumberSb(u"111"), NumberSb(u"222"), third}));
    EXPECT_EQ(Reply(true), u"333");
    EXPECT_EQ(Reply(false), u"222");
    // Two of three numbers are settled and one is listed, but the answer waits for the last query.
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(Reply(false), u"111");
    EXPECT_EQ(g_queries.size(), 3u);
    EXPECT_EQ(NextReply(), FdnResp(5, 0x59, {Passed(third, 3)}));
    // All listed: all returned in the request's order.
    g_queries.clear();
    const Bytes a = NumberSb(u"1"), b = NumberSb(u"22", 2);
    Request(FdnReq(6, {a, b}));
    EXPECT_EQ(Reply(true), u"22");
    EXPECT_EQ(Reply(true), u"1");
    EXPECT_EQ(NextReply(), FdnResp(6, 0x59, {Passed(a, 1), Passed(b, 2)}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, AnAnswerThatCannotBeReadOrForNoCheckLetsNothingPass) {
    FdnOn();
    Message(3, PbAnswer(1, true));  // no check waits
    EXPECT_TRUE(replies.empty());
    Request(FdnReq(3, {NumberSb(u"0123")}));
    ASSERT_EQ(g_queries.size(), 1u);
    // The id is the right one but three bytes are too few for a message. The number counts as not
    // listed and the check still ends, so the client is not left waiting.
    Message(3, {Read(g_queries[0]).tid, 0x08, 0xFF});
    EXPECT_EQ(NextReply(), FdnResp(3, 0x58, {}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, NumberSubBlocksThatDoNotFitEndTheReadingAndDoNotPass) {
    FdnOn();
    struct Case {
        const char* name;
        Bytes last;        // after a good first number
        bool last_asked;
    };
    // The good number before the last sub-block is asked for and returned in each case, so a bad
    // sub-block does not refuse the whole request. The 49 characters fit their sub-block but not
    // the query, which has room for 48, so that number is neither asked for nor passed.
    const Case cases[] = {
        {"characters to the sub-block's end", NumberSb(u"0456"), true},
        {"one character more than the sub-block holds", NumberSb(u"0456", 0, 0x5C, 5), false},
        {"shorter than its head", Bytes{0, 0x0B, 0, 7, 0, 0, 0, 0}, false},
        {"past the request", [] {
             // The length now says 18 while only 16 bytes are left in the request.
             Bytes b = NumberSb(u"0456");
             b[3] += 2;
             return b;
         }(), false},
        {"48 characters", NumberSb(std::u16string(48, u'7')), true},
        {"49 characters: not asked for", NumberSb(std::u16string(49, u'7')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_queries.clear();
        const Bytes first = NumberSb(u"0123");
        Request(FdnReq(8, {first, c.last}));
        // The number's length is worked out from the sub-block: 16 bytes give 16 / 2 - 4 = 4
        // characters, and 104 bytes give 48.
        if (c.last_asked) EXPECT_EQ(Reply(true).size(), c.last.size() / 2 - 4);
        EXPECT_EQ(Reply(true), u"0123");
        std::vector<Bytes> passed = {Passed(first, 4)};
        if (c.last_asked) passed.push_back(Passed(c.last, c.last[5]));
        EXPECT_EQ(NextReply(), FdnResp(8, 0x59, passed));
        EXPECT_TRUE(g_queries.size() == (c.last_asked ? 2u : 1u));
    }
    // More sub-blocks counted than the request holds.
    g_queries.clear();
    Request(FdnReq(9, {NumberSb(u"1")}, 3));
    EXPECT_EQ(Reply(true), u"1");
    // The count says 3 but the request ends after the first sub-block, so the reading stops there
    // and the one number read is still checked.
    EXPECT_EQ(NextReply(), FdnResp(9, 0x59, {Passed(NumberSb(u"1"), 1)}));
    // None at all.
    Request(FdnReq(10, {}, 0));
    // With no numbers there is nothing to ask, so the answer comes at once and has the status of a
    // check that nothing passed.
    EXPECT_EQ(NextReply(), FdnResp(10, 0x58, {}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimFdnCheck, TheCheckCounterWrapsAfter255QueriesToKey10000) {
    FdnOn();
    EXPECT_EQ(srv_fdn_counter(), 1);
    // Each round uses one query, so these take the ids 1 to 255 and the one-byte counter comes
    // round to 0.
    for (int i = 0; i < 255; ++i) {
        Request(FdnReq(1, {NumberSb(u"5")}));
        Reply(false);
        ASSERT_EQ(NextReply(), FdnResp(1, 0x58, {}));
    }
    EXPECT_EQ(srv_fdn_counter(), 0);
    g_queries.clear();
    Request(FdnReq(2, {NumberSb(u"6")}));
    ASSERT_EQ(g_queries.size(), 1u);
    // Id 0 is used like the others and not skipped, so the server must not take it to mean that no
    // check is waiting. The answer below, sent with id 0, has to find its check.
    EXPECT_EQ(Read(g_queries[0]).tid, 0);
    EXPECT_EQ(srv_fdn_counter(), 1);
    Reply(true);
    EXPECT_EQ(NextReply(), FdnResp(2, 0x59, {Passed(NumberSb(u"6"), 1)}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

}  // namespace

}  // namespace srv_cc_test
