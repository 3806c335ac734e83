#pragma once
// Toggles, pop-up lists and the saved option that keeps one of them (or a
// slider, or a group of toggles) in the preferences.
#include <memory>
#include <string>
#include <vector>

#include "ui/base.h"
#include "ui/events.h"

namespace ui {

class Widget;

class Toggle : public engine::Component, public PointerHandler {
  public:
    // Toggles of one group (other than 0) are exclusive: switching one on switches the others off.
    int group = 0;
    bool optionCanBeNone = false;
    // Shown (alpha 1) while the toggle is on, hidden (alpha 0) while off.
    Ref<Widget> activeSprite;
    HandlerList onChange;
    static Toggle* current;

    bool value() const { return value_; }
    void set_value(bool on);
    // The toggle of the group that is on; nullptr when none.
    static Toggle* GetActiveToggle(int group);

    void OnClick() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Toggle>(*this); }

  private:
    static std::vector<Toggle*>& All();
    bool value_ = false;
};

class PopupList : public engine::Component, public PointerHandler {
  public:
    std::vector<std::string> items;
    HandlerList onChange;
    static PopupList* current;

    const std::string& value() const { return value_; }
    void set_value(const std::string& v);
    // Clicking opens the list; the headless list is chosen from with Select.
    bool isOpen() const { return open_; }
    void Select(const std::string& item);
    void OnClick() override { open_ = !open_; }

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<PopupList>(*this); }

  private:
    std::string value_;
    bool open_ = false;
};

// Saves the state of the toggle, slider or pop-up list on its object, or of the
// toggle group below it, under a key: read when enabled, written when changed
// and when disabled.
class SavedOption : public engine::Component {
  public:
    std::string keyName;  // empty: the object's name

    std::string key() const { return keyName.empty() ? gameObject().name() : keyName; }
    void Save();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<SavedOption>(*this); }
};

}  // namespace ui
