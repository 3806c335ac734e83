#include "ui_widgets/toolkit_extensions.h"

#include "client_services/preference_facade.h"
#include "ui/label.h"
#include "ui_widgets/label_flow.h"
#include "ui_widgets/localization_defaults.h"

using ThirdParty::PreferenceFacade;

bool PreferenceFacadeStore::HasKey(const std::string& key) {
    return PreferenceFacade::HasKey(key);
}
void PreferenceFacadeStore::DeleteKey(const std::string& key) {
    PreferenceFacade::DeleteKey(key);
}
int PreferenceFacadeStore::GetInt(const std::string& key, int defaultValue) {
    return PreferenceFacade::GetInt(key, defaultValue);
}
void PreferenceFacadeStore::SetInt(const std::string& key, int value) {
    PreferenceFacade::SetInt(key, value);
}
float PreferenceFacadeStore::GetFloat(const std::string& key, float defaultValue) {
    return PreferenceFacade::GetFloat(key, defaultValue);
}
void PreferenceFacadeStore::SetFloat(const std::string& key, float value) {
    PreferenceFacade::SetFloat(key, value);
}
std::string PreferenceFacadeStore::GetString(const std::string& key, const std::string& defaultValue) {
    return PreferenceFacade::GetString(key, defaultValue);
}
void PreferenceFacadeStore::SetString(const std::string& key, const std::string& value) {
    PreferenceFacade::SetString(key, value);
}

void UIToolkitExtensions::Install() {
    ui::Preferences::Bind(std::make_shared<PreferenceFacadeStore>());
    ui::Label::marqueeBuilder = &LabelFlow::Build;
    // The toolkit's own text queries and language loads follow the program's rules too.
    ui::Localization::lookup = [](const std::string& key) { return ::Localization::Get(key); };
    ui::Localization::readDictionary = [](const std::string& bytes) {
        return ::DictionaryReader(bytes).ReadDictionary();
    };
}

void UIToolkitExtensions::Uninstall() {
    ui::Preferences::Bind(nullptr);
    ui::Label::marqueeBuilder = nullptr;
    ui::Localization::lookup = nullptr;
    ui::Localization::readDictionary = nullptr;
}
