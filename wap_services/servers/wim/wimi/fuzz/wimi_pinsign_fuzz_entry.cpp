/*
 * Runs one PIN or signing operation against a simulated card whose answers come from the input.
 * The first ten bytes set up an opened application with one PIN and one key, then the chosen
 * operation starts and may get a second signature queued behind it. Commands the layer sends
 * arrive in ApduSend, which checks their form and notes in globals what went out. The main loop
 * feeds answers to the head of the queue, and afterwards guard bytes, output sizes and wiped
 * values are checked. The card access table and the route are global, so they are installed before
 * the operation and cleared at the end.
 */
#include "wimi_pinsign_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wim_pemba.h"
#include "wimi_pinsign_route.h"
#include "wimi_sl_drive.h"
#include "wimi_wm_pin.h"
#include "wimi_wm_sign.h"
#include "wimi_wm_sl.h"

namespace {

// Position i in this list is a context's tag i + 1. It must be filled before an operation starts,
// as ApduSend rejects tag 0.
std::vector<WimiSlContext*> g_contexts;
std::size_t g_sent = 0;
bool g_pinSent = false;     // a PIN command with data went out
std::uint8_t g_stored = 0;  // the PIN entry's stored length

void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "wimi_pinsign_fuzz: check at line %d failed\n", line);
    std::abort();
}
// A macro, so that __LINE__ names the failing check and not the helper.
#define Check(ok) CheckAt((ok), __LINE__)

std::uint8_t Tag(const WimiSlContext* c) {
    // A context that is not in the list gets 0, which ApduSend treats as a broken rule.
    for (std::size_t i = 0; i < g_contexts.size(); ++i)
        if (g_contexts[i] == c) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

// The ISO 7816 instructions that carry PIN values: verify, change, disable, enable and reset retry
// counter.
bool PinIns(std::uint8_t ins) { return ins == 0x20 || ins == 0x24 || ins == 0x26 || ins == 0x28 || ins == 0x2C; }

void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    Check(tag != 0 && command && length >= 4 && length <= WIMI_SL_COMMAND_MAX);
    // Of the class byte only the top bit and the two low channel bits may be set.
    Check((command[0] & 0x7C) == 0);
    const std::uint8_t ins = command[1];
    // A four-byte command has no Lc, so command[4] is read only when the command is longer.
    if (PinIns(ins) && length > 4) {
        // Lc: the stored length, twice for a change or an unblocking.
        const bool two = ins == 0x24 || ins == 0x2C;
        // Values are sent padded to the stored length. With 8 stored, a verify has Lc 8 and 13
        // bytes in all, while a change has Lc 16 and 21 bytes.
        Check(g_stored <= WIMI_SL_PIN_MAX && command[4] == (two ? 2 : 1) * g_stored && length == 5u + command[4]);
        g_pinSent = true;
    }
    // The inner length at command[6] and the outer Lc must agree: an inner length of 6 gives Lc 11
    // and a command of 16 bytes.
    if (ins == 0x22 && command[2] == 0x41) Check(length == 5u + command[4] && command[4] == command[6] + 5u);
    if (ins == 0x22 && command[2] == 0xF3) Check(length == 4);
    // One byte follows the data here, so Lc 20 makes a command of 26 bytes.
    if (ins == 0x2A) Check(command[4] != 0 && length == 6u + command[4]);
    ++g_sent;
}
void Nothing(std::uint8_t) {}
const WimiSlCardAccess kAccess = {Tag, ApduSend, Nothing, Nothing, Nothing};

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    bool more() const { return at < n; }
    // Past the end this yields 0 instead of failing, so a short input still gives a full set of
    // options.
    std::uint8_t byte() { return at < n ? p[at++] : 0; }
};

