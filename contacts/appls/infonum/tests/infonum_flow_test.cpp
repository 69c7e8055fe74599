// The information numbers on a running UI task (the common dialogs'
// harness): the SIM server, the network server and the menu server are
// recorders; the SIM server's recorder answers the entry requests as the
// information numbers service does, moving with the service's own
// navigation over a test's status table; the dialler is its double.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "info_num_service.h"
#include "infonum.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_app.h"
#include "object_recorder.h"
#include "panel_app.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace infonum_cases {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// The slot numbers under which the recorders are registered. Hook tells the servers apart by them,
// and Sent picks a server's messages by them.
enum Slot { kMenu, kSim, kNet };
constexpr std::uint16_t kSimRecorder = 0x13E;
constexpr std::uint16_t kUp = 0xE007, kDown = 0xE008, kSelect = 0xE003, kCall = 0xE005, kBack = 0xE004,
                        kEnd = 0xE002;

// ---- The scripted service ----

struct Record {
    const char* name;
    const char* number;
    // Found sends bit 0x10 as the premium byte and bit 0x20 as the network byte. In the trees
    // below the low digit is the level: 0x01 top, 0x02 one below.
    std::uint8_t status;
};
// The case's body fills this before the view opens, and the hook reads it for each entry request.
// It outlives a case, so a body that opens the list sets its own tree first.
std::vector<Record> g_tree;
std::uint8_t g_network_flag = 0;
std::vector<Bytes> g_entry_requests;

// Builds the answer for a record that exists; `index` must be below the tree's size. Record 3 of
// kCardTree, Taxi 0800, gives index 3, flags 0 and 0, lengths 4 and 4, then 8 + 8 bytes of text,
// 25 bytes in all.
Bytes Found(std::uint8_t tid, std::uint8_t index) {
    const Record& r = g_tree[index];
    const std::string name = r.name, number = r.number;
    Bytes b = {tid,
               0x38,
               0x0C,
               0x28,
               index,
               static_cast<std::uint8_t>(r.status & 0x10 ? 1 : 0),
               static_cast<std::uint8_t>(r.status & 0x20 ? 1 : 0),
               static_cast<std::uint8_t>(name.size()),
               static_cast<std::uint8_t>(number.size())};
    // The name goes before the number, and each character becomes two bytes with a zero high byte,
    // so the scripted texts have to be plain ASCII for the lengths to be right.
    for (const std::string* t : {&name, &number})
        for (const char c : *t) b.insert(b.end(), {0, static_cast<std::uint8_t>(c)});
    return b;
}
// Plays one entry request: byte 4 is the record to start from, bytes 5 to 7 go to the navigation
// as they are. The caller has to make sure that q[0] exists, because `none` echoes it before the
// size is looked at.
Bytes Answer(const std::uint8_t* q, std::uint32_t size) {
    const Bytes none = {q[0], 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> table;
    for (const Record& r : g_tree) table.push_back(r.status);
    const auto count = static_cast<std::uint8_t>(table.size());
    // An empty tree ends here, which is how NoEntries gets its answer of status 0x29.
    if (size < 8 || count == 0 || q[4] >= count) return none;
    std::uint8_t index = q[4];
    // The navigation moves `index` in place. A result outside the table counts as none too, so
    // Found never indexes past the tree.
    if (info_num_navigate(table.data(), count, &index, q[5], q[6], q[7]) != 0 || index >= count) return none;
    return Found(q[0], index);
}

// Runs for the messages the recorders receive and answers by slot and by the id in byte 1. A
// message that matches no branch is left unanswered.
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t size) {
    if (size < 2) return;
    if (slot == kSim && p[1] == 0x37) {
        // Kept before the answer goes out, so requests the service turns down are counted as well.
        g_entry_requests.emplace_back(p, p + size);
        rec::Reply(self, sender, p, Answer(p, size));
    } else if (slot == kSim && p[1] == 0x2F) {
        Bytes a(16, 0);
        // The value 3 in byte 12 sets bits 0 and 1 of the word at bytes 12 to 15 when the host is
        // little-endian, and the application goes on to ask for the profile.
        a[1] = 0x30, a[2] = 0x3F, a[3] = 1, a[12] = 0x03;
        rec::Reply(self, sender, p, a);
    } else if (slot == kSim && p[1] == 0x31) {
        Bytes a(48, 0);
        a[1] = 0x32, a[2] = 0x3B, a[3] = 1, a[4] = 3, a[44] = 1;
        rec::Reply(self, sender, p, a);
    } else if (slot == kNet && p[1] == 0x00) {
        // The recorder has no resource of its own: its answer goes out as
        // the network server's.
        rec::SendFrom(self, INFONUM_RES_NETWORK, INFONUM_OBJECT, {p[0], 0x01, 0, 1, 0, 8, g_network_flag, 0, 0, 0, 0, 0});
    }
}

