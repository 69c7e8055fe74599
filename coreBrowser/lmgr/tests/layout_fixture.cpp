#include "layout_fixture.h"

#include <regex>
#include <sstream>

#include "rz_system_timer_ujx.h"
#include "rzx_logger_ujx.h"

namespace lt {

void ForgetTimers() {
    if (RZ_System_UJXTimer_AppServTimerArray) RZ_DS_Array_Delete(RZ_System_UJXTimer_AppServTimerArray);
    RZ_System_UJXTimer_ResetForTest();
}

void LayoutTest::SetUp() {
    bt::BrowserLeakTest::SetUp();
    RZ_System_UJXTimer_ResetForTest();
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    MakeTree(&tree_);
    ASSERT_NE(tree_.root, nullptr);
}

void LayoutTest::TearDown() {
    DeleteTree(&tree_);
    ForgetTimers();
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
    bt::BrowserLeakTest::TearDown();
}

void LayoutTest::Layout(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_Status_t expected) {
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
    static const std::regex kLine(R"(^.*?((?: *)[A-Z_]+_BOX \[.*\]) \(Thread = -?\d+\)$)");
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

}  // namespace lt
