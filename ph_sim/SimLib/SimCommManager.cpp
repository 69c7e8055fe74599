/*
 * Turns datagrams from the loopback command port and requests from inside the process into
 * packets, holds them in one bounded queue, and has a processing task carry them out in order on
 * the browser manager, the keyboard and the device. The receive thread checks a datagram before
 * queuing it; ProcessMessage then picks the action by the packet's first byte, and phone messages
 * go on by their 16-bit id. In the other direction the Send functions hand UI messages to the UDP
 * sender. The threads share one Manager object. Configure comes before Start, which does nothing
 * while UDP is off, and StartReceiveThread must then settle the receive state, because some
 * senders block until it does.
 */
#include "SimCommManager.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimCommUdp.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimDisplayPort.h"
#include "SimFrameBitmap.h"
#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimPhoneServices.h"
#include "SimStatusCounters.h"
#include "SimTrace.h"
#include "SimUiManager.h"
#include "host/byte_reader.h"
#include "host/fatal.h"
#include "host/settings.h"
#include "host/sync.h"
#include "host/thread.h"

namespace {

// The longest datagram taken, in bytes; a longer one is dropped whole, not cut.
constexpr std::size_t kReceiveBytes = 35000;
constexpr std::uint32_t kReadyPollMs = 10;
// Also bounds how long the receive thread takes to notice stopReceive on a quiet socket.
constexpr int kReceivePollMs = 100;
constexpr std::uint16_t kJavaInstallEvent = 0xDB55;
// The largest value the header's 16-bit length fields can hold.
constexpr std::size_t kMaxPacketData = 0xFFFF;

// One queued command. Byte 0 is the type; what follows depends on it.
struct Packet {
    std::vector<std::uint8_t> bytes;  // followed by one zero byte, not counted
    // True for packets made inside the process, false for datagrams. Packets that carry an address
    // or an internal action are honoured only when it is set.
    bool internal = false;
    // Valid once Enqueue has appended the zero byte; on an empty vector the subtraction would wrap
    // around.
    std::size_t length() const { return bytes.size() - 1; }
};

// The state shared by the receive thread, the processing task and the callers. Single values are
// atomics; strings, the queue and the thread object have a mutex each. No function here holds two
// of these mutexes at once, so there is no lock order to keep.
struct Manager {
    std::atomic<bool> udpEnabled{false};
    // The process's managers unless the start-up names others.
    std::atomic<CUIManager*> ui{SimUiManagerGet()};
    // May be null after CCommManager_Configure, so each user loads it once into a local and tests
    // that.
    std::atomic<CBrowserManager*> browser{SimBrowserManagerGet()};
    CCommUDP udp;

    // Guards peerAddress. It is held just long enough to copy the text, not while a host name is
    // resolved.
    std::mutex peerLock;
    std::string peerAddress = "127.0.0.1";
    // Where UI messages are sent, as opposed to commandPort, where commands arrive.
    std::atomic<std::uint16_t> uiPort{SIM_DEFAULT_UI_PORT};
    std::atomic<std::uint16_t> commandPort{SIM_DEFAULT_COMMAND_PORT};
    // Guards the start URL and its flag, which are set and taken together.
    std::mutex startUrlLock;
    std::string uiStartUrl;
    bool hasStartUrl = false;

    // Guards the queue, the two counters after it and stats. They must change in the same locked
    // step, or the bounds in AppendLocked would be computed from wrong totals.
    std::mutex queueLock;
    std::deque<Packet> queue;
    // Raised when a cancel is appended and lowered when one is taken out; above 0, a further
    // cancel is folded.
    std::size_t queuedCancels = 0;  // cancel packets in the queue
    // Counts each key's terminating zero too, as stats.bytes does, so that one can be subtracted
    // from the other.
    std::size_t queuedKeyBytes = 0; // the bytes of the keys in the queue
    SimCommandQueueStats stats;     // length and bytes: the queue's
    // Notified after every packet queued. A wait point, not a condition
    // variable: the processing task still waits on it when the process
    // ends, and destroying a condition variable with a waiter blocks the
    // exit for good.
    host::WaitPoint queueReady;

    // Set by the shut-down message: no packet is carried out after it.
    std::atomic<bool> exitFlag{false};
    // A SimReceiveState held as int. It leaves Waiting when StartReceiveThread succeeds or fails,
    // and that releases the senders in WaitReceiveReady.
    std::atomic<int> receiveState{static_cast<int>(SimReceiveState::Waiting)};
    // The port really bound, 0 before that. It differs from commandPort when that is 0, which asks
    // for any free port.
    std::atomic<std::uint16_t> receivePort{0};
    std::atomic<bool> stopReceive{false};
    // Guards receiveThread, so that starting it and the join in the reset cannot overlap.
    std::mutex threadLock;
    host::Thread receiveThread;

