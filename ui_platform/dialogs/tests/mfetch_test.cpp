// The number fetch dialog on a running UI task with the phonebook browser
// and number chooser stand-ins: a single number taken without the chooser,
// two numbers chosen, a contact without numbers (note over a blank screen,
// then the browser again), a dismissed note, a cancel while the browser
// runs, a busy browser retried, and an answer without contact data.
#include <gtest/gtest.h>

#include <functional>

#include <cstring>

#include "NumberChooser.h"
#include "PhonebookBrowser.h"
#include "service_recorder.h"
#include "blank_app.h"
#include "dialog_harness.h"
#include "mfetch_browser_hook.h"
#include "mfetch_deleg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "text.h"

namespace mfetch_test {

namespace {

using namespace dialog_test;

// Waits for a condition that may need the framework timer: ticks of the
// phone's clock with rounds through the UI task between them.
bool Until(const std::function<bool()>& done) { return SettleUntil(done, 1); }

struct Seen {
    MfetchResult result;
    bool had_data;
};
std::vector<Seen> g_fetched;
void* g_dialog = nullptr;

// The caller takes the result record (and its data) and frees them.
void TakeResults() {
    g_fetched.clear();
    OnResult([](const Result& r) {
        if (r.event != MFETCH_RESULT) return;
        auto* m = ooc_as<MfetchResult>(r.a1);
        g_fetched.push_back({*m, m->contact_data != nullptr});
        kmf_sb_seq_free(m->contact_data);
        os_block_dealloc(m);
    });
}

MfetchStart Request(std::uint32_t policy, std::uint32_t mode, std::uint8_t keep = 0) {
    MfetchStart q{};
    q.browse_kind = 3;
    q.start_kind = 2;
    q.start_value = 0x1234;
    q.browse_value1 = 11;
    q.number_mode = mode;
    q.browse_byte = 0;
    q.browse_flag = 1;
    q.choice_policy = policy;
    q.keep_data = keep;
    return q;
}

MbrScripted Contact(std::vector<std::pair<std::uint8_t, std::uint8_t>> numbers, std::uint32_t kind = 0) {
    MbrScripted s{};
    s.kind = kind;
    s.with_data = true;
    s.numbers = std::move(numbers);
    s.seq_value = 0x0102;
    s.seq_byte = 7;
    return s;
}

void Start(const MfetchStart* q) {
    InUi([&] {
        g_dialog = mfetchApplication_create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(mfetchApplication_create(0, Caller()), nullptr) << "one number fetch at a time";
        Watch(g_dialog);
        ooc_send1(g_dialog, MFETCH_START_REQ, ooc_ptr(q));
    });
}

bool Gone() { return Until([] { return DialogFrame_LiveCount() == 0; }); }

// The texts of the notes that reached the note service, in order.
std::vector<const ucs2_char*> Notes() {
    std::vector<const ucs2_char*> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* list = reinterpret_cast<const AttrWord*>(m.a2);
        out.push_back(list ? reinterpret_cast<const ucs2_char*>(list[2]) : nullptr);
    }
    return out;
}

void CloseNote(OocWord value) {
    InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, value, 0); });
}

void Reset() {
    mbr_standin_reset();
    adm_standin_reset();
    service_recorder::reset();
    ClearResults();
    TakeResults();
}

