/*
 * Draws 32-bit numbers from one Mersenne Twister, built on first use and locked for each draw, and
 * turns them into alphanumeric strings.
 */
#include "mms_random.h"

#include <mutex>
#include <random>

#include "engine_heap.h"

namespace {

struct EngineRandom {
    EngineRandom() {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        engine.seed(seed);
    }
    std::mutex lock;
    std::mt19937 engine;
};

EngineRandom& Generator() {
    static EngineRandom generator;
    return generator;
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::uint32_t mms_random_next() {
    EngineRandom& g = Generator();
    std::lock_guard<std::mutex> hold(g.lock);
    return static_cast<std::uint32_t>(g.engine());
}

char* mms_random_id(std::uint32_t length) {
    if (length == 0) return nullptr;
    auto* text = static_cast<char*>(engine_alloc(length));
    if (!text) return nullptr;
    for (std::uint32_t i = 0; i + 1 < length; ++i) {
        char c;
        do {
            // The 75 codes run from '0' (48) to 'z' (122). A draw that hits one of the 13 signs
            // between the digit and letter ranges is repeated, which leaves 62 possible
            // characters.
            c = static_cast<char>('0' + mms_random_next() % 75);
        } while (!IsAlphanumeric(c));
        text[i] = c;
    }
    text[length - 1] = '\0';
    return text;
}
