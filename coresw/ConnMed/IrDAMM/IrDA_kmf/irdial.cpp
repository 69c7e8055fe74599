// IrDIAL: a byte pipe between the IrDA peer and the terminal adapter. On
// connection the adapter gets "\r\nAT&f&k3\r\n"; its output is watched for
// the modem result codes to follow the call between command and data mode.
// The stack entries run in IRDA_TASK; the port callbacks run in the
// adapter's task and only queue data (semaphores 5 and 6), set flags and
// post events 54 and 55.
#include "irdial.h"

#include <cstring>

#include "SimTrace.h"
#include "fifo_buffer.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "mon_trace.h"
#include "os.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "terminal_adapter.h"
#include "tinytp.h"

namespace {

constexpr os_sem_id kSemCount = 5;
constexpr os_sem_id kSemUplink = 6;
constexpr std::uint8_t kTypeIrdial = 32;  // media-module slot type
constexpr std::uint8_t kMgrUser = 6;
constexpr std::uint32_t kUpStop = 3;      // more entries than this stop the adapter
constexpr std::uint32_t kUpDrop = 30;     // more than this drop its output
constexpr std::uint32_t kUpRestart = 2;   // this many or fewer let it pass again
constexpr std::uint32_t kDownStop = 3;    // more than this stop TinyTP delivery
constexpr std::uint16_t kRetryTicks = 100;
constexpr std::uint16_t kConnectData = 12;  // bytes the manager keeps of a connect indication

constexpr char kModemInit[] = "\r\nAT&f&k3\r\n";  // with its terminating zero: 12 bytes
static_assert(sizeof kModemInit == 12);

enum Mode : std::uint8_t { IDLE = 0, CONNECTED = 1, COMMAND = 2, DATA = 3 };

enum Result : std::uint8_t { OK = 0, CONNECT = 1, NO_CARRIER = 2, NO_DIALTONE = 3, ERROR = 4, BUSY = 5,
                             CARRIER = 6, NONE = 7 };

struct Code {
    const char* text;
    std::uint8_t code;
};
// In the order searched: the first found anywhere wins.
constexpr Code kCodes[] = {{"\r\nOK", OK},          {"\r\nCONNECT", CONNECT},         {"\r\nCARRIER", CARRIER},
                           {"\r\nNO CARRIER", NO_CARRIER}, {"\r\nNO DIALTONE", NO_DIALTONE}, {"\r\nERROR", ERROR},
                           {"\r\nBUSY", BUSY}};

struct State {
    std::uint8_t mode;
    TerminalAdapter* port;
    std::uint8_t can_receive;
    std::uint8_t init_sent;
    std::uint8_t ttp_flow;  // 1 TinyTP delivers, 0 stopped
    std::uint8_t ta_flow;   // 1 the adapter passes data, 0 told to stop
    fifo_buffer* up;
    fifo_buffer* down;
};
State s{0, nullptr, 0, 0, 1, 1, nullptr, nullptr};

void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        SimTraceWritef("irdial: message %lu to task %u not queued", static_cast<unsigned long>(value),
                       static_cast<unsigned>(task));
    }
}

bool timer_running(os_timer_id id) { return os_timer_records[id].state == OS_TIMER_RUNNING; }
void timer_start_unless_running(os_timer_id id, std::uint16_t ticks) {
    if (!timer_running(id)) os_timer_start(id, ticks);
}

std::uint32_t entries(const fifo_buffer* b) { return fifo_buffer_count(b, FIFO_COUNT_ENTRIES); }


void ttp_stop() {
    if (s.ttp_flow == 0) return;
    s.ttp_flow = 0;
    tinytp_flow_stop();
}
void ttp_restart() {
    if (s.ttp_flow == 1) return;
    s.ttp_flow = 1;
    tinytp_flow_start();
}
void ta_flow_set(std::uint8_t running) {
    if (s.ta_flow == running) return;
    s.ta_flow = running;
    ta_port_ind_c023(s.port, running ? 0 : 1);
}

void modem_init() {
    if (s.port == nullptr || s.mode != CONNECTED) return;
    s.can_receive = 1;
    ta_port_ind_c022(s.port, 1);
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(TA_HEADER_ROOM + sizeof kModemInit));
    if (block == nullptr) {
        SimTraceWrite("irdial: no memory for the modem's initial command");
        return;
    }
    std::memset(block, 0, TA_HEADER_ROOM);
    std::memcpy(block + TA_HEADER_ROOM, kModemInit, sizeof kModemInit);
    ta_port_data_ind(s.port, block + TA_HEADER_ROOM, sizeof kModemInit);
}

