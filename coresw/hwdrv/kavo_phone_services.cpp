// The phone's services as the runtime reaches them: one table, registered by
// the phone's entry before it binds itself to the runtime.
#include <cstddef>
#include <cstdint>

#include "MessageStorage.h"
#include "MmsInboxPoller.h"
#include "SimPhoneServices.h"
#include "WapSettings.h"
#include "hcodec.h"
#include "kavo_phone_main.h"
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
    SimMmsInboxPoller,
};

}  // namespace

void kavo_phone_services_register() { SimPhoneServicesRegister(&kServices); }
