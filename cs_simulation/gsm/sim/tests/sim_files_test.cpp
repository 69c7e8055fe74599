// The card's text files and the toolkit test scripts, read from files the
// tests write and checked through the card's answers and the written file;
// the test card of the run folder read, written, read back and written
// again; and the replay of the fuzz targets' seeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "host/fatal.h"
#include "seed_replay.h"
#include "sim_atktest.h"
#include "sim_data_files.h"
#include "sim_fuzz.h"
#include "sim_simulator.h"

namespace {

using sim_test::Bytes;
using sim_test::H;
using sim_test::ScratchFolder;

// Reads the two texts as the card's files; the card's answers go to `sink`.
std::vector<Bytes>* g_answers = nullptr;
void Collect(const std::uint8_t* frame, unsigned size) {
    if (g_answers) g_answers->emplace_back(frame + SIM_FRAME_HEAD, frame + size);
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_answers = &answers_;
        sim_simulator_answer_sink_set(Collect);
    }
    void TearDown() override {
        sim_simulator_answer_sink_set(nullptr);
        g_answers = nullptr;
    }
    void Load(const std::string& files, const std::string& data) {
        folder_.Write("sim_file.txt", files);
        folder_.Write("sim_data.txt", data);
        sim_simulator_reset(folder_.path().c_str());
    }
    std::string Written() {
        const std::string path = folder_.path() + "written.txt";
        EXPECT_TRUE(sim_data_txt_write(path.c_str()));
        return ScratchFolder::Read(path);
    }
    Bytes Command(const Bytes& bytes) {
        answers_.clear();
        const Bytes frame = sim_link_frame_make(SIM_FRAME_COMMAND, bytes);
        sim_simulator_handle_message(frame.data());
        return answers_.empty() ? Bytes{} : answers_.back();
    }
    // SELECT of the id, its status word.
    Bytes Select(std::uint16_t id) {
        Command(H(0xA4, 0, 0, 2));
        return Command({static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
    }
    ScratchFolder folder_;
    std::vector<Bytes> answers_;
};

constexpr const char* kSmallFiles = "01,3F00\n02,7F20\n04,6F07,7F20,00,09,00\n04,6F3A,7F20,01,05,03\n"
                                    "04,6FAA,7F20,00,64,00\n";

TEST(SimLines, PairsCommasAndOddCharacters) {
    Bytes a, b;
    ASSERT_TRUE(sim_line_bytes("6F07,00,0A\n", 11, &a));
    ASSERT_TRUE(sim_line_bytes("6F07000A", 8, &b));
    EXPECT_EQ(a, (Bytes{0x6F, 0x07, 0x00, 0x0A}));
    EXPECT_EQ(a, b);
    ASSERT_TRUE(sim_line_bytes("6f,0,7a,b", 9, &a));  // commas anywhere; a last single character dropped
    EXPECT_EQ(a, (Bytes{0x6F, 0x07, 0xAB}));
    EXPECT_FALSE(sim_line_bytes("6F 07", 5, &a));  // a space counts as a character of a pair
    EXPECT_FALSE(sim_line_bytes("6G07", 4, &a));
}

// Without both of its files (missing, or a folder in a file's place that
// opens but does not read) the card is not inserted: the reset and the
// commands get no answer, as when the card is taken out; inserted by hand
// it answers. With both, even an empty one, it answers the reset.
TEST_F(FilesTest, WithoutItsFilesTheCardIsNotInserted) {
    const Bytes atr = {0x3B, 0x02, 0x14, 0x50};
    const std::string data = "0000,04,3B,02,14,50\n";
    const Bytes control_reset = {1}, toggle = {2};
    auto reset = [&] {
        answers_.clear();
        const Bytes frame = sim_link_frame_make(SIM_FRAME_CONTROL, control_reset);
        sim_simulator_handle_message(frame.data());
        return answers_.empty() ? Bytes{} : answers_.back();
    };
    struct Row {
        const char* what;
        bool files, data, files_a_folder;
        bool inserted;
    };
    const Row rows[] = {
        {"both", true, true, false, true},
        {"no sim_file.txt", false, true, false, false},
        {"no sim_data.txt", true, false, false, false},
        {"neither", false, false, false, false},
        {"a folder for sim_file.txt", false, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(folder_.path() + "sim_file.txt");
        std::filesystem::remove_all(folder_.path() + "sim_data.txt");
        if (r.files) folder_.Write("sim_file.txt", "");
        if (r.files_a_folder) std::filesystem::create_directory(folder_.path() + "sim_file.txt");
        if (r.data) folder_.Write("sim_data.txt", data);
        sim_simulator_reset(folder_.path().c_str());
        EXPECT_EQ(sim_card().connected, r.inserted ? 1 : 0);
        EXPECT_EQ(reset(), r.inserted ? atr : Bytes{});
        EXPECT_EQ(Command(H(0xF2, 0, 0, 23)).empty(), !r.inserted);
    }
    // Inserted by hand (the card's toggle), the card read without its
    // sim_file.txt answers: every SELECT with 94 04.
    const Bytes frame = sim_link_frame_make(SIM_FRAME_CONTROL, toggle);
    sim_simulator_handle_message(frame.data());
    EXPECT_EQ(reset(), atr);
    EXPECT_EQ(Select(0x3F00), (Bytes{0x94, 0x04}));
}

TEST_F(FilesTest, ABlankLineEndsTheReading) {
    Load(kSmallFiles,
         "3F00,00,83,8A,83,8A\n7F20,00,00,00\n6F07,00,00,00,01,00,00,00,00\n080910101032547698\n"
         "\n"
         "6F3A,00,92,40,01,00,00,00,00\n0102030405,\n060708090A,\n0B0C0D0E0F\n");
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x17}));
    EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), (Bytes{0xB0, 0x08, 0x90, 0x00}));
    // After the blank line: invalidated, error mode 0.
    EXPECT_EQ(Select(0x6F3A), (Bytes{0x9F, 0x0F}));
    EXPECT_EQ(Command(H(0xB2, 1, 4, 5)), (Bytes{0x98, 0x10}));
}

