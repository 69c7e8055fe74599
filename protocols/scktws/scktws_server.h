// ScktWSServer: the phone's socket server (object 0x38, resource 0x2B, UI
// task). It keeps the phone's sockets, simulated network links and queued
// received data, and carries the sockets onto PC sockets through the host
// socket layer (scktwsnt.h), whose receive threads report back as event
// 0x1B4F.
#pragma once

#include <atomic>
#include <cstdint>

#include "cm_connlayer.h"
#include "coding.h"
#include "sckt_messages.h"

class WinSockSocket;
struct ScktWsRxThread;

constexpr std::uint16_t SCKTWS_SERVER_OBJECT = 0x38;
// Event of a receive thread's report: arguments socket record, receive
// information and length.
constexpr std::uint16_t SCKTWS_DATA_RECEIVED = 0x1B4F;
// The word posted for it (three arguments).
constexpr std::uint16_t SCKTWS_DATA_RECEIVED_WORD = 0xC000 | SCKTWS_DATA_RECEIVED;
// A request with message id n arrives as event SCKTWS_REQUEST_BASE + n.
constexpr std::uint16_t SCKTWS_REQUEST_BASE = 0x4430;

// Socket states.
enum : std::uint8_t {
    SCKTWS_CREATED = 0,
    SCKTWS_CONNECTING = 1,
    SCKTWS_CONNECTED = 2,
    SCKTWS_CLOSED = 3,
    SCKTWS_RECEIVE_FAILED = 4,
    SCKTWS_PEER_CLOSED = 9,
    SCKTWS_PEER_RESET = 10,
    SCKTWS_TIMED_OUT = 11,
};

// One phone socket, in the socket list ordered by socket id.
struct ScktWsSocket {
    code_dlist_node links;
    WinSockSocket* host;        // the PC socket object
    void* reply;                // the first receiver's proxy (duplicated), or null
    std::uint32_t address;      // IPv4, first dotted byte in the top byte
    ScktWsRxThread* thread;     // the current receive thread, or null
    std::uint16_t local_port;
    std::uint16_t address_port;
    std::uint8_t id;
    std::uint8_t last_tid;
    std::atomic<std::uint8_t> state;  // receive threads write 4, 9, 10 and 11
    std::uint8_t pending;       // 0 none, 1 SCKT_RECV_REQ, 2 SCKT_RECVFROM_REQ
    std::uint8_t pending_tid;
    std::uint8_t protocol;      // 6 or 17
    std::uint8_t reserved;
    std::uint8_t link;
    std::uint8_t recv_flags;
    std::uint32_t serial;       // tells a report of this socket from one of a freed record
    std::uint8_t ready_check;   // 1: the pending stream receive waits for ScktWs_AnswerReady
};

// One share of a simulated network link, in the link list ordered by id.
struct ScktWsLink {
    code_dlist_node links;
    std::uint8_t id;
    std::uint8_t bearer;
    std::uint8_t ident_length;
    std::uint8_t* ident;  // owned block: the number as text, or the APN
    std::uint8_t protocol;
    std::uint8_t marker;  // 0xFE
    std::uint8_t bcs_app;
    std::uint8_t context;
    std::uint8_t id_copy;
};

// A report that came while no receive was pending.
struct ScktWsRxData {
    code_dlist_node links;
    void* data;
    std::uint8_t socket;
    std::uint16_t length;
    ScktAddress source;
};

// What a receive thread hands over with a report (a phone memory block).
struct ScktWsRxInfo {
    ScktAddress source;  // family, length, port and IPv4 address filled
    void* data;          // the receive buffer (a phone memory block)
    std::uint32_t serial;
};

// The record of KAVOSocketMailbox, one per report.
struct kavo_socket_msg {
    std::uint16_t event;  // SCKTWS_DATA_RECEIVED
    ScktWsSocket* record;
    ScktWsRxInfo* info;
    std::int32_t length;  // bytes read, 0 when the peer closed, -1 when the read failed
};

struct ScktWSServer {
    ConnLayer cl;
};

extern const OocClass ScktWSServer_Class;

// The UI task's start-table entry: creates and registers the server.
void ScktWs_Create(std::uint16_t object);

// Whether the calling task, the server's, calls ScktWs_AnswerReady each
// time its queue has run empty (the UI task does; off by default). On, a
// stream receive that task handles is looked at then: answered at once
// when the PC socket holds its answer, else handed to the socket's receive
// thread. Off (or on another task), every stream receive goes to the
// receive thread. Either way the answer comes after the task has come to
// the end of its queue (where the UI task draws the screen), never inside
// the request.
void ScktWs_AnswerWhenIdle(bool on);
// Looks at the stream receives that came since the last call; the number
// answered (their answers are sent: a client on this task finds them in
// the task's local queue).
unsigned ScktWs_AnswerReady();

// The server's lists (for tests and the monitor).
const code_dlist* ScktWs_Sockets();
const code_dlist* ScktWs_Links();
const code_dlist* ScktWs_RxQueue();
// Test hook: the local port counter (the next automatic port follows it).
void ScktWs_PortCounterSetForTest(std::uint16_t value);