    std::atomic<SimMidiReplyHandler> midiHandler{nullptr};
};

// A function-local static: built on the first call, with the language making sure that concurrent
// first calls build it once.
Manager& M() {
    static Manager manager;
    return manager;
}

// A line that the peer can make us repeat without end (a datagram dropped,
// a packet the manager does not know): folded by its kind in the log.
void TraceFolded(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// `kind` is the key for folding and `format` gives the text, so lines that differ only in a number
// or URL still count as the same kind. The text is cut at 1199 characters.
void TraceFolded(const char* kind, const char* format, ...) {
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    SimTraceWriteFolded(kind, line);
}

// A phone message's id: the signed 16-bit field at byte 2 (host order, which is little-endian here).
static_assert(std::endian::native == std::endian::little);
// Reads bytes 2 and 3, so the packet must reach that far; callers check for the whole header
// first.
std::int16_t IdOf(host::ByteReader packet) { return static_cast<std::int16_t>(packet.le16(2)); }
// Low byte first: 0x1234 is stored as 34 12. Higher bits are lost, so PhoneMessage checks the
// range beforehand.
void Put16(std::uint8_t* p, std::size_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A phone message packet: header and data. False when the lengths do not
// fit the header's 16-bit fields.
bool PhoneMessage(std::uint8_t type, std::int16_t id, const std::uint8_t* first, std::size_t firstLength,
                  const std::uint8_t* rest, std::size_t restLength, bool internal, Packet* out) {
    // `out` is left untouched on this failure, so the caller has nothing to undo.
    if (firstLength > kMaxPacketData || firstLength + restLength > kMaxPacketData) return false;
    out->internal = internal;
    out->bytes.assign(SIM_PHONE_HEADER_BYTES, 0);
    // Header layout: type in byte 0, byte 1 left 0, id in bytes 2 and 3, first length in 4 and 5,
    // total length in 6 and 7.
    out->bytes[0] = type;
    std::memcpy(&out->bytes[2], &id, sizeof id);
    Put16(&out->bytes[4], firstLength);
    // The second field is the total, not the length of the rest. With a first part of 24 bytes and
    // a rest of 100 the fields hold 24 and 124, and a reader gets the rest as 124 - 24.
    Put16(&out->bytes[6], firstLength + restLength);
    if (firstLength) out->bytes.insert(out->bytes.end(), first, first + firstLength);
    if (restLength) out->bytes.insert(out->bytes.end(), rest, rest + restLength);
    return true;
}

// A key or a character (packets 1 and 9), from the socket or the window.
bool IsKey(const Packet& packet) {
    return packet.length() >= 1 && (packet.bytes[0] == PCKT_KEY_EVENT || packet.bytes[0] == PCKT_CHARACTER);
}

// Tests the internal flag as well as the type and id, and the length before the id is read.
// ProcessPending uses the same test on the way out, so queuedCancels goes down for exactly the
// packets that raised it.
bool IsCancel(const Packet& packet) {
    return packet.internal && packet.length() >= SIM_PHONE_HEADER_BYTES && packet.bytes[0] == PCKT_INTERNAL &&
           IdOf(host::ByteReader(packet.bytes.data(), packet.length())) == SIM_INTERNAL_CANCEL_APP;
}

// Under the queue lock: appends the packets (all or none) when the bounds
// leave room for them. A cancel request while one is queued is folded into
// that one: it would cancel the same application before the same packets.
bool AppendLocked(Manager& m, Packet* packets, std::size_t count) {
    // Two entries are enough, because Enqueue admits one or two packets.
    bool skip[2] = {false, false};
    std::size_t more = 0, bytes = 0, keys = 0, keyBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A folded cancel adds nothing to the sums below, so a lone one succeeds even when the
        // queue is full.
        skip[i] = IsCancel(packets[i]) && m.queuedCancels > 0;
        if (skip[i]) continue;
        ++more;
        bytes += packets[i].bytes.size();
        if (IsKey(packets[i])) {
            ++keys;
            keyBytes += packets[i].bytes.size();
        }
    }
    // Keys count against their own bound, the other packets against theirs.
    const std::size_t others = m.stats.length - m.stats.keys, otherBytes = m.stats.bytes - m.queuedKeyBytes;
    // The batch's keys are taken out of its totals. With 10 packets queued, 3 of them keys, a
    // batch of one key gives 7 + 1 - 1 = 7 others and 3 + 1 = 4 keys. A flood of other packets
    // therefore cannot use up the room for keys, nor the reverse.
    if (others + more - keys > SIM_COMMAND_QUEUE_PACKETS ||
        otherBytes + bytes - keyBytes > SIM_COMMAND_QUEUE_BYTES || m.stats.keys + keys > SIM_COMMAND_QUEUE_KEYS) {
        // Nothing has been queued yet, so a refusal leaves the queue as it was. A cancel that
        // would have been folded is not counted as dropped.
        m.stats.dropped += more;
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (skip[i]) {
            ++m.stats.coalesced;
            continue;
        }
        // Must come before the move, which empties the packet.
        if (IsCancel(packets[i])) ++m.queuedCancels;
        m.queue.push_back(std::move(packets[i]));
    }
    // These sums were taken in the first pass, while the packets still had their bytes.
    m.stats.length += more;
    m.stats.bytes += bytes;
    m.stats.keys += keys;
    m.queuedKeyBytes += keyBytes;
    m.stats.peakLength = std::max(m.stats.peakLength, m.stats.length);
    m.stats.peakBytes = std::max(m.stats.peakBytes, m.stats.bytes);
    return true;
}

// Queues one or two packets (each gets its terminating zero byte) and wakes
// the processing task; false, with a trace line, when the queue is full. A
// datagram from the socket (`received`, of `length` bytes) is traced once it
// is queued, before the processing task can take it.
bool Enqueue(Packet* packets, std::size_t count, const std::uint8_t* received = nullptr, std::size_t length = 0) {
    if (!HOST_CHECK(count >= 1 && count <= 2)) return false;
    // Done before the lock and before AppendLocked, whose length tests and byte sums count on the
    // zero being there. It also ends the text of a packet that came without one.
    for (std::size_t i = 0; i < count; ++i) packets[i].bytes.push_back(0);
    Manager& m = M();
    bool queued = false;
    std::uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> guard(m.queueLock);
        queued = AppendLocked(m, packets, count);
        dropped = m.stats.dropped;
        // Still under the queue lock, which the processing task needs to take the packet; the
        // trace of the arrival therefore comes before any trace of its processing.
        if (queued && received) SimPhoneMsgTrace(0, received, length);
    }
    if (!queued) {
        // Names the last packet of the batch: for a navigation that is the navigation itself, not
        // the cancel in front of it.
        TraceFolded("CCommManager: command queue full",
                    "CCommManager: command queue full; packet of type %d dropped (%llu dropped)\n",
                    packets[count - 1].bytes[0], static_cast<unsigned long long>(dropped));
        return false;
    }
    // After the lock is released, so the woken task does not run straight into it.
    m.queueReady.notify_all();
    return true;
}

bool Enqueue(Packet packet) { return Enqueue(&packet, 1); }

// The result of PhoneMessage needs no check: with no data the lengths fit.
void CancelPacket(Packet* out) {
    PhoneMessage(PCKT_INTERNAL, SIM_INTERNAL_CANCEL_APP, nullptr, 0, nullptr, 0, true, out);
}

// Builds an internal packet with `data` copied in as its payload. Returns 0 when queued, -1 when
// the data is longer than 65535 bytes or the queue is full.
int QueueInternal(std::int16_t sub, const void* data, std::size_t length) {
    Packet packet;
    if (!PhoneMessage(PCKT_INTERNAL, sub, nullptr, 0, static_cast<const std::uint8_t*>(data), length, true, &packet))
        return -1;
    return Enqueue(std::move(packet)) ? 0 : -1;
}

// Queues the address itself, not the object behind it. The object must stay alive until the
// processing task has used it; on -1 the address was not queued.
int QueuePointer(std::uint8_t type, std::int16_t id, void* pointer) {
    const SimWord word = reinterpret_cast<SimWord>(pointer);
    Packet packet;
    PhoneMessage(type, id, nullptr, 0, reinterpret_cast<const std::uint8_t*>(&word), sizeof word, true, &packet);
    return Enqueue(std::move(packet)) ? 0 : -1;
}

// A port number as text: decimal digits only, 1 to 65535.
bool ParsePort(const std::string& text, std::uint16_t* port) {
    // At most 10 digits, which keeps the sum small. Leading zeros are accepted, so "05000" gives
    // 5000, while "0", "65536" and "+80" fail and leave *port unchanged.
    if (text.empty() || text.size() > 10) return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value < 1 || value > 0xFFFF) return false;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

// The reverse of QueuePointer. A packet too short to hold an address gives 0.
SimWord PointerOf(const Packet& packet) {
    SimWord word = 0;
    if (packet.length() >= SIM_PHONE_HEADER_BYTES + sizeof word)
        std::memcpy(&word, packet.bytes.data() + SIM_PHONE_HEADER_BYTES, sizeof word);
    return word;
}

// Blocks without a time limit while the state is Waiting, looking again every 10 ms. A thread that
// sends with UDP enabled must therefore not be the one that still has to call StartReceiveThread.
bool WaitReceiveReady() {
    Manager& m = M();
    for (;;) {
        const int state = m.receiveState.load();
        if (state == static_cast<int>(SimReceiveState::Ready)) return true;
        if (state == static_cast<int>(SimReceiveState::Failed)) return false;
        host::sleep_ms(kReadyPollMs);
    }
}

// Called after message 91 has been sent. The URL is taken and cleared in one locked step, so a
// second 91 does not navigate again.
void NavigateToStartUrl() {
    Manager& m = M();
    std::string url;
    {
        std::lock_guard<std::mutex> guard(m.startUrlLock);
        if (!m.hasStartUrl) return;
        url = m.uiStartUrl;
        m.uiStartUrl.clear();
        m.hasStartUrl = false;
    }
    // Called outside the lock, so the browser's work cannot hold up or deadlock with a user of
    // startUrlLock.
    if (CBrowserManager* browser = m.browser.load()) browser->NavigateTo(url.c_str());
}

// ---- Dispatch ----

void PhoneMessageDispatch(const Packet& packet) {
    // Needs a packet with a full header; both callers' paths check that. `first` and `total` come
    // straight from the header, and `data` points into the packet, so it is valid for this call
    // only.
    Manager& m = M();
    host::ByteReader in(packet.bytes.data(), packet.length());
    const std::uint8_t type = in.u8(0);
    const std::int16_t id = IdOf(in);
    const std::uint16_t first = in.le16(4);
    const std::uint16_t total = in.le16(6);
    const std::uint8_t* data = packet.bytes.data() + SIM_PHONE_HEADER_BYTES;
    CBrowserManager* browser = m.browser.load();
    switch (id) {
    case PHMSG_SETTINGS_REQ: {
        SimTraceWritef("PCKT_PHONE_MESSGE(%d): PHMSG_SETTINGS_REQ(%d)\n", type, id);
        if (!browser) return;
        // Here `first` is the request's set number, not a length. The header points into the
        // packet and lives on the stack.
        const SimPhoneMessageHeader header{type, 0, id, first, total, data};
        SimUiMessage* message = browser->RequestSetting(&header);
        // The reply is sent only with an id other than -1 and UDP on, but the list is freed in
        // either case.
        if (message && message->id != -1 && m.udpEnabled.load()) CCommManager_SendUiMessage(message);
        SimUiMessageListFree(message);
        return;
    }
    case PHMSG_NAVIGATE_HOME:
        SimTraceWritef("PCKT_PHONE_MESSGE(%d): NAVIGATE_HOME(%d)\n", type, id);
        if (browser) browser->NavigateHome();
        return;
    case PHMSG_NAVIGATE_TO: {
        const char* text = reinterpret_cast<const char*>(data);
        // The text ends at the first zero byte or after `total` bytes, whichever comes first,
        // because a datagram need not include the terminator.
        const std::string url(text, ::strnlen(text, total));
        TraceFolded("PHMSG_NAVIGATE_TO", "PCKT_PHONE_MESSGE(%d): PHMSG_NAVIGATE_TO(%d) %s\n", type, id, url.c_str());
        if (browser) browser->NavigateTo(url.c_str());
        // Wakes the own command port: the bound one when any free port was asked for.
        CCommManager_SendLocal(m.receivePort.load() ? m.receivePort.load() : m.commandPort.load());
        return;
    }
    case PHMSG_SHUT_DOWN:
        SimTraceWritef("PCKT_PHONE_MESSGE(%d): PHMSG_SHUT_DOWN(%d) Bye bye...\n", type, id);
        // The device shuts down as the host's shutdown call does it (the UI
        // managers' and the UI process's shut-down messages, state 3); the
        // host ends the process. No later packet is carried out.
        m.exitFlag.store(true);
        SimDeviceShutdown();
        return;
    case PHMSG_PUSH_CONTENT:
        SimTraceWritef("PCKT_PHONE_MESSGE(%d): PHMSG_PUSH_CONTENT(%d)\n", type, id);
        // Splits the data at `first`: with first 24 and total 124 the headers are bytes 0 to 23
        // and the content is the 100 bytes after them.
        if (browser)
            browser->PushContent(reinterpret_cast<const char*>(data), first, data + first,
                                 static_cast<std::size_t>(total - first));
        return;
    case PHMSG_MIDI_REPLY:
        // The payload is an address in this process, so it has no meaning from the socket; without
        // the flag the packet ends as an unknown message.
        if (packet.internal) {
            // Loaded once, so the pointer tested is the pointer called even if the handler is
            // changed meanwhile.
            if (SimMidiReplyHandler handler = m.midiHandler.load()) handler(PointerOf(packet));
            return;
        }
        break;
    default:
        break;
    }
    TraceFolded("CCommManager: unknown phone message", " Unknown phone message received(%d)\n", id);
}

// An internal packet carries out its own action; only the MIDI reply goes
// on as the phone message of the same id.
void InternalDispatch(const Packet& packet) {
    host::ByteReader in(packet.bytes.data(), packet.length());
    // The action number sits where a phone message has its id, so both kinds share one header
    // layout.
    const std::int16_t sub = IdOf(in);
    const std::uint16_t total = in.le16(6);
    const char* data = reinterpret_cast<const char*>(packet.bytes.data() + SIM_PHONE_HEADER_BYTES);
    switch (sub) {
    case SIM_INTERNAL_JAVA_INSTALL:
        SimPhone().uiEventPost(kJavaInstallEvent, 0, 0, 0);
        return;
    case SIM_INTERNAL_CANCEL_APP:
        QLNSDK_CancelApp();
        return;
    case SIM_INTERNAL_STATUS:
        SimDeviceInfoEventPost(reinterpret_cast<void*>(PointerOf(packet)));
        return;
    case SIM_INTERNAL_PROPERTY: {
        // The payload is name, zero, value, zero. For "ab" and "cd" total is 6, nameLength is 2
        // and the value starts at data + 3. With no zero inside `total` there is no value, and the
        // packet is ignored.
        const std::size_t nameLength = ::strnlen(data, total);
        if (nameLength < total) SimPropertySet(data, data + nameLength + 1);
        return;
    }
    default:
        break;
    }
    // An action without a case above is tried as a phone message id; one unknown there too ends in
    // the folded trace line.
    PhoneMessageDispatch(packet);
}

// Expects "port" or "port address" as text after the type byte. Everything is checked before
// anything is stored, so a refused request leaves the old peer in place.
void ChangeUiPeer(const Packet& packet) {
    Manager& m = M();
    const std::string text(reinterpret_cast<const char*>(packet.bytes.data() + 1),
                           ::strnlen(reinterpret_cast<const char*>(packet.bytes.data() + 1), packet.length() - 1));
    std::vector<std::string> tokens;
    // Splits at spaces, and runs of them count as one: "  7000  localhost" gives "7000" and
    // "localhost". Each round moves `at` past one token, or leaves at trailing spaces.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = text.find(' ', start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    const std::uint16_t oldPort = m.uiPort.load();
    std::uint16_t newPort = 0;
    if (tokens.empty() || !ParsePort(tokens[0], &newPort)) {
        TraceFolded("PCKT_CHANGE_wUIPort: not a port",
                    "PCKT_CHANGE_wUIPort(%d): port \"%s\" is not a number from 1 to 65535; UI peer not changed\n",
                    PCKT_CHANGE_wUIPort, tokens.empty() ? "" : tokens[0].c_str());
        return;
    }
    std::string oldAddress;
    std::string newAddress;
    {
        std::lock_guard<std::mutex> guard(m.peerLock);
        newAddress = m.peerAddress;
    }
    // An address of five characters or fewer is ignored and the current one kept, so "7000 abc"
    // changes just the port.
    if (tokens.size() > 1 && tokens[1].size() > 5) {
        in_addr address{};
        // The peer must be on this machine; a name is accepted when it resolves to a loopback
        // address. The text is kept as sent, not in its resolved form.
        if (!SimResolveHost(tokens[1].c_str(), &address) || !SimIsLoopback(address)) {
            TraceFolded("PCKT_CHANGE_wUIPort: not a loopback address",
                        "PCKT_CHANGE_wUIPort(%d): %s is not a loopback address; UI peer not changed\n",
                        PCKT_CHANGE_wUIPort, tokens[1].c_str());
            return;
        }
        oldAddress = newAddress;
        newAddress = tokens[1];
    }
    // The sender is switched first. If that fails, peerAddress and uiPort keep their old values
    // and still agree with each other. With UDP off the new values are merely remembered for
    // Start.
    if (m.udpEnabled.load() && !m.udp.SetSocketAddress(newAddress.c_str(), newPort)) return;
    {
        std::lock_guard<std::mutex> guard(m.peerLock);
        m.peerAddress = newAddress;
    }
    m.uiPort.store(newPort);
    SimTraceWritef("PCKT_CHANGE_wUIPort(%d): UI address changed from %s:%d to %s:%d\n", PCKT_CHANGE_wUIPort,
                   oldAddress.c_str(), oldPort, newAddress.c_str(), newPort);
}

// Runs on the processing task. Lengths are tested again here, although DatagramFault did so for
// datagrams, because packets queued inside the process do not pass through it.
void ProcessMessage(const Packet& packet) {
    const std::uint8_t* p = packet.bytes.data();
    const std::size_t length = packet.length();
    if (length == 0) return;
    switch (p[0]) {
    case PCKT_KEY_EVENT:
        if (length < 3) return;
        SimTraceWritef("PCKT_KEY_EVENT (%d): Key %d %s\n", p[0], p[1], p[2] ? "Pressed" : "Released");
        SimKeyPost(p[1], p[2] != 0);
        return;
    // Traced and nothing more.
    case PCKT_TIMER_EVENT:
        if (length < 3) return;
        SimTraceWritef("PCKT_TIMER_EVENT (%d): TimeOut event on handle %d\n", p[0],
                       host::ByteReader(p, length).le16(1));
        return;
    case PCKT_PHONE_MESSGE:
        if (length >= SIM_PHONE_HEADER_BYTES) PhoneMessageDispatch(packet);
        return;
    case PCKT_LCD_REQUEST:
        SimTraceWritef("PCKT_LCD_REQUEST (%d)\n", p[0]);
        return;
    case PCKT_CHANGE_wUIPort:
        ChangeUiPeer(packet);
        return;
    // Has no action of its own; its arrival alone wakes the processing task.
    case PCKT_WAKE_UP:
        return;
    case PCKT_WINDOW_COMMAND:
        // Opens the settings pages of the emulator's own window, if there is one.
        if (SimUIUseNative()) SimHost().showSettings();
        return;
    case PCKT_CHARACTER:
        if (length < 4) return;
        // The character is 16 bits, low byte first: 0x20AC arrives as AC 20 and is put together
        // again as 0x20AC.
        OSMboxWrite(SimKeyboardMailboxCreate(), host::ByteReader(p, length).le16(1), p[3] != 0 ? 1 : 0, 0);
        return;
    case PCKT_FUNCTION_KEY:
        if (length < 2) return;
        SimTraceWritef("PCKT_FUNCTION_KEY (%d): Function key %d\n", p[0], p[1]);
        SimFunctionKeyPress(p[1]);
        return;
    case PCKT_INTERNAL:
        // The flag is tested again besides the refusal in DatagramFault, so an internal type
        // without it falls through to the unknown-packet line.
        if (packet.internal && length >= SIM_PHONE_HEADER_BYTES) {
            InternalDispatch(packet);
            return;
        }
        break;
    default:
        break;
    }
    TraceFolded("CCommManager: unknown packet", "Unknown Packet message (%d)\n", p[0]);
}

// Why a datagram from the socket is refused, or null when it is accepted.
const char* DatagramFault(const std::uint8_t* p, std::size_t length) {
    // The result is a string literal, so it can be kept without copying.
    // CCommManager_AcceptDatagram also makes it part of the folding kind, which keeps the causes
    // apart in the log.
    if (length == 0) return "empty";
    switch (p[0]) {
    case PCKT_KEY_EVENT:
    case PCKT_TIMER_EVENT:
        return length < 3 ? "too short" : nullptr;
    case PCKT_CHARACTER:
        return length < 4 ? "too short" : nullptr;
    case PCKT_FUNCTION_KEY:
        // The length must be tested first, since the key number is byte 1.
        if (length < 2) return "too short";
        return p[1] >= SIM_FUNCTION_KEYS ? "no such function key" : nullptr;
    case PCKT_PHONE_MESSGE: {
        if (length < SIM_PHONE_HEADER_BYTES) return "too short";
        host::ByteReader in(p, length);
        const std::int16_t id = IdOf(in);
        // Its payload would be used as an address, so it is accepted from inside the process
        // alone.
        if (id == PHMSG_MIDI_REPLY) return "in-process message";
        const std::uint16_t first = in.le16(4);
        const std::uint16_t total = in.le16(6);
        // Extra bytes after the declared data are allowed; only a total that reaches past the end
        // is refused.
        if (SIM_PHONE_HEADER_BYTES + total > length) return "lengths exceed the datagram";
        // Only a push's first-part field is a length; a settings request
        // carries its set number there.
        if (id == PHMSG_PUSH_CONTENT && first > total) return "first part exceeds the data";
        return nullptr;
    }
    case PCKT_INTERNAL:
        return "in-process packet type";
    default:
        // An unknown type is accepted here; ProcessMessage reports it when it is taken from the
        // queue.
        return nullptr;
    }
}

// The body of the receive thread. It does not close `fd`; the thread function that calls it does
// so after the loop ends.
void ReceiveLoop(int fd) {
    Manager& m = M();
    // One buffer for all datagrams; AcceptDatagram copies what it queues, so the next read may
    // overwrite it.
    std::vector<std::uint8_t> buffer(kReceiveBytes);
    while (!m.stopReceive.load()) {
        pollfd waiting{fd, POLLIN, 0};
        // Waits with a limit instead of blocking in recvfrom, which would leave the join in the
        // reset hanging while no datagram arrives.
        const int ready = ::poll(&waiting, 1, kReceivePollMs);
        if (ready <= 0) {
            // Quiet: the counts of lines left out go to the log.
            SimTraceFoldFlush(false);
            continue;
        }
        sockaddr_in from{};
        // Set anew in each round, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes the call return the datagram's real length even when the buffer is
        // shorter: one of 36000 bytes fills 35000 and returns 36000, which is how the test below
        // tells that it was cut.
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno != EINTR && errno != EAGAIN)
                TraceFolded("CCommManager::ReceiveThread(): Winsock exception",
                            "CCommManager::ReceiveThread(): Winsock exception: %s\n", std::strerror(errno));
            continue;
        }
        // Checks the sender in addition to the socket being bound to the loopback address.
        if (from.sin_family != AF_INET || !SimIsLoopback(from.sin_addr)) {
            TraceFolded("CCommManager::ReceiveThread(): non-local peer",
                        "CCommManager::ReceiveThread(): datagram from a non-local peer dropped\n");
        } else if (static_cast<std::size_t>(got) > buffer.size()) {
            TraceFolded("CCommManager::ReceiveThread(): too long",
                        "CCommManager::ReceiveThread(): datagram of %zd bytes dropped: too long\n", got);
        } else {
            CCommManager_AcceptDatagram(buffer.data(), static_cast<std::size_t>(got));
        }
        // Counts each datagram read, including those dropped above or refused; failed reads have
        // already gone back to the top of the loop.
        std::lock_guard<std::mutex> guard(m.queueLock);
        ++m.stats.received;
    }
}

}  // namespace

