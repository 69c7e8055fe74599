// The Java content loader: one HTTP or HTTPS request at a time for the Java
// download delegate or for the HTTP connection natives.
#include "java_loader_deleg.h"

#include "http_mem.h"

namespace {
JavaLoaderJavaHooks g_hooks{};
const OocEvent kEvents[] = {{0, nullptr}};
}  // namespace

const OocClass java_loader_delegate_Class = {&java_loader_delegate_Class, &Object_Class, kEvents, 0, sizeof(void*) * 2,
                                             "java_loader_delegate"};

void java_loader_response_free(JavaLoaderResponse* response) {
    if (!response) return;
    HTTP_Mem_Free(&response->url);
    HTTP_Mem_Free(&response->body);
    HTTP_Mem_Free(&response);
}

void* java_loader_delegate_Create(void*) { return nullptr; }
bool java_loader_delegate_exists() { return false; }
const char* java_loader_reason_phrase(std::uint32_t) { return "Unknown Response"; }
void java_loader_java_hooks_set(const JavaLoaderJavaHooks& hooks) { g_hooks = hooks; }
void java_loader_header_read(const HTTP_Buffer*, char* name, char* value, std::uint32_t) {
    if (name) name[0] = 0;
    if (value) value[0] = 0;
}
