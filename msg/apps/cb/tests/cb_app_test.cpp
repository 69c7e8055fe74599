// The cell broadcast application on a running UI task (the common dialogs'
// harness, its UI services recorded), its topic, settings and page records
// in the permanent memory of a fresh data folder. Recorders stand in the
// SMS server's, SIM server's, network server's, menu server's and GPDS
// stub's places and answer the application's requests as a test sets; the
// delegates it starts are recorded peers that the test answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cb_app.h"
#include "cb_app_internal.h"
#include "cb_app_panels.h"
#include "cb_mm.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "sms_msg.h"
#include "text.h"
#include "ui_services.h"

namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// ---- The servers' places ----

enum Slot : int { kSms = 0, kSim = 1, kNet = 2, kMenu = 3, kGpds = 4 };
// The fixed object numbers of the SMS server, network server, menu server and
// GPDS stub; the SIM server's name is given at run time.
constexpr std::uint16_t kObjects[] = {0x50, 0x131, 0x4F, 0x3F, 0x4D};
// Runs parallel to kObjects and is indexed by Slot. Boot registers each recorder under its
// resource and From sends with it, so a new slot needs an entry in both arrays.
constexpr std::uint8_t kResources[] = {0x02, 0x09, 0x0A, 0x18, 0x31};

// What the fake servers answer.
struct Script {
    // The application reads the data word only when both bits are set: 3 leads to request 0x31,
    // while 1 skips it.
    std::uint32_t services = 3;      // CommonPCN service word (bits 0 and 1: read the data)
    std::uint32_t pcn_data = 0x10;   // its data word (bit 4: cell broadcast allowed)
    std::uint8_t capacity = 5;       // SIM topic capacity
    Bytes sim_topics_reply;          // empty: {0, 0x40, 0x48, 1, the SIM ids}
    std::vector<std::uint16_t> sim_ids;
    std::uint8_t write_status = 1;   // to the write of the SIM topic ids
    std::uint8_t routing_status = 0; // byte 2 of 0x0C
    std::uint8_t gpds = 0;           // byte 2 of 0x1A
    std::uint8_t imsi_status = 2;    // the varek keys' first reply (not 1: none)
    std::uint8_t varek_count = 0;    // entries of the varek list
    std::uint8_t key_status = 1;     // of the replies to the keys' reads
    // Sent as it stands in answer to network request 0x00: message 0x01 with no sub-blocks, so it
    // tells the application neither a status nor a cell.
    Bytes net_status = {0, 0x01, 0, 0};
};
// Phone sets it back to the defaults before a scenario. Within one scenario a change lasts over
// Shutdown and the next Boot, so loops over cases must set each value they depend on.
Script g_script;
std::mutex g_lock;

// Plays the SIM server. Byte 1 of a request is the message id and byte 2 the service, and a reply
// carries the request's id plus one. An empty result means that no reply is sent, which leaves the
// application waiting.
Bytes SimAnswer(const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) return {};
    const Script& s = g_script;
    switch (p[1]) {
    // The service word lies at byte 12 of the reply, in the host's byte order.
    case 0x2F: {
        Bytes r(16, 0);
        r[1] = 0x30, r[2] = 0x3F, r[3] = 1;
        std::memcpy(r.data() + 12, &s.services, 4);
        return r;
    }
    // Here the data word lies at byte 24. With bit 4 clear the application ends in CB_ST_DISABLED.
    case 0x31: {
        Bytes r(28, 0);
        r[1] = 0x32, r[2] = 0x3B, r[3] = 1;
        std::memcpy(r.data() + 24, &s.pcn_data, 4);
        return r;
    }
    // Two size questions share this message. Service 0x25 asks for the topic capacity, and other
    // services get the length of the varek list.
    case 0x23: return {0, 0x24, p[2], 1, static_cast<std::uint8_t>(p[2] == 0x25 ? s.capacity : s.varek_count)};
    case 0x27:
        // The whole list: a count, then two bytes per entry with the high byte first. Two entries
        // give 0x1001 and 0x1002.
        if (p[2] == 0x6A) {
            Bytes r = {0, 0x28, 0x6A, 1, s.varek_count, 0};
            for (std::uint8_t i = 0; i < s.varek_count; ++i) r.insert(r.end(), {0x10, static_cast<std::uint8_t>(i + 1)});
            return r;
        }
        // One key, chosen by the index in bytes 4 and 5. Index 1 gives the bytes 0xA1, 0x0B, which
        // the application keeps as 0x0BA1. The first key is index 0.
        if (n >= 6) {
            std::uint16_t index = 0;
            std::memcpy(&index, p + 4, 2);
            return {0, 0x28, 0x34, s.key_status, 0, 0, static_cast<std::uint8_t>(0xA0 + index), 0x0B};
        }
        return {};
    case 0x3F:
        // Service 0x48 reads the topic ids. Other services of this message count as writes and get
        // only write_status.
        if (p[2] == 0x48) {
            if (!s.sim_topics_reply.empty()) return s.sim_topics_reply;
            Bytes r = {0, 0x40, 0x48, 1};
            // The reply has 15 places whatever the capacity is, with 0xFFFF in the empty ones, so
            // cutting the list to the capacity is left to the application.
            for (unsigned i = 0; i < 15; ++i) {
                const std::uint16_t id = i < s.sim_ids.size() ? s.sim_ids[i] : 0xFFFF;
                r.push_back(static_cast<std::uint8_t>(id >> 8));
                r.push_back(static_cast<std::uint8_t>(id));
            }
            return r;
        }
        return {0, 0x40, p[2], s.write_status};
    // Four bytes follow the status and the length. The application keeps the last two, 0x65 and
    // 0x87, as its IMSI tail.
    case 0x1D: return {0, 0x1E, 0x2D, s.imsi_status, 4, 0x21, 0x43, 0x65, 0x87};
    default: return {};
    }
}

// Chooses the reply by the server addressed and by the message id in byte 1. The menu server's
// place gives no answers, its messages are only recorded. The script is read under the lock, and
// the result is a copy that stays valid after the lock is released.
Bytes Answer(int slot, const std::uint8_t* p, std::uint32_t n) {
    std::lock_guard<std::mutex> lock(g_lock);
    switch (slot) {
    case kSim: return SimAnswer(p, n);
    case kSms:
        if (n >= 2 && p[1] == 0x0B) return {0, 0x0C, g_script.routing_status, 0};
        return {};
    case kNet:
        if (n >= 2 && p[1] == 0x00) return g_script.net_status;
        if (n >= 2 && p[1] == 0x36) return {0, 0x37, 0, 0};
        return {};
    case kGpds:
        if (n >= 2 && p[1] == 0x19) return {0, 0x1A, g_script.gpds, 0};
        return {};
    default: return {};
    }
}

// The recorder's hook for arriving messages. The lock of Answer is already released when the reply
// goes out, so a reply that causes further requests does not meet a held lock.
void OnMessage(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    Bytes answer = Answer(slot, p, n);
    if (!answer.empty()) rec::Reply(self, sender, p, answer);
}

// Returns copies of the payloads with this message id that the slot has received since the last
// Forget or Boot, in order of arrival. They are collected in the UI task, so the caller may
// inspect them outside it.
std::vector<Bytes> Sent(int slot, std::uint8_t id) {
    std::vector<Bytes> out;
    InUi([&] {
        for (const rec::Message& m : rec::Messages(slot))
            if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    });
    return out;
}

// ---- The delegates ----

enum Kind : int { kList, kQuery, kConfirm, kOptions, kReader, kDetails, kDialog };
// The object behind each recorded delegate. Make writes the kind after ooc_new, and FakeEvent
// reads it to tell which sort of delegate was addressed.
struct Fake {
    const OocClass* cls;
    int kind;
};
// One event received by a recorded delegate. a1 is kept as it came: for a start it is the address
// of the application's parameter block, which is not copied. Tests read the block through it in
// the UI task, and QueryAnswer even writes to it.
struct Started {
    int kind;
    std::uint16_t event;
    OocWord a1;
};
// Filled by FakeEvent and emptied by Forget and Boot. Code outside the UI task gets at it through
// InUi or through StartsOf.
std::vector<Started> g_started;
// Used as a ring by Make: the 65th delegate takes the place of the first. Nothing is allocated, so
// nothing has to be freed when the application drops a delegate.
Fake g_fakes[64];
unsigned g_next = 0;

