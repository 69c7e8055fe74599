// The MIDlet options list delegate on a running UI task (the common
// dialogs' harness): suites made at test time in the RAM drive (JARs
// written by Python's zipfile), the real options list and text viewer, the
// confirmation query and download stand-ins. Notes go to the harness's
// note probe; a test ends a note as the note service would, with the note
// end 0x41 and its end argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "http_mem.h"
#include "java_download_deleg.h"
#include "java_download_impl.h"
#include "java_download_ops.h"
#include "java_loader_deleg.h"
#include "sett_dialogs.h"
#include "dialog_harness.h"
#include "fs.h"
#include "jam_jad.h"
#include "jam_test_support.h"
#include "java_info_deleg.h"
#include "java_launcher_deleg.h"
#include "java_options_deleg.h"
#include "java_options_list_app.h"
#include "menu_server.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "rtc_deleg_test_clock.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ui_services.h"

namespace java_options_test {

namespace {

using namespace dialog_test;

// ---- Files made at test time ----

// A JAR with the manifest and one class entry, written by Python's zipfile.
std::vector<std::uint8_t> MakeJar(const std::string& manifest) {
    char dir[] = "/tmp/java_options_XXXXXX";
    if (!::mkdtemp(dir)) return {};
    const std::string d = dir;
    {
        std::ofstream m(d + "/MANIFEST.MF", std::ios::binary);
        m << manifest;
        std::ofstream py(d + "/make.py");
        py << "import zipfile,sys\n"
              "z=zipfile.ZipFile(sys.argv[1]+'/suite.jar','w',zipfile.ZIP_DEFLATED)\n"
              "z.write(sys.argv[1]+'/MANIFEST.MF','META-INF/MANIFEST.MF')\n"
              "z.writestr('Tetra.class',b'\\xca\\xfe\\xba\\xbe'+bytes(60))\n"
              "z.close()\n";
    }
    EXPECT_EQ(jam_test::RunCommand("python3 " + d + "/make.py " + d), "");
    std::vector<std::uint8_t> bytes = jam_test::FileBytes(d + "/suite.jar");
    jam_test::RunCommand("rm -rf " + d);
    return bytes;
}

const std::string kManifest =
    "Manifest-Version: 1.0\n"
    "MIDlet-Name: Tetra\n"
    "MIDlet-Version: 1.0.2\n"
    "MIDlet-Vendor: Acme\n"
    "MIDlet-1: Tetra, /t.png, Tetra\n"
    "MIDlet-2: Tetra Duo, /d.png, Duo\n"
    "MicroEdition-Profile: MIDP-1.0\n"
    "MicroEdition-Configuration: CLDC-1.0\n";

// The first occurrence of an attribute counts: `extra` comes first. A line
// "-Name" of `extra` leaves the attribute out instead.
std::string Jad(std::size_t jar_size, const std::string& extra) {
    const std::string all = "MIDlet-Name: Tetra\n"
                            "MIDlet-Version: 1.0.2\n"
                            "MIDlet-Vendor: Acme\n"
                            "MIDlet-Jar-URL: tetra.jar\n"
                            "MIDlet-Jar-Size: " +
                            std::to_string(jar_size) +
                            "\n"
                            "MIDlet-1: Tetra, /t.png, Tetra\n"
                            "MIDlet-2: Tetra Duo, /d.png, Duo\n"
                            "MicroEdition-Profile: MIDP-1.0\n"
                            "MicroEdition-Configuration: CLDC-1.0\n";
    std::string first, text;
    std::size_t at = 0;
    std::vector<std::string> dropped;
    while (at < extra.size()) {
        const std::size_t end = extra.find('\n', at);
        const std::string line = extra.substr(at, end - at);
        at = end == std::string::npos ? extra.size() : end + 1;
        if (!line.empty() && line[0] == '-') dropped.push_back(line.substr(1) + ":");
        else first += line + "\n";
    }
    at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at + 1);
        at = end + 1;
        bool keep = true;
        for (const std::string& d : dropped) keep = keep && line.rfind(d, 0) != 0;
        if (keep) text += line;
    }
    return first + text;
}

std::vector<std::uint8_t> g_jar;

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string Str(const ucs2_char* t) {
    if (!t) return u"(none)";
    if (text_is_id(t)) return u"#" + U16(std::to_string(*t));
    return std::u16string(reinterpret_cast<const char16_t*>(t));
}
// A text id as the confirmation query's stand-in shows it.

void Name(fs_entry& e, const std::string& name) {
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint16_t>(name[i]);
}

