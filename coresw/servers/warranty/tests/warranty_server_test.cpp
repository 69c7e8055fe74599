// The warranty server in a server task, asked by a client of another task
// through the framework; the record lives in permanent memory of a fresh
// folder, and a second phone run (a restart) reads what the first wrote.
#include <gtest/gtest.h>

#include "pmm.h"
#include "pmm_test_folder.h"
#include "server_scenario.h"
#include "warranty_server.h"

namespace {

using srvt::Bytes;

const CM_StartEntry kStart[] = {{WARRANTY_SERVER_OBJECT, 1, war_create}, {0, 0, nullptr}};

void pmm_start() { pmm_init(); }

Bytes ask(const Bytes& request) {
    srvt::send(WARRANTY_SERVER_RESOURCE, request);
    const srvt::Got g = srvt::next();
    EXPECT_EQ(g.key, WARRANTY_SERVER_RESOURCE << 8 | g.bytes.at(1));
    EXPECT_EQ(g.from, WARRANTY_SERVER_OBJECT);
    return g.bytes;
}

Bytes text_block(const char* text, std::uint8_t number = 1) {
    Bytes b = {1, 24, number, 0};
    b.insert(b.end(), text, text + std::strlen(text));
    b.resize(24, 0);
    return b;
}

Bytes write_req(std::uint8_t tid, std::uint8_t count, std::initializer_list<Bytes> blocks) {
    Bytes b = {tid, WARRANTY_WRITE_REQ, 0, count};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}

struct Case {
    const char* name;
    Bytes request;
    Bytes reply;
};

void first_run() {
    const Bytes text20 = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                          'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'};
    Bytes no_zero = {1, 24, 1, 0};
    no_zero.insert(no_zero.end(), text20.begin(), text20.end());
    const Case cases[] = {
        {"read of mask 0", {1, 0x01, 0x00, 0x00}, {1, 0x02, 6, 0, 0, 0, 0, 0}},
        {"type and date 1 without the record",
         {2, 0x01, 0x00, 0x22},
         {2, 0x02, 6, 0, 0, 0x22, 0, 2, 2, 8, 0, 0, 0, 0, 0, 0, 6, 4, 3, 0}},
        {"only the six item bits",
         {3, 0x01, 0xFF, 0xC1},
         [] {
             Bytes b = {3, 0x02, 6, 0, 0, 0x01, 0, 1, 1, 24, 1, 0};
             b.resize(32, 0);
             return b;
         }()},
        {"date 2 with month 13", write_req(4, 1, {{3, 8, 0, 13, 0x07, 0xD0, 0, 0}}), {4, 0x04, 8, 0, 0, 0x04, 0, 0}},
        {"a 20-character text 1 (no zero in its field)", write_req(5, 1, {no_zero}), {5, 0x04, 8, 0, 0, 0x01, 0, 0}},
        {"text number 2", write_req(6, 1, {text_block("x", 2)}), {6, 0x04, 8, 0, 0, 0x01, 0, 0}},
        {"a good block then id 7",
         write_req(7, 2, {{6, 4, 2, 0}, {7, 4, 0, 0}}),
         {7, 0x04, 8, 0, 0, 0, 0, 0}},
        {"a count past the payload", write_req(8, 2, {{6, 4, 2, 0}}), {8, 0x04, 8, 0, 0, 0, 0, 0}},
        {"a date block cut short", write_req(9, 1, {{2, 8, 0, 12}}), {9, 0x04, 8, 0, 0, 0, 0, 0}},
        {"year 1997 and a cleared date",
         write_req(10, 2, {{2, 8, 0, 1, 0x07, 0xCD, 0, 0}, {3, 8, 0, 0, 0, 0, 0, 0}}),
         {10, 0x04, 8, 0, 0, 0x02, 0, 0}},
        {"type 4", write_req(11, 1, {{6, 4, 4, 0}}), {11, 0x04, 8, 0, 0, 0x20, 0, 0}},
        // Nothing above was written.
        {"still the defaults", {12, 0x01, 0x00, 0x20}, {12, 0x02, 6, 0, 0, 0x20, 0, 1, 6, 4, 3, 0}},
        {"date 1 = 12/2020, type 2 and date 3 of kind 5",
         write_req(13, 3, {{2, 8, 0, 12, 0x07, 0xE4, 0, 0}, {6, 4, 2, 0}, {4, 8, 0, 6, 0x07, 0xCE, 5, 0}}),
         {13, 0x04, 6, 0, 0, 0x2A, 0, 0}},
        {"date 1 read back", {14, 0x01, 0x00, 0x02}, {14, 0x02, 6, 0, 0, 0x02, 0, 1, 2, 8, 0, 12, 0x07, 0xE4, 0, 0}},
        {"date 3 stored kind 1", {15, 0x01, 0x00, 0x08}, {15, 0x02, 6, 0, 0, 0x08, 0, 1, 4, 8, 0, 6, 0x07, 0xCE, 1, 0}},
        {"a 19-character text 1", write_req(16, 1, {text_block("ABCDEFGHIJKLMNOPQRS")}), {16, 0x04, 6, 0, 0, 0x01, 0, 0}},
        {"version", {17, 0xF0, 0x02},
         [] {
             Bytes b = {17, 0xF0, 0x03, 0x01, 0x00, 0x01, 0x00};
             const char banner[] = "Warranty server 1.0";
             b.insert(b.end(), banner, banner + sizeof banner);
             return b;
         }()},
        {"protocol version", {18, 0xF0, 0x12}, {18, 0xF0, 0x13, 0x01, 0, 0, 0, 0}},
        {"common sub-id 5", {19, 0xF0, 0x05}, {19, 0xF0, 0x01, 0xF0, 0, 0x05, 0, 0}},
        {"unknown message", {20, 0x09, 0x05}, {20, 0xF0, 0x01, 0x09, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.request), c.reply) << c.name;
    // A peer's not-identified answer gets none: the next reply is the read's.
    srvt::send(WARRANTY_SERVER_RESOURCE, {21, 0xF0, 0x01, 0x09});
    EXPECT_EQ(ask({22, 0x01, 0x00, 0x00}), (Bytes{22, 0x02, 6, 0, 0, 0, 0, 0}));
}

void second_run() {
    Bytes text = {1, 0x02, 6, 0, 0, 0x21, 0, 2, 1, 24, 1, 0};
    const char t[] = "ABCDEFGHIJKLMNOPQRS";
    text.insert(text.end(), t, t + sizeof t);
    text.insert(text.end(), {6, 4, 2, 0});
    EXPECT_EQ(ask({1, 0x01, 0x00, 0x21}), text);
}

TEST(WarrantyServer, ItemsReadAndWrittenByteForByteAndKeptOverARestart) {
    PmmTestFolder folder;
    EXPECT_EQ(srvt::run(kStart, first_run, pmm_start), 0);
    EXPECT_EQ(srvt::run(kStart, second_run, pmm_start), 0);
}

}  // namespace
