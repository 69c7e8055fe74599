// The network selection on a running UI task (the dialog harness):
// recorders in the places of the menu server, the SIM server (its CPHS
// answers laid out as the SIM server lays them out), the call server, the
// tone and the light servers answer as the case says. The network server is
// either a recorder answering from the case's table, or the real network
// server registered on the UI task, whose radio-resource requests are
// answered with the RM side's own report builders over the network peer's
// networks (001-01 home, 001-02 available, 001-03 forbidden). The options
// list is the real one, driven by its keys; the notes, indicators and soft
// notifications are read where their services would take them.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "NetworkPeer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "net_names.h"
#include "net_server.h"
#include "netselect_app.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace netselect_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// Each value is the recorder's index in the rec:: calls and the slot number Hook receives. kNet is
// registered when the case runs without the real network server, so NetRequests and FromNet belong
// to those cases.
enum Slot { kMenu, kSim, kCall, kTone, kLight, kNet };
// Object numbers index the route table in Phone; the resource numbers below go with them when a
// recorder registers.
constexpr std::uint16_t kSimObject = 0x32, kCallObject = 0x46, kToneObject = 0x4A, kLightObject = 0x2B;
constexpr std::uint8_t kSimResource = 9, kCallResource = 1, kToneResource = 0x1F, kLightResource = 0x3A,
                       kNetResource = 0x0A;
// The two keys the list cases press: down moves from the first row to the second, the left soft
// key chooses it.
constexpr std::uint16_t kKeyLeftSoft = 0xE003, kKeyDown = 0xE008;

// ---- The answers ----

Bytes WordAt(Bytes b, std::size_t at, std::uint32_t w) {
    // The word goes in with the host's byte order and through memcpy, so `at` needs no alignment.
    // The caller provides the room: Cphs writes at 12 in 16 bytes, which ends exactly at the last
    // byte.
    std::memcpy(b.data() + at, &w, sizeof w);
    return b;
}
// The answer's id is the request's plus one (0x2F is answered by 0x30) and byte 2 repeats the
// sub-id. Status 1 is the answer the application reads the bits from; SimNotReady passes 0xFB to
// make it wait. With bits 3 the application goes on to ask for the service profile, with 1 or 0 it
// does not.
Bytes Cphs(std::uint32_t bits, std::uint8_t status = 1) {
    Bytes b(16, 0);
    b[1] = 0x30, b[2] = 0x3F, b[3] = status;
    return WordAt(b, 12, bits);
}
// The customer service profile with byte 40.
Bytes Csp(std::uint8_t byte40) {
    // Byte 40 is the last one set and its bit 7 decides about item 67: 0x80 leaves the item
    // visible, 0x7F hides it. Byte 3 is the status, 1 for a profile that was read.
    Bytes b(44, 0);
    b[1] = 0x32, b[2] = 0x3B, b[3] = 1;
    b[40] = byte40;
    return b;
}
// A registration status (0x01 or 0x02): sub-block 0 {0, 8, state, mode, ...}.
Bytes Registration(std::uint8_t id, std::uint8_t state, std::uint8_t mode) {
    // Byte 2 is the status (0 here; StartUp uses 2 for an answer that is not valid) and byte 3 the
    // number of sub-blocks. The sub-block starts at byte 4, its second byte being its length, so
    // state lands in byte 6 and mode in byte 7. Id 0x01 answers request 0x00; 0x02 is the unasked
    // report the lost-network cases send.
    return {0, id, 0, 1, 0, 8, state, mode, 0, 0, 0, 0};
}
// A search answer with `n` networks: name sub-blocks, then sub-blocks 11, as
// the network server lays them out.
Bytes Name(std::uint8_t op, const std::u16string& name, const std::u16string& second = {}) {
    // Header of six bytes: type 1, length (filled in last), 1, operator byte, whether a second
    // name follows, and the first name's count in characters, not bytes.
    Bytes s = {1, 0, 1, op, static_cast<std::uint8_t>(second.empty() ? 0 : 1), static_cast<std::uint8_t>(name.size())};
    // Characters go high byte first, two bytes each.
    for (char16_t c : name) s.push_back(static_cast<std::uint8_t>(c >> 8)), s.push_back(static_cast<std::uint8_t>(c));
    if (!second.empty()) {
        s.push_back(1);
        s.push_back(static_cast<std::uint8_t>(second.size()));
        for (char16_t c : second) s.push_back(static_cast<std::uint8_t>(c >> 8)), s.push_back(static_cast<std::uint8_t>(c));
    }
    while (s.size() % 4) s.push_back(0);
    // The length can be set once the padding is known. "Net A" takes 6 + 10 = 16 bytes and needs
    // none; "Net A2" takes 18 and is padded to 20. It has to fit in one byte.
    s[1] = static_cast<std::uint8_t>(s.size());
    return s;
}
// Gives each network of a case its own name: 0 is "Net A", 25 "Net Z", 26 "Net A2", 29 "Net D2".
// Names start to repeat at 52.
std::u16string NetName(unsigned i) { return u"Net " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + (i >= 26 ? u"2" : u""); }
// With a status other than 0 the answer has no sub-blocks and `n` plays no part.
Bytes SearchAnswer(unsigned n, std::uint8_t status = 0) {
    Bytes b = {0, 0x04, status, 0};
    if (status != 0) return {0, 0x04, status, 0, 0};
    for (unsigned i = 0; i < n; ++i) {
        const Bytes s = Name(static_cast<std::uint8_t>(i), NetName(i));
        b.insert(b.end(), s.begin(), s.end());
    }
    // The last byte of sub-block 11 repeats the operator byte of the name sub-block with the same
    // `i`; that is what ties a network to its name. The fifth byte differs per network, so no two
    // carry the same PLMN.
    for (unsigned i = 0; i < n; ++i) {
        const Bytes s = {11, 8, 0x00, 0xF1, static_cast<std::uint8_t>(0x10 + i), 2, 1, static_cast<std::uint8_t>(i)};
        b.insert(b.end(), s.begin(), s.end());
    }
    // Two sub-blocks per network, so 31 networks give a count of 62. The count is one byte, which
    // limits `n` to 127.
    b[3] = static_cast<std::uint8_t>(2 * n);
    return b;
}

