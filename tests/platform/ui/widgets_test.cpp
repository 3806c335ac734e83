// Widgets, labels, anchors, the visible-state dump, tweens, localization, text input and saved options.
#include "engine/preferences.h"
#include "ui_fixture.h"

using namespace ui;
using uitest::UiScene;

// A code point advances by half the font size here, and a line is as high as the font size. At
// size 20 the five code points of the first text give 5 * 10 = 50; counting its six bytes would
// give 60.
TEST_F(UiScene, LabelMeasuresAFixedAdvancePerCodePoint) {
    auto& l = Object("l").AddComponent<Label>();
    l.overflowMethod = Label::Overflow::ResizeFreely;
    l.fontSize = 20;
    l.set_text("héllo");  // five code points, six bytes
    EXPECT_EQ(l.width(), 50);
    EXPECT_EQ(l.height(), 20);
    l.set_text("ab\nlonger");
    // The longest line sets the width, 6 * 10 for "longer", and the two lines stack to 2 * 20.
    EXPECT_EQ(l.width(), 60);
    EXPECT_EQ(l.height(), 40);
    l.set_trueTypeFont(Font::Create("wide", 1.0f));
    // Setting the font measures the text again without another set_text. The factor 1.0 makes the
    // advance the full font size: 6 * 20 = 120.
    EXPECT_EQ(l.width(), 120);
    EXPECT_EQ(CountCodePoints("日本語"), 3u);
}

// With ResizeHeight the width stays fixed and the height follows the number of wrapped lines.
TEST_F(UiScene, ClampedLabelsWrapAtTheirWidth) {
    auto& l = Object("l").AddComponent<Label>();
    l.overflowMethod = Label::Overflow::ResizeHeight;
    l.fontSize = 10;  // 5 units per code point
    l.set_width(50);  // ten per line
    l.set_text("one two three fourteen");
    // "one two" takes 7 of the 10 places and " three" would need 13, so the line breaks there;
    // "three fourteen" would need 14. The space at a break is dropped. Three lines of 10 units
    // give the height 30.
    EXPECT_EQ(l.processedText(), "one two\nthree\nfourteen");
    EXPECT_EQ(l.height(), 30);
    l.set_text("abcdefghijklmno");  // a word longer than a line breaks inside
    // Fifteen letters without a space are cut after the tenth, leaving five for the second line.
    EXPECT_EQ(l.processedText(), "abcdefghij\nklmno");
}

// A null text reads back as an empty string, whether the label was empty before or held text.
// Setting the same text twice leaves it unchanged.
TEST_F(UiScene, TextSetterRules) {
    auto& go = Object("l");
    auto& box = go.AddComponent<engine::BoxCollider>();
    auto& l = go.AddComponent<Label>();
    l.overflowMethod = Label::Overflow::ResizeFreely;
    l.autoResizeBoxCollider = true;
    l.set_text(std::nullopt);  // empty stays empty
    EXPECT_EQ(l.text(), "");
    l.set_text("abcd");
    // Four code points at 10 units each; the font size is left at its default here. The collider
    // is already resized when set_text returns, with no frame stepped in between.
    EXPECT_EQ(box.size.x, 40);  // the collider follows the new size
    l.set_text(std::nullopt);
    EXPECT_EQ(l.text(), "");
    l.set_text("xy");
    l.set_text("xy");
    EXPECT_EQ(l.text(), "xy");
}

// set_pivot moves the object to make up for the new pivot, so the corners stay put; set_rawPivot
// changes the pivot alone.
TEST_F(UiScene, PivotChangeKeepsTheRectangleInPlace) {
    auto& go = Object("w");
    go.localPosition = {10, 20, 0};
    auto& w = go.AddComponent<Widget>();
    w.SetDimensions(200, 40);
    auto before = w.worldCorners();
    w.set_pivot(Pivot::TopLeft);
    // The centre (10, 20) of a 200x40 widget puts its top left corner at 10 - 100 = -90 and 20 +
    // 20 = 40, which becomes the object's position.
    EXPECT_EQ(go.localPosition, (engine::Vector3{-90, 40, 0}));
    auto after = w.worldCorners();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
    w.set_rawPivot(Pivot::Center);  // the raw pivot moves the rectangle instead
    EXPECT_EQ(go.localPosition, (engine::Vector3{-90, 40, 0}));
    // The position is still (-90, 40) but now means the centre, so the corners have moved.
    EXPECT_NE(w.worldCorners()[0], before[0]);
}

