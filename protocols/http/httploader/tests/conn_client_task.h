// A phone task of a test or benchmark that is a client of the connection
// manager: one connection layer that frees whatever comes in, on a manager
// instance of the task's own (objects 0x128..0x131) and one framework timer.
#pragma once

#include <cstdint>

#include "SimulationStart.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os.h"
#include "simulation_ext_if.h"
#include "zn.h"

namespace loader_test {

class ConnClientTask {
public:
    // `timer`: the OS timer of the task's framework timers.
    ConnClientTask(const char* class_name, const char* instance_name, std::uint16_t timer)
        : class_{&class_, &ConnLayer_Class, kEvents, 1, sizeof(Client), class_name},
          instance_{&dyn_, list_, kNoStart, numbers_, instance_name, 12, 0, 0x12},
          timers_{{timer, CM_TIMER_KIND_SHORT}},
          loop_{&instance_, timers_, 1, nullptr, nullptr, nullptr} {}

    // On the task: starts its manager and the phone's services, then serves
    // messages until `until` arrives.
    void Start(SimWord until) {
        zn_init();
        CM_TaskLoop_Init(loop_);
        ooc_new(&class_, &client_, 0, 0);
        CM_ComMgr_Register(&client_, 0, 0);
        CM_ComMgr_SetReady(&client_);
        kavo_phone_services_register();
        simulation_ext_if_init();
        SimMarkPhoneStarted();
        for (SimWord w; (w = os_msg_receive()) != until;) Handle(w);
    }
    void Handle(SimWord w) const { CM_TaskLoop_Handle(loop_, w); }
    // The client's connection layer.
    void* Self() { return &client_; }

private:
    struct Client {
        ConnLayer cl;
    };
    static OocWord In(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
        CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
        return 0;
    }
    static constexpr OocEvent kEvents[] = {{CL_MESSAGE_IN, In}, {0, nullptr}};
    static constexpr CM_StartEntry kNoStart[] = {{0, 0, nullptr}};

    OocClass class_;
    Client client_{};
    CM_ComMgrDyn dyn_{};
    CM_ComMgrRecord list_[12]{};
    std::uint16_t numbers_[11] = {0x128, 0x129, 0x12A, 0x12B, 0x12C, 0x12D, 0x12E, 0x12F, 0x130, 0x131, 0};
    CM_ComMgrInstance instance_;
    CM_TimerPair timers_[1];
    CM_TaskLoopConfig loop_;
};

}  // namespace loader_test