// The recorders' answers: SIM by (message, sub-id), the network server's
// and the call server's by message id (empty: no answer).
std::map<std::pair<int, int>, Bytes> g_sim;
// A request id left out of this table stays unanswered. The cases use that to hold the application
// in the searching state: they leave out 0x03.
std::map<int, Bytes> g_net;
// Number of calls the call server reports, put in byte 2 of its 0x21 answer.
std::uint8_t g_calls = 0;


// Runs for a message that reaches a recorder and plays the server's part, replying to `sender`
// from the tables above. The tables are read at that moment, so a case may change an answer
// between two requests.
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    switch (slot) {
    case kSim: {
        // A SIM message without a sub-id is looked up under -1, which no case enters, so it gets
        // no reply.
        const auto it = g_sim.find({p[1], n >= 3 ? p[2] : -1});
        if (it != g_sim.end()) rec::Reply(self, sender, p, it->second);
        break;
    }
    case kNet: {
        const auto it = g_net.find(p[1]);
        if (it != g_net.end()) rec::Reply(self, sender, p, it->second);
        break;
    }
    case kCall:
        if (p[1] == 0x20) rec::Reply(self, sender, p, {0, 0x21, g_calls, 0xFF});
        break;
    // The menu, tone and light servers record what they get and answer nothing.
    default: break;
    }
}

// ---- The real network server's RM side ----

std::deque<Bytes> g_rm;        // its RM requests, in order
// Filled by Sink and emptied by Network, so a report reaches the network server in a later step
// instead of from inside the rm_net_ call that built it.
std::deque<RM_BLOCK*> g_blocks; // the RM side's blocks for it
std::vector<Bytes> g_rm_seen;

// Takes over the request block: the first 16 bytes are copied for RmAnswer and the block is given
// back at once, so nothing may keep a pointer into it.
void RmRequest(std::uint8_t* r) {
    g_rm.emplace_back(r, r + 16);
    os_block_dealloc(r);
}
// These four send what the network server produces on through the communication manager in the
// server's own name, so the application gets its answers and indications by the normal route.
void Respond(void* to, std::uint8_t* m) { ConnLayer_SendResponse(to, NETServer_object(), m); }
void Indicate(std::uint8_t* m) { CM_ComMgr_SendInd(NETServer_object(), m); }
void ToResource(std::uint8_t resource, std::uint8_t* m) { CM_ComMgr_SendToResource(resource, NETServer_object(), m); }
void Ack(int ack) { CM_ComMgr_StateAck(NETServer_object(), ack); }
// The functions are matched to the fields by position. Indicate and RmRequest have the same
// signature, so swapping them would still compile.
const NetServerPorts kPorts = {Respond, Indicate, ToResource, RmRequest, Ack};
void Sink(RM_BLOCK* b) { g_blocks.push_back(b); }

// Low byte first: 0xB1, 0x15 read as 0x15B1, which is 5553, the search request.
std::uint16_t Get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Packs six characters into three bytes, two digits each with the earlier one in the low nibble;
// the sixth character goes into the high nibble of the middle byte. The digits 0 0 1 0 1 of 001-01
// give 0x00, a middle byte with low nibble 1, and 0x10.
void Plmn(const NetworkPeerNetwork& n, std::uint8_t* plmn) {
    char c[6];
    NetworkPeerPlmnCharacters(n, c);
    const auto nib = [](char low, char high) {
        return static_cast<std::uint8_t>(((low - '0') & 0x0F) | (high & 0x0F) << 4);
    };
    plmn[0] = nib(c[0], c[1]);
    plmn[1] = nib(c[2], c[5]);
    plmn[2] = nib(c[3], c[4]);
}

// Builds a registration record in a block from the OS pool and hands it to the rm_net_ call it is
// passed to; nothing here frees it. Mode is 0 for automatic and 1 for manual selection. The block
// is zeroed first because just some of its fields are set.
RM_NET_RECORD* Record(const NetworkPeerNetwork& n, std::uint8_t mode, std::uint8_t status) {
    auto* r = static_cast<RM_NET_RECORD*>(os_block_alloc(sizeof(RM_NET_RECORD)));
    std::memset(r, 0, sizeof *r);
    r->bytes[RM_REC_MODE] = mode;
    r->bytes[RM_REC_STATUS] = status;
    Plmn(n, r->bytes + RM_REC_PLMN);
    // Setting the second byte makes the area code and, below, the cell id non-zero.
    r->bytes[RM_REC_LAC + 1] = 1;
    r->bytes[RM_REC_CELL_ID + 1] = 1;
    r->bytes[RM_REC_BAND] = n.bandBits;
    r->bytes[RM_REC_VALUE_A] = n.valueA;
    return r;
}