// Records the event and reports it as handled. It does nothing more, so the application stays in
// its waiting state until the test sends the delegate's answer itself.
OocWord FakeEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_started.push_back({static_cast<Fake*>(o)->kind, id, a1});
    return 1;
}
// Maps the start events and GEN_APP_TERMINATE to the one recorder. The lists are filtered by kind
// and not by event, so a terminate event is listed beside the starts. The pair of zero and null
// ends the table.
const OocEvent kFakeEvents[] = {{MSLIST_START, FakeEvent}, {QUERY_DELEG_START, FakeEvent},
                                {CONFQ_DELEG_START, FakeEvent},  {OPT_DELEG_START, FakeEvent},
                                {0x6010, FakeEvent},             {0x6011, FakeEvent},
                                {0x6012, FakeEvent},             {0x6013, FakeEvent},
                                {GEN_APP_TERMINATE, FakeEvent},  {0, nullptr}};
// The 9 equals the number of entries in kFakeEvents before its end mark, so the two have to change
// together. The size makes room for the kind behind the class pointer.
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 9, sizeof(Fake), "RecordedCbDelegate"};
void* Make(int kind) {
    Fake* f = &g_fakes[g_next++ % 64];
    ooc_new(&kFakeClass, f, 0, 0);
    f->kind = kind;
    return f;
}
// The makers follow the order of Kind. The seventh place is null, so no recorder stands in for the
// routing dialog. RoutingDialogWhileTheServiceIsOn still finds a dialog and its routing request.
const CbAppDelegates kFakes = {
    [](OocWord, void*) { return Make(kList); },    [](OocWord, void*) { return Make(kQuery); },
    [](OocWord, void*) { return Make(kConfirm); }, [](OocWord, void*) { return Make(kOptions); },
    [](OocWord, void*) { return Make(kReader); },  [](OocWord, void*) { return Make(kDetails); },
    nullptr,
};
// The argument of the i-th start of a kind (in the UI task).
OocWord StartArgHere(int kind, unsigned i) {
    // The index goes down only on an entry of the wanted kind, because the kind is tested first.
    // Index 0 is therefore the first one of that kind, and 0 comes back when there are too few.
    for (const Started& s : g_started)
        if (s.kind == kind && i-- == 0) return s.a1;
    return 0;
}
// The same filter for use outside the UI task: the entries are copied there, but their a1 still
// points into the application's memory.
std::vector<Started> StartsOf(int kind) {
    std::vector<Started> out;
    InUi([&] {
        for (const Started& s : g_started)
            if (s.kind == kind) out.push_back(s);
    });
    return out;
}

// ---- The application ----

cbApplication* App() { return cb_app_instance(); }
// Reads the state inside the UI task, so it is never seen in the middle of an event.
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = cb_app_state(App()); });
    return s;
}
// For states that are reached only after several requests and replies. A single Settle may be too
// early for them.
bool WaitState(std::uint8_t s) { return SettleUntil([=] { return State() == s; }); }
// Sends the event straight to the application object and then lets the UI task settle, so that the
// consequences are recorded before the next check.
void ToApp(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(App(), event, a1, a2, a3); });
    dialog_test::Settle();
}
// Delivers a message as if the server of this slot had sent it. The sender's resource matters as
// well as the payload, since the same message id means different things from different servers.
void From(int slot, Bytes payload) {
    InUi([=] { rec::SendFrom(rec::Object(slot), kResources[slot], CB_APP_OBJECT, payload); });
    dialog_test::Settle();
}
// The menu server's selection, message 0x00, with the item number high byte first. Item 695 goes
// as 0x02, 0xB7.
void Select(std::uint16_t item) { From(kMenu, {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 2, 0, 0, 0}); }

// Copies up to the terminating zero. A null pointer gives an empty string, so a missing text can
// be compared like any other.
std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}
// The notes shown: their text ids (0 for a string) and texts.
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> out;
    InUi([&] {
        // A note request carries a block in a2 whose third word is the text. Text ids are passed
        // in the form of pointers, so the distance from TEXT_ID(0) gives the number back. A real
        // string, or a missing block, counts as 0.
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            const auto* r = ooc_as<const OocWord>(m.a2);
            const auto* t = r ? reinterpret_cast<const ucs2_char*>(r[2]) : nullptr;
            out.push_back(t && text_is_id(t) ? static_cast<std::uint16_t>(t - TEXT_ID(0)) : 0);
        }
    });
    return out;
}
std::vector<std::u16string> NoteTexts() {
    std::vector<std::u16string> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            const auto* r = ooc_as<const OocWord>(m.a2);
            // Resolves ids and strings alike in the current language, which shows what the user
            // would read.
            out.push_back(Str(text_get(r ? reinterpret_cast<const ucs2_char*>(r[2]) : nullptr, text_current_language)));
        }
    });
    return out;
}
// Soft notification requests: +1 shown, -1 removed, by panel.
std::vector<int> Soft(const PANEL_DEFINITION* d) {
    // The sequence tells more than the final state: {1, -1} is a notification shown once and then
    // removed, while {1} after two pages proves that it was not requested twice.
    std::vector<int> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
            if (m.a1 == ooc_ptr(d)) out.push_back(m.a2 ? 1 : -1);
    });
    return out;
}
// The same record for the idle-screen text, which is shown through the soft indication service
// with the application's indicator panel.
std::vector<int> Indications() {
    std::vector<int> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS))
            if (m.a1 == ooc_ptr(cb_app_indicator())) out.push_back(m.a2 ? 1 : -1);
    });
    return out;
}
// Drops what has been recorded so far, so that later checks see only the effects of the next step.
// The application's state, its stored records and the script are left alone.
void Forget() {
    InUi([] {
        rec::Clear();
        service_recorder::reset();
        g_started.clear();
    });
}

// Menu requests 0x05 for an item: 1 hidden, 0 shown, in order.
std::vector<int> ItemHidden(std::uint16_t item) {
    // The request names the item in bytes 2 and 3 and has the flag in byte 4. An empty result
    // means that the item was not touched since the last Forget.
    std::vector<int> out;
    for (const Bytes& m : Sent(kMenu, 0x05))
        if (m.size() >= 5 && (m[2] << 8 | m[3]) == item) out.push_back(m[4]);
    return out;
}
// The items named by message 0x04 to the menu server, in order.
std::vector<int> MenuNotified() {
    std::vector<int> out;
    for (const Bytes& m : Sent(kMenu, 0x04)) out.push_back(m[2] << 8 | m[3]);
    return out;
}

// A routing request's topics and languages.
struct Routing {
    bool on;
    std::vector<std::uint16_t> topics;
    std::vector<std::uint8_t> languages;
};
// Byte 2 is 1 for on, byte 5 counts the topics and byte 6 the languages. From byte 8 come all the
// high bytes, then all the low bytes, then the languages. Topics 7 and 30 thus lie as 0, 0, 7, 30.
// Each loop also stops at the end of the message, so a short request gives shorter lists.
Routing Parse(const Bytes& m) {
    Routing r{m.size() > 2 && m[2] == 1, {}, {}};
    if (!r.on || m.size() < 8) return r;
    const unsigned n = m[5], l = m[6];
    for (unsigned i = 0; i < n && 8 + n + i < m.size(); ++i) r.topics.push_back(static_cast<std::uint16_t>(m[8 + i] << 8 | m[8 + n + i]));
    for (unsigned j = 0; j < l && 8 + 2 * n + j < m.size(); ++j) r.languages.push_back(m[8 + 2 * n + j]);
    return r;
}
// The dialog and the application both send 0x0B, and this takes whichever came last. When none has
// been sent the answer is off with empty lists.
Routing LastRouting() {
    const std::vector<Bytes> all = Sent(kSms, 0x0B);
    return all.empty() ? Routing{false, {}, {}} : Parse(all.back());
}

// Reads the permanent record and not the application's copy. The 99 stays visible if the read does
// not set a mode.
std::uint32_t StoredMode() {
    std::uint32_t mode = 99;
    InUi([&] {
        CbLanguageSelection sel{};
        cb_settings_read(&mode, &sel);
    });
    return mode;
}

