// The SIM layer's traces as the monitor outputs them: request ids, link-layer
// records, the link layer's answers, the server's KMF messages, the cache's
// data lengths; and that no trace carries a code or a ciphering key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mon_trace_capture.h"
#include "os_mem.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_trace.h"

namespace sim_trace_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

class SimTrace : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        mon_capture_begin();
        for (std::uint16_t c : {0x20, 0x23, 0x25, 0x27}) mon_capture_component(c, true, true);
        sim_flags.current_ef = 0;
        sim_flags.direct_apdu = 0;
    }
    void TearDown() override { mon_capture_end(); }
    // The one trace the call gave.
    static MonCaptured One() {
        std::vector<MonCaptured> got = mon_capture_take();
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? MonCaptured{} : got.front();
    }
};

bool Holds(const Bytes& data, const Bytes& part) {
    return std::search(data.begin(), data.end(), part.begin(), part.end()) != data.end();
}

sim_l2_record Command(Bytes apdu) {
    sim_l2_record r{};
    r.length = static_cast<std::uint16_t>(apdu.size());
    r.kind = SIM_L2_COMMAND;
    std::memcpy(r.apdu, apdu.data(), apdu.size());
    return r;
}

TEST_F(SimTrace, RequestIdsByTheTable) {
    struct {
        std::uint16_t msg;
        std::uint32_t id;
    } cases[] = {
        {0x001F, 0x25003B}, {0x1195, 0x250000}, {0x119E, 0x250009}, {0x11B1, 0x250017}, {0x11B2, 0x250024},
        {0x11C0, 0x250030}, {0x126D, 0x25004E}, {0x121E, 0x25004D},
        // Requests without a row take the miss.
        {0x121D, 0x250034}, {0x1224, 0x250034}, {0x125C, 0x250034}, {0x127E, 0x250034}, {0x00FF, 0x250034},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(sim_upl_trace_id(c.msg), c.id);
        sim_upl_trace(c.msg);
        const MonCaptured t = One();
        EXPECT_EQ(t.id, c.id);
        if (c.id == SIM_TRACE_UPL_MISS) {
            std::uint16_t got = 0;
            ASSERT_EQ(t.data.size(), 2u);
            std::memcpy(&got, t.data.data(), 2);
            EXPECT_EQ(got, c.msg);
        } else {
            EXPECT_TRUE(t.data.empty());
        }
    }
}

TEST_F(SimTrace, LinkLayerRecordsAndTheirData) {
    // A command: its id by instruction, the APDU as data.
    sim_l2_record r = Command({0xA0, 0xB0, 0, 0, 9});
    sim_trace_msg(&r);
    MonCaptured t = One();
    EXPECT_EQ(t.id, 0x20000Eu);
    EXPECT_EQ(t.data, (Bytes{0xA0, 0xB0, 0, 0, 9}));
    // An instruction not in the table, and the control kinds.
    r = Command({0xA0, 0x77, 0, 0, 0});
    sim_trace_msg(&r);
    t = One();
    EXPECT_EQ(t.id, 0x200000u);
    EXPECT_EQ(t.data, Bytes{3});
    const struct {
        std::uint8_t kind;
        std::uint32_t id;
        Bytes data;
    } kinds[] = {{1, 0x200002, {}}, {32, 0x200002, {}}, {2, 0x200003, {}}, {55, 0x200022, {}}, {56, 0x200021, {}},
                 {99, 0x200000, {99}}};
    for (const auto& k : kinds) {
        sim_l2_record c{};
        c.kind = k.kind;
        sim_trace_msg(&c);
        t = One();
        EXPECT_EQ(t.id, k.id);
        EXPECT_EQ(t.data, k.data);
    }
}

