#include "ui/localization.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arabic/arabic_shaper.h"
#include "client_services/preference_facade.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "ui/events.h"
#include "ui_widgets/localization_defaults.h"
#include "ui_widgets/toolkit_extensions.h"

using ThirdParty::PreferenceFacade;

namespace {

// Language data by name, as the toolkit's loader would find it; records what was asked.
class LocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::PlayerPrefs::DeleteAll();
        Localization::Reset();
        ui::EventSystem::currentScheme = ui::EventSystem::ControlScheme::Mouse;
        saved_loader_ = ui::Localization::loadFunction;
        ui::Localization::loadFunction = [this](const std::string& name) -> std::optional<std::string> {
            asked_.push_back(name);
            auto it = assets_.find(name);
            if (it == assets_.end()) return std::nullopt;
            return it->second;
        };
    }
    void TearDown() override {
        ui::Localization::loadFunction = saved_loader_;
        ui::EventSystem::currentScheme = ui::EventSystem::ControlScheme::Mouse;
        Localization::Reset();
        engine::PlayerPrefs::DeleteAll();
    }
    engine::Engine engine_;
    std::map<std::string, std::string> assets_;
    std::vector<std::string> asked_;
    ui::Localization::LoadFunction saved_loader_;
};

const char* kTable =
    "KEY,English,French\n"
    "Start,Start,Demarrer\n"
    "Start Mobile,Tap,\n"
    "Start Controller,Press A,Appuyez A\n"
    "Title,Hello,\n";

}  // namespace

TEST_F(LocalizationTest, FirstLookupWithoutAPreferenceLoadsChineseSimplified) {
    engine::LogCapture log;
    EXPECT_EQ(Localization::Get("k"), std::nullopt);
    EXPECT_EQ(asked_, std::vector<std::string>{"ChineseSimplified"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No localization data present ->Get_Localize_Str(k)"));

    assets_["ChineseSimplified"] = "k=文本\n";
    EXPECT_EQ(Localization::Get("k"), "文本");
    EXPECT_EQ(PreferenceFacade::GetString("Language", ""), "ChineseSimplified");
    EXPECT_EQ(Localization::language(), "ChineseSimplified");
}

TEST_F(LocalizationTest, ThePreferenceNamesTheLanguageToLoad) {
    PreferenceFacade::SetString("Language", "English");
    assets_["English"] = "k=Text\n";
    EXPECT_EQ(Localization::Localize("k"), "Text");
    EXPECT_EQ(asked_, std::vector<std::string>{"English"});
    // A missing key gives the key itself; the flags change nothing.
    EXPECT_EQ(Localization::Get("missing"), "missing");
    EXPECT_EQ(Localization::Get("missing", true, true), Localization::Get("missing", false, false));
    EXPECT_EQ(Localization::Get("k", true, true), Localization::Get("k", false, false));
    EXPECT_EQ(Localization::Get(""), std::nullopt);
}

TEST_F(LocalizationTest, LanguageChoiceIsKeptInThePreference) {
    assets_["French"] = "k=Texte\n";
    Localization::set_language("French");
    EXPECT_EQ(PreferenceFacade::GetString("Language", ""), "French");
    EXPECT_EQ(Localization::Get("k"), "Texte");

    Localization::Set("Custom", {{"k", "Mine"}});
    EXPECT_EQ(PreferenceFacade::GetString("Language", ""), "Custom");
    EXPECT_EQ(Localization::Get("k"), "Mine");

    Localization::set_language("Unknown");  // fails: the preference stays
    EXPECT_EQ(PreferenceFacade::GetString("Language", ""), "Custom");
    Localization::set_language("");  // an empty name that fails removes it
    EXPECT_FALSE(PreferenceFacade::HasKey("Language"));
}

TEST_F(LocalizationTest, TouchAndControllerKeysComeFirst) {
    PreferenceFacade::SetString("Language", "French");
    ASSERT_TRUE(Localization::LoadCSV(kTable));
    EXPECT_EQ(Localization::knownLanguages(), (std::vector<std::string>{"English", "French"}));
    using Scheme = ui::EventSystem::ControlScheme;
    struct Case {
        Scheme scheme;
        const char* key;
        const char* text;
    } cases[] = {
        {Scheme::Mouse, "Start", "Demarrer"},
        {Scheme::Touch, "Start", ""},  // the alternate's empty text counts
        {Scheme::Controller, "Start", "Appuyez A"},
        {Scheme::Touch, "Title", "Hello"},  // the key's own empty text falls back to the first
        {Scheme::Mouse, "Title", "Hello"},
    };
    for (const auto& c : cases) {
        ui::EventSystem::currentScheme = c.scheme;
        EXPECT_EQ(Localization::Get(c.key), c.text) << c.key << " scheme " << static_cast<int>(c.scheme);
    }
    ui::EventSystem::currentScheme = Scheme::Mouse;
    Localization::Set("Start", "Go");
    EXPECT_EQ(Localization::Get("Start"), "Go");
    EXPECT_TRUE(Localization::Exists("Start Mobile"));
    EXPECT_FALSE(Localization::Has("Nothing"));
}

TEST_F(LocalizationTest, TheTableSelectsItsFirstLanguageByDefaultAndWarnsOfAnUnknownOne) {
    ASSERT_TRUE(Localization::LoadCSV(kTable));
    EXPECT_EQ(Localization::language(), "English");
    EXPECT_EQ(Localization::Get("Start"), "Start");

    Localization::Reset();
    Localization::Set("Klingon", {{"Start", "Qapla"}});
    engine::LogCapture log;
    ASSERT_TRUE(Localization::LoadCSV(kTable));  // the preference now names a language it lacks
    EXPECT_EQ(Localization::Get("Start"), "Start");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Language not found: Klingon"));
    EXPECT_EQ(log.Count("Language not found"), 1u);
    EXPECT_FALSE(Localization::LoadCSV("not a table"));
}

TEST_F(LocalizationTest, FormatFillsPlaceholdersAndGivesTheKeyOnAnError) {
    Localization::Set("Test", {{"Score", "Score: {0}, best {1:D3}"},
                               {"Three", "{0}-{1}-{2}"},
                               {"Bad", "Hi {1}"},
                               {"Open", "Hi {0"},
                               {"Braces", "{{{0}}}"}});
    EXPECT_EQ(Localization::Format("Score", 5, 7, false), "Score: 5, best 007");
    EXPECT_EQ(Localization::Format("Three", "a", 2.5, true, false), "a-2.5-True");
    EXPECT_EQ(Localization::Format("Braces", "x", false), "{x}");
    EXPECT_EQ(Localization::Format("Three", false, {1, 2, 3, 4}), "1-2-3");
    // A key without a text is its own format.
    EXPECT_EQ(Localization::Format("Hello {0}!", "you", false), "Hello you!");

    engine::LogCapture log;
    EXPECT_EQ(Localization::Format("Bad", "x", false), "Bad");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "string.Format(1): Bad"));
    EXPECT_EQ(Localization::Format("Open", 1, 2, false), "Open");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "string.Format(2): Open"));
    EXPECT_EQ(Localization::Format("Bad", 1, 2, 3, false), "Hi 2");
    EXPECT_EQ(Localization::Format("Open", 1, 2, 3, false), "Open");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "string.Format(3): Open"));
    EXPECT_EQ(Localization::Format("Bad", false, std::vector<FormatArg>{}), "Bad");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "string.Format(0): Bad"));
}