// Writes a topic straight into the permanent memory, without the application. Called before Boot
// it is part of what the application finds at its start. At most 10 characters of the name are
// taken.
void Topic(std::uint16_t id, const char* name, bool active) {
    InUi([=] {
        CbTopicRecord r{};
        r.topic = id;
        for (unsigned i = 0; name[i] && i < 10; ++i) r.name[i] = static_cast<ucs2_char>(name[i]);
        r.selected = active;
        ASSERT_TRUE(cb_topic_create(&r));
    });
}
// Stores the mode together with a language count of 0 and a mask with only bit 0, which is the
// entry for all languages.
void Settings(std::uint32_t mode) {
    InUi([=] {
        CbLanguageSelection sel{0, {1, 0, 0}};
        ASSERT_TRUE(cb_settings_write(mode, &sel));
    });
}

// The phone's start: the servers' places, the application made and
// started, the SIM ready; waits for the idle state.
void Boot(bool expect_idle = true) {
    // The order matters here. The routes must lead to this task and the recorders be registered
    // before the application sends its first request, and the delegates must be chosen before it
    // is created.
    InUi([] {
        std::uint8_t* routes = rec::Routes();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : kObjects) routes[o] = here;
        routes[CB_APP_OBJECT] = here;
        rec::UseRoutes();
        // A scenario may boot several times in one run. A recorder that the comm manager already
        // knows is not registered again.
        for (int s = 0; s < 5; ++s)
            if (!CM_ComMgr_Record(rec::Object(s))) rec::Register(s, kObjects[s], kResources[s]);
        rec::SetHooks(OnMessage, nullptr);
        rec::Clear();
        service_recorder::reset();
        g_started.clear();
        cbmm_power_on();
        cb_app_delegates_use(&kFakes);
        cbApplication_create(CB_APP_OBJECT, nullptr);
        GenApp_Dispatch(&App()->g, CL_START);
    });
    ASSERT_EQ(State(), CB_ST_WAIT_SIM);
    // Only state 11 in this indication lets the application go on. State 10 is sent first to show
    // that the indication alone is not enough.
    From(kSim, {0, 0xEF, 0, 10});
    EXPECT_EQ(State(), CB_ST_WAIT_SIM) << "another SIM state keeps it waiting";
    From(kSim, {0, 0xEF, 0, 11});
    // Scenarios that end in another state pass false and wait for that state themselves.
    if (expect_idle) ASSERT_TRUE(WaitState(CB_ST_IDLE));
}
// Removes the application, the recorded delegates and the hook. Topics and settings in the
// permanent memory stay, so the next Boot of the same scenario finds them unless it overwrites or
// deletes them.
void Shutdown() {
    InUi([] {
        cb_app_forget();
        cb_app_delegates_use(nullptr);
        rec::SetHooks(nullptr, nullptr);
    });
}

// ---- Pages ----

// GSM 7-bit packing of an ASCII text (letters, digits, space), padded with CR.
Bytes Pack(const std::string& text) {
    std::string t = text;
    while (t.size() < 93) t.push_back('\r');
    // 93 characters of 7 bits are 651 bits, which need 82 bytes. The top five bits of the last
    // byte stay zero.
    Bytes out(82, 0);
    unsigned bit = 0;
    // Bits are laid down from the lowest upwards, and a character may run over into the next byte.
    // "Hello" begins with 0xC8, 0x32: the 7 bits of H with the lowest bit of e on top, then the
    // rest of e. Bits beyond the 82 bytes are dropped, so a longer text is cut.
    for (char c : t) {
        const unsigned v = static_cast<unsigned char>(c) & 0x7F;
        for (unsigned b = 0; b < 7; ++b, ++bit)
            if (v >> b & 1 && bit / 8 < out.size()) out[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return out;
}
// The SMS server's page indication 0x0D.
Bytes PageInd(std::uint16_t topic, std::uint16_t serial, std::uint8_t dcs, std::uint8_t page, const std::string& text) {
    // One sub-block 0x0E of length 90: its two bytes of type and length, six of page header and
    // the 82 packed bytes. The byte called page holds the number in its high half and the total in
    // its low half, so 0x12 is page 1 of 2.
    Bytes m = {0, 0x0D, 0, 1, 0x0E, 90, static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial),
               static_cast<std::uint8_t>(topic >> 8), static_cast<std::uint8_t>(topic), dcs, page};
    const Bytes c = Pack(text);
    m.insert(m.end(), c.begin(), c.end());
    return m;
}
// Scope in the top two bits, message code in the next ten, update number in the low four.
// Serial(1, 5) is 0x4050. Scope 0 marks a page for immediate display, which the scenarios use for
// the idle-screen text.
constexpr std::uint16_t Serial(std::uint8_t scope, std::uint16_t code, std::uint8_t update = 0) {
    return static_cast<std::uint16_t>(scope << 14 | code << 4 | update);
}
// Counts what the page store holds, read or unread, and so tells a dropped page from one that is
// stored without a notification.
std::uint16_t StoredPages() {
    std::uint16_t n = 0;
    InUi([&] { cbmm_arrival_order(&n); });
    return n;
}

// A network message with sub-blocks 0 {byte2, byte3} and 9 (a cell).
Bytes NetMessage(std::uint8_t id, int status2, int status3, std::uint32_t cell, std::uint16_t area,
                 std::uint8_t net0, std::uint8_t net1 = 0x44, std::uint8_t net2 = 0x55) {
    // The number of sub-blocks in byte 3 is filled in at the end, since a negative status2 leaves
    // out the status sub-block. Of the network bytes the scenarios change only net0, which is
    // enough to make it another network.
    Bytes m = {0, id, 0, 0};
    std::uint8_t count = 0;
    if (status2 >= 0) {
        m.insert(m.end(), {0x00, 4, static_cast<std::uint8_t>(status2), static_cast<std::uint8_t>(status3)});
        ++count;
    }
    m.insert(m.end(), {0x09, 12, static_cast<std::uint8_t>(area >> 8), static_cast<std::uint8_t>(area),
                       static_cast<std::uint8_t>(cell >> 24), static_cast<std::uint8_t>(cell >> 16),
                       static_cast<std::uint8_t>(cell >> 8), static_cast<std::uint8_t>(cell), net0, net1, net2, 0});
    ++count;
    m[3] = count;
    return m;
}

// ---- Delegate answers ----

void OptionsChoose(int item) {
    if (item < 0) {
        ToApp(OPT_DELEG_BACK);
    } else {
        ToApp(OPT_DELEG_CHOSEN, static_cast<OocWord>(item), OPT_DELEG_SOFTKEY_A, 0);
    }
    ToApp(OPT_DELEG_GONE);
}
// Types `text` into the running query's buffer and accepts it.
void QueryAnswer(const char* text) {
    const std::vector<Started> q = StartsOf(kQuery);
    ASSERT_FALSE(q.empty());
    InUi([&] {
        auto* p = ooc_as<QueryParams>(q.back().a1);
        unsigned i = 0;
        for (; text[i] && i < p->max_length; ++i) p->buffer[i] = static_cast<ucs2_char>(text[i]);
        p->buffer[i] = 0;
    });
    ToApp(QUERY_DELEG_WORD, 4);
}
// What the latest query's buffer holds now. Straight after a start this is the text that the
// application filled in beforehand.
std::u16string QueryBuffer() {
    const std::vector<Started> q = StartsOf(kQuery);
    std::u16string s;
    if (q.empty()) return s;
    InUi([&] { s = Str(ooc_as<QueryParams>(q.back().a1)->buffer); });
    return s;
}
void Confirm(bool yes) { ToApp(CONFQ_DELEG_ANSWER, yes ? CONFQ_ANSWER_YES : CONFQ_ANSWER_NO); }
// Kind 1 accepts the list and kind 3 cancels it. Bit n of the mask stands for entry n, so 0b11
// marks the first two.
void ListAnswer(std::uint8_t kind, std::uint32_t mask) {
    InUi([=] {
        // The list keeps its result block: the application copies it.
        static MSLIST_RESULT r;
        r = MSLIST_RESULT{0, mask, kind};
        ooc_send1(App(), MSLIST_ANSWER, ooc_ptr(&r));
    });
    dialog_test::Settle();
}

// Reads the names from the permanent records in the order of the topic list.
std::vector<std::u16string> TopicNames() {
    std::vector<std::u16string> out;
    InUi([&] {
        std::uint16_t* indexes = nullptr;
        std::uint16_t n = 0;
        cb_topic_list(&indexes, nullptr, &n);
        for (std::uint16_t i = 0; i < n; ++i) {
            CbTopicRecord r{};
            cb_record_read(indexes[i], &r);
            out.push_back(Str(r.name));
        }
        // The index list is handed over to the caller and goes back to the SMS buffers. It may
        // still be null when nothing was listed.
        if (indexes) sms_buf_free(indexes);
    });
    return out;
}

// ---- Runs ----

void (*g_body)() = nullptr;
// The permanent memory must be ready before the scenario starts, because Topic and Settings write
// to it ahead of Boot.
void Body() {
    InUi([] { pmm_init(); });
    g_body();
}
// One scenario with its own data folder. The folder is a member, so it exists before the
// constructor body runs the scenario and goes away only after it. Body takes no argument, which is
// why the scenario is passed to it through g_body.
struct Phone {
    PmmTestFolder folder;
    explicit Phone(void (*scenario)()) {
        g_script = Script{};
        g_body = scenario;
        dialog_test::Run(Body);
    }
};

// ==== 33.101 ====

void StoredOnWithoutTopicsFallsBackToOff() {
    // With neither an active topic nor a SIM topic there is nothing to listen to, so the start
    // corrects the stored mode as well as the running one.
    Settings(CB_MODE_ON);
    Boot();
    EXPECT_EQ(StoredMode(), CB_MODE_OFF);
    InUi([] { EXPECT_EQ(cb_app_mode(App()), CB_MODE_OFF); });
    EXPECT_FALSE(LastRouting().on);
    // Items 695 to 698 shown at the start, then hidden without topics.
    EXPECT_EQ(ItemHidden(CB_ITEM_TOPIC_LIST), (std::vector<int>{0, 1}));
    EXPECT_EQ(ItemHidden(CB_ITEM_TOPIC_ADD), (std::vector<int>{0}));
    // Nothing is stored yet, so the item for reading pages is hidden from the start.
    EXPECT_EQ(ItemHidden(CB_ITEM_READ), (std::vector<int>{1}));
    Shutdown();
}

// The indications the application lives on reach it from the comm
// manager: the network's status and cell, the factory reset, the SIM
// server's state and the SMS server's pages are among its indication lists
// (those the comm manager reads as such: beginning with 0xFFFF).
void IndicationsAreSubscribed() {
    // From delivers messages directly to the application's object, so the other scenarios would
    // pass without these subscriptions. This one checks the lists themselves.
    Boot();
    InUi([] {
        const CM_ComMgrRecord* r = CM_ComMgr_Record(App());
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->subscriptions, nullptr);
        // The high byte is the sender's resource and the low byte the message id. 0x0A35 is
        // message 0x35 of the network server, and 0x020D is the SMS server's page indication.
        const std::uint16_t keys[] = {0x0A35, 0x0A02, 0x3001, 0x09EF, 0x020D};
        for (std::uint16_t key : keys) {
            bool found = false;
            // Both levels end with a zero: a null pointer closes the set of lists, a zero key
            // closes a list. Lists that do not begin with 0xFFFF are passed over.
            for (const std::uint16_t* const* l = r->subscriptions; *l; ++l)
                if ((*l)[0] == 0xFFFF)
                    for (const std::uint16_t* k = *l + 1; *k; ++k) found = found || *k == key;
            EXPECT_TRUE(found) << "indication 0x" << std::hex << key;
        }
    });
    Shutdown();
}

