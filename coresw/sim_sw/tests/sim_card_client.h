// A client of the SIM server on the simulated card's phone (sim_card_phone.h):
// SIM_SERVER_TASK runs the SIM server with its services as the phone
// installs them and starts it (0xC012) once the client says so (kGo); a
// client task sends resource 9 requests through the communication manager,
// subscribes to the server's indications and plays terminal control. The
// client's script runs in the client task; every wait is bounded (a minute
// at most). The card the phone leaves is saved from the PC side with
// function key 8.
//
//   void Script() {
//       simclient::StartUpComplete();
//       os_msg_send_wait(SIM_SERVER_TASK, simclient::kGo);
//       ASSERT_TRUE(simclient::AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
//       EXPECT_EQ(simclient::Ask({1, 0x1D, 0x2D}), ...);
//   }
//   simcard::Phone phone(simcard::test_card());
//   simclient::Prepare(phone, Script);
//   EXPECT_EQ(phone.run(), 0);
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "os.h"
#include "sim_card_phone.h"

namespace simclient {

using Bytes = std::vector<std::uint8_t>;

inline constexpr os_task_id kClientTask = fwt::kTaskY;
inline constexpr std::uint16_t kClient = 0x31;
inline constexpr std::uint16_t kMtc = 0x28;
inline constexpr std::uint8_t kMtcResource = 0x15;
// The client's bound on every wait: 12000 ticks of 5 ms, a minute.
inline constexpr os_timer_id kClientTimer = 112;
inline constexpr std::uint16_t kMinute = 12000;
inline constexpr SimWord kGo = 1000;  // the client has subscribed: the server starts

// The task loops of the server's and the client's tasks.
extern const CM_TaskLoopConfig& kServerLoop;
extern const CM_TaskLoopConfig& kClientLoop;

// The SIM server task as the phone runs it: the server created by the
// create function of the phone's start table with its services; the start
// (0xC012) once the client sends kGo.
void ServerPlace();

// What reached the client's objects, in order.
struct Got {
    std::uint16_t key;
    Bytes bytes;
};
extern std::deque<Got> g_got;
extern std::vector<Bytes> g_inds;  // every indication of the server's, in order
extern fwt::TestObj* g_client;
extern fwt::TestObj* g_mtc;  // terminal control's object

// The next message for the client; false when none came within the bound.
bool Next(Got* out, std::uint16_t ticks = kMinute);
// Lets the phone run for `ticks`, keeping what reaches the client.
void Pause(std::uint16_t ticks);
// Lets the phone run until `done` holds (bounded: a minute), keeping what
// reaches the client; whether it held.
template <class F>
bool AwaitUntil(F done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        Pause(4);
    }
    return done();
}
// Waits (bounded) for the indication; the ones before it stay in g_inds.
bool AwaitInd(const Bytes& ind);
// Waits (bounded) for an indication that begins with `head`.
bool AwaitIndHead(const Bytes& head);
// Sends the request and returns its answer (indications that come first
// are kept); empty, with a failure, when none came within the bound.
Bytes Ask(const Bytes& request);
// The same for a request whose answer has the id `answer_id`.
Bytes AskFor(const Bytes& request, std::uint8_t answer_id);
// Terminal control reports the phone's start-up complete: the server sends
// what it kept and sends at once from then on.
void StartUpComplete();
// The client task's loop from here on (the end of a script that leaves the
// run's end to the PC side).
[[noreturn]] void Serve();

// The second code's verification request: the code at 4 in a field of 9
// bytes.
Bytes Pin2(std::uint8_t tid, const char* code);
// A number sub-block of the FDN check: id, length, `state`, characters, two
// carried bytes, the characters.
Bytes FdnNumberSb(const std::u16string& number, std::uint8_t state = 0);
// The FDN check of `numbers`, one sub-block each.
Bytes FdnCheck(std::uint8_t tid, const std::vector<std::u16string>& numbers);

// A task of the test's own beside the client's: the server place's object
// table routes `objects` (each below srv_tasks::kRoutes) to `task` from the
// next run on; an empty list routes none.
void RouteToTask(os_task_id task, std::vector<std::uint16_t> objects);
// One more such task: `objects` routed to `task` as well, until the next
// RouteToTask.
void RouteAlsoToTask(os_task_id task, std::vector<std::uint16_t> objects);

// A phone with the three SIM tasks and the client running `script`;
// `before_start` as simcard::Phone::before_start when given.
void Prepare(simcard::Phone& phone, void (*script)(), void (*before_start)() = nullptr);
// The client's script for the prepared phone's next runs.
void SetScript(void (*script)());

// ---- The saved card ----

// The file's contents; empty when it cannot be read.
std::string FileText(const std::string& path);
// The PC side: once `asked` holds, function key 8 has the card simulator
// write its files into the folder; returns (bounded) when the folder's
// sim_data.txt is whole.
void SaveCardWhen(const std::atomic<bool>& asked);

}  // namespace simclient
