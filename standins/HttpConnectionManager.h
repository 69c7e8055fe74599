// Stand-in for the HTTP connection manager, until it lands: records which
// contexts asked it to close their connections.
#pragma once

#include <cstdint>
#include <vector>

// Closes every connection of the application context (the context id); 1.
std::uint32_t HTTP_CM_CloseConnsByAppCtx(std::uint32_t appCtx);

// The ids passed to HTTP_CM_CloseConnsByAppCtx so far (tests).
std::vector<std::uint32_t>& http_cm_standin_closed_contexts();
