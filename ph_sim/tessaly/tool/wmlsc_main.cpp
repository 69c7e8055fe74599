// wmlsc-r740: compiles a WMLScript source file into a compilation unit.
//
//   wmlsc-r740 [-o OUTPUT] SOURCE
//
// Without -o the unit is written beside the source with the extension
// .wmlsc; an output that is the source file itself is refused. Errors are
// printed as SOURCE:LINE:COLUMN: message (SOURCE: message when they have no
// place), and files that cannot be read or written with the system's reason.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tessaly.h"

namespace {

// Reads one source file, passes it to the compiler library and writes the resulting unit, or
// prints why there is none. main settles both file names first, then reads the source, starts the
// library, encodes, and writes the output only when a unit exists. The exit status is 0 for a
// written unit, even with a warning, 1 when the compiler refuses the source, and 2 for wrong
// usage, for file trouble or when the library does not start.
const char* message(int code) {
    switch (code) {
        case WMLS_ERR_MEMORY: return "out of memory, or the unit exceeds a size limit";
        case WMLS_ERR_ARGUMENT: return "missing argument";
        case WMLS_ERR_DUPLICATE_VAR: return "variable or parameter declared twice";
        case WMLS_ERR_UNDECLARED_VAR: return "variable used without declaration";
        case WMLS_ERR_RESERVED: return "reserved word, or true/false/invalid used as a variable or name";
        case WMLS_ERR_BREAK: return "break outside a loop";
        case WMLS_ERR_CONTINUE: return "continue outside a loop";
        case WMLS_ERR_NUMBER: return "numeric literal out of range or malformed";
        case WMLS_ERR_HEX_PREFIX: return "0x not followed by a hexadecimal digit";
        case WMLS_ERR_STRING: return "string literal not closed on its line";
        case WMLS_ERR_CHARACTER: return "character that cannot start a token";
        case WMLS_ERR_ESCAPE: return "invalid escape sequence in a string literal";
        case WMLS_ERR_LIBRARY: return "unknown library or library function";
        case WMLS_ERR_EMPTY: return "empty source";
        case WMLS_ERR_SYNTAX: return "syntax error";
        case WMLS_ERR_NESTING: return "nesting too deep";
        case WMLS_ERR_UNDEFINED_FUNC: return "function called but never defined";
        case WMLS_ERR_ARG_COUNT: return "wrong number of arguments in a call";
        case WMLS_ERR_DUPLICATE_FUNC: return "function defined twice";
        case WMLS_ERR_DUPLICATE_LIB: return "library registered twice";
        case WMLS_ERR_LIB_ENTRY: return "bad library function entry";
        case WMLS_ERR_NOT_STARTED: return "compiler not started";
        case WMLS_ERR_PARAMS: return "more than 255 parameters";
        case WMLS_ERR_LOCALS: return "too many local variables (parameters and locals above 255)";
        case WMLS_ERR_ACCESS_TWICE: return "second access pragma";
        case WMLS_ERR_NO_EXTERN: return "no extern function";
        case WMLS_WARN_NAME_CUT: return "extern function name cut to 255 bytes";
        case WMLS_ERR_UNDECLARED_URL: return "script name not declared by a use url pragma";
        case WMLS_ERR_DUPLICATE_URL: return "script name declared twice by use url pragmas";
        default: return "unknown error";
    }
}

// Returns the exit status, so that main can print the text and leave in one statement.
int usage() {
    std::fprintf(stderr, "usage: wmlsc-r740 [-o OUTPUT] SOURCE\n");
    return 2;
}

// True when `output` names the file `input` names (through any path or link).
bool sameFile(const std::string& input, const std::string& output) {
    struct stat in {}, out {};
    // stat follows symbolic links, and equal device and inode numbers mean one file whatever the
    // paths look like. An output that does not exist yet fails its stat and so counts as a
    // different file.
    return ::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

// The whole file; false with the system's reason in `reason`.
bool readFile(const std::string& path, std::vector<char>* data, std::string* reason) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *reason = std::strerror(errno);
        return false;
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data->insert(data->end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart. On
    // Linux a directory opens for reading and fails only here.
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    std::fclose(f);
    if (failed) *reason = std::strerror(error);
    return !failed;
}

// Writes the unit; on a failure a partial regular file is removed and
// `reason` holds the system's reason.
bool writeFile(const std::string& path, const unsigned char* data, size_t length, std::string* reason) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *reason = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, length, f) == length;
    int error = errno;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after a
    // successful fwrite. When fwrite has already failed, its error is the one kept.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        *reason = std::strerror(error);
        struct stat st {};
        // lstat looks at the name itself, so an output that is a device or a symbolic link is left
        // in place; only a regular file is removed.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        // A -o at the end of the line has no value and falls through to the next branch, which
        // prints the usage. When -o is given twice, the last one counts.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return usage();
        } else if (input.empty()) {
            input = argv[i];
        } else {
            return usage();
        }
    }
    if (input.empty()) return usage();
    if (output.empty()) {
        output = input;
        const std::string ext = ".wmls";
        // "a.wmls" becomes "a.wmlsc", while "a.txt" becomes "a.txt.wmlsc". A name that is nothing
        // but ".wmls" gets the full extension as well.
        if (output.size() > ext.size() && output.compare(output.size() - ext.size(), ext.size(), ext) == 0)
            output += "c";
        else
            output += ".wmlsc";
    }
    // Has to come before writeFile, whose fopen would empty the source. It also covers a derived
    // output name that links back to the source.
    if (sameFile(input, output)) {
        std::fprintf(stderr, "%s: the output is the source file; nothing written\n", output.c_str());
        return 2;
    }

    std::vector<char> source;
    std::string reason;
    if (!readFile(input, &source, &reason)) {
        std::fprintf(stderr, "%s: cannot read: %s\n", input.c_str(), reason.c_str());
        return 2;
    }
    // WMLS_Encode takes the length as an int, so a larger size would not survive the cast.
    if (source.size() > 0x7FFFFFFF) {
        std::fprintf(stderr, "%s: file too large\n", input.c_str());
        return 2;
    }

    int rc = WMLS_Startup();
    if (rc != WMLS_OK) {
        std::fprintf(stderr, "wmlsc-r740: %s\n", message(rc));
        return 2;
    }
    int unitLength = 0, metaCount = 0, equivCount = 0, line = 0, column = 0;
    unsigned char* unit = nullptr;
    char* meta = nullptr;
    char* equiv = nullptr;
    // Starts empty because WMLS_Encode can return early without touching it, and the error branch
    // below tests its first character.
    char name[33] = {0};
    // An empty file is still a source: the compiler says it is empty.
    char none = 0;
    // The data() of an empty vector may be null, and a null source would be reported as a missing
    // argument instead of an empty source.
    rc = WMLS_Encode(static_cast<int>(source.size()), source.empty() ? &none : source.data(), &unitLength, &unit,
                     &metaCount, &meta, &equivCount, &equiv, &line, &column, name);
    int status = 0;
    // The name-cut warning still comes with a complete unit, so the unit is written and the status
    // stays 0.
    if (rc == WMLS_OK || rc == WMLS_WARN_NAME_CUT) {
        if (rc == WMLS_WARN_NAME_CUT) std::fprintf(stderr, "%s: warning: %s\n", input.c_str(), message(rc));
        if (!writeFile(output, unit, static_cast<size_t>(unitLength), &reason)) {
            std::fprintf(stderr, "%s: cannot write: %s\n", output.c_str(), reason.c_str());
            status = 2;
        }
    } else {
        std::string where = input;
        // A column of 0 means the error has no place, and the message then names only the file.
        if (column > 0) where += ":" + std::to_string(line) + ":" + std::to_string(column);
        if (name[0])
            std::fprintf(stderr, "%s: %s (near '%s')\n", where.c_str(), message(rc), name);
        else
            std::fprintf(stderr, "%s: %s\n", where.c_str(), message(rc));
        status = 1;
    }
    // Reached after success and failure alike, because the meta lists can be filled even when the
    // source is refused.
    WMLS_FreeBuffers(&unit, &meta, &equiv);
    WMLS_Shutdown();
    return status;
}
