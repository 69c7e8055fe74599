// The boot and the parties of the versit server's IrMC scenarios and of the
// phonebook GET benchmark.
#include "versit_irmc_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "irda_link_support.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "obex_server.h"
#include "os_hw.h"
#include "os_mem.h"
#include "collation_tables.h"
#include "fake_sim_server.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_physmem.h"
#include "pb_sim_card_info.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_sim_cache.h"
#include "pb_wiring.h"
#include "pmm.h"
#include "cldr_msg.h"
#include "cldr_test_peers.h"
#include "vcal_format.h"
#include "vcal_note.h"
#include "vcard_format.h"
#include "vcard_pb.h"
#include "srvvcf.h"
#include "srvvxx.h"
#include "wdp_messages.h"
#include "zn.h"

namespace irlink {
// The RPC gateway of the link scenarios (irda_link_support.cpp).
std::uint16_t harness_gateway(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3);
}  // namespace irlink

namespace irmc {

namespace {

using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;

constexpr os_task_id kCoreLoTask = 18, kObexTask = 19, kVersitTask = 20, kPartiesTask = 26, kPndTask = 27;
// These are object numbers, not task ids. group_request puts one of the manager numbers in the
// address as the destination object, and routes_install maps each number to the task that runs it,
// so a number changed here needs no other edit in this file.
constexpr std::uint16_t kObexCm = 7, kVersitCm = 6, kCoreLoCm = 10, kPndCm = 18, kInfoObject = 0x26;
constexpr os_timer_id kPndReleaseTimer = 111;  // PND_MEM_RELEASE_TIMER
constexpr std::uint16_t kCalendarObject = 0x44;  // resource 0x13 (fixed)
constexpr std::uint16_t kTimeObject = 0x1D;      // resource 0x19 (fixed)
constexpr std::uint16_t kPartiesCm = 0x3F;

// Guards g_got, g_datagrams, g_bound, g_group_answers, g_work and g_made, which phone tasks write
// and the scenario's side reads. It is not recursive, so got(), datagrams() and bound_ports(),
// which take it themselves, must not be called while it is held.
std::mutex g_lock;
std::vector<Got> g_got;
std::vector<Datagram> g_datagrams;
std::vector<std::uint16_t> g_bound;
std::vector<Bytes> g_group_answers;
GroupResults g_versit_group;

// ---- The parties (their own task) ----

struct Party {
    // The base object is the first and only member, so the object pointer that the framework hands
    // to PartyMessageIn can be cast straight to Party.
    ConnLayer cl;
};
Party g_app_mem, g_wdp_mem, g_state_mem, g_security_mem;
// These four stay null until start() has registered the object. PartyMessageIn compares them with
// the receiving object to decide who answers, and start() gives up when one is still null.
Party* g_app = nullptr;
Party* g_wdp = nullptr;
Party* g_state = nullptr;
Party* g_security = nullptr;
fakesim::Server* g_sim = nullptr;
fakesim::ServerObject g_sim_object;
ppmgen::Bytes g_collation;  // the collation keeps a pointer to it
// Counted on the parties' task without g_lock. start() reads it through phone_read and takes a
// value above 0 as the sign that the phonebook has asked for the security status.
unsigned g_security_queries = 0;

CM_ComMgrDyn g_parties_dyn;
CM_ComMgrRecord g_parties_recs[10];
const CM_StartEntry kPartiesStart[] = {{0, 0, nullptr}};
// The 10 matches the length of g_parties_recs, so the two must change together. The start table
// holds only an empty entry because start() makes the objects itself, through on_parties.
const CM_ComMgrInstance kPartiesInst = {&g_parties_dyn, g_parties_recs, kPartiesStart, nullptr, "CM_VERSIT_PARTIES",
                                        10, 0, kPartiesCm};
const CM_TaskLoopConfig kPartiesLoop = {&kPartiesInst, nullptr, 0, nullptr, nullptr, nullptr};
// The application hears every indication of resource 0x5D.
const std::uint16_t kAppKeys[] = {0xFFFF, 0x5D03, 0x5D04, 0x5D2A, 0x5D2B, 0};
const std::uint16_t* const kAppSubs[] = {kAppKeys, nullptr};

// The work the scenario hands the parties' task.
constexpr SimWord kPartiesWork = 0x7A12;
// Holds pointers to the callers' functions, not copies, so a function and whatever it captures by
// reference must stay alive until the parties' task has run it.
std::deque<const std::function<void()>*> g_work;
bool g_made = false;

// Callers pass the result of a pack function directly, so a null message is reported here as a
// test failure. It runs on the parties' task, where the sending object is registered.
void send_from(Party* from, std::uint8_t resource, std::uint8_t* m) {
    if (m == nullptr) {
        ADD_FAILURE() << "no message to send";
        return;
    }
    if (CM_ComMgr_SendToResource(resource, from, m) != 0) ADD_FAILURE() << "not sent to resource 0x" << std::hex << int(resource);
}

// An answer of the WDP party to the sender of a request.
void answer(void* sender, std::uint8_t* m) {
    if (m == nullptr) {
        ADD_FAILURE() << "no answer to send";
        return;
    }
    // The reply goes to the object that sent the request, taken from the event's first argument,
    // and not to whoever holds a resource.
    ConnLayer_SendWithResource(sender, g_wdp, WDP_RESOURCE, m);
}

// The WDP party: a bind request (1) is answered with the handle of its
// place in the order of the requests (0x40 + n); a unitdata request (7)
// is recorded with its port and data, its data block freed, and answered
// "sent" (10).
void wdp_answer(void* sender, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    // Three bytes are needed because the answer echoes p[0], the transaction id, and p[2].
    if (id == WDP_HANDLE_REQ && n >= 3) {
        std::uint8_t handle;
        {
            std::lock_guard<std::mutex> g(g_lock);
            // The handle is taken from the count before the push, so the first request gets 0x40
            // and the fourth 0x43. Reading the count and pushing under one lock keeps handle and
            // position in step.
            handle = static_cast<std::uint8_t>(0x40 + g_bound.size());
            const unsigned i = static_cast<unsigned>(g_bound.size());
            // The recorded port is the table's entry at the request's position, not a value read
            // from the request. A request beyond the table's end is recorded as 0, and
            // bound_ports() returns these values.
            g_bound.push_back(i < SRVVXX_PORTS ? versit_port_table[i].port : 0);
        }
        WDP_HandleRespRecord a{p[0], handle, p[2], 0, 0};
        answer(sender, wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &a));
        return;
    }
    if (id == WDP_UNITDATA_REQ) {
        WDP_SendRecord s{};
        if (!wdp_unitdata_req_unpack(p, n, &s)) {
            ADD_FAILURE() << "a unitdata request that does not unpack";
            return;
        }
        Datagram d;
        // Form 0 is the long form, which carries its own destination port with the high byte
        // first: six[3] = 0x23 and six[4] = 0xF5 give 0x23F5, port 9205. Any other form is a
        // handle given out by a bind.
        if (s.form == 0) {
            d.port = static_cast<std::uint16_t>(s.six[3] << 8 | s.six[4]);
        } else {
            // Reverses the handle numbering of the bind answers: handle 0x41 gives i = 1 and so
            // the port of the table's second row. A handle outside the table's range leaves d.port
            // as it was initialised.
            for (unsigned i = 0; i < SRVVXX_PORTS; ++i)
                if (0x40 + i == s.form) d.port = versit_port_table[i].port;
        }
        if (s.data) {
            d.data.assign(reinterpret_cast<const char*>(s.data), s.dataLength);
            os_block_dealloc(s.data);
        }
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_datagrams.push_back(std::move(d));
        }
        WDP_SentIndRecord sent{p[0], s.form, 0, 0};
        answer(sender, wdp_unitdata_sent_ind_pack(WDP_UNITDATA_SENT_IND, &sent));
    }
}