TEST_F(UiScene, AnchorsFollowTheTargetAndMoveRectShiftsThem) {
    auto& frameGo = Object("frame");
    auto& frame = frameGo.AddComponent<Widget>();
    frame.SetDimensions(400, 200);
    auto& go = Object("child", &frameGo);
    auto& w = go.AddComponent<Widget>();
    // The offsets are left, bottom, right and top, each added to the matching edge of the target.
    // The 400x200 frame has edges at -200, -100, 200 and 100, so the child spans -190 to 190 and
    // -80 to 80: 380 by 160, centred on the frame.
    w.SetAnchor(&frameGo, 10, 20, -10, -20);
    w.UpdateAnchors();
    EXPECT_EQ(w.width(), 380);
    EXPECT_EQ(w.height(), 160);
    EXPECT_EQ(go.localPosition, (engine::Vector3{0, 0, 0}));
    // Moving an anchored widget has to change its offsets as well, or the next anchor update would
    // pull it back to the frame's centre.
    w.MoveRect(30, 5);
    Frames(1);  // anchors run each frame; the shifted offsets keep the new place
    EXPECT_FLOAT_EQ(go.localPosition.x, 30);
    EXPECT_FLOAT_EQ(go.localPosition.y, 5);
    EXPECT_EQ(w.width(), 380);
    frame.set_width(500);
    Frames(1);
    // The shift by 30 turned the horizontal offsets into 40 and 20. With the frame's edges now at
    // -250 and 250 the child runs from -210 to 270, which is 480 wide.
    EXPECT_EQ(w.width(), 480);
}

// An object is left out of the dump when it lies outside the clip region, has alpha 0 or is
// inactive. What remains is printed in hierarchy order, one line per widget or control, so "Ok"
// appears both as a sprite and as a button.
TEST_F(UiScene, DumpListsWhatIsVisible) {
    auto& screen = Object("Screen");
    auto& panelGo = Object("Clip", &screen);
    ClipPanel(panelGo, 200, 100);
    AddLabel(Object("Title", &panelGo), "Hello");
    auto& hidden = Object("Below", &panelGo);
    // The clip region reaches from -50 to 50 vertically, and this 20 unit high label sits around
    // -300, wholly outside.
    hidden.localPosition = {0, -300, 0};
    AddLabel(hidden, "out of view");
    auto& faded = AddLabel(Object("Faded", &panelGo), "gone");
    faded.set_alpha(0);
    auto& off = Object("Off", &panelGo);
    AddLabel(off, "inactive");
    off.SetActive(false);
    auto& btnGo = Object("Ok", &panelGo);
    auto& sprite = btnGo.AddComponent<Sprite>();
    sprite.set_spriteName("button_blue");
    sprite.GrayScale(true);
    btnGo.AddComponent<Button>();
    auto lines = Dump::VisibleLines(engine);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "UI Root/Screen/Clip/Title  label  a=1.00  \"Hello\"",
                         "UI Root/Screen/Clip/Ok  sprite  a=1.00  sprite=button_blue gray",
                         "UI Root/Screen/Clip/Ok  button  enabled",
                     }));
    auto& screenPanel = screen.AddComponent<Panel>();
    // Alpha is multiplied down the hierarchy: the label's own 1.00 under a panel at 0.5 is printed
    // as 0.50, and it still counts as visible.
    screenPanel.set_alpha(0.5f);
    EXPECT_EQ(Dump::VisibleTexts(engine), (std::vector<std::string>{"Hello"}));
    EXPECT_NE(Dump::Visible(engine).find("a=0.50  \"Hello\""), std::string::npos);
}

