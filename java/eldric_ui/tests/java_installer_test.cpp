// The Java installer delegate on a running UI task (the common dialogs'
// harness): installed suites stored in "applications" and "games" of the
// flash drive, the new suite in a folder of the RAM drive, as the download
// delegate leaves it; JARs written by Python's zipfile. The real text
// viewer shows the details; the confirmation query and the selection list
// are stand-ins whose answers the test gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "mslist_deleg.h"
#include "dialog_harness.h"
#include "fs.h"
#include "jam_jad.h"
#include "java_explorer_support.h"
#include "java_installer_deleg.h"
#include "java_installer_marker_fuzz.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "user_setting.h"

namespace java_installer_test {

namespace {

using namespace dialog_test;
using explorer_test::Bytes;
using explorer_test::BytesOf;

constexpr std::uint32_t kNone = JAVA_INSTALL_NO_FOLDER;

// ---- Suites ----

Bytes g_jar;

// A descriptor; an empty vendor leaves "MIDlet-Vendor" out.
std::string JadText(const std::string& vendor, const std::string& name, const std::string& extra = "") {
    std::string t = "MIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0.1\r\n";
    if (!vendor.empty()) t += "MIDlet-Vendor: " + vendor + "\r\n";
    return t + "MIDlet-Jar-URL: s.jar\r\nMIDlet-Jar-Size: " + std::to_string(g_jar.size()) + "\r\nMIDlet-1: " + name +
           ", , Main\r\n" + extra;
}

void MakeJarOnce() {
    if (g_jar.empty()) g_jar = explorer_test::MakeJar(explorer_test::Manifest("Suite"));
    ASSERT_FALSE(g_jar.empty());
}

// A suite folder named after vendor and name, holding a JAD and the JAR.
fs_id Store(fs_id parent, const std::string& vendor, const std::string& name, const std::string& extra = "") {
    fs_id id = kNone;
    const Bytes jad = BytesOf(JadText(vendor, name, extra));
    InUi([&] { id = explorer_test::StoreSuite(parent, vendor + name, &jad, &g_jar); });
    EXPECT_NE(id, kNone);
    return id;
}

int g_new = 0;
// The downloaded suite in a folder of its own on the RAM drive.
fs_id NewSuite(const std::string& vendor = "Tester", const std::string& name = "Fresh",
               const std::string& extra = "") {
    fs_id id = kNone;
    const Bytes jad = BytesOf(JadText(vendor, name, extra));
    InUi([&] { id = explorer_test::StoreSuite(FS_TEMP_MEMORY, "download" + std::to_string(++g_new), &jad, &g_jar); });
    EXPECT_NE(id, kNone);
    return id;
}

// Fresh folders: no suites installed, user setting 24 as given.
std::unique_ptr<PmmTestFolder> g_folder;

void Fresh(std::uint8_t categories = 0) {
    MakeJarOnce();
    InUi([&] {
        if (!g_folder) {
            g_folder = std::make_unique<PmmTestFolder>();
            pmm_init();
            fs_stop();  // the file services start again on the fresh folder
        }
        explorer_test::ClearFolder(FS_APPLICATIONS);
        explorer_test::ClearFolder(FS_GAMES);
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(JAVA_INSTALL_CATEGORY_SETTING, 0, 0, categories), 0);
    });
    confq_test::Mark();
}

std::vector<fs_id> Children(fs_id folder, std::uint32_t type, std::uint32_t sort = FS_SORT_STORED) {
    std::vector<fs_id> out;
    InUi([&] {
        const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        if (fs_folder_list(folder, 0, 1, &test, sort, nullptr, &count, &ids) == FS_OK && ids)
            out.assign(ids, ids + count);
        fs_free(ids);
    });
    return out;
}
// Installed suites as the installer orders them (largest first).
std::vector<fs_id> Suites(fs_id folder) { return Children(folder, FS_TYPE_FOLDER, FS_SORT_SIZE_DOWN); }

bool Exists(fs_id id) {
    bool there = false;
    InUi([&] {
        void* block = nullptr;
        std::uint32_t size = 0;
        there = fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK;
        fs_free(block);
    });
    return there;
}

std::uint32_t TreeSize(fs_id folder) {
    std::uint32_t bytes = 0;
    InUi([&] { EXPECT_EQ(fs_tree_size_get(folder, 1, &bytes), FS_OK); });
    return bytes;
}

// What the installer counts as available before an older copy.
std::uint64_t AvailableNow() {
    std::uint32_t free_bytes = 0, quota = 0;
    EXPECT_EQ(fs_drive_free_get(FS_DRIVE_FLASH, &free_bytes), FS_OK);
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &quota), FS_OK);
    return std::uint64_t{free_bytes} + quota;
}

// The data of the suite folder's marker file, empty when there is none.
Bytes MarkerData(fs_id folder) {
    Bytes out;
    const auto markers = Children(folder, JAVA_MARKER_FILE_TYPE);
    if (markers.empty()) return out;
    InUi([&] {
        void* data = nullptr;
        std::uint32_t size = 0;
        if (fs_entry_info_get(markers[0], &size, &data) == FS_OK && data)
            out.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        fs_free(data);
    });
    return out;
}

