#include "HttpConnectionManager.h"

std::vector<std::uint32_t>& http_cm_standin_closed_contexts() {
    static std::vector<std::uint32_t> closed;
    return closed;
}

std::uint32_t HTTP_CM_CloseConnsByAppCtx(std::uint32_t appCtx) {
    http_cm_standin_closed_contexts().push_back(appCtx);
    return 1;
}