// ---- The phone ----

bool g_answering = true;
// Builds the phone for one case inside the UI task. Routes and recorders come first, then the
// hook, then the application, and CL_START last, so that whatever the application sends at its
// start already has a receiver.
void Up() {
    InUi([] {
        // This lambda runs in the UI task, so the running task is the one that the recorders and
        // the application are routed to.
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, INFONUM_OBJECT, kSimRecorder}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSim, kSimRecorder, CFRAME_RES_SIM), 0);
        // The recorder in the place the phone's names give the network
        // server.
        const auto net = static_cast<std::uint16_t>(zn_name_query(INFONUM_RES_NETWORK) & 0x3FF);
        // The number indexes the routes just below, so a name that resolves to 0 stops the set-up
        // here.
        ASSERT_NE(net, 0);
        routes[net] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kNet, net, 0), 0);
        rec::Clear();
        // Without the hook the servers record but stay silent. Status and check cases use that to
        // stop the application between two answers and to send their own.
        rec::SetHooks(g_answering ? Hook : nullptr, nullptr);
        g_entry_requests.clear();
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        infonumApplication_forget();
        infonumApplication_create(INFONUM_OBJECT);
        ooc_send0(infonumApplication_instance(), CL_START);
    });
    Settle();
}
// The hook goes first, so that nothing is answered while the dialler's double and the application
// are taken away.
void Down() {
    InUi([] {
        rec::SetHooks(nullptr, nullptr);
        dial_double::Delete();
        infonumApplication_forget();
    });
}
void RunCase(void (*body)()) {
    // The lambda given to Run captures nothing, and a static can be used in it without a capture.
    // It is set anew on each call.
    static void (*s_body)() = nullptr;
    s_body = body;
    PhoneExtras x;
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run([] {
        Up();
        // A failed ASSERT inside Up leaves only its lambda, not the case, so the failure has to be
        // asked for here. Down runs either way, also after an ASSERT has left the body early.
        if (!::testing::Test::HasFatalFailure()) s_body();
        Down();
    });
}

infonumApplication* App() { return infonumApplication_instance(); }
// Read inside the UI task, where the application lives. The 0xFF is only the value before the
// read.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App()->app_state; });
    return s;
}
// Returns the payloads with this id in recorded order, counting from the last rec::Clear. Payloads
// too short to have an id are passed over.
std::vector<Bytes> Sent(int slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// Sent under the SIM server's resource and settled before returning, so a caller can check the
// state on its next line.
void FromSim(const Bytes& m) {
    InUi([&] { rec::SendFrom(rec::Object(kSim), CFRAME_RES_SIM, INFONUM_OBJECT, m); });
    Settle();
}
// Byte 2 is the service the report is about, 0x0C, and byte 3 its status, 0x0B for ready. The rows
// of kStatuses change these two bytes or the length.
const Bytes kReady = {0, 0xEF, 0x0C, 0x0B, 8, 1};

// The menu's selection of the row.
void Select(std::uint16_t code = INFONUM_MENU_CODE, std::uint8_t how = 1) {
    // The code travels high byte first: 114 gives 0 and 114, 0xFFFF gives 0xFF twice. Nothing is
    // settled here, so the caller has to wait for the effect.
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, INFONUM_OBJECT,
                      {0, 0, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), how, 0});
    });
}
std::string Where();
// Needs the list state and the open panel together; the state alone would also count a list whose
// panel has not reached that condition yet.
bool ListOpen() {
    bool open = false;
    InUi([&] {
        open = App()->app_state == INFONUM_S_LIST && App()->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return open;
}
// Text for failure messages only: the state, the panel and the message counts at the moment a wait
// gave up.
std::string Where() {
    std::string w;
    InUi([&] {
        w = "state " + std::to_string(App()->app_state) + " panel " + std::to_string(App()->g.panel_state) +
            " owner " + std::to_string(App()->g.panel_owner) + " requests " + std::to_string(g_entry_requests.size()) +
            " net " + std::to_string(rec::Messages(kNet).size()) + " sim " + std::to_string(rec::Messages(kSim).size()) +
            " panel " + std::to_string(PanelOf(App()) != nullptr) + " child " + std::to_string(ChildOf(App(), 2) != nullptr);
    });
    return w;
}
// Available, then the view opened on the list.
void Opened() {
    // The tree must be set and the hook in place before this, because the checks and the first
    // entries are answered from them. A failed ASSERT returns only to the caller, which is why
    // callers test HasFatalFailure afterwards.
    FromSim(kReady);
    ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_AVAILABLE; }, 40));
    Select();
    ASSERT_TRUE(SettleUntil(ListOpen, 40)) << "the list: " << Where();
}