fs_id AddFile(fs_id folder, const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& bytes) {
    fs_entry entry{};
    Name(entry, name);
    entry.type = type;
    entry.size = static_cast<std::uint32_t>(bytes.size());
    void* data = nullptr;
    if (!bytes.empty()) {
        data = os_block_alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    fs_id id = FS_NO_FILE;
    EXPECT_EQ(fs_file_create(&id, folder, &entry, static_cast<std::uint32_t>(bytes.size()), data), FS_OK) << name;
    return id;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Suite {
    fs_id folder = FS_NO_FILE;
    fs_id jad = FS_NO_FILE;
    fs_id jar = FS_NO_FILE;
};

enum class Files { both, jar_only, none, empty_jar, bad_jar_only };

int g_suites = 0;

// A suite folder in the RAM drive.
Suite MakeSuite(Files files, const std::string& jad_extra = "") {
    Suite s;
    InUi([&] {
        fs_entry folder{};
        Name(folder, "suite" + std::to_string(++g_suites));
        folder.type = FS_TYPE_FOLDER;
        ASSERT_EQ(fs_folder_create(&s.folder, FS_TEMP_MEMORY, &folder), FS_OK);
        switch (files) {
            case Files::both:
                s.jad = AddFile(s.folder, "tetra.jad", FS_TYPE_JAD, Bytes(Jad(g_jar.size(), jad_extra)));
                s.jar = AddFile(s.folder, "tetra.jar", FS_TYPE_JAR, g_jar);
                break;
            case Files::jar_only: s.jar = AddFile(s.folder, "tetra.jar", FS_TYPE_JAR, g_jar); break;
            case Files::none: break;
            case Files::empty_jar:
                s.jad = AddFile(s.folder, "tetra.jad", FS_TYPE_JAD, Bytes(Jad(g_jar.size(), jad_extra)));
                s.jar = AddFile(s.folder, "tetra.jar", FS_TYPE_JAR, {});
                break;
            case Files::bad_jar_only: s.jar = AddFile(s.folder, "tetra.jar", FS_TYPE_JAR, Bytes("not a zip file")); break;
        }
    });
    return s;
}

// The Java header of a file: empty when there is none.
std::vector<std::uint8_t> Header(fs_id file) {
    std::vector<std::uint8_t> out;
    InUi([&] {
        int st = 0;
        if (std::uint8_t* h = java_header_read(file, &st)) {
            out.assign(h, h + JAVA_HEADER_BYTES);
            os_block_dealloc(h);
        }
    });
    return out;
}

std::vector<fs_id> FilesOfType(fs_id folder, std::uint32_t type) {
    std::vector<fs_id> out;
    InUi([&] {
        const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        if (fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids)
            out.assign(ids, ids + count);
        fs_free(ids);
    });
    return out;
}

// ---- The delegate ----

void* g_deleg = nullptr;
std::vector<JavaOptionsReport> g_reports;

void WatchReports() {
    g_reports.clear();
    OnResult([](const Result& r) {
        if (r.event == JAVA_OPTIONS_REPORT) g_reports.push_back(*ooc_as<const JavaOptionsReport>(r.a1));
    });
}

void StartDeleg(std::uint32_t mode, std::uint32_t kind, fs_id folder) {
    ClearResults();
    service_recorder::reset();
    WatchReports();
    InUi([&] {
        // The start-URL application checks the clock through the date and
        // time delegate: a phone clock with date and time set.
        rtc_test_clock::Reset();
        rtc_test_clock::Stop();
        rtc_test_clock::CreateRouted();
        g_deleg = java_options_list_delegApplication_Create(0, Caller());
        ASSERT_NE(g_deleg, nullptr);
        EXPECT_EQ(java_options_list_delegApplication_Create(0, Caller()), nullptr) << "one at a time";
        JavaOptionsStart start{mode, kind, folder};
        ooc_send1(g_deleg, JAVA_OPTIONS_START, ooc_ptr(&start));
        std::memset(&start, 0xEE, sizeof start);  // the delegate copied it
    });
}

std::uint8_t Wait() { return java_options_list_deleg_wait_state(); }

opt_delegApplication* List() {
    opt_delegApplication* list = nullptr;
    InUi([&] { list = static_cast<opt_delegApplication*>(DialogOfClass(&opt_delegApplication_Class)); });
    return list;
}

// Waits for a shown options list; null when none comes.
opt_delegApplication* ShownList() {
    opt_delegApplication* list = nullptr;
    SettleUntil([&] {
        list = List();
        return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->work;
    });
    return list;
}

// Chooses item `index` of the shown list (moving from its first item) and
// settles until `until` holds (by default: the delegate waits for something
// other than a list).
void Choose(unsigned index, const std::function<bool()>& until = nullptr) {
    opt_delegApplication* list = ShownList();
    ASSERT_NE(list, nullptr);
    const unsigned from = list->work->selected;
    for (unsigned i = from; i < index; ++i) Key(0xE008);
    for (unsigned i = index; i < from; ++i) Key(0xE007);
    Key(0xE003);
    if (until) {
        EXPECT_TRUE(SettleUntil(until));
        return;
    }
    SettleUntil([] { return Wait() != JAVA_OPT_WAIT_MAIN_LIST && Wait() != JAVA_OPT_WAIT_LIST_CLOSED; });
}

// The text id (or text) of the last note asked for, and its panel.
struct NoteSeen {
    std::u16string text;
    const void* panel = nullptr;
    std::size_t count = 0;
};
NoteSeen LastNote() {
    NoteSeen n;
    const auto requests = service_recorder::requests(UI_SERVICE_NOTES);
    n.count = requests.size();
    if (requests.empty()) return n;
    const PANEL_MSG_SERVICE& r = requests.back();
    n.panel = reinterpret_cast<const void*>(r.a1);
    const auto* content = reinterpret_cast<const AttrWord*>(r.a2);
    if (!content) return n;
    const std::size_t at = content[0] == 6 ? 4 : 2;
    n.text = Str(reinterpret_cast<const ucs2_char*>(content[at]));
    return n;
}

std::u16string Id(unsigned id) { return u"#" + U16(std::to_string(id)); }

void EndNote(std::uint8_t how) {
    ASSERT_EQ(Wait(), JAVA_OPT_WAIT_NOTE);
    InUi([&] { ooc_send2(g_deleg, PANELAPP_NOTIFIED, 0x41, how); });
}

bool Ended() {
    return SettleUntil([] { return !g_reports.empty() && Wait() == JAVA_OPT_WAIT_NONE; });
}

// ---- Scenarios ----

// Validation of a suite without a validation record and the gate it sets:
// the status stored (or not) and the note of a gated option.
void ValidationScenario() {
    g_jar = MakeJar(kManifest);
    ASSERT_FALSE(g_jar.empty());
    struct Case {
        const char* what;
        Files files;
        const char* jad_extra;
        std::vector<std::uint8_t> preset;  // a header the suite has already
        int stored;                        // status in the header afterwards, -1 none
        unsigned gate_note;                // 0: the net-access list opens
    } cases[] = {
        {"valid JAD and JAR", Files::both, "", {}, 1, 0},
        {"JAR only: a JAD is made", Files::jar_only, "", {}, 1, 0},
        {"no files", Files::none, "", {}, -1, 0x02E7},
        {"a JAR of size 0", Files::empty_jar, "", {}, -1, 0x02E2},
        {"a bad JAR only", Files::bad_jar_only, "", {}, 12, 0x02E8},
        {"JAR too large in the JAD", Files::both, "MIDlet-Jar-Size: 70000\n", {}, 22, 0x02E6},
        {"data size too large", Files::both, "MIDlet-Data-Size: 20481\n", {}, 25, 0x02E8},
        {"JAD without a vendor", Files::both, "-MIDlet-Vendor", {}, 21, 0x02E7},
        {"JAR of another version: kept as 0", Files::both, "MIDlet-Version: 2.0\n", {}, 0, 0x02E2},
        {"JAR not supported", Files::both, "", {31, 0, 1, 0, 0xFF, 0, 0, 0}, 31, 0x02E4},
        {"already valid", Files::both, "", {1, 5, 2, 1, 7, 0, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suite s = MakeSuite(c.files, c.jad_extra);
        if (!c.preset.empty()) {
            InUi([&] { ASSERT_EQ(java_header_write(s.jad, c.preset.data()), 0); });
        }
        StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_GAMES, s.folder);
        opt_delegApplication* list = ShownList();
        ASSERT_NE(list, nullptr) << "the options list opens whatever the status";
        ASSERT_EQ(Wait(), JAVA_OPT_WAIT_MAIN_LIST);
        EXPECT_EQ(list->work->count, JAVA_OPTION_COUNT);
        EXPECT_EQ(Str(list->work->items[JAVA_OPTION_NET_ACCESS]), Id(0x02F7));
        EXPECT_EQ(list->work->item_flags[JAVA_OPTION_WEB_PAGE], OPT_ITEM_DISABLED) << "no information URL";

        if (c.files == Files::jar_only) {
            const auto jads = FilesOfType(s.folder, FS_TYPE_JAD);
            ASSERT_EQ(jads.size(), 1u) << "a JAD made from the manifest";
            s.jad = jads[0];
        }
        const fs_id header_file = s.jad != FS_NO_FILE ? s.jad : s.jar;
        const auto h = header_file != FS_NO_FILE ? Header(header_file) : std::vector<std::uint8_t>{};
        if (c.stored < 0) {
            EXPECT_TRUE(h.empty()) << "nothing stored";
        } else if (!c.preset.empty()) {
            EXPECT_EQ(h, c.preset) << "a header that reads is taken as it is";
        } else {
            ASSERT_EQ(h.size(), JAVA_HEADER_BYTES);
            EXPECT_EQ(h[0], c.stored);
            EXPECT_EQ(h[1], 0);
            EXPECT_EQ(h[2], JAVA_NET_ACCESS_ASK);
            EXPECT_EQ(h[3], 1) << "the games list";
            EXPECT_EQ(h[4], 0xFF);
        }

        Choose(JAVA_OPTION_NET_ACCESS);
        if (c.gate_note == 0) {
            opt_delegApplication* net = ShownList();
            ASSERT_NE(net, nullptr);
            EXPECT_EQ(Wait(), JAVA_OPT_WAIT_NET_LIST);
            EXPECT_EQ(net->work->count, 3);
            EXPECT_EQ(Str(net->work->title), Id(0x02EF));
            EXPECT_EQ(net->work->selected, c.preset.empty() ? 0 : c.preset[2] - 1) << "the option set";
            Key(0xE004);  // back: the main list again, on the item chosen
            opt_delegApplication* main = nullptr;
            ASSERT_TRUE(SettleUntil([&] { return Wait() == JAVA_OPT_WAIT_MAIN_LIST && (main = ShownList()); }));
            EXPECT_EQ(main->work->selected, JAVA_OPTION_NET_ACCESS);
            Key(0xE004);
        } else {
            ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
            const NoteSeen note = LastNote();
            EXPECT_EQ(note.text, Id(c.gate_note));
            EndNote(2);  // not the End key: the main list again
            ASSERT_NE(ShownList(), nullptr);
            Key(0xE004);
        }
        ASSERT_TRUE(Ended());
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].result, 1) << "back from the main list";
        EXPECT_EQ(g_reports[0].change, JAVA_OPTIONS_CHANGE_NONE);
    }
}

// Net access "not allowed": header byte 2 becomes 3 and note 0x02E1; the
// same option again writes nothing and still shows its note; the End key
// on a note ends the delegate with result 0.
void NetAccessScenario() {
    g_jar = MakeJar(kManifest);
    Suite s = MakeSuite(Files::both, "MIDlet-Info-URL: info.html\ni05g4jytf23ka: http://host/dir/tetra.jad\n");
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
    opt_delegApplication* list = ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Str(list->work->title), u"Tetra");
    EXPECT_EQ(list->work->item_flags[JAVA_OPTION_WEB_PAGE], 0) << "an information URL";
    EXPECT_EQ(Str(java_options_list_deleg_info_url()), u"http://host/dir/info.html") << "resolved";
    EXPECT_EQ(list->work->flags, OPT_FLAG_NO_GONE);

    struct Step {
        unsigned index;
        std::uint8_t byte2;
        unsigned note;
    } steps[] = {{2, 3, 0x02E1}, {2, 3, 0x02E1}, {1, 2, 0x02DF}, {0, 1, 0x02E0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        Choose(JAVA_OPTION_NET_ACCESS);
        ASSERT_NE(ShownList(), nullptr);
        ASSERT_EQ(Wait(), JAVA_OPT_WAIT_NET_LIST);
        Choose(step.index);
        ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
        const auto h = Header(s.jad);
        ASSERT_EQ(h.size(), JAVA_HEADER_BYTES);
        EXPECT_EQ(h[2], step.byte2);
        EXPECT_EQ(h[0], 1);
        EXPECT_EQ(h[3], 0);
        EXPECT_EQ(LastNote().text, Id(step.note));
        EndNote(2);
    }
    // The web page: the main list again while the start-URL application
    // has the information URL; its first answer leaves the list open.
    ASSERT_NE(ShownList(), nullptr);
    Choose(JAVA_OPTION_WEB_PAGE, [] { return Wait() == JAVA_OPT_WAIT_WEB_PAGE; });
    StartUrlApp* starter = StartUrlApp_Instance();
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->requester, g_deleg);
    EXPECT_NE(List(), nullptr) << "the options list is open again";
    InUi([] { ooc_send1(g_deleg, START_URL_APP_DONE, 0); });
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_MAIN_LIST);
    // Before that answer the reopened list is the user's as well: back
    // ends the options, and the start-URL application forgets them.
    Choose(JAVA_OPTION_WEB_PAGE, [] { return Wait() == JAVA_OPT_WAIT_WEB_PAGE; });
    ASSERT_NE(ShownList(), nullptr);
    Key(0xE004);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_reports.back().result, 1);
    EXPECT_EQ(starter->requester, nullptr) << "no answer to an ended delegate";
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
    Choose(JAVA_OPTION_NET_ACCESS);
    Choose(2);
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
    EndNote(1);  // the End key
    ASSERT_TRUE(Ended());
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].result, 0);
    EXPECT_EQ(g_reports[0].change, JAVA_OPTIONS_CHANGE_NONE);

    // The browser has taken the page: the list is closed and the options end.
    // An absolute information URL is taken as it is.
    Suite a = MakeSuite(Files::both, "MIDlet-Info-URL: http://www.acme.example/tetra\n"
                                     "i05g4jytf23ka: http://host/dir/tetra.jad\n");
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, a.folder);
    ASSERT_NE(ShownList(), nullptr);
    EXPECT_EQ(Str(java_options_list_deleg_info_url()), u"http://www.acme.example/tetra");
    InUi([] { ooc_send1(g_deleg, START_URL_APP_DONE, 1); });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_reports.back().result, 0);
    EXPECT_TRUE(SettleUntil([] { return List() == nullptr; })) << "the list is withdrawn";
}

