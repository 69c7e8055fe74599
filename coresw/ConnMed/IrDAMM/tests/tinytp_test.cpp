// TinyTP on a running kernel: connections in and out, the parameters of a
// connect PDU, credits both ways, parking, the receive queue under flow
// control and the ends of a connection. The service users are the real
// ones, watched through their entries' traces (irda_user_calls.h);
// IRDA_TASK and IRDA_MGR_TASK here record the messages TinyTP posts them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "irda_harness.h"
#include "irda_mm.h"
#include "irda_mgr.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "kernel_harness.h"
#include "irda_user_calls.h"
#include "tinytp.h"

namespace ttp_test {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kWait = 2;
constexpr std::uint16_t kCapacity = 2046;  // data size 32 x 64 - 2

using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;
using Post = std::pair<os_task_id, SimWord>;

std::mutex g_lock;
std::vector<Post> g_posts;

std::vector<Post> posts() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_posts;
}

void record(os_task_id self) {
    for (;;) {
        const SimWord w = os_msg_receive();
        std::lock_guard<std::mutex> g(g_lock);
        g_posts.emplace_back(self, w);
    }
}
void irda_task_recorder() { record(IRDA_TASK); }
void manager_recorder() { record(IRDA_MGR_TASK); }

// Lets the recording tasks take what was posted: two ticks of the phone's
// clock pass.
void settle() {
    os_timer_start(kWait, 2);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
}

void fresh() {
    irda_users::release();
    irda_users::clear();
    tinytp_init();
    std::lock_guard<std::mutex> g(g_lock);
    g_posts.clear();
}

// Calls of the service users, without the reset's own.
Calls calls() {
    Calls out;
    for (const std::string& c : irda_users::calls()) {
        if (c != "irzn_forget") out.push_back(c);
    }
    return out;
}

std::uint8_t indicate(std::uint8_t own, const Bytes& pdu, std::uint16_t capacity = kCapacity) {
    tinytp_capacity cap{capacity};
    return tinytp_connect_indication(0x1234, 0x11, own, &cap, pdu.data(), static_cast<std::uint16_t>(pdu.size()));
}

// A connection the peer opened on LSAP 2 with the credit given.
void connected_obex(std::uint8_t credit, std::uint16_t capacity = kCapacity) {
    fresh();
    ASSERT_EQ(indicate(IRLMP_LSAP_OBEX, {credit}, capacity), 0);
    ASSERT_EQ(tinytp.state, TINYTP_CONNECTED);
    irda_users::clear();
}

void data_in(const Bytes& pdu) { tinytp_data_indication(pdu.data(), static_cast<std::uint16_t>(pdu.size())); }

// ---- Connect PDU parameters ----

