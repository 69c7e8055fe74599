/*
 * Opens URLs typed or chosen for the phone's browser and supplies the contents of local files.
 * SimLoadUrl completes a text without a scheme, then queues a navigation for web addresses or lets
 * the file extension choose between push, Java installation and navigation. QLNSDK_LoadFile
 * returns a local file's bytes with its type, using the same extension tables as the navigation
 * branch. SimPushFileLoad splits a stored push message into headers and content and queues them.
 * In the loading paths that queue packets, problems are reported through Device_Warning;
 * QLNSDK_LoadFile returns a status code instead.
 */
#include "SimUrlLoading.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimCommManager.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "SimulationStart.h"

namespace {

struct ExtensionCode {
    const char* extension;
    std::uint8_t code;
};
// Each extension here also has a row in kExtensionTypes, but not the other way round: jad, jar,
// cod, mid, midi, rng, nrt and ott have a media type and no code.
constexpr ExtensionCode kExtensionCodes[] = {
    {"xhtml", 2}, {"wml", 8}, {"wmlc", 20}, {"wmlsc", 21}, {"mms", 62}, {"slc", 48}, {"sic", 46},
    {"gif", 29},  {"png", 32}, {"jpg", 30}, {"jpeg", 30},  {"wbmp", 33}, {"css", 61},
};

struct ExtensionType {
    const char* extension;
    const char* type;
};
constexpr ExtensionType kExtensionTypes[] = {
    {"jad", "text/vnd.sun.j2me.app-descriptor"},
    {"jar", "application/java-archive"},
    {"xhtml", "text/html"},
    {"wml", "text/vnd.wap.wml"},
    {"wmlc", "application/vnd.wap.wmlc"},
    {"wmlsc", "application/vnd.wap.wmlscriptc"},
    {"cod", "text/x-co-desc"},
    {"mms", "application/vnd.wap.mms-message"},
    {"slc", "application/vnd.wap.slc"},
    {"sic", "application/vnd.wap.sic"},
    {"gif", "image/gif"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"rng", "application/vnd.velto.ringing-tone"},
    {"nrt", "application/vnd.velto.ringing-tone"},
    {"ott", "application/vnd.velto.ringing-tone"},
    {"css", "text/css"},
};

// The largest size that the 16-bit length of QLNSDK_LoadFile can hold.
constexpr std::size_t kMaxLoadFile = 65535;
constexpr std::uint16_t kCharsetLatin1 = 4;
constexpr int kFileMethod = 6;

bool EqualNoCase(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

// "what: url", cut to 255 characters.
void WarnAbout(const char* what, const char* url) {
    std::string text = std::string(what) + ": " + url;
    if (text.size() > 255) text.resize(255);
    Device_Warning(text.c_str());
}

bool FileSize(const char* path, std::size_t* size) {
    struct stat info {};
    // Folders and devices count as not found, like a missing path.
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<std::size_t>(info.st_size);
    return true;
}

// The file that the browser will read: the path without its fragment.
bool FileExists(const char* path) {
    std::string file(path);
    // "/a/b.wml#card1" is looked up as "/a/b.wml". A '#' at the very start is kept, as nothing
    // would be left of the path.
    if (const std::size_t hash = file.rfind('#'); hash != std::string::npos && hash != 0) file.resize(hash);
    std::size_t size = 0;
    return FileSize(file.c_str(), &size);
}

// A scheme of letters, digits, '+', '-' and '.' followed by "://".
bool HasScheme(const char* url) {
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    const char* p = url + 1;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    return std::strncmp(p, "://", 3) == 0;
}

void RememberLoaded(const char* text) {
    char* last = SimLastLoadedUrl();
    // A text longer than the shared buffer is cut to fit.
    std::snprintf(last, SIM_LAST_URL_BYTES, "%s", text);
}

void LoadFileUrl(const char* url) {
    char path[SIM_URL_BYTES];
    if (!SimFileUrlToPath(path, sizeof path, url)) {
        Device_Warning("The filename or path could not be found");
        return;
    }
    // Done before the checks below, so a path that then proves missing or without an extension is
    // remembered too.
    RememberLoaded(path);
    // The extension belongs to the last path element.
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // In "/pages.old/index" the last dot lies before the last slash and belongs to a folder, so
    // the file has no extension.
    if (!dot || (slash && dot < slash)) {
        Device_Warning("File extension is missing");
        return;
    }
    const char* extension = dot + 1;
    // The push files say themselves what is wrong with them.
    const bool push = EqualNoCase(extension, "mms") || EqualNoCase(extension, "sic") ||
                      EqualNoCase(extension, "slc") || EqualNoCase(extension, "http");
    // The other kinds are checked here, before a packet is queued.
    if (!push && !FileExists(path)) {
        WarnAbout("The filename or path could not be found", url);
        return;
    }
    if (EqualNoCase(extension, "mms")) {
        SimFilePushPacketQueue(path, "application/vnd.wap.mms-message");
    } else if (EqualNoCase(extension, "sic")) {
        // 46 is the code of "sic" in kExtensionCodes and 48 below that of "slc"; the type text
        // comes from the shared code table.
        SimFilePushPacketQueue(path, SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, 46));
    } else if (EqualNoCase(extension, "slc")) {
        SimFilePushPacketQueue(path, SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, 48));
    } else if (EqualNoCase(extension, "http")) {
        SimPushFileLoad(path);
    } else if (EqualNoCase(extension, "jad") || EqualNoCase(extension, "jar")) {
        // Starts at 0, so that a lookup that stores nothing counts as switched off. When on, jad
        // and jar files are navigated to like pages.
        std::uint8_t provisioning = 0;
        SimPropertyGetBool("provisioning", &provisioning);
        if (provisioning)
            SimNavigatePacketQueue(url);
        else
            SimJavaInstallPacketQueue();
    } else {
        std::uint8_t code = SIM_NO_CONTENT_CODE;
        const char* type = nullptr;
        SimContentTypeByExtension(extension, &code, &type);
        // Queued for unknown types as well; the warning that may follow comes in addition and does
        // not stop the navigation.
        SimNavigatePacketQueue(url);
        if (code == SIM_NO_CONTENT_CODE && !type) WarnAbout("Unsupported content type", url);
    }
}