// The RM side as the network peer's networks answer it: a search finds them
// all; a manual selection registers the one asked for (the forbidden one is
// refused); automatic selection registers the home network, the first.
void RmAnswer(const Bytes& r) {
    // Answers one request by calling the RM side's report functions, whose blocks end up in
    // g_blocks through Sink.
    const std::vector<NetworkPeerNetwork> nets = NetworkPeerDefaultNetworks();
    std::uint16_t id = Get16(r, 0);
    std::uint8_t trans = 0;
    // A wrapped request carries the real id in bytes 2 and 3 and a transaction number in byte 4,
    // which the answers return. An unwrapped one keeps transaction 0.
    if (id == RM_WRAPPED_REQUEST) {
        id = Get16(r, 2);
        trans = r[4];
    }
    g_rm_seen.push_back({static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), trans});
    switch (id) {
    case 5553: {
        RM_FOUND_NETWORK* head = nullptr;
        // `tail` points at the link to fill next, so the elements keep the order of the peer's
        // networks without a special case for the first. That order matters: RealNetwork compares
        // the list with it and picks the second row.
        RM_FOUND_NETWORK** tail = &head;
        for (std::size_t i = 0; i < nets.size(); ++i) {
            auto* e = static_cast<RM_FOUND_NETWORK*>(os_block_alloc(sizeof(RM_FOUND_NETWORK)));
            std::memset(e, 0, sizeof *e);
            Plmn(nets[i], e->plmn);
            e->band = nets[i].bandBits;
            e->item = nets[i].item;
            e->value_a = nets[i].valueA;
            e->index = static_cast<std::uint8_t>(i);
            *tail = e;
            tail = &e->next;
        }
        rm_net_search_result(trans, 0, head);
        break;
    }
    // The PLMN asked for sits in bytes 5 to 7, straight after the transaction number, packed as
    // Plmn packs it, so the three bytes can be compared directly.
    case 5554:
        for (const NetworkPeerNetwork& n : nets) {
            std::uint8_t plmn[3];
            Plmn(n, plmn);
            if (std::memcmp(plmn, r.data() + 5, 3) != 0) continue;
            // Item 3 marks the forbidden network and is answered with cause 11; the others get 0,
            // accepted.
            rm_net_select_result(trans, n.item == 3 ? 11 : 0, Record(n, 1, 0));
            return;
        }
        // Reached when no network has that PLMN: cause 1, with the home network's record at status
        // 2.
        rm_net_select_result(trans, 1, Record(nets[0], 1, 2));
        break;
    // Both automatic requests end on the first network, with mode 0 in the record.
    case CS_PLMN_PREPROG_SELECTION:
    case NET_RM_USER_RESELECTION_REQ: rm_net_select_result(trans, 0, Record(nets[0], 0, 0)); break;
    default: break;
    }
}

// Runs the RM side and the network server until neither has work.
void Network() {
    // Answers may cause new requests, so both queues are looked at again after each round. The
    // limit of 50 rounds ends the loop should the two sides keep answering each other.
    for (int round = 0; round < 50 && (!g_rm.empty() || !g_blocks.empty()); ++round) {
        InUi([] {
            while (!g_rm.empty()) {
                // Copied and removed before it is answered, because answering may add to the
                // queue; the inner loop then picks the addition up as well.
                const Bytes r = g_rm.front();
                g_rm.pop_front();
                RmAnswer(r);
            }
        });
        InUi([] {
            while (!g_blocks.empty()) {
                RM_BLOCK* b = g_blocks.front();
                g_blocks.pop_front();
                net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(b), 0);
            }
        });
        // Lets the application take the server's messages; what it asks in return can land in g_rm
        // and lead to another round.
        Settle();
    }
}

// ---- Seen ----

netselectApplication* App() { return netselectApplication_get(); }
// Null gives an empty string, so a missing name fails a comparison and does not crash the test.
std::u16string U16(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
// Reads the state on the UI task, where the application changes it. 0xFF stands for no
// application.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->state : 0xFF; });
    return s;
}

// Messages of one id that a recorder got since the last clear, in order of arrival. Byte 1 is the
// id, and payloads are returned whole, byte 0 included.
std::vector<Bytes> Got(Slot slot, int id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The item number is in bytes 2 and 3, high byte first: 0x00, 0x43 is item 67.
std::vector<int> MenuItems(std::uint8_t id) {
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, id))
        if (b.size() >= 4) out.push_back(b[2] << 8 | b[3]);
    return out;
}
std::vector<int> Marked() { return MenuItems(MENU_REQ_CURRENT); }
// Request 0x05 counts as hiding when byte 4 is 1; with another value there it is left out.
std::vector<int> Hidden() {
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, 0x05))
        if (b.size() >= 5 && b[4] == 1) out.push_back(b[2] << 8 | b[3]);
    return out;
}
// Item 67's labels, as text ids.
std::vector<int> Labels() {
    // The label travels as a pointer word, so it is recognised by comparing it with the two text
    // ids' pointers; another label is left out. The word is copied out because the payload gives
    // no promise of alignment.
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        if (b.size() < offsetof(MENU_ITEM_VALUE_REQ, value) + sizeof(OocWord)) continue;
        OocWord v;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        for (std::uint16_t id : {NETSELECT_TXT_AUTOMATIC, NETSELECT_TXT_MANUAL})
            if (v == ooc_ptr(TEXT_ID(id))) out.push_back(id);
    }
    return out;
}
std::vector<Bytes> Tones() { return Got(kTone, 0x01); }

