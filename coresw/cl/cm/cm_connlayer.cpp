#include "cm_connlayer.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "os_mem.h"

namespace {

// The link address of object `number` on `device`.
zn_address AddressOf(std::uint8_t device, std::uint16_t number) {
    return zn_address_make(device & 0xFC, number & 0x3FF);
}

std::uint8_t ResourceOf(const void* obj) { return static_cast<const ConnLayer*>(obj)->resource; }
std::uint16_t NumberOf(const void* obj) { return static_cast<const ConnLayer*>(obj)->object; }

// ---- ConnLayer ----

OocWord LocalSend(ConnLayer* self, void* sender, std::uint8_t resource, std::uint8_t* msg) {
    std::uint8_t* h = msg - KMF_HEADER_SIZE;
    const std::uint16_t s = sender ? NumberOf(sender) : 0;
    zn_receiver_set(h, AddressOf(ZN_DEV_OWN, self->object));
    zn_sender_set(h, AddressOf(ZN_DEV_OWN, s));
    zn_resource_set(h, resource);
    CM_ComMgr_TraceSend(h, msg);
    if (!HOST_CHECK(self->app_index != COMMMGR_NOT_REGISTERED_INDEX)) {
        CM_KMFMes_Free(msg);
        return 0;
    }
    // The sender must be registered here: its index travels in the header.
    const std::uint16_t ri = self->app_index;
    const std::uint16_t si = sender && !CL_IsProxy(sender) ? static_cast<ConnLayer*>(sender)->app_index : 0xFF;
    kmf_queue_receiver_set(h, ri);
    kmf_queue_sender_set(h, si);
    CM_ComMgr_PostLocal(h);
    return 0;
}

OocWord CL_SendRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* self = static_cast<ConnLayer*>(o);
    return LocalSend(self, ooc_as<void>(a1), self->resource, ooc_as<std::uint8_t>(a2));
}
OocWord CL_SendResponse(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return LocalSend(static_cast<ConnLayer*>(o), ooc_as<void>(a1), a1 ? ResourceOf(ooc_as<void>(a1)) : 0,
                     ooc_as<std::uint8_t>(a2));
}
OocWord CL_SendWithRes(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return LocalSend(static_cast<ConnLayer*>(o), ooc_as<void>(a1), static_cast<std::uint8_t>(a2),
                     ooc_as<std::uint8_t>(a3));
}
OocWord CL_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord CL_Release(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord CL_IsLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
OocWord CL_Address(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return zn_address_make(ZN_DEV_OWN, NumberOf(o));
}
OocWord CL_Lifecycle(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord CL_MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    host::assert_report("message to a class without a message-in handler", __FILE__, __LINE__);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
OocWord CL_Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_send1(o, CL_LIFECYCLE, 0); }
OocWord CL_ActComplete(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_send1(o, CL_LIFECYCLE, 1); }
OocWord CL_Deactivate(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord CL_Finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (static_cast<ConnLayer*>(o)->app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return 0;
}
OocWord CL_RemoteCreated(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (a2) ooc_send0(ooc_as<void>(a2), CL_RELEASE);
    return 0;
}
OocWord CL_Undeliverable(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord CL_ClassDefined(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    host::assert_report("event 0xC017 without a class handler", __FILE__, __LINE__);
    return 0;
}

const OocEvent kConnLayerEvents[] = {
    {CL_SEND_REQUEST, CL_SendRequest}, {CL_SEND_RESPONSE, CL_SendResponse}, {CL_SEND_WITH_RESOURCE, CL_SendWithRes},
    {CL_DUPLICATE, CL_Duplicate},      {CL_RELEASE, CL_Release},            {CL_IS_LOCAL, CL_IsLocal},
    {CL_ADDRESS, CL_Address},          {CL_LIFECYCLE, CL_Lifecycle},        {CL_MESSAGE_IN, CL_MessageIn},
    {CL_START, CL_Start},              {CL_ACTIVATION_COMPLETE, CL_ActComplete}, {CL_DEACTIVATE, CL_Deactivate},
    {OOC_FINALIZE, CL_Finalize},       {CL_REMOTE_CREATED, CL_RemoteCreated}, {CL_UNDELIVERABLE, CL_Undeliverable},
    {CL_CLASS_DEFINED, CL_ClassDefined}, {0, nullptr},
};

// ---- Proxies ----

OocWord ProxySend(CLProxy* p, void* sender, std::uint8_t resource, std::uint8_t* msg) {
    std::uint8_t* h = msg - KMF_HEADER_SIZE;
    const std::uint16_t s = sender ? NumberOf(sender) : 0;
    zn_media_set(h, p->media);
    zn_receiver_set(h, AddressOf(p->zolari_device, p->object));
    zn_sender_set(h, AddressOf(ZN_DEV_OWN, s));
    zn_resource_set(h, resource);
    return CM_ComMgr_ZnSend(h);
}
OocWord P_SendRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = static_cast<CLProxy*>(o);
    return ProxySend(p, ooc_as<void>(a1), p->resource, ooc_as<std::uint8_t>(a2));
}
OocWord P_SendResponse(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return ProxySend(static_cast<CLProxy*>(o), ooc_as<void>(a1), a1 ? ResourceOf(ooc_as<void>(a1)) : 0,
                     ooc_as<std::uint8_t>(a2));
}
OocWord P_SendWithRes(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return ProxySend(static_cast<CLProxy*>(o), ooc_as<void>(a1), static_cast<std::uint8_t>(a2),
                     ooc_as<std::uint8_t>(a3));
}
OocWord CopyAs(void* o, const OocClass* cls) {
    auto* copy = static_cast<CLProxy*>(os_block_alloc(sizeof(CLProxy)));
    if (!copy) return 0;
    std::memcpy(copy, o, sizeof(CLProxy));
    copy->cls = cls;
    return ooc_ptr(copy);
}
OocWord P_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return CopyAs(o, &CLProxy_Class); }
OocWord P_Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (HOST_CHECK(os_block_known(o))) os_block_dealloc(o);
    return 0;
}
OocWord P_IsLocal(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return (static_cast<CLProxy*>(o)->zolari_device & 0xFC) == ZN_DEV_OWN ? 1 : 0;
}
OocWord P_Address(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<CLProxy*>(o);
    return zn_address_make(p->zolari_device, p->object);
}
OocWord Auto_Release(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord BB_Discard(void*, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    host::assert_report("message sent to a bit bucket", __FILE__, __LINE__);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(id == CL_SEND_WITH_RESOURCE ? a3 : a2));
    return 0;
}
OocWord BB_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return CopyAs(o, &CLProxyBitBucketHeap_Class);
}

