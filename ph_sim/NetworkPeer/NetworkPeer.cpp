/*
 * Plays the network's side of the message ports inside the process, so that the phone gets answers
 * to its registration, search and selection requests. A write to the output port reaches the
 * active peer through ToNetworkOutput and Take, which only copy and queue it; the peer's own
 * thread takes it up in Run, checks it in Handle and answers through Answer and Write. State
 * shared between that thread, the writers and tests sits behind lock_, and changed_ wakes the
 * thread as well as the waiting tests. Locks nest in one order: g_attachLock, then g_activeLock,
 * then lock_. NetworkPeerAttach builds the process's one attached peer from the configured list,
 * and NetworkPeerDetach stops and deletes it.
 */
#include "NetworkPeer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "KavoNWMessage.h"
#include "SimConfig.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "SimulationStart.h"

namespace {

// Requests waiting for the peer's thread; beyond that a write is dropped.
constexpr std::size_t kMaxQueued = 4096;
// Records of the traffic kept; beyond that the oldest go.
constexpr std::size_t kMaxRecords = 8192;
// Mobile ids are the low 8 bits of a connection id: 1 to 255.
constexpr std::size_t kMaxMobiles = 255;

// The peer that the output handler feeds; the lock keeps it alive while a
// write is handed over.
std::mutex g_activeLock;
// Guarded by g_activeLock. Set by Start and cleared by Stop, so at most one peer serves the output
// port at a time.
NetworkPeer* g_active = nullptr;

// Runs on whichever thread writes to the port. The lock is held through Take, so Stop, which needs
// the same lock to clear g_active, cannot get past that point while a write is still being queued.
void ToNetworkOutput(SimHandle, std::uint32_t length, const void* data) {
    std::lock_guard<std::mutex> lock(g_activeLock);
    if (g_active) g_active->Take(data, length);
}

// The process's attached peer.
std::mutex g_attachLock;
// Owned here from a successful NetworkPeerAttach until NetworkPeerDetach takes it out and deletes
// it. It is separate from g_active, which a peer started without NetworkPeerAttach also sets.
NetworkPeer* g_attached = nullptr;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n'; }

// Exactly `min` to `max` decimal digits.
bool ParseDigits(std::string_view text, std::size_t min, std::size_t max, std::uint16_t* value) {
    if (text.size() < min || text.size() > max) return false;
    // 16 bits are enough because the callers allow at most 3 digits, so v ends at 999 or less.
    // With a `max` of 5 or more the value could wrap.
    std::uint16_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = static_cast<std::uint16_t>(v * 10 + (c - '0'));
    }
    *value = v;
    return true;
}

// 0 to 255, decimal or hexadecimal after 0x.
bool ParseByte(std::string_view text, std::uint8_t* value) {
    // Eight characters leave room for leading zeros, as in "0x00001F"; the range itself is checked
    // digit by digit below.
    if (text.empty() || text.size() > 8) return false;
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays decimal and then fails on
    // the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned v = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        v = v * static_cast<unsigned>(base) + digit;
        // Checked after each digit, so v cannot grow enough to overflow: "300" goes 3, 30, 300 and
        // fails there, while "0x1F" gives 1 * 16 + 15 = 31.
        if (v > 255) return false;
    }
    *value = static_cast<std::uint8_t>(v);
    return true;
}

// Any value but KAVO_NW_TO_MOBILE reads as phone -> network; for a direction it does not serve,
// Handle traces the number as well.
const char* DirectionText(std::uint8_t direction) {
    return direction == KAVO_NW_TO_MOBILE ? "network -> phone" : "phone -> network";
}

}  // namespace

// ---- Networks ----

