// libFuzzer target: the loader delegate's reader of WAP connection setting
// sets (the payload of WAP_CONN_SETTING_SET_READ_OK_RESP as it is). Every
// read must stay inside the payload, which is its own allocation.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz_support.h"
#include "http_delegate_settings.h"
#include "http_str.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size > 4096) return 0;
    auto* payload = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(payload, data, size);
    HttpDelegateSettings s{};
    http_delegate_settings_read(&s, payload, static_cast<std::uint32_t>(size));
    std::free(payload);
    for (char** t : {&s.proxyAddress[0], &s.proxyAddress[1], &s.dialString, &s.accessPoint, &s.userName,
                     &s.password}) {
        HTTP_Str_Free(t);
    }
    return 0;
}