TEST(LocalizationFormat, FillsNumbersTextsAndAlignment) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* text;
    } cases[] = {
        {"{0:F2}", {3.14159}, "3.14"},
        {"{0:F}", {2}, "2.00"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N}", {-1234.5}, "-1,234.50"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:D5}", {-42}, "-00042"},
        {"{0:P1}", {0.375}, "37.5 %"},
        {"{0:E2}", {12345.678}, "1.23E+004"},
        {"{0}", {0.1}, "0.1"},
        {"{0}", {1e20}, "1E+20"},
        {"{0}", {1.5e-5}, "1.5E-05"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.375f}, "0.375"},
        {"{0}", {100.0}, "100"},
        {"{0}", {false}, "False"},
        {"{0:0.00}", {3.14159}, "3.14"},
        {"{0:#,##0}", {1234}, "1,234"},
        {"{0:0.##}", {2.5}, "2.5"},
        {"{0:000}", {7}, "007"},
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"{1}{0}", {"a", "b"}, "ba"},
        {"{0:anything}", {"text"}, "text"},
        {"plain", {}, "plain"},
        {"{0,3}", {"中文"}, " 中文"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompositeFormat(c.format, c.args), c.text) << c.format;
}

TEST(LocalizationFormat, RefusesWhatDoesNotFormat) {
    const char* bad[] = {"{",    "}",     "{a}", "{0",   "{0:D}", "{2}",
                         "{0,}", "{0,x}", "x}y", "{-1}", "{0:Q}", "{0:F999}"};
    for (const char* f : bad) EXPECT_THROW(CompositeFormat(f, {1.5}), FormatError) << f;
}

