// The launcher's string table, language, logo, loading screen, progress and tip window.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

#include "arabic/arabic_shaper.h"
#include "client_services/base_util.h"
#include "client_services/preference_facade.h"
#include "launcher/text_util.h"
#include "launcher_fixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// Each call makes a new asset of its own, so a test can assign a second table to the same
// component and see whether the first one is still in use.
std::shared_ptr<const engine::TextAsset> Table(std::string text) {
    return std::make_shared<const engine::TextAsset>(engine::TextAsset{"table", std::move(text)});
}

// This index lies outside the run 0 to 14 of the other languages, so a loop that only counts
// upwards misses it and it has to be listed by hand.
constexpr int32_t kArabic = 101;

// The placeholders of a text with their formats, in order of number.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> found;
    // The search goes on one character after the opening brace, and an opening brace without a
    // closing one ends it. From "{1} of {0:0.0}" it collects "{1}" and then "{0:0.0}".
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        found.push_back(text.substr(open, close - open + 1));
    }
    // Sorting lets two translations be compared when their word order differs. Duplicates stay in
    // the list, so a text that uses "{0}" twice does not equal one that uses it once. The order is
    // that of plain text, which puts "{10}" before "{2}".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// ---- language and string table ----

TEST_F(LauncherFixture, LanguageFromSystemLanguageUnlessThePreferenceIsSet) {
    struct Case {
        const char* system;
        int32_t index;
    };
    // Only the two specific Chinese names have an index of their own. Plain "Chinese" gets 0, like
    // "Dutch", which is not in the list of languages either.
    const Case cases[] = {
        {"German", 5},   {"Dutch", 0},   {"Chinese", 0}, {"ChineseSimplified", 3}, {"ChineseTraditional", 4},
        {"Arabic", 101}, {"English", 0}, {"Korean", 1}};
    ready& r = LoadReady();
    readyTestAccess a(r);
    for (const auto& c : cases) {
        engine_->Device().system_language = c.system;
        // All cases run on one component with one preference store. If the call saved its result
        // under "languageIndex", the 5 of "German" would come back for "Dutch" as well.
        a.InitLanguage();
        EXPECT_EQ(a.languageIndex(), c.index) << c.system;
    }
    // This has to come after the loop, because from here on the preference wins over the system
    // language: "German" alone would give 5, yet 42 is returned.
    ThirdParty::PreferenceFacade::SetInt("languageIndex", 42);  // outside the list: used unchanged
    engine_->Device().system_language = "German";
    a.InitLanguage();
    EXPECT_EQ(a.languageIndex(), 42);
}

TEST_F(LauncherFixture, StringTableRules) {
    ready& r = LoadReady();
    readyTestAccess a(r);
    // The table mixes both kinds of line end, repeats keys and pads with blanks. The first line of
    // a key wins, even when its value is empty, and keys and values are trimmed.
    r.assetUIString = Table(
        "Yes=Yes\r\n"
        "Yes_3=是\n"
        "Yes=second line ignored\n"
        "  Spaced  =  two words  \n"
        "Two=first=second\n"
        "Empty=\n"
        "Empty=not used\n"
        "no equals sign here\n"
        "Br=line one<br>line two\n"
        "Slash=a\\nb\n"
        "Tail=ends<br>\n"
        "Zero_0=index zero\n"
        "Zero=bare\n");
    a.InitUIString();
    // The language is set after parsing because it matters only at lookup. One parsed table serves
    // index 0 here and index 3 further down.
    a.languageIndex() = 0;
    EXPECT_EQ(r.GetStringByKey("Yes"), "Yes");
    EXPECT_EQ(r.GetStringByKey("Spaced"), "two words");
    // A value stops at the second equals sign, so a text in the table cannot contain one:
    // "Two=first=second" gives "first".
    EXPECT_EQ(r.GetStringByKey("Two"), "first");
    EXPECT_EQ(r.GetStringByKey("Empty"), "");
    EXPECT_EQ(r.GetStringByKey("Br"), "line one\nline two");
    // The table holds a backslash followed by the letter n here, two characters that become one
    // line break, just as "<br>" does.
    EXPECT_EQ(r.GetStringByKey("Slash"), "a\nb");
    // The break at the end of the value survives the trimming that removes blanks around "two
    // words".
    EXPECT_EQ(r.GetStringByKey("Tail"), "ends\n");
    EXPECT_EQ(r.GetStringByKey("Zero"), "index zero");  // "_0" is tried before the bare key
    EXPECT_EQ(r.GetStringByKey("Missing"), "");         // never the key itself
    // count() is used because operator[] on a map would insert the key that is being looked for.
    EXPECT_EQ(a.dictUIString().count("no equals sign here"), 0u);
    // With index 3 the lookup finds "Yes_3", but there is no "Zero_3", so "Zero" falls back to its
    // bare line. With index 0 the same key gave the text of "Zero_0".
    a.languageIndex() = 3;
    EXPECT_EQ(r.GetStringByKey("Yes"), "是");
    EXPECT_EQ(r.GetStringByKey("Zero"), "bare");

    // Parsed once per component: a second call changes nothing.
    r.assetUIString = Table("Yes=other\n");
    a.InitUIString();
    EXPECT_EQ(r.GetStringByKey("Yes"), "是");
}