// Copies up to the terminator; a null pointer gives an empty string.
std::u16string U(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
struct Shown {
    std::u16string first_name, second_name;
    std::uint32_t more, current;
};
// Copies the two slots out of the UI task so that they can be compared at leisure. The view has to
// be open, since `window` is null once it has closed.
Shown Window() {
    Shown s{};
    InUi([&] {
        auto* a = App();
        s.first_name = U(a->window[0].name);
        // Index 0xFF marks a slot without an entry, as on a level of one, and its name is not
        // looked at.
        s.second_name = a->window[1].index == 0xFF ? u"" : U(a->window[1].name);
        s.more = a->more;
        s.current = a->current;
    });
    return s;
}
// Sends the key and waits until the entry requests it caused are answered. The outcome of the wait
// is dropped, so a caller that depends on the new state checks it itself.
void Press(std::uint16_t key) {
    Key(key);
    SettleUntil([] { return State() != INFONUM_S_REQUESTING; }, 40);
}
std::u16string Highlighted() {
    const Shown s = Window();
    return s.current == 0 ? s.first_name : s.second_name;
}

// ---- Availability ----

struct StatusCase {
    const char* what;
    Bytes indication;
    std::uint8_t state;
    bool hidden;
};
const StatusCase kStatuses[] = {
    {"the file ready", kReady, INFONUM_S_CPHS_CHECK, false},
    // The CPHS information read (service 0x0D) is not the file's report.
    {"another service ready", {0, 0xEF, 0x0D, 0x0B, 8, 1}, INFONUM_S_WAIT_SIM, false},
    {"the file failed", {0, 0xEF, 0x0C, 0x0C, 8, 1}, INFONUM_S_UNAVAILABLE, true},
    {"no file", {0, 0xEF, 0x0C, 0x24, 8, 1}, INFONUM_S_UNAVAILABLE, true},
    {"another status", {0, 0xEF, 0x0C, 0x01, 8, 1}, INFONUM_S_WAIT_SIM, false},
    {"five bytes", {0, 0xEF, 0x0C, 0x0B, 8}, INFONUM_S_WAIT_SIM, false},
};
// The case bodies are plain functions without parameters, so the loops in the tests pass the
// current row through this index.
int g_case = 0;
void StatusReports() {
    const StatusCase& c = kStatuses[g_case];
    EXPECT_EQ(State(), INFONUM_S_WAIT_SIM);
    g_answering = false;
    FromSim(c.indication);
    // No server answers in this case, so a ready report stays visible as INFONUM_S_CPHS_CHECK
    // instead of running on to available.
    EXPECT_EQ(State(), c.state);
    const auto hides = Sent(kMenu, 5);
    if (c.hidden) {
        ASSERT_EQ(hides.size(), 1u);
        // Bytes 2 and 3 carry the menu code 114, high byte first, the row to be hidden.
        EXPECT_EQ(hides[0], (Bytes{0, 5, 0, 114, 1, 0, 0, 0}));
    } else {
        EXPECT_TRUE(hides.empty());
    }
    if (c.state == INFONUM_S_CPHS_CHECK) EXPECT_EQ(Sent(kSim, 0x2F), (std::vector<Bytes>{{0, 0x2F, 0x3F, 0}}));
    // The menu is not served while unavailable or waiting.
    Select();
    Settle();
    EXPECT_EQ(State(), c.state);
    // Opening the view starts with a request to the network server, so none recorded shows that
    // the selection was ignored.
    EXPECT_TRUE(Sent(kNet, 0).empty());
}
TEST(InfonumFlow, TheFileReportDecidesTheChecks) {
    for (g_case = 0; g_case < static_cast<int>(std::size(kStatuses)); ++g_case) {
        SCOPED_TRACE(kStatuses[g_case].what);
        // Set before RunCase because Up reads it when it chooses the hook, and put back afterwards
        // for the tests that need answers.
        g_answering = false;
        RunCase(StatusReports);
        g_answering = true;
    }
}

// An empty `profile` means that the CPHS answer already fails, and then the profile must not be
// asked for at all.
struct CheckCase {
    const char* what;
    Bytes cphs;     // the CPHS information answer
    Bytes profile;  // the profile answer, when asked
    std::uint8_t state;
};
// The default of 16 bytes is the shortest answer accepted. With 15 the bits are still written, so
// the length is the only thing wrong with it.
Bytes Cphs(std::uint8_t selector, std::uint8_t status, std::uint8_t bits, std::size_t size = 16) {
    Bytes a(size, 0);
    a[1] = 0x30, a[2] = selector, a[3] = status;
    if (size > 12) a[12] = bits;
    return a;
}
// With 45 bytes, byte 44 is the last one and still counts; with 44 it does not exist and is not
// written.
Bytes Profile(std::uint8_t selector, std::uint8_t status, std::uint8_t byte44, std::size_t size = 48) {
    Bytes a(size, 0);
    a[1] = 0x32, a[2] = selector, a[3] = status;
    if (size > 44) a[44] = byte44;
    return a;
}
const CheckCase kChecks[] = {
    {"both offer them", Cphs(0x3F, 1, 0x03), Profile(0x3B, 1, 1), INFONUM_S_AVAILABLE},
    {"the profile's byte 44 is the last byte", Cphs(0x3F, 1, 0x03), Profile(0x3B, 1, 1, 45), INFONUM_S_AVAILABLE},
    {"the profile one byte short", Cphs(0x3F, 1, 0x03), Profile(0x3B, 1, 1, 44), INFONUM_S_UNAVAILABLE},
    {"the profile without them", Cphs(0x3F, 1, 0x03), Profile(0x3B, 1, 0), INFONUM_S_UNAVAILABLE},
    {"the profile not read", Cphs(0x3F, 1, 0x03), Profile(0x3B, 0, 1), INFONUM_S_UNAVAILABLE},
    {"the profile of another selector", Cphs(0x3F, 1, 0x03), Profile(0x3D, 1, 1), INFONUM_S_UNAVAILABLE},
    {"bit 1 missing", Cphs(0x3F, 1, 0x01), {}, INFONUM_S_UNAVAILABLE},
    {"bit 0 missing", Cphs(0x3F, 1, 0x02), {}, INFONUM_S_UNAVAILABLE},
    {"the CPHS information not read", Cphs(0x3F, 0, 0x03), {}, INFONUM_S_UNAVAILABLE},
    {"the CPHS information one byte short", Cphs(0x3F, 1, 0x03, 15), {}, INFONUM_S_UNAVAILABLE},
};
// Feeds the answers by hand in the order the application asks for them: file report, CPHS
// information, profile. With the hook off, no other answer can come in between.
void Checks() {
    const CheckCase& c = kChecks[g_case];
    FromSim(kReady);
    FromSim(c.cphs);
    if (!c.profile.empty()) {
        EXPECT_EQ(Sent(kSim, 0x31), (std::vector<Bytes>{{0, 0x31, 0x3B, 0, 0}}));
        FromSim(c.profile);
    } else {
        EXPECT_TRUE(Sent(kSim, 0x31).empty());
    }
    EXPECT_EQ(State(), c.state);
    // Message 5 hides the row; it is expected exactly once on the way to unavailable and not at
    // all otherwise.
    EXPECT_EQ(Sent(kMenu, 5).size(), c.state == INFONUM_S_UNAVAILABLE ? 1u : 0u);
    InUi([&] { EXPECT_EQ(App()->last_rest, c.state == INFONUM_S_AVAILABLE ? INFONUM_S_AVAILABLE : 0); });
}
TEST(InfonumFlow, TheCphsInformationAndTheProfileChecks) {
    for (g_case = 0; g_case < static_cast<int>(std::size(kChecks)); ++g_case) {
        SCOPED_TRACE(kChecks[g_case].what);
        g_answering = false;
        RunCase(Checks);
        g_answering = true;
    }
}

// ---- The tree ----

// Two levels of five records:
//   0 News (top, no number)  1 Sport 1234   2 Weather 5678 (premium)
//   3 Taxi 0800              4 Help 112
const std::vector<Record> kCardTree = {
    {"News", "", 0x01}, {"Sport", "1234", 0x02}, {"Weather", "5678", 0x12}, {"Taxi", "0800", 0x01},
    {"Help", "112", 0x01},
};

// One key and the window expected after it. Key 0 presses nothing and checks the window as it
// stands, which the first step of each tree uses for the opening.
struct Step {
    std::uint16_t key;
    const char16_t* first;   // slot 0's name after the key
    const char16_t* second;  // slot 1's (empty: none)
    std::uint32_t current;
    // Moving the highlight inside the window costs no request, scrolling by one entry costs one,
    // and opening another level costs two, one for each slot.
    std::size_t requests;  // entry requests the key sent
};
struct TreeCase {
    const char* what;
    std::vector<Record> tree;
    // Goes out in the network server's registration answer, and must come back in byte 7 of each
    // entry request.
    std::uint8_t network_flag;
    std::vector<Step> steps;
};
// In the level of three, down on Taxi in slot 1 fetches Help: Taxi moves to slot 0 and Help takes
// slot 1, so the highlight stays at 1. The next down wraps to News. In the level of two the entry
// fetched is already in slot 0, so only the highlight moves.
const TreeCase kTrees[] = {
    {"a level of one entry: up and down ask nothing",
     {{"Only", "1111", 0x01}},
     0,
     {{0, u"Only", u"", 0, 0}, {kDown, u"Only", u"", 0, 0}, {kUp, u"Only", u"", 0, 0}}},
    {"a level of two: down from the second fetches the first again, only the highlight moves",
     {{"A", "1", 0x01}, {"B", "2", 0x01}},
     0,
     {{0, u"A", u"B", 0, 0}, {kDown, u"A", u"B", 1, 0}, {kDown, u"A", u"B", 0, 1}, {kUp, u"A", u"B", 1, 1}}},
    {"a level of three: the window scrolls and wraps",
     kCardTree,
     0,
     {{0, u"News", u"Taxi", 0, 0},
      {kDown, u"News", u"Taxi", 1, 0},
      {kDown, u"Taxi", u"Help", 1, 1},
      {kDown, u"Help", u"News", 1, 1},
      {kUp, u"Help", u"News", 0, 0},
      {kUp, u"Taxi", u"Help", 0, 1}}},
    {"first child and parent",
     kCardTree,
     0,
     {{0, u"News", u"Taxi", 0, 0},
      {kSelect, u"Sport", u"Weather", 0, 2},
      {kDown, u"Sport", u"Weather", 1, 0},
      {kBack, u"News", u"Taxi", 0, 2}}},
    {"the filter hides the network's entries",
     {{"Operator", "900", 0x21}, {"Open", "100", 0x01}, {"Shop", "200", 0x01}},
     1,
     {{0, u"Open", u"Shop", 0, 0}, {kDown, u"Open", u"Shop", 1, 0}, {kDown, u"Open", u"Shop", 0, 1}}},
    {"without the filter they show",
     {{"Operator", "900", 0x21}, {"Open", "100", 0x01}, {"Shop", "200", 0x01}},
     0,
     {{0, u"Operator", u"Open", 0, 0}}},
};
void Walk() {
    const TreeCase& c = kTrees[g_case];
    // Tree and flag are set before the view opens, because the opening itself asks for the filter
    // and the first entries.
    g_tree = c.tree;
    g_network_flag = c.network_flag;
    Opened();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The opening: the network's filter, the first entry skipping hidden
    // ones, then the next one forward.
    ASSERT_GE(g_entry_requests.size(), 2u);
    // Record 0 is the starting point, 0x04 in byte 5 asks for the first entry, and byte 7 is the
    // filter just learnt from the network server.
    EXPECT_EQ(g_entry_requests[0], (Bytes{0, 0x37, 0x0C, 0, 0, 0x04, 1, c.network_flag}));
    EXPECT_EQ(g_entry_requests[1][5], 0x01);
    EXPECT_EQ(Sent(kNet, 0), (std::vector<Bytes>{{0, 0}}));
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const Step& s = c.steps[k];
        SCOPED_TRACE(k);
        // Emptied for each step, so the count below belongs to this key alone.
        g_entry_requests.clear();
        if (s.key) Press(s.key);
        // An ASSERT rather than an EXPECT: if the view has closed, Window would read through a
        // null `window`.
        ASSERT_EQ(State(), INFONUM_S_LIST) << Where();
        const Shown w = Window();
        EXPECT_EQ(w.first_name, s.first);
        EXPECT_EQ(w.second_name, s.second);
        EXPECT_EQ(w.more, s.second[0] ? 1u : 0u);
        EXPECT_EQ(w.current, s.current);
        if (s.key) EXPECT_EQ(g_entry_requests.size(), s.requests);
        for (const Bytes& q : g_entry_requests) EXPECT_EQ(q[7], c.network_flag);
    }
}
TEST(InfonumFlow, LevelsOfOneTwoAndThreeEntries) {
    for (g_case = 0; g_case < static_cast<int>(std::size(kTrees)); ++g_case) {
        SCOPED_TRACE(kTrees[g_case].what);
        RunCase(Walk);
    }
}

