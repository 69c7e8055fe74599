// What the call servers' fuzz entries share: the checks that abort on a
// fault, the seams that catch what a server sends and asks of the network,
// the count of live memory blocks and the reading of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "call_server.h"
#include "os_mem.h"

namespace csfuzz {

// Aborts unless `ok`.
void Check(bool ok);

// What a server sends: its payload length must be what it allocated; the
// message is read through and freed.
void Sent(std::uint8_t* msg);
void Indicate(CallServer*, std::uint8_t* msg);
void Reply(CallServer*, void*, std::uint8_t* msg);
void TimerStart(std::uint32_t, std::uint16_t);
void TimerDelete(std::uint32_t);

// The network's seams that only take what they are given.
void NetId(const std::uint8_t* id);
bool NetRequest(std::uint8_t, std::uint8_t);
void NetOperation(std::uint8_t);
void NetConnected(const CsCallRequest*);

// Installs the server's port, network and a DTMF handler that frees the
// request and releases its requester, with `dtmf` as the DTMF object.
void SeamsSet(const CallServerPort* port, const CallServerNetwork* net, ConnLayer* dtmf);
// Removes what SeamsSet installed.
void SeamsClear();

// The memory blocks and heap allocations live.
std::size_t LiveBlocks();

// The input, byte by byte; zeros past its end.
struct Reader {
    const std::uint8_t* data;
    std::size_t size, at;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// A text of up to 7 non-zero bytes in a memory block of its own.
char* Text(Reader& r);

// A zeroed record in a memory block.
template <class R>
R* NewRecord() {
    auto* rec = static_cast<R*>(os_block_alloc(sizeof(R)));
    std::memset(static_cast<void*>(rec), 0, sizeof(R));
    return rec;
}

}  // namespace csfuzz
