/*
 * Builds each seed from a mode byte and the start of a file, hands it to the target, writes it to
 * a folder if the environment names one, and counts it.
 */
#include "fuzz_seeds.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz_seeds {

int replay(const std::vector<Bytes>& files, const std::string& prefix, std::initializer_list<std::uint8_t> modes,
           const std::function<void(const Bytes& seed)>& target) {
    const char* dir = std::getenv("IME_FUZZ_SEED_DIR");
    int seeds = 0;
    for (const Bytes& file : files) {
        for (int cut = 1; cut <= 8; ++cut) {
            // Multiplying before dividing keeps the cuts even: 10 bytes give lengths 1, 2, 3, 5,
            // 6, 7, 8 and 10.
            const std::size_t length = file.size() * cut / 8;
            for (std::uint8_t mode : modes) {
                // Byte-sized pieces only for short seeds, to keep the test quick.
                if ((mode & 7) == 0 && length > 4096) continue;
                Bytes seed{mode};
                seed.insert(seed.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
                target(seed);
                if (dir) {
                    // The running count makes each name unique within one call; separate calls
                    // need different prefixes.
                    const std::string path = std::string(dir) + "/" + prefix + std::to_string(seeds);
                    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
                        std::fwrite(seed.data(), 1, seed.size(), out);
                        std::fclose(out);
                    }
                }
                ++seeds;
            }
        }
    }
    return seeds;
}

}  // namespace fuzz_seeds
