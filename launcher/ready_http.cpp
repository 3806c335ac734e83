// The GET helper of the launcher and the retry unit on top of it.
//
// HttpGet tries the streaming client first and, when that attempt fails, the
// simple client once more with a time-out; the caller hears exactly one of its
// two callbacks. Both clients deliver on the main thread inside a frame.
#include <chrono>
#include <utility>

#include "launcher/ready.h"
#include "launcher/stage_util.h"
#include "net/http.h"

namespace launcher {

DateTime ServerDateFromHeader(const std::optional<std::string>& header) {
    if (!header) return DateTime::Now();
    auto when = net::ParseHttpDate(*header);
    if (!when) return DateTime::Now();
    auto since_epoch = std::chrono::duration_cast<DateTime::Ticks>(when->time_since_epoch()).count();
    int64_t ticks = DateTime::kUnixEpochTicks + since_epoch;
    if (ticks < 0 || ticks > DateTime::kMaxTicks) return DateTime::Now();
    return DateTime(ticks, DateTimeKind::Utc).ToLocalTime();
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace launcher

namespace {

using launcher::Guarded;

// The second attempt, a routine on the caller's host.
engine::Routine HttpGetSecondAttempt(std::string url, int timeoutSeconds, ready::HttpSuccess actionSuccess,
                                     ready::HttpFail actionFail) {
    auto request = net::WebRequest::Get(url);
    request->SetTimeout(timeoutSeconds);
    request->Send();
    while (!request->IsDone()) co_await engine::NextFrame{};
    if (request->Error() || !request->DownloadedData()) {
        Guarded([&] {
            if (actionFail) actionFail();
        });
        co_return;
    }
    for (long f = launcher::FrameNow(); launcher::FrameNow() <= f;) co_await engine::NextFrame{};
    // An empty body is no body, as on the first attempt.
    std::optional<ready::Bytes> body;
    if (!request->DownloadedData()->empty()) body = *request->DownloadedData();
    auto date = launcher::ServerDateFromHeader(request->GetResponseHeader("DATE"));
    Guarded([&] {
        if (actionSuccess) actionSuccess(body, date);
    });
}

}  // namespace

void ready::HttpGet(const MonoHost& monoHost, const std::string& strUrl, HttpSuccess actionSuccess,
                    HttpFail actionFail) {
    auto host = monoHost.lock();
    if (!host || host->IsDestroyed()) return;
    auto onFinished = [monoHost, strUrl, actionSuccess, actionFail](net::HttpRequest&,
                                                                    const net::HttpResponse* response) {
        if (response && response->IsSuccess()) {
            // No body (a 304) and an empty one both reach the caller as none.
            std::optional<Bytes> body;
            if (!response->data.empty()) body = response->data;
            auto date = launcher::ServerDateFromHeader(response->GetHeader("DATE"));
            Guarded([&] {
                if (actionSuccess) actionSuccess(body, date);
            });
            return;
        }
        Guarded([&] {
            auto h = monoHost.lock();
            if (!h || h->IsDestroyed()) return;
            h->StartCoroutine(HttpGetSecondAttempt(strUrl, WEB_GET_TIMEOUT, actionSuccess, actionFail));
        });
    };
    // A URL that does not parse fails through the finished callback on a later
    // frame, so it reaches actionFail like any other failure.
    net::HttpRequest::Create(strUrl, std::move(onFinished))->Send();
}

std::string ready::GetRandomParam() const {
    auto text = launcher::TryFormat(
        "?t={0}",
        std::vector<launcher::FormatArg>{launcher::FormatArg(CI::GetTimeStamp(launcher::DateTime::Now()))});
    return text.value_or("");
}

engine::Routine ready::RetryHttpGet(std::shared_ptr<RetryHttpGetUnit> unit) {
    if (!unit) {
        CI::LogError("RetryHttpGet Unit Is Null Error");
        co_return;
    }
    unit->loadType = EN_LOAD_TYPE::INIT;
    // One action serves every retry of this run; made at the first failure.
    Action retry;
    for (;;) {
        switch (unit->loadType) {
            case EN_LOAD_TYPE::INIT: {
                unit->loadType = EN_LOAD_TYPE::LOADING;
                std::weak_ptr<RetryHttpGetUnit> weak = unit;
                HttpGet(
                    SelfHost(), unit->url,
                    [weak](const std::optional<Bytes>& body, const launcher::DateTime&) {
                        auto u = weak.lock();
                        if (!u) return;
                        if (body) {
                            u->bys = body;
                            u->loadType = EN_LOAD_TYPE::LOADED;
                        } else {
                            CI::LogErrorFormat("RetryHttpGet RootContent is Null {0}", u->url);
                            u->loadType = EN_LOAD_TYPE::LOADERROR;
                        }
                    },
                    [weak] {
                        auto u = weak.lock();
                        if (!u) return;
                        CI::LogErrorFormat("RetryHttpGet Fail {0}", u->url);
                        u->loadType = EN_LOAD_TYPE::LOADERROR;
                    });
                break;
            }
            case EN_LOAD_TYPE::LOADED:
            case EN_LOAD_TYPE::TERMINATION:
                co_return;
            case EN_LOAD_TYPE::LOADERROR: {
                unit->loadType = EN_LOAD_TYPE::LOADWAITCONTINUE;
                if (!retry) {
                    std::weak_ptr<RetryHttpGetUnit> weak = unit;
                    retry = [this, weak] {
                        HideTip();
                        if (auto u = weak.lock()) u->loadType = EN_LOAD_TYPE::INIT;
                    };
                }
                std::string text = unit->retryTip.empty() ? GetStringByKey(KEY_LOADRESFAIL) : unit->retryTip;
                ShowSingleTipWindows(text, GetStringByKey(KEY_YES), retry);
                break;
            }
            default:
                break;
        }
        for (long f = launcher::FrameNow(); launcher::FrameNow() <= f;) co_await engine::NextFrame{};
    }
}