// Delete: "MIDlet-Delete-Confirm" in the viewer, the question with the
// suite's name, the folder erased, the deletion note and change byte 0;
// without the attribute straight to the question, whose "no" leads back.
void DeleteScenario() {
    g_jar = MakeJar(kManifest);
    Suite s = MakeSuite(Files::both, "MIDlet-Delete-Confirm: Your high scores go too.\n");
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
    Choose(JAVA_OPTION_DELETE);
    ASSERT_EQ(Wait(), JAVA_OPT_WAIT_VIEWER);
    EXPECT_EQ(Str(java_options_list_deleg_viewer_text()), u"Your high scores go too.");
    ASSERT_TRUE(SettleUntil([] {
        void* v = nullptr;
        InUi([&] { v = DialogOfClass(&text_viewer_delegApplication_Class); });
        return v && static_cast<DialogFrame*>(v)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    Key(0xE003);  // continue
    // The question with the suite's name on the line below it; its yes is
    // key A (the left soft key), which erases.
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::AnswerKeyA(&q));
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
    EXPECT_EQ(q.form, CONFQ_DELEG_ARG_QUESTION);
    EXPECT_EQ(q.state, CONFQ_ONE_ITEM);
    EXPECT_EQ(q.prompt, confq_test::Text(0x0307));
    EXPECT_EQ(q.prompt, u"Delete?");
    EXPECT_EQ(q.item1, u"Tetra");
    EXPECT_EQ(q.key_a, confq_test::Text(0x0ACD));
    EXPECT_EQ(q.key_b, confq_test::Text(0x0AAB));
    EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; })) << "the answered query is closed";
    std::uint8_t gone = FS_OK;
    InUi([&] {
        std::uint32_t size = 0;
        gone = fs_file_size_get(s.jad, &size);
    });
    EXPECT_NE(gone, FS_OK) << "the folder is erased with its files";
    const NoteSeen note = LastNote();
    EXPECT_EQ(note.text, u"Tetra deleted");
    EndNote(2);
    ASSERT_TRUE(Ended());
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].result, 1);
    EXPECT_EQ(g_reports[0].change, JAVA_OPTIONS_CHANGE_DELETED);

    // Without the attribute: the question at once; "no" back to the list,
    // the viewer's back too.
    Suite t = MakeSuite(Files::both);
    Settle();
    const unsigned blocks = LiveBlocks();
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, t.folder);
    const unsigned asked = confq_test::Started();
    Choose(JAVA_OPTION_DELETE, [asked] { return confq_test::Started() == asked + 1; });
    // Key B, the question's Back, erases nothing.
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_MAIN_LIST; }));
    EXPECT_EQ(FilesOfType(t.folder, FS_TYPE_JAR).size(), 1u) << "kept";
    EXPECT_EQ(java_options_list_deleg_viewer_text(), nullptr);
    ASSERT_NE(ShownList(), nullptr);
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_MAIN_LIST);
    // Closed (the cancel's 9): ends with result 0.
    Choose(JAVA_OPTION_DELETE, [] { return confq_test::Showing(); });
    InUi([] { ooc_send0(confq_deleg_top(), CONFQ_DELEG_CANCEL); });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_reports.back().result, 0);
    EXPECT_EQ(g_reports.back().change, JAVA_OPTIONS_CHANGE_NONE);
    EXPECT_EQ(FilesOfType(t.folder, FS_TYPE_JAR).size(), 1u) << "kept";

    // Shown to the user: nothing is erased before a key answers it; the
    // clear key backs out of it (answer 5), the suite kept.
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, t.folder);
    Choose(JAVA_OPTION_DELETE, [] { return confq_test::Showing(); });
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_QUERY);
    EXPECT_EQ(FilesOfType(t.folder, FS_TYPE_JAR).size(), 1u) << "erased before the user answered";
    Key(0xE006);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_reports.back().result, 0);
    EXPECT_EQ(g_reports.back().change, JAVA_OPTIONS_CHANGE_NONE);
    EXPECT_EQ(FilesOfType(t.folder, FS_TYPE_JAR).size(), 1u) << "kept";
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "every block given back";
}