bool NetworkPeerNetworkParse(std::string_view entry, NetworkPeerNetwork* network) {
    // Reads "MCC-MNC:band bits:item:value A", for example "001-01:3:1:0". `*network` is written
    // only once the whole entry is valid, so a failed parse leaves the caller's value as it was.
    if (!network) return false;
    std::string_view fields[4];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t colon = entry.find(':', start);
        // A fifth field ends the parse here, before it could be stored past the end of the array.
        // Empty fields count too, and fail later in ParseByte or at the missing dash.
        if (count == 4) return false;
        fields[count++] = entry.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count != 4) return false;
    const std::size_t dash = fields[0].find('-');
    if (dash == std::string_view::npos) return false;
    NetworkPeerNetwork n;
    const std::string_view mnc = fields[0].substr(dash + 1);
    if (!ParseDigits(fields[0].substr(0, dash), 3, 3, &n.mcc) || !ParseDigits(mnc, 2, 3, &n.mnc)) return false;
    // The number of digits written matters, not just the value: "01" and "001" both give mnc 1 but
    // are different networks, and the characters sent to the phone differ.
    n.mncThreeDigits = mnc.size() == 3;
    if (!ParseByte(fields[1], &n.bandBits) || !ParseByte(fields[2], &n.item) || !ParseByte(fields[3], &n.valueA))
        return false;
    *network = n;
    return true;
}

// Entries may be parted by any run of separators, line ends included. An entry that does not parse
// is warned about and skipped, and the rest of the list still counts.
std::vector<NetworkPeerNetwork> NetworkPeerNetworksParse(std::string_view text) {
    std::vector<NetworkPeerNetwork> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        // Only separators were left after the last entry.
        if (end == i) break;
        const std::string_view entry = text.substr(i, end - i);
        NetworkPeerNetwork n;
        if (NetworkPeerNetworkParse(entry, &n)) {
            out.push_back(n);
        } else {
            // Cuts a long entry to 64 characters for the warning. The copy is also needed because
            // a string_view has no closing NUL for %s.
            const std::string shown(entry.substr(0, 64));
            SimWarning("[Network] Networks: \"%s\" is no network (MCC-MNC:band bits:item:value A); left out",
                       shown.c_str());
        }
        i = end;
    }
    // Reached for an empty text and also when every entry was left out, so a wholly mistyped list
    // gives the default networks and not an empty one.
    if (out.empty()) return NetworkPeerDefaultNetworks();
    return out;
}

// Splits at single spaces only. A doubled space would give an empty entry, which does not parse
// and is passed over without a warning.
std::vector<NetworkPeerNetwork> NetworkPeerDefaultNetworks() {
    std::vector<NetworkPeerNetwork> out;
    const std::string_view text = NETWORK_PEER_DEFAULT_NETWORKS;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        NetworkPeerNetwork n;
        if (NetworkPeerNetworkParse(text.substr(i, end - i), &n)) out.push_back(n);
        i = end + 1;
    }
    return out;
}

// Turns a network into 3 MCC and 3 MNC characters without a closing NUL: 262-01 becomes "26201?"
// and 262-001 becomes "262001". Both the answers and the comparison in manual selection use this
// form.
void NetworkPeerPlmnCharacters(const NetworkPeerNetwork& network, char out[6]) {
    out[0] = static_cast<char>('0' + network.mcc / 100 % 10);
    out[1] = static_cast<char>('0' + network.mcc / 10 % 10);
    out[2] = static_cast<char>('0' + network.mcc % 10);
    if (network.mncThreeDigits) {
        out[3] = static_cast<char>('0' + network.mnc / 100 % 10);
        out[4] = static_cast<char>('0' + network.mnc / 10 % 10);
        out[5] = static_cast<char>('0' + network.mnc % 10);
    } else {
        out[3] = static_cast<char>('0' + network.mnc / 10 % 10);
        out[4] = static_cast<char>('0' + network.mnc % 10);
        out[5] = '?';  // its low 4 bits, 0xF, mark the missing third digit
    }
}

// ---- Messages ----

