// The infrared stack in the started phone OS with the test peer on the
// simulated line, in one boot. The peer as primary discovers the phone,
// connects at 9600 and then at 115200 bit/s, asks its IAS, moves 2 KiB each
// way through TinyTP under credit (one of the phone's I-frames lost and sent
// again), repeats an acknowledged I-frame, polls busy, tests the link, ends
// the service and the link, and at last stops polling for the phone's
// watchdog. Then the phone's own discovery finds the peer, which answers as
// secondary: XID, UA, its IAS; the manager's idle timer takes the link down.
// Last, the phone's discovery for its Zolari service connects TinyTP to the
// peer and sends 2 KiB. Every frame on the line is checked with the peer's
// decoder, and the FCS of all of them again with crcmod afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <memory>
#include "irda_scenario_support.h"
#include "irda_mm.h"
#include "irda_user_calls.h"
#include "irda_mgr.h"
#include "irda_peer.h"
#include "irda_hal.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "kavo_irda_mm_04.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "tinytp.h"

namespace {

using irpeer::Bytes;

constexpr std::uint32_t kPeerAddress = 0x5EE12345;
const Bytes kPeerHints = {0x84, 0x20};  // computer; OBEX
const char* const kPeerName = "TestPeer";
const char* const kPhoneName = "Velto R740";

using irda_scenario::on_phone;
using irda_scenario::on_phone_repeated;
using irda_scenario::phone_read;
using irda_scenario::phone_work_done;

// ---- The frame record that the parent checks with crcmod ----

std::string g_frames_file;

void write_frames(const irpeer::Station& peer) {
    std::ofstream out(g_frames_file, std::ios::app);
    const auto write = [&](const std::vector<Bytes>& frames) {
        for (const Bytes& f : frames) {
            for (std::uint8_t b : f) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", b);
                out << hex;
            }
            out << '\n';
        }
    };
    write(peer.phone_frames());
    write(peer.own_frames());
}

std::vector<Bytes> read_frames() {
    std::vector<Bytes> frames;
    std::ifstream in(g_frames_file);
    std::string line;
    while (std::getline(in, line)) {
        Bytes b;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
            b.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        }
        frames.push_back(b);
    }
    return frames;
}

// Boots the phone with the stack's tasks and the driver, runs `scenario`
// on its own thread, and checks the frame record afterwards.
void run(const char* name, void (*scenario)()) {
    g_frames_file = "/tmp/irda_scenario_" + std::to_string(getpid()) + "_" + name + ".hex";
    std::remove(g_frames_file.c_str());
    kt::Tables t;
    irda_scenario::tables(t, scenario);
    irda_users::clear();
    EXPECT_EQ(kt::run_phone(t, 240000), 0);

    const std::vector<Bytes> frames = read_frames();
    EXPECT_GT(frames.size(), 10u);
    EXPECT_EQ(irpeer::crcmod_mismatches(frames), 0);
    std::remove(g_frames_file.c_str());
}

// ---- The peer as primary ----

