// C_UJXEntity, its address kinds and the receiving half of delegated calls.
#include "cl_entity.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "zn.h"

#define CL_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

std::uint8_t OwnDevice() {
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    return inst ? static_cast<std::uint8_t>(inst->ComMgr_Dev & 0xFC) : ZN_DEV_OWN;
}

std::uint16_t NumberOf(const void* framework) {
    return framework ? static_cast<const ConnLayer*>(framework)->object : 0;
}
std::uint8_t IndexOf(const void* framework) {
    if (!framework || CL_IsProxy(framework)) return COMMMGR_NOT_REGISTERED_INDEX;
    return static_cast<const ConnLayer*>(framework)->app_index;
}

// Writes the address bytes of a send: receiver (device byte, object) and
// sender (own device, the sending object's number).
void Address(std::uint8_t* h, std::uint8_t device, std::uint16_t receiver, std::uint16_t sender) {
    h[1] = static_cast<std::uint8_t>(device | ((receiver >> 8) & 3));
    h[6] = static_cast<std::uint8_t>(receiver & 0xFF);
    h[2] = static_cast<std::uint8_t>(OwnDevice() | ((sender >> 8) & 3));
    h[7] = static_cast<std::uint8_t>(sender & 0xFF);
}

constexpr std::size_t kRpcBytes = offsetof(DelegRPCMessage, form) + 1;

}  // namespace

// ---- Delegated-call messages ----

DelegRPC* DelegRPC_Of(std::uint8_t* payload) {
    if (!payload || kmf_payload_available(payload) < kRpcBytes) return nullptr;
    auto* m = reinterpret_cast<DelegRPCMessage*>(payload);
    if (m->marker != DELEGRPC_MARKER) return nullptr;
    return m->form == DELEGRPC_FORM_POINTER ? m->rpc.pointer : &m->rpc.record;
}

DelegRPCMessage* DelegRPC_NewMessage(std::uint8_t message_id, const DelegRPC& record, DelegRPC* by_pointer) {
    DelegRPCMessage* m =
        DelegRPC_MessageNew(message_id, DELEGRPC_MARKER, by_pointer ? DELEGRPC_FORM_POINTER : DELEGRPC_FORM_INLINE);
    if (!m) return nullptr;
    if (by_pointer) m->rpc.pointer = by_pointer;
    else m->rpc.record = record;
    return m;
}

DelegRPC DelegRPC_Request(std::uint16_t event, OocWord data, OocWord second, OocWord third) {
    DelegRPC r{};
    r.event = event;
    r.arg1 = data, r.arg2 = second, r.arg3 = third;
    r.kind = DELEGRPC_KIND_NEW;
    return r;
}

