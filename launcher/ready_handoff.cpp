// The hand-off to the game code: the metadata pack, the scrambled game code
// module, the toolkit hooks removed, and the game's entry point called. A
// later pass in the same process only checks that the code file is unchanged.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "codeload/code_format.h"
#include "codeload/loader.h"
#include "files/files.h"
#include "launcher/ready.h"
#include "launcher/stage_services.h"
#include "launcher/stage_util.h"
#include "packaged/app_file_reader.h"
#include "settings/settings.h"
#include "ui/button.h"
#include "ui/root.h"

// The shipped keys; the settings may replace them (codeformat::ScrambleParams).
uint8_t ready::GAMEDLL_ENCRYPT_KEY_HEAD = codeformat::ScrambleParams::Defaults().key_head;
uint8_t ready::GAMEDLL_ENCRYPT_KEY = codeformat::ScrambleParams::Defaults().key;

namespace {

constexpr const char* kMetadataPack = "tp1.bin";
constexpr const char* kGameCode = "eg1.bin";
constexpr const char* kWebPlatform = "WebGLPlayer";

bool IsWebPlayer() {
    return engine::Engine::Current().Device().platform == kWebPlatform;
}

std::string CodePath(const std::string& osDirName, const char* file) {
    return osDirName + "/clr/" + file;
}

}  // namespace

std::string ready::STR_WEBGLCDN_URL() {
    return settings::Settings::Instance().GetString("STR_WEBGLCDN_URL",
                                                    "https://cdn.dunmoss.example/Res/WebGLDY");
}

std::string ready::GetGameDataPath(const std::string& strFilePath) const {
    // A web player's packaged assets sit behind an address, not in a folder.
    if (IsWebPlayer()) {
        std::string base = settings::Settings::Instance().GetString("launcher.web_data_url", "");
        if (!base.empty()) {
            if (base.back() != '/') base += '/';
            return base + strFilePath;
        }
    }
    return (engine::Engine::Current().AssetsDir() / strFilePath).string();
}

std::optional<ready::Bytes> ready::LoadDataFile(const std::string& strPath) {
    return CI::CallJavaWithReturn<std::optional<Bytes>>("LoadFile", strPath);
}

std::optional<ready::Bytes> ready::ReadFileAllBytes(const std::string& strResPath, bool bRootPath) {
    std::string local = engine::Engine::Current().PersistentDataPath().string() +
                        (bRootPath ? std::string("/") : std::string(STR_VERSION_DIR) + "/") + strResPath;
    if (files::FileExists(local)) return files::ReadAllBytes(local);
    try {
        if (auto bytes = packaged::AppFileReader::ReadAllBytes(strResPath)) return bytes;
    } catch (const std::exception& e) {
        CI::LogException(e);
    }
    return LoadDataFile(strResPath);
}

void ready::EncryptGameDllBytes(std::optional<Bytes>& bytes) {
    if (!bytes) return;
    codeformat::ScrambleParams params = codeformat::ScrambleParams::FromSettings();
    GAMEDLL_ENCRYPT_KEY_HEAD = params.key_head;
    GAMEDLL_ENCRYPT_KEY = params.key;
    codeformat::Scramble(std::span<uint8_t>(*bytes), params);
}

void ready::OnUpdateResSuccess() {
    launcher::svc::Analytics().LoadingStart();
    launcher::svc::Analytics().LoadingCodeStart();
    ResetSingleTipWindows();
    StartCoroutine(OnLoadGameAssembly());
}

