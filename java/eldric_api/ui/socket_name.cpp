// The raw socket natives' name parser (no VM, no sockets: the fuzz target
// takes it alone).
#include <string>
#include <string_view>

#include "socket_name.h"

namespace eldric_ui {

namespace {
constexpr const char* kIllegalArgument = "java/lang/IllegalArgumentException";
constexpr const char* kInterrupted = "java/lang/InterruptedException";
}  // namespace

SocketName socket_name_parse(std::string_view name) {
    SocketName out;
    if (name.size() > kSocketNameMax) {
        out.status = SocketNameStatus::kTooLong;
        return out;
    }
    // The port: digits after the first ':' up to the end or a ';'.
    const std::size_t colon = name.find(':');
    int port = -1;
    if (colon != std::string_view::npos && colon + 1 < name.size() && name[colon + 1] >= '0' &&
        name[colon + 1] <= '9') {
        long value = 0;
        std::size_t i = colon + 1;
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
            value = value * 10 + (name[i] - '0');
            if (value > 65535) value = 65536;  // stays out of range, never overflows
        }
        if (i == name.size() || name[i] == ';') port = static_cast<int>(value);
    }
    out.port = port;
    if (port < 0 || port > 65535) {
        out.status = SocketNameStatus::kBadPort;
        return out;
    }
    if (name.size() < 2 || name[0] != '/' || name[1] != '/') {
        out.status = SocketNameStatus::kNoHost;
        return out;
    }
    const std::string_view rest = name.substr(2);
    const std::size_t end = rest.find_first_of(":;");
    out.host = std::string(rest.substr(0, end));
    // A host name with a NUL in it names nothing the resolver could find.
    if (out.host.empty() || out.host.find('\0') != std::string::npos) {
        out.status = out.host.empty() ? SocketNameStatus::kEmptyHost : SocketNameStatus::kNoHost;
        out.host.clear();
        return out;
    }
    out.status = SocketNameStatus::kOk;
    return out;
}

const char* socket_name_exception(SocketNameStatus status) {
    switch (status) {
    case SocketNameStatus::kOk: return nullptr;
    case SocketNameStatus::kEmptyHost: return kInterrupted;
    default: return kIllegalArgument;
    }
}

}  // namespace eldric_ui