// Back on the top level: the parent's request fails and the view closes
// without a note; end leaves it the same way.
void Leaves() {
    g_tree = kCardTree;
    for (std::uint16_t key : {kBack, kEnd}) {
        SCOPED_TRACE(key);
        // The first round starts while the application waits for the SIM. The second starts where
        // the first ended, available, so it needs only the menu's selection.
        if (State() != INFONUM_S_AVAILABLE) FromSim(kReady);
        if (key == kEnd) Select();
        else Opened();
        ASSERT_TRUE(SettleUntil(ListOpen, 40));
        // Cleared once the list is open, so the checks below see only what the key caused.
        rec::Clear();
        Press(key);
        ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_AVAILABLE; }, 40));
        EXPECT_TRUE(rec::NoteTextIds().empty());
        EXPECT_TRUE(Sent(kMenu, 6).empty());
        InUi([] {
            // Closing the view must leave no window or entry behind; the second round opens it
            // afresh from there.
            EXPECT_EQ(App()->window, nullptr);
            EXPECT_EQ(App()->entry, nullptr);
        });
    }
}
TEST(InfonumFlow, BackOnTheTopLevelAndEndCloseTheView) { RunCase(Leaves); }

// Select on the last record, an entry without number: its first child lies
// past the file, the service answers none and the view closes without a
// note.
void LastRecordsChild() {
    g_tree = {{"Call us", "100", 0x01}, {"More", "", 0x01}};
    Opened();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Press(kDown);
    ASSERT_EQ(Highlighted(), u"More");
    g_entry_requests.clear();
    Press(kSelect);
    ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_AVAILABLE; }, 40)) << Where();
    ASSERT_EQ(g_entry_requests.size(), 1u);
    // Record 1 with 0x08, the first child. That child would be record 2 and the tree holds only 0
    // and 1, so the answer is none and no second request follows.
    EXPECT_EQ(g_entry_requests[0], (Bytes{0, 0x37, 0x0C, 0, 1, 0x08, 0, 0}));
    InUi([] {
        EXPECT_EQ(App()->window, nullptr);
        EXPECT_EQ(App()->note_attrs[2], 0u);
    });
    EXPECT_TRUE(dial_double::Requests().empty());
}
TEST(InfonumFlow, TheFirstChildOfTheLastRecordClosesTheView) { RunCase(LastRecordsChild); }

