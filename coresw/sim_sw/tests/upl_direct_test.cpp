// Direct card access from the upper layer: the read of a file by its path
// and the raw APDU, against a card of the test's own behind the real link
// layer (upl_card_fake.h): the DFs selected from the current one on, a DF
// or an unknown DF at the end, offsets at and past a file's or record's
// end (nothing read, code 36), records and transparent files; the APDU
// cases by length and the answer record with SW1 SW2 at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_card_fake.h"
#include "upl_direct.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_task.h"

namespace upl_direct_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UplApdu, CasesByLength) {
    struct Case {
        Bytes apdu;
        std::uint8_t number, data_length, le;
    };
    const std::vector<Case> cases = {
        {{0xA0, 0x04, 0, 0}, 1, 0, 0},
        {{0xA0, 0xF2, 0, 0, 0x16}, 2, 0, 0x16},
        {{0xA0, 0xF2, 0, 0, 0x00}, 2, 0, 0},
        {{0xA0, 0xA4, 0, 0, 2, 0x3F, 0x00}, 3, 2, 0},        // 7 bytes, P3 2
        {{0xA0, 0xA4, 0, 0, 2, 0x3F, 0x00, 0x20}, 4, 2, 0x20},  // 8 bytes, P3 2
        {{0xA0, 0xA4, 0, 0, 2, 0x3F}, 0, 0, 0},              // one data byte short
        {{0xA0, 0xA4, 0, 0, 2, 0x3F, 0x00, 0x20, 0x01}, 0, 0, 0},
        {{0xA0, 0xA4, 0, 0, 0, 0x3F}, 0, 0, 0},              // P3 0 with data
        {{0xA0, 0xA4, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apdu.size());
        const UplApduCase got = upl_apdu_case(c.apdu.data(), c.apdu.size());
        EXPECT_EQ(got.number, c.number);
        EXPECT_EQ(got.data_length, c.data_length);
        EXPECT_EQ(got.le, c.le);
    }
}

TEST(UplApdu, AnswerRecordEndsWithTheStatusWords) {
    std::uint8_t out[16];
    const Bytes two = {0x90, 0x00};
    EXPECT_EQ(upl_apdu_answer_bytes(two.data(), 2, 0, out), 2u);
    EXPECT_EQ(Bytes(out, out + 2), two);
    const Bytes answer = {0xF2, 1, 2, 3, 4, 0x90, 0x00};
    EXPECT_EQ(upl_apdu_answer_bytes(answer.data(), answer.size(), 0, out), 6u);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 4, 0x90, 0x00}));
    EXPECT_EQ(upl_apdu_answer_bytes(answer.data(), answer.size(), 2, out), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 0x90, 0x00}));
    EXPECT_EQ(upl_apdu_answer_bytes(answer.data(), answer.size(), 9, out), 6u);
}

void Setup() {
    fake::session_running();
    upl_selection_reset();
    fake::events_take();
    fake::commands_take();
}

struct Taken {
    std::uint16_t id = 0;
    std::uintptr_t code = 0;
    Bytes data;
    bool has_data = false;
};
// The one event the request posted, its record taken and freed.
Taken Take() {
    const std::vector<fake::Event> events = fake::events_take();
    EXPECT_EQ(events.size(), 1u);
    Taken t;
    if (events.size() != 1) return t;
    t.id = events[0].id;
    t.code = events[0].a1;
    auto* r = reinterpret_cast<sim_upl_data_record*>(events[0].a2);
    EXPECT_NE(r, nullptr);
    if (!r) return t;
    t.has_data = r->data != nullptr;
    if (r->data) t.data.assign(r->data, r->data + r->length);
    EXPECT_EQ(r->data == nullptr, r->length == 0);
    if (r->data) os_block_dealloc(r->data);
    os_block_dealloc(r);
    return t;
}

std::uint16_t PathRead(std::vector<std::uint16_t> ids, std::uint8_t high, std::uint8_t low, std::uint16_t length) {
    auto* m = static_cast<sim_upl_path_req*>(sim_upl_alloc(SIM_UPL_READ_BY_PATH, sizeof(sim_upl_path_req)));
    ids.resize(4, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        m->path[2 * i] = static_cast<std::uint8_t>(ids[i] >> 8);
        m->path[2 * i + 1] = static_cast<std::uint8_t>(ids[i]);
    }
    m->offset_high = high;
    m->offset_low = low;
    m->length = length;
    const std::uint16_t r = upl_request_dispatch(m);
    os_block_dealloc(m);
    return r;
}

std::vector<std::uint16_t> Selected(const std::vector<fake::Apdu>& commands) {
    std::vector<std::uint16_t> files;
    for (const fake::Apdu& a : commands)
        if (a.ins() == SIM_INS_SELECT && a.data.size() == 2) files.push_back(static_cast<std::uint16_t>(a.data[0] << 8 | a.data[1]));
    return files;
}

const Bytes kImsi = {0x08, 0x29, 0x26, 0x00, 0x10, 0x32, 0x54, 0x76, 0x98};