TEST_F(FilesTest, TheKeyLineAndAnInvalidatedFile) {
    Load(kSmallFiles, "3F00,80,83,8A,83,8A\n7F20,00,00,00\n6F07,00,00,00,00,00,00,00,00\n080910101032547698\n"
                      "0005,01,02,03,04,05,06,07,08,09,0A,0B,0C\n");
    const Bytes key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Bytes(sim_card().key, sim_card().key + 12), key);
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x17}));
    EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 1)), (Bytes{0x98, 0x10}));
}

TEST_F(FilesTest, RecordsAndLongFilesAreWrittenInLines) {
    std::string data = "3F00,00,83,8A,83,8A\n7F20,00,00,00\n6F3A,00,00,00,01,11,00,44,00\n"
                       "0102030405,\n060708090A,\n0B0C0D0E0F\n6FAA,00,00,00,01,00,00,00,00\n";
    for (int i = 0; i < 100; ++i) data += "AB";
    data += "\n";
    Load(kSmallFiles, data);
    const std::string written = Written();
    EXPECT_EQ(written.rfind("! SIM-card data contents after simulation\n!\n", 0), 0u);
    EXPECT_NE(written.find("!\n!EF:\n6F3A,00,00,00,01,11,00,44,00\n0102030405,\n060708090A,\n0B0C0D0E0F\n"),
              std::string::npos);
    // 100 bytes in lines of 25 (100 / 4, the first quotient below 40).
    std::string lines = "!\n!EF:\n6FAA,00,00,00,01,00,00,00,00\n";
    for (int l = 0; l < 4; ++l) {
        for (int i = 0; i < 25; ++i) lines += "AB";
        lines += "\n";
    }
    EXPECT_NE(written.find(lines), std::string::npos);
    EXPECT_NE(written.find("!\n!SPC_ATR_ID\n0000,00\n"), std::string::npos);
    EXPECT_NE(written.find("!\n!SPC_KI_ID\n0005,00,00,00,00,00,00,00,00,00,00,00,00\n! END OF FILE\n"),
              std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 15), "\n! END OF FILE\n");
    // Read back: the same file.
    folder_.Write("sim_data.txt", written);
    sim_simulator_reset(folder_.path().c_str());
    EXPECT_EQ(Written(), written);
}

