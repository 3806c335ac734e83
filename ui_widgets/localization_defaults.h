#pragma once
// The toolkit's localization table as this program uses it (the toolkit keeps
// the data: ui::Localization). What the program adds:
//  - "ChineseSimplified" when the player has chosen no language, and the
//    choice kept in the preference "Language" through PreferenceFacade;
//  - one lookup, Get_Localize_Str, behind every public text query: on a touch
//    scheme the key + " Mobile" is tried first, with a controller the key +
//    " Controller";
//  - Format, whose format strings come from data: they are filled safely, and
//    one that does not format gives an error line and the key;
//  - the language numbers (defLanguage, eLanguage) and languageIndex, set by
//    the game code, which the dictionary reader reads: while it is 101
//    (Arabic) every value read is shaped for display;
//  - keys that name several entries at once ("a, b, c = text").
// Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/localization.h"
#include "ui_widgets/localization_format.h"

// Language numbers as int constants.
class defLanguage {
  public:
    static constexpr int English = 0;
    static constexpr int Korean = 1;
    static constexpr int Japanese = 2;
    static constexpr int ChineseSimplified = 3;
    static constexpr int ChineseTraditional = 4;
    static constexpr int German = 5;
    static constexpr int French = 6;
    static constexpr int Spanish = 7;
    static constexpr int Portuguese = 8;
    static constexpr int Russian = 9;
    static constexpr int Indonesian = 10;
    static constexpr int Italian = 11;
    static constexpr int Thai = 12;
    static constexpr int Vietnamese = 13;
    static constexpr int Turkish = 14;
    static constexpr int MAX = 15;
    static constexpr int Brazil = 100;
    static constexpr int Arabic = 101;
    static constexpr int Spanish_Latam = 102;
    static constexpr int Polish = 103;
};

enum class eLanguage {
    None = -1,
    English = 0,
    Korean = 1,
    Japanese = 2,
    ChineseSimplified = 3,
    ChineseTraditional = 4,
    German = 5,
    French = 6,
    Spanish = 7,
    Portuguese = 8,
    Russian = 9,
    Indonesian = 10,
    Italian = 11,
    Thai = 12,
    Vietnamese = 13,
    Turkish = 14,
    MAX = 15,
    Brazil = 100,
    Arabic = 101,
    Spanish_Latam = 102,
};

// The toolkit's key=value dictionary reader with the program's rules.
class DictionaryReader : public ui::DictionaryReader {
  public:
    using ui::DictionaryReader::DictionaryReader;
    // Every non-empty line: "//" lines skipped; split at the first '=' into a
    // key and a value, neither empty, else the line is skipped; both trimmed;
    // backslash + n in the value becomes a line break; the value is shaped
    // while Localization::languageIndex is 101; a key with ',' stores the value
    // under each trimmed part. A later line replaces an earlier one.
    ui::Localization::Dictionary ReadDictionary();
};

class Localization {
  public:
    static constexpr const char* kLanguageKey = "Language";
    static constexpr const char* kDefaultLanguage = "ChineseSimplified";

    // The game's language number (0 at start).
    static int languageIndex();
    static void set_languageIndex(int index);

    // The selected language; when none is held yet, the one named by the
    // preference (default "ChineseSimplified"), which is loaded then.
    static std::string language();
    // Selects a language from the loaded table, or loads its dictionary by name.
    // Success is kept in the preference; an empty name that fails to load
    // removes the preference.
    static void set_language(const std::string& value);

    // The text queries; each loads the preferred language first when no data is loaded.
    static const std::map<std::string, std::vector<std::string>>& dictionary();
    static const std::vector<std::string>& knownLanguages();
    static bool Exists(const std::string& key);
    static bool Has(const std::string& key);

    // Replaces the data with one language's dictionary and keeps its name in the preference.
    static void Set(const std::string& languageName, const ui::Localization::Dictionary& dictionary);
    // One replacement text, set by the game.
    static void Set(const std::string& key, const std::string& value);
    // Reads a table of languages, then selects the preferred language (default:
    // the table's first). False when the text is no table.
    static bool LoadCSV(const std::string& text);

    // The text of a key; nothing for an empty key. The flags are accepted and ignored.
    static std::optional<std::string> Get(const std::string& key, bool warnIfMissing = true,
                                          bool langConvert = false);
    static std::optional<std::string> Localize(const std::string& key);

    // Get(key) with the arguments filled in; on a format error the line
    // "string.Format(n): " + key goes to the engine log and the result is the key.
    static std::string Format(const std::string& key, const FormatArg& parameter, bool langConvert);
    static std::string Format(const std::string& key, const FormatArg& arg0, const FormatArg& arg1,
                              bool langConvert);
    static std::string Format(const std::string& key, const FormatArg& arg0, const FormatArg& arg1,
                              const FormatArg& arg2, bool langConvert);
    static std::string Format(const std::string& key, bool langConvert,
                              const std::vector<FormatArg>& parameters);

    // Forgets the table and the language number (tests).
    static void Reset();

  private:
    static std::optional<std::string> Get_Localize_Str(const std::string& key, bool warnIfMissing);
    static bool LoadAndSelect(const std::string& value);
    static void EnsureLoaded();
    static std::string FormatWith(const std::string& key, const std::vector<FormatArg>& args,
                                  const std::string& tag);
};
