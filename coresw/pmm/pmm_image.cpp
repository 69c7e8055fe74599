/*
 * Reads image files, checks them and moves damaged ones out of the way. pmm_image_load reads a
 * file whole and hands the bytes to pmm_image_parse, which walks them record by record, appends
 * the intact ones to the caller's vector and counts what it skipped. The result it returns feeds
 * pmm_image_damage_text and pmm_image_set_aside, so a load has to come before setting aside. No
 * file contents are written here; a file is at most renamed.
 */
#include "pmm_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "SimTrace.h"
#include "host/byte_reader.h"

namespace {

// Reads the whole file; false with `error` set when something stands at the
// path but cannot be read (a folder, no permission, an I/O error).
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, bool& found, int& error) {
    found = false;
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        // Only ENOENT counts as nothing there: found stays false and the call succeeds, although
        // error is set. Any other failure, such as EACCES, gives found true and a false return.
        found = errno != ENOENT;
        return !found;
    }
    found = true;
    std::vector<std::uint8_t> chunk(65536);
    for (;;) {
        // A folder can be opened read-only and fails only here, with EISDIR.
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Appends, so the caller passes an empty vector; after a read error it holds the part read
        // so far.
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
    return true;
}

// Whether a valid record header starts at `pos`.
bool header_ok(const std::uint8_t* b, std::size_t size, std::size_t pos) {
    // pos > size is tested first because the unsigned size - pos would otherwise wrap to a huge
    // number.
    if (pos > size || size - pos < PMM_IMAGE_RECORD_HEADER) return false;
    host::ByteReader in(b + pos, PMM_IMAGE_RECORD_HEADER);
    return in.le32(0) == PMM_IMAGE_RECORD_TAG && in.le32(20) == pmm_crc32(b + pos, 20);
}

// The next intact record header at or after `pos` (`size` when none).
std::size_t next_header(const std::uint8_t* b, std::size_t size, std::size_t pos) {
    while (pos < size && !header_ok(b, size, pos)) ++pos;
    return pos < size ? pos : size;
}

// Local time as YYYYmmdd-HHMMSS.
std::string time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
    return text;
}

}  // namespace

