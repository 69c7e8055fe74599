/*
 * Builds two widget classes that turn the events sent to them into entries of one shared,
 * mutex-guarded list. Each class's event table sends construction to a common function and one
 * further event to a handler that records it through Note. Tests read a copy of the list or clear
 * it.
 */
#include "SoundLightWidgets.h"

#include <mutex>

#include "panel.h"

namespace {

std::mutex g_lock;
std::vector<SoundLightSeen> g_seen;

void Note(bool light, std::uint16_t event, OocWord a1) {
    std::lock_guard<std::mutex> lock(g_lock);
    // At 256 entries the oldest is dropped before the push, so the list holds the newest 256.
    if (g_seen.size() == 256) g_seen.erase(g_seen.begin());
    g_seen.push_back({light, event, a1});
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // a2 must point to the panel's child entry, which is unpacked here into the base constructor's
    // three arguments.
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const OocClass* cls = ooc_class_of(o);
    return ooc_send_super(cls, o, OOC_CONSTRUCT, entry->zone & ~PANEL_ZONE_LAST, entry->id,
                          ooc_ptr(entry->attributes));
}

OocWord LightEvent(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Note(true, static_cast<std::uint16_t>(a1), a2);
    return 0;
}
OocWord Sound(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Note(false, id, a1);
    return 0;
}

const OocEvent kLightEvents[] = {{OOC_CONSTRUCT, Construct}, {WGT_EVENT, LightEvent}, {0, nullptr}};
const OocEvent kSoundEvents[] = {{OOC_CONSTRUCT, Construct}, {0x7180, Sound}, {0, nullptr}};

}  // namespace

const WidgetClass LightWidget_Class = {
    {&LightWidget_Class.base, &CoreWidget_Class.base, kLightEvents, 2, sizeof(CoreWidget), "LightWidget"},
    nullptr, nullptr, 0, 0, nullptr};
const WidgetClass SoundWidget_Class = {
    {&SoundWidget_Class.base, &CoreWidget_Class.base, kSoundEvents, 2, sizeof(CoreWidget), "SoundWidget"},
    nullptr, nullptr, 0, 0, nullptr};

std::vector<SoundLightSeen> sound_light_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
void sound_light_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}