TEST_F(UiScene, CopiesGetCloneNamesAndKeepTheirSettings) {
    auto& go = Object("Caption");
    auto& l = AddLabel(go, "text");
    l.overflowMethod = Label::Overflow::FlowText;
    auto& b = go.AddComponent<Button>();
    int clicks = 0;
    // The handler captures the counter by reference. A copied handler therefore raises this same
    // counter, which is how the click on the clone below proves that the subscription was copied
    // too.
    b.onClick += [&] { ++clicks; };
    auto& copy = engine.Instantiate(go, rootObject);
    EXPECT_EQ(copy.name(), "Caption(Clone)");
    auto* cl = copy.GetComponent<Label>();
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->text(), "text");
    EXPECT_EQ(cl->overflowMethod, Label::Overflow::FlowText);
    EventSystem::Click(copy);
    EXPECT_EQ(clicks, 1);
}

// The spring moves the panel's object over many frames, reports each clip move on the way, calls
// onFinished once and then disables itself.
TEST_F(UiScene, PanelSpringGlidesAndFinishes) {
    auto& go = Object("p");
    auto& panel = ClipPanel(go, 100, 100);
    int moves = 0, finished = 0;
    panel.onClipMove = [&](Panel&) { ++moves; };
    auto& spring = PanelSpring::Begin(go, {0, 100, 0}, 8);
    spring.onFinished = [&] { ++finished; };
    // At the default step of 1/60 s this is a little over three seconds, enough for the spring to
    // land exactly on its target.
    Frames(200);
    EXPECT_EQ(go.localPosition, (engine::Vector3{0, 100, 0}));
    // The clip offset runs against the object: 100 - 100 = 0, so the visible window stays where it
    // was while the content scrolls under it.
    EXPECT_EQ(panel.clipOffset(), (engine::Vector2{0, -100}));
    EXPECT_GT(moves, 10);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(spring.enabled());
}

TEST_F(UiScene, TweenPositionMovesAndFinishes) {
    auto& go = Object("t");
    auto& tween = TweenPosition::Begin(go, 1.0f, {100, 0, 0});
    int finished = 0;
    tween.onFinished += [&] { ++finished; };
    Frames(30);
    // Thirty steps of 1/60 s are half of the one second duration. The accepted range, 45 to 51,
    // leaves room for a frame or so of lag, since an even pace covers about 1.7 units a frame.
    EXPECT_NEAR(go.localPosition.x, 48, 3);
    // Seventy frames in total pass the sixty that the tween needs, so it must have stopped at its
    // end value and finished once.
    Frames(40);
    EXPECT_FLOAT_EQ(go.localPosition.x, 100);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween.enabled());
    // Duration 0 jumps at once and stays off.
    auto& jump = TweenPosition::Begin(go, 0, {5, 6, 7});
    EXPECT_EQ(go.localPosition, (engine::Vector3{5, 6, 7}));
    EXPECT_FALSE(jump.enabled());
    // Begin finds the tween already on the object and restarts it, so both references name one
    // component and earlier handlers stay attached to it.
    EXPECT_EQ(&jump, &tween);  // reused
    // An anchored widget in local space moves by its anchors; z stays.
    auto& frameGo = Object("frame");
    frameGo.AddComponent<Widget>().SetDimensions(400, 400);
    auto& anchored = Object("a", &frameGo);
    auto& w = anchored.AddComponent<Widget>();
    w.SetAnchor(&frameGo, 0, 0, 0, 0);
    w.UpdateAnchors();
    auto& t2 = Tween::Begin<TweenPosition>(anchored, 0.5f);
    t2.from = {0, 0, 3};
    t2.to = {40, 20, 9};
    // Samples the end of the tween directly, without waiting for frames. The widget takes x from
    // `to`, but z stays 0 although the tween runs from 3 to 9.
    t2.Sample(1, true);
    // Switched off so that the frame below runs the anchors alone; otherwise the tween could write
    // the position again and hide a wrong anchor offset.
    t2.set_enabled(false);
    EXPECT_FLOAT_EQ(anchored.localPosition.x, 40);
    EXPECT_FLOAT_EQ(anchored.localPosition.z, 0);
    Frames(1);
    EXPECT_FLOAT_EQ(anchored.localPosition.x, 40);  // the anchors keep it there
}

