// The four settings items of the non-volatile data server's table, called
// through the data server stand-in's handling of its record sets on the
// real permanent memory of a fresh folder; the colour scheme's announcement
// and the file deletion recorded, and once the file services' own deletion
// of a real file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NvdServer.h"
#include "fs.h"
#include "nvd_items.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "pmm_test_folder.h"
#include "wapsett_records.h"

namespace nvd_items_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<int> g_announced;
std::vector<std::uint32_t> g_deleted;
int g_display_resets = 0;

void Announce(std::uint8_t index) { g_announced.push_back(index); }
void DisplayReset() { ++g_display_resets; }
std::uint8_t Delete(std::uint32_t id) {
    g_deleted.push_back(id);
    return 0;
}

std::uint32_t Key(std::uint8_t item, std::uint16_t record) { return static_cast<std::uint32_t>(item) << 16 | record; }

class NvdItems : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        g_announced.clear();
        g_deleted.clear();
        g_display_resets = 0;
        const NvdItemCalls calls{Announce, DisplayReset, Delete};
        nvd_items_calls_set(&calls);
    }
    void TearDown() override {
        nvd_items_calls_set(nullptr);
        pmm_stop();
    }
    static std::uint8_t Write(std::uint32_t key, Bytes data, std::int32_t offset = -1) {
        return nvd_set_write(key, 0, static_cast<std::uint16_t>(data.size()), static_cast<std::uint16_t>(offset),
                             data.data());
    }
    static Bytes Read(std::uint32_t key, std::uint16_t length, std::uint8_t* status = nullptr) {
        Bytes out(length, 0xEE);
        const std::uint8_t st = nvd_set_read(key, 0, length, 0xFFFF, out.data());
        if (status) *status = st;
        return out;
    }
    // A handler called directly, with a request of its own.
    static std::uint8_t Call(const pmm_defrec_set& set, std::uint8_t op, std::uint32_t key, std::int32_t offset,
                             Bytes* data) {
        pmm_defrec_request r{key, 0, static_cast<std::uint16_t>(data ? data->size() : 0), offset,
                             data ? data->data() : nullptr};
        return set.access(op, data || op != NVD_OP_RESET ? &r : nullptr);
    }
};

TEST_F(NvdItems, TheDataServerListsTheFourItems) {
    const auto sets = nvd_sets();
    for (const pmm_defrec_set* s : {&nvd_item_e1, &nvd_item_uaprof, &nvd_item_scheme, &nvd_item_file_ref})
        EXPECT_NE(std::find(sets.begin(), sets.end(), s), sets.end()) << +s->group;
}

TEST_F(NvdItems, OperationsBeyondReadAnswerByItem) {
    const struct {
        const pmm_defrec_set* set;
        std::uint8_t op3, op4, op9;
    } cases[] = {{&nvd_item_e1, 1, 1, 1}, {&nvd_item_uaprof, 6, 7, 1}, {&nvd_item_scheme, 6, 7, 1},
                 {&nvd_item_file_ref, 6, 7, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.set->access(3, nullptr), c.op3) << +c.set->group;
        EXPECT_EQ(c.set->access(4, nullptr), c.op4) << +c.set->group;
        EXPECT_EQ(c.set->access(9, nullptr), c.op9) << +c.set->group;
    }
}

TEST_F(NvdItems, ThreeOneByteSettings) {
    EXPECT_EQ(Read(Key(0xE1, 0), 1), Bytes{0xFF});
    EXPECT_EQ(Read(Key(0xE1, 2), 1), Bytes{0x0B});
    EXPECT_EQ(Write(Key(0xE1, 1), {0x42}), 0);
    EXPECT_EQ(Read(Key(0xE1, 1), 1), Bytes{0x42});
    EXPECT_NE(Write(Key(0xE1, 3), {1}), 0) << "no fourth record";
    EXPECT_EQ(nvd_set_reset(0xE1), 0);
    EXPECT_EQ(Read(Key(0xE1, 1), 1), Bytes{0x00});
}

