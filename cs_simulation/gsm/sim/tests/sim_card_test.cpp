// The simulated SIM card through its message function, one frame at a time,
// on a small card of the test's own written to a scratch folder: the checks
// of every command in order with their status words, the record modes, SEEK,
// INCREASE, the secret codes, the toolkit queue with its announcement, FETCH
// and TERMINAL RESPONSE, the error modes, the reset and the card's removal.
// The answers are taken from the card's answer sink.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "host/fatal.h"
#include "sim_simulator.h"
#include "sim_simulator_if.h"

namespace {

using sim_test::Bytes;
using sim_test::CardTest;
using sim_test::H;

Bytes SW(std::uint8_t a, std::uint8_t b) { return {a, b}; }
const Bytes kNone{};

using sim_test::Step;
struct Case {
    const char* name;
    std::vector<Step> steps;
};

const Bytes kSelectDf = {0x7F, 0x20};
const Bytes kSelect = H(0xA4, 0, 0, 2);
// Steps that select an EF of DF GSM (7F20) or DF TELECOM (7F10).
std::vector<Step> Select(std::uint16_t df, std::uint16_t ef) {
    return {{kSelect, {0xA4}},
            {{static_cast<std::uint8_t>(df >> 8), static_cast<std::uint8_t>(df)}, SW(0x9F, 0x17)},
            {kSelect, {0xA4}},
            {{static_cast<std::uint8_t>(ef >> 8), static_cast<std::uint8_t>(ef)}, SW(0x9F, 0x0F)}};
}
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::vector<Step> kVerifyChv1 = {{H(0x20, 0, 1, 8), {0x20}}, {sim_test::Code("1234"), SW(0x90, 0x00)}};

Bytes With(std::uint8_t first, const Bytes& data, std::uint8_t sw1, std::uint8_t sw2) {
    Bytes b = {first};
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(sw1);
    b.push_back(sw2);
    return b;
}

TEST_F(CardTest, EveryCommandsChecksInTheirOrder) {
    const Case cases[] = {
        {"class", {{{0xA4, 0xA4, 0, 0, 2}, SW(0x6E, 0x00)}}},
        {"instruction", {{H(0x16, 0, 0, 0), SW(0x6D, 0x00)}}},
        {"SELECT P3", {{H(0xA4, 0, 0, 3), SW(0x67, 0x02)}}},
        {"SELECT P1", {{H(0xA4, 1, 0, 2), SW(0x6B, 0x00)}}},
        {"SELECT unknown id", {{kSelect, {0xA4}}, {{0x4F, 0x01}, SW(0x94, 0x04)}}},
        {"SELECT EF outside the current DF", {{kSelect, {0xA4}}, {{0x6F, 0x07}, SW(0x94, 0x04)}}},
        {"SELECT DF then EF", Select(0x7F20, 0x6F07)},
        {"STATUS P3", {{H(0xF2, 0, 0, 22), SW(0x67, 0x17)}}},
        {"STATUS P2", {{H(0xF2, 0, 1, 23), SW(0x6B, 0x00)}}},
        {"GET RESPONSE without data", {{H(0xC0, 0, 0, 15), SW(0x6F, 0x00)}}},
        {"GET RESPONSE P3", Then(Select(0x7F20, 0x6F07), {{H(0xC0, 0, 0, 14), SW(0x67, 0x0F)}})},
        {"GET RESPONSE P1", Then(Select(0x7F20, 0x6F07), {{H(0xC0, 1, 0, 15), SW(0x6B, 0x00)}})},
        {"READ BINARY no EF", {{H(0xB0, 0, 0, 1), SW(0x94, 0x00)}}},
        {"READ BINARY not transparent", Then(Select(0x7F10, 0x6F3A), {{H(0xB0, 0, 0, 1), SW(0x94, 0x08)}})},
        {"READ BINARY offset at the size", Then(Select(0x7F20, 0x6F07), {{H(0xB0, 0, 9, 1), SW(0x6B, 0x00)}})},
        {"READ BINARY past the end", Then(Select(0x7F20, 0x6F07), {{H(0xB0, 0, 4, 6), SW(0x67, 0x05)}})},
        {"READ BINARY invalidated", Then(Select(0x7F20, 0x6F41), {{H(0xB0, 0, 0, 5), SW(0x98, 0x10)}})},
        {"READ BINARY access", Then(Select(0x7F20, 0x6F07), {{H(0xB0, 0, 0, 9), SW(0x98, 0x04)}})},
        {"READ BINARY", Then(Select(0x7F20, 0x6F07),
                             Then(kVerifyChv1, {{H(0xB0, 0, 1, 2), {0xB0, 0x09, 0x10, 0x90, 0x00}}}))},
        {"UPDATE BINARY no EF", {{H(0xD6, 0, 0, 1), SW(0x94, 0x00)}}},
        {"UPDATE BINARY not transparent", Then(Select(0x7F10, 0x6F3A), {{H(0xD6, 0, 0, 1), SW(0x94, 0x08)}})},
        {"UPDATE BINARY offset", Then(Select(0x7F20, 0x6F07), {{H(0xD6, 0, 10, 1), SW(0x6B, 0x00)}})},
        {"UPDATE BINARY past the end", Then(Select(0x7F20, 0x6F07), {{H(0xD6, 0, 8, 2), SW(0x67, 0x01)}})},
        {"UPDATE BINARY invalidated", Then(Select(0x7F20, 0x6F41), {{H(0xD6, 0, 0, 1), SW(0x98, 0x10)}})},
        {"UPDATE BINARY access", Then(Select(0x7F20, 0x6F07), {{H(0xD6, 0, 0, 1), SW(0x98, 0x04)}})},
        {"UPDATE BINARY short data dropped, then done",
         Then(Select(0x7F20, 0x6F7E), {{H(0xD6, 0, 7, 2), {0xD7}},
                                        {{0x55}, kNone},
                                        {H(0xD6, 0, 7, 2), {0xD7}},
                                        {{0x55, 0x66}, SW(0x90, 0x00)},
                                        {H(0xB0, 0, 6, 3), {0xB0, 0x10, 0x55, 0x66, 0x90, 0x00}}})},
        {"READ RECORD no EF", {{H(0xB2, 1, 4, 5), SW(0x94, 0x00)}}},
        {"READ RECORD transparent", Then(Select(0x7F20, 0x6F07), {{H(0xB2, 1, 4, 9), SW(0x94, 0x08)}})},
        {"READ RECORD P3", Then(Select(0x7F10, 0x6F3A), {{H(0xB2, 1, 4, 4), SW(0x67, 0x05)}})},
        {"READ RECORD mode", Then(Select(0x7F10, 0x6F3A), {{H(0xB2, 1, 5, 5), SW(0x6B, 0x00)}})},
        {"READ RECORD invalidated", Then(Select(0x7F10, 0x6F3C), {{H(0x04, 0, 0, 0), SW(0x90, 0x00)},
                                                                 {H(0xB2, 1, 4, 5), SW(0x98, 0x10)}})},
        {"READ RECORD access", Then(Select(0x7F10, 0x6F3A), {{H(0xB2, 1, 4, 5), SW(0x98, 0x04)}})},
        {"READ RECORD beyond the records",
         Then(Select(0x7F10, 0x6F3A), Then(kVerifyChv1, {{H(0xB2, 4, 4, 5), SW(0x94, 0x02)}}))},
        {"UPDATE RECORD cyclic takes mode 3 only", Then(Select(0x7F10, 0x6F3C), {{H(0xDC, 0, 2, 5), SW(0x6B, 0x00)}})},
        {"UPDATE RECORD access", Then(Select(0x7F10, 0x6F3A), {{H(0xDC, 1, 4, 5), SW(0x98, 0x04)}})},
        {"SEEK no EF", {{H(0xA2, 0, 0, 1), SW(0x94, 0x00)}}},
        {"SEEK cyclic", Then(Select(0x7F10, 0x6F3C), {{H(0xA2, 0, 0, 1), SW(0x94, 0x08)}})},
        {"SEEK P3 0", Then(Select(0x7F10, 0x6F40), {{H(0xA2, 0, 0, 0), SW(0x67, 0x04)}})},
        {"SEEK P3 above the record", Then(Select(0x7F10, 0x6F40), {{H(0xA2, 0, 0, 5), SW(0x67, 0x04)}})},
        {"SEEK P1", Then(Select(0x7F10, 0x6F40), {{H(0xA2, 1, 0, 1), SW(0x6B, 0x00)}})},
        {"SEEK type 2", Then(Select(0x7F10, 0x6F40), {{H(0xA2, 0, 0x20, 1), SW(0x6B, 0x00)}})},
        {"SEEK mode 4", Then(Select(0x7F10, 0x6F40), {{H(0xA2, 0, 0x04, 1), SW(0x6B, 0x00)}})},
        {"INCREASE no EF", {{H(0x32, 0, 0, 3), SW(0x94, 0x00)}}},
        {"INCREASE cyclic without the increase byte", Then(Select(0x7F10, 0x6F3C), {{H(0x32, 0, 0, 3), SW(0x94, 0x08)}})},
        {"INCREASE P1", Then(Select(0x7F20, 0x6F39), {{H(0x32, 1, 0, 3), SW(0x6B, 0x00)}})},
        {"INCREASE P3", Then(Select(0x7F20, 0x6F39), {{H(0x32, 0, 0, 4), SW(0x67, 0x03)}})},
        {"INCREASE access", Then(Select(0x7F20, 0x6F39), {{H(0x32, 0, 0, 3), SW(0x98, 0x04)}})},
        {"INVALIDATE P2", Then(Select(0x7F20, 0x6F07), {{H(0x04, 0, 1, 0), SW(0x6B, 0x00)}})},
        {"INVALIDATE P3", Then(Select(0x7F20, 0x6F07), {{H(0x04, 0, 0, 1), SW(0x67, 0x00)}})},
        {"INVALIDATE no EF", {{H(0x04, 0, 0, 0), SW(0x94, 0x00)}}},
        {"INVALIDATE already", Then(Select(0x7F20, 0x6F41), {{H(0x04, 0, 0, 0), SW(0x98, 0x10)}})},
        {"INVALIDATE access", Then(Select(0x7F20, 0x6F07), {{H(0x04, 0, 0, 0), SW(0x98, 0x04)}})},
        {"REHABILITATE valid", Then(Select(0x7F20, 0x6F07), {{H(0x44, 0, 0, 0), SW(0x98, 0x10)}})},
        {"REHABILITATE", Then(Select(0x7F20, 0x6F41), {{H(0x44, 0, 0, 0), SW(0x90, 0x00)},
                                                       {H(0xB0, 0, 0, 2), {0xB0, 0x01, 0x02, 0x90, 0x00}}})},
        {"VERIFY P2", {{H(0x20, 0, 3, 8), SW(0x6B, 0x00)}}},
        {"VERIFY P1", {{H(0x20, 1, 1, 8), SW(0x6B, 0x00)}}},
        {"VERIFY P3", {{H(0x20, 0, 1, 7), SW(0x67, 0x08)}}},
        {"CHANGE P3", {{H(0x24, 0, 1, 8), SW(0x67, 0x10)}}},
        {"CHANGE", {{H(0x24, 0, 2, 16), {0x25}},
                    {sim_test::Codes("5678", "9999"), SW(0x90, 0x00)},
                    {H(0x20, 0, 2, 8), {0x20}},
                    {sim_test::Code("5678"), SW(0x98, 0x04)},
                    {H(0x20, 0, 2, 8), {0x20}},
                    {sim_test::Code("9999"), SW(0x90, 0x00)}}},
        {"DISABLE P2", {{H(0x26, 0, 2, 8), SW(0x6B, 0x00)}}},
        {"DISABLE P3", {{H(0x26, 0, 1, 9), SW(0x67, 0x08)}}},
        {"ENABLE while enabled", {{H(0x28, 0, 1, 8), SW(0x98, 0x08)}}},
        {"ENABLE P2", {{H(0x28, 0, 0, 8), SW(0x6B, 0x00)}}},
        {"DISABLE, then again, then ENABLE",
         {{H(0x26, 0, 1, 8), {0x26}},
          {sim_test::Code("1234"), SW(0x90, 0x00)},
          {H(0x26, 0, 1, 8), SW(0x98, 0x08)},
          {H(0x28, 0, 1, 8), {0x28}},
          {sim_test::Code("1234"), SW(0x90, 0x00)}}},
        {"UNBLOCK P2", {{H(0x2C, 0, 1, 16), SW(0x6B, 0x00)}}},
        {"UNBLOCK P3", {{H(0x2C, 0, 0, 8), SW(0x67, 0x10)}}},
        {"RUN GSM ALGORITHM P1", {{H(0x88, 1, 0, 16), SW(0x6B, 0x00)}}},
        {"RUN GSM ALGORITHM P3", {{H(0x88, 0, 0, 8), SW(0x67, 0x10)}}},
        {"RUN GSM ALGORITHM outside DF GSM", {{kSelect, {0xA4}}, {{0x7F, 0x10}, SW(0x9F, 0x17)},
                                              {H(0x88, 0, 0, 16), SW(0x94, 0x08)}}},
        {"RUN GSM ALGORITHM access", {{kSelect, {0xA4}}, {kSelectDf, SW(0x9F, 0x17)},
                                      {H(0x88, 0, 0, 16), SW(0x98, 0x04)}}},
        {"SLEEP P3", {{H(0xFA, 0, 0, 1), SW(0x67, 0x00)}}},
        {"SLEEP P1", {{H(0xFA, 1, 0, 0), SW(0x6B, 0x00)}}},
        {"SLEEP", {{H(0xFA, 0, 0, 0), SW(0x90, 0x00)}}},
        {"TERMINAL PROFILE P1", {{H(0x10, 1, 0, 4), SW(0x6B, 0x00)}}},
        {"TERMINAL PROFILE", {{H(0x10, 0, 0, 4), SW(0x90, 0x00)}}},
        {"ENVELOPE P2", {{H(0xC2, 0, 1, 4), SW(0x6B, 0x00)}}},
        {"ENVELOPE menu selection", {{H(0xC2, 0, 0, 4), {0xC2}}, {{0xD3, 0x02, 0x90, 0x01}, SW(0x90, 0x00)}}},
        {"ENVELOPE SMS-PP download", {{H(0xC2, 0, 0, 2), {0xC2}}, {{0xD1, 0x00}, SW(0x9F, 0x00)}}},
        {"ENVELOPE cell broadcast download", {{H(0xC2, 0, 0, 2), {0xC2}}, {{0xD2, 0x00}, SW(0x90, 0x00)}}},
        {"FETCH P1", {{H(0x12, 1, 0, 0), SW(0x6B, 0x00)}}},
        {"FETCH with nothing announced", {{H(0x12, 0, 0, 0), SW(0x6F, 0x00)}}},
        {"TERMINAL RESPONSE P1", {{H(0x14, 1, 0, 12), SW(0x6B, 0x00)}}},
        {"TERMINAL RESPONSE nothing fetched",
         {{H(0x14, 0, 0, 12), {0x14}}, {sim_test::TerminalResponse(1, 0x21, 0x80, 0x00), SW(0x6F, 0x00)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(Command(c.steps[i].in), c.steps[i].out) << "step " << i;
    }
}

TEST_F(CardTest, StatusAndSelectResponses) {
    // STATUS before any selection shows the MF; the DF's response after it.
    const Bytes status = Command(H(0xF2, 0, 0, 23));
    ASSERT_EQ(status.size(), 26u);
    EXPECT_EQ(Bytes(status.begin() + 5, status.begin() + 8), (Bytes{0x3F, 0x00, 0x01}));
    EXPECT_EQ(status[13], 10);
    EXPECT_EQ(status[14], 0x00);  // CHV1 enabled
    EXPECT_EQ(Bytes(status.begin() + 19, status.begin() + 23), (Bytes{0x83, 0x8A, 0x83, 0x8A}));
    EXPECT_EQ(Bytes(status.end() - 2, status.end()), SW(0x90, 0x00));
    Run(Select(0x7F20, 0x6F39));
    const Bytes response = Command(H(0xC0, 0, 0, 15));
    // The size (3 x 4), the id, EF, the increase byte, the access bytes, the
    // status, 2, cyclic, the record length.
    EXPECT_EQ(response, (Bytes{0xC0, 0, 0, 0, 12, 0x6F, 0x39, 4, 0x80, 0x00, 0x10, 0x00, 1, 2, 3, 3, 0x90, 0x00}));
}

TEST_F(CardTest, ReadBinaryWithP3ZeroReads256Bytes) {
    Run(Select(0x7F20, 0x6FFF));
    const Bytes answer = Command(H(0xB0, 0, 0, 0));
    ASSERT_EQ(answer.size(), 259u);
    EXPECT_EQ(answer.front(), 0xB0);
    for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(answer[1 + i], i & 0xFF) << i;
    EXPECT_EQ(Bytes(answer.end() - 2, answer.end()), SW(0x90, 0x00));
    // 44 bytes are left from offset 256: a P3 of 0 asks for more.
    EXPECT_EQ(Command(H(0xB0, 1, 0, 0)), SW(0x67, 44));
}

TEST_F(CardTest, ReadRecordModesOnLinearAndCyclicFiles) {
    const auto rec = [](std::uint8_t first) {
        Bytes r = {0xB2};
        for (std::uint8_t i = 0; i < 5; ++i) r.push_back(static_cast<std::uint8_t>(first + i));
        r.push_back(0x90);
        r.push_back(0x00);
        return r;
    };
    const auto cyc = [](std::uint8_t value) {
        Bytes r(8, value);
        r[0] = 0xB2;
        r[6] = 0x90;
        r[7] = 0x00;
        return r;
    };
    Run(Then(Select(0x7F10, 0x6F3A), kVerifyChv1));
    // Linear: no current record, next gives record 1; at the last, 94 02
    // and the current record stays.
    EXPECT_EQ(Command(H(0xB2, 0, 2, 5)), rec(1));
    EXPECT_EQ(Command(H(0xB2, 0, 2, 5)), rec(6));
    EXPECT_EQ(Command(H(0xB2, 0, 2, 5)), rec(11));
    EXPECT_EQ(Command(H(0xB2, 0, 2, 5)), SW(0x94, 0x02));
    EXPECT_EQ(Command(H(0xB2, 0, 4, 5)), rec(11));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), rec(6));
    // Absolute reads leave the current record.
    EXPECT_EQ(Command(H(0xB2, 1, 4, 5)), rec(1));
    EXPECT_EQ(Command(H(0xB2, 0, 4, 5)), rec(6));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), rec(1));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), SW(0x94, 0x02));
    // Selected again: no current record; previous gives the last, P1 0
    // fails.
    Run(Select(0x7F10, 0x6F3A));
    EXPECT_EQ(Command(H(0xB2, 0, 4, 5)), SW(0x94, 0x02));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), rec(11));

    // Cyclic: physical records AA, BB, CC, the newest (record 1) the last
    // one written, CC.
    Run(Select(0x7F10, 0x6F3C));
    EXPECT_EQ(Command(H(0xB2, 1, 4, 5)), cyc(0xCC));
    EXPECT_EQ(Command(H(0xB2, 2, 4, 5)), cyc(0xAA));
    EXPECT_EQ(Command(H(0xB2, 3, 4, 5)), cyc(0xBB));
    EXPECT_EQ(Command(H(0xB2, 4, 4, 5)), SW(0x94, 0x02));
    EXPECT_EQ(Command(H(0xB2, 0, 4, 5)), cyc(0xCC));
    // Next wraps from the last physical record to the first; previous back.
    EXPECT_EQ(Command(H(0xB2, 0, 2, 5)), cyc(0xAA));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), cyc(0xCC));
    EXPECT_EQ(Command(H(0xB2, 0, 3, 5)), cyc(0xBB));
}

