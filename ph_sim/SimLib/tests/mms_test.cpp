// The MMS folders: the outbox writer (quoted folders, the file's name, the
// report to the UI peer, a folder that cannot be made) and the inbox scans
// stepped one by one (".mms" in any case, files still growing, a file too
// large warned once and kept, batches of 100, sub-folders left alone).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimMms.h"
#include "command_port_env.h"

namespace {

namespace fs = std::filesystem;

// Runs the MMS outbox writer and the inbox scan on folders below the test's own directory and
// checks what lands on disk and what leaves for the peer or the browser. Hooks collect warnings
// and waits in file-level vectors, and a recording browser collects the pushes. The vectors
// outlive a single test, so the fixture clears them before each one. Inbox tests call the scan
// directly, one call per step, and process the queued work before they count pushes.
std::vector<std::string> g_mms_warnings;
void MmsWarned(const char* text) { g_mms_warnings.emplace_back(text); }
std::vector<std::uint32_t> g_waits;
void Waited(std::uint32_t ms) { g_waits.push_back(ms); }

// The phone's browser as the pushes reach it.
struct PushRecorder : SimBrowserInterface {
    void PushContent(const char* h, std::size_t hl, const std::uint8_t* c, std::size_t cl) override {
        // Both parts are copied by length, not as C strings, because MMS content may hold zero
        // bytes.
        pushes.emplace_back(std::string(h, hl), std::string(reinterpret_cast<const char*>(c), cl));
    }
    std::vector<std::pair<std::string, std::string>> pushes;
};

class MmsTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimMmsResetForTest();
        g_mms_warnings.clear();
        g_waits.clear();
        DeviceWarningSetHook(MmsWarned);
        SimMmsWaitHookSet(Waited);
        SimBrowserManagerGet()->ResetForTest();
        browser_ = new PushRecorder;
        SimBrowserManagerGet()->SetBrowserForTest(browser_);
    }
    void TearDown() override {
        // Work still queued is carried out while the recorder and the hooks are in place; only
        // then are they taken away.
        ProcessAll();
        SimBrowserManagerGet()->ResetForTest();
        SimMmsWaitHookSet(nullptr);
        DeviceWarningSetHook(nullptr);
        SimMmsResetForTest();
        CommandPortEnv::TearDown();
    }
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        // A directory iterator has no fixed order. Sorting is by byte value, so "B.MMS" comes
        // before "a.mms" in the expected lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Write(const std::string& path, std::size_t bytes, char fill = 'm') {
        // The temporary stream closes at the end of the statement, so the file has its full size
        // before the next scan looks at it.
        std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
    }
    // Pushes that reached the browser since the last call, each with the
    // MMS media type.
    std::size_t Pushes() {
        // A delivered file is only queued at first; without this step its push would be missing
        // from the count.
        ProcessAll();
        const std::size_t n = browser_->pushes.size();
        for (const auto& p : browser_->pushes)
            EXPECT_EQ(p.first, "Content-Type:application/vnd.wap.mms-message\n");
        browser_->pushes.clear();
        return n;
    }
    PushRecorder* browser_ = nullptr;
};

TEST_F(MmsTest, OutboxWritesTheMessageUnderATimeStampedNameAndReportsIt) {
    StartCommandPort();
    const std::string folder = Dir() + "/mms out";
    SimConfigSetProperty("outbox", ("\"" + folder + "\"").c_str());  // quoted, no trailing slash
    const std::uint8_t pdu[] = {0x8C, 0x80, 0x98, 'a', 0};
    // The folder does not exist yet: the first write has to make it.
    ASSERT_EQ(SimMmsOutboxWrite(pdu, sizeof pdu), 0);
    ASSERT_EQ(SimMmsOutboxWrite(pdu, 2), 0);
    const std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u);  // no temporary file left behind
    // Six letters or digits, then seven numbers without leading zeros: "_0" and "_12" match, "_07"
    // does not.
    const std::regex name(R"(mms[A-Za-z0-9]{6}(_(0|[1-9][0-9]*)){7}\.mms)");
    std::vector<std::uintmax_t> sizes;
    for (const std::string& n : names) {
        EXPECT_TRUE(std::regex_match(n, name)) << n;
        sizes.push_back(fs::file_size(folder + "/" + n));
    }
    // The random part of the names decides their order, not the order of writing, so the sizes are
    // sorted before the comparison.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{2, sizeof pdu}));
    PhoneMessageSeen message;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
    EXPECT_EQ(message.id, 103);
    EXPECT_EQ(message.a, "application/vnd.wap.mms-message\n");
    // The first report carries all five bytes, the closing zero included.
    EXPECT_EQ(message.c, std::string(reinterpret_cast<const char*>(pdu), sizeof pdu));
}

TEST_F(MmsTest, OutboxOffForGoodWhenItsPropertyIsEmptyOrItsFolderCannotBeMade) {
    const std::uint8_t pdu[] = {1, 2, 3};
    const struct {
        std::string property;
        std::string later;  // the property set after the first write
    } cases[] = {
        {"", Dir() + "/late"},
        {Dir() + "/missing/parent", Dir() + "/ok"},
        {"\"\"", Dir() + "/ok2"},
    };
    for (const auto& c : cases) {
        // Without this reset the first case's refusal would carry over, and the later cases would
        // pass untested.
        SimMmsResetForTest();
        SimConfigSetProperty("outbox", c.property.c_str());
        EXPECT_EQ(SimMmsOutboxWrite(pdu, sizeof pdu), -1) << c.property;
        // The later folder could be made, since its parent exists. The write still fails and the
        // folder stays absent, so the first failure holds until the reset.
        SimConfigSetProperty("outbox", c.later.c_str());
        EXPECT_EQ(SimMmsOutboxWrite(pdu, sizeof pdu), -1) << c.property;
        EXPECT_FALSE(fs::exists(c.later));
    }
}

