// The WIM card's part on the booted phone: the card reader
// (coresw/servers/cardread, object 0x51, resource 0x4C) refuses the WIM
// open, so the WIM interface's start asked for the card channel, got an
// empty reader list and ended with no WIM (5); the interface is ready with
// nothing on it, and the WIM server's card requests fail at once: the WIM
// list is 5 without WIMs, a PIN status of a PIN identifier finds no WIM (5)
// and a verification no PIN (7). The https checks before it ran on the same
// phone, so a secure page does not need the card.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

#include "jvm_tls_support.h"
#include "wim_access.h"
#include "wim_pemba.h"
#include "wimi_wm.h"

namespace tls_test {
namespace {

std::uint8_t* Counted(const char* text) {
    const auto n = static_cast<std::uint8_t>(std::strlen(text));
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(1u + n));
    if (!block) return nullptr;
    block[0] = n;
    std::memcpy(block + 1, text, n);
    return block;
}

// A PIN identifier of the kind the WIM manager sends: the first PIN of a
// token of serial 0102030405.
std::uint8_t* PinReference() {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(WIM_REFERENCE_SIZE));
    if (!block) return nullptr;
    const std::uint8_t id[] = {6, 7, 0, 1, 2, 3, 4, 5};
    std::memcpy(block, id, sizeof id);
    return block;
}

struct Seen {
    std::uint8_t startResult = 0xEE;
    std::uint8_t state = 0xEE;
    std::uint8_t listStatus = 0xEE;
    std::uint8_t listCount = 0xEE;
    bool listEmpty = false;
    std::uint8_t verify = 0xEE;
    std::uint8_t pinStatus = 0xEE;
};

}  // namespace

void CheckWimCardRefused(std::ostringstream& problems) {
    auto seen = std::make_shared<Seen>();
    const bool ran = OnWimTask([seen] {
        seen->startResult = wim_access_start_result();
        seen->state = wimi_interface_state();
        WimWimListNode* wims = nullptr;
        std::uint8_t count = 0xEE;
        seen->listStatus = wim_access_wim_list(0, &wims, &count);
        seen->listCount = count;
        seen->listEmpty = wims == nullptr;
        wim_pemba_free_wim_list(wims);
        seen->verify = wim_access_pin_verify(PinReference(), Counted("1234"), wim_access_handle_new(), 1);
        seen->pinStatus = wim_access_pin_status(1, PinReference(), wim_access_handle_new(), 2);
    });
    if (!ran) {
        problems << "the WIM server's task did not run the refused card's check\n";
        return;
    }
    if (seen->startResult != WIMI_NO_WIM)
        problems << "the WIM start ended with " << int(seen->startResult) << ", not 5 (no WIM)\n";
    if (seen->state != WIMI_STATE_READY)
        problems << "the WIM interface's state is " << int(seen->state) << " after the refused card, not 0\n";
    if (seen->listStatus != WIMI_NO_WIM || seen->listCount != 0 || !seen->listEmpty)
        problems << "the WIM list answered " << int(seen->listStatus) << " with " << int(seen->listCount)
                 << " WIMs, not 5 with none\n";
    if (seen->verify != WIMI_NOT_FOUND)
        problems << "a PIN verification answered " << int(seen->verify) << ", not 7 (no such PIN)\n";
    if (seen->pinStatus != WIMI_NO_WIM)
        problems << "a PIN status answered " << int(seen->pinStatus) << ", not 5 (no WIM)\n";
}

}  // namespace tls_test