TEST_F(CardTest, UpdateRecordOnACyclicFileMovesTheNewestRecord) {
    const auto cyc = [](std::uint8_t value) {
        Bytes r(8, value);
        r[0] = 0xB2;
        r[6] = 0x90;
        r[7] = 0x00;
        return r;
    };
    Run(Select(0x7F10, 0x6F3C));
    EXPECT_EQ(Command(H(0xDC, 0, 3, 5)), Bytes{0xDD});
    EXPECT_EQ(Command(Bytes(5, 0xDD)), SW(0x90, 0x00));
    // The oldest (BB) gave way: DD is record 1, CC record 2, AA record 3.
    EXPECT_EQ(Command(H(0xB2, 1, 4, 5)), cyc(0xDD));
    EXPECT_EQ(Command(H(0xB2, 2, 4, 5)), cyc(0xCC));
    EXPECT_EQ(Command(H(0xB2, 3, 4, 5)), cyc(0xAA));
    // A linear file's update in mode 2 writes the next record and keeps it
    // current.
    Run(Then(Select(0x7F10, 0x6F3A), kVerifyChv1));
    EXPECT_EQ(Command(H(0xDC, 0, 2, 5)), Bytes{0xDD});
    EXPECT_EQ(Command(Bytes(5, 0xEE)), SW(0x90, 0x00));
    EXPECT_EQ(Command(H(0xB2, 0, 4, 5)), (Bytes{0xB2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x90, 0x00}));
    EXPECT_EQ(Command(H(0xB2, 2, 4, 5)), (Bytes{0xB2, 6, 7, 8, 9, 10, 0x90, 0x00}));
}