TEST_F(LauncherFixture, FormatStringByKey) {
    ready& r = LoadReady();
    readyTestAccess a(r);
    r.assetUIString = Table("Empty=\nSize=Size {0:0.00} MB\nFaulty=needs {1}\nPlain=no placeholders\n");
    a.InitUIString();
    // The format after the colon sets the decimals, so 3.5 is written as "3.50".
    EXPECT_EQ(r.FormatStringByKey("Size", {3.5f}), "Size 3.50 MB");
    EXPECT_EQ(r.FormatStringByKey("Empty", {1}), "");
    EXPECT_EQ(r.FormatStringByKey("Missing", {1}), "");
    EXPECT_EQ(r.FormatStringByKey("Plain", {}), "no placeholders");
    // The capture starts after the calls above, so that the single warning counted below belongs
    // to the faulty text alone.
    LogCapture log;
    // One argument fills only "{0}". "{1}" asks for a second one, which makes the formatting fail;
    // the player then sees the raw text and a warning is logged instead of an exception reaching
    // the caller.
    EXPECT_EQ(r.FormatStringByKey("Faulty", {1}), "needs {1}");  // shown as it stands
    EXPECT_EQ(log.Lines(LogLevel::Warning).size(), 1u);
}

TEST_F(LauncherFixture, EveryLauncherKeyHasATextInEveryLanguage) {
    const char* keys[] = {ready::KEY_APP,
                          ready::KEY_YES,
                          ready::KEY_NO,
                          ready::KEY_QUIT,
                          ready::KEY_NO_UPDATE,
                          ready::KEY_REFRESH,
                          ready::KEY_QUITGAME,
                          ready::KEY_LOADCONFFAIL,
                          ready::KEY_LOADRESFAIL,
                          ready::KEY_MAINTAIN_TIMEDAY,
                          ready::KEY_MAINTAIN_TIMEHOUR,
                          ready::KEY_MAINTAIN_TIMEMINUTE,
                          ready::KEY_MAINTAIN_TIMESECOND,
                          ready::KEY_BIGVERSIONUPDATE,
                          ready::KEY_BIGVERSIONUPDATECOMMON,
                          ready::KEY_UPDATERESSIZETIP,
                          ready::KEY_UPDATERESDOWNSYNC,
                          ready::KEY_UPDATERESCOMPRESS,
                          ready::KEY_UPDATERESCOMPRESSFAIL,
                          ready::KEY_UPDATERESFAIL,
                          ready::KEY_UPDATERESENGINEGAMECHANGE};
    const int32_t languages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, kArabic};
    ready& r = StartReady();
    readyTestAccess a(r);
    for (const char* k : keys) {
        // The bare entry is the English text and serves as the model for the other languages. It
        // is copied before the loop changes the language.
        const std::string english = a.dictUIString()[k];
        for (int32_t lang : languages) {
            a.languageIndex() = lang;
            std::string text = r.GetStringByKey(k);
            EXPECT_FALSE(text.empty()) << k << " in " << lang;
            // A line of its own, not the English fallback.
            if (lang != 0) {
                EXPECT_EQ(a.dictUIString().count(std::string(k) + "_" + std::to_string(lang)), 1u)
                    << k << " in " << lang;
            }
            // Callers pass the same arguments whatever the language is, so a translation may move
            // its placeholders but must keep their numbers and formats.
            EXPECT_EQ(Placeholders(text), Placeholders(english)) << k << " in " << lang << ": " << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                      std::count(english.begin(), english.end(), '\n'))
                << k << " in " << lang;
            // Every text fills with the arguments its callers pass (at most four numbers).
            LogCapture log;
            // The result is dropped on purpose. A text that cannot be formatted comes back
            // unchanged with a warning, so the log is what shows the failure. Arguments that a
            // text does not use do no harm.
            r.FormatStringByKey(k, {1, 2, 3, 4});
            EXPECT_TRUE(log.Lines(LogLevel::Warning).empty()) << k << " in " << lang;
        }
    }
    a.languageIndex() = 0;
    // The number is rounded to one decimal, 45.67 to 45.7, and the percent sign belongs to the
    // text rather than to the argument.
    EXPECT_EQ(r.FormatStringByKey(ready::KEY_UPDATERESDOWNSYNC, {45.67f}), "Downloading update... 45.7%");
    a.languageIndex() = 3;
    EXPECT_NE(r.GetStringByKey("Yes"), a.dictUIString().at("Yes"));
}

