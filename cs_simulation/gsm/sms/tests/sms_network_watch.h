// What the SMS server asked the simulated network: every request SMS_TASK
// takes, recorded in SMS_TASK before it is handled (sms_sim.h's request
// watch), with the bytes of the blocks it names. For the phone as it runs
// (the booted phone, a phone of a test's own tasks): the primitives the
// SMS server posted reach SMS_TASK, which answers them as always.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sms_watch {

using Bytes = std::vector<std::uint8_t>;

struct Request {
    std::uint16_t id;
    std::uint8_t value;  // 0xC8C's reference, 0xC8D's RP cause
    // The blocks the request names, each whole as allocated (0xC8C: the
    // service-centre address and the TPDU, each with its count byte first;
    // 0xC8D: the DELIVER-REPORT, count byte first; 0xC8F, 0xC91, 0xC92:
    // the topic block); empty for none and for the constants 0xC8E, 0xC90.
    Bytes first;
    Bytes second;
    std::uint32_t ms;  // the phone's clock when SMS_TASK took it
};

// Starts watching, what was recorded before forgotten (any thread).
void Start();
// Stops watching; the record stays.
void Stop();
// What SMS_TASK took so far, in order; those of `id`.
std::vector<Request> Requests();
std::vector<Request> Of(std::uint16_t id);
// Waits until SMS_TASK took `count` requests of `id` (0: of any id), at
// most `ms` milliseconds; false at the limit.
bool Await(std::size_t count, std::uint16_t id, std::uint32_t ms);
// The bytes a counted block holds after its count byte (at most what the
// block holds).
Bytes Counted(const Bytes& block);

}  // namespace sms_watch
