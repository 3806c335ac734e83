/*
 * Runs a marquee from two labels that take turns in front. Build wraps a label in a clipped panel,
 * puts a copy in front and parents the label to that copy, so moving the front object carries
 * both. Update shifts the leader left and, once its text and the gap have passed, reverses the
 * parent link and rotates Text, so element 0 is again the one that moves.
 */
#include "ui_widgets/label_flow.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "ui/panel.h"

using engine::GameObject;
using engine::Vector3;

float LabelFlow::LabelWidth(GameObject* go) {
    if (!go) return 0;
    auto* l = go->GetComponent<ui::Label>();
    return l ? static_cast<float>(l->width()) : 0;
}

void LabelFlow::SetParent(GameObject& Parent, GameObject& Child) {
    ui::AttachChild(Parent, Child);
}

void LabelFlow::ResetPosition() {
    // Set before the early returns, so Update asks for this reset once after a disable, even with
    // no leader to place.
    IsActive = true;
    if (Text.empty()) return;
    GameObject* leader = Text[0].get();
    if (!leader) return;
    leader->localPosition = OriPos;
    if (Text.size() > 1)
        if (GameObject* follower = Text[1].get())
            follower->localPosition = leader->localPosition + Vector3{LabelWidth(leader) + WGap, 0, 0};
}

void LabelFlow::ChangeText(const std::string& _text) {
    for (auto& ref : Text) {
        GameObject* go = ref.get();
        if (!go) continue;
        if (go->name().find("Clone") != std::string::npos)
            if (auto* l = go->GetComponent<ui::Label>()) l->set_text(_text);
    }
    // A new leader width is not handled here: Update sees that it differs from fWidth and restarts
    // the run.
    for (auto& ref : Text)
        if (GameObject* go = ref.get())
            if (auto* l = go->GetComponent<ui::Label>()) l->MakePixelPerfect();
}

void LabelFlow::Update() {
    if (!IsActive) ResetPosition();
    if (Text.empty()) return;
    GameObject* leader = Text[0].get();
    if (!leader) return;
    float width = LabelWidth(leader);
    if (width != fWidth) {
        fWidth = width;
        ResetPosition();
    }
    const float dt = static_cast<float>(gameObject().engine().DeltaTime());
    fTime += dt;
    if (fTime < 0.01f) return;
    GameObject* follower = Text.size() > 1 ? Text[1].get() : nullptr;
    // With OriPos.x 0, width 200 and WGap 40 the swap comes at x <= -240. A leader at -240.3 puts
    // the follower at -0.3, so the overshoot carries over and the text does not jump.
    if (follower && leader->localPosition.x <= -OriPos.x - width - WGap) {
        // The leader has left the window: the follower takes the lead.
        Vector3 at = leader->localPosition;
        // The follower must leave the leader before the leader becomes its child, or the two would
        // be each other's parent. Positions are written after SetParent because it zeroes them.
        GameObject* parent = leader->parent();
        if (parent) SetParent(*parent, *follower);
        follower->localPosition = Vector3{at.x + WGap + width, at.y, at.z};
        std::rotate(Text.begin(), Text.begin() + 1, Text.end());
        GameObject* newLeader = Text[0].get();
        SetParent(*newLeader, *leader);
        // In the new leader's own space: WGap behind its text, wherever the last step left it
        // (adding its position in the panel would shrink the gap by the last step's overshoot).
        leader->localPosition = Vector3{WGap + LabelWidth(newLeader), 0, 0};
        leader = newLeader;
    }
    leader->localPosition.x -= ScrollSpeed * dt;
}

void LabelFlow::Build(ui::Label& label, int w, int h) {
    GameObject& labelGo = label.gameObject();
    engine::Engine& e = labelGo.engine();
    GameObject* parent = labelGo.parent();

    GameObject& panelGo = e.CreateObject(ui::Label::kMarqueePanelName);
    auto& flow = panelGo.AddComponent<LabelFlow>();
    auto& panel = panelGo.AddComponent<ui::Panel>();
    panel.clipping = ui::Panel::Clipping::SoftClip;
    panel.clipSoftness = {0, 0};
    // For w = 200 and h = 20 the region is 200 by 24, shifted right by 100.
    panel.baseClipRegion = {0, 0, static_cast<float>(w), static_cast<float>(h) * 1.2f};
    panel.set_clipOffset({static_cast<float>(w) * 0.5f, 0});
    panel.set_depth(9);
    panelGo.AddComponent<engine::Rigidbody>().isKinematic = true;
    int layer = engine::Layers::NameToLayer("UI");
    if (layer >= 0) panelGo.layer = layer;
    if (parent) SetParent(*parent, panelGo);

    label.set_pivot(ui::Pivot::Left);
    panelGo.localPosition = Vector3{labelGo.localPosition.x, labelGo.localPosition.y, 0};

    // Copied while the label still has its old parent, so the copy is made before the two are
    // linked.
    GameObject& copy = e.Instantiate(labelGo);
    copy.SetActive(false);
    SetParent(panelGo, copy);
    copy.SetActive(true);
    labelGo.SetActive(false);
    SetParent(copy, labelGo);
    labelGo.SetActive(true);

    auto* copyLabel = copy.GetComponent<ui::Label>();
    if (copyLabel) copyLabel->MakePixelPerfect();
    label.MakePixelPerfect();

    // The order must match the parent links: the copy is the parent, so it leads.
    flow.Text = {ui::ObjRef(copy), ui::ObjRef(labelGo)};
    flow.fWidth = static_cast<float>(label.width());
    flow.ResetPosition();
}

std::shared_ptr<engine::Component> LabelFlow::Clone() const {
    // The member-wise copy keeps speed and gap; with Text empty, Update returns early in the
    // clone.
    auto c = std::make_shared<LabelFlow>(*this);
    c->Text.clear();  // the copies belong to the original's marquee
    c->IsActive = true;
    c->fTime = 0;
    return c;
}
