// The SMS simulation on a running kernel, in a process of its own: SMS_TASK
// and CS_MAIN_TASK with their own entries and timers, whose lower-layer
// blocks reach the SMS server's stand-in; the runtime's remote-call task,
// from which the test sends the SMS server's primitives to SMS_TASK as the
// server does; a start task that makes the simulation's ports. A host thread
// plays the PC side: the command port, the status port and the test-file
// ports. The submitted messages, the test files and the cell broadcast page
// are made by libosmocore at test time; the reports are read with it. Every
// wait is for an event, bounded; times are the phone's clock.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
}

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimOS.h"
#include "SmsServer.h"
#include "boot_test_support.h"
#include "kavo_rpc.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "simulation_ext_if.h"
#include "sms_sim.h"
#include "sms_sim_files.h"
#include "sms_test_support.h"

namespace {

using sms_test::Bytes;

constexpr os_task_id kStart = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr std::uint32_t kWaitMs = 30000;
constexpr std::uint32_t kTimerMs = SMS_SIM_TIMER_TICKS * 5;
const char kDestination[] = "+4915112345678";

std::string g_folder;  // the test files made before the phone started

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

// ---- The SMS server's primitives, sent from KAVORPC_TASK ----

std::uint8_t* Counted(const Bytes& b) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size() + 1)));
    block[0] = static_cast<std::uint8_t>(b.size());
    if (!b.empty()) std::memcpy(block + 1, b.data(), b.size());
    return block;
}

struct Send {
    std::uint16_t id;
    std::uint8_t value;
    Bytes tpdu;  // 0xC8C's
    bool constant;
};
std::atomic<std::uint32_t> g_sent_ms{0};

std::uint16_t SendToSmsTask(KavoNOS_RPCMsg* message) {
    const auto* s = reinterpret_cast<const Send*>(message->argument3);
    static const std::uint16_t kConstants[] = {SMS_LL_MEMORY_AVAILABLE, SMS_LL_CB_CHANGE_CONST};
    g_sent_ms.store(os_hw_time_ms_get());
    if (s->constant) {
        const std::uint16_t* c = s->id == SMS_LL_MEMORY_AVAILABLE ? &kConstants[0] : &kConstants[1];
        os_msg_send_wait(SMS_SIM_TASK_ID, reinterpret_cast<SimWord>(c));
        return 1;
    }
    auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
    *r = SmsLlRequest{s->id, s->value, 0, Counted({1, 2, 3}), nullptr};
    if (s->id == SMS_LL_SUBMIT_REQ) {
        os_block_dealloc(r->first);
        std::uint8_t centre[12];
        r->first = Counted(Bytes(centre, centre + sms_sim_service_centre(centre)));
        r->second = Counted(s->tpdu);
    }
    os_msg_send_wait(SMS_SIM_TASK_ID, reinterpret_cast<SimWord>(r));
    return 1;
}

// Sends and returns the phone's clock at the send.
std::uint32_t Primitive(const Send& s) {
    EXPECT_EQ(KavoNOS_RPC(SendToSmsTask, 0, 0, reinterpret_cast<SimWord>(&s)), 1);
    return g_sent_ms.load();
}
std::uint32_t Submit(std::uint8_t reference, const std::string& text, bool report) {
    return Primitive({SMS_LL_SUBMIT_REQ, reference, sms_test::TextSubmit(reference, kDestination, text, report), false});
}

// ---- What the SMS server's stand-in got ----

