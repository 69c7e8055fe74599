// The copy menu's copy-all run to the card: 100 phone entries of one number
// each, copied all to the SIM memory (the copy menu on the phonebook server
// in the UI task, over the real SIM server on the simulated card of 250 free
// records), beside the same 100 entries written to the SIM memory with bare
// PB_WRITE_REQ requests in the same run, each write's end waited for the
// same way (a client that sends each write when the last is answered, the
// whole chain waited for once, as the run is). The ratio (run over bare writes)
// comes from the one run; it is reported, not checked.
#include <benchmark/benchmark.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopy.h"
#include "menu_server.h"
#include "note_app.h"
#include "opt_app.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "sim_simulator.h"
#include "ui_services.h"

namespace {

using namespace dialog_test;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRecords = 250, kRecordSize = 30, kEntries = 100;
std::string g_setup_error;

simcard::Card Card() {
    simcard::Card c = sec_card::TestCard(false);
    simcard::Ef adn = *c.ef(0x6F3A);
    adn.size = kRecordSize;
    adn.records = kRecords;
    adn.data.assign(kRecords * kRecordSize, 0xFF);
    c.put(adn);
    return c;
}

double Nanos(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}
bool Until(const std::function<bool()>& f) { return sec_card::CardUntil(f); }
mcopyApplication* App() { return mcopyApplication_instance(); }
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->g.state : std::uint8_t{0xFF}; }); }
std::uint16_t SimUsed() {
    return sec_card::InUiValue([] { return PbMemSim.base.access == PB_ACCESS_READY ? PbMemSim.base.used : 0xFFFF; });
}
std::uint16_t PhoneUsed() { return sec_card::InUiValue([] { return PbMemPhone.base.used; }); }

// The phonebook server's card-read indication (0x3C): the writes wait for
// it (until then the SIM server may be held in a card read while their
// indications fill its task's queue).
// The same object is the bare client: each write's reply sends the next
// write, one request at a time as the copy run sends its own.
int g_sim_loaded = 0;
unsigned g_bare_next = 0, g_bare_done = 0;
void BareSend();
OocWord LoadedIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    if (payload && static_cast<std::uint16_t>(key) == (PB_RESOURCE << 8 | PB_SIM_LOADED_IND)) ++g_sim_loaded;
    if (payload && static_cast<std::uint16_t>(key) == (PB_RESOURCE << 8 | PB_WRITE_RESP)) {
        ++g_bare_done;
        if (g_bare_next <= kEntries) BareSend();
    }
    return 0;
}
const OocEvent kLoadedEvents[] = {{CL_MESSAGE_IN, LoadedIn}, {0, nullptr}};
const OocClass kLoadedClass = {&kLoadedClass, &ConnLayer_Class, kLoadedEvents, 1, sizeof(ConnLayer), "SimLoaded"};
ConnLayer g_loaded{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
const std::uint16_t kLoadedKeys[] = {0xFFFF, PB_RESOURCE << 8 | PB_SIM_LOADED_IND, 0};
const std::uint16_t* const kLoadedLists[] = {kLoadedKeys, nullptr};

void Make() {
    g_sim_loaded = 0;
    g_loaded = ConnLayer{&kLoadedClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(&g_loaded, 0, 0);
    CM_ComMgr_SetSubscriptions(&g_loaded, kLoadedLists);
    CM_ComMgr_SetReady(&g_loaded);
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
    for (int i = 0; i < 8; ++i) erase_test::SecAnswer(SEC_CODE_STATE_REQ, {0, SEC_CODE_STATE_DONE_RESP, 0});
    mcopyApplication_forget();
    mcopyApplication_create(MCOPY_OBJECT);
    ooc_send0(App(), CL_START);
}

std::u16string Name(unsigned i) {
    std::u16string s = u"Pat ";
    s.push_back(static_cast<char16_t>('0' + i / 100));
    s.push_back(static_cast<char16_t>('0' + i / 10 % 10));
    s.push_back(static_cast<char16_t>('0' + i % 10));
    return s;
}
std::u16string Number(unsigned i) {
    std::u16string s = u"0401";
    s.push_back(static_cast<char16_t>('0' + i / 100));
    s.push_back(static_cast<char16_t>('0' + i / 10 % 10));
    s.push_back(static_cast<char16_t>('0' + i % 10));
    return s;
}
std::uint8_t* WriteRequest(std::uint8_t memory, unsigned i);
void BareSend() {
    if (std::uint8_t* m = WriteRequest(PB_MEM_SIM, g_bare_next++)) CM_ComMgr_SendToResource(PB_RESOURCE, &g_loaded, m);
}

// One entry to `memory` with the writer; its end waited for by `used`.
bool Write(std::uint8_t memory, unsigned i, std::uint16_t (*used)()) {
    static std::uint8_t s_memory;
    static unsigned s_i;
    s_memory = memory, s_i = i;
    const std::uint16_t before = used();
    InUi([] {
        if (std::uint8_t* m = WriteRequest(s_memory, s_i)) CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
    });
    return Until([before, used] { return used() == before + 1; });
}
// A write of entry `i` to `memory` (UI task).
std::uint8_t* WriteRequest(std::uint8_t memory, unsigned i) {
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[PB_REC_MEMORY] = memory;
    pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
    const std::u16string name = Name(i), number = Number(i);
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name.c_str()), seq, 0x80);
    pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number.c_str()), 1, seq, 0x80);
    kmf_sb_append(n, seq);
    std::uint8_t* m = nullptr;
    if (!kmf_msg_build(n, &m)) m = nullptr;
    kmf_msg_node_free(n);
    return m;
}

