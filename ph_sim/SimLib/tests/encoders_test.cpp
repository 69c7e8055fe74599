// Encoder start-up and the parent-port watchdog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimEncoders.h"
#include "SimulationStart.h"
#include "Tessaly.h"
#include "Vordex.h"
#include "sim_test_env.h"

namespace {

std::vector<std::string> g_added;
int RecordingAdd(const char* id, std::uint32_t length, const char* text) {
    int result = WML_AddCodepage(id, length, text);
    g_added.push_back(std::string(id) + (result == 0 ? " ok" : " failed"));
    return result;
}
int FailingStartUp(int, const WML_DocType* const*) { return 1; }
int FailingCompilerStart() { return 28; }
// Refuses the SI code page only.
int FailingSiAdd(const char* id, std::uint32_t length, const char* text) {
    if (std::strcmp(id, "-//WAPFORUM//DTD SI 1.0//EN") == 0) return WML_AddCodepage(id, 5, "junk\n");
    return WML_AddCodepage(id, length, text);
}

class EncodersTest : public SimTestEnv {
protected:
    void TearDown() override {
        SimEncodersSetCallsForTest({});
        g_added.clear();
        SimTestEnv::TearDown();
    }
};

TEST_F(EncodersTest, FiveCodePagesAcceptedInOrder) {
    SimEncoderCalls calls;
    calls.addCodepage = RecordingAdd;
    SimEncodersSetCallsForTest(calls);
    testing::internal::CaptureStderr();
    SimEncodersStart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_added, (std::vector<std::string>{
                           "-//WAPFORUM//DTD WML 1.0//EN ok", "-//WAPFORUM//DTD WML 1.1//EN ok",
                           "-//WAPFORUM//DTD WML 1.2//EN ok", "-//WAPFORUM//DTD WML 1.3//EN ok",
                           "-//WAPFORUM//DTD SI 1.0//EN ok"}));
    // The WML 1.1 page has p and anchor on top of the 1.0 tags.
    EXPECT_EQ(WML_CodepageTokenCount("-//WAPFORUM//DTD WML 1.1//EN"),
              WML_CodepageTokenCount("-//WAPFORUM//DTD WML 1.0//EN") + 2);
    EXPECT_EQ(WML_CodepageTokenCount("-//WAPFORUM//DTD SI 1.0//EN"), 4 + 14 + 4);
}

TEST_F(EncodersTest, FailuresAreReportedAndTheStartGoesOn) {
    struct Case {
        const char* name;
        SimEncoderCalls calls;
        const char* expected;
    };
    SimEncoderCalls startUp, si, compiler;
    startUp.startUp = FailingStartUp;
    si.addCodepage = FailingSiAdd;
    compiler.compilerStart = FailingCompilerStart;
    const Case cases[] = {
        // The document types of an earlier start stay, so the pages still go in.
        {"start-up", startUp, "WML_StartUp() failed."},
        {"SI page", si, "WML_AddCodepage() (4) failed."},
        {"compiler", compiler, "WMLS_Startup() failed."},
    };
    SimEncodersStart();  // the document types are in place
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimEncodersSetCallsForTest(c.calls);
        testing::internal::CaptureStderr();
        SimEncodersStart();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_GT(WML_CodepageTokenCount("-//WAPFORUM//DTD WML 1.3//EN"), 0);
    }
}

TEST(VordexTest, MalformedInputIsRefused) {
    const char* id = "-//TEST//DTD X//EN";
    const WML_DocType doc{id, 4, "<!a>"};
    const WML_DocType* list[] = {&doc, nullptr};
    const WML_DocType* empty[] = {nullptr};
    const WML_DocType noText{id, 0, ""};
    const WML_DocType* noTextList[] = {&noText, nullptr};
    EXPECT_NE(WML_StartUp(0, nullptr), 0);
    EXPECT_NE(WML_StartUp(0, empty), 0);
    EXPECT_NE(WML_StartUp(1, list), 0);
    EXPECT_NE(WML_StartUp(0, noTextList), 0);
    ASSERT_EQ(WML_StartUp(0, list), 0);

    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"* comment\n\n  Name Code\n-----\nT wml 3F default\n", WML_OK},
        {"T wml 3F default\r\nA href http:// 4B vdata\r\nV .com/ 85\r\nC do type CDATA\r\n", WML_OK},
        {"T wml 3F\n", WML_ERR_SYNTAX},             // handler missing
        {"T wml 3G default\n", WML_ERR_SYNTAX},     // not hexadecimal
        {"T wml 3 default\n", WML_ERR_SYNTAX},      // one digit
        {"A href 4A vdata\n", WML_ERR_SYNTAX},      // prefix missing
        {"X wml 3F default\n", WML_ERR_SYNTAX},     // unknown kind
        {"TT wml 3F default\n", WML_ERR_SYNTAX},
        {"* only a comment\n", WML_ERR_SYNTAX},     // no tokens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WML_AddCodepage(id, static_cast<std::uint32_t>(std::strlen(c.text)), c.text),
                  c.result);
    }
    // A refused text leaves the earlier page; an unknown type is refused.
    EXPECT_EQ(WML_CodepageTokenCount(id), 3);
    EXPECT_EQ(WML_AddCodepage("-//TEST//DTD Y//EN", 17, "T wml 3F default\n"),
              WML_ERR_UNKNOWN_TYPE);
    // The length bounds the text.
    EXPECT_EQ(WML_AddCodepage(id, 17, "T wml 3F default\nT junk\n"), WML_OK);
    EXPECT_EQ(WML_CodepageTokenCount(id), 1);

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    std::uint32_t outLength = 7;
    EXPECT_EQ(WML_Encode(id, "<wml/>", 6, &out, &outLength), WML_ERR_NOT_SUPPORTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLength, 0u);
}

// A loopback listener on a free port.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    int Accept() { return ::accept(fd_, nullptr, nullptr); }

private:
    int fd_ = -1;
    int port_ = 0;
};

void ReportExit(int code) {
    std::fprintf(stderr, "exit %d after %u shutdown(s)\n", code, SimShutdownCount());
    std::fflush(stderr);
    std::_Exit(code);
}

class WatchdogTest : public SimTestEnv {};

TEST_F(WatchdogTest, ParentClosingEndsTheEmulator) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Listener listener;
            SimulationStartResetForTest();
            SimConfigGet()->SetInt("parent_port", listener.port(), 0);
            SimParentWatchdogSetExitForTest(ReportExit);
            if (!SimParentWatchdogStart(SimParentWatchdogGet())) std::_Exit(3);
            int peer = listener.Accept();
            if (peer < 0) std::_Exit(4);
            ::close(peer);
            for (;;) ::pause();  // the watchdog ends the process
        },
        testing::ExitedWithCode(0), "exit 0 after 1 shutdown\\(s\\)");
}

TEST_F(WatchdogTest, NoPortStartsNoThread) {
    ASSERT_EQ(SimConfigGet()->SetInt("parent_port", 0, 0), 0);
    EXPECT_FALSE(SimParentWatchdogStart(SimParentWatchdogGet()));
    SimParentWatchdogDelete();
}

TEST_F(WatchdogTest, RefusedConnectionGivesUpWithoutShutdown) {
    int port;
    {
        Listener closed;
        port = closed.port();
    }  // nothing listens there now
    SimulationStartResetForTest();
    ASSERT_EQ(SimConfigGet()->SetInt("parent_port", port, 0), 0);
    SimParentWatchdogThread();  // returns when the connection is refused
    EXPECT_EQ(SimShutdownCount(), 0u);
}

}  // namespace