bool Zero(const std::vector<std::uint8_t>& b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

int wimi_pinsign_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t choice = in.byte();
    const std::uint8_t channel = in.byte() & 0x03;
    const std::uint8_t stored = in.byte() % 16;
    const std::uint8_t firstLength = in.byte() % 12;
    const std::uint8_t secondLength = in.byte() % 12;
    const std::uint8_t flags = in.byte();
    const std::uint16_t bits = static_cast<std::uint16_t>(in.byte() * 16);
    // Reaches 510 in steps of two, so both sides of the 255-byte limit checked below are tried.
    const std::uint16_t dataLength = static_cast<std::uint16_t>(in.byte() * 2);
    const std::uint16_t outputSize = static_cast<std::uint16_t>(in.byte() * 2);
    const std::uint8_t se = in.byte();

    wimi_sl_card_access_set(&kAccess);
    wsd::route_set(wps::route);
    g_sent = 0;
    g_pinSent = false;
    g_stored = stored;
    WimiSlContext* root = wimi_sl_ctx_new(nullptr);
    if (!root) return 0;
    root->appIndex = 0;
    WimiSlContext* second = wimi_sl_ctx_new(root);
    if (second) second->appIndex = 0;
    g_contexts = {root, second};

    WimiSlApp* app = root->apps;
    // The application is marked open and its tables are filled by hand, so no opening exchange has
    // to succeed before the operation under test.
    app->open = 1;
    app->channel = (choice & 0x10) ? WIMI_SL_NO_CHANNEL : channel;
    app->se[0] = 1;
    app->se[1] = 2;
    // The high and low halves of the byte are reduced separately: 0x27 gives 2 for the application
    // and 7 % 6 = 1 for the context. Equal, different and unlisted values can all occur.
    app->currentSe = (se >> 4) % 6;
    root->se = (se & 0x0F) % 6;
    if (second) second->se = root->se;
    WimiSlPin& pin = root->pins[0];
    pin.path[0] = 0x3F;
    pin.path[1] = 0x00;
    pin.pathLength = 2;
    pin.reference = 1;
    pin.storedLength = stored;
    pin.padChar = 0xFF;
    pin.flags = flags;
    app->pinCount = 1;
    WimiSlKey& key = root->keys[0];
    const std::uint8_t keyPath[] = {0x3F, 0x00, 0x50, 0x15, 0x4B, 0x02};
    std::memcpy(key.path, keyPath, sizeof keyPath);
    key.pathLength = sizeof keyPath;
    key.keyReference = 2;
    key.modulusBits = bits;
    app->keyCount = 1;

    // Guard bytes after each buffer show a write past its end.
    constexpr std::size_t kGuard = 8;
    std::vector<std::uint8_t> first(firstLength + kGuard, 0xA5), other(secondLength + kGuard, 0xA5);
    // The PIN values hold no zero byte, so a later all-zero check proves a wipe.
    for (std::size_t i = 0; i < firstLength; ++i) first[i] = static_cast<std::uint8_t>('1' + i);
    for (std::size_t i = 0; i < secondLength; ++i) other[i] = static_cast<std::uint8_t>('5' + i);
    std::vector<std::uint8_t> toSign(dataLength + kGuard, 0x3C), out(outputSize + kGuard, 0xA5);
    WimiSlBuffer v1{first.data(), firstLength}, v2{other.data(), secondLength};
    WimiSlBuffer d{toSign.data(), dataLength}, o{out.data(), outputSize};
    std::vector<std::uint8_t> out2(300 + kGuard, 0xA5);
    WimiSlBuffer o2{out2.data(), 300};

    std::uint8_t started = 0;
    // Three bits give 0 to 7, so 6 and 7 fall back to verify and change.
    switch ((choice & 0x07) % 6) {
        case 0: started = wimi_sl_pin_verify(root, 0, &v1); break;
        case 1: started = wimi_sl_pin_change(root, 0, &v1, &v2); break;
        case 2: started = wimi_sl_pin_unblock(root, 0, &v1, &v2); break;
        case 3: started = wimi_sl_pin_disable(root, 0, &v1); break;
        case 4: started = wimi_sl_pin_enable(root, 0, &v1); break;
        case 5: started = wimi_sl_sign(root, 0, &d, &o); break;
    }
    // Values the card cannot take are refused at once.
    if ((choice & 0x07) % 6 != 5 && (firstLength > stored || stored > WIMI_SL_PIN_MAX)) Check(started != 0);
    // The output must hold a whole modulus: 1024 bits need 128 bytes, so an output of 126 has to
    // be refused at the start.
    if ((choice & 0x07) % 6 == 5 && (dataLength > 255 || dataLength == 0 || outputSize < (bits + 7) / 8))
        Check(started != 0);
    // A refused start must leave nothing behind, neither a running operation nor a queue entry.
    if (started != 0) Check(root->operation == WIMI_SL_OP_NONE && app->queue == nullptr);
    if (started == 0 && second && (choice & 0x08)) {
        const std::uint8_t queued = wimi_sl_sign(second, 0, &d, &o2);
        // Accepted but still waiting: the second context must not enter a phase while the first is
        // at the head.
        if (queued == 0) Check(second->phase == WIMI_SL_PHASE_NONE);
    }

    std::uint8_t lastAction = 0;
    for (int round = 0; round < 2000 && in.more(); ++round) {
        // The head is looked up each round because the end of one operation can bring the other
        // context to the front. With an empty queue, root's operation decides whether to stop.
        WimiSlContext* head = app->queue ? app->queue : root;
        if (head->operation == WIMI_SL_OP_NONE) break;
        const std::uint16_t length = static_cast<std::uint16_t>((in.byte() << 8 | in.byte()) % 300);
        std::uint8_t answer[300];
        std::uint16_t n = 0;
        for (; n < length && in.more(); ++n) answer[n] = in.byte();
        // Fewer than two bytes cannot hold a status word, so such an answer is delivered as a
        // transport error. This also happens when the input runs out inside an answer.
        const std::uint8_t act = n < 2 ? wsd::answer(head, in.byte(), nullptr, 0) : wsd::answer(head, 0, answer, n);
        if (act == WIMI_SL_ACT_NONE && head->operation != WIMI_SL_OP_NONE) wimi_sl_op_end(head);
        // Only root's outcome is kept; the queued signature writes to o2 and must not affect the
        // check on o.
        if (head == root && act != WIMI_SL_ACT_WAIT) lastAction = act;
    }
    for (std::size_t i = firstLength; i < first.size(); ++i) Check(first[i] == 0xA5);
    for (std::size_t i = secondLength; i < other.size(); ++i) Check(other[i] == 0xA5);
    for (std::size_t i = outputSize; i < out.size(); ++i) Check(out[i] == 0xA5);
    for (std::size_t i = 300; i < out2.size(); ++i) Check(out2[i] == 0xA5);
    Check(o.size <= outputSize && o2.size <= 300);
    if (lastAction == WIMI_SL_OP_SIGN) Check(o.size != 0);
    // A command that carried the values wiped them.
    const std::uint8_t op = (choice & 0x07) % 6;
    // The second value has to be wiped only for change and unblock (1 and 2), since the other
    // operations are never given it.
    if (g_pinSent) Check(Zero(first, firstLength) && (Zero(other, secondLength) || (op != 1 && op != 2)));
    // The command buffer held the same PIN bytes, so it must be zero over its full size, whichever
    // operation ran.
    Check(Zero(std::vector<std::uint8_t>(root->command, root->command + WIMI_SL_COMMAND_MAX), WIMI_SL_COMMAND_MAX));

    // The second context was made from root, so it is freed first.
    if (second) wimi_sl_ctx_free(second);
    wimi_sl_close_all(root);
    wimi_sl_ctx_free(root);
    g_contexts.clear();
    wsd::route_set(nullptr);
    wimi_sl_card_access_set(nullptr);
    return 0;
}

std::size_t wimi_pinsign_fuzz_commands() { return g_sent; }