std::vector<std::uint8_t> KavoNWMessageBuild(std::uint8_t direction, const char* module, std::uint16_t id,
                                             std::uint8_t connectionIndex, std::uint16_t connectionId,
                                             const void* payload, std::size_t payloadLength) {
    KavoNWHeader header{};
    header.Direction = direction;
    // A name of exactly 8 characters fills the field without a NUL, which KavoNWModule and
    // KavoNWModuleIs allow for. Shorter names are padded with NULs.
    if (module) std::strncpy(header.ModuleName, module, sizeof header.ModuleName);
    header.MessageId = id;
    header.ConnectionIndex = connectionIndex;
    header.ConnectionId = connectionId;
    header.Length = static_cast<std::uint32_t>(payloadLength + KAVO_NW_EMPTY_LENGTH);
    // The zero fill supplies the 4 spare bytes, and also the payload when `payload` is null but a
    // length is given. With 4 payload bytes the message is 4 + 28 = 32 bytes long.
    std::vector<std::uint8_t> out(header.Length, 0);
    std::memcpy(out.data(), &header, sizeof header);
    if (payload && payloadLength > 0) std::memcpy(out.data() + KAVO_NW_HEADER_BYTES, payload, payloadLength);
    return out;
}

// ---- The peer ----

NetworkPeer::NetworkPeer(std::vector<NetworkPeerNetwork> networks) : networks_(std::move(networks)) {}

NetworkPeer::~NetworkPeer() { Stop(); }

// Returns false if this peer runs already, if another peer is active or if the thread cannot be
// started. `toMobile` is the port that the answers are written to.
bool NetworkPeer::Start(SimHandle toMobile) {
    if (started_) return false;
    {
        std::lock_guard<std::mutex> lock(g_activeLock);
        if (g_active) {
            SimTraceWritef("NetworkPeer: another peer serves %s", KAVO_NW_PORT_TO_NETWORK);
            return false;
        }
        {
            std::lock_guard<std::mutex> own(lock_);
            // Cleared before the handler is set, because Take discards every write while stop_ is
            // true; this is what lets a stopped peer start again. A hold left over from an earlier
            // run ends here too.
            stop_ = false;
            hold_ = false;
        }
        toMobile_ = toMobile;
        g_active = this;
        // Set before the thread exists. Writes that arrive in between wait in queue_, and Run
        // finds them on its first pass.
        HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, ToNetworkOutput);
    }
    if (!thread_.start("NetworkPeer", [this] { Run(); })) {
        // Undoes the handler and g_active, so that a later Start, of this peer or another, is not
        // turned away.
        std::lock_guard<std::mutex> lock(g_activeLock);
        HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, nullptr);
        g_active = nullptr;
        SimTraceWritef("NetworkPeer: no thread");
        return false;
    }
    started_ = true;
    SimTraceWritef("NetworkPeer: serving %s, answering on port %u, %zu networks", KAVO_NW_PORT_TO_NETWORK,
                   static_cast<unsigned>(toMobile), networks_.size());
    return true;
}

void NetworkPeer::Stop() {
    if (!started_) return;
    {
        // No write reaches this peer after this block.
        std::lock_guard<std::mutex> lock(g_activeLock);
        if (g_active == this) {
            HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, nullptr);
            g_active = nullptr;
        }
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        // Requests not yet taken up and answers held back are discarded, not written. The request
        // being handled at this moment still runs to its end.
        queue_.clear();
        held_.clear();
    }
    // Notified with lock_ released, since Run must take it again to see stop_ before the join
    // below can return.
    changed_.notify_all();
    if (thread_.id() == host::current_thread_id()) thread_.detach();
    else thread_.join();
    started_ = false;
    SimTraceWritef("NetworkPeer: stopped");
}

// From here on Answer collects new answers in held_. An answer that has already passed its check,
// or a released batch being written, still goes out.
void NetworkPeer::Hold() {
    std::lock_guard<std::mutex> lock(lock_);
    hold_ = true;
}