void StoredModeAboveTwoIsOff() {
    // The active topic rules out the other reason for falling back, so only the invalid value 7
    // can turn the service off here.
    Settings(7);
    Topic(7, "Seven", true);
    Boot();
    EXPECT_EQ(StoredMode(), CB_MODE_OFF);
    EXPECT_FALSE(LastRouting().on);
    Shutdown();
}

// Asking for the service without a topic gives the index instead of a refusal.
void ServiceOnWithoutTopicsTurnsToTheIndex() {
    Boot();
    Forget();
    Select(CB_ITEM_ON);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    // Switching on asks the network server and the GPDS stub once each before the change is
    // completed.
    EXPECT_EQ(Sent(kNet, 0x36).size(), 1u);
    EXPECT_EQ(Sent(kGpds, 0x19).size(), 1u);
    InUi([] { EXPECT_EQ(cb_app_mode(App()), CB_MODE_INDEX); });
    const Routing r = LastRouting();
    EXPECT_TRUE(r.on);
    // Topic 0 is the index itself and is the only one requested.
    EXPECT_EQ(r.topics, (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_INDEX_DONE}));
    EXPECT_EQ(StoredMode(), CB_MODE_INDEX);
    // Exactly one item is reported to the menu, so a repeated notification would fail here.
    EXPECT_EQ(MenuNotified(), (std::vector<int>{CB_ITEM_SERVICE}));
    Shutdown();
}

// The reply of the GPDS stub changes only the note. The mode is set and stored in the same way
// whether packet data is in use or not.
void PacketDataGivesTheInformationNote() {
    struct Case {
        std::uint16_t item;
        bool topic;
        std::uint8_t gpds;
        std::uint32_t mode;
        std::uint16_t note;
    } cases[] = {
        {CB_ITEM_ON, true, 0, CB_MODE_ON, CB_TXT_ON_DONE},
        {CB_ITEM_ON, true, 1, CB_MODE_ON, CB_TXT_PACKET_INFO},
        {CB_ITEM_INDEX, false, 0, CB_MODE_INDEX, CB_TXT_INDEX_DONE},
        {CB_ITEM_INDEX, false, 1, CB_MODE_INDEX, CB_TXT_PACKET_INFO},
    };
    Topic(7, "Seven", true);
    Boot();
    for (const Case& c : cases) {
        // Item and GPDS value are joined into one number, so that a failure tells which of the
        // four cases it belongs to.
        SCOPED_TRACE(c.item * 10 + c.gpds);
        g_script.gpds = c.gpds;
        Forget();
        Select(c.item);
        ASSERT_TRUE(WaitState(CB_ST_IDLE));
        InUi([&] { EXPECT_EQ(cb_app_mode(App()), c.mode); });
        EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{c.note}));
        EXPECT_EQ(StoredMode(), c.mode);
        // Item 720 shows the mode, its child marked.
        const std::vector<Bytes> marks = Sent(kMenu, 0x0C);
        // The last mark counts, since the menu may be updated more than once on the way.
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.back()[2] << 8 | marks.back()[3], c.mode == CB_MODE_ON ? CB_ITEM_ON : CB_ITEM_INDEX);
    }
    // A failing routing reply: note 2317, the mode set all the same.
    g_script.routing_status = 1;
    // Even when the SMS server refuses, the user's choice is kept, so the stored mode is off while
    // the note reports the failure.
    Forget();
    Select(CB_ITEM_OFF);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_FAILED}));
    EXPECT_EQ(StoredMode(), CB_MODE_OFF);
    Shutdown();
}

// The two notifications exclude each other: a class 0 page takes down the one for new pages, and
// that one returns when the class 0 notification is dismissed.
void ClassZeroPageReplacesTheNewNotification() {
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    Boot();
    Forget();
    From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "Normal page"));
    EXPECT_EQ(Soft(cb_app_new_panel()), (std::vector<int>{1}));
    EXPECT_EQ(ItemHidden(CB_ITEM_READ), (std::vector<int>{0}));
    // Coding 0x50 is uncompressed 7-bit text with message class 0. The 0x01 of the other pages is
    // English without a class.
    From(kSms, PageInd(7, Serial(1, 6), 0x50, 0x11, "Flash"));
    EXPECT_EQ(Soft(cb_app_new_panel()), (std::vector<int>{1, -1}));
    EXPECT_EQ(Soft(cb_app_class0_panel()), (std::vector<int>{1}));
    InUi([] {
        EXPECT_TRUE(cb_app_class0_shown(App()));
        EXPECT_FALSE(cb_app_new_shown(App()));
    });
    // No routing dialog: the class-0 note is the application's own.
    const std::vector<std::u16string> texts = NoteTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"Flash");
    // A page of a topic not listened to is dropped.
    Forget();
    From(kSms, PageInd(8, Serial(1, 7), 0x01, 0x11, "Other"));
    // The two are the normal page and the class 0 page, so a class 0 page is stored as well as
    // shown.
    EXPECT_EQ(StoredPages(), 2u);
    EXPECT_TRUE(Soft(cb_app_new_panel()).empty());
    // The class-0 notification's right key: the new one comes back for the
    // unread normal page.
    ToApp(PANELAPP_NOTIFIED, 0x3E, ooc_ptr(cb_app_class0_panel()));
    InUi([] {
        EXPECT_FALSE(cb_app_class0_shown(App()));
        EXPECT_TRUE(cb_app_new_shown(App()));
    });
    Shutdown();
}