void WriteMarker(fs_id folder, const std::string& text) {
    const Bytes data = java_installer_marker_bytes(text);
    InUi([&] {
        fs_entry e{};
        for (std::size_t i = 0; JAVA_MARKER_NAME[i]; ++i) e.name[i] = static_cast<std::uint8_t>(JAVA_MARKER_NAME[i]);
        e.type = JAVA_MARKER_FILE_TYPE;
        e.size = static_cast<std::uint32_t>(data.size());
        void* copy = data.empty() ? nullptr : os_block_alloc(static_cast<std::uint32_t>(data.size()));
        if (copy) std::memcpy(copy, data.data(), data.size());
        fs_id id = kNone;
        ASSERT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), copy), FS_OK);
    });
}

std::string Marker(std::uint32_t target, std::uint32_t older, const std::vector<fs_id>& ids) {
    std::string t = std::to_string(target) + "\n" + std::to_string(older) + "\n" + std::to_string(ids.size()) + "\n";
    for (fs_id id : ids) t += std::to_string(id) + ",";
    return t + "268435455";
}

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A size in kB as the details and titles show it.
std::u16string Kb(std::uint32_t bytes) {
    const std::uint32_t kb = (bytes + 500) / 1000;
    return U16(std::to_string(kb == 0 && bytes ? 1 : kb));
}
std::u16string QueryId(std::uint16_t id) { return confq_test::Text(id); }
std::u16string ListId(unsigned id) { return u"#" + U16(std::to_string(id)); }

// ---- The installer ----

JavaInstallRequest g_request;
std::vector<JavaInstallResult> g_results;
void* g_installer = nullptr;

// Starts an installer on `folder`; `bytes` is computed in the UI task just
// before the request goes (so that it can depend on the free memory then).
void Start(fs_id folder, std::uint32_t mode, const std::function<std::uint32_t()>& bytes) {
    ClearResults();
    g_results.clear();
    OnResult([](const Result& r) {
        if (r.event == INSTALLER_DELEG_EXIT) g_results.push_back(*ooc_as<const JavaInstallResult>(r.a1));
    });
    InUi([&] {
        g_installer = java_installer_delegApplication_Create(0, Caller());
        ASSERT_NE(g_installer, nullptr);
        EXPECT_EQ(java_installer_delegApplication_Create(0, Caller()), nullptr) << "one at a time";
        g_request = JavaInstallRequest{folder, bytes(), mode};
        ooc_send1(g_installer, JAVA_INSTALLER_START, ooc_ptr(&g_request));
    });
}
void Start(fs_id folder, std::uint32_t mode, std::uint32_t bytes = 1000) {
    Start(folder, mode, [bytes] { return bytes; });
}

std::uint8_t Awaited() { return java_installer_deleg_awaited(); }

// The one result, once the installer is gone.
JavaInstallResult Ended() {
    EXPECT_TRUE(SettleUntil([] { return !g_results.empty() && Awaited() == JAVA_INSTALL_AWAIT_NONE; }));
    EXPECT_EQ(g_results.size(), 1u);
    return g_results.empty() ? JavaInstallResult{0, 0xFF, 0xFF} : g_results[0];
}

void ExpectResult(const JavaInstallResult& r, std::uint32_t folder, std::uint32_t outcome, std::uint32_t detail) {
    EXPECT_EQ(r.folder, folder);
    EXPECT_EQ(r.outcome, outcome);
    EXPECT_EQ(r.detail, detail);
}

// Waits for the confirmation query and answers it by the key giving
// `answer`: the plain query with the default labels of both keys.
void AnswerQuery(OocWord answer, const std::u16string& question) {
    ASSERT_TRUE(SettleUntil([] { return Awaited() == JAVA_INSTALL_AWAIT_CONFIRMATION; }));
    const confq_test::Shown shown = confq_test::Seen();
    EXPECT_EQ(shown.form, CONFQ_DELEG_QUESTION);
    EXPECT_EQ(shown.prompt, question);
    EXPECT_EQ(shown.key_a, confq_test::Text(CONFQ_TXT_KEY_A));
    EXPECT_EQ(shown.key_b, confq_test::Text(CONFQ_TXT_KEY_B));
    ASSERT_TRUE(confq_test::AnswerResult(answer));
}