TEST_F(CardTest, SeekTypesAndModes) {
    // Records 01020304, 05060708, 01020304, 0A0B0C0D.
    Run(Select(0x7F10, 0x6F40));
    const struct {
        std::uint8_t p2;
        Bytes pattern;
        Bytes answer;
        std::uint8_t current;  // record read with P1 0 afterwards, 0 for no check
    } steps[] = {
        {0x00, {0x02, 0x03}, SW(0x90, 0x00), 1},  // from the first
        {0x02, {0x01}, SW(0x90, 0x00), 3},        // the next after 1
        {0x02, {0x01}, SW(0x94, 0x04), 3},        // none after 3
        {0x11, {0x0C, 0x0D}, SW(0x9F, 0x01), 4},  // type 1, from the last: record number as response
        {0x03, {0x06, 0x07}, SW(0x90, 0x00), 2},  // before 4, downwards
        {0x01, {0x01, 0x02, 0x03, 0x04}, SW(0x90, 0x00), 3},  // from the last downwards
        {0x00, {0x04, 0x05}, SW(0x94, 0x04), 3},  // never across records
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.p2));
        EXPECT_EQ(Command(H(0xA2, 0, s.p2, static_cast<std::uint8_t>(s.pattern.size()))), Bytes{0xA2});
        EXPECT_EQ(Command(s.pattern), s.answer);
        if (s.p2 == 0x11) EXPECT_EQ(Command(H(0xC0, 0, 0, 1)), (Bytes{0xC0, 4, 0x90, 0x00}));
        const Bytes read = Command(H(0xB2, 0, 4, 4));
        ASSERT_EQ(read.size(), 7u);
        const Bytes records[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}, {0xA, 0xB, 0xC, 0xD}};
        EXPECT_EQ(Bytes(read.begin() + 1, read.begin() + 5), records[s.current - 1]);
    }
}