engine::Routine ready::OnLoadGameAssembly() {
    const bool web = IsWebPlayer();
    // Reads one code file: on a web player through a retry unit that asks the
    // player to retry for as long as it fails; elsewhere from the first source.
    std::optional<Bytes> bytes;
    auto fetchWeb = [this](const std::string& path) {
        auto unit = std::make_shared<RetryHttpGetUnit>();
        unit->url = GetGameDataPath(path);
        StartCoroutine(RetryHttpGet(unit));
        return unit;
    };

    const codeload::Module* module = nullptr;
    if (assemblySize == 0) {
        std::string packPath = CodePath(osDir, kMetadataPack);
        if (web) {
            auto unit = fetchWeb(packPath);
            while (unit->loadType != EN_LOAD_TYPE::LOADED) co_await engine::NextFrame{};
            bytes = unit->bys;
        } else {
            bytes = ReadFileAllBytes(packPath, false);
        }
        if (!bytes) {
            engine::Debug::LogError("Assembly ThirdParty bytes Is Null!");
            co_return;
        }
        const Bytes& pack = *bytes;
        const uint64_t size = pack.size();
        uint64_t pos = 0;
        for (;;) {
            if (pos + 4 > size) {
                CI::LogErrorFormat("Load-ThirdParty-dll tpPos={0} tpSize={1}", pos, size);
                break;
            }
            uint32_t length = static_cast<uint32_t>(pack[pos]) | static_cast<uint32_t>(pack[pos + 1]) << 8 |
                              static_cast<uint32_t>(pack[pos + 2]) << 16 |
                              static_cast<uint32_t>(pack[pos + 3]) << 24;
            if (pos + 4 + length > size) {
                CI::LogErrorFormat("Load-ThirdParty-dll tpPos={0} tpSize={1} headLength={2}", pos + 4, size,
                                   length);
                break;
            }
            std::span<const uint8_t> image(pack.data() + pos + 4, length);
            codeload::Loader::AddMetadataImage(image, codeload::ImageMode::Superset);
            pos += 4 + static_cast<uint64_t>(length);
            if (pos >= size) break;
        }

        std::string codePath = CodePath(osDir, kGameCode);
        if (web) {
            auto unit = fetchWeb(codePath);
            while (unit->loadType != EN_LOAD_TYPE::LOADED) co_await engine::NextFrame{};
            bytes = unit->bys;
        } else {
            bytes = ReadFileAllBytes(codePath, false);
        }
        if (!bytes) {
            engine::Debug::LogError("Assembly Game bytes Is Null!");
            co_return;
        }
        EncryptGameDllBytes(bytes);
        module = &codeload::Loader::LoadFromBytes(*bytes);
        assemblySize = static_cast<int32_t>(bytes->size());
        assemblyMD5 = CI::GetMd5Str(*bytes);
    } else {
        std::string codePath = CodePath(osDir, kGameCode);
        if (web) {
            auto unit = fetchWeb(codePath);
            while (unit->loadType != EN_LOAD_TYPE::LOADED) co_await engine::NextFrame{};
            bytes = unit->bys;
        } else {
            bytes = ReadFileAllBytes(codePath, false);
        }
        if (!bytes) {
            engine::Debug::LogError("ReLogin Assembly Game bytes Is Null!");
            co_return;
        }
        EncryptGameDllBytes(bytes);
        if (static_cast<int64_t>(bytes->size()) != assemblySize || CI::GetMd5Str(*bytes) != assemblyMD5) {
            ShowSingleTipWindows(GetStringByKey(KEY_UPDATERESENGINEGAMECHANGE), GetStringByKey(KEY_YES),
                                 [this] { OnConfirmExitApp(); });
            co_return;
        }
    }

    if (!module) {
        module = codeload::Loader::FindLoadedModule("EngineGame");
        if (!module) {
            engine::Debug::LogError("Assembly Game Is Null!");
            co_return;
        }
    }

    ui::Root::getShader = nullptr;
    ui::Button::scaleTweenButtonFunction = nullptr;

    const codeload::Type* type = module->FindType("GameManager");
    if (!type) co_return;
    using codeload::ParamType;
    const codeload::Method* method =
        type->FindMethod("CreateNew", {ParamType::Int, ParamType::Int, ParamType::String, ParamType::String});
    if (!method) co_return;

    std::string urlText = m_strReviewAppVersion + "," + m_strAppStoreURL + "," + m_strNewsURL + "," +
                          m_strChannelSwitchURL + "," + strConfURL_ + "," + strUpdateURL_ + "," +
                          STR_WEBGLCDN_URL() + "," + GetStringByKey(KEY_LOADRESFAIL);
    method->Invoke({codeload::Value(ResVersion), codeload::Value(nFullPlatformCode), codeload::Value(urlText),
                    codeload::Value(m_strServerInfo)});
}