// Waits for the selection list (held): the block as shown.
// The real selection list's request as it shows (text ids as "#n").
struct MsListShown {
    std::uint32_t current = 0, count = 0, mask = 0, one = 0;
    std::vector<std::u16string> items;
    std::u16string title, text;
    const ucs2_char* zero = nullptr;
    std::vector<std::uint8_t> item_flags;
    std::uint8_t last = 0;
};
std::u16string ListText(const ucs2_char* t) {
    if (!t) return u"";
    if (text_is_id(t)) return ListId(*t);
    return std::u16string(reinterpret_cast<const char16_t*>(t));
}
bool ListShows() {
    const mslist_delegApplication* m = mslist_deleg_last();
    return m && m->g.state == MSL_ST_LIST && m->g.panel_state == SM_PANEL_OPEN_REPLACEABLE && m->pending == 0 &&
           Awaited() == JAVA_INSTALL_AWAIT_LIST;
}
MsListShown ShownList() {
    MsListShown s;
    EXPECT_TRUE(SettleUntil(ListShows));
    InUi([&] {
        const mslist_delegApplication* m = mslist_deleg_last();
        if (!m || !m->request) return;
        const MSLIST_REQUEST& r = *m->request;
        s.current = r.focus;
        s.count = r.count;
        s.mask = r.mask;
        s.one = r.options;
        for (unsigned i = 0; i < r.count; ++i) s.items.push_back(ListText(r.items[i]));
        s.title = ListText(r.title);
        s.text = ListText(r.changed_label);
        s.zero = r.prompt;
        s.item_flags.assign(r.item_flags, r.item_flags + MSLIST_ITEMS);
        s.last = r.confirm;
    });
    return s;
}
int ListsStarted() { return static_cast<int>(mslist_deleg_starts()); }
// The user's answer in the real list: the item at `index` chosen by the
// select key (the list reports the marks it shows, `mask`), accepted by the
// left soft key, or left by the clear key.
enum class ListKey { choose, accept, back };
void AnswerList(std::uint32_t index, std::uint32_t mask, ListKey how) {
    ASSERT_TRUE(SettleUntil(ListShows));
    std::uint32_t focus = 0, shown = 0;
    InUi([&] {
        focus = mslist_deleg_last()->focus;
        shown = mslist_deleg_last()->mask;
    });
    EXPECT_EQ(shown, mask);
    switch (how) {
        case ListKey::choose:
            for (; focus < index; ++focus) Key(0xE008);
            for (; focus > index; --focus) Key(0xE007);
            Key(0xE005);
            break;
        case ListKey::accept: Key(0xE003); break;
        case ListKey::back: Key(0xE006); break;
    }
}

// Waits for the details in the real text viewer: its body.
std::u16string ShownDetails() {
    EXPECT_TRUE(SettleUntil([] {
        void* v = nullptr;
        InUi([&] { v = DialogOfClass(&text_viewer_delegApplication_Class); });
        return v && static_cast<DialogFrame*>(v)->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
               Awaited() == JAVA_INSTALL_AWAIT_VIEWER;
    }));
    const std::uint16_t* t = java_installer_deleg_viewer_text();
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(none)";
}

void HoldDialogs() {
}

// ---- Scenarios ----

// The request check: what a suite folder without a usable JAD, a folder
// that is none and an unknown mode end with; a completion without a marker.
void RequestScenario() {
    Fresh();
    fs_id empty = kNone;
    InUi([&] { empty = explorer_test::StoreSuite(FS_TEMP_MEMORY, "empty", nullptr, &g_jar); });
    const fs_id no_vendor = NewSuite("", "Nameless");
    const fs_id good = NewSuite();
    struct Case {
        const char* what;
        fs_id folder;
        std::uint32_t mode;
        std::uint32_t outcome, detail;
    } cases[] = {
        {"no JAD, preparing", empty, JAVA_INSTALL_MODE_PREPARE, 4, 3},
        {"no JAD, completing", empty, JAVA_INSTALL_MODE_COMPLETE, 2, 3},
        {"no JAD, mode 2", empty, 2, 2, 2},
        {"no vendor, preparing", no_vendor, JAVA_INSTALL_MODE_PREPARE, 4, 3},
        {"no vendor, completing", no_vendor, JAVA_INSTALL_MODE_COMPLETE, 2, 3},
        {"a file is no folder, preparing", Children(good, FS_TYPE_JAR)[0], JAVA_INSTALL_MODE_PREPARE, 4, 2},
        {"no such folder, completing", 0x0001FFF0, JAVA_INSTALL_MODE_COMPLETE, 2, 2},
        {"unknown mode", good, 7, 2, 2},
        {"completing without a marker", good, JAVA_INSTALL_MODE_COMPLETE, 2, 2},
    };
    const fs_id installed = Store(FS_APPLICATIONS, "Tester", "Other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.folder, c.mode);
        ExpectResult(Ended(), kNone, c.outcome, c.detail);
    }
    EXPECT_EQ(Suites(FS_APPLICATIONS), std::vector<fs_id>{installed}) << "nothing deleted, nothing copied";
    EXPECT_TRUE(explorer_test::HeaderOf(Children(good, FS_TYPE_JAD)[0]).empty()) << "no header without a marker";
    EXPECT_EQ(confq_test::Asked(), 0);
}