TEST_F(CardTest, IncreaseAddsToTheNewestRecordUpToTheMaximum) {
    Run(Then(Select(0x7F20, 0x6F39), kVerifyChv1));
    EXPECT_EQ(Command(H(0x32, 0, 0, 3)), Bytes{0x33});
    EXPECT_EQ(Command({0x00, 0x00, 0x10}), SW(0x9F, 0x06));
    // The increased record, then the value added.
    EXPECT_EQ(Command(H(0xC0, 0, 0, 6)), (Bytes{0xC0, 0x00, 0x00, 0x14, 0x00, 0x00, 0x10, 0x90, 0x00}));
    EXPECT_EQ(Command(H(0xB2, 1, 4, 3)), (Bytes{0xB2, 0x00, 0x00, 0x14, 0x90, 0x00}));
    EXPECT_EQ(Command(H(0xB2, 2, 4, 3)), (Bytes{0xB2, 0x00, 0x00, 0x04, 0x90, 0x00}));
    // One below 2^24 is taken; reaching 2^24 is refused and changes nothing.
    EXPECT_EQ(Command(H(0x32, 0, 0, 3)), Bytes{0x33});
    EXPECT_EQ(Command({0xFF, 0xFF, 0xEC}), SW(0x98, 0x50));
    EXPECT_EQ(Command(H(0xB2, 1, 4, 3)), (Bytes{0xB2, 0x00, 0x00, 0x14, 0x90, 0x00}));
    EXPECT_EQ(Command(H(0x32, 0, 0, 3)), Bytes{0x33});
    EXPECT_EQ(Command({0xFF, 0xFF, 0xEB}), SW(0x9F, 0x06));
    EXPECT_EQ(Command(H(0xB2, 1, 4, 3)), (Bytes{0xB2, 0xFF, 0xFF, 0xFF, 0x90, 0x00}));
    // A wrong count is dropped without an answer.
    EXPECT_EQ(Command(H(0x32, 0, 0, 3)), Bytes{0x33});
    EXPECT_EQ(Command({0x00, 0x01}), kNone);
}

