/*
 * Drives the real phonebook browser from the test thread. Each helper enters the UI task through
 * InUi, finds the browser with Browser and copies out what it needs, so no browser pointer is used
 * outside that task. AddTo and Run set up the phone, and Up has to succeed before the other
 * helpers find contacts to show. Pick joins Idle, Highlighted and Key into one user action, while
 * Hold keeps a second browser in g_held, which Browser hides from the lookups.
 */
#include "sms_pb_browser.h"

#include <gtest/gtest.h>

#include <string>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "contacts_frame.h"
#include "ooc.h"
#include "panel_app.h"
#include "ui_scenario.h"

namespace sms_pb {

namespace {
void* g_held = nullptr;
}  // namespace

void AddTo(dialog_test::PhoneExtras& x) {
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
}

void Run(void (*scenario)()) { dialog_test::Run(scenario, pb_test_phone::PndTask, 120000); }

void Up(const std::vector<Entry>& contacts) {
    // A pointer left from an earlier phone could equal a new browser's address, and Browser would
    // then hide the one under test.
    g_held = nullptr;
    dialog_test::InUi([] {
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        settings_store_standin_reset();
    });
    pb_test_phone::Up();
    // A fatal assertion only leaves the function it is in, so the failure has to be looked for
    // here before contacts are written.
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Write(contacts);
    // The phone's contacts as the memory in use, as the memory setting sets
    // it (without a SIM here the phone and SIM list would stand empty).
    dialog_test::InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
        kmf_sb_node* d = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(d)[PB_SB_VALUE] = PB_MEM_PHONE;
        kmf_sb_append(n, d);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, pb_test_phone::Writer(), m);
    });
    // The request is only sent above; the server takes it in its own task, so the new setting is
    // polled for.
    EXPECT_TRUE(dialog_test::SettleUntil([] { return pb_default_memory_get() == PB_MEM_PHONE; }, 40))
        << "the memory in use set";
}

mbrApplication* Browser() {
    auto* b = static_cast<mbrApplication*>(dialog_test::DialogOfClass(&mbrApplication_Class));
    return b && b != g_held ? b : nullptr;
}

bool There() {
    bool there = false;
    dialog_test::InUi([&] { there = Browser() != nullptr; });
    return there;
}

bool Idle() {
    bool idle = false;
    dialog_test::InUi([&] {
        const mbrApplication* b = Browser();
        idle = b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
    return idle;
}

// An empty string means no browser, no rows or an entry without a name; Pick waits for Idle first
// to tell these apart.
std::u16string Highlighted(std::int16_t* location) {
    std::u16string s;
    dialog_test::InUi([&] {
        const mbrApplication* b = Browser();
        if (!b || !b->rows) return;
        const MbrRow& r = b->rows[b->highlight];
        s = reinterpret_cast<const char16_t*>(r.name);
        if (location) *location = r.location;
    });
    return s;
}

void Key(std::uint16_t code) {
    dialog_test::InUi([&] {
        if (mbrApplication* b = Browser()) ooc_send(b, PANELAPP_NOTIFIED, code, 0, 0);
    });
}

// What the browser shows, for a failure's message.
std::string Shown() {
    std::string out = "no browser";
    dialog_test::InUi([&] {
        const mbrApplication* b = Browser();
        if (!b) return;
        out = "state " + std::to_string(b->g.state) + " busy " + std::to_string(b->busy) + " ready " +
              std::to_string(b->panel_ready) + " memory " + std::to_string(b->memory) + " count " +
              std::to_string(b->count);
    });
    return out;
}

bool Pick(const std::u16string& name, std::uint16_t code, std::int16_t* location) {
    if (!dialog_test::SettleUntil(Idle, 40)) {
        ADD_FAILURE() << "no browser's list: " << Shown();
        return false;
    }
    // At most 20 moves: a target two rows down takes two, and one further than 20 is reported as
    // missing. Idle is awaited after each move so that the next comparison reads a settled list.
    for (int i = 0; i < 20 && Highlighted() != name; ++i) {
        Key(MBR_NTF_DOWN);
        if (!dialog_test::SettleUntil(Idle, 40)) {
            ADD_FAILURE() << "the list did not move";
            return false;
        }
    }
    // Read once more to tell a match from the loop running out, and to give the caller the
    // location of the final row.
    if (Highlighted(location) != name) {
        ADD_FAILURE() << "no such entry in the list";
        return false;
    }
    Key(code);
    return true;
}

MbrListStart StartRecord() {
    MbrListStart s{};
    dialog_test::InUi([&] {
        const mbrApplication* b = Browser();
        // Only variant 0 is read as a list start record; other variants leave the result zeroed.
        if (b && b->start && b->variant == 0) s = *static_cast<const MbrListStart*>(b->start);
    });
    return s;
}

void Hold(bool busy) {
    if (busy) {
        dialog_test::InUi([] {
            g_held = mbrApplication_create(0, dialog_test::Caller());
            ASSERT_NE(g_held, nullptr);
        });
        dialog_test::Settle();
        return;
    }
    dialog_test::InUi([] {
        if (g_held) ooc_send0(g_held, CFRAME_TERMINATE);
    });
    EXPECT_TRUE(dialog_test::SettleUntil([] {
        bool there = true;
        // Browser would not do here: it hides the held browser and would report it gone at once.
        dialog_test::InUi([&] { there = mbr_exists(); });
        return !there;
    })) << "the held browser ended";
    // Cleared only after the wait, so that Browser goes on hiding the held browser while it ends.
    g_held = nullptr;
}

}  // namespace sms_pb