// The soft notification's requests: 1 shown, 3 taken away.
std::vector<int> SoftNotes() {
    // Requests for a different soft notification are passed over. The code becomes 1 or 3 by
    // subtraction: 0x7322 - 0x7320 + 1 = 3.
    std::vector<int> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        if (reinterpret_cast<const void*>(m.a1) == softnotif_network_lost())
            out.push_back(ps_get16(m.code) - 0x7320 + 1);  // 0x7320 shown, 0x7322 taken away
    return out;
}
// The notes' text ids (the heading's for the headed note).
std::vector<int> Notes() {
    // A note names its text by pointer, so the id is found by trying each text id in turn. A text
    // that matches none, or a null parameter, is listed as -1, so an unexpected note still fails
    // the comparison. The parameter is read here, not when the note was requested, so it must
    // still exist.
    std::vector<int> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (ps_get16(m.code) != 1) continue;
        const auto* p = reinterpret_cast<const text_param*>(m.a2);
        int text = -1;
        for (int id = 1; id < TEXT_ID_COUNT && text < 0; ++id)
            if (p && p->text == ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(id)))) text = id;
        out.push_back(text);
    }
    return out;
}

// The network server's requests the recorder saw, from byte 1 on.
std::vector<Bytes> NetRequests() {
    // Byte 0 is dropped, so the expected values in the cases begin with the request id. With the
    // real server there is no recorder in this slot and the result says nothing about its traffic.
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kNet))
        if (m.payload.size() >= 2) out.emplace_back(m.payload.begin() + 1, m.payload.end());
    return out;
}

// Forgets what was recorded but keeps the answer tables, so a case can set its answers first and
// clear afterwards.
void ClearSeen() {
    InUi([] { rec::Clear(); });
    service_recorder::reset();
}

// The options list the application opened, or null.
opt_delegApplication* List() {
    // The pointer is fetched on the UI task and is good as long as the application keeps its list
    // open; it is null outside the list state.
    opt_delegApplication* d = nullptr;
    InUi([&] { d = static_cast<opt_delegApplication*>(App() ? App()->options : nullptr); });
    return d;
}

// ---- The phone ----

struct Setup {
    // The default phone: both CPHS bits set, a profile that offers manual selection, automatic
    // mode (2) and the recorder as network server.
    Bytes cphs = Cphs(3);
    Bytes csp = Csp(0x80);
    Bytes registration = Registration(0x01, 0, 2);
    bool real_network = false;
};

// Brings the phone up to an application that has finished its start-up. It replaces the answer
// tables, so a case sets its own g_net and g_calls entries after this call. What the application
// sent while starting stays recorded: StartUp reads it, and the other cases call ClearSeen where
// it would disturb them.
void Phone(const Setup& s = {}) {
    g_sim = {{{0x2F, 0x3F}, s.cphs}, {{0x31, 0x3B}, s.csp}};
    g_net = {{0x00, s.registration}};
    g_calls = 0;
    g_rm.clear();
    g_blocks.clear();
    g_rm_seen.clear();
    const bool real = s.real_network;
    InUi([real] {
        // The servers are set up once and stay for the later calls of a case loop, as Finish
        // removes just the application. Recorder or real network server is therefore settled by
        // the first call.
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            pmm_test_folder_anew();
            pmm_init();
            // All the objects are routed to the task running this code, so their messages stay on
            // the UI task that Settle works off.
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            for (std::uint16_t o : {MENU_SERVER_OBJECT, kSimObject, kCallObject, kToneObject, kLightObject,
                                    NET_SERVER_OBJECT, NETSELECT_APP_OBJECT})
                routes[o] = here;
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
            ASSERT_NE(rec::Register(kSim, kSimObject, kSimResource), 0);
            ASSERT_NE(rec::Register(kCall, kCallObject, kCallResource), 0);
            ASSERT_NE(rec::Register(kTone, kToneObject, kToneResource), 0);
            ASSERT_NE(rec::Register(kLight, kLightObject, kLightResource), 0);
            if (real) {
                // Ports, block sink and name source are in place before the server is created, so
                // whatever it sends or looks up from then on has somewhere to go.
                net_server_ports_set(&kPorts);
                rm_block_sink_set(Sink);
                rm_net_name_source_set(net_rm_name_source());
                rm_net_clear_for_test();
                NETServer_create(NET_SERVER_OBJECT);
                CM_ComMgr_SetReady(NETServer_object());
            } else {
                ASSERT_NE(rec::Register(kNet, NET_SERVER_OBJECT, kNetResource), 0);
            }
        }
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    // The server must know its registration before the application starts and asks for it; Network
    // delivers the report first. Without it the application would have no automatic mode to read.
    if (real) {
        // Registered on the home network, automatic selection.
        InUi([] { rm_net_reg_status(Record(NetworkPeerDefaultNetworks()[0], 0, 0)); });

        Network();
    }
    service_recorder::reset();
    // Start-up runs from CL_START: the application asks the SIM and the network server, and Settle
    // lets the replies arrive. With the real server, Network then works off what is still queued.
    InUi([] {
        netselectApplication_create(NETSELECT_APP_OBJECT);
        ooc_send0(App(), CL_START);
    });
    Settle();
    if (real) Network();
}

// Needed at the end of each pass of a case loop, so that the next Phone creates a new application
// with nothing left from the last one.
void Finish() {
    InUi([] { netselectApplication_destroy(); });
}

// Plays the menu server reporting that the user chose an item. The slot tells the two uses apart:
// the menu entry itself (item 67) or one of its choices.
void Select(std::uint16_t item, std::uint8_t slot) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, NETSELECT_APP_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                       slot, 0});
    });
    Settle();
}
// Sends a notification straight to the application, without a key or panel. `from` says which soft
// notification it came from, null when it is not from one.
void Notify(std::uint16_t code, const void* from = nullptr) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(from), 0); });
    Settle();
}
// Sent in the recorder's name, so it works where the recorder stands in for the network server.
// The application sees it as a message nobody asked for, even if its id is that of an answer.
void FromNet(const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(kNet), kNetResource, NETSELECT_APP_OBJECT, b); });
    Settle();
}
void FromCall(const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(kCall), kCallResource, NETSELECT_APP_OBJECT, b); });
    Settle();
}