TEST_F(NvdItems, UserAgentProfileRecordWrittenAndReadWhole) {
    // The default.
    std::uint8_t st = 1;
    Bytes r = Read(Key(0x4C, 0), NVD_UAPROF_SIZE, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 9), (Bytes{0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 9)), "http://wap.velto.example/uaprof/R740.xml");

    // Written whole: the value, the settings, a text of 600 characters that
    // is cut at 511 on the way back.
    Bytes w(NVD_UAPROF_SIZE, 0);
    w[0] = 0x12;
    w[1] = 0x34;
    for (unsigned i = 2; i < 9; ++i) w[i] = static_cast<std::uint8_t>(i);
    const std::string url = "http://example.test/profile/" + std::string(600, 'p');
    std::memcpy(w.data() + 9, url.data(), NVD_UAPROF_SIZE - 9);
    EXPECT_EQ(Write(Key(0x4C, 0), w), 0);
    r = Read(Key(0x4C, 0), NVD_UAPROF_SIZE, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 9), Bytes(w.begin(), w.begin() + 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 9)), url.substr(0, 511));
    EXPECT_EQ(r[520], 0);
    EXPECT_EQ(r[521], 0);
    // The stored record ends its text at 520 at the latest.
    Bytes stored(NVD_UAPROF_SIZE, 0xEE);
    ASSERT_EQ(pmm_defrec_read(&nvd_item_uaprof, Key(0x4C, 0), -1, NVD_UAPROF_SIZE, stored.data()), PMM_OK);
    EXPECT_EQ(stored[519], 'p');
    EXPECT_EQ(stored[520], 0);
    // The browser settings read the written bytes.
    EXPECT_EQ(EnvSett_GetValue(ENV_SETT_APPEARANCE_1), 2);
    EXPECT_EQ(EnvSett_GetValue(ENV_SETT_OPTION), 7);

    // Reads of another length than the record's: 1, nothing copied.
    for (std::uint16_t length : {521, 523}) {
        Bytes b = Read(Key(0x4C, 0), length, &st);
        EXPECT_EQ(st, 1) << length;
        EXPECT_EQ(b, Bytes(length, 0xEE)) << length;
    }
    // A short write keeps what it gives and zeroes the rest; reset changes
    // nothing and leaves it to the server.
    EXPECT_EQ(Write(Key(0x4C, 0), {0, 1, 2, 3, 4, 'a', 'b'}), 0);
    r = Read(Key(0x4C, 0), NVD_UAPROF_SIZE);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 10), (Bytes{0, 1, 2, 3, 4, 'a', 'b', 0, 0, 0}));
    EXPECT_EQ(nvd_item_uaprof.access(NVD_OP_RESET, nullptr), 3);
}

TEST_F(NvdItems, ColourSchemeRecordOneIsAnnounced) {
    EXPECT_EQ(Write(Key(0xDA, 0), {5, 6}), 0);
    EXPECT_TRUE(g_announced.empty()) << "record 0 announces nothing";
    EXPECT_EQ(Write(Key(0xDA, 1), {3}), 0);
    EXPECT_EQ(g_announced, (std::vector<int>{3}));
    EXPECT_EQ(Read(Key(0xDA, 1), 1), Bytes{3});
    // A write that fails announces nothing.
    EXPECT_NE(Write(Key(0xDA, 1), {3, 4}, 0), 0);
    EXPECT_EQ(g_announced.size(), 1u);
    // Reset: record 0's byte 1 and record 1 to 0, the display bytes, scheme 0.
    EXPECT_EQ(nvd_item_scheme.access(NVD_OP_RESET, nullptr), 0);
    EXPECT_EQ(Read(Key(0xDA, 0), 2), (Bytes{5, 0}));
    EXPECT_EQ(Read(Key(0xDA, 1), 1), Bytes{0});
    EXPECT_EQ(g_display_resets, 1);
    EXPECT_EQ(g_announced, (std::vector<int>{3, 0}));
}

TEST_F(NvdItems, FileReferenceResetDeletesTheFileItNames) {
    // The default refers to file 0: nothing deleted.
    EXPECT_EQ(nvd_item_file_ref.access(NVD_OP_RESET, nullptr), 3);
    EXPECT_TRUE(g_deleted.empty());
    const std::uint32_t id = 0x00020017;
    Bytes rec(8, 0);
    std::memcpy(rec.data(), &id, 4);
    rec[4] = 1;
    EXPECT_EQ(Write(Key(0xE7, 0), rec), 0);
    EXPECT_EQ(Read(Key(0xE7, 0), 8), rec);
    EXPECT_NE(Write(Key(0xE7, 0), {1, 2, 3}), 0) << "only the whole record";
    EXPECT_EQ(nvd_item_file_ref.access(NVD_OP_RESET, nullptr), 3);
    EXPECT_EQ(g_deleted, (std::vector<std::uint32_t>{id}));
    EXPECT_EQ(Read(Key(0xE7, 0), 8), rec) << "the record stays as it is";
}

TEST_F(NvdItems, FileReferenceResetThroughTheServerDeletesTheFileOfTheFileServices) {
    // The item's own neighbours: the file services' deletion.
    nvd_items_calls_set(nullptr);
    fs_start();
    fs_entry e{};
    const char name[] = "logo.png";
    for (std::size_t i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = 0x20006;
    std::uint8_t data[3] = {1, 2, 3};
    fs_id id = FS_NO_FILE;
    ASSERT_EQ(fs_file_create(&id, FS_GRAPHICS, &e, sizeof data, data), FS_OK);
    std::uint32_t size = 0;
    ASSERT_EQ(fs_file_size_get(id, &size), FS_OK);
    Bytes rec(8, 0);
    std::memcpy(rec.data(), &id, 4);
    rec[4] = 1;
    ASSERT_EQ(Write(Key(0xE7, 0), rec), 0);
    // The handler deletes the file and leaves the record to the server,
    // which resets the item's group: the record reads its default again.
    EXPECT_EQ(nvd_set_reset(0xE7), 0);
    EXPECT_NE(fs_file_size_get(id, &size), FS_OK);
    EXPECT_EQ(Read(Key(0xE7, 0), 8), (Bytes{0, 0, 0, 0, 0xFF, 0, 0, 0}));
    fs_stop();
}

}  // namespace

}  // namespace nvd_items_test
