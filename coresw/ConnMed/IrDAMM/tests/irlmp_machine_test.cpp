// IrLMP's station and LSAP machines in a started phone OS: what they post to
// the manager and to IRDA_TASK, and the LM-PDUs they queue for IrLAP, for
// received LM-PDUs fed as IrLAP's data indications.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "irda_ias.h"
#include "irda_mm.h"
#include "irda_mgr.h"
#include "irda_user_calls.h"
#include "irlmp.h"
#include "irlmp_phone.h"
#include "tinytp.h"

namespace {

using irlmp_test::Frame;
using irlmp_test::manager_messages;
using irlmp_test::own_messages;
using irlmp_test::queued_frames;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<SimWord>;

constexpr std::uint8_t kConn = 0x42;  // connection address 0x21
constexpr std::uint32_t kPeer = 0x11223344;

// A fresh link layer below a fresh IrLMP, every machine in state 1.
void fresh(std::uint8_t role, std::uint8_t link_mode = 2) {
    irlap_txq_init();
    irlmp_state = {};
    irlmp_station_event(IRLMP_INIT);
    irlap_link.role = role;
    irlap_link.conn_address = kConn;
    irlap_vars.link_mode = link_mode;
    irlap_neg.p.data_size = 0x08;  // 512 bytes
    irlap_neg.bof_count = 1;
    irlap_peer_address = kPeer;
    tinytp_reset();
    own_messages();
    manager_messages();
    queued_frames();
    irda_users::release();
    irda_users::clear();
}

// The link up as secondary (the peer connected) or as primary.
void link_up(std::uint8_t role, std::uint8_t link_mode = 2) {
    fresh(role, link_mode);
    if (role == IRLAP_ROLE_SECONDARY) {
        irlmp_station_event(IRLMP_CONNECT_IND);
    } else {
        irlmp_station_event(IRLMP_CONNECT_LINK);
        irlmp_station_event(IRLMP_CONNECT_CONFIRM);
    }
    own_messages();
    manager_messages();
}

// One received I-frame's information as IrLAP's data indication.
void receive(const Bytes& info) {
    static Bytes held;
    held = info;
    held.shrink_to_fit();
    irlap_rx.info = held.empty() ? nullptr : held.data();
    irlap_rx.info_length = static_cast<std::uint16_t>(held.size());
    irlmp_station_event(IRLMP_DATA_IND);
}

Bytes with(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The one frame queued since the last look.
Frame one_frame() {
    std::vector<Frame> f = queued_frames();
    EXPECT_EQ(f.size(), 1u);
    return f.empty() ? Frame{0, 0, {}} : f[0];
}

// What the stack handed its users, through their entries' traces.
std::vector<std::string> user_calls() { return irda_users::calls(); }
std::vector<std::string> expected(std::vector<std::string> calls) { return irda_users::expect(std::move(calls)); }
// A link's end reaches IrCOMM, which posts its end event to IRDA_TASK ahead
// of the station's own messages (none while IrCOMM does not trace).
Words after_ircomm_end(Words words) {
    if (!irda_users::traced(irda_users::User::serial)) return words;
    words.insert(words.begin(), static_cast<SimWord>('.'));
    return words;
}

// ---- Station ----

IRLMP_PHONE_TEST(IrlmpStation, LinkUpAsSecondaryAndDown) {
    fresh(IRLAP_ROLE_SECONDARY);
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCONNECTED);
    EXPECT_EQ(irlmp_state.service, 1);
    EXPECT_EQ(irlmp_state.ias_server, 1);
    EXPECT_EQ(irlmp_state.ias_client, 1);
    // An incoming link connection is always accepted.
    irlmp_station_event(IRLMP_CONNECT_IND);
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_ACCEPT}));
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_CONNECTED_SECONDARY}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_CONNECTED);
    EXPECT_EQ(irlmp_state.service, 2);
    EXPECT_EQ(irlmp_state.ias_server, 2);
    EXPECT_EQ(irlmp_state.ias_client, 2);

    irlap_last_hints = 0x1234;
    irlap_discovery_log[0].address = 0x55;
    irlap_txq_put(irlap_frame_alloc());
    irlmp_station_event(IRLMP_DISCONNECT_IND);
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_LINK_DISCONNECTED}));
    EXPECT_EQ(own_messages(), after_ircomm_end({}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCONNECTED);
    EXPECT_EQ(irlmp_state.service, 1);
    EXPECT_EQ(irlmp_state.ias_server, 1);
    EXPECT_EQ(irlmp_state.ias_client, 1);
    EXPECT_EQ(irlap_last_hints, 0);
    EXPECT_EQ(irlap_discovery_log[0].address, 0u);
    EXPECT_EQ(irlap_txq_count(), 0);
    // The end of the service connection went to TinyTP and IrCOMM.
    EXPECT_EQ(user_calls(), expected({"ircomm_disconnect"}));
}

