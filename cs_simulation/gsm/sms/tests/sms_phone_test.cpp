// The SMS simulation on the running phone (sms_server_fixture.h), in a
// process of its own: SMS_TASK's answers and test files reach the SMS
// server in CS_MAIN_TASK, which a test client sends its messages through
// and which stores what it receives with the SMS memory server (the SMS
// server's tests' scripted one);
// the SIM tasks on the simulated card. What SMS_TASK sends is recorded on
// its way to CS_MAIN_TASK (the simulation's sends, handed on as the kernel
// sends them), what it takes by the fixture; the server's answers are read
// where they go: the client, the SMS memory server, SMS_TASK. The corner
// cases of the simulation that no server asks for (two submissions before
// an acknowledgement, a command, reports of every value, the subscription
// primitives) are handed to SMS_TASK in its own task as the server hands
// its primitives. The PC side (the test's body) works the command port,
// the status port and the test-file ports. The texts, the test files and
// the cell broadcast page are made by libosmocore at test time; the reports
// are read with it. Every wait is for an event, bounded; times are the
// phone's clock in ticks.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "kernel_harness.h"
#include "os.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sms_server_fixture.h"
#include "sms_server_rx_phone.h"
#include "sms_sim.h"
#include "sms_sim_files.h"
#include "sms_test_support.h"

namespace sms_phone_test {

namespace {

using sms_test::Bytes;
using sms_fx::Key;

constexpr std::uint32_t kTimerTicks = SMS_SIM_TIMER_TICKS;
const char kDestination[] = "+4915112345678";

std::string g_files;  // the test files made before the phone started

// ---- The status port ----

std::mutex g_lock;
std::vector<std::string> g_status;
void Status(SimHandle, std::uint32_t length, const void* data) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status.emplace_back(static_cast<const char*>(data), length);
}
std::string StatusShown() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_status.empty() ? std::string() : g_status.back();
}

// ---- What SMS_TASK sends to CS_MAIN_TASK ----

struct Sent {
    std::uint16_t id;
    std::uint8_t cause;   // 0xC81's RP cause, 0xC86's and 0xC89's value
    std::uint8_t length;  // the TPDU length of 0xC80, 0xC81 and 0xC82
    Bytes address;        // 0xC80's service-centre address
    Bytes tpdu;           // 0xC80's TPDU, 0xC81's and 0xC82's report
    Bytes page;           // 0xC83's and 0xC84's page
    std::uint32_t tick;
};
std::vector<Sent> g_sent;

// The first `n` bytes of a block (no more than it holds).
Bytes Of(const std::uint8_t* block, std::size_t n) {
    if (!block || !os_block_known(block)) return {};
    n = std::min<std::size_t>(n, os_block_requested_size(block));
    return Bytes(block, block + n);
}

template <class T>
const T* As(const std::uint8_t* block, std::uint32_t size) {
    return size >= sizeof(T) ? reinterpret_cast<const T*>(block) : nullptr;
}

