// The e-mail MIDlet options (the explorer's start parameter 2): the note
// when there is no e-mail folder, the three options of a test's e-mail
// suite, the phone default stored as the service setting, the details
// lines and the suite check's notes.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_harness.h"
#include "fs.h"
#include "jam_jad.h"
#include "java_email_options.h"
#include "java_explorer.h"
#include "java_explorer_support.h"
#include "java_info_deleg.h"
#include "java_launcher_deleg.h"
#include "opt_app.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "ui_services.h"
#include "panel_app.h"
#include "text.h"

namespace java_email_options_test {

namespace {

using namespace explorer_test;
using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;

constexpr std::uint16_t kSoftKeyA = 0xE003, kClearKey = 0xE006, kDown = 0xE008;

java_explorer_delegApplication* g_e = nullptr;
std::vector<int> g_exits;

void Start() {
    g_exits.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == JAVA_EXPLORER_REPORT) g_exits.push_back(*ooc_as<const std::uint8_t>(r.a1));
    });
    InUi([] {
        g_e = static_cast<java_explorer_delegApplication*>(java_explorer_delegApplication_Create(0, dialog_test::Caller()));
        ASSERT_NE(g_e, nullptr);
        const std::uint8_t p = JAVA_EXPLORER_EMAIL;
        ooc_send1(g_e, JAVA_EXPLORER_START, ooc_ptr(&p));
    });
}

std::vector<int> UntilGone() {
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
    dialog_test::OnResult(nullptr);
    g_e = nullptr;
    return g_exits;
}

bool Until(std::uint8_t state) {
    return SettleUntil([state] { return java_explorer_exists() && g_e->state == state && g_e->optionsList; });
}

// The text id of the last note (-1 for none).
int NoteText() {
    const auto* t = ooc_as<const ucs2_char>(g_e->noteRecord[2]);
    return t ? static_cast<int>(t - TEXT_ID(0)) : -1;
}

void NoteEnds(std::uint8_t reason) {
    InUi([reason] { ooc_send(g_e, PANELAPP_NOTIFIED, JAVA_EXPLORER_PNL_NOTE_LOST, reason, 0); });
}

// The e-mail folder of the test, with one valid suite "Mail" in it.
std::uint32_t g_jad = 0;
std::uint32_t MakeEmailFolder(const std::string& jadExtra = "") {
    const Bytes jar = MakeJar(Manifest("Mail"));
    const Bytes jad = BytesOf(Descriptor("Mail", jar.size(), jadExtra));
    std::uint32_t folder = 0;
    InUi([&] {
        ClearFolder(FS_PERMANENT_MEMORY);
        fs_entry e{};
        const char* name = "email test";
        for (int i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = FS_TYPE_FOLDER;
        ASSERT_EQ(fs_folder_create(&folder, FS_PERMANENT_MEMORY, &e), FS_OK);
        const std::uint32_t suite = StoreSuite(folder, "mail", &jad, &jar);
        JavaSuiteEntry s{suite, JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, 0, 0};
        java_suite_entry_fetch(&s);
        g_jad = s.jad;
        java_explorer_email_folder_set(folder);
    });
    return folder;
}

void Cleanup() {
    InUi([] {
        ClearFolder(FS_PERMANENT_MEMORY);
        java_explorer_email_folder_set(JAVA_EMAIL_FOLDER);
    });
}

// Folder 0 has no children (it is no entry): error note 738 before any
// option; the end key on it ends with 2, a time-out with 1.
void NoFolderZero() {
    InUi([] { java_explorer_email_folder_set(JAVA_EMAIL_FOLDER); });
    for (const auto& [reason, exit] : {std::pair{1, JAVA_EXPLORER_EXIT_END}, std::pair{2, JAVA_EXPLORER_EXIT_BACK}}) {
        SCOPED_TRACE(reason);
        service_recorder::reset();
        Start();
        ASSERT_TRUE(SettleUntil([] { return java_explorer_exists() && g_e->state == JAVA_EXPLORER_STATE_DISPLAY_NOTE; }));
        EXPECT_EQ(NoteText(), 738);
        ASSERT_TRUE(SettleUntil([] { return !service_recorder::requests(UI_SERVICE_NOTES).empty(); }));
        const PANEL_MSG_SERVICE note = service_recorder::requests(UI_SERVICE_NOTES).back();
        EXPECT_EQ(note.a1, ooc_ptr(&java_explorer_error_note)) << "the error note";
        EXPECT_EQ(note.a2, ooc_ptr(g_e->noteRecord));
        EXPECT_EQ(g_e->noteRecord[1], JAVA_EMAIL_NOTE_FORMAT);
        EXPECT_EQ(g_e->optionsList, nullptr) << "no options";
        EXPECT_EQ(g_e->stack.depth, 2);
        EXPECT_EQ(g_e->stack.ids[0], 45);
        EXPECT_EQ(g_e->stack.ids[1], 6);
        NoteEnds(static_cast<std::uint8_t>(reason));
        EXPECT_EQ(UntilGone(), (std::vector<int>{exit}));
    }
}

// A test's e-mail folder: the three options under the suite's name; the
// service setting's two kinds; the phone default stores 0xFF and shows
// note 514; back on the options with the service option selected; the
// clear key ends with 2.
void PhoneDefaultServiceSetting() {
    MakeEmailFolder();
    InUi([] {
        const std::uint8_t h[JAVA_HEADER_BYTES] = {1, 0, 1, 0, 7, 0, 0, 0};
        ASSERT_EQ(java_header_write(g_jad, h), JAM_STATUS_OK);
    });
    Start();
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    const OptionsListParams* o = g_e->pJavaEmailOptList;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TextOf(o->title), u"Mail");
    EXPECT_EQ(o->count, 3);
    EXPECT_EQ(TextOf(o->items[0]), u"#761");
    EXPECT_EQ(TextOf(o->items[1]), u"#800");
    EXPECT_EQ(TextOf(o->items[2]), u"#764");
    EXPECT_EQ(TextOf(o->texts[0]), u"#2776");
    EXPECT_EQ(TextOf(o->texts[1]), u"#2731");
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(g_e->entries[0].code, 1);

    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_SVC_OPTIONS));
    const OptionsListParams* k = g_e->pSvcSettingsList;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(TextOf(k->title), u"#800");
    EXPECT_EQ(TextOf(k->items[0]), u"#795");
    EXPECT_EQ(TextOf(k->items[1]), u"#799");
    EXPECT_EQ(k->selected, 1);
    EXPECT_EQ(k->count, 2);

    service_recorder::reset();
    Key(kSoftKeyA);  // the phone default, selected at first
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_DISPLAY_NOTE; }));
    EXPECT_EQ(NoteText(), 514);
    ASSERT_TRUE(SettleUntil([] { return !service_recorder::requests(UI_SERVICE_NOTES).empty(); }));
    EXPECT_EQ(service_recorder::requests(UI_SERVICE_NOTES).back().a1, ooc_ptr(&java_explorer_confirmation_note));
    InUi([] { EXPECT_EQ(HeaderOf(g_jad), (Bytes{1, 0, 1, 0, 0xFF, 0, 0, 0})); });
    NoteEnds(2);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    EXPECT_EQ(g_e->pJavaEmailOptList->selected, 1) << "the service setting option";
    EXPECT_EQ(g_e->pSvcSettingsList, nullptr);
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    Cleanup();
}