IRLMP_PHONE_TEST(IrlmpStation, LinkConnectAsPrimaryTestAndDisconnect) {
    fresh(IRLAP_ROLE_NONE);
    irlap_txq_put(irlap_frame_alloc());
    EXPECT_EQ(irlmp_link_connect_request(0x0EA1), 0);
    EXPECT_EQ(irlap_peer_address, 0x0EA1u);
    EXPECT_EQ(irlap_link.role, IRLAP_ROLE_PRIMARY);
    EXPECT_EQ(irlap_txq_count(), 0);  // flushed
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_CONNECT}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_CONNECTING);
    irlmp_station_event(IRLMP_CONNECT_CONFIRM);
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_CONNECTED_PRIMARY}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_CONNECTED);
    EXPECT_EQ(irlmp_state.service, 2);
    EXPECT_EQ(irlmp_state.ias_client, 2);

    const Bytes data{0xAA, 0xBB};
    EXPECT_EQ(irlmp_link_disconnect_request(7, data.data(), 2), 0);
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_DISCONNECT}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCONNECTED);
    EXPECT_EQ(irlmp_pending.reason, 7);
    EXPECT_EQ(irlmp_pending.length, 2);

    irlmp_station_event(IRLMP_LINK_TEST);
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_LINK_TEST}));
    irlmp_station_event(IRLMP_DISCOVERY_STARTED);
    EXPECT_EQ(own_messages(), Words{});
    EXPECT_EQ(manager_messages(), Words{});
}

IRLMP_PHONE_TEST(IrlmpStation, DiscoveryRepeatedUntilTheLogIsConsistent) {
    fresh(IRLAP_ROLE_NONE);
    irlap_own_address = 0x01020304;
    EXPECT_EQ(irlmp_discovery_request(6), 0);
    EXPECT_EQ(irlap_link.role, IRLAP_ROLE_PRIMARY);
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_DISCOVER}));
    EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCOVERING);

    struct Log {
        const char* name;
        std::uint32_t addresses[3];
        bool consistent;
    };
    const Log logs[] = {
        {"our own address", {0x0EA1, 0x01020304, 0}, false},
        {"two equal addresses", {0x0EA1, 0, 0x0EA1}, false},
        {"two devices", {0x0EA1, 0x0EA2, 0}, true},
    };
    for (const Log& l : logs) {
        for (auto& e : irlap_discovery_log) e.address = 0;
        for (unsigned i = 0; i < 3; ++i) irlap_discovery_log[i].address = l.addresses[i];
        irlap_peer_address = 0x77;
        irlmp_station_event(IRLMP_DISCOVERY_CONFIRM);
        if (l.consistent) {
            EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_DISCOVERY_DONE})) << l.name;
            EXPECT_EQ(own_messages(), Words{}) << l.name;
            EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCONNECTED) << l.name;
        } else {
            // The manager hears nothing; IrLAP discovers again.
            EXPECT_EQ(manager_messages(), Words{}) << l.name;
            EXPECT_EQ(own_messages(), (Words{IRDA_EV_DISCOVER})) << l.name;
            EXPECT_EQ(irlap_peer_address, 0xFFFFFFFFu) << l.name;
            EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCOVERING) << l.name;
        }
    }
    for (auto& e : irlap_discovery_log) e.address = 0;
}