// Update through the download delegate: a suite whose JAD has no download
// URL and the JAR URL "dummy.jar" cannot be updated; the delegate's note
// ends the run, with the End key as ended (the options end with 0), with
// another key normally without an installation (back to the list).
void UpdateScenario() {
    g_jar = MakeJar(kManifest);
    Suite s = MakeSuite(Files::both, "MIDlet-Jar-URL: dummy.jar\n");
    struct Case {
        std::uint8_t note_end;
        bool back_to_list;
        std::uint8_t result;
    } cases[] = {
        {1, false, 0},
        {2, true, 1},
    };
    // Every block the delegates take is given back (counted from the end of
    // the first run, which makes the shared buffers of the texts).
    unsigned blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.note_end));
        StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
        void* download = nullptr;
        Choose(JAVA_OPTION_UPDATE, [&] {
            InUi([&] {
                download = java_download_deleg_instance();
                if (download && java_download_deleg_state(download) != 9) download = nullptr;  // its note
            });
            return download != nullptr;
        });
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(Wait(), JAVA_OPT_WAIT_DOWNLOAD);
        std::vector<JavaDownloadStarted> starts;
        InUi([&] { starts = java_download_deleg_started(); });
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.back().installed_folder, s.folder);
        EXPECT_EQ(starts.back().kind, JAVA_DOWNLOAD_KIND_UPDATE);
        InUi([&] { ooc_send2(download, PANELAPP_NOTIFIED, 0x41, c.note_end); });
        if (c.back_to_list) {
            ASSERT_NE(ShownList(), nullptr);
            EXPECT_EQ(Wait(), JAVA_OPT_WAIT_MAIN_LIST);
            Key(0xE004);
        }
        ASSERT_TRUE(Ended());
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].result, c.result);
        EXPECT_EQ(g_reports[0].change, JAVA_OPTIONS_CHANGE_NONE);
        EXPECT_TRUE(SettleUntil([] {
            void* alive = nullptr;
            InUi([&] { alive = java_download_deleg_instance(); });
            return alive == nullptr;
        }));
        Settle();
        if (blocks == 0) blocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// Update through the download delegate to its end: the installed version
