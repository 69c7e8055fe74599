// SoundWidget and LightWidget.
#include "wgt_soundlight.h"

#include <cstring>

#include "SimTrace.h"
#include "srvtone.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_server.h"

namespace {

constexpr AttrWord kSoundDefaults[] = {
    5, attr_short(ATTR_TONE, 0), attr_short(ATTR_TONE_BYTE, 0), attr_short(ATTR_TONE_OPTION, 0xFF),
    attr_short(ATTR_TONE_OPTION_LAST, 0)};
constexpr AttrWord kLightDefaults[] = {3, attr_short(ATTR_LIGHT_TIME, 1500), attr_short(ATTR_LIGHT_MASK, 0xFF)};

CoreWidget* W(void* o) { return static_cast<CoreWidget*>(o); }
std::uint8_t Byte(void* o, std::uint16_t id) { return static_cast<std::uint8_t>(widget_attribute(o, id)); }
bool Active(void* o) { return widget_attribute(o, ATTR_ACTIVE) != 0; }

// Sends a request in the panel server's name; without a server it is freed.
void Send(std::uint8_t resource, std::uint8_t* payload) {
    if (!payload) return;
    MessageParser* s = PanelServer_get();
    if (!s) {
        SimTraceWrite("sound/light widget: no panel server, request dropped\n");
        CM_KMFMes_Free(payload);
        return;
    }
    CM_ComMgr_SendToResource(resource, s, payload);
}

// CoreWidget's construction from the panel's creation record.
void Construct(const WidgetClass& cls, void* o, OocWord record) {
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(record);
    ooc_send_super(&cls.base, o, OOC_CONSTRUCT, entry->zone & ~PANEL_ZONE_LAST, entry->id, ooc_ptr(entry->attributes));
}

// ---- SoundWidget ----

OocWord SoundConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Construct(SoundWidget_Class, o, a2);
    return 1;
}

OocWord Play(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Active(o)) return 0;
    TonePlayReq r{};
    r.tone_id = static_cast<std::uint16_t>(widget_attribute(o, ATTR_TONE));
    r.tone_type = Byte(o, ATTR_TONE_BYTE);
    r.volume = Byte(o, ATTR_TONE_OPTION);
    r.note_value = Byte(o, ATTR_TONE_OPTION_LAST);
    Send(SOUND_TONE_RESOURCE, srvtone_kmf_tone_play_req_pack(&r));
    return 0;
}

OocWord Stop(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (!Active(o)) return 0;
    const auto handle = static_cast<std::uint16_t>(a1 ? a1 : widget_attribute(o, ATTR_TONE));
    const auto tone_type = static_cast<std::uint8_t>(a2 ? a2 : Byte(o, ATTR_TONE_BYTE));
    Send(SOUND_TONE_RESOURCE, srvtone_kmf_tone_stop_req_pack(0, handle, tone_type));
    return 0;
}

// ---- LightWidget ----

OocWord LightConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Construct(LightWidget_Class, o, a2);
    W(o)->spare = Byte(o, ATTR_LIGHT_MASK);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_LIGHT_MASK, W(o)->spare);
    return ooc_ptr(o);
}

OocWord LightDeclares(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (CoreWidget_FindInList(kLightDefaults, static_cast<std::uint16_t>(a1))) return 1;
    return ooc_send_super(&LightWidget_Class.base, o, id, a1, a2, a3);
}

OocWord NoForwarding(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

bool LightsAllowed(void* o) {
    const MessageParser* s = PanelServer_get();
    return Active(o) && !(s && s->lights_blocked);
}

struct SubBlock {
    std::uint8_t id, v1, v2;
};

void LightRequest(std::uint8_t mask, std::uint8_t function, std::initializer_list<SubBlock> blocks) {
    const std::uint32_t size = 8u + 4u * static_cast<std::uint32_t>(blocks.size());
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[1] = 0x05;
    m[2] = mask;
    m[3] = function;
    m[7] = static_cast<std::uint8_t>(blocks.size());
    std::uint8_t* p = m + 8;
    for (const SubBlock& b : blocks) {
        p[0] = b.id, p[1] = 4, p[2] = b.v1, p[3] = b.v2;
        p += 4;
    }
    Send(LIGHT_RESOURCE, m);
}

std::uint8_t B(OocWord w) { return static_cast<std::uint8_t>(w); }

OocWord LightOn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (!LightsAllowed(o) || a1 == 0) return 0;
    W(o)->spare = Byte(o, ATTR_LIGHT_MASK);
    LightRequest(static_cast<std::uint8_t>(a1 & W(o)->spare), 1, {{5, B(a3), B(a2)}});
    return 0;
}

OocWord LightOff(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!LightsAllowed(o) || a1 == 0) return 0;
    LightRequest(B(a1), 2, {{5, 1, 0}});
    return 0;
}

OocWord LightFunction(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (!LightsAllowed(o) || B(a1) == 0) return 0;
    const std::uint8_t function = (id == LIGHT_FUNCTION_3 || id == LIGHT_FUNCTION_3_MODE) ? 3 : 4;
    const bool both = a2 != 0 && a3 != 0;
    if (id == LIGHT_FUNCTION_3 || id == LIGHT_FUNCTION_4) {
        if (both) {
            LightRequest(B(a1), function, {{6, B(a2), B(a3)}});
        } else {
            LightRequest(B(a1), function, {});
        }
    } else if (both) {
        LightRequest(B(a1), function, {{6, B(a2), B(a3)}, {5, 2, 0}});
    } else {
        LightRequest(B(a1), function, {{5, 2, 0}});
    }
    return 0;
}

const OocEvent kSoundEvents[] = {
    {OOC_CONSTRUCT, SoundConstruct}, {SOUND_PLAY, Play}, {SOUND_STOP, Stop}, {0, nullptr}};
const OocEvent kLightEvents[] = {
    {OOC_CONSTRUCT, LightConstruct}, {WGT_DECLARES, LightDeclares},  {WGT_EVENT, NoForwarding},
    {LIGHT_ON, LightOn},             {LIGHT_OFF, LightOff},          {LIGHT_FUNCTION_3, LightFunction},
    {LIGHT_FUNCTION_4, LightFunction}, {LIGHT_FUNCTION_3_MODE, LightFunction},
    {LIGHT_FUNCTION_4_MODE, LightFunction}, {0, nullptr}};

}  // namespace

const WidgetClass SoundWidget_Class = {
    {&SoundWidget_Class.base, &CoreWidget_Class.base, kSoundEvents, 4, sizeof(CoreWidget), "SoundWidget"},
    kSoundDefaults, nullptr, 0, 0, nullptr};
const WidgetClass LightWidget_Class = {
    {&LightWidget_Class.base, &CoreWidget_Class.base, kLightEvents, 9, sizeof(CoreWidget), "LightWidget"},
    kLightDefaults, nullptr, 0, 0, nullptr};