// Both parts share the serial number and the topic, and differ in the page byte: 0x12, then 0x22.
// The text appears only when both are there.
void ImmediatePageCompletedBySecondPage() {
    Topic(50, "Cell", true);
    Settings(CB_MODE_ON);
    Boot();
    Forget();
    From(kSms, PageInd(50, Serial(0, 9), 0x01, 0x12, "Hello,"));
    EXPECT_TRUE(Indications().empty()) << "half a message shows nothing";
    From(kSms, PageInd(50, Serial(0, 9), 0x01, 0x22, "world"));
    EXPECT_EQ(Indications(), (std::vector<int>{1}));
    // The padding of the first page is removed before the second is added, so the halves join
    // without a gap.
    InUi([] { EXPECT_EQ(Str(cb_app_indicator_text(App())), u"Hello,world"); });
    EXPECT_TRUE(Soft(cb_app_new_panel()).empty());
    // A cell change removes the text.
    From(kNet, NetMessage(0x02, 0, 2, 0x1234, 0x10, 0x22));
    // The message before this one gives the first known cell and changes nothing. Only the step
    // from 0x1234 to 0x1235 is a cell change and removes the text.
    From(kNet, NetMessage(0x02, 0, 2, 0x1235, 0x10, 0x22));
    EXPECT_EQ(Indications(), (std::vector<int>{1, -1}));
    InUi([] { EXPECT_EQ(cb_app_indicator_text(App()), nullptr); });
    Shutdown();
}

// Runs the same network changes with the service on and off. Pages are removed only when it is on,
// the idle-screen text in both cases.
void OtherNetworkDeletesThePages() {
    struct Case {
        std::uint32_t mode;
        bool deleted;
    } cases[] = {{CB_MODE_ON, true}, {CB_MODE_OFF, false}};
    Topic(7, "Seven", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Settings(c.mode);
        Boot();
        // A page stored while on (the mode switched for the store).
        InUi([] { App()->mode = CB_MODE_ON; });
        From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "Normal page"));
        // With the service off a page would not be taken, so the mode is on just for the arrival
        // and is set back before the network message comes.
        InUi([=] { App()->mode = c.mode; });
        ASSERT_EQ(StoredPages(), 1u);
        Forget();
        // The first cell since start: no note; another network then: 1707.
        From(kNet, NetMessage(0x02, 0, 2, 0x1234, 0x10, 0x22));
        // The first cell after the start already removes the pages while the service is on, but
        // silently.
        EXPECT_EQ(StoredPages(), c.deleted ? 0u : 1u);
        EXPECT_TRUE(Notes().empty());
        // A normal page and an immediate one (its idle-screen text).
        InUi([] { App()->mode = CB_MODE_ON; });
        From(kSms, PageInd(7, Serial(1, 6), 0x01, 0x11, "Again"));
        From(kSms, PageInd(7, Serial(0, 8), 0x01, 0x11, "Idle"));
        InUi([=] { App()->mode = c.mode; });
        ASSERT_EQ(Indications(), (std::vector<int>{1}));
        Forget();
        // Only the first network byte differs from the last message, 0x23 for 0x22. Cell and area
        // are the same, so the network alone causes the effect.
        From(kNet, NetMessage(0x02, 0, 2, 0x1234, 0x10, 0x23));
        // With the service off the three are the page from before the first cell and the two that
        // followed.
        EXPECT_EQ(StoredPages(), c.deleted ? 0u : 3u);
        EXPECT_EQ(Notes(), c.deleted ? std::vector<std::uint16_t>{CB_TXT_OTHER_NETWORK} : std::vector<std::uint16_t>{});
        EXPECT_EQ(Indications(), (std::vector<int>{-1})) << "the idle-screen text goes in both modes";
        // Out of service: nothing deleted.
        if (c.deleted) {
            InUi([] { App()->mode = CB_MODE_ON; });
            From(kSms, PageInd(7, Serial(1, 7), 0x01, 0x11, "Third"));
            // The second status byte is 1 here and 2 in the messages that count. The network byte
            // changes to 0x24 all the same, and the page must stay.
            From(kNet, NetMessage(0x02, 0, 1, 0x1234, 0x10, 0x24));
            EXPECT_EQ(StoredPages(), 1u);
        }
        Shutdown();
    }
}

// Both kinds of reset turn the service off without a note. Only 0xFF in byte 2 also clears the
// topics, the languages and the stored pages.
void FactoryResetKeepsTopicsUnlessFull() {
    struct Case {
        std::uint8_t byte2;
        std::size_t topics;
    } cases[] = {{0x00, 1}, {0xFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte2);
        Topic(7, "Seven", true);
        Settings(CB_MODE_ON);
        Boot();
        InUi([] {
            App()->language_mask[0] = 0x80;  // English
            App()->language_count = 1;
        });
        Forget();
        From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "Normal page"));
        // The reset comes from resource 0x30, while the menu slot has 0x18. From would send the
        // wrong one, so the message is built here.
        InUi([=] { rec::SendFrom(rec::Object(kMenu), 0x30, CB_APP_OBJECT, {0, 0x01, c.byte2, 0}); });
        ASSERT_TRUE(WaitState(CB_ST_IDLE));
        EXPECT_EQ(StoredMode(), CB_MODE_OFF);
        EXPECT_FALSE(LastRouting().on);
        EXPECT_EQ(TopicNames().size(), c.topics);
        InUi([=] { EXPECT_EQ(cb_app_language_count(App()), c.byte2 == 0xFF ? 0 : 1); });
        EXPECT_EQ(StoredPages(), c.byte2 == 0xFF ? 0u : 1u);
        EXPECT_TRUE(Notes().empty());
        Shutdown();
        InUi([] {
            std::uint16_t n = 0;
            // Topics outlive Shutdown, and the next case adds its own. Deleting from the highest
            // index down means that a removal cannot shift an index still to be used.
            cb_topic_count(&n);
            while (n--) cb_topic_delete(n);
        });
    }
}

// Both service bits are set, so the data word is read, and its missing bit 4 forbids cell
// broadcast.
void SimWithoutCellBroadcastDisablesEverything() {
    g_script.services = 3;
    g_script.pcn_data = 0;
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    Boot(false);
    ASSERT_TRUE(WaitState(CB_ST_DISABLED));
    EXPECT_EQ(ItemHidden(CB_ITEM_ENTRY), (std::vector<int>{1}));
    // In the disabled state neither a page nor a menu selection has an effect, and no routing was
    // requested at any time since the start.
    From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "Normal page"));
    Select(CB_ITEM_ON);
    EXPECT_EQ(StoredPages(), 0u);
    EXPECT_EQ(State(), CB_ST_DISABLED);
    EXPECT_TRUE(Sent(kSms, 0x0B).empty());
    Shutdown();
    // Service bits not both set: the data are not read, the phone goes on.
    g_script.services = 1;
    // The data word is still 0. The application reaches the idle state because it never asks for
    // it when service bit 1 is missing.
    Boot();
    EXPECT_TRUE(Sent(kSim, 0x31).empty());
    Shutdown();
}