// again ends the options with 1 and no change; a later version, installed,
// ends them with 1 and "updated". This phone has no usable WAP settings
// and its loader's HTTP side stays mute: the test answers for the
// settings validator and gives the loader's responses and ends.
void* DownloadIn(std::uint8_t state) {
    void* d = nullptr;
    SettleUntil([&] {
        InUi([&] {
            d = java_download_deleg_instance();
            if (d && java_download_deleg_state(d) != state) d = nullptr;
        });
        return d != nullptr;
    });
    return d;
}

void LoaderResponds(void* d, const std::string& body) {
    InUi([&] {
        auto* r = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
        std::memset(r, 0, sizeof *r);
        if (!body.empty()) {
            r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(body.size())));
            std::memcpy(r->body, body.data(), body.size());
        }
        r->bodyLength = static_cast<std::uint32_t>(body.size());
        r->httpStatus = 200;
        ooc_send(d, FILE_LOADER_RESP, 0, ooc_ptr(r), 0);
    });
}

// (One run per phone: a closed loader ends only once its HTTP side has shut
// down, which it never does here.)
void UpdateToTheEndScenario(bool later) {
    constexpr std::uint8_t kValidating = 17, kLoading = 7, kStopping = 16;
    {
        g_jar = MakeJar(kManifest);
        std::string manifest = kManifest;
        manifest.replace(manifest.find("1.0.2"), 5, "1.0.3");
        const std::vector<std::uint8_t> new_jar = MakeJar(manifest);
        Suite s = MakeSuite(Files::both, "i05g4jytf23ka: http://127.0.0.1:9/tetra.jad\n");
        StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
        Choose(JAVA_OPTION_UPDATE, [] { return java_download_deleg_instance() != nullptr; });
        void* d = DownloadIn(kValidating);
        ASSERT_NE(d, nullptr);
        InUi([&] {
            auto* me = static_cast<java_download_delegApplication*>(d);
            ooc_send0(std::exchange(me->validator, nullptr), SETT_VALID_END);
            const std::uint8_t valid[4] = {0, 0, 1, 0};
            ooc_send1(d, ExitSettValidDeleg, ooc_ptr(valid));
        });
        ASSERT_EQ(DownloadIn(kLoading), d) << "the JAD loads";
        const std::string jad = later ? Jad(new_jar.size(), "MIDlet-Version: 1.0.3\n") : Jad(g_jar.size(), "");
        LoaderResponds(d, jad);
        if (later) {
            // The new-version question, accepted with key A.
            ASSERT_TRUE(confq_test::AnswerKeyA());
            // The new-version question was accepted; the JAR loads.
            ASSERT_TRUE(SettleUntil([&] {
                bool fetching = false;
                InUi([&] {
                    for (const std::string& t : java_download_deleg_traces()) fetching = fetching || t == "Activity Fetch_JAR";
                });
                return fetching && DownloadIn(kLoading) == d;
            }));
            LoaderResponds(d, std::string(new_jar.begin(), new_jar.end()));
            ASSERT_TRUE(confq_test::AnswerKeyB());  // the run-now question
        }
        ASSERT_EQ(DownloadIn(kStopping), d);
        InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
        // The already-latest question once the loader has stopped, taken
        // with key A.
        if (!later) ASSERT_TRUE(confq_test::AnswerKeyA());
        ASSERT_TRUE(Ended());
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].result, 1);
        EXPECT_EQ(g_reports[0].change, later ? JAVA_OPTIONS_CHANGE_UPDATED : JAVA_OPTIONS_CHANGE_NONE);
        EXPECT_TRUE(SettleUntil([] {
            void* alive = nullptr;
            InUi([&] { alive = java_download_deleg_instance(); });
            return alive == nullptr;
        }));
    }
}

