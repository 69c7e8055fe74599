/*
 * Brings up what the message engine runs on and later stops the file services and permanent memory
 * in reverse order.
 */
#include "store_phone_services.h"

#include <gtest/gtest.h>

#include "engine_heap.h"
#include "fs.h"
#include "message_folder_store.h"
#include "mtc.h"
#include "pmm.h"
#include "zn.h"

namespace engine_phone {

// The heap is counted last, so blocks the services hold belong to the baseline; compare against it
// before StopStoreServices.
std::uint64_t StartStoreServices(std::uint8_t target_state, std::uint32_t (*clock)()) {
    zn_init();
    mtc_target_state_set(target_state);
    pmm_init();
    EXPECT_TRUE(pmm_started());
    fs_start();
    MessageFolderStore::SetClockForTest(clock);
    return engine_heap_figures_get().live_blocks;
}

// The zone and the target state are left as they were set.
void StopStoreServices() {
    MessageFolderStore::SetClockForTest(nullptr);
    fs_stop();
    pmm_stop();
}

}  // namespace engine_phone
