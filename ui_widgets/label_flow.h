#pragma once
// LabelFlow: the scroller of a marquee label. A label in the FlowText overflow
// mode whose text is wider than the label is turned into a marquee: a clipped
// panel "FlowTextPanel" takes the label's place, holding a copy of the label
// (the leader) with the label itself behind it (the follower, a child of the
// leader). This component, on the panel object, moves the leader to the left
// at ScrollSpeed and swaps the two whenever the leader has left the window, so
// the text runs without end. Built once per label; later texts only reset it.
#include <string>
#include <vector>

#include "ui/label.h"

class LabelFlow : public engine::Component, public ui::Marquee {
  public:
    float ScrollSpeed = 30;        // units per second of game time
    float WGap = 40;               // gap between the leader's text and the follower
    float fWidth = 0;              // the leader's label width last seen
    std::vector<ui::ObjRef> Text;  // the two copies, leader first

    // Leader at its start position, follower WGap behind its text.
    void ResetPosition() override;
    // Gives the copies whose name contains "Clone" the text; re-measures every copy.
    void ChangeText(const std::string& _text);

    // Turns a label whose text is wider than its w x h window into a marquee (the
    // toolkit's marquee builder).
    static void Build(ui::Label& label, int w, int h);

  protected:
    void Update() override;
    void OnDisable() override { IsActive = false; }
    std::shared_ptr<Component> Clone() const override;

  private:
    // Child under Parent with local position zero, scale one and no rotation.
    static void SetParent(engine::GameObject& Parent, engine::GameObject& Child);
    static float LabelWidth(engine::GameObject* go);

    engine::Vector3 OriPos;
    bool IsActive = true;
    float fTime = 0;
};
