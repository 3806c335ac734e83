#include "ui/localization.h"

#include <algorithm>

#include "engine/engine.h"
#include "ui/preferences.h"

namespace ui {

namespace {
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

constexpr const char* kLanguageKey = "Language";
constexpr const char* kDefaultLanguage = "ChineseSimplified";
}  // namespace

struct Localization::State {
    std::vector<std::string> languages;
    std::string language;
    int column = -1;
    std::map<std::string, std::vector<std::string>> table;
    Dictionary old;
    Dictionary replacement;
    bool loaded = false;
};

Localization::State& Localization::S() {
    static State s;
    return s;
}

Localization::LoadFunction Localization::loadFunction =
    [](const std::string& language) -> std::optional<std::string> {
    if (!engine::Engine::HasCurrent()) return std::nullopt;
    return engine::Engine::Current().LoadAsset(language);
};
HandlerList Localization::onLocalize;
Localization::Lookup Localization::lookup;
Localization::ReadFunction Localization::readDictionary;

const std::string& Localization::language() {
    return S().language;
}

const std::vector<std::string>& Localization::knownLanguages() {
    return S().languages;
}

bool Localization::localizationHasBeenSet() {
    return S().loaded;
}

std::map<std::string, std::vector<std::string>>& Localization::table() {
    return S().table;
}
Localization::Dictionary& Localization::oldDictionary() {
    return S().old;
}
Localization::Dictionary& Localization::replacements() {
    return S().replacement;
}
int Localization::languageColumn() {
    return S().column;
}
void Localization::set_languageColumn(int column) {
    S().column = column;
}

bool Localization::set_language(const std::string& name) {
    State& s = S();
    for (size_t i = 0; i < s.languages.size(); ++i)
        if (s.languages[i] == name && !s.table.empty()) {
            s.language = name;
            s.column = static_cast<int>(i);
            s.loaded = true;
            Preferences::Store().SetString(kLanguageKey, name);
            onLocalize.Execute();
            return true;
        }
    if (loadFunction)
        if (auto bytes = loadFunction(name)) {
            Set(name, readDictionary ? readDictionary(*bytes) : DictionaryReader(*bytes).ReadDictionary());
            return true;
        }
    if (name.empty()) Preferences::Store().DeleteKey(kLanguageKey);
    return false;
}

void Localization::Set(const std::string& languageName, const Dictionary& dictionary) {
    State& s = S();
    s.language = languageName;
    s.old = dictionary;
    s.loaded = true;
    s.column = -1;
    if (std::find(s.languages.begin(), s.languages.end(), languageName) == s.languages.end())
        s.languages.push_back(languageName);
    Preferences::Store().SetString(kLanguageKey, languageName);
    onLocalize.Execute();
}

void Localization::Set(const std::string& key, const std::string& value) {
    S().replacement[key] = value;
}

bool Localization::LoadCSV(const std::string& text) {
    DictionaryReader reader(text);
    auto header = reader.ReadCSV();
    if (!header || header->size() < 2 || Trim((*header)[0]) != "KEY") return false;
    State& s = S();
    s.languages.assign(header->begin() + 1, header->end());
    while (auto row = reader.ReadCSV()) {
        if (row->empty() || (*row)[0].empty()) continue;
        std::vector<std::string> texts(row->begin() + 1, row->end());
        s.table[(*row)[0]] = std::move(texts);
    }
    s.loaded = true;
    s.column = -1;
    return true;
}

std::optional<std::string> Localization::Get(const std::string& key) {
    if (lookup) return lookup(key);
    if (key.empty()) return std::nullopt;
    State& s = S();
    if (!s.loaded) set_language(Preferences::Store().GetString(kLanguageKey, kDefaultLanguage));
    if (s.column < 0 && !s.table.empty()) {
        auto it = std::find(s.languages.begin(), s.languages.end(), s.language);
        s.column = it == s.languages.end() ? 0 : static_cast<int>(it - s.languages.begin());
    }
    if (auto it = s.replacement.find(key); it != s.replacement.end()) return it->second;
    if (auto it = s.table.find(key); it != s.table.end() && !it->second.empty()) {
        size_t col = s.column < 0 ? 0 : static_cast<size_t>(s.column);
        if (col < it->second.size() && !it->second[col].empty()) return it->second[col];
        return it->second.front();
    }
    if (auto it = s.old.find(key); it != s.old.end()) return it->second;
    return key;
}

bool Localization::Has(const std::string& key) {
    State& s = S();
    return s.replacement.count(key) || s.table.count(key) || s.old.count(key);
}

void Localization::Reset() {
    S() = State{};
    onLocalize.Clear();
}

// ---- DictionaryReader ----

std::function<std::string(const std::string&)> DictionaryReader::valueFilter;

DictionaryReader::DictionaryReader(std::string bytes) : data_(std::move(bytes)) {
    // A byte-order mark is not text.
    if (data_.rfind("\xEF\xBB\xBF", 0) == 0) pos_ = 3;
}

std::optional<std::string> DictionaryReader::ReadLine(bool skipEmptyLines) {
    while (pos_ < data_.size()) {
        auto nl = data_.find('\n', pos_);
        std::string line = data_.substr(pos_, nl == std::string::npos ? std::string::npos : nl - pos_);
        pos_ = nl == std::string::npos ? data_.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skipEmptyLines && line.empty()) continue;
        return line;
    }
    return std::nullopt;
}

Localization::Dictionary DictionaryReader::ReadDictionary() {
    Localization::Dictionary dict;
    while (auto line = ReadLine(true)) {
        if (line->rfind("//", 0) == 0) continue;
        auto eq = line->find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 >= line->size()) continue;
        std::string key = Trim(line->substr(0, eq));
        std::string value = Trim(line->substr(eq + 1));
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
                unescaped += '\n';
                ++i;
            } else {
                unescaped += value[i];
            }
        }
        value = std::move(unescaped);
        if (valueFilter) value = valueFilter(value);
        dict[key] = value;
    }
    return dict;
}

std::optional<std::vector<std::string>> DictionaryReader::ReadCSV() {
    if (pos_ >= data_.size()) return std::nullopt;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    while (pos_ < data_.size()) {
        char c = data_[pos_++];
        if (quoted) {
            if (c == '"') {
                if (pos_ < data_.size() && data_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

}  // namespace ui