TEST_F(SimTrace, CodesAndKeysStayOutOfTheRecordTraces) {
    // Every CHV instruction: the header alone (P3 is the data length).
    for (std::uint8_t ins : {0x20, 0x24, 0x26, 0x28, 0x2C}) {
        SCOPED_TRACE(ins);
        sim_l2_record r = Command({0xA0, ins, 0, 1, 8, '4', '7', '1', '1', 0xFF, 0xFF, 0xFF, 0xFF});
        sim_trace_msg(&r);
        const MonCaptured t = One();
        EXPECT_EQ(t.data, (Bytes{0xA0, ins, 0, 1, 8}));
    }
    // UPDATE BINARY of EF Kc and EF GPRS Kc: the header alone; of another EF
    // the data too.
    const Bytes kc = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x01};
    for (std::uint16_t ef : {SIM_EF_KC, SIM_EF_KC_GPRS, std::uint16_t{0x6F7E}}) {
        SCOPED_TRACE(ef);
        sim_flags.current_ef = ef;
        Bytes apdu = {0xA0, 0xD6, 0, 0, 9};
        apdu.insert(apdu.end(), kc.begin(), kc.end());
        sim_l2_record r = Command(apdu);
        sim_trace_msg(&r);
        EXPECT_EQ(Holds(One().data, kc), ef == 0x6F7E);
    }
}

TEST_F(SimTrace, AnswersOfTheLinkLayer) {
    struct {
        std::uint16_t code;
        std::uint8_t second_kind;
        std::uint32_t id;
    } plain[] = {{2, 0, 0x230009},   {24, 0, 0x230026},  {31, 0, 0x230013},  {4620, 0, 0x230022},
                 {30, 17, 0x23001E}, {30, 6, 0x23001A},  {30, 50, 0x230021}, {30, 99, 0x230001}};
    for (const auto& c : plain) {
        SCOPED_TRACE(c.code);
        const std::uint8_t second[4] = {0, 0, c.second_kind, 0};
        const sim_l2_answer a{c.code};
        sim_trace_cmd(&a, second);
        const MonCaptured t = One();
        EXPECT_EQ(t.id, c.id);
        EXPECT_TRUE(t.data.empty());
    }
    // An unknown code carries itself.
    const sim_l2_answer unknown{77};
    sim_trace_cmd(&unknown, nullptr);
    MonCaptured t = One();
    EXPECT_EQ(t.id, 0x230000u);
    EXPECT_EQ(t.data, (Bytes{77, 0}));
    // READ BINARY data, but not of the key files.
    sim_l2_answer_data d{};
    d.code = SIM_ANS_READ_BINARY;
    d.length = 3;
    d.data = d.bytes;
    d.bytes[0] = 0xAB;
    d.bytes[1] = 0xCD;
    d.bytes[2] = 0xEF;
    sim_trace_cmd(&d, nullptr);
    t = One();
    EXPECT_EQ(t.id, 0x230002u);
    EXPECT_EQ(t.data, (Bytes{0xAB, 0xCD, 0xEF}));
    sim_flags.current_ef = SIM_EF_KC;
    sim_trace_cmd(&d, nullptr);
    EXPECT_TRUE(One().data.empty());
    // RUN GSM ALGORITHM: SRES, never Kc.
    sim_l2_answer_gsm g{SIM_ANS_GSM_ALGORITHM, {1, 2, 3, 4}, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8}};
    sim_trace_cmd(&g, nullptr);
    t = One();
    EXPECT_EQ(t.id, 0x230004u);
    EXPECT_EQ(t.data, (Bytes{1, 2, 3, 4}));
    // Envelope data: its length byte tells how many.
    sim_l2_answer_envelope e{SIM_ANS_ENVELOPE_DATA, 2, {0x90, 0x91}};
    sim_trace_cmd(&e, nullptr);
    t = One();
    EXPECT_EQ(t.id, 0x230025u);
    EXPECT_EQ(t.data, (Bytes{0x90, 0x91}));
}

TEST_F(SimTrace, ServerMessagesWithDataOrTheirFirstBytes) {
    const Bytes verify = {3, 0x01, 0xFA, 0, '1', '2', '3', '4', 0};
    const Bytes other = {3, 0x1E, 0xFA, 0, 9, 9};
    // Data traces on: the payload, but a code request only to byte 3.
    mon_capture_component(0x24, true, true);
    sim_srv_msg_trace(verify.data(), verify.size(), false);
    MonCaptured t = One();
    EXPECT_EQ(t.id, SIM_TRACE_MSG_IN);
    EXPECT_EQ(t.data, (Bytes{3, 0x01, 0xFA, 0}));
    for (std::uint8_t msg : {0x03, 0x05, 0x07}) {
        Bytes m = verify;
        m[1] = msg;
        sim_srv_msg_trace(m.data(), m.size(), true);
        EXPECT_EQ(One().data.size(), 4u);
    }
    sim_srv_msg_trace(other.data(), other.size(), true);
    t = One();
    EXPECT_EQ(t.id, SIM_TRACE_MSG_OUT);
    EXPECT_EQ(t.data, other);
    // An empty message still shows that it came.
    sim_srv_msg_trace(other.data(), 0, false);
    t = One();
    EXPECT_EQ(t.id, SIM_TRACE_MSG_IN);
    EXPECT_TRUE(t.data.empty());
    // Plain traces only: the id and one (received) or two (sent) bytes more.
    mon_capture_component(0x24, true, false);
    sim_srv_msg_trace(verify.data(), verify.size(), false);
    EXPECT_EQ(One().data, (Bytes{0x01, 0xFA}));
    sim_srv_msg_trace(other.data(), other.size(), true);
    EXPECT_EQ(One().data, (Bytes{0x1E, 0xFA, 0}));
}

