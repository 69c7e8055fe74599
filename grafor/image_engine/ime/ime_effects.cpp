// The output stage's effect chain.
#include "ime_effects.h"

#include "ime_heap.h"
#include "ime_stage.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

IME_EFFECT* effect_of(const IME_NODE* node) { return static_cast<IME_EFFECT*>(node->data); }

// Destroys one effect and frees it with its list node; the result of destroy.
IME_RESULT effect_drop(IME_EFFECT_CHAIN* chain, IME_NODE* node) {
    IME_EFFECT* e = effect_of(node);
    const IME_RESULT r = ime_effect_table[e->type].destroy(&e->state);
    if (chain->effects == node) chain->effects = node->next;
    ime_free(e);
    ime_list_unlink(node);
    return r;
}

}  // namespace

const IME_EFFECT_OPS ime_effect_table[IME_EFFECT_TYPES] = {
    {ime_levels_create, ime_levels_process, ime_levels_reset, ime_levels_destroy},
    {ime_dither_create, ime_dither_process, ime_dither_reset, ime_dither_destroy},
};

IME_RESULT ime_effect_chain_new(const IME_EFFECT_SETTINGS* settings, IME_EFFECT_CHAIN** slot) {
    if (!slot || *slot || !settings || !settings->width || !settings->height ||
        !(settings->format & (IME_FMT_RGB | IME_FMT_GREY)))
        return result(0, IME_REASON_BAD_ARGUMENT);
    auto* chain = static_cast<IME_EFFECT_CHAIN*>(ime_calloc(sizeof(IME_EFFECT_CHAIN)));
    if (!chain) return result(0, IME_REASON_NO_MEMORY);
    chain->width = settings->width;
    chain->height = settings->height;
    chain->rows_total = settings->height;
    chain->settings = *settings;
    *slot = chain;
    return result(1, 0);
}

IME_RESULT ime_effect_chain_free(IME_EFFECT_CHAIN** slot) {
    if (!slot || !*slot) return result(0, IME_REASON_BAD_ARGUMENT);
    IME_EFFECT_CHAIN* chain = *slot;
    IME_RESULT r = result(1, 0);
    while (chain->effects) r = effect_drop(chain, chain->effects);
    ime_free(chain);
    *slot = nullptr;
    return r;
}

IME_RESULT ime_effect_add(std::uint32_t type, const void* params, IME_EFFECT_CHAIN** slot) {
    if (!slot || !*slot) return result(0, IME_REASON_BAD_ARGUMENT);
    IME_EFFECT_CHAIN* chain = *slot;
    bool present = false;
    for (IME_NODE* n = chain->effects; n; n = n->next) present = present || effect_of(n)->type == type;
    if (type >= IME_EFFECT_TYPES || present) {
        ime_effect_chain_free(slot);
        return result(0, IME_REASON_BAD_ARGUMENT);
    }
    auto* e = static_cast<IME_EFFECT*>(ime_calloc(sizeof(IME_EFFECT)));
    if (!e) {
        ime_effect_chain_free(slot);
        return result(0, IME_REASON_NO_MEMORY);
    }
    e->type = type;
    e->params = params;
    const IME_RESULT created = ime_effect_table[type].create(&chain->settings, params, &e->state);
    if (created.step == 0) {
        ime_free(e);
        ime_effect_chain_free(slot);
        return created;
    }
    IME_NODE* before = chain->effects;
    while (before && effect_of(before)->type < type) before = before->next;
    IME_NODE* node;
    if (before) {
        node = ime_list_insert_before(&before, e);
    } else {
        IME_NODE* last = chain->effects;
        while (last && last->next) last = last->next;
        node = ime_list_insert_after(&last, e);
    }
    if (!node) {
        ime_effect_table[type].destroy(&e->state);
        ime_free(e);
        ime_result_free(created);
        ime_effect_chain_free(slot);
        return result(0, IME_REASON_NO_MEMORY);
    }
    if (!node->prev) chain->effects = node;
    return created.step == IME_STEP_UNITS ? created : result(1, 0);
}

IME_RESULT ime_effect_remove(std::uint32_t type, IME_EFFECT_CHAIN** slot) {
    if (!slot || !*slot) return result(0, IME_REASON_BAD_ARGUMENT);
    for (IME_NODE* n = (*slot)->effects; n; n = n->next)
        if (effect_of(n)->type == type) {
            effect_drop(*slot, n);
            break;
        }
    return result(1, 0);
}

IME_RESULT ime_effect_chain_run(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows,
                                std::uint32_t, IME_EFFECT_CHAIN* chain) {
    if (!chain || !source || !destination || rows > chain->rows_total) return result(0, IME_REASON_BAD_ARGUMENT);
    IME_RESULT r = result(0, 0);
    for (IME_NODE* n = chain->effects; n; n = n->next) {
        IME_EFFECT* e = effect_of(n);
        r = ime_effect_table[e->type].process(source, destination, rows, e->state);
        if (r.step != 1) return r;
    }
    return r;
}

IME_RESULT ime_effect_chain_reset(std::uint32_t width, std::uint32_t height, IME_EFFECT_CHAIN** slot) {
    if (!slot || !*slot) return result(0, IME_REASON_BAD_ARGUMENT);
    IME_EFFECT_CHAIN* chain = *slot;
    if (!width || !height || width > chain->width || height > chain->height) {
        ime_effect_chain_free(slot);
        return result(0, IME_REASON_BAD_ARGUMENT);
    }
    if (!chain->effects) {
        ime_effect_chain_free(slot);
        return result(0, 5);
    }
    for (IME_NODE* n = chain->effects; n; n = n->next) {
        IME_EFFECT* e = effect_of(n);
        const IME_RESULT r = ime_effect_table[e->type].reset(width, height, e->state);
        if (r.step != 1) {
            ime_effect_chain_free(slot);
            return r;
        }
    }
    return result(1, 0);
}
