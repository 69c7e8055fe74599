#include "HttpLoaderModules.h"

namespace {
int g_default_set;
}  // namespace

void* HTTP_Filters_CreateDefault() {
    ++http_module_counts().filtersCreate;
    return &g_default_set;
}
void HTTP_Filters_Free(void*) { ++http_module_counts().filtersFree; }

HttpModuleCounts& http_module_counts() {
    static HttpModuleCounts counts{};
    return counts;
}
