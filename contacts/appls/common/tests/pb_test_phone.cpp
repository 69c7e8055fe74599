/*
 * Runs the phonebook server in a task of its own or inside the UI task, and writes contacts
 * through its write request. AddTo and PndTask describe the server to the harness, and OnPhone
 * combines them to run a test's up, body and down as one scenario. On the running phone, Up
 * registers the writer and waits for the server, so it comes before Write. Write sends one entry
 * at a time and reads the outcome from counters that WriterIn updates in the UI task.
 */
#include "pb_test_phone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "collation_tables.h"
#include "contacts_frame.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_wiring.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "ui_scenario.h"

namespace pb_test_phone {

namespace {

using namespace dialog_test;

const std::uint16_t kPndMembers[] = {PHONEBOOK_SERVER_OBJECT};
const CM_GroupCm kPndCms[] = {{18, kPndMembers, 1}};
const CM_GroupInfo kPndGroup = {4, kPndCms, 1, "SIM"};

// The language pack's collation for the server: table 1, else the first.
void UseCollation() {
    // Static and filled just once, so the pointer handed to the collation code stays valid over
    // later phones in the same process.
    static std::vector<std::uint8_t> collation;
    // The first table is the fallback and id 1 replaces it: ids 3, 1, 5 end with table 1, ids 3, 5
    // with table 3.
    if (collation.empty())
        for (auto& [id, t] : ppmgen::pack_collation_tables())
            if (collation.empty() || id == 1) collation = t;
    pb_collate_use_tables(collation.data(), collation.size(), nullptr, 0, nullptr, 0);
}

void BeforeGroups() {
    // The folder is replaced before pmm_init, so the permanent memory starts from the new one.
    pmm_test_folder_anew();
    pmm_init();
    UseCollation();
}

// The write answers counted: refused ones with the status they gave.
std::atomic<int> g_written{0}, g_write_failed{0}, g_last_status{0};
OocWord WriterIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    // Replies to other requests sent through Writer arrive here too; they are freed without
    // touching the counters.
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP)) {
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(p, &n) && n) {
            // A status block marks a refusal, and an answer without one counts as written. An
            // answer that cannot be parsed moves neither counter.
            if (kmf_sb_node* st = kmf_sb_find(n, PB_SB_STATUS, nullptr)) {
                // Stored before the failure count goes up, because Write reads the status as soon
                // as the count shows a refusal.
                g_last_status = kmf_sb_bytes(st)[4];
                ++g_write_failed;
            } else {
                ++g_written;
            }
        }
        if (n) kmf_msg_node_free(n);
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kWriterEvents[] = {{CL_MESSAGE_IN, WriterIn}, {0, nullptr}};
const OocClass kWriterClass = {&kWriterClass, &ConnLayer_Class, kWriterEvents, 1, sizeof(ConnLayer), "PbWriter"};
ConnLayer g_writer{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

}  // namespace

void AddTo(PhoneExtras& x) {
    x.routes.push_back({18, kPndTask});
    x.routes.push_back({PHONEBOOK_SERVER_OBJECT, kPndTask});
    x.groups.push_back({4, &kPndGroup});
    x.resume.push_back(kPndTask);
    x.before_groups = BeforeGroups;
}

void PndTask(kt::Tables& t) {
    t.task(kPndTask, "PND_TASK", PND_TASK_entry, 40, 8, 4);
    t.timer(111, "PND_MEM_RELEASE_TIMER", kPndTask);
}

void ServerInUiTask() {
    UseCollation();
    pb_lmem_config_reset();
    pb_wiring_tables_set(&PbMemoryTablesConfig);
    void* phonebook = Phonebook_create(PHONEBOOK_SERVER_OBJECT);
    ASSERT_NE(phonebook, nullptr);
    CM_ComMgr_SetReady(phonebook);
    ooc_send0(phonebook, CL_START);
}

namespace {
void (*g_up)() = nullptr;
void (*g_body)() = nullptr;
void (*g_down)() = nullptr;
void Scenario() {
    g_up();
    // A fatal failure in up skips the body, but down still runs when one was given.
    if (!::testing::Test::HasFatalFailure()) g_body();
    if (g_down) g_down();
}
}  // namespace

void OnPhone(void (*up)(), void (*body)(), void (*down)(), std::uint16_t settings) {
    // Scenario takes no arguments, so the three steps reach it through these globals, which must
    // be set before Run.
    g_up = up, g_body = body, g_down = down;
    PhoneExtras x;
    AddTo(x);
    x.routes.push_back({settings, ui_scenario::kUi});
    UsePhoneExtras(x);
    Run(Scenario, PndTask, 120000);
}

void UiUp(std::uint16_t settings) {
    InUi([settings] {
        ASSERT_NE(settings_changed_standin_create(settings), nullptr);
        // A second call on the same phone finds the editor already made and leaves it running.
        if (!EditorApp_object()) {
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
        }
        settings_store_standin_reset();
    });
}

void Up() {
    g_written = 0, g_write_failed = 0;
    InUi([] {
        g_writer = ConnLayer{&kWriterClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_writer, 0, 0), 0);
        CM_ComMgr_SetReady(&g_writer);
    });
    // The server answers once it has started its memories.
    ASSERT_TRUE(SettleUntil([] {
        bool up = false;
        InUi([&] { up = CM_ComMgr_FindServer(CFRAME_RES_PHONEBOOK) != nullptr; });
        return up;
    }, 40));
    InUi([] {
        PbLogicalMemory* m = nullptr;
        // Indexes run from 0 until the lookup fails or gives null, so each memory reached is
        // switched on, not the phone memory alone.
        for (std::uint8_t i = 0; pb_mem_by_index(i, PB_ACCESS_NONE_5, &m) == PB_STATUS_OK && m; ++i)
            ooc_send(m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1, 0);
    });
}

ConnLayer* Writer() { return &g_writer; }

void Write(const std::vector<Entry>& entries, std::uint8_t memory) {
    for (const Entry& e : entries) {
        bool done = false;
        // Status 46 leads to another try after a Tick, up to 100 sends for one entry. Another
        // status fails the test at once.
        for (int attempt = 0; attempt < 100 && !done; ++attempt) {
            // Cleared before each send, so the wait below counts the answer to this attempt.
            g_written = 0, g_write_failed = 0;
            InUi([&] {
                kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
                kmf_sb_node* seq = kmf_sb_seq_new();
                std::uint8_t* h = kmf_sb_bytes(seq);
                h[4] = 2, h[5] = memory;
                // 0xFFFF names no fixed location, so the test does not choose where the entry
                // goes.
                const std::uint16_t any = 0xFFFF;
                std::memcpy(h + 6, &any, 2);
                pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(e.name.c_str()), seq, 0x80);
                if (!e.number.empty())
                    pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(e.number.c_str()), 1, seq, 0x80);
                kmf_sb_append(n, seq);
                std::uint8_t* m = nullptr;
                ASSERT_TRUE(kmf_msg_build(n, &m));
                kmf_msg_node_free(n);
                CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_writer, m);
            });
            ASSERT_TRUE(SettleUntil([] { return g_written + g_write_failed >= 1; }, 40)) << "no write answer";
            done = g_write_failed == 0;
            if (!done) {
                ASSERT_EQ(g_last_status, 46) << "a write refused";
                Tick();
            }
        }
        ASSERT_TRUE(done) << "not written";
    }
}

}  // namespace pb_test_phone
