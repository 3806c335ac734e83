/*
 * Tracks which state is playing, and for how long, through indexes into a list of states. Play
 * switches at once, while CrossFade sets a next state and a countdown. Update advances the played
 * times and promotes the next state when the countdown ends.
 */
#include "animator.h"

#include "engine.h"

namespace engine {

void Animator::AddState(std::string name, float length) {
    states_.push_back({std::move(name), length});
    // Indexes stay valid because states are only appended.
    if (!current_) current_ = states_.size() - 1;
}

std::optional<size_t> Animator::Index(const std::string& name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return i;
    return std::nullopt;
}

void Animator::Play(const std::string& state) {
    auto i = Index(state);
    if (!i) {
        Debug::LogWarning("Animator: no state named \"" + state + "\"");
        return;
    }
    current_ = i;
    played_ = 0;
    // A jump also cancels a cross-fade in progress.
    next_.reset();
    transition_left_ = 0;
}

void Animator::CrossFade(const std::string& state, float duration) {
    auto i = Index(state);
    if (!i) {
        Debug::LogWarning("Animator: no state named \"" + state + "\"");
        return;
    }
    if (duration <= 0) {
        Play(state);
        return;
    }
    // A cross-fade begun during another replaces its target and countdown, while the current state
    // plays on.
    next_ = i;
    next_played_ = 0;
    transition_left_ = duration;
}

bool Animator::IsInTransition(int layer) const {
    return layer == 0 && next_.has_value();
}

AnimatorStateInfo Animator::Info(size_t index, double played) const {
    const State& s = states_[index];
    // Not wrapped at the end of a pass: 3 seconds in a 2-second state give 1.5.
    float norm = s.length > 0 ? static_cast<float>(played / s.length) : 0.f;
    return {s.name, s.length, norm};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer != 0 || !current_) return {};
    return Info(*current_, played_);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer != 0 || !next_) return {};
    return Info(*next_, next_played_);
}

void Animator::Update() {
    double dt = gameObject().engine().DeltaTime();
    played_ += dt;
    if (!next_) return;
    next_played_ += dt;
    transition_left_ -= dt;
    // The tolerance keeps a tiny rounding remainder from stretching the fade by another frame.
    if (transition_left_ <= 1e-9) {
        current_ = next_;
        // The new state keeps the time it has played during the fade instead of starting again.
        played_ = next_played_;
        next_.reset();
        transition_left_ = 0;
    }
}

}  // namespace engine
