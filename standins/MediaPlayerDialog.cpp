// Stand-in until the audio and media applications land: see
// MediaPlayerDialog.h.
#include "MediaPlayerDialog.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "SimTrace.h"
#include "mms_present.h"
#include "os_mem.h"
#include "text.h"

namespace {

struct Player {
    const OocClass* cls;
    void* owner;
};

// Guards g_blocks and g_queue; the atomics do not depend on it.
std::mutex g_lock;
// The player created last, which is the one the test calls at the end act on. An older player that
// is still alive keeps its owner but is no longer reached from here.
std::atomic<Player*> g_running{nullptr};
std::atomic<bool> g_refuse{false};
std::atomic<unsigned> g_live{0};
std::atomic<unsigned> g_stops{0};
std::vector<MmPlayerBlockSeen> g_blocks;
std::deque<MmPlayerAnswer> g_queue;

// A null reference or a missing text gives an empty string, and a longer text is cut at 1024 code
// units.
std::u16string Text(const ucs2_char* ref) {
    std::u16string s;
    const ucs2_char* t = ref ? text_get(ref, text_current_language) : nullptr;
    for (; t && *t && s.size() < 1024; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// The content is the player's: it takes the source and reads it out.
void TakeContent(const CM_SourceId& id, MmPlayerBlockSeen& seen) {
    // Without content, or when no source can be made, content_taken stays false and the other
    // fields stay empty.
    if (id.category == CM_SOURCE_NONE) return;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return;
    seen.content_taken = true;
    char buffer[512];
    while (std::uint32_t n = CM_Source_Read(s, buffer, sizeof buffer)) seen.bytes.append(buffer, n);
    // Both requests answer with pointers, so the values are copied out while the source still
    // exists.
    if (auto* m = reinterpret_cast<const char*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_MIME))) seen.mime = m;
    if (auto* c = reinterpret_cast<const std::uint32_t*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_CONVERT)))
        seen.convert = *c;
    ooc_send0(s, OOC_DELETE);
}

void Free(Player* p) {
    Player* expected = p;
    // Clears g_running only while it still names this player: freeing an older player must not
    // hide a newer one.
    g_running.compare_exchange_strong(expected, nullptr);
    g_live.fetch_sub(1);
    os_block_dealloc(p);
}

// The record passes to the owner; without memory nothing is sent. Don't use p after the send,
// since the owner may stop the player in its handler and so free it.
void SendCommand(Player* p, std::uint32_t command, std::uint32_t index) {
    auto* r = static_cast<MmPlayerCommand*>(os_block_alloc(sizeof(MmPlayerCommand)));
    if (!r) return;
    r->command = command;
    r->index = index;
    ooc_send1(p->owner, MM_PLAYER_COMMAND, ooc_ptr(r));
}

// The result, then closed: the player is gone before its owner hears it.
void SendResult(Player* p, std::uint32_t code) {
    // Read before Free, which gives back the block that holds it.
    void* owner = p->owner;
    Free(p);
    auto* r = static_cast<MmPlayerResult*>(os_block_alloc(sizeof(MmPlayerResult)));
    // Without memory the result is left out, but the closed event still follows.
    if (r) {
        r->code = code;
        ooc_send1(owner, MM_PLAYER_RESULT, ooc_ptr(r));
    }
    ooc_send0(owner, MM_PLAYER_CLOSED);
}

// Serves both the first block and the next ones: it records what came, then takes at most one
// queued answer. An event without a block is recorded too and also uses up an answer.
OocWord Block(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* p = static_cast<Player*>(o);
    const auto* b = ooc_as<const MmsPlayerBlock>(a1);
    MmPlayerBlockSeen seen{};
    seen.event = id;
    if (b) {
        seen.content = b->content;
        TakeContent(b->content, seen);
        seen.title_given = b->title != nullptr;
        seen.title = Text(b->title);
        seen.right_softkey = Text(b->right_softkey);
        seen.option_texts_given = b->option_texts != nullptr;
        seen.option_count = b->option_count;
        // A null text still adds an empty entry, so positions match those in the block. The list
        // stops at MMS_PLAYER_OPTION_SLOTS, while option_count keeps the number given.
        for (std::uint8_t i = 0; b->option_texts && i < b->option_count && i < MMS_PLAYER_OPTION_SLOTS; ++i)
            seen.options.push_back(Text(b->option_texts[i]));
        seen.sound = b->sound;
        seen.mode = b->mode;
        seen.initial_option = b->initial_option;
        seen.timed_media = b->timed_media;
        seen.list_kind = b->list_kind;
        seen.current_line = b->current_line;
        seen.total_lines = b->total_lines;
    } else {
        SimTrace("MEDIA PLAYER (stand-in): event 0x%04X without a block", id);
    }
    MmPlayerAnswer answer{};
    bool now = false;
    {
        // The lock ends before the answer is sent: the owner's handler may send the next block,
        // which takes g_lock again, and a std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_lock);
        g_blocks.push_back(seen);
        if (!g_queue.empty()) {
            answer = g_queue.front();
            g_queue.pop_front();
            now = true;
        }
    }
    if (!now) return 0;
    if (answer.kind == MmPlayerAnswer::COMMAND)
        SendCommand(p, answer.value, answer.index);
    else
        SendResult(p, answer.value);
    // After SendResult the player is freed, so nothing from here on may use p.
    return 0;
}

// A stopped player sends no result, just the closed event.
OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Player*>(o);
    g_stops.fetch_add(1);
    void* owner = p->owner;
    Free(p);
    ooc_send0(owner, MM_PLAYER_CLOSED);
    return 0;
}

const OocEvent kEvents[] = {
    {MM_PLAYER_START, Block}, {MM_PLAYER_NEXT, Block}, {MM_PLAYER_STOP, Stop}, {0, nullptr}};
// The 3 counts the handlers without the closing null entry and must change with kEvents.
const OocClass kClass = {&kClass, &Object_Class, kEvents, 3, sizeof(Player), "mm_player_delegApplication (stand-in)"};

}  // namespace

void* mm_player_delegApplication_Create(OocWord, void* owner) {
    if (g_refuse) return nullptr;
    auto* p = static_cast<Player*>(os_block_alloc(sizeof(Player)));
    if (!p) return nullptr;
    p->cls = &kClass;
    p->owner = owner;
    g_live.fetch_add(1);
    g_running = p;
    return p;
}

// Leaves g_live and g_running alone: a player still open goes on counting as live and can still be
// made to report.
void mm_player_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_refuse = false;
    g_stops = 0;
    g_blocks.clear();
    g_queue.clear();
}

void mm_player_standin_refuse(bool refuse) { g_refuse = refuse; }

std::vector<MmPlayerBlockSeen> mm_player_standin_blocks() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_blocks;
}

unsigned mm_player_standin_stops() { return g_stops; }

unsigned mm_player_standin_live() { return g_live; }

void mm_player_standin_queue(const MmPlayerAnswer& answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(answer);
}

bool mm_player_standin_command(std::uint32_t command, std::uint32_t index) {
    Player* p = g_running;
    if (!p) return false;
    SendCommand(p, command, index);
    return true;
}

bool mm_player_standin_result(std::uint32_t code) {
    Player* p = g_running;
    if (!p) return false;
    SendResult(p, code);
    return true;
}
