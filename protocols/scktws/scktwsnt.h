// The host socket layer: the PC side of the socket server. Bind, connect,
// send and lookups run on the caller's thread (the UI task); reads that
// have to wait run on receive threads of their own (one per socket), which
// hand each result to the task "kavo_socket_task" through the mailbox
// "KAVOSocketMailbox"; the task posts it to the UI task as event 0x1B4F.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "host/winsock.h"
#include "scktws_server.h"

// New PC socket objects (no PC socket is opened yet); null without memory.
WinSockSocket* scktwsnt_new_tcp_socket();
WinSockSocket* scktwsnt_new_udp_socket();
// A serial number for a new socket record; it stays live until SOCKET_CLOSE.
std::uint32_t scktwsnt_serial_new();

// Opens the PC socket: a datagram socket bound to `port` (with its receive
// thread), a stream socket for the local host. 0, or non-zero on failure.
int SOCKET_BIND(ScktWsSocket* record, std::uint16_t port);
// Connects a stream socket to the record's address: 0 or -1.
int SOCKET_CONNECT(ScktWsSocket* record);
// Sends: 0 sent; 0x13 a stream send failed; 1 a datagram send failed.
std::uint8_t SOCKET_WRITE(ScktWsSocket* record, const void* data, std::uint32_t length,
                          const std::uint8_t address[4], std::uint16_t port);
// Stops the receive thread, closes and deletes the PC socket.
void SOCKET_CLOSE(ScktWsSocket* record);
// Starts a read on a stream socket's own thread: the first read starts
// the thread, which then waits between reads until the socket closes.
void scktwsnt_start_receive_thread(ScktWsSocket* record);
// What a receive thread's read would report, taken on the caller's thread
// when the stream socket has it already (data, the peer's close or an
// error) and no read is under way: true with the buffer (a phone memory
// block, null for no data), the length (as a receive thread reports it) and
// the peer's address filled; false when a read has to wait (start a thread).
bool scktwsnt_receive_ready(ScktWsSocket* record, void** data, std::int32_t* length, ScktAddress* source);
// The PC's host entry for a name, valid until the next lookup of the
// calling thread; null with the WinSock error left for scktwsnt_last_error.
const host::HostEntry* getHostByName(const char* name);
int scktwsnt_last_error();

// Entry of the simulation task "kavo_socket_task".
void kavo_socket_task(SimWord);