void initial_command() {
    if (s.init_sent) return;
    s.init_sent = 1;
    modem_init();
}

void hangup() {
    if (s.mode == IDLE) return;
    irdial_uplink_send();
    tinytp_disconnect_request(nullptr, 0);
    irda_mm_close_types(kTypeIrdial);
    irdial_reset();
}

// ---- Port callbacks (the adapter's task) ----

void cb_ta_data(SimWord, std::uint8_t* data, std::uint16_t length) {
    if (data == nullptr) return;
    std::uint16_t from = 0;
    bool pass = false;
    switch (s.mode) {
    case CONNECTED:
        if (irdial_result_find(data, length, &from) == OK) {
            s.mode = COMMAND;
            ttp_restart();
        }
        break;
    case COMMAND: {
        const std::uint8_t code = irdial_result_find(data, length, &from);
        if (code == CONNECT) s.mode = DATA;
        pass = code != CARRIER && code != NONE;
        break;
    }
    case DATA: pass = true; break;
    default: break;
    }
    if (pass) {
        os_sem_reserve(kSemCount);
        const std::uint32_t waiting = entries(s.up);
        if (waiting > kUpStop) ta_flow_set(0);
        const bool drop = waiting > kUpDrop;
        os_sem_release(kSemCount);
        if (drop) {
            SimTraceWrite("irdial: uplink full, adapter output dropped");
        } else if (length > from) {
            os_sem_reserve(kSemUplink);
            fifo_buffer_append(s.up, data + from, static_cast<std::uint16_t>(length - from));
            os_sem_release(kSemUplink);
        }
        post(IRDA_TASK, IRDA_WORK_IRDIAL_UP);
    }
    os_block_dealloc(data - TA_HEADER_ROOM);
}
void cb_flush(SimWord) {
    os_sem_reserve(kSemUplink);
    fifo_buffer_flush(s.up);
    os_sem_release(kSemUplink);
    fifo_buffer_flush(s.down);
}
void cb_ta_params(SimWord, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { initial_command(); }
void cb_stop(SimWord) { s.can_receive = 0; }
void cb_resume(SimWord) {
    s.can_receive = 1;
    post(IRDA_TASK, IRDA_WORK_IRDIAL_DOWN);
}
void cb_line0(SimWord user, std::uint8_t level) {
    if (level == 0) {
        cb_stop(user);
        return;
    }
    initial_command();
    cb_resume(user);
}
void cb_line3(SimWord, std::uint8_t level) {
    if (s.mode == DATA && level == 0) hangup();
}
void cb_port_closed(SimWord) {
    s.port = nullptr;
    irdial_uplink_send();
    irda_mm_release_types(kTypeIrdial);
    tinytp_disconnect_request(nullptr, 0);
    post(IRDA_MGR_TASK, IRDA_MGR_IRDIAL_ENDED);
    // The connection is over: nothing may be sent into it any more.
    irdial_reset();
}

const ta_port_callbacks kCallbacks = {
    cb_ta_data, nullptr,  cb_flush, cb_ta_params, cb_stop, cb_resume, nullptr,        nullptr,
    nullptr,    cb_line0, cb_line3, nullptr,      nullptr, nullptr,   cb_port_closed, nullptr,
};

}  // namespace

std::uint8_t irdial_result_find(const std::uint8_t* data, std::uint16_t length, std::uint16_t* at) {
    if (at != nullptr) *at = 0;
    if (data == nullptr) return NONE;
    for (const Code& c : kCodes) {
        const std::size_t n = std::strlen(c.text);
        if (n > length) continue;
        for (std::size_t i = 0; i + n <= length; ++i) {
            if (std::memcmp(data + i, c.text, n) == 0) {
                if (at != nullptr) *at = static_cast<std::uint16_t>(i);
                return c.code;
            }
        }
    }
    return NONE;
}

void irdial_reset() {
    mon_trace_point(IRDIAL_TRACE_RESET);
    os_sem_reserve(kSemUplink);
    fifo_buffer_destroy(&s.up);
    os_sem_release(kSemUplink);
    fifo_buffer_destroy(&s.down);
    s.mode = IDLE;
    s.ttp_flow = 1;
    s.can_receive = 0;
    s.ta_flow = 1;
    s.init_sent = 0;
}