// The caller releases the copy with free. Null when there is no memory.
char* HeapText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

void SimLoadUrl(const char* url) {
    if (!url || !*url) {
        Device_Warning("Empty URL");
        return;
    }
    // Leaves room for the end, so that the URL fits the SIM_URL_BYTES buffers used further on.
    if (std::strlen(url) >= SIM_URL_BYTES) {
        Device_Warning("The URL is too long");
        return;
    }
    // A text without a scheme is a path (or a "www." address), opened as the
    // start URL is.
    char formed[SIM_URL_BYTES];
    if (!HasScheme(url)) {
        if (!SimStartUrlForm(url, formed, sizeof formed)) {
            Device_Warning("The URL is too long");
            return;
        }
        url = formed;
    }
    if (const char* dot = std::strrchr(url, '.'); dot && !EqualNoCase(dot + 1, "mms")) SimCancelAppPacketQueue();
    if (::strncasecmp(url, "http://", 7) == 0 || ::strncasecmp(url, "https://", 8) == 0) {
        RememberLoaded(url);
        SimNavigatePacketQueue(url);
        return;
    }
    if (::strncasecmp(url, "file://", 7) != 0) {
        WarnAbout("Unsupported URL", url);
        return;
    }
    LoadFileUrl(url);
}

char* SimPathToFileUrl(char* buffer, std::size_t size, const char* path) {
    if (!buffer || size == 0) return nullptr;
    buffer[0] = '\0';
    if (!path) return nullptr;
    std::string url = path[0] == '/' ? "file://" : "file:///";
    for (const char* p = path; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Tested first, because the backslash lies within the range '!' to 'z' that is copied
        // unchanged.
        if (c == '\\') {
            url += '/';
        } else if (c >= '!' && c <= 'z' && c != '%') {
            url += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            url += escape;
        }
    }
    // Never cut: a URL that does not fit with its end leaves an empty buffer and gives null.
    if (url.size() >= size) return nullptr;
    std::memcpy(buffer, url.c_str(), url.size() + 1);
    return buffer + url.size();
}

void SimContentTypeByExtension(const char* extension, std::uint8_t* code, const char** mediaType) {
    // Both results are reset first, so the caller can tell a miss. Either pointer may be null, and
    // the tables are searched independently: "jar" gives a type but no code.
    if (code) *code = SIM_NO_CONTENT_CODE;
    if (mediaType) *mediaType = nullptr;
    if (!extension) return;
    if (code) {
        for (const auto& row : kExtensionCodes) {
            if (EqualNoCase(row.extension, extension)) {
                *code = row.code;
                break;
            }
        }
    }
    if (mediaType) {
        for (const auto& row : kExtensionTypes) {
            if (EqualNoCase(row.extension, extension)) {
                *mediaType = row.type;
                break;
            }
        }
    }
}

