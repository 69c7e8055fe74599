#include "cldr_server.h"

// The requests the server handles itself; every other id gets the common
// message reply.
const CldrRequestHandlerEntry srvcldr_request_handlers[] = {
    {0, nullptr},
};