// ---- Start-up ----

void StartUp() {
    struct Case {
        const char* what;
        Setup setup;
        std::vector<int> csp_asked;  // 0x31 requests (their sub-ids)
        std::vector<int> hidden;
        std::vector<int> marked;
        std::uint8_t mode;
    };
    // In the fourth case the profile would hide item 67, but it is never asked for, so nothing is
    // hidden. In the last the mode byte is 1 and still no item is marked, because status 2 makes
    // the whole answer count for nothing.
    const Case cases[] = {
        {"profile offers manual selection, automatic mode", {Cphs(3), Csp(0x80), Registration(0x01, 0, 2)}, {0x3B}, {},
         {NETSELECT_ITEM_AUTOMATIC}, 2},
        {"profile bit 7 of byte 40 clear: item 67 hidden", {Cphs(3), Csp(0x7F), Registration(0x01, 0, 2)}, {0x3B},
         {NETSELECT_ITEM_MENU}, {NETSELECT_ITEM_AUTOMATIC}, 2},
        {"manual mode", {Cphs(3), Csp(0x80), Registration(0x01, 0, 1)}, {0x3B}, {}, {NETSELECT_ITEM_MANUAL}, 1},
        {"no profile (one CPHS bit of two): nothing hidden", {Cphs(1), Csp(0x00), Registration(0x01, 0, 2)}, {}, {},
         {NETSELECT_ITEM_AUTOMATIC}, 2},
        {"profile not read", {Cphs(3), {0, 0x32, 0x3B, 0x0B}, Registration(0x01, 0, 2)}, {0x3B}, {},
         {NETSELECT_ITEM_AUTOMATIC}, 2},
        {"registration not valid: no mode", {Cphs(0), Csp(0), {0, 0x01, 2, 1, 0, 8, 0, 1, 0, 0, 0, 0}}, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phone(c.setup);
        EXPECT_EQ(State(), NETSELECT_IDLE);
        InUi([] { EXPECT_EQ(App()->ready, 2); });
        EXPECT_EQ(Got(kSim, 0x2F), (std::vector<Bytes>{{0, 0x2F, 0x3F, 0}}));
        std::vector<int> csp;
        for (const Bytes& b : Got(kSim, 0x31)) csp.push_back(b[2]);
        EXPECT_EQ(csp, c.csp_asked);
        EXPECT_EQ(Hidden(), c.hidden);
        EXPECT_EQ(Marked(), c.marked);
        // One request 0x00 and nothing else: starting up does not search or select.
        EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x00}}));
        InUi([&] { EXPECT_EQ(App()->mode, c.mode); });
        Finish();
    }
}
TEST(Netselect, StartUpReadsTheProfileAndTheMode) { dialog_test::Run(StartUp); }

// A SIM not ready: the application waits for its ready indication.
void SimNotReady() {
    Setup s;
    s.cphs = Cphs(3, 0xFB);
    Phone(s);
    EXPECT_EQ(State(), NETSELECT_SIM_WAIT);
    InUi([] { rec::SendFrom(rec::Object(kSim), kSimResource, NETSELECT_APP_OBJECT, {0, 0xEF, 13, 1, 0}); });
    Settle();
    EXPECT_EQ(State(), NETSELECT_SIM_WAIT) << "another indication";
    // The table is changed before the ready indication is sent, because the application asks again
    // as soon as that arrives. With the old answer it would go on waiting.
    g_sim[{0x2F, 0x3F}] = Cphs(3);
    InUi([] { rec::SendFrom(rec::Object(kSim), kSimResource, NETSELECT_APP_OBJECT, {0, 0xEF, 13, 11, 8}); });
    Settle();
    // The request at start and the one after the ready indication; the other indication between
    // them must not cause a third.
    EXPECT_EQ(Got(kSim, 0x2F).size(), 2u);
    EXPECT_EQ(State(), NETSELECT_IDLE);
    Finish();
}
TEST(Netselect, ASimNotReadyIsAskedAgainOnceReady) { dialog_test::Run(SimNotReady); }

// ---- The lost network ----