TEST_F(SimTrace, CacheDataLengthsByTheId) {
    const struct {
        std::uint32_t id;
        std::uint32_t length;
    } cases[] = {{0x270000, 0}, {0x27005B, 0}, {0x27005C, 1},  {0x270066, 1}, {0x270067, 0},
                 {0x270068, 4}, {0x27006B, 40}, {0x27006E, 0}, {0x270070, 9}, {0x270071, 2},
                 {0x270072, 0}, {0x280034, 0}};
    const std::uint8_t data[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(sim_cache_trace_length(c.id), c.length);
        if ((c.id >> 16) != 0x27) continue;
        sim_cache_trace(c.id, data);
        EXPECT_EQ(One().data.size(), c.length);
    }
    EXPECT_EQ(sim_event_trace_id(0x0708), 0x280028u);
    EXPECT_EQ(sim_event_trace_id(0x0710), 0x280034u);
    EXPECT_EQ(sim_event_trace_id(0x070E), 0x280000u);
    EXPECT_EQ(sim_event_trace_id(0x0720), 0u);
}

TEST(SimEnvelope, SmsPpDownloadAndItsLimits) {
    sim_sms_pp_record m{};
    m.sca_length = 3;
    m.sca[0] = 0x91;
    m.sca[1] = 0x21;
    m.sca[2] = 0x43;
    m.first_octet = 0x04;
    m.oa_digits = 3;
    m.oa_type = 0x81;
    m.oa[0] = 0x21;
    m.oa[1] = 0xF3;
    m.pid = 0x7F;
    m.dcs = 0xF6;  // 8-bit data
    m.udl = 2;
    m.ud[0] = 0xAA;
    m.ud[1] = 0xBB;
    std::uint8_t out[255];
    const std::size_t n = sim_sms_pp_envelope_build(m, out);
    const Bytes want = {0xD1, 28, 0x82, 0x02, 0x83, 0x81, 0x06, 3, 0x91, 0x21, 0x43, 0x8B, 17, 0x04, 3, 0x81,
                        0x21, 0xF3, 0x7F, 0xF6, 0, 0, 0, 0, 0, 0, 0, 2, 0xAA, 0xBB};
    EXPECT_EQ(Bytes(out, out + n), want);
    // 140 octets of 8-bit data: the lengths above 127 take the 0x81 form.
    m.udl = 140;
    ASSERT_GT(sim_sms_pp_envelope_build(m, out), 0u);
    EXPECT_EQ(out[1], 0x81);
    // Unusable: not an SMS-DELIVER, more than 20 address digits, more than
    // 140 octets, 161 septets; 160 septets fit.
    struct {
        const char* name;
        void (*change)(sim_sms_pp_record&);
        bool usable;
    } cases[] = {
        {"submit", [](sim_sms_pp_record& r) { r.first_octet = 0x01; }, false},
        {"21 digits", [](sim_sms_pp_record& r) { r.oa_digits = 21; }, false},
        {"20 digits", [](sim_sms_pp_record& r) { r.oa_digits = 20; }, true},
        {"141 octets", [](sim_sms_pp_record& r) { r.udl = 141; }, false},
        {"160 septets", [](sim_sms_pp_record& r) { r.dcs = 0; r.udl = 160; }, true},
        {"161 septets", [](sim_sms_pp_record& r) { r.dcs = 0; r.udl = 161; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_sms_pp_record r = m;
        r.udl = 2;
        c.change(r);
        EXPECT_EQ(sim_sms_pp_envelope_build(r, out) > 0, c.usable);
    }
}

}  // namespace

}  // namespace sim_trace_test