void Activate(std::uint16_t code) {
    InUi([&] {
        sec_card::rec::SendFrom(sec_card::rec::Object(sec_card::kMenu), MENU_SERVER_RESOURCE, MCOPY_OBJECT,
                                {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(code >> 8),
                                 static_cast<std::uint8_t>(code), 1, 0});
    });
}
bool ListShows(std::uint8_t count, std::uint8_t level) {
    return sec_card::InUiValue([count, level] {
        auto* o = App() ? static_cast<opt_delegApplication*>(App()->options_deleg) : nullptr;
        return App()->g.state == MCOPY_IN_LIST && o && DialogOfClass(&opt_delegApplication_Class) == o &&
               PanelOf(o) != nullptr && App()->options_params && App()->options_params->count == count &&
               App()->list_level == level;
    });
}

std::string Setup() {
    sec_card::PhoneUp({MCOPY_OBJECT}, Make);
    if (::testing::Test::HasFatalFailure()) return "the phone did not start";
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return "the phonebook server did not start";
    InUi([] { erase_test::SecuritySettingTell(0); });
    // The SIM server has read the card; terminal control's start-up
    // complete again lets it send what it held back.
    if (!Until([] { return sec_card::InUiValue([] { return sim_srv_status_byte_get() == 8; }); }))
        return "the SIM server did not read the card";
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t complete[4] = {0, 0xC0, 0, 4};
        std::memcpy(m, complete, sizeof complete);
        CM_ComMgr_SendInd(sec_card::rec::Object(sec_card::kMtc), m);
    });
    if (!Until([] { return sec_card::InUiValue([] { return g_sim_loaded; }) > 0; }) || !Until([] { return SimUsed() == 0; }))
        return "the card's memories were not read";
    if (!Until([] { return State() == MCOPY_IDLE; })) return "the copy menu did not start";
    for (unsigned i = 1; i <= kEntries; ++i)
        if (!Write(PB_MEM_PHONE, i, PhoneUsed)) return "phone entry " + std::to_string(i) + " was not written";
    return "";
}

struct Figures {
    double run = 0, bare = 0;
    std::string error;
};
// The copy-all run (from yes to the result panel), then the bare writes of
// the same entries to the SIM memory.
Figures Once() {
    Figures f;
    Activate(MCOPY_CODE_COPY);
    if (!Until([] { return State() == MCOPY_SUB_MENU; })) return f.error = "no sub-menu", f;
    Activate(MCOPY_CODE_TO_SIM);
    if (!Until([] { return ListShows(3, 0); })) return f.error = "no method list", f;
    Key(0xE008);
    Key(0xE003);
    if (!Until([] { return ListShows(2, 1); })) return f.error = "no keep-or-move list", f;
    Key(0xE003);
    const Clock::time_point a = Clock::now();
    if (!confq_test::AnswerKeyA()) return f.error = "no question", f;
    if (!Until([] { return State() == MCOPY_RESULT; })) return f.error = "no result panel", f;
    const Clock::time_point b = Clock::now();
    f.run = Nanos(a, b);
    if (SimUsed() != kEntries) return f.error = "the run copied " + std::to_string(SimUsed()), f;
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, MCOPY_RESULT_NTF_LEAVE, 0, 0); });
    if (!Until([] { return State() == MCOPY_IDLE; })) return f.error = "the menu was not left", f;
    // The bare client's chain of writes, waited for the same way as the run.
    const Clock::time_point c = Clock::now();
    InUi([] {
        g_bare_next = 1, g_bare_done = 0;
        BareSend();
    });
    if (!Until([] { return sec_card::InUiValue([] { return g_bare_done; }) == kEntries; }))
        return f.error = "the bare writes did not end", f;
    f.bare = Nanos(c, Clock::now());
    if (SimUsed() != 2 * kEntries) return f.error = "the bare writes wrote " + std::to_string(SimUsed() - kEntries), f;
    return f;
}

void Scenario() {
    g_setup_error = Setup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    InUi([] { erase_test::Down(); });
}

// One iteration: the card has room for one run and its bare writes.
void BM_CopyAll100ToSimBesideBareWrites(benchmark::State& state) {
    if (!g_setup_error.empty()) {
        state.SkipWithError(g_setup_error.c_str());
        return;
    }
    Figures f;
    for (auto _ : state) {
        f = Once();
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            return;
        }
        state.SetIterationTime(f.run / 1e9);
    }
    state.counters["run_ns"] = f.run;
    state.counters["bare_writes_ns"] = f.bare;
    state.counters["run_over_bare"] = f.bare > 0 ? f.run / f.bare : 0;
    state.SetItemsProcessed(kEntries);
}
BENCHMARK(BM_CopyAll100ToSimBesideBareWrites)->UseManualTime()->Iterations(1);

}  // namespace

// The phone (the dialogs' harness, in a process of its own) runs the
// benchmark in its driving task; its threads run until that process ends,
// so this one ends without static destructors.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    dialog_test::UsePhoneExtras(extras);
    simcard::alphabet_load();
    sec_card::Run(Card(), Scenario);
    std::fflush(stdout);
    std::_Exit(::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0);
}