// ---- Start-up ----

void CCommManager_Configure(bool udpEnabled, CUIManager* uiManager, CBrowserManager* browserManager) {
    // Call this before CCommManager_Start, which reads udpEnabled. Either manager may be null; its
    // operations are then skipped.
    Manager& m = M();
    m.udpEnabled.store(udpEnabled);
    m.ui.store(uiManager);
    m.browser.store(browserManager);
}

void CCommManager_Start() {
    Manager& m = M();
    // Settings are read while no receiver is running. Once the state is Ready, a repeated call
    // keeps the ports in use and merely sets the sender's address again.
    if (m.receiveState.load() != static_cast<int>(SimReceiveState::Ready) && m.udpEnabled.load()) {
        // Stays 0 when there is no configuration object, so the socket then gets any free port.
        std::int32_t port = 0;
        if (PhoneConfig* config = SimConfigGet()) config->GetInt("commandPort", &port);
        // 0 asks for any free port.
        if (port >= 0 && port <= 0xFFFF)
            m.commandPort.store(static_cast<std::uint16_t>(port));
        else
            SimTraceWritef("CCommManager: commandPort %d is not a port number; port %d used\n", static_cast<int>(port),
                           m.commandPort.load());
        host::IniFile ini(SimIniFilePath());
        std::uint16_t uiPort = 0;
        // A missing file or a text that ParsePort refuses leaves the default UI port.
        if (ini.load() && ParsePort(ini.get("UI", "UIPort"), &uiPort)) m.uiPort.store(uiPort);
        if (SimCommandLine* line = SimCommandLineGet()) {
            if (line->uiStartUrl) {
                std::lock_guard<std::mutex> guard(m.startUrlLock);
                // Copied, so the manager does not depend on the command line's own storage.
                m.uiStartUrl = line->uiStartUrl;
                m.hasStartUrl = true;
            }
            if (line->peerAddress[0]) {
                std::lock_guard<std::mutex> guard(m.peerLock);
                // The length is bounded by the array's size, since a text that fills the array may
                // have no zero byte.
                m.peerAddress.assign(line->peerAddress, ::strnlen(line->peerAddress, sizeof line->peerAddress));
            }
        }
    }
    if (m.udpEnabled.load()) {
        std::string address;
        {
            std::lock_guard<std::mutex> guard(m.peerLock);
            address = m.peerAddress;
        }
        // Outside the block above, so it uses whatever the configuration, the command line or an
        // earlier peer change left in place.
        m.udp.SetSocketAddress(address.c_str(), m.uiPort.load());
    }
}

