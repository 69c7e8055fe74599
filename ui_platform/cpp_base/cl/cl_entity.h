// The root of the class layer: C_UJXEntity joins a C++ object with virtual
// operations to the object framework through an embedded ConnLayer object,
// and is the class form of an address to which KMF messages are sent. It
// also runs the receiving half of delegated calls (resource 0xE1 messages
// that carry a DelegRPC record).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"

// The framework class of every entity's embedded object.
extern const OocClass C_UJXEntity_Class;

constexpr unsigned MAX_SUBSCRIPTION_LEVELS = 8;

// ---- Delegated calls ----

// The record of a delegated call; pointer-sized where it carries a pointer
// or a handler argument.
struct DelegRPC {
    void* (*create)(OocWord argument, void* owner);  // the delegate application's Instance maker; else null
    void* Instance;                                  // the framework object the call is made on
    OocWord arg1;
    OocWord arg2;
    OocWord arg3;
    OocWord result;
    std::uint16_t event;
    std::uint16_t create_arg;
    std::uint32_t kind;
};
constexpr std::uint32_t DELEGRPC_KIND_NEW = 4;    // freshly built
constexpr std::uint32_t DELEGRPC_KIND_CALL = 2;   // run by a delegate or a worker task
constexpr std::uint32_t DELEGRPC_KIND_EVENT = 5;  // an event to itself, every worker reply

// The payload of a delegated-call message (resource 0xE1).
struct DelegRPCMessage {
    std::uint8_t transaction;  // 0
    std::uint8_t message_id;   // DELEGRPC_MSG_CALL or DELEGRPC_MSG_REPLY
    std::uint16_t marker;      // DELEGRPC_MARKER in host order
    std::uint8_t align[4];
    union {
        DelegRPC record;     // form DELEGRPC_FORM_INLINE
        DelegRPC* pointer;   // form DELEGRPC_FORM_POINTER
    } rpc;
    std::uint8_t form;
    std::uint8_t unused;
};
constexpr std::uint8_t DELEGRPC_RESOURCE = 0xE1;
constexpr std::uint8_t DELEGRPC_MSG_CALL = 2;
constexpr std::uint8_t DELEGRPC_MSG_REPLY = 5;
constexpr std::uint16_t DELEGRPC_MARKER = 0xFF11;
constexpr std::uint8_t DELEGRPC_FORM_INLINE = 32;
constexpr std::uint8_t DELEGRPC_FORM_POINTER = 4;

// Whether the payload is a delegated-call message with the marker, and its
// record (null when not).
DelegRPC* DelegRPC_Of(std::uint8_t* payload);
// A new message (id, record inline or by pointer); null without memory.
DelegRPCMessage* DelegRPC_NewMessage(std::uint8_t message_id, const DelegRPC& record, DelegRPC* by_pointer);
// A fresh request record: zeroed, the event, the three arguments, kind 4.
DelegRPC DelegRPC_Request(std::uint16_t event, OocWord data, OocWord second, OocWord third);
// A message of resource 0xE1 with payload byte 0 = 0, byte 1 the message id,
// the code at byte 2, the form byte and a zeroed record; null without memory.
DelegRPCMessage* DelegRPC_MessageNew(std::uint8_t message_id, std::uint16_t code, std::uint8_t form);

// KMF messages of the class layer: allocate with a payload length (null
// without memory), free (none is ignored), and the key of a received one:
// its header's resource as the high byte, payload byte 1 as the low byte.
std::uint8_t* cpp_msg_alloc(std::uint32_t length);
void cpp_msg_free(std::uint8_t* message);
std::uint16_t cpp_msg_key(const std::uint8_t* message);

// Whether a message came from a task of this device (media 0, own device).
bool cl_from_this_device(const std::uint8_t* payload);

class C_EntityRef;

class C_UJXEntity {
public:
    C_UJXEntity(std::uint16_t object, std::uint8_t resource);
    C_UJXEntity(const C_UJXEntity&) = delete;
    C_UJXEntity& operator=(const C_UJXEntity&) = delete;

    // Slots 0 to 11.
    virtual ~C_UJXEntity();
    // Sends the message (payload; its header's resource byte set by the
    // caller) from the framework object `from` to what this entity stands for.
    virtual std::uint8_t Send(void* from, std::uint8_t* message);
    virtual OocWord OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
    virtual void Destroy();
    virtual void OnStart() {}
    virtual void OnActivationComplete() {}
    virtual void OnDeactivate() {}
    virtual void OnTimer(std::uint8_t user) { (void)user; }
    virtual void OnMessage(C_EntityRef& sender, std::uint8_t* message);
    virtual C_UJXEntity* GetPersistent() { return this; }
    virtual void HandleMessage(C_EntityRef& sender, std::uint8_t* message) { (void)sender, (void)message; }
    virtual void AfterMessage(C_EntityRef& sender, std::uint8_t* message) { (void)sender, (void)message; }

