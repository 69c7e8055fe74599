#include "DrmMsgParser.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "RamSource.h"
#include "cont_disp.h"
#include "os_mem.h"

namespace {

std::mutex g_lock;

int Sextet(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool Caseless(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

enum class Encoding { Plain, Base64, Refused };

Encoding EncodingOf(const std::string& value) {
    if (Caseless(value, "binary") || Caseless(value, "7bit") || Caseless(value, "8bit")) return Encoding::Plain;
    if (Caseless(value, "base64")) return Encoding::Base64;
    return Encoding::Refused;
}

void FreeBlock(void* b) {
    if (b) os_block_dealloc(b);
}

}  // namespace

std::vector<std::string>& DrmMsgParser_Calls() {
    static std::vector<std::string> calls;
    return calls;
}

int DrmBase64_Decode(const std::uint8_t* source, std::uint32_t length, std::uint8_t* destination,
                     std::uint32_t* destination_length) {
    *destination_length = 0;
    if (!source || !destination || length < 4) return 1;
    std::uint32_t padding = 0;
    while (padding < length && source[length - 1 - padding] == '=') ++padding;
    if (padding > 3) return 1;
    std::uint32_t bits = 0, count = 0, out = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = source[i];
        if (c == '\r' || c == '\n' || c == '\t') continue;
        if (c == '=') break;
        const int v = Sextet(c);
        if (v < 0) {
            *destination_length = out;
            return 1;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            destination[out++] = static_cast<std::uint8_t>(bits >> 16);
            destination[out++] = static_cast<std::uint8_t>(bits >> 8);
            destination[out++] = static_cast<std::uint8_t>(bits);
            bits = count = 0;
        }
    }
    if (count >= 2) destination[out++] = static_cast<std::uint8_t>(bits >> (count == 2 ? 4 : 10));
    if (count == 3) destination[out++] = static_cast<std::uint8_t>(bits >> 2);
    *destination_length = out;
    return 0;
}

bool DrmMsgParser_FirstPart(const std::uint8_t* bytes, std::uint32_t length, DrmMsgPart* part) {
    if (!bytes || !part || length == 0) return false;
    const std::string message(reinterpret_cast<const char*>(bytes), length);
    // The boundary: the first line that begins with "--".
    const std::size_t dashes = message.find("--");
    if (dashes == std::string::npos) return false;
    const std::size_t lineEnd = message.find("\r\n", dashes);
    if (lineEnd == std::string::npos) return false;
    const std::string boundary = Trim(message.substr(dashes + 2, lineEnd - dashes - 2));
    if (boundary.empty() || (boundary.size() >= 2 && boundary.compare(boundary.size() - 2, 2, "--") == 0))
        return false;  // a closing delimiter before any part
    // The part's header lines, up to the empty line.
    std::size_t at = lineEnd + 2;
    std::string type;
    Encoding encoding = Encoding::Plain;
    for (;;) {
        const std::size_t end = message.find("\r\n", at);
        if (end == std::string::npos) return false;
        if (end == at) {
            at += 2;
            break;
        }
        const std::string line = message.substr(at, end - at);
        at = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        if (Caseless(name, "content-type")) {
            value = Trim(value.substr(0, value.find(';')));
            if (value.empty() || Caseless(value, "multipart/mixed")) return false;
            type = value;
        } else if (Caseless(name, "content-transfer-encoding")) {
            encoding = EncodingOf(value);
            if (encoding == Encoding::Refused) return false;
        }
    }
    if (type.empty()) return false;
    // The body: up to the CR LF before the next delimiter.
    const std::size_t next = message.find("\r\n--" + boundary, at);
    if (next == std::string::npos) return false;
    part->type = type;
    part->base64 = encoding == Encoding::Base64;
    part->body = message.substr(at, next - at);
    return true;
}

bool DrmMsgParser_Unpack(const std::uint8_t* bytes, std::uint32_t length, CM_SourceId* plainContent) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        DrmMsgParser_Calls().emplace_back(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
    }
    DrmMsgPart part;
    if (!plainContent || !DrmMsgParser_FirstPart(bytes, length, &part)) return false;
    std::uint32_t size = static_cast<std::uint32_t>(part.body.size());
    auto* data = size ? static_cast<std::uint8_t*>(os_block_alloc(size)) : nullptr;
    if (data) std::memcpy(data, part.body.data(), size);
    if (part.base64) {
        std::uint32_t decoded = 0;
        if (!data || DrmBase64_Decode(data, size, data, &decoded) != 0) {
            FreeBlock(data);
            return false;
        }
        size = decoded;
    }
    const CM_SourceId described = RAM_Source_describe_buffer(data, size, FreeBlock);
    CM_Source* s = CM_Source_Create(&described);
    if (!s) {
        FreeBlock(data);
        return false;
    }
    auto* mime = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(part.type.size() + 1)));
    std::memcpy(mime, part.type.c_str(), part.type.size() + 1);
    CM_Source_PostRequest(s, CONTDISP_KEY_MIME, reinterpret_cast<SimWord>(mime));
    auto* mask = static_cast<std::uint32_t*>(os_block_alloc(sizeof(std::uint32_t)));
    *mask = CONTDISP_DEFAULT_MASK;
    CM_Source_PostRequest(s, CONTDISP_KEY_MASK, reinterpret_cast<SimWord>(mask));
    *plainContent = *CM_Source_Park(s);
    return true;
}
