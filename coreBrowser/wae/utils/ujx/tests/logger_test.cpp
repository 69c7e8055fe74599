// The debug logger: levels, the line and its thread suffix, the switch of the
// runtime's debugger output, the buffers' limits and the persistent log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SimTrace.h"
#include "browser_test_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "wapsett_store.h"

namespace {

using BrowserLogger = bt::BrowserTest;

std::string Suffix() { return " (Thread = " + std::to_string(RZ_Osu_GetCurrentThreadId()) + ")"; }

TEST_F(BrowserLogger, LinesUpToTheLevelReachTheLog) {
    bt::DebugOutputCapture log;
    EXPECT_EQ(RZ_Logger_Log(1, "not at level 0"), 0);
    RZ_Logger_SetLevel(4);
    const std::u16string url = bt::U("http://h/é");
    EXPECT_EQ(RZ_Logger_Log(5, "queue %d", 1), 4);
    EXPECT_EQ(RZ_Logger_Log(4, "load %s status %d", bt::P(url), 36), 4);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("queue"), std::string::npos);
    EXPECT_EQ(text.find("not at level"), std::string::npos);
    EXPECT_NE(text.find("load http://h/é status 36" + Suffix() + "\n"), std::string::npos) << text;
}

TEST_F(BrowserLogger, NothingWithTheSwitchOff) {
    bt::DebugOutputCapture log;
    SimDebugOutputSetEnabled(false);
    RZ_Logger_SetLevel(5);
    RZ_Logger_Log(1, "hidden");
    EXPECT_EQ(log.Text().find("hidden"), std::string::npos);
}

TEST_F(BrowserLogger, LongFormatsAndLinesAreCutToTheirBuffers) {
    bt::DebugOutputCapture log;
    RZ_Logger_SetLevel(1);
    const std::string format = std::string(300, 'f');
    RZ_Logger_Log(1, format.c_str());
    std::u16string many(3000, u'x');
    RZ_Logger_Log(1, "%s", bt::P(many));
    const std::string text = log.Text();
    EXPECT_NE(text.find("\n" + std::string(255, 'f') + Suffix() + "\n"), std::string::npos);
    EXPECT_NE(text.find("\n" + std::string(2047, 'x') + Suffix() + "\n"), std::string::npos);
}

std::string Setting(std::uint16_t id) {
    char* text = nullptr;
    WapSett_ReadString(id, &text);
    std::string s = text ? text : "";
    WapSett_Free(text);
    return s;
}

// The log's four slots are strings 740 to 743 of the settings store, after
// the sets' strings: set 0's strings (ids 0 to 10: its second URL, terminal
// password, proxy password and proxy address 1 among them) stay as they are.
TEST_F(BrowserLogger, PersistentLogKeepsFourSlotsBesideTheSettings) {
    pmm_test_folder_anew();
    ASSERT_TRUE(pmm_test_start());
    ASSERT_EQ(WapSett_Init(), WAPSETT_OK);
    std::vector<std::string> set0;
    for (std::uint16_t id = 0; id <= 10; ++id) set0.push_back(Setting(id));
    EXPECT_EQ(set0[2], "http://");
    RZ_Logger_LogPersistent("off");
    for (std::uint16_t id : {740, 741, 742, 743}) EXPECT_EQ(Setting(id), "") << id;

    RZ_Logger_SetPersistentForTest(true, 1);
    RZ_Logger_LogPersistent("one");
    RZ_Logger_LogPersistent("two");
    EXPECT_EQ(Setting(740), ";one;two");
    const std::string a(60, 'a'), b(60, 'b'), c(60, 'c');
    RZ_Logger_LogPersistent(a.c_str());  // 8 + 60 + 1 fits 95
    EXPECT_EQ(Setting(740), ";one;two;" + a);
    RZ_Logger_LogPersistent(b.c_str());  // 69 + 60 + 1 does not: the next slot
    EXPECT_EQ(RZ_Logger_PersistentSlotForTest(), 2);
    EXPECT_EQ(Setting(741), b);
    RZ_Logger_LogPersistent(c.c_str());
    RZ_Logger_LogPersistent(a.c_str());
    EXPECT_EQ(Setting(742), c);
    EXPECT_EQ(Setting(743), a);
    RZ_Logger_LogPersistent(b.c_str());  // after slot 4 comes slot 1
    EXPECT_EQ(RZ_Logger_PersistentSlotForTest(), 1);
    EXPECT_EQ(Setting(740), b);
    for (std::uint16_t id = 0; id <= 10; ++id) EXPECT_EQ(Setting(id), set0[id]) << id;
    RZ_Logger_SetPersistentForTest(false, 1);
    pmm_stop();
}

}  // namespace
