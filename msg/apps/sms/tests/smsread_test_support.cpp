/*
 * Turns what the reader sends to its owner into plain records that a test can check outside the UI
 * task. A result handler copies the answers out of the reader's records and then frees them, while
 * an observer notes the panel commands; one mutex guards the three lists they fill. Begin has to
 * run before Start, because it empties the lists and installs both hooks. Start then creates the
 * reader in the UI task, and the wait helpers poll its state and report a failed assertion when
 * the harness stops waiting.
 */
#include "smsread_test_support.h"

#include <mutex>

#include "cm_timer.h"
#include "sms_msg.h"

namespace smsread_test {

// Not cleared when the reader frees itself, only by Begin and by a successful Gone. That is why
// the waits ask smsread_live() before they follow it.
smsreadApplication* g_reader = nullptr;
bool g_end_in_handler = false;
bool g_free_as_stored = false;

namespace {
// The getters copy a whole list under this lock, so a test can walk its copy while new entries
// arrive.
std::mutex g_support_lock;
std::vector<Outcome> g_outcomes;
std::vector<std::uint16_t> g_items;
std::vector<Command> g_commands;

void Observe(std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_support_lock);
    g_commands.push_back({code, a1, a2, a3});
}
}  // namespace

std::u16string U(const void* text) {
    std::u16string s;
    // A null text gives an empty string, and the copy ends at 2000 characters even if no
    // terminator has come.
    for (const auto* p = static_cast<const ucs2_char*>(text); p && *p && s.size() < 2000; ++p)
        s += static_cast<char16_t>(*p);
    return s;
}

void Begin() {
    ServersReset();
    {
        std::lock_guard<std::mutex> lock(g_support_lock);
        g_outcomes.clear();
        g_items.clear();
        g_commands.clear();
    }
    g_reader = nullptr;
    g_end_in_handler = false;
    g_free_as_stored = false;
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        Outcome o;
        o.event = r.event;
        if (r.event == SMSREAD_ITEM_CHANGED) {
            // An item change carries a number and no record, so it goes to its own list and
            // nothing is freed.
            std::lock_guard<std::mutex> lock(g_support_lock);
            g_items.push_back(static_cast<std::uint16_t>(r.a1));
            return;
        }
        if (r.event == SMSREAD_ANSWER_SUBBLOCK) {
            auto* res = ooc_as<SmsreadSubblockResult>(r.a1);
            o.answer = res->answer;
            // The text has to be copied before the record that holds it is freed below.
            o.header = U(res->header);
            if (g_free_as_stored) smsread_result_free(reinterpret_cast<SmsreadResult*>(res));
            else smsread_subblock_result_free(res);
        } else if (r.event == SMSREAD_ANSWER_STORED) {
            auto* res = ooc_as<SmsreadResult>(r.a1);
            o.answer = res->answer;
            o.header = U(res->header);
            // Tells a result without a message from one whose message text is empty.
            o.with_message = res->message != nullptr;
            if (res->message) o.message_text = U(res->message->text);
            smsread_result_free(res);
        } else if (r.event == SMSREAD_ANSWER_LIST || r.event == SMSREAD_ANSWER_MESSAGE) {
            auto* res = ooc_as<SmsreadOutcome>(r.a1);
            o.answer = res->answer;
            if (g_free_as_stored) smsread_result_free(reinterpret_cast<SmsreadResult*>(res));
            else smsread_outcome_free(res);
        } else {
            return;
        }
        {
            // The lock ends with this block, before the reader is sent its end: the mutex is not
            // recursive, and a panel command reported during that send would lock it again in
            // Observe.
            std::lock_guard<std::mutex> lock(g_support_lock);
            g_outcomes.push_back(o);
        }
        if (g_end_in_handler && g_reader) ooc_send0(g_reader, SMSREAD_END);
    });
    dialog_test::InUi([] { smsread_observe_commands(Observe); });
}

void Start(std::uint16_t event, const void* record) {
    dialog_test::InUi([&] {
        g_reader = static_cast<smsreadApplication*>(smsreadApplication_create(0, dialog_test::Caller()));
        // A failure here leaves only the lambda: the event is not sent, but the calling test runs
        // on.
        ASSERT_NE(g_reader, nullptr);
        ooc_send1(g_reader, event, ooc_ptr(record));
    });
}

std::vector<Outcome> Outcomes() {
    std::lock_guard<std::mutex> lock(g_support_lock);
    return g_outcomes;
}

std::vector<std::uint16_t> ItemReports() {
    std::lock_guard<std::mutex> lock(g_support_lock);
    return g_items;
}

std::vector<Command> Commands() {
    std::lock_guard<std::mutex> lock(g_support_lock);
    return g_commands;
}

void ClearCommands() {
    std::lock_guard<std::mutex> lock(g_support_lock);
    g_commands.clear();
}

::testing::AssertionResult InState(std::uint8_t state) {
    if (dialog_test::SettleUntil([&] { return smsread_live() > 0 && g_reader && g_reader->g.state == state; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "reader not in state " << unsigned{state};
}

::testing::AssertionResult Shown() {
    if (dialog_test::SettleUntil([] {
            return smsread_live() > 0 && g_reader && g_reader->g.state == SMSREAD_ST_SHOWN &&
                   g_reader->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                   g_reader->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the message panel is not shown";
}

::testing::AssertionResult Gone() {
    if (dialog_test::SettleUntil([] { return smsread_live() == 0; })) {
        g_reader = nullptr;
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the reader is still there";
}

::testing::AssertionResult Expire(std::uint8_t purpose) {
    if (!dialog_test::SettleUntil([&] { return smsread_live() > 0 && g_reader && g_reader->g.timer_purpose == purpose; }))
        return ::testing::AssertionFailure() << "no timer for purpose " << unsigned{purpose};
    // Sends the expiry by hand with the reader's own timer value, so the test need not wait out
    // the real time.
    dialog_test::InUi([] { ooc_send1(g_reader, CM_TIMER_EXPIRY, g_reader->g.timer); });
    return ::testing::AssertionSuccess();
}

// Follows g_reader unchecked, as Header does, so wait for a state of the reader first.
std::u16string ItemText() {
    std::u16string s;
    dialog_test::InUi([&] { s = U(reinterpret_cast<const void*>(g_reader->item_text)); });
    return s;
}

std::u16string Header() {
    std::u16string s;
    dialog_test::InUi([&] { s = U(g_reader->detail.header); });
    return s;
}

}  // namespace smsread_test