// A card without entries: note B 722 over the wait panel, then available.
void NoEntries() {
    g_tree.clear();
    FromSim(kReady);
    ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_AVAILABLE; }, 40));
    Select();
    ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_NO_ENTRIES_NOTE; }, 40));
    InUi([] { EXPECT_EQ(App()->note_attrs[2], ooc_ptr(TEXT_ID(INFONUM_TXT_NO_ENTRIES))); });
    // Plays the note's end by hand, in the UI task; the value 2 must turn up in `note_end`.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, INFONUM_NTF_NOTE_END, 2, 0); });
    Settle();
    EXPECT_EQ(State(), INFONUM_S_AVAILABLE);
    InUi([] {
        EXPECT_EQ(App()->note_end, 2);
        EXPECT_EQ(App()->window, nullptr);
    });
}
TEST(InfonumFlow, NoEntriesGiveTheNote) { RunCase(NoEntries); }

// ---- Calling ----

struct DialCase {
    OocWord answer;
    std::uint8_t state;
    std::size_t menu_dones;
};
// Answers 1 and 3 close the view and tell the menu, 2, 4 and 5 bring the list back, and with 0 and
// 6 the application stays in the dialling state.
const DialCase kDials[] = {
    {1, INFONUM_S_AVAILABLE, 1}, {3, INFONUM_S_AVAILABLE, 1}, {2, INFONUM_S_LIST, 0}, {4, INFONUM_S_LIST, 0},
    {5, INFONUM_S_LIST, 0},      {0, INFONUM_S_DIALLING, 0},  {6, INFONUM_S_DIALLING, 0},
};
void Calling() {
    const DialCase& c = kDials[g_case];
    g_tree = kCardTree;
    Opened();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Taxi, the second slot.
    Press(kDown);
    EXPECT_EQ(Highlighted(), u"Taxi");
    InUi([] { EXPECT_EQ(App()->softkey_text, INFONUM_TXT_CALL); });
    // Set before the call key, since the double may be asked while Press is still waiting.
    dial_double::AnswerWith(c.answer);
    rec::Clear();
    Press(kCall);
    // The list comes back in its own time after the dialler's answer, so the open panel is awaited
    // before the state and the highlight are checked.
    if (c.state == INFONUM_S_LIST) ASSERT_TRUE(SettleUntil(ListOpen, 40));
    EXPECT_EQ(State(), c.state);
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"0800");
    EXPECT_EQ(seen[0].name, u"Taxi");
    EXPECT_EQ(seen[0].call_kind, 5);
    EXPECT_EQ(seen[0].name_type, 0);
    EXPECT_EQ(Sent(kMenu, 6).size(), c.menu_dones);
    for (const auto& m : Sent(kMenu, 6)) EXPECT_EQ(m, (Bytes{0, 0x06, 0, 0}));
    // Returning to the list must keep the highlight on the entry that was called and not go back
    // to slot 0.
    if (c.state == INFONUM_S_LIST) EXPECT_EQ(Highlighted(), u"Taxi");
}
TEST(InfonumFlow, TheDiallersAnswers) {
    for (g_case = 0; g_case < static_cast<int>(std::size(kDials)); ++g_case) {
        SCOPED_TRACE(kDials[g_case].answer);
        RunCase(Calling);
    }
}

