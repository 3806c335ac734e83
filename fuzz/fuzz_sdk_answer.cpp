// The SDK bridge's answers: the first byte picks the record an answer is read
// as, the rest is the answer. A success answer that does not read gives no
// result (after a log line); a failure answer that does not read raises the
// bridge's SerializationException, which the engine's message boundary catches.
//
// A first byte of 0xF0 or above builds a login answer around a known identity
// token instead: the rest of the input, cut in two around the key and the
// token (quoted plainly or with unicode escapes), encoded as a JSON string up
// to three times and perhaps cut short. A failure entry that holds the token
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

constexpr std::string_view kToken = "Tk9ZqSecretTok3n";
constexpr std::string_view kTokenStart = kToken.substr(0, 4);  // what a cut keeps at least

void CheckTokenStaysOut(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const unsigned shape = data[1], split = data[2] | (data[3] << 8);
    std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (rest.find(kTokenStart) != std::string::npos) return;  // the input spelled the token itself
    size_t at = split % (rest.size() + 1);
    // Quotes as written, or as unicode escapes (a key inside a string of the input).
    const std::string q = shape & 16 ? "\\u0022" : "\"";
    std::string answer =
        rest.substr(0, at) + q + "identityToken" + q + ":" + q + std::string(kToken) + q + rest.substr(at);
    for (unsigned k = 0; k < shape % 4; ++k) {
        try {
            answer = nlohmann::json(answer).dump();
        } catch (const nlohmann::json::exception&) {
            return;  // not UTF-8: no writer would encode it
        }
    }
    if (shape & 4) {
        // Cut inside or after the token, keeping its start.
        size_t keep = answer.find(kToken) + kTokenStart.size();
        answer.resize(keep + split % (answer.size() - keep + 1));
    }
    engine::LogCapture log;
    if (shape & 8)
        (void)Nimbra::ResultFactory::CreateSuccessFromJson<Nimbra::LoginInfo>(answer);
    else
        (void)Nimbra::ResultFactory::CreateSuccessFromJson<Nimbra::LoginResult>(answer);
    for (const auto& line : log.Lines())
        if (line.find(kTokenStart) != std::string::npos) std::abort();  // the token shown
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Debug::SetStderrEnabled(false), true);
    (void)quiet;
    if (size == 0) return 0;
    if (data[0] >= 0xF0) {
        CheckTokenStaysOut(data, size);
        return 0;
    }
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