// One handler serves all four parties. It records the message, lets the WDP or security party
// answer, and then frees the payload; the application and the state party only record. The
// arguments are the sender in a1, the payload in a2 and the key in a3, which is resource << 8 |
// message id.
OocWord PartyMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = kmf_payload_available(payload);
    auto* self = static_cast<Party*>(o);
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The bytes are copied because the payload is freed below. Recording comes before any
        // answer, so once the effect of an answer can be seen, the request that caused it is
        // already in g_got.
        g_got.push_back({self->cl.object, key, Bytes(payload, payload + n), os_hw_time_ms_get()});
    }
    // The high byte of the key selects the resource, so 0x2601 passes as a WDP message. The length
    // check protects the read of payload[1], the message id.
    if (self == g_wdp && (key >> 8) == WDP_RESOURCE && n >= 2) wdp_answer(ooc_as<void>(a1), payload[1], payload, n);
    // The security server: the status query answered "unlocked".
    if (self == g_security && (key & 0xFF) == PB_SECURITY_QUERY && n >= 2) {
        ++g_security_queries;
        std::uint8_t* a = CM_KMFMes_Alloc(5);
        const std::uint8_t answer[5] = {payload[0], 0x12, 0, 0, 0};
        std::memcpy(a, answer, sizeof answer);
        ConnLayer_SendWithResource(ooc_as<void>(a1), g_security, PB_SECURITY_RESOURCE, a);
    }
    // This is the single release of the payload for every path through the handler, so wdp_answer
    // and the security branch may read it but must not free or keep it.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kPartyEvents[] = {{CL_MESSAGE_IN, PartyMessageIn}, {0, nullptr}};
