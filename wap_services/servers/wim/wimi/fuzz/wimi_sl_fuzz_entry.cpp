/*
 * Drives the card command layer with one operation (open, select, read or update) and plays the
 * card from the remaining input bytes. ApduSend stands in for the reader: it checks each command's
 * form and counts it, but gives no answer itself. The main loop then hands answers to the context
 * at the head of the application's queue until no operation runs or the input ends. Filled guard
 * areas behind the two buffers reveal writes past their ends. The contexts are released and the
 * global card access is cleared before returning.
 */
#include "wimi_sl_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wim_pemba.h"
#include "wimi_sl_drive.h"
#include "wimi_wm_sl.h"

namespace {

// A context's tag is its position here plus one, so the list must be complete before the first
// command is sent.
std::vector<WimiSlContext*> g_contexts;
std::size_t g_sent = 0;

// A broken rule: its line on standard error, then the abort the fuzzer
// reports.
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "wimi_sl_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

std::uint8_t Tag(const WimiSlContext* c) {
    for (std::size_t i = 0; i < g_contexts.size(); ++i)
        if (g_contexts[i] == c) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

// Called by the layer for each command it sends. A tag of 0 means the sender is not one of this
// run's contexts.
void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    Check(tag != 0 && command && length >= 4 && length <= WIMI_SL_COMMAND_MAX);
    // The class byte carries a channel a class byte can hold.
    Check((command[0] & 0x7C) == 0);
    // An UPDATE BINARY carries what its Lc says.
    if (command[1] == 0xD6) Check(length == 5u + command[4] && command[4] != 0);
    ++g_sent;
}
void Nothing(std::uint8_t) {}
// The table is static because the layer keeps using it after the set call; its last three entries
// do nothing here.
const WimiSlCardAccess kAccess = {Tag, ApduSend, Nothing, Nothing, Nothing};

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    bool more() const { return at < n; }
    // Returns 0 once the input is used up, so missing option bytes read as zero.
    std::uint8_t byte() { return at < n ? p[at++] : 0; }
};

}  // namespace

int wimi_sl_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t choice = in.byte();
    const std::uint8_t channel = in.byte() & 0x03;
    // Up to 765 bytes, more than one short command can carry, so transfers needing several
    // commands are reached.
    const std::uint16_t bufferSize = static_cast<std::uint16_t>(in.byte() * 3);
    const std::uint8_t pathLength = in.byte() % 16;
    std::uint8_t path[16] = {};
    for (std::uint8_t i = 0; i < pathLength; ++i) path[i] = in.byte();

    wimi_sl_card_access_set(&kAccess);
    g_sent = 0;
    WimiSlContext* root = wimi_sl_ctx_new(nullptr);
    if (!root) return 0;
    root->appIndex = 0;
    WimiSlContext* second = wimi_sl_ctx_new(root);
    if (second) second->appIndex = 0;
    // second may be null here. That entry is harmless because lookups compare addresses of live
    // contexts.
    g_contexts = {root, second};

    // Guard bytes after each buffer show a write past its end.
    std::vector<std::uint8_t> first(bufferSize + 8u, 0xA5), other(40u + 8u, 0xA5);
    // Gives an update recognisable content; the values repeat after 256 bytes.
    for (std::uint16_t i = 0; i < bufferSize; ++i) first[i] = static_cast<std::uint8_t>(i);
    // An empty buffer is passed with a null pointer, and the read and update calls must refuse it.
    WimiSlBuffer firstBuffer{bufferSize ? first.data() : nullptr, bufferSize};
    WimiSlBuffer otherBuffer{other.data(), 40};
    WimiSlBuffer pathBuffer{path, pathLength};
    std::uint16_t fileSize = 0;

    WimiSlApp* app = root->apps;
    std::uint8_t started = 0;
    switch (choice & 0x03) {
        case 0:
            // The operation is set before the call because the answer loop stops at
            // WIMI_SL_OP_NONE and recognises an opening by this value.
            root->operation = WIMI_SL_OP_OPEN;
            started = wimi_sl_app_open(root, 0);
            break;
        case 1:
            app->open = 1;
            app->channel = (choice & 0x08) ? WIMI_SL_NO_CHANNEL : channel;
            started = wimi_sl_select_path(root, &pathBuffer, (choice & 0x10) ? &fileSize : nullptr);
            // A path is a row of two-byte file identifiers, so a start may succeed only for an
            // even, non-zero length within the limit; 7 bytes must be refused.
            Check(started != 0 || (pathLength && pathLength % 2 == 0 && pathLength <= WIMI_SL_PATH_MAX));
            break;
        case 2:
        case 3:
            app->open = 1;
            app->channel = channel;
            // The read offset comes from the same byte as the options: a choice of 0x12 reads from
            // 0x120. An update starts at 0.
            started = (choice & 0x03) == 2 ? wimi_sl_read_binary(root, static_cast<std::uint16_t>(choice << 4), &firstBuffer)
                                           : wimi_sl_update_binary(root, 0, &firstBuffer);
            Check(started != 0 || bufferSize != 0);
            break;
    }
    if (started == 0 && second && (choice & 0x04)) {
        // Queued behind the first, or refused while no channel is open.
        const std::uint8_t queued = wimi_sl_read_binary(second, 1, &otherBuffer);
        Check(queued == 0 || (queued == WIMI_SL_NO_APPLICATION && (!app->open || app->channel == WIMI_SL_NO_CHANNEL)));
        // A queued read must not have begun while the first operation is still running.
        if (queued == 0) Check(second->phase == WIMI_SL_PHASE_NONE);
    }

    for (int round = 0; round < 2000 && in.more(); ++round) {
        // Answers go to the context whose command is outstanding, which is the queue's head; root
        // is the fallback once the queue is empty.
        WimiSlContext* head = app->queue ? app->queue : root;
        if (head->operation == WIMI_SL_OP_NONE) break;
        const std::uint16_t length = static_cast<std::uint16_t>((in.byte() << 8 | in.byte()) % 300);
        std::uint8_t answer[300];
        std::uint16_t n = 0;
        for (; n < length && in.more(); ++n) answer[n] = in.byte();
        const std::uint8_t act = n < 2 ? wsd::answer(head, in.byte(), nullptr, 0) : wsd::answer(head, 0, answer, n);
        // An opening ends here once the token information is selected.
        if (head->operation == WIMI_SL_OP_OPEN && act != WIMI_SL_ACT_WAIT) wimi_sl_op_end(head);
        // When the layer asks for no further action but the operation is still set, it is ended
        // here so that the queue can move on.
        if (act == WIMI_SL_ACT_NONE && head->operation != WIMI_SL_OP_NONE) wimi_sl_op_end(head);
    }
    // Starts right after the usable bytes: a read into 30 bytes must leave bytes 30 to 37 at 0xA5.
    for (std::size_t i = bufferSize; i < first.size(); ++i) Check(first[i] == 0xA5);
    for (std::size_t i = 40; i < other.size(); ++i) Check(other[i] == 0xA5);

    // Freed before root, from which it was made; root's applications are closed before root itself
    // goes.
    if (second) wimi_sl_ctx_free(second);
    wimi_sl_close_all(root);
    wimi_sl_ctx_free(root);
    g_contexts.clear();
    wimi_sl_card_access_set(nullptr);
    return 0;
}

std::size_t wimi_sl_fuzz_commands() { return g_sent; }
