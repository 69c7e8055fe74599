// The OBEX task: its four session timers and the pending session clean-up.
#include "GroupMember.h"
#include "ObexSessions.h"
#include "task_support.h"
#include "tasks.h"

// The task's member of the basic group (object 42) is a stand-in until it
// is built.
namespace {
const CM_StartEntry kObexStart[] = {group_member_standin_entry(42), {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_obex_commgr, "CM_OBEX", 7, 1, kObexStart, 0)

namespace {

constexpr os_timer_id kPepSendTimer = 81;           // OBEX_PEP_SEND_TIMER
constexpr os_timer_id kVersitIndTimer = 82;         // OBEX_VERSIT_IND_TIMER
constexpr os_timer_id kClientConnectTimer = 83;     // OBEX_CLIENT_CONNECT_TIMER
constexpr os_timer_id kClientDisconnectTimer = 84;  // OBEX_CLIENT_DISCONNECT_TIMER
constexpr std::uint32_t kObexStartTrace = 0xFB0000;
constexpr std::uint8_t kCleanupChannel = 10;

// Sends `event` to the sessions of `kind` (0: all), to the server's
// connection object or to the owner. A session may go away in its handler.
void SessionsEvent(std::uint8_t kind, std::uint16_t event, bool to_connection) {
    for (obex_session* s = obex_session_first(); s;) {
        obex_session* next = s->next;
        obex_owner* owner = s->owner;
        if (owner && (kind == 0 || owner->kind == kind)) {
            void* target = to_connection ? owner->connection : static_cast<void*>(owner);
            if (target) ooc_send(target, event, 0, 0, 0);
        }
        s = next;
    }
}

int ObexTimer(std::uint16_t os_timer) {
    switch (os_timer) {
    case kPepSendTimer: SessionsEvent('Q', 0xC01F, true); break;
    case kVersitIndTimer: SessionsEvent('R', 0xC031, false); break;
    case kClientConnectTimer: SessionsEvent('S', 0xC032, false); break;
    case kClientDisconnectTimer: SessionsEvent(0, 0xC033, false); break;
    default: break;
    }
    return 1;
}

void PendingCleanup() {
    if (!obex_cleanup_pending) return;
    while (obex_cleanup_pending) {
        if (obex_session* s = obex_session_find(kCleanupChannel))
            obex_session_remove(s);
        else
            obex_cleanup_pending = 0;
    }
    if (!obex_session_first()) {
        for (void*& buffer : obex_session_buffers) obex_buf_free(&buffer);
    }
}

}  // namespace

void OBEX_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_obex_commgr, nullptr, 0, ObexTimer, nullptr, nullptr};
    obex_trace(kObexStartTrace);
    CM_TaskLoop_Init(config);
    for (;;) {
        CM_TaskLoop_Handle(config, os_msg_receive());
        PendingCleanup();
    }
}
