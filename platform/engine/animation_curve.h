#pragma once
// A curve of keys (time, value, in and out tangents), evaluated with cubic
// Hermite segments; before the first key and after the last it holds the end value.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    void AddKey(Keyframe key);  // keeps the keys sorted by time
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