DelegRPCMessage* DelegRPC_MessageNew(std::uint8_t message_id, std::uint16_t code, std::uint8_t form) {
    auto* m = reinterpret_cast<DelegRPCMessage*>(cpp_msg_alloc(sizeof(DelegRPCMessage)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    zn_resource_set(reinterpret_cast<std::uint8_t*>(m) - KMF_HEADER_SIZE, DELEGRPC_RESOURCE);
    m->message_id = message_id;
    m->marker = code;
    m->form = form;
    return m;
}

std::uint8_t* cpp_msg_alloc(std::uint32_t length) { return CM_KMFMes_AllocNoWait(length); }

void cpp_msg_free(std::uint8_t* message) {
    if (message) CM_KMFMes_Free(message);
}

std::uint16_t cpp_msg_key(const std::uint8_t* message) {
    return static_cast<std::uint16_t>(zn_resource(message - KMF_HEADER_SIZE) << 8 | message[1]);
}

bool cl_from_this_device(const std::uint8_t* payload) {
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    return zn_media(h) == 0 && (zn_sdev(h) & 0xFC) == OwnDevice();
}

// ---- The framework class ----

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
C_UJXEntity* C_UJXEntity::FromFramework(void* framework) {
    if (!framework) return nullptr;
    return reinterpret_cast<C_UJXEntity*>(static_cast<char*>(framework) - offsetof(C_UJXEntity, m_Framework));
}
#pragma GCC diagnostic pop

struct EntityEvents {
    // The delegated-call step: the message to hand on (a reply), or null
    // when the message was taken here.
    static std::uint8_t* DelegatedCall(std::uint8_t* payload) {
        DelegRPC* rec = DelegRPC_Of(payload);
        if (!rec) {
            SimTraceWrite("class layer: a resource 0xE1 message without the call marker freed\n");
            CM_KMFMes_Free(payload);
            return nullptr;
        }
        if (!cl_from_this_device(payload)) {
            SimTraceWrite("class layer: a delegated call or reply from outside this device freed unrun\n");
            CM_KMFMes_Free(payload);
            return nullptr;
        }
        auto* m = reinterpret_cast<DelegRPCMessage*>(payload);
        if (m->message_id == DELEGRPC_MSG_REPLY) return payload;
        if (m->message_id != DELEGRPC_MSG_CALL) {
            CM_KMFMes_Free(payload);
            return nullptr;
        }
        rec->result = 0;
        if (CL_CHECK(rec->Instance != nullptr, "pDelegRPC->Instance != NULL"))
            rec->result = ooc_send(rec->Instance, rec->event, rec->arg1, rec->arg2, rec->arg3);
        DelegRPCMessage* reply =
            DelegRPC_NewMessage(DELEGRPC_MSG_REPLY, *rec, m->form == DELEGRPC_FORM_POINTER ? rec : nullptr);
        if (reply) {
            // The reply keeps the call's addresses: it is handled as from the caller.
            std::uint8_t* rh = reinterpret_cast<std::uint8_t*>(reply) - KMF_HEADER_SIZE;
            const std::uint16_t length = zn_length(rh);
            std::memcpy(rh, payload - KMF_HEADER_SIZE, KMF_HEADER_SIZE);
            zn_length_set(rh, length);
        }
        CM_KMFMes_Free(payload);
        return reinterpret_cast<std::uint8_t*>(reply);
    }

    static OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
        C_UJXEntity* self = C_UJXEntity::FromFramework(o);
        auto* message = ooc_as<std::uint8_t>(a2);
        C_MessageSenderEntity sender_entity(ooc_as<void>(a1), message);
        {
            C_EntityRef sender(&sender_entity);
            if (((a3 >> 8) & 0xFF) == DELEGRPC_RESOURCE) message = DelegatedCall(message);
            if (message) {
                C_UJXEntity::DeathWatch watch(self);
                self->OnMessage(sender, message);
                CM_KMFMes_Free(message);
                if (!watch.Dead() && self->m_DeleteWhenHandled) delete self;
            }
        }
        return 0;
    }
    static OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
        C_UJXEntity::FromFramework(o)->OnTimer(static_cast<std::uint8_t>(a2));
        return 0;
    }
    static OocWord SendEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
        C_UJXEntity* self = C_UJXEntity::FromFramework(o);
        void* from = ooc_as<void>(a1);
        std::uint8_t* message = ooc_as<std::uint8_t>(id == CL_SEND_WITH_RESOURCE ? a3 : a2);
        if (!message) return 0;
        std::uint8_t resource = self->Resource();
        if (id == CL_SEND_RESPONSE) resource = from ? static_cast<ConnLayer*>(from)->resource : 0;
        if (id == CL_SEND_WITH_RESOURCE) resource = static_cast<std::uint8_t>(a2);
        zn_resource_set(message - KMF_HEADER_SIZE, resource);
        return self->Send(from, message) & 0xFF;
    }
    static OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
        C_UJXEntity::FromFramework(o)->OnStart();
        return 0;
    }
    static OocWord Complete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
        C_UJXEntity::FromFramework(o)->OnActivationComplete();
        return 0;
    }
    static OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
        C_UJXEntity::FromFramework(o)->OnDeactivate();
        return 0;
    }
    static OocWord Other(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
        return C_UJXEntity::FromFramework(o)->OnEvent(id, a1, a2, a3);
    }
};