void primary_scenario() {
    irpeer::Station peer(kPeerAddress, kPeerName, kPeerHints);
    peer.phone_clock = os_hw_time_ms_get;
    peer.attach();
    irda_scenario::before_work_set([&] { peer.release(); });
    struct HookReset {
        ~HookReset() { irda_scenario::before_work_set(nullptr); }
    } hook_reset;
    ASSERT_TRUE(irda_scenario::open_stack());

    // The peer's discovery: one answer, the phone's nickname and hints.
    std::vector<irpeer::Found> found;
    for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = peer.discover(6);
    ASSERT_EQ(found.size(), 1u);
    const std::uint32_t phone = found[0].address;
    EXPECT_NE(phone, 0u);
    EXPECT_NE(phone, 0xFFFFFFFFu);
    EXPECT_EQ(found[0].nickname, kPhoneName);
    EXPECT_EQ(found[0].hints, (Bytes{0xB1, 0x25}));
    EXPECT_LT(found[0].slot, 6);
    // Our final XID put us into the phone's discovery log.
    EXPECT_EQ(phone_read<std::string>([] {
                  return std::string(irlap_discovery_log[0].nickname ? irlap_discovery_log[0].nickname : "");
              }),
              kPeerName);

    // 9600 bit/s only, then 9600 to 115200 bit/s: the UA's parameters and the
    // phone's port speed after the switch.
    // At 9600 bit/s the phone as secondary takes 64-byte frames, at 115200
    // the top bit of both offers (256 bytes).
    const struct {
        std::uint16_t offer, speed;
        std::uint8_t data_size;
    } speeds[] = {{0x02, 0x02, 0x01}, {0x3E, 0x20, 0x04}};
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.offer);
        const auto ua = peer.connect(phone, s.offer);
        ASSERT_TRUE(ua);
        EXPECT_EQ(ua->source, phone);
        EXPECT_EQ(ua->destination, kPeerAddress);
        EXPECT_EQ(peer.speed(), s.speed);
        EXPECT_EQ(irpeer::top_bit(ua->params->baud), s.speed);
        EXPECT_EQ(ua->params->data_size, s.data_size);
        ASSERT_TRUE(peer.poll());
        EXPECT_EQ(phone_read<std::uint16_t>([] { return irda_hal_speed_get(); }), s.speed);

        // The phone's IAS.
        const auto c = peer.lm_connect(0, 0x11);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
        const struct {
            const char *cls, *attr;
            std::uint8_t rc, type;
            std::uint32_t value;
        } queries[] = {
            {"IrDA:OBEX", "IrDA:TinyTP:LsapSel", 0, irpeer::IAS_INTEGER, 2},
            {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", 0, irpeer::IAS_INTEGER, 4},
            {"IrDA:OBEX", "IrDA:OBEX:LsapSel", 0, irpeer::IAS_INTEGER, 2},
            {"PnP", "Version", 2, 0, 0},
            {"IrDA", "IrDA:TinyTP:LsapSel", 1, 0, 0},
        };
        for (const auto& q : queries) {
            SCOPED_TRACE(q.cls);
            const auto a = peer.ias_get(0x11, q.cls, q.attr);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->rc, q.rc);
            if (q.rc != 0) continue;
            EXPECT_EQ(a->type, q.type);
            EXPECT_EQ(a->integer, q.value);
        }
        // A query whose attribute name runs past the frame: dropped, no
        // answer; the next query is answered as before.
        Bytes cut = irpeer::ias_query("IrDA:OBEX", "IrDA:TinyTP:LsapSel");
        cut.resize(cut.size() - 5);
        ASSERT_TRUE(peer.send_iframe(irpeer::lm_data(0, 0x11, cut)));
        EXPECT_FALSE(peer.take_lm([](const irpeer::Lm& m) { return m.slsap == 0 && m.dlsap == 0x11; }, 20));
        const auto again = peer.ias_get(0x11, "IrDA:OBEX", "IrDA:TinyTP:LsapSel");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->integer, 2u);
        const auto irlmp = peer.ias_get(0x11, "Device", "IrLMPSupport");
        ASSERT_TRUE(irlmp);
        EXPECT_EQ(irlmp->type, irpeer::IAS_OCTETS);
        EXPECT_EQ(irlmp->octets, (Bytes{0x01, 0x00}));
        if (s.speed == 0x02) {
            EXPECT_TRUE(peer.disconnect());
            continue;
        }

        // TinyTP to LSAP 2: 2 KiB from the peer in 200-byte PDUs, on the
        // phone's credit.
        const auto t = peer.ttp_connect_to(2, 0x12, 4);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->opcode, irpeer::LM_CONNECT_CONFIRM);
        EXPECT_EQ(peer.ttp.send_credit, 3);
        Bytes up(2048);
        for (std::size_t i = 0; i < up.size(); ++i) up[i] = static_cast<std::uint8_t>(i * 7 + 1);
        ASSERT_TRUE(peer.ttp_send(up, 200));
        // What TinyTP handed the media module, in order, through its trace.
        if (irda_users::traced(irda_users::User::pipe)) {
            EXPECT_TRUE(peer.poll_until([&] { return irda_users::data("obex").size() >= up.size(); }));
            EXPECT_EQ(irda_users::data("obex"), up);
        }
        EXPECT_EQ(peer.ttp.pdus_sent, 11u);
        // The phone's initial 3 credits and what it granted since cover every PDU.
        EXPECT_GT(peer.ttp.credit_received, 0u);
        EXPECT_LE(peer.ttp.pdus_sent, 3 + peer.ttp.credit_received);

        // 2 KiB from the phone (tinytp_data_request in its task), the first
        // of its I-frames lost on the way and sent again.
        Bytes down(2048);
        for (std::size_t i = 0; i < down.size(); ++i) down[i] = static_cast<std::uint8_t>(255 - i * 3);
        auto sent = std::make_shared<std::size_t>(0);
        auto refused = std::make_shared<unsigned>(0);
        peer.drop_next_phone_iframe = true;
        on_phone_repeated([down, sent, refused] {
            while (*sent < down.size()) {
                const std::size_t n = std::min<std::size_t>(200, down.size() - *sent);
                const std::uint8_t r = tinytp_data_request(down.data() + *sent, static_cast<std::uint16_t>(n));
                if (r == 7) {
                    ++*refused;
                    return false;  // no credit: again at the next tick
                }
                EXPECT_EQ(r, 0);
                if (r != 0) return true;
                *sent += n;
            }
            return true;
        });
        EXPECT_TRUE(peer.ttp_receive(down.size()));
        EXPECT_TRUE(peer.poll_until([] { return phone_work_done(); }));
        EXPECT_EQ(peer.ttp.received, down);
        // The phone sent no PDU beyond the credit we granted.
        EXPECT_EQ(peer.ttp.pdus_received, 11u);
        EXPECT_LE(peer.ttp.pdus_received, peer.ttp.granted);
        EXPECT_EQ(peer.phone_retransmissions, 1u);
        EXPECT_EQ(peer.rejected_sequence, 0u);

        // Our last I-frame once more, as if its acknowledgement had been
        // lost: the phone acknowledges it again and delivers nothing twice.
        irda_users::clear();
        const Bytes once = {0x42, 0x43, 0x44};
        ASSERT_TRUE(peer.ttp_send(once, 3));
        const auto repeated = peer.repeat_acknowledged();
        ASSERT_TRUE(repeated);
        EXPECT_NE(repeated->kind, irpeer::LapKind::U);
        if (irda_users::traced(irda_users::User::pipe))
            EXPECT_TRUE(peer.poll_until([] { return irda_users::data("obex").size() >= 3; }));
        for (int i = 0; i < 10; ++i) peer.poll();
        EXPECT_EQ(irda_users::data("obex"), irda_users::expect_data(irda_users::User::pipe, once));

        // While we poll with RNR the phone holds its data back; our RR
        // lets it go.
        peer.busy = true;
        peer.ttp.received.clear();
        auto queued = std::make_shared<unsigned>(0);
        on_phone_repeated([queued] {
            const Bytes b(100, 0x5A);
            while (*queued < 3) {
                if (tinytp_data_request(b.data(), static_cast<std::uint16_t>(b.size())) != 0) return false;
                ++*queued;
            }
            return true;
        });
        EXPECT_TRUE(peer.poll_until([] { return phone_work_done(); }));
        for (int i = 0; i < 20; ++i) {
            const auto f = peer.poll();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->kind, irpeer::LapKind::S);
        }
        peer.ttp_absorb();
        EXPECT_TRUE(peer.ttp.received.empty());
        peer.busy = false;
        EXPECT_TRUE(peer.ttp_receive(300));
        EXPECT_EQ(peer.ttp.received, Bytes(300, 0x5A));

        // A TEST command on the connection comes back with its information.
        const Bytes probe = {0x01, 0x7D, 0xC0, 0xC1, 0x55};
        const auto test = peer.test_frame(probe);
        ASSERT_TRUE(test);
        EXPECT_FALSE(test->command);
        EXPECT_EQ(test->address, 0x42);
        EXPECT_EQ(test->info, probe);
        ASSERT_TRUE(peer.poll());

        // Our disconnect LM-PDU on the TinyTP pair ends the phone's TinyTP
        // connection; the link stays.
        ASSERT_TRUE(peer.send_iframe(irpeer::lm_control(2, 0x12, irpeer::LM_DISCONNECT, 1)));
        EXPECT_TRUE(kt::wait_until(
            [] { return phone_read<std::uint8_t>([] { return tinytp.state; }) == 0; }, 30000));
        const auto still = peer.poll();
        ASSERT_TRUE(still);
        EXPECT_EQ(still->kind, irpeer::LapKind::S);

        // A connection to an LSAP the phone does not serve (6) takes the
        // link down: the phone asks for the disconnection with RD, we DISC.
        ASSERT_TRUE(peer.send_iframe(irpeer::lm_control(6, 0x14, irpeer::LM_CONNECT, 0)));
        bool rd = false;
        for (int i = 0; i < 50 && !rd; ++i) {
            const auto f = peer.poll();
            rd = f && f->kind == irpeer::LapKind::U && f->u == irpeer::U_DISC && !f->command;
        }
        EXPECT_TRUE(rd);
        EXPECT_TRUE(peer.disconnect());
    }
    // A primary that stops polling: the phone's watchdog (200 ticks of its
    // own clock) takes the link down, not before.
    const auto ua = peer.connect(phone, 0x3E);
    ASSERT_TRUE(ua);
    ASSERT_TRUE(peer.poll());
    const std::uint32_t last = peer.phone_frame_times().back();
    peer.release();
    EXPECT_TRUE(kt::wait_until(
        [] { return phone_read<std::uint8_t>([] { return irlmp_state.station; }) == IRLMP_ST_DISCONNECTED; },
        60000));
    const std::uint32_t down = phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
    EXPECT_GE(down - last, 200u * 5);
    EXPECT_EQ(peer.bad_frames(), 0u);
    peer.detach();
    write_frames(peer);
}