TEST_F(CardTest, SecretCodesAttemptsBlockingAndUnblocking) {
    const auto verify = [this](const char* code) {
        EXPECT_EQ(Command(H(0x20, 0, 1, 8)), Bytes{0x20});
        return Command(sim_test::Code(code));
    };
    EXPECT_EQ(verify("1111"), SW(0x98, 0x04));
    EXPECT_EQ(verify("2222"), SW(0x98, 0x04));
    EXPECT_EQ(verify("3333"), SW(0x98, 0x40));
    EXPECT_EQ(Command(H(0x20, 0, 1, 8)), SW(0x98, 0x40));
    EXPECT_EQ(sim_card().codes[SIM_CHV1].status, 0x80);
    // A wrong unblock code costs an unblock attempt.
    EXPECT_EQ(Command(H(0x2C, 0, 0, 16)), Bytes{0x2C});
    EXPECT_EQ(Command(sim_test::Codes("87654321", "4321")), SW(0x98, 0x04));
    EXPECT_EQ(sim_card().codes[SIM_UNBLOCK_CHV1].status, 0x89);
    EXPECT_EQ(Command(H(0x2C, 0, 0, 16)), Bytes{0x2C});
    EXPECT_EQ(Command(sim_test::Codes("12345678", "4321")), SW(0x90, 0x00));
    EXPECT_EQ(sim_card().codes[SIM_CHV1].status, 0x83);
    EXPECT_EQ(sim_card().codes[SIM_UNBLOCK_CHV1].status, 0x8A);
    // CHV1 is verified by the unblocking: the IMSI reads; the new code works.
    Run(Select(0x7F20, 0x6F07));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), (Bytes{0xB0, 0x08, 0x90, 0x00}));
    EXPECT_EQ(verify("4321"), SW(0x90, 0x00));
    // An unblock code without attempts, and a code not initialised.
    sim_card().codes[SIM_UNBLOCK_CHV2].status = 0x80;
    EXPECT_EQ(Command(H(0x2C, 0, 2, 16)), SW(0x98, 0x40));
    sim_card().codes[SIM_CHV2].status = 0x03;
    EXPECT_EQ(Command(H(0x20, 0, 2, 8)), SW(0x98, 0x02));
    // CHV1 disabled: its VERIFY contradicts the state.
    EXPECT_EQ(Command(H(0x26, 0, 1, 8)), Bytes{0x26});
    EXPECT_EQ(Command(sim_test::Code("4321")), SW(0x90, 0x00));
    EXPECT_EQ(Command(H(0x20, 0, 1, 8)), SW(0x98, 0x08));
}

