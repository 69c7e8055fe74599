// C_SyncTask.
#include "cl_synctask.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "SimTrace.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "zn.h"

// Yields the truth of the expression, so a failed check is reported and the caller still decides
// how to carry on.
#define CL_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

std::uint16_t g_task_counter = 0;
// The worker objects of the dynamic task slots.
C_SyncTask* g_workers[OS_DYNAMIC_TASK_AMOUNT] = {};
// Set only around the call in RunRecord. Being thread-local, it tells AbortCall and InCall about
// their own thread and not about another worker's call.
thread_local bool t_in_call = false;

constexpr std::align_val_t kStackAlignment{16};

const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};

// A slot counts as free when the kernel knows no name for its id. Create asks this before it
// allocates anything.
bool FreeDynamicSlot() {
    for (os_task_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
        if (!os_task_name_lookup(id)) return true;
    }
    return false;
}

}  // namespace

C_SyncTask::C_SyncTask(Entry entry, std::uint32_t stack_size, std::uint8_t priority) {
    Create(kNewTask, entry, stack_size, priority);
}

C_SyncTask::C_SyncTask(std::uint8_t task_id, Entry entry) { Create(task_id, entry, kStackSize, kPriority); }

// With an id other than kNewTask the object only records that task: m_Stack stays null, which the
// destructor takes as the sign not to suspend or delete it. For a new task the first refusal found
// is kept in m_Error, and Post answers it later.
bool C_SyncTask::Create(std::uint8_t task_id, Entry entry, std::uint32_t stack_size, std::uint8_t priority) {
    if (task_id != kNewTask) {
        m_TaskId = task_id;
        return true;
    }
    // The kernel stops the phone on a refused creation: the cases it refuses
    // are refused here first.
    if (!FreeDynamicSlot()) m_Error = OS_ERR_NO_DYNAMIC_SLOT;
    else if (priority < 156 || priority == 255) m_Error = OS_ERR_PRIORITY;
    else if (!entry || stack_size == 0 || stack_size % 4 != 0) m_Error = OS_ERR_DYNAMIC_ARGUMENT;
    if (m_Error != 0) {
        CL_CHECK(false, "taskId > -1");
        return false;
    }
    // The object owns these three buffers. If the kernel refuses the task after this point they
    // stay allocated until the destructor, which frees them even though m_TaskId is still -1.
    m_Stack = ::operator new(stack_size, kStackAlignment);
    m_Queue = new SimWord[kQueueEntries]{};
    m_FastQueue = new SimWord[kFastEntries]{};
    // The prefix has 13 characters and the number 4, so the name and its terminator take 18 of the
    // 20 bytes. The 16-bit counter goes from FFFF back to 0000.
    std::snprintf(m_Name, sizeof m_Name, "CPP_SYNCTASK_%04X", static_cast<unsigned>(g_task_counter++));
    const int id = os_dynamic_task_create(m_Name, priority, entry, m_Stack, stack_size, m_Queue, kQueueEntries,
                                          m_FastQueue, kFastEntries, os_task_class_get(os_current_task_get()));
    if (!CL_CHECK(id > -1, "taskId > -1")) {
        m_Error = id;
        return false;
    }
    m_TaskId = id;
    // The worker's instance record: one registration entry, filled by ActFor.
    const CM_ComMgrInstance* creator = CM_ComMgr_Instance();
    m_Instance.dyn = &m_Dyn;
    m_Instance.list = &m_Registration;
    m_Instance.start = kNoStart;
    m_Instance.numbers = nullptr;
    m_Instance.name = m_Name;
    m_Instance.ComMgr_Max = 1;
    m_Instance.ComMgr_Dev = creator ? creator->ComMgr_Dev : ZN_DEV_OWN;
    m_Instance.ComMgr_Obj = creator ? creator->ComMgr_Obj : 0;
    // Serve finds its object through this table once, when the worker begins to run, so the entry
    // must be in place before Start.
    if (id < static_cast<int>(OS_DYNAMIC_TASK_AMOUNT)) g_workers[id] = this;
    return true;
}

C_SyncTask::~C_SyncTask() {
    if (m_Stack && m_TaskId >= 0) {
        // The task runs on the stack and queues freed below, so it has to be gone first.
        os_task_suspend(static_cast<os_task_id>(m_TaskId));
        os_dynamic_task_delete(static_cast<os_task_id>(m_TaskId));
        if (m_TaskId < static_cast<int>(OS_DYNAMIC_TASK_AMOUNT) && g_workers[m_TaskId] == this)
            g_workers[m_TaskId] = nullptr;
    }
    ::operator delete(m_Stack, kStackAlignment);
    delete[] m_Queue;
    delete[] m_FastQueue;
}