// Writes nothing itself: it wakes Run, which sends the held answers from the peer's thread.
void NetworkPeer::Release() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        hold_ = false;
    }
    changed_.notify_all();
}

void NetworkPeer::SetSelectionResult(std::uint8_t code) {
    std::lock_guard<std::mutex> lock(lock_);
    selectionResult_ = code;
}

std::vector<NetworkPeerRecord> NetworkPeer::Traffic() const {
    std::lock_guard<std::mutex> lock(lock_);
    return std::vector<NetworkPeerRecord>(traffic_.begin(), traffic_.end());
}

// `count` is the total since the peer was created, both directions together, and not the size of
// Traffic(): trafficTotal_ keeps growing after the oldest records are gone. Returns false when the
// time runs out first.
bool NetworkPeer::WaitForTraffic(std::size_t count, std::uint32_t ms) const {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return trafficTotal_ >= count; });
}

// Idle means that no request is queued or in hand and no released answer is still to be written.
// Answers kept back by Hold do not count as work, so a test can hold, wait for idle and then look
// at the state. A stopped peer is idle at once.
bool NetworkPeer::WaitForIdle(std::uint32_t ms) const {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return stop_ || (queue_.empty() && !busy_ && (hold_ || held_.empty())); });
}

unsigned NetworkPeer::Dropped() const {
    std::lock_guard<std::mutex> lock(lock_);
    return dropped_;
}

std::uint16_t NetworkPeer::MobileId() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mobileId_;
}

std::string NetworkPeer::PhoneNumber() const {
    std::lock_guard<std::mutex> lock(lock_);
    return number_;
}

std::string NetworkPeer::Group() const {
    std::lock_guard<std::mutex> lock(lock_);
    return group_;
}

bool NetworkPeer::InNetwork() const {
    std::lock_guard<std::mutex> lock(lock_);
    return inNetwork_;
}

// Copies the bytes, since the writer's buffer need not outlast the call, and leaves all checks to
// the peer's thread. A null or empty write is queued as an empty message, which Handle then drops
// as shorter than its header.
void NetworkPeer::Take(const void* data, std::uint32_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes copy;
    if (bytes && length > 0) copy.assign(bytes, bytes + length);
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (stop_) return;
        if (queue_.size() >= kMaxQueued) {
            ++dropped_;
            full = true;
        } else {
            queue_.push_back(std::move(copy));
        }
    }
    // Traced outside lock_, so that the peer's thread is not kept waiting by the trace.
    if (full) {
        SimTraceWritef("NetworkPeer: message dropped: %zu requests wait already (%u bytes written)", kMaxQueued,
                       length);
        return;
    }
    // All waiters are woken because Run, WaitForTraffic and WaitForIdle share this condition
    // variable; waking just one could pick a test's wait and leave the request lying.
    changed_.notify_all();
}

// The thread's loop: each pass takes either all released answers or one request, and works on it
// with lock_ free, since Handle, Answer and Record take that lock themselves.
void NetworkPeer::Run() {
    for (;;) {
        Bytes request;
        std::vector<Bytes> released;
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [&] { return stop_ || !queue_.empty() || (!hold_ && !held_.empty()); });
            if (stop_) return;
            // Released answers go before the next request, so they leave ahead of any answer to a
            // later request.
            if (!hold_ && !held_.empty()) {
                released.swap(held_);
            } else {
                request = std::move(queue_.front());
                queue_.pop_front();
            }
            // Set under the same lock that emptied the queue. Otherwise WaitForIdle could see an
            // empty queue and no work while the request is still to be handled.
            busy_ = true;
        }
        if (!released.empty()) {
            for (const Bytes& answer : released) Write(answer);
        } else {
            Handle(request);
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

// For messages refused by Handle's length checks. They are counted in dropped_ but do not appear
// in the traffic.
void NetworkPeer::Drop(const char* why, std::size_t written, std::uint32_t lengthField) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++dropped_;
    }
    SimTraceWritef("NetworkPeer: message dropped: %s (%zu bytes written, length field %u)", why, written, lengthField);
}

