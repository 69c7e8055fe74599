// libFuzzer target: a test tool's byte stream, read message after message as
// the tool link's receive task reads it (sync search, 0x55 and 0x1D
// framings); each message is traced and framed back as the send and trace
// tasks do. Nothing is read past the stream or a message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kavo_tool_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::size_t at = 0;
    const KavoToolRead read = [&](std::uint8_t* out, std::size_t n) {
        if (size - at < n) return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    };
    while (at < size) {
        const std::uint8_t first = data[at++];
        std::vector<std::uint8_t> message;
        std::uint16_t framing = 0;
        const KavoToolFrame got = kavo_tool_frame_read(first, read, &message, &framing);
        if (got == KavoToolFrame::Failed) break;
        if (got == KavoToolFrame::Empty) continue;
        if (message.size() < 8) std::abort();
        if (framing == 0x1D && message.size() != static_cast<std::size_t>(message[4] | message[5] << 8) + 6u)
            std::abort();
        kavo_tool_trace_line(message.data(), message.size(), 0);
        const std::vector<std::uint8_t> back = kavo_tool_frame_build(message.data(), message.size(), framing == 0x1D);
        if (back.size() < message.size()) std::abort();
    }
    return 0;
}
