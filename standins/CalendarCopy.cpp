/*
 * Acts out a copy dialog that answers as soon as it is started. Creation ties the single live
 * object to an owner; start records the note, deletes the object and sends the scripted result,
 * then the closed event. Ending it deletes it silently, so the object must not be used after
 * either event.
 */
#include "CalendarCopy.h"

#include <cstring>
#include <mutex>

namespace {

struct Copy {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
Copy* g_live = nullptr;
bool g_busy = false;
std::uint32_t g_result = 2;
std::vector<std::array<std::uint8_t, CLDR_NOTE_BYTES>> g_notes;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* c = static_cast<Copy*>(o);
    std::uint32_t result = 0;
    {
        // Released before the sends below, so an owner's handler can call the locking test
        // functions without deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        std::array<std::uint8_t, CLDR_NOTE_BYTES> note{};
        // A null note is still recorded, as 68 zero bytes.
        if (const auto* p = ooc_as<const std::uint8_t>(a1)) std::memcpy(note.data(), p, note.size());
        g_notes.push_back(note);
        result = g_result;
    }
    // Read before the delete frees it. Clearing g_live before the answers lets the owner create
    // another copy while handling them.
    void* owner = c->owner;
    g_live = nullptr;
    ooc_send0(c, OOC_DELETE);
    // Lives on the stack, so the owner must copy it during the send.
    std::uint8_t record[4];
    std::memcpy(record, &result, sizeof record);
    ooc_send1(owner, CLDR_COPY_RESULT, ooc_ptr(record));
    ooc_send0(owner, CLDR_COPY_CLOSED);
    return 0;
}

OocWord End(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_live == o) g_live = nullptr;
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kEvents[] = {{CLDR_COPY_START, Start}, {CLDR_COPY_END, End}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(Copy), "cldr_copy_standin_create"};

}  // namespace

void* cldr_copy_standin_create(OocWord, void* owner) {
    if (g_live || g_busy) return nullptr;
    g_live = static_cast<Copy*>(ooc_new(&kClass, nullptr, 0, 0));
    if (g_live) g_live->owner = owner;
    return g_live;
}

void cldr_copy_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_result = 2;
    g_notes.clear();
}
void cldr_copy_standin_busy(bool busy) { g_busy = busy; }
void cldr_copy_standin_result(std::uint32_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_result = result;
}
std::vector<std::array<std::uint8_t, CLDR_NOTE_BYTES>> cldr_copy_standin_notes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_notes;
}
