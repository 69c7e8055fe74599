// Recorded peers of the voice mail reader and the voice mailbox number
// delegate (their create functions under their own names, their libraries
// not linked): each records its start and lives until the test ends it.
#include "vmbx_peers.h"

#include <mutex>

#include "ooc.h"
#include "sms_msg.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_read.h"
#include "ucs2.h"

namespace vmbx_peers {
namespace {

// Stands in for both delegates by defining their create functions, so that an owner gets a small
// Peer object in their place. A create keeps the owner in the peer, and the start event sent to it
// is added to a list that the test reads as a copy. The test then ends the peer, which empties its
// slot for the next create. A create while a peer lives, or while the test has set the busy flag,
// gives null and adds to a count of refusals.
std::mutex g_lock;

struct Peer {
    const OocClass* cls;
    void* owner;
};

Peer* g_reader = nullptr;
Peer* g_number = nullptr;
bool g_reader_busy = false, g_number_busy = false;
unsigned g_reader_refused = 0, g_number_refused = 0;
std::vector<ReaderStart> g_reader_starts;
std::vector<NumberStart> g_number_starts;

std::u16string Text(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

OocWord ReaderIn(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // A start without a record is not listed, so a test sees it as no start at all.
    const auto* r = ooc_as<const SmsvmbxReadStart>(a1);
    if (!r) return 0;
    ReaderStart s{r->options_flag, r->kind, r->location, r->mailbox_index, r->menu_item, r->message != nullptr,
                  r->message ? Text(r->message->text) : u""};
    std::lock_guard<std::mutex> lock(g_lock);
    g_reader_starts.push_back(s);
    return 0;
}

// The words are cut to their low 8 bits before they are kept: a mode of 0x102 would be listed as
// 2.
OocWord NumberIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_number_starts.push_back({static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2),
                               static_cast<std::uint8_t>(a3)});
    return 0;
}

// The count in the class, 1, leaves out the closing {0, nullptr} entry; another event needs both a
// row here and a higher count.
const OocEvent kReaderEvents[] = {{SMSVMBX_READ_START, ReaderIn}, {0, nullptr}};
const OocClass kReaderClass = {&kReaderClass, &Object_Class, kReaderEvents, 1, sizeof(Peer), "smsvmbx_readApplication"};
const OocEvent kNumberEvents[] = {{SMSVMBX_START, NumberIn}, {0, nullptr}};
const OocClass kNumberClass = {&kNumberClass, &Object_Class, kNumberEvents, 1, sizeof(Peer),
                               "smsvmbx_numberApplication"};

Peer* Make(const OocClass* cls, void* owner) {
    auto* p = static_cast<Peer*>(ooc_new(cls, nullptr, 0, 0));
    if (p) p->owner = owner;
    return p;
}

}  // namespace

std::vector<ReaderStart> reader_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reader_starts;
}
std::vector<NumberStart> number_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_number_starts;
}
// A living peer stays in its slot; only the lists, busy flags and refusal counts start afresh. A
// test ends the peer itself, or the next create is refused.
void reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_reader_starts.clear();
    g_number_starts.clear();
    g_reader_busy = g_number_busy = false;
    g_reader_refused = g_number_refused = 0;
}
void reader_busy(bool busy) { g_reader_busy = busy; }
void number_busy(bool busy) { g_number_busy = busy; }
unsigned reader_refused() { return g_reader_refused; }
unsigned number_refused() { return g_number_refused; }

bool reader_end() {
    Peer* p = g_reader;
    if (!p) return false;
    g_reader = nullptr;
    ooc_send0(p, OOC_DELETE);
    return true;
}

bool number_answer(const std::u16string& number) {
    Peer* p = g_number;
    if (!p) return false;
    g_number = nullptr;
    // Read before the delete, since the peer's memory must not be used after it.
    void* owner = p->owner;
    ooc_send0(p, OOC_DELETE);
    std::vector<ucs2_char> text(number.begin(), number.end());
    text.push_back(0);
    // Sent last, with the slot already empty, so that the owner may create the next delegate while
    // it handles the answer. The text lives only until this call returns; an empty number arrives
    // as a lone terminator, not as null.
    ooc_send1(owner, SMSVMBX_NUMBER, ooc_ptr(text.data()));
    return true;
}

}  // namespace vmbx_peers

void* smsvmbx_readApplication_create(OocWord, void* owner) {
    using namespace vmbx_peers;
    if (g_reader || g_reader_busy) {
        ++g_reader_refused;
        return nullptr;
    }
    g_reader = Make(&kReaderClass, owner);
    return g_reader;
}

void* smsvmbx_numberApplication_create(OocWord, void* owner) {
    using namespace vmbx_peers;
    if (g_number || g_number_busy) {
        ++g_number_refused;
        return nullptr;
    }
    g_number = Make(&kNumberClass, owner);
    return g_number;
}
