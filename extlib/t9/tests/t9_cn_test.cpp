// The Chinese database: the open checks every table, entry and code of the
// chunk (one step inside and outside each limit); the mode request and the
// queries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "t9.h"
#include "t9_cn.h"

namespace t9_cn_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A context over `db` set up as its user does.
struct Opened {
    T9ChineseContext c{};
    Bytes db;
    explicit Opened(Bytes bytes) : db(std::move(bytes)) {
        std::memcpy(c.header, db.data(), db.size() < T9CN_HEADER_SIZE ? db.size() : T9CN_HEADER_SIZE);
        for (std::size_t i = 0; i < T9CN_TABLE_COUNT && db.size() >= T9CN_HEADER_SIZE; ++i) {
            const std::uint32_t o = U32(db, 8 + 4 * i);
            c.tables[i] = o != 0 && o < db.size() ? db.data() + o : nullptr;
        }
        c.data = db.data();
        c.size = static_cast<std::uint32_t>(db.size());
    }
    std::uint16_t Open() { return t9_cn_request(&c, T9CN_REQ_OPEN, 0); }
};

Bytes Database(std::string spelling = "wang", std::vector<std::uint8_t> strokes = {1, 1, 2, 1}) {
    return t9_cn_build_database({{u'\u738B', spelling, strokes}, {u'\u4E00', "yi", {1}}, {u'\u674E', "li", {1, 2, 3, 4, 5, 2, 1}}}, 22);
}

TEST(T9Chinese, OpensAndAnswers) {
    Opened o(Database());
    EXPECT_EQ(t9_cn_query(&o.c, T9CN_MODE_PINYIN, u'\u738B'), T9_NOT_STARTED);
    EXPECT_EQ(t9_cn_request(&o.c, T9CN_REQ_MODE, T9CN_MODE_STROKES), T9_NOT_STARTED);
    ASSERT_EQ(o.Open(), T9_OK);
    EXPECT_EQ(o.c.language, 22);
    EXPECT_EQ(t9_cn_request(&o.c, T9CN_REQ_MODE, 65), T9_OK);
    EXPECT_EQ(o.c.mode, T9CN_MODE_PINYIN);
    EXPECT_EQ(t9_cn_request(&o.c, T9CN_REQ_MODE, 0x42), T9_BAD_REQUEST);
    EXPECT_EQ(t9_cn_request(&o.c, 3, 0), T9_BAD_REQUEST);
    ASSERT_EQ(t9_cn_query(&o.c, T9CN_MODE_PINYIN, u'\u738B'), T9_OK);
    EXPECT_STREQ(o.c.spelling, "wang");
    ASSERT_EQ(t9_cn_query(&o.c, T9CN_MODE_PINYIN, u'\u674E'), T9_OK);
    EXPECT_STREQ(o.c.spelling, "li");
    ASSERT_EQ(t9_cn_query(&o.c, T9CN_MODE_STROKES, u'\u674E'), T9_OK);
    ASSERT_EQ(o.c.stroke_count, 7);
    EXPECT_EQ(o.c.strokes[4], 5);
    EXPECT_EQ(o.c.strokes[7], 0);
    EXPECT_NE(t9_cn_query(&o.c, T9CN_MODE_PINYIN, u'\u6C6A'), T9_OK);  // unknown
    EXPECT_NE(t9_cn_query(&o.c, T9CN_MODE_PINYIN, u'a'), T9_OK);
    EXPECT_NE(t9_cn_query(&o.c, 0x42, u'\u738B'), T9_OK);
}

// Each change makes the open fail; the limits pass one step inside.
TEST(T9Chinese, OpenRefusesDamagedDatabases) {
    EXPECT_EQ(Opened(Database(std::string(15, 'a'))).Open(), T9_OK);
    EXPECT_EQ(Opened(Database(std::string(16, 'a'))).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("wang", std::vector<std::uint8_t>(20, 5))).Open(), T9_OK);
    EXPECT_EQ(Opened(Database("wang", std::vector<std::uint8_t>(21, 5))).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("wang", {1, 6})).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("wang", {0})).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("wang", {})).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("")).Open(), T9_FAILED);
    EXPECT_EQ(Opened(Database("Wang")).Open(), T9_FAILED);

    const Bytes good = Database();
    const std::size_t t0 = U32(good, 8), t1 = U32(good, 12), t2 = U32(good, 16);
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> changes = {
        {"magic", [](Bytes& b) { b[3] ^= 0x40; }},
        {"language", [](Bytes& b) { b[4] = 35; }},
        {"count over the entry table", [](Bytes& b) { b[6] = 4; }},
        {"a fourth table", [](Bytes& b) { Set32(b, 8 + 4 * 3, 300); }},
        {"table 0 in the head", [](Bytes& b) { Set32(b, 8, T9CN_HEADER_SIZE - 1); }},
        {"tables out of order", [t1](Bytes& b) { Set32(b, 16, static_cast<std::uint32_t>(t1 - 1)); }},
        {"table 2 missing", [](Bytes& b) { Set32(b, 16, 0); }},
        {"unsorted entries", [t0](Bytes& b) { std::swap(b[t0], b[t0 + 6]); std::swap(b[t0 + 1], b[t0 + 7]); }},
        {"spelling offset outside", [t0, t1, t2](Bytes& b) { b[t0 + 2] = static_cast<std::uint8_t>(t2 - t1); }},
        {"spelling without its end", [t2](Bytes& b) { b[t2 - 1] = 'a'; }},
        {"stroke offset outside", [t0, t2](Bytes& b) { b[t0 + 4] = static_cast<std::uint8_t>(b.size() - t2); }},
        {"stroke count past the end", [](Bytes& b) { b.pop_back(); }},
    };
    ASSERT_EQ(Opened(good).Open(), T9_OK);
    for (const auto& [name, change] : changes) {
        Bytes b = good;
        change(b);
        EXPECT_EQ(Opened(b).Open(), T9_FAILED) << name;
    }
    EXPECT_EQ(Opened(Bytes(good.begin(), good.begin() + T9CN_HEADER_SIZE - 1)).Open(), T9_FAILED);
    EXPECT_EQ(t9_cn_request(nullptr, T9CN_REQ_OPEN, 0), T9_BAD_REQUEST);
}

}  // namespace
}  // namespace t9_cn_test