void PathCases() {
    Setup();
    // DF GSM current: 3F00 7F20 6F07 selects no DF, only EF IMSI.
    ASSERT_EQ(upl_df_select(0x7F20), UPL_DF_SELECTED);
    fake::commands_take();
    EXPECT_EQ(PathRead({0x3F00, 0x7F20, 0x6F07}, 0, 0, 100), UPL_RC_DONE);
    Taken t = Take();
    EXPECT_EQ(t.id, SIM_EV_CARD_READ);
    EXPECT_EQ(t.code, UPL_READ_OK);
    EXPECT_EQ(t.data, kImsi);
    EXPECT_EQ(Selected(fake::commands_take()), (std::vector<std::uint16_t>{0x6F07}));
    // From DF TELECOM: DF GSM selected first (the MF is not in the way).
    ASSERT_EQ(upl_df_select(0x7F10), UPL_DF_SELECTED);
    fake::commands_take();
    EXPECT_EQ(PathRead({0x3F00, 0x7F20, 0x6F07}, 0, 3, 2), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_READ_OK);
    EXPECT_EQ(t.data, (Bytes{0x00, 0x10}));
    EXPECT_EQ(Selected(fake::commands_take()), (std::vector<std::uint16_t>{0x3F00, 0x7F20, 0x6F07}));
    // The last byte of the file; then an offset at its end and past it.
    EXPECT_EQ(PathRead({0x7F20, 0x6F07}, 0, 8, 5), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_READ_OK);
    EXPECT_EQ(t.data, (Bytes{0x98}));
    for (std::uint8_t offset : {std::uint8_t{9}, std::uint8_t{200}}) {
        fake::commands_take();
        EXPECT_EQ(PathRead({0x7F20, 0x6F07}, 0, offset, 5), UPL_RC_DONE);
        t = Take();
        EXPECT_EQ(t.code, UPL_READ_NOT_READ) << int(offset);
        EXPECT_FALSE(t.has_data);
        for (const fake::Apdu& a : fake::commands_take()) EXPECT_NE(a.ins(), SIM_INS_READ_BINARY);
    }
    // Records: record 2 of EF ADN from byte 20 (28-byte records), 8 bytes
    // left; byte 27 the last; 28 at the end.
    Bytes& adn = fake::card().efs[{0x7F10, 0x6F3A}].data;
    for (std::size_t i = 0; i < 28; ++i) adn[28 + i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(PathRead({0x3F00, 0x7F10, 0x6F3A}, 2, 20, 100), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_READ_OK);
    EXPECT_EQ(t.data, (Bytes{20, 21, 22, 23, 24, 25, 26, 27}));
    EXPECT_EQ(PathRead({0x7F10, 0x6F3A}, 2, 27, 100), UPL_RC_DONE);
    EXPECT_EQ(Take().data, (Bytes{27}));
    EXPECT_EQ(PathRead({0x7F10, 0x6F3A}, 2, 28, 100), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_READ_NOT_READ);
    EXPECT_FALSE(t.has_data);
    // A DF at the end, an unknown EF: 69. An unknown DF leaves the MF
    // selected in its place: 28.
    EXPECT_EQ(PathRead({0x3F00, 0x7F20}, 0, 0, 10), UPL_RC_DONE);
    EXPECT_EQ(Take().code, UPL_READ_NO_FILE);
    EXPECT_EQ(PathRead({0x3F00, 0x7F20, 0x6F99}, 0, 0, 10), UPL_RC_DONE);
    EXPECT_EQ(Take().code, UPL_READ_NO_FILE);
    EXPECT_EQ(PathRead({0x3F00, 0x7F99, 0x6F07}, 0, 0, 10), UPL_RC_DONE);
    EXPECT_EQ(Take().code, UPL_READ_FAILED);
    EXPECT_EQ(upl_current_df(), 0x3F00);
    // An empty path: 28, nothing sent.
    fake::commands_take();
    EXPECT_EQ(PathRead({0xFFFF}, 0, 0, 10), UPL_RC_DONE);
    EXPECT_EQ(Take().code, UPL_READ_FAILED);
    EXPECT_TRUE(fake::commands_take().empty());
}
TEST(UplDirectAccess, ReadByPath) { EXPECT_EQ(fake::run(PathCases), 0); }

std::uint16_t Apdu(const Bytes& bytes) {
    auto* m = static_cast<sim_upl_apdu_cmd*>(sim_upl_alloc(SIM_UPL_APDU, sizeof(sim_upl_apdu_cmd)));
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(copy, bytes.data(), bytes.size());
    m->command.length = static_cast<std::uint16_t>(bytes.size());
    m->command.data = copy;
    const std::uint16_t r = upl_request_dispatch(m);
    os_block_dealloc(m);
    return r;
}

void ApduCases() {
    Setup();
    // STATUS with Le 0x16: the card's 22 bytes and 90 00 at their end.
    EXPECT_EQ(Apdu({0xA0, 0xF2, 0x00, 0x00, 0x16}), UPL_RC_DONE);
    Taken t = Take();
    EXPECT_EQ(t.id, SIM_EV_APDU);
    EXPECT_EQ(t.code, UPL_APDU_OK);
    ASSERT_EQ(t.data.size(), 0x16u + 2);
    EXPECT_EQ(t.data[0x16], 0x90);
    EXPECT_EQ(t.data[0x17], 0x00);
    EXPECT_EQ(Bytes(t.data.begin() + 4, t.data.begin() + 6), (Bytes{0x3F, 0x00}));  // the MF's id
    // SELECT of DF GSM (case 3): 9F XX, the two status bytes.
    EXPECT_EQ(Apdu({0xA0, 0xA4, 0x00, 0x00, 0x02, 0x7F, 0x20}), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_APDU_OK);
    ASSERT_EQ(t.data.size(), 2u);
    EXPECT_EQ(t.data[0], 0x9F);
    // A length that fits no case: 685, an empty record, nothing sent.
    fake::commands_take();
    EXPECT_EQ(Apdu({0xA0, 0xA4, 0x00, 0x00, 0x02, 0x7F}), UPL_RC_DONE);
    t = Take();
    EXPECT_EQ(t.code, UPL_APDU_BAD_LENGTH);
    EXPECT_FALSE(t.has_data);
    EXPECT_TRUE(fake::commands_take().empty());
}
TEST(UplDirectAccess, RawApdu) { EXPECT_EQ(fake::run(ApduCases), 0); }

}  // namespace

}  // namespace upl_direct_test
