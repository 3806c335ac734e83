#include "base_util.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "crypto/crypto.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "settings/settings.h"
#include "wrapper/text_encoding.h"
#include "wrapper/utils.h"

namespace ThirdParty {
namespace {

using Wrapper::ExtensionsDefs::LogUtils;

// Made on first use and reused; made again only if the settings changed
// (they are read once at start, so in a running app they do not).
struct CipherCache {
    std::unique_ptr<crypto::Aes128Cbc> cipher;
    std::string key, iv;
};

const crypto::Aes128Cbc& Cipher() {
    static CipherCache cache;
    auto& s = settings::Settings::Instance();
    std::string key = s.GetString(BaseUtil::kCipherKeySetting, BaseUtil::kDefaultCipherKey);
    std::string iv = s.GetString(BaseUtil::kCipherIvSetting, BaseUtil::kDefaultCipherIv);
    if (!cache.cipher || cache.key != key || cache.iv != iv) {
        cache.cipher.reset();
        if (key.size() != 16 || iv.size() != 16)
            throw std::invalid_argument("the preference cipher's key and IV settings must be 16 bytes each");
        cache.cipher = std::make_unique<crypto::Aes128Cbc>(crypto::AsBytes(key), crypto::AsBytes(iv));
        cache.key = std::move(key);
        cache.iv = std::move(iv);
    }
    return *cache.cipher;
}

}  // namespace

std::string BaseUtil::EncryptStr(const std::optional<std::string>& encryptStr) {
    try {
        if (!encryptStr) throw std::invalid_argument("the text to encrypt is null");
        return crypto::Base64Encode(Cipher().Encrypt(crypto::AsBytes(*encryptStr)));
    } catch (const std::exception& e) {
        engine::Debug::LogError(LogUtils::FullText(e));
        return "";
    }
}

std::string BaseUtil::DecryptStr(const std::optional<std::string>& decryptStr) {
    try {
        if (!decryptStr) throw std::invalid_argument("the text to decrypt is null");
        crypto::Bytes plain = Cipher().Decrypt(crypto::Base64Decode(*decryptStr));
        return Wrapper::ExtensionsDefs::ValidUtf8(crypto::ToString(plain));
    } catch (const std::exception& e) {
        engine::Debug::LogError(LogUtils::FullText(e));
        return "";
    }
}

void BaseUtil::SaveEncryptString(const std::string& key, const std::optional<std::string>& value) {
    engine::PlayerPrefs::SetString(key, EncryptStr(value));
}

std::string BaseUtil::LoadDecryptString(const std::string& key, const std::string& defaultValue) {
    std::string s = engine::PlayerPrefs::GetString(key, "");
    if (s.empty()) return defaultValue;
    return DecryptStr(s);
}

void BaseUtil::SetString(const std::string& key, const std::string& value) {
    engine::PlayerPrefs::SetString(key, value);
}

std::string BaseUtil::GetString(const std::string& key, const std::string& defaultValue) {
    return engine::PlayerPrefs::GetString(key, defaultValue);
}

std::string BaseUtil::GetOS() {
    if (!engine::Engine::HasCurrent()) return "other";
    // The engine's names of the running platform.
    static const std::map<std::string, std::string> kNames = {
        {"OSXEditor", "mac"},         {"OSXPlayer", "mac"},     {"WindowsPlayer", "windows"},
        {"WindowsEditor", "windows"}, {"IPhonePlayer", "ios"},  {"Android", "android"},
        {"LinuxPlayer", "linux"},     {"LinuxEditor", "linux"}, {"WebGLPlayer", "webgl"},
    };
    auto it = kNames.find(engine::Engine::Current().Device().platform);
    return it == kNames.end() ? "other" : it->second;
}

std::string BaseUtil::GetDeviceModel() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().Device().device_model : std::string();
}

int64_t BaseUtil::GetTimeStamp() {
    const int64_t ticks = engine::DateTime::UtcNow().ticks() - UnixEpoch.ticks();
    const int64_t per_ms = engine::DateTime::kTicksPerMillisecond;
    int64_t q = ticks / per_ms, r = ticks % per_ms;
    if (r < 0) {
        r += per_ms;
        --q;
    }
    if (r * 2 > per_ms || (r * 2 == per_ms && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace ThirdParty