// The suite fits: the marker of n = 0 byte for byte, then the completion
// copies the suite into "applications" with the Java header.
void FitsScenario() {
    Fresh();
    const fs_id other = Store(FS_APPLICATIONS, "Tester", "Other");
    const fs_id suite = NewSuite();
    Settle();
    const unsigned blocks = LiveBlocks();
    Start(suite, JAVA_INSTALL_MODE_PREPARE);
    ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
    const auto markers = Children(suite, JAVA_MARKER_FILE_TYPE);
    ASSERT_EQ(markers.size(), 1u);
    fs_entry e{};
    InUi([&] {
        void* block = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(fs_record_read(markers[0], FS_RECORD_ENTRY, &block, &size), FS_OK);
        std::memcpy(&e, block, sizeof e);
        fs_free(block);
    });
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e.name)), u"Java marker");
    EXPECT_EQ(e.type, 0x10001u);
    const Bytes expected = {'6', 0, '5', 0, '5', 0, '4', 0, '4', 0, '\n', 0, '2', 0, '6', 0, '8', 0, '4', 0, '3', 0,
                            '5', 0, '4', 0, '5', 0, '5', 0, '\n', 0, '0', 0, '\n', 0, '2', 0, '6', 0, '8', 0, '4', 0,
                            '3', 0, '5', 0, '4', 0, '5', 0, '5', 0};
    EXPECT_EQ(MarkerData(suite), expected) << "\"65544\\n268435455\\n0\\n268435455\" without a terminator";
    EXPECT_EQ(e.size, expected.size());
    EXPECT_EQ(confq_test::Asked(), 0) << "nothing asked";

    Start(suite, JAVA_INSTALL_MODE_COMPLETE);
    const JavaInstallResult r = Ended();
    EXPECT_EQ(r.outcome, JAVA_INSTALL_IN_APPLICATIONS);
    EXPECT_EQ(r.detail, 0u);
    const auto installed = Suites(FS_APPLICATIONS);
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_NE(std::find(installed.begin(), installed.end(), r.folder), installed.end());
    EXPECT_NE(std::find(installed.begin(), installed.end(), other), installed.end());
    EXPECT_TRUE(Children(suite, JAVA_MARKER_FILE_TYPE).empty()) << "the marker is deleted";
    EXPECT_TRUE(Children(r.folder, JAVA_MARKER_FILE_TYPE).empty());
    const auto jads = Children(r.folder, FS_TYPE_JAD);
    ASSERT_EQ(jads.size(), 1u);
    EXPECT_EQ(explorer_test::HeaderOf(jads[0]), (Bytes{1, 0, 1, 0, 0xFF, 0, 0, 0}));
    EXPECT_EQ(Children(r.folder, FS_TYPE_JAR).size(), 1u);
    InUi([] {});
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "nothing of the two runs is left";
}

// 30 suites in "applications" and memory enough: the make-room question
// 782; no, End and yes; the list of the 30, the details, one suite enough
// (question 777), its deletion on completion.
void FullFolderScenario() {
    Fresh();
    for (int i = 0; i < 30; ++i) Store(FS_APPLICATIONS, "Tester", "Suite" + std::to_string(i));
    const auto before = Suites(FS_APPLICATIONS);
    ASSERT_EQ(before.size(), 30u);
    HoldDialogs();
    struct Decline {
        OocWord answer;
        std::uint32_t detail;
    } declines[] = {{CONFQ_KEY_B, JAVA_INSTALL_DETAIL_DECLINED}, {5, JAVA_INSTALL_DETAIL_NO_ANSWER}};
    for (const Decline& c : declines) {
        const fs_id suite = NewSuite();
        Start(suite, JAVA_INSTALL_MODE_PREPARE);
        AnswerQuery(c.answer, QueryId(782));
        ExpectResult(Ended(), kNone, JAVA_INSTALL_NOT_PREPARED, c.detail);
        EXPECT_TRUE(MarkerData(suite).empty());
        EXPECT_EQ(confq_test::Alive(), 0u) << "the answered query is closed";
    }
    const fs_id suite = NewSuite();
    Start(suite, JAVA_INSTALL_MODE_PREPARE);
    AnswerQuery(CONFQ_KEY_A, QueryId(782));
    const MsListShown list = ShownList();
    EXPECT_EQ(list.count, 30u);
    EXPECT_EQ(list.current, 0u);
    EXPECT_EQ(list.mask, 0u);
    EXPECT_EQ(list.one, 1u);
    EXPECT_EQ(list.title, ListId(748)) << "only the folder limit";
    EXPECT_EQ(list.text, ListId(2731));
    EXPECT_EQ(list.zero, nullptr);
    EXPECT_EQ(list.last, 0);
    EXPECT_EQ(list.item_flags, std::vector<std::uint8_t>(32, 0));
    ASSERT_EQ(list.items.size(), 30u);
    EXPECT_EQ(list.items[0].rfind(u"Suite", 0), 0u) << "the MIDlet-Name";
    AnswerList(2, 0, ListKey::choose);
    const std::u16string name = list.items[2];
    const std::u16string kb = Kb(TreeSize(before[2]));
    EXPECT_EQ(ShownDetails(), u"Application\nVersion: 1.0.1\nSize: " + kb + u" kB\nVendor: Tester");
    Key(0xE003);  // select
    AnswerQuery(CONFQ_KEY_A, QueryId(777));
    ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
    EXPECT_EQ(MarkerData(suite), java_installer_marker_bytes(Marker(FS_APPLICATIONS, kNone, {before[2]})));

    Start(suite, JAVA_INSTALL_MODE_COMPLETE);
    const JavaInstallResult r = Ended();
    EXPECT_EQ(r.outcome, JAVA_INSTALL_IN_APPLICATIONS);
    const auto after = Suites(FS_APPLICATIONS);
    EXPECT_EQ(after.size(), 30u);
    EXPECT_FALSE(Exists(before[2])) << "the chosen suite is deleted";
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i != 2) EXPECT_TRUE(Exists(before[i])) << i;
    EXPECT_NE(std::find(after.begin(), after.end(), r.folder), after.end());
    EXPECT_EQ(mslist_deleg_live(), 0u);
}

