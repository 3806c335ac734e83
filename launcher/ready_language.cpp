// Language choice, the UI string table and the logo strip.
#include <map>

#include "client_services/preference_facade.h"
#include "launcher/ci.h"
#include "launcher/ready.h"
#include "launcher/text_util.h"
#include "ui/texture.h"

namespace {

// The engine's system language names and the program's language numbers.
const std::map<std::string, int32_t>& SystemLanguageIndex() {
    static const std::map<std::string, int32_t> table = {
        {"Korean", 1},      {"Japanese", 2},    {"ChineseSimplified", 3}, {"ChineseTraditional", 4},
        {"German", 5},      {"French", 6},      {"Spanish", 7},           {"Portuguese", 8},
        {"Russian", 9},     {"Indonesian", 10}, {"Italian", 11},          {"Thai", 12},
        {"Vietnamese", 13}, {"Turkish", 14},    {"Arabic", 101},
    };
    return table;
}

}  // namespace

void ready::InitLanguage() {
    if (ThirdParty::PreferenceFacade::HasKey(Language_Index)) {
        languageIndex = ThirdParty::PreferenceFacade::GetInt(Language_Index, 0);
        return;
    }
    const auto& table = SystemLanguageIndex();
    auto it = table.find(engine::Engine::Current().Device().system_language);
    languageIndex = it == table.end() ? 0 : it->second;
}

void ready::InitUIString() {
    if (!dictUIString.empty() || !assetUIString) return;
    std::string text = launcher::RemoveChar(assetUIString->text, '\r');
    for (const std::string& line : launcher::Split(text, '\n')) {
        auto pieces = launcher::Split(line, '=');
        if (pieces.size() < 2) continue;
        std::string key = launcher::Trim(pieces[0]);
        if (dictUIString.count(key)) continue;  // the first line of a key counts
        std::string value = launcher::Trim(pieces[1]);
        value = launcher::ReplaceAll(std::move(value), "<br>", "\n");
        value = launcher::ReplaceAll(std::move(value), "\\n", "\n");
        dictUIString.emplace(std::move(key), std::move(value));
    }
}

std::string ready::GetStringByKey(const std::string& key) const {
    auto it = dictUIString.find(key + "_" + std::to_string(languageIndex));
    if (it != dictUIString.end()) return it->second;
    it = dictUIString.find(key);
    if (it != dictUIString.end()) return it->second;
    return "";
}

std::string ready::FormatStringByKey(const std::string& key, const launcher::FormatArgs& args) const {
    std::string text = GetStringByKey(key);
    if (text.empty()) return "";
    auto filled = launcher::TryFormat(text, args);
    if (!filled) {
        // A faulty table text: shown as it stands, reported once per use.
        CI::LogWarningFormat("UI string \"{0}\" does not fit its {1} argument(s)", key,
                             static_cast<int32_t>(args.size()));
        return text;
    }
    return *filled;
}

void ready::UpdateLogo() {
    if (!imgLogo) return;
    float y = 0.8f;
    switch (languageIndex) {
        case 1:
            y = 0.6f;
            break;
        case 2:
            y = 0.4f;
            break;
        case 3:
            y = 0.2f;
            break;
        case 4:
            y = 0.0f;
            break;
        default:
            break;
    }
    imgLogo->set_uvRect(ui::Rect{0, y, 1, 0.2f});
}
