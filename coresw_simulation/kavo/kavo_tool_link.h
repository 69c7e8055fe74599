// The test-tool link: five TCP server sockets on 127.0.0.1 (base port from
// the settings, slot i on base + i), one tool each, carrying link messages
// in two framings. Messages from a tool reach the phone's link router
// through the port "Mti32Interrupt", the host task "kavo_mti32_task" and the
// phone task MTI32_TASK; replies given to kavo_tool_link_forward go back to
// the slot that asked. Traced messages go to a file in the log folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SimTypes.h"

constexpr unsigned KAVO_TOOL_SLOTS = 5;
constexpr std::uint16_t KAVO_TOOL_FLAG_SERVER = 0x0001;
constexpr std::uint16_t KAVO_TOOL_FLAG_CLIENT = 0x0002;
constexpr std::uint16_t KAVO_TOOL_FLAG_TRACE = 0x0004;
constexpr std::uint8_t KAVO_TOOL_SYNC_55 = 0x55;
constexpr std::uint8_t KAVO_TOOL_SYNC_1D = 0x1D;
constexpr std::uint32_t KAVO_TOOL_VECTOR = 32;
constexpr std::uint8_t KAVO_MTI32_TASK = 36;
// A tool that stops inside a message is closed after this long.
constexpr int KAVO_TOOL_STALL_MS = 5000;
// The name of the trace file in the log folder.
constexpr const char* KAVO_TOOL_TRACE_FILE = "ToolLinkTrace.log";

void kavo_tool_link_init();
SimResult kavo_tool_link_start(std::uint16_t flags, const char* address);
void kavo_tool_link_stop();
// Takes over the phone block `message`: media 0x1F and 0x1D are queued for
// the tools (the first `length` bytes), everything is freed.
void kavo_tool_link_forward(std::uint8_t* message, std::uint32_t length);
void mti32_interrupt(SimWord port);
void kavo_mti32_task(SimWord);
// The phone task MTI32_TASK: each message received goes to the link router.
void kavo_mti32_phone_task();
void MTI32_TASK_entry();
SimResult kavo_text_output(const char* text);
SimResult kavo_task_start_or_resume(const char* name, SimTaskEntry entry, std::uint16_t priority, SimHandle* handle);
SimWord kavo_mbox_read_forever(SimHandle mbox, std::uint16_t* length = nullptr);

// ---- Framing (no sockets) ----

// Pulls exactly `size` bytes into `out`; false when the source fails or ends.
using KavoToolRead = std::function<bool(std::uint8_t* out, std::size_t size)>;
enum class KavoToolFrame { Message, Empty, Failed };
// Reads one message after the byte `first` that was already taken: bytes
// up to a sync byte are skipped, then a 0x1D or 0x55 framed message is
// read. `framing` becomes 0x1D or 0.
KavoToolFrame kavo_tool_frame_read(std::uint8_t first, const KavoToolRead& read, std::vector<std::uint8_t>* message,
                                   std::uint16_t* framing);
// The message as sent on a slot of the framing (0x1D or 0x55 framing).
std::vector<std::uint8_t> kavo_tool_frame_build(const std::uint8_t* message, std::size_t size, bool framing_1d);
// One trace line of a message copy of `size` bytes (never read past it),
// `elapsed_ms` since the previous one.
std::string kavo_tool_trace_line(const std::uint8_t* message, std::size_t size, std::uint32_t elapsed_ms);

// ---- Views for tests ----

// The trace file's path.
std::string kavo_tool_trace_path();

// The status texts written so far.
std::vector<std::string> kavo_tool_link_texts();
// The TCP port a slot listens on (0 while it has no listening socket).
std::uint16_t kavo_tool_link_listen_port(unsigned slot);
// True while the three I/O tasks run (a tool is connected).
bool kavo_tool_link_io_running();
SimHandle kavo_tool_link_task(const char* name);