// Records the block, then sends it as the kernel's way does.
void RecordAndSend(void* block) {
    const auto* b = static_cast<const std::uint8_t*>(block);
    const std::uint32_t size = os_block_requested_size(block);
    Sent s{0, 0, 0, {}, {}, {}, os_hw_time_ms_get() / OS_TICK_MS};
    if (size >= sizeof(SmsLlHeader)) {
        std::memcpy(&s.id, b + 2, sizeof s.id);
        switch (s.id) {
            case SMS_LL_TPDU_IND:
                if (const auto* m = As<SmsLlTpduInd>(b, size)) {
                    s.length = m->length;
                    s.address = Of(m->address, m->address && os_block_known(m->address) ? m->address[0] + 1u : 0);
                    s.tpdu = Of(m->tpdu, m->length);
                }
                break;
            case SMS_LL_SUBMIT_FAIL:
                if (const auto* m = As<SmsLlSubmitFail>(b, size)) {
                    s.cause = m->cause;
                    s.length = m->length;
                    s.tpdu = Of(m->report, m->length);
                }
                break;
            case SMS_LL_SUBMIT_ACK:
                if (const auto* m = As<SmsLlSubmitAck>(b, size)) {
                    s.length = m->length;
                    s.tpdu = Of(m->report, m->length);
                }
                break;
            case SMS_LL_CB_PAGE_1:
            case SMS_LL_CB_PAGE_2:
                if (const auto* m = As<SmsLlCbPage>(b, size)) s.page = Of(m->page, SMS_SIM_CB_PAGE_SIZE);
                break;
            case SMS_LL_MEMORY_CNF:
                if (const auto* m = As<SmsLlMemoryCnf>(b, size)) s.cause = m->one;
                break;
            case SMS_LL_REPORT_ERROR:
                if (const auto* m = As<SmsLlReportError>(b, size)) s.cause = m->cause;
                break;
            default:
                break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sent.push_back(std::move(s));
    }
    sms_sim_primitive_send(block);
}

void TimerStart(std::uint16_t ticks) { os_timer_start(SMS_SIM_TIMER, ticks); }
const SmsSimSends kRecordingSends = {RecordAndSend, TimerStart};

std::vector<Sent> SentSoFar() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sent;
}

// Waits until SMS_TASK has sent `count` blocks; what it sent.
std::vector<Sent> WaitFor(std::size_t count) {
    EXPECT_TRUE(kt::wait_until([count] { return SentSoFar().size() >= count; }, sms_fx::kWaitMs))
        << "waiting for " << count << ", " << SentSoFar().size() << " sent";
    return SentSoFar();
}

// ---- The primitives the test hands SMS_TASK, as the SMS server does ----

std::uint8_t* Counted(const Bytes& b) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size() + 1)));
    block[0] = static_cast<std::uint8_t>(b.size());
    if (!b.empty()) std::memcpy(block + 1, b.data(), b.size());
    return block;
}

// Runs in SMS_TASK; the phone's tick of the hand-over.
std::uint32_t ToSmsTask(std::uint16_t id, std::uint8_t value, const Bytes& tpdu = {}) {
    std::uint32_t tick = 0;
    sms_fx::InSmsTask([&] {
        tick = os_hw_time_ms_get() / OS_TICK_MS;
        static const std::uint16_t kConstants[] = {SMS_LL_MEMORY_AVAILABLE, SMS_LL_CB_CHANGE_CONST};
        if (id == SMS_LL_MEMORY_AVAILABLE || id == SMS_LL_CB_CHANGE_CONST) {
            const std::uint16_t* c = id == SMS_LL_MEMORY_AVAILABLE ? &kConstants[0] : &kConstants[1];
            sms_sim_message(reinterpret_cast<SimWord>(c));
            return;
        }
        auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
        *r = SmsLlRequest{id, value, 0, Counted({1, 2, 3}), nullptr};
        if (id == SMS_LL_SUBMIT_REQ) {
            os_block_dealloc(r->first);
            r->first = Counted(sms_fx::ServiceCentre());
            r->second = Counted(tpdu);
        }
        sms_sim_message(reinterpret_cast<SimWord>(r));
    });
    return tick;
}

// ---- The client's messages through the SMS server ----