TEST_F(FilesTest, TheRunFoldersCardReadsBackAsItWasWritten) {
    const std::string data = R740_SIM_DATA "/";
    folder_.Write("sim_file.txt", ScratchFolder::Read(data + "sim_file.txt"));
    folder_.Write("sim_data.txt", ScratchFolder::Read(data + "sim_data.txt"));
    sim_simulator_reset(folder_.path().c_str());
    ASSERT_GT(sim_card().files.size(), 30u);
    const std::string first = Written();
    folder_.Write("sim_data.txt", first);
    sim_simulator_reset(folder_.path().c_str());
    EXPECT_EQ(Written(), first);
    // Its codes and key as the test card has them.
    EXPECT_EQ(Bytes(sim_card().codes[SIM_CHV1].value, sim_card().codes[SIM_CHV1].value + 8), sim_test::Code("1234"));
    EXPECT_EQ(sim_card().codes[SIM_CHV1].status, 0x83);
    EXPECT_EQ(sim_card().file_characteristics & SIM_CHV1_DISABLED, SIM_CHV1_DISABLED);
    EXPECT_EQ(Bytes(sim_card().codes[SIM_UNBLOCK_CHV2].value, sim_card().codes[SIM_UNBLOCK_CHV2].value + 8),
              sim_test::Code("87654321"));
    // CHV1 is disabled: the IMSI reads at once.
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x17}));
    EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
    EXPECT_EQ(Command(H(0xB0, 0, 0, 9)),
              (Bytes{0xB0, 0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98, 0x90, 0x00}));
}

// A cyclic file's newest record stays its first record after the card is
// written and read back: two UPDATE RECORD PREVIOUS, then the save.
TEST_F(FilesTest, ACyclicFilesNewestRecordReadsBackFirst) {
    Load("01,3F00\n02,7F10\n04,6F3C,7F10,03,05,03\n",
         "3F00,00,83,8A,83,8A\n7F10,00,00,00\n6F3C,00,00,00,01,00,00,00,00\n"
         "0101010101,\n0202020202,\n0303030303\n");
    const auto records = [&] {
        std::vector<Bytes> out;
        for (std::uint8_t r = 1; r <= 3; ++r) out.push_back(Command(H(0xB2, r, 4, 5)));
        return out;
    };
    const auto answer = [](std::uint8_t b) { return Bytes{0xB2, b, b, b, b, b, 0x90, 0x00}; };
    EXPECT_EQ(Select(0x7F10), (Bytes{0x9F, 0x17}));
    EXPECT_EQ(Select(0x6F3C), (Bytes{0x9F, 0x0F}));
    // As read: the last record is the newest.
    EXPECT_EQ(records(), (std::vector<Bytes>{answer(3), answer(1), answer(2)}));
    for (std::uint8_t b : {0x0A, 0x0B}) {
        Command(H(0xDC, 0, 3, 5));
        EXPECT_EQ(Command(Bytes(5, b)), (Bytes{0x90, 0x00}));
    }
    const std::vector<Bytes> before = records();
    ASSERT_EQ(before, (std::vector<Bytes>{answer(0x0B), answer(0x0A), answer(3)}));
    folder_.Write("sim_data.txt", Written());
    sim_simulator_reset(folder_.path().c_str());
    EXPECT_EQ(Select(0x7F10), (Bytes{0x9F, 0x17}));
    EXPECT_EQ(Select(0x6F3C), (Bytes{0x9F, 0x0F}));
    EXPECT_EQ(records(), before);
}

TEST_F(FilesTest, ACrLfFileReadsAsItsLfTwin) {
    std::string files = kSmallFiles;
    std::string data = "! codes\n3F00,00,83,8A,83,8A\n7F20,01,92,40\n6F3A,00,00,00,01,11,00,44,00\n"
                       "0102030405,\n060708090A,\n0B0C0D0E0F\n0000,04,3B,02,14,50\n0005,01,02,03,04,05,06,07,08,09,0A,0B,0C\n";
    Load(files, data);
    const std::string lf = Written();
    const auto crlf = [](std::string s) {
        std::string out;
        for (char c : s) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    };
    Load(crlf(files), crlf(data));
    EXPECT_EQ(Written(), lf);
    EXPECT_EQ(sim_card().atr[0].length, 4);
}

