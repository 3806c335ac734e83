#pragma once
// The localization table and the reader of key=value dictionaries.
//
// The table maps text keys to texts in the selected language. Language data
// comes either as one table of many languages (CSV: a header "KEY,lang1,...",
// then one row per key) or as one key=value dictionary per language, loaded by
// name through the loader (the engine's assets by default). The game may also
// set single replacements, which win over both. Widgets that show localized
// texts listen to language changes.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/base.h"

namespace ui {

class Localization {
  public:
    using Dictionary = std::map<std::string, std::string>;

    // Loads the data of a language by name (its bytes); empty when there is none.
    using LoadFunction = std::function<std::optional<std::string>(const std::string& language)>;
    static LoadFunction loadFunction;
    // Called after the language changed.
    static HandlerList onLocalize;

    // Extension points that the program fills at start-up (empty: the toolkit's own rules).
    // lookup answers every text query (Get) in place of the toolkit's lookup; readDictionary
    // reads the key=value data of a language that set_language loads.
    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;
    static Lookup lookup;
    using ReadFunction = std::function<Dictionary(const std::string& bytes)>;
    static ReadFunction readDictionary;

    // The selected language ("" before any).
    static const std::string& language();
    // Selects a language: from the CSV table when it holds it, else by loading its
    // dictionary; false when neither has it (an empty name then removes the preference).
    static bool set_language(const std::string& name);
    // Languages of the loaded data.
    static const std::vector<std::string>& knownLanguages();
    static bool localizationHasBeenSet();

    // Replaces the data with one language's dictionary.
    static void Set(const std::string& languageName, const Dictionary& dictionary);
    // A single replacement, set by the game (wins over the loaded data).
    static void Set(const std::string& key, const std::string& value);
    // Reads a CSV table of languages (merged into the known data); false when it does not read.
    static bool LoadCSV(const std::string& text);

    // Text of a key in the selected language: replacement, then the per-language table
    // (the entry's first text when the language's text is empty), then the one-language
    // dictionary; the key itself when none has it; nothing for an empty key. With a lookup
    // set, its answer.
    static std::optional<std::string> Get(const std::string& key);
    static bool Has(const std::string& key);

    // Direct access to the data (the program's extensions read and fill it).
    static std::map<std::string, std::vector<std::string>>& table();  // key -> text per language
    static Dictionary& oldDictionary();                               // key -> text
    static Dictionary& replacements();                                // key -> text
    static int languageColumn();                                      // -1 unresolved
    static void set_languageColumn(int column);

    // Forgets everything (tests; a new process).
    static void Reset();

  private:
    struct State;
    static State& S();
};

// Reads text data line by line; the toolkit's dictionaries and CSV tables.
class DictionaryReader {
  public:
    explicit DictionaryReader(std::string bytes);

    bool canRead() const { return pos_ < data_.size(); }
    // The next line without its line break; nothing at the end. With skipEmptyLines, empty
    // lines are passed over.
    std::optional<std::string> ReadLine(bool skipEmptyLines = true);
    // key = value lines: "//" comments skipped, split at the first '=', both sides
    // trimmed, "\n" (backslash, n) in a value becomes a line break; each value goes
    // through valueFilter when set. Later lines replace earlier ones.
    Localization::Dictionary ReadDictionary();
    // One CSV row (quoted fields may hold commas, quotes and line breaks); nothing at the end.
    std::optional<std::vector<std::string>> ReadCSV();

    // Applied to every dictionary value (the program's text shaping).
    static std::function<std::string(const std::string&)> valueFilter;

  private:
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace ui
