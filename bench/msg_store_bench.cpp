// The message store: 150 messages of 10 KB stored into the drafts through
// the UI engine's MessageStorage from the UI task (each command run by the
// storage engine in MESSAGING_TASK over the file services) and the folder
// listed through a MessagesView, beside creating 150 files of the same bytes
// and names with fs_file_create and listing the folder with
// fs_folder_list_sorted, in the same run: read the store's rate as a ratio
// against the bare one. Both run on a fresh data folder; the files are
// deleted between iterations outside the timing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "bench_kernel_tables.h"
#include "msg_engine_bench_tasks.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "engine_contexts.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "fs.h"
#include "host/sync.h"
#include "message_folder.h"
#include "message_name_codec.h"
#include "message_reference.h"
#include "message_storage.h"
#include "messages_view.h"
#include "mms_address.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_part.h"
#include "mms_pdu.h"
#include "mtc.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "zn.h"

namespace {

constexpr os_task_id kUi = bench::kEngineUiTask;
constexpr std::uint32_t kMessages = 150;
constexpr std::uint32_t kBodyBytes = 10 * 1024;
constexpr SimWord kRequest = bench::kRequestWord;

enum class Mode { kStore, kBare, kClear };
Mode g_mode = Mode::kStore;
host::Semaphore done(0, 1);
host::Semaphore ready(0, 2);
bool g_failed = false;

// The data folder, made before the phone starts and named to the
// permanent memory manager, which the storage engine's task starts on it.
std::string g_folder;

// ---- The message and the bare files ----

// The encoded m-send-req: one recipient, a subject and a 10 KB text part.
std::vector<std::uint8_t> g_pdu;
// The names the store gives the messages, for the bare files.
std::vector<std::vector<ucs2_char>> g_names;

void MakePdu() {
    MmsMessage* m = mms_message_new_request();
    auto* to = new MmsAddressField;
    auto* entry = new MmsAddress;
    bool ok = m && to && entry && entry->SetAddress("+358401234567/TYPE=PLMN") && to->Append(entry);
    ok = ok && m->SetHeaderObject("To", to) && m->SetSubject("Bench message", "utf-8");
    auto* type = new MmsContentTypeField;
    ok = ok && type && type->SetType("text") && type->SetSubtype("plain", true) && m->SetContentType(type);
    std::vector<std::uint8_t> body(kBodyBytes);
    for (std::uint32_t i = 0; i < kBodyBytes; ++i) body[i] = static_cast<std::uint8_t>('a' + i % 26);
    ok = ok && m->SetBody(body.data(), kBodyBytes, MMS_BODY_COPY);
    std::uint32_t length = 0;
    ok = ok && mms_pdu_measure(*m, true, length) == MMS_OK;
    g_pdu.resize(length);
    std::uint32_t written = 0;
    ok = ok && mms_pdu_encode(*m, g_pdu.data(), length, true, written) == MMS_OK && written == length;
    delete m;
    if (!ok) {
        std::fprintf(stderr, "msg_store_bench: the message could not be made\n");
        std::abort();
    }
}

// The message decoded from a copy of the PDU in a phone memory block (it
// keeps the block: the store writes it as it is).
MmsMessage* NewMessage() {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(g_pdu.size())));
    if (!block) return nullptr;
    std::memcpy(block, g_pdu.data(), g_pdu.size());
    MmsMessage* m = nullptr;
    if (mms_pdu_decode(block, static_cast<std::uint32_t>(g_pdu.size()), m) != MMS_OK) {
        delete m;
        return nullptr;
    }
    return m;
}

// Every file of the drafts deleted; the names kept (the first time) for the
// bare files.
void ClearDrafts(bool keep_names) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(FS_DRAFTS, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK) g_failed = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (keep_names) {
            void* record = nullptr;
            std::uint32_t size = 0;
            if (fs_record_read(ids[i], FS_RECORD_ENTRY, &record, &size) == FS_OK) {
                const auto* e = static_cast<const fs_entry*>(record);
                g_names.emplace_back(e->name, e->name + FS_NAME_UNITS);
                fs_free(record);
            }
        }
        if (fs_entry_delete(ids[i]) != FS_OK) g_failed = true;
    }
    fs_free(ids);
}

void BareRound() {
    for (const std::vector<ucs2_char>& name : g_names) {
        fs_entry e{};
        std::memcpy(e.name, name.data(), sizeof e.name);
        e.type = 1;
        fs_id id = FS_NO_FILE;
        if (fs_file_create(&id, FS_DRAFTS, &e, static_cast<std::uint32_t>(g_pdu.size()), g_pdu.data()) != FS_OK) {
            g_failed = true;
        }
    }
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(FS_DRAFTS, FS_SORT_NEWEST, nullptr, &count, &ids) != FS_OK ||
        count != g_names.size()) {
        g_failed = true;
    }
    fs_free(ids);
    done.post();
}

// ---- The store's round, in the UI task ----