TEST_F(FilesTest, LinesPastTheCardsBoundsAreSkipped) {
    const struct {
        const char* name;
        std::string files;
        std::string data;
        std::size_t file_count;
        std::size_t ef_count;
    } cases[] = {
        {"an EF of size 0", "01,3F00\n04,6F07,3F00,00,00,00\n", "", 1, 0},
        {"a record EF without records", "01,3F00\n04,6F3A,3F00,01,05,00\n", "", 1, 0},
        {"an unknown structure", "01,3F00\n04,6F3A,3F00,02,05,03\n04,6F07,3F00,00,09,00\n", "", 2, 1},
        {"an unknown type", "01,3F00\n03,7F20\n02,7F10\n", "", 2, 0},
        {"a record longer than 255 bytes", "01,3F00\n04,6F3A,3F00,01,00,03,01\n", "", 1, 0},
        {"a short EF line", "01,3F00\n04,6F3A,3F00,01,05\n", "", 1, 0},
        {"type 00 ignored", "01,3F00\n00,1234\n", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.files, c.data);
        EXPECT_EQ(sim_card().files.size(), c.file_count);
        EXPECT_EQ(sim_card().datafields.size(), c.ef_count);
    }
    // 200 EFs and 212 files at most.
    std::string files = "01,3F00\n";
    char line[64];
    for (unsigned i = 0; i < 202; ++i) {
        std::snprintf(line, sizeof line, "04,%04X,3F00,00,01,00\n", 0x6000 + i);
        files += line;
    }
    for (unsigned i = 0; i < 12; ++i) {
        std::snprintf(line, sizeof line, "02,%04X\n", 0x7000 + i);
        files += line;
    }
    Load(files, "");
    EXPECT_EQ(sim_card().datafields.size(), SIM_MAX_EFS);
    EXPECT_EQ(sim_card().files.size(), SIM_MAX_FILES);
    EXPECT_EQ(sim_card().files.back().id, 0x700A);  // 1 + 200 + 11
    // Eight ATR lines; lengths of 13 at most; an unknown id skipped.
    std::string data;
    for (unsigned i = 0; i < 9; ++i) {
        std::snprintf(line, sizeof line, "0000,01,%02X\n", 0x30 + i);
        data += line;
    }
    Load("01,3F00\n", "0000,0E,3B\n" + data + "0009,01\n0000,0D,3B\n");
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(sim_card().atr[i].bytes[0], 0x30 + i) << i;
    EXPECT_EQ(sim_card().atr[7].length, 1);
}