// A connect request to an LSAP the phone does not serve: refused while the
// link mode is 1, the link taken down otherwise.
IRLMP_PHONE_TEST(IrlmpStation, UnservedLsapsAndAccessModes) {
    struct Case {
        const char* name;
        std::uint8_t link_mode;
        Bytes pdu;
        bool link_down;
        Bytes refusal;  // the frame sent when refused
    };
    const Case cases[] = {
        {"connect to LSAP 6, link mode 2", 2, {0x86, 0x12, 0x01, 0x00}, true, {}},
        {"connect to LSAP 6, link mode 1", 1, {0x86, 0x12, 0x01, 0x00}, false,
         {kConn | 1, 0x10, 0x92, 0x06, 0x02, 0x09}},
        {"connect to LSAP 2, link mode 1", 1, {0x82, 0x12, 0x01, 0x00}, false,
         {kConn | 1, 0x10, 0x92, 0x02, 0x02, 0x09}},
        {"data to LSAP 6", 2, {0x06, 0x12, 0x55}, true, {}},
        {"connect to LSAP 10", 2, {0x8A, 0x12, 0x01, 0x00}, true, {}},
        {"data to LSAP 0x7F", 2, {0x7F, 0x12}, true, {}},
        {"access mode request", 2, {0x82, 0x12, 0x03, 0x00}, true, {}},
        {"access mode confirm", 1, {0x82, 0x12, 0x83, 0x00}, true, {}},
    };
    for (const Case& c : cases) {
        link_up(IRLAP_ROLE_PRIMARY, c.link_mode);
        receive(c.pdu);
        if (c.link_down) {
            EXPECT_EQ(irlmp_state.station, IRLMP_ST_DISCONNECTED) << c.name;
            EXPECT_EQ(irlmp_state.service, 1) << c.name;
            EXPECT_EQ(irlmp_state.ias_server, 1) << c.name;
            EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_LINK_DISCONNECTED})) << c.name;
            EXPECT_EQ(own_messages(), after_ircomm_end({IRDA_EV_DISCONNECT})) << c.name;
            EXPECT_EQ(queued_frames().size(), 0u) << c.name;
        } else {
            EXPECT_EQ(irlmp_state.station, IRLMP_ST_CONNECTED) << c.name;
            EXPECT_EQ(irlmp_state.service, 2) << c.name;
            EXPECT_EQ(manager_messages(), Words{}) << c.name;
            const Frame f = one_frame();
            EXPECT_EQ(f.kind, IRLAP_LM_FRAME) << c.name;
            EXPECT_EQ(f.bytes, c.refusal) << c.name;
        }
    }
}

// An LM-PDU shorter than its LM header is dropped.
IRLMP_PHONE_TEST(IrlmpStation, ShortLmPdusDropped) {
    for (const Bytes& pdu : {Bytes{}, Bytes{0x02}, Bytes{0x80, 0x12}, Bytes{0x86}}) {
        link_up(IRLAP_ROLE_SECONDARY);
        receive(pdu);
        EXPECT_EQ(irlmp_state.station, IRLMP_ST_CONNECTED) << pdu.size();
        EXPECT_EQ(manager_messages(), Words{});
        EXPECT_EQ(own_messages(), Words{});
        EXPECT_EQ(queued_frames().size(), 0u);
    }
}

// ---- IAS server ----