const OocClass Party_Class = {&Party_Class, &ConnLayer_Class, kPartyEvents, 1, sizeof(Party), "VersitIrmcParty"};

// The caller supplies static memory, which is reset before it is registered. It must run on the
// parties' task so that the object joins that task's manager. The result is null when registration
// fails, and the object is marked ready only after it succeeded.
Party* make_party(Party* mem, std::uint16_t number, std::uint8_t resource) {
    *mem = Party{ConnLayer{&Party_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}};
    if (CM_ComMgr_Register(mem, number, resource) == 0) {
        ADD_FAILURE() << "party 0x" << std::hex << number << " not registered";
        return nullptr;
    }
    CM_ComMgr_SetReady(mem);
    return mem;
}

void parties_task() {
    CM_TaskLoop_Init(kPartiesLoop);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kPartiesWork) {
            // One wake-up empties the whole queue, so a later marker may find nothing left, which
            // is harmless.
            for (;;) {
                const std::function<void()>* fn = nullptr;
                {
                    // The lock is held only to take the entry out. The work runs without it,
                    // because the work and the local messages drained after it can reach
                    // PartyMessageIn, which locks g_lock itself and would deadlock.
                    std::lock_guard<std::mutex> g(g_lock);
                    if (g_work.empty()) break;
                    fn = g_work.front();
                    g_work.pop_front();
                }
                (*fn)();
                // What the work sent to the task's own objects (the
                // calendar server's requests) is handled here.
                CM_ComMgr_DrainLocalQueue();
                std::lock_guard<std::mutex> g(g_lock);
                // Set only after the local queue is drained, so when on_parties sees it, the
                // messages the work sent to objects of this task have been handled as well.
                g_made = true;  // the reply that the work ran (see on_parties)
            }
            continue;
        }
        CM_TaskLoop_Handle(kPartiesLoop, w);
    }
}

// ---- The state control's place (task 15) ----
void group_answer_task() {
    for (;;) {
        const SimWord w = os_msg_receive();
        // Small values are plain signals, not block addresses, and must not be dereferenced.
        if (w < 0x10000) continue;
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        {
            std::lock_guard<std::mutex> g(g_lock);
            // The whole message with its network header is copied, which is why group_request
            // finds the result at byte 10 and not at a payload offset.
            g_group_answers.emplace_back(m, m + zn_size(m));
        }
        kmf_block_free(m);
    }
}

// A start-up group's create (0x80) or activate (0x82) request for one
// object of a task's communication manager, as the state control sends it;
// the answer's result byte, -1 without an answer.
int group_request(std::uint16_t cm, std::uint8_t id, std::uint16_t member) {
    std::size_t before;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The count is taken before the request goes out, and only later answers are searched. The
        // creates for the phonebook, OBEX and versit servers are all answered with id 0x81, so
        // without this an earlier manager's answer would be taken for the new one.
        before = g_group_answers.size();
    }
    // The member's object number goes low byte first: 0x0123 is sent as 0x23, 0x01.
    Bytes p = {0, id, 0, 1, static_cast<std::uint8_t>(member), static_cast<std::uint8_t>(member >> 8)};
    on_phone([&] {
        EXPECT_EQ(pe::send(pe::msg(0, ZN_DEV_OWN, ZN_DEV_OWN, ZN_RES_COMMGR, static_cast<std::uint8_t>(cm), 0, p)),
                  ZN_OK);
    });
    Bytes answer;
    const bool answered = kt::wait_until(
        [&] {
            std::lock_guard<std::mutex> g(g_lock);
            for (std::size_t i = before; i < g_group_answers.size(); ++i) {
                const Bytes& a = g_group_answers[i];
                // An answer's id is the request's plus one, 0x80 giving 0x81 and 0x82 giving 0x83.
                // The size check makes the read of answer[10] after the wait valid.
                if (a.size() > 10 && pe::id(a) == id + 1) {
                    answer = a;
                    return true;
                }
            }
            return false;
        },
        30000);
    EXPECT_TRUE(answered) << "no answer to group request 0x" << std::hex << int(id) << " of manager " << cm;
    return answered ? answer[10] : -1;
}