void parameters_scenario() {
    const struct {
        const char* name;
        Bytes pdu;
        std::uint8_t result;
        std::uint16_t max_sdu;  // when taken
        Bytes user;             // handed to the slot
    } cases[] = {
        {"no parameters: the capacity", {0x03, 'a', 'b'}, 0, kCapacity, {'a', 'b'}},
        {"maximum SDU 100", {0x83, 3, 0x01, 1, 100, 'u'}, 0, 100, {'u'}},
        {"maximum SDU 0: the capacity", {0x83, 3, 0x01, 1, 0}, 0, kCapacity, {}},
        {"maximum SDU one below the capacity", {0x83, 4, 0x01, 2, 0x07, 0xFD}, 0, kCapacity - 1, {}},
        {"maximum SDU at the capacity", {0x83, 4, 0x01, 2, 0x07, 0xFE}, 0, kCapacity, {}},
        {"maximum SDU one above the capacity: the capacity", {0x83, 4, 0x01, 2, 0x07, 0xFF}, 0, kCapacity, {}},
        {"maximum SDU in 4 bytes", {0x83, 6, 0x01, 4, 0, 0, 0x01, 0x00}, 0, 256, {}},
        {"an unknown parameter is skipped", {0x83, 6, 0x07, 1, 9, 0x01, 1, 60}, 0, 60, {}},
        {"PL 5 refused with 6", {0x83, 7, 0x01, 5, 0, 0, 0, 0, 9}, 6, 0, {}},
        {"PL 0 refused with 6", {0x83, 2, 0x01, 0}, 6, 0, {}},
        // A block that claims more than the PDU holds is dropped, with it the
        // user data: the capacity holds.
        {"block one byte past the PDU: dropped", {0x83, 4, 0x01, 1, 40}, 0, kCapacity, {}},
        {"block at the PDU's end", {0x83, 3, 0x01, 1, 40}, 0, 40, {}},
        {"parameter past its block: dropped", {0x83, 3, 0x01, 2, 40, 'x'}, 0, kCapacity, {'x'}},
        {"flag set, no length byte", {0x83}, 0, kCapacity, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(indicate(IRLMP_LSAP_OBEX, c.pdu), c.result);
        // The response went out before the parameters were read.
        EXPECT_EQ(tinytp.state, TINYTP_CONNECTED);
        EXPECT_EQ(tinytp.send_credit, 3);
        if (c.result != 0) {
            EXPECT_EQ(calls(), Calls{});
            continue;
        }
        EXPECT_EQ(tinytp.max_sdu, c.max_sdu);
        EXPECT_EQ(tinytp.service, TINYTP_SVC_OBEX);
        // The slot opened with the frame size and the user data handed up.
        EXPECT_EQ(calls(), irda_users::expect({"open_obex"}));
        if (irda_users::traced(irda_users::User::media)) {
            EXPECT_EQ(irda_mm.slot.object_type, IRDA_OBJ_OBEX);
            EXPECT_EQ(irda_mm.slot.frame_size, c.max_sdu - 1);
            EXPECT_EQ(Bytes(irda_mm.slot.stored, irda_mm.slot.stored + irda_mm.slot.stored_length), c.user);
        }
    }

    // The confirm takes the parameters alike; 6 leaves it waiting.
    fresh();
    ASSERT_EQ(tinytp_connect_svc1(0x1234, 2, IRLMP_LSAP_OBEX, nullptr, 0), 0);
    tinytp_capacity cap{kCapacity};
    const Bytes bad = {0x05, 0};
    const Bytes pl5 = {0x85, 7, 0x01, 5, 0, 0, 0, 0, 1};
    EXPECT_EQ(tinytp_connect_confirm(&cap, pl5.data(), static_cast<std::uint16_t>(pl5.size())), 6);
    EXPECT_EQ(tinytp.state, TINYTP_CONNECT_REQUESTED);
    const Bytes past = {0x85, 9, 0x01, 1, 10};
    EXPECT_EQ(tinytp_connect_confirm(&cap, past.data(), static_cast<std::uint16_t>(past.size())), 0);
    EXPECT_EQ(tinytp.max_sdu, kCapacity);
    EXPECT_EQ(tinytp.send_credit, 5);
    EXPECT_EQ(tinytp_connect_confirm(&cap, bad.data(), 2), 2) << "no longer waiting";
    kt::finish();
}

// ---- Incoming connections by LSAP, confirms by service ----

// The messages the real users post as well: IrCOMM its connect event to
// IRDA_TASK, IrDIAL the manager's connect indication (beside TinyTP's own),
// the link messages the Zolari connection; none while they do not trace.
std::vector<Post> with_users(std::vector<Post> posts, irda_users::User user, std::vector<Post> theirs) {
    if (!irda_users::traced(user)) return posts;
    theirs.insert(theirs.end(), posts.begin(), posts.end());
    return theirs;
}

void services_scenario() {
    using irda_users::User;
    irda_users::clear();  // the users asked whether they trace, before the tables
    const struct {
        std::uint8_t own;
        std::uint8_t result;
        std::uint8_t service;
        Calls calls;
        std::vector<Post> posts;
        std::uint16_t capacity_after;
    } in[] = {
        {IRLMP_LSAP_OBEX, 0, TINYTP_SVC_OBEX, {"open_obex"}, {}, 100},
        // IrCOMM starts afresh on a connection.
        {IRLMP_LSAP_IRCOMM, 0, TINYTP_SVC_IRCOMM, {"open_ircomm", "ircomm_connect", "ircomm_init"},
         with_users({{IRDA_MGR_TASK, IRDA_MGR_IRCOMM_IN}}, User::serial, {{IRDA_TASK, '*'}}), 99},
        {IRLMP_LSAP_LINK_MSG, 0, TINYTP_SVC_LINK_MSG, {"irzn_connected 99"},
         with_users({}, User::pipe, {{IRDA_MGR_TASK, IRDA_MGR_ZOLARI_IN}}), 100},
        {IRLMP_LSAP_GAMES, 0, TINYTP_SVC_GAMES, {"open_games"}, {{IRDA_MGR_TASK, IRDA_MGR_OTHER_IN}}, 100},
        // IrDIAL resets itself and tells the manager of the connection too.
        {IRLMP_LSAP_IRDIAL, 0, TINYTP_SVC_IRDIAL, {"open_irdial", "irdial_connect", "irdial_reset"},
         with_users({{IRDA_MGR_TASK, IRDA_MGR_IRMODEM_IN}}, User::serial, {{IRDA_MGR_TASK, IRDA_MGR_IRMODEM_IN}}),
         99},
        {3, 4, TINYTP_SVC_NONE, {}, {}, 100},
    };
    for (const auto& c : in) {
        SCOPED_TRACE(int(c.own));
        fresh();
        tinytp_capacity cap{100};
        const Bytes pdu = {0x02, 'z'};
        EXPECT_EQ(tinytp_connect_indication(0x1234, 0x11, c.own, &cap, pdu.data(), 2), c.result);
        settle();
        EXPECT_EQ(tinytp.service, c.service);
        EXPECT_EQ(calls(), irda_users::expect(c.calls));
        if ((c.service == TINYTP_SVC_OBEX || c.service == TINYTP_SVC_GAMES) && irda_users::traced(User::media)) {
            // Opened with the frame size 99 and the user data 'z'.
            EXPECT_EQ(irda_mm.slot.frame_size, 99);
            EXPECT_EQ(Bytes(irda_mm.slot.stored, irda_mm.slot.stored + irda_mm.slot.stored_length), Bytes{'z'});
        }
        EXPECT_EQ(posts(), c.posts);
        EXPECT_EQ(cap.max_sdu, c.capacity_after);
        EXPECT_EQ(tinytp.max_sdu, 100);
    }

    // Busy and bad arguments.
    fresh();
    tinytp_capacity cap{100};
    const Bytes one = {0x01};
    Bytes long_pdu(51, 0x01);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, nullptr, one.data(), 1), 3);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, &cap, nullptr, 1), 3);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, &cap, one.data(), 0), 3);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, &cap, long_pdu.data(), 51), 3);
    EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, &cap, long_pdu.data(), 50), 0);
    EXPECT_EQ(tinytp_connect_indication(1, 2, 2, &cap, one.data(), 1), 2);

    const struct {
        std::uint8_t (*connect)(std::uint32_t, std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t);
        std::uint8_t result;
        Calls calls;
        std::vector<Post> posts;
    } out[] = {
        {tinytp_connect_svc1, 0, {"obex_enabled"}, {{IRDA_MGR_TASK, IRDA_MGR_TTP_CONFIRMED}}},
        {tinytp_connect_svc2, 0, {}, {}},
        {tinytp_connect_svc4, 0, {"irzn_connect_confirmed 99"}, {{IRDA_MGR_TASK, IRDA_MGR_LSAP5_CONFIRMED}}},
        {tinytp_connect_svc6, 0, {"games_enabled"}, {{IRDA_MGR_TASK, IRDA_MGR_LSAP7_CONFIRMED}}},
        {tinytp_connect_request, 5, {}, {}},
    };
    for (const auto& c : out) {
        fresh();
        ASSERT_EQ(c.connect(0x1234, 3, 2, nullptr, 0), 0);
        EXPECT_EQ(tinytp.state, TINYTP_CONNECT_REQUESTED);
        tinytp_capacity cap2{100};
        const Bytes pdu = {0x04};
        EXPECT_EQ(tinytp_connect_confirm(&cap2, pdu.data(), 1), c.result);
        settle();
        EXPECT_EQ(calls(), irda_users::expect(c.calls));
        EXPECT_EQ(posts(), c.posts);
        EXPECT_EQ(tinytp.send_credit, 4);
    }

    // Connect requests: only when idle; user data of up to 50 bytes.
    fresh();
    Bytes data(51, 7);
    EXPECT_EQ(tinytp_connect_request(1, 2, 2, data.data(), 51), 3);
    EXPECT_EQ(tinytp_connect_request(1, 2, 2, nullptr, 5), 3);
    EXPECT_EQ(tinytp_connect_request(1, 2, 2, data.data(), 0), 3);
    EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    EXPECT_EQ(tinytp_connect_svc4(1, 2, 5, data.data(), 50), 0);
    EXPECT_EQ(tinytp.service, TINYTP_SVC_LINK_MSG);
    EXPECT_EQ(tinytp_connect_svc1(1, 2, 2, nullptr, 0), 1);
    EXPECT_EQ(tinytp.service, TINYTP_SVC_LINK_MSG) << "a refused request keeps the service";
    kt::finish();
}

