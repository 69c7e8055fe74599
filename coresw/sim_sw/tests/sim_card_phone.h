// The SIM layer on a kernel of the test's own with the simulated card: each
// run is a child process (kt::run_phone) on a data folder of the test's own
// that holds the card's files, written by the test. The card simulator runs
// as on the phone: its host task "SimSimulatorTask" behind the mailbox,
// SIMULATION_SIM_SIMULATOR_TASK delivering the card's answers to the
// receiver the link layer names, the "SIM_IF" ports, the function keys.
// SIM_L2_TASK runs the real link layer entry (SIM_L2_TASK_entry) unless the
// test names another; the test's body runs in SIM_UPL_TASK's place, where
// the card exchange (sim_l2_exchange, the sim_cmd_* builders) is at home;
// SIM_SERVER_TASK's place keeps the simple events unless the test names
// another entry. Optionally the permanent memory runs on the folder, and
// every command APDU with its answer is captured as a pcap for tshark
// (sim_apdu_capture.h). The run ends when the body returns (or the PC
// side's, or when a task calls finish()).
//
//   simcard::Card card = simcard::test_card();
//   card.chv1_enabled = true;
//   simcard::Phone phone(card);
//   phone.upper([] {
//       EXPECT_EQ(sim_cmd_activate(), SIM_ANS_OK);
//       EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
//   });
//   EXPECT_EQ(phone.run(), 0);
//
// A Phone runs as often as the test likes, each run a process of its own on
// the same folder (the card files as the last run left them, its permanent
// memory kept).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SimTypes.h"
#include "kernel_harness.h"

namespace simcard {

using Bytes = std::vector<std::uint8_t>;

// ---- The card ----

// An elementary file of the card.
struct Ef {
    std::uint16_t id = 0;
    std::uint16_t parent = 0;     // 3F00, 7F10 or 7F20
    std::uint8_t structure = 0;   // 0 transparent, 1 linear fixed, 3 cyclic
    std::uint16_t size = 0;       // transparent: the file's size; records: the record length
    std::uint8_t records = 0;     // 0 for a transparent file
    // Access conditions as GSM 11.11 codes them: READ and UPDATE, INCREASE
    // and RFU, REHABILITATE and INVALIDATE (0 always, 1 CHV1, 2 CHV2, 4 ADM,
    // F never).
    std::array<std::uint8_t, 3> access = {0x11, 0xFF, 0x44};
    std::uint8_t status = 1;      // 1 valid, 0 invalidated
    std::uint8_t increase = 0;    // 0x80: INCREASE allowed
    Bytes data;                   // the contents; what is missing reads 0xFF
};

struct Card {
    Bytes atr;
    bool chv1_enabled = false;
    // Attempts left, each below 16.
    std::uint8_t chv1_attempts = 3, unblock_chv1_attempts = 10, chv2_attempts = 3, unblock_chv2_attempts = 10;
    std::string chv1, chv2, unblock_chv1, unblock_chv2;  // at most 8 digits each
    // RUN GSM ALGORITHM answers RAND XOR key: SRES its first 4 bytes, Kc the
    // next 8.
    Bytes key;
    std::vector<std::uint16_t> dfs;
    std::vector<Ef> efs;

    Ef* ef(std::uint16_t id);
    // Replaces the EF of the same id or adds it.
    void put(const Ef& ef);
    // The card simulator's files.
    std::string file_text() const;  // sim_file.txt
    std::string data_text() const;  // sim_data.txt
};

// A card with the files of the emulator's test card: a 3 V card with DF GSM
// and DF TELECOM, ICCID 98 10 10 10 32 54 76 98 10 F0, IMSI 001010123456789,
// service table FF 33 C3 0F 00, EF Phase 3 (phase 2+), the codes 1234
// (CHV1, disabled), 5678, 12345678 and 87654321, the key 00 11 22 ... BB
// and the ATR 3B 15 11 52 37 34 30 53.
Card test_card();

// ---- The phone ----

// The records of EF `id` (hex, e.g. "6F3A") in saved card data
// (Phone::card_data()): the lines after its header line, at most `count`.
std::vector<Bytes> saved_records(const std::string& data, const char* id, unsigned count);

class Phone {
public:
    // A fresh data folder, removed with the object, holding the card's files.
    explicit Phone(const Card& card);
    ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // The test's body in SIM_UPL_TASK's place (required; an entry that
    // never returns, such as the upper layer's own, when the PC side holds
    // the test).
    void upper(void (*body)());
    // The entries of the link layer's and the server's places (defaults:
    // SIM_L2_TASK_entry and the fixture's keeper of simple events).
    void link(void (*entry)());
    void server(void (*entry)());
    // A further task of the test's, resumed after the SIM tasks. The
    // timers owned by the SIM tasks are the phone's own rows; a test task
    // that owns timers adds them to tables().
    void task(os_task_id id, const char* name, void (*entry)(), std::uint8_t priority, std::uint8_t normal = 30,
              std::uint8_t fast = 5);
    kt::Tables& tables() { return tables_; }
    // A host thread of the test's (the PC side: ports, function keys,
    // bounded waits with kt::wait_until), started once the tasks have been
    // resumed.
    void pc(void (*body)());
    // Runs in the child before any task of the test's is resumed, after the
    // card and its link have been made.
    void before_start(void (*hook)());
    // The permanent memory manager on the folder (default off).
    void permanent_memory(bool on) { pmm_ = on; }
    // Every command APDU with its answer into capture_file() (default off).
    void capture(bool on) { capture_ = on; }
    // The card simulator made before the tasks start (default); off, the
    // test makes it (sim_simulator_create) when it wants the card there.
    void card_at_start(bool on) { card_at_start_ = on; }

    // The run in a child process: 0 when every check passed, 1 when one
    // failed, 2 at the time-out (kt::run_phone).
    int run(std::uint32_t timeout_ms = 120000);
    // For a run that another harness makes (its own tables, its own
    // kt::run_phone): the phone's tasks and timers as run() gives them, put
    // into `t` and resumed by none of that run's idle task; a task of that
    // run calls start() once what the SIM tasks need of it is there (its
    // routes, its objects).
    void add_to(kt::Tables& t);

    const std::string& folder() const { return folder_; }
    std::string capture_file() const { return folder_ + "/apdu.pcap"; }
    // The folder's sim_data.txt as it stands (function key 8 rewrites it).
    std::string card_data() const;

private:
    std::string folder_;
    kt::Tables tables_;
    std::vector<os_task_id> resume_;
    void (*upper_)() = nullptr;
    void (*link_)() = nullptr;
    void (*server_)() = nullptr;
    void (*pc_)() = nullptr;
    void (*before_start_)() = nullptr;
    bool pmm_ = false;
    bool capture_ = false;
    bool card_at_start_ = true;
};

// ---- In the child ----

// The run's data folder (no '/' at its end).
const std::string& folder();
// A simple event that reached the default server place.
struct Event {
    std::uint16_t id;
    std::uint8_t count;
    SimWord args[3];
};
std::vector<Event> server_events();
// Presses function key `key` (down and up through its port) and returns
// once its action has run in the phone. From the PC side only (a host
// thread).
void press(unsigned key);
// Ends the run (kt::finish).
void finish();
// The card's place of a phone added to another run (Phone::add_to)
// resumed: it makes the card and resumes the SIM tasks and the phone's
// further tasks. From a task of that run, once.
void start();
// The phone's character table from its language pack (R740_HOME's
// mos_data.ppm), which the SIM server codes the card's texts with; a copy of
// it, which the runs' processes inherit. Loaded once.
void alphabet_load();

}  // namespace simcard
