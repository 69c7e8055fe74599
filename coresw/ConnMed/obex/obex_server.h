// The OBEX server of OBEX_TASK (object 0x2A, resource 0x36): the server and
// its message handler, the session list, the per-session objects (session
// object with its state machines, pipe end point, packet layer), the OS
// timers of the task, the events the session parts exchange and the traces.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "cm_statemachine.h"
#include "kmf_msg.h"
#include "obex_headers.h"
#include "os.h"

constexpr std::uint16_t OBEX_OBJECT = 0x2A;

// ---- OS timers of OBEX_TASK (5 ms ticks) ----
constexpr os_timer_id OBEX_PEP_SEND_TIMER = 81;
constexpr os_timer_id OBEX_VERSIT_IND_TIMER = 82;
constexpr os_timer_id OBEX_CLIENT_CONNECT_TIMER = 83;
constexpr os_timer_id OBEX_CLIENT_DISCONNECT_TIMER = 84;
constexpr os_timer_id OBEX_PEP_ALIVE_TIMER = 85;

// ---- Session kinds and wait states ----
constexpr std::uint8_t OBEX_KIND_CLIENT = 20;  // opened by a local user as infrared client
constexpr std::uint8_t OBEX_KIND_PEER = 21;    // opened by the peer's infrared connection
constexpr std::uint8_t OBEX_WAIT_NONE = 0, OBEX_WAIT_CLIENT_OPEN = 1, OBEX_WAIT_PIPE_CONNECT = 3,
                       OBEX_WAIT_PIPE_REMOVE = 6, OBEX_WAIT_CLIENT_CONNECT_REQ = 8, OBEX_WAIT_REMOVE = 10;
// Wait states 81, 82, 83 are the timers' ids.

constexpr std::uint8_t OBEX_NO_PIPE = 0xFF;

// ---- Procedure codes of the packet layer (ObxSvrKMF::procedure) ----
constexpr std::uint8_t OBEX_PROC_NONE = 0, OBEX_PROC_CONNECT_SENT = 1, OBEX_PROC_CONNECTED = 2,
                       OBEX_PROC_PUT_HEADERS = 3, OBEX_PROC_PUT_BODY = 4, OBEX_PROC_PUT_FINAL = 5,
                       OBEX_PROC_SERVER_PUT = 6, OBEX_PROC_SERVER_GET = 9, OBEX_PROC_DISCONNECT_SENT = 10;

// ---- Events of the session objects ----
enum : std::uint16_t {
    OBEX_EV_IR_CLIENT_REQ = 0xC018,
    OBEX_EV_CLIENT_REQ = 0xC019,
    OBEX_EV_USER_CONNECT_RESP = 0xC01A,
    OBEX_EV_USER_PUT_REQ = 0xC01B,
    OBEX_EV_PEER_PUT_NEXT = 0xC01D,
    OBEX_EV_USER_PUT_ACCEPT = 0xC01F,
    OBEX_EV_USER_PUT_ACCEPT_DATA = 0xC020,
    OBEX_EV_USER_PUT_DATA_TAKEN = 0xC021,
    OBEX_EV_USER_PUT_REFUSE = 0xC022,
    OBEX_EV_USER_PUT_LAST_TAKEN = 0xC023,
    OBEX_EV_USER_ABORT = 0xC024,
    OBEX_EV_PEER_ABORT = 0xC025,
    OBEX_EV_USER_GET_RESP = 0xC026,
    OBEX_EV_PEER_GET_FINAL = 0xC027,
    OBEX_EV_USER_GET_DATA = 0xC028,
    OBEX_EV_USER_GET_LAST = 0xC029,
    OBEX_EV_PEER_GET_MORE = 0xC02A,
    OBEX_EV_USER_GET_NONE = 0xC02B,
    OBEX_EV_PEER_PUT_OK = 0xC02C,
    OBEX_EV_PEER_PUT_REFUSED = 0xC02D,
    OBEX_EV_USER_PUT_DATA = 0xC02E,
    OBEX_EV_PEER_PUT_FINAL_OK = 0xC02F,
    OBEX_EV_USER_PUT_DATA_FAILED = 0xC030,
    OBEX_EV_USER_TIMEOUT = 0xC031,
    OBEX_EV_IR_CLIENT_FAILED = 0xC032,
    OBEX_EV_DISCONNECT_TIMEOUT = 0xC033,
    OBEX_EV_USER_DISCONNECT = 0xC035,
    OBEX_EV_USER_DISCONNECT_RESP = 0xC036,
    OBEX_EV_PEER_DISCONNECT = 0xC037,
    OBEX_EV_PIPE_CREATED = 0xC03C,
    OBEX_EV_PIPE_CREATE_FAILED = 0xC03D,
    OBEX_EV_PIPE_ENABLED = 0xC03E,
    OBEX_EV_PEER_END_POINT = 0xC040,
    OBEX_EV_PIPE_READY = 0xC043,
    OBEX_EV_START = 0xC045,
    OBEX_EV_START_ROOT = 0xC046,
    OBEX_EV_CONNECTED = 0xC048,
    OBEX_EV_OPERATION_END = 0xC04A,
    OBEX_EV_PEER_PUT = 0xC04B,
    OBEX_EV_PEER_GET = 0xC04C,
    OBEX_EV_CONNECT_DONE = 0xC04D,
    OBEX_EV_PUT_NO_CONNECTION = 0xC04E,
    OBEX_EV_DISCONNECT_RESP = 0xC04F,
    OBEX_EV_PIPE_CLOSED = 0xC050,
    OBEX_EV_FRAME_SIZE = 0xC051,
    OBEX_EV_DATA_SENT = 0xC052,
    OBEX_EV_CLIENT_PUT_DISCONNECT = 0xC053,
    OBEX_EV_PEER_SETPATH = 0xC054,
    OBEX_EV_START_SETPATH = 0xC055,
    OBEX_EV_START_SETPATH_ROOT = 0xC056,
    OBEX_EV_USER_SETPATH_RESP = 0xC058,
    OBEX_EV_PEER_DEVINFO = 0xC059,
    OBEX_EV_START_DEVINFO = 0xC05A,
    OBEX_EV_START_CAPABILITY = 0xC05B,
    OBEX_EV_DEVINFO_COMPLETE = 0xC05C,
};
// Events of the pipe end point's own machine (sent to the ObxSvrPEP).
enum : std::uint16_t {
    OBEX_PEP_CONNECT_DISABLED = 0xC019,
    OBEX_PEP_CONNECT_ENABLED = 0xC01A,
    OBEX_PEP_ENABLE = 0xC01B,
    OBEX_PEP_DATA = 0xC01C,
    OBEX_PEP_DISCONNECT = 0xC01D,
    OBEX_PEP_FRAME_SIZE = 0xC01E,
    OBEX_PEP_SEND = 0xC01F,         // a1 packet (owned), a2 length, a3 1: reset the send state
    OBEX_PEP_REPORT_SENT = 0xC020,
};

