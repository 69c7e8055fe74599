#include "HttpLoaderModules.h"

namespace {
int g_list;  // the one credential list
}  // namespace

void* HTTP_Auth_ListCreate(std::uint32_t) {
    ++http_module_counts().authCreate;
    return &g_list;
}
void HTTP_Auth_ListDestroy(void*) { ++http_module_counts().authDestroy; }