IRLMP_PHONE_TEST(IrlmpIasServer, ConnectQueriesAndSecondConnect) {
    link_up(IRLAP_ROLE_SECONDARY);
    receive({0x80, 0x05, 0x01, 0x00});
    EXPECT_EQ(irlmp_state.ias_server, 5);
    Frame f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_SECONDARY);
    EXPECT_EQ(f.bytes, (Bytes{kConn, 0x10, 0x85, 0x00, 0x81, 0x00}));

    struct Query {
        const char* cls;
        const char* attribute;
        Bytes answer;  // after the IrLAP and LM header
    };
    const Query queries[] = {
        {"IrDA:OBEX", "IrDA:TinyTP:LsapSel", {0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}},
        {"IrDA:OBEX", "IrDA:OBEX:LsapSel", {0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}},
        {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", {0x84, 0x00, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04}},
        {"IrDA", "IrDA:TinyTP:LsapSel", {0x84, 0x01}},
        {"PnP", "Version", {0x84, 0x02}},
        {"Device", "IrLMPSupport", {0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00}},
        {"Device", "DeviceName", with({0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 12}, "Outdoorphone")},
        {"Velto:Zolari", "Parameters", with({0x84, 0x00, 0x00, 0x01, 0x00, 0x05, 0x03, 0x00, 13}, "Version 04.00")},
    };
    for (const Query& q : queries) {
        // GetValueByClass with the last-frame bit; the opcode is its low 6 bits.
        Bytes pdu{0x00, 0x05, 0x84, static_cast<std::uint8_t>(std::strlen(q.cls))};
        pdu = with(pdu, q.cls);
        pdu.push_back(static_cast<std::uint8_t>(std::strlen(q.attribute)));
        pdu = with(pdu, q.attribute);
        receive(pdu);
        f = one_frame();
        EXPECT_EQ(f.kind, IRLAP_LM_SECONDARY) << q.cls;
        EXPECT_EQ(f.bytes, with({kConn, 0x10, 0x05, 0x00}, std::string(q.answer.begin(), q.answer.end())))
            << q.cls << " / " << q.attribute;
    }
    // A query whose attribute claims more than the frame holds: no answer.
    receive(with({0x00, 0x05, 0x84, 4}, "IrDA\x05Name"));
    EXPECT_EQ(queued_frames().size(), 0u);
    // Another opcode, and a data PDU without one: no answer.
    receive(with({0x00, 0x05, 0x85, 3}, "PnP\x04Name"));
    receive({0x00, 0x05});
    EXPECT_EQ(queued_frames().size(), 0u);
    EXPECT_EQ(irlmp_state.ias_server, 5);

    // A second connect request on the connected IAS LSAP: IrLAP is asked to
    // end the link (an RD response, not an LM-PDU).
    receive({0x80, 0x05, 0x01, 0x00});
    EXPECT_EQ(irlmp_state.ias_server, 1);
    EXPECT_EQ(queued_frames().size(), 0u);
}

IRLMP_PHONE_TEST(IrlmpIasServer, DisconnectAndLinkModeOne) {
    link_up(IRLAP_ROLE_SECONDARY);
    receive({0x80, 0x05, 0x01, 0x00});
    queued_frames();
    receive({0x80, 0x05, 0x02, 0x01});  // the peer's disconnect
    EXPECT_EQ(irlmp_state.ias_server, 2);
    EXPECT_EQ(queued_frames().size(), 0u);
    // While the link mode is 1 a connect to LSAP 0 still reaches the server.
    link_up(IRLAP_ROLE_PRIMARY, 1);
    receive({0x80, 0x06, 0x01, 0x00});
    EXPECT_EQ(irlmp_state.ias_server, 5);
    EXPECT_EQ(one_frame().bytes, (Bytes{kConn | 1, 0x10, 0x86, 0x00, 0x81, 0x00}));
}

// ---- IAS client ----

