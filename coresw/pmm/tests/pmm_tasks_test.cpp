// The clean-up and write-back tasks under the kernel: requests in our
// formats are served and answered; stray messages are dropped; a flush
// writes the store back before it is reported done.
#include <atomic>
#include <chrono>
#include <thread>

#include "kavo_interrupt.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace {

constexpr os_task_id kClient = 2;
constexpr os_timer_id kPause = 3;
constexpr SimWord kCleanedWord = 0x51;
constexpr SimWord kWrittenWord = 0x52;
constexpr SimWord kFlushedWord = 0x53;

// The size of the store's log when the flush-done hook ran.
std::uintmax_t g_log_at_hook = 0;
void FlushDone() {
    g_log_at_hook = pmmt::file_size(pmm_data_folder() + "/" + PMM_STORE_NAME + "-wal");
    os_msg_send_no_wait(kClient, kFlushedWord);
}

void client() {
    pmm_init();
    EXPECT_TRUE(pmm_started());
    std::uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(pmm_record_write(13, 1, data, 3), PMM_OK);

    // Stray words: a plain number and the erasure time-out are dropped.
    os_msg_send_wait(PMM_CLEAN_UP_TASK, 5);
    os_msg_send_wait(PMM_CLEAN_UP_TASK, os_timeoutmsg_ptr(PMM_WAIT_FOR_ERASURE_TIMER));
    // A block with a foreign opcode is dropped and released.
    auto* foreign = static_cast<pmm_cleanup_request*>(os_block_alloc(sizeof(pmm_cleanup_request)));
    *foreign = {0x1234, 13, kClient, 0x99};
    os_msg_send_wait(PMM_CLEAN_UP_TASK, reinterpret_cast<SimWord>(foreign));

    auto* cleanup = static_cast<pmm_cleanup_request*>(os_block_alloc(sizeof(pmm_cleanup_request)));
    *cleanup = {BACKGROUND_CLEANUP, 13, kClient, kCleanedWord};
    os_msg_send_wait(PMM_CLEAN_UP_TASK, reinterpret_cast<SimWord>(cleanup));
    EXPECT_EQ(os_msg_receive(), kCleanedWord);
    EXPECT_FALSE(os_block_known(cleanup));
    EXPECT_FALSE(os_block_known(foreign));
    EXPECT_EQ(pmm_cleanups_done(), 1u);
    EXPECT_EQ(pmm_idle_erase_pending(), 1);

    auto* back = static_cast<pmm_write_back_request*>(os_block_alloc(sizeof(pmm_write_back_request)));
    *back = {PMM_WRITE_BACK, 13, kClient, kWrittenWord, 0xEE};
    os_msg_send_wait(PMM_WRITE_BACK_TASK, reinterpret_cast<SimWord>(back));
    EXPECT_EQ(os_msg_receive(), kWrittenWord);
    EXPECT_EQ(back->status, PMM_OK);
    back->opcode = PMM_WRITE_BACK;
    back->group = 1;  // no such group
    os_msg_send_wait(PMM_WRITE_BACK_TASK, reinterpret_cast<SimWord>(back));
    EXPECT_EQ(os_msg_receive(), kWrittenWord);
    EXPECT_EQ(back->status, PMM_UNKNOWN_GROUP);
    os_block_dealloc(back);
    EXPECT_EQ(pmm_write_backs_done(), 2u);

    // The idle loop erases what the clean-up left pending.
    EXPECT_EQ(pmm_idle_erase_flag_get(), 1);
    for (int i = 0; i < 100 && pmm_idle_erase_pending(); ++i) {
        os_timer_start(kPause, 1);  // lets the idle task run
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kPause);
    }
    EXPECT_EQ(pmm_idle_erase_pending(), 0);
    EXPECT_EQ(pmm_idle_erase_flag_get(), 0);

    std::uint8_t back_bytes[3] = {};
    EXPECT_EQ(pmm_record_read(13, 1, 0, 3, back_bytes), PMM_OK);
    EXPECT_EQ(back_bytes[2], 3);

    // The flush writes the store's log back before the flush-done hook runs.
    const std::string log = pmm_data_folder() + "/" + PMM_STORE_NAME + "-wal";
    EXPECT_GT(pmmt::file_size(log), 0u);
    g_log_at_hook = 1;
    pmm_flush_done_hook_set(FlushDone);
    pmm_flush_request();
    EXPECT_EQ(os_msg_receive(), kFlushedWord);
    pmm_flush_done_hook_set(nullptr);
    EXPECT_EQ(g_log_at_hook, 0u);
    pmm_stop();
    kt::finish();
}