TEST_F(LauncherFixture, ArabicTextsAreStoredShaped) {
    // The launcher draws its texts as they stand: each Arabic line must be the shaper's
    // output of the readable text kept in the comment line above it.
    std::ifstream in(std::string(DUNMOSS_ASSETS_DIR) + "/ui_strings.txt");
    ASSERT_TRUE(in);
    // The marker includes the language suffix, so the text between "# " and the marker is exactly
    // the bare key.
    const std::string marker = "_101 as written: ";
    std::map<std::string, std::string> written;
    for (std::string line; std::getline(in, line);) {
        // For a line that starts with "# Yes_101 as written: " the marker is found at 5. The key
        // is then the 3 characters from position 2, "Yes", and the readable text is whatever
        // follows the marker.
        size_t at = line.find(marker);
        if (line.rfind("# ", 0) == 0 && at != std::string::npos)
            written.emplace(line.substr(2, at - 2), line.substr(at + marker.size()));
    }
    ready& r = StartReady();
    readyTestAccess a(r);
    a.languageIndex() = kArabic;
    size_t keys = 0;
    for (const auto& [key, text] : a.dictUIString()) {
        // Keys with an underscore are the variants of single languages. Only bare keys are walked,
        // and the lookup below adds the language itself. A bare key that contained an underscore
        // would be skipped without notice.
        if (key.find('_') != std::string::npos) continue;
        ++keys;
        auto it = written.find(key);
        ASSERT_NE(it, written.end()) << "no readable Arabic text for " << key;
        // The file writes breaks as "<br>" while a lookup returns real line breaks. They are
        // converted before shaping, so that the shaper sees separate lines and not the letters of
        // the tag.
        std::string logical = launcher::ReplaceAll(it->second, "<br>", "\n");
        std::string shaped = arabic::ArabicShaper::Fix(logical);
        // Without this check a shaper that returned its input unchanged would let unshaped texts
        // pass the comparison below.
        EXPECT_NE(shaped, logical) << key;
        EXPECT_EQ(r.GetStringByKey(key), shaped)
            << key << "_101 should read: " << launcher::ReplaceAll(shaped, "\n", "<br>");
    }
    // If the table came out empty, the loop would check nothing and the test would still pass.
    // This line prevents that.
    EXPECT_GT(keys, 0u);
}

TEST_F(LauncherFixture, LogoStripFollowsTheLanguage) {
    ready& r = LoadReady();
    readyTestAccess a(r);
    // The logo image holds five strips, each 0.2 of its height. Languages 1 to 4 take the strip at
    // 0.8 - 0.2 * index, so 3 gives 0.8 - 0.6 = 0.2. The other indices tried, 0 and 101, share the
    // strip at 0.8.
    const std::pair<int32_t, float> cases[] = {{1, 0.6f}, {2, 0.4f}, {3, 0.2f},
                                               {4, 0.0f}, {0, 0.8f}, {101, 0.8f}};
    for (auto [lang, y] : cases) {
        a.languageIndex() = lang;
        r.UpdateLogo();
        ui::Rect uv = r.imgLogo->uvRect();
        EXPECT_FLOAT_EQ(uv.y, y) << lang;
        EXPECT_FLOAT_EQ(uv.x, 0);
        EXPECT_FLOAT_EQ(uv.width, 1);
        EXPECT_FLOAT_EQ(uv.height, 0.2f);
    }
}

