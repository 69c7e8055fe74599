// Any messages to the energy management UI application: records {key high,
// key low, length, bytes} in turn, the application started first and its
// panels answering in between. The machine reads nothing past a message and
// stays in its states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "em_ui.h"

namespace {

struct NullPort : EmUiPort {
    std::uint8_t mode = 1;
    void request(std::uint8_t, const std::uint8_t*, std::size_t) override {}
    void charger_tone() override {}
    void note(std::uint8_t, std::uint16_t) override {}
    void panel_request(std::uint8_t) override {}
    void panel_release() override {}
    void panel_command(std::uint16_t, std::uint32_t) override {}
    std::uint8_t startup_mode() override { return mode; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullPort port;
    port.mode = size > 0 ? data[0] % 3 : 1;
    EmUiMachine m(&port);
    m.start();
    std::size_t at = size > 0 ? 1 : 0;
    while (at + 3 <= size) {
        const auto key = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
        std::size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        // An exact-size copy, so that a read past the message is caught.
        const std::vector<std::uint8_t> message(data + at, data + at + length);
        at += length;
        if (key == 0) m.panel_opened(length ? message[0] : 0);
        else if (key == 1) m.panel_notified(244);
        else m.message(key, message.data(), message.size());
        const std::uint8_t s = m.state();
        if (s < 1 || s > 12 || s == 3) std::abort();
    }
    return 0;
}
