// The framework tasks that differ from the plain loop in small ways only:
// file, core, monitor, tune control, versit, MIDI and Java.
#include "GroupMember.h"
#include "midi_server.h"
#include "SimMidi.h"

#include <cstddef>
#include "info_server.h"
#include "jam.h"
#include "java_server.h"
#include "kbd_server.h"
#include "light_server.h"
#include "location_server.h"
#include "mon_server.h"
#include "mtc.h"
#include "NvdServer.h"
// The content dispatcher (object 0x3A), CORE_LO member 58.
#include "cont_disp.h"
#include "srvtone.h"
#include "srvvxx.h"
#include "srvtone_tunecontrol.h"
#include "st_server.h"
#include "time_server.h"
#include "warranty_server.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "task_support.h"
#include "tasks.h"

// The file task's member of the start-up groups (object 47) is a stand-in
// until its object is built; the MIDI task's member is the MIDI server
// (object 0x30 = 48).
namespace {
const CM_StartEntry kFileStart[] = {group_member_standin_entry(47), {0, 0, nullptr}};
const CM_StartEntry kMidiStart[] = {{MIDI_SERVER_OBJECT, 0, midi_server_create}, {0, 0, nullptr}};
// The versit server (object 0x2D = 45, resource 0x5D), created at start.
const CM_StartEntry kVersitStart[] = {{VERSIT_OBJECT, 0, srvvxx_create}, {0, 0, nullptr}};
// The tone server (object 0x4A = 74 of the tune-control task).
const CM_StartEntry kTunecontrolStart[] = {{SRVTONE_OBJECT, 0, srvtone_tunecontrol_create}, {0, 0, nullptr}};
const CM_StartEntry kJavaStart[] = {{JAVA_SERVER_OBJECT, 0, java_server_create}, {0, 0, nullptr}};
}  // namespace
TASK_COMMGR_INSTANCE_START(g_file_commgr, "CM_FILE", 2, 1, kFileStart, 0)
TASK_COMMGR_INSTANCE_START(g_midi_commgr, "CM_MIDI", 3, 1, kMidiStart, 0)
TASK_COMMGR_INSTANCE_START(g_versit_commgr, "CM_VERSIT", 6, 1, kVersitStart, 0)
// The monitor server (object 0x1A).
namespace {
const CM_StartEntry kMonitorStart[] = {{MON_SERVER_OBJECT, 0, MONServer_create}, {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_monitor_commgr, "CM_MONITOR", 9, 1, kMonitorStart, 0)
// The content dispatcher (object 0x3A, created at start), the self-test
// server (object 0x24), the warranty server (object 0x27), the light server
// (object 0x2B) and the info server (object 0x26); objects 41 and 83 of the
// start-up groups are stand-ins until they are built.
namespace {
const CM_StartEntry kCoreLoStart[] = {{CONTDISP_SERVER_OBJECT, 0, ContDisp_Create},
                                      group_member_standin_entry(41),
                                      group_member_standin_entry(83),
                                      {ST_SERVER_OBJECT, 1, st_server_create},
                                      {WARRANTY_SERVER_OBJECT, 1, war_create},
                                      {LIGHT_SERVER_OBJECT, 1, LightServer_create},
                                      {INFO_SERVER_OBJECT, 1, Info_SrvMgr_create},
                                      {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_core_lo_commgr, "CM_CORE_LO", 10, 7, kCoreLoStart, 0)
// The time server (object 0x1D), the keyboard server (object 0x1B), the
// terminal-control server (object 0x28) and the location server (object
// 0x2E); object 0x1C of the basic group is the non-volatile data server's
// stand-in and 0x1E a generic member until they are built.
namespace {
const CM_StartEntry kCoreHiStart[] = {{NVD_STANDIN_OBJECT, 0, nvd_server_standin_start},
                                      {KBD_SERVER_OBJECT, 1, KBDServer_create},
                                      {TIME_SERVER_OBJECT, 1, TimeServer_create},
                                      group_member_standin_entry(0x1E),
                                      {LOCATION_SERVER_OBJECT, 1, LocationServer_create},
                                      {MTC_SERVER_OBJECT, 0, mtc_srv_create},
                                      {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_core_hi_commgr, "CM_CORE_HI", 14, 6, kCoreHiStart, 0)
TASK_COMMGR_INSTANCE_START(g_tunecontrol_commgr, "CM_TUNECONTROL", 19, 11, kTunecontrolStart, 296, 297, 298, 299,
                           300, 301, 302, 303, 304, 305, 0)
TASK_COMMGR_INSTANCE_START(g_java_commgr, "CM_JAVA", 25, 6, kJavaStart, 314, 315, 316, 317, 318, 0)

namespace {

const CM_TimerPair kMonitorTimers[] = {{66, 1}};       // MONITOR_CM_TIMER_1
const CM_TimerPair kCoreHiTimers[] = {{79, 1}};        // CORE_HI_CM_TIMER_1
const CM_TimerPair kCoreLoTimers[] = {{80, 1}};        // CORE_LO_CM_TIMER_1
const CM_TimerPair kFileTimers[] = {{86, 1}};          // FILE_CM_TIMER_1
const CM_TimerPair kMidiTimers[] = {{87, 1}};          // MIDI_CM_TIMER_1
const CM_TimerPair kTunecontrolTimers[] = {{129, 1}};  // TUNECONTROL_CM_TIMER_1
const CM_TimerPair kJavaTimers[] = {{161, 1}};         // JAVA_CM_TIMER_1

constexpr std::uint32_t kVersitStartTrace = 0x460024;
constexpr SimWord kJavaIdleTimerWord = OS_TIMER_MSG_BASE + 160;  // JAVA_IDLE_TIMER
constexpr std::uint8_t kMidiResource = SIM_MIDI_RESOURCE;

// Event blocks that a task leaves to their sender.
int KeepEvent(CM_SimpleEvent*) { return 1; }

int MidiTimer(std::uint16_t) {
    trace_task_text("MIDI handle timeout");
    return 0;
}

// A song-end block (byte 2 0xFF) asks for a message to its object carrying
// the song's 16-bit value. Every event block is freed here.
int MidiEvent(CM_SimpleEvent* e) {
    const auto* end = reinterpret_cast<const SimMidiSongEnd*>(e);
    if (reinterpret_cast<const std::uint8_t*>(e)[2] == 0xFF && end->object != 0) {
        if (std::uint8_t* msg = CM_KMFMes_Alloc(6)) {
            const auto value = static_cast<std::uint16_t>(end->song);
            msg[0] = 0;
            msg[1] = 0x14;
            msg[2] = 0;
            msg[3] = 8;
            msg[4] = static_cast<std::uint8_t>(value >> 8);
            msg[5] = static_cast<std::uint8_t>(value);
            ConnLayer_SendWithResource(reinterpret_cast<void*>(end->object), nullptr, kMidiResource, msg);
        }
    }
    trace_task_text("MIDI unrecognised messages");
    return 0;
}
static_assert(sizeof(SimMidiSongEnd) == sizeof(CM_SimpleEvent) &&
              offsetof(SimMidiSongEnd, object) == offsetof(CM_SimpleEvent, args[1]) &&
              offsetof(SimMidiSongEnd, song) == offsetof(CM_SimpleEvent, args[2]));

int JavaTimer(std::uint16_t os_timer) {
    const SimWord word = OS_TIMER_MSG_BASE + os_timer;
    if (word == kJavaIdleTimerWord) return 1;
    return jam_java_timer_expired(word);
}

}  // namespace

void FILE_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_file_commgr, kFileTimers, 1, nullptr, KeepEvent, nullptr};
    CM_TaskLoop_Run(config);
}

void CORE_LO_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_core_lo_commgr, kCoreLoTimers, 1, nullptr, nullptr,
                                             tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}

void CORE_HI_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_core_hi_commgr, kCoreHiTimers, 1, nullptr, nullptr,
                                             tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}

void MONITOR_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_monitor_commgr, kMonitorTimers, 1, nullptr, nullptr, nullptr};
    CM_TaskLoop_Run(config);
}

void TUNECONTROL_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_tunecontrol_commgr, kTunecontrolTimers, 1, nullptr, nullptr,
                                             nullptr};
    CM_TaskLoop_Run(config);
}

void VERSIT_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_versit_commgr, nullptr, 0, tasks::drop_timer, nullptr, nullptr};
    mon_trace_point(kVersitStartTrace);
    CM_TaskLoop_Run(config);
}

void MIDI_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_midi_commgr, kMidiTimers, 1, MidiTimer, MidiEvent,
                                             tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}

void JAVA_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_java_commgr, kJavaTimers, 1, JavaTimer, KeepEvent, nullptr};
    CM_TaskLoop_Init(config);
    jam_event_setup();
    for (;;) {
        const SimWord word = os_msg_receive();
        if (word == 0) continue;
        CM_TaskLoop_Handle(config, word);
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
        if (os_msg_count_read() == 0) jam_run_vm_slice();
    }
}
