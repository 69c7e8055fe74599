// The audio server's framework object and the phone's own ports: the
// audio driver, the external amplifier, the accessory server's bias
// control, framework timers and KMF sends.
#include <array>
#include <cstring>

#include "acc_server.h"
#include "audio_srv.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "hw_audio.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_cpu.h"

extern const OocClass AudioSrv_Class;

namespace {

struct AudioSrvObject {
    ConnLayer cl;
};
AudioSrvObject g_server;
std::array<std::uint32_t, 32> g_timers{};
void* g_acc = nullptr;
void* g_energy = nullptr;
AudioSrvTap g_tap = nullptr;

std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

bool Reply(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (!to) return false;
    std::uint8_t* m = Message(b, n);
    if (!m) return false;
    ConnLayer_SendResponse(to, &g_server, m);
    return CM_ComMgr_LastZNError() == 0;
}
void Indicate(const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) CM_ComMgr_SendInd(&g_server, m);
}
void SendTo(void*& proxy, std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    if (!proxy) proxy = CM_ComMgr_FindServer(resource);
    if (!proxy) return;
    if (std::uint8_t* m = Message(b, n)) ConnLayer_SendWithResource(proxy, &g_server, resource, m);
}
void ToAccessory(const std::uint8_t* b, std::uint32_t n) { SendTo(g_acc, AUD_ACC_RESOURCE, b, n); }
void ToEnergy(const std::uint8_t* b, std::uint32_t n) { SendTo(g_energy, AUD_ENERGY_RESOURCE, b, n); }

void TimerStart(std::uint8_t user, std::uint32_t ticks) {
    if (user < g_timers.size() && g_timers[user])
        CM_Timer_Start(g_timers[user], static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}
void TimerStop(std::uint8_t user) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
void* Keep(void* sender) { return sender ? reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)) : nullptr; }
void Release(void* kept) {
    if (kept) ooc_send0(kept, CL_RELEASE);
}

void PathPower(std::uint8_t p) { hw_audio_path_power_set(p); }
void MicMode(std::uint8_t m) { hw_audio_mic_mode_set(m); }
void EarMode(std::uint8_t e) { hw_audio_ear_mode_set(e); }
void Volume(std::uint8_t v) { hw_audio_volume_set(v); }
void MicGain(std::uint8_t g) { hw_audio_mic_gain_set(g); }
void Bias(std::uint8_t which, bool on) { hw_audio_mic_bias_set(which, on ? which : 0); }
void AccBias(bool on) { acc_mic_bias_request(on ? 1 : 0, ACC_BIAS_AUDIO); }
void MicRef(std::uint8_t on) { hw_audio_micref_set(on); }
void OutputMode(std::uint8_t mode) { hw_audio_ear_hf_mode_set(mode); }
void Loopback(std::uint8_t kind, bool on) { hw_audio_loopback_set(kind, on ? 1 : 0); }
void Clock(bool on) {
    if (on) hw_audio_clock_on();
    else hw_audio_clock_off();
}
void AmpMode(std::uint8_t mode) { hw_lm4851_mode_set(mode); }
void AmpVolume(std::uint8_t volume) { hw_lm4851_volume_set(volume); }
void HwInit() {
    hw_audio_pins_init(0);
    hw_lm4851_init();
}
void Activity(bool take) {
    if (take) interrupt_nest_enter();
    else interrupt_nest_leave();
}

const AudServerPorts kPhonePorts = {Reply,   Indicate, ToAccessory, ToEnergy,  TimerStart, TimerStop, Keep,
                                    Release, PathPower, MicMode,    EarMode,   Volume,     MicGain,   Bias,
                                    AccBias, MicRef,   OutputMode,  Loopback,  Clock,      AmpMode,   AmpVolume,
                                    HwInit,  Activity};

const std::uint16_t kSubscribed[] = {0xFFFF, 0x1C2F, 0x1C32, 0x15C0, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    aud_server_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    const std::uint32_t n = kmf_payload_available(msg);
    const auto key = static_cast<std::uint16_t>(a3);
    if (g_tap) g_tap(key, msg, n);
    aud_server_message(ooc_as<void>(a1), key, msg, n);
    CM_KMFMes_Free(msg);
    return 0;
}

void DeleteAll() {
    aud_server_finalise();
    CM_Timer_DeleteSet(g_timers, AUD_TIMER_USERS);
    if (g_acc) ooc_send0(g_acc, CL_RELEASE);
    if (g_energy) ooc_send0(g_energy, CL_RELEASE);
    g_acc = g_energy = nullptr;
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&AudioSrv_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), AUD_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_Timer_CreateSet(g_timers, AUD_TIMER_USERS, o);
    g_acc = CM_ComMgr_FindServer(AUD_ACC_RESOURCE);
    g_energy = CM_ComMgr_FindServer(AUD_ENERGY_RESOURCE);
    HOST_CHECK(g_acc != nullptr && "pAccServer!=NULL");
    HOST_CHECK(g_energy != nullptr && "pAudEMServer!=NULL");
    aud_server_ports_set(&kPhonePorts);
    aud_server_construct();
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DeleteAll();
    return ooc_send_super(&AudioSrv_Class, o, id, a1, a2, a3);
}

OocWord ActivationComplete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    aud_server_activation_complete();
    return ooc_send_super(&AudioSrv_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    aud_server_deactivate();
    return ooc_send_super(&AudioSrv_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer},   {CL_MESSAGE_IN, MessageIn},
                            {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise},
                            {CL_ACTIVATION_COMPLETE, ActivationComplete},
                            {CL_DEACTIVATE, Deactivate}, {0, nullptr}};

}  // namespace

const OocClass AudioSrv_Class = {&AudioSrv_Class, &ConnLayer_Class, kEvents, 6, sizeof(AudioSrvObject), "AudioSrv"};

void* AudioSrv_new(std::uint16_t object) {
    // A server still registered in this task goes first; what an earlier
    // phone left is forgotten.
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(&g_server)) {
        DeleteAll();
    } else {
        g_timers = {};
        g_acc = g_energy = nullptr;
    }
    g_server = AudioSrvObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&AudioSrv_Class, &g_server, object, AUD_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    CM_ComMgr_SetReady(server);
    return server;
}

void AudioSrv_create(std::uint16_t object) { AudioSrv_new(object); }

void AudioSrv_delete() { DeleteAll(); }

void AudioSrv_tap_set(AudioSrvTap tap) { g_tap = tap; }

std::uint32_t AudioSrv_timer(std::uint8_t user) { return user < g_timers.size() ? g_timers[user] : 0; }