// A setting stored in a suite without a Java header: {code, icon status,
// 1, 0, setting}; with a header only byte 4 changes.
void StoringASetting() {
    MakeEmailFolder();
    InUi([] {
        JavaSuiteEntry s{0, g_jad, JAVA_SUITE_NO_FILE, 1, 3};
        EXPECT_TRUE(HeaderOf(g_jad).empty());
        EXPECT_EQ(java_email_store_setting(&s, 5), JAVA_SUITE_OK);
        EXPECT_EQ(HeaderOf(g_jad), (Bytes{1, 3, 1, 0, 5, 0, 0, 0}));
        const std::uint8_t h[JAVA_HEADER_BYTES] = {1, 2, 3, 0, 9, 0, 0, 0};
        ASSERT_EQ(java_header_write(g_jad, h), JAM_STATUS_OK);
        EXPECT_EQ(java_email_store_setting(&s, 0xFF), JAVA_SUITE_OK);
        EXPECT_EQ(HeaderOf(g_jad), (Bytes{1, 2, 3, 0, 0xFF, 0, 0, 0}));
        JavaSuiteEntry none{0, JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, 1, 0};
        EXPECT_EQ(java_email_store_setting(&none, 1), JAVA_SUITE_FAILED);
    });
    Cleanup();
}

// The details: name and vendor, the version line, the description, and
// with two MIDlets their list; the info delegate's report brings the
// options back.
void DetailsRound() {
    Start();
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    Key(kDown);
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_VIEW_INFO; }));
    const auto* info = static_cast<const JavaInfoStartParam*>(g_e->pJavaInfoStart);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->count, 4);
    EXPECT_EQ(TextOf(info->title), u"Mail");
    EXPECT_EQ(TextOf(info->texts[0]), u"Mail\nTester");
    std::u16string version;
    InUi([&] {
        static const ucs2_char v[] = {'1', '.', '0', '.', '1', 0};
        version = TextOf(text_format(TEXT_ID(JAVA_EMAIL_TEXT_VERSION), v, 1u));
    });
    EXPECT_EQ(TextOf(info->texts[1]), version);
    EXPECT_EQ(TextOf(info->texts[2]), u"Reads mail");
    std::u16string midlets;
    InUi([&] { midlets = TextOf(text_get(TEXT_ID(JAVA_EMAIL_TEXT_MIDLETS), 0)); });
    EXPECT_EQ(TextOf(info->texts[3]), midlets + u"\n* Mail\n* Compose");
    InUi([] {
        if (g_e->infoDeleg) ooc_send0(g_e->infoDeleg, JAVA_DELEG_KILL);
        const JavaInfoResult r{0, 0};
        ooc_send1(g_e, JAVA_INFO_REPORT, ooc_ptr(&r));
    });
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    EXPECT_EQ(g_e->pJavaInfoStart, nullptr);
    EXPECT_EQ(g_e->pJavaEmailOptList->selected, 2);
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
}