// An older copy of the suite: never a candidate, its folder tree counts as
// available and it is deleted on completion.
void OlderCopyScenario() {
    Fresh();
    for (int i = 0; i < 29; ++i) Store(FS_APPLICATIONS, "Tester", "Suite" + std::to_string(i));
    const fs_id older = Store(FS_APPLICATIONS, "Tester", "Fresh", "X-Padding: " + std::string(3000, 'p') + "\r\n");
    const std::uint32_t older_size = TreeSize(older);
    ASSERT_GT(older_size, 3000u);
    HoldDialogs();

    // 30 suites with the older copy: the folder counts as 29, and memory
    // short by less than the older copy's size is enough.
    const fs_id suite = NewSuite();
    Start(suite, JAVA_INSTALL_MODE_PREPARE, [&] { return static_cast<std::uint32_t>(AvailableNow() + older_size - 1); });
    ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
    EXPECT_EQ(MarkerData(suite), java_installer_marker_bytes(Marker(FS_APPLICATIONS, older, {})));
    EXPECT_EQ(confq_test::Asked(), 0);

    // Short by 10 bytes more than that: the list holds the 29 others.
    const fs_id second = NewSuite();
    Start(second, JAVA_INSTALL_MODE_PREPARE,
          [&] { return static_cast<std::uint32_t>(AvailableNow() + older_size + 10); });
    AnswerQuery(CONFQ_KEY_A, QueryId(781));
    const MsListShown list = ShownList();
    EXPECT_EQ(list.count, 29u);
    EXPECT_EQ(std::count(list.items.begin(), list.items.end(), u"Fresh"), 0) << "the older copy is no candidate";
    EXPECT_EQ(list.title, u"Free 1 kB: select applications") << "10 bytes missing";
    AnswerList(0, 0, ListKey::accept);
    ExpectResult(Ended(), kNone, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_DECLINED);

    const fs_id added = [&] {
        Start(suite, JAVA_INSTALL_MODE_COMPLETE);
        return Ended().folder;
    }();
    EXPECT_FALSE(Exists(older)) << "replaced";
    const auto after = Suites(FS_APPLICATIONS);
    EXPECT_EQ(after.size(), 30u);
    EXPECT_NE(std::find(after.begin(), after.end(), added), after.end());
}

// Memory short by exactly one suite's size: that suite alone is not
// enough (the list again, with it marked), a second one is (question 776
// with their number); one byte less short: the one suite is (question 778).
// A marked item chosen again is deselected; the viewer's back and the
// list's other answers.
void SelectionScenario() {
    Fresh();
    Store(FS_APPLICATIONS, "Tester", "Big", "X-Padding: " + std::string(6000, 'b') + "\r\n");
    Store(FS_APPLICATIONS, "Tester", "Middle", "X-Padding: " + std::string(4000, 'm') + "\r\n");
    Store(FS_APPLICATIONS, "Tester", "Small");
    const auto installed = Suites(FS_APPLICATIONS);
    ASSERT_EQ(installed.size(), 3u);
    const std::uint32_t big = TreeSize(installed[0]);
    HoldDialogs();

    {
        SCOPED_TRACE("total equal to the need");
        const fs_id suite = NewSuite();
        Start(suite, JAVA_INSTALL_MODE_PREPARE, [&] { return static_cast<std::uint32_t>(AvailableNow() + big); });
        AnswerQuery(CONFQ_KEY_A, QueryId(781));
        MsListShown list = ShownList();
        ASSERT_EQ(list.items, (std::vector<std::u16string>{u"Big", u"Middle", u"Small"})) << "largest first";
        EXPECT_EQ(list.title, u"Free " + Kb(big) + u" kB: select applications");
        const int opened = ListsStarted();
        AnswerList(0, 0, ListKey::choose);
        ShownDetails();
        Key(0xE003);
        list = ShownList();
        EXPECT_EQ(ListsStarted(), opened + 1) << "not enough: the list again";
        EXPECT_EQ(list.mask, 1u) << "marked";
        EXPECT_EQ(list.current, 0u);
        EXPECT_EQ(list.title, u"Free 0 kB: select applications");
        AnswerList(2, 1, ListKey::choose);
        ShownDetails();
        Key(0xE004);  // back: the list again, nothing selected more
        list = ShownList();
        EXPECT_EQ(list.mask, 1u);
        EXPECT_EQ(list.current, 2u);
        AnswerList(2, 1, ListKey::choose);
        ShownDetails();
        Key(0xE003);
        AnswerQuery(CONFQ_KEY_A, u"Delete 2 applications?");
        ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
        EXPECT_EQ(MarkerData(suite),
                  java_installer_marker_bytes(Marker(FS_APPLICATIONS, kNone, {installed[0], installed[2]})));
    }
    {
        SCOPED_TRACE("one byte less short");
        const fs_id suite = NewSuite();
        Start(suite, JAVA_INSTALL_MODE_PREPARE, [&] { return static_cast<std::uint32_t>(AvailableNow() + big - 1); });
        AnswerQuery(CONFQ_KEY_A, QueryId(781));
        ShownList();
        AnswerList(0, 0, ListKey::choose);
        ShownDetails();
        Key(0xE003);
        AnswerQuery(CONFQ_KEY_B, QueryId(778));  // no: the list again
        MsListShown list = ShownList();
        EXPECT_EQ(list.mask, 0u) << "the item is not marked";
        // The middle one is not enough: the list again with it marked.
        AnswerList(1, 0, ListKey::choose);
        ShownDetails();
        Key(0xE003);
        list = ShownList();
        EXPECT_EQ(list.mask, 2u);
        const std::uint32_t middle = TreeSize(installed[1]);
        EXPECT_EQ(list.title, u"Free " + Kb(big - 1 - middle) + u" kB: select applications");
        // Chosen while the list shows it marked: deselected, its size
        // missing again.
        AnswerList(1, 2, ListKey::choose);
        list = ShownList();
        EXPECT_EQ(list.mask, 0u);
        EXPECT_EQ(list.title, u"Free " + Kb(big - 1) + u" kB: select applications");
        AnswerList(0, 0, ListKey::back);
        ExpectResult(Ended(), kNone, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_NO_ANSWER);
        EXPECT_TRUE(MarkerData(suite).empty());
    }
    struct End {
        const char* what;
        std::uint8_t kind;
        std::uint32_t detail;
    } ends[] = {{"accepted unchanged", 2, JAVA_INSTALL_DETAIL_DECLINED},
                {"left", 3, JAVA_INSTALL_DETAIL_NO_ANSWER}};
    for (const End& c : ends) {
        SCOPED_TRACE(c.what);
        const fs_id suite = NewSuite();
        Start(suite, JAVA_INSTALL_MODE_PREPARE, [&] { return static_cast<std::uint32_t>(AvailableNow() + 1); });
        AnswerQuery(CONFQ_KEY_A, QueryId(781));
        ShownList();
        AnswerList(0, 0, c.kind == 2 ? ListKey::accept : ListKey::back);
        ExpectResult(Ended(), kNone, JAVA_INSTALL_NOT_PREPARED, c.detail);
    }
    EXPECT_EQ(Suites(FS_APPLICATIONS), installed) << "nothing deleted by preparing";
}