// A premium entry: its number through format text 2153 in the list, its
// name through the same in the dial record; an entry without a number
// opens its level and the call key does nothing on it.
void Premium() {
    g_tree = kCardTree;
    Opened();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    InUi([] { EXPECT_EQ(App()->softkey_text, INFONUM_TXT_OPEN); });
    // The highlight is on News, which has no number: the call key must reach neither the dialler
    // nor another level.
    Press(kCall);
    EXPECT_EQ(State(), INFONUM_S_LIST);
    EXPECT_TRUE(dial_double::Requests().empty());
    Press(kSelect);
    Press(kDown);
    EXPECT_EQ(Highlighted(), u"Weather");
    std::u16string format;
    // The format is taken from the phone's own texts in the current language, so the expectations
    // hold whatever its wording is, as long as it contains %U.
    InUi([&] { format = U(text_get(TEXT_ID(INFONUM_TXT_PREMIUM), text_current_language)); });
    ASSERT_NE(format.find(u"%U"), std::u16string::npos) << std::string(format.begin(), format.end());
    const auto with = [&](const std::u16string& t) {
        std::u16string s = format;
        s.replace(s.find(u"%U"), 2, t);
        return s;
    };
    InUi([&] {
        // Each slot has two lines, number then name: 0 and 1 for Sport, 2 and 3 for Weather. In
        // the list only the number of the premium entry is formatted.
        EXPECT_EQ(U(App()->lines[2]), with(u"5678"));
        EXPECT_EQ(U(App()->lines[3]), u"Weather");
        EXPECT_EQ(U(App()->lines[0]), u"1234");
        EXPECT_EQ(U(App()->lines[1]), u"Sport");
    });
    // On an entry with a number, select dials as the call key does. The number goes out plain and
    // the name formatted.
    Press(kSelect);
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"5678");
    EXPECT_EQ(seen[0].name, with(u"Weather"));
    EXPECT_EQ(State(), INFONUM_S_AVAILABLE);
}
TEST(InfonumFlow, PremiumEntriesThroughTheFormat) { RunCase(Premium); }