// ---- progress ----

TEST_F(LauncherFixture, ProgressLabel) {
    ready& r = StartReady();
    // The label shows the value times 100 with at most one decimal and without needless zeros, not
    // even the one before the point. 0.004 becomes 0.4 and reads ".4%", while 0.0004 becomes 0.04,
    // rounds to zero and leaves only the percent sign.
    const std::pair<float, const char*> cases[] = {{0.0f, "%"},        {0.0004f, "%"}, {0.004f, ".4%"},
                                                   {0.4567f, "45.7%"}, {1.0f, "100%"}, {0.5f, "50%"}};
    for (auto [v, text] : cases) {
        r.SetReadyProgressValue(v);
        EXPECT_EQ(TextAt(paths::kProgress), text) << v;
        // The rounding concerns the label alone; the stored value keeps its full precision.
        EXPECT_FLOAT_EQ(readyTestAccess(r).flaseProgressValue(), v);
    }
    r.SetReadyProgressValue("0.25");  // the text form of a number
    EXPECT_EQ(TextAt(paths::kProgress), "25%");
}

TEST_F(LauncherFixture, ProgressArgumentsMustBeNumbers) {
    ready& r = StartReady();
    readyTestAccess a(r);
    r.SetReadyProgressValue(0.3f);
    r.SetReadyProgressMax(0.6f);
    r.SetReadyProgressSpeed(0.25f);
    // Each call must convert its argument before it changes anything. The checks after the four
    // calls find value, target, speed and label as they were set above. A text needs a point as
    // its decimal sign, so "1,5" is refused, and an argument without a value raises a different
    // exception type.
    EXPECT_THROW(r.SetReadyProgressValue("abc"), launcher::FormatError);
    EXPECT_THROW(r.SetReadyProgressMax(launcher::FormatArg()), std::invalid_argument);
    EXPECT_THROW(r.SetReadyProgressSpeed("1,5"), launcher::FormatError);
    EXPECT_THROW(r.DelayHideLoading("x"), launcher::FormatError);
    EXPECT_FLOAT_EQ(a.flaseProgressValue(), 0.3f);
    EXPECT_FLOAT_EQ(a.loadingPrecentMax(), 0.6f);
    EXPECT_FLOAT_EQ(a.loadingSpeed(), 0.25f);
    EXPECT_EQ(TextAt(paths::kProgress), "30%");
    // A double and an integer are accepted as well as a float. The speed of 7 is stored as given,
    // with no upper limit at 1.
    r.SetReadyProgressMax(0.8);
    r.SetReadyProgressSpeed(7);
    EXPECT_FLOAT_EQ(a.loadingPrecentMax(), 0.8f);
    EXPECT_FLOAT_EQ(a.loadingSpeed(), 7.0f);
}

