/*
 * Drives a contrast object with messages cut from one fuzz input and counts the answers its client
 * gets. Each run makes a new object and deletes it at the end, while the client proxy and the
 * memory and display set-up last for the whole process. Requests occupy slots even though nothing
 * is sent on, so later made-up answers with tids 0 to 9 can complete them.
 */
#include "contrast_fuzz.h"

#include <cstring>

#include "cm_connlayer.h"
#include "contrast.h"
#include "kavo_lcd_color.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

unsigned g_answers = 0;

// The client's proxy: duplicates are itself, answers are read and freed.
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord Release(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord Take(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = reinterpret_cast<std::uint8_t*>(a3);
    if (m) {
        // A status is 0 for success or 1 for a refusal.
        g_answers += m[2] <= 1 ? 1 : 0;
        CM_KMFMes_Free(m);
    }
    return 0;
}
const OocEvent kProxyEvents[] = {
    {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release}, {CL_SEND_WITH_RESOURCE, Take}, {0, nullptr}};
const OocClass kProxyClass = {&kProxyClass, &Object_Class, kProxyEvents, 3, sizeof(OocObject), "ContrastFuzzClient"};

void Once() {
    // The static initialiser runs the set-up on the first input only.
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        kavo_lcd_detect();
        return true;
    }();
    (void)done;
}

// Four entries let the selector be masked with 3; selectors 0 and 3 both give a client request.
constexpr std::uint16_t kKeys[] = {0x0E05, 0x4306, 0x4308, 0x0E05};

}  // namespace

unsigned contrast_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    Once();
    g_answers = 0;
    static OocObject client{&kProxyClass};
    void* contrast = ooc_new(&Contrast_Class, nullptr, 0, 0);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint16_t key = kKeys[data[at] & 3];
        // The length byte is capped to what is left of the input: a length of 18 with 5 bytes left
        // copies 5.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
        if (!m) break;
        std::memcpy(m, data + at + 2, length);
        if (!length) m[0] = 0;
        // MessageIn frees m, so it must not be touched after this call.
        ooc_send(contrast, CL_MESSAGE_IN, ooc_ptr(&client), ooc_ptr(m), key);
        at += 2 + length;
    }
    ooc_send0(contrast, OOC_DELETE);
    return g_answers;
}