TEST_F(LocalizationTest, DictionaryReaderRules) {
    const std::string data =
        "// a comment=not an entry\n"
        "a, b ,c = two\\nlines\n"
        "x=y=z\n"
        "=skipped\n"
        "noequals\n"
        "\n"
        "key = first\n"
        "key = second\r\n"
        "  spaced   =  value  \n"
        "empty=\n"
        "p,,q=v\n";
    DictionaryReader reader(data);
    auto d = reader.ReadDictionary();
    const std::map<std::string, std::string> want = {
        {"a", "two\nlines"}, {"b", "two\nlines"}, {"c", "two\nlines"}, {"x", "y=z"}, {"key", "second"},
        {"spaced", "value"}, {"p", "v"},          {"", "v"},           {"q", "v"},
    };
    EXPECT_EQ(d, want);
}

TEST_F(LocalizationTest, ArabicValuesAreShapedOnlyForLanguageIndex101) {
    const std::string sentence = "السلام عليكم\\nمرحبا";
    const std::string logical = "السلام عليكم\nمرحبا";
    Localization::set_languageIndex(defLanguage::Arabic);
    auto shaped = DictionaryReader("greet=" + sentence + "\n").ReadDictionary();
    EXPECT_EQ(shaped["greet"], arabic::ArabicShaper::Fix(logical));
    EXPECT_NE(shaped["greet"], logical);
    EXPECT_NE(shaped["greet"].find('\n'), std::string::npos);

    Localization::set_languageIndex(defLanguage::ChineseSimplified);
    auto plain = DictionaryReader("greet=" + sentence + "\n").ReadDictionary();
    EXPECT_EQ(plain["greet"], logical);

    // Loading a language goes through the same reader.
    Localization::set_languageIndex(101);
    assets_["Arabic"] = "greet=" + sentence + "\n";
    Localization::set_language("Arabic");
    EXPECT_EQ(Localization::Get("greet"), arabic::ArabicShaper::Fix(logical));
}

TEST_F(LocalizationTest, TheToolkitsOwnQueriesFollowTheProgramsRules) {
    UIToolkitExtensions::Install();
    // The toolkit loads a language by name: comma keys and shaping as the program reads them.
    Localization::set_languageIndex(defLanguage::Arabic);
    assets_["Arabic"] = "ok, yes = مرحبا\nStart=Start\nStart Mobile=Tap\n";
    ASSERT_TRUE(ui::Localization::set_language("Arabic"));
    EXPECT_EQ(PreferenceFacade::GetString("Language", ""), "Arabic");
    EXPECT_EQ(ui::Localization::Get("yes"), arabic::ArabicShaper::Fix("مرحبا"));
    EXPECT_EQ(ui::Localization::Get("ok"), ui::Localization::Get("yes"));
    // Its text queries take the alternate keys of the control scheme.
    ui::EventSystem::currentScheme = ui::EventSystem::ControlScheme::Touch;
    EXPECT_EQ(ui::Localization::Get("Start"), "Tap");
    ui::EventSystem::currentScheme = ui::EventSystem::ControlScheme::Mouse;
    EXPECT_EQ(ui::Localization::Get("Start"), "Start");
    // Without data the first query loads the preferred language and reports the missing data.
    Localization::Reset();
    PreferenceFacade::DeleteKey("Language");
    asked_.clear();
    engine::LogCapture log;
    EXPECT_EQ(ui::Localization::Get("k"), std::nullopt);
    EXPECT_EQ(asked_, std::vector<std::string>{"ChineseSimplified"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No localization data present ->Get_Localize_Str(k)"));
    UIToolkitExtensions::Uninstall();
    EXPECT_FALSE(ui::Localization::lookup);
    EXPECT_FALSE(ui::Localization::readDictionary);
}

TEST(LanguageNumbers, MatchTheGamesNumbering) {
    EXPECT_EQ(static_cast<int>(eLanguage::None), -1);
    EXPECT_EQ(defLanguage::English, static_cast<int>(eLanguage::English));
    EXPECT_EQ(defLanguage::Turkish, 14);
    EXPECT_EQ(defLanguage::MAX, static_cast<int>(eLanguage::MAX));
    EXPECT_EQ(defLanguage::Brazil, 100);
    EXPECT_EQ(defLanguage::Arabic, static_cast<int>(eLanguage::Arabic));
    EXPECT_EQ(defLanguage::Spanish_Latam, 102);
    EXPECT_EQ(defLanguage::Polish, 103);
    EXPECT_EQ(Localization::languageIndex(), 0);
}
