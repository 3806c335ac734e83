/*
 * Holds one cursor lock mode for the whole process in an atomic, initially None.
 */
#include "cursor.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<CursorLockMode> g_lock_state{CursorLockMode::None};
}

CursorLockMode Cursor::lockState() {
    return g_lock_state.load();
}

void Cursor::SetLockState(CursorLockMode mode) {
    g_lock_state.store(mode);
}

}  // namespace engine
