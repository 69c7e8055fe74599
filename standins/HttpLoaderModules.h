// Stand-ins for the loader modules HTTP_Core_Init starts and HTTP_Core_Done
// stops that are not built yet: the filters with their cache-off and
// cookies-off switches.
#pragma once

#include <cstdint>

// Filters (HttpFilters.cpp): the switches and the default set over the
// built-in table.
void HTTP_CookieFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CookieFilter_Off();
void HTTP_CacheFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CacheFilter_Off();
void* HTTP_Filters_CreateDefault();
void HTTP_Filters_Free(void* set);

// How often the filter set was made and freed (tests).
struct HttpModuleCounts {
    int filtersCreate, filtersFree;
};
HttpModuleCounts& http_module_counts();
