// Content_Dispatcher_Server: the content dispatcher of the CORE_LO task.
#include "cont_disp_internal.h"

#include "ooc.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
}  // namespace

const OocClass Content_Dispatcher_Server_Class = {&Content_Dispatcher_Server_Class, &ConnLayer_Class, kEvents, 0,
                                                  sizeof(ConnLayer), "Content_Dispatcher_Server"};

void ContDisp_Create(std::uint16_t) {}
void* ContDisp_Instance() { return nullptr; }
void ContDisp_Delete() {}
ContDispServerView ContDisp_View() { return {}; }