void C_SyncTask::Start() {
    if (m_TaskId >= 0) os_task_resume(static_cast<os_task_id>(m_TaskId));
}

// On 0 the record belongs to the worker, which deletes it in RunRecord. On a nonzero answer it is
// still the caller's to free, as PostCall does.
int C_SyncTask::Post(DelegRPC* record) {
    if (m_TaskId < 0) return m_Error;
    return os_msg_send_no_wait(static_cast<os_task_id>(m_TaskId), reinterpret_cast<SimWord>(record)) ? 0
                                                                                                      : OS_ERR_QUEUE_FULL;
}

bool C_SyncTask::ActFor(void* requester) {
    const CM_ComMgrRecord* rec = requester ? CM_ComMgr_Record(requester) : nullptr;
    if (!CL_CHECK(rec != nullptr, "requester registered") || m_TaskId < 0) return false;
    m_Registration = *rec;
    CM_Timer_ShareTask(static_cast<std::uint8_t>(m_TaskId));
    return true;
}

int C_SyncTask::PostCall(void* requester, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3,
                         std::uint16_t reply_event) {
    auto* record = new DelegRPC(DelegRPC_Request(event, a1, a2, a3));
    record->Instance = requester;
    // The result field carries the reply event id to the worker, and RunRecord reads it there
    // before storing the call's result in its place. With event 0x4100, a reply_event of 0 brings
    // the answer back as 0x4100 and one of 0x4200 as 0x4200.
    record->result = reply_event;
    record->kind = DELEGRPC_KIND_CALL;
    const int r = Post(record);
    if (r != 0) delete record;
    return r;
}

// Runs on the worker's own task, from Serve, ahead of the first message. The count of 1 stands for
// m_Registration, the single entry that ActFor fills.
void C_SyncTask::Bind() {
    CM_ComMgr_Init(&m_Instance);
    m_Dyn.ComMgr_Count = 1;
}

bool C_SyncTask::InCall() { return t_in_call; }

void C_SyncTask::AbortCall() {
    if (!CL_CHECK(t_in_call, "abort outside a worker call")) return;
    throw C_SyncTaskAbort{};
}

void C_SyncTask::RunRecord(DelegRPC* posted, std::atomic<DelegRPC*>* running) {
    if (running) running->store(posted);
    // The reply is built from this copy, because the posted record is freed before the reply is
    // made.
    DelegRPC record = *posted;
    OocWord result;
    t_in_call = true;
    try {
        result = record.Instance ? ooc_send(record.Instance, record.event, record.arg1, record.arg2, record.arg3) : 0;
    } catch (const C_SyncTaskAbort&) {
        result = static_cast<OocWord>(-1);
    }
    t_in_call = false;
    delete posted;
    if (running) running->store(nullptr);
    const std::uint16_t reply_event = static_cast<std::uint16_t>(record.result);
    record.result = result;
    record.event = reply_event ? reply_event : record.event;
    record.kind = DELEGRPC_KIND_EVENT;
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    DelegRPCMessage* reply = inst ? DelegRPC_NewMessage(DELEGRPC_MSG_REPLY, record, nullptr) : nullptr;
    if (!reply || !record.Instance) {
        // A reply that was made but has no requester to go to is not sent, so its buffer is given
        // back here.
        if (reply) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(reply));
        SimTraceWrite("class layer: a worker reply could not be sent\n");
        return;
    }
    // The requester's object number is read after the call has run, so the requester must still
    // exist by then.
    const auto* to = static_cast<const ConnLayer*>(record.Instance);
    const zn_address address =
        zn_address_make(static_cast<std::uint8_t>(inst->ComMgr_Dev & 0xFC), to->object & 0x3FF);
    CM_ComMgr_SendToAddress(address, record.Instance, DELEGRPC_RESOURCE, reinterpret_cast<std::uint8_t*>(reply));
}

void C_SyncTask::WorkerLoop() { Serve(nullptr); }

void C_SyncTask::Serve(std::atomic<DelegRPC*>* running) {
    const os_task_id self = os_running_task_get();
    // A task outside the dynamic slots, or one without an entry in the table, serves records
    // without binding an instance.
    C_SyncTask* worker = self < OS_DYNAMIC_TASK_AMOUNT ? g_workers[self] : nullptr;
    if (worker) worker->Bind();
    for (;;) {
        const SimWord word = os_msg_receive();
        // Only record pointers are posted; the kernel's small message words
        // (start, timer numbers) are not records.
        if (word < 0x10000) continue;
        RunRecord(reinterpret_cast<DelegRPC*>(word), running);
    }
}