// Checks the message, records it and passes it on by module. The length checks must come first:
// Record and the payload length below both subtract the header and spare bytes and rely on at
// least 28 being there.
void NetworkPeer::Handle(const Bytes& message) {
    KavoNWHeader header{};
    if (!KavoNWHeaderRead(message.data(), message.size(), &header)) {
        Drop("shorter than its header", message.size(), 0);
        return;
    }
    if (header.Length < KAVO_NW_EMPTY_LENGTH) {
        Drop("length field below 28", message.size(), header.Length);
        return;
    }
    if (header.Length != message.size()) {
        Drop("length field differs from the bytes written", message.size(), header.Length);
        return;
    }
    // Recorded before direction, module and mobile are checked, so the traffic also shows
    // well-formed messages that get no answer.
    Record(message);
    const std::string module = KavoNWModule(header);
    SimTraceWritef("NetworkPeer: %s: %s %u (0x%X), connection %u", DirectionText(header.Direction), module.c_str(),
                   header.MessageId, header.MessageId, header.ConnectionId);
    if (header.Direction != KAVO_NW_TO_NETWORK) {
        SimTraceWritef("NetworkPeer: direction %u is not towards the network: no answer", header.Direction);
        return;
    }
    const std::uint8_t* payload = message.data() + KAVO_NW_HEADER_BYTES;
    // A registration of 100 bytes has 100 - 28 = 72 bytes of payload. The result may be 0, so the
    // handlers check it before reading.
    const std::size_t payloadLength = header.Length - KAVO_NW_EMPTY_LENGTH;
    if (KavoNWModuleIs(header, KAVO_NW_MODULE_NETWORK)) {
        HandleNetwork(header.MessageId, payload, payloadLength);
        return;
    }
    if (KavoNWModuleIs(header, KAVO_NW_MODULE_RM)) {
        // Only the mobile the network knows is answered.
        const std::uint16_t mobile = MobileId();
        // The id is 0 until a first registration, so RM messages before it go unanswered, even
        // those sent on connection 0.
        if (mobile == 0 || header.ConnectionId != mobile) {
            SimTraceWritef("NetworkPeer: RM message on connection %u, the mobile is %u: no answer", header.ConnectionId,
                           mobile);
            return;
        }
        HandleRm(header.MessageId, payload, payloadLength);
        return;
    }
    SimTraceWritef("NetworkPeer: no network module \"%s\": no answer", module.c_str());
}

