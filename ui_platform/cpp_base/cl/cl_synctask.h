// C_SyncTask: a worker task of the class layer. A dynamic phone task, made
// on demand, to which an application posts DelegRPC records; the worker runs
// each call with ooc_send as if it were the application and answers with a
// delegated-call reply (resource 0xE1, message id 5) that the application
// dispatches through its event tables.
#pragma once

#include <atomic>
#include <cstdint>

#include "cl_entity.h"
#include "cm_commgr.h"
#include "os.h"

// Thrown by C_SyncTask::AbortCall inside a call the worker runs; the worker
// loop catches it and answers the call with -1.
struct C_SyncTaskAbort {};

class C_SyncTask {
public:
    using Entry = void (*)();
    static constexpr std::uint32_t kStackSize = 1024;
    static constexpr std::uint8_t kPriority = 158;
    static constexpr std::uint8_t kNewTask = 0xFF;
    static constexpr unsigned kQueueEntries = 20;
    static constexpr unsigned kFastEntries = 5;

    C_SyncTask(Entry entry, std::uint32_t stack_size, std::uint8_t priority);
    C_SyncTask(std::uint8_t task_id, Entry entry);
    C_SyncTask(const C_SyncTask&) = delete;
    C_SyncTask& operator=(const C_SyncTask&) = delete;
    ~C_SyncTask();

    // Makes the task (task id 0xFF) or wraps an existing one; false when the
    // kernel cannot make it (no free dynamic slot, a priority outside 156 to
    // 254): the assertion is reported and Post answers the kernel's error.
    bool Create(std::uint8_t task_id, Entry entry, std::uint32_t stack_size, std::uint8_t priority);
    int GetTaskId() const { return m_TaskId; }
    const char* Name() const { return m_Name; }
    void Start();
    // Hands the record to the worker: 0, the kernel's error for a full queue
    // (-98), or the error that kept the task from being made.
    int Post(DelegRPC* record);

    // The worker acts for the requesting object (a registered framework
    // object of the running task): its registration entry is copied into
    // the worker's and the worker shares the running task's timer lists.
    bool ActFor(void* requester);
    // A call for the requester: a new record (kind 2) with the event, the
    // arguments and the reply event id (0: the call's own) is posted; it
    // belongs to the worker from then on.
    int PostCall(void* requester, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3,
                 std::uint16_t reply_event = 0);

    // The entry of a worker made here: runs posted records forever.
    static void WorkerLoop();
    // The same loop for an entry of a worker's owner: `running` (when given)
    // names the posted record while its call runs and is cleared, after the
    // record is freed, before the reply goes out.
    [[noreturn]] static void Serve(std::atomic<DelegRPC*>* running);
    // Aborts the call the worker is running (only from inside it): the call
    // is answered with -1.
    static void AbortCall();
    // Whether the running code is a call the worker runs.
    static bool InCall();

private:
    void Bind();
    static void RunRecord(DelegRPC* posted, std::atomic<DelegRPC*>* running);

    CM_ComMgrRecord m_Registration{};
    CM_ComMgrInstance m_Instance{};
    CM_ComMgrDyn m_Dyn{};
    int m_TaskId = -1;
    int m_Error = 0;
    void* m_Stack = nullptr;
    SimWord* m_Queue = nullptr;
    SimWord* m_FastQueue = nullptr;
    char m_Name[20] = {};
};

// The class layer's name for a phone task owned by an object.
using C_Task = C_SyncTask;
