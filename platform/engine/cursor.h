#pragma once
// The mouse cursor's lock state (process-wide, main thread).
namespace engine {

enum class CursorLockMode {
    None,      // free
    Locked,    // held at the window's centre
    Confined,  // kept inside the window
};

class Cursor {
  public:
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
};

}  // namespace engine
