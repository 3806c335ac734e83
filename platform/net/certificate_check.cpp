#include "net/certificate_check.h"

#include <atomic>

namespace net {
namespace {
// Lock-free so a handshake on any thread can read it while the main thread swaps it.
std::atomic<ServerCertificateValidationCallback> g_callback{nullptr};
static_assert(std::atomic<ServerCertificateValidationCallback>::is_always_lock_free);
}  // namespace

void SetServerCertificateValidationCallback(ServerCertificateValidationCallback callback) {
    g_callback.store(callback, std::memory_order_release);
}

ServerCertificateValidationCallback GetServerCertificateValidationCallback() {
    return g_callback.load(std::memory_order_acquire);
}

bool AcceptServerCertificate(const std::string& host, const CertificateInfo& certificate,
                             const std::vector<CertificateInfo>& chain, SslPolicyErrors ssl_policy_errors) {
    bool accepted = ssl_policy_errors == SslPolicyErrors::None;
    // The check is asked on every handshake, also when the verdict is already a refusal.
    if (auto callback = GetServerCertificateValidationCallback()) {
        if (!callback(host, certificate, chain, ssl_policy_errors)) accepted = false;
    }
    return accepted;
}

}  // namespace net