TEST_F(CardTest, RunGsmAlgorithmGivesRandXorKey) {
    Run(kVerifyChv1);
    Run({{kSelect, {0xA4}}, {kSelectDf, SW(0x9F, 0x17)}});
    EXPECT_EQ(Command(H(0x88, 0, 0, 16)), Bytes{0x88});
    Bytes rand(16);
    for (unsigned i = 0; i < 16; ++i) rand[i] = static_cast<std::uint8_t>(0xF0 + i);
    EXPECT_EQ(Command(rand), SW(0x9F, 0x0C));
    const Bytes response = Command(H(0xC0, 0, 0, 12));
    ASSERT_EQ(response.size(), 15u);
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(response[1 + i], rand[i] ^ (0x11 * i)) << i;
}

TEST_F(CardTest, EnvelopeCallControlWithAndWithoutAReply) {
    EXPECT_EQ(Command(H(0xC2, 0, 0, 4)), Bytes{0xC2});
    EXPECT_EQ(Command({0xD4, 0x02, 0x82, 0x81}), SW(0x6F, 0x00));
    Toolkit({4, 0, 0, 0, 0x00, 0x02, 0x81, 0x00});
    EXPECT_EQ(Command(H(0xC2, 0, 0, 4)), Bytes{0xC2});
    EXPECT_EQ(Command({0xD4, 0x02, 0x82, 0x81}), SW(0x9F, 0x04));
    EXPECT_EQ(Command(H(0xC0, 0, 0, 4)), (Bytes{0xC0, 0x00, 0x02, 0x81, 0x00, 0x90, 0x00}));
    // Consumed: the next call control has no reply again.
    EXPECT_EQ(Command(H(0xC2, 0, 0, 4)), Bytes{0xC2});
    EXPECT_EQ(Command({0xD4, 0x02, 0x82, 0x81}), SW(0x6F, 0x00));
    // A reply of 251 bytes is kept, one of 252 refused.
    Toolkit([] {
        Bytes b = {4, 0, 0, 0};
        b.resize(4 + 252, 0x55);
        return b;
    }());
    EXPECT_EQ(Command(H(0xC2, 0, 0, 1)), Bytes{0xC2});
    EXPECT_EQ(Command({0xD4}), SW(0x6F, 0x00));
    Toolkit([] {
        Bytes b = {4, 0, 0, 0};
        b.resize(4 + 251, 0x55);
        return b;
    }());
    EXPECT_EQ(Command(H(0xC2, 0, 0, 1)), Bytes{0xC2});
    EXPECT_EQ(Command({0xD4}), SW(0x9F, 251));
}

