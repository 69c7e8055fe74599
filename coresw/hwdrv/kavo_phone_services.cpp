// The phone's services as the runtime reaches them: one table, registered by
// the phone's entry before it binds itself to the runtime.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "SimOS.h"
#include "SimPhoneServices.h"
#include "hcodec.h"
#include "host/thread.h"
#include "kavo_rpc.h"
#include "fs.h"
#include "kavo_phone_main.h"
#include "mms_inject_link.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "tasks.h"
#include "wapsett_store.h"

namespace {

// The settings store as the runtime reads it: byte records at the offsets
// it knows.
static_assert(WAPSETT_SET_BYTES == sizeof(WapSettingSet) && WAPSETT_FIELD_BYTES == sizeof(WapDataCallRecord));
static_assert(WAPSETT_CONNECTION_TYPE == offsetof(WapSettingSet, sessionMode) &&
              2 * WAPSETT_HOME_PAGE_ID == offsetof(WapSettingSet, homePage) &&
              2 * WAPSETT_NAME_ID == offsetof(WapSettingSet, name) &&
              2 * WAPSETT_PROXY_HOST_ID == offsetof(WapSettingSet, proxies[0].address) &&
              2 * WAPSETT_PROXY_PORT == offsetof(WapSettingSet, proxies[0].port) &&
              WAPSETT_PROXY_SWITCH == offsetof(WapSettingSet, noProxy) &&
              WAPSETT_SECURITY == offsetof(WapSettingSet, security) &&
              2 * WAPSETT_FIELD_GATEWAY_ID == offsetof(WapDataCallRecord, gateway));

// The store works on the phone's memory and permanent memory, which are the
// phone tasks': a call from a host thread (the runtime's settings bridge) is
// run on the RPC task and waited for. Without a running kernel (the
// runtime's own tests) the call is made where it is.
bool OnPhoneTask() { return os_caller_is_running_task(); }

std::uint16_t RunCall(KavoNOS_RPCMsg* message) {
    (*reinterpret_cast<std::function<void()>*>(message->argument1))();
    return 0;
}

int OnPhone(const std::function<int()>& call) {
    if (OnPhoneTask()) return call();
    int result = -1;
    std::function<void()> run = [&] { result = call(); };
    if (KavoNOS_RPC(RunCall, reinterpret_cast<SimWord>(&run), 0, 0) == KAVO_RPC_FAILED) return -1;
    return result;
}

int WapActiveSet(std::uint8_t type, std::uint8_t* index) {
    return OnPhone([&] { return static_cast<int>(WapSett_GetActiveSet(type, index)); });
}
int WapReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t** record) {
    *record = nullptr;
    return OnPhone([&] {
        WapSettingSet* set = nullptr;
        const int status = WapSett_ReadSet(type, index, &set);
        *record = reinterpret_cast<std::uint8_t*>(set);
        return status;
    });
}
int WapWriteSet(std::uint8_t type, std::uint8_t index, std::uint8_t* record) {
    return OnPhone([&] { return static_cast<int>(WapSett_WriteSet(type, index, reinterpret_cast<WapSettingSet*>(record))); });
}
int WapReadSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field, std::uint8_t** record) {
    *record = nullptr;
    return OnPhone([&] { return static_cast<int>(WapSett_ReadSetField(type, index, field, record)); });
}
int WapWriteSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field, std::uint8_t* record) {
    return OnPhone([&] { return static_cast<int>(WapSett_WriteSetField(type, index, field, record)); });
}
int WapReadString(std::uint16_t id, char** text) {
    *text = nullptr;
    return OnPhone([&] { return static_cast<int>(WapSett_ReadString(id, text)); });
}
int WapWriteString(std::uint16_t id, const char* text, std::uint16_t maximum) {
    return OnPhone([&] { return static_cast<int>(WapSett_WriteString(id, text, maximum)); });
}
void WapFree(void* block) {
    OnPhone([&] {
        WapSett_Free(block);
        return 0;
    });
}

// The host's inbox hands complete MMS messages to the MMS client once the
// transport engine (0xD6) is up; the PDU travels into its task.
bool MessageStoreOpen() { return mms_inject_open(); }

void HeapCopy(void* destination, const void* source, std::size_t length) {
    RZ_Mem_Memcpy(destination, source, length);
}

// Kind 32: an MMS PDU. 1 when it was posted to the MMS client.
constexpr int kMmsPdu = 32;
int MessageStoreReceive(int kind, const std::uint8_t* pdu, std::size_t length) {
    return kind == kMmsPdu ? mms_inject_post(pdu, length) : 0;
}

void HeapFigures(std::uint32_t* allocated, std::uint32_t* free) {
    const os_heap_statistics heap = os_heap_statistics_get();
    *allocated = heap.allocated_bytes;
    *free = heap.free_bytes;
}

bool FlashFree(std::uint32_t* bytes) { return fs_drive_free_get(FS_DRIVE_FLASH, bytes) == FS_OK; }

bool FolderSize(std::uint32_t folder, std::uint32_t* bytes) { return fs_tree_size_get(folder, 1, bytes) == FS_OK; }

const SimPhoneServices kServices = {
    RZ_Mem_Malloc,
    RZ_Mem_Free,
    HeapCopy,
    RZ_Buffer_New,
    RZ_Buffer_Free,
    WapActiveSet,
    WapReadSet,
    WapWriteSet,
    WapReadSetField,
    WapWriteSetField,
    WapReadString,
    WapWriteString,
    WapFree,
    MessageStoreOpen,
    MessageStoreReceive,
    HC_DecodeHeaders,
    HC_EncodeHeaders,
    ui_event_block_alloc,
    ui_event_block_free,
    ui_event_post_from_host,
    HeapFigures,
    FlashFree,
    FolderSize,
    pmm_checkpoint,
};

}  // namespace

void kavo_phone_services_register() { SimPhoneServicesRegister(&kServices); }