IRLMP_PHONE_TEST(IrlmpIasClient, ConnectQueryAndAnswers) {
    link_up(IRLAP_ROLE_PRIMARY);
    EXPECT_EQ(irlmp_lsap_connect_request(kPeer, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(irlmp_state.ias_client, 3);
    Frame f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_FRAME);
    EXPECT_EQ(f.bytes, (Bytes{kConn | 1, 0x10, 0x80, 0x01, 0x01, 0x00}));
    receive({0x81, 0x00, 0x81, 0x00});
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_IAS_CONNECTED}));
    EXPECT_EQ(irlmp_state.ias_client, 5);

    EXPECT_EQ(ias_query_send(11), 0);
    f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_FRAME);
    EXPECT_EQ(f.bytes, with({kConn | 1, 0x10, 0x00, 0x01, 0x84, 9}, "IrDA:OBEX\x13IrDA:TinyTP:LsapSel"));
    EXPECT_EQ(ias_query_send(18), 0);
    EXPECT_EQ(one_frame().bytes, with({kConn | 1, 0x10, 0x00, 0x01, 0x84, 5}, "IrLPT\x12IrDA:IrLMP:LSAPSel"));
    for (unsigned q : {2u, 9u, 10u, 19u, 20u, 21u, 23u, 24u, 29u, 32u, 255u}) EXPECT_EQ(ias_query_send(q), 1) << q;
    EXPECT_EQ(queued_frames().size(), 0u);

    struct Answer {
        const char* name;
        Bytes pdu;
        SimWord message;
    };
    const Answer answers[] = {
        {"integer", {0x01, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}, IRDA_MGR_IAS_VALUE},
        {"acknowledge bit set", {0x01, 0x00, 0xC4, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x04},
         IRDA_MGR_IAS_VALUE},
        {"no such class", {0x01, 0x00, 0x84, 0x01}, IRDA_MGR_IAS_NO_VALUE},
        {"no such attribute", {0x01, 0x00, 0x84, 0x02}, IRDA_MGR_IAS_NO_VALUE},
        {"not the last frame", {0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02},
         IRDA_MGR_IAS_NO_VALUE},
        {"only the opcode", {0x01, 0x00, 0x84}, IRDA_MGR_IAS_NO_VALUE},
        {"octets past the frame", {0x01, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x04, 0x02, 0x00, 0x07, 0x00, 0x01},
         IRDA_MGR_IAS_NO_VALUE},
    };
    for (const Answer& a : answers) {
        receive(a.pdu);
        EXPECT_EQ(manager_messages(), (Words{a.message})) << a.name;
        EXPECT_EQ(irlmp_state.ias_client, 5) << a.name;
    }
    // The last value stored is the acknowledged answer's.
    EXPECT_EQ(ias_value.integer, 4u);

    EXPECT_EQ(irlmp_lsap_disconnect_request(0x01, nullptr, 0, 1), 0);
    EXPECT_EQ(irlmp_state.ias_client, 2);
    EXPECT_EQ(one_frame().bytes, (Bytes{kConn | 1, 0x10, 0x80, 0x01, 0x02, 0x01}));
    ias_value_release();
}

IRLMP_PHONE_TEST(IrlmpIasClient, RefusedAndEndedConnections) {
    link_up(IRLAP_ROLE_PRIMARY);
    irlmp_lsap_connect_request(kPeer, 0, 1, nullptr, 0);
    queued_frames();
    receive({0x81, 0x00, 0x02, 0x01});  // refused
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_LSAP_ENDED}));
    EXPECT_EQ(irlmp_state.ias_client, 2);
    irlmp_lsap_connect_request(kPeer, 0, 1, nullptr, 0);
    receive({0x81, 0x00, 0x81, 0x00});
    manager_messages();
    receive({0x81, 0x00, 0x02, 0x01});  // ended by the peer
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_LSAP_ENDED}));
    EXPECT_EQ(irlmp_state.ias_client, 2);
}

// ---- Service LSAPs ----