TEST_F(LauncherFixture, ConfigurationStepProgressComesToRestBelowHalf) {
    for (bool account : {true, false}) {
        ready& r = StartReady();
        readyTestAccess a(r);
        // Whether an account id is stored decides the pace: without one the loading step switches
        // to slow mode. The key is deleted explicitly because the first pass has just written it.
        if (account)
            ThirdParty::BaseUtil::SaveEncryptString(ready::DUNMOSSACCOUNTID, std::string("player-1"));
        else
            engine::PlayerPrefs::DeleteKey(ready::DUNMOSSACCOUNTID);
        a.ShowUILoading(1);
        EXPECT_TRUE(Shown(paths::kLoading));
        EXPECT_EQ(a.bSlowSpeedMode(), !account);
        EXPECT_FLOAT_EQ(a.loadingPrecentMax(), 0.5f);
        // 0.2 per second (0.14 in slow mode) up to 0.45, a tenth of that from there.
        engine_->AdvanceSeconds(1.0, 1.0 / 50);
        EXPECT_NEAR(a.flaseProgressValue(), account ? 0.2f : 0.14f, 0.01f);
        // About 4.25 s to 0.49 (about 6.1 s in slow mode), where the routine ends.
        engine_->AdvanceSeconds(account ? 3.0 : 4.9, 1.0 / 50);
        // After 4.0 s the value is about 0.45 + 1.75 * 0.02 = 0.485. In slow mode, after 5.9 s, it
        // is about 0.45 + 2.69 * 0.014 = 0.488. Both lie just under the end at 0.49, which the
        // next half second passes.
        EXPECT_LT(a.flaseProgressValue(), 0.49f);
        engine_->AdvanceSeconds(0.5, 1.0 / 50);
        EXPECT_GE(a.flaseProgressValue(), 0.49f);
        EXPECT_LT(a.flaseProgressValue(), 0.5f);
        float rest = a.flaseProgressValue();
        engine_->AdvanceSeconds(2.0, 1.0 / 50);
        EXPECT_FLOAT_EQ(a.flaseProgressValue(), rest);  // the routine has ended
        // The flag stays set after the routine has ended, so it tells that progress is being shown
        // and not that the value still moves.
        EXPECT_TRUE(a.isStartProgress());
    }
}

TEST_F(LauncherFixture, ProgressAboveOrAtZeroTarget) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // Slow mode would shrink the steps, and the amount of 0.06 expected further down holds only at
    // full speed.
    a.bSlowSpeedMode() = false;
    // A value above the target moves down on the first step, then the routine ends.
    engine_->Step(0.1);  // the frame time that the routine's first step sees
    r.SetReadyProgressValue(0.9f);
    r.SetReadyProgressMax(0.5f);
    a.ShowProgress(2);
    // The value can be read at once because the routine runs its first step inside the call,
    // before the next frame.
    float first = a.flaseProgressValue();
    EXPECT_LT(first, 0.9f);
    engine_->StepFrames(10);
    EXPECT_FLOAT_EQ(a.flaseProgressValue(), first);

    // Target 0: a tenth of the speed above 0 (infinite quotient), then done.
    r.SetReadyProgressValue(0.3f);
    r.SetReadyProgressMax(0.0f);
    r.SetReadyProgressSpeed(6.0f);
    engine_->Step(0.1);  // the frame time the next routine step sees
    a.ShowProgress(2);
    // A speed of 6.0 cut to a tenth is 0.6 per second. Over a frame of 0.1 s that moves the value
    // by 0.06 towards the target, from 0.3 to 0.24.
    EXPECT_NEAR(a.flaseProgressValue(), 0.3f - 0.1f * 0.6f, 1e-4);
    float after = a.flaseProgressValue();
    engine_->StepFrames(5, 0.1);
    EXPECT_FLOAT_EQ(a.flaseProgressValue(), after);

    // 0 over a target of 0 keeps its full speed and stays 0.
    r.SetReadyProgressValue(0.0f);
    // Here the quotient is NaN instead of infinite, and an ordered comparison with NaN is false.
    // That is why this case differs from the one above.
    a.ShowProgress(2);
    EXPECT_FLOAT_EQ(a.flaseProgressValue(), 0.0f);
}

TEST_F(LauncherFixture, RaisingTheTargetAfterTheRoutineEndedMovesNothingUntilShown) {
    ready& r = StartReady();
    readyTestAccess a(r);
    r.SetReadyProgressValue(0.5f);
    r.SetReadyProgressMax(0.5f);
    a.ShowProgress(2);
    // The value already stands at its target, so these frames give the routine time to end before
    // the target is raised.
    engine_->StepFrames(3);
    // The setter only stores the new target and starts nothing. A caller that wants movement has
    // to show the progress again.
    r.SetReadyProgressMax(1.0f);
    engine_->AdvanceSeconds(1.0);
    EXPECT_FLOAT_EQ(a.flaseProgressValue(), 0.5f);
    a.ShowProgress(2);  // step 2 keeps value and target
    engine_->AdvanceSeconds(1.0);
    EXPECT_GT(a.flaseProgressValue(), 0.6f);
}

