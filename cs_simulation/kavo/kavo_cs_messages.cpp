#include "kavo_cs_messages.h"

#include <array>
#include <cstring>

#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "zn.h"

namespace {

// ---- The zone test messages ----
//
// Group 0 alternates a zone's name for the network server (114 bytes) with
// its tag for the SMS server (103 bytes for a home zone, 97 for a city zone,
// zones alternating); group 1 does the same for five tag zones.

constexpr std::uint8_t kNetResource = 0x0A;
constexpr std::uint8_t kSmsResource = 0x02;
constexpr std::uint32_t kNetBytes = 114;
constexpr std::uint32_t kSmsHomeBytes = 103;
constexpr std::uint32_t kSmsCityBytes = 97;
constexpr unsigned kGroup1First = 64;

constexpr unsigned ZoneOf(unsigned n) { return (n < kGroup1First ? n : n - kGroup1First) / 2; }
constexpr bool HomeZone(unsigned n) { return ZoneOf(n) % 2 == 0; }
constexpr std::uint32_t MessageBytes(unsigned n) {
    return n % 2 == 0 ? kNetBytes : HomeZone(n) ? kSmsHomeBytes : kSmsCityBytes;
}
constexpr std::uint32_t TotalBytes() {
    std::uint32_t total = 0;
    for (unsigned n = 0; n < KAVO_ZONE_MESSAGES; ++n) total += MessageBytes(n);
    return total;
}
constexpr std::uint32_t kTotalBytes = TotalBytes();

struct ZoneTable {
    std::array<std::uint8_t, kTotalBytes> bytes{};
    std::array<KavoZoneMessage, KAVO_ZONE_MESSAGES> rows{};
};

// The zone's name or tag: the prefix and the zone number in two digits.
constexpr unsigned ZoneText(char* out, unsigned n, bool tag) {
    const char* prefix = n < kGroup1First ? (tag ? "HZ" : "Zone ") : (tag ? "TZ" : "Tag zone ");
    unsigned k = 0;
    while (prefix[k]) {
        out[k] = prefix[k];
        ++k;
    }
    out[k++] = static_cast<char>('0' + ZoneOf(n) / 10);
    out[k++] = static_cast<char>('0' + ZoneOf(n) % 10);
    return k;
}

constexpr ZoneTable BuildZones() {
    ZoneTable t;
    std::uint32_t at = 0;
    for (unsigned n = 0; n < KAVO_ZONE_MESSAGES; ++n) {
        const std::uint32_t size = MessageBytes(n);
        t.rows[n] = {at, at + size};
        std::uint8_t* m = t.bytes.data() + at;
        const bool net = n % 2 == 0;
        const std::uint32_t payload = size - KMF_HEADER_SIZE;
        m[3] = net ? kNetResource : kSmsResource;
        m[4] = static_cast<std::uint8_t>((payload + 2) & 0xFF);  // host (little-endian) order
        m[5] = static_cast<std::uint8_t>((payload + 2) >> 8);
        std::uint8_t* p = m + KMF_HEADER_SIZE;
        p[1] = net ? KAVO_ZONE_NET_MSG : KAVO_ZONE_SMS_MSG;
        p[2] = static_cast<std::uint8_t>(ZoneOf(n));
        p[3] = 1;  // one sub-block
        std::uint8_t* s = p + 4;
        char text[16] = {};
        if (net) {
            // The name in UCS-2, big-endian, in a sub-block of 100 bytes.
            const unsigned count = ZoneText(text, n, false);
            s[0] = 0x01;
            s[1] = 100;
            s[2] = static_cast<std::uint8_t>(count);
            for (unsigned i = 0; i < count; ++i) s[5 + 2 * i] = static_cast<std::uint8_t>(text[i]);
        } else {
            const unsigned count = ZoneText(text, n, true);
            s[0] = 0x02;
            s[1] = HomeZone(n) ? 88 : 84;
            s[2] = HomeZone(n) ? 1 : 0;
            s[3] = static_cast<std::uint8_t>(count);
            for (unsigned i = 0; i < count; ++i) s[4 + i] = static_cast<std::uint8_t>(text[i]);
        }
        at += size;
    }
    return t;
}
constexpr ZoneTable kZones = BuildZones();

// ---- The toolkit messages ----

// A parameter response: status 0, then the terminal profile's first bytes.
constexpr std::uint8_t kParameterResponse[] = {0x00, KAVO_ATK_PARAMETER_RESP, 0x00, 0x00, 0xFF, 0xFF,
                                               0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00};
// A local-information request for the location information.
constexpr std::uint8_t kLocalInfoRequest[] = {0x00, KAVO_ATK_LOCAL_INFO_REQ, 0x00, 0x00};
// Generic command requests, each wrapping one proactive command.
constexpr std::uint8_t kSetUpIdleText1[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x1A, 0xD0, 0x18, 0x81, 0x03, 0x01, 0x28, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8D, 0x0D, 0x04, 0x54, 0x65, 0x73, 0x74, 0x20, 0x4E, 0x65, 0x74, 0x77, 0x6F, 0x72, 0x6B};
constexpr std::uint8_t kSetUpIdleText2[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x1A, 0xD0, 0x18, 0x81, 0x03, 0x02, 0x28, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8D, 0x0D, 0x04, 0x57, 0x65, 0x6C, 0x63, 0x6F, 0x6D, 0x65, 0x20, 0x68, 0x6F, 0x6D, 0x65};
constexpr std::uint8_t kSetUpIdleText3[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x0D, 0xD0, 0x0B, 0x81, 0x03, 0x03, 0x28, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8D, 0x00};
constexpr std::uint8_t kLaunchBrowser1[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x25, 0xD0, 0x23, 0x81, 0x03, 0x04, 0x15, 0x00, 0x82, 0x02, 0x81, 0x82, 0x31, 0x18, 0x68, 0x74, 0x74, 0x70, 0x3A, 0x2F, 0x2F, 0x77, 0x61, 0x70, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2E, 0x74, 0x65, 0x73, 0x74, 0x2F};
constexpr std::uint8_t kLaunchBrowser2[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x0D, 0xD0, 0x0B, 0x81, 0x03, 0x05, 0x15, 0x02, 0x82, 0x02, 0x81, 0x82, 0x31, 0x00};
constexpr std::uint8_t kDisplayText[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x1A, 0xD0, 0x18, 0x81, 0x03, 0x06, 0x21, 0x81, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x0D, 0x04, 0x54, 0x6F, 0x6F, 0x6C, 0x6B, 0x69, 0x74, 0x20, 0x74, 0x65, 0x73, 0x74};
constexpr std::uint8_t kGetInkey[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x19, 0xD0, 0x17, 0x81, 0x03, 0x07, 0x22, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8D, 0x0C, 0x04, 0x50, 0x72, 0x65, 0x73, 0x73, 0x20, 0x61, 0x20, 0x6B, 0x65, 0x79};
constexpr std::uint8_t kPlayTone[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x12, 0xD0, 0x10, 0x81, 0x03, 0x08, 0x20, 0x00, 0x82, 0x02, 0x81, 0x03, 0x8E, 0x01, 0x10, 0x84, 0x02, 0x01, 0x05};
constexpr std::uint8_t kSetUpMenu[] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x1D, 0xD0, 0x1B, 0x81, 0x03, 0x09, 0x25, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x04, 0x54, 0x65, 0x73, 0x74, 0x8F, 0x04, 0x01, 0x4F, 0x6E, 0x65, 0x8F, 0x04, 0x02, 0x54, 0x77, 0x6F};