const OocEvent kProxyEvents[] = {
    {CL_SEND_REQUEST, P_SendRequest}, {CL_SEND_RESPONSE, P_SendResponse}, {CL_SEND_WITH_RESOURCE, P_SendWithRes},
    {CL_DUPLICATE, P_Duplicate},      {CL_RELEASE, P_Release},            {CL_IS_LOCAL, P_IsLocal},
    {CL_ADDRESS, P_Address},          {0, nullptr},
};
const OocEvent kAutoEvents[] = {{CL_RELEASE, Auto_Release}, {0, nullptr}};
const OocEvent kNoEvents[] = {{0, nullptr}};
const OocEvent kBitBucketEvents[] = {
    {CL_SEND_REQUEST, BB_Discard}, {CL_SEND_RESPONSE, BB_Discard}, {CL_SEND_WITH_RESOURCE, BB_Discard},
    {CL_DUPLICATE, BB_Duplicate},  {0, nullptr},
};

}  // namespace

const OocClass ConnLayer_Class = {&ConnLayer_Class, &Object_Class, kConnLayerEvents, 0, sizeof(ConnLayer),
                                  "ConnLayer"};
const OocClass CLProxy_Class = {&CLProxy_Class, &ConnLayer_Class, kProxyEvents, 0, sizeof(CLProxy), "CLProxy"};
const OocClass CLProxyAuto_Class = {&CLProxyAuto_Class, &CLProxy_Class, kAutoEvents, 0, sizeof(CLProxy),
                                    "CLProxyAuto"};
const OocClass CLProxyMenu_Class = {&CLProxyMenu_Class, &CLProxyAuto_Class, kNoEvents, 0, sizeof(CLProxy),
                                    "CLProxyMenu"};
const OocClass CLProxyBitBucketHeap_Class = {&CLProxyBitBucketHeap_Class, &CLProxy_Class, kBitBucketEvents, 0,
                                             sizeof(CLProxy), "CLProxyBitBucketHeap"};
const OocClass CLProxyBitBucket_Class = {&CLProxyBitBucket_Class, &CLProxyAuto_Class, kBitBucketEvents, 0,
                                         sizeof(CLProxy), "CLProxyBitBucket"};

void CLProxy_Init(CLProxy* p, const OocClass* cls, std::uint16_t object, std::uint8_t resource, std::uint8_t media,
                  std::uint8_t device) {
    p->cls = cls;
    p->object = object;
    p->resource = resource;
    p->media = media;
    p->zolari_device = static_cast<std::uint8_t>(device & 0xFC);
}

bool CL_IsProxy(const void* obj) {
    for (const OocClass* c = ooc_class_of(obj); c; c = c->super) {
        if (c == &CLProxy_Class) return true;
    }
    return false;
}

bool ConnLayer_IsLocal(void* obj) { return ooc_send0(obj, CL_IS_LOCAL) != 0; }

bool ConnLayer_IsReachable(void* obj) {
    if (!CL_IsProxy(obj)) return true;
    auto* p = static_cast<CLProxy*>(obj);
    HOST_CHECK((p->zolari_device & 3) == 0);
    return (p->zolari_device & 0xFC) == ZN_DEV_OWN || zn_device_known(p->zolari_device);
}