// A wrong reply is treated as an empty list. It must not hold up the start, which Boot checks by
// waiting for the idle state.
void SimTopicsReadAndItsWrongReplies() {
    struct Case {
        const char* what;
        Bytes reply;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {"ids", {0, 0x40, 0x48, 1, 0, 5, 0xFF, 0xFF, 0, 9, 0, 10, 0, 11, 0, 12}, {5, 9, 10}},
        {"another message id", {0, 0x41, 0x48, 1, 0, 5}, {}},
        {"another service", {0, 0x40, 0x49, 1, 0, 5}, {}},
        {"status not 1", {0, 0x40, 0x48, 2, 0, 5}, {}},
        {"too short", {0, 0x40}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capacity 4 covers the places 5, 0xFFFF, 9 and 10. The empty place is skipped but still
        // counts as one of the four, so 11 and 12 are left out and three ids remain.
        g_script.capacity = 4;
        g_script.sim_topics_reply = c.reply;
        Boot();
        std::vector<std::uint16_t> ids;
        InUi([&] {
            for (std::uint8_t i = 0; i < cbmm_sim_topic_count(); ++i) ids.push_back(cbmm_sim_topic_get(i));
        });
        EXPECT_EQ(ids, c.expected);
        // Items 699 (capacity 4), 700 (not full) and 701 (a SIM topic).
        EXPECT_EQ(ItemHidden(CB_ITEM_SIM_TOPICS), (std::vector<int>{0}));
        EXPECT_EQ(ItemHidden(CB_ITEM_SIM_ADD), (std::vector<int>{ids.size() >= 4 ? 1 : 0}));
        EXPECT_EQ(ItemHidden(CB_ITEM_SIM_REMOVE), (std::vector<int>{ids.empty() ? 1 : 0}));
        Shutdown();
    }
}

// The chain is the IMSI, the size of the list, the list, then one key after another. The expected
// numbers of requests show where each case breaks off: a refused first key ends it after one key
// request.
void VarekKeysReadOncePerStart() {
    struct Case {
        const char* what;
        std::uint8_t imsi_status, count, key_status;
        std::size_t size_requests, key_requests;
        std::vector<std::uint16_t> keys;
    } cases[] = {
        {"two keys", 1, 2, 1, 1, 2, {0x0BA0, 0x0BA1}},
        {"the IMSI refused", 2, 2, 1, 0, 0, {}},
        {"an empty list", 1, 0, 1, 1, 0, {}},
        {"a key refused", 1, 2, 2, 1, 1, {}},
    };
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_script.imsi_status = c.imsi_status;
        g_script.varek_count = c.count;
        g_script.key_status = c.key_status;
        Boot();
        std::size_t sizes = 0, keys = 0;
        // Message 0x23 also asks for the topic capacity at each start, so the service in byte 2
        // picks out the requests for the varek list. Message 0x27 likewise carries both the list
        // and the single keys.
        for (const Bytes& m : Sent(kSim, 0x23)) sizes += m[2] == 0x28;
        for (const Bytes& m : Sent(kSim, 0x27)) keys += m[2] == 0x34;
        EXPECT_EQ(sizes, c.size_requests);
        EXPECT_EQ(keys, c.key_requests);
        InUi([&] {
            const CbVarek* v = cb_app_varek();
            // Loaded means that the attempt is over, not that it succeeded. It is set in the
            // refused and the empty cases too.
            EXPECT_TRUE(v->loaded);
            EXPECT_EQ(std::vector<std::uint16_t>(v->keys, v->keys + v->key_count), c.keys);
            if (c.imsi_status == 1) EXPECT_EQ((Bytes{v->imsi_tail[0], v->imsi_tail[1]}), (Bytes{0x65, 0x87}));
            if (c.count && c.imsi_status == 1) EXPECT_EQ(v->ids[1], 0x1002);
        });
        // Whatever the keys' outcome, the start goes on and the routing is requested.
        EXPECT_EQ(LastRouting().topics, (std::vector<std::uint16_t>{7}));
        // Not asked again until the next start.
        Forget();
        Select(CB_ITEM_ON);
        ASSERT_TRUE(WaitState(CB_ST_IDLE));
        EXPECT_TRUE(Sent(kSim, 0x1D).empty());
        Shutdown();
    }
}

void RoutingDialogWhileTheServiceIsOn() {
    Topic(7, "Seven", true);
    Topic(9, "Nine", false);
    // SIM topic 7 is also the active topic in the phone's list and must appear only once. Topic 9
    // is not active and must not appear, which gives 7, 30.
    g_script.sim_ids = {30, 7};
    Settings(CB_MODE_ON);
    Boot();
    InUi([] { EXPECT_TRUE(App()->dialog_exists); });
    // The dialog's request and the application's own: the active topic,
    // then the SIM topics not listed.
    const std::vector<Bytes> on = Sent(kSms, 0x0B);
    // Two requests with the same contents, since the dialog and the application each register for
    // themselves.
    ASSERT_EQ(on.size(), 2u);
    for (const Bytes& m : on) EXPECT_EQ(Parse(m).topics, (std::vector<std::uint16_t>{7, 30}));
    // An immediate page's text, then the service off: the dialog ends
    // before the application's own routing; the text is removed.
    From(kSms, PageInd(7, Serial(0, 3), 0x01, 0x11, "Idle"));
    EXPECT_EQ(Indications(), (std::vector<int>{1}));
    Forget();
    Select(CB_ITEM_OFF);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    const std::vector<Bytes> off = Sent(kSms, 0x0B);
    // Two again, one for each registration made above. A single one would leave the other in
    // place.
    ASSERT_EQ(off.size(), 2u);
    for (const Bytes& m : off) EXPECT_FALSE(Parse(m).on);
    InUi([] { EXPECT_FALSE(App()->dialog_exists); });
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_OFF_DONE}));
    EXPECT_EQ(Indications(), (std::vector<int>{-1}));
    EXPECT_EQ(MenuNotified(), (std::vector<int>{CB_ITEM_SERVICE}));
    // Pages are not taken while off.
    From(kSms, PageInd(7, Serial(1, 4), 0x01, 0x11, "Later"));
    // The one page is the immediate one from before the switch. The text on the idle screen was
    // removed, but the page stays in the store.
    EXPECT_EQ(StoredPages(), 1u);
    Shutdown();
}

void NewNotificationKeys() {
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    Boot();
    From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "One"));
    From(kSms, PageInd(7, Serial(1, 6), 0x01, 0x11, "Two"));
    EXPECT_EQ(Soft(cb_app_new_panel()), (std::vector<int>{1})) << "shown once";
    ToApp(PANELAPP_NOTIFIED, 0x3C, ooc_ptr(cb_app_new_panel()));
    InUi([] {
        EXPECT_FALSE(cb_app_new_shown(App()));
        // The code 0x3C does more than close the notification: the two pages no longer count as
        // unread.
        EXPECT_EQ(cbmm_unread_count(false), 0u);
    });
    // A code of another panel changes nothing.
    From(kSms, PageInd(7, Serial(1, 7), 0x01, 0x11, "Three"));
    ToApp(PANELAPP_NOTIFIED, 0x3C, ooc_ptr(cb_app_class0_panel()));
    // The panel given with the code decides, so the same 0x3C for the class 0 panel leaves this
    // notification standing.
    InUi([] { EXPECT_TRUE(cb_app_new_shown(App())); });
    Shutdown();
}

// None of these may change the state, store a page, or show a note or a notification. They are
// sent one after another to the same running application, so damage done by one could also show in
// a later step.
void BadInputIsDropped() {
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    Boot();
    Forget();
    Bytes cut = PageInd(7, Serial(1, 5), 0x01, 0x11, "Cut");
    // The sub-block still announces 90 bytes, but only 40 bytes of the whole message are left.
    cut.resize(40);
    const Bytes inputs[] = {
        cut,                                   // a page cut short
        {0, 0x0D, 0, 2, 0x0E, 90},             // two sub-blocks claimed
        {0, 0x0D},                             // no sub-block at all
        {0, 0x02, 0, 3, 0x09, 200, 1, 2},      // a cell sub-block longer than the message
        {0, 0x35, 0, 1, 0x2C, 1},              // a status sub-block too short
        {0, 0x00, 0x02},                       // a menu selection too short
        {0, 0x0C, 0},                          // a routing reply nobody waits for
    };
    // Goes with the inputs by position, so the two arrays must be extended together.
    const int slots[] = {kSms, kSms, kSms, kNet, kNet, kMenu, kSms};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(i);
        From(slots[i], inputs[i]);
        EXPECT_EQ(State(), CB_ST_IDLE);
    }
    EXPECT_EQ(StoredPages(), 0u);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Soft(cb_app_new_panel()).empty());
    // The application still takes a good page.
    From(kSms, PageInd(7, Serial(1, 5), 0x01, 0x11, "Good"));
    // Shows that the page was accepted because of its form: same topic, serial number and text
    // coding as the cut one.
    EXPECT_EQ(StoredPages(), 1u);
    Shutdown();
}

// ==== 33.102 ====