// Service setting "phone default" writes header byte 4 = 0xFF with note
// 514; Web page without a URL shows "Missing text"; launch mode with a
// suite gated off shows the gate's note and ends.
void ServiceWebLaunchScenario() {
    g_jar = MakeJar(kManifest);
    Suite s = MakeSuite(Files::both);
    InUi([&] {
        const std::uint8_t h[JAVA_HEADER_BYTES] = {1, 0, 1, 0, 4, 0, 0, 0};
        ASSERT_EQ(java_header_write(s.jad, h), 0);
    });
    StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
    Choose(JAVA_OPTION_SERVICE);
    opt_delegApplication* service = ShownList();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_SERVICE_LIST);
    EXPECT_EQ(service->work->selected, 1);
    EXPECT_EQ(Str(service->work->items[0]), Id(0x031B));
    Choose(0);
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
    EXPECT_EQ(LastNote().text, Id(0x0202));
    EXPECT_EQ(Header(s.jad), (std::vector<std::uint8_t>{1, 0, 1, 0, 0xFF, 0, 0, 0}));
    EndNote(2);

    // A setting chosen in the WAP settings' selection: its number in byte 4.
    Choose(JAVA_OPTION_SERVICE);
    ASSERT_NE(ShownList(), nullptr);
    Choose(1, [] { return Wait() == JAVA_OPT_WAIT_SERVICE_SELECTION; });
    opt_delegApplication* sets = ShownList();
    ASSERT_NE(sets, nullptr) << "the settings' own list";
    ASSERT_GE(sets->work->count, 2);
    Choose(1, [] { return Wait() == JAVA_OPT_WAIT_NOTE; });
    EXPECT_EQ(LastNote().text, Id(0x01FF));
    EXPECT_EQ(Header(s.jad), (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0, 0, 0}));
    EndNote(2);

    // Web page without an information URL.
    Choose(JAVA_OPTION_WEB_PAGE);
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
    EXPECT_EQ(LastNote().text, u"Missing text");
    EndNote(1);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_reports.back().result, 0);

    // A suite without a Java header gets a new one holding the setting.
    {
        Suite bare = MakeSuite(Files::both);
        ASSERT_TRUE(Header(bare.jad).empty());
        StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, bare.folder);
        Choose(JAVA_OPTION_SERVICE);
        ASSERT_NE(ShownList(), nullptr);
        Choose(0);
        ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
        EXPECT_EQ(LastNote().text, Id(0x0202));
        const std::vector<std::uint8_t> made = Header(bare.jad);
        ASSERT_EQ(made.size(), JAVA_HEADER_BYTES);
        EXPECT_EQ(made[2], JAVA_NET_ACCESS_ASK);
        EXPECT_EQ(made[JAVA_HEADER_SERVICE_SETTING], 0xFF);
        EndNote(2);
        ASSERT_NE(ShownList(), nullptr) << "the options again";
        Key(0xE006);
        ASSERT_TRUE(Ended());
    }

    // A folder the file services cannot list (a bad drive): the start fails
    // with the general note, in either mode.
    for (std::uint32_t mode : {JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_MODE_LAUNCH}) {
        StartDeleg(mode, JAVA_OPTIONS_KIND_APPLICATIONS, fs_make_id(9, 1));
        ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
        EXPECT_EQ(LastNote().text, Id(0x02E2));
        EndNote(2);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(g_reports.back().result, 1);
    }

    // Launch mode with a gated suite: its note, then the end.
    Suite none = MakeSuite(Files::none);
    for (std::uint8_t how : {1, 2}) {
        StartDeleg(JAVA_OPTIONS_MODE_LAUNCH, JAVA_OPTIONS_KIND_APPLICATIONS, none.folder);
        ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
        EXPECT_EQ(LastNote().text, Id(0x02E7));
        EXPECT_EQ(List(), nullptr) << "no options list in launch mode";
        EndNote(how);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(g_reports.back().result, how == 1 ? 0 : 1);
    }
}

// Details: the info record built from the JAD (name and vendor, version
// and size, the description when there is one, the MIDlets when more than
// one), shown by the info delegate; back leads to the main list, its other
// end ends the options with result 0.
void DetailsScenario() {
    g_jar = MakeJar(kManifest);
    const std::u16string kb = U16(std::to_string(std::max<std::size_t>(1, (g_jar.size() + 500) / 1000)));  // at least 1
    struct Case {
        const char* extra;
        std::vector<std::u16string> texts;
    } cases[] = {
        {"MIDlet-Description: Falling blocks\n",
         {u"Tetra\nAcme", u"Version: 1.0.2\nSize: " + kb + u" kB", u"Falling blocks",
          u"MIDlets:\n* Tetra\n* Tetra Duo"}},
        {"MIDlet-Version: 1.0.2\n",
         {u"Tetra\nAcme", u"Version: 1.0.2\nSize: " + kb + u" kB", u"MIDlets:\n* Tetra\n* Tetra Duo"}},
        {"-MIDlet-Version\n", {u"Tetra\nAcme", u"Version: 0.0.0\nSize: 1 kB", u"MIDlets:\n* Tetra\n* Tetra Duo"}},
    };
    unsigned blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // A suite without a version has none in its manifest either.
        if (c.extra[0] == '-') {
            std::string manifest = kManifest;
            manifest.erase(manifest.find("MIDlet-Version: 1.0.2\n"), 22);
            g_jar = MakeJar(manifest);
            ASSERT_LT(g_jar.size(), 1500u);
        }
        Suite s = MakeSuite(Files::both, c.extra);
        StartDeleg(JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
        Choose(JAVA_OPTION_DETAILS);
        ASSERT_EQ(Wait(), JAVA_OPT_WAIT_INFO);
        const JavaInfoStartParam* info = java_options_list_deleg_info_record();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Str(info->title), u"Tetra");
        ASSERT_EQ(info->count, c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(Str(info->texts[i]), c.texts[i]) << i;
        for (std::size_t i = c.texts.size(); i < JAVA_INFO_TEXTS; ++i) EXPECT_EQ(info->texts[i], nullptr);
        ASSERT_TRUE(SettleUntil([] {
            void* v = nullptr;
            InUi([&] { v = DialogOfClass(&java_info_delegApplication_Class); });
            return v && static_cast<DialogFrame*>(v)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        }));
        Key(0xE004);  // back
        opt_delegApplication* list = nullptr;
        ASSERT_TRUE(SettleUntil([&] { return Wait() == JAVA_OPT_WAIT_MAIN_LIST && (list = ShownList()); }));
        EXPECT_EQ(list->work->selected, JAVA_OPTION_DETAILS) << "the list reopens on the chosen item";
        EXPECT_EQ(java_options_list_deleg_info_record(), nullptr);
        Choose(JAVA_OPTION_DETAILS);
        ASSERT_TRUE(SettleUntil([] {
            void* v = nullptr;
            InUi([&] { v = DialogOfClass(&java_info_delegApplication_Class); });
            return v && static_cast<DialogFrame*>(v)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        }));
        Key(0xE003);  // its other end
        ASSERT_TRUE(Ended());
        EXPECT_EQ(g_reports.back().result, 0);
        Settle();
        if (blocks == 0) blocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), blocks) << "the texts of the details are freed";
    }
}

