// Pemba: the support library of the emulator. Its exports are bound by
// ordinal on the phone side; each function below names its ordinal.
//
// Handles live in caller-owned cells: the create calls fill the cell, the
// other calls take the address of the cell. A null cell content is "no
// object" and every call on it fails harmlessly.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(PEMBA_BUILD)
#define PEMBA_API __attribute__((visibility("default")))
#else
#define PEMBA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PembaHandle;

// Results of the calls that report one.
#define PEMBA_OK 0
#define PEMBA_ERROR (-1)
#define PEMBA_TIMEOUT 1

// Ordinal 14: initialise the library at power-on. Safe to call more than
// once; the result is informational only.
PEMBA_API int PembaInit(void);

// Ordinal 17: create a mutex (owned by the locking thread, recursive) and
// store its handle in *cell. On failure *cell is null.
PEMBA_API int PembaMutexCreate(PembaHandle* cell);

// Ordinal 18: delete the mutex in *cell and set *cell to null.
PEMBA_API int PembaMutexDelete(PembaHandle* cell);

// Ordinal 19: lock the mutex in *cell; blocks until the caller owns it.
PEMBA_API int PembaMutexLock(PembaHandle* cell);

// Ordinal 21: unlock the mutex in *cell; fails when the caller does not own it.
PEMBA_API int PembaMutexUnlock(PembaHandle* cell);

// Ordinal 22: create an auto-reset event, set when `initiallySet` is non-zero,
// and store its handle in *cell. On failure *cell stays null.
PEMBA_API int PembaEventCreate(PembaHandle* cell, int initiallySet);

// Ordinal 23: delete the event in *cell and set *cell to null.
PEMBA_API int PembaEventDelete(PembaHandle* cell);

// Ordinal 26: wait until the event in *cell is set or `timeoutMs`
// milliseconds have passed. PEMBA_OK when set (and reset by this wait),
// PEMBA_TIMEOUT on time-out, PEMBA_ERROR without an event.
PEMBA_API int PembaWait(PembaHandle* cell, uint32_t timeoutMs);

// Ordinal 43: allocate `size` bytes; null when memory runs out. A size of 0
// gives a valid, unique pointer.
PEMBA_API void* PembaAlloc(size_t size);

// Ordinal 44: free memory from PembaAlloc; null is allowed.
PEMBA_API void PembaFree(void* p);

#ifdef __cplusplus
}
#endif
