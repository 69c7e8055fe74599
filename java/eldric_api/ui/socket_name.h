// The name of a raw socket connection, "//host:port[;parameters]", as the
// socket natives' open0 reads it (any bytes, within their length).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eldric_ui {

// The longest name open0 takes, in UTF-8 bytes.
constexpr std::size_t kSocketNameMax = 99;

// The name of an open0, "//host:port[;parameters]".
enum class SocketNameStatus {
    kOk,
    kTooLong,    // more than kSocketNameMax bytes: IllegalArgumentException
    kBadPort,    // no port, or one outside 0..65535: IllegalArgumentException
    kNoHost,     // no leading "//": IllegalArgumentException
    kEmptyHost,  // "//" followed by ':' or ';' or the end: InterruptedException
};
struct SocketName {
    SocketNameStatus status = SocketNameStatus::kBadPort;
    std::string host;
    int port = -1;
};
// Reads the name within its length (any bytes).
SocketName socket_name_parse(std::string_view name);
// The Java exception of a status (null for kOk).
const char* socket_name_exception(SocketNameStatus status);

}  // namespace eldric_ui
