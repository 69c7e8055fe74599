// The SSL server (resource 0x6C, APPL_PROT_TASK): one framework server
// object with a static instance. It keeps the connections (one per secured
// socket) and the sessions that outlive them, routes every received message
// to its connection as an internal event, runs the connections' queues after
// each message and answers requests that find no connection itself.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ssl_conn.h"
#include "ssl_events.h"
#include "ssl_srv_msgs.h"
#include "wap_common.h"

struct SSLServer {
    ConnLayer cl;
    WapRef wim;          // the server of resource 0x71
    WapRef socketServer; // the server of resource 0x2B
    WapList sessions;    // SslSession, newest at the head
    WapList connections; // SslConnection, new ones at the tail
};

extern const OocClass SSLServer_Class;

// The owner of every internal event of the server: their release and the
// instance.
struct SslEventOwner {
    void (*release)(WapEvent* event);
    SSLServer* server;
};
extern SslEventOwner ssl_event_owner;

// The start-table entry: creates the static instance under `object`.
void ssl_srv_create(std::uint16_t object);
// The static instance (whether created or not).
SSLServer* ssl_srv_instance();
// What the companion objects of every connection use of the server.
const SslServerLinks* ssl_srv_links();

// 0xC009: takes the message over.
void SSLServer_RecvMessage(SSLServer* server, void* sender, std::uint8_t* payload, std::uint16_t key);
// Hands the event to the connection of the socket (the first in list
// order); without one the event is released.
void ssl_srv_msg_send(std::uint8_t socket, WapEvent* event);
// Queues the event where its id belongs (the connection's own queue or a
// companion's); an id of no queue, or a companion the connection lacks:
// released.
void SSLServer_conn_send_msg(SslConnection* conn, WapEvent* event);
SslConnection* ssl_route_find_conn_by_sckt_descriptor(std::uint8_t socket);
// The connection waiting for that WIM transaction, whose outstanding id is
// cleared; none for 0.
SslConnection* ssl_route_find_conn_by_transaction_id(std::uint8_t transaction);
void SSLServer_ProcessEvents(SSLServer* server);
// Frees what a message or record of an event with this id still
// references, clearing each pointer.
void SSLServer_FreeMessageData(std::uint16_t id, void* data);
// A new event owning a received message (payload), released through
// SSLServer_FreeMessageData; its sender reference names `sender` (no use
// count). Null without memory (the message is then released).
WapEvent* ssl_srv_event_new_msg(std::uint16_t id, std::uint8_t* payload, void* sender);

// ---- Senders: each builds a message and sends it to `proxy` (with
// resource 0x6C, the server as sender); none without a proxy or memory ----
void ssl_msg_send_ssl_init_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status);
void ssl_msg_send_ssl_handshake_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status);
void ssl_msg_send_ssl_terminate_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status);
void ssl_msg_send_ssl_terminate_ntf(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status);
// `unsent`: with flag 0x20 the reference (which passes to the client), else
// the bytes copied inline; u = 0 sends 0 at bytes 12-15.
void ssl_msg_send_ssl_send_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status,
                                std::uint8_t flags, std::uint16_t accepted, std::uint16_t unsent_length,
                                std::uint8_t* unsent);
// `buffer` (a phone memory block, may be null) passes to the client with
// flag 0x20, else is copied inline and freed.
void ssl_msg_send_ssl_recv_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status,
                                std::uint8_t flags, std::uint16_t length, std::uint8_t* buffer);
void ssl_msg_send_ssl_revoke_resp(void* proxy, std::uint8_t tid, std::uint8_t status);
void ssl_msg_send_user_interaction_result_resp(void* proxy, std::uint8_t tid, std::uint8_t socket,
                                               std::uint8_t status);
void ssl_msg_send_comm_kmf_version_get_resp(void* proxy, std::uint8_t tid);
void ssl_msg_send_comm_server_version_get_resp(void* proxy, std::uint8_t tid);
void ssl_msg_send_comm_service_not_identified(void* proxy, std::uint8_t tid, std::uint8_t id, std::uint8_t sub_id);

// The server's version text.
extern const char SSL_SERVER_VERSION_TEXT[];

// ---- Connection operations (ssl_conn.cpp) ----
void SSLServer_conn_construct(SslConnection* conn, void* client, std::uint16_t user_interaction,
                              std::uint8_t socket);
// Releases everything the connection holds and unlinks it (the record
// itself stays the caller's).
void SSLServer_conn_destruct(SslConnection* conn);
// A new connection (phone memory), constructed; null without memory.
SslConnection* SSLServer_conn_new(void* client, std::uint16_t user_interaction, std::uint8_t socket);
// Destructs and frees it.
void SSLServer_conn_delete(SslConnection* conn);
void SSLServer_conn_release_handshake_params(SslConnection* conn);
// From SSL_HANDSHAKE_REQ (the event's message); false when a part could
// not be made (last error set).
bool SSLServer_conn_init_handshake_params(SslConnection* conn, const WapEvent* event);
// Runs the connection's own queue and its companions' until all are
// empty; true when the connection deleted itself on the way (it is then
// freed).
bool SSLServer_conn_ProcessEvents(SslConnection* conn);
std::uint8_t SSLServer_conn_get_status_code(const SslConnection* conn);
std::uint8_t SSLServer_conn_map_sckt_status_to_ssl(std::uint8_t socket_status);

// ---- Sessions ----
SslSession* SSLServer_sess_construct();
void SSLServer_sess_destruct(SslSession* session);  // and frees it
void SSLServer_sess_add_ref(SslSession* session);
void SSLServer_sess_release(SslSession* session, std::uint8_t keep);
void SSLServer_sess_set_nonresumable(SslSession* session);
// A new session at the head of the list becomes the connection's; false
// without memory. It takes the ServerHello's fields when they are there.
bool SSLServer_conn_create_new_session(SslConnection* conn);
// Takes the ServerHello's fields over from the connection (peer
// identifier, session id, client identity, version, suite, compression).
void SSLServer_sess_take_over(SslSession* session, SslConnection* conn);
// The newest resumable session of the connection's peer becomes its own
// (one reference more); null when none.
SslSession* SSLServer_conn_lookup_resumable_session(SslConnection* conn);
void SSLServer_conn_remove_invalid_sessions(SslConnection* conn);

// ---- The connection's state machine (built elsewhere) ----
// Runs the machine with the event and then the connection's queue; the
// event is the machine's.
void ssl_conn_state_machine(SslConnection* conn, WapEvent* event);
