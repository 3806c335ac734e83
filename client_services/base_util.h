#pragma once
// Preference strings stored AES-encrypted (the account id "dunmossaccountid"
// that the game code saves and the launcher reads), plain text preferences,
// and three small utilities: the running OS's name, the device model and a
// millisecond time stamp.
//
// The cipher is AES-128-CBC with PKCS#7 padding under one key and one IV, both
// settings of the implementation ("client_services.pref_cipher_key" and
// "client_services.pref_cipher_iv", 16 ASCII characters each). Every value is
// encrypted with the same IV, so equal texts give equal stored values: this
// obfuscates the stored text, it does not protect it. A stored value is the
// standard Base64 of the cipher text. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/date_time.h"

namespace ThirdParty {

class BaseUtil {
  public:
    // 1970-01-01 00:00:00, no zone attached.
    static inline const engine::DateTime UnixEpoch{engine::DateTime::kUnixEpochTicks,
                                                   engine::DateTimeKind::Unspecified};

    static constexpr const char* kCipherKeySetting = "client_services.pref_cipher_key";
    static constexpr const char* kCipherIvSetting = "client_services.pref_cipher_iv";
    static constexpr const char* kDefaultCipherKey = "PlumGardenRivers";
    static constexpr const char* kDefaultCipherIv = "8406172593061847";

    // The stored form of a text; "" on failure (a null text, say), after an
    // error line that carries neither the text nor a cipher text.
    static std::string EncryptStr(const std::optional<std::string>& encryptStr);
    // The text of a stored form; "" on failure (not Base64, not whole blocks,
    // wrong padding, a null text), after an error line.
    static std::string DecryptStr(const std::optional<std::string>& decryptStr);

    // Stores EncryptStr(value) under key (no Save).
    static void SaveEncryptString(const std::string& key, const std::optional<std::string>& value);
    // defaultValue when the key is missing or holds ""; else DecryptStr of the
    // stored value ("" for one that does not decrypt; the value stays stored).
    static std::string LoadDecryptString(const std::string& key, const std::string& defaultValue);

    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    // "mac", "windows", "ios", "android", "linux", "webgl" or "other".
    static std::string GetOS();
    static std::string GetDeviceModel();
    // Milliseconds from UnixEpoch to now (UTC), an exact half rounded to even.
    static int64_t GetTimeStamp();
};

}  // namespace ThirdParty