// On success the data and media type blocks pass to the caller; both come from uiEventBlockAlloc.
// Length, data, code and charset are written only on success, so they must not be read after
// another result.
std::uint8_t QLNSDK_LoadFile(const std::uint16_t* url, std::uint16_t* length, std::uint8_t** data,
                             std::uint8_t* code, char** mediaType, std::uint16_t* charset) {
    if (!url || !length || !data || !code || !mediaType || !charset) return SIM_LOAD_NOT_FOUND;
    char text[SIM_URL_BYTES];
    SimUcs2ToAscii(text, sizeof text, url);
    // Reported before the checks, so a load that fails shows a request without a response; the
    // response is reported only at the end of a successful load.
    SimHttpRequestReport(text, kFileMethod, nullptr, 0, nullptr, 0);
    char path[SIM_URL_BYTES];
    if (!SimFileUrlToPath(path, sizeof path, text)) return SIM_LOAD_NOT_FOUND;
    if (char* hash = std::strrchr(path, '#'); hash && hash != path) *hash = '\0';
    std::size_t size = 0;
    if (!FileSize(path, &size)) return SIM_LOAD_NOT_FOUND;
    // 65,535 bytes still pass, 65,536 do not. The later cast of the size to 16 bits relies on
    // this.
    if (size > kMaxLoadFile) return SIM_LOAD_TOO_LARGE;

    const std::size_t pathLength = std::strlen(path);
    const char* extension = nullptr;
    // Looks for the dot 4, 5 or 6 places from the end, so only extensions of three to five
    // characters are found: ".wml", ".jpeg", ".wmlsc". The nearest dot wins, so "a.b.gif" gives
    // "gif".
    for (std::size_t back : {4, 5, 6}) {
        if (pathLength >= back && path[pathLength - back] == '.') {
            extension = path + pathLength - back + 1;
            break;
        }
    }
    if (!extension) return SIM_LOAD_UNSUPPORTED;
    // Holds the five characters at most that the search above allows, and the end.
    char lower[8];
    std::size_t n = 0;
    for (; extension[n] && n + 1 < sizeof lower; ++n)
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(extension[n])));
    lower[n] = '\0';
    std::uint8_t found = SIM_NO_CONTENT_CODE;
    const char* type = nullptr;
    SimContentTypeByExtension(lower, &found, &type);
    *mediaType = nullptr;
    if (type) {
        const std::size_t typeSize = std::strlen(type) + 1;
        *mediaType = static_cast<char*>(SimPhone().uiEventBlockAlloc(typeSize));
        // Without memory for the type the load goes on, and the media type stays null.
        if (*mediaType) std::memcpy(*mediaType, type, typeSize);
    }
    // No block has to be released here, because without a type none was allocated.
    if (found == SIM_NO_CONTENT_CODE && !type) return SIM_LOAD_UNSUPPORTED;

    std::FILE* file = std::fopen(path, "rb");
    auto* block = file ? static_cast<std::uint8_t*>(SimPhone().uiEventBlockAlloc(size)) : nullptr;
    const std::size_t got = block ? std::fread(block, 1, size, file) : 0;
    if (file) std::fclose(file);
    // A short read counts as a failure, for instance when the file shrank after its size was
    // taken. Both blocks are released and the media type is cleared, so that the caller keeps no
    // stale pointer.
    if (!block || got != size) {
        SimPhone().uiEventBlockFree(block);
        SimPhone().uiEventBlockFree(*mediaType);
        *mediaType = nullptr;
        return SIM_LOAD_NOT_FOUND;
    }
    *length = static_cast<std::uint16_t>(size);
    *data = block;
    *code = found;
    *charset = kCharsetLatin1;
    const char* reported =
        *mediaType ? *mediaType : SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, found);
    SimHttpResponseReport(200, text, text, reported, "ISO-8859-1", nullptr, 0, block, size, 0);
    return SIM_LOAD_OK;
}

// Builds the two names with a line feed between them, as heap text that the caller frees.
char* SimContentTypeLine(int contentCode, int charsetCode) {
    return HeapText(std::string(SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, contentCode)) + "\n" +
                    SimCodeTableLookup(SimCharsetTable, SIM_CHARSET_ROWS, charsetCode));
}