// ---- The peer as secondary: the phone's own discovery ----

irpeer::IasAnswer integer(std::uint16_t object, std::uint32_t v) {
    irpeer::IasAnswer a;
    a.list = 1;
    a.object = object;
    a.type = irpeer::IAS_INTEGER;
    a.integer = v;
    return a;
}

void secondary_scenario() {
    irpeer::Station peer(kPeerAddress, kPeerName, kPeerHints);
    peer.phone_clock = os_hw_time_ms_get;
    irpeer::IasAnswer ircomm_params;
    ircomm_params.list = 1;
    ircomm_params.object = 4;
    ircomm_params.type = irpeer::IAS_OCTETS;
    ircomm_params.octets = {0x00, 0x01, 0x04};  // service type: 9-wire
    peer.ias_db = {
        {"IrDA:OBEX", "IrDA:TinyTP:LsapSel", integer(3, 2)},
        {"IrDA:IrCOMM", "Parameters", ircomm_params},
        {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", integer(4, 4)},
    };
    peer.attach();
    ASSERT_TRUE(irda_scenario::open_stack());
    peer.serve(1);

    EXPECT_TRUE(on_phone([] { kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START); }));
    // The queries in the manager's order; "OBEX" has no value here, so
    // "IrDA:OBEX" follows; IrCOMM's LSAP is asked for the 9-wire peer.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"OBEX", "IrDA:TinyTP:LsapSel"},         {"IrDA:OBEX", "IrDA:TinyTP:LsapSel"},
        {"IrLPT", "IrDA:IrLMP:LsapSel"},         {"IrLPT", "IrDA:IrLMP:LSAPSel"},
        {"Velto:Zolari", "IrDA:TinyTP:LsapSel"}, {"Velto:Zolari_Games", "IrDA:TinyTP:LsapSel"},
        {"IrDA:IrCOMM", "Parameters"},           {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel"},
    };
    // While the link is up: the peer in the phone's discovery log.
    ASSERT_TRUE(kt::wait_until([&] { return peer.served().queries.size() >= 1; }, 120000));
    struct Seen {
        std::string nickname;
        std::uint32_t address = 0;
        unsigned entry = IRLAP_DISCOVERY_ENTRIES;
    };
    const Seen seen = phone_read<Seen>([] {
        Seen s{};
        for (unsigned i = 0; i < IRLAP_DISCOVERY_ENTRIES; ++i) {
            const irlap_discovery_entry& e = irlap_discovery_log[i];
            if (e.address == 0) continue;
            s.nickname = e.nickname ? e.nickname : "";
            s.address = e.address;
            s.entry = i;
            break;
        }
        return s;
    });
    EXPECT_EQ(seen.nickname, kPeerName);
    EXPECT_EQ(seen.address, kPeerAddress);
    ASSERT_LT(seen.entry, IRLAP_DISCOVERY_ENTRIES);
    // The services the peer's IAS answers gave, in the manager's table at
    // the log entry's index, once the last answer is in.
    const unsigned entry = seen.entry;
    irda_mgr_device device{};
    EXPECT_TRUE(kt::wait_until(
        [&] {
            device = phone_read<irda_mgr_device>([entry] { return irda_mgr_devices[entry]; });
            return (device.found & IRDA_FOUND_IRCOMM) != 0;
        },
        60000));
    EXPECT_EQ(device.found & (IRDA_FOUND_OBEX | IRDA_FOUND_IRCOMM), IRDA_FOUND_OBEX | IRDA_FOUND_IRCOMM);
    EXPECT_EQ(device.obex_lsap, 2);
    EXPECT_EQ(device.ircomm_lsap, 4);

    // The idle timer (80 ticks) takes the link down: DISC at least 400 ms of
    // the phone's time after the last answer, within the next poll period.
    ASSERT_TRUE(kt::wait_until([&] { return peer.served().disc >= 1; }, 120000));
    const irpeer::Station::Served s = peer.served();
    peer.stop_serving();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& q : s.queries) got.emplace_back(q.cls, q.attr);
    EXPECT_EQ(got, want);
    ASSERT_TRUE(s.final_xid);
    EXPECT_EQ(s.final_xid->nickname, kPhoneName);
    EXPECT_EQ(s.final_xid->hints, (Bytes{0xB1, 0x25}));
    EXPECT_EQ(s.snrm, 1u);
    ASSERT_TRUE(s.last_snrm);
    EXPECT_EQ(s.last_snrm->destination, kPeerAddress);
    EXPECT_EQ(s.last_snrm->params.baud, 0xBE);  // the phone's offer under the full baud mask
    for (std::uint8_t never : {0x00, 0x7C, 0xC0, 0xFE}) EXPECT_NE(s.last_snrm->conn, never);
    EXPECT_EQ(s.speed, 0x20);
    EXPECT_GE(s.disc_ms - s.last_answer_ms, 80u * 5);
    EXPECT_LT(s.disc_ms - s.last_answer_ms, 80u * 5 + 1500);
    EXPECT_EQ(phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }), 255);
    EXPECT_EQ(peer.bad_frames(), 0u);
    peer.detach();
    write_frames(peer);
}