TEST_F(LauncherFixture, ShowProgressToLoginAndForceHide) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // The screen is hidden first, so the checks below prove that the call brings it back by
    // itself.
    a.HideUILoading();
    r.SetReadyProgressValue(0.4f);
    r.ShowProgressToLogin();
    EXPECT_TRUE(Shown(paths::kLoading));
    EXPECT_TRUE(Shown(paths::kProgress));
    EXPECT_FLOAT_EQ(a.loadingPrecentMax(), 0.75f);
    EXPECT_FLOAT_EQ(a.loadingSpeed(), 0.3f);
    // The tolerance leaves room for the routine's first step, which already runs inside the call.
    EXPECT_NEAR(a.flaseProgressValue(), 0.4f, 0.01f);  // goes on from where it stood
    // This hides the progress part but leaves the loading screen standing, whereas the delayed
    // hide takes the whole screen away.
    r.ForceHideLoading();
    EXPECT_FALSE(Shown(paths::kProgress));
    EXPECT_TRUE(Shown(paths::kLoading));
    EXPECT_FALSE(a.isStartProgress());
}

TEST_F(LauncherFixture, DelayHideLoadingTwiceHidesAfterTheSecond) {
    ready& r = StartReady();
    readyTestAccess a(r);
    a.ShowUILoading(2);
    r.DelayHideLoading(0.9f);
    EXPECT_EQ(TextAt(paths::kProgress), "90%");
    engine_->AdvanceSeconds(0.1, 0.01);
    // The second call replaces the pending hide and starts the wait anew. The next check comes
    // 0.15 s after it and still finds the screen; the one after that, at 0.22 s, finds it gone.
    r.DelayHideLoading(1.0f);
    engine_->AdvanceSeconds(0.15, 0.01);
    EXPECT_TRUE(Shown(paths::kLoading));  // 0.25 s after the first call
    engine_->AdvanceSeconds(0.07, 0.01);
    EXPECT_FALSE(Shown(paths::kLoading));
    EXPECT_FALSE(a.isStartProgress());

    // A pending hide fires even when the screen was shown again meanwhile.
    a.ShowUILoading(2);
    r.DelayHideLoading(0.5f);
    // Showing the screen does not cancel the wait, so code that shows it again shortly after a
    // delayed hide loses it when that hide comes due.
    a.ShowUILoading(2);
    engine_->AdvanceSeconds(0.25, 0.01);
    EXPECT_FALSE(Shown(paths::kLoading));
}

TEST_F(LauncherFixture, LoadingTipLine) {
    ready& r = StartReady();
    r.TipStepByKey(ready::KEY_UPDATERESCOMPRESS);
    EXPECT_EQ(TextAt(paths::kLoadingTip), r.GetStringByKey(ready::KEY_UPDATERESCOMPRESS));
    r.HideTipStep();
    EXPECT_EQ(TextAt(paths::kLoadingTip), "");
    r.lblLoadingTip = nullptr;  // not wired: skipped
    // There is nothing to compare here; the test passes if the call returns without touching the
    // missing label.
    r.TipStepByKey(ready::KEY_UPDATERESCOMPRESS);
}

// ---- tip window ----

