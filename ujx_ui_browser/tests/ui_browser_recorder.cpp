/*
 * Stands in for application objects and widget callbacks, and keeps what they are sent.
 * MakeRecorder registers an object whose class routes events through Any into that object's own
 * vector, which Ids and Clear work on. The Record functions append to the shared g_calls, which
 * nothing here empties, so tests clear it between cases.
 */
#include "ui_browser_recorder.h"

#include <deque>

#include "cm_commgr.h"
#include "rz_fbox_selectlist.h"
#include "rzx_mem_ujx.h"

namespace uib {

namespace {

// A deque, as growth at the end leaves earlier elements in place and handed-out pointers valid.
std::deque<Recorder> g_recorders;
std::deque<std::vector<Event>> g_events;

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kEvents[] = {{OOC_DEFAULT, Any}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(Recorder), "test recorder"};

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Ids from 0xC000 up get the superclass's handling and leave no trace; 0x421C, for instance,
    // is recorded and answered 0.
    if (id >= 0xC000) return ooc_send_super(&kClass, o, id, a1, a2, a3);
    static_cast<Recorder*>(o)->events->push_back({id, a1, a2, a3});
    return 0;
}

}  // namespace

std::vector<Call> g_calls;

Recorder* MakeRecorder(std::uint16_t object) {
    g_events.emplace_back();
    g_recorders.emplace_back();
    Recorder* r = &g_recorders.back();
    r->base.cls = &kClass;
    r->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // Set before registering, since Any dereferences it.
    r->events = &g_events.back();
    CM_ComMgr_Register(r, object, 0);
    CM_ComMgr_SetReady(r);
    return r;
}

std::vector<std::uint16_t> Ids(const Recorder* r) {
    std::vector<std::uint16_t> ids;
    for (const Event& e : *r->events) ids.push_back(e.id);
    return ids;
}

void Clear(Recorder* r) { r->events->clear(); }

std::u16string Text(const RZ_Ucs2* s) {
    std::u16string t;
    for (; s && *s; ++s) t += static_cast<char16_t>(*s);
    return t;
}

RZ_Word RecordCall(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4) {
    g_calls.push_back({a1, a2, a3, a4, u"", 0});
    return 1;
}

RZ_Word RecordPrompt(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4) {
    // Copies the text now, as the buffer may be freed after the callback.
    g_calls.push_back({a1, a2, a3, a4, Text(reinterpret_cast<const RZ_Ucs2*>(a3)), 0});
    return 1;
}

RZ_Word RecordResult(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4) {
    const auto* r = reinterpret_cast<const RZ_FBox_DialogResult*>(a1);
    // A null record gives empty text and status 0xFF.
    g_calls.push_back({a1, a2, a3, a4, r ? Text(reinterpret_cast<const RZ_Ucs2*>(r->value)) : u"", r ? r->status : RZ_Uint8{0xFF}});
    return 1;
}

RZ_Ucs2* HeapText(const std::u16string& s) {
    // One unit more for the terminator: "No" takes three. The caller owns the block.
    auto* t = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((s.size() + 1) * sizeof(RZ_Ucs2)));
    for (std::size_t i = 0; i < s.size(); ++i) t[i] = s[i];
    t[s.size()] = 0;
    return t;
}

}  // namespace uib
