// The tone browser on a running UI task with the real tone server and panel
// server, driven by keys: the list it builds from the tone server's list,
// the previews after the highlight has rested (the tone server's requests
// and the phone's clock at their arrival), the stop before the list closes,
// the options list first, the result records; the list as a golden picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "dialog_harness.h"
#include "fs.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "ppm_writer.h"
#include "texts_en.h"
#include "pmm_test_folder.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol.h"
#include "text.h"
#include "tonebr.h"

namespace tonebr_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kEnd = 0xE002, kSelect = 0xE003, kBack = 0xE004, kUp = 0xE007, kDown = 0xE008;

// ---- The result the owner got ----

struct Got {
    bool reported = false;
    std::u16string name;
    bool has_name = false;
    std::int32_t tone_id = 0;
    std::uint32_t kind = 0;
    std::uint16_t list_tone_id = 0;
    std::uint8_t result = 0;
    std::uint8_t state_at_result = 0xFF;
    std::size_t requests_at_result = 0;
};
Got g_got;

void TakeResults() {
    OnResult([](const Result& r) {
        if (r.event != TONEBR_RESULT) return;
        auto* res = ooc_as<TonebrResult>(r.a1);
        g_got.reported = true;
        g_got.requests_at_result = srvtone_tunecontrol_requests().size();
        if (!res) return;
        g_got.has_name = res->name != nullptr;
        if (res->name) g_got.name = reinterpret_cast<const char16_t*>(res->name);
        g_got.tone_id = res->tone_id;
        g_got.kind = res->tone_kind;
        g_got.list_tone_id = res->list_tone_id;
        g_got.result = res->result;
        tonebr_result_free(res);
    });
}

// ---- The tone server ----

// Stored tunes written as the server stores them: type, name length, data
// length, the name's units, the data.
void StoreTune(std::uint16_t id, const std::u16string& name) {
    const Bytes data = {0, 0x40 + 2, 11};
    Bytes b = {1, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(data.size()), 0};
    for (char16_t u : name) b.push_back(static_cast<std::uint8_t>(u)), b.push_back(static_cast<std::uint8_t>(u >> 8));
    b.insert(b.end(), data.begin(), data.end());
    ASSERT_EQ(pmm_record_write(SRVTONE_STORED_GROUP, static_cast<std::uint16_t>(id - 404), b.data(),
                               static_cast<std::int32_t>(b.size())),
              PMM_OK);
}

std::vector<Bytes> Requests(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& r : srvtone_tunecontrol_requests())
        if (r.size() > 1 && r[1] == id) out.push_back(r);
    return out;
}
std::vector<std::uint32_t> RequestTimes(std::uint8_t id) {
    std::vector<std::uint32_t> out;
    const auto all = srvtone_tunecontrol_requests();
    const auto ms = srvtone_tunecontrol_request_ms();
    for (std::size_t i = 0; i < all.size() && i < ms.size(); ++i)
        if (all[i].size() > 1 && all[i][1] == id) out.push_back(ms[i]);
    return out;
}
std::uint16_t PlayedId(const Bytes& play) { return static_cast<std::uint16_t>(play[2] << 8 | play[3]); }
std::uint16_t PlayedFlags(const Bytes& play) { return static_cast<std::uint16_t>(play[6] << 8 | play[7]); }

// The built-in tones of the tone server's list, in its order.
std::vector<std::uint16_t> g_builtin;

void Up() {
    TakeResults();
    InUi([] {
        srvtone_stored_delete_all();
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        srvtone_tunecontrol_requests_reset();
        file_dialogs_standin_reset();
    });
}

// ---- The browser ----

TonebrParams g_params;