void LostNetwork() {
    struct Case {
        const char* what;
        std::uint8_t mode;     // at start
        bool searching;
        std::vector<int> soft; // after two reports of state 5
        std::size_t tones;
    };
    const Case cases[] = {
        {"manual mode: once, with the tone", 1, false, {1}, 1},
        {"manual mode while a search runs: no tone", 1, true, {1}, 0},
        {"automatic mode: nothing", 2, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.registration = Registration(0x01, 0, c.mode);
        Phone(s);
        // The flag is set by hand so that a running search is seen without its state and requests.
        // It alone decides that no tone is played.
        if (c.searching) InUi([] { App()->searching = 1; });
        ClearSeen();
        // The same report twice: the second must add neither a notification nor a tone.
        FromNet(Registration(0x02, NETSELECT_REG_NO_NETWORK_MANUAL, c.mode));
        FromNet(Registration(0x02, NETSELECT_REG_NO_NETWORK_MANUAL, c.mode));
        EXPECT_EQ(SoftNotes(), c.soft);
        // Asserted, as the next check reads the first tone.
        ASSERT_EQ(Tones().size(), c.tones);
        if (c.tones)
            EXPECT_EQ(Tones()[0], (Bytes{0, 0x01, 0, 12, 4, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Registered again: taken away; a new loss shows it again.
        service_recorder::reset();
        // State 1 ends the loss. Where nothing was shown, as in automatic mode, nothing may be
        // taken away either.
        FromNet(Registration(0x02, 1, c.mode));
        EXPECT_EQ(SoftNotes(), c.soft.empty() ? std::vector<int>{} : std::vector<int>{3});
        service_recorder::reset();
        FromNet(Registration(0x02, NETSELECT_REG_NO_NETWORK_MANUAL, c.mode));
        EXPECT_EQ(SoftNotes(), c.soft);
        Finish();
    }
}
TEST(Netselect, ALostNetworkInManualModeNotifiesOnceWithTone12) { dialog_test::Run(LostNetwork); }

// The notification's search key starts a manual search.
void NotificationSearch() {
    Setup s;
    s.registration = Registration(0x01, 0, 1);
    Phone(s);
    FromNet(Registration(0x02, NETSELECT_REG_NO_NETWORK_MANUAL, 1));
    // Drops the notification's own appearance, so the 3 below is the application taking it away
    // when the search starts.
    ClearSeen();
    Notify(NETSELECT_NOTIFY_SOFT_SEARCH, softnotif_network_lost());
    // No answer to 0x03 is set, so the search stays open and the state can be checked.
    EXPECT_EQ(State(), NETSELECT_SEARCHING);
    EXPECT_EQ(SoftNotes(), (std::vector<int>{3}));
    EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x03, 0, 0, 0}}));
    Finish();
}
TEST(Netselect, TheNotificationsSearchKeySearches) { dialog_test::Run(NotificationSearch); }

// ---- The search ----

void ThirtyOneNetworks() {
    Phone();
    // One network more than the list takes. The last row is index 29, "Net D2"; the 31st, "Net
    // E2", is dropped.
    g_net[0x03] = SearchAnswer(31);
    ClearSeen();
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x03, 0, 0, 0}}));
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_LIST; }));
    const opt_delegApplication* d = List();
    ASSERT_NE(d, nullptr);
    InUi([&] {
        EXPECT_EQ(d->item_count, 30);
        EXPECT_EQ(netselect_operator_list()->count, 30);
        EXPECT_EQ(U16(netselect_operator_list()->entries[29].first), NetName(29));
    });
    // Exactly one request reaches the light server in the whole flow.
    EXPECT_EQ(Got(kLight, 0x05), (std::vector<Bytes>{{0, 0x05, 3, 1, 0, 0, 0, 0}}));
    Finish();
}
TEST(Netselect, ThirtyOneNetworksListThirty) { dialog_test::Run(ThirtyOneNetworks); }

void SearchAnswers() {
    struct Case {
        const char* what;
        Bytes answer;
        std::uint8_t calls;
        std::uint8_t state;
        std::vector<int> notes;
        bool asked_calls;
    };
    const Case cases[] = {
        {"done: the list", SearchAnswer(3), 0, NETSELECT_LIST, {}, false},
        {"refused: warning 2309", SearchAnswer(0, NETSELECT_REFUSED), 0, NETSELECT_IDLE, {NETSELECT_TXT_REFUSED}, false},
        {"not now: waits for a call event", SearchAnswer(0, NETSELECT_NOT_NOW), 0, NETSELECT_SEARCH_BLOCKED, {}, false},
        {"other, no calls: ends", SearchAnswer(0, 2), 0, NETSELECT_IDLE, {}, true},
        {"other, a call: waits", SearchAnswer(0, 2), 1, NETSELECT_SEARCH_BLOCKED, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phone();
        g_net[0x03] = c.answer;
        g_calls = c.calls;
        ClearSeen();
        Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
        EXPECT_TRUE(SettleUntil([&] { return State() == c.state; })) << int(State());
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(!Got(kCall, 0x20).empty(), c.asked_calls);
        // Back in idle the search flag must be clear too; left set, it would silence the tone of a
        // later loss.
        if (c.state == NETSELECT_IDLE) InUi([] { EXPECT_EQ(App()->searching, 0); });
        Finish();
    }
}
TEST(Netselect, SearchAnswersByStatus) { dialog_test::Run(SearchAnswers); }

// The key that leaves the wait panel: 254 warns, 244 does not.
void CancelKeys() {
    for (std::uint16_t key : {NETSELECT_NOTIFY_BACK, NETSELECT_NOTIFY_LEAVE}) {
        SCOPED_TRACE(key);
        Phone();
        // The cancel request 0x05 is answered with 0x06, while the search 0x03 is not, so the
        // application is still searching when the key comes.
        g_net[0x05] = {0, 0x06, 0};
        Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
        ASSERT_EQ(State(), NETSELECT_SEARCHING);
        ClearSeen();
        Notify(key);
        EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x05}}));
        EXPECT_EQ(State(), NETSELECT_IDLE);
        EXPECT_EQ(Notes(), key == NETSELECT_NOTIFY_BACK ? std::vector<int>{NETSELECT_TXT_CANCELLED} : std::vector<int>{});
        Finish();
    }
}
TEST(Netselect, TheCancelKeyDecidesTheWarning) { dialog_test::Run(CancelKeys); }