// Binds the command socket and starts the thread that reads it. True means the thread runs and the
// state is Ready; each failure sets Failed.
bool CCommManager_StartReceiveThread(std::uint16_t port) {
    Manager& m = M();
    SimTraceWritef("CCommManager::ReceiveThread(): Using port %d for receiving packets\n", port);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Bound to the loopback address, so datagrams sent to the machine's other addresses do not
    // reach it.
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(port);
    socklen_t localLength = sizeof local;
    // The tests stop at the first failing call, so errno belongs to that call. getsockname
    // replaces the requested port in `local` with the one really bound, which matters when `port`
    // is 0.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        SimTraceWritef("CCommManager::ReceiveThread(): Winsock initialize exception: %s\n", std::strerror(errno));
        if (fd >= 0) ::close(fd);
        // Senders stop waiting for the socket and drop what they would send.
        m.receiveState.store(static_cast<int>(SimReceiveState::Failed));
        return false;
    }
    // Stored before the state becomes Ready, so a thread that sees Ready also sees the port.
    m.receivePort.store(ntohs(local.sin_port));
    std::lock_guard<std::mutex> guard(m.threadLock);
    m.stopReceive.store(false);
    // When the start succeeds, the thread owns `fd` and closes it after its loop; when it fails,
    // the function body never runs and the socket is closed here instead.
    if (!m.receiveThread.start("sim_receive", [fd] {
            ReceiveLoop(fd);
            ::close(fd);
        })) {
        ::close(fd);
        SimTraceWritef("CCommManager::ReceiveThread(): Initialize exception\n");
        m.receiveState.store(static_cast<int>(SimReceiveState::Failed));
        return false;
    }
    m.receiveState.store(static_cast<int>(SimReceiveState::Ready));
    return true;
}