// The menu code 0xFFFF opens the view as 114 does; another code or byte 4
// other than 1 does not.
void MenuCodes() {
    g_tree = kCardTree;
    FromSim(kReady);
    ASSERT_TRUE(SettleUntil([] { return State() == INFONUM_S_AVAILABLE; }, 40));
    Select(113);
    Select(114, 2);
    // Select does not wait, so both refused selections are let through before the state is read.
    Settle();
    EXPECT_EQ(State(), INFONUM_S_AVAILABLE);
    Select(0xFFFF);
    ASSERT_TRUE(SettleUntil(ListOpen, 40)) << Where();
    InUi([] { EXPECT_EQ(App()->menu_code, 0xFFFF); });
}
TEST(InfonumFlow, MenuCodes) { RunCase(MenuCodes); }

}  // namespace infonum_cases

// ---- The entry answer ----

namespace {

// Builds an answer that really contains the n and m characters it announces, also above the
// limits. A refusal of 31 or 16 is then due to the limit and not to missing bytes.
std::vector<std::uint8_t> Answer(std::uint8_t n, std::uint8_t m) {
    std::vector<std::uint8_t> a = {1, 0x38, 0x0C, 0x28, 3, 1, 0, n, m};
    for (unsigned i = 0; i < n; ++i) a.insert(a.end(), {0, static_cast<std::uint8_t>('a' + i % 26)});
    for (unsigned i = 0; i < m; ++i) a.insert(a.end(), {0, static_cast<std::uint8_t>('0' + i % 10)});
    return a;
}

}  // namespace