    // The framework part and the conversion back.
    ConnLayer* Framework() { return &m_Framework; }
    static C_UJXEntity* FromFramework(void* framework);

    bool Register();
    void PushSubscription(const std::uint16_t* list);
    // The entity for the resource's server (the caller deletes it); null
    // when the resource has no server.
    static C_UJXEntity* ForResource(std::uint8_t resource);
    void SetDeleteWhenHandled() { m_DeleteWhenHandled = 1; }

    std::uint16_t ObjectNumber() const { return m_Framework.object; }
    std::uint8_t Resource() const { return m_Framework.resource; }
    std::uint8_t RegistrationIndex() const { return m_Framework.app_index; }
    std::uint8_t SubscriptionLevel() const { return m_SubscriptionLevel; }
    std::uint8_t References() const { return m_RefCount; }

    // Set to true when the entity is deleted while a handler of its own runs
    // (a handler that deletes the entity it was called on).
    class DeathWatch {
    public:
        explicit DeathWatch(C_UJXEntity* e) : m_Entity(e), m_Outer(e->m_DeathWatch) { e->m_DeathWatch = &m_Dead; }
        ~DeathWatch() {
            if (!m_Dead) m_Entity->m_DeathWatch = m_Outer;
            else if (m_Outer) *m_Outer = true;
        }
        bool Dead() const { return m_Dead; }

    private:
        C_UJXEntity* m_Entity;
        bool* m_Outer;
        bool m_Dead = false;
    };

protected:
    // The local post (C_UJXEntity and C_LocalEntity) and the link send
    // (the remote kinds) of Send.
    std::uint8_t LocalPost(void* from, std::uint8_t* message);
    std::uint8_t LinkSend(void* from, std::uint8_t* message, std::uint8_t media, std::uint8_t device);

    ConnLayer m_Framework;
    std::uint8_t m_RefCount = 0;
    std::uint8_t m_DeleteWhenHandled = 0;
    std::uint8_t m_SubscriptionLevel = 0;
    const std::uint16_t* m_Subscriptions[MAX_SUBSCRIPTION_LEVELS] = {};

private:
    bool* m_DeathWatch = nullptr;
    friend class C_EntityRef;
    friend struct EntityEvents;
};

// A registered object of the running task.
class C_LocalEntity : public C_UJXEntity {
public:
    explicit C_LocalEntity(void* local_object);
};

// An object reached through the link.
class C_RemoteEntity : public C_UJXEntity {
public:
    C_RemoteEntity(const CLProxy& proxy);
    C_RemoteEntity(std::uint8_t device, std::uint16_t object);  // resource 0
    C_RemoteEntity(const C_RemoteEntity& other);
    // From the name service's address of a resource (which must exist).
    static C_RemoteEntity* ForResource(std::uint8_t resource);
    // The sender of a received message, from its header.
    static C_RemoteEntity FromHeader(const std::uint8_t* payload);

    std::uint8_t Send(void* from, std::uint8_t* message) override;
    std::uint8_t Media() const { return m_Media; }
    std::uint8_t Device() const { return m_Device; }

protected:
    std::uint8_t m_Media = 0;
    std::uint8_t m_Device = 0;
};

// The sender of the message being handled: lives on the handler's stack;
// GetPersistent gives a heap copy that outlives it.
class C_MessageSenderEntity : public C_RemoteEntity {
public:
    C_MessageSenderEntity(void* sender_proxy, const std::uint8_t* payload);
    C_UJXEntity* GetPersistent() override { return new C_RemoteEntity(*this); }
};

// A counted pointer to an entity.
class C_EntityRef {
public:
    C_EntityRef() = default;
    C_EntityRef(C_UJXEntity* entity) { Take(entity); }
    C_EntityRef(const C_EntityRef& other) { Take(other.m_Entity); }
    ~C_EntityRef() { Release(); }
    C_EntityRef& operator=(C_UJXEntity* entity);
    C_EntityRef& operator=(const C_EntityRef& other);
    C_UJXEntity* operator->() const { return m_Entity; }
    C_UJXEntity* Get() const { return m_Entity; }
    C_EntityRef Persistent() const { return C_EntityRef(m_Entity ? m_Entity->GetPersistent() : nullptr); }
    void Release();

private:
    void Take(C_UJXEntity* entity);
    C_UJXEntity* m_Entity = nullptr;
};
