// The natives of the raw socket connection (socket: streams to the PC's
// network), com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol: plain
// TCP connections on the PC's sockets, open only while the raw CLDC
// protocols are switched on (kvm_port_cldc_protocols).
//
// The natives never block the Java task: every connection has a host worker
// of its own that connects and then sends and receives whatever would have
// to wait. A native that would wait leaves kSocketWait (or, for open0, the
// handle kSocketConnecting) as its result and suspends the calling Java
// thread; the worker's answer resumes it at the VM's next scheduling point
// on the Java task, and the Java half calls the native again, which then
// hands out the result or raises the exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "socket_name.h"
#include "ui_natives.h"

namespace eldric_ui {

// What read0 and write0 answer while their thread waits, and the handle an
// open0 leaves while it connects: the Java half calls again.
constexpr std::int32_t kSocketWait = -2;
constexpr std::int32_t kSocketConnecting = -2;

// ---- For tests ----
// Connections not closed yet, of any VM (their workers may still run).
std::size_t socket_connections_open();

}  // namespace eldric_ui