void NetworkPeer::HandleNetwork(std::uint16_t id, const std::uint8_t* payload, std::size_t payloadLength) {
    switch (id) {
        case KAVO_NW_REGISTER: {
            if (payloadLength < KAVO_NW_NUMBER_OFFSET) {
                SimTraceWritef("NetworkPeer: registration without its key: no answer");
                return;
            }
            // The number: up to 32 characters, up to the first NUL.
            const std::size_t end = std::min(payloadLength, KAVO_NW_NUMBER_OFFSET + KAVO_NW_NUMBER_CHARS);
            std::size_t n = KAVO_NW_NUMBER_OFFSET;
            while (n < end && payload[n] != 0) ++n;
            const std::string number(reinterpret_cast<const char*>(payload) + KAVO_NW_NUMBER_OFFSET,
                                     n - KAVO_NW_NUMBER_OFFSET);
            {
                std::lock_guard<std::mutex> lock(lock_);
                // A number seen before keeps its id, so registering again, or changing to another
                // number and back, gives the same connection id while the entry is in the list.
                auto known = std::find_if(numbers_.begin(), numbers_.end(),
                                          [&](const auto& entry) { return entry.first == number; });
                if (known != numbers_.end()) {
                    mobileId_ = known->second;
                } else {
                    // A new number gets a new id; once every id is taken the
                    // oldest number gives its id up.
                    std::uint16_t fresh = static_cast<std::uint16_t>(numbers_.size() + 1);
                    if (numbers_.size() == kMaxMobiles) {
                        // Oldest means first registered; being found again does not move an entry.
                        // With ids 1 to 255 taken, the 256th number gets id 1 from the front and
                        // goes to the back, and the next new one gets id 2.
                        fresh = numbers_.front().second;
                        numbers_.erase(numbers_.begin());
                    }
                    numbers_.emplace_back(number, fresh);
                    mobileId_ = fresh;
                }
                number_ = number;
            }
            // Sends back the 4 key bytes as they came. The new id travels in the header, where
            // Answer puts mobileId_, so mobileId_ has to be set before this call.
            Answer(KAVO_NW_MODULE_NETWORK, KAVO_NW_REGISTERED, payload, KAVO_NW_NUMBER_OFFSET);
            return;
        }
        case KAVO_NW_GROUP: {
            std::size_t n = 0;
            while (n < payloadLength && n < KAVO_NW_GROUP_CHARS && payload[n] != 0) ++n;
            std::lock_guard<std::mutex> lock(lock_);
            // Cut to 6 characters or at the first NUL; an empty payload clears the group.
            group_.assign(reinterpret_cast<const char*>(payload), n);
            return;
        }
        case KAVO_NW_NUMBER_CHANGED: {
            std::lock_guard<std::mutex> lock(lock_);
            // mobileId_, number_ and the list of numbers stay as they are, so RM messages with the
            // old id are still answered until another registration changes it.
            inNetwork_ = false;
            return;
        }
        default:
            SimTraceWritef("NetworkPeer: NETWORK message %u is not the network's: no answer", id);
            return;
    }
}