void Details() {
    MakeEmailFolder("MIDlet-Description: Reads mail\r\nMIDlet-2: Compose, , Compose\r\n");
    // A first round makes what the dialogs make on first use.
    DetailsRound();
    const unsigned blocks = dialog_test::LiveBlocks();
    DetailsRound();
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << "the details' texts, the title and the blocks freed";
    Cleanup();
}

// Opening a suite whose stored code is not valid gives its note; the
// options come back after it.
void OpeningAnUnfinishedSuite() {
    MakeEmailFolder();
    InUi([] {
        const std::uint8_t h[JAVA_HEADER_BYTES] = {4, 0, 1, 0, 0xFF, 0, 0, 0};
        ASSERT_EQ(java_header_write(g_jad, h), JAM_STATUS_OK);
    });
    Start();
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_DISPLAY_NOTE; }));
    EXPECT_EQ(NoteText(), 738);
    EXPECT_EQ(g_e->launcherDeleg, nullptr);
    NoteEnds(1);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    EXPECT_EQ(g_e->stack.depth, 2) << "45 and 5";
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    Cleanup();
}

// Open starts the launcher on the suite's folder with {folder, 2, 0}; its
// report, even of the held end key, brings the options back.
void OpenThroughTheLauncher() {
    MakeEmailFolder();
    Start();
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    const std::uint32_t folder = g_e->entries[0].folder;
    // The start record as the launcher gets it (a launcher that answers
    // within the start has already brought the options back).
    JavaLauncherStart seen{0, 0, 0};
    bool launched = false;
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] {
        return g_e->state == JAVA_EXPLORER_STATE_LAUNCH || (g_e->state == JAVA_EXPLORER_STATE_EMAIL_OPTIONS && g_e->optionsList);
    }));
    InUi([&] {
        if (g_e->state != JAVA_EXPLORER_STATE_LAUNCH) return;
        launched = true;
        seen = *static_cast<const JavaLauncherStart*>(g_e->pJavaLauncherStart);
        if (g_e->launcherDeleg) ooc_send0(g_e->launcherDeleg, JAVA_DELEG_KILL);
        if (g_e->state != JAVA_EXPLORER_STATE_LAUNCH) return;
        const JavaLauncherExit r{JAVA_LAUNCHER_EXIT_END_KEY};
        ooc_send1(g_e, JAVA_LAUNCHER_REPORT, ooc_ptr(&r));
    });
    if (launched) {
        EXPECT_EQ(seen.folder, folder);
        EXPECT_EQ(seen.word1, 2u);
        EXPECT_EQ(seen.word2, 0u);
    }
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMAIL_OPTIONS));
    EXPECT_EQ(g_e->pJavaLauncherStart, nullptr);
    EXPECT_EQ(g_e->pJavaEmailOptList->selected, 0);
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    Cleanup();
}

// The suite check's notes by validation code.
void CheckNotes() {
    const std::pair<std::uint8_t, int> cases[] = {
        {1, 0},    {2, 744},  {12, 744}, {25, 744}, {35, 744}, {32, 744}, {3, 743},  {21, 743}, {24, 743},
        {36, 743}, {11, 738}, {23, 738}, {33, 738}, {22, 742}, {26, 742}, {31, 740}, {0, 738},  {4, 738},
        {34, 738},
    };
    JavaSuiteEntry s{};
    java_explorer_delegApplication e{};
    e.entries = &s;
    for (const auto& [code, note] : cases) {
        SCOPED_TRACE(int(code));
        s.code = code;
        std::uint16_t shown = 0;
        const std::uint32_t r = java_explorer_deleg_ACT_CheckMidletValidation(&e, &shown);
        EXPECT_EQ(r, note ? JAVA_SUITE_FAILED : JAVA_SUITE_OK);
        EXPECT_EQ(shown, note);
    }
    e.entries = nullptr;
}

TEST(JavaEmailOptions, NoFolderZero) { dialog_test::Run(NoFolderZero); }
TEST(JavaEmailOptions, PhoneDefaultServiceSetting) { dialog_test::Run(PhoneDefaultServiceSetting); }
TEST(JavaEmailOptions, StoringASetting) { dialog_test::Run(StoringASetting); }
TEST(JavaEmailOptions, Details) { dialog_test::Run(Details); }
TEST(JavaEmailOptions, OpeningAnUnfinishedSuite) { dialog_test::Run(OpeningAnUnfinishedSuite); }
TEST(JavaEmailOptions, OpenThroughTheLauncher) { dialog_test::Run(OpenThroughTheLauncher); }
TEST(JavaEmailOptions, CheckNotes) { CheckNotes(); }

}  // namespace

}  // namespace java_email_options_test