void LanguagesAtMostFour() {
    Topic(7, "Seven", true);
    Settings(CB_MODE_ON);
    Boot();
    Forget();
    Select(CB_ITEM_LANGUAGES);
    ASSERT_EQ(State(), CB_ST_MSLIST);
    ASSERT_EQ(StartsOf(kList).size(), 1u);
    InUi([] {
        const auto* b = ooc_as<MSLIST_REQUEST>(StartArgHere(kList, 0));
        EXPECT_EQ(b->count, 17u);
        // Bit 0 is the setting for all languages, as Settings stored it.
        EXPECT_EQ(b->mask, 1u);
        EXPECT_EQ(b->items[7], TEXT_ID(78));
    });
    // Five specific languages: refused, the list again with the old mask.
    ListAnswer(1, 0b111110);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_TOO_MANY_LANGUAGES}));
    ASSERT_EQ(StartsOf(kList).size(), 2u);
    EXPECT_EQ(State(), CB_ST_MSLIST);
    // A refused choice is not kept, not even in part, and the second list starts from the old
    // mask.
    InUi([] { EXPECT_EQ(cb_app_language_mask(App()), 1u); });
    // Entry 0 with five specific ones is refused too.
    ListAnswer(1, 0b111111);
    EXPECT_EQ(StartsOf(kList).size(), 3u);
    // Entry 0 with four: stored; no language list is sent.
    Forget();
    // Bits 0 to 4: entry 0 and four specific languages, which is just within the limit. The count
    // below is 4 because entry 0 is not counted.
    ListAnswer(1, 0b11111);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_SAVED_SETTINGS}));
    InUi([] {
        EXPECT_EQ(cb_app_language_mask(App()), 0b11111u);
        EXPECT_EQ(cb_app_language_count(App()), 4);
    });
    Routing r = LastRouting();
    EXPECT_EQ(r.topics, (std::vector<std::uint16_t>{7}));
    // Entry 0 wins over the four others in the request: an empty language list restricts nothing.
    EXPECT_TRUE(r.languages.empty());
    // English and German: their codes.
    Select(CB_ITEM_LANGUAGES);
    // The bits are positions in the list, not language codes. Entry 7 is English with code 1 and
    // entry 6 German with code 0, so the request carries 0 and 1.
    ListAnswer(1, 1u << 7 | 1u << 6);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    r = LastRouting();
    EXPECT_EQ(r.languages, (std::vector<std::uint8_t>{0, 1}));
    // Nothing marked: all languages.
    Select(CB_ITEM_LANGUAGES);
    ListAnswer(1, 0);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    InUi([] {
        // An empty choice is turned back into entry 0, so the mask is never left at zero here.
        EXPECT_EQ(cb_app_language_mask(App()), 1u);
        EXPECT_EQ(cb_app_language_count(App()), 0);
    });
    // Cancelled: nothing changes.
    Forget();
    Select(CB_ITEM_LANGUAGES);
    // The mask that comes with a cancelled list would mark entry 1. It must be ignored and no
    // routing requested.
    ListAnswer(3, 0b10);
    EXPECT_EQ(State(), CB_ST_IDLE);
    EXPECT_TRUE(Sent(kSms, 0x0B).empty());
    Shutdown();
}

// Follows one topic through adding, replacing and leaving the query, and checks the stored record
// after each.
void AddTopics() {
    Boot();
    // Topic 7 without a name: named "007".
    Select(CB_ITEM_TOPIC_ADD);
    ASSERT_EQ(State(), CB_ST_QUERY);
    QueryAnswer("7");
    ASSERT_EQ(State(), CB_ST_QUERY);
    // An empty name is accepted. The number, filled up to three digits, takes its place.
    QueryAnswer("");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(TopicNames(), (std::vector<std::u16string>{u"007"}));
    EXPECT_EQ(Notes().back(), CB_TXT_TOPIC_SAVED);
    EXPECT_EQ(ItemHidden(CB_ITEM_TOPIC_LIST).back(), 0);
    // Topic 7 again: the replace question; no asks the number again, yes
    // the name (prefilled); the record keeps its sequence number.
    std::uint32_t sequence = 0;
    // Remembers the sequence number of the record, so that replacing the topic can be told from
    // deleting it and making a new one.
    InUi([&] {
        CbTopicRecord r{};
        cb_record_find(7, &r, nullptr);
        sequence = r.sequence;
    });
    Forget();
    Select(CB_ITEM_TOPIC_ADD);
    QueryAnswer("7");
    ASSERT_EQ(State(), CB_ST_CONFIRM);
    Confirm(false);
    ASSERT_EQ(State(), CB_ST_QUERY);
    // The two queries since Forget both ask for the number: declining to replace leads back to it
    // with the flow still running.
    EXPECT_EQ(StartsOf(kQuery).size(), 2u);
    // Typed with leading zeros it is still topic 7, so the same question comes again.
    QueryAnswer("007");
    ASSERT_EQ(State(), CB_ST_CONFIRM);
    Confirm(true);
    // The name query starts with the present name of the topic that is about to be replaced.
    EXPECT_EQ(QueryBuffer(), u"007");
    QueryAnswer("News");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(TopicNames(), (std::vector<std::u16string>{u"News"}));
    InUi([&] {
        CbTopicRecord r{};
        cb_record_find(7, &r, nullptr);
        EXPECT_EQ(r.sequence, sequence);
    });
    EXPECT_EQ(MenuNotified().back(), CB_ITEM_TOPIC_ADD);
    // The number query left: the flow ends.
    Forget();
    Select(CB_ITEM_TOPIC_ADD);
    ToApp(QUERY_DELEG_NO_WORD, 1);
    EXPECT_EQ(State(), CB_ST_IDLE);
    EXPECT_EQ(TopicNames().size(), 1u);
    Shutdown();
}

void TwentyTopicsHideAddAndRefuseTheNext() {
    // Nineteen topics, 101 to 119, one below the limit of 20. None is active, so they have no part
    // in a routing.
    for (int i = 1; i <= 19; ++i) Topic(static_cast<std::uint16_t>(100 + i), "T", false);
    Boot();
    EXPECT_EQ(ItemHidden(CB_ITEM_TOPIC_ADD), (std::vector<int>{0}));
    Forget();
    Select(CB_ITEM_TOPIC_ADD);
    QueryAnswer("20");
    QueryAnswer("Twenty");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(TopicNames().size(), 20u);
    EXPECT_EQ(ItemHidden(CB_ITEM_TOPIC_ADD), (std::vector<int>{1}));
    // The twenty-first: refused with 2317.
    Forget();
    Select(CB_ITEM_TOPIC_ADD);
    QueryAnswer("21");
    QueryAnswer("More");
    // The selection is still taken although the item is hidden, and both queries are answered. The
    // refusal comes when the topic is to be stored.
    EXPECT_EQ(State(), CB_ST_IDLE);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_FAILED}));
    EXPECT_EQ(TopicNames().size(), 20u);
    Shutdown();
}

// Gives topic 8 the number of topic 7. After the question is accepted one record must be left, not
// two with the same number.
void EditToAnotherTopicsIdRemovesIt() {
    Topic(7, "Seven", true);
    Topic(8, "Eight", true);
    Boot();
    Forget();
    Select(CB_ITEM_TOPIC_EDIT);
    ASSERT_EQ(State(), CB_ST_OPTIONS);
    InUi([] {
        const auto* o = ooc_as<OptListDelegStart>(StartArgHere(kOptions, 0));
        EXPECT_EQ(o->count, 2);
        EXPECT_EQ(o->title, TEXT_ID(CB_TXT_EDIT_TITLE));
        EXPECT_EQ(Str(o->items[1]), u"Eight");
    });
    OptionsChoose(1);
    ASSERT_EQ(State(), CB_ST_QUERY);
    // The number is filled in without leading zeros, unlike the name made from a number.
    EXPECT_EQ(QueryBuffer(), u"8");
    QueryAnswer("7");
    ASSERT_EQ(State(), CB_ST_CONFIRM);
    Confirm(true);
    // The name offered is that of topic 7, which is being overwritten, and not that of the topic
    // chosen for editing.
    EXPECT_EQ(QueryBuffer(), u"Seven");
    QueryAnswer("Merged");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(TopicNames(), (std::vector<std::u16string>{u"Merged"}));
    EXPECT_EQ(Notes().back(), CB_TXT_TOPIC_EDITED);
    EXPECT_EQ(MenuNotified().back(), CB_ITEM_TOPIC_EDIT);
    Shutdown();
}