void Pad(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}
Bytes SubBlock(std::uint8_t id, const Bytes& fields) {
    Bytes b = {id, 0};
    b.insert(b.end(), fields.begin(), fields.end());
    Pad(b);
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

// A send request of a 7-bit text to kDestination over the circuit bearer,
// with a status report asked for when `report`.
Bytes SendRequest(std::uint8_t tid, const std::string& text, bool report) {
    const Bytes da = sms_test::Address(kDestination);
    Bytes dest = {1, static_cast<std::uint8_t>(da.size())};
    dest.insert(dest.end(), da.begin(), da.end());
    const Bytes centre = sms_fx::ServiceCentre();
    Bytes sc = {2, static_cast<std::uint8_t>(centre.size())};
    sc.insert(sc.end(), centre.begin(), centre.end());
    const Bytes packed = sms_test::Packed(text);
    Bytes ud = {static_cast<std::uint8_t>(packed.size() - 1), packed[0]};
    ud.insert(ud.end(), packed.begin() + 1, packed.end());
    Bytes nested = SubBlock(0x82, dest);
    for (const Bytes& sb : {SubBlock(0x82, sc), SubBlock(0x80, ud)}) nested.insert(nested.end(), sb.begin(), sb.end());
    Bytes submit = {0x02, 0, static_cast<std::uint8_t>(0x01 | (report ? 0x20 : 0)), 0, 0, 0, 0, 3};
    submit.insert(submit.end(), nested.begin(), nested.end());
    submit[1] = static_cast<std::uint8_t>(submit.size());
    Bytes request = {tid, SMS_SEND_REQ, 0, 1, 0, 0, 0, 1};
    request.insert(request.end(), submit.begin(), submit.end());
    return request;
}

// The report's fields as GSM 03.40 has them.
struct StatusReport {
    std::uint8_t reference;
    Bytes ra;
    std::time_t scts;
    std::time_t dt;
    std::uint8_t st;
    std::uint8_t dcs;
    std::string text;
};
StatusReport Read(const Bytes& t) {
    StatusReport r{};
    if (t.size() < 2 || t[0] != 0x06) {
        ADD_FAILURE() << "not a status report";
        return r;
    }
    r.reference = t[1];
    std::size_t at = 2;
    const std::size_t ra = (t[at] + 1u) / 2 + 2;
    r.ra.assign(t.begin() + static_cast<long>(at), t.begin() + static_cast<long>(at + ra));
    at += ra;
    if (t.size() < at + 14 + 5) {
        ADD_FAILURE() << "status report cut short";
        return r;
    }
    r.scts = sms_test::Stamp(t.data() + at);
    r.dt = sms_test::Stamp(t.data() + at + 7);
    at += 14;
    r.st = t[at++];
    EXPECT_EQ(t[at++], 0x07);
    EXPECT_EQ(t[at++], 0x00);  // TP-PID as submitted
    r.dcs = t[at++];
    const std::uint8_t udl = t[at++];
    EXPECT_EQ(t.size() - at, (udl * 7u + 7) / 8);
    r.text = sms_test::Unpacked(t.data() + at, udl);
    return r;
}

void Command(std::uint32_t value) { EXPECT_EQ(HWOutput(sms_sim_command_port, sizeof value, &value), SIM_OK); }
void Name(SimHandle port, const std::string& name) {
    EXPECT_EQ(HWOutput(port, static_cast<std::uint32_t>(name.size()), name.data()), SIM_OK);
}

// The delivery reports the server handed SMS_TASK (the fixture's record,
// which sees only what reached SMS_TASK's loop).
std::vector<sms_fx::Primitive> Reports() { return sms_fx::PrimitivesOf(SMS_LL_REPORT_REQ); }

// Waits until the server's `count`th delivery report came and SMS_TASK's
// answer to it (0xC88 for value 0) was sent, the `sent`th block.
void ReportAnswered(std::size_t count, std::size_t sent) {
    ASSERT_TRUE(sms_fx::AwaitPrimitives(count, SMS_LL_REPORT_REQ)) << "no delivery report " << count;
    EXPECT_EQ(Reports().at(count - 1).value, 0) << "accepted";
    const auto got = WaitFor(sent);
    ASSERT_EQ(got.size(), sent) << "SMS_TASK's answer to the report the last it sent";
    EXPECT_EQ(got[sent - 1].id, SMS_LL_REPORT_ACK);
}

// A send through the server: its request 0x02, the 0xC8C SMS_TASK took
// (its tick) and the server's reference in it.
struct Submitted {
    std::uint32_t tick;
    std::uint8_t reference;
    Bytes tpdu;
};
Submitted Send(std::uint8_t tid, const std::string& text, bool report) {
    const std::size_t before = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size();
    sms_fx::Send(SendRequest(tid, text, report));
    Submitted s{0, 0, {}};
    if (!sms_fx::AwaitPrimitives(before + 1, SMS_LL_SUBMIT_REQ)) {
        ADD_FAILURE() << "no 0xC8C for " << text;
        return s;
    }
    const sms_fx::Primitive p = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).at(before);
    s.tick = p.tick;
    s.tpdu = p.second.empty() ? Bytes{} : Bytes(p.second.begin() + 1, p.second.end());
    s.reference = s.tpdu.size() > 1 ? s.tpdu[1] : 0;
    return s;
}