// Automatic twice: mode 2, then 3.
void AutomaticTwice() {
    Setup s;
    s.registration = Registration(0x01, 0, 1);
    Phone(s);
    ClearSeen();
    Select(NETSELECT_ITEM_AUTOMATIC, NETSELECT_SLOT_CHOICE);
    Select(NETSELECT_ITEM_AUTOMATIC, NETSELECT_SLOT_CHOICE);
    // Byte 5 of the request is the selection mode. The first choice leaves manual mode and sends
    // 2; the second finds automatic already on and sends 3. Request 0x07 has no answer here, so
    // notes and marks come without waiting for one.
    EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x07, 0, 1, 2, 4, 2, 0, 0}, {0x07, 0, 1, 2, 4, 3, 0, 0}}));
    EXPECT_EQ(Notes(), (std::vector<int>{NETSELECT_TXT_AUTOMATIC_ON, NETSELECT_TXT_AUTOMATIC_ON}));
    EXPECT_EQ(Marked(), (std::vector<int>{NETSELECT_ITEM_AUTOMATIC, NETSELECT_ITEM_AUTOMATIC}));
    // The label is sent once, with the change from manual to automatic; the second choice changes
    // nothing in it.
    EXPECT_EQ(Labels(), (std::vector<int>{NETSELECT_TXT_AUTOMATIC}));
    EXPECT_EQ(State(), NETSELECT_IDLE);
    Finish();
}
TEST(Netselect, AutomaticTwiceSendsMode3TheSecondTime) { dialog_test::Run(AutomaticTwice); }

// Item 67 during a call: warning 1672.
void Item67() {
    for (std::uint8_t calls : {0, 1}) {
        SCOPED_TRACE(calls);
        Phone();
        g_calls = calls;
        ClearSeen();
        Select(NETSELECT_ITEM_MENU, NETSELECT_SLOT_MENU);
        // The calls are asked for when the item is opened, once, whatever the answer will be.
        EXPECT_EQ(Got(kCall, 0x20).size(), 1u);
        EXPECT_EQ(State(), NETSELECT_IDLE);
        EXPECT_EQ(Notes(), calls ? std::vector<int>{NETSELECT_TXT_IN_CALL} : std::vector<int>{});
        Finish();
    }
}
TEST(Netselect, Item67DuringACallWarns) { dialog_test::Run(Item67); }

// A search blocked by a call: menu selections are still taken; the call's
// end closes the flow.
void BlockedSearch() {
    Phone();
    g_net[0x03] = SearchAnswer(0, NETSELECT_NOT_NOW);
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    ASSERT_EQ(State(), NETSELECT_SEARCH_BLOCKED);
    ClearSeen();
    // The call server's report that ends the wait. It arrives unasked: with "not now" the
    // application does not ask for the number of calls.
    FromCall({0, 0x04, 1, 100, 16, 0});
    EXPECT_EQ(State(), NETSELECT_IDLE);
    InUi([] { EXPECT_EQ(App()->searching, 0); });
    EXPECT_EQ(MenuItems(0x04), (std::vector<int>{NETSELECT_ITEM_MENU}));
    Finish();
}
TEST(Netselect, ASearchBlockedByACallEndsWithTheCall) { dialog_test::Run(BlockedSearch); }

// The list's keys: choosing the second network selects it by its operator
// byte; back ends the manual flow (selection mode 4).
void ListChoice() {
    Phone();
    g_net[0x03] = SearchAnswer(3);
    g_net[0x07] = {0, 0x08, 0, 0};
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    // The state changes before the panel is up, and keys need the panel, so both are waited for.
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_LIST && List() && PanelOf(List()); }));
    ClearSeen();
    Key(kKeyDown);
    Key(kKeyLeftSoft);
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_IDLE; })) << int(State());
    // Mode 1 with operator byte 1, the second network's, as SearchAnswer numbers them from 0.
    EXPECT_EQ(NetRequests(), (std::vector<Bytes>{{0x07, 0, 1, 2, 4, 1, 1, 0}}));
    EXPECT_EQ(Notes(), (std::vector<int>{NETSELECT_TXT_SELECTED}));
    EXPECT_EQ(Marked(), (std::vector<int>{NETSELECT_ITEM_MANUAL}));
    InUi([] {
        EXPECT_EQ(App()->mode, 1);
        EXPECT_EQ(netselect_operator_list()->count, 0) << "freed";
    });
    // Back from the list.
    ClearSeen();
    // The search answer is still in the table, so a second choice leads to a new list.
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_LIST && List() && PanelOf(List()); }));
    InUi([] { ooc_send0(App(), OPT_DELEG_BACK); });
    Settle();
    EXPECT_EQ(State(), NETSELECT_IDLE);
    // The last request is checked because the search itself comes first. Mode 4 goes without an
    // operator, so that byte is 0.
    EXPECT_EQ(NetRequests().back(), (Bytes{0x07, 0, 1, 2, 4, 4, 0, 0}));
    Finish();
}
TEST(Netselect, TheListsChoiceSelectsAndBackEndsTheManualFlow) { dialog_test::Run(ListChoice); }