TEST_F(LauncherFixture, TipWindowReplacesAndKeepsItsActions) {
    ready& r = StartReady();
    readyTestAccess a(r);
    int ok = 0, cancel = 0, single = 0;
    a.ShowSingleTipWindows("one", "Retry", [&] { ++single; });
    EXPECT_TRUE(Shown(paths::kTip));
    EXPECT_EQ(TextAt(paths::kTipText), "one");
    EXPECT_TRUE(Shown(paths::kConfirm));
    EXPECT_FALSE(Shown(paths::kYes));
    EXPECT_FALSE(Shown(paths::kNo));
    EXPECT_EQ(TextAt(paths::kConfirm + "/txt"), "Retry");
    // A one-button tip clears the cancel action, so that none from an earlier two-button tip can
    // run.
    EXPECT_FALSE(a.cancelAction());

    r.ShowDoubleTipWindows(
        "two", "A", "B", [&] { ++ok; }, [&] { ++cancel; });
    EXPECT_EQ(TextAt(paths::kTipText), "two");
    EXPECT_FALSE(Shown(paths::kConfirm));
    EXPECT_TRUE(Shown(paths::kYes));
    EXPECT_TRUE(Shown(paths::kNo));
    EXPECT_EQ(TextAt(paths::kYes + "/txt"), "A");
    EXPECT_EQ(TextAt(paths::kNo + "/txt"), "B");
    // The confirm and the yes handler share one action slot. The confirm button is hidden at this
    // point, but its handler still runs what the two-button tip stored.
    r.OnBtnClickConfirm();  // the one-button action is gone: the ok action runs
    EXPECT_EQ(single, 0);
    EXPECT_EQ(ok, 1);

    // The buttons never hide the window; clicks go through the toolkit.
    engine_->AdvanceSeconds(0.5);
    ClickButton(paths::kNo);
    EXPECT_EQ(cancel, 1);
    EXPECT_TRUE(Shown(paths::kTip));

    // After HideTip the public handlers still run the last actions.
    a.HideTip();
    EXPECT_FALSE(Shown(paths::kTip));
    // Hiding the window does not clear the two slots. Each handler runs its action once more,
    // which takes both counters from 1 to 2.
    r.OnBtnClickYES();
    r.OnBtnClickNO();
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(cancel, 2);

    // A button whose action is none does nothing and the window stays.
    a.ShowSingleTipWindows("three", "OK", nullptr);
    // Both slots are empty now, the first because null was passed and the second because a
    // one-button tip clears it. The handlers must therefore check an action before they call it.
    r.OnBtnClickConfirm();
    r.OnBtnClickNO();
    EXPECT_TRUE(Shown(paths::kTip));

    // The reset gives the button back its standard caption, which replaces the "OK" of the last
    // tip.
    a.ResetSingleTipWindows();
    EXPECT_EQ(TextAt(paths::kConfirm + "/txt"), r.GetStringByKey("Yes"));
}

TEST_F(LauncherFixture, ButtonsLoseTheirSceneHandlersAtCreation) {
    auto button = [&](const char* name) {
        engine::GameObject& go = engine_->CreateObject(name);
        go.AddComponent<ui::Sprite>();
        auto& b = go.AddComponent<ui::Button>();
        engine_->CreateObject("txt", &go).AddComponent<ui::Label>();
        return &b;
    };
    int scene_handler = 0;
    ui::Button* confirm = button("confirm");
    confirm->onClick.Add([&] { ++scene_handler; });
    engine::GameObject& host = engine_->CreateObject("launcher");
    // The object is inactive while the component is added, so creation waits until the buttons are
    // wired. On an active object the component would be created with its button fields still
    // empty.
    host.SetActive(false);
    auto& r = host.AddComponent<ready>();
    r.btnTipConfirm = confirm;
    r.btnTipYES = button("yes");
    r.btnTipNO = button("no");
    host.SetActive(true);  // created now, with its fields wired
    int mine = 0;
    // The action is set after creation, yet the click below runs it. The handler reads the slot
    // when the button is clicked and not when it is attached.
    readyTestAccess(r).okAction() = [&] { ++mine; };
    // Exactly one handler remains: creation removes those that came with the scene and then adds
    // its own.
    ASSERT_EQ(confirm->onClick.size(), 1u);
    confirm->onClick.Execute();
    EXPECT_EQ(scene_handler, 0);
    EXPECT_EQ(mine, 1);
}

// ---- hooks and the press tween ----

TEST_F(LauncherFixture, ShaderHook) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // This goes through the toolkit's own lookup, which shows that the launcher has installed its
    // function there. The calls further down test that function directly.
    EXPECT_EQ(ui::Root::FindShader("Unlit/Text"), r.shaderUnlitText);
    EXPECT_NE(r.shaderUnlitText, nullptr);
    r.shaderUnlitText = nullptr;  // not wired: none, without asking the engine
    EXPECT_EQ(a.GetShader("Unlit/Text"), nullptr);
    // Names are matched exactly. A different case, or a longer name such as "Unlit/Texture", goes
    // on to the engine's lookup.
    EXPECT_EQ(a.GetShader("unlit/text"), engine::Shader::Find("unlit/text"));
    EXPECT_EQ(a.GetShader("Unlit/Texture"), engine::Shader::Find("Unlit/Texture"));
    EXPECT_EQ(a.GetShader("Hidden/Unlit/Text 1"), r.shaderUnlitText1);
    EXPECT_EQ(a.GetShader("Unlit/Transparent Colored"), r.shaderUnlitTransparentColored);
}

