#pragma once
// A minimal animator: named states with a length, one layer (0), plain jumps
// and timed cross-fades. Enough for code that waits for a transition to end
// and asks how long the current state lasts. Time is the engine's scaled time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_object.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;
    float length = 0;          // seconds of one pass of the state
    float normalizedTime = 0;  // passes played so far (1 = one pass)
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
  public:
    // The first state added becomes the current one.
    void AddState(std::string name, float length);
    // Jumps to a state at once; an unknown name logs a warning and changes nothing.
    void Play(const std::string& state);
    // Blends into a state over duration seconds; during that time the animator
    // is in a transition and the current state is still the old one.
    void CrossFade(const std::string& state, float duration);

    bool IsInTransition(int layer) const;
    // Layers other than 0 have no states: an empty record.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;

  protected:
    void Update() override;

  private:
    struct State {
        std::string name;
        float length;
    };
    std::optional<size_t> Index(const std::string& name) const;
    AnimatorStateInfo Info(size_t index, double played) const;

    std::vector<State> states_;
    std::optional<size_t> current_, next_;
    double played_ = 0, next_played_ = 0;
    double transition_left_ = 0;
};

}  // namespace engine
