/*
 * Adds a saved language choice, dictionary parsing and text lookup on top of the toolkit's static
 * localization data. Queries go through EnsureLoaded, which loads the preferred language by name
 * if nothing is set. LoadAndSelect then either selects a language of the loaded table or parses a
 * dictionary obtained from loadFunction and hands it to Set. The language number is separate state
 * that only affects parsing, so it has to be set before the load it should apply to.
 */
#include "ui_widgets/localization_defaults.h"

#include <algorithm>

#include "arabic/arabic_shaper.h"
#include "client_services/preference_facade.h"
#include "engine/log.h"
#include "ui/events.h"

using ThirdParty::PreferenceFacade;

namespace {

// Read for each stored line while a dictionary is parsed; changing it leaves text that is already
// loaded as it was.
int g_languageIndex = 0;

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    // The end index is inclusive, hence the + 1: " ab " has b = 1 and e = 2, which gives length 2.
    return s.substr(b, e - b + 1);
}

// Backslash followed by n becomes a line break.
std::string UnescapeLineBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Other escapes, and a backslash at the very end, are copied unchanged.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// ---- dictionary reader ----

ui::Localization::Dictionary DictionaryReader::ReadDictionary() {
    ui::Localization::Dictionary dict;
    while (auto line = ReadLine(true)) {
        // rfind with position 0 tests just the start of the line, so a "//" after leading blanks
        // does not make a comment.
        if (line->rfind("//", 0) == 0) continue;
        // Later '=' signs belong to the value: "a=b=c" stores "b=c" under "a".
        auto eq = line->find('=');
        if (eq == std::string::npos) continue;
        std::string left = line->substr(0, eq), right = line->substr(eq + 1);
        if (left.empty() || right.empty()) continue;  // fewer than two pieces
        std::string key = Trim(left);
        std::string value = Trim(right);
        // Line breaks are decoded before shaping, so the shaper gets real breaks and not a
        // backslash and a letter.
        value = UnescapeLineBreaks(value);
        if (Localization::languageIndex() == defLanguage::Arabic) value = arabic::ArabicShaper::Fix(value);
        if (key.find(',') == std::string::npos) {
            dict[key] = value;
            continue;
        }
        // For "a, b" the first pass stores under "a" and moves start to 2; the second finds no
        // comma, stores the trimmed rest "b" and ends. Every part gets the same value.
        size_t start = 0;
        while (true) {
            size_t comma = key.find(',', start);
            dict[Trim(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start))] =
                value;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return dict;
}

// ---- localization ----

int Localization::languageIndex() {
    return g_languageIndex;
}

void Localization::set_languageIndex(int index) {
    g_languageIndex = index;
}

// Returns true only when a language was selected or loaded. A name found in the table is never
// passed to loadFunction, even if selecting it fails. A named language that fails leaves the saved
// preference alone.
bool Localization::LoadAndSelect(const std::string& value) {
    if (!value.empty()) {
        const auto& known = ui::Localization::knownLanguages();
        bool in_table =
            !ui::Localization::table().empty() && std::find(known.begin(), known.end(), value) != known.end();
        if (in_table) {
            if (ui::Localization::set_language(value)) {
                PreferenceFacade::SetString(kLanguageKey, value);
                return true;
            }
        } else if (ui::Localization::loadFunction) {
            if (auto bytes = ui::Localization::loadFunction(value)) {
                DictionaryReader reader(*bytes);
                // Set also writes the preference, which is why only the table branch above saves
                // it directly.
                Set(value, reader.ReadDictionary());
                return true;
            }
        }
    }
    if (value.empty()) PreferenceFacade::DeleteKey(kLanguageKey);
    return false;
}

// The result of the load is dropped: after a failure the next query tries again for as long as the
// toolkit reports nothing set.
void Localization::EnsureLoaded() {
    if (!ui::Localization::localizationHasBeenSet())
        LoadAndSelect(PreferenceFacade::GetString(kLanguageKey, kDefaultLanguage));
}

std::string Localization::language() {
    if (ui::Localization::language().empty()) {
        std::string name = PreferenceFacade::GetString(kLanguageKey, kDefaultLanguage);
        LoadAndSelect(name);
        // The preferred name is returned whether or not its load succeeded.
        return name;
    }
    return ui::Localization::language();
}

void Localization::set_language(const std::string& value) {
    // Selecting the current language again would reload nothing new, so it stops here. An empty
    // name always goes on, since LoadAndSelect removes the preference for it.
    if (ui::Localization::localizationHasBeenSet() && ui::Localization::language() == value && !value.empty())
        return;
    LoadAndSelect(value);
}

const std::map<std::string, std::vector<std::string>>& Localization::dictionary() {
    EnsureLoaded();
    return ui::Localization::table();
}

const std::vector<std::string>& Localization::knownLanguages() {
    EnsureLoaded();
    return ui::Localization::knownLanguages();
}

bool Localization::Exists(const std::string& key) {
    EnsureLoaded();
    return ui::Localization::Has(key);
}

bool Localization::Has(const std::string& key) {
    return Exists(key);
}

void Localization::Set(const std::string& languageName, const ui::Localization::Dictionary& dictionary) {
    ui::Localization::Set(languageName, dictionary);
    PreferenceFacade::SetString(kLanguageKey, languageName);
}

void Localization::Set(const std::string& key, const std::string& value) {
    ui::Localization::Set(key, value);
}

// The result tells whether the text was read as a table, not whether a language could be selected.
// A saved name that the table lacks goes on to loadFunction.
bool Localization::LoadCSV(const std::string& text) {
    if (!ui::Localization::LoadCSV(text)) return false;
    const auto& known = ui::Localization::knownLanguages();
    if (known.empty()) return true;
    LoadAndSelect(PreferenceFacade::GetString(kLanguageKey, known.front()));
    return true;
}

// Looks in the replacements, then the table, then the old dictionary, first for the scheme's
// variant of the key and then for the key itself. Nothing is returned only for an empty key or
// when no languages are known.
std::optional<std::string> Localization::Get_Localize_Str(const std::string& key, bool /*warnIfMissing*/) {
    if (key.empty()) return std::nullopt;
    EnsureLoaded();
    const auto& known = ui::Localization::knownLanguages();
    if (known.empty()) {
        engine::Debug::LogError("No localization data present ->Get_Localize_Str(" + key + ")");
        return std::nullopt;
    }
    // A negative column means it is not resolved yet. With languages "English" and "Korean",
    // "Korean" resolves to 1. An unknown language is stored as column 0, so the warning is not
    // repeated on each lookup while that column stands.
    if (ui::Localization::languageColumn() < 0) {
        const std::string& lang = ui::Localization::language();
        auto it = std::find(known.begin(), known.end(), lang);
        if (it == known.end()) {
            ui::Localization::set_languageColumn(0);
            engine::Debug::LogWarning("Language not found: " + lang);
        } else {
            ui::Localization::set_languageColumn(static_cast<int>(it - known.begin()));
        }
    }
    // The block above has replaced a negative column, so the cast cannot wrap to a huge index.
    const size_t column = static_cast<size_t>(ui::Localization::languageColumn());
    const auto& replacements = ui::Localization::replacements();
    const auto& table = ui::Localization::table();
    const auto& old = ui::Localization::oldDictionary();

    std::string alternate;
    switch (ui::EventSystem::currentScheme) {
        case ui::EventSystem::ControlScheme::Touch:
            alternate = key + " Mobile";
            break;
        case ui::EventSystem::ControlScheme::Controller:
            alternate = key + " Controller";
            break;
        case ui::EventSystem::ControlScheme::Mouse:
            break;
    }
    if (!alternate.empty()) {
        if (auto it = replacements.find(alternate); it != replacements.end()) return it->second;
        if (auto it = table.find(alternate); it != table.end() && column < it->second.size())
            return it->second[column];  // even when empty
        if (auto it = old.find(alternate); it != old.end()) return it->second;
    }
    if (auto it = replacements.find(key); it != replacements.end()) return it->second;
    // Unlike the variant lookup, an empty or absent cell falls back to the first column: column 2
    // of "Yes", "Oui", "" gives "Yes".
    if (auto it = table.find(key); it != table.end() && !it->second.empty()) {
        if (column < it->second.size() && !it->second[column].empty()) return it->second[column];
        return it->second.front();
    }
    if (auto it = old.find(key); it != old.end()) return it->second;
    // A key without an entry is its own text, so callers get a value they can show.
    return key;
}

std::optional<std::string> Localization::Get(const std::string& key, bool /*warnIfMissing*/,
                                             bool /*langConvert*/) {
    return Get_Localize_Str(key, false);
}

std::optional<std::string> Localization::Localize(const std::string& key) {
    return Get(key, true, false);
}

std::string Localization::FormatWith(const std::string& key, const std::vector<FormatArg>& args,
                                     const std::string& tag) {
    try {
        auto text = Get(key, true, false);
        // Absent text joins the path of a failed format, so both are logged and give the key. A
        // key without an entry does not land here: Get returns the key, which is then used as the
        // format string.
        if (!text) throw FormatError("no text to format");
        return CompositeFormat(*text, args);
    } catch (const std::exception&) {
        engine::Debug::LogError("string.Format(" + tag + "): " + key);
        return key;
    }
}

std::string Localization::Format(const std::string& key, const FormatArg& parameter, bool /*langConvert*/) {
    return FormatWith(key, {parameter}, "1");
}

std::string Localization::Format(const std::string& key, const FormatArg& arg0, const FormatArg& arg1,
                                 bool /*langConvert*/) {
    return FormatWith(key, {arg0, arg1}, "2");
}

std::string Localization::Format(const std::string& key, const FormatArg& arg0, const FormatArg& arg1,
                                 const FormatArg& arg2, bool /*langConvert*/) {
    return FormatWith(key, {arg0, arg1, arg2}, "3");
}

std::string Localization::Format(const std::string& key, bool /*langConvert*/,
                                 const std::vector<FormatArg>& parameters) {
    // The tag is the argument count shown in the error line, so four parameters log as
    // "string.Format(4)".
    return FormatWith(key, parameters, std::to_string(parameters.size()));
}

// The saved language preference is not touched, so a later load can still pick it up.
void Localization::Reset() {
    ui::Localization::Reset();
    g_languageIndex = 0;
}