// With the categories on: 30 suites in "applications" and 3 in "games",
// memory short: 32 candidates, the target's first; a game's details use
// text 779.
void CandidateLimitScenario() {
    Fresh(1);
    for (int i = 0; i < 30; ++i) Store(FS_APPLICATIONS, "Tester", "App" + std::to_string(i));
    for (int i = 0; i < 3; ++i) Store(FS_GAMES, "Tester", "Game" + std::to_string(i));
    const auto apps = Suites(FS_APPLICATIONS);
    const auto games = Suites(FS_GAMES);
    HoldDialogs();
    const fs_id suite = NewSuite();
    Start(suite, JAVA_INSTALL_MODE_PREPARE, [] { return static_cast<std::uint32_t>(AvailableNow() + 10); });
    AnswerQuery(CONFQ_KEY_A, QueryId(781));
    const MsListShown list = ShownList();
    EXPECT_EQ(list.count, 32u);
    ASSERT_EQ(list.items.size(), 32u);
    for (unsigned i = 0; i < 30; ++i) EXPECT_EQ(list.items[i].rfind(u"App", 0), 0u) << i;
    EXPECT_EQ(list.items[30].rfind(u"Game", 0), 0u);
    EXPECT_EQ(list.items[31].rfind(u"Game", 0), 0u);
    AnswerList(31, 0, ListKey::choose);
    const std::u16string kb = Kb(TreeSize(games[1]));
    EXPECT_EQ(ShownDetails(), u"Game\nVersion: 1.0.1\nSize: " + kb + u" kB\nVendor: Tester");
    Key(0xE003);
    AnswerQuery(CONFQ_KEY_A, QueryId(777));
    ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
    EXPECT_EQ(MarkerData(suite), java_installer_marker_bytes(Marker(FS_APPLICATIONS, kNone, {games[1]})));
    EXPECT_EQ(apps.size(), 30u);
}

// "Velto-MIDlet-Category" with user setting 24 off and on.
void CategoryScenario() {
    struct Case {
        std::uint8_t setting;
        const char* category;
        fs_id target;
    } cases[] = {
        {0, "Game", FS_APPLICATIONS}, {1, "Game", FS_GAMES},        {1, "gAME", FS_GAMES},
        {1, "Tools", FS_APPLICATIONS}, {1, nullptr, FS_APPLICATIONS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + (c.category ? c.category : "(none)"));
        Fresh(c.setting);
        const fs_id suite =
            NewSuite("Tester", "Fresh", c.category ? std::string("Velto-MIDlet-Category: ") + c.category + "\r\n" : "");
        Start(suite, JAVA_INSTALL_MODE_PREPARE);
        ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
        EXPECT_EQ(MarkerData(suite), java_installer_marker_bytes(Marker(c.target, kNone, {})));
        Start(suite, JAVA_INSTALL_MODE_COMPLETE);
        const JavaInstallResult r = Ended();
        EXPECT_EQ(r.outcome, c.target == FS_GAMES ? JAVA_INSTALL_IN_GAMES : JAVA_INSTALL_IN_APPLICATIONS);
        EXPECT_EQ(Suites(c.target), std::vector<fs_id>{r.folder});
        const auto jads = Children(r.folder, FS_TYPE_JAD);
        ASSERT_EQ(jads.size(), 1u);
        EXPECT_EQ(explorer_test::HeaderOf(jads[0]),
                  (Bytes{1, 0, 1, static_cast<std::uint8_t>(c.target == FS_GAMES), 0xFF, 0, 0, 0}));
    }
}