IRLMP_PHONE_TEST(IrlmpService, EchoOnLsap8) {
    link_up(IRLAP_ROLE_SECONDARY);
    // Accepted at once, without user data.
    receive({0x88, 0x13, 0x01, 0x00, 0x77});
    EXPECT_EQ(irlmp_state.service, 5);
    Frame f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_SECONDARY);
    EXPECT_EQ(f.bytes, (Bytes{kConn, 0x10, 0x93, 0x08, 0x81, 0x00}));

    receive({0x08, 0x13, 'h', 'i'});
    f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_FRAME);
    EXPECT_EQ(f.bytes, (Bytes{kConn, 0x10, 0x13, 0x08, 'h', 'i'}));
    receive({0x08, 0x13, 0x00, 'x'});  // first data byte 0: not echoed
    receive({0x08, 0x13});
    EXPECT_EQ(queued_frames().size(), 0u);

    // A second connect request is refused with reason 5 on the refusal pair.
    receive({0x82, 0x14, 0x01, 0x00});
    EXPECT_EQ(irlmp_state.service, 5);
    f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_SECONDARY);
    EXPECT_EQ(f.bytes, (Bytes{kConn, 0x10, 0x94, 0x02, 0x02, 0x05}));
    // The service pair still holds the echo connection.
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].peer, 0x13);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].own, 8);

    // The peer ends it: reported to the manager, to no service.
    receive({0x88, 0x13, 0x02, 0x01});
    EXPECT_EQ(irlmp_state.service, 2);
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_LSAP_ENDED}));
    EXPECT_EQ(user_calls(), std::vector<std::string>{});
}

IRLMP_PHONE_TEST(IrlmpService, IncomingTinyTpConnectionAndData) {
    link_up(IRLAP_ROLE_SECONDARY);
    // TinyTP's connect PDU: credit 3, no parameters. TinyTP answers at once.
    receive({0x82, 0x15, 0x01, 0x00, 0x03});
    EXPECT_EQ(irlmp_state.service, 5);
    EXPECT_EQ(tinytp.state, TINYTP_CONNECTED);
    EXPECT_EQ(tinytp.max_sdu, 8 * 64 - 2);
    Frame f = one_frame();
    EXPECT_EQ(f.kind, IRLAP_LM_SECONDARY);
    EXPECT_EQ(f.bytes, (Bytes{kConn, 0x10, 0x95, 0x02, 0x81, 0x00, 0x03}));
    // The slot opened for OBEX with frame size 509 (max_sdu - 1), no user data.
    EXPECT_EQ(user_calls(), expected({"open_obex"}));
    if (irda_users::traced(irda_users::User::media)) {
        EXPECT_EQ(irda_mm.slot.frame_size, 509);
        EXPECT_EQ(irda_mm.slot.stored_length, 0);
    }

    receive({0x02, 0x15, 0x01, 'a', 'b', 'c'});
    EXPECT_EQ(irda_users::data("obex"), irda_users::expect_data(irda_users::User::pipe, {'a', 'b', 'c'}));
    EXPECT_EQ(tinytp.send_credit, 4);

    // Our end: the disconnect goes on the service pair (link mode 2).
    EXPECT_EQ(irlmp_lsap_disconnect_request(0x01, nullptr, 0, 2), 0);
    EXPECT_EQ(irlmp_state.service, 2);
    std::vector<Frame> frames = queued_frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().bytes, (Bytes{kConn, 0x10, 0x95, 0x02, 0x02, 0x01}));
}