tonebrApplication* App() { return tonebrApplication_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        shown = App() && (App()->g.state == TONEBR_S_LIST || App()->g.state == TONEBR_S_LIST_TIMER) &&
                App()->g.panel_state == SM_PANEL_OPEN_RELEASABLE && App()->unacknowledged == 0 &&
                App()->count > 0;
    });
    return shown;
}
std::u16string IndexText() {
    std::u16string s;
    InUi([&] {
        if (App() && App()->index_text) s = reinterpret_cast<const char16_t*>(App()->index_text);
    });
    return s;
}
std::uint16_t Highlight() {
    std::uint16_t h = 0xFFFF;
    InUi([&] { h = App() ? App()->highlight : 0xFFFF; });
    return h;
}
struct Item {
    std::u16string name;
    std::uint16_t id;
};
std::vector<Item> Items() {
    std::vector<Item> out;
    InUi([&] {
        if (!App()) return;
        for (unsigned i = 0; i < App()->count; ++i) {
            const ucs2_char* n = text_get(App()->items[i].name, text_current_language);
            out.push_back({n ? std::u16string(reinterpret_cast<const char16_t*>(n)) : u"", App()->items[i].tone_id});
        }
    });
    return out;
}
std::u16string Text(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = reinterpret_cast<const char16_t*>(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

void Start(std::uint16_t flags, std::int32_t current, std::uint8_t volume = 0, std::uint8_t vibra = 0,
           std::uint32_t start_mode = 0) {
    g_got = Got{};
    ClearResults();
    g_params = TonebrParams{};
    g_params.title = TEXT_ID(2038);
    g_params.current_id = current;
    g_params.start_mode = start_mode;
    g_params.flags = flags;
    g_params.volume = volume;
    g_params.vibra = vibra;
    InUi([] {
        void* b = tonebrApplication_Create(0, Caller());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(tonebrApplication_Create(0, Caller()), nullptr) << "one instance at a time";
        ooc_send1(b, TONEBR_START, ooc_ptr(&g_params));
    });
}
bool Gone() {
    bool gone = false;
    InUi([&] { gone = App() == nullptr; });
    return gone;
}
void Finished() {
    ASSERT_TRUE(SettleUntil([] { return g_got.reported && Gone(); }, 40)) << "state " << +State();
}

// Waits, the phone's clock running, until it has gone `ms` on.
void WaitPhoneMs(std::uint32_t ms) {
    const std::uint32_t from = os_hw_time_ms_get();
    ScenarioWait wait("the phone's clock");
    while (os_hw_time_ms_get() - from < ms) {
        Tick();
        wait.Ticked();
    }
    Settle();
}

// The scenario on a phone with a fresh permanent memory (the stored
// tunes' group).
void (*g_body)() = nullptr;
void OnPhone(void (*body)()) {
    g_body = body;
    PhoneExtras extras;
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        g_body();
        pmm_stop();
    });
}

// ---- Scenarios ----