// Localization, Preferences and DictionaryReader keep their state in statics, so the test starts
// from a reset, saves the old loader and puts everything back at the end.
TEST(Localization, TablesReplacementsAndTheReader) {
    engine::Engine e;
    Localization::Reset();
    Preferences::Bind(std::make_shared<MemoryPreferenceStore>());
    std::vector<std::string> loaded;
    auto oldLoader = Localization::loadFunction;
    // Stands in for the language files: it notes each language asked for and has text for one of
    // them. The text mixes spaces around '=', a comment line, an empty key and a line without '='.
    Localization::loadFunction = [&](const std::string& lang) -> std::optional<std::string> {
        loaded.push_back(lang);
        if (lang == "ChineseSimplified")
            return "// comment\nhello = ni hao\nbye=zai\\njian\n=skipped\nnoequals\n";
        return std::nullopt;
    };
    EXPECT_EQ(Localization::Get("hello"), "ni hao");  // first lookup loads the default language
    EXPECT_EQ(loaded, (std::vector<std::string>{"ChineseSimplified"}));
    // The loaded text holds a backslash followed by an 'n', two characters, and the reader turns
    // them into a real line break.
    EXPECT_EQ(Localization::Get("bye"), "zai\njian");
    // An unknown key comes back as its own text, so a gap shows on screen as the key. An empty key
    // gives no value at all.
    EXPECT_EQ(Localization::Get("missing"), "missing");
    EXPECT_EQ(Localization::Get(""), std::nullopt);
    // Loading the default language on the first lookup also writes it to the preferences, without
    // a call to set_language.
    EXPECT_EQ(Preferences::Store().GetString("Language", ""), "ChineseSimplified");
    Localization::Set("hello", "override");
    EXPECT_EQ(Localization::Get("hello"), "override");

    // The header row names the languages, and each later row holds a key with one text per
    // language. Quoted fields may contain commas, and a doubled quote inside them stands for one
    // quote.
    ASSERT_TRUE(
        Localization::LoadCSV("KEY,English,French\nyes,Yes,Oui\nempty,First,\n\"a,b\",\"x \"\"q\"\"\",y\n"));
    EXPECT_TRUE(Localization::set_language("French"));
    EXPECT_EQ(Localization::Get("yes"), "Oui");
    EXPECT_EQ(Localization::Get("empty"), "First");  // an empty text falls back to the first
    EXPECT_EQ(Localization::Get("a,b"), "y");
    EXPECT_TRUE(Localization::set_language("English"));
    EXPECT_EQ(Localization::Get("a,b"), "x \"q\"");
    // Neither the CSV header nor the loader knows this language, so the switch is refused.
    EXPECT_FALSE(Localization::set_language("Klingon"));

    // Only the first '=' splits a line, so the value of k1 keeps its own '='. The carriage returns
    // and outer spaces are trimmed, and the blank line adds no entry, leaving two.
    DictionaryReader reader("k1 = a=b\r\n\r\nk2=  v  \n");
    auto dict = reader.ReadDictionary();
    EXPECT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict["k1"], "a=b");
    EXPECT_EQ(dict["k2"], "v");
    // The filter is static and applies to every reader created from here on, so it has to be
    // cleared again before other tests read dictionaries.
    DictionaryReader::valueFilter = [](const std::string& v) { return "<" + v + ">"; };
    EXPECT_EQ(DictionaryReader("k=v").ReadDictionary()["k"], "<v>");
    DictionaryReader::valueFilter = nullptr;
    Localization::loadFunction = oldLoader;
    Localization::Reset();
    Preferences::Bind(nullptr);
}