// ---- Credits ----

void credits_scenario() {
    // Initial credit 0: answered with credit 0, the 3 granted with the next
    // PDU the phone sends.
    connected_obex(0);
    EXPECT_EQ(tinytp.send_credit, 0);
    EXPECT_EQ(tinytp.peer_credit, 0);
    EXPECT_EQ(tinytp.credit_owed, 3);
    data_in({0x02});  // credit only: the peer holds none, so ours goes out
    EXPECT_EQ(tinytp.send_credit, 2);
    EXPECT_EQ(tinytp.peer_credit, 3);
    EXPECT_EQ(tinytp.credit_owed, 0);

    // Initial credit 3: answered with 3 at once.
    connected_obex(3);
    EXPECT_EQ(tinytp.peer_credit, 3);
    EXPECT_EQ(tinytp.credit_owed, 0);

    // Received data: each PDU owes one credit back; at 2 or fewer held by the
    // peer the owed credit goes out.
    connected_obex(3);
    data_in({0x00, 'a'});
    EXPECT_EQ(tinytp.peer_credit, 3) << "2 left: the one owed went out at once";
    EXPECT_EQ(tinytp.credit_owed, 0);
    EXPECT_EQ(irda_users::data("obex"), irda_users::expect_data(irda_users::User::pipe, {'a'}));

    // More than 127 owed: one PDU grants 127, the next the rest.
    connected_obex(5);
    tinytp.credit_owed = 130;
    tinytp.peer_credit = 3;
    const std::uint8_t sdu[] = {1, 2, 3};
    EXPECT_EQ(tinytp_data_request(sdu, 3), 0);
    EXPECT_EQ(tinytp.credit_owed, 3);
    EXPECT_EQ(tinytp.peer_credit, 130);
    EXPECT_EQ(tinytp.send_credit, 4);
    EXPECT_EQ(tinytp_data_request(sdu, 3), 0);
    EXPECT_EQ(tinytp.credit_owed, 0);
    EXPECT_EQ(tinytp.peer_credit, 133);
    // 127 owed exactly: all of it at once.
    tinytp.credit_owed = 127;
    EXPECT_EQ(tinytp_data_request(nullptr, 0), 0);
    EXPECT_EQ(tinytp.credit_owed, 0);
    // While the flow is stopped no credit is granted.
    tinytp.credit_owed = 4;
    tinytp_flow_stop();
    EXPECT_EQ(tinytp_data_request(sdu, 3), 0);
    EXPECT_EQ(tinytp.credit_owed, 4);

    // The 8-bit send credit stops at 255 rather than wrapping to little.
    connected_obex(127);
    data_in({0x7F});
    EXPECT_EQ(tinytp.send_credit, 254);
    data_in({0x7F});
    EXPECT_EQ(tinytp.send_credit, 255);

    // The maximum SDU succeeds, one byte more gives 3.
    connected_obex(3, 101);
    Bytes big(101, 0x55);
    EXPECT_EQ(tinytp.max_sdu, 101);
    EXPECT_EQ(tinytp_data_request(big.data(), 101), 0);
    EXPECT_EQ(tinytp.send_credit, 2);
    big.push_back(0x56);
    EXPECT_EQ(tinytp_data_request(big.data(), 102), 3);
    EXPECT_EQ(tinytp.send_credit, 2);
    EXPECT_EQ(tinytp_data_request(nullptr, 4), 3);
    EXPECT_EQ(tinytp_data_request(big.data(), 0), 3);

    // Without send credit: service 1 parks one SDU; other services get 7.
    connected_obex(0);
    EXPECT_EQ(tinytp_no_credit(), 7);
    EXPECT_EQ(tinytp_data_request(sdu, 3), 0);
    EXPECT_EQ(tinytp.parked, 1);
    EXPECT_EQ(tinytp_data_request(sdu, 2), 7) << "one SDU parks";
    EXPECT_EQ(tinytp_parked_send(), 7);
    data_in({0x01});  // credit arrives: the parked SDU goes out
    EXPECT_EQ(tinytp.parked, 0);
    EXPECT_EQ(tinytp.send_credit, 0);
    EXPECT_EQ(tinytp_no_credit(), 7);

    fresh();
    ASSERT_EQ(indicate(IRLMP_LSAP_IRCOMM, {0x00}), 0);
    settle();
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_posts.clear();
    }
    EXPECT_EQ(tinytp_data_request(sdu, 3), 7);
    EXPECT_EQ(tinytp.parked, 0);
    // Credit from none: IrCOMM's work 49 and 47; more credit: nothing new.
    data_in({0x02});
    data_in({0x01});
    settle();
    EXPECT_EQ(posts(), (std::vector<Post>{{IRDA_TASK, 49}, {IRDA_TASK, 47}}));

    fresh();
    ASSERT_EQ(indicate(IRLMP_LSAP_IRDIAL, {0x00}), 0);
    ASSERT_EQ(indicate(IRLMP_LSAP_IRDIAL, {0x00}), 2);
    settle();
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_posts.clear();
    }
    data_in({0x01});
    settle();
    EXPECT_EQ(posts(), (std::vector<Post>{{IRDA_TASK, IRDA_WORK_IRDIAL_UP}}));

    fresh();
    ASSERT_EQ(indicate(IRLMP_LSAP_LINK_MSG, {0x00}), 0);
    irda_users::clear();
    data_in({0x01});
    data_in({0x00});
    EXPECT_EQ(calls(), irda_users::expect({"irzn_send_segments"})) << "only when credit came";
    kt::finish();
}

