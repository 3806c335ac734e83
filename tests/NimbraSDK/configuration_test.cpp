/*
 * Exercises how the SDK's settings asset is found, read, checked and cached, and where the
 * endpoint defaults come from. Tests write or delete the asset through the SdkTest fixture and
 * then call Configuration::Instance(), which reads it once and hands out the same object
 * afterwards. Both that cached object and the global settings store are shared state, so the order
 * of writes, reads and resets decides what each expectation sees.
 */
#include "NimbraSDK/configuration.h"

#include "NimbraSDK/nimbra_sdk.h"
#include "sdk_fixture.h"

using Nimbra::ArgumentException;
using Nimbra::Configuration;
using Nimbra::FileNotFoundException;

using ConfigurationTest = SdkTest;

TEST_F(ConfigurationTest, LoadsTheAssetOnceAndCachesIt) {
    auto& c = Configuration::Instance();
    EXPECT_EQ(c.GameId, "dunmoss");
    EXPECT_EQ(c.PublishableKey, "pk_test_1");
    EXPECT_EQ(c.Endpoint, "https://api.example.test");
    // The first Instance() call has filled the cache, so this rewritten asset must have no effect
    // on the object's address or its GameId.
    WriteAsset("NimbraSDKSettings.json", R"({"GameId":"other","PublishableKey":"k","Endpoint":"e"})");
    EXPECT_EQ(&Configuration::Instance(), &c);
    EXPECT_EQ(Configuration::Instance().GameId, "dunmoss");
    EXPECT_EQ(Nimbra::NimbraSDK::GetGameId(), "dunmoss");
}

TEST_F(ConfigurationTest, MissingOrUnreadableAssetIsNotFoundAndRetried) {
    const std::string message =
        "The NimbraSDKSettings asset was not found. Please Open Menu: NimbraSDK/Wizard";
    // The rounds are a missing file, text that is not JSON, and valid JSON whose top level is an
    // array. The cast gives the braced list a single element type, which a bare nullptr would
    // prevent.
    for (const char* text : {(const char*)nullptr, "not json", "[1,2]"}) {
        std::filesystem::remove(dir_ / "assets" / "NimbraSDKSettings.json");
        if (text) WriteAsset("NimbraSDKSettings.json", text);
        try {
            Configuration::Instance();
            ADD_FAILURE() << "no error";
        } catch (const FileNotFoundException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // A failed load leaves nothing cached, so a good asset is picked up here without a
    // ResetCache() call.
    WriteAsset("NimbraSDKSettings.json", kSettings);
    EXPECT_EQ(Configuration::Instance().GameId, "dunmoss") << "the next read loads again";
}

TEST_F(ConfigurationTest, FirstEmptySettingFailsAndTheAssetStaysCached) {
    // Settings are checked in the order GameId, PublishableKey, Endpoint, and the first empty one
    // names the error: the second case leaves two empty but reports PublishableKey. A missing key,
    // an empty text and null count alike.
    struct Case {
        const char* asset;
        const char* message;
    } cases[] = {
        {R"({})", "The Game Id of NimbraSDKSettings cannot be null or empty"},
        {R"({"GameId":"g","PublishableKey":"","Endpoint":""})",
         "The PublishableKey of NimbraSDKSettings cannot be null or empty"},
        {R"({"GameId":"g","PublishableKey":"k","Endpoint":""})",
         "The Endpoint of NimbraSDKSettings cannot be null or empty"},
        {R"({"GameId":"g","PublishableKey":"k","Endpoint":null})",
         "The Endpoint of NimbraSDKSettings cannot be null or empty"},
    };
    for (auto& c : cases) {
        // Without the reset, the object cached by the previous case would come back unchecked and
        // no error would be raised.
        Configuration::ResetCache();
        WriteAsset("NimbraSDKSettings.json", c.asset);
        try {
            Configuration::Instance();
            ADD_FAILURE() << "no error for " << c.asset;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_NO_THROW(Configuration::Instance()) << "no second check";
    }
}

TEST_F(ConfigurationTest, NewAssetStartsWithTheMainRegionEndpoint) {
    WriteAsset("NimbraSDKSettings.json", "{}");
    // The throw is for the empty GameId. The object is cached all the same, which lets the next
    // line read its default Endpoint.
    EXPECT_THROW(Configuration::Instance(), ArgumentException);
    EXPECT_EQ(Configuration::Instance().Endpoint, Configuration::EndpointChina());
    EXPECT_EQ(Configuration().Endpoint, Nimbra::Endpoint::CHINA());
}

TEST_F(ConfigurationTest, EndpointsAreHttpsSettings) {
    auto& s = settings::Settings::Instance();
    s.LoadFromText(R"({"nimbra.endpoint_china": "https://cn.example.test",
                       "nimbra.endpoint_global": "https://global.example.test"})");
    EXPECT_EQ(Configuration::EndpointChina(), "https://cn.example.test");
    EXPECT_EQ(Nimbra::Endpoint::CHINA(), "https://cn.example.test");
    EXPECT_EQ(Nimbra::Endpoint::GLOBAL(), "https://global.example.test");
    // A value that is not https is refused when the settings are read, naming
    // the key, and the endpoints stay as they were.
    for (const char* bad :
         {R"({"nimbra.endpoint_china": "http://cn.example.test"})",
          R"({"nimbra.endpoint_global": "global.example.test"})", R"({"nimbra.endpoint_global": 443})"}) {
        try {
            s.LoadFromText(bad, "settings.json");
            ADD_FAILURE() << "accepted " << bad;
        } catch (const settings::SettingsError& e) {
            // Cuts the key out of the raw text: it starts at index 2, after the brace and quote,
            // and ends before the next quote, giving nimbra.endpoint_china for the first text.
            const std::string key = std::string(bad).substr(2, std::string(bad).find('"', 2) - 2);
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Nimbra::Endpoint::CHINA(), "https://cn.example.test");
    EXPECT_EQ(Nimbra::Endpoint::GLOBAL(), "https://global.example.test");
    // Back to the built-in defaults. Searching with rfind from position 0 can match only at the
    // start, so just the scheme is pinned.
    s.Reset();
    EXPECT_EQ(Nimbra::Endpoint::CHINA().rfind("https://", 0), 0u);
    EXPECT_EQ(Nimbra::Endpoint::GLOBAL().rfind("https://", 0), 0u);
}

TEST_F(ConfigurationTest, VersionAndPaths) {
    EXPECT_STREQ(Nimbra::Version::SDKVersion, "0.9.1");
    EXPECT_EQ(Nimbra::NimbraSDK::GetVersion(), "0.9.1");
    EXPECT_TRUE(sdk_->Calls().empty()) << "the bridge's own version asks nothing of Java";
    EXPECT_EQ(Configuration::GetConfigPath(), "Assets/NimbraSDK/Resources/NimbraSDKSettings.asset");
    EXPECT_STREQ(Configuration::ConfigName, "NimbraSDKSettings");
    EXPECT_STREQ(Configuration::ConfigRootFolder, "NimbraSDK");
}