IRLMP_PHONE_TEST(IrlmpService, OutgoingConnectConfirmAndRefusal) {
    struct Case {
        const char* name;
        std::uint8_t own;
        Bytes answer;
        std::uint8_t state;
        Words manager;
    };
    const Case cases[] = {
        {"confirm to LSAP 2", 2, {0x82, 0x05, 0x81, 0x00, 0x03}, 5, {}},
        {"confirm to LSAP 5", 5, {0x85, 0x05, 0x81, 0x00, 0x03}, 5, {IRDA_MGR_LSAP5_CONFIRMED}},
        {"confirm to LSAP 3", 3, {0x83, 0x05, 0x81, 0x00}, 5, {}},
        {"confirm to LSAP 8", 2, {0x88, 0x05, 0x81, 0x00}, 3, {}},  // not the one asked: no change
        {"refused", 2, {0x82, 0x05, 0x02, 0x05}, 2, {IRDA_MGR_LSAP_ENDED}},
        {"data before a confirm", 4, {0x04, 0x05, 0x01}, 2, {IRDA_MGR_LSAP_ENDED}},
    };
    for (const Case& c : cases) {
        // TinyTP idle: it refuses the confirm and posts nothing of its own.
        link_up(IRLAP_ROLE_PRIMARY, 1);
        const std::uint8_t credit = 0x03;
        EXPECT_EQ(irlmp_lsap_connect_request(kPeer, 0x05, c.own, &credit, 1), 0) << c.name;
        EXPECT_EQ(irlmp_state.service, 3) << c.name;
        EXPECT_EQ(one_frame().bytes, (Bytes{kConn | 1, 0x10, 0x85, c.own, 0x01, 0x00, 0x03})) << c.name;
        receive(c.answer);
        EXPECT_EQ(irlmp_state.service, c.state) << c.name;
        EXPECT_EQ(manager_messages(), c.manager) << c.name;
    }
    // Connected as primary in link mode 1: our disconnect goes on the client pair.
    EXPECT_EQ(irlmp_lsap_disconnect_request(0x01, nullptr, 0, 4), 0);
    link_up(IRLAP_ROLE_PRIMARY, 1);
    const std::uint8_t credit = 0x03;
    irlmp_lsap_connect_request(kPeer, 0x05, 2, &credit, 1);
    receive({0x82, 0x05, 0x81, 0x00, 0x03});
    queued_frames();
    irlmp_pairs[IRLMP_PAIR_SERVICE] = {0x33, 0x09};
    EXPECT_EQ(irlmp_lsap_disconnect_request(0x04, nullptr, 0, 2), 0);
    EXPECT_EQ(one_frame().bytes, (Bytes{kConn | 1, 0x10, 0x85, 0x02, 0x02, 0x04}));
}

// While the phone runs a service connection of its own in link mode 1, a
// peer's connect request is refused on the pair it was recorded in.
IRLMP_PHONE_TEST(IrlmpService, RefusalInLinkModeOneWhileConnected) {
    link_up(IRLAP_ROLE_PRIMARY, 1);
    irlmp_pairs[IRLMP_PAIR_SERVICE] = {0x33, 0x09};
    irlmp_state.service = 5;
    receive({0x84, 0x16, 0x01, 0x00});
    EXPECT_EQ(irlmp_state.service, 5);
    EXPECT_EQ(one_frame().bytes, (Bytes{kConn | 1, 0x10, 0x96, 0x04, 0x02, 0x09}));
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].peer, 0x33);
}

// ---- Connectionless data ----