using pb_sim_card::kCardInfo;

// ---- Routes ----
std::array<std::uint8_t, 1024> g_routes;

void routes_install() {
    // The table is indexed by object number and holds a task id. Its 1024 entries cover the
    // ten-bit object numbers, and an object not named below has no task. A new party therefore
    // needs a line here as well as its make_party call.
    g_routes.fill(ZN_TASK_NONE);
    g_routes[pe::kTerminal] = pe::kTask;
    g_routes[pe::kLinkUser] = pe::kTask;
    g_routes[OBEX_OBJECT] = kObexTask;
    g_routes[kObexCm] = kObexTask;
    g_routes[kCoreLoCm] = kCoreLoTask;
    g_routes[kInfoObject] = kCoreLoTask;
    g_routes[VERSIT_OBJECT] = kVersitTask;
    g_routes[kVersitCm] = kVersitTask;
    g_routes[PHONEBOOK_SERVER_OBJECT] = kPndTask;
    g_routes[kPndCm] = kPndTask;
    for (std::uint16_t o : {kAppObject, kWdpObject, kStateObject, kSecurityObject, kSimObject, kCalendarObject,
                            kTimeObject, kPartiesCm})
        g_routes[o] = kPartiesTask;
    zn_object_table_use(g_routes.data(), static_cast<std::uint16_t>(g_routes.size()));
}

}  // namespace

// ---- The boot ----

void tables(kt::Tables& t, void (*body)()) {
    // The link scenarios' rows come first and the rows below are added on top, so the order
    // matters wherever both set the same task.
    irlink::tables(t, body);
    t.phone_rows(kObexTask, OBEX_PEP_SEND_TIMER, OBEX_PEP_ALIVE_TIMER);
    t.phone_rows(kCoreLoTask, 80, 80);  // its framework timer
    t.phone_rows(kPndTask, kPndReleaseTimer, kPndReleaseTimer);
    // VERSIT_TASK as the phone has it: no timers of its own.
    t.tasks[kVersitTask - OS_FIRST_STATIC_TASK] = os_builtin_tables.tasks[kVersitTask - OS_FIRST_STATIC_TASK];
    // Both arrays start at OS_FIRST_STATIC_TASK, hence the subtraction, and the name has to be
    // copied together with the task's row.
    t.task_names[kVersitTask - OS_FIRST_STATIC_TASK] = os_builtin_tables.task_names[kVersitTask - OS_FIRST_STATIC_TASK];
    t.task(kPartiesTask, "VERSIT_PARTIES", parties_task, 50);
    t.task(CM_MTC_TASK, "GROUP_ANSWERS", group_answer_task, 50);
    // The scenario's driver is named last, after the tasks it talks to. A task added to the table
    // belongs in this list too.
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, irlink::kTerminalTask, irlink::kZnTask, KAVORPC_TASK,
                      pe::kTask, kObexTask, kCoreLoTask, kVersitTask, kPndTask, kPartiesTask, CM_MTC_TASK,
                      irda_scenario::kDriver});
}

// Runs fn on the parties' task and blocks until it is done, so callers may capture locals by
// reference and read them afterwards. The flag is cleared and the work queued under one lock, so
// an earlier run's flag is not mistaken for this one. Calling it from the parties' task itself
// would wait for a task that is busy waiting.
void on_parties(const std::function<void()>& fn) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_made = false;
        g_work.push_back(&fn);
    }
    on_phone([] { EXPECT_TRUE(os_msg_send_no_wait(kPartiesTask, kPartiesWork)); });
    const bool ran = kt::wait_until(
        [] {
            std::lock_guard<std::mutex> g(g_lock);
            return g_made && g_work.empty();
        },
        30000);
    EXPECT_TRUE(ran) << "the parties' task did not run the work";
}