// Follows one load through its hooks: set_language asks loadFunction for the text, readDictionary
// turns that text into a table, and Get reads the table unless a lookup function is set.
TEST(Localization, ExtensionPointsServeTheQueriesAndTheLoads) {
    engine::Engine e;
    Localization::Reset();
    Preferences::Bind(std::make_shared<MemoryPreferenceStore>());
    auto oldLoader = Localization::loadFunction;
    Localization::loadFunction = [](const std::string& lang) -> std::optional<std::string> {
        if (lang == "Pirate") return "ahoy=hello";
        return std::nullopt;
    };
    std::vector<std::string> read;
    Localization::readDictionary = [&](const std::string& bytes) {
        read.push_back(bytes);
        // The value differs on purpose from the "hello" in the loaded text, so the check on Get
        // can tell this table from one made by the built-in reader.
        return Localization::Dictionary{{"ahoy", "from the program's reader"}};
    };
    EXPECT_TRUE(Localization::set_language("Pirate"));
    EXPECT_EQ(read, (std::vector<std::string>{"ahoy=hello"}));
    EXPECT_EQ(Localization::Get("ahoy"), "from the program's reader");
    std::vector<std::string> asked;
    Localization::lookup = [&](const std::string& key) -> std::optional<std::string> {
        asked.push_back(key);
        return "looked up";
    };
    EXPECT_EQ(Localization::Get("ahoy"), "looked up");
    EXPECT_EQ(Localization::Get(""), "looked up");  // the lookup decides, empty keys included
    EXPECT_EQ(asked, (std::vector<std::string>{"ahoy", ""}));
    // Removing the lookup uncovers the table that was loaded before; it was bypassed, not
    // replaced.
    Localization::lookup = nullptr;
    Localization::readDictionary = nullptr;
    EXPECT_EQ(Localization::Get("ahoy"), "from the program's reader");

    // A failed load keeps the preference, unless the name was empty.
    EXPECT_FALSE(Localization::set_language("Klingon"));
    EXPECT_EQ(Preferences::Store().GetString("Language", ""), "Pirate");
    EXPECT_FALSE(Localization::set_language(""));
    EXPECT_FALSE(Preferences::Store().HasKey("Language"));
    Localization::loadFunction = oldLoader;
    Localization::Reset();
    Preferences::Bind(nullptr);
}

namespace {
// A keyboard wrapper that records what it was asked.
struct FakeKeyboard : SoftKeyboard {
    // Static because the input creates and owns its keyboard through the factory: the test reaches
    // the live one through `last`, and the log stays readable after the keyboard is destroyed.
    static inline std::vector<std::string> log;
    static inline FakeKeyboard* last = nullptr;
    std::string text_;
    // Nothing in this class changes these flags. The test sets them to play the part of the
    // device's keyboard.
    bool active_ = false, done_ = false, canceled_ = false;
    FakeKeyboard() { last = this; }
    ~FakeKeyboard() override {
        // Clears the pointer only if it is still this object's, so destroying an older keyboard
        // after a newer one was made does not lose the newer one.
        if (last == this) last = nullptr;
    }
    void Open(TextInput*, int inputType, const std::string& val, engine::TouchScreenKeyboardType, bool hidden,
              bool multiLine, bool hideInput, const std::string& placeholder) override {
        // One entry holds the input type, the starting text in quotes, three flag places (h
        // hidden, m multi-line, H hideInput, '-' when off) and the placeholder, as in "open 0
        // 'ann' --- your name".
        log.push_back("open " + std::to_string(inputType) + " '" + val + "' " + (hidden ? "h" : "-") +
                      (multiLine ? "m" : "-") + (hideInput ? "H" : "-") + " " + placeholder);
        text_ = val;
    }
    void Close() override { log.push_back("close"); }
    std::string text() const override { return text_; }
    void set_text(const std::string& t) override { text_ = t; }
    bool active() const override { return active_; }
    bool done() const override { return done_; }
    bool wasCanceled() const override { return canceled_; }
};
}  // namespace