// ---- The PDUs as IrLMP queues them ----

// The TinyTP PDUs of the frames waiting in IrLAP's transmit queue: the
// bytes after the 4 bytes of IrLAP address, control and LSAP pair.
std::vector<Bytes> queued_pdus() {
    std::vector<Bytes> out;
    while (irda_frame* f = irlap_txq_get()) {
        if (f->length >= 4) out.emplace_back(f->data + 4, f->data + f->length);
        irlap_frame_free(f);
    }
    return out;
}

void wire_scenario() {
    irlap_txq_flush();
    // Initial credit 0: the 3 credits go with the next PDU, then none.
    connected_obex(0);
    data_in({0x02});
    const std::uint8_t sdu[] = {0xA1, 0xA2};
    EXPECT_EQ(tinytp_data_request(sdu, 2), 0);
    EXPECT_EQ(queued_pdus(), (std::vector<Bytes>{{0x03}, {0x00, 0xA1, 0xA2}}));
    // 130 owed: 127 with one PDU, 3 with the next.
    tinytp.credit_owed = 130;
    EXPECT_EQ(tinytp_data_request(sdu, 1), 0);
    EXPECT_EQ(tinytp_data_request(nullptr, 0), 0);
    EXPECT_EQ(queued_pdus(), (std::vector<Bytes>{{0x7F, 0xA1}, {0x03}}));
    // Without send credit a service 1 SDU parks; credit sends it.
    tinytp.credit_owed = 0;
    tinytp.send_credit = 0;
    EXPECT_EQ(tinytp_data_request(sdu, 2), 0);
    EXPECT_EQ(queued_pdus(), (std::vector<Bytes>{{0x00}}));
    data_in({0x01});
    EXPECT_EQ(queued_pdus(), (std::vector<Bytes>{{0x00, 0xA1, 0xA2}}));
    kt::finish();
}