// Markers written by hand: an id 0x0FFFFFFF is skipped, the others go in
// order; ids that are no installed suite (fixed folders, a file) and a
// target other than the two suite folders are not acted on.
void MarkerScenario() {
    Fresh();
    const fs_id a = Store(FS_APPLICATIONS, "Tester", "A");
    const fs_id b = Store(FS_APPLICATIONS, "Tester", "B");
    const fs_id g = Store(FS_GAMES, "Tester", "G");
    const fs_id suite = NewSuite();
    WriteMarker(suite, Marker(FS_APPLICATIONS, kNone, {kNone, a}));
    Start(suite, JAVA_INSTALL_MODE_COMPLETE);
    const JavaInstallResult r = Ended();
    EXPECT_EQ(r.outcome, JAVA_INSTALL_IN_APPLICATIONS);
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(b));
    EXPECT_EQ(Suites(FS_APPLICATIONS).size(), 2u);

    const fs_id jar_of_b = Children(b, FS_TYPE_JAR)[0];
    const fs_id second = NewSuite();
    WriteMarker(second, Marker(FS_GAMES, FS_APPLICATIONS, {FS_GAMES, FS_JAVA, jar_of_b, FS_PERMANENT_MEMORY}));
    Start(second, JAVA_INSTALL_MODE_COMPLETE);
    EXPECT_EQ(Ended().outcome, JAVA_INSTALL_IN_GAMES);
    for (fs_id kept : {FS_GAMES, FS_APPLICATIONS, FS_JAVA, FS_PERMANENT_MEMORY, b, g, jar_of_b, r.folder})
        EXPECT_TRUE(Exists(kept)) << std::hex << kept;

    struct Bad {
        const char* what;
        std::string text;
    } bad[] = {
        {"target the java folder", Marker(FS_JAVA, kNone, {})},
        {"count beyond the ids", "65544\n268435455\n3\n" + std::to_string(b) + ",268435455"},
        {"not a number", "65544\n26843545x\n0\n268435455"},
        {"eleven digits", "65544\n02684354550\n0\n268435455"},
        {"an empty file", ""},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        const fs_id s = NewSuite();
        WriteMarker(s, c.text);
        Start(s, JAVA_INSTALL_MODE_COMPLETE);
        ExpectResult(Ended(), kNone, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR);
        EXPECT_TRUE(Exists(b));
        EXPECT_EQ(Children(s, JAVA_MARKER_FILE_TYPE).size(), 1u) << "kept";
    }
    // A file of the marker's type under another name is no marker.
    const fs_id other = NewSuite();
    InUi([&] {
        fs_entry e{};
        e.name[0] = 'x';
        e.type = JAVA_MARKER_FILE_TYPE;
        fs_id id = kNone;
        ASSERT_EQ(fs_file_create(&id, other, &e, 0, nullptr), FS_OK);
    });
    Start(other, JAVA_INSTALL_MODE_COMPLETE);
    ExpectResult(Ended(), kNone, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR);
}

// Suites whose vendor and name make "games" and "applications": the fixed
// folders are no older copy and keep their suites.
void FixedFolderNameScenario() {
    Fresh(1);
    const fs_id game = Store(FS_GAMES, "Tester", "G");
    const fs_id app = Store(FS_APPLICATIONS, "Tester", "A");
    struct Case {
        const char* vendor;
        const char* name;
    } cases[] = {{"ga", "mes"}, {"applic", "ations"}, {"ja", "va"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs_id suite = NewSuite(c.vendor, c.name);
        Start(suite, JAVA_INSTALL_MODE_PREPARE);
        ExpectResult(Ended(), kNone, JAVA_INSTALL_PREPARED, 0);
        EXPECT_EQ(MarkerData(suite), java_installer_marker_bytes(Marker(FS_APPLICATIONS, kNone, {})))
            << "no older copy";
        Start(suite, JAVA_INSTALL_MODE_COMPLETE);
        EXPECT_EQ(Ended().outcome, JAVA_INSTALL_IN_APPLICATIONS);
        for (fs_id kept : {FS_JAVA, FS_GAMES, FS_APPLICATIONS, game, app}) EXPECT_TRUE(Exists(kept)) << std::hex << kept;
    }
    EXPECT_EQ(Suites(FS_GAMES), std::vector<fs_id>{game});
    EXPECT_EQ(Suites(FS_APPLICATIONS).size(), 4u);
}

// Killed while the list is open: the list is closed, nothing reported.
// The same while the details are shown.
void KilledScenario() {
    Fresh();
    for (int i = 0; i < 30; ++i) Store(FS_APPLICATIONS, "Tester", "Suite" + std::to_string(i));
    HoldDialogs();
    const fs_id suite = NewSuite();
    Start(suite, JAVA_INSTALL_MODE_PREPARE);
    AnswerQuery(CONFQ_KEY_A, QueryId(782));
    ShownList();
    EXPECT_EQ(mslist_deleg_live(), 1u);
    InUi([] { ooc_send0(g_installer, JAVA_DELEG_KILL); });
    Settle();
    EXPECT_TRUE(SettleUntil([] { return mslist_deleg_live() == 0; }));
    EXPECT_TRUE(g_results.empty());
    EXPECT_EQ(Awaited(), JAVA_INSTALL_AWAIT_NONE);
    // Killed while the real text viewer shows the details: the viewer
    // closes and answers no one.
    const fs_id second = NewSuite();
    Start(second, JAVA_INSTALL_MODE_PREPARE);
    AnswerQuery(CONFQ_KEY_A, QueryId(782));
    ShownList();
    AnswerList(1, 0, ListKey::choose);
    ShownDetails();
    InUi([] { ooc_send0(g_installer, JAVA_DELEG_KILL); });
    EXPECT_TRUE(SettleUntil([] {
        void* v = nullptr;
        InUi([&] { v = DialogOfClass(&text_viewer_delegApplication_Class); });
        return v == nullptr;
    }));
    Key(0xE003);
    EXPECT_TRUE(g_results.empty());
    // A new one may be created again.
    Start(suite, JAVA_INSTALL_MODE_COMPLETE);
    ExpectResult(Ended(), kNone, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR);
}

}  // namespace

