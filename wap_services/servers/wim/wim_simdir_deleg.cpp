// The WIM server's card delegate WIMSimDirDeleg: between the server and the
// card-side delegate WIMSimDeleg, which talks to the card reader. It passes
// the server's card requests on and turns the card side's reports into
// events of the server.
#include <cstdint>

#include "wim_simdeleg.h"
#include "ooc.h"
#include "wim_access.h"

namespace {

// Events from the server and the WIM interface's callbacks.
constexpr std::uint16_t kClose = 0x8460;
constexpr std::uint16_t kOpen = 0x6210;
constexpr std::uint16_t kSend = 0x6212;  // (second byte, length | slot << 16, data copy)
// Events to the server.
constexpr std::uint16_t kServerClosed = 0x6200;
constexpr std::uint16_t kServerChannel = 0x6201;
constexpr std::uint16_t kServerData = 0x6202;
constexpr std::uint16_t kServerReported = 0x6204;

// The card reader channel the WIM's card side uses.
constexpr std::uint8_t kReaderId = 0;

struct WimSimDirDeleg {
    const OocClass* cls;
    void* owner;      // the WIMServer
    void* cardSide;   // the WIMSimDeleg it made
    std::uint8_t reported;
};

WimSimDirDeleg* Self(void* o) { return static_cast<WimSimDirDeleg*>(o); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (void* side = Self(o)->cardSide) ooc_send0(side, WIM_SIM_DELEG_CLOSE);
    return 0;
}

OocWord Open(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (void* side = Self(o)->cardSide) ooc_send0(side, WIM_SIM_DELEG_OPEN);
    return 0;
}

OocWord Send(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    if (void* side = Self(o)->cardSide) ooc_send(side, WIM_SIM_DELEG_SEND, 0, a2, a3);
    return 0;
}

OocWord Channel(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    WimSimDirDeleg* d = Self(o);
    void* owner = d->owner;
    if (!owner) return 0;
    ooc_send2(owner, kServerChannel, 0, a2);
    if (!d->reported) {
        d->reported = 1;
        ooc_send0(owner, kServerReported);
    }
    return 0;
}

OocWord Data(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    if (void* owner = Self(o)->owner) ooc_send(owner, kServerData, 0, a2, a3);
    return 0;
}

OocWord Lost(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WimSimDirDeleg* d = Self(o);
    d->reported = 1;
    if (d->owner) ooc_send0(d->owner, kServerReported);
    return 0;
}

// The card side has deleted itself; this one goes too, then tells the server.
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    void* owner = Self(o)->owner;
    Self(o)->cardSide = nullptr;
    ooc_send0(o, OOC_DELETE);
    if (owner) ooc_send0(owner, kServerClosed);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {kClose, Close},
                            {kOpen, Open},
                            {kSend, Send},
                            {WIM_SIM_DELEG_CHANNEL, Channel},
                            {WIM_SIM_DELEG_DATA, Data},
                            {WIM_SIM_DELEG_LOST, Lost},
                            {WIM_SIM_DELEG_CLOSED, Closed},
                            {0, nullptr}};

}  // namespace

extern const OocClass WIMSimDirDeleg_Class;
const OocClass WIMSimDirDeleg_Class = {&WIMSimDirDeleg_Class, &Object_Class, kEvents, 8, sizeof(WimSimDirDeleg),
                                       "WIMSimDirDeleg"};

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WIMSimDirDeleg_Class, o, id, a1, a2, a3);
    WimSimDirDeleg* d = Self(o);
    d->owner = reinterpret_cast<void*>(a2);
    d->reported = 0;
    d->cardSide = wim_sim_deleg_create(d, kReaderId);
    return ooc_ptr(o);
}

}  // namespace

void* wim_simdir_deleg_create(void* owner) {
    return ooc_new(&WIMSimDirDeleg_Class, nullptr, ooc_ptr(owner), 0);
}
