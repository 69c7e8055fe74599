// The phone's services as the runtime reaches them: one table, registered by
// the phone's entry before it binds itself to the runtime.
#include <cstddef>
#include <cstdint>

#include "MessageStorage.h"
#include "SimPhoneServices.h"
#include "WapSettings.h"
#include "hcodec.h"
#include "fs.h"
#include "kavo_phone_main.h"
#include "os_mem.h"
#include "pmm.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "tasks.h"

namespace {

bool MessageStoreOpen() { return MessageStorageInstance() != nullptr; }

void HeapCopy(void* destination, const void* source, std::size_t length) {
    RZ_Mem_Memcpy(destination, source, length);
}

int MessageStoreReceive(int kind, const std::uint8_t* pdu, std::size_t length) {
    MessageStorage* store = MessageStorageInstance();
    return store ? store->Receive(kind, pdu, length) : 0;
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
    WapSett_GetActiveSet,
    WapSett_ReadSet,
    WapSett_WriteSet,
    WapSett_ReadSetField,
    WapSett_WriteSetField,
    WapSett_ReadString,
    WapSett_WriteString,
    WapSett_Free,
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