std::vector<SmsStandinPrimitive> WaitFor(std::size_t count) {
    EXPECT_TRUE(sms_standin_primitives_wait(count, kWaitMs)) << "waiting for " << count;
    return sms_standin_primitives();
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

void CheckSubmissions() {
    EXPECT_EQ(StatusShown(), "SMRL_NORMAL");
    // A report asked for: 600 ticks later 0xC82, then 0xC80 with the
    // SMS-STATUS-REPORT from the service-centre test number.
    const std::time_t before = std::time(nullptr);
    const std::uint32_t sent = Submit(5, "Hello", true);
    auto got = WaitFor(2);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, SMS_LL_SUBMIT_ACK);
    EXPECT_GE(got[0].ms - sent, kTimerMs);
    ASSERT_EQ(got[0].tpdu.size(), got[0].length);
    ASSERT_GE(got[0].tpdu.size(), 10u);
    EXPECT_EQ(got[0].tpdu[0], 0x01);
    EXPECT_EQ(got[0].tpdu[1], 0x07);
    EXPECT_EQ(got[1].id, SMS_LL_TPDU_IND);
    EXPECT_GE(got[1].ms, got[0].ms);
    std::uint8_t centre[12];
    EXPECT_EQ(got[1].address, Bytes(centre, centre + sms_sim_service_centre(centre)));
    const StatusReport ok = Read(got[1].tpdu);
    EXPECT_EQ(ok.reference, 5);
    EXPECT_EQ(ok.ra, sms_test::Address(kDestination));
    EXPECT_EQ(ok.scts, sms_test::Stamp(got[0].tpdu.data() + 2));
    EXPECT_TRUE(sms_test::StampWithin(got[0].tpdu.data() + 2, before, after));
    EXPECT_GE(ok.dt, ok.scts);
    EXPECT_LE(ok.dt, sms_test::StampOf(after));
    EXPECT_EQ(ok.st, 0x00);
    EXPECT_EQ(ok.dcs, 0x00);
    EXPECT_EQ(ok.text, "Delivered!");

    // Command 0 four times: "SMRL_ERR_CONGESTION"; the acknowledgement is
    // 0xC81 with RP cause 0x2A and TP-FCS 0xC0, the report TP-ST 0x43.
    for (int i = 0; i < 4; ++i) Command(0);
    EXPECT_EQ(StatusShown(), "SMRL_ERR_CONGESTION");
    Submit(6, "Hello", true);
    got = WaitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].id, SMS_LL_SUBMIT_FAIL);
    EXPECT_EQ(got[2].cause, 0x2A);
    ASSERT_GE(got[2].tpdu.size(), 3u);
    EXPECT_EQ(Bytes(got[2].tpdu.begin(), got[2].tpdu.begin() + 3), (Bytes{0x01, 0xC0, 0x07}));
    EXPECT_EQ(got[3].id, SMS_LL_TPDU_IND);
    const StatusReport failed = Read(got[3].tpdu);
    EXPECT_EQ(failed.reference, 6);
    EXPECT_EQ(failed.st, 0x43);
    EXPECT_EQ(failed.text, "Not Delivered!");
    for (int i = 0; i < 4; ++i) Command(1);
    EXPECT_EQ(StatusShown(), "SMRL_NORMAL");

    // An SMS-COMMAND, then two submissions: 0xC8E's answer at once, one
    // acknowledgement three seconds after the second, for the second; then
    // nothing but the answer to the next 0xC8E.
    Primitive({SMS_LL_SUBMIT_REQ, 7, {0x02, 7, 0, 0, 0, 0x81}, false});
    Submit(8, "first", false);
    const std::uint32_t second = Submit(9, "second", false);
    Primitive({SMS_LL_MEMORY_AVAILABLE, 0, {}, true});
    got = WaitFor(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[4].id, SMS_LL_MEMORY_CNF);
    EXPECT_EQ(got[4].cause, 1);
    EXPECT_EQ(got[5].id, SMS_LL_SUBMIT_ACK);
    EXPECT_GE(got[5].ms - second, kTimerMs);
    const Bytes ud = sms_test::Packed("second");
    ASSERT_GE(got[5].tpdu.size(), ud.size());
    EXPECT_EQ(Bytes(got[5].tpdu.end() - static_cast<long>(ud.size()), got[5].tpdu.end()), ud);
    Primitive({SMS_LL_MEMORY_AVAILABLE, 0, {}, true});
    got = WaitFor(7);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[6].id, SMS_LL_MEMORY_CNF);

    // The reports on received messages, the subscription lists and changes.
    for (std::uint8_t value : {0, 22, 5, 111}) Primitive({SMS_LL_REPORT_REQ, value, {}, false});
    for (std::uint16_t id : {SMS_LL_CB_LIST, SMS_LL_CB_LIST_2, SMS_LL_CB_CHANGE}) Primitive({id, 0, {}, false});
    Primitive({SMS_LL_CB_CHANGE_CONST, 0, {}, true});
    Primitive({SMS_LL_MEMORY_AVAILABLE, 0, {}, true});
    // Every report is answered: 0 with 0xC88, any other cause with 0xC89.
    got = WaitFor(12);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[7].id, SMS_LL_REPORT_ACK);
    for (std::size_t i = 8; i < 11; ++i) EXPECT_EQ(got[i].id, SMS_LL_REPORT_ERROR) << i;
    EXPECT_EQ(got[8].cause, 22);
    EXPECT_EQ(got[9].cause, 5);
    EXPECT_EQ(got[10].cause, 111);
    EXPECT_EQ(got[11].id, SMS_LL_MEMORY_CNF);
}

