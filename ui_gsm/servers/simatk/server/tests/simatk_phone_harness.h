// The running phone of the SIM toolkit's scenarios: the real SIM tasks on
// the simulated card (sim_card_client.h: the link layer, the upper layer and
// the SIM server with its services, the toolkit's among them), and a task in
// UI_TASK's place with the toolkit server (object 0x49, resource 0x5A), its
// call and SS modules, the test UI provider (simatk_test_ui.h), the
// stand-ins they ask and, when a program wants one, a test client. A
// program adds what its scenarios need through Extras: tasks of its own
// with their routes, steps of the SIM server's client and of UI_TASK's
// start. The card's toolkit queue gets its proactive commands from the PC
// side; what reaches the provider is kept with the phone's tick, what
// reaches the card is read from the capture of its APDUs. Each scenario is
// a process of its own; every wait is for an event, bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os.h"
#include "sim_card_phone.h"
#include "simatk_test_ui.h"
#include "srv_simatk_msg.h"

namespace simatk_phone {

using Bytes = std::vector<std::uint8_t>;

inline constexpr os_task_id kUi = 28;
inline constexpr std::uint16_t kUiManager = 17;
inline constexpr std::uint16_t kSecurityObject = 0x47;
inline constexpr std::uint16_t kChargeObject = 0x52;  // the charge server, resource 7
inline constexpr std::uint16_t kProviderObject = 0x53;
inline constexpr std::uint16_t kClientObject = 0x54;
inline constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;

// The SIM server's start reads the card: its waits are longer. Each card
// exchange is a round of several of the simulation's threads, and on a host
// with more work than cores each hand-over waits for the host's scheduler:
// a card's start and the card work of these cases, a few seconds alone,
// took over a minute with twice the cores' load beside the suite. A command
// queued while the phone is idle waits for the next STATUS poll (the idle
// period, 25 s of the phone's time) besides.
inline constexpr std::uint32_t kSimWaitMs = 120000;
inline constexpr std::uint32_t kWaitMs = 60000;

// What a program adds to the phone; a step left null is none.
struct Extras {
    // ---- The SIM server's client ----
    // Terminal control's start-up complete (null: simclient::StartUpComplete).
    void (*start_up)() = nullptr;
    // Once the card is read, before the PC side is let on.
    void (*sim_first)() = nullptr;
    // Once the PC side's first turn is over (PcTurnDone); SimTurnDone waits
    // for its end.
    void (*sim_then)() = nullptr;

    // ---- UI_TASK's place ----
    void (*ui_first)() = nullptr;            // before its task loop is made
    void (*ui_server_started)() = nullptr;   // once the toolkit server is started
    void (*ui_modules_started)() = nullptr;  // once the call and SS modules are
    // The test client (object kClientObject; csp::ClientIn keeps what
    // reaches it) with these subscriptions; null: no client.
    const std::uint16_t* const* client_subscriptions = nullptr;
    const char* client_name = "TestClient";

    // ---- The phone ----
    // More objects routed to UI_TASK.
    std::vector<std::uint16_t> ui_routes;
    bool permanent_memory = false;
    // The program's tasks, timers and routes ahead of UI_TASK's and after
    // them; what it undoes once the run is over.
    void (*before_ui)(simcard::Phone&) = nullptr;
    void (*after_ui)(simcard::Phone&) = nullptr;
    void (*after_run)() = nullptr;

    // ---- The PC side ----
    // What PhoneUp waits for first (the program's tasks up); false fails it.
    bool (*up)() = nullptr;
};

// The phone with the SIM tasks on `card`, UI_TASK's place and what `extras`
// adds, the PC side `pc`; the card's APDUs captured. `after` runs once the
// run passed (0), in the test's process.
int RunPhone(const Extras& extras, const simcard::Card& card, void (*pc)(),
             void (*after)(const simcard::Phone&) = nullptr);

// The test client (Extras::client_subscriptions).
void* Client();

// ---- The PC side ----

constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(ZN_SIM_ATK << 8 | id); }

// The PC side waits for the phone: what Extras::up names, the UI task's
// objects, the card read and the provider registered. A phone that does not
// come up ends the scenario at once, failed with the reason.
void PhoneUp();
// At a scenario's end: no more memory blocks live than once the phone was
// up (every command's copies, requests and answers given back).
void BlocksBack();

// The PC side's first turn is over: the SIM server's client runs
// Extras::sim_then.
void PcTurnDone();
// Waits (bounded) until the client's Extras::sim_then is over.
bool SimTurnDone();

// What the provider kept of `key` from index `from` on, once `count` of
// them came (a failure when they did not within the bound).
std::vector<simatk_test_ui::Got> UntilProvider(std::size_t from, std::uint16_t key, std::size_t count = 1);
const simatk_test_ui::Got* FindKey(const std::vector<simatk_test_ui::Got>& got, std::uint16_t key);
// The index of the first of `key`; the count when none.
std::size_t IndexOf(const std::vector<simatk_test_ui::Got>& got, std::uint16_t key);

// Queues the proactive command on the card (from the UI task, as the
// function key's script would).
void Queue(const Bytes& command);
// The TERMINAL RESPONSE APDU of `body` (header A0 14 00 00, the length) as
// the card answers it, 90 00.
Bytes TerminalResponse(const Bytes& body);
// True once the card took the APDU and answered it as given.
bool CardAnswered(const Bytes& apdu);
// The card's queue holds no command, neither announced nor fetched.
bool QueueEmpty();

// The APDUs of the capture in order: the header, the data, SW1 SW2 (GSMTAP
// over UDP over IPv4 in a pcap file of raw IP packets).
std::vector<Bytes> Apdus();

// What tshark's dissectors read of `fields` (the first gsm_sim.apdu.ins) in
// the capture of `phone`, the rows of the TERMINAL RESPONSEs (0x14) alone,
// equal to `expected`; the case is skipped when tshark is not installed.
void ExpectTerminalResponsesDecoded(const simcard::Phone& phone, const std::vector<std::string>& fields,
                                    const std::vector<std::vector<std::string>>& expected);

}  // namespace simatk_phone