TEST(PmmTasks, CleanUpAndWriteBackRequestsAreServed) {
    PmmTestFolder folder;
    kt::Tables t;
    t.task(kClient, "PMM_CLIENT", client, 100);
    t.task(PMM_CLEAN_UP_TASK, "PMM_CLEAN_UP_TASK", PMM_CLEAN_UP_TASK_entry, 210, 32, 0);
    t.task(PMM_WRITE_BACK_TASK, "PMM_WRITE_BACK_TASK", PMM_WRITE_BACK_TASK_entry, 200, 32, 0);
    t.timer(kPause, "PAUSE", kClient);
    t.timer(PMM_WAIT_FOR_ERASURE_TIMER, "PMM_WAIT_FOR_ERASURE_TIMER", PMM_CLEAN_UP_TASK);
    kt::resume_order({PMM_CLEAN_UP_TASK, PMM_WRITE_BACK_TASK, kClient});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// A host thread (the runtime's settings bridge) writes and reads while a
// task holds the manager's semaphore: it waits for nobody's turn and leaves
// the running task running.
void holder() {
    pmm_init();
    os_sem_reserve(PMM_SEMAPHORE);
    std::atomic<bool> done{false};
    std::uint8_t written = 0xEE, read = 0xEE;
    std::uint8_t back[2] = {};
    std::thread host([&] {
        std::uint8_t data[2] = {7, 8};
        written = pmm_record_write(13, 2, data, 2);
        read = pmm_record_read(13, 2, 0, 2, back);
        done.store(true);
    });
    for (int i = 0; i < 2000 && !done.load(); ++i) {
        os_timer_start(kPause, 1);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kPause);
    }
    EXPECT_TRUE(done.load()) << "the host thread is still waiting";
    if (done.load()) {
        host.join();
        EXPECT_EQ(written, PMM_OK);
        EXPECT_EQ(read, PMM_OK);
        EXPECT_EQ(back[1], 8);
    } else {
        host.detach();
    }
    os_sem_release(PMM_SEMAPHORE);
    pmm_stop();
    kt::finish();
}

// The same while an interrupt is being handled: the host thread is still
// the host's (taking the semaphore in the interrupted task's name would wait
// for the holder, and its interrupt lock would upset the running task's).
void interrupted_holder() {
    pmm_init();
    os_sem_reserve(PMM_SEMAPHORE);
    std::atomic<bool> done{false};
    std::uint8_t written = 0xEE;
    std::thread host([&] {
        kavo_interrupt_context.store(1);
        std::uint8_t data[2] = {9, 10};
        written = pmm_record_write(13, 3, data, 2);
        kavo_interrupt_context.store(0);
        done.store(true);
    });
    // The task waits without the kernel: only the host thread has to move.
    for (int i = 0; i < 20000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load()) << "the host thread waits for the semaphore";
    if (done.load()) {
        host.join();
        EXPECT_EQ(written, PMM_OK);
    } else {
        host.detach();
    }
    os_sem_release(PMM_SEMAPHORE);
    pmm_stop();
    kt::finish();
}

// One client task running `entry` with its pause timer.
int RunClient(void (*entry)()) {
    PmmTestFolder folder;
    kt::Tables t;
    t.task(kClient, "PMM_CLIENT", entry, 100);
    t.timer(kPause, "PAUSE", kClient);
    kt::resume_order({kClient});
    return kt::run_phone(t);
}

TEST(PmmTasks, AHostThreadDoesNotTakeTheTasksSemaphore) { EXPECT_EQ(RunClient(holder), 0); }

TEST(PmmTasks, AHostThreadDuringAnInterruptDoesNotTakeTheTasksSemaphore) {
    EXPECT_EQ(RunClient(interrupted_holder), 0);
}

}  // namespace