void NetworkPeer::HandleRm(std::uint16_t id, const std::uint8_t* payload, std::size_t payloadLength) {
    switch (id) {
        case RM_NW_CS_POWER_ON:
            if (payloadLength < 2) {
                SimTraceWritef("NetworkPeer: CS power on without its values: no answer");
                return;
            }
            Answer(KAVO_NW_MODULE_RM, RM_NW_CS_POWER_ON_DONE, nullptr, 0);
            // Automatic mode gets two answers, the power-on confirmation first and then the
            // selection. In other modes the phone gets only the first and has to ask for a
            // network.
            if (payload[1] == RM_SELECTION_MODE_AUTOMATIC) AnswerSelection();
            return;
        case RM_NW_CS_SUSPEND:
            Answer(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, nullptr, 0);
            return;
        case RM_NW_CS_RESUME:
            Answer(KAVO_NW_MODULE_RM, RM_NW_CS_RESUME_DONE, nullptr, 0);
            return;
        case RM_SEARCH_NEXT_NETWORK_REQ: {
            std::size_t index = 0;
            {
                std::lock_guard<std::mutex> lock(lock_);
                index = cursor_;
                // Each request reports one network, and the one after the last reports the end and
                // starts over. With two networks the cursor goes 0, 1, 2: the first two requests
                // get a network, the third gets the completion and the fourth gets the first
                // network again.
                cursor_ = index < networks_.size() ? index + 1 : 0;
            }
            if (index >= networks_.size()) {
                Answer(KAVO_NW_MODULE_RM, RM_NW_SEARCH_COMPLETE, nullptr, 0);
                return;
            }
            // Read without lock_: the list is filled in the constructor and none of the methods
            // here changes it.
            const NetworkPeerNetwork& n = networks_[index];
            std::uint8_t found[RM_NW_NETWORK_FOUND_PAYLOAD_BYTES];
            NetworkPeerPlmnCharacters(n, reinterpret_cast<char*>(found));
            found[6] = n.bandBits;
            found[7] = n.item;
            found[8] = n.valueA;
            Answer(KAVO_NW_MODULE_RM, RM_NW_NETWORK_FOUND, found, sizeof found);
            return;
        }
        case RM_NW_SEARCH_CANCEL: {
            {
                std::lock_guard<std::mutex> lock(lock_);
                // The next search request begins with the first network again.
                cursor_ = 0;
            }
            const std::uint8_t value = 0;
            Answer(KAVO_NW_MODULE_RM, RM_NW_SEARCH_CANCELLED, &value, 1);
            return;
        }
        case RM_NW_AUTOMATIC_SELECTION:
        case RM_NW_USER_RESELECTION:
            AnswerSelection();
            return;
        case RM_NW_MANUAL_SELECTION: {
            if (payloadLength < 6) {
                SimTraceWritef("NetworkPeer: manual selection without its network: no answer");
                return;
            }
            // The network asked for by its MCC and MNC characters; one the
            // list does not hold is not found (100), a forbidden one refused
            // (130); the mobile stays where it was.
            for (const NetworkPeerNetwork& n : networks_) {
                char plmn[6];
                NetworkPeerPlmnCharacters(n, plmn);
                // A two-digit network has '?' as its last character, so the sixth payload
                // character is ignored for it; a three-digit one must match in all six. The first
                // match in the list decides.
                if (std::memcmp(plmn, payload, 3) != 0 || std::memcmp(plmn + 3, payload + 3, 2) != 0 ||
                    (plmn[5] != '?' && plmn[5] != static_cast<char>(payload[5])))
                    continue;
                if (n.item == kItemForbidden)
                    AnswerSelection(n, kResultForbidden, false);
                else
                    AnswerSelection(n, SelectionResult(), true);
                return;
            }
            NetworkPeerNetwork asked;
            asked.mcc = static_cast<std::uint16_t>((payload[0] - '0') * 100 + (payload[1] - '0') * 10 + (payload[2] - '0'));
            asked.mnc = static_cast<std::uint16_t>((payload[3] - '0') * 10 + (payload[4] - '0'));
            AnswerSelection(asked, kResultNotFound, false);
            return;
        }
        default:
            SimTraceWritef("NetworkPeer: RM message 0x%X is not the network's: no answer", id);
            return;
    }
}

// The first network of the list serves as the home network. Automatic selection, user reselection
// and an automatic power on all end here.
void NetworkPeer::AnswerSelection() {
    if (networks_.empty()) {
        SimTraceWritef("NetworkPeer: no home network to select: no answer");
        return;
    }
    AnswerSelection(networks_.front(), SelectionResult(), true);
}

std::uint8_t NetworkPeer::SelectionResult() {
    std::lock_guard<std::mutex> lock(lock_);
    return selectionResult_;
}

// `moves` tells whether the attempt changes where the mobile is. A refused or unknown network
// passes false, so inNetwork_ keeps its value although the result is not 0.
void NetworkPeer::AnswerSelection(const NetworkPeerNetwork& network, std::uint8_t result, bool moves) {
    std::uint8_t done[RM_NW_SELECTION_DONE_PAYLOAD_BYTES] = {};
    char plmn[6];
    NetworkPeerPlmnCharacters(network, plmn);
    if (moves) {
        // Into the network chosen, or out of every network with a test's
        // result code.
        std::lock_guard<std::mutex> lock(lock_);
        // Set before the answer is sent, so whoever has seen the answer finds InNetwork() up to
        // date. While answers are held the flag is already ahead of what the phone knows.
        inNetwork_ = result == 0;
    }
    done[0] = result;
    // Layout: result at 0, the six network characters at 2 to 7, band bits at 8 and value A at 10.
    // Bytes 1 and 9 stay 0 from the initialiser.
    std::memcpy(done + 2, plmn, sizeof plmn);
    done[8] = network.bandBits;
    done[10] = network.valueA;
    Answer(KAVO_NW_MODULE_RM, RM_NW_SELECTION_DONE, done, sizeof done);
}