// Open, from the list and in launch mode: the launcher runs the suite's
// folder; its end (here a start error reported by the widget) ends the
// options with result 1 whatever its exit value.
void OpenScenario() {
    g_jar = MakeJar(kManifest);
    Suite s = MakeSuite(Files::both);
    for (std::uint32_t mode : {JAVA_OPTIONS_MODE_LIST, JAVA_OPTIONS_MODE_LAUNCH, JAVA_OPTIONS_MODE_LAUNCH_MENU}) {
        SCOPED_TRACE(mode);
        InUi([] { java_launcher_deleg_started_clear(); });
        StartDeleg(mode, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
        if (mode == JAVA_OPTIONS_MODE_LIST) Choose(JAVA_OPTION_OPEN, [] { return Wait() == JAVA_OPT_WAIT_LAUNCHER; });
        ASSERT_EQ(Wait(), JAVA_OPT_WAIT_LAUNCHER);
        void* launcher = nullptr;
        std::vector<std::uint32_t> started;
        ASSERT_TRUE(SettleUntil([&] {
            InUi([&] { started = java_launcher_deleg_started(); });
            return !started.empty();
        }));
        EXPECT_EQ(started, (std::vector<std::uint32_t>{s.folder}));
        InUi([&] { launcher = java_launcher_deleg_instance(); });
        ASSERT_NE(launcher, nullptr);
        InUi([&] {
            ooc_send(launcher, PANELAPP_NOTIFIED, PNL_KVM_START_ERROR, 9, 0);
            ooc_send(launcher, PANELAPP_NOTIFIED, PNL_KVM_DESTROYED, 0, 0);
            ooc_send(launcher, PANELAPP_NOTIFIED, PNL_NOTE_NOTELOST, 2, 0);
        });
        ASSERT_TRUE(Ended());
        EXPECT_EQ(g_reports.back().result, 1);
        EXPECT_EQ(g_reports.back().change, JAVA_OPTIONS_CHANGE_NONE);
        ASSERT_TRUE(SettleUntil([] {
            void* l = nullptr;
            InUi([&] { l = java_launcher_deleg_instance(); });
            return l == nullptr;
        }));
    }
}

// Killed by its owner while something it started runs: the options list
// withdrawn, the launcher, the details, the viewer, the service selection
// and the query ended; no
// report, nothing of theirs reaches the freed delegate (a key pressed after
// the kill would end a dialog left running) and every block comes back.
void KilledByItsOwnerScenario() {
    g_jar = MakeJar(kManifest);
    auto shown = [](const OocClass* cls) {
        return SettleUntil([cls] {
            void* v = nullptr;
            InUi([&] { v = DialogOfClass(cls); });
            return v && static_cast<DialogFrame*>(v)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
    };
    struct Case {
        const char* what;
        const char* jad_extra;
        std::uint32_t mode;
        std::function<void()> reach;  // from the start to the running sub-dialog
        bool blocks_back = true;
    } cases[] = {
        {"the options list", "", JAVA_OPTIONS_MODE_LIST, [] { ASSERT_NE(ShownList(), nullptr); }},
        {"the net-access list", "", JAVA_OPTIONS_MODE_LIST,
         [] {
             Choose(JAVA_OPTION_NET_ACCESS, [] { return Wait() == JAVA_OPT_WAIT_NET_LIST; });
             ASSERT_NE(ShownList(), nullptr);
         }},
        {"the launcher", "", JAVA_OPTIONS_MODE_LAUNCH,
         [] {
             ASSERT_EQ(Wait(), JAVA_OPT_WAIT_LAUNCHER);
             ASSERT_TRUE(SettleUntil([] {
                 std::vector<std::uint32_t> started;
                 InUi([&] { started = java_launcher_deleg_started(); });
                 return !started.empty();
             }));
         },
         // A launcher killed while its suite starts keeps one block of its
         // own (not this delegate's): left to the launcher.
         false},
        {"the details", "", JAVA_OPTIONS_MODE_LIST,
         [&] {
             Choose(JAVA_OPTION_DETAILS);
             ASSERT_EQ(Wait(), JAVA_OPT_WAIT_INFO);
             ASSERT_TRUE(shown(&java_info_delegApplication_Class));
         }},
        {"the delete confirmation", "MIDlet-Delete-Confirm: Scores go too.\n", JAVA_OPTIONS_MODE_LIST,
         [&] {
             Choose(JAVA_OPTION_DELETE);
             ASSERT_EQ(Wait(), JAVA_OPT_WAIT_VIEWER);
             ASSERT_TRUE(shown(&text_viewer_delegApplication_Class));
         }},
        {"the service selection", "", JAVA_OPTIONS_MODE_LIST,
         [] {
             Choose(JAVA_OPTION_SERVICE);
             ASSERT_NE(ShownList(), nullptr);
             Choose(1, [] { return Wait() == JAVA_OPT_WAIT_SERVICE_SELECTION; });
             ASSERT_NE(ShownList(), nullptr) << "the settings' own list";
         }},
        {"the delete query", "", JAVA_OPTIONS_MODE_LIST,
         [] {
             Choose(JAVA_OPTION_DELETE, [] { return Wait() == JAVA_OPT_WAIT_QUERY; });
             EXPECT_TRUE(confq_test::WaitShowing());
             EXPECT_EQ(confq_test::Alive(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned blocks = 0;
        // A first round makes what the dialogs make on first use.
        for (int round = 0; round < 3; ++round) {
            Suite s = MakeSuite(Files::both, c.jad_extra);
            InUi([] { java_launcher_deleg_started_clear(); });
            Settle();
            if (round == 1) blocks = LiveBlocks();
            StartDeleg(c.mode, JAVA_OPTIONS_KIND_APPLICATIONS, s.folder);
            c.reach();
            if (::testing::Test::HasFatalFailure()) return;
            InUi([] {
                ooc_send0(g_deleg, JAVA_DELEG_KILL);
                EXPECT_EQ(java_options_list_deleg_wait_state(), JAVA_OPT_WAIT_NONE) << "freed at once";
            });
            Key(0xE006);
            EXPECT_TRUE(SettleUntil([] {
                void* launcher = nullptr;
                InUi([&] { launcher = java_launcher_deleg_instance(); });
                return DialogFrame_LiveCount() == 0 && !launcher && confq_test::Alive() == 0;
            })) << "what it started has ended: dialogs " << DialogFrame_LiveCount() << ", launcher "
                 << (java_launcher_deleg_instance() != nullptr) << ", queries " << confq_test::Alive();
            EXPECT_TRUE(g_reports.empty()) << "no report after its owner's kill";
            InUi([&] { fs_entry_delete(s.folder); });
            Settle();
            if (round >= 1 && c.blocks_back) EXPECT_EQ(LiveBlocks(), blocks) << "every block given back " << round;
        }
    }
}

// The Java options list application: item 0x0023 (type 2, once started)
// starts the delegate for folder 0 in launch mode, which shows note 0x02E7.
void MenuAppScenario() {
    ClearResults();
    service_recorder::reset();
    InUi([] {
        java_options_list_appApplication_Create(JAVA_OPTIONS_APP_OBJECT);
        ASSERT_NE(java_options_list_appApplication_Instance(), nullptr);
    });
    java_options_list_appApplication* app = java_options_list_appApplication_Instance();
    auto activate = [&](std::uint16_t item, std::uint8_t type) {
        InUi([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(6);
            const std::uint8_t payload[6] = {0, 0, static_cast<std::uint8_t>(item >> 8),
                                             static_cast<std::uint8_t>(item), type, 0};
            std::memcpy(m, payload, sizeof payload);
            ooc_send(app, CL_MESSAGE_IN, 0, ooc_ptr(m), MENU_SERVER_RESOURCE << 8 | 0);
        });
    };
    activate(JAVA_OPTIONS_APP_MENU_ITEM, JAVA_OPTIONS_APP_ACTIVATION);
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_NONE) << "not before the start";
    InUi([&] { ooc_send0(app, CL_START); });
    EXPECT_EQ(app->ready, 2);
    activate(JAVA_OPTIONS_APP_MENU_ITEM, 1);
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_NONE) << "activation type 1";
    activate(0x0024, JAVA_OPTIONS_APP_ACTIVATION);
    EXPECT_EQ(Wait(), JAVA_OPT_WAIT_NONE) << "another item";
    activate(JAVA_OPTIONS_APP_MENU_ITEM, JAVA_OPTIONS_APP_ACTIVATION);
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NOTE; }));
    EXPECT_EQ(app->run_state, JAVA_OPTIONS_APP_RUNNING);
    EXPECT_EQ(app->start.mode, JAVA_OPTIONS_MODE_LAUNCH_MENU);
    EXPECT_EQ(app->start.kind, JAVA_OPTIONS_KIND_MENU);
    EXPECT_EQ(app->start.folder, 0u);
    EXPECT_EQ(LastNote().text, Id(0x02E7)) << "folder 0 is no suite";
    void* first = app->delegate;
    activate(JAVA_OPTIONS_APP_MENU_ITEM, JAVA_OPTIONS_APP_ACTIVATION);
    EXPECT_EQ(app->delegate, first) << "one delegate at a time";
    InUi([&] { ooc_send2(first, PANELAPP_NOTIFIED, 0x41, 2); });
    ASSERT_TRUE(SettleUntil([] { return Wait() == JAVA_OPT_WAIT_NONE; }));
    EXPECT_EQ(app->run_state, JAVA_OPTIONS_APP_IDLE);
    EXPECT_EQ(app->delegate, nullptr);
}

}  // namespace

TEST(JavaOptions, ValidationAndGate) { dialog_test::Run(ValidationScenario); }
TEST(JavaOptions, NetAccess) { dialog_test::Run(NetAccessScenario); }
TEST(JavaOptions, Delete) { dialog_test::Run(DeleteScenario); }
TEST(JavaOptions, Update) { dialog_test::Run(UpdateScenario); }
TEST(JavaOptions, UpdateOfTheInstalledVersion) { dialog_test::Run([] { UpdateToTheEndScenario(false); }); }
TEST(JavaOptions, UpdateToALaterVersion) { dialog_test::Run([] { UpdateToTheEndScenario(true); }); }
TEST(JavaOptions, ServiceSettingWebPageAndLaunchMode) { dialog_test::Run(ServiceWebLaunchScenario); }
TEST(JavaOptions, Details) { dialog_test::Run(DetailsScenario); }
TEST(JavaOptions, Open) { dialog_test::Run(OpenScenario); }
TEST(JavaOptions, MenuApplication) { dialog_test::Run(MenuAppScenario); }
TEST(JavaOptions, KilledByItsOwner) { dialog_test::Run(KilledByItsOwnerScenario); }

}  // namespace java_options_test
