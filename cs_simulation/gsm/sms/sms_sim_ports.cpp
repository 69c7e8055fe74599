// The host side of the SMS simulation: the test-file, command and status
// ports, the interrupt that reads the files on the writer's thread, and the
// delivery of what it read inside the phone OS.
#include <atomic>
#include <cstring>
#include <mutex>

#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "sms_sim.h"
#include "sms_sim_files.h"

SimHandle sms_sim_pp_port;
SimHandle sms_sim_cb_port;
SimHandle sms_sim_command_port;
SimHandle sms_sim_status_port;

namespace {

std::atomic<SmsSimRpcPost> g_post{nullptr};

// The file name written to a port: its oldest write, at most 100
// characters; empty when none waits.
void PortName(SimHandle port, char* name) {
    std::uint32_t length = SMS_SIM_FILE_NAME_MAX;
    if (HWInput(port, &length, name) != SIM_OK) length = 0;
    if (length > SMS_SIM_FILE_NAME_MAX) length = SMS_SIM_FILE_NAME_MAX;
    name[length] = '\0';
}

// Hands a record in phone memory to the delivery; without a way into the
// phone OS it is freed again.
void Post(SimWord kind, void* record) {
    const SmsSimRpcPost post = g_post.load();
    if (!post) {
        SimTrace("SMS simulation: no way into the phone OS, test file dropped");
        simulation_os_if_free(record);
        return;
    }
    post(sms_sim_file_deliver, 0, kind, reinterpret_cast<SimWord>(record));
}

void ShortMessageFile(const char* name) {
    const bool binary = sms_sim_file_is_binary(name);
    std::FILE* file = sms_sim_file_open(name, binary ? "rb" : "r");
    if (!file) {
        SimTrace("SMS simulation: test file \"%s\" not found", name);
        return;
    }
    auto* record = static_cast<SmsSimFileMessage*>(simulation_os_if_alloc(sizeof(SmsSimFileMessage)));
    if (!record) {
        std::fclose(file);
        return;
    }
    const bool read = binary ? sms_sim_binary_file_read(file, record) : sms_sim_ascii_file_parse(file, record);
    std::fclose(file);
    if (!read) {
        SimTrace("SMS simulation: test file \"%s\" is not a valid message, dropped", name);
        simulation_os_if_free(record);
        return;
    }
    Post(SMS_SIM_FILE_SHORT_MESSAGE, record);
}

void CellBroadcastFile(const char* name) {
    std::FILE* file = sms_sim_file_open(name, "rb");
    if (!file) {
        SimTrace("SMS simulation: test file \"%s\" not found", name);
        return;
    }
    auto* page = static_cast<std::uint8_t*>(simulation_os_if_alloc(SMS_SIM_CB_PAGE_SIZE));
    if (!page) {
        std::fclose(file);
        return;
    }
    sms_sim_cb_file_read(file, page);
    std::fclose(file);
    Post(SMS_SIM_FILE_CELL_BROADCAST, page);
}

std::uint8_t* Copy(const std::uint8_t* bytes, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (b && n) std::memcpy(b, bytes, n);
    return b;
}

void SendPage(std::uint16_t id, const std::uint8_t* page) {
    std::uint8_t* copy = Copy(page, SMS_SIM_CB_PAGE_SIZE);
    auto* p = copy ? static_cast<SmsLlCbPage*>(os_block_alloc(sizeof(SmsLlCbPage))) : nullptr;
    if (!p) {
        os_block_dealloc(copy);
        return;
    }
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->head = {1, SMS_SIM_LOWER_LAYER, id};
    p->page = copy;
    sms_sim_send(p);
}

void SendMessage(const SmsSimFileMessage& m) {
    // The address in the octet-count form: the count and what it counts.
    std::uint8_t* address = Copy(m.address, m.address[0] + 1u);
    std::uint8_t* tpdu = m.length ? Copy(m.tpdu, m.length) : nullptr;
    auto* p = address && (tpdu || !m.length) ? static_cast<SmsLlTpduInd*>(os_block_alloc(sizeof(SmsLlTpduInd)))
                                             : nullptr;
    if (!p) {
        os_block_dealloc(address);
        os_block_dealloc(tpdu);
        return;
    }
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->head = {1, SMS_SIM_LOWER_LAYER, SMS_LL_TPDU_IND};
    p->length = m.length;
    p->address = address;
    p->tpdu = tpdu;
    sms_sim_send(p);
}

}  // namespace

void sms_sim_rpc_post_set(SmsSimRpcPost post) { g_post.store(post); }

void kavo_sms_simulation_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == HWCreate(SMS_SIM_PP_PORT_NAME, "SMS_File", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &sms_sim_pp_port));
        HOST_ASSERT(SIM_OK == HWCreate(SMS_SIM_CB_PORT_NAME, "SMS_File", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &sms_sim_cb_port));
        HOST_ASSERT(SIM_OK == HWCreate(SMS_SIM_COMMAND_PORT_NAME, "SMS_Control", KAVO_HW_DIRECTION_INPUT, 32, 1, 32, 0,
                                       nullptr, &sms_sim_command_port));
        HOST_ASSERT(SIM_OK == HWCreate(SMS_SIM_STATUS_PORT_NAME, "SMS_Control", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                                       &sms_sim_status_port));
        HOST_ASSERT(SIM_OK == IntVectorCreate(SMS_SIM_VECTOR));
        for (SimHandle port : {sms_sim_pp_port, sms_sim_cb_port, sms_sim_command_port}) {
            HOST_ASSERT(SIM_OK == HWSetInterruptVector(port, SMS_SIM_VECTOR, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                                                       KAVO_INT_TYPE_EDGE));
        }
        IntVectorAttach(SMS_SIM_VECTOR, kavo_sms_simulation_interrupt);
        HOST_ASSERT(SIM_OK == IntVectorEnable(SMS_SIM_VECTOR));
        sms_sim_result_select(0);
    });
}

void kavo_sms_simulation_interrupt(SimWord port) {
    if (port == sms_sim_command_port) {
        std::uint8_t value[4] = {};
        std::uint32_t length = sizeof value;
        if (HWInput(port, &length, value) != SIM_OK) return;
        if (value[0] == 0) sms_sim_result_select(+1);
        if (value[0] == 1) sms_sim_result_select(-1);
        return;
    }
    if (port != sms_sim_pp_port && port != sms_sim_cb_port) return;
    char name[SMS_SIM_FILE_NAME_MAX + 1];
    PortName(port, name);
    if (!name[0]) return;
    if (port == sms_sim_pp_port) {
        ShortMessageFile(name);
    } else {
        CellBroadcastFile(name);
    }
}

std::uint16_t sms_sim_file_deliver(KavoNOS_RPCMsg* message) {
    void* record = reinterpret_cast<void*>(message->argument3);
    if (!record) return 0;
    if (message->argument2 == SMS_SIM_FILE_SHORT_MESSAGE) {
        SendMessage(*static_cast<const SmsSimFileMessage*>(record));
    } else if (message->argument2 == SMS_SIM_FILE_CELL_BROADCAST) {
        const auto* page = static_cast<const std::uint8_t*>(record);
        SendPage(SMS_LL_CB_PAGE_1, page);
        SendPage(SMS_LL_CB_PAGE_2, page);
    }
    os_block_dealloc(record);
    return 1;
}