namespace {
const OocEvent kEntityEvents[] = {
    {CL_MESSAGE_IN, EntityEvents::MessageIn},      {CM_TIMER_EXPIRY, EntityEvents::Timer},
    {CL_SEND_REQUEST, EntityEvents::SendEvent},    {CL_SEND_RESPONSE, EntityEvents::SendEvent},
    {CL_SEND_WITH_RESOURCE, EntityEvents::SendEvent}, {CL_START, EntityEvents::Start},
    {CL_ACTIVATION_COMPLETE, EntityEvents::Complete}, {CL_DEACTIVATE, EntityEvents::Deactivate},
    {OOC_DEFAULT, EntityEvents::Other},            {0, nullptr}};
}  // namespace

const OocClass C_UJXEntity_Class = {&C_UJXEntity_Class, &ConnLayer_Class, kEntityEvents, 9, sizeof(ConnLayer),
                                    "C_UJXEntity"};

// ---- C_UJXEntity ----

C_UJXEntity::C_UJXEntity(std::uint16_t object, std::uint8_t resource)
    : m_Framework{&C_UJXEntity_Class, object, resource, 0} {}

C_UJXEntity::~C_UJXEntity() {
    if (m_DeathWatch) *m_DeathWatch = true;
}

std::uint8_t C_UJXEntity::Send(void* from, std::uint8_t* message) { return LocalPost(from, message); }