// Starts things in the order they depend on each other: network and routes, the parties, the
// phonebook's memory and tables, the calendar server, then the phonebook, OBEX and versit servers
// through group requests. Each step is waited for, and the first one that fails ends the start
// with false.
bool start() {
    on_phone([] {
        irda_mm_register(irlink::harness_gateway);
        zn_init();
        routes_install();
    });
    on_parties([] {
        g_app = make_party(&g_app_mem, kAppObject, 0);
        g_wdp = make_party(&g_wdp_mem, kWdpObject, WDP_RESOURCE);
        g_state = make_party(&g_state_mem, kStateObject, kStateResource);
        g_security = make_party(&g_security_mem, kSecurityObject, PB_SECURITY_RESOURCE);
        // An empty card.
        g_sim = new fakesim::Server;
        g_sim->answer_at_once(true);
        fakesim::server_object_make(&g_sim_object, g_sim, kSimObject);
        if (g_app) CM_ComMgr_SetSubscriptions(g_app, kAppSubs);
        CM_ComMgr_UpdateSubscriptions();
    });
    if (!g_app || !g_wdp || !g_state || !g_security) return false;
    // What the phonebook task finds set up in the phone before its server
    // is made: the permanent memory, the collation tables, the card's sizes.
    on_phone([] {
        if (!pmm_started()) pmm_init();
        EXPECT_TRUE(pmm_started()) << "no permanent memory on the data folder";
        // Takes the first table and then replaces it when the one with id 1 comes by: for ids 0,
        // 1, 2 the table of 0 is stored, then overwritten by that of 1, and 2 is passed over.
        // g_collation must not change after the next call, which uses its bytes in place.
        for (auto& [id, table] : ppmgen::pack_collation_tables())
            if (g_collation.empty() || id == 1) g_collation = table;
        pb_collate_use_tables(g_collation.data(), g_collation.size(), nullptr, 0, nullptr, 0);
        pb_phys_sim_info_set(&kCardInfo);
        pb_sim_cache_clear();
    });
    // The calendar server on the fake time server, started as the UI
    // task's start table starts it.
    bool calendar = false;
    on_parties([&] {
        calendar = cldr_test::ServerStartOnFakeTime(kCalendarObject, kTimeObject) != nullptr;
        // Repeated because the calendar and time objects joined this manager after the first
        // update.
        CM_ComMgr_UpdateSubscriptions();
    });
    if (!calendar) {
        ADD_FAILURE() << "the calendar server did not start";
        return false;
    }
    // The activate request is sent only when the create request returned 0, since || stops at the
    // first failure.
    if (group_request(kPndCm, 0x80, PHONEBOOK_SERVER_OBJECT) != 0 ||
        group_request(kPndCm, 0x82, PHONEBOOK_SERVER_OBJECT) != 0) {
        ADD_FAILURE() << "the phonebook server did not start";
        return false;
    }
    const bool ready = kt::wait_until(
        [] {
            // Both conditions are needed: the phone memory has to be ready and the security status
            // must have been asked for at least once. The values belong to phone tasks, so they
            // are read through phone_read.
            return phone_read<bool>([] { return PbMemPhone.base.access == PB_ACCESS_READY; }) &&
                   phone_read<unsigned>([] { return g_security_queries; }) > 0;
        },
        60000);
    if (!ready) {
        ADD_FAILURE() << "the phonebook's start-up did not finish";
        return false;
    }
    if (group_request(kObexCm, 0x80, OBEX_OBJECT) != 0 || group_request(kObexCm, 0x82, OBEX_OBJECT) != 0) {
        ADD_FAILURE() << "the OBEX server did not start";
        return false;
    }
    // The two results are kept apart for versit_group_results(), so a scenario can tell which step
    // failed. When the create fails, the activate is not sent and its result is -1.
    g_versit_group.create = group_request(kVersitCm, 0x80, VERSIT_OBJECT);
    g_versit_group.activate = g_versit_group.create == 0 ? group_request(kVersitCm, 0x82, VERSIT_OBJECT) : -1;
    return g_versit_group.create == 0 && g_versit_group.activate == 0;
}

GroupResults versit_group_results() { return g_versit_group; }

bool server_made() {
    return phone_read<bool>([] { return srvvxx_self != nullptr; });
}

bool vcard_store_made() {
    return phone_read<bool>([] { return srvvcf_self != nullptr; });
}

std::uint16_t versit_resource_object() {
    return phone_read<std::uint16_t>([] {
        // The object number: bits 9..8 in the device byte's low bits.
        const zn_address a = zn_name_query(VERSIT_RESOURCE);
        // Ten bits are kept: an address whose device byte ends in the bits 01 and whose low byte
        // is 0x44 gives object 0x144.
        return static_cast<std::uint16_t>(a & 0x3FF);
    });
}

