/*
 * Keeps toggle and pop-up values and stores them under a preference key. Enabled toggles sit in
 * one shared list, where a toggle finds the others of its group. A change is stored first and then
 * runs the handlers, with current set to the changed component and put back afterwards, even on an
 * exception. SavedOption hooks into those handlers: it restores on enable, saves on change and
 * saves again on disable.
 */
#include "ui/options.h"

#include <algorithm>

#include "ui/preferences.h"
#include "ui/progress_bar.h"
#include "ui/widget.h"

namespace ui {

Toggle* Toggle::current = nullptr;
PopupList* PopupList::current = nullptr;

std::vector<Toggle*>& Toggle::All() {
    static std::vector<Toggle*> all;
    return all;
}

void Toggle::OnEnable() {
    auto& all = All();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
    if (Widget* w = activeSprite.get()) w->set_alpha(value_ ? 1.0f : 0.0f);
}

void Toggle::OnDisable() {
    auto& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Toggle* Toggle::GetActiveToggle(int group) {
    for (Toggle* t : All())
        if (t->group == group && t->value_) return t;
    return nullptr;
}

void Toggle::set_value(bool on) {
    if (on == value_) return;
    // Set before the others go off, so their handlers already find this toggle on and a group save
    // stores the new name.
    value_ = on;
    if (Widget* w = activeSprite.get()) w->set_alpha(on ? 1.0f : 0.0f);
    // Loops over a copy, since handlers may enable or disable toggles and so change the list.
    if (on && group != 0)
        for (Toggle* t : std::vector(All()))
            if (t != this && t->group == group) t->set_value(false);
    Toggle* previous = current;
    current = this;
    try {
        onChange.Execute();
    } catch (...) {
        current = previous;
        throw;
    }
    current = previous;
}

void Toggle::OnClick() {
    if (!enabled()) return;
    if (group != 0 && value_ && !optionCanBeNone) return;  // one of the group stays on
    set_value(!value_);
}

void PopupList::set_value(const std::string& v) {
    if (v == value_) return;
    value_ = v;
    PopupList* previous = current;
    current = this;
    try {
        onChange.Execute();
    } catch (...) {
        current = previous;
        throw;
    }
    current = previous;
}

void PopupList::Select(const std::string& item) {
    // Closed first, so the handlers see a closed list; it closes even when the item is already the
    // value.
    open_ = false;
    set_value(item);
}

namespace {
std::vector<Toggle*> GroupToggles(GameObject& go) {
    return go.GetComponentsInChildren<Toggle>(true);
}
}  // namespace

void SavedOption::OnEnable() {
    auto& store = Preferences::Store();
    GameObject& go = gameObject();
    const std::string k = key();
    Ref<SavedOption> self(this);
    auto save = [self] {
        if (SavedOption* s = self.get()) s->Save();
    };
    // These three branches restore before adding the handler, so restoring does not trigger a
    // save. The current value is the default when nothing is stored.
    if (auto* list = go.GetComponent<PopupList>()) {
        list->set_value(store.GetString(k, list->value()));
        list->onChange.Add(save, this);
    } else if (auto* toggle = go.GetComponent<Toggle>()) {
        toggle->set_value(store.GetInt(k, toggle->value() ? 1 : 0) != 0);
        toggle->onChange.Add(save, this);
    } else if (auto* bar = go.GetComponent<ProgressBar>()) {
        bar->Set(store.GetFloat(k, bar->value()), true);
        bar->onChange.Add(save, this);
    } else {
        // Read once before the loop, as switching a toggle here can already run the save handler
        // of an earlier one.
        std::string on = store.GetString(k, "");
        for (Toggle* t : GroupToggles(go)) {
            if (!on.empty()) t->set_value(t->gameObject().name() == on);
            t->onChange.Add(save, this);
        }
    }
}

void SavedOption::OnDisable() {
    Save();
    GameObject& go = gameObject();
    if (auto* list = go.GetComponent<PopupList>()) list->onChange.Remove(this);
    if (auto* toggle = go.GetComponent<Toggle>()) toggle->onChange.Remove(this);
    if (auto* bar = go.GetComponent<ProgressBar>()) bar->onChange.Remove(this);
    for (Toggle* t : GroupToggles(go)) t->onChange.Remove(this);
}

void SavedOption::Save() {
    auto& store = Preferences::Store();
    GameObject& go = gameObject();
    const std::string k = key();
    if (auto* list = go.GetComponent<PopupList>()) {
        store.SetString(k, list->value());
    } else if (auto* toggle = go.GetComponent<Toggle>()) {
        store.SetInt(k, toggle->value() ? 1 : 0);
    } else if (auto* bar = go.GetComponent<ProgressBar>()) {
        store.SetFloat(k, bar->value());
    } else {
        // The group is stored as the name of the first toggle that is on; with none on, the stored
        // name stays.
        for (Toggle* t : GroupToggles(go))
            if (t->value()) {
                store.SetString(k, t->gameObject().name());
                return;
            }
    }
}

}  // namespace ui
