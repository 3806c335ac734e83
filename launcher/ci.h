#pragma once
// CI: the component of the app's first scene. Its instance side plays the
// two-logo splash and starts the game team's plugin; its static side is the
// launcher's tool box (levelled log facade, plugin calls, native unpacker,
// tolerant parsers, time stamp, short digest), used by `ready` and, after the
// hand-off, by the game code. Main thread only. The only state of the static
// side is the native unpacker's entry point, resolved once per process.
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "java/java.h"
#include "launcher/composite_format.h"
#include "launcher/date_time.h"
#include "xml/xml.h"

namespace engine {
class SpriteRenderer;
}

class CI : public engine::Component {
  public:
    using Bytes = std::vector<uint8_t>;

    enum LOG_LEVEL : int32_t {
        INFO = 1,
        WARNING = 2,
        ERROR = 3,
        EXCEPTION = 4,
    };

    // The game team's plugin class.
    static constexpr const char* PLUGIN_CLASS = "com.velbrook.dunmoss.utils.SDKInterface";

    // ---- levelled log facade: the line is the text itself, no prefix ----
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(std::string_view message);
    // The error's kind and message.
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);
    template <typename... A>
    static void LogFormat(std::string_view format, A&&... args) {
        FormatArgs a{launcher::FormatArg(std::forward<A>(args))...};
        DoLogFormat(INFO, format, a);
    }
    template <typename... A>
    static void LogWarningFormat(std::string_view format, A&&... args) {
        FormatArgs a{launcher::FormatArg(std::forward<A>(args))...};
        DoLogFormat(WARNING, format, a);
    }
    template <typename... A>
    static void LogErrorFormat(std::string_view format, A&&... args) {
        FormatArgs a{launcher::FormatArg(std::forward<A>(args))...};
        DoLogFormat(ERROR, format, a);
    }

    // ---- plugin, native and platform calls ----
    // Calls the plugin method; a failure is logged ("CallJava " + message) and swallowed.
    template <typename... A>
    static void CallJava(const std::string& methodName, A&&... parms) {
        try {
            PluginObject().Call<void>(methodName, std::forward<A>(parms)...);
        } catch (const std::exception& e) {
            LogException(std::string("CallJava ") + e.what());
        }
    }
    // As CallJava, with the result converted to T; T's default value on failure
    // (0 for int32_t, none for std::optional<Bytes> or std::optional<std::string>).
    template <typename T, typename... A>
    static T CallJavaWithReturn(const std::string& methodName, A&&... parms) {
        try {
            return PluginObject().Call<T>(methodName, std::forward<A>(parms)...);
        } catch (const std::exception& e) {
            LogException(std::string("CallJava ") + e.what());
        }
        return T{};
    }
    static void JumpToAppStore(const std::string& url, const std::string& marketPkg);
    // The distribution channel shows its own exit dialog. Not guarded.
    static bool IsChannelHasExitDialog();
    // Quits the application through the plugin wrapper. Not guarded.
    static void ApplicationQuit();
    // Native unpack of a package into a folder; the native result unchanged
    // (negative: failure). A missing library or entry raises std::runtime_error.
    static int32_t TOOLUnCompress(const std::optional<std::string>& strSrcFile,
                                  const std::optional<std::string>& strDestDire);
    // Removes what a killed unpack left beside the folder (an unpacker without
    // that entry has nothing to clear); false when some of it stays. A missing library raises.
    static bool TOOLClearLeftovers(const std::string& strDestDire);
    // Reachable through a local-area network (Wi-Fi or cable).
    static bool IsWIFI();

    // ---- tolerant parsers and conversions ----
    // False for none, "" and exactly "0"; true otherwise.
    static bool GetBool(const std::optional<std::string>& vaule);
    // The value of an integer text, else 0.
    static int32_t GetInt(const std::optional<std::string>& vaule);
    // year/month/day hour:minute:second, unmarked; the local time now for an empty or impossible date.
    static launcher::DateTime GetDateTime(const std::optional<std::string>& vaule);
    // The element unchanged (it may be none); "" for no array or an index outside it.
    static std::optional<std::string> GetString(const std::vector<std::optional<std::string>>* arrVaule,
                                                int32_t index);
    static std::optional<std::string> GetString(const std::vector<std::string>* arrVaule, int32_t index);
    static bool GetBool(const std::vector<std::optional<std::string>>* arrVaule, int32_t index);
    static bool GetBool(const std::vector<std::string>* arrVaule, int32_t index);
    // Whole seconds since 1970-01-01 00:00:00 UTC, low 32 bits.
    static int32_t GetTimeStamp(const launcher::DateTime& date);
    // UTF-8 text of the bytes without a leading byte-order mark; none for none.
    static std::optional<std::string> GetUTF8StringWithoutBom(const std::optional<Bytes>& buffer);
    static std::optional<std::string> GetUTF8StringWithoutBom(std::span<const uint8_t> buffer);
    // Parses the bytes as XML; false only for none. A malformed text raises xml::XmlError.
    static bool TryParse(const std::optional<Bytes>& bytes, std::optional<xml::XmlElement>& root);
    // Attribute text with the two characters backslash and n as a line feed; "" when missing or empty.
    static std::string GetString(const xml::XmlElement* node, std::string_view name);
    static int32_t GetInt(const xml::XmlElement* node, std::string_view name);
    // MD5 bytes 4 to 11 as lower-case hex pairs joined by '-'.
    static std::string GetMd5Str(std::span<const uint8_t> bytes);

    // ---- the splash (instance side) ----
    engine::SpriteRenderer* spr = nullptr;   // first logo, shown from the start
    engine::SpriteRenderer* spr2 = nullptr;  // second logo

    void InitSDK();
    bool IsLogSDK() const { return false; }
    void InitSDKSuccess(const std::string& strMsg);
    void InitSDKFail();

  protected:
    void Awake() override;

  private:
    friend class CITestAccess;
    using FormatArgs = std::vector<launcher::FormatArg>;

    static void DoLog(int32_t nLogLevel, std::string_view message);
    static void DoLogFormat(int32_t nLogLevel, std::string_view format,
                            std::span<const launcher::FormatArg> args);
    // A fresh plugin object for one call; raises when the class or object is missing.
    static java::AndroidJavaObject PluginObject();

    engine::Routine ShowCI();

    bool bInitSDK = false;
};
