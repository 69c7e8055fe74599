// The chat history view on a running UI task with the real message reader,
// driven by its keys: the history shown newest first, the restart of the
// reader on a new message, the wait for missing parts, the truncation
// note, the End key on the wait note, and the parts that come at odd
// moments. The timers' waits end by their expiry, sent once they run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "sms_history.h"
#include "smshist.h"
#include "smsread.h"
#include "smsread_app.h"
#include "text.h"
#include "ui_services.h"
#include "wait_deleg.h"

namespace smshist_test {
namespace {

using namespace dialog_test;

constexpr std::uint16_t kLeftKey = 0xE003, kClearKey = 0xE006;

std::vector<std::uint8_t> g_results;
void* g_view = nullptr;

void Listen() {
    g_results.clear();
    OnResult([](const Result& r) {
        if (r.event == SMSHIST_ANSWER) g_results.push_back(*ooc_as<const std::uint8_t>(r.a1));
    });
}

std::u16string U(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}
std::u16string Text(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = U(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
std::u16string History() {
    std::u16string s;
    InUi([&] { s = U(smshist_text()); });
    return s;
}

std::vector<const void*> Notes() {
    std::vector<const void*> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        out.push_back(reinterpret_cast<const void*>(m.a1));
    }
    return out;
}

void Create(std::uint16_t capacity, std::uint8_t mode, bool setup = true) {
    Listen();
    service_recorder::reset();
    InUi([] {
        g_view = smshistApplication_create(0, Caller());
        ASSERT_NE(g_view, nullptr);
        EXPECT_EQ(smshistApplication_create(0, Caller()), nullptr) << "one at a time";
    });
    if (!setup) return;
    const SmshistStart start{capacity, mode};
    InUi([&] { ooc_send1(g_view, SMSHIST_SETUP, ooc_ptr(&start)); });
}

// A part handed over as the chat hands it: entry and text phone blocks.
void Part(const char16_t* text, std::uint16_t reference = 0, std::uint8_t show = 1, std::uint8_t parts = 1,
          std::uint8_t position = 1, std::uint8_t direction = SMS_HISTORY_RECEIVED) {
    InUi([&] {
        auto* e = static_cast<SmsHistoryViewEntry*>(os_block_alloc(sizeof(SmsHistoryViewEntry)));
        std::memset(e, 0, sizeof *e);
        const std::size_t n = std::char_traits<char16_t>::length(text);
        e->text = static_cast<ucs2_char*>(os_block_alloc(2 * (n + 1)));
        std::memcpy(e->text, text, 2 * (n + 1));
        e->reference = reference, e->shown_now = show, e->parts = parts, e->position = position;
        e->direction = direction;
        e->title = TEXT_ID(2765);
        e->middle = TEXT_ID(2731);
        ooc_send1(g_view, SMSHIST_ENTRY, ooc_ptr(e));
    });
}

void ShowNow() {
    static const SmshistValues values{ooc_ptr(TEXT_ID(2765)), ooc_ptr(TEXT_ID(2731)), 0};
    InUi([] { ooc_send1(g_view, SMSHIST_SHOW, ooc_ptr(&values)); });
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = smshist_current() ? smshist_current()->state : 0; });
    return s;
}

smsreadApplication* Reader() {
    smsreadApplication* r = nullptr;
    InUi([&] { r = static_cast<smsreadApplication*>(DialogOfClass(&smsreadApplication_Class)); });
    return r;
}
bool ReaderShown() {
    return SettleUntil([] {
        smsreadApplication* r = Reader();
        return r && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE &&
               State() == SMH_ST_READER;
    });
}

// A reader that has been left runs its finishing delay: its expiry is
// sent once it runs, and the reader is gone.
::testing::AssertionResult ReaderFinished() {
    if (!SettleUntil([] {
            smsreadApplication* r = Reader();
            return r && r->g.timer_purpose == SMSREAD_TIMER_FINISH;
        }))
        return ::testing::AssertionFailure() << "the reader is not finishing";
    InUi([] {
        smsreadApplication* r = static_cast<smsreadApplication*>(DialogOfClass(&smsreadApplication_Class));
        ooc_send1(r, CM_TIMER_EXPIRY, r->g.timer);
    });
    if (!SettleUntil([] { return smsread_live() == 0; })) return ::testing::AssertionFailure() << "the reader stays";
    return ::testing::AssertionSuccess();
}

// Waits for the view's timer to run for `purpose`, then sends its expiry.
::testing::AssertionResult Expire(std::uint8_t purpose) {
    if (!SettleUntil([&] {
            bool running = false;
            InUi([&] { running = smshist_current() && smshist_current()->timer_purpose == purpose; });
            return running;
        }))
        return ::testing::AssertionFailure() << "no timer for purpose " << unsigned{purpose};
    InUi([] { ooc_send1(g_view, CM_TIMER_EXPIRY, smshist_current()->timer); });
    return ::testing::AssertionSuccess();
}

void Close() {
    const bool reader = smsread_live() > 0;
    InUi([] { ooc_send0(g_view, SMSHIST_END); });
    if (reader) ASSERT_TRUE(ReaderFinished());
    ASSERT_TRUE(SettleUntil([] { return smshist_live() == 0 && smsread_live() == 0; }));
}

// Shown newest first; a new message while the reader is open closes it
// and shows it again after one expiry; a part that comes meanwhile is kept;
// the reader's exits by key give 0 and 2.
void ShowAndRestart() {
    const unsigned blocks = LiveBlocks() + 1;  // the panel server's block of the first panel
    Create(300, 0);
    Part(u"first", 0, 0);
    ShowNow();
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(History(), Text(413) + u"first") << "one message and its introduction";
    smsreadApplication* shown = Reader();

    Part(u"second", 0, 1, 1, 1, SMS_HISTORY_SENT);
    EXPECT_EQ(State(), SMH_ST_RESTART);
    EXPECT_TRUE(ReaderFinished()) << "the open reader closed";
    Part(u"third", 0, 0);  // during the restart: kept
    ASSERT_TRUE(Expire(SMH_TIMER_RESTART));
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(History(), Text(413) + u"third\n" + Text(414) + u"second\n" + Text(413) + u"first");
    (void)shown;
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil([] { return g_results.size() == 1; }));
    EXPECT_EQ(g_results[0], SMSHIST_RESULT_A);
    EXPECT_EQ(State(), SMH_ST_READY) << "the view stays";
    ASSERT_TRUE(ReaderFinished());

