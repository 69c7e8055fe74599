// The host side of the start: the start URL's form, the phone's call-back
// table and the small queries of the window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimOS.h"
#include "SimulationStart.h"

namespace {

TEST(StartUrl, KeptOrTurnedIntoAFileUrl) {
    struct Case {
        const char* given;
        const char* opened;
    };
    const Case cases[] = {
        {"http://example.com/a.wml", "http://example.com/a.wml"},
        {"HTTP://EXAMPLE.COM/", "HTTP://EXAMPLE.COM/"},
        {"https://example.com/", "https://example.com/"},
        {"file:///tmp/a.wml", "file:///tmp/a.wml"},
        {"www.example.com", "http://www.example.com"},
        {"C:\\decks\\a.wml", "file:///C:/decks/a.wml"},
        {"/home/me/my deck.wml", "file:///home/me/my%20deck.wml"},
        {"/x/{a}.wml", "file:///x/%7Ba%7D.wml"},
        {"/x/\xC3\xA9.wml", "file:///x/%C3%A9.wml"},
    };
    for (const Case& c : cases) {
        char out[256];
        ASSERT_TRUE(SimStartUrlForm(c.given, out, sizeof out)) << c.given;
        EXPECT_STREQ(out, c.opened) << c.given;
    }
    char tiny[8];
    EXPECT_FALSE(SimStartUrlForm("http://example.com/", tiny, sizeof tiny));
    EXPECT_FALSE(SimStartUrlForm("/a/long/path.wml", tiny, sizeof tiny));
}

TEST(ModelName, CopiedIntoTheBuffer) {
    EXPECT_EQ(SimModelNameCopy(nullptr), nullptr);
    char name[5];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(SimModelNameCopy(name), name);
    EXPECT_STREQ(name, "R740");
}

// The runtime binds itself to the phone's table: its trampoline goes into
// the call slot, and the first init function runs once through it.
int init_runs = 0;
SimWord first_init(SimWord argument) {
    ++init_runs;
    EXPECT_EQ(argument, 0u);
    return 0;
}
const SimCallFunction kInitList[] = {first_init};

TEST(KavoDLLInit, WritesTheCallSlotAndRunsTheFirstInitFunctionOnce) {
    SimCallbackTable table{};
    table.words[12] = 1;
    table.words[SIM_CALLBACK_INIT_LIST] = reinterpret_cast<SimWord>(&kInitList[0]);
    EXPECT_EQ(KavoDLLInit(&table), 0);
    EXPECT_EQ(table.words[SIM_CALLBACK_CALL_SLOT], reinterpret_cast<SimWord>(&SimCallTrampoline));
    EXPECT_EQ(init_runs, 1);
    EXPECT_EQ(SimCallbackTableGet(), &table);
    EXPECT_EQ(SimPhoneCall([](SimWord a) -> SimWord { return a + 1; }, 41), 42u);
}

}  // namespace