// Walks through a whole edit: load the saved value, select, open the keyboard, take over typed
// text, submit, save. The input polls the keyboard once a frame, so each change made to the fake
// needs a Frames(1) before its effect can be checked.
TEST_F(UiScene, TextInputUsesTheKeyboardWrapperAndSavesItsValue) {
    FakeKeyboard::log.clear();
    TextInput::keyboardFactory = [] { return std::make_unique<FakeKeyboard>(); };
    auto& go = Object("Name");
    auto& labelGo = Object("Label", &go);
    auto& label = AddLabel(labelGo, "");
    auto& input = go.AddComponent<TextInput>();
    input.label = &label;
    input.defaultText = "your name";
    input.savedAs = "PlayerName";
    // Must be stored before the first frame, because that is when the input reads its saved value.
    Preferences::Store().SetString("PlayerName", "ann");
    int submits = 0;
    input.onSubmit += [&] { ++submits; };
    Frames(1);
    EXPECT_EQ(input.value(), "ann");  // loaded at start
    EventSystem::Click(go);
    EXPECT_TRUE(input.isSelected());
    Frames(1);
    ASSERT_NE(FakeKeyboard::last, nullptr);
    EXPECT_EQ(FakeKeyboard::log, (std::vector<std::string>{"open 0 'ann' --- your name"}));
    // The input waits until the keyboard reports itself active; merely having opened it is not
    // enough.
    EXPECT_TRUE(TextInput::waitingForKeyboard());
    Frames(1);  // still waiting: the keyboard is not shown yet
    FakeKeyboard::last->active_ = true;
    FakeKeyboard::last->text_ = "annie";
    Frames(1);
    EXPECT_FALSE(TextInput::waitingForKeyboard());
    EXPECT_EQ(input.value(), "annie");
    EXPECT_EQ(label.text(), "annie");
    // Done ends the edit in a single frame: one submit, the selection dropped, the keyboard closed
    // and released, and the value saved under savedAs.
    FakeKeyboard::last->done_ = true;
    Frames(1);
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(input.isSelected());
    EXPECT_EQ(TextInput::keyboard(), nullptr);
    EXPECT_EQ(FakeKeyboard::log.back(), "close");
    EXPECT_EQ(Preferences::Store().GetString("PlayerName", ""), "annie");
    // An empty value removes the key; the label shows the placeholder.
    input.set_value("");
    input.Submit();
    EXPECT_FALSE(Preferences::Store().HasKey("PlayerName"));
    EXPECT_EQ(label.text(), "your name");
    TextInput::keyboardFactory = nullptr;
}

// With hideInput the keyboard holds only a '|' marker, and the input keeps the real value itself.
// Text after the marker is appended to the value, and a missing marker means that a character was
// deleted.
TEST_F(UiScene, HiddenInputTypesThroughTheMarker) {
    FakeKeyboard::log.clear();
    TextInput::keyboardFactory = [] { return std::make_unique<FakeKeyboard>(); };
    auto& go = Object("Pin");
    auto& input = go.AddComponent<TextInput>();
    input.hideInput = true;
    input.inputType = TextInput::InputType::Password;
    input.set_isSelected(true);
    Frames(1);
    // The type is Password, the hidden and hideInput flags are on, and the empty placeholder
    // leaves a trailing space.
    EXPECT_EQ(FakeKeyboard::log.back(), "open 2 '|' h-H ");
    FakeKeyboard::last->active_ = true;
    FakeKeyboard::last->text_ = "|12";
    Frames(1);
    EXPECT_EQ(input.value(), "12");
    // The marker is put back after each change, so the next frame again sees only what is new:
    // "|12" adds "12", then an empty text cuts the value to "1".
    EXPECT_EQ(FakeKeyboard::last->text_, "|");
    FakeKeyboard::last->text_ = "";  // a deletion
    Frames(1);
    EXPECT_EQ(input.value(), "1");
    FakeKeyboard::last->canceled_ = true;
    FakeKeyboard::last->active_ = false;
    int submits = 0;
    input.onSubmit += [&] { ++submits; };
    Frames(1);
    EXPECT_EQ(submits, 0);  // canceled: no submit
    EXPECT_FALSE(input.isSelected());
    TextInput::keyboardFactory = nullptr;
}

