// The protected queue: a first-in first-out list of records shared by two
// tasks, guarded by a mutex and announced by a signal. Records are linked
// through their first field; the queue does not own them. The consumer takes
// records until the queue is empty and only then waits on the signal.
#pragma once

#include "rz_status.h"
#include "rz_types.h"
#include "rzx_osu_ujx.h"

// The link every queued record begins with.
struct RZ_Psq_Record_t {
    RZ_Psq_Record_t* next;
};

struct RZ_Psq_t {
    RZ_Psq_Record_t* head;
    RZ_Psq_Record_t* tail;
    RZ_Osu_Handle signal;
    RZ_Osu_Handle mutex;
    char* name;
    RZ_Uint16 length;
    // The signal's semaphore is taken (by a wait of the consumer): a record
    // added gives it back. A new signal starts free, and a signal already
    // free is not given back again.
    RZ_Uint8 signalTaken;
};

// Null when the signal, the mutex or the name copy cannot be made.
RZ_Psq_t* RZ_Psq_New(const char* name);
// Queued records are left alone.
void RZ_Psq_Delete(RZ_Psq_t* queue);
RZ_Status_t RZ_Psq_AddTail(RZ_Psq_t* queue, void* record);
// The head record, or null when the queue is empty.
void* RZ_Psq_RemoveHead(RZ_Psq_t* queue);
// Waits on the queue's signal (`timeout` in milliseconds, -1 for ever): 1,
// 13 after the time-out, 0 when no timer is free.
RZ_Status_t RZ_Psq_Wait(RZ_Psq_t* queue, RZ_Int32 timeout);
