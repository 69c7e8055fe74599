#include "InfoNumService.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

InfoNumService* I(void* o) { return static_cast<InfoNumService*>(o); }

// 0x34B3 (storage or none, request queue, server), sent to the class.
OocWord Create(void*, std::uint16_t, OocWord storage, OocWord queue, OocWord server) {
    auto* s = ooc_as<InfoNumService>(storage);
    if (!s) s = static_cast<InfoNumService*>(os_block_alloc(sizeof(InfoNumService)));
    if (!s) return 0;
    std::memset(s, 0, sizeof *s);
    s->cl = ConnLayer{&InfoNumService_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    s->queue = ooc_as<ReqMsgQueue>(queue);
    s->server = ooc_as<SIM_Server>(server);
    return ooc_ptr(s);
}

// 0x34B1 (requester proxy, request): the list is not available.
OocWord Request(void* o, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    auto* r = ooc_as<std::uint8_t>(request);
    std::uint8_t* answer = CM_KMFMes_Alloc(INFO_NUM_SERVICE_REPLY_SIZE);
    if (answer) {
        std::memset(answer, 0, INFO_NUM_SERVICE_REPLY_SIZE);
        if (r) sim_srv_answer_header(r, answer, 0x38);
        answer[3] = INFO_NUM_SERVICE_NOT_AVAILABLE;
    }
    // The server's answer helper takes a service: this one's server as it.
    Service as_service{&Service_Class, I(o)->server, I(o)->queue};
    sim_srv_answer_send(&as_service, ooc_as<void>(proxy), answer, INFO_NUM_SERVICE_REPLY_SIZE);
    if (r) CM_KMFMes_Free(r);
    return 0;
}

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {INFO_NUM_SERVICE_CREATE, Create},
    {INFO_NUM_SERVICE_REQUEST, Request},
    {INFO_NUM_SERVICE_READ_DONE, Ignore},
    {INFO_NUM_SERVICE_FILE_REPORT, Ignore},
    {0, nullptr},
};

}  // namespace

const OocClass InfoNumService_Class = {&InfoNumService_Class, &ConnLayer_Class, kEvents, 4, sizeof(InfoNumService),
                                       "InfoNumService"};

void info_num_service_standin_install() { sim_srv_service_install(SimSrvSlot::InfoNumService, &InfoNumService_Class); }
