#include "HttpLoaderModules.h"
#include "http_filters.h"

namespace {
int g_list;  // the one credential list
}  // namespace

void* HTTP_Auth_ListCreate(std::uint32_t) {
    ++http_module_counts().authCreate;
    return &g_list;
}
void HTTP_Auth_ListDestroy(void*) { ++http_module_counts().authDestroy; }

// No credentials are stored and no challenge is answered.
std::uint32_t HTTP_Auth_RequestFilter(HttpFilterNode*, HttpCoreTrans*, int* out) {
    *out = 0;
    return 1;
}
std::uint32_t HTTP_Auth_ResponseFilter(HttpFilterNode*, HttpCoreTrans*, int* out) {
    *out = 0;
    return 1;
}
void HTTP_Auth_ResetFilter(HttpFilterNode* node) { node->done = 0; }

HttpModuleCounts& http_module_counts() {
    static HttpModuleCounts counts{};
    return counts;
}