void CheckTestFiles() {
    std::size_t n = sms_standin_primitives().size();
    // A missing file sends nothing: the text file written after it comes
    // next, "a\nb" in three septets.
    Name(sms_sim_pp_port, g_folder + "/missing.txt");
    Name(sms_sim_pp_port, g_folder + "/text.txt");
    auto got = WaitFor(n + 1);
    ASSERT_EQ(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    const Bytes& t = got[n].tpdu;
    const std::size_t udl_at = 1 + sms_test::Address(kDestination).size() + 2 + 7;
    ASSERT_EQ(t.size(), udl_at + 1 + 3);
    EXPECT_EQ(t[udl_at], 3);
    EXPECT_EQ(sms_test::Unpacked(t.data() + udl_at + 1, 3), "a\nb");
    ++n;
    // Kind 1: TPDU length 0, the file's service centre.
    Name(sms_sim_pp_port, g_folder + "/kind1.txt");
    got = WaitFor(n + 1);
    ASSERT_EQ(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    EXPECT_EQ(got[n].length, 0);
    EXPECT_TRUE(got[n].tpdu.empty());
    EXPECT_EQ(got[n].address, (Bytes{4, 0x81, 0x21, 0x43, 0x65}));
    ++n;
    // A "raw" file is the TPDU.
    Name(sms_sim_pp_port, g_folder + "/deliver.raw");
    got = WaitFor(n + 1);
    ASSERT_EQ(got.size(), n + 1);
    std::FILE* f = std::fopen((g_folder + "/deliver.raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes raw(255);
    raw.resize(std::fread(raw.data(), 1, raw.size(), f));
    std::fclose(f);
    EXPECT_EQ(got[n].tpdu, raw);
    ++n;
    // A 40-octet page: 0xC83 and 0xC84, octets 40 to 87 0x0D.
    Name(sms_sim_cb_port, g_folder + "/page.cbs");
    got = WaitFor(n + 2);
    ASSERT_EQ(got.size(), n + 2);
    f = std::fopen((g_folder + "/page.cbs").c_str(), "rb");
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
    ASSERT_EQ(got.size(), n + 1);
    EXPECT_EQ(got[n].id, SMS_LL_TPDU_IND);
    EXPECT_EQ(got[n].tpdu[0], 0x04);
}

std::uint16_t Nothing(KavoNOS_RPCMsg*) { return 1; }

void PcSide() {
    // The ways in: a first call through the gateway.
    EXPECT_EQ(KavoNOS_RPC(Nothing, 0, 0, 0), 1);
    const std::uint32_t blocks = kt::live_blocks();
    CheckSubmissions();
    CheckTestFiles();
    // Every primitive and what it named was freed by its receiver.
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

// The runtime's side of the start, then the PC side.
void Start() {
    simulation_ext_if_init();
    kavo_rpc_init();
    HWOutputHandlerSet(SMS_SIM_STATUS_PORT_NAME, Status);
    sms_sim_rpc_post_set(KavoNOS_RPC_post);
    kavo_sms_simulation_init();
    // The ports are made once a process: when an earlier case of this
    // program made them, their start showed the result in force to that
    // case's handler, so it is shown again for this one's.
    sms_sim_result_select(0);
    // The phone's start loads the language pack's alphabet.
    sms_test::AlphabetLoad();
    std::thread(PcSide).detach();
    for (;;) os_block_dealloc(reinterpret_cast<void*>(os_msg_receive()));
}

void WriteFile(const std::string& name, const Bytes& bytes) {
    std::FILE* f = std::fopen((g_folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
void WriteFile(const std::string& name, const std::string& text) { WriteFile(name, Bytes(text.begin(), text.end())); }

TEST(SmsSimulationOnThePhone, SubmissionsReportsAndTestFiles) {
    char path[] = "/tmp/sms_phone_XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    g_folder = path;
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

    kt::Tables t;
    boot_test::builtin_task_rows(t, SMS_SIM_TASK_ID, "SMS_TASK");
    boot_test::builtin_task_rows(t, SMS_SIM_CS_MAIN_TASK, "CS_MAIN_TASK");
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(kStart, "SMS_TEST_START", Start, 30);
    kt::resume_order({SMS_SIM_TASK_ID, SMS_SIM_CS_MAIN_TASK, KAVORPC_TASK, kStart});
    // The shipped test files are found in the run folder by name; the
    // variable that names another folder is not set here.
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", (std::string(home ? home : R740_RUN_FOLDER) + "/").c_str());
    unsetenv("SMS_TEST_FILES");
    const int rc = kt::run_phone(t);
    for (const char* name : {"text.txt", "kind1.txt", "deliver.raw", "page.cbs"}) {
        std::remove((g_folder + "/" + name).c_str());
    }
    rmdir(g_folder.c_str());
    EXPECT_EQ(rc, 0);
}

}  // namespace
