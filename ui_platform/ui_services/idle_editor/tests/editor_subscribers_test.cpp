// The idle editor's key subscribers on a running task: who is told of a
// panel notification after a series of registrations, removals and starts.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "editor_app.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "os.h"
#include "panel_app.h"
#include "zn.h"

namespace editor_subscribers_test {

namespace {

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_U", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

// A subscriber: each event it is told is noted with its name.
struct Subscriber {
    const OocClass* cls;
    char name;
};
std::string g_told;
OocWord Told(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (id == PANELAPP_NOTIFIED && a1 == 17) g_told += static_cast<Subscriber*>(o)->name;
    return 0;
}
const OocEvent kSubscriberEvents[] = {{PANELAPP_NOTIFIED, Told}, {0, nullptr}};
const OocClass Subscriber_Class = {&Subscriber_Class, nullptr, kSubscriberEvents, 1, sizeof(Subscriber), "Subscriber"};
Subscriber g_a{&Subscriber_Class, 'A'}, g_b{&Subscriber_Class, 'B'};

// Steps: 'a'/'b' adds A/B as a key subscriber, 'A'/'B' removes it, 'l'
// adds A as a long-soft-key subscriber, 's' starts the editor.
void Apply(char step) {
    void* e = EditorApp_object();
    switch (step) {
        case 'a': ooc_send(e, EDITOR_ADD_SUBSCRIBER, ooc_ptr(&g_a), 0, 0); break;
        case 'b': ooc_send(e, EDITOR_ADD_SUBSCRIBER, ooc_ptr(&g_b), 0, 0); break;
        case 'A': ooc_send(e, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(&g_a), 0, 0); break;
        case 'B': ooc_send(e, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(&g_b), 0, 0); break;
        case 'l': ooc_send(e, EDITOR_ADD_LONG_SUBSCRIBER, ooc_ptr(&g_a), 0, 0); break;
        case 's': ooc_send0(e, CL_START); break;
        default: ADD_FAILURE() << "no step " << step;
    }
}

void Run() {
    std::array<std::uint8_t, 0x100> routes{};
    routes.fill(ZN_TASK_NONE);
    routes[kCmX] = kTaskX;
    routes[EDITOR_APP_OBJECT] = kTaskX;
    zn_object_table_use(routes.data(), static_cast<std::uint16_t>(routes.size()));
    zn_init();
    CM_TaskLoop_Init(kLoop);
    EditorApp_create(EDITOR_APP_OBJECT);
    ASSERT_NE(EditorApp_object(), nullptr);

    struct Case {
        const char* what;
        const char* steps;
        const char* told;  // in order, once per registration
        unsigned count, long_count;
    };
    const Case cases[] = {
        {"in the order registered", "ab", "AB", 2, 0},
        {"a subscriber registered twice is told twice", "aa", "AA", 2, 0},
        {"removal takes every registration and keeps the order", "abaA", "B", 1, 0},
        {"removing one never registered changes nothing", "aB", "A", 1, 0},
        {"start empties the key subscribers", "abs", "", 0, 0},
        {"registered after the start", "asb", "B", 1, 0},
        {"start keeps the long-soft-key subscribers", "las", "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from a started editor with no subscriber of either kind.
        Apply('s');
        while (EditorApp_subscriber_count() > 0) Apply('A'), Apply('B');
        ooc_send(EditorApp_object(), EDITOR_REMOVE_LONG_SUBSCRIBER, ooc_ptr(&g_a), 0, 0);
        ASSERT_EQ(EditorApp_long_subscriber_count(), 0u);
        for (const char* s = c.steps; *s; ++s) Apply(*s);
        g_told.clear();
        ooc_send(EditorApp_object(), PANELAPP_NOTIFIED, 17, 0, 0);
        EXPECT_EQ(g_told, c.told);
        EXPECT_EQ(EditorApp_subscriber_count(), c.count);
        EXPECT_EQ(EditorApp_long_subscriber_count(), c.long_count);
    }

    // Full lists: the 21st key subscriber and the 6th long-soft-key
    // subscriber are refused after the assertion; the others stay.
    Apply('s');
    ooc_send(EditorApp_object(), EDITOR_REMOVE_LONG_SUBSCRIBER, ooc_ptr(&g_a), 0, 0);
    ASSERT_EQ(EditorApp_subscriber_count() + EditorApp_long_subscriber_count(), 0u);
    struct Full {
        std::uint16_t add;
        unsigned max;
        unsigned (*count)();
    };
    const Full full[] = {{EDITOR_ADD_SUBSCRIBER, EDITOR_APP_MAX_SUBSCR, EditorApp_subscriber_count},
                         {EDITOR_ADD_LONG_SUBSCRIBER, EDITOR_APP_MAX_LSKPSUBSCR, EditorApp_long_subscriber_count}};
    for (const Full& f : full) {
        for (unsigned k = 0; k < f.max; ++k) ooc_send(EditorApp_object(), f.add, ooc_ptr(&g_a), 0, 0);
        const unsigned long asserted = host::assert_report_count();
        ooc_send(EditorApp_object(), f.add, ooc_ptr(&g_b), 0, 0);
        EXPECT_EQ(host::assert_report_count(), asserted + 1);
        EXPECT_EQ(f.count(), f.max);
    }
    g_told.clear();
    ooc_send(EditorApp_object(), PANELAPP_NOTIFIED, 17, 0, 0);
    EXPECT_EQ(g_told, std::string(EDITOR_APP_MAX_SUBSCR, 'A'));
}

void Task() {
    Run();
    kt::finish();
}

TEST(IdleEditorSubscribers, ToldOncePerRegistrationUntilTheStart) {
    kt::Tables t;
    t.task(kTaskX, "TASK_U", Task, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace editor_subscribers_test
