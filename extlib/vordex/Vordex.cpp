/*
 * Keeps one table of document types, keyed by public identifier, that all callers share under a
 * single mutex. WML_StartUp fills the table, and WML_AddCodepage then attaches parsed tokens to an
 * entry, so it has to come second. Both check and build their data in locals before taking the
 * lock, so a refused call leaves the table as it was.
 */
#include "Vordex.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Token {
    char kind;                        // 'T', 'A', 'V' or 'C'
    std::vector<std::string> fields;  // the columns after the kind
    int code;                         // -1 for 'C'
};

struct DocType {
    std::string dtd;
    // Set even when the page holds only 'C' entries, which tells a count of 0 from having no page.
    bool hasCodepage = false;
    std::vector<Token> tokens;
};

// Guards both g_started and g_types.
std::mutex g_lock;
bool g_started = false;
std::map<std::string, DocType> g_types;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A run of blanks is one separator, so no column is ever empty.
std::vector<std::string> SplitColumns(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs exactly two digits, in either case: "1F" gives 1 * 16 + 15 = 31, while "5" gives -1.
int ParseCode(const std::string& s) {
    if (s.size() != 2) return -1;
    int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

bool NoData(std::string_view line) {
    bool blank = true, dashes = true;
    for (char c : line) {
        if (!IsBlank(c)) blank = false;
        if (c != '-' && !IsBlank(c)) dashes = false;
    }
    // An empty line leaves blank true and returns here, before line[0] is read.
    if (blank || dashes) return true;
    if (line[0] == '*') return true;
    return line.size() >= 6 && line.substr(0, 6) == "  Name";
}

// Parses one token-set text; false on the first malformed line.
bool ParseTokens(std::string_view text, std::vector<Token>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without '\n' this is size + 1, which still ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (NoData(line)) continue;
        std::vector<std::string> cols = SplitColumns(line);
        // cols[0] exists because NoData has already taken out lines with nothing but blanks.
        if (cols[0].size() != 1) return false;
        Token t{cols[0][0], {}, -1};
        // want counts the kind column too. codeAt is the code's column, and 0 can mean "no code"
        // because column 0 is the kind.
        std::size_t want = 0, codeAt = 0;
        switch (t.kind) {
        case 'T': want = 4; codeAt = 2; break;
        case 'A': want = 5; codeAt = 3; break;
        case 'V': want = 3; codeAt = 2; break;
        case 'C': want = 4; codeAt = 0; break;
        default: return false;
        }
        if (cols.size() != want) return false;
        if (codeAt != 0) {
            t.code = ParseCode(cols[codeAt]);
            if (t.code < 0) return false;
        }
        // For "A href - 4B h" the fields become href, - and h, and the code is 75.
        for (std::size_t i = 1; i < cols.size(); ++i)
            if (i != codeAt) t.fields.push_back(std::move(cols[i]));
        out.push_back(std::move(t));
    }
    return true;
}

}  // namespace

extern "C" {

int WML_StartUp(int flags, const WML_DocType* const* list) {
    if (flags != 0 || list == nullptr || list[0] == nullptr) return WML_ERR_ARGUMENT;
    std::map<std::string, DocType> types;
    for (const WML_DocType* const* p = list; *p != nullptr; ++p) {
        const WML_DocType& d = **p;
        if (d.publicId == nullptr || d.publicId[0] == '\0' || d.dtd == nullptr ||
            d.dtdLength == 0)
            return WML_ERR_ARGUMENT;
        std::string_view dtd(d.dtd, d.dtdLength);
        if (dtd.find('\0') != std::string_view::npos) return WML_ERR_ARGUMENT;
        // emplace inserts nothing for an identifier already present, so a duplicate refuses the
        // whole list.
        if (!types.emplace(d.publicId, DocType{std::string(dtd), false, {}}).second)
            return WML_ERR_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_types = std::move(types);
    g_started = true;
    return WML_OK;
}

int WML_AddCodepage(const char* publicId, uint32_t length, const char* text) {
    if (publicId == nullptr || text == nullptr || length == 0) return WML_ERR_ARGUMENT;
    std::string_view body(text, length);
    std::size_t nul = body.find('\0');
    if (nul != std::string_view::npos) body = body.substr(0, nul);
    std::vector<Token> tokens;
    // Text with only comments or headings parses but yields no tokens, and is refused too. This
    // comes before the start check, so bad text answers WML_ERR_SYNTAX even before WML_StartUp.
    if (!ParseTokens(body, tokens) || tokens.empty()) return WML_ERR_SYNTAX;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_started) return WML_ERR_NOT_STARTED;
    auto it = g_types.find(publicId);
    if (it == g_types.end()) return WML_ERR_UNKNOWN_TYPE;
    // Replaces the earlier page whole; entries are not merged.
    it->second.tokens = std::move(tokens);
    it->second.hasCodepage = true;
    return WML_OK;
}

int WML_Encode(const char*, const char*, uint32_t, unsigned char** out, uint32_t* outLength) {
    if (out != nullptr) *out = nullptr;
    if (outLength != nullptr) *outLength = 0;
    return WML_ERR_NOT_SUPPORTED;
}

int WML_CodepageTokenCount(const char* publicId) {
    if (publicId == nullptr) return -1;
    std::lock_guard<std::mutex> guard(g_lock);
    // Before WML_StartUp the table is empty, so this lookup alone leads to -1.
    auto it = g_types.find(publicId);
    if (it == g_types.end() || !it->second.hasCodepage) return -1;
    int n = 0;
    for (const Token& t : it->second.tokens)
        if (t.kind != 'C') ++n;
    return n;
}

}  // extern "C"