OocWord C_UJXEntity::OnEvent(std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void C_UJXEntity::Destroy() { delete this; }

void C_UJXEntity::OnMessage(C_EntityRef& sender, std::uint8_t* message) {
    HandleMessage(sender, message);
    AfterMessage(sender, message);
}

std::uint8_t C_UJXEntity::LocalPost(void* from, std::uint8_t* message) {
    std::uint8_t* h = message - KMF_HEADER_SIZE;
    Address(h, OwnDevice(), m_Framework.object, NumberOf(from));
    CM_ComMgr_TraceSend(h, message);
    if (!CL_CHECK(m_Framework.app_index != COMMMGR_NOT_REGISTERED_INDEX,
                  "app_index != COMMMGR_NOT_REGISTERED_INDEX")) {
        CM_KMFMes_Free(message);
        return 0;
    }
    kmf_queue_receiver_set(h, m_Framework.app_index);
    kmf_queue_sender_set(h, IndexOf(from));
    CM_ComMgr_PostLocal(h);
    return 0;
}

std::uint8_t C_UJXEntity::LinkSend(void* from, std::uint8_t* message, std::uint8_t media, std::uint8_t device) {
    std::uint8_t* h = message - KMF_HEADER_SIZE;
    zn_media_set(h, media);
    Address(h, device, m_Framework.object, NumberOf(from));
    CM_ComMgr_TraceSend(h, message);
    return CM_ComMgr_ZnSend(h);
}

bool C_UJXEntity::Register() {
    ++m_RefCount;
    return CL_CHECK(CM_ComMgr_Register(&m_Framework, m_Framework.object, m_Framework.resource) != 0, "obj != 0");
}

void C_UJXEntity::PushSubscription(const std::uint16_t* list) {
    if (!list || list[0] == 0 || (list[0] == 0xFFFF && list[1] == 0)) return;
    if (!CL_CHECK(m_SubscriptionLevel < MAX_SUBSCRIPTION_LEVELS - 1, "m_SubscriptionLevel < MAX_SUBSCRIPTION_LEVELS-1"))
        return;
    m_Subscriptions[m_SubscriptionLevel++] = list;
    m_Subscriptions[m_SubscriptionLevel] = nullptr;
    CM_ComMgr_SetSubscriptions(&m_Framework, m_Subscriptions);
}

C_UJXEntity* C_UJXEntity::ForResource(std::uint8_t resource) {
    void* found = CM_ComMgr_FindServer(resource);
    if (!found) return nullptr;
    if (CL_IsProxy(found)) {
        ooc_send0(found, CL_RELEASE);
        return C_RemoteEntity::ForResource(resource);
    }
    return new C_LocalEntity(found);
}

// ---- The address kinds ----

C_LocalEntity::C_LocalEntity(void* local_object)
    : C_UJXEntity(static_cast<ConnLayer*>(local_object)->object, static_cast<ConnLayer*>(local_object)->resource) {
    m_Framework.app_index = static_cast<ConnLayer*>(local_object)->app_index;
}

C_RemoteEntity::C_RemoteEntity(const CLProxy& proxy)
    : C_UJXEntity(proxy.object, proxy.resource), m_Media(proxy.media), m_Device(proxy.zolari_device) {}

C_RemoteEntity::C_RemoteEntity(std::uint8_t device, std::uint16_t object)
    : C_UJXEntity(object, 0), m_Device(device) {}

C_RemoteEntity::C_RemoteEntity(const C_RemoteEntity& other)
    : C_UJXEntity(other.m_Framework.object, other.m_Framework.resource), m_Media(other.m_Media),
      m_Device(other.m_Device) {
    m_Framework.app_index = other.m_Framework.app_index;
    m_DeleteWhenHandled = other.m_DeleteWhenHandled;
    m_SubscriptionLevel = other.m_SubscriptionLevel;
    std::memcpy(m_Subscriptions, other.m_Subscriptions, sizeof m_Subscriptions);
}

C_RemoteEntity* C_RemoteEntity::ForResource(std::uint8_t resource) {
    const zn_address address = zn_name_query(resource);
    if (!CL_CHECK(address != 0, "handle != 0")) return nullptr;
    auto* e = new C_RemoteEntity(static_cast<std::uint8_t>((address >> 8) & 0xFC), address & 0x3FF);
    e->m_Framework.resource = resource;
    return e;
}

C_RemoteEntity C_RemoteEntity::FromHeader(const std::uint8_t* payload) {
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    C_RemoteEntity e(static_cast<std::uint8_t>(zn_sdev(h) & 0xFC), h[7]);
    e.m_Framework.resource = zn_resource(h);
    e.m_Media = zn_media(h);
    return e;
}

std::uint8_t C_RemoteEntity::Send(void* from, std::uint8_t* message) {
    return LinkSend(from, message, m_Media, m_Device);
}

C_MessageSenderEntity::C_MessageSenderEntity(void* sender, const std::uint8_t* payload) : C_RemoteEntity(ZN_DEV_OWN, 0) {
    if (sender && CL_IsProxy(sender)) {
        const auto* p = static_cast<const CLProxy*>(sender);
        m_Framework.object = p->object;
        m_Framework.resource = p->resource;
        m_Media = p->media;
        m_Device = static_cast<std::uint8_t>(p->zolari_device & 0xFC);
    } else if (payload) {
        // A sender of this task: its address from the header.
        const std::uint8_t* h = payload - KMF_HEADER_SIZE;
        m_Framework.object = zn_sobj(h);
        m_Framework.resource = sender ? static_cast<ConnLayer*>(sender)->resource : 0;
        m_Device = static_cast<std::uint8_t>(zn_sdev(h) & 0xFC);
    }
    m_RefCount = 1;
}

// ---- C_EntityRef ----

void C_EntityRef::Take(C_UJXEntity* entity) {
    m_Entity = entity;
    if (entity) ++entity->m_RefCount;
}

void C_EntityRef::Release() {
    if (!m_Entity) return;
    C_UJXEntity* e = m_Entity;
    m_Entity = nullptr;
    if (--e->m_RefCount == 0) delete e;
}

C_EntityRef& C_EntityRef::operator=(C_UJXEntity* entity) {
    if (entity == m_Entity) return *this;
    Release();
    Take(entity);
    return *this;
}

C_EntityRef& C_EntityRef::operator=(const C_EntityRef& other) {
    if (&other == this) return *this;
    return *this = other.m_Entity;
}