TEST_F(MmsTest, FolderPropertiesLoseBothQuotesAndEndInASlash) {
    // A quote is dropped at either end even without its partner, and a slash is added only where
    // none stands: "/a b" in quotes gives /a b/, while a lone quote leaves nothing and gets no
    // slash.
    const std::pair<const char*, std::string> cases[] = {
        {"/a/b", "/a/b/"}, {"\"/a b\"", "/a b/"}, {"\"/a/", "/a/"}, {"/a\"", "/a/"}, {"", ""}, {"\"", ""},
    };
    for (const auto& [text, folder] : cases) EXPECT_EQ(SimMmsFolderFromProperty(text), folder) << text;
    // An overlong property gives no folder at all, not a shortened path.
    EXPECT_EQ(SimMmsFolderFromProperty(std::string(1023, 'x').c_str()), "");
    char* stamp = SimMmsTimestamp();
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"((_(0|[1-9][0-9]*)){7})"))) << stamp;
    // The stamp is heap memory that the caller releases.
    std::free(stamp);
}

TEST_F(MmsTest, InboxDeliversSteadyMmsFilesInAnyCaseAndLeavesTheRest) {
    const std::string inbox = Dir() + "/in/";
    fs::create_directories(inbox + "x.mms");  // a folder with the extension
    Write(inbox + "a.mms", 10);
    Write(inbox + "B.MMS", 20);
    Write(inbox + "notes.txt", 5);
    // The bare name "mms" has no dot, so it does not count as the extension.
    Write(inbox + "mms", 5);
    const struct {
        unsigned delivered;
        std::vector<std::string> left;
    } scans[] = {
        {0, {"B.MMS", "a.mms", "mms", "notes.txt", "x.mms"}},  // first seen
        {2, {"mms", "notes.txt", "x.mms"}},
        {0, {"mms", "notes.txt", "x.mms"}},
    };
    for (const auto& s : scans) {
        EXPECT_EQ(SimMmsInboxScan(inbox), s.delivered);
        EXPECT_EQ(Names(inbox), s.left);
    }
    EXPECT_EQ(Pushes(), 2u);
    // Three scans record two waits of 3000 ms, as many as there are files delivered.
    EXPECT_EQ(g_waits, (std::vector<std::uint32_t>{3000, 3000}));
    EXPECT_TRUE(g_mms_warnings.empty());
}

TEST_F(MmsTest, AGrowingFileIsDeliveredOnceItStops) {
    const std::string inbox = Dir() + "/in/";
    fs::create_directories(inbox);
    Write(inbox + "g.mms", 100);
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);
    std::ofstream(inbox + "g.mms", std::ios::binary | std::ios::app) << std::string(100, 'n');
    // The scan compares sizes: 100 bytes, then 200, so the file waits again; the third scan finds
    // 200 twice and delivers.
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);  // still growing
    EXPECT_EQ(Pushes(), 0u);
    EXPECT_EQ(SimMmsInboxScan(inbox), 1u);
    EXPECT_EQ(Pushes(), 1u);
    EXPECT_FALSE(fs::exists(inbox + "g.mms"));
}

TEST_F(MmsTest, AFileTooLargeIsWarnedOnceKeptAndRetriedWhenItChanges) {
    const std::string inbox = Dir() + "/in/";
    fs::create_directories(inbox);
    // One byte over the limit of 46080, which itself still passes.
    Write(inbox + "big.mms", 46081);
    Write(inbox + "edge.mms", 46080);
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);
    EXPECT_EQ(SimMmsInboxScan(inbox), 1u);  // the one of 46080 bytes
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);
    EXPECT_EQ(g_mms_warnings, std::vector<std::string>{"Exceeded maximum size limit"});
    EXPECT_EQ(Names(inbox), std::vector<std::string>{"big.mms"});
    // The new size makes the file count as first seen again, so it takes two more scans to go out.
    fs::resize_file(inbox + "big.mms", 300);
    EXPECT_EQ(SimMmsInboxScan(inbox), 0u);
    EXPECT_EQ(SimMmsInboxScan(inbox), 1u);
    EXPECT_EQ(Pushes(), 2u);
    EXPECT_TRUE(Names(inbox).empty());
    EXPECT_EQ(g_mms_warnings.size(), 1u);
}

TEST_F(MmsTest, AScanTakesAtMostAHundredFiles) {
    const std::string inbox = Dir() + "/in/";
    fs::create_directories(inbox);
    for (int i = 0; i < 150; ++i) Write(inbox + "m" + std::to_string(i) + ".mms", 8);
    // The limit covers files first seen as well: scan one notes 100, scan two delivers them, scan
    // three notes the other 50 and scan four delivers those. Had scan one noted all 150, scan
    // three would already deliver 50.
    const unsigned expected[] = {0, 100, 0, 50, 0};
    for (unsigned e : expected) {
        EXPECT_EQ(SimMmsInboxScan(inbox), e);
        Pushes();
    }
    EXPECT_TRUE(Names(inbox).empty());
}

TEST_F(MmsTest, PollerEndsAtOnceWithoutAnInboxProperty) {
    SimConfigSetProperty("inbox", "");
    // The poller runs on the test's own thread, so the test gets past this call only if the poller
    // returns.
    SimMmsInboxPoller();
    EXPECT_TRUE(g_waits.empty());
}

}  // namespace