// ---- Flow control and the receive queue ----

void flow_scenario() {
    connected_obex(3);
    tinytp_flow_stop();
    tinytp_flow_stop();
    EXPECT_EQ(tinytp_flow_open(), 0);
    EXPECT_EQ(tinytp.stats.flow_stops, 1);
    EXPECT_EQ(tinytp.stats.stops_while_stopped, 1);
    for (std::uint8_t i = 1; i <= 5; ++i) data_in({0x00, i});
    EXPECT_EQ(tinytp_rxq_count(), 4u);
    EXPECT_EQ(tinytp.stats.rxq_drops, 1) << "the 5th PDU while stopped";
    EXPECT_EQ(irda_users::data("obex"), Bytes{});
    tinytp_rxq_drain();
    EXPECT_EQ(tinytp.stats.drains_refused, 1);
    EXPECT_EQ(tinytp_rxq_count(), 4u);

    {
        std::lock_guard<std::mutex> g(g_lock);
        g_posts.clear();
    }
    tinytp_flow_start();
    settle();
    EXPECT_EQ(posts(), (std::vector<Post>{{IRDA_TASK, IRDA_WORK_TINYTP}}));
    EXPECT_EQ(tinytp.stats.flow_starts, 1);
    // Open again, a new PDU queues behind the waiting ones.
    data_in({0x00, 9});
    EXPECT_EQ(tinytp_rxq_count(), 4u);
    EXPECT_EQ(tinytp.stats.rxq_drops, 2);
    tinytp_rxq_drain();
    EXPECT_EQ(tinytp_rxq_count(), 0u);
    EXPECT_EQ(irda_users::data("obex"), irda_users::expect_data(irda_users::User::pipe, {1, 2, 3, 4}));
    EXPECT_EQ(tinytp.credit_owed + tinytp.peer_credit, 3) << "every credit is the peer's or owed to it";
    tinytp_flow_start();
    EXPECT_EQ(tinytp.stats.starts_while_running, 1);

    // Empty and stray PDUs are dropped.
    tinytp_data_indication(nullptr, 0);
    const std::uint8_t b = 0;
    tinytp_data_indication(&b, 0);
    fresh();
    data_in({0x03, 'x'});
    EXPECT_EQ(tinytp.send_credit, 0) << "not connected";
    EXPECT_EQ(calls(), Calls{});
    kt::finish();
}