// ---- Traces (component in bits 16..23) ----
constexpr std::uint32_t OBEX_TRACE_STK = 0xF40000, OBEX_TRACE_PEP = 0xF50000, OBEX_TRACE_KMF = 0xF60000,
                        OBEX_TRACE_SM = 0xF70000, OBEX_TRACE_MHR = 0xF80000, OBEX_TRACE_CREATE = 0xF90000,
                        OBEX_TRACE_SERVER = 0xFA0000, OBEX_TRACE_TASK = 0xFB0000, OBEX_TRACE_ITEMS = 0xFC0000;

// ---- Objects ----
struct ObexInstance;
struct ObexServer;

// The device information record (kept while sessions exist).
struct ObexDevInfo {
    char* serial;            // zero-terminated, null until known
    char* version;           // software version LF date LF model ..., null until known
    std::uint8_t* hardware;  // 5 bytes, null until known
    std::uint8_t fallback_asked;
    std::uint8_t request_running;
};

// One node of the session list.
struct ObexSession {
    ObexInstance* instance;
    ObexSession* next;
    std::uint8_t id;
    std::uint8_t peer_device;
    std::uint8_t peer_object;
    std::uint8_t pipe_handle;  // OBEX_NO_PIPE while there is none
    std::uint8_t wait;         // wait state
    std::uint8_t kind;         // OBEX_KIND_CLIENT or OBEX_KIND_PEER
    std::uint8_t service;      // service kind from the peer's end-point name
};

// The message handler, the registered object of the server.
struct ObxSvrMHr {
    ConnLayer cl;  // class, registration (object 0x2A, resource 0x36)
    zn_address link_address;
    ObexServer* owner;
    ObexSession* sessions;
    std::uint8_t* saved_connect;  // payload of a saved 0x19 connect request (its header before it), or null
    void* saved_requester;        // proxy of its sender
    std::uint8_t removal_pending;
};

struct ObexServer {
    const OocClass* cls;
    ObxSvrMHr handler;
    ObexDevInfo* devinfo;
};

// Indexes of the session object's twelve machines.
enum : unsigned {
    OBEX_SM_KMF_STATE = 0,
    OBEX_SM_PIPE_CREATE,
    OBEX_SM_IR_CLIENT_CONNECT,
    OBEX_SM_CLIENT_CON,
    OBEX_SM_SVR_CON,
    OBEX_SM_SVR_PUT,
    OBEX_SM_CLNT_PUT,
    OBEX_SM_DISC_SENT,
    OBEX_SM_DISC_REC,
    OBEX_SM_SVR_GET,
    OBEX_SM_SET_PATH,
    OBEX_SM_DEV_INFO,
    OBEX_SM_COUNT
};

// The session object.
struct ObxSvrKMF {
    ConnLayer cl;
    ObexInstance* instance;
    OocStateMachine machines[OBEX_SM_COUNT];
    OocStateMachine* active;
    ObexText* folder;        // current folder, "/" after construction
    ObexHeaderSet* headers;  // allocated zeroed at construction
    void* user;              // proxy of the local user, or null
    std::uint16_t body_offset;
    std::uint8_t user_transaction;
    std::uint8_t procedure;
    std::uint8_t final;
};