void irdial_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length) {
    (void)dest;
    (void)extra;
    mon_trace_point(IRDIAL_TRACE_CONNECT);
    irdial_reset();
    s.up = fifo_buffer_create(capacity != nullptr ? capacity->max_sdu : 0);
    fifo_buffer_configure(s.up, FIFO_OPT_READ_NO_COPY, 1);
    s.down = fifo_buffer_create(0);
    fifo_buffer_configure(s.down, FIFO_OPT_HEADER_SPACE, TA_HEADER_ROOM);
    fifo_buffer_configure(s.down, FIFO_OPT_READ_NO_COPY, 1);
    ttp_stop();
    s.mode = CONNECTED;
    // The manager keeps 12 bytes of connection data: a shorter user data
    // goes padded with zeros, never read past.
    std::uint8_t kept[kConnectData] = {};
    if (data != nullptr) std::memcpy(kept, data, length < kConnectData ? length : kConnectData);
    irda_mgr_connect_ind(peer, own, kept);
}

void irdial_rx(const std::uint8_t* data, std::uint16_t length) {
    mon_trace(length, IRDIAL_TRACE_RX, data);
    if (s.down == nullptr || data == nullptr || length == 0) return;
    fifo_buffer_append(s.down, const_cast<std::uint8_t*>(data), length);
    if (entries(s.down) > kDownStop) ttp_stop();
    post(IRDA_TASK, IRDA_WORK_IRDIAL_DOWN);
}

void irdial_disconnect_indication() {
    mon_trace_point(IRDIAL_TRACE_DISCONNECT_IND);
    if (s.mode == IDLE) return;
    irda_mm_close_types(kTypeIrdial);
    post(IRDA_MGR_TASK, IRDA_MGR_IRDIAL_ENDED);
    irdial_reset();
}

void irdial_uplink_send() {
    if (s.up == nullptr || entries(s.up) == 0) return;
    if (s.ttp_flow == 0) {
        timer_start_unless_running(IRDA_IRDIAL_TTP_TX_TIMER, kRetryTicks);
        return;
    }
    // The head entry stays under the lock until it is sent or kept: a flush
    // from the adapter cannot free it meanwhile.
    os_sem_reserve(kSemUplink);
    std::uint16_t n = 0;
    std::uint8_t* first = fifo_buffer_peek(s.up, &n);
    if (first == nullptr) {
        os_sem_release(kSemUplink);
        return;
    }
    const std::uint8_t ready = irda_mgr_data_ready(kMgrUser);
    const std::uint8_t result = ready == 0 ? tinytp_data_request(first, n) : ready;
    if (result != 0) {
        os_sem_release(kSemUplink);
        if (result == 7 || result == 9 || result == 10) {
            timer_start_unless_running(IRDA_IRDIAL_TTP_TX_TIMER, kRetryTicks);
        }
        return;
    }
    fifo_buffer_remove(s.up);
    os_block_dealloc(first);
    const std::uint32_t left = entries(s.up);
    os_sem_release(kSemUplink);
    if (left <= kUpRestart) {
        os_sem_reserve(kSemCount);
        ta_flow_set(1);
        os_sem_release(kSemCount);
    }
    if (left != 0) post(IRDA_TASK, IRDA_WORK_IRDIAL_UP);
}

void irdial_downlink_deliver() {
    os_timer_stop(IRDA_IRDIAL_DCE_TX_TIMER);
    if (s.down == nullptr || entries(s.down) == 0) return;
    if (s.port == nullptr || !s.can_receive) {
        timer_start_unless_running(IRDA_IRDIAL_DCE_TX_TIMER, kRetryTicks);
        return;
    }
    const std::uint32_t waiting = entries(s.down);
    std::uint16_t n = 0;
    std::uint8_t* block = fifo_buffer_peek(s.down, &n);
    fifo_buffer_remove(s.down);
    if (block != nullptr && n >= TA_HEADER_ROOM) {
        ta_port_data_ind(s.port, block + TA_HEADER_ROOM, static_cast<std::uint16_t>(n - TA_HEADER_ROOM));
    } else if (block != nullptr) {
        os_block_dealloc(block);
    }
    ttp_restart();
    if (waiting >= 2) post(IRDA_TASK, IRDA_WORK_IRDIAL_DOWN);
}

void irdial_port_attach(TerminalAdapter* port) {
    ta_port_init(port, &kCallbacks, 0);
    s.port = port;
    ta_port_flow_set(port, 2, 2, 6);
}

bool irdial_active() { return s.mode != IDLE; }
std::uint8_t irdial_mode() { return s.mode; }
std::uint32_t irdial_fifo_entries(std::uint8_t downlink) { return entries(downlink ? s.down : s.up); }