TEST_F(CardTest, AQueuedCommandIsAnnouncedFetchedAndAnswered) {
    const Bytes command = {0xD0, 0x0B, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00};
    Bytes frame = {3, 0x91, 0xF2, 0x00, 0x01, 0x0D, 0x00};
    frame.insert(frame.end(), command.begin(), command.end());
    Toolkit(frame);
    // Another instruction does not count down; the next STATUS announces.
    EXPECT_EQ(Command(H(0xFA, 0, 0, 0)), SW(0x90, 0x00));
    const Bytes status = Command(H(0xF2, 0, 0, 23));
    ASSERT_EQ(status.size(), 26u);
    EXPECT_EQ(Bytes(status.end() - 2, status.end()), SW(0x91, 0x0D));
    EXPECT_EQ(Command(H(0x12, 0, 0, 13)), With(0x12, command, 0x90, 0x00));
    // Announced once only.
    const Bytes again = Command(H(0xF2, 0, 0, 23));
    EXPECT_EQ(Bytes(again.end() - 2, again.end()), SW(0x90, 0x00));
    // A response to another command stays unmatched, the slot kept.
    EXPECT_EQ(Command(H(0x14, 0, 0, 12)), Bytes{0x14});
    EXPECT_EQ(Command(sim_test::TerminalResponse(2, 0x21, 0x80, 0x00)), SW(0x6F, 0x00));
    EXPECT_EQ(sim_card().queue_count, 1);
    // A general result of 0x40 is not a success.
    EXPECT_EQ(Command(H(0x14, 0, 0, 12)), Bytes{0x14});
    EXPECT_EQ(Command(sim_test::TerminalResponse(1, 0x21, 0x80, 0x40)), SW(0x6F, 0x00));
    // A count other than P3.
    EXPECT_EQ(Command(H(0x14, 0, 0, 13)), Bytes{0x14});
    EXPECT_EQ(Command(sim_test::TerminalResponse(1, 0x21, 0x80, 0x00)), SW(0x6F, 0x00));
    EXPECT_EQ(Command(H(0x14, 0, 0, 12)), Bytes{0x14});
    EXPECT_EQ(Command(sim_test::TerminalResponse(1, 0x21, 0x80, 0x00)), SW(0x90, 0x00));
    EXPECT_EQ(sim_card().queue_count, 0);
    EXPECT_EQ(sim_card().fetched_slot, 0);
    const Bytes after = Command(H(0xF2, 0, 0, 23));
    EXPECT_EQ(Bytes(after.end() - 2, after.end()), SW(0x90, 0x00));
}

TEST_F(CardTest, TheQueueHoldsEightCommandsAndClosesUp) {
    const auto queue = [this](std::uint8_t number, std::uint8_t countdown) {
        Bytes frame = {3, 0x91, 0xF2, 0x00, countdown, 0x0D, 0x00,
                       0xD0, 0x0B, 0x81, 0x03, number, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00};
        Toolkit(frame);
    };
    for (std::uint8_t n = 1; n <= 9; ++n) queue(n, 1);
    EXPECT_EQ(sim_card().queue_count, 8);  // the ninth refused
    for (std::uint8_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(int(n));
        const Bytes status = Command(H(0xF2, 0, 0, 23));
        EXPECT_EQ(Bytes(status.end() - 2, status.end()), SW(0x91, 0x0D));
        const Bytes fetched = Command(H(0x12, 0, 0, 13));
        ASSERT_EQ(fetched.size(), 16u);
        EXPECT_EQ(fetched[5], n);  // the command number: in queue order
        EXPECT_EQ(Command(H(0x14, 0, 0, 12)), Bytes{0x14});
        EXPECT_EQ(Command(sim_test::TerminalResponse(n, 0x21, 0x80, 0x00)), SW(0x90, 0x00));
        EXPECT_EQ(sim_card().queue_count, 8 - n);
    }
    // Length bytes claiming more than the frame holds are refused.
    Toolkit({3, 0x91, 0xF2, 0x00, 0x01, 0x0E, 0x00, 0xD0, 0x0B, 0x81});
    Toolkit({3, 0x91, 0xF2, 0x00, 0x01, 0x81, 0x10, 0xD0, 0x81, 0x0D});
    EXPECT_EQ(sim_card().queue_count, 0);
    // The 0x81 form: the second length byte, 0 meaning 256.
    Bytes long_frame = {3, 0x91, 0xF2, 0x00, 0x01, 0x81, 0x00, 0xD0, 0x81, 0xFD, 0x81, 0x03, 0x07, 0x21, 0x80};
    long_frame.resize(7 + 256, 0x20);
    Toolkit(long_frame);
    ASSERT_EQ(sim_card().queue_count, 1);
    EXPECT_EQ(sim_card().queue[1].number, 7);
    const Bytes status = Command(H(0xF2, 0, 0, 23));
    EXPECT_EQ(Bytes(status.end() - 2, status.end()), SW(0x91, 0x00));
    const Bytes fetched = Command(H(0x12, 0, 0, 0));
    EXPECT_EQ(fetched.size(), 259u);
}

TEST_F(CardTest, ErrorModesOnceAndAlways) {
    unsigned df = 0, ef = 0;
    ASSERT_TRUE(search_datafield(0x7F10, &df));
    ASSERT_TRUE(search_datafield(0x6F07, &ef));
    sim_card().files[df] = {SIM_TYPE_DF, 0, 0x7F10, 1, 0x92, 0x40};
    sim_card().files[ef].error_mode = 2;
    sim_card().files[ef].error_sw1 = 0x6F;
    sim_card().files[ef].error_sw2 = 0x00;
    Run({{kSelect, {0xA4}}, {{0x7F, 0x10}, SW(0x92, 0x40)}, {kSelect, {0xA4}}, {{0x7F, 0x10}, SW(0x9F, 0x17)}});
    for (int i = 0; i < 2; ++i) {
        Run({{kSelect, {0xA4}}, {kSelectDf, SW(0x9F, 0x17)}, {kSelect, {0xA4}}, {{0x6F, 0x07}, SW(0x6F, 0x00)}});
        EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), SW(0x94, 0x00));  // nothing selected
    }
}

