/*
 * Links records into a queue under the mutex, and wakes the consumer through a flag that spares
 * needless notifications. Waiting raises signalTaken before it blocks; adding a record notifies
 * only when the flag is raised, and clears it first. Removing a record leaves the flag alone, so
 * the consumer drains the queue and waits once it gets null.
 */
#include "rzx_psq.h"

#include <cstring>

#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

RZ_Psq_t* RZ_Psq_New(const char* name) {
    RZ_ASSERT(name != nullptr);
    auto* queue = static_cast<RZ_Psq_t*>(RZ_Mem_Malloc(sizeof(RZ_Psq_t)));
    if (!queue) return nullptr;
    *queue = {};
    queue->signal = RZ_Osu_CreateSignal(name);
    queue->mutex = RZ_Osu_CreateMutex(name);
    const std::size_t n = std::strlen(name) + 1;
    queue->name = static_cast<char*>(RZ_Mem_Malloc(n));
    if (queue->name) std::memcpy(queue->name, name, n);
    if (!queue->signal || !queue->mutex || !queue->name) {
        RZ_Psq_Delete(queue);
        return nullptr;
    }
    return queue;
}

void RZ_Psq_Delete(RZ_Psq_t* queue) {
    if (!queue) return;
    if (queue->signal) RZ_Osu_DeleteSignal(queue->signal);
    if (queue->mutex) RZ_Osu_DeleteMutex(queue->mutex);
    RZ_Mem_Free(queue->name);
    RZ_Mem_Free(queue);
}

RZ_Status_t RZ_Psq_AddTail(RZ_Psq_t* queue, void* record) {
    RZ_ASSERT(queue != nullptr);
    RZ_ASSERT(record != nullptr);
    RZ_Logger_Log(5, "addTail on queue %s length %d\n", RZ_Logger_Wide(queue->name).get(),
                  static_cast<int>(queue->length));
    auto* r = static_cast<RZ_Psq_Record_t*>(record);
    RZ_Osu_LockMutex(queue->mutex);
    r->next = nullptr;
    if (queue->tail)
        queue->tail->next = r;
    else
        queue->head = r;
    queue->tail = r;
    ++queue->length;
    RZ_Osu_UnlockMutex(queue->mutex);
    if (!queue->signalTaken) return RZ_STAT_SUCCESS;
    queue->signalTaken = 0;
    return RZ_Osu_NotifySignal(queue->signal);
}

void* RZ_Psq_RemoveHead(RZ_Psq_t* queue) {
    RZ_ASSERT(queue != nullptr);
    RZ_Logger_Log(5, "removeHead on queue %s length %d\n", RZ_Logger_Wide(queue->name).get(),
                  static_cast<int>(queue->length));
    RZ_Osu_LockMutex(queue->mutex);
    RZ_Psq_Record_t* r = queue->head;
    if (r) {
        queue->head = r->next;
        // Once the last record leaves, tail must be cleared too, or the next RZ_Psq_AddTail would
        // link onto a record the queue no longer holds.
        if (!queue->head) queue->tail = nullptr;
        --queue->length;
    }
    RZ_Osu_UnlockMutex(queue->mutex);
    return r;
}

RZ_Status_t RZ_Psq_Wait(RZ_Psq_t* queue, RZ_Int32 timeout) {
    RZ_ASSERT(queue != nullptr);
    const RZ_Uint8 before = queue->signalTaken;
    // Raised before blocking, so that a record added during the wait finds it set and notifies. A
    // time-out leaves it raised for the next record.
    queue->signalTaken = 1;
    const RZ_Status_t status = RZ_Osu_WaitSignal(queue->signal, timeout);
    if (status == RZ_STAT_FAILURE) queue->signalTaken = before;  // no timer: no wait took place
    return status;
}