    ShowNow();
    ASSERT_TRUE(ReaderShown());
    Key(kClearKey);
    ASSERT_TRUE(SettleUntil([] { return g_results.size() == 2; }));
    EXPECT_EQ(g_results[1], SMSHIST_RESULT_BACK);
    ASSERT_TRUE(ReaderFinished());
    Close();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A refused duplicate part leaves the open reader as it is; a part before
// the start block is freed.
void DuplicatesAndEarlyParts() {
    // The first panel shown keeps one block of the panel server.
    const unsigned blocks = LiveBlocks() + 1;
    Create(300, 0, false);
    Part(u"early");
    EXPECT_EQ(State(), SMH_ST_WAIT_START);
    const SmshistStart start{300, 0};
    InUi([&] { ooc_send1(g_view, SMSHIST_SETUP, ooc_ptr(&start)); });
    Part(u"a1", 9, 0, 2, 1);
    Part(u"a2", 9, 0, 2, 2);
    ShowNow();
    ASSERT_TRUE(ReaderShown());
    smsreadApplication* before = Reader();
    const std::u16string text = History();
    Part(u"a2 again", 9, 1, 2, 2);
    Settle();
    EXPECT_EQ(State(), SMH_ST_READER);
    EXPECT_EQ(Reader(), before) << "the same reader, still open";
    EXPECT_EQ(History(), text);
    EXPECT_EQ(text.find(u"early"), std::u16string::npos);
    Close();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A message whose last part never comes: the wait note for 300 ticks,
// then the history with the missing part marked. The End key on the wait
// note reports 2 without a reader.
void MissingParts() {
    const unsigned blocks = LiveBlocks() + 1;  // the panel server's block of the first panel
    Create(300, 0);
    Part(u"p1", 4, 0, 3, 1);
    Part(u"p2", 4, 1, 3, 2);
    EXPECT_EQ(State(), SMH_ST_WAIT_PARTS);
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = smshist_current() && smshist_current()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
        return open;
    })) << "the wait note";
    EXPECT_EQ(smsread_live(), 0u);
    ASSERT_TRUE(Expire(SMH_TIMER_PARTS));
    ASSERT_TRUE(ReaderShown());
    EXPECT_NE(History().find(Text(2654)), std::u16string::npos);
    Close();

    Create(300, 0);
    Part(u"q1", 5, 0, 3, 1);
    Part(u"q2", 5, 1, 3, 2);
    ASSERT_EQ(State(), SMH_ST_WAIT_PARTS);
    InUi([] { ooc_send(g_view, PANELAPP_NOTIFIED, 0xF4, 0, 0); });
    ASSERT_EQ(g_results.size(), 1u);
    EXPECT_EQ(g_results[0], SMSHIST_RESULT_BACK);
    EXPECT_EQ(State(), SMH_ST_READY);
    EXPECT_EQ(smsread_live(), 0u);
    Close();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A history longer than the capacity is cut at it, and the note says so
// once in the view's life.
void Truncation() {
    Create(20, SMS_HISTORY_DROPPED);
    Part(u"0123456789", 0, 0);
    Part(u"abcdefghij", 0, 0);
    ShowNow();
    ASSERT_TRUE(ReaderShown());
    EXPECT_LE(History().size(), 20u);
    auto notices = [] {
        unsigned n = 0;
        for (const void* p : Notes()) n += p == &NOTE_NOTICE;
        return n;
    };
    EXPECT_TRUE(SettleUntil([&] { return notices() == 1; }));
    Part(u"ABCDEFGHIJ");
    ASSERT_TRUE(ReaderFinished());
    ASSERT_TRUE(Expire(SMH_TIMER_RESTART));
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(notices(), 1u) << "once";
    Close();
}

TEST(Smshist, ShownNewestFirstRestartedOnANewMessageAndLeftByKeys) { dialog_test::Run(ShowAndRestart); }
TEST(Smshist, RefusedDuplicateKeepsTheReaderAndEarlyPartIsFreed) { dialog_test::Run(DuplicatesAndEarlyParts); }
TEST(Smshist, MissingPartsWaitAndTheEndKeyOnTheWaitNote) { dialog_test::Run(MissingParts); }
TEST(Smshist, TruncatedHistoryNotedOnce) { dialog_test::Run(Truncation); }

}  // namespace
}  // namespace smshist_test