void OneNumberAndTwoNumbers() {
    Reset();
    const unsigned blocks = LiveBlocks();
    // One number, policy 0: reported without the chooser.
    mbr_standin_queue(Contact({{11, 4}}));
    static const MfetchStart one = Request(0, 0);
    Start(&one);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{MFETCH_RESULT});
    EXPECT_EQ(Results()[0].state, 0) << "reported while ending";
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(g_fetched[0].result.number_index, 4);
    EXPECT_FALSE(g_fetched[0].had_data);
    EXPECT_TRUE(adm_standin_starts().empty());
    const auto starts = mbr_standin_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].browse_kind, 3);
    EXPECT_EQ(starts[0].browse_value1, 11u);
    EXPECT_EQ(starts[0].one, 1);
    EXPECT_EQ(starts[0].browse_flag, 1u);
    EXPECT_EQ(starts[0].start_kind, 2);
    EXPECT_EQ(starts[0].start_value, 0x1234);
    EXPECT_EQ(starts[0].contact_block, nullptr);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Two numbers: the chooser opens; its choice is reported with the data.
    Reset();
    ClearResults();
    mbr_standin_queue(Contact({{11, 4}, {11, 9}}));
    adm_standin_queue(ADM_CHOSEN, 9);
    static const MfetchStart two = Request(0, 1, 1);
    Start(&two);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(g_fetched[0].result.number_index, 9);
    EXPECT_TRUE(g_fetched[0].had_data);
    const auto chooser = adm_standin_starts();
    ASSERT_EQ(chooser.size(), 1u);
    EXPECT_EQ(chooser[0].flags, 0x23 | 0x40);
    EXPECT_EQ(chooser[0].title, TEXT_ID(2776));
    EXPECT_EQ(chooser[0].soft_key, TEXT_ID(2731));
    EXPECT_EQ(chooser[0].value, 0x0102);
    EXPECT_EQ(chooser[0].byte, 7);
    EXPECT_EQ(LiveBlocks(), blocks);

    // The chooser's back browses again at the same contact; the second way
    // of choosing reports kind 1.
    Reset();
    ClearResults();
    mbr_standin_queue(Contact({{8, 1}, {8, 2}}));
    mbr_standin_queue(Contact({{8, 1}, {8, 2}}));
    adm_standin_queue(ADM_BACK, 0);
    adm_standin_queue(ADM_CHOSEN_2, 2);
    static const MfetchStart back = Request(2, 2);
    Start(&back);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN_2);
    EXPECT_EQ(g_fetched[0].result.number_index, 2);
    const auto again = mbr_standin_starts();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].number_flag, 1u);
    EXPECT_NE(again[1].contact_block, nullptr) << "back to the same contact";
    EXPECT_EQ(again[1].start_kind, 0);
    EXPECT_EQ(adm_standin_starts()[0].flags, 0x23 | 0x80);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void NoNumberNotes() {
    Reset();
    const unsigned blocks = LiveBlocks();
    // A contact without numbers in number mode 1: note 541 over a blank
    // screen; closing it with 0 browses again without a start place.
    mbr_standin_queue(Contact({}));
    static const MfetchStart q = Request(0, 1);
    Start(&q);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 2; })) << "the dialog and its blank screen";
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 1);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], TEXT_ID(541));
    EXPECT_TRUE(g_fetched.empty());
    mbr_standin_queue(Contact({}, 1));
    CloseNote(0);
    ASSERT_TRUE(Gone()) << "the blank screen ended too";
    const auto starts = mbr_standin_starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].contact_block, nullptr);
    EXPECT_EQ(starts[1].start_kind, 0);
    EXPECT_EQ(starts[1].start_value, 0);
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_BROWSER_1);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Dismissing the note with 1 reports kind 3.
    Reset();
    mbr_standin_queue(Contact({}));
    static const MfetchStart q2 = Request(0, 2);
    Start(&q2);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], TEXT_ID(540));
    CloseNote(1);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CANCELLED);
    EXPECT_EQ(mbr_standin_starts().size(), 1u);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Browser errors pick their notes; with the drop-data byte no note.
    const struct {
        std::uint32_t code;
        std::uint8_t drop;
        const ucs2_char* note;
    } errors[] = {{37, 0, TEXT_ID(2532)}, {38, 0, TEXT_ID(2491)}, {12, 0, TEXT_ID(2468)}, {12, 1, nullptr}};
    for (const auto& e : errors) {
        Reset();
        MbrScripted s = Contact({{11, 1}});
        s.error_status = 1;
        s.error_code = e.code;
        s.drop_data = e.drop;
        mbr_standin_queue(s);
        static MfetchStart qe;
        qe = Request(0, 0, 1);
        Start(&qe);
        if (e.note) {
            ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
            EXPECT_EQ(Notes()[0], e.note) << e.code;
            CloseNote(0);
        }
        ASSERT_TRUE(Gone()) << e.code;
        ASSERT_EQ(g_fetched.size(), 1u);
        EXPECT_EQ(g_fetched[0].result.kind, MFETCH_ERROR);
        EXPECT_EQ(g_fetched[0].result.error, e.code);
        EXPECT_FALSE(g_fetched[0].had_data) << "an error carries no data";
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

void CancelBusyAndNoData() {
    Reset();
    const unsigned blocks = LiveBlocks();
    // Cancel while the browser runs: it answers, and nothing is reported.
    static const MfetchStart q = Request(0, 0);
    Start(&q);
    EXPECT_TRUE(mbr_standin_running());
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 2);
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(mbr_standin_cancels(), 1u);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(LiveBlocks(), blocks);

    // A busy browser is retried every tick; cancel is not taken meanwhile.
    Reset();
    mbr_standin_busy(true);
    Start(&q);
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 4);
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 4);
    mbr_standin_queue(Contact({{11, 3}}));
    mbr_standin_busy(false);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.number_index, 3);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Cancel while the chooser runs ends it without an answer.
    Reset();
    mbr_standin_queue(Contact({{11, 4}, {11, 5}}));
    Start(&q);
    ASSERT_TRUE(SettleUntil([] { return adm_standin_running(); }));
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(adm_standin_cancels(), 1u);
    EXPECT_FALSE(adm_standin_running());
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(LiveBlocks(), blocks);

    // Policies 1 and 2 with an answer without contact data end as the
    // missing-number error with its note.
    for (std::uint32_t policy : {1u, 2u}) {
        Reset();
        MbrScripted s{};
        s.kind = 2;
        mbr_standin_queue(s);
        static MfetchStart qn;
        qn = Request(policy, 0);
        Start(&qn);
        ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; })) << policy;
        EXPECT_EQ(Notes()[0], TEXT_ID(2471));
        CloseNote(0);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_fetched.size(), 1u);
        EXPECT_EQ(g_fetched[0].result.kind, MFETCH_ERROR);
        EXPECT_EQ(g_fetched[0].result.error, MFETCH_ERROR_NO_NUMBER);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
    // A note shown while a cancel arrives: the dialog ends when it closes.
    Reset();
    mbr_standin_queue(Contact({}));
    static const MfetchStart qc = Request(0, 1);
    Start(&qc);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    EXPECT_EQ(DialogFrame_LiveCount(), 2u);
    CloseNote(0);
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(mbr_standin_starts().size(), 1u);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The running UI task has registered the phonebook's browser for the
// pickers below the phonebook.
void BrowserRegistered() {
    bool registered = false;
    InUi([&] { registered = mfetch_browser_hook() != nullptr; });
    EXPECT_TRUE(registered);
}

TEST(NumberFetchOnTheUiTask, BrowserRegisteredByTheUiTask) { dialog_test::Run(BrowserRegistered); }
TEST(NumberFetchOnTheUiTask, NumbersTakenAndChosen) { dialog_test::Run(OneNumberAndTwoNumbers); }
TEST(NumberFetchOnTheUiTask, NotesForMissingNumbersAndErrors) { dialog_test::Run(NoNumberNotes); }
TEST(NumberFetchOnTheUiTask, CancelBusyBrowserAndAnswerWithoutData) { dialog_test::Run(CancelBusyAndNoData); }

}  // namespace

}  // namespace mfetch_test
