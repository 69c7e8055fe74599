// Pemba on POSIX: mutexes, events and memory on the C++ standard library.
#include "Pemba.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Recursive, so the owning thread may lock again, and must unlock once for each lock.
struct PembaMutex {
    std::recursive_mutex m;
};

// `m` guards `set`; `cv` wakes the waiting threads.
struct PembaEvent {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
};

}  // namespace

extern "C" {

int PembaInit(void) { return PEMBA_OK; }

int PembaMutexCreate(PembaHandle* cell) {
    if (!cell) return PEMBA_ERROR;
    *cell = new (std::nothrow) PembaMutex;
    // The nothrow new turns a lack of memory into a null cell and an error, so no exception
    // crosses the C interface.
    return *cell ? PEMBA_OK : PEMBA_ERROR;
}

int PembaMutexDelete(PembaHandle* cell) {
    if (!cell || !*cell) return PEMBA_ERROR;
    delete static_cast<PembaMutex*>(*cell);
    *cell = nullptr;
    return PEMBA_OK;
}

int PembaMutexLock(PembaHandle* cell) {
    if (!cell || !*cell) return PEMBA_ERROR;
    static_cast<PembaMutex*>(*cell)->m.lock();
    return PEMBA_OK;
}

int PembaMutexUnlock(PembaHandle* cell) {
    if (!cell || !*cell) return PEMBA_ERROR;
    static_cast<PembaMutex*>(*cell)->m.unlock();
    return PEMBA_OK;
}

int PembaEventCreate(PembaHandle* cell, int initiallySet) {
    if (!cell) return PEMBA_ERROR;
    PembaEvent* e = new (std::nothrow) PembaEvent;
    // The cell is written only once the event exists.
    if (!e) return PEMBA_ERROR;
    e->set = initiallySet != 0;
    *cell = e;
    return PEMBA_OK;
}

int PembaEventDelete(PembaHandle* cell) {
    if (!cell || !*cell) return PEMBA_ERROR;
    delete static_cast<PembaEvent*>(*cell);
    *cell = nullptr;
    return PEMBA_OK;
}

int PembaWait(PembaHandle* cell, uint32_t timeoutMs) {
    if (!cell || !*cell) return PEMBA_ERROR;
    PembaEvent* e = static_cast<PembaEvent*>(*cell);
    std::unique_lock<std::mutex> lock(e->m);
    // The predicate is tested before sleeping and after each wake-up: an event already set returns
    // at once, a spurious wake-up waits on, and a time-out of 0 just polls.
    if (!e->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [e] { return e->set; }))
        return PEMBA_TIMEOUT;
    // Cleared under the lock, so an event created set lets one wait through and the next finds it
    // clear.
    e->set = false;
    return PEMBA_OK;
}

// malloc(0) may return null, which callers would take for a lack of memory.
void* PembaAlloc(size_t size) { return std::malloc(size ? size : 1); }

void PembaFree(void* p) { std::free(p); }

}  // extern "C"