// Built-in tones after "no tone"; the caller's current tone is the third
// item. Right after opening it plays nothing, however long it rests; a
// move starts the preview 200 ticks (1000 ms of the phone's clock) later;
// back onto the current tone previews it too; two moves within the rest
// preview only the second; leaving while a preview plays stops it first.
void ListAndPreviews() {
    Up();
    // The built-in tones, as the tone server lists them.
    InUi([] {
        srvtone_tunecontrol_requests_reset();
    });
    Start(TONEBR_NO_TONE | TONEBR_BUILTIN, -1);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    const std::vector<Item> first = Items();
    ASSERT_GE(first.size(), 6u);
    g_builtin.clear();
    for (std::size_t i = 1; i < first.size(); ++i) g_builtin.push_back(first[i].id);
    EXPECT_EQ(first[0].id, TONEBR_ID_NONE);
    EXPECT_EQ(first[0].name, Text(2911));
    for (std::uint16_t id : g_builtin) EXPECT_LT(id, TONEBR_FIRST_STORED);
    {
        const auto lists = Requests(TONE_LIST_REQ);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0], (Bytes{0, TONE_LIST_REQ, 0, 0, 1, 0, 0, 0})) << "all tones, tone type 1";
    }
    EXPECT_EQ(Highlight(), 0) << "the current tone (none) is the first item";
    EXPECT_EQ(IndexText(), u"0");
    EXPECT_TRUE(golden::MatchesGolden("tonebr_list", gdi_lcd_disp));
    Key(kEnd);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_EXIT);
    EXPECT_EQ(g_got.tone_id, 0xFFFF);
    EXPECT_EQ(g_got.kind, TONEBR_KIND_OTHER) << "no tone";
    EXPECT_FALSE(g_got.has_name) << "a name only for a selected item";
    EXPECT_TRUE(Requests(TONE_PLAY_REQ).empty());

    // The current tone is the third item (the second built-in tone).
    InUi([] { srvtone_tunecontrol_requests_reset(); });
    const std::uint16_t current = g_builtin[1];
    Start(TONEBR_NO_TONE | TONEBR_BUILTIN, current, 5, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    EXPECT_EQ(Highlight(), 2);
    EXPECT_EQ(IndexText(), u"2") << "counted from 0 when the list opens";
    InUi([] { EXPECT_EQ(App()->request->current_id, App()->items[2].tone_id) << "put back"; });
    // Resting on the current tone plays nothing.
    WaitPhoneMs(1500);
    EXPECT_TRUE(Requests(TONE_PLAY_REQ).empty()) << "no preview of the current tone right after opening";
    EXPECT_EQ(Highlight(), 2);

    // Down: the fourth item, previewed after the rest.
    std::uint32_t moved = os_hw_time_ms_get();
    Key(kDown);
    EXPECT_EQ(Highlight(), 3);
    EXPECT_EQ(IndexText(), u"4") << "counted from 1 after a move";
    ASSERT_TRUE(SettleUntil([] { return Requests(TONE_PLAY_REQ).size() == 1; }, 40));
    {
        const auto plays = Requests(TONE_PLAY_REQ);
        EXPECT_EQ(PlayedId(plays[0]), g_builtin[2]);
        EXPECT_EQ(plays[0][4], 1) << "tone type 1";
        EXPECT_EQ(plays[0][5], 1) << "repeat 1";
        EXPECT_EQ(PlayedFlags(plays[0]), 0x4410) << "vibrate, not silent";
        EXPECT_EQ(plays[0][8], 5) << "volume";
        EXPECT_GE(RequestTimes(TONE_PLAY_REQ)[0] - moved, 1000u) << "200 ticks of rest";
    }
    // Back up onto the current tone: the preview stopped, then the current
    // tone previewed after its rest.
    moved = os_hw_time_ms_get();
    Key(kUp);
    ASSERT_TRUE(SettleUntil([] { return Requests(TONE_PLAY_REQ).size() == 2; }, 40));
    {
        const auto plays = Requests(TONE_PLAY_REQ);
        EXPECT_EQ(PlayedId(plays[1]), current) << "moving away and back previews it";
        EXPECT_EQ(PlayedFlags(plays[1]), 0x4410);
        EXPECT_GE(RequestTimes(TONE_PLAY_REQ)[1] - moved, 1000u);
        const auto stops = Requests(TONE_STOP_REQ);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0], (Bytes{0, TONE_STOP_REQ, 0, 0, 0, 0, 0, 0}));
    }
    // Two moves within the rest: only the second item plays.
    {
        kt::ClockHold hold;
        moved = os_hw_time_ms_get();
        Key(kDown);
        Key(kDown);
    }
    ASSERT_TRUE(SettleUntil([] { return Requests(TONE_PLAY_REQ).size() == 3; }, 40));
    WaitPhoneMs(1200);
    {
        const auto plays = Requests(TONE_PLAY_REQ);
        ASSERT_EQ(plays.size(), 3u) << "the first of two quick moves plays nothing";
        EXPECT_EQ(PlayedId(plays[2]), g_builtin[3]);
        EXPECT_EQ(PlayedFlags(plays[2]), 0x4410) << "every preview";
        EXPECT_GE(RequestTimes(TONE_PLAY_REQ)[2] - moved, 1000u);
    }
    // Select while the preview plays: the stop, its answer, then the panel
    // closes and the result comes.
    const std::size_t stops_before = Requests(TONE_STOP_REQ).size();
    Key(kSelect);
    Finished();
    const auto all = srvtone_tunecontrol_requests();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()[1], TONE_STOP_REQ) << "the stop is the last request";
    EXPECT_EQ(Requests(TONE_STOP_REQ).size(), stops_before + 1);
    EXPECT_EQ(g_got.result, TONEBR_SELECTED);
    EXPECT_EQ(g_got.tone_id, g_builtin[3]);
    EXPECT_EQ(g_got.kind, TONEBR_KIND_TONE);
    EXPECT_EQ(g_got.list_tone_id, g_builtin[3]);
    EXPECT_TRUE(g_got.has_name);
    EXPECT_EQ(g_got.name, first[4].name);
}
TEST(ToneBrowser, ListPreviewsAndTheStopBeforeClosing) { OnPhone(ListAndPreviews); }