TEST(JavaInstaller, RequestCheck) { dialog_test::Run(RequestScenario); }
TEST(JavaInstaller, SuiteFitsAndCompletes) { dialog_test::Run(FitsScenario); }
TEST(JavaInstaller, FullFolder) { dialog_test::Run(FullFolderScenario); }
TEST(JavaInstaller, OlderCopy) { dialog_test::Run(OlderCopyScenario); }
TEST(JavaInstaller, SelectionAgainstTheNeed) { dialog_test::Run(SelectionScenario); }
TEST(JavaInstaller, AtMost32Candidates) { dialog_test::Run(CandidateLimitScenario); }
TEST(JavaInstaller, Categories) { dialog_test::Run(CategoryScenario); }
TEST(JavaInstaller, MarkersOnCompletion) { dialog_test::Run(MarkerScenario); }
TEST(JavaInstaller, FixedFolderNames) { dialog_test::Run(FixedFolderNameScenario); }
TEST(JavaInstaller, KilledWhileChoosing) { dialog_test::Run(KilledScenario); }

// The marker's text and reader: the text of every count reads back; the
// limits of the numbers; the seeds of the fuzz target.
TEST(JavaInstaller, MarkerReader) {
    os_mem_ready_once();
    const std::vector<std::uint32_t> ids = {0x10020, 0x0FFFFFFF, 0, 4294967295u};
    std::uint32_t units = 0;
    std::uint16_t* text = java_marker_text(FS_GAMES, 0x10031, ids.data(), 4, &units);
    ASSERT_NE(text, nullptr);
    const std::string expected = "65545\n65585\n4\n65568,268435455,0,4294967295,268435455";
    ASSERT_EQ(units, expected.size());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), units), U16(expected));
    JavaMarker m{};
    ASSERT_TRUE(java_marker_parse(text, units, &m));
    EXPECT_EQ(m.target, FS_GAMES);
    EXPECT_EQ(m.older_copy, 0x10031u);
    ASSERT_EQ(m.count, 4);
    EXPECT_EQ(std::vector<std::uint32_t>(m.ids, m.ids + 4), ids);
    os_block_dealloc(m.ids);
    os_block_dealloc(text);

    struct Case {
        const char* text;
        bool reads;
    } cases[] = {
        {"1\n2\n0\n", true},                    // the closing number is not read
        {"1\n2\n0", false},                     // the count's "\n" missing
        {"1\n2\n1\n3", false},                  // the id's "," missing
        {"1\n2\n1\n3,", true},
        {"4294967295\n2\n0\n", true},           // 10 digits
        {"4294967296\n2\n0\n", false},          // beyond 32 bits
        {"00000000001\n2\n0\n", false},         // 11 characters
        {"\n2\n0\n", false},                    // empty
        {"1\n-2\n0\n", false},
        {"1\n2\n65536\n", false},               // more ids than the text holds
    };
    for (const Case& c : cases) {
        const Bytes data = java_installer_marker_bytes(c.text);
        EXPECT_EQ(java_installer_marker_fuzz_one(data.data(), data.size()), c.reads ? 1 : 0) << c.text;
    }
    std::vector<Bytes> seeds;
    for (const Case& c : cases) seeds.push_back(java_installer_marker_bytes(c.text));
    seeds.push_back(java_installer_marker_bytes(expected));
    seeds.push_back(java_installer_marker_bytes("65544\n268435455\n0\n268435455"));
    seeds.push_back({0x31, 0x00, 0x0A});  // an odd last byte
    seeds.push_back({});
    EXPECT_EQ(fuzz_seeds_replay(seeds, "java_installer_marker", java_installer_marker_fuzz_one), 5u);
}

}  // namespace java_installer_test
