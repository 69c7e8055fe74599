// The profiles application's decoders under arbitrary bytes.
#include "upf_fuzz.h"

#include <cstring>
#include <iterator>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "upf_app.h"

namespace {

// Drives the decoders and a newly constructed application with one input cut into steps, and
// counts the steps a decoder accepted or a message was handed over. The ports installed here are
// stubs that return fixed values. The exception is the record port, which keeps one stored record
// in memory, so a step can plant bytes that the application reads back later. The application
// object lives through the whole input, so a message meets the state left by the steps before it.
std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
int Send(void*, std::uint8_t, const std::uint8_t*, std::uint32_t) { return 0; }
int ItemText(void*, std::uint16_t, std::uint8_t, const void*, std::uint8_t) { return 0; }
void PanelEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) {}
std::uint32_t TimerCreate(void*) { return 1; }
void TimerStart(std::uint32_t, std::uint16_t) {}
void TimerStop(std::uint32_t) {}
std::uint8_t g_record[UPF_TIMED_RECORD_BYTES];
// Mode 2 copies the stored record out to the caller; another mode overwrites it.
int Record(std::uint8_t mode, std::uint8_t* bytes) {
    if (mode == 2) std::memcpy(bytes, g_record, sizeof g_record);
    else std::memcpy(g_record, bytes, sizeof g_record);
    return 0;
}
void* NoDelegate(void*) { return nullptr; }
const UpfPorts kSinks = {Register, Subscribe, Send, ItemText, PanelEvent, TimerCreate, TimerStart, TimerStop,
                         Record, NoDelegate, NoDelegate, NoDelegate, PanelEvent};

const std::uint16_t kKeys[] = {0x3902, 0x3904, 0x3906, 0x3908, 0x390B, 0x190B, 0x190D, 0x1905, 0x190F,
                               0x1910, 0x1920, 0x1800, 0x1802, 0x4A06, 0x0E54, 0x7A01, 0x1F08, 0x3001,
                               0x0308, 0x031E};
constexpr std::uint16_t kGroupAnswer = 0x0308;

}  // namespace

unsigned upf_fuzz_one(const std::uint8_t* data, std::size_t size) {
    upf_ports_use(&kSinks);
    upfApplication* app = upfApplication_get();
    // The record is static, so it is cleared before the object starts; otherwise one input's
    // outcome would depend on the input before it.
    std::memset(g_record, 0, sizeof g_record);
    ooc_new(&upfApplication_Class, app, UPF_APP_OBJECT, 0);
    ooc_send0(app, CL_START);
    unsigned taken = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        std::size_t length = data[at + 1];
        at += 2;
        // A length beyond the input is cut to what is left: in five bytes beginning {0, 200}, at
        // is 2 and length becomes 3. The loop condition keeps size - at from wrapping.
        if (length > size - at) length = size - at;
        const std::uint8_t* p = data + at;
        at += length;
        switch (selector) {
            case 0: {
                UpfTimedRecord r{};
                taken += upf_timed_record_decode(p, length, &r) ? 1u : 0u;
                break;
            }
            case 1: {
                std::uint16_t names[4][UPF_NAME_UNITS] = {};
                std::uint8_t own = 0;
                taken += upf_names_decode(p, static_cast<std::uint32_t>(length), names, &own) ? 1u : 0u;
                for (auto& n : names) taken += n[UPF_NAME_UNITS - 1] == 0 ? 0u : UPF_FUZZ_UNTERMINATED;  // always terminated
                break;
            }
            case 2: {
                std::uint8_t v = 0, s = 0, l = 0;
                for (std::uint8_t setting : {0, 2, 5, 8, 12})
                    taken += upf_setting_value(p, static_cast<std::uint32_t>(length), setting, &v, &s, &l) ? 1u : 0u;
                break;
            }
            default: {
                // The stored record that the next read of it finds: the
                // payload's bytes behind the message's first four.
                if (length >= 4 + UPF_TIMED_RECORD_BYTES) std::memcpy(g_record, p + 4, UPF_TIMED_RECORD_BYTES);
                // An empty payload still allocates one byte; the length set below is then 0.
                std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
                if (!m) break;
                if (length) std::memcpy(m, p, length);
                CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(length));
                // Selectors wrap over the 20 keys: 3 gives 0x3902, 21 gives 0x0308 and 23 gives
                // 0x3902 again.
                const std::uint16_t key = kKeys[(selector - 3) % std::size(kKeys)];
                if (key == kGroupAnswer) {
                    // The caller-group name's reader on its own as well.
                    std::uint16_t name[UPF_GROUP_NAME_UNITS];
                    // A nonzero mark, so that a decoder answering the last index without writing
                    // its terminator there is caught below.
                    name[UPF_GROUP_NAME_UNITS - 1] = 0xFFFF;
                    const std::size_t units =
                        upf_group_name_decode(m, kmf_payload_available(m), name, UPF_GROUP_NAME_UNITS);
                    if (units >= UPF_GROUP_NAME_UNITS || name[units] != 0) taken += UPF_FUZZ_UNTERMINATED;  // unterminated
                }
                ooc_send(app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
                ++taken;
                break;
            }
        }
    }
    upf_ports_use(nullptr);
    return taken;
}