std::uint32_t pmm_crc32(const void* data, std::size_t length) {
    static std::uint32_t table[256];
    // The table is filled once, on the first call; the initialisation of a local static makes
    // other threads wait until it is done.
    static const bool built = [] {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)built;
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // This is the common reflected CRC-32: the text 123456789 gives 0xCBF43926, and zero bytes of
    // input give 0.
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> pmm_image_fact(const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t crc = pmm_crc32(bytes.data(), bytes.size());
    std::vector<std::uint8_t> fact(8);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: a size of 258 (0x102) is stored as 02 01 00 00.
        fact[i] = static_cast<std::uint8_t>(size >> (8 * i));
        fact[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return fact;
}

pmm_image_load_result pmm_image_parse(const std::uint8_t* b, std::size_t size, const char* magic,
                                      std::vector<pmm_image_record>& out) {
    pmm_image_load_result result;
    result.found = true;
    host::ByteReader in(b, size);
    std::size_t pos = PMM_IMAGE_FILE_HEADER;
    // The size test has to stay first, since memcmp and le32 read the header bytes.
    if (size < PMM_IMAGE_FILE_HEADER || std::memcmp(b, magic, 8) != 0 || in.le32(8) != PMM_IMAGE_VERSION) {
        // Records may still stand behind a damaged header.
        result.bad_header = true;
        // Searches from byte 0, not 16, so that a record is found even where the file header is
        // missing altogether.
        pos = next_header(b, size, 0);
    }
    while (pos < size) {
        if (!header_ok(b, size, pos)) {
            // Damaged or cut record header: go on at the next intact one.
            ++result.dropped;
            SimTrace("*** image: damaged record header at byte %zu\n", pos);
            // The whole stretch up to the next intact header counts as one drop, however many
            // records it held. Starting at pos + 1 keeps the loop moving forward.
            pos = next_header(b, size, pos + 1);
            continue;
        }
        const std::uint32_t length = in.le32(pos + 12);
        const std::size_t data_at = pos + PMM_IMAGE_RECORD_HEADER;
        // header_ok has shown that 24 bytes fit at pos, so the subtraction cannot wrap. With size
        // 100 and pos 60, data_at is 84: a length of 16 passes, 17 is cut.
        if (length > size - data_at) {
            ++result.dropped;
            SimTrace("*** image: record at byte %zu is cut\n", pos);
            pos = next_header(b, size, pos + 1);
            continue;
        }
        if (pmm_crc32(b + data_at, length) != in.le32(pos + 16)) {
            ++result.dropped;
            SimTrace("*** image: record at byte %zu fails its check\n", pos);
            // The header passed its own CRC, so its length still leads to the next record and only
            // this one is lost.
            pos = data_at + length;
            continue;
        }
        pmm_image_record r;
        r.key = in.le32(pos + 4);
        r.sub = in.le16(pos + 8);
        r.flags = in.le16(pos + 10);
        r.data.assign(b + data_at, b + data_at + length);
        // Duplicates are not looked for: two records with the same key and sub are both appended,
        // in file order.
        out.push_back(std::move(r));
        pos = data_at + length;
    }
    return result;
}

pmm_image_load_result pmm_image_load(const std::string& path, const char* magic, std::vector<pmm_image_record>& out) {
    std::vector<std::uint8_t> b;
    bool found = false;
    int error = 0;
    pmm_image_load_result result;
    if (!read_file(path, b, found, error)) {
        // damaged() needs found; without it an unreadable file would look like a missing one.
        result.found = true;
        result.unreadable = true;
        result.error = error;
        return result;
    }
    // A missing file gives the default result, which is neither whole() nor damaged().
    if (!found) return result;
    return pmm_image_parse(b.data(), b.size(), magic, out);
}

std::string pmm_image_damage_text(const pmm_image_load_result& r) {
    if (r.unreadable) return std::string("cannot be read (") + std::strerror(r.error) + ")";
    std::string text;
    if (r.bad_header) text = "has no valid header";
    if (r.dropped > 0) {
        if (!text.empty()) text += ", ";
        text += std::to_string(r.dropped) + (r.dropped == 1 ? " damaged record" : " damaged records");
    }
    return text;
}

std::string pmm_set_aside(const std::string& path, const char* label) {
    return pmm_move_to_free_name(path, path + "." + label + "-" + time_stamp());
}

std::string pmm_move_to_free_name(const std::string& path, const std::string& base) {
    // The error reported when all 999 names, from base to base-999, are taken.
    int error = EEXIST;
    for (int n = 1; n < 1000; ++n) {
        const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        struct stat st{};
        // rename would silently replace an existing file, hence the look first. lstat also sees a
        // dangling symbolic link as a taken name.
        if (::lstat(target.c_str(), &st) == 0) continue;
        // The name was free a moment ago, and only this process writes in the
        // folder (it holds the folder's claim).
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        // Saved at once, because freeing the target string may change errno.
        error = errno;
        break;
    }
    errno = error;
    return std::string();
}

bool pmm_image_set_aside(const std::string& path, const char* owner, const pmm_image_load_result& result,
                         std::size_t recovered) {
    // Built before the move, so that nothing disturbs errno between a failed move and the strerror
    // below.
    const std::string damage = pmm_image_damage_text(result);
    const std::string aside = pmm_set_aside(path);
    if (aside.empty()) {
        SimWarning("%s: %s %s and cannot be moved aside (%s); it is left as it is and nothing is stored this run",
                   owner, path.c_str(), damage.c_str(), std::strerror(errno));
        return false;
    }
    SimWarning("%s: %s %s; %zu %s recovered from it, the damaged file is kept as %s", owner, path.c_str(),
               damage.c_str(), recovered, recovered == 1 ? "record" : "records", aside.c_str());
    return true;
}

bool pmm_file_read(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bool found = false;
    int error = 0;
    // Unlike in pmm_image_load, a missing file is a failure here.
    return read_file(path, bytes, found, error) && found;
}
