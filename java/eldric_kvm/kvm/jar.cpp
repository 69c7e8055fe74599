// JAR images read through their central directory; sizes, offsets and CRC
// come from there (the JDK's jar writes zero sizes and a data descriptor in
// the local headers), the data's start from the local header's own name and
// extra lengths, which may differ from the central ones.
#include "jar.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace kvm {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kMaxComment = 65535;
constexpr std::uint16_t kEncrypted = 0x0001;
// Deflate gives at most 258 bytes for a code of two bits: no stream grows
// by more than 1032 times (and a few bytes of its last block).
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kInflateSlack = 1024;

std::uint16_t Le2(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le4(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Whether [at, at + length) lies inside the image.
bool Inside(const JarImage& jar, std::uint64_t at, std::uint64_t length) {
    return at <= jar.size && length <= jar.size - at;
}

}  // namespace

bool vm_jar_locate(const std::uint8_t* data, std::size_t size, JarImage& out) {
    out = JarImage{};
    if (!data || size < kEndRecord) return false;
    // The end record: the last signature whose comment length reaches the
    // image's end exactly.
    const std::size_t lowest = size - kEndRecord > kMaxComment ? size - kEndRecord - kMaxComment : 0;
    for (std::size_t at = size - kEndRecord + 1; at-- > lowest;) {
        const std::uint8_t* p = data + at;
        if (Le4(p) != kEndSignature || at + kEndRecord + Le2(p + 20) != size) continue;
        // One disk only.
        if (Le2(p + 4) != 0 || Le2(p + 6) != 0 || Le2(p + 8) != Le2(p + 10)) return false;
        JarImage jar;
        jar.base = data;
        jar.size = size;
        jar.entries = Le2(p + 10);
        jar.central_size = Le4(p + 12);
        jar.central = Le4(p + 16);
        jar.end = static_cast<std::uint32_t>(at);
        if (jar.central > at || jar.central_size > at - jar.central) return false;
        if (jar.entries > 0) {
            if (jar.central_size < kCentralHeader || Le4(data + jar.central) != kCentralSignature) return false;
            jar.first_local = Le4(data + jar.central + 42);
            if (!Inside(jar, jar.first_local, kLocalHeader) || Le4(data + jar.first_local) != kLocalSignature)
                return false;
        }
        out = jar;
        return true;
    }
    return false;
}

void vm_jar_close(JarImage& jar) { jar = JarImage{}; }

bool vm_jar_entries(const JarImage& jar, const std::function<bool(const JarEntry&)>& visit) {
    if (!jar.base) return false;
    std::uint64_t at = jar.central;
    const std::uint64_t end = static_cast<std::uint64_t>(jar.central) + jar.central_size;
    for (std::uint32_t i = 0; i < jar.entries; ++i) {
        if (at + kCentralHeader > end) return false;
        const std::uint8_t* p = jar.base + at;
        if (Le4(p) != kCentralSignature) return false;
        const std::uint64_t record = kCentralHeader + Le2(p + 28) + Le2(p + 30) + Le2(p + 32);
        if (at + record > end) return false;
        JarEntry e;
        e.flags = Le2(p + 8);
        e.method = Le2(p + 10);
        e.crc = Le4(p + 16);
        e.compressed = Le4(p + 20);
        e.size = Le4(p + 24);
        e.local = Le4(p + 42);
        e.name = std::string_view(reinterpret_cast<const char*>(p + kCentralHeader), Le2(p + 28));
        if (!visit(e)) return true;
        at += record;
    }
    return true;
}

bool vm_jar_find(const JarImage& jar, std::string_view name, JarEntry& out) {
    bool found = false;
    vm_jar_entries(jar, [&](const JarEntry& e) {
        if (e.name != name) return true;
        out = e;
        found = true;
        return false;
    });
    return found;
}

long vm_inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size) {
    if (out_size == 0) return 0;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(in_size);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(out_size);
    long result = -1;
    for (;;) {
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END || (r == Z_OK && z.avail_out == 0)) {
            // The end, or the cap reached.
            result = static_cast<long>(out_size - z.avail_out);
            break;
        }
        if (r != Z_OK) break;  // damaged, or the input ends before the stream
    }
    inflateEnd(&z);
    return result;
}

bool vm_jar_entry_read(const JarImage& jar, const JarEntry& e, std::vector<std::uint8_t>& out, std::size_t reserve) {
    out.clear();
    if (!jar.base || (e.flags & kEncrypted)) return false;
    if (e.method != 0 && e.method != 8) return false;
    if (!Inside(jar, e.local, kLocalHeader)) return false;
    const std::uint8_t* local = jar.base + e.local;
    if (Le4(local) != kLocalSignature || (Le2(local + 6) & kEncrypted)) return false;
    const std::uint64_t data = static_cast<std::uint64_t>(e.local) + kLocalHeader + Le2(local + 26) + Le2(local + 28);
    if (!Inside(jar, data, e.compressed)) return false;
    // Zip64 sizes are not read: the image is at most 4 GiB anyway.
    if (e.size == 0xFFFFFFFF || e.compressed == 0xFFFFFFFF) return false;
    // A declared size its bytes cannot give is refused before room for it
    // is made (a small image must not claim gigabytes).
    if (e.method == 8 && e.size > static_cast<std::uint64_t>(e.compressed) * kMaxInflateRatio + kInflateSlack)
        return false;
    if (e.method == 0 && e.compressed != e.size) return false;
    out.assign(reserve + e.size, 0);
    const std::uint8_t* from = jar.base + data;
    if (e.method == 0) {
        if (e.size) std::memcpy(out.data() + reserve, from, e.size);
    } else if (e.size > 0) {
        const long got = vm_inflate(from, e.compressed, out.data() + reserve, e.size);
        if (got != static_cast<long>(e.size)) {
            out.clear();
            return false;
        }
    }
    if (e.size > 0 && crc32(crc32(0, nullptr, 0), out.data() + reserve, e.size) != e.crc) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace kvm