SimReceiveState CCommManager_ReceiveState() { return static_cast<SimReceiveState>(M().receiveState.load()); }
// The bound port, 0 until the socket is bound; the next function gives the requested one, which
// may itself be 0.
std::uint16_t CCommManager_ReceivePort() { return M().receivePort.load(); }
std::uint16_t CCommManager_CommandPort() { return M().commandPort.load(); }
std::uint16_t CCommManager_UiPort() { return M().uiPort.load(); }

// The entry for one datagram: checks it, copies it and queues it. False means it was refused or
// the queue was full; both leave a trace line, a null pointer does not.
bool CCommManager_AcceptDatagram(const std::uint8_t* data, std::size_t length) {
    if (!data) return false;
    if (const char* fault = DatagramFault(data, length)) {
        const std::string kind = std::string("CCommManager: datagram dropped: ") + fault;
        TraceFolded(kind.c_str(), "CCommManager::ReceiveThread(): datagram of %zu bytes (type %d) dropped: %s\n",
                    length, length ? data[0] : -1, fault);
        return false;
    }
    // A navigation cancels the running application first.
    Packet packets[2];
    // The id can be read without another length test, since DatagramFault has refused phone
    // messages shorter than the header.
    const bool navigate = data[0] == PCKT_PHONE_MESSGE && IdOf(host::ByteReader(data, length)) == PHMSG_NAVIGATE_TO;
    if (navigate) CancelPacket(&packets[0]);
    // Cancel and navigation go in as one batch, all or none. Queued separately, a full queue could
    // cancel the application and then lose the navigation it was cancelled for. `internal` stays
    // false for the datagram.
    Packet& packet = packets[navigate ? 1 : 0];
    packet.bytes.assign(data, data + length);
    // A datagram the full queue drops is told of by the queue's line alone.
    return Enqueue(packets, navigate ? 2 : 1, data, length);
}