// Five stored-tune places with 2 tunes stored: 3 free places named with
// 1, 2, 3, then the tunes; without the stored tunes' flag only the free
// places, and no more. Back ends with 2; a free place is no tone.
// The English texts with a numbered place name, so that the places show
// their numbers (the record's first text is id 176).
ppmgen::Bytes g_texts;
const std::uint8_t* g_text_list[1];
void UsePlaceTexts() {
    std::vector<std::u16string> all = ppmgen::english_texts();
    if (all.size() <= SRVTONE_TEXT_NUMBERED_NAME) all.resize(SRVTONE_TEXT_NUMBERED_NAME + 1);
    all[SRVTONE_TEXT_NUMBERED_NAME] = u"Place %N";
    const std::vector<std::u16string> texts(all.begin() + 176, all.end());
    g_texts = ppmgen::text_record(text_current_language, texts, ppmgen::TextRecordOptions{},
                                  ppmgen::default_code_table());
    g_text_list[0] = g_texts.data();
    text_records_use_for_test(g_text_list, 1);
}

void Places() {
    Up();
    InUi([] { UsePlaceTexts(); });
    InUi([] {
        StoreTune(404, u"Alpha");
        StoreTune(406, u"Beta");
        // The server reads its catalogue when it is made.
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
    });
    Start(TONEBR_PLACES | TONEBR_STORED, -1);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    std::vector<Item> items = Items();
    const std::vector<std::u16string> places = {u"Place 1", u"Place 2", u"Place 3"};
    ASSERT_EQ(items.size(), 5u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].id, TONEBR_ID_FREE_PLACE) << i;
        EXPECT_EQ(items[i].name, places[i]) << i;
    }
    EXPECT_EQ(items[3].id, 404);
    EXPECT_EQ(items[3].name, u"Alpha");
    EXPECT_EQ(items[4].id, 406);
    EXPECT_EQ(items[4].name, u"Beta");
    Key(kSelect);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_SELECTED);
    EXPECT_EQ(g_got.tone_id, TONEBR_ID_FREE_PLACE);
    EXPECT_EQ(g_got.kind, TONEBR_KIND_OTHER) << "a free place is no tone";
    EXPECT_EQ(g_got.name, places[0]);

    Start(TONEBR_PLACES, -1);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    items = Items();
    ASSERT_EQ(items.size(), 3u) << "the free places it filled and no more";
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(items[i].id, TONEBR_ID_FREE_PLACE);
    Key(kBack);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_BACK);
    EXPECT_FALSE(g_got.has_name);
    InUi([] { text_records_use_for_test(nullptr, 0); });
}
TEST(ToneBrowser, StoredTunePlaces) { OnPhone(Places); }

// Options first: the preselection follows the caller's code (0xFFFD the
// 2715 option, 0xFFFC the 925 option), chosen with the select key; the
// tone list entry lists the tones, and back returns to the options.
void OptionsFirst() {
    Up();
    const std::uint16_t flags = TONEBR_OPTIONS_FIRST | TONEBR_OPTION_2715 | TONEBR_OPTION_925 | TONEBR_BUILTIN;
    Start(flags, 0xFFFD, 0, 0, TONEBR_START_CURRENT);
    ASSERT_TRUE(SettleUntil([] { return State() == TONEBR_S_OPTIONS; }, 40));
    WaitPhoneMs(100);
    Key(kSelect);
    Finished();
    EXPECT_EQ(g_got.tone_id, TONEBR_CHOICE_2715);
    EXPECT_EQ(g_got.kind, TONEBR_KIND_OTHER);
    EXPECT_EQ(g_got.result, TONEBR_SELECTED);
    EXPECT_TRUE(Requests(TONE_LIST_REQ).empty()) << "no list asked for";

    Start(flags, 0xFFFC, 0, 0, TONEBR_START_CURRENT);
    ASSERT_TRUE(SettleUntil([] { return State() == TONEBR_S_OPTIONS; }, 40));
    WaitPhoneMs(100);
    Key(kSelect);
    Finished();
    EXPECT_EQ(g_got.tone_id, TONEBR_CHOICE_925) << "the 925 option preselected";
    EXPECT_EQ(g_got.result, TONEBR_SELECTED);

    // A current tone of the list: the tone list entry (the third)
    // preselected for "no tone" (0xFFFF); the list, back to the options,
    // back again ends with 2.
    Start(flags, 0xFFFF, 0, 0, TONEBR_START_CURRENT);
    ASSERT_TRUE(SettleUntil([] { return State() == TONEBR_S_OPTIONS; }, 40));
    WaitPhoneMs(100);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    EXPECT_EQ(Requests(TONE_LIST_REQ).size(), 1u);
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return State() == TONEBR_S_OPTIONS; }, 40));
    WaitPhoneMs(100);
    Key(kBack);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_BACK);
    EXPECT_EQ(g_got.tone_id, TONEBR_CHOICE_NONE);
    EXPECT_EQ(g_got.kind, TONEBR_KIND_OTHER);
}
TEST(ToneBrowser, OptionsFirst) { OnPhone(OptionsFirst); }

