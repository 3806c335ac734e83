#include "result.h"

#include <regex>

#include "engine/log.h"

namespace Nimbra {

Error::Error(std::optional<std::string> error, std::optional<std::string> message,
             std::optional<std::string> detailMessage)
    : code_(std::move(error)), message_(std::move(message)), detail_message_(std::move(detailMessage)) {}

Error Error::CreateFromJson(const std::string& json) {
    auto wire = Serializable::FromJson<_Error>(std::string_view(json));
    if (!wire) return Error(std::nullopt, std::nullopt, std::nullopt);
    return Error(wire->error, wire->message, wire->detailMessage);
}

namespace detail {

// A login answer carries the account's identity token: the failure entry shows
// the answer text with the token's value masked, and the reader's message
// without the piece of text it last read (which may be part of the token).
std::string RedactIdentityToken(const std::string& text) {
    static const std::regex token(R"re(("identityToken"\s*:\s*)"(?:[^"\\]|\\.)*("|$))re", std::regex::icase);
    return std::regex_replace(text, token, "$1\"<redacted>\"");
}

void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e) {
    std::string cause = e.Message();
    if (auto at = cause.find("; last read: "); at != std::string::npos) cause.erase(at);
    engine::Debug::LogError("NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> " +
                            RedactIdentityToken(json) + "\n\t<TARGET> $" + target + "\n\t<CAUSE> $" + cause +
                            " " + e.StackTrace());
}

}  // namespace detail
}  // namespace Nimbra