class Round : public FolderStoreObserver, public MessagesViewObserver {
public:
    void start(MessageStorage* storage) {
        if (!drafts_) drafts_ = MessageStorage_DraftsFolder(storage);
        if (!view_ && drafts_) view_ = drafts_->create_view();
        if (!drafts_ || !view_) {
            g_failed = true;
            done.post();
            return;
        }
        left_ = kMessages;
        next();
    }
    void stored(MessageReference* reference, MmsMessage* message) override {
        delete reference;
        delete message;
        next();
    }
    void store_failed(MmsMessage* message, std::uint8_t, std::uint32_t) override {
        delete message;
        g_failed = true;
        done.post();
    }
    void filled() override {
        if (view_->count() != kMessages) g_failed = true;
        done.post();
    }
    void failed(std::uint8_t) override {
        g_failed = true;
        done.post();
    }

private:
    // The next message stored, one at a time; after the last the view
    // refreshed.
    void next() {
        if (left_ == 0) {
            if (view_->refresh(this) != 0) {
                g_failed = true;
                done.post();
            }
            return;
        }
        --left_;
        if (drafts_->store_message(this, NewMessage()) != 0) {
            g_failed = true;
            done.post();
        }
    }

    Folder* drafts_ = nullptr;
    MessagesView* view_ = nullptr;
    std::uint32_t left_ = 0;
};
Round g_round;

// ---- The two tasks ----

CM_ComMgrDyn dyn_m, dyn_u;
CM_ComMgrRecord rec_m[4], rec_u[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstM = {&dyn_m, rec_m, kStart, nullptr, "CM_MESSAGING", 4, 0, 20};
const CM_ComMgrInstance kInstU = {&dyn_u, rec_u, kStart, nullptr, "CM_UI", 4, 0, 17};
const CM_TaskLoopConfig kLoopM = {&kInstM, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopU = {&kInstU, nullptr, 0, nullptr, nullptr, nullptr};

// A server made by its create function, started (its build) and activated
// as the framework does.
EngineServer* StartServer(void (*create)(std::uint16_t), std::uint16_t object, EngineServer* EngineGlobals::*kept) {
    create(object);
    EngineServer* server = engine_globals().*kept;
    if (!server) std::abort();
    server->start();
    server->activated();
    CM_ComMgr_SetReady(server->connection_object());
    return server;
}

void MessagingEntry() {
    CM_TaskLoop_Init(kLoopM);
    pmm_init();
    if (!pmm_started()) std::abort();
    fs_start();
    mtc_target_state_set(ENGINE_NORMAL_TARGET_STATE);
    StartServer(engine_storage_server_create, ENGINE_STORAGE_SERVER_OBJECT, &EngineGlobals::storage_server);
    ready.post();
    for (;;) CM_TaskLoop_Handle(kLoopM, os_msg_receive());
}

void UiEntry() {
    CM_TaskLoop_Init(kLoopU);
    EngineServer* server = StartServer(engine_ui_server_create, ENGINE_UI_SERVER_OBJECT, &EngineGlobals::ui_server);
    auto* starter = dynamic_cast<UiEngineStarter*>(server->starter());
    MessageStorage* storage = starter ? starter->context()->message_storage() : nullptr;
    if (!storage) std::abort();
    ready.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kRequest) {
            switch (g_mode) {
                case Mode::kStore:
                    g_round.start(storage);
                    break;
                case Mode::kBare:
                    BareRound();
                    break;
                case Mode::kClear:
                    ClearDrafts(g_names.empty());
                    done.post();
                    break;
            }
        }
        CM_TaskLoop_Handle(kLoopU, w);
    }
}

void IdleEntry() { bench::EngineTasksIdle(); }

void StartKernelOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        MakePdu();
        std::string f = (std::filesystem::temp_directory_path() / "r740-msg-store-bench-XXXXXX").string();
        if (!::mkdtemp(f.data())) std::abort();
        g_folder = f;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, g_folder.c_str(), 0);
    });
    bench::EngineTasksStartOnce(MessagingEntry, UiEntry, IdleEntry, ready);
}

void Run(Mode mode) {
    g_mode = mode;
    bench::Request(kUi);
    done.wait();
}

void Rounds(benchmark::State& state, Mode mode) {
    StartKernelOnce();
    // The names the store gives, from one round of its own.
    if (g_names.empty()) {
        Run(Mode::kStore);
        Run(Mode::kClear);
    }
    g_failed = false;
    for (auto _ : state) {
        Run(mode);
        state.PauseTiming();
        Run(Mode::kClear);
        state.ResumeTiming();
    }
    if (g_failed) state.SkipWithError("a store, a file or a listing failed");
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<std::int64_t>(g_pdu.size()));
}

void BM_StoreAndListThroughMessageStorage(benchmark::State& state) {
    Rounds(state, Mode::kStore);
    state.SetLabel("items = messages; ratio against BM_BareFileCreateAndList");
}
BENCHMARK(BM_StoreAndListThroughMessageStorage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFileCreateAndList(benchmark::State& state) {
    Rounds(state, Mode::kBare);
    state.SetLabel("items = files of the same bytes and names");
}
BENCHMARK(BM_BareFileCreateAndList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
    std::fflush(stdout);
    std::_Exit(0);
}
