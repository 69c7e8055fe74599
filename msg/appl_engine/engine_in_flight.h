// Objects in flight: an engine object handed to another task of this
// device travels as its address inside a KMF message. The sending side
// enters the address here before it sends; the receiving link takes it out
// and accepts the message only when it was there, so that no address that
// this process did not hand over (from another device, the host, or sent
// twice) is ever run. Process-wide; tasks are host threads, so every
// operation takes the table's lock.
#pragma once

#include <cstddef>
#include <cstdint>

class EngineMessage;
class MessageSink;

namespace engine_in_flight {

// Enters the address (an address may be in flight more than once, each
// entry taken once). False, nothing entered, when no memory can be had.
bool enter(const void* object);
// Takes one entry of the address out: false when it was not in flight.
bool take(const void* object);
// Entries in the table (tests).
std::size_t count();

}  // namespace engine_in_flight

// Sends `object` to the sink's peer as message `id` with `transaction`:
// an engine message whose payload is the pointer (PayloadBuffer::of_pointer),
// the pointer entered in flight first. False when the message cannot be
// made (nothing entered, nothing sent); the sink takes the message over
// otherwise, and the receiver owns the object from then on.
bool send_object(MessageSink* sink, std::uint32_t id, std::uint32_t transaction, const void* object);