// Sends the state party's indication 0x15C0 and waits while the WDP party answers the bind
// requests. Success needs both a bind request for each port and the server's own started mark. It
// relies on start() having made g_state.
bool stores_start(std::uint32_t limit_ms) {
    on_parties([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t ind[] = {0, 0xC0, 1, 4};
        std::memcpy(m, ind, sizeof ind);
        CM_ComMgr_SendIndWithResource(g_state, kStateResource, m);
    });
    const bool bound = kt::wait_until(
        [] {
            std::lock_guard<std::mutex> g(g_lock);
            return g_bound.size() >= SRVVXX_PORTS;
        },
        limit_ms);
    const unsigned started = phone_read<unsigned>([] { return srvvxx_state.started; });
    if (!bound || started == 0) {
        // On failure the records are printed as key->object, to show how far the exchange came.
        // The lock is free again here, as bound_ports() and got() need.
        std::fprintf(stderr, "[versit irmc] stores: started %u, ports bound %zu; the parties had", started,
                     bound_ports().size());
        for (const Got& m : got()) std::fprintf(stderr, " %04x->%x", unsigned(m.key), unsigned(m.to));
        std::fprintf(stderr, "\n");
    }
    return bound && started != 0;
}

// ---- Records ----

std::vector<Got> got() {
    // Returns a copy. Records are only ever appended in this file, so a size taken now stays valid
    // as the starting index for a later wait_got.
    std::lock_guard<std::mutex> g(g_lock);
    return g_got;
}

namespace {

// The first record to `to` with `key` after `after`, waited for (bounded);
// with `polling` the peer polls the link between looks.
std::optional<Got> wait_for(std::uint16_t to, std::uint16_t key, std::size_t after, std::uint32_t limit_ms,
                            bool polling) {
    std::optional<Got> found;
    const auto done = [&] {
        std::lock_guard<std::mutex> g(g_lock);
        // The parameter is an index, not a record to skip: with after = 5 the search begins at the
        // sixth record. A match is copied and stays in g_got, so the same call made again finds it
        // again.
        for (std::size_t i = after; i < g_got.size(); ++i) {
            if (g_got[i].to == to && g_got[i].key == key) {
                found = g_got[i];
                return true;
            }
        }
        return false;
    };
    if (polling) {
        irlink::wait_polling(done, limit_ms);
    } else {
        kt::wait_until(done, limit_ms);
    }
    return found;
}

}  // namespace

std::optional<Got> wait_got(std::uint16_t to, std::uint16_t key, std::size_t after, std::uint32_t limit_ms,
                            bool polling) {
    return wait_for(to, key, after, limit_ms, polling);
}

std::vector<Datagram> datagrams() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_datagrams;
}

std::vector<std::uint16_t> bound_ports() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_bound;
}

void app_send(const Bytes& payload) {
    on_parties([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::memcpy(m, payload.data(), payload.size());
        send_from(g_app, VERSIT_RESOURCE, m);
    });
}

namespace {

// The application's next phonebook answer with `id` after `after`, as a
// phone message that `read` reads (on the parties' task).
template <class Read>
bool phonebook_answer(std::uint8_t id, std::size_t after, Read read) {
    // The phonebook has nothing to do with the infrared link: no polls.
    const auto a = wait_got(kAppObject, static_cast<std::uint16_t>(PB_RESOURCE << 8 | id), after, 30000, false);
    if (!a) {
        ADD_FAILURE() << "no phonebook answer 0x" << std::hex << int(id);
        return false;
    }
    on_parties([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(a->payload.size()));
        std::memcpy(m, a->payload.data(), a->payload.size());
        read(m);
        // This rebuilt message is never sent, so it is freed here, and read must not keep a
        // pointer into it.
        CM_KMFMes_Free(m);
    });
    return true;
}

}  // namespace

// Writes one contact at a time and waits for its answer before the next, so the answer found
// belongs to that contact. It stops at the first failure, and contacts written before it stay in
// the phonebook.
bool phonebook_write(const std::vector<Contact>& contacts) {
    for (const Contact& c : contacts) {
        // Taken before the request is sent, so that an answer arriving at once is still found.
        const std::size_t before = got().size();
        bool built = false;
        on_parties([&] {
            PbEntry e{};
            // Copies one character to one unit and stops at PB_ENTRY_NAME_UNITS - 1, so a longer
            // name is cut and the last unit keeps the zero from e{}.
            for (std::size_t i = 0; i < c.name.size() && i + 1 < PB_ENTRY_NAME_UNITS; ++i)
                e.name[i] = static_cast<ucs2_char>(c.name[i]);
            for (const auto& [number, type] : c.numbers) {
                std::vector<ucs2_char> u(number.begin(), number.end());
                u.push_back(0);
                // The text has a terminating zero, but the length passed leaves it out: "123" is
                // four units with length 3. A refusal leaves built false, which is reported after
                // the work has run.
                if (pb_entry_number_append(u.data(), type, &e.numbers, static_cast<std::uint8_t>(number.size())) != 0)
                    return;
            }
            kmf_sb_node* container = vcard_from_pb_entry(&e, 0, PB_MEM_PHONE, PB_LOCATION_ANY, 0);
            // The container has to be built first, because this clears the entry that it is built
            // from.
            pb_entry_clear(&e);
            if (container == nullptr) return;
            srvvcf_pb_write_req(g_app, container);
            built = true;
        });
        if (!built) {
            ADD_FAILURE() << "the contact's write request was not built";
            return false;
        }
        int status = -1;
        if (!phonebook_answer(PB_WRITE_RESP, before, [&](const std::uint8_t* m) {
                std::uint32_t value = 0;
                std::uint16_t location = 0;
                status = srvvcf_pb_write_resp(m, &value, &location);
            }))
            return false;
        if (status != 0) {
            ADD_FAILURE() << "the contact was not written: " << status;
            return false;
        }
    }
    return true;
}