// ---- Ends ----

void ends_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    // A disconnect request ends the connection; bad user data is not sent.
    Bytes data(61, 1);
    const struct {
        std::uint16_t length;
        const std::uint8_t* data;
        std::uint8_t result;
    } requests[] = {{60, data.data(), 0}, {61, data.data(), 3}, {0, nullptr, 0}, {3, nullptr, 3}};
    for (const auto& r : requests) {
        connected_obex(0);
        std::uint8_t sdu = 1;
        ASSERT_EQ(tinytp_data_request(&sdu, 1), 0);  // parked
        tinytp_flow_stop();
        data_in({0x00, 1});
        EXPECT_EQ(tinytp_disconnect_request(r.data, r.length), r.result) << r.length;
        EXPECT_EQ(tinytp.state, TINYTP_IDLE);
        EXPECT_EQ(tinytp.service, TINYTP_SVC_NONE);
        EXPECT_EQ(tinytp.peer_credit, 3);
        EXPECT_EQ(tinytp.parked, 0);
        EXPECT_EQ(tinytp_flow_open(), 1);
        EXPECT_EQ(tinytp_rxq_count(), 0u);
        EXPECT_EQ(irda_users::calls(), irda_users::expect({"irzn_forget"}));
    }
    EXPECT_EQ(tinytp_disconnect_request(nullptr, 0), 1);

    const struct {
        std::uint8_t own;
        Calls calls;
        std::vector<Post> posts;
    } ind[] = {
        {IRLMP_LSAP_OBEX, {}, {}},
        // IrCOMM's end is its event in IRDA_TASK; IrDIAL closes its pipe,
        // tells the manager and resets.
        {IRLMP_LSAP_IRCOMM, {"ircomm_disconnect"}, with_users({}, irda_users::User::serial, {{IRDA_TASK, '.'}})},
        {IRLMP_LSAP_LINK_MSG, {"irzn_reset"}, {{IRDA_MGR_TASK, IRDA_MGR_LSAP_ENDED}}},
        {IRLMP_LSAP_IRDIAL, {"irdial_disconnect", "close_types 32", "irdial_reset"},
         with_users({}, irda_users::User::serial, {{IRDA_MGR_TASK, IRDA_MGR_IRDIAL_ENDED}})},
    };
    for (const auto& c : ind) {
        fresh();
        ASSERT_EQ(indicate(c.own, {0x01}), 0);
        settle();
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_posts.clear();
        }
        irda_users::clear();
        tinytp_disconnect_indication(nullptr, 0);
        settle();
        EXPECT_EQ(calls(), irda_users::expect(c.calls)) << int(c.own);
        EXPECT_EQ(posts(), c.posts);
        EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    }
    irda_users::clear();
    tinytp_disconnect_indication(nullptr, 0);
    EXPECT_EQ(irda_users::calls(), Calls{}) << "refused while idle";
    fresh();
    // The PDUs wait in the layers below, IRDA_TASK not sending them here.
    irlap_txq_flush();
    if (irda_frame* f = irlap_waiting_frame_take()) irlap_frame_free(f);
    if (irlmp_pending.data != nullptr) os_block_dealloc(irlmp_pending.data);
    irlmp_pending.data = nullptr;
    irlmp_pending.length = 0;
    // The users keep their buffers until their end events run in IRDA_TASK
    // and IRDA_ZN_TASK (recorders or absent here); their start states free
    // them.
    irda_users::release();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

void run(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "TTP_TEST_TASK", scenario, 20);
    irda_test::tasks(t, irda_task_recorder, manager_recorder);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

TEST(TinyTP, ConnectParametersTable) { run(parameters_scenario); }
TEST(TinyTP, ServicesByLsapAndConfirm) { run(services_scenario); }
TEST(TinyTP, Credits) { run(credits_scenario); }
TEST(TinyTP, PdusOnTheTransmitQueue) { run(wire_scenario); }
TEST(TinyTP, FlowControlAndReceiveQueue) { run(flow_scenario); }
TEST(TinyTP, DisconnectRequestAndIndication) { run(ends_scenario); }

}  // namespace ttp_test
