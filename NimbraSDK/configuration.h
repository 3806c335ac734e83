#pragma once
// The bridge's settings asset "NimbraSDKSettings" (a JSON asset of the app),
// the API base URLs and the bridge's version.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Nimbra {

// The settings asset was not found (the asset is missing or not a JSON object).
class FileNotFoundException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// A setting of the asset is missing or empty.
class ArgumentException : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class Configuration {
  public:
    // Settings, in declaration order; the asset's JSON keys are these names.
    std::optional<std::string> GameId;
    std::optional<std::string> PublishableKey;
    std::optional<std::string> Endpoint = EndpointChina();  // a new asset starts with the main region
    bool EnableIOSPostBuild = false;                        // iOS build settings: not read on Android
    std::optional<std::string> IOSNimbraSDKJson;
    std::optional<std::string> IOSXCFrameworks;

    // The main-region API base URL (setting "nimbra.endpoint_china").
    static std::string EndpointChina();
    static constexpr const char* ConfigRootFolder = "NimbraSDK";
    static constexpr const char* ConfigName = "NimbraSDKSettings";

    // The asset, loaded and checked on first use (main thread). Raises
    // FileNotFoundException when there is none (and tries again next time), or
    // ArgumentException for the first empty setting (the asset stays cached, so
    // later reads return it unchecked).
    static Configuration& Instance();
    static std::string GetConfigPath() { return "Assets/NimbraSDK/Resources/NimbraSDKSettings.asset"; }

    // Reads an asset text; nullptr when it is not a JSON object.
    static std::unique_ptr<Configuration> FromAssetText(const std::string& text);
    // Forgets the cached asset, as if it had been destroyed (a new engine, tests).
    static void ResetCache();

  private:
    void CheckParameters() const;
};

// API base URLs offered to the game code and to whoever fills in the settings asset.
struct Endpoint {
    static std::string CHINA();   // same as Configuration::EndpointChina()
    static std::string GLOBAL();  // setting "nimbra.endpoint_global"
};

class Version {
  public:
    static constexpr const char* SDKVersion = "0.9.1";
};

}  // namespace Nimbra
