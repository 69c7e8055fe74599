#include "TodoList.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "os_mem.h"
#include "panel_app.h"

namespace {

struct TodoStandin {
    PanelApp base;
    void* owner;
    std::uint32_t exit_code;
};

TodoStandin* g_living = nullptr;
std::uint32_t g_exit_code = 2;
bool g_hold = false;
bool g_refuse = false;
unsigned g_starts = 0;

extern const OocClass kTodoClass;

// Tells the owner and frees the list.
void End(TodoStandin* t) {
    t->exit_code = g_exit_code;
    void* owner = t->owner;
    g_living = nullptr;
    if (owner) ooc_send1(owner, TODO_STANDIN_EXIT, ooc_ptr(&t->exit_code));
    if (t->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(t);
    ooc_send0(t, OOC_DELETE);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kTodoClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_starts;
    SimTraceWrite("todo stand-in: started\n");
    if (!g_hold) End(static_cast<TodoStandin*>(o));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {TODO_STANDIN_START, Start}, {0, nullptr}};
const OocClass kTodoClass = {&kTodoClass, &PanelApp_Class, kEvents, 2, sizeof(TodoStandin), "todo_sablyApplication"};

}  // namespace

void* todo_sablyApplication_create(unsigned long object, void* owner) {
    if (g_living || g_refuse) return nullptr;
    auto* t = static_cast<TodoStandin*>(os_block_alloc(sizeof(TodoStandin)));
    if (!t) return nullptr;
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    t->owner = owner;
    g_living = t;
    ooc_new(&kTodoClass, t, static_cast<OocWord>(object), 0);
    return t;
}

void todo_standin_exit_code(std::uint32_t code) { g_exit_code = code; }
void todo_standin_hold(bool hold) { g_hold = hold; }
void todo_standin_refuse(bool refuse) { g_refuse = refuse; }
bool todo_standin_end() {
    if (!g_living) return false;
    End(g_living);
    return true;
}
bool todo_standin_living() { return g_living != nullptr; }
unsigned todo_standin_starts() { return g_starts; }
void todo_standin_reset() {
    g_exit_code = 2;
    g_hold = false;
    g_refuse = false;
    g_starts = 0;
}