namespace {

// The application's next calendar answer with `id` after `after`, read by
// `read` on the parties' task.
template <class Read>
bool calendar_answer(std::uint8_t id, std::size_t after, Read read) {
    const auto a = wait_got(kAppObject, static_cast<std::uint16_t>(CLDR_RESOURCE << 8 | id), after, 30000, false);
    if (!a) {
        std::string keys;
        // Keys are printed in decimal as resource/id, so 0x1305 appears as 19/5, although the id
        // in the same message is in hexadecimal.
        for (const Got& g : got()) keys += " " + std::to_string(g.key >> 8) + "/" + std::to_string(g.key & 0xFF);
        ADD_FAILURE() << "no calendar answer 0x" << std::hex << int(id) << "; the parties had" << keys;
        return false;
    }
    on_parties([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(a->payload.size()));
        std::memcpy(m, a->payload.data(), a->payload.size());
        read(m);
        CM_KMFMes_Free(m);
    });
    return true;
}

// The request's answer id: the request's own plus one.
std::uint8_t sent_id(const std::function<std::uint8_t*()>& build) {
    std::uint8_t id = 0;
    on_parties([&] {
        std::uint8_t* m = build();
        if (m == nullptr) return;
        // Read before the send, because the message is handed over there and must not be touched
        // afterwards. When build gives null the result stays 0, which callers treat as a failure.
        id = static_cast<std::uint8_t>(m[1] + 1);
        send_from(g_app, CLDR_RESOURCE, m);
    });
    return id;
}

ucs2_char* new_text(const std::u16string& text) {
    // Allocates one unit more than the text, and the loop runs up to and including text.size() to
    // write the zero: two characters take three units. The block belongs to the entry it is put
    // in, and calendar_write releases it with vcal_entry_texts_free.
    auto* p = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((text.size() + 1) * sizeof(ucs2_char))));
    for (std::size_t i = 0; i <= text.size(); ++i) p[i] = static_cast<ucs2_char>(i < text.size() ? text[i] : 0);
    return p;
}

}  // namespace