TEST(InfonumEntry, UnpacksOnlyInsideTheAnswer) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> answer;
        // Bytes held back from the length passed in; the vector itself stays whole.
        std::size_t cut;
        int found;
    };
    const Case cases[] = {
        {"the longest name and number", Answer(30, 15), 0, 1},
        {"a name of 31", Answer(31, 0), 0, 0},
        {"a number of 16", Answer(0, 16), 0, 0},
        {"one byte short", Answer(4, 3), 1, 0},
        {"no name, no number", Answer(0, 0), 0, 1},
        {"the header one byte short", Answer(0, 0), 1, 0},
        {"none", {1, 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0}, 0, 0},
        {"another message", {1, 0x30, 0x0C, 0x28, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfoNumEntry e;
        // Filled with a pattern first, so the zeros and status 0x29 expected after a refusal can
        // only come from the unpacking.
        std::memset(&e, 0x5A, sizeof e);
        EXPECT_EQ(infonum_entry_unpack(c.answer.data(), static_cast<std::uint32_t>(c.answer.size() - c.cut), &e),
                  c.found);
        EXPECT_EQ(e.status, c.found ? 0x28 : 0x29);
        if (!c.found) {
            EXPECT_EQ(e.name[0], 0);
            EXPECT_EQ(e.number[0], 0);
            continue;
        }
        EXPECT_EQ(e.index, 3);
        EXPECT_EQ(e.premium, 1);
        EXPECT_EQ(e.name_length, c.answer[7]);
        EXPECT_EQ(e.number_length, c.answer[8]);
        EXPECT_EQ(e.name[e.name_length], 0);
        EXPECT_EQ(e.number[e.number_length], 0);
        if (e.name_length) EXPECT_EQ(e.name[0], u'a');
        // The digits repeat after ten: with 15 of them the last is number 14, so '4' is expected.
        // This shows that the number is read from behind the whole name.
        if (e.number_length) EXPECT_EQ(e.number[e.number_length - 1], u'0' + (e.number_length - 1) % 10);
    }
}
