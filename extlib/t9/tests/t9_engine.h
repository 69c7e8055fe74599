// An engine field over a database held in memory, as the tests, the fuzz
// target and the benchmark use it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "t9.h"

namespace t9_test {

struct Engine {
    T9EngineField field{};  // first: the read callback finds the engine from it
    char16_t word[T9_WORD_PLACES]{};
    char16_t data[T9_WORD_PLACES]{};
    T9UserWordStore store{};
    std::uint8_t work[T9_WORK_AREA_SIZE]{};
    std::vector<std::uint8_t> db;
    int events = 0;

    explicit Engine(std::vector<std::uint8_t> database, std::uint32_t language = 9) : db(std::move(database)) {
        field.word = word;
        field.word_data = data;
        field.capacity = T9_MAX_LETTERS;
        field.language = language;
        field.learnt = &store;
        field.work = work;
        field.read = &Read;
        field.event = &Event;
        store.bytes[0] = 0x00;
        store.bytes[1] = 0x08;
    }
    static std::uint32_t Read(T9EngineField* f, std::uint32_t offset, void* to, std::uint32_t length) {
        const Engine* e = reinterpret_cast<const Engine*>(f);
        if (offset >= e->db.size()) return 0;
        const std::uint32_t n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(e->db.size() - offset));
        std::memcpy(to, e->db.data() + offset, n);
        return n;
    }
    static std::uint16_t Event(const T9EngineEvent* ev) {
        ++reinterpret_cast<Engine*>(ev->field)->events;
        return 0;
    }
    std::uint16_t Request(std::uint16_t code, std::uint16_t parameter = 0) {
        T9EngineRequest r{};
        r.code = code;
        r.parameter = parameter;
        return t9_engine_request(&field, &r);
    }
    std::uint16_t Keys(const char* keys) {
        std::uint16_t s = 0;
        for (const char* k = keys; *k; ++k) s = Request(T9_REQ_KEY, static_cast<std::uint16_t>(*k - '0'));
        return s;
    }
    std::u16string Word() const { return std::u16string(word, word + std::min<std::uint32_t>(field.length, 32)); }
    void SetWord(const std::u16string& w) {
        for (std::size_t i = 0; i < 32; ++i) word[i] = i < w.size() ? w[i] : u' ';
        field.length = static_cast<std::uint32_t>(w.size());
    }
    std::uint16_t Counter() const { return static_cast<std::uint16_t>(store.bytes[4] | store.bytes[5] << 8); }
};

}  // namespace t9_test