TEST_F(UiScene, SavedOptionsKeepPopupsSlidersAndToggleGroups) {
    auto& store = Preferences::Store();
    store.SetString("Quality", "High");
    store.SetFloat("Music", 0.3f);
    store.SetString("Mode", "Hard");

    auto& popupGo = Object("Quality");
    // Kept inactive while the components are added, so that the saved value is applied on
    // SetActive(true), when the items and the key name are already in place.
    popupGo.SetActive(false);
    auto& popup = popupGo.AddComponent<PopupList>();
    popup.items = {"Low", "High"};
    // Without a keyName the object's own name is the key, here "Quality". The slider's object is
    // called "MusicSlider", so it has to name its key "Music".
    popupGo.AddComponent<SavedOption>();
    popupGo.SetActive(true);
    EXPECT_EQ(popup.value(), "High");
    popup.Select("Low");
    EXPECT_EQ(store.GetString("Quality", ""), "Low");

    auto& sliderGo = Object("MusicSlider");
    sliderGo.SetActive(false);
    auto& slider = sliderGo.AddComponent<Slider>();
    sliderGo.AddComponent<SavedOption>().keyName = "Music";
    sliderGo.SetActive(true);
    EXPECT_FLOAT_EQ(slider.value(), 0.3f);
    slider.set_value(0.8f);
    EXPECT_FLOAT_EQ(store.GetFloat("Music", 0), 0.8f);

    auto& group = Object("Mode");
    group.SetActive(false);
    std::vector<Toggle*> toggles;
    for (const char* n : {"Easy", "Hard"}) {
        // For a group, the saved text is the name of the toggle that is on: "Hard" selects the
        // second child, and a click on "Easy" stores that name.
        auto& t = Object(n, &group).AddComponent<Toggle>();
        t.group = 7;
        toggles.push_back(&t);
    }
    group.AddComponent<SavedOption>();
    group.SetActive(true);
    EXPECT_FALSE(toggles[0]->value());
    EXPECT_TRUE(toggles[1]->value());
    EventSystem::Click(toggles[0]->gameObject());
    EXPECT_TRUE(toggles[0]->value());
    EXPECT_FALSE(toggles[1]->value());
    EXPECT_EQ(store.GetString("Mode", ""), "Easy");
    EventSystem::Click(toggles[0]->gameObject());  // one of the group stays on
    EXPECT_TRUE(toggles[0]->value());

    // A volume equal to the default leaves the store untouched, so a missing key keeps meaning 1.
    Preferences::set_soundVolume(1);  // the default: nothing written
    EXPECT_FALSE(store.HasKey("Sound"));
    Preferences::set_soundVolume(0.25f);
    EXPECT_FLOAT_EQ(store.GetFloat("Sound", 1), 0.25f);
}

// Each step checks the running total, so the presses that must not count are proved by the number
// staying the same.
TEST_F(UiScene, ClickNeedsAReleaseOverThePressedObjectWithoutADrag) {
    auto& go = Object("b");
    auto& other = Object("other");
    int clicks = 0;
    EventListener::Get(go).onClick += [&](engine::GameObject&) { ++clicks; };
    EventSystem::Click(go);
    EXPECT_EQ(clicks, 1);
    EventSystem::Press(go);
    // The pointer goes up over another object than the one it pressed, so neither of them is
    // clicked.
    EventSystem::Release(&other, EventSystem::kLeftMouse);
    EXPECT_EQ(clicks, 1);
    EventSystem::Drag(go, {0, 30});
    EXPECT_EQ(clicks, 1);
    EventSystem::Drag(go, {0, 5});  // below the click threshold
    EXPECT_EQ(clicks, 2);
    // Two fingers at once keep their own presses.
    EventSystem::Press(go, 0);
    EventSystem::Press(other, 1);
    EXPECT_EQ(EventSystem::pressedObject(0), &go);
    EXPECT_EQ(EventSystem::pressedObject(1), &other);
    // Releasing pointer 0 clicks the object it pressed although pointer 1 is still down on another
    // one.
    EventSystem::Release(0);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(EventSystem::pressedObject(0), nullptr);
}

// Binding null selects the engine's PlayerPrefs. That store is shared beyond this test, so the key
// is deleted first to see the default of 1 and again at the end.
TEST(Preferences, DefaultStoreIsTheEngines) {
    engine::Engine e;
    Preferences::Bind(nullptr);
    engine::PlayerPrefs::DeleteKey("Sound");
    EXPECT_FLOAT_EQ(Preferences::soundVolume(), 1);
    Preferences::set_soundVolume(0.75f);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Sound", 0), 0.75f);
    engine::PlayerPrefs::DeleteKey("Sound");
}