// A search answer that no search waits for (here while the list is shown,
// whose rows are the list's names) leaves the list as it is.
void StrayAnswer() {
    Phone();
    g_net[0x03] = SearchAnswer(3);
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_LIST && List() && PanelOf(List()); }));
    // Five networks against three: the count shows whether the stray answer was taken, since "Net
    // A" comes first in both. The name check shows that the rows' text is still intact.
    Bytes other = SearchAnswer(5);
    FromNet(other);
    EXPECT_EQ(State(), NETSELECT_LIST);
    InUi([] {
        EXPECT_EQ(netselect_operator_list()->count, 3);
        EXPECT_EQ(U16(netselect_operator_list()->entries[0].first), NetName(0));
    });
    // Nor in idle.
    InUi([] { ooc_send0(App(), OPT_DELEG_BACK); });
    Settle();
    ASSERT_EQ(State(), NETSELECT_IDLE);
    FromNet(other);
    EXPECT_EQ(State(), NETSELECT_IDLE);
    InUi([] { EXPECT_EQ(netselect_operator_list()->count, 0); });
    Finish();
}
TEST(Netselect, ASearchAnswerNoSearchWaitsForLeavesTheListAlone) { dialog_test::Run(StrayAnswer); }

// ---- With the real network server ----

// Manual selection over the network peer's networks: the list holds them,
// choosing 001-02 registers it; automatic returns to 001-01.
void RealNetwork() {
    Setup s;
    s.real_network = true;
    Phone(s);
    ASSERT_EQ(State(), NETSELECT_IDLE);
    InUi([] { EXPECT_EQ(App()->mode, 2); });
    ClearSeen();
    Select(NETSELECT_ITEM_MANUAL, NETSELECT_SLOT_CHOICE);
    // The real server answers after its RM side has run, so Network has to follow each choice that
    // makes it ask; Settle alone would leave the requests in g_rm.
    Network();
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_LIST && List() && PanelOf(List()); })) << int(State());
    std::vector<std::u16string> names;
    InUi([&] {
        const NetselectOperatorList* l = netselect_operator_list();
        for (unsigned i = 0; i < l->count; ++i) names.push_back(U16(l->entries[i].first));
    });
    // In the network peer's order, named as the network server names their
    // PLMNs (the language pack's operator names: "Test Network", "Test Two",
    // "TST 03").
    std::vector<std::u16string> expected;
    // The expected names come from the same source the server uses, so the test does not depend on
    // the wording in the language pack. The buffer is one longer than the 63 characters allowed.
    InUi([&] {
        for (const NetworkPeerNetwork& n : NetworkPeerDefaultNetworks()) {
            std::uint8_t p[3];
            Plmn(n, p);
            gsm_ucs2 name[64] = {};
            const std::uint16_t k = net_rm_name_source()->plmn_name(p, name, 63);
            expected.emplace_back(name, name + k);
        }
    });
    EXPECT_EQ(names, expected);
    ASSERT_EQ(names.size(), 3u);
    // The second network is 001-02.
    std::uint8_t plmn[3] = {};
    Key(kKeyDown);
    Key(kKeyLeftSoft);
    Network();
    ASSERT_TRUE(SettleUntil([] { return State() == NETSELECT_IDLE; })) << int(State());
    Plmn(NetworkPeerDefaultNetworks()[1], plmn);
    EXPECT_EQ(Notes(), (std::vector<int>{NETSELECT_TXT_SELECTED}));
    // Taken from the RM side, not the application: it shows that the choice reached the
    // registration itself and did not just change the menu.
    const RM_NET_RECORD now = rm_net_current();
    EXPECT_EQ(Bytes(now.bytes + RM_REC_PLMN, now.bytes + RM_REC_PLMN + 3), Bytes(plmn, plmn + 3)) << "001-02";
    EXPECT_EQ(now.bytes[RM_REC_MODE], 1) << "manual";
    InUi([] { EXPECT_EQ(App()->mode, 1); });
    EXPECT_EQ(Marked().back(), NETSELECT_ITEM_MANUAL);
    // Automatic: back to the home network.
    ClearSeen();
    Select(NETSELECT_ITEM_AUTOMATIC, NETSELECT_SLOT_CHOICE);
    Network();
    EXPECT_EQ(State(), NETSELECT_IDLE);
    Plmn(NetworkPeerDefaultNetworks()[0], plmn);
    const RM_NET_RECORD home = rm_net_current();
    EXPECT_EQ(Bytes(home.bytes + RM_REC_PLMN, home.bytes + RM_REC_PLMN + 3), Bytes(plmn, plmn + 3)) << "001-01";
    InUi([] { EXPECT_EQ(App()->mode, 2); });
    EXPECT_EQ(Marked().back(), NETSELECT_ITEM_AUTOMATIC);
    Finish();
}
TEST(Netselect, ManualSelectionOfTheSecondNetworkAndBackToAutomaticOnTheRealServer) { dialog_test::Run(RealNetwork); }

}  // namespace

}  // namespace netselect_test