template <std::size_t N>
constexpr KavoAtkMessage Row(const std::uint8_t (&payload)[N], std::uint8_t resource, const char* description) {
    return {N, payload, KAVO_ATK_SERVER_OBJECT, resource, KAVO_CANNED_TASK, description};
}

// ---- The state, touched only by the keys inside the phone OS ----

unsigned g_group = 0;
unsigned g_next = 0;
unsigned g_selected = 0;

std::uint8_t* Block(std::uint32_t size) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (block) std::memset(block, 0, size);
    return block;
}

void Send(std::uint8_t task, std::uint8_t* block) {
    if (!os_msg_send_no_wait(task, reinterpret_cast<SimWord>(block))) os_block_dealloc(block);
}

}  // namespace

const KavoZoneSequence kavo_zone_sequences[KAVO_ZONE_SEQUENCES] = {
    {"zonecomb.hzt", 0, 63},
    {"zonetag.hzt", 64, 73},
};
const KavoZoneMessage* const kavo_zone_messages = kZones.rows.data();
const std::uint8_t* const kavo_zone_message_bytes = kZones.bytes.data();

const KavoAtkMessage kavo_atk_messages[KAVO_ATK_MESSAGES] = {
    Row(kParameterResponse, 0x32, "Parameter response"),
    Row(kLocalInfoRequest, 0x16, "Local information request: location"),
    Row(kSetUpIdleText1, 0x5A, "SET UP IDLE MODE TEXT \"Test Network\""),
    Row(kSetUpIdleText2, 0x5A, "SET UP IDLE MODE TEXT \"Welcome home\""),
    Row(kSetUpIdleText3, 0x5A, "SET UP IDLE MODE TEXT, empty text (removes it)"),
    Row(kLaunchBrowser1, 0x5A, "LAUNCH BROWSER http://wap.example.test/"),
    Row(kLaunchBrowser2, 0x5A, "LAUNCH BROWSER, the default URL"),
    Row(kDisplayText, 0x5A, "DISPLAY TEXT \"Toolkit test\""),
    Row(kGetInkey, 0x5A, "GET INKEY \"Press a key\""),
    Row(kPlayTone, 0x5A, "PLAY TONE, general beep"),
    Row(kSetUpMenu, 0x5A, "SET UP MENU \"Test\" with two items"),
};