TEST_F(FilesTest, TheSaveRequestWritesTheCurrentFolder) {
    Load(kSmallFiles, "3F00,00,83,8A,83,8A\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    const Bytes frame = sim_link_frame_make(SIM_FRAME_DATA_CONTROL, {4, 1});
    sim_simulator_handle_message(frame.data());
    const std::string saved = ScratchFolder::Read("sim_data.txt");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(saved.rfind("! SIM-card data contents after simulation", 0), 0u);
    EXPECT_TRUE(answers_.empty());
}

// ---- Toolkit test scripts ----

class ScriptTest : public ::testing::Test {
protected:
    SimAtkTest* Load(const std::string& text) { return sim_atktest_create(folder_.Write("script.tkt", text).c_str()); }
    static Bytes BytesOf(const SimAtkTest* s) { return Bytes(s->bytes, s->bytes + s->length); }
    ScratchFolder folder_;
};

TEST_F(ScriptTest, BytesCommentsAndTokenEnds) {
    const struct {
        const char* name;
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"a proactive command with a comment", "D0 0B 81 03 01 21 80 82 02 81 02 8D 00 [DISPLAY TEXT, empty]\n",
         {0xD0, 0x0B, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00}},
        {"prefixes", "0x02 0x01 0x00 D0 0X03 81 03 01\n", {0x02, 0x01, 0x00, 0xD0, 0x03, 0x81, 0x03, 0x01}},
        {"a token ended by a comment", "D0[first]01 [second] 02\t03\r\n", {0xD0, 0x01, 0x02, 0x03}},
        {"comments hold anything, brackets do not nest", "[a [b] 11 ] 22\n", {0x11, 0x22}},
        {"other characters ignored", "1g2 ,3;\n", {0x12, 0x03}},
        {"the end of the file ends the last token", "D0 01 02", {0xD0, 0x01, 0x02}},
        {"the low 8 bits of a token", "1FF\n", {0xFF}},
        {"an unclosed comment at the end", "01 02 [no end", {0x01, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAtkTest* s = Load(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(BytesOf(s), c.bytes);
        // The comments pass again with the file kept open.
        sim_atktest_print_comments(s, "*** ");
        sim_atktest_free(s);
    }
}

TEST_F(ScriptTest, LimitsAndMissingFiles) {
    std::string at_limit;
    for (int i = 0; i < 512; ++i) at_limit += "01 ";
    SimAtkTest* s = Load(at_limit);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 512);
    sim_atktest_free(s);
    EXPECT_EQ(Load(at_limit + "02\n"), nullptr);  // 513 bytes: no script
    EXPECT_EQ(sim_atktest_create((folder_.path() + "missing.tkt").c_str()), nullptr);
    const unsigned long asserts = host::assert_report_count();
    sim_atktest_free(nullptr);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
}

// ---- Fuzz targets' seeds ----

std::vector<Bytes> TextSeeds(std::initializer_list<const char*> texts) {
    std::vector<Bytes> seeds;
    for (const char* t : texts) seeds.emplace_back(t, t + std::strlen(t));
    return seeds;
}

TEST(SimFuzzSeeds, ReplayThroughTheTargets) {
    const std::vector<Bytes> files =
        TextSeeds({sim_test::kTestFiles, "01,3F00\n04,6F3A,3F00,02,05,03\n", "!\n\n01,3F00\n", "04,6F3A,3F00,01,00,03,01\n",
                   "01,3F00\r\n02,7F20\r\n", "zz\n04\n"});
    EXPECT_GT(fuzz_seeds_replay(files, "sim_file", sim_file_fuzz_one), 0u);
    const std::string data = sim_test::TestData();
    const std::vector<Bytes> datas = TextSeeds({data.c_str(), "0000,0E,3B\n", "6F07,00\n0102\n0304050607080910111213\n",
                                                "0005,01\n", "7F20,02,6F,00\n", "ffff\n"});
    EXPECT_GT(fuzz_seeds_replay(datas, "sim_data", sim_data_fuzz_one), 0u);
    const std::vector<Bytes> scripts =
        TextSeeds({"D0 0B 81 03 01 21 80 82 02 81 02 8D 00 [c]\n", "[", "]]]]", "0x 0X x X\n", "02 01 00 D0 01\n"});
    EXPECT_GT(fuzz_seeds_replay(scripts, "sim_script", sim_script_fuzz_one), 0u);
    const std::vector<Bytes> frames = {
        // A reset, SELECT DF GSM and the IMSI, READ BINARY.
        {3, 1, 1, 1, 5, 0xA0, 0xA4, 0, 0, 2, 1, 2, 0x7F, 0x20, 1, 5, 0xA0, 0xA4, 0, 0, 2, 1, 2, 0x6F, 0x07, 1, 5, 0xA0,
         0xB0, 0, 0, 9},
        // A queued command announced by STATUS and fetched.
        {5, 20, 3, 0x91, 0xF2, 0, 1, 0x0D, 0, 0xD0, 0x0B, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00,
         1, 5, 0xA0, 0xF2, 0, 0, 23, 1, 5, 0xA0, 0x12, 0, 0, 13},
        // A 300-byte file read with P3 0 and a removed card.
        {1, 5, 0xA0, 0xA4, 0, 0, 2, 1, 2, 0x7F, 0x20, 1, 5, 0xA0, 0xA4, 0, 0, 2, 1, 2, 0x6F, 0xFF, 1, 5, 0xA0, 0xB0, 0, 0,
         0, 3, 1, 2, 1, 5, 0xA0, 0xF2, 0, 0, 23},
        {},
        {1},
    };
    EXPECT_GT(fuzz_seeds_replay(frames, "sim_card", sim_card_fuzz_one), 0u);
}

}  // namespace