// ---- The phone's outgoing TinyTP connection ----

// The phone's discovery for the Zolari service of the media module: the
// peer's IAS gives its LSAP, the manager connects TinyTP from the phone's
// LSAP 5 as primary, and 2 KiB go from the phone's task to the peer under
// the peer's credit; cancelling the service takes the link down.
void service_scenario() {
    irpeer::Station peer(kPeerAddress, kPeerName, kPeerHints);
    peer.phone_clock = os_hw_time_ms_get;
    peer.ias_db = {{"Velto:Zolari", "IrDA:TinyTP:LsapSel", integer(5, 0x21)}};
    peer.attach();
    ASSERT_TRUE(irda_scenario::open_stack());
    peer.serve(2);
    EXPECT_TRUE(on_phone([] {
        irda_mm.requested_kind = 16;
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    }));
    ASSERT_TRUE(kt::wait_until([&] { return peer.served().ttp_connects >= 1; }, 120000));
    EXPECT_TRUE(kt::wait_until(
        [] {
            return phone_read<std::uint8_t>([] { return tinytp.state; }) == 3 &&
                   phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == 8;
        },
        60000));
    {
        const irpeer::Station::Served s = peer.served();
        EXPECT_EQ(s.ttp_lsap, 0x21);
        EXPECT_EQ(s.ttp_phone_lsap, 5);
        EXPECT_EQ(s.ttp_credit, 3);  // the phone's initial credit
    }

    Bytes data(2048);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 11 + 3);
    auto sent = std::make_shared<std::size_t>(0);
    on_phone_repeated([data, sent] {
        while (*sent < data.size()) {
            const std::size_t n = std::min<std::size_t>(200, data.size() - *sent);
            const std::uint8_t r = tinytp_data_request(data.data() + *sent, static_cast<std::uint16_t>(n));
            if (r == 7) return false;  // no credit yet: again at the next tick
            EXPECT_EQ(r, 0);
            if (r != 0) return true;
            *sent += n;
        }
        return true;
    });
    ASSERT_TRUE(kt::wait_until([&] { return peer.served().ttp_received.size() >= data.size(); }, 120000));
    EXPECT_TRUE(kt::wait_until([] { return phone_work_done(); }, 60000));
    {
        const irpeer::Station::Served s = peer.served();
        EXPECT_EQ(s.ttp_received, data);
        EXPECT_EQ(s.ttp_pdus, 11u);
        EXPECT_LE(s.ttp_pdus, s.ttp_granted);
    }

    const unsigned disc_before = peer.served().disc;
    std::uint8_t cancelled = 0xFF;
    EXPECT_TRUE(on_phone([&] { cancelled = irda_mgr_service_cancel(8); }));
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(kt::wait_until([&] { return peer.served().disc > disc_before; }, 60000));
    EXPECT_TRUE(kt::wait_until(
        [] { return phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE; }, 60000));
    peer.stop_serving();
    EXPECT_EQ(peer.bad_frames(), 0u);
    peer.detach();
    write_frames(peer);
}

// One boot: the peer as primary, then the phone's own discovery of it, then
// the phone's service connection to it.
void both_scenarios() {
    primary_scenario();
    // The phone's discovery is the media module's (its simulated control).
    if (!irda_users::traced(irda_users::User::media)) return;
    secondary_scenario();
    service_scenario();
}

TEST(IrdaScenario, PeerConnectsThenThePhoneDiscoversIt) { run("peer", both_scenarios); }

}  // namespace
