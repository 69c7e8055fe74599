/*
 * Turns the fuzz input into a run of messages for one charge server and aborts when something the
 * server sends breaks the message format. The server's port is replaced by functions that check
 * and free each outgoing message. Requests to the SIM and security servers are also copied, so
 * that a later input message can be shaped into a matching answer. The port is set before the
 * server is constructed and reset only after it is finalised.
 */
#include "aoc_server_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "aoc_server.h"
#include "kmf_msg.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    // Past the end this gives 0 without moving on, so a message cut short by the input is filled
    // with zeros.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

void Check(bool ok) {
    // Aborts rather than asserts, so the checks also hold in builds with NDEBUG.
    if (!ok) std::abort();
}

// The requests the server sent last, kept to be answered.
std::vector<std::uint8_t> g_sim, g_security;

std::vector<std::uint8_t> Bytes(const std::uint8_t* m) { return {m, m + kmf_payload_available(m)}; }

// Every message the server sends: a live block of at least 4 bytes.
void Sent(std::uint8_t* m) {
    Check(m != nullptr && kmf_payload_available(m) >= 4);
    CM_KMFMes_Free(m);
}

// The answers: the status answers of their length with the failure flag 0
// or 1, the values answer's sub-blocks filling it exactly.
void CheckAnswer(const std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    const std::uint8_t id = m[1];
    if (id >= AOC_INFO_RESP && id <= AOC_WRITE_RESP) Check(n == AOC_STATUS_ANSWER && m[AOC_STATUS_FAILED_BYTE] <= 1);
    if (id != AOC_READ_VALUES_RESP) return;
    std::uint32_t at = 4;
    for (std::uint8_t i = 0; i < m[3]; ++i) {
        // The sub-block's header must lie inside the message before its lengths are read.
        Check(at + 4 <= n);
        const std::uint32_t a = m[at + 2], b = m[at + 3];
        // A tariff with lengths 6 and 8 takes 4 + (6 + 2) + (8 + 0) = 20 bytes.
        at += 4 + (m[at] == AOC_SB_NO_VALUES ? 0 : a + a % 4) + (m[at] == AOC_SB_TARIFF ? b + b % 4 : 0);
    }
    Check(at == n);
}
void ToClient(void*, void* requester, std::uint8_t* m) {
    Check(requester != nullptr && m != nullptr && kmf_payload_available(m) >= 4);
    CheckAnswer(m);
    Sent(m);
}
void Indicate(void*, std::uint8_t* m) {
    Check(m[0] == 0 && (m[1] == AOC_VALUE_CHANGE_IND || m[1] == AOC_LIMIT_IND));
    Sent(m);
}
void ToSim(void*, std::uint8_t* m) {
    // Copied first because Sent frees the block; a newer request replaces the one kept.
    g_sim = Bytes(m);
    Sent(m);
}
void ToSecurity(void*, std::uint8_t* m) {
    g_security = Bytes(m);
    Check(kmf_payload_available(m) == 4 && m[1] == 0x0A && m[2] == 4);
    Sent(m);
}
const AocServerPort kPort = {ToClient, Indicate, ToSim, ToSecurity};

ConnLayer g_requesters[2] = {{&ConnLayer_Class, 0x61, 0, COMMMGR_NOT_REGISTERED_INDEX},
                             {&ConnLayer_Class, 0x62, 0, COMMMGR_NOT_REGISTERED_INDEX}};

}  // namespace

int aoc_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    aoc_server_port_set(&kPort);
    g_sim.clear();
    g_security.clear();
    static AocServer server;
    aoc_server_init(&server);
    static const std::uint8_t kResources[] = {AOC_RESOURCE, AOC_SIM_RESOURCE, AOC_SECURITY_RESOURCE, 1};
    while (r.more()) {
        const std::uint8_t pick = r.byte();
        const std::uint8_t length = r.byte() % 72;
        // An empty message still gets a one-byte block; its length is set to 0 below.
        std::uint8_t* m = CM_KMFMes_Alloc(length ? length : 1);
        Check(m != nullptr);
        std::memset(m, 0, length ? length : 1);
        for (std::uint8_t i = 0; i < length; ++i) m[i] = r.byte();
        CM_KMFMes_SetLength(m, length);
        std::uint8_t resource = kResources[pick & 3];
        // Answers to what was sent last: its transaction, the answer's id,
        // its service type.
        const std::uint8_t answer = (pick >> 4) & 3;
        if (answer == 1 && g_sim.size() >= 3 && length >= 3) {
            resource = AOC_SIM_RESOURCE;
            m[0] = g_sim[0];
            m[1] = static_cast<std::uint8_t>(g_sim[1] + 1);
            m[2] = g_sim[2];
        } else if (answer == 2 && g_security.size() >= 3 && length >= 2) {
            resource = AOC_SECURITY_RESOURCE;
            m[0] = g_security[0];
            m[1] = (pick & 0x40) ? 0x0B : 0x0C;
        } else if (resource == AOC_RESOURCE && length >= 2) {
            // Folds any byte into 1 to 7: 0x14 is 20, 20 % 7 is 6, giving 7.
            m[1] = static_cast<std::uint8_t>(1 + m[1] % 7);  // the request ids
        }
        // Built after the id is rewritten, so key and message agree: resource 7 with id 5 gives
        // 0x0705.
        const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | (length >= 2 ? m[1] : 0));
        // Bit 7 drops the sender, but only when no answer mode is picked.
        void* sender = (pick & 0x80) && answer == 0 ? nullptr : &g_requesters[(pick >> 2) & 1];
        ooc_send(&server, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(m), key);
    }
    ooc_send0(&server, OOC_FINALIZE);
    aoc_server_port_set(nullptr);
    return 0;
}
