// A loader delegate of the tests in the place of the phone's HTTP loader
// delegate: it keeps every fetch, status report post, cancel, shutdown and
// delete it is sent, taking the load records over as the real one does;
// the delegate's answers (load responses, cancel done, shut down) come from
// the test, which raises them on the application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cod_loader_http.h"

namespace cod_test {

struct LoaderCall {
    std::string what;  // "create", "get", "post", "cancel-all", "shutdown", "delete"
    std::string url;
    std::string body;
    std::string headers;  // header lines joined by "|"
    std::uint8_t method = 0;
    OocWord reference = 0;         // "get", "post": the request reference
    std::uint8_t loadType = 0;     // and the cache mode
    std::uint16_t config = 0;      // "create": the creation record's first value
    std::uint32_t configKind = 0;  // its second
    std::uint32_t configWord = 0;  // and its third
    bool configRestZero = false;   // every further field 0
    void* delegate = nullptr;
};

// Puts the recorder in the place of the phone's delegate (for the
// application's delegates from now on) and forgets the calls so far.
void UseRecorder();
// The phone's delegate again.
void UseHttpDelegate();

std::vector<LoaderCall>& Calls();
// The calls of one kind, in order.
std::vector<LoaderCall> CallsOf(const std::string& what);
// Recorder delegates made and not deleted.
unsigned LiveDelegates();
// A delegate's response record as the delegate hands it over: the status,
// a Content-Type line when `contentType` is given, the body when `hasBody`.
HTTP_Delegate_Response* MakeResponse(std::uint32_t httpStatus, const char* contentType, const std::string& body,
                                     bool hasBody = true);

}  // namespace cod_test