// Every answer passes here. It carries connection index 0 and the current mobile id, which is
// fixed when the answer is built, so a held answer keeps its id even if another number registers
// before the release.
void NetworkPeer::Answer(const char* module, std::uint16_t id, const void* payload, std::size_t payloadLength) {
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(lock_);
        answer = KavoNWMessageBuild(KAVO_NW_TO_MOBILE, module, id, 0, mobileId_, payload, payloadLength);
        // Behind answers held back, also the ones not yet written after a
        // release: the order stays the order of the requests.
        if (hold_ || !held_.empty()) {
            held_.push_back(std::move(answer));
            return;
        }
    }
    // Called with lock_ released, because Write records the message and Record takes that lock.
    Write(answer);
}

void NetworkPeer::Record(const Bytes& message) {
    KavoNWHeader header{};
    if (!KavoNWHeaderRead(message.data(), message.size(), &header)) return;
    NetworkPeerRecord r;
    r.direction = header.Direction;
    r.module = KavoNWModule(header);
    r.id = header.MessageId;
    r.connectionIndex = header.ConnectionIndex;
    r.connectionId = header.ConnectionId;
    // Keeps only the payload, without header and spare bytes. The message must be at least 28
    // bytes long: Handle has checked this for requests, and KavoNWMessageBuild makes nothing
    // shorter.
    r.payload.assign(message.begin() + KAVO_NW_HEADER_BYTES, message.end() - KAVO_NW_SPARE_BYTES);
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Drops the oldest record at the limit, so Traffic() holds the latest 8192.
        if (traffic_.size() == kMaxRecords) traffic_.pop_front();
        traffic_.push_back(std::move(r));
        ++trafficTotal_;
    }
    changed_.notify_all();
}

void NetworkPeer::Write(const Bytes& message) {
    // Recorded before the bytes go to the port, so WaitForTraffic may return shortly before the
    // phone's side has the message.
    Record(message);
    KavoNWHeader header{};
    KavoNWHeaderRead(message.data(), message.size(), &header);
    SimTraceWritef("NetworkPeer: %s: %s 0x%X, connection %u", DirectionText(header.Direction),
                   KavoNWModule(header).c_str(), header.MessageId, header.ConnectionId);
    HWOutput(toMobile_, static_cast<std::uint32_t>(message.size()), message.data());
}

// ---- The process's peer ----

bool NetworkPeerAttach(SimHandle toMobile) {
    if (!SimNetworkPeerOn()) {
        SimTraceWritef("NetworkPeer: [Network] Peer is off: the network ports are left to another peer");
        return false;
    }
    std::lock_guard<std::mutex> lock(g_attachLock);
    if (g_attached) {
        SimTraceWritef("NetworkPeer: a peer is attached already");
        return false;
    }
    auto peer = std::make_unique<NetworkPeer>(NetworkPeerNetworksParse(SimNetworkPeerNetworks()));
    // If the start fails, the unique_ptr deletes the peer, and g_attached stays null so that a
    // later attach can try again.
    if (!peer->Start(toMobile)) return false;
    g_attached = peer.release();
    // Added only after a successful start, so that the peer's thread is ended at shutdown.
    SimShutdownStepAdd(NetworkPeerDetach);
    return true;
}

void NetworkPeerDetach() {
    NetworkPeer* peer = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_attachLock);
        peer = g_attached;
        // Taken out under the lock and deleted after it, so NetworkPeerAttached is not blocked
        // while the destructor waits for the thread. A second call finds null, and deleting null
        // does nothing.
        g_attached = nullptr;
    }
    delete peer;
}

// Null when no peer is attached. The pointer is good only until NetworkPeerDetach, so callers must
// not keep it beyond that.
NetworkPeer* NetworkPeerAttached() {
    std::lock_guard<std::mutex> lock(g_attachLock);
    return g_attached;
}
