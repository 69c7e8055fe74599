// The gallery library.
#include "mml_gallery_lib.h"

#include <algorithm>
#include <vector>

#include "SimTrace.h"
#include "fs.h"
#include "host/fatal.h"
#include "os.h"

std::atomic<DelegRPC*> GalleryLib_RPC{nullptr};

namespace {

// Touched by the lists in the UI task only.
C_SyncTask* g_task = nullptr;
std::uint32_t g_users = 0;

// The request loop: runs posted requests forever; an aborted one finishes
// with -1 and its completion is still sent.
void RequestLoop() { C_SyncTask::Serve(&GalleryLib_RPC); }

}  // namespace

int GalleryLib_AddUser(void* list) {
    if (g_users == 0) {
        auto* task = new C_SyncTask(RequestLoop, C_SyncTask::kStackSize, C_SyncTask::kPriority);
        if (task->GetTaskId() < 0) {
            delete task;
            return 0;
        }
        task->Start();
        if (!task->ActFor(list)) {
            delete task;
            return 0;
        }
        g_task = task;
    }
    ++g_users;
    return 1;
}

int GalleryLib_RemoveUser() {
    if (g_users == 0) return 0;
    if (--g_users == 0) {
        if (GalleryLib_RPC.load() != nullptr) host::assert_report("GalleryLib_RPC == NULL", __FILE__, __LINE__);
        delete g_task;
        g_task = nullptr;
    }
    return 1;
}

int GalleryLib_Post(void* list, std::uint16_t event, OocWord first, OocWord second, OocWord third,
                    std::uint16_t completion) {
    if (!g_task) return 0;
    if (g_task->PostCall(list, event, first, second, third, completion) != 0) {
        SimTraceWrite("gallery library: a request could not be posted\n");
        return 0;
    }
    return 1;
}

int GalleryLib_TaskId() { return g_task ? g_task->GetTaskId() : -1; }

std::uint32_t GalleryLib_Users() { return g_users; }

std::uint16_t GalleryLib_FolderText(std::uint32_t folder) { return fs_folder_text_id(folder); }

int GalleryLib_Sort(void** items, std::size_t count, GalleryLib_Less less, void* context) {
    if (!items || count < 2) return 1;
    // A sort that ends inside a comparison leaves its range with an item
    // held only by the sort: the copy is sorted, the caller's items are
    // replaced only when it finished.
    std::vector<void*> work(items, items + count);
    try {
        std::sort(work.begin(), work.end(), [&](const void* a, const void* b) {
            os_schedule();
            return less(a, b, context);
        });
    } catch (const C_SyncTaskAbort&) {
        return 0;
    }
    std::copy(work.begin(), work.end(), items);
    return 1;
}