// Expects bare line feeds and no space after the colon: "Accept:text/xml\n" becomes "Accept:
// text/xml\r\n" before encoding. Colons inside a value get a space as well. The caller frees the
// result.
std::uint8_t* SimHeadersToWsp(const char* text, std::size_t length, std::size_t* encodedLength) {
    if (encodedLength) *encodedLength = 0;
    if (!text) return nullptr;
    std::string expanded;
    for (std::size_t i = 0; i < length && text[i]; ++i) {
        if (text[i] == '\n') expanded += '\r';
        expanded += text[i];
        if (text[i] == ':') expanded += ' ';
    }
    // Closes the last line when it has no line end; an empty text becomes a single empty line.
    if (expanded.empty() || expanded.back() != '\n') expanded += "\r\n";
    // Measured after the expansion, which adds a character for each colon and line feed.
    if (expanded.size() > SIM_WSP_HEADER_BYTES) {
        Device_Warning("Invalid Headers or Data");
        return nullptr;
    }
    auto* encoded = static_cast<std::uint8_t*>(std::malloc(SIM_WSP_HEADER_BYTES));
    if (!encoded) return nullptr;
    // Passes the buffer's capacity in and brings the encoded length back.
    std::uint32_t size = SIM_WSP_HEADER_BYTES;
    // Any result but 0, warnings included, rejects the headers.
    if (SimPhone().headersEncode(expanded.c_str(), nullptr, 0, 0, encoded, &size) != 0) {
        std::free(encoded);
        return nullptr;
    }
    if (encodedLength) *encodedLength = size;
    return encoded;
}

// Null means no such header, no colon after it or no memory; a header with only spaces as its
// value gives an empty text. The name is matched in exactly this spelling, and the caller frees
// the result.
char* SimContentTypeOfHeaders(const char* text, std::size_t length) {
    if (!text) return nullptr;
    // Stops at the length or at a zero byte, so the text need not be terminated.
    const std::string all(text, ::strnlen(text, length));
    const std::size_t name = all.find("Content-Type");
    if (name == std::string::npos) return nullptr;
    const std::size_t colon = all.find(':', name);
    if (colon == std::string::npos) return nullptr;
    // The value ends with its line (a CR LF line end included).
    std::size_t end = all.find_first_of("\r\n", colon);
    if (end == std::string::npos) end = all.size();
    std::string value = all.substr(colon + 1, end - colon - 1);
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return HeapText("");
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    return HeapText(value);
}

void SimPushFileLoad(const char* path) {
    std::size_t size = 0;
    if (!path || !FileSize(path, &size)) {
        Device_Warning("The filename or path could not be found");
        return;
    }
    if (size > kMaxLoadFile) {
        Device_Warning("Exceeded maximum size limit");
        return;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        Device_Warning("The file was not opened");
        return;
    }
    std::vector<char> bytes(size);
    const std::size_t got = std::fread(bytes.data(), 1, size, file);
    std::fclose(file);
    // If fewer bytes came than the size promised, the work goes on with those that were read.
    bytes.resize(got);
    // The first line is dropped; the next line (with its CR LF) is the header
    // block; the rest is the content.
    const auto newline = std::find(bytes.begin(), bytes.end(), '\n');
    // From "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.sic\r\nBODY" this keeps the part
    // after the first line feed. The header block is then 39 bytes, CR LF included, and the
    // content is "BODY". Without a line feed nothing remains, and the search below fails.
    const std::string rest(newline == bytes.end() ? bytes.end() : newline + 1, bytes.end());
    const std::size_t crlf = rest.find("\r\n");
    if (crlf == std::string::npos) {
        Device_Warning("Invalid Headers or Data");
        return;
    }
    const std::size_t headerLength = crlf + 2;
    // Limited to the header block, so that "Content-Type" inside the content is not taken for the
    // header.
    char* type = SimContentTypeOfHeaders(rest.data(), headerLength);
    if (!type) {
        Device_Warning("Invalid Headers or Data");
        return;
    }
    // The whole value is compared, so a type followed by parameters is not accepted.
    const bool supported = EqualNoCase(type, "application/vnd.wap.sic") || EqualNoCase(type, "application/vnd.wap.slc");
    std::free(type);
    if (!supported) {
        Device_Warning("Unsupported content type");
        return;
    }
    const auto* content = reinterpret_cast<const std::uint8_t*>(rest.data()) + headerLength;
    // Both pointers lead into the local string and are valid only until this function returns.
    SimPushContentPacketQueue(rest.data(), headerLength, content, rest.size() - headerLength);
}
