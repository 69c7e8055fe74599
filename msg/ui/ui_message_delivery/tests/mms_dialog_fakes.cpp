#include "mms_dialog_fakes.h"

#include <cstdio>
#include <mutex>

#include "msg_engine_interface.h"

namespace {

// The dialog's own events: the folder listed or not, the message deleted
// or not.
constexpr std::uint16_t kFolderListed = 0x3180, kFolderListFailed = 0x3181, kFolderDeleted = 0x3182, kFolderDeleteFailed = 0x3183;

struct FolderDeleg {
    const OocClass* cls;
    void* caller;
    MessagesView* view;
    OocWord answer;
};

std::mutex g_lock;
OocWord g_answer = MMS_FOLDER_NOTHING;
std::uint8_t g_delete_from = 0;
int g_started = 0;
int g_alive = 0;
int g_deleted = 0;
std::uint8_t g_last_mode = 0;

void Finish(FolderDeleg* d, OocWord answer) {
    msgeng_view_delete(d->view);
    d->view = nullptr;
    void* caller = d->caller;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        --g_alive;
    }
    ooc_send0(d, OOC_DELETE);
    if (caller) ooc_send1(caller, MMS_FOLDER_RESULT, answer);
}

Folder* FolderOf(MessageStorage* storage, std::uint8_t id) {
    switch (id) {
    case 2: return msgeng_inbox_folder(storage);
    case 3: return msgeng_outbox_folder(storage);
    case 4: return msgeng_sent_folder(storage);
    case 5: return msgeng_drafts_folder(storage);
    default: return nullptr;
    }
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<FolderDeleg*>(o);
    const auto* r = ooc_as<const MmsFolderStart>(a1);
    std::uint8_t from;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_started;
        g_last_mode = r ? r->mode : 0;
        d->answer = g_answer;
        from = g_delete_from;
    }
    if (from == 0) {
        Finish(d, d->answer);
        return 1;
    }
    MessageStorage* storage = msgeng_storage_get();
    Folder* folder = storage ? FolderOf(storage, from) : nullptr;
    d->view = folder ? msgeng_folder_view_create(folder) : nullptr;
    msgeng_folder_release(folder);
    if (!d->view) {
        std::fprintf(stderr, "mms_folder_delegApplication: folder %u cannot be listed\n", from);
        Finish(d, MMS_FOLDER_NOTHING);
        return 1;
    }
    msgeng_view_refresh(d->view, d, kFolderListed, kFolderListFailed);
    return 1;
}

OocWord Listed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<FolderDeleg*>(o);
    MessageReference* oldest = msgeng_view_count(d->view) > 0 ? msgeng_view_at(d->view, 0) : nullptr;
    if (!oldest) {
        Finish(d, MMS_FOLDER_NOTHING);
        return 1;
    }
    msgeng_ref_delete(oldest, d, kFolderDeleted, kFolderDeleteFailed);
    return 1;
}

OocWord Failed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Finish(static_cast<FolderDeleg*>(o), MMS_FOLDER_NOTHING);
    return 1;
}

OocWord Deleted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<FolderDeleg*>(o);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_deleted;
    }
    Finish(d, d->answer);
    return 1;
}

const OocEvent kEvents[] = {{MMS_FOLDER_START, Start}, {kFolderListed, Listed},   {kFolderListFailed, Failed},
                            {kFolderDeleted, Deleted},            {kFolderDeleteFailed, Failed}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 5, sizeof(FolderDeleg), "mms_folder_delegApplication"};

}  // namespace

void* mms_folder_fake_create(OocWord, void* caller) {
    auto* d = static_cast<FolderDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->caller = caller;
    d->view = nullptr;
    d->answer = 0;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return d;
}

void mms_folder_deleg_script(OocWord answer, std::uint8_t delete_from) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer = answer;
    g_delete_from = delete_from;
}

int mms_folder_deleg_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

std::uint8_t mms_folder_deleg_last_mode() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last_mode;
}

int mms_folder_deleg_deleted() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_deleted;
}

int mms_folder_deleg_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void mms_folder_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer = MMS_FOLDER_NOTHING;
    g_delete_from = 0;
    g_started = 0;
    g_deleted = 0;
    g_last_mode = 0;
}

// ---- The compose dialog ----

namespace {

struct ComposeDeleg {
    const OocClass* cls;
    void* caller;
};

std::mutex c_lock;
OocWord c_answer = 3;
int c_started = 0;
int c_alive = 0;
ComposeStart c_last{};

OocWord ComposeStarted(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ComposeDeleg*>(o);
    const auto* r = ooc_as<const ComposeStart>(a1);
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(c_lock);
        c_last = r ? *r : ComposeStart{};
        ++c_started;
        --c_alive;
        answer = c_answer;
    }
    void* caller = d->caller;
    ooc_send0(o, OOC_DELETE);
    if (caller) ooc_send1(caller, MMS_COMPOSE_RESULT, answer);
    return 1;
}

const OocEvent kComposeEvents[] = {{MMS_COMPOSE_START, ComposeStarted}, {0, nullptr}};
const OocClass kComposeClass = {&kComposeClass, &Object_Class, kComposeEvents, 1, sizeof(ComposeDeleg),
                                "mms_compose_delegApplication"};

}  // namespace

void* mms_compose_fake_create(OocWord, void* caller) {
    auto* d = static_cast<ComposeDeleg*>(ooc_new(&kComposeClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->caller = caller;
    std::lock_guard<std::mutex> lock(c_lock);
    ++c_alive;
    return d;
}

void mms_compose_deleg_script(OocWord answer) {
    std::lock_guard<std::mutex> lock(c_lock);
    c_answer = answer;
}

int mms_compose_deleg_started() {
    std::lock_guard<std::mutex> lock(c_lock);
    return c_started;
}

ComposeStart mms_compose_deleg_last() {
    std::lock_guard<std::mutex> lock(c_lock);
    return c_last;
}

int mms_compose_deleg_alive() {
    std::lock_guard<std::mutex> lock(c_lock);
    return c_alive;
}

void mms_compose_deleg_reset() {
    std::lock_guard<std::mutex> lock(c_lock);
    c_answer = 3;
    c_started = 0;
    c_last = ComposeStart{};
}
