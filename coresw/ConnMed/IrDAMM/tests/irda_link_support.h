// What the infrared link scenarios and the IrCOMM benchmark share: the task
// table of one boot with the link layer, the stack's tasks, the IrDA media
// module, the terminal adapter, the RPC gateway and the far-end test object;
// and the steps a scenario takes on the phone's link side while the test
// peer keeps the infrared link polled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_pipe_end.h"
#include "kernel_harness.h"

namespace irlink {

using irpeer::Bytes;

constexpr os_task_id kTerminalTask = 11;
constexpr os_task_id kZnTask = 12;

// The peer that polls the link while the scenario waits (null: no polls).
extern irpeer::Station* peer;
// Puts the station on the line as that peer: the phone's clock read at its
// frames, its tap attached, the phone's clock let go before each piece of
// the driver task's work. peer_drop undoes the peer and the hook.
void peer_use(irpeer::Station& station);
void peer_drop();

// The table: irda_scenario::tables with `body`, the phone's own rows of
// IRDA_ZN_TASK, TERMINAL_ADAPTER_TASK with its guard timers, ZN_TASK with
// its pipe timers and KAVORPC_TASK, and the far-end test object's task.
void tables(kt::Tables& t, void (*body)());
// In the driver task: the media module registered, the link layer started,
// the test objects routed.
void link_start();

Bytes text(const char* s);
bool contains(const Bytes& hay, const Bytes& needle);

// One poll of the link, when a peer is set.
void poll();
// Waits (bounded) for `done`, the peer polling between looks.
bool wait_polling(const std::function<bool()>& done, std::uint32_t limit_ms = 30000);
// A message to a test object with that resource and message id.
std::function<bool(const Bytes&)> with_id(std::uint8_t resource, std::uint8_t id);

// The media module's connection slot and state, read in the driver task.
irda_mm_slot slot();
std::uint8_t mm_state();

// The address the name service has for an end-point name.
struct EndPoint {
    std::uint8_t device = 0;
    std::uint16_t object = 0;
    bool found = false;
};
EndPoint end_point(std::uint32_t name);

// The test object `own` has the pipe controller make a pipe between itself
// and the end point (disabled); the pipe handle, or 255 (a failed check).
// Then it enables it, as the OBEX server does with its pipes.
std::uint8_t pipe_create(std::uint8_t own, std::uint8_t tid, const EndPoint& ep, std::uint8_t ep_kind);
bool pipe_enable(std::uint8_t own, std::uint8_t tid, std::uint8_t handle);
void pipe_remove(std::uint8_t own, std::uint8_t tid, std::uint8_t handle);
// Pipe data (0x20) from the test object.
void pipe_data(std::uint8_t own, std::uint8_t handle, const Bytes& data);
// A control request (0x48) of the test object to the end point of the pipe:
// byte 12 the control type, from byte 13 the values.
void pipe_control(const EndPoint& ep, std::uint8_t handle, std::uint8_t type, const Bytes& values);
// The pipe data that reached the test objects, concatenated, collected until
// `want` is in them or `bytes` arrived (bounded).
Bytes pipe_data_until(const Bytes& want, std::size_t bytes = 0, std::uint32_t limit_ms = 30000);

// The terminal adapter behind the first CommPep, its table entry and guard
// timer.
struct Adapter {
    std::uint8_t timer = 0, entry = 0;
    std::uint8_t data_mode = 0;
    bool found = false;
};
Adapter adapter();
// The guard time runs out: the running guard timer is read (1 s, 200 ticks
// at most), stopped, and its expiry handed to the adapter's task.
void guard_elapses(const Adapter& a);

}  // namespace irlink
