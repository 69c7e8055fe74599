#include "kavo_ui_functionkeys.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SimOS.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

SimHandle UIFunctionKeyHandles[KAVO_UI_FUNCTIONKEY_COUNT];
SimHandle KavoPrintfTraceHandle;
SimHandle KavoUiAccessoryIdHandle;

const KavoUiFunctionKeyAction kavo_ui_functionkey_table[KAVO_UI_FUNCTIONKEY_COUNT] = {
    nullptr, kavo_ui_accessory_connect, kavo_ui_accessory_disconnect,
};

void kavo_ui_functionkeys_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == IntVectorCreate(KAVO_UI_FUNCTIONKEY_VECTOR));
        HOST_ASSERT(nullptr == IntVectorAttach(KAVO_UI_FUNCTIONKEY_VECTOR, kavo_ui_functionkey_button_interrupt));
        HOST_ASSERT(SIM_OK == IntVectorEnable(KAVO_UI_FUNCTIONKEY_VECTOR));
        for (unsigned n = 0; n < KAVO_UI_FUNCTIONKEY_COUNT; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "UIFunctionKey%02u", n);
            HOST_ASSERT(SIM_OK == HWCreate(name, "UIFunctionKey", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED,
                                           0, nullptr, &UIFunctionKeyHandles[n]));
            HOST_ASSERT(SIM_OK == HWSetInterruptVector(UIFunctionKeyHandles[n], KAVO_UI_FUNCTIONKEY_VECTOR,
                                                       KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE));
        }
        HOST_ASSERT(SIM_OK == HWCreate("KavoPrintfTrace", "CommonTraces", KAVO_HW_DIRECTION_OUTPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                                       &KavoPrintfTraceHandle));
        // The text and its terminator.
        HOST_ASSERT(SIM_OK == HWCreate("PORT_UI_FUNCTIONS_ACCESSORY_ID", "UI_FUNCTIONS", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_UI_ACCESSORY_ID_MAX + 1, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                                       &KavoUiAccessoryIdHandle));
    });
}

void kavo_ui_functionkey_button_interrupt(SimWord port) {
    for (unsigned n = 0; n < KAVO_UI_FUNCTIONKEY_COUNT; ++n) {
        if (UIFunctionKeyHandles[n] != port) continue;
        std::uint8_t value = 0;
        std::uint32_t length = 1;
        if (HWInput(port, &length, &value) == SIM_OK && value != 0) {
            KavoNOS_RPC_post(kavo_ui_functionkey_run, 0, n, 0);
        }
        return;
    }
}

std::uint16_t kavo_ui_functionkey_run(KavoNOS_RPCMsg* message) {
    const SimWord key = message->argument2;
    if (key < KAVO_UI_FUNCTIONKEY_COUNT && kavo_ui_functionkey_table[key]) kavo_ui_functionkey_table[key]();
    return 1;
}

std::uint8_t kavo_ui_accessory_id_parse(const char* text) {
    return static_cast<std::uint8_t>(std::atoi(text));
}

void kavo_ui_accessory_connect() {
    char text[KAVO_UI_ACCESSORY_ID_MAX + 1] = {};
    std::uint32_t length = KAVO_UI_ACCESSORY_ID_MAX;
    if (HWInput(KavoUiAccessoryIdHandle, &length, text) != SIM_OK) length = 0;
    text[length < KAVO_UI_ACCESSORY_ID_MAX ? length : KAVO_UI_ACCESSORY_ID_MAX] = '\0';
    kavo_ui_accessory_indication(true, kavo_ui_accessory_id_parse(text), 0);
}

void kavo_ui_accessory_disconnect() { kavo_ui_accessory_indication(false, 0, 0); }

void kavo_ui_accessory_indication(bool connect, std::uint8_t identifier, std::uint16_t receiver) {
    std::uint8_t* payload = CM_KMFMes_AllocNoWait(4);
    if (!payload) return;
    payload[0] = 0;
    payload[1] = KAVO_UI_ACCESSORY_IND;
    payload[2] = connect ? identifier : 0;
    payload[3] = 0;
    std::uint8_t* h = payload - KMF_HEADER_SIZE;
    zn_media_set(h, 0);
    zn_rdev_set(h, ZN_DEV_OWN);
    zn_sdev_set(h, ZN_DEV_OWN | KAVO_UI_ACCESSORY_RESOURCE);
    zn_resource_set(h, KAVO_UI_ACCESSORY_RESOURCE);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, receiver));
    h[offsetof(KMF_HEADER, sender_obj)] = 0;
    if (receiver == 0) {
        zn_event_distribute(h, 0);
        return;
    }
    const std::uint8_t task = zn_object_task(zn_address_make(ZN_DEV_OWN, receiver));
    if (task == ZN_TASK_NONE || !os_msg_send_no_wait(task, reinterpret_cast<SimWord>(h))) kmf_block_free(h);
}
