/*
 * Brings a layout test from a fresh browser state to an empty root box and back, and turns box
 * trees into text for comparison with golden files. SetUp takes the memory baseline after the
 * optional settings and before the tree, and TearDown compares with it once the tree and the
 * timers are gone. For dumps, the logger's output is captured, reduced to the box lines with their
 * addresses masked, joined to one string and compared byte for byte by MatchesDump.
 */
#include "layout_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "wapsett_records.h"
#include "font.h"
#include "gdi.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rz_system_timer_ujx.h"
#include "rzx_settings_ujx.h"
#include "rzx_logger_ujx.h"

namespace lt {

void ForgetTimers() {
    if (RZ_System_UJXTimer_AppServTimerArray) RZ_DS_Array_Delete(RZ_System_UJXTimer_AppServTimerArray);
    RZ_System_UJXTimer_ResetForTest();
}

bool FramesStart() {
    pack_test::PackFile::UseRunDirectoryPack();
    // On this early return the timers have not been touched yet.
    if (font_load_all() <= 0) return false;
    RZ_System_UJXTimer_ResetForTest();
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    std::memset(gdi_lcd_disp.pixels, 0, GDI_LCD_BYTES);
    return true;
}

void FramesStop() {
    ForgetTimers();
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
}

// Defined here so that the header needs nothing of the permanent memory. The folder must outlive
// its use, so TearDown stops the permanent memory before deleting this.
struct LayoutTest::Settings {
    PmmTestFolder folder;
};

void LayoutTest::SetUp() {
    bt::BrowserTest::SetUp();
    if (WrapOff()) {
        settings_ = new Settings;
        pmm_init();
        ASSERT_TRUE(pmm_started());
        auto* record = static_cast<std::uint8_t*>(os_block_alloc(ENV_SETT_RECORD_SIZE));
        for (std::uint32_t i = 0; i < ENV_SETT_RECORD_SIZE; ++i) record[i] = 1;
        record[2] = 0;  // text wrapping off
        ASSERT_EQ(pmm_record_write(ENV_SETT_GROUP, 0, record, ENV_SETT_RECORD_SIZE), PMM_OK);
        ASSERT_FALSE(RZ_Settings_GetTextWrap());
    }
    // What the settings above allocated is already in the baseline, so only the tree, the timers
    // and the test's own boxes are held to account.
    baseline_ = bt::LiveBlocks();
    RZ_System_UJXTimer_ResetForTest();
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    MakeTree(&tree_);
    ASSERT_NE(tree_.root, nullptr);
}

void LayoutTest::TearDown() {
    // Boxes can own running timers, so the tree goes before the timers' array. The permanent
    // memory is stopped only after the count, since the baseline includes it.
    DeleteTree(&tree_);
    ForgetTimers();
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
    EXPECT_EQ(bt::LiveBlocks(), baseline_) << "phone memory left in use";
    if (settings_) {
        pmm_stop();
        delete settings_;
        settings_ = nullptr;
    }
    bt::BrowserTest::TearDown();
}

void LayoutTest::Layout(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_Status_t expected) {
    // Children add up over several calls in one test; the root is not emptied first.
    Add(root(), children);
    ASSERT_EQ(Format(&tree_), expected);
}

std::vector<std::string> DumpLines(RZ_LMgr_Box_t* rootBox) {
    bt::DebugOutputCapture capture;
    const RZ_Int32 level = RZ_Logger_GetLevel();
    RZ_Logger_SetLevel(3);
    RZ_LMgr_Box_DumpTree(rootBox);
    RZ_Logger_SetLevel(level);
    std::vector<std::string> out;
    std::istringstream text(capture.Text());
    // The group keeps the indentation, which shows the depth in the tree, and drops the log prefix
    // and the thread number. Lines of any other form are skipped.
    static const std::regex kLine(R"(^.*?((?: *)[A-Z_]+_BOX \[.*\]) \(Thread = -?\d+\)$)");
    // Addresses differ from run to run, so the last entry is masked: "A_BOX [x, 1F40]" becomes
    // "A_BOX [x, @]".
    static const std::regex kAddress(R"(, [0-9A-F]+\]$)");
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, kLine)) continue;
        out.push_back(std::regex_replace(m[1].str(), kAddress, ", @]"));
    }
    return out;
}

std::string Dump(RZ_LMgr_Box_t* rootBox) {
    std::string out;
    for (const std::string& line : DumpLines(rootBox)) out += line + "\n";
    return out;
}

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

::testing::AssertionResult MatchesDump(const std::string& name, const std::string& dump) {
    const std::string folder = R740_GOLDEN_DIR;
    const std::string path = folder + "/" + name + ".dump";
    const std::string actualPath = folder + "/" + name + ".actual.dump";
    const char* update = std::getenv("R740_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites the golden; with any other value the dump is compared as
    // usual.
    if (update && std::string(update) == "1") {
        if (!WriteFile(path, dump)) return ::testing::AssertionFailure() << "cannot write " << path;
        std::remove(actualPath.c_str());
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        WriteFile(actualPath, dump);
        return ::testing::AssertionFailure() << "no golden " << path << "; the dump is in " << actualPath;
    }
    std::ostringstream expected;
    expected << in.rdbuf();
    if (expected.str() == dump) {
        // A file left by an earlier mismatch is removed, so an actual dump on disk belongs to a
        // test that still fails.
        std::remove(actualPath.c_str());
        return ::testing::AssertionSuccess();
    }
    WriteFile(actualPath, dump);
    return ::testing::AssertionFailure() << name << " differs from its golden; the dump is in " << actualPath << ":\n"
                                         << dump;
}

}  // namespace lt
