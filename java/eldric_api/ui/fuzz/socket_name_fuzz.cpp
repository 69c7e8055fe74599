#include "socket_name_fuzz.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/fatal.h"
#include "socket_name.h"

namespace eldric_ui {

void socket_name_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // An exactly sized copy: a read past the input's end is the sanitizer's.
    const std::vector<char> bytes(data, data + size);
    const std::string_view name(bytes.data(), bytes.size());
    const SocketName parsed = socket_name_parse(name);
    const char* exception = socket_name_exception(parsed.status);
    if (parsed.status != SocketNameStatus::kOk) {
        HOST_ASSERT(exception != nullptr);
        return;
    }
    HOST_ASSERT(exception == nullptr);
    HOST_ASSERT(size <= kSocketNameMax);
    HOST_ASSERT(parsed.port >= 0 && parsed.port <= 65535);
    HOST_ASSERT(!parsed.host.empty());
    HOST_ASSERT(parsed.host.find_first_of(std::string(":;\0", 3)) == std::string::npos);
    // The host is the text after "//", the port's digits follow the first ':'.
    HOST_ASSERT(name.substr(0, 2) == "//");
    HOST_ASSERT(name.substr(2, parsed.host.size()) == parsed.host);
    const std::size_t colon = name.find(':');
    HOST_ASSERT(colon != std::string_view::npos);
    std::size_t end = colon + 1;
    long value = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9' && value <= 65535)
        value = value * 10 + (name[end++] - '0');
    HOST_ASSERT(value == parsed.port);
}

}  // namespace eldric_ui
