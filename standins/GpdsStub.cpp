/*
 * Creates one static connection-layer object by sending OOC_NEW to a class whose event table holds
 * only its terminator, passing the object number along.
 */
#include "GpdsStub.h"

#include "cm_connlayer.h"

namespace {

const OocEvent kGpdsStubEvents[] = {{0, nullptr}};
const OocClass GpdsStub_Class = {&GpdsStub_Class, &ConnLayer_Class, kGpdsStubEvents, 0, sizeof(ConnLayer),
                                 "GPDS Stub"};
ConnLayer g_gpds_stub;

}  // namespace

void gpds_stub_create(std::uint16_t object) {
    ooc_send(const_cast<OocClass*>(&GpdsStub_Class), OOC_NEW, ooc_ptr(&g_gpds_stub), object, 0);
}

void gpds_stub_ports_init() {}