// The send response 0x03 of `tid`: {cause kind, cause, reference}.
Bytes SendResult(std::uint8_t tid) {
    const auto got = sms_fx::Until(0, Key(SMS_SEND_RESULT), tid);
    const sms_fx::Got* g = sms_fx::Find(got, Key(SMS_SEND_RESULT), tid);
    if (!g || g->bytes.size() < 9) return {};
    return Bytes(g->bytes.begin() + 6, g->bytes.begin() + 9);
}

void CheckSubmissions() {
    EXPECT_EQ(StatusShown(), "SMRL_NORMAL");
    // A report asked for: the server's SMS-SUBMIT, 600 ticks later 0xC82,
    // then 0xC80 with the SMS-STATUS-REPORT from the service-centre test
    // number. The server answers the client with its reference, stores the
    // report (its placeholder first) and tells the network it took it:
    // 0xC88.
    const std::time_t before = std::time(nullptr);
    const Submitted hello = Send(0x21, "Hello", true);
    EXPECT_EQ(hello.tpdu, sms_test::TextSubmit(hello.reference, kDestination, "Hello", true));
    auto got = WaitFor(2);
    const std::time_t after = std::time(nullptr);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].id, SMS_LL_SUBMIT_ACK);
    EXPECT_GE(got[0].tick - hello.tick, kTimerTicks);
    ASSERT_EQ(got[0].tpdu.size(), got[0].length);
    ASSERT_GE(got[0].tpdu.size(), 10u);
    EXPECT_EQ(got[0].tpdu[0], 0x01);
    EXPECT_EQ(got[0].tpdu[1], 0x07);
    EXPECT_EQ(SendResult(0x21), (Bytes{0, 0, hello.reference})) << "sent, the network's acknowledgement";
    EXPECT_EQ(got[1].id, SMS_LL_TPDU_IND);
    EXPECT_GE(got[1].tick, got[0].tick);
    EXPECT_EQ(got[1].address, sms_fx::ServiceCentre());
    const StatusReport ok = Read(got[1].tpdu);
    EXPECT_EQ(ok.reference, hello.reference);
    EXPECT_EQ(ok.ra, sms_test::Address(kDestination));
    EXPECT_EQ(ok.scts, sms_test::Stamp(got[0].tpdu.data() + 2));
    EXPECT_TRUE(sms_test::StampWithin(got[0].tpdu.data() + 2, before, after));
    EXPECT_GE(ok.dt, ok.scts);
    EXPECT_LE(ok.dt, sms_test::StampOf(after));
    EXPECT_EQ(ok.st, 0x00);
    EXPECT_EQ(ok.dcs, 0x00);
    EXPECT_EQ(ok.text, "Delivered!");
    ReportAnswered(1, 3);
    ASSERT_TRUE(kt::wait_until([] { return rxp::Writes().size() >= 2; }, sms_fx::kWaitMs));
    for (const Bytes& w : rxp::Writes()) EXPECT_EQ(w.at(8), 0x01) << "a status report stored";
    ASSERT_TRUE(rxp::Idle());

    // Command 0 four times: "SMRL_ERR_CONGESTION"; the acknowledgement is
    // 0xC81 with RP cause 0x2A and TP-FCS 0xC0, which the server answers
    // with kind 1 and cause 0x2A; the report TP-ST 0x43.
    for (int i = 0; i < 4; ++i) Command(0);
    EXPECT_EQ(StatusShown(), "SMRL_ERR_CONGESTION");
    const Submitted refused = Send(0x22, "Hello", true);
    EXPECT_EQ(refused.reference, static_cast<std::uint8_t>(hello.reference + 1));
    got = WaitFor(5);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[3].id, SMS_LL_SUBMIT_FAIL);
    EXPECT_EQ(got[3].cause, 0x2A);
    ASSERT_GE(got[3].tpdu.size(), 3u);
    EXPECT_EQ(Bytes(got[3].tpdu.begin(), got[3].tpdu.begin() + 3), (Bytes{0x01, 0xC0, 0x07}));
    EXPECT_EQ(SendResult(0x22), (Bytes{1, 0x2A, refused.reference})) << "the network's cause";
    EXPECT_EQ(got[4].id, SMS_LL_TPDU_IND);
    const StatusReport failed = Read(got[4].tpdu);
    EXPECT_EQ(failed.reference, refused.reference);
    EXPECT_EQ(failed.st, 0x43);
    EXPECT_EQ(failed.text, "Not Delivered!");
    ReportAnswered(2, 6);
    for (int i = 0; i < 4; ++i) Command(1);
    EXPECT_EQ(StatusShown(), "SMRL_NORMAL");
    ASSERT_TRUE(rxp::Idle());

    // Handed to SMS_TASK as the server hands its primitives: an
    // SMS-COMMAND, then two submissions: 0xC8E's answer at once, one
    // acknowledgement three seconds after the second, for the second; then
    // nothing but the answer to the next 0xC8E. The server, which sent
    // none of them, drops the answers.
    ToSmsTask(SMS_LL_SUBMIT_REQ, 7, {0x02, 7, 0, 0, 0, 0x81});
    ToSmsTask(SMS_LL_SUBMIT_REQ, 8, sms_test::TextSubmit(8, kDestination, "first", false));
    const std::uint32_t second =
        ToSmsTask(SMS_LL_SUBMIT_REQ, 9, sms_test::TextSubmit(9, kDestination, "second", false));
    ToSmsTask(SMS_LL_MEMORY_AVAILABLE, 0);
    got = WaitFor(8);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[6].id, SMS_LL_MEMORY_CNF);
    EXPECT_EQ(got[6].cause, 1);
    EXPECT_EQ(got[7].id, SMS_LL_SUBMIT_ACK);
    EXPECT_GE(got[7].tick - second, kTimerTicks);
    const Bytes ud = sms_test::Packed("second");
    ASSERT_GE(got[7].tpdu.size(), ud.size());
    EXPECT_EQ(Bytes(got[7].tpdu.end() - static_cast<long>(ud.size()), got[7].tpdu.end()), ud);
    ToSmsTask(SMS_LL_MEMORY_AVAILABLE, 0);
    got = WaitFor(9);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[8].id, SMS_LL_MEMORY_CNF);

    // The reports on received messages, the subscription lists and changes.
    for (std::uint8_t value : {0, 22, 5, 111}) ToSmsTask(SMS_LL_REPORT_REQ, value);
    for (std::uint16_t id : {SMS_LL_CB_LIST, SMS_LL_CB_LIST_2, SMS_LL_CB_CHANGE}) ToSmsTask(id, 0);
    ToSmsTask(SMS_LL_CB_CHANGE_CONST, 0);
    ToSmsTask(SMS_LL_MEMORY_AVAILABLE, 0);
    got = WaitFor(14);
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got[9].id, SMS_LL_REPORT_ACK);
    for (std::size_t i = 10; i < 13; ++i) EXPECT_EQ(got[i].id, SMS_LL_REPORT_ERROR) << i;
    EXPECT_EQ(got[10].cause, 22);
    EXPECT_EQ(got[11].cause, 5);
    EXPECT_EQ(got[12].cause, 111);
    EXPECT_EQ(got[13].id, SMS_LL_MEMORY_CNF);
    ASSERT_TRUE(rxp::Idle());
}

