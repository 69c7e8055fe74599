// The network that answers the phone's radio side. The router of the phone's
// cellular simulation writes its network messages to "PORT_CR_OUT"; the peer
// hears every write through the port's output handler, answers from a host
// thread of its own and writes whole answers into "PORT_CR_IN", whose vector
// the router's handler serves. It registers the mobile (a mobile id per
// phone number), keeps its group, and plays the network for the RM module:
// CS control, the search over its list of networks and the selection of the
// home network, the first of the list.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SimTypes.h"
#include "host/thread.h"

// One network of the peer's list and the three status bytes the search
// reports for it.
struct NetworkPeerNetwork {
    std::uint16_t mcc = 0;       // three digits
    std::uint16_t mnc = 0;       // two or three digits
    bool mncThreeDigits = false;
    std::uint8_t bandBits = 0;
    std::uint8_t item = 0;
    std::uint8_t valueA = 0;
};

// The list when the settings name none: 001-01 (home), 001-02 (available),
// 001-03 (forbidden).
constexpr const char* NETWORK_PEER_DEFAULT_NETWORKS = "001-01:1:2:1 001-02:1:1:1 001-03:1:3:1";

// One entry "MCC-MNC:band bits:item:value A": MCC three digits, MNC two or
// three, the three bytes 0 to 255 (decimal, or hexadecimal after 0x). False
// for anything else.
bool NetworkPeerNetworkParse(std::string_view entry, NetworkPeerNetwork* network);
// A list of entries separated by spaces, tabs, commas or semicolons; an
// entry that does not parse is logged and left out. No entry at all gives
// the default list.
std::vector<NetworkPeerNetwork> NetworkPeerNetworksParse(std::string_view text);
std::vector<NetworkPeerNetwork> NetworkPeerDefaultNetworks();
// The six characters the answers carry for a network: the MCC digits, then
// the MNC digits, '?' as the third of a two-digit MNC.
void NetworkPeerPlmnCharacters(const NetworkPeerNetwork& network, char out[6]);

// One message the peer took or wrote.
struct NetworkPeerRecord {
    std::uint8_t direction = 0;  // 1 from the phone, 2 to the phone
    std::string module;
    std::uint16_t id = 0;
    std::uint8_t connectionIndex = 0;
    std::uint16_t connectionId = 0;
    std::vector<std::uint8_t> payload;
};

class NetworkPeer {
public:
    explicit NetworkPeer(std::vector<NetworkPeerNetwork> networks = NetworkPeerDefaultNetworks());
    ~NetworkPeer();  // stops
    NetworkPeer(const NetworkPeer&) = delete;
    NetworkPeer& operator=(const NetworkPeer&) = delete;

    // Serves every "PORT_CR_OUT" and answers into `toMobile` ("PORT_CR_IN").
    // False when another peer serves the ports, when this one already does
    // or when its thread cannot start.
    bool Start(SimHandle toMobile);
    // Takes the output handler away, then stops the thread and joins it;
    // answers still held are dropped. Does nothing when not started.
    void Stop();

    // While held, answers wait (in order) instead of being written; requests
    // are still taken and handled. Release writes the waiting answers.
    void Hold();
    void Release();
    // The result code that selection answers (0x1482) carry; 0 at start.
    void SetSelectionResult(std::uint8_t code);

    // The traffic so far: every well-formed message taken, every answer
    // written, in order (the latest 8192).
    std::vector<NetworkPeerRecord> Traffic() const;
    // Waits up to `ms` until at least `count` records have been made.
    bool WaitForTraffic(std::size_t count, std::uint32_t ms) const;
    // Waits up to `ms` until the peer has nothing left to do: every write
    // taken is handled and its answers written (or held).
    bool WaitForIdle(std::uint32_t ms) const;
    // Messages dropped because of their length or the queue's bound.
    unsigned Dropped() const;

    // The state of the mobile: its current id (0 before the first 1000),
    // the number it registered with, its group, and whether it is in a
    // network (after a selection answer with result 0, until it leaves).
    std::uint16_t MobileId() const;
    std::string PhoneNumber() const;
    std::string Group() const;
    bool InNetwork() const;

    // A write to the output port: copied into the queue, nothing more (runs
    // on the writer's thread).
    void Take(const void* data, std::uint32_t length);

private:
    using Bytes = std::vector<std::uint8_t>;

    void Run();
    void Handle(const Bytes& message);
    void HandleNetwork(std::uint16_t id, const std::uint8_t* payload, std::size_t payloadLength);
    void HandleRm(std::uint16_t id, const std::uint8_t* payload, std::size_t payloadLength);
    void Answer(const char* module, std::uint16_t id, const void* payload, std::size_t payloadLength);
    void AnswerSelection();
    // The selection answer for `network`; `moves`: the mobile is then in it
    // (result 0) or in none (a test's result code), else where it was.
    void AnswerSelection(const NetworkPeerNetwork& network, std::uint8_t result, bool moves);
    std::uint8_t SelectionResult();
    // The item byte of a forbidden network; the selection's result codes
    // for one refused and one the list does not hold.
    static constexpr std::uint8_t kItemForbidden = 3, kResultForbidden = 130, kResultNotFound = 100;
    void Write(const Bytes& message);
    void Record(const Bytes& message);
    void Drop(const char* why, std::size_t written, std::uint32_t lengthField);

    const std::vector<NetworkPeerNetwork> networks_;
    SimHandle toMobile_ = 0;
    host::Thread thread_;
    bool started_ = false;  // Start and Stop only

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool stop_ = false;
    bool busy_ = false;           // the thread handles a request or writes a release
    std::deque<Bytes> queue_;     // requests not handled yet
    bool hold_ = false;
    std::vector<Bytes> held_;     // answers waiting for the release
    std::deque<NetworkPeerRecord> traffic_;  // the latest records
    std::size_t trafficTotal_ = 0;           // records ever made
    unsigned dropped_ = 0;
    std::uint8_t selectionResult_ = 0;

    // The mobile, written by the peer's thread under the lock.
    std::vector<std::pair<std::string, std::uint16_t>> numbers_;  // each number's mobile id
    std::uint16_t mobileId_ = 0;
    std::string number_;
    std::string group_;
    bool inNetwork_ = false;
    std::size_t cursor_ = 0;  // the network the next search step reports
};

// The process's peer, as the start of the phone's network side attaches it
// once the ports exist: with [Network] Peer on, a peer over the list of
// [Network] Networks serves the ports until the simulation's shutdown (or
// NetworkPeerDetach) stops it; true when it does. With Peer off nothing is
// attached and the ports are left to whoever serves them.
bool NetworkPeerAttach(SimHandle toMobile);
void NetworkPeerDetach();
// The attached peer (null when none); valid until it is detached.
NetworkPeer* NetworkPeerAttached();
