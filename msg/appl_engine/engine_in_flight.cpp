/*
 * Counts for each address how often it was handed over and not yet taken, in one table under one
 * lock, and sends object addresses as engine messages. send_object enters the address before the
 * sink gets the message, because the receiver may run at once in another thread and its take must
 * find the entry.
 */
#include "engine_in_flight.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "engine_message.h"
#include "payload_buffer.h"

namespace engine_in_flight {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}
// Address -> entries.
std::unordered_map<const void*, std::size_t>& table() {
    static std::unordered_map<const void*, std::size_t> t;
    return t;
}

}  // namespace

bool enter(const void* object) {
    std::lock_guard<std::mutex> hold(lock());
    try {
        // A missing address starts at 0, so two enters allow two takes and a third returns false.
        ++table()[object];
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool take(const void* object) {
    std::lock_guard<std::mutex> hold(lock());
    auto at = table().find(object);
    if (at == table().end()) return false;
    // An entry at 0 is erased, so the table holds only addresses in flight.
    if (--at->second == 0) table().erase(at);
    return true;
}

std::size_t count() {
    std::lock_guard<std::mutex> hold(lock());
    std::size_t n = 0;
    for (const auto& [object, entries] : table()) n += entries;
    return n;
}

}  // namespace engine_in_flight

bool send_object(MessageSink* sink, std::uint32_t id, std::uint32_t transaction, const void* object) {
    if (!sink) return false;
    PayloadBuffer* payload = PayloadBuffer::of_pointer(object);
    if (!payload) return false;
    auto* message = new EngineMessage(payload, id, transaction);
    if (!message) {
        delete payload;
        return false;
    }
    if (!engine_in_flight::enter(object)) {
        // The message owns the payload by now, so deleting the message releases both.
        delete message;
        return false;
    }
    sink->send(message);
    return true;
}