// ---- Processing ----

int CCommManager_ProcessPending(std::uint32_t waitMs) {
    // Waits up to `waitMs` for a packet, then works until the queue is empty, including packets
    // added meanwhile. Returns how many were run, 0 when the wait ran out.
    Manager& m = M();
    {
        std::unique_lock<std::mutex> guard(m.queueLock);
        SimWaitFor(guard, m.queueReady, waitMs, [&m] { return !m.queue.empty(); });
    }
    int done = 0;
    for (;;) {
        Packet packet;
        {
            // Locked for one packet at a time and released before it runs, so that its action can
            // itself queue packets.
            std::lock_guard<std::mutex> guard(m.queueLock);
            if (m.queue.empty()) break;
            packet = std::move(m.queue.front());
            m.queue.pop_front();
            // Undoes what AppendLocked added, with the same tests and the same sizes, terminating
            // zero included; the two places must be changed together.
            m.stats.length -= 1;
            m.stats.bytes -= packet.bytes.size();
            // Lowered before the cancel is run, so a cancel that arrives while this one is at work
            // is queued anew instead of being folded into it.
            if (IsCancel(packet)) m.queuedCancels -= 1;
            if (IsKey(packet)) {
                m.stats.keys -= 1;
                m.queuedKeyBytes -= packet.bytes.size();
            }
        }
        // After the shut-down message the packets are taken out unused.
        if (m.exitFlag.load()) continue;
        // An exception from one packet ends that packet alone; the task goes on with the next, and
        // the failed one still counts as done.
        try {
            ProcessMessage(packet);
        } catch (...) {
            SimTraceWritef("ProcessMessage(): General exception \n");
        }
        ++done;
    }
    return done;
}

// The body of the processing task. It has no way out of its own and sleeps in ProcessPending while
// the queue is empty.
void CCommManager_ProcessMessagesThread(SimWord) {
    for (;;) {
        // A terminated task ends here (its wait ends early).
        SimTaskCheckpoint();
        CCommManager_ProcessPending(host::kWaitForever);
    }
}

std::size_t CCommManager_QueueLength() {
    Manager& m = M();
    std::lock_guard<std::mutex> guard(m.queueLock);
    return m.queue.size();
}

SimCommandQueueStats CCommManager_QueueStats() {
    Manager& m = M();
    std::lock_guard<std::mutex> guard(m.queueLock);
    // Returns a copy made under the lock, so its numbers belong to the same moment.
    return m.stats;
}

std::size_t CCommManager_QueuedPhoneMessages(std::int16_t id) {
    Manager& m = M();
    std::lock_guard<std::mutex> guard(m.queueLock);
    std::size_t count = 0;
    // Looks at type PCKT_PHONE_MESSGE alone, so an internal action with the same number is not
    // counted.
    for (const Packet& packet : m.queue)
        if (packet.length() >= SIM_PHONE_HEADER_BYTES && packet.bytes[0] == PCKT_PHONE_MESSGE &&
            IdOf(host::ByteReader(packet.bytes.data(), packet.length())) == id)
            ++count;
    return count;
}

void CCommManager_QueueKey(int key, int pressed, int alsoRelease) {
    // Press and release go in together or not at all.
    Packet packets[2] = {
        {{PCKT_KEY_EVENT, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(pressed != 0)}, true},
        {{PCKT_KEY_EVENT, static_cast<std::uint8_t>(key), 0}, true},
    };
    // With a count of 1 the prepared release packet is simply left unused.
    Enqueue(packets, alsoRelease ? 2 : 1);
}

