// A scripted socket server and SSL server for the connection manager's
// tests without tasks: the network interface's messages go to it through
// the layer's test hook; its answers wait in a queue that Pump() delivers
// in order, as the HTTP server would hand them over.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "http_cm.h"

namespace fake_net {

struct Socket {
    std::uint8_t id;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::string sent;          // every byte sent on it
    std::string unread;        // server bytes not asked for yet
    bool recvPending = false;
    bool closed = false;       // SCKT_CLOSE_REQ seen
    bool peerClosed = false;   // the server closed its end
    bool peerReset = false;    // the server reset the connection
    bool handshake = false;
    std::vector<std::uint8_t> sslInit;       // the SSL_INIT_REQ payload
    std::vector<std::uint8_t> sslHandshake;  // the SSL_HANDSHAKE_REQ payload
};

struct Net {
    std::map<std::string, std::uint32_t> hosts;   // name -> IPv4 (first dotted byte on top)
    std::map<std::string, std::uint8_t> lookupFailures;  // name -> status
    std::uint8_t linkOpenStatus = 0x80;
    std::uint8_t connectStatus = 0;
    bool deadSends = false;        // every send answers 0 bytes
    bool holdLookups = false;      // lookups are not answered
    std::map<std::uint8_t, Socket> sockets;
    std::vector<std::uint16_t> keys;  // every message sent, by key
    std::deque<std::pair<std::uint16_t, std::uint8_t*>> inbox;
    std::vector<std::uint8_t> heldLookups;  // tids of held lookups
    std::uint8_t nextSocket = 1;
    std::uint8_t linkId = 7;

    unsigned Count(std::uint16_t key) const;
};

Net& net();
// Installs the hook and a clean state.
void Reset();
void Uninstall();
// Delivers queued answers until none is left.
void Pump();
// Server bytes for a socket (answer its receive when one is waiting).
void Serve(std::uint8_t socket, const std::string& bytes);
// The server closes its end: a waiting receive gets 0 bytes.
void PeerClose(std::uint8_t socket);
// The server resets the connection: a waiting receive fails as on a dead
// socket.
void PeerReset(std::uint8_t socket);
// Answers the held lookups now.
void ReleaseLookups();
// The socket that carries most recently sent bytes containing `text`.
std::uint8_t SocketWith(const std::string& text);
// A message to the layer as if from the socket server.
void Inject(std::uint16_t key, std::uint8_t* payload);

}  // namespace fake_net