// What the server announced to the client (0x04), from index `from` on.
std::size_t Announced(std::size_t from) {
    const auto kept = sms_fx::Kept();
    return sms_fx::CountOf(std::vector<sms_fx::Got>(kept.begin() + static_cast<long>(std::min(from, kept.size())),
                                                     kept.end()),
                           Key(SMS_RECEIVED_IND));
}

void CheckTestFiles() {
    std::size_t n = SentSoFar().size();
    std::size_t reports = Reports().size();
    const std::size_t kept = sms_fx::Kept().size();
    // A missing file sends nothing: the text file written after it comes
    // next, "a\nb" in three septets; the server stores it, announces it and
    // tells the network.
    Name(sms_sim_pp_port, g_files + "/missing.txt");
    Name(sms_sim_pp_port, g_files + "/text.txt");
    auto got = WaitFor(n + 1);
    ASSERT_GE(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    const Bytes& t = got[n].tpdu;
    const std::size_t udl_at = 1 + sms_test::Address(kDestination).size() + 2 + 7;
    ASSERT_EQ(t.size(), udl_at + 1 + 3);
    EXPECT_EQ(t[udl_at], 3);
    EXPECT_EQ(sms_test::Unpacked(t.data() + udl_at + 1, 3), "a\nb");
    ReportAnswered(++reports, n + 2);
    n += 2;
    // A "raw" file is the TPDU.
    Name(sms_sim_pp_port, g_files + "/deliver.raw");
    got = WaitFor(n + 1);
    ASSERT_GE(got.size(), n + 1);
    std::FILE* f = std::fopen((g_files + "/deliver.raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes raw(255);
    raw.resize(std::fread(raw.data(), 1, raw.size(), f));
    std::fclose(f);
    EXPECT_EQ(got[n].tpdu, raw);
    ReportAnswered(++reports, n + 2);
    n += 2;
    // A 40-octet page: 0xC83 and 0xC84, octets 40 to 87 0x0D; no client
    // routes its topic, so the server drops it.
    Name(sms_sim_cb_port, g_files + "/page.cbs");
    got = WaitFor(n + 2);
    ASSERT_EQ(got.size(), n + 2);
    f = std::fopen((g_files + "/page.cbs").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes page(40);
    EXPECT_EQ(std::fread(page.data(), 1, page.size(), f), 40u);
    std::fclose(f);
    page.resize(88, 0x0D);
    EXPECT_EQ(got[n].id, SMS_LL_CB_PAGE_1);
    EXPECT_EQ(got[n + 1].id, SMS_LL_CB_PAGE_2);
    EXPECT_EQ(got[n].page, page);
    EXPECT_EQ(got[n + 1].page, page);
    n += 2;
    // A shipped file by its name alone, from the run folder's test files.
    Name(sms_sim_pp_port, "sms_deliver_text.txt");
    got = WaitFor(n + 1);
    ASSERT_GE(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    EXPECT_EQ(got[n].tpdu[0], 0x04);
    ReportAnswered(++reports, n + 2);
    n += 2;
    // The announcements reach the client's task on their own way.
    EXPECT_TRUE(kt::wait_until([kept] { return Announced(kept) >= 3; }, sms_fx::kWaitMs));
    EXPECT_EQ(Announced(kept), 3u) << "the three messages announced";
    // Kind 1: TPDU length 0, the file's service centre. The server refuses
    // the empty TPDU with RP cause 96, which SMS_TASK takes with 0xC89.
    Name(sms_sim_pp_port, g_files + "/kind1.txt");
    got = WaitFor(n + 1);
    ASSERT_GE(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    EXPECT_EQ(got[n].length, 0);
    EXPECT_TRUE(got[n].tpdu.empty());
    EXPECT_EQ(got[n].address, (Bytes{4, 0x81, 0x21, 0x43, 0x65}));
    ASSERT_TRUE(sms_fx::AwaitPrimitives(reports + 1, SMS_LL_REPORT_REQ));
    EXPECT_EQ(Reports().at(reports).value, 96);
    got = WaitFor(n + 2);
    ASSERT_EQ(got.size(), n + 2);
    EXPECT_EQ(got[n + 1].id, SMS_LL_REPORT_ERROR);
    EXPECT_EQ(got[n + 1].cause, 96);
    ASSERT_TRUE(rxp::Idle());
    // Every primitive and what it named was freed by its receiver.
    sms_fx::BlocksBack();
}

void Body() {
    // The phone up, the server's start-up over (its reading of the card and
    // what it told the network): SMS_TASK's sends from here on.
    rxp::Up();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sent.clear();
    }
    CheckSubmissions();
    CheckTestFiles();
}

// Before the phone's tasks start: SMS_TASK's sends recorded, the status
// port's texts kept. The ports are made once a process: when an earlier
// case of this program made them, their start showed the result in force
// to that case's handler, so it is shown again for this one's.
void BeforeStart() {
    sms_sim_sends_set(&kRecordingSends);
    HWOutputHandlerSet(SMS_SIM_STATUS_PORT_NAME, Status);
    sms_sim_result_select(0);
    // The shipped test files are found in the run folder by name; the
    // variable that names another folder is not set here.
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", (std::string(home ? home : R740_RUN_FOLDER) + "/").c_str());
    unsetenv("SMS_TEST_FILES");
}

void WriteFile(const std::string& name, const Bytes& bytes) {
    std::FILE* f = std::fopen((g_files + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
void WriteFile(const std::string& name, const std::string& text) { WriteFile(name, Bytes(text.begin(), text.end())); }

TEST(SmsSimulationOnThePhone, SubmissionsReportsAndTestFilesThroughTheSmsServer) {
    char path[] = "/tmp/sms_phone_XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    g_files = path;
    const std::string fields = "Message kind: 0\nFirst octet: 0 0 0 0 0 0 0 0\nOA in hex: 0\nOA: +4915112345678\n"
                               "PID: 0 0 0 0 0 0 0 0\nDCS: 0 0 0 0 0 0 0 0\nUD in hex: 0\nUD: a\\nb\n";
    WriteFile("text.txt", "Number: 1\nSC in hex: 0\nSC: +447700900123\n" + fields);
    WriteFile("kind1.txt", "Number: 2\nSC in hex: 0\nSC: 123456\nMessage kind: 1\n");
    // An SMS-DELIVER by libosmocore's encoders.
    Bytes deliver = {0x04};
    const Bytes oa = sms_test::Address("+447700900456");
    deliver.insert(deliver.end(), oa.begin(), oa.end());
    deliver.insert(deliver.end(), {0, 0});
    std::uint8_t scts[7];
    gsm340_gen_scts(scts, std::time(nullptr));
    deliver.insert(deliver.end(), scts, scts + 7);
    const Bytes ud = sms_test::Packed("binary");
    deliver.insert(deliver.end(), ud.begin(), ud.end());
    WriteFile("deliver.raw", deliver);
    std::uint8_t text[34];
    for (std::size_t i = 0; i < sizeof text; ++i) text[i] = static_cast<std::uint8_t>('A' + i % 26);
    gsm341_ms_message* msg = gsm0341_build_msg(nullptr, 0, 0x12, 0, 50, 0x0F, 1, 1, text, sizeof text);
    ASSERT_NE(msg, nullptr);
    const auto* page = reinterpret_cast<const std::uint8_t*>(msg);
    WriteFile("page.cbs", Bytes(page, page + sizeof *msg + sizeof text));
    talloc_free(msg);

    sms_fx::Setup setup;
    setup.before_start = BeforeStart;
    const int rc = sms_fx::Run(Body, setup);
    for (const char* name : {"text.txt", "kind1.txt", "deliver.raw", "page.cbs"}) {
        std::remove((g_files + "/" + name).c_str());
    }
    rmdir(g_files.c_str());
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace sms_phone_test