void CCommManager_QueueChar(int character, int flag) {
    // Stores the low 16 bits, low byte first, as ProcessMessage reads them; any higher bits of
    // `character` are dropped.
    Enqueue(Packet{{PCKT_CHARACTER, static_cast<std::uint8_t>(character & 0xFF),
                    static_cast<std::uint8_t>((character >> 8) & 0xFF), static_cast<std::uint8_t>(flag != 0)},
                   true});
}

// Queues a copy of a ready-made packet and marks it as internal, so types and ids refused from the
// socket are carried out. The checks for datagrams are not run, so the caller answers for the
// header's lengths.
int CCommManager_EnqueueInternal(const std::uint8_t* packet, std::size_t length) {
    if (!packet || length == 0) return -1;
    Packet node;
    node.bytes.assign(packet, packet + length);
    node.internal = true;
    return Enqueue(std::move(node)) ? 0 : -1;
}

// ---- Display and life cycle ----

void CCommManager_DisplayInit(int width, int height) {
    // The UI messages go out before the host is told of the display.
    if (CUIManager* ui = M().ui.load()) CCommManager_SendUiMessageList(ui->UiDisplayInit(width, height));
    SimHostLcdInitialized(width, height);
}

void CCommManager_DisplayChanged(SimFrameBitmap* frame, float light) {
    CUIManager* ui = M().ui.load();
    if (!ui || !frame) return;
    // No list means nothing to show, so the host is not given the frame either.
    SimUiMessage* list = ui->UiDisplayChanged(frame, light);
    if (!list) return;
    // The host gets the frame with its own length: depth 12 raw, the other
    // depths as their compact copy.
    const std::uint16_t depth = SimFrameBitmapDepth(frame);
    if (depth == 12)
        SimHostLcdChanged(depth, SimFrameBitmapRaw(frame), SimFrameBitmapRawSize(frame));
    else
        SimHostLcdChanged(depth, SimFrameBitmapCompact(frame), SimFrameBitmapCompactSize(frame));
    CCommManager_SendUiMessageList(list);
}

void CCommManager_PhoneStarting() {
    if (CUIManager* ui = M().ui.load()) CCommManager_SendUiMessageList(ui->UiPhoneStarting());
}

void CCommManager_PhoneStarted() {
    if (CUIManager* ui = M().ui.load()) CCommManager_SendUiMessageList(ui->UiPhoneStarted());
    // Set after the UI messages have gone out, so the running state is not visible before them.
    DeviceStateSet(SIM_DEVICE_RUNNING);
}

void CCommManager_Shutdown() {
    // Writes the remaining counts of folded lines before the shut-down messages go out.
    SimTraceFoldFlush(true);
    if (CUIManager* ui = M().ui.load()) CCommManager_SendUiMessageList(ui->UiShutdown());
    CCommManager_SendPhoneMessage(92, nullptr, nullptr, nullptr);
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
}

// ---- Sending ----

void CCommManager_SendPhoneMessage(int id, const char* a, const char* b, const char* c) {
    Manager& m = M();
    // Waits for the receive socket, which can block the caller. With UDP off or a failed socket
    // the message is dropped without a trace.
    if (!m.udpEnabled.load() || !WaitReceiveReady()) return;
    m.udp.SendMessage(id, a, b, c);
    if (id == 91) NavigateToStartUrl();
}

void CCommManager_SendUiMessage(const SimUiMessage* message) {
    // Sends this one message without following `next`; the message stays the caller's to free.
    if (message) CCommManager_SendPhoneMessage(message->id, message->a, message->b, message->c);
}

void CCommManager_SendSetting(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                              const char* c, std::size_t cLength) {
    Manager& m = M();
    // The same conditions as in CCommManager_SendPhoneMessage, but message 91 does not trigger the
    // start URL here.
    if (!m.udpEnabled.load() || !WaitReceiveReady()) return;
    m.udp.SendCounted(id, a, aLength, b, bLength, c, cLength);
}

void CCommManager_SendSetting(int id, const char* a, const char* b, const char* c) {
    // Takes the lengths from the terminating zeros; a null text counts as 0 bytes.
    CCommManager_SendSetting(id, a, a ? std::strlen(a) : 0, b, b ? std::strlen(b) : 0, c, c ? std::strlen(c) : 0);
}

void CCommManager_SendLocal(std::uint16_t port) {
    Manager& m = M();
    // Does not wait for the receive state, unlike the sends above.
    if (m.udpEnabled.load()) m.udp.SendLocal(port);
}

// Takes over the list: every message is freed, whether it was sent or not, so the caller must not
// touch it afterwards. It does not wait for the socket; while the state is Waiting it sends at
// once, and it holds back only after Failed.
void CCommManager_SendUiMessageList(SimUiMessage* list) {
    Manager& m = M();
    while (list) {
        // Read before the message is freed.
        SimUiMessage* next = list->next;
        if (list->id != -1 && m.udpEnabled.load() &&
            m.receiveState.load() != static_cast<int>(SimReceiveState::Failed)) {
            m.udp.SendMessage(list->id, list->a, list->b, list->c);
            if (list->id == 91) NavigateToStartUrl();
        }
        SimUiMessageFree(list);
        list = next;
    }
}

// ---- Packet builders ----

int SimNavigatePacketQueue(const char* url) {
    // Returns 0 when the navigation is queued, else -1. No cancel is put in front as for a
    // datagram; a caller that wants one queues it first with SimCancelAppPacketQueue.
    if (!url || !*url) {
        Device_Warning("Empty URL");
        return -1;
    }
    Packet packet;
    // The zero byte is counted in the length, so the longest URL that fits is 65534 characters.
    if (!PhoneMessage(PCKT_PHONE_MESSGE, PHMSG_NAVIGATE_TO, nullptr, 0, reinterpret_cast<const std::uint8_t*>(url),
                      std::strlen(url) + 1, true, &packet)) {
        Device_Warning("Exceeded maximum size limit");
        return -1;
    }
    return Enqueue(std::move(packet)) ? 0 : -1;
}

int SimJavaInstallPacketQueue() { return QueueInternal(SIM_INTERNAL_JAVA_INSTALL, nullptr, 0); }
int SimCancelAppPacketQueue() {
    Packet packet;
    CancelPacket(&packet);
    return Enqueue(std::move(packet)) ? 0 : -1;
}
// Queues the record's address; see QueuePointer for how long the record must live.
int SimStatusPacketQueue(void* record) { return QueuePointer(PCKT_INTERNAL, SIM_INTERNAL_STATUS, record); }
// Goes as a phone message, not as an internal packet, so it reaches PhoneMessageDispatch directly,
// where the internal flag lets it through.
int SimMidiReplyPacketQueue(void* message) { return QueuePointer(PCKT_PHONE_MESSGE, PHMSG_MIDI_REPLY, message); }