IRLMP_PHONE_TEST(IrlmpConnectionless, SendCutsIntoSegments) {
    fresh(IRLAP_ROLE_NONE);
    Bytes message(61);
    for (unsigned i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
    irlmp_connectionless_send(message.data(), 61);
    std::vector<Frame> frames = queued_frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(own_messages(), (Words{IRDA_EV_SEND_UI}));
    for (const Frame& f : frames) {
        EXPECT_EQ(f.kind, IRLAP_LM_FRAME);
        EXPECT_EQ(f.bofs, 11);
    }
    Bytes first{0xFF, 0x13, 0x70, 0x70, 0x01, 0x10};
    first.insert(first.end(), message.begin(), message.begin() + 60);
    EXPECT_EQ(frames[0].bytes, first);
    EXPECT_EQ(frames[1].bytes, (Bytes{0xFF, 0x13, 0x70, 0x70, 0x01, 0x11, 60}));

    // 900 bytes are 15 segments; one byte more is not sent.
    Bytes big(901, 0x5A);
    irlmp_connectionless_send(big.data(), 900);
    frames = queued_frames();
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_EQ(frames[0].bytes[5], 0xE0);
    EXPECT_EQ(frames[14].bytes[5], 0xEE);
    EXPECT_EQ(frames[14].bytes.size(), 6u + 60u);
    own_messages();
    irlmp_connectionless_send(big.data(), 901);
    irlmp_connectionless_send(big.data(), 0);
    EXPECT_EQ(queued_frames().size(), 0u);
    EXPECT_EQ(own_messages(), Words{});
}

// One UI frame as IrLAP's connectionless data indication.
void ui_receive(std::uint8_t segment, std::size_t data_length, std::uint8_t control = 0x01) {
    static Bytes held;
    held = {0x70, 0x70, control, segment};
    held.resize(4 + data_length, 0x42);
    held.shrink_to_fit();
    irlap_rx.info = held.data();
    irlap_rx.info_length = static_cast<std::uint16_t>(held.size());
    irlmp_station_event(IRLMP_UI_IND);
}

IRLMP_PHONE_TEST(IrlmpConnectionless, PeerNumberingFromOne) {
    fresh(IRLAP_ROLE_NONE);
    kt::ClockHold hold;
    ui_receive(0x21, 60);
    EXPECT_EQ(irlmp_cl.one_based, 1);
    EXPECT_EQ(irlmp_cl.expected, 1);
    EXPECT_NE(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 400);
    ui_receive(0x22, 5);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(irlmp_cl.expected, 0);
    EXPECT_EQ(irlmp_cl.one_based, 0);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 0);
    // Delivered whole: the manager has the message to pass on.
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_CL_SEND}));
}

IRLMP_PHONE_TEST(IrlmpConnectionless, FifteenSegmentsFillTheBuffer) {
    fresh(IRLAP_ROLE_NONE);
    kt::ClockHold hold;
    for (std::uint8_t i = 0; i < 15; ++i) ui_receive(static_cast<std::uint8_t>(0xE0 | i), 60);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(manager_messages(), (Words{IRDA_MGR_CL_SEND}));
}

// A segment that would run past the 900-byte buffer discards the message.
IRLMP_PHONE_TEST(IrlmpConnectionless, SegmentBeyondTheBufferDiscardsTheMessage) {
    fresh(IRLAP_ROLE_NONE);
    kt::ClockHold hold;
    for (std::uint8_t i = 0; i < 14; ++i) ui_receive(static_cast<std::uint8_t>(0xE0 | i), 60);
    EXPECT_EQ(irlmp_cl.position, 840);
    ui_receive(0xEE, 61);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(irlmp_cl.expected, 0);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 0);
    EXPECT_EQ(manager_messages(), Words{});
}

IRLMP_PHONE_TEST(IrlmpConnectionless, LostSegmentsAndIgnoredFrames) {
    fresh(IRLAP_ROLE_NONE);
    kt::ClockHold hold;
    ui_receive(0x20, 60);
    ui_receive(0x22, 60);  // segment 1 lost
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(irlmp_cl.expected, 0);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 0);
    // Control byte with bit 0 clear: ignored.
    ui_receive(0x00, 10, 0x02);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 0);
    // Not LSAP 0x70, and a frame without its segment byte: ignored.
    static Bytes other{0x70, 0x71, 0x01, 0x00, 1};
    irlap_rx.info = other.data();
    irlap_rx.info_length = 5;
    irlmp_station_event(IRLMP_UI_IND);
    static Bytes shorter{0x70, 0x70, 0x01};
    irlap_rx.info = shorter.data();
    irlap_rx.info_length = 3;
    irlmp_station_event(IRLMP_UI_IND);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(os_timer_read(IRDA_ULTRA_TIMEOUT_TIMER), 0);
    // Connected, the station takes no UI frames.
    link_up(IRLAP_ROLE_SECONDARY);
    ui_receive(0x00, 10);
    EXPECT_EQ(irlmp_cl.buffer, nullptr);
    EXPECT_EQ(manager_messages(), Words{});
}

}  // namespace
