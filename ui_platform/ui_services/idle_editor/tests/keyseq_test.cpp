// Key sequences on a running task: the idle editor service's text reaches
// the patterns' objects as partial and match indications, and other objects
// subscribe and unsubscribe their own sequences.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "editor_app.h"
#include "cm_connlayer.h"
#include "editor_ksd.h"
#include "fw_test_support.h"
#include "keyseq_msgs.h"
#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

namespace keyseq_test {

namespace {

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[10];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_U", 10, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

// What an object received: {transaction, id, sequence, status}.
struct Got {
    std::uint16_t object;
    std::uint8_t transaction, id;
    std::uint16_t sequence;
    std::uint8_t status;
    bool operator==(const Got&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << std::hex << "{0x" << g.object << " t" << std::dec << int(g.transaction) << " 0x" << std::hex
              << int(g.id) << std::dec << " seq " << g.sequence << " st " << int(g.status) << "}";
}
std::vector<Got> g_got;

void Keep(TestObj* self, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    std::uint16_t sequence = 0;
    if (n >= 4) std::memcpy(&sequence, p + 2, 2);
    g_got.push_back({self->cl.object, p[0], p[1], sequence, static_cast<std::uint8_t>(n >= 6 ? p[4] : 0)});
    CM_KMFMes_Free(p);
}

// Delivers what this task's objects sent each other: the local queue and
// the messages waiting in the task's mailbox (answers through proxies).
void Settle() {
    for (;;) {
        while (CM_ComMgr_DrainLocalQueue() != 0) CM_ComMgr_UpdateSubscriptions();
        CM_ComMgr_UpdateSubscriptions();
        if (os_msg_count_read() == 0) break;
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}

// The patterns' objects and two subscribers, all in this task.
void Routes() {
    static const std::array<std::uint8_t, 0x100> table = [] {
        std::array<std::uint8_t, 0x100> t{};
        t.fill(ZN_TASK_NONE);
        for (int o : {int(kCmX), 0x72, 0x8E, 0xC8, 0x91, 0x7A, 0x97, 0x8A, 0x24, 0x25}) t[o] = kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

std::vector<Got> Take() {
    Settle();
    std::vector<Got> out;
    out.swap(g_got);
    return out;
}

// A subscription request 0x0E60 (or 0x0E61) from a subscriber's object.
void Request(std::uint16_t from, std::uint8_t id, std::uint8_t transaction, std::uint16_t sequence,
             const std::u16string& pattern, bool terminated = true) {
    const std::uint32_t size = 4 + static_cast<std::uint32_t>((pattern.size() + (terminated ? 1 : 0)) * 2);
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    m[0] = transaction;
    m[1] = id;
    std::memcpy(m + 2, &sequence, 2);
    std::memcpy(m + 4, pattern.data(), size - 4);
    CLProxy proxy{};
    CLProxy_Init(&proxy, &CLProxyAuto_Class, from, 0, 0, 0);
    ooc_send(const_cast<OocClass*>(&EditorApp_Class), CL_MESSAGE_IN, ooc_ptr(&proxy), ooc_ptr(m),
             0x0E00u | id);
    Settle();
}

// KMFPrep's check of a new idle text; the check's status.
std::uint32_t CheckText(const char16_t* text) {
    std::uint32_t length = 0;
    while (text && text[length]) ++length;
    std::uint32_t status = 0;
    ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_CHECK, ooc_ptr(&status), ooc_ptr(text), length);
    return status;
}

TestObj g_objs[8];
std::vector<Seen> g_seen;

void Run() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    const std::uint16_t objects[] = {0x8E, 0xC8, 0x91, 0x7A, 0x97, 0x8A, 0x24, 0x25};
    for (unsigned k = 0; k < 8; ++k) {
        TestObj* o = make_obj(&g_objs[k], objects[k], 0, &g_seen);
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    EditorApp_create(EDITOR_APP_OBJECT);
    ASSERT_NE(EditorApp_object(), nullptr);
    EXPECT_EQ(kmfprep_pattern_count(), 16u);
    Take();

    struct Typed {
        const char16_t* text;
        std::uint32_t status;
        std::vector<Got> got;  // transaction ids from 129 on
    };
    const Typed typed[] = {
        // "*#0" begins the IMEI sequence and no other.
        {u"*#0", 1, {{0x8E, 129, 0x67, 2, 0}}},
        {u"*#06#", 2, {{0x8E, 130, 0x66, 2, 0}}},
        {u"**04", 1, {{0xC8, 131, 0x67, 4, 0}, {0xC8, 132, 0x67, 5, 0}}},
        {u"**04*", 2, {{0xC8, 133, 0x66, 4, 0}}},
        {u"**04*1", 0, {}},
    };
    for (const Typed& t : typed) {
        EXPECT_EQ(CheckText(t.text), t.status);
        EXPECT_EQ(Take(), t.got);
    }

    // Subscriptions: the same sequence again from the same subscriber is
    // refused with 4, from another subscriber taken.
    Request(0x24, 0x60, 7, 40, u"*#77#");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 7, 0x62, 40, 0}}));
    Request(0x24, 0x60, 8, 40, u"*#78#");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 8, 0x63, 40, 4}}));
    Request(0x25, 0x60, 9, 40, u"*#77#");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x25, 9, 0x62, 40, 0}}));
    EXPECT_EQ(kmfprep_pattern_count(), 17u);  // the same pattern is kept once
    // A pattern without its terminator in the message.
    Request(0x24, 0x60, 10, 41, u"*#79#", false);
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 10, 0x63, 41, 2}}));
    EXPECT_EQ(CheckText(u"*#77#"), 2u);
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 134, 0x66, 40, 0}}));
    // Unsubscribing.
    Request(0x24, 0x61, 11, 99, u"");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 11, 0x65, 99, 1}}));
    Request(0x24, 0x61, 12, 40, u"");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x24, 12, 0x64, 40, 0}}));
    EXPECT_EQ(kmfprep_pattern_count(), 16u);

    // The counter wraps: the 128th indication after the start uses 128.
    unsigned sent = 6;
    while (sent < 127) {
        CheckText(u"*#0");
        ++sent;
    }
    Take();
    CheckText(u"*#0");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x8E, 128, 0x67, 2, 0}}));
    CheckText(u"*#0");
    EXPECT_EQ(Take(), (std::vector<Got>{{0x8E, 129, 0x67, 2, 0}}));
}

void Task() {
    Run();
    kt::finish();
}

TEST(IdleEditorKeySequences, IndicationsAndSubscriptions) {
    kt::Tables t;
    t.task(kTaskX, "TASK_U", Task, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace keyseq_test
