// Package download and unpack: the size question, one streaming GET into
// "/Update", the native unpacker into "/Version", the version re-read.
//
// The size that the version list announces only feeds the question: lists
// carry stale, rounded or negative sizes, and a transfer that ends early is
// already no response. When the list gives a SHA-256, the package must match
// it before it is unpacked. File-system errors of these steps end in the
// update-failure step like any other failure of the update, so the flow
// never stalls without a window.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "crypto/sha256.h"
#include "crypto/sha256_background.h"
#include "files/files.h"
#include "launcher/ready.h"
#include "launcher/stage_services.h"
#include "launcher/stage_util.h"
#include "net/http.h"

namespace {

constexpr std::size_t kFragmentSize = 1048576;

// What the handlers of one download share.
struct DownloadState {
    std::string path;
    // The log line of a write or digest error that ended the request; "" while none.
    std::string failure;
    // Only when the list gives a digest; hashed beside the main thread, which
    // goes on receiving and writing.
    std::unique_ptr<crypto::Sha256BackgroundHasher> sha256;
};

std::string PersistentPath(const char* suffix) {
    return engine::Engine::Current().PersistentDataPath().string() + suffix;
}

std::string LowerHex(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void ready::OnNewVersionCheckUpdate(int32_t, int32_t nSize) {
    if (nSize == 0) return;
    HideUILoading();
    if (CI::IsWIFI()) {
        OnConfirmNewVersionCheckUpdate();
        return;
    }
    float mb = static_cast<float>(nSize) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
    mb = std::max(mb, 0.01f);
    ShowDoubleTipWindows(
        FormatStringByKey(KEY_UPDATERESSIZETIP, {launcher::FormatArg(mb)}), GetStringByKey(KEY_YES),
        GetStringByKey(KEY_QUIT), [this] { OnConfirmNewVersionCheckUpdate(); },
        [this] { OnCancelNewVersionCheckUpdate(); });
}

void ready::OnConfirmNewVersionCheckUpdate() {
    launcher::svc::Analytics().UpdateResDownload();
    HideTip();
    RunDownloadUpdateRes(SelfHost());
}

void ready::OnCancelNewVersionCheckUpdate() {
    HideTip();
    CI::ApplicationQuit();
}

std::string ready::CreateNewVersionUpdateDir() {
    std::string dir = PersistentPath(STR_UPDATE_DIR);
    files::CreateDirectory(dir);
    return dir;
}

void ready::RemoveNewVersionUpdateDir() {
    files::DeleteDirectory(PersistentPath(STR_UPDATE_DIR));
}

void ready::RunDownloadUpdateRes(const MonoHost& monoHost) {
    std::string dir;
    try {
        dir = CreateNewVersionUpdateDir();
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnDownloadPackage File Error ") + e.what());
        CheckUpdateResFail();
        return;
    }
    m_strResPackagePath = dir + "/" + m_strResPackageName;
    auto host = monoHost.lock();
    if (!host || host->IsDestroyed()) return;
    host->StartCoroutine(OnDownloadUpdateRes(monoHost, m_strResPackageDataURL, m_strResPackagePath));
}

engine::Routine ready::OnDownloadUpdateRes(MonoHost monoHost, std::string strURL, std::string strSaveFile) {
    for (long f = launcher::FrameNow(); launcher::FrameNow() <= f;) co_await engine::NextFrame{};
    try {
        // Every download starts from an empty file.
        if (files::Exists(strSaveFile)) files::DeleteFile(strSaveFile);
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnDownloadPackage File Error ") + e.what());
        CheckUpdateResFail();
        co_return;
    }

    auto state = std::make_shared<DownloadState>();
    state->path = strSaveFile;
    if (!m_strResPackageSha256.empty()) {
        try {
            state->sha256 = std::make_unique<crypto::Sha256BackgroundHasher>();
        } catch (const std::exception& e) {
            CI::LogError(std::string("OnDownloadPackage Digest Error ") + e.what());
            CheckUpdateResFail();
            co_return;
        }
    }
    auto self = SelfHost();

    auto onFinished = launcher::WhileAlive(
        self, [this, monoHost, state](net::HttpRequest& request, const net::HttpResponse* response) {
            if (!state->failure.empty()) {
                CI::LogError(state->failure);
                OnDownloadUpdateResFail(state->path);
                return;
            }
            if (!response) {
                CI::LogError("OnDownloadPackage Connect Error No Response " + request.ErrorMessage());
                OnDownloadUpdateResFail(state->path);
                return;
            }
            if (!response->IsSuccess()) {
                CI::LogErrorFormat("OnDownloadPackage Connect Error {0} ", response->message);
                OnDownloadUpdateResFail(state->path);
                return;
            }
            if (!files::FileExists(state->path)) {
                CI::LogError("OnDownloadPackage Connect Error File No Exist ");
                OnDownloadUpdateResFail(state->path);
                return;
            }
            if (state->sha256) {
                std::string actual;
                try {
                    actual = crypto::ToHex(state->sha256->Finish());
                    state->sha256.reset();  // its thread ends here
                } catch (const std::exception& e) {
                    CI::LogError(std::string("OnDownloadPackage Digest Error ") + e.what());
                    OnDownloadUpdateResFail(state->path);
                    return;
                }
                if (actual != LowerHex(m_strResPackageSha256)) {
                    CI::LogErrorFormat("OnDownloadPackage Digest Mismatch {0} ", m_strResPackageName);
                    OnDownloadUpdateResFail(state->path);
                    return;
                }
            }
            RunCompressPackage(monoHost);
        });

    auto request = net::HttpRequest::Create(strURL, std::move(onFinished));
    request->SetOnDownloadProgress(
        launcher::WhileAlive(self, [this](net::HttpRequest&, int64_t downloaded, int64_t length) {
            OnNewVersionPointDownSync(downloaded, length);
        }));
    request->SetOnStreamingData(
        [state](net::HttpRequest&, const net::HttpResponse&, const uint8_t* fragment, std::size_t length) {
            try {
                std::span<const uint8_t> bytes(fragment, length);
                files::AppendAllBytes(state->path, bytes);
            } catch (const std::exception& e) {
                // Ends the request; the finished handler reports it.
                state->failure = std::string("OnDownloadPackage File Error ") + e.what();
                return false;
            }
            if (state->sha256) {
                try {
                    state->sha256->Update(std::span<const uint8_t>(fragment, length));
                } catch (const std::exception& e) {
                    state->failure = std::string("OnDownloadPackage Digest Error ") + e.what();
                    return false;
                }
            }
            return true;
        });
    request->SetStreamFragmentSize(kFragmentSize);
    request->Send();
    OnNewVersionPointDownSync(0, 100);
}

void ready::OnDownloadUpdateResFail(const std::string& strSaveFile) {
    // A partial package only takes space (a full disk stays full otherwise);
    // the next download starts from an empty file anyway.
    try {
        files::DeleteFile(strSaveFile);
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnDownloadPackage File Error ") + e.what());
    }
    CheckUpdateResFail();
}

void ready::ClearUpdateLeftovers() {
    // Nothing downloads or unpacks at start: a package in "/Update" is left
    // from a run that failed or was killed, and a plain file where a folder
    // must be would fail every update.
    const std::string update = PersistentPath(STR_UPDATE_DIR);
    const std::string version = PersistentPath(STR_VERSION_DIR);
    try {
        if (files::DirectoryExists(update)) {
            files::DeleteDirectory(update);
        } else if (files::Exists(update)) {
            CI::LogWarningFormat("ClearUpdateLeftovers removes the file {0} where a folder belongs", update);
            files::DeleteFile(update);
        }
        if (files::Exists(version) && !files::DirectoryExists(version)) {
            CI::LogWarningFormat("ClearUpdateLeftovers removes the file {0} where a folder belongs", version);
            files::DeleteFile(version);
        }
    } catch (const std::exception& e) {
        CI::LogError(std::string("ClearUpdateLeftovers ") + e.what());
    }
    // A run killed inside the unpack leaves the unpacker's own trees beside "/Version".
    try {
        if (!CI::TOOLClearLeftovers(version))
            CI::LogWarning("ClearUpdateLeftovers: the unpacker's leftovers could not all be removed");
    } catch (const std::exception& e) {
        CI::LogWarning(std::string("ClearUpdateLeftovers ") + e.what());
    }
}

void ready::OnNewVersionPointDownSync(int64_t nDownSize, int64_t nAllSize) {
    int64_t total = nAllSize == 0 ? 1 : nAllSize;
    float ratio = (static_cast<float>(nDownSize) / 1048576.0f) / (static_cast<float>(total) / 1048576.0f);
    float percent = ratio < 0 ? 0.0f : std::min(ratio, 1.0f) * 100.0f;
    SetLabelText(lblLoadingTip, FormatStringByKey(KEY_UPDATERESDOWNSYNC, {launcher::FormatArg(percent)}));
}

void ready::RunCompressPackage(const MonoHost& monoHost) {
    launcher::svc::Analytics().UpdateResDownloadDone();
    auto host = monoHost.lock();
    if (!host || host->IsDestroyed()) return;
    host->StartCoroutine(OnCompressPackage());
}

engine::Routine ready::OnCompressPackage() {
    TipStepByKey(KEY_UPDATERESCOMPRESS);
    // Lets the text be drawn before the unpacker holds the main thread.
    for (long f = launcher::FrameNow(); launcher::FrameNow() <= f;) co_await engine::NextFrame{};

    std::string dest = PersistentPath(STR_VERSION_DIR);
    try {
        files::CreateDirectory(dest);
    } catch (const std::exception& e) {
        HideTipStep();
        CI::LogError(std::string("OnUnCompressPackage File Error ") + e.what());
        CheckUpdateResFail();
        co_return;
    }
    int32_t result = -99;
    try {
        result = CI::TOOLUnCompress(m_strResPackagePath, dest);
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnUnCompressPackage :") + e.what());
    }
    for (long f = launcher::FrameNow(); launcher::FrameNow() <= f;) co_await engine::NextFrame{};

    HideTipStep();
    // The unpacker's result decides: a download folder that stays behind must
    // neither undo a good unpack nor hide a failed one's code.
    try {
        RemoveNewVersionUpdateDir();
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnUnCompressPackage Remove Error ") + e.what());
    }
    if (result < 0) {
        OnNewVersionCompressFail(result);
        co_return;
    }
    try {
        InitAndCheckResVersion();
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnUnCompressPackage File Error ") + e.what());
        CheckUpdateResFail();
        co_return;
    }
    CheckUpdateResSuccess();
}

void ready::OnNewVersionCompressFail(int32_t nErrorCode) {
    launcher::svc::Analytics().UpdateResCompressFail(nErrorCode);
    HideUILoading();
    CI::LogErrorFormat("EngineLauncherRes: Compress Resource Fail By Code {0}", nErrorCode);
    ShowDoubleTipWindows(
        FormatStringByKey(KEY_UPDATERESCOMPRESSFAIL, {launcher::FormatArg(nErrorCode)}),
        GetStringByKey(KEY_YES), GetStringByKey(KEY_QUIT), [this] { StartStepByUpdateRes(); },
        [this] { OnCancelNewVersionCheckUpdate(); });
}

void ready::CheckUpdateResSuccess() {
    launcher::svc::Analytics().UpdateResSuccess();
    OnUpdateResSuccess();
}
