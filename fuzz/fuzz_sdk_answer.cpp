// The SDK bridge's answers: the first byte picks the record an answer is read
// as, the rest is the answer. A success answer that does not read gives no
// result (after a log line); a failure answer that does not read raises the
// bridge's SerializationException, which the engine's message boundary catches.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NimbraSDK/records.h"
#include "NimbraSDK/result.h"
#include "engine/log.h"

namespace {

template <typename T>
void ReadAs(const std::string& msg) {
    if (auto r = Nimbra::ResultFactory::CreateSuccessFromJson<T>(msg))
        if (auto data = r->Data()) (void)data->ToJson();
    try {
        auto f = Nimbra::ResultFactory::CreateFailFromJson<T>(msg);
        (void)f->Error()->what();
    } catch (const Nimbra::SerializationException& e) {
        (void)e.ToString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Debug::SetStderrEnabled(false), true);
    (void)quiet;
    if (size == 0) return 0;
    const std::string msg(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace Nimbra;
    switch (data[0] % 12) {
        case 0:
            ReadAs<SetupResult>(msg);
            break;
        case 1:
            ReadAs<LoginResult>(msg);
            break;
        case 2:
            ReadAs<LogoutResult>(msg);
            break;
        case 3:
            ReadAs<PurchaseResult>(msg);
            break;
        case 4:
            ReadAs<PreloadAdResult>(msg);
            break;
        case 5:
            ReadAs<ShowAdResult>(msg);
            break;
        case 6:
            ReadAs<KickOutResult>(msg);
            break;
        case 7:
            ReadAs<DownloadUrlResult>(msg);
            break;
        case 8:
            ReadAs<ShareResult>(msg);
            break;
        case 9:
            ReadAs<UpdateGameResult>(msg);
            break;
        case 10:
            ReadAs<QuitResult>(msg);
            break;
        default:
            ReadAs<LoginInfo>(msg);
            break;
    }
    return 0;
}