// The pipe end point of a session.
struct ObxSvrPEP {
    const OocClass* cls;
    OocStateMachine machine;  // ObexPEPState
    ObexInstance* instance;
    std::uint8_t* send_buffer;  // owned
    std::uint8_t* send_position;
    std::uint16_t left;
    std::uint16_t frame_size;
    std::uint8_t pipe_handle;
    std::uint8_t report_when_sent;
    std::uint8_t flow_stopped;
    std::uint8_t release_after_send;
};

// The packet layer of a session.
struct ObxSvrSTK {
    const OocClass* cls;
    ObexInstance* instance;
    std::uint8_t* packet;  // being reassembled (its first 3 bytes in `first` until allocated)
    std::uint16_t max_packet;
    std::uint16_t collected;
    std::uint16_t last_class;
    std::uint8_t folder_browsing;
    // Reassembly.
    std::uint8_t first[3];
    std::uint16_t write_position;
    std::uint16_t packet_length;
    std::uint16_t missing;
};

struct ObexInstance {
    const OocClass* cls;
    ObxSvrKMF kmf;
    ObxSvrPEP pep;
    ObxSvrSTK stk;
};

extern const OocClass ObexServer_Class;
extern const OocClass ObxSvrMHr_Class;
extern const OocClass ObexInstance_Class;
extern const OocClass ObxSvrKMF_Class;
extern const OocClass ObxSvrPEP_Class;
extern const OocClass ObxSvrSTK_Class;

// ---- Server and session list ----
// The start table's create function (object 0x2A).
void obex_server_create(std::uint16_t object);
// The one server and its handler.
ObexServer* obex_server();
ObxSvrMHr* obex_mhr();

ObexSession* obex_session_new(std::uint8_t kind);
void obex_session_remove(std::uint8_t id);
ObexSession* obex_session_find(std::uint8_t wait);
ObexSession* obex_session_of_instance(const ObexInstance* instance);
ObexInstance* obex_instance_by_id(std::uint8_t id);
void obex_session_wait_end(ObexSession* session, os_timer_id timer);
void obex_buf_free(void** buffer);
ObexText* obex_path_root_new();
// The session of a session object / pipe end point / packet layer.
ObexSession* obex_session_of(const ObxSvrKMF* kmf);

// The OBEX task's side: a timer expiry turned into session events, and the
// removal sweep after each message.
void obex_timer_expired(std::uint16_t timer);
void obex_removal_sweep();
// Simple event blocks (first byte 1) reaching OBEX_TASK go to this hook when
// it is set (a non-zero result: it took the block); the phone leaves it null
// and the task frees them. Tests run their checks in the task through it.
struct CM_SimpleEvent;
extern int (*obex_task_event_hook)(CM_SimpleEvent* block);

// ---- Traces ----
void obex_trace(std::uint32_t id);
void obex_trace_data(std::uint32_t id, const void* data, std::uint32_t length);
// With 1, 2 or 4 bytes of data; mode 0 plain tracing, 1 data tracing,
// 2 either (data tracing wins).
void obex_trace_u8(std::uint32_t id, std::uint8_t value, std::uint8_t mode);
void obex_trace_u16(std::uint32_t id, std::uint16_t value, std::uint8_t mode);
void obex_trace_u32(std::uint32_t id, std::uint32_t value, std::uint8_t mode);

// ---- Sends of the handler, used by the session parts ----
// Takes a new reference to `proxy` as the session's user (the old one
// released); releases the user.
void obex_user_take(ObxSvrKMF* kmf, void* proxy);
void obex_user_release(ObxSvrKMF* kmf);
// Sends a resource-0x36 message (payload) to `to` (null: the session's
// user) with the handler as sender; freed when there is nobody to send to.
void obex_user_send(ObxSvrKMF* kmf, void* to, std::uint8_t* msg);
// Replies of the status (8-byte) and short (4-byte) layouts: transaction the
// user transaction, the message id, the session id, byte 3.
void obex_reply_status(ObxSvrKMF* kmf, void* to, std::uint8_t message, std::uint8_t byte3);
void obex_reply_short(ObxSvrKMF* kmf, void* to, std::uint8_t message);
// An indication (transaction 0x25) to the subscribers of its key.
void obex_ind_send(std::uint8_t* msg);
// The server's own message 0xFA or 0xFB (260 bytes, byte 0 the session id)
// to resource 0x36.
void obex_self_send(std::uint8_t session_id, std::uint8_t message);
// Wait state 6 and the pipe remove request (transaction 0x25).
void obex_pipe_remove(ObexSession* session);
// A saved 0x19 connect request handed to the handler as if it had just
// arrived (key 0x3601, the handler as sender); the saved pointer cleared.
void obex_saved_connect_replay();
// The message handler's message-in handler (0xC009).
OocWord obex_mhr_message_in(void* handler, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key);
