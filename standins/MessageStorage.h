// Stand-in for the phone's message store: the store object registers itself
// in a process-wide pointer while it exists; incoming MMS messages are handed
// to its receive operation.
#pragma once

#include <cstddef>
#include <cstdint>

class MmsPduSink {
public:
    MmsPduSink();
    virtual ~MmsPduSink();
    MmsPduSink(const MmsPduSink&) = delete;
    MmsPduSink& operator=(const MmsPduSink&) = delete;

    // Stores an incoming message; `kind` 32 is an MMS PDU.
    virtual int Receive(int kind, const std::uint8_t* pdu, std::size_t length) = 0;
};

// The registered store, or null.
MmsPduSink* MessageStorageInstance();