TEST_F(CardTest, ResetAnswersTheAtrAndChecksFixedDialling) {
    EXPECT_EQ(Reset(), (Bytes{0x3B, 0x02, 0x14, 0x50}));
    // The MF's response is the response data; CHV1 is no longer verified.
    EXPECT_EQ(Command(H(0xC0, 0, 0, 23)).size(), 26u);
    // With EF ADN valid the IMSI and LOCI stay valid.
    Run(Then(Select(0x7F20, 0x6F07), kVerifyChv1));
    EXPECT_EQ(Reset().size(), 4u);
    Run(Then(Select(0x7F20, 0x6F07), kVerifyChv1));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), (Bytes{0xB0, 0x08, 0x90, 0x00}));
    // Without EF ADN (its id no longer found) they are invalidated.
    unsigned adn = 0;
    ASSERT_TRUE(search_datafield(0x6F3A, &adn));
    sim_card().files[adn].id = 0x6FA3;
    Reset();
    Run(Then(Select(0x7F20, 0x6F07), kVerifyChv1));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), SW(0x98, 0x10));
    Run(Select(0x7F20, 0x6F7E));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), SW(0x98, 0x10));
    // An invalidated ADN does the same.
    Fresh();
    Run(Then(Select(0x7F10, 0x6F3A), kVerifyChv1));
    sim_card().datafields[sim_card().files[adn].datafield].access[2] = 0x00;
    EXPECT_EQ(Command(H(0x04, 0, 0, 0)), SW(0x90, 0x00));
    Reset();
    Run(Then(Select(0x7F20, 0x6F07), kVerifyChv1));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), SW(0x98, 0x10));
    // Without an ATR in record 0 the reset is not answered.
    sim_card().atr[0].length = 0;
    EXPECT_EQ(Reset(), kNone);
}

TEST_F(CardTest, ARemovedCardAnswersNothing) {
    Frame(SIM_FRAME_CONTROL, {2});
    EXPECT_EQ(Reset(), kNone);
    EXPECT_EQ(Command(H(0xF2, 0, 0, 23)), kNone);
    Frame(SIM_FRAME_CONTROL, {2});
    EXPECT_EQ(Reset(), (Bytes{0x3B, 0x02, 0x14, 0x50}));
    // Unknown frame types and control bytes are ignored.
    Frame(7, {1, 2, 3});
    Frame(SIM_FRAME_CONTROL, {9});
    Frame(SIM_FRAME_ANSWER, {0x90, 0x00});
    EXPECT_EQ(answers_.size(), 0u);
    // A header of fewer than 5 bytes is refused without an answer.
    EXPECT_EQ(Command({0xA0, 0xF2, 0x00}), kNone);
    EXPECT_EQ(Command(H(0xF2, 0, 0, 23)).size(), 26u);
}

// ---- The link's framing of mailbox messages ----

Bytes Message(std::uint8_t kind, const Bytes& bytes) {
    Bytes m(3 + bytes.size());
    const auto length = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(m.data(), &length, 2);
    m[2] = kind;
    std::copy(bytes.begin(), bytes.end(), m.begin() + 3);
    return m;
}

TEST(SimLink, MailboxMessagesBecomeFrames) {
    const Bytes command = {0xD0, 0x0B, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00};
    Bytes long_command = {0xD0, 0x81, 0x80};
    long_command.resize(3 + 0x80, 0x01);
    const struct {
        const char* name;
        Bytes message;
        Bytes frame;
    } cases[] = {
        {"command bytes", Message(0, {0xA0, 0xF2, 0, 0, 23}), sim_link_frame_make(1, {0xA0, 0xF2, 0, 0, 23})},
        {"toolkit command", Message(1, command), [&] {
             Bytes b = {3, 0x91, 0xF2, 0x00, 0x01, 0x0D, 0x00};
             b.insert(b.end(), command.begin(), command.end());
             return sim_link_frame_make(5, b);
         }()},
        {"toolkit command, 0x81 length", Message(1, long_command), [&] {
             Bytes b = {3, 0x91, 0xF2, 0x00, 0x01, 0x81, 0x83};
             b.insert(b.end(), long_command.begin(), long_command.end());
             return sim_link_frame_make(5, b);
         }()},
        {"reset", Message(2, {}), sim_link_frame_make(3, {1})},
        {"call control", Message(3, {0x00, 0x00}), sim_link_frame_make(5, {4, 0, 0, 0, 0x00, 0x00})},
        {"save", Message(4, {}), sim_link_frame_make(4, {4, 1})},
        {"toggle", Message(5, {}), sim_link_frame_make(3, {2})},
        {"unknown kind", Message(6, {1}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sim_simulator_link_frame_build(c.message.data()), c.frame) << c.name;
    // A toolkit command frame the link built is queued whole by the card.
    const Bytes frame = sim_simulator_link_frame_build(Message(1, long_command).data());
    EXPECT_EQ(sim_link_frame_length(frame.data()), long_command.size() + 7);
}

TEST(SimHardware, InterfaceSetUpValuesAreChecked) {
    const unsigned long before = host::assert_report_count();
    hw_sim_clock_stop(HW_SIM_CLOCK_OFF_HI);
    hw_sim_clock_start();
    hw_sim_power(HW_SIM_INTERFACE_ON);
    hw_sim_uart_setup(HW_SIM_UART_16E);
    hw_sim_clock_setup(HW_SIM_CLOCK_SETUP_1MHZ);
    hw_sim_voltage_set(HW_SIM_1V8);
    EXPECT_EQ(host::assert_report_count(), before);
    hw_sim_clock_stop(2);
    hw_sim_power(2);
    hw_sim_uart_setup(4);
    hw_sim_clock_setup(3);
    hw_sim_voltage_set(2);
    EXPECT_EQ(host::assert_report_count(), before + 5);
}

}  // namespace