void kavo_cs_message_inject_next() {
    const KavoZoneSequence& group = kavo_zone_sequences[g_group];
    if (g_next > group.last || g_next < group.first) g_next = group.first;
    const KavoZoneMessage& row = kavo_zone_messages[g_next];
    const std::uint32_t length = row.end - row.start;
    if (std::uint8_t* block = Block(length + KAVO_ZONE_BLOCK_EXTRA)) {
        std::memcpy(block, kavo_zone_message_bytes + row.start, length);
        block[1] = ZN_DEV_OWN;
        block[2] = ZN_DEV_OWN | KAVO_INJECTED_SENDER_DEVICE;
        block[6] = KAVO_ZONE_RECEIVER_OBJECT;
        block[7] = KAVO_ZONE_SENDER_OBJECT;
        Send(KAVO_CANNED_TASK, block);
    }
    ++g_next;
}

void kavo_cs_message_select_next() { g_selected = (g_selected + 1) % KAVO_ATK_MESSAGES; }

void kavo_cs_message_send_selected() {
    const KavoAtkMessage& row = kavo_atk_messages[g_selected];
    if (!row.payload || row.length == 0) return;
    std::uint8_t* block = Block(row.length + KMF_HEADER_SIZE);
    if (!block) return;
    std::memcpy(block + KMF_HEADER_SIZE, row.payload, row.length);
    block[1] = ZN_DEV_OWN;
    block[2] = ZN_DEV_OWN | KAVO_INJECTED_SENDER_DEVICE;
    block[3] = row.resource;
    // The framework's length counts the payload and two bytes more.
    const auto length = static_cast<std::uint16_t>(row.length + 2);
    std::memcpy(block + 4, &length, sizeof length);
    block[6] = row.receiver;
    Send(row.task, block);
}

unsigned kavo_cs_message_group() { return g_group; }
unsigned kavo_cs_message_next() { return g_next; }
unsigned kavo_cs_message_selected() { return g_selected; }