int SimPropertyPacketQueue(const char* name, const char* value) {
    if (!name || !value) return -1;
    // Builds name, zero, value, zero, the form InternalDispatch splits again. Both texts and their
    // two zeros must fit in 65535 bytes together.
    std::string both(name);
    both.push_back('\0');
    both += value;
    both.push_back('\0');
    return QueueInternal(SIM_INTERNAL_PROPERTY, both.data(), both.size());
}

int SimFilePushPacketQueue(const char* path, const char* contentType) {
    if (!path || !contentType) return -1;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        // errno is read right after fopen, before another call can change it.
        Device_Warning(errno == ENOENT ? "The filename or path could not be found" : "The file was not opened");
        return -1;
    }
    std::vector<std::uint8_t> content;
    std::uint8_t chunk[4096];
    bool tooLarge = false;
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        content.insert(content.end(), chunk, chunk + got);
        // Tested after each chunk, so a huge file is given up soon after the limit instead of
        // being read to its end. A file of exactly SIM_FILE_PUSH_MAX bytes passes.
        if (content.size() > SIM_FILE_PUSH_MAX) {
            tooLarge = true;
            break;
        }
    }
    std::fclose(file);
    if (tooLarge) {
        Device_Warning("Exceeded maximum size limit");
        return -1;
    }
    // Becomes the packet's first part: "text/plain" gives 13 + 10 + 1 = 24 bytes, and the file's
    // content follows as the rest.
    const std::string first = std::string("Content-Type:") + contentType + "\n";
    Packet packet;
    // Can fail even below SIM_FILE_PUSH_MAX, because header line and content together must fit the
    // 16-bit total.
    if (!PhoneMessage(PCKT_PHONE_MESSGE, PHMSG_PUSH_CONTENT, reinterpret_cast<const std::uint8_t*>(first.data()),
                      first.size(), content.data(), content.size(), true, &packet)) {
        Device_Warning("Exceeded maximum size limit");
        return -1;
    }
    return Enqueue(std::move(packet)) ? 0 : -1;
}

int SimPushContentPacketQueue(const char* headers, std::size_t headerLength, const std::uint8_t* data,
                              std::size_t dataLength) {
    // A null pointer counts as empty whatever length came with it, so PhoneMessage does not read
    // through it.
    if (!headers) headerLength = 0;
    if (!data) dataLength = 0;
    Packet packet;
    if (!PhoneMessage(PCKT_PHONE_MESSGE, PHMSG_PUSH_CONTENT, reinterpret_cast<const std::uint8_t*>(headers),
                      headerLength, data, dataLength, true, &packet)) {
        Device_Warning("Exceeded maximum size limit");
        return -1;
    }
    return Enqueue(std::move(packet)) ? 0 : -1;
}

int SimFunctionKeyPacketQueue(int key) {
    // Tested before the cast to one byte, which would turn 256 into key 0.
    if (key < 0 || key >= static_cast<int>(SIM_FUNCTION_KEYS)) return -1;
    return Enqueue(Packet{{PCKT_FUNCTION_KEY, static_cast<std::uint8_t>(key)}, true}) ? 0 : -1;
}

bool SimFunctionKeyPress(int key) {
    // Tested again because packets queued with CCommManager_EnqueueInternal reach this function
    // without an earlier range check.
    if (key < 0 || key >= static_cast<int>(SIM_FUNCTION_KEYS)) {
        TraceFolded("Function key: out of range", "Function key %d: there are keys 0 to %u only\n", key,
                    SIM_FUNCTION_KEYS - 1);
        return false;
    }
    char name[16];
    // Two digits with a leading zero: key 3 looks for the port "FunctionKey03".
    std::snprintf(name, sizeof name, "FunctionKey%02d", key);
    const SimHandle port = HWFind(name);
    if (port == 0) {
        TraceFolded("Function key: no port", "Function key %d: the phone has no port %s\n", key, name);
        return false;
    }
    // The key's interrupt runs its action on the change to 1; the change
    // back to 0 readies the port for the next press.
    const std::uint8_t set = 1, clear = 0;
    // Stops at the first failure: when the write of 1 fails, 0 is not written. True needs both
    // writes to succeed.
    return HWOutput(port, 1, &set) == SIM_OK && HWOutput(port, 1, &clear) == SIM_OK;
}

// Null removes the handler; MIDI replies taken from the queue after that are dropped.
void CCommManager_SetMidiReplyHandler(SimMidiReplyHandler handler) { M().midiHandler.store(handler); }

// ---- Test hooks ----

void CCommManagerResetForTest() {
    // The receive thread is ended first, so that no datagram can enter the queue once it has been
    // cleared.
    Manager& m = M();
    {
        std::lock_guard<std::mutex> guard(m.threadLock);
        m.stopReceive.store(true);
        // May take until the current poll runs out, about 100 ms. Holding threadLock here cannot
        // deadlock, since the receive thread does not take it.
        if (m.receiveThread.started()) m.receiveThread.join();
        // A fresh object, so that StartReceiveThread can start a thread again.
        m.receiveThread = host::Thread();
        m.stopReceive.store(false);
    }
    {
        std::lock_guard<std::mutex> guard(m.queueLock);
        m.queue.clear();
        // The counters must be zeroed together with the queue: a leftover cancel count would make
        // the next cancel fold into one that no longer exists.
        m.queuedCancels = 0;
        m.queuedKeyBytes = 0;
        m.stats = SimCommandQueueStats{};
    }
    m.udpEnabled.store(false);
    m.ui.store(SimUiManagerGet());
    m.browser.store(SimBrowserManagerGet());
    m.exitFlag.store(false);
    // Back to Waiting, so senders that wait for the socket block again until the next
    // StartReceiveThread.
    m.receiveState.store(static_cast<int>(SimReceiveState::Waiting));
    m.receivePort.store(0);
    m.uiPort.store(SIM_DEFAULT_UI_PORT);
    m.commandPort.store(SIM_DEFAULT_COMMAND_PORT);
    {
        std::lock_guard<std::mutex> guard(m.peerLock);
        m.peerAddress = "127.0.0.1";
    }
    {
        std::lock_guard<std::mutex> guard(m.startUrlLock);
        m.uiStartUrl.clear();
        m.hasStartUrl = false;
    }
    m.midiHandler.store(nullptr);
}
