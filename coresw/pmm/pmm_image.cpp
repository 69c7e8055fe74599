#include "pmm_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "host/byte_reader.h"

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, bool& found) {
    found = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    found = true;
    std::vector<std::uint8_t> chunk(65536);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
    return true;
}

bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Whether a valid record header starts at `pos`.
bool header_ok(const std::vector<std::uint8_t>& b, std::size_t pos) {
    if (pos + PMM_IMAGE_RECORD_HEADER > b.size()) return false;
    host::ByteReader in(b);
    return in.le32(pos) == PMM_IMAGE_RECORD_TAG && in.le32(pos + 20) == pmm_crc32(b.data() + pos, 20);
}

}  // namespace

std::uint32_t pmm_crc32(const void* data, std::size_t length) {
    static std::uint32_t table[256];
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
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

pmm_image_load_result pmm_image_load(const std::string& path, const char* magic, std::vector<pmm_image_record>& out) {
    pmm_image_load_result result;
    std::vector<std::uint8_t> b;
    if (!read_file(path, b, result.found)) {
        SimTrace("*** permanent memory: cannot read %s\n", path.c_str());
        return result;
    }
    if (!result.found) return result;
    host::ByteReader in(b);
    if (b.size() < PMM_IMAGE_FILE_HEADER || std::memcmp(b.data(), magic, 8) != 0 ||
        in.le32(8) != PMM_IMAGE_VERSION) {
        SimTrace("*** permanent memory: %s is no image of this version; starting empty\n", path.c_str());
        result.bad_header = true;
        return result;
    }
    std::size_t pos = PMM_IMAGE_FILE_HEADER;
    while (pos < b.size()) {
        if (!header_ok(b, pos)) {
            // Damaged or cut record header: look for the next intact one.
            ++result.dropped;
            SimTrace("*** permanent memory: damaged record header at byte %zu of %s\n", pos, path.c_str());
            std::size_t next = pos + 1;
            while (next < b.size() && !header_ok(b, next)) ++next;
            pos = next;
            continue;
        }
        const std::uint32_t length = in.le32(pos + 12);
        const std::size_t data_at = pos + PMM_IMAGE_RECORD_HEADER;
        if (length > b.size() - data_at) {
            ++result.dropped;
            SimTrace("*** permanent memory: record at byte %zu of %s is cut\n", pos, path.c_str());
            std::size_t next = pos + 1;
            while (next < b.size() && !header_ok(b, next)) ++next;
            pos = next;
            continue;
        }
        if (pmm_crc32(b.data() + data_at, length) != in.le32(pos + 16)) {
            ++result.dropped;
            SimTrace("*** permanent memory: record at byte %zu of %s fails its check\n", pos, path.c_str());
            pos = data_at + length;
            continue;
        }
        pmm_image_record r;
        r.key = in.le32(pos + 4);
        r.sub = in.le16(pos + 8);
        r.flags = in.le16(pos + 10);
        r.data.assign(b.begin() + static_cast<std::ptrdiff_t>(data_at),
                      b.begin() + static_cast<std::ptrdiff_t>(data_at + length));
        out.push_back(std::move(r));
        pos = data_at + length;
    }
    return result;
}

bool pmm_image_save(const std::string& path, const char* magic, const std::vector<const pmm_image_record*>& records) {
    std::vector<std::uint8_t> b(PMM_IMAGE_FILE_HEADER, 0);
    std::memcpy(b.data(), magic, 8);
    put32(b.data() + 8, PMM_IMAGE_VERSION);
    for (const pmm_image_record* r : records) {
        std::uint8_t h[PMM_IMAGE_RECORD_HEADER];
        put32(h, PMM_IMAGE_RECORD_TAG);
        put32(h + 4, r->key);
        put16(h + 8, r->sub);
        put16(h + 10, r->flags);
        put32(h + 12, static_cast<std::uint32_t>(r->data.size()));
        put32(h + 16, pmm_crc32(r->data.data(), r->data.size()));
        put32(h + 20, pmm_crc32(h, 20));
        b.insert(b.end(), h, h + sizeof h);
        b.insert(b.end(), r->data.begin(), r->data.end());
    }
    return pmm_file_replace(path, b.data(), b.size());
}

bool pmm_file_replace(const std::string& path, const std::uint8_t* data, std::size_t length) {
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SimTrace("*** permanent memory: cannot write %s\n", temp.c_str());
        return false;
    }
    const bool written = write_all(fd, data, length) && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        SimTrace("*** permanent memory: cannot write %s\n", path.c_str());
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string::size_type slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool pmm_file_read(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bool found = false;
    return read_file(path, bytes, found) && found;
}