// Each note takes two exchanges: the server is asked for a new id, then the note is written under
// it. The write counts only when its answer has status 0 and names the same id.
bool calendar_write(const std::vector<Note>& notes) {
    for (const Note& n : notes) {
        std::size_t before = got().size();
        const std::uint8_t new_id = sent_id([] { return srvvcs_cal_new_id_req_build(); });
        std::uint32_t id = 0;
        int status = -1;
        if (new_id == 0 ||
            !calendar_answer(new_id, before, [&](const std::uint8_t* m) { status = srvvcs_cal_new_id_resp(m, &id); }) ||
            status != 0) {
            ADD_FAILURE() << "no new note id: " << status;
            return false;
        }
        // The second exchange needs its own starting point, so that only records made after the id
        // answer are searched.
        before = got().size();
        std::uint8_t write_id = 0;
        on_parties([&] {
            VcalEntry e{};
            e.kind = n.todo ? VCAL_KIND_TODO : VCAL_KIND_EVENT;
            e.note_type = n.todo ? VCAL_TYPE_REMINDER : VCAL_TYPE_MEETING;
            e.start = {0, n.minute, n.hour, n.day, n.month, 0, n.year};
            // A to-do has a start but no end and no alarm. A meeting ends on the day it starts,
            // since only the hour differs.
            if (!n.todo) e.end = {0, n.minute, n.end_hour, n.day, n.month, 0, n.year};
            if (!n.todo && n.alarm_minutes_before >= 0) {
                // Works in minutes since midnight: 9:15 with an alarm 30 minutes before is 555 -
                // 30 = 525, which gives 8:45. The date is the note's own, so the lead time must
                // not exceed the start's minutes since midnight. A negative lead time means no
                // alarm.
                const int at = n.hour * 60 + n.minute - n.alarm_minutes_before;
                e.alarm = {0, static_cast<std::uint8_t>(at % 60), static_cast<std::uint8_t>(at / 60), n.day, n.month, 0,
                           n.year};
                e.alarm_kind = VCAL_ALARM_AUDIBLE;
            }
            e.priority = VCAL_PRIORITY_NORMAL;
            e.text1 = new_text(n.subject);
            CldrNote* r = srvvcs_cal_write_req_build(&e, id);
            std::uint8_t* m = r ? cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, r) : nullptr;
            // The packed message does not depend on the note or the entry, so both are released
            // before the send, and also when packing gave null.
            cldr_note_write_req_free(&r);
            vcal_entry_texts_free(&e);
            if (m == nullptr) return;
            write_id = static_cast<std::uint8_t>(m[1] + 1);
            send_from(g_app, CLDR_RESOURCE, m);
        });
        std::uint32_t written = 0;
        status = -1;
        if (write_id == 0 ||
            !calendar_answer(write_id, before, [&](const std::uint8_t* m) { status = srvvcs_cal_write_resp(m, &written); }) ||
            status != 0 || written != id) {
            ADD_FAILURE() << "the note was not written: " << status;
            return false;
        }
    }
    return true;
}

// Reads each kind in rounds: a result of 0 asks for the next part, 2 ends the list, and anything
// else is a failure. The single value 0xFFFF is returned for a failure, in place of any ids
// already collected.
std::vector<std::uint32_t> calendar_ids() {
    std::vector<std::uint32_t> ids;
    // The calendar notes (kind filter 0), then the to-do notes (1).
    for (std::uint8_t todo = 0; todo < 2; ++todo) {
        std::vector<VcalNoteSlot> table(300);
        std::uint16_t count = 0;
        // Goes out with each request and is updated from its answer, which moves the list forward.
        // Like count, it is reset for each kind but not for each round.
        std::uint32_t last = 0;
        for (int round = 0;; ++round) {
            // Bounds the loop at 20 requests for each kind, so a list that does not end gives the
            // failure value instead of hanging.
            if (round == 20) return {0xFFFF};
            const std::size_t before = got().size();
            const std::uint8_t id = sent_id([&] { return srvvcs_cal_list_req_build(last, 0xFFFF, todo); });
            int r = 1;
            if (id == 0 || !calendar_answer(id, before, [&](const std::uint8_t* m) {
                    r = srvvcs_cal_list_resp(m, table.data(), &count, &last);
                }))
                return {0xFFFF};
            if (r == 2) break;
            if (r != 0) return {0xFFFF};
        }
        for (std::uint16_t i = 0; i < count; ++i) ids.push_back(table[i].note_id);
    }
    return ids;
}

std::uint16_t phonebook_used() {
    const std::size_t before = got().size();
    on_parties([] { srvvcf_pb_mem_status_req(g_app, PB_MEM_PHONE); });
    std::uint16_t used = 0xFFFF;
    // The result is not checked: a missing answer has already been reported as a test failure, and
    // used then keeps 0xFFFF.
    phonebook_answer(PB_MEMORY_STATUS_RESP, before, [&](const std::uint8_t* m) { used = srvvcf_pb_used_get(m); });
    return used;
}

// Runs the script with the path of a file holding data as its first argument and returns what it
// prints. Setup problems come back as text in the same string, so a caller comparing the output
// sees them. The script's exit status is not reported.
std::string python(const std::string& script, const Bytes& data) {
    // mkstemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/versit_irmc_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no temp file";
    const bool written = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(fd);
    if (!written) return "not written";
    char spath[] = "/tmp/versit_irmc_py_XXXXXX";
    const int sfd = mkstemp(spath);
    if (sfd < 0) return "no temp file";
    const bool swritten = ::write(sfd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(sfd);
    std::string out;
    if (swritten) {
        // Error output is merged into the result, so a Python traceback reaches the caller. Both
        // paths come from the fixed templates above and need no quoting.
        const std::string cmd = std::string("/usr/bin/python3 ") + spath + " " + path + " 2>&1";
        if (FILE* f = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            pclose(f);
        }
    }
    std::remove(path);
    std::remove(spath);
    return out;
}

}  // namespace irmc
