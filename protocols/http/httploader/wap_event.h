// The internal event record of the protocol task's WAP code: an event id, its
// data, and a release function called through the record.
#pragma once

#include <cstdint>

struct WAP_Event {
    std::uint16_t id;
    void* data;
    void (*release)(WAP_Event* event);
    void* sender;        // named, not held
    std::uint8_t tid;    // the transaction byte of the message it came from
};

// A new event (phone memory); its release frees the data (a phone memory
// block, when still set) and the record. Null when no memory.
WAP_Event* wap_event_new(std::uint16_t id, void* data);
