/*
 * Models one display context in file globals and logs the operations on it. A function takes
 * g_mutex, checks for handle 1 and a live context, changes the state and appends a record through
 * Note. A paint hook waits in g_hook until a draw, a repaint or its own setting finds the context
 * alive. It is then taken out under the lock and run after the lock is released, so a hook may
 * call back into these functions.
 */
#include "JavaDisplay.h"

#include <mutex>

namespace {

std::mutex g_mutex;  // stands for the display lock
std::vector<JavaDisplayCall> g_calls;
std::vector<JAVA_ZONE> g_zones;
bool g_exists = false;
std::uint32_t g_active = 0;
std::uint32_t g_zone = 0;
JavaPaintHook g_hook = nullptr;
void* g_hook_user = nullptr;

// Takes the pending hook (run outside the lock).
JavaPaintHook TakeHook(void** user) {
    // The caller holds g_mutex. Emptying the slot before the hook runs makes it fire once, and a
    // successor that the hook sets is not wiped afterwards.
    JavaPaintHook hook = g_hook;
    *user = g_hook_user;
    g_hook = nullptr;
    g_hook_user = nullptr;
    return hook;
}

// Takes no lock itself, because the callers already hold g_mutex and std::mutex is not recursive.
// It hands the result back so that a caller can log and return in one expression.
std::uint32_t Note(JavaDisplayOp op, std::uint32_t a, std::uint32_t result) {
    g_calls.push_back({op, a, result});
    return result;
}

}  // namespace

std::uint16_t java_display_create(std::uint32_t display, const JAVA_ZONE* zone0, const JAVA_ZONE* zone1,
                                  const JAVA_ZONE* zone2, const JAVA_ZONE* zone3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A refused create is logged with result 0 and leaves an existing context and its zones as
    // they were.
    if (g_exists || !zone0 || !zone1 || !zone2 || !zone3) return static_cast<std::uint16_t>(Note(JavaDisplayOp::Create, display, 0));
    g_exists = true;
    g_zones = {*zone0, *zone1, *zone2, *zone3};
    g_zone = 0;
    g_active = 0;
    return static_cast<std::uint16_t>(Note(JavaDisplayOp::Create, display, 1));
}

void java_display_destroy(std::uint16_t* handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Note(JavaDisplayOp::Destroy, handle ? *handle : 0, 0);
    // A wrong handle is logged but neither cleared nor acted on. Destroying keeps a pending hook,
    // which then waits for the next context.
    if (!handle || *handle != 1) return;
    g_exists = false;
    g_zones.clear();
    *handle = 0;
}

int java_display_draw(std::uint16_t handle, std::uint32_t zone) {
    void* run_user = nullptr;
    JavaPaintHook run = nullptr;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const bool ok = handle == 1 && g_exists && zone < 4;
        if (ok) g_zone = zone;
        // The zone does not matter here: drawing zone 7 on a live context returns 0 and keeps the
        // current zone, yet still runs the hook.
        if (handle == 1 && g_exists) run = TakeHook(&run_user);
        result = static_cast<int>(Note(JavaDisplayOp::Draw, zone, ok ? 1 : 0));
    }
    if (run) run(run_user);
    return result;
}

std::uint32_t java_display_set_param(std::uint16_t handle, std::uint32_t value) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (handle != 1 || !g_exists) return Note(JavaDisplayOp::SetParam, value, 0);
    const std::uint32_t previous = g_active;
    g_active = value;
    // A result of 0 can mean a wrong handle or a previous value of 0; the log shows both alike.
    return Note(JavaDisplayOp::SetParam, value, previous);
}

int java_display_refresh(std::uint16_t handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<int>(Note(JavaDisplayOp::Refresh, g_zone, handle == 1 && g_exists ? 1 : 0));
}

std::vector<JavaDisplayCall> java_display_standin_calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}
std::vector<JAVA_ZONE> java_display_standin_zones() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_zones;
}
std::uint32_t java_display_standin_active() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_active;
}
bool java_display_standin_exists() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_exists;
}
void java_display_standin_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_zones.clear();
    g_exists = false;
    g_active = 0;
    g_zone = 0;
    // A pending hook is dropped without being run.
    g_hook = nullptr;
    g_hook_user = nullptr;
}

void java_display_paint_hook_set(std::uint16_t handle, JavaPaintHook hook, void* user) {
    void* run_user = nullptr;
    JavaPaintHook run = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Note(JavaDisplayOp::HookSet, handle, hook ? 1 : 0);
        // Replaces a hook that is still pending, which then never runs; null just empties the
        // slot.
        g_hook = hook;
        g_hook_user = user;
        if (g_exists && handle == 1) run = TakeHook(&run_user);
    }
    if (run) run(run_user);
}

int java_display_repaint(std::uint16_t handle, int partial, int, int, int, int) {
    void* run_user = nullptr;
    JavaPaintHook run = nullptr;
    int done = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        done = handle == 1 && g_exists ? 1 : 0;
        Note(JavaDisplayOp::Repaint, static_cast<std::uint32_t>(partial), static_cast<std::uint32_t>(done));
        if (done) run = TakeHook(&run_user);
    }
    if (run) run(run_user);
    return done;
}

bool java_display_soft_keys_get(std::uint16_t handle, std::uint32_t* count) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const bool ok = handle == 1 && g_exists;
    // The count is written on failure too, as 0, and this query leaves no record in the log.
    if (count) *count = ok ? 2 : 0;
    return ok;
}