TEST_F(LauncherFixture, ButtonPressTween) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // The curve: flat keys (0, 1), (0.08, 1.1), (0.16, 0.96), (0.24, 1).
    EXPECT_FLOAT_EQ(a.btCurve().Evaluate(0.08f), 1.1f);
    // Between two flat keys the curve is symmetric, so halfway from 1 to 1.1 it is 1.05. Past the
    // last key it holds the final value.
    EXPECT_FLOAT_EQ(a.btCurve().Evaluate(0.04f), 1.05f);
    EXPECT_FLOAT_EQ(a.btCurve().Evaluate(0.5f), 1.0f);

    engine::GameObject& go = engine_->CreateObject("pressed");
    r.ScaleTweenButton(&go);
    EXPECT_EQ(a.lstScaleTweenButton().size(), 1u);
    float peak = 0;
    // Thirty frames of 0.02 s make 0.6 s, well beyond the 0.24 s of the curve. The frame times
    // fall on 0.08 s, where the scale reaches 1.1.
    for (int i = 0; i < 30; ++i) {
        peak = std::max(peak, go.localScale.x);
        // The list of running tweens makes this press, 0.06 s into the first, a no-op, so one
        // button never has two tweens working on its scale.
        if (i == 3) r.ScaleTweenButton(&go);  // a second press while it runs changes nothing
        engine_->Step(0.02);
    }
    EXPECT_GT(peak, 1.09f);
    EXPECT_EQ(go.localScale, (engine::Vector3{1, 1, 1}));
    EXPECT_TRUE(a.lstScaleTweenButton().empty());

    // A press after the tween ended starts a new one; a destroyed button ends it quietly.
    r.ScaleTweenButton(&go);
    engine_->Step(0.02);
    // This makes sure that the tween is under way when the button is destroyed. Its entry must
    // still leave the list, and the object is not read again afterwards.
    EXPECT_NE(go.localScale.x, 1.0f);
    engine_->Destroy(go);
    engine_->StepFrames(3, 0.02);
    EXPECT_TRUE(a.lstScaleTweenButton().empty());
}

TEST_F(LauncherFixture, PressHookRunsThroughTheToolkit) {
    StartReady();
    engine::GameObject& yes = Obj(paths::kYes);
    Obj(paths::kTip).SetActive(true);
    ui::EventSystem::Press(yes);
    // The test never calls the launcher's tween itself: the press reaches it through the toolkit.
    // At 0.04 s the curve stands at about 1.05.
    engine_->Step(0.04);
    EXPECT_GT(yes.localScale.x, 1.0f);
    ui::EventSystem::Release();
    engine_->AdvanceSeconds(0.5);
    EXPECT_EQ(yes.localScale.x, 1.0f);
}

TEST_F(LauncherFixture, GreyMaintenanceButtonStaysGreyThreeSecondsAfterTheLastClick) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // The parts are picked by their order among the children: caption, background, decoration.
    // Reordering them in the scene would make these lookups fail.
    auto& children = r.btnMaintainsYES->gameObject().children();
    auto* bg = children[1]->GetComponent<ui::Sprite>();
    auto* deco = children[2]->GetComponent<ui::Sprite>();
    auto* caption = children[0]->GetComponent<ui::Label>();
    a.StartAlphaAnimation();
    EXPECT_EQ(bg->spriteName(), "button_gray");
    EXPECT_FLOAT_EQ(deco->color.r, 152 / 255.0f);
    EXPECT_FLOAT_EQ(caption->effectColor.g, 152 / 255.0f);
    engine_->AdvanceSeconds(2.0, 0.05);
    a.StartAlphaAnimation();
    engine_->AdvanceSeconds(2.0, 0.05);
    // This is 4 s after the first click and 2 s after the second. The wait of the first would have
    // ended at 3 s, so the second click must have restarted it. The colours return only after 5.1
    // s in all.
    EXPECT_EQ(bg->spriteName(), "button_gray");
    engine_->AdvanceSeconds(1.1, 0.05);
    EXPECT_EQ(bg->spriteName(), "button_blue");
    EXPECT_FLOAT_EQ(deco->color.r, 117 / 255.0f);
    EXPECT_FLOAT_EQ(caption->effectColor.g, 164 / 255.0f);
}