// With the last topic gone there is nothing to list, edit or delete, so those items are hidden and
// the menu is pointed to the item for adding.
void DeletingTheLastTopicHidesTheListItems() {
    Topic(7, "Seven", true);
    Boot();
    Forget();
    Select(CB_ITEM_TOPIC_DELETE);
    OptionsChoose(0);
    ASSERT_EQ(State(), CB_ST_CONFIRM);
    Confirm(true);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_TRUE(TopicNames().empty());
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_TOPIC_DELETED}));
    for (std::uint16_t item : {CB_ITEM_TOPIC_LIST, CB_ITEM_TOPIC_EDIT, CB_ITEM_TOPIC_DELETE})
        EXPECT_EQ(ItemHidden(item), (std::vector<int>{1})) << item;
    EXPECT_EQ(MenuNotified(), (std::vector<int>{CB_ITEM_TOPIC_ADD}));
    Shutdown();
}

// Marking topics changes their records only. The SMS server learns of it with the next routing
// update, whatever causes that.
void ActivationsWaitForTheNextRouting() {
    Topic(7, "Seven", true);
    Topic(8, "Eight", false);
    Settings(CB_MODE_ON);
    Boot();
    EXPECT_EQ(LastRouting().topics, (std::vector<std::uint16_t>{7}));
    Forget();
    Select(CB_ITEM_TOPIC_LIST);
    // Of the two topics only the first is active, hence bit 0 alone.
    InUi([] { EXPECT_EQ(ooc_as<MSLIST_REQUEST>(StartArgHere(kList, 0))->mask, 1u); });
    ListAnswer(1, 0b11);
    EXPECT_EQ(State(), CB_ST_IDLE);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_SAVED_SETTINGS}));
    EXPECT_TRUE(Sent(kSms, 0x0B).empty());
    // The next routing update carries both.
    Select(CB_ITEM_ON);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    EXPECT_EQ(LastRouting().topics, (std::vector<std::uint16_t>{7, 8}));
    Shutdown();
}

// Walks through the SIM list with room for two topics: a duplicate, a refused write, an accepted
// one that fills it, and the removal of both.
void SimTopicsAddedAndRemoved() {
    g_script.capacity = 2;
    g_script.sim_ids = {30};
    Settings(CB_MODE_ON);
    Boot();
    // A SIM topic alone is enough to keep the service on, without any topic in the phone's own
    // list.
    EXPECT_EQ(LastRouting().topics, (std::vector<std::uint16_t>{30}));
    // Already on the SIM: 1060.
    Forget();
    Select(CB_ITEM_SIM_ADD);
    QueryAnswer("30");
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_SIM_PRESENT}));
    EXPECT_EQ(MenuNotified(), (std::vector<int>{CB_ITEM_SIM_ADD}));
    // The SIM refuses the write: the list set back, 2317.
    g_script.write_status = 2;
    Forget();
    Select(CB_ITEM_SIM_ADD);
    QueryAnswer("31");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    // The first note is given before the SIM has answered, the second follows its refusal. The
    // list is then back at one topic, and no routing goes out for the failed change.
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{CB_TXT_SIM_ADDED, CB_TXT_FAILED}));
    InUi([] { EXPECT_EQ(cbmm_sim_topic_count(), 1); });
    EXPECT_TRUE(Sent(kSms, 0x0B).empty());
    // Accepted: the 34-byte write, the routing, item 700 hidden (full).
    g_script.write_status = 1;
    Forget();
    Select(CB_ITEM_SIM_ADD);
    QueryAnswer("31");
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    const std::vector<Bytes> writes = Sent(kSim, 0x3F);
    ASSERT_EQ(writes.size(), 1u);
    // A write replaces the whole list: four header bytes and 15 ids of two bytes, with 0xFFFF in
    // the unused places. Service 0x69 marks the write, where the read uses 0x48.
    ASSERT_EQ(writes[0].size(), 34u);
    EXPECT_EQ(writes[0][2], 0x69);
    EXPECT_EQ((Bytes{writes[0][4], writes[0][5], writes[0][6], writes[0][7], writes[0][8], writes[0][9]}),
              (Bytes{0, 30, 0, 31, 0xFF, 0xFF}));
    EXPECT_EQ(LastRouting().topics, (std::vector<std::uint16_t>{30, 31}));
    EXPECT_EQ(ItemHidden(CB_ITEM_SIM_ADD), (std::vector<int>{1}));
    EXPECT_EQ(MenuNotified(), (std::vector<int>{CB_ITEM_SIM_TOPICS, CB_ITEM_SIM_REMOVE}));
    // Removing both.
    Forget();
    Select(CB_ITEM_SIM_REMOVE);
    InUi([] { EXPECT_EQ(Str(ooc_as<OptListDelegStart>(StartArgHere(kOptions, 0))->items[0]), u"030"); });
    OptionsChoose(0);
    Confirm(true);
    // One topic is left, so the list of topics to remove is opened again. That happens only after
    // the SIM's reply, so the state is waited for.
    ASSERT_TRUE(SettleUntil([] { return State() == CB_ST_OPTIONS; }));
    // One of two places is free again, which brings the item for adding back.
    EXPECT_EQ(ItemHidden(CB_ITEM_SIM_ADD), (std::vector<int>{0}));
    OptionsChoose(0);
    Confirm(true);
    ASSERT_TRUE(WaitState(CB_ST_IDLE));
    InUi([] { EXPECT_EQ(cbmm_sim_topic_count(), 0); });
    EXPECT_EQ(ItemHidden(CB_ITEM_SIM_REMOVE), (std::vector<int>{1}));
    EXPECT_EQ(MenuNotified().back(), CB_ITEM_SIM_ADD);
    // No SIM topic and no topic: mode 0 falls back to off.
    EXPECT_FALSE(LastRouting().on);
    Shutdown();
}

}  // namespace

// Each test makes its own Phone, so it starts with an empty data folder and the default script,
// whatever the tests before it have stored or set.
TEST(CbApp, StoredOnWithoutTopicsFallsBackToOff) { Phone p(StoredOnWithoutTopicsFallsBackToOff); }
TEST(CbApp, StoredModeAboveTwoIsOff) { Phone p(StoredModeAboveTwoIsOff); }
TEST(CbApp, IndicationsAreSubscribed) { Phone p(IndicationsAreSubscribed); }
TEST(CbApp, ServiceOnWithoutTopicsTurnsToTheIndex) { Phone p(ServiceOnWithoutTopicsTurnsToTheIndex); }
TEST(CbApp, PacketDataGivesTheInformationNote) { Phone p(PacketDataGivesTheInformationNote); }
TEST(CbApp, ClassZeroPageReplacesTheNewNotification) { Phone p(ClassZeroPageReplacesTheNewNotification); }
TEST(CbApp, ImmediatePageCompletedBySecondPage) { Phone p(ImmediatePageCompletedBySecondPage); }
TEST(CbApp, OtherNetworkDeletesThePages) { Phone p(OtherNetworkDeletesThePages); }
TEST(CbApp, FactoryResetKeepsTopicsUnlessFull) { Phone p(FactoryResetKeepsTopicsUnlessFull); }
TEST(CbApp, SimWithoutCellBroadcastDisablesEverything) { Phone p(SimWithoutCellBroadcastDisablesEverything); }
TEST(CbApp, SimTopicsReadAndItsWrongReplies) { Phone p(SimTopicsReadAndItsWrongReplies); }
TEST(CbApp, VarekKeysReadOncePerStart) { Phone p(VarekKeysReadOncePerStart); }
TEST(CbApp, RoutingDialogWhileTheServiceIsOn) { Phone p(RoutingDialogWhileTheServiceIsOn); }
TEST(CbApp, NewNotificationKeys) { Phone p(NewNotificationKeys); }
TEST(CbApp, BadInputIsDropped) { Phone p(BadInputIsDropped); }
TEST(CbTopics, LanguagesAtMostFour) { Phone p(LanguagesAtMostFour); }
TEST(CbTopics, AddTopics) { Phone p(AddTopics); }
TEST(CbTopics, TwentyTopicsHideAddAndRefuseTheNext) { Phone p(TwentyTopicsHideAddAndRefuseTheNext); }
TEST(CbTopics, EditToAnotherTopicsIdRemovesIt) { Phone p(EditToAnotherTopicsIdRemovesIt); }
TEST(CbTopics, DeletingTheLastTopicHidesTheListItems) { Phone p(DeletingTheLastTopicHidesTheListItems); }
TEST(CbTopics, ActivationsWaitForTheNextRouting) { Phone p(ActivationsWaitForTheNextRouting); }
TEST(CbTopics, SimTopicsAddedAndRemoved) { Phone p(SimTopicsAddedAndRemoved); }
