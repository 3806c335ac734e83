#pragma once
// Helpers of the client services: the decoder of the game team's packed plugin
// answers, typed getters that never raise, a shim over the engine log, and the
// result codes of the plugin's start answer. No state; main thread or any.
//
// Texts are UTF-8. A packed answer counts its lengths in UTF-16 code units, as
// the plugin's Java side writes them, so the decoder converts before slicing.
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ThirdParty::Wrapper::ExtensionsDefs {

// A text that may be null (distinct from "").
using Text = std::optional<std::string>;
// A text list (may hold nulls) and a read-only text array.
using TextList = std::vector<Text>;
using TextArray = std::span<const Text>;

class ConstDefs {
  public:
    static constexpr int32_t OPT_RESULT_SUCCESS = 1;
    static constexpr int32_t OPT_RESULT_FAIL = 2;
};

class Utils {
  public:
    // Decodes "NN" + N times ("LLLL" + L code units). A malformed answer gives
    // the fields read before the fault; null, empty and one-unit texts give an
    // empty list.
    static TextList UnPackageParam(const Text& strParam);

    // false for null, "" and "0"; true for every other text.
    static bool GetBool(const Text& vaule);
    // Whole-text numbers: optional blanks, optional sign, digits (GetFloat: also a
    // fraction and an exponent, '.' as the decimal point whatever the locale),
    // optional blanks. Anything else, null, "" and values out of range give 0.
    static uint32_t GetUInt(const Text& vaule);
    static int32_t GetInt(const Text& vaule);
    static int64_t GetLong(const Text& vaule);
    static float GetFloat(const Text& vaule);

    // Array elements; "" or 0 for an index outside the array.
    static Text GetString(TextArray arrVaule, int32_t index);
    static int32_t GetInt(TextArray arrVaule, int32_t index);
    static float GetFloat(TextArray arrVaule, int32_t index);

    // List elements; false, "" or 0 for an index outside the list.
    static bool GetBool(const TextList& vaule, int32_t index);
    static Text GetString(const TextList& vaule, int32_t index);
    static int32_t GetInt(const TextList& vaule, int32_t index);
    static int64_t GetLong(const TextList& vaule, int32_t index);
    static float GetFloat(const TextList& vaule, int32_t index);
};

// The client services' log facade: the text goes to the engine log unchanged.
class LogUtils {
  public:
    static void Log(std::string_view message);         // info
    static void LogWarning(std::string_view message);  // warning
    static void LogError(std::string_view message);    // warning, not error
    static void LogException(std::string_view message);
    // The exception's full text: its type and its message.
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);
    static std::string FullText(const std::exception& e);
};

}  // namespace ThirdParty::Wrapper::ExtensionsDefs
