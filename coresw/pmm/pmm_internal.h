// Shared between the manager's parts (not for other subsystems).
#pragma once

#include <cstdint>

// Holds OS semaphore 26 and the manager's host lock; sets the flash access
// flag meanwhile. Not re-entrant. A host thread (the runtime's settings
// bridge, the host's own calls) takes the host lock alone: the semaphore is
// the phone tasks', and a host thread that took it would wait or wake in the
// name of whichever task runs.
class PmmGuard {
public:
    PmmGuard();
    ~PmmGuard();
    PmmGuard(const PmmGuard&) = delete;
    PmmGuard& operator=(const PmmGuard&) = delete;

private:
    bool semaphore_;
};

// Frees a write call's buffer when it is a phone memory block.
void pmm_buffer_take(void* buffer);

// The tasks' work: write back (group 0xFF: the stores' logs into their
// files), and clean up a group. PMM_OK, PMM_UNKNOWN_GROUP, PMM_STOPPED or
// PMM_BUSY (a store could not be written back).
std::uint8_t pmm_write_back(std::uint8_t group);
// The flush-done hook, after a flush that pmm_flush_request asked for.
void pmm_flush_done();
std::uint8_t pmm_group_clean_up(std::uint8_t group);