// Start mode 1 highlights the file-select entry; selected, it opens the
// file selection with its request; a chosen file comes back with the
// first 200 bytes of its entry record (its name), a file whose record
// cannot be read without them; back from the selection shows the list
// again.
void FileSelection() {
    Up();
    fs_id file = FS_NO_FILE;
    InUi([&] {
        fs_entry e{};
        const char16_t name[] = u"Bell";
        std::memcpy(e.name, name, sizeof name);
        e.type = FS_TYPE_SOUND;
        void* data = os_block_alloc(4);
        std::memset(data, 0, 4);
        ASSERT_EQ(fs_file_create(&file, FS_TONES, &e, 4, data), FS_OK);
        file_select_standin_queue(FILE_SELECT_CHOSEN, file);
    });
    Start(TONEBR_BUILTIN | TONEBR_FILE_SELECT, -1, 0, 0, TONEBR_START_FILE_SELECT);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    const std::vector<Item> items = Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items.back().name, Text(827));
    EXPECT_EQ(Highlight(), items.size() - 1) << "on the file-select entry";
    Key(kSelect);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_SELECTED);
    EXPECT_EQ(g_got.tone_id, static_cast<std::int32_t>(file));
    EXPECT_EQ(g_got.kind, TONEBR_KIND_FILE);
    EXPECT_EQ(g_got.name, u"Bell") << "the entry record's first bytes";
    const std::vector<FileSelectSeen> starts = file_select_standin_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].kind, FILE_SELECT_KIND);
    EXPECT_EQ(starts[0].values[0], 2u);
    EXPECT_EQ(starts[0].values[1], 0x40000u);
    EXPECT_EQ(starts[0].title, TEXT_ID(2776));
    EXPECT_EQ(starts[0].value, 11u);
    EXPECT_EQ(std::vector<std::uint8_t>(starts[0].bytes, starts[0].bytes + 4), (std::vector<std::uint8_t>{0, 1, 2, 1}));

    // A file that is not there: no record copy.
    InUi([] { file_select_standin_queue(FILE_SELECT_CHOSEN, 0x0ABCDEF); });
    Start(TONEBR_BUILTIN | TONEBR_FILE_SELECT, -1, 0, 0, TONEBR_START_FILE_SELECT);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kSelect);
    Finished();
    EXPECT_EQ(g_got.kind, TONEBR_KIND_FILE);
    EXPECT_EQ(g_got.tone_id, 0x0ABCDEF);
    EXPECT_FALSE(g_got.has_name);

    // Back from the selection: the list again, then the End key.
    InUi([] { file_select_standin_queue(2, 0); });
    Start(TONEBR_BUILTIN | TONEBR_FILE_SELECT, -1, 0, 0, TONEBR_START_FILE_SELECT);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    EXPECT_FALSE(g_got.reported);
    Key(kEnd);
    Finished();
    EXPECT_EQ(g_got.result, TONEBR_EXIT);
    InUi([&] { EXPECT_EQ(fs_entry_delete(file), FS_OK); });
}
TEST(ToneBrowser, FileSelection) { OnPhone(FileSelection); }

// The owner's terminate while the list shows: the browser goes without a
// result, and a new one can be made.
void Terminated() {
    Up();
    Start(TONEBR_BUILTIN, -1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    InUi([] { ooc_send0(App(), TONEBR_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Gone, 40));
    EXPECT_FALSE(g_got.reported);
    Start(TONEBR_BUILTIN, -1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kEnd);
    Finished();
    // With its options list shown: the list goes with it, and a key
    // reaches no browser.
    g_got = Got{};
    Start(TONEBR_OPTIONS_FIRST | TONEBR_OPTION_2715, 0);
    ASSERT_TRUE(SettleUntil([] { return State() == TONEBR_S_OPTIONS; }, 40));
    WaitPhoneMs(100);
    InUi([] { ooc_send0(App(), TONEBR_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Gone, 40));
    Key(kSelect);
    Settle();
    EXPECT_FALSE(g_got.reported);
    EXPECT_EQ(DialogFrame_LiveCount(), 0u) << "the options list withdrawn";
}
TEST(ToneBrowser, OwnerTerminates) { OnPhone(Terminated); }

}  // namespace
}  // namespace tonebr_test
