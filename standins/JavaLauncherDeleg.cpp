#include "JavaLauncherDeleg.h"

#include <cstring>
#include <mutex>

#include "cm_connlayer.h"
#include "os_mem.h"

namespace {

struct JavaLauncher {
    ConnLayer base;
    void* owner;
};

std::mutex g_lock;
std::vector<std::uint32_t> g_launches;

OocWord Launch(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* record = ooc_as<JavaLaunchRecord>(a1);
    if (record) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_launches.push_back(static_cast<std::uint32_t>(record->suite));
        }
        os_block_dealloc(record);
    }
    os_block_dealloc(o);
    return 0;
}

const OocEvent kEvents[] = {{JAVA_LAUNCHER_LAUNCH, Launch}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(JavaLauncher),
                         "java_launcher_delegApplication"};

}  // namespace

void* java_launcher_delegApplication_create(void* owner) {
    auto* self = static_cast<JavaLauncher*>(os_block_alloc(sizeof(JavaLauncher)));
    if (!self) return nullptr;
    std::memset(self, 0, sizeof *self);
    self->base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    self->owner = owner;
    return self;
}

std::vector<std::uint32_t> JavaLauncherLaunchesForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_launches;
}

void JavaLauncherResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_launches.clear();
}
