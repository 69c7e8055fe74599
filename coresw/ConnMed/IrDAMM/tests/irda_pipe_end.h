// A test object on the link layer that plays the local far end of the pipes
// whose other end is the IrDA media module: the OBEX server's side of an
// OBEX-type pipe (object 0x2A), the PC-side user of an IrCOMM or IrDIAL
// pipe, and a local receiver of link messages that a PC sends over IrDA.
// Its objects live in a phone task of their own, which records every
// message that reaches them and answers the pipe controller's connect,
// disconnect and enable requests as an end point does (result 0).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "os.h"

namespace irpipe_end {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kTask = 13;
constexpr std::uint8_t kObex = 0x2A;      // far end of the OBEX-type pipes
constexpr std::uint8_t kTerminal = 0x2B;  // far end of the IrCOMM and IrDIAL pipes
constexpr std::uint8_t kLinkUser = 0x2C;  // receiver of the PC's link messages

// The task's entry.
void task();
// Puts the test objects into the link layer's object table (the other
// objects of the own device get no route). Call in a phone task.
void routes_install();

// A copy of every message that reached a test object, in order, with the
// phone's time (ms) at its arrival.
struct Received {
    Bytes bytes;
    std::uint32_t at_ms = 0;
};
std::vector<Received> received();
void clear();
// The first received message that matches, taken out of the record, waited
// for (bounded) while `idle` runs between looks (a peer's poll, say).
std::optional<Received> take(const std::function<bool(const Bytes&)>& match, const std::function<void()>& idle,
                             std::uint32_t limit_ms = 60000);

// Message bytes: {media, receiver device, sender device, resource, length
// (host order), receiver object, sender object} and the payload.
Bytes msg(std::uint8_t media, std::uint8_t rdev, std::uint8_t sdev, std::uint8_t resource, std::uint8_t robj,
          std::uint8_t sobj, const Bytes& payload);
// Hands the bytes to the link layer (zn_send) in a phone memory block; the
// link result (the block freed when refused). Call in a phone task.
std::uint8_t send(const Bytes& bytes);

// Field access on message bytes.
inline std::uint8_t resource(const Bytes& m) { return m.size() > 3 ? m[3] : 0; }
inline std::uint8_t id(const Bytes& m) { return m.size() > 9 ? m[9] : 0; }
inline std::uint8_t robj(const Bytes& m) { return m.size() > 6 ? m[6] : 0; }
inline Bytes payload(const Bytes& m) { return m.size() > 8 ? Bytes(m.begin() + 8, m.end()) : Bytes{}; }

}  // namespace irpipe_end
