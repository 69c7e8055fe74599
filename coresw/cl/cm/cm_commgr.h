// The communication manager: one instance per object-hosting task. It knows
// the task's registered objects, creates them from the task's start table,
// delivers the messages that reach the task, fans indications out, keeps the
// task-local queue and the task's indication subscriptions.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "zn.h"

// Client states of a record.
constexpr std::uint8_t CM_ConnLayer_Stopped = 0;
constexpr std::uint8_t CM_ConnLayer_StoppedWait = 1;
constexpr std::uint8_t CM_ConnLayer_StartWait = 2;
constexpr std::uint8_t CM_ConnLayer_Ready = 3;
constexpr std::uint8_t CM_ConnLayer_Active = 4;
constexpr std::uint8_t CM_ConnLayer_Failed = 6;

// Group protocol states of an instance.
constexpr std::uint8_t CM_MTC_IDLE = 0;

struct CM_StartEntry {
    std::uint16_t object;
    std::uint8_t flags;  // bit 0: may be created on demand
    void (*create)(std::uint16_t object);
};

using CM_TraceCallback = void (*)(std::uint8_t code, const std::uint8_t* header, const std::uint8_t* payload);

struct CM_QueueNode;

struct CM_ComMgrDyn {
    CM_QueueNode* queue_tail;
    std::uint8_t* current_indication;
    CM_TraceCallback trace;
    std::uint32_t subscribed[8];
    std::uint16_t ComMgr_Count;
    std::uint8_t trace_mask;
    std::uint8_t last_zn_result;
    std::uint8_t ComMgr_MTCState;
    std::uint8_t group_transaction;
    std::uint8_t flags;  // bit 0 subscriptions changed, bit 1 placeholder handlers
};

struct CM_ComMgrRecord {
    void* appl;
    const std::uint16_t* const* subscriptions;
    OocHandler msg_in;
    std::uint16_t object;
    std::uint8_t state;
};

struct CM_ComMgrInstance {
    CM_ComMgrDyn* dyn;
    CM_ComMgrRecord* list;
    const CM_StartEntry* start;
    std::uint16_t* numbers;  // dynamic object numbers, ended by 0; may be null
    const char* name;
    std::uint16_t ComMgr_Max;
    std::uint8_t ComMgr_Dev;
    std::uint8_t ComMgr_Obj;
};

// ---- Binding and registration ----
void CM_ComMgr_Init(const CM_ComMgrInstance* instance);
const CM_ComMgrInstance* CM_ComMgr_Instance();  // of the running task, or null
std::uint16_t CM_ComMgr_Register(void* object, std::uint16_t number, std::uint8_t resource);
std::uint16_t CM_ComMgr_Unregister(void* object);
void CM_ComMgr_SetSubscriptions(void* object, const std::uint16_t* const* lists);
void CM_ComMgr_SetReady(void* object);
CM_ComMgrRecord* CM_ComMgr_Record(void* object);  // the running task's record of a registered object

// ---- Finding objects ----
void* CM_ComMgr_FindServer(std::uint8_t resource);
void* CM_ComMgr_ObjectByAddress(zn_address address);
void* CM_ComMgr_NewProxy(std::uint8_t device, std::uint8_t resource);

// ---- Sending (every send takes the message over) ----
int CM_ComMgr_SendToResource(std::uint8_t resource, void* sender, std::uint8_t* msg);
// A new KMF message of `bytes`, zero-filled to `size` bytes when that is
// more, sent as CM_ComMgr_SendToResource sends it; -1 when there is no
// memory for it.
int CM_ComMgr_SendBytesToResource(std::uint8_t resource, void* sender, std::initializer_list<std::uint8_t> bytes,
                                  std::uint32_t size = 0);
int CM_ComMgr_SendToAddress(zn_address address, void* sender, std::uint8_t resource, std::uint8_t* msg);
int CM_ComMgr_SendToDevice(std::uint8_t device, std::uint8_t resource, void* sender, std::uint8_t* msg);
void CM_ComMgr_SendInd(void* sender, std::uint8_t* msg);
void CM_ComMgr_SendIndWithResource(void* sender, std::uint8_t resource, std::uint8_t* msg);
int CM_ComMgr_Forward(void* receiver, void* sender, std::uint8_t resource, std::uint8_t* msg);
std::uint8_t CM_ComMgr_ZnSend(std::uint8_t* header);
std::uint8_t CM_ComMgr_LastZNError();
void CM_ComMgr_PostLocal(std::uint8_t* header);
OocWord CM_ComMgr_BroadcastEvent(std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// ---- Task loop operations ----
void CM_ComMgr_Dispatch(std::uint8_t* header);
unsigned CM_ComMgr_DrainLocalQueue();
void CM_ComMgr_UpdateSubscriptions();

// ---- Groups (state changes requested by the objects) ----
void CM_ComMgr_StateAck(void* object, int ack);
void CM_ComMgr_ActivateFail(void* object, std::uint32_t reason);

// ---- Tracing ----
void CM_ComMgr_SetTraceCallback(CM_TraceCallback cb);
void CM_ComMgr_SetTraceFlags(std::uint8_t mask);
void CM_ComMgr_TraceSend(const std::uint8_t* header, const std::uint8_t* payload);

// The indication the running task is delivering, or null.
std::uint8_t* CM_ComMgr_CurrentIndication();

// ---- Internal to the framework ----
CM_ComMgrRecord* cm_record_find(std::uint16_t number);  // with on-demand creation
void cm_deliver(CM_ComMgrRecord* rec, void* sender, std::uint8_t* header);
void cm_fan_out(void* sender, std::uint8_t* header);
void cm_undeliverable(std::uint8_t* header);
bool cm_group_handle(std::uint8_t* header);  // resource 0x10 messages of the group protocol
void cm_group_check();                       // completion check
void cm_trace(std::uint8_t code, const std::uint8_t* header);
