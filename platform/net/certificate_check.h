#pragma once
// The process-wide server-certificate check. Every TLS handshake of the HTTP
// clients first verifies the chain against the CA bundle and the host name,
// turns the outcome into policy-error flags and then asks the installed check.
// A connection goes on only when there is no policy error AND the check (if one
// is installed) accepts: the check can refuse a server, never rescue one.
//
// The check may be called on any thread (a handshake may run between frames),
// so it must keep no state and read only its arguments. It is a plain function,
// never a pointer to an object that could be destroyed while a handshake runs.
#include <cstdint>
#include <string>
#include <vector>

namespace net {

// What was wrong with the server's certificate; a set of flags.
enum class SslPolicyErrors : std::uint32_t {
    None = 0,
    RemoteCertificateNotAvailable = 1,  // the server sent no certificate
    RemoteCertificateNameMismatch = 2,  // the certificate does not name the host
    RemoteCertificateChainErrors = 4,   // untrusted, expired, malformed... chain
};

constexpr SslPolicyErrors operator|(SslPolicyErrors a, SslPolicyErrors b) {
    return static_cast<SslPolicyErrors>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr SslPolicyErrors operator&(SslPolicyErrors a, SslPolicyErrors b) {
    return static_cast<SslPolicyErrors>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr SslPolicyErrors& operator|=(SslPolicyErrors& a, SslPolicyErrors b) {
    return a = a | b;
}
constexpr bool HasFlag(SslPolicyErrors set, SslPolicyErrors flag) {
    return (set & flag) != SslPolicyErrors::None;
}

// One certificate as the check sees it (one-line RFC 2253 names).
struct CertificateInfo {
    std::string subject;
    std::string issuer;
};

// Who asked (the host the client connects to), the server's certificate, the
// chain the server presented (leaf first), and the policy errors found. The
// certificate and chain are empty when the server sent none.
using ServerCertificateValidationCallback = bool (*)(const std::string& host,
                                                     const CertificateInfo& certificate,
                                                     const std::vector<CertificateInfo>& chain,
                                                     SslPolicyErrors ssl_policy_errors);

// Installs the check (replacing the earlier one; nullptr removes it). Safe to
// call while another thread runs a handshake: the swap is atomic.
void SetServerCertificateValidationCallback(ServerCertificateValidationCallback callback);
ServerCertificateValidationCallback GetServerCertificateValidationCallback();

// The decision of one handshake: no policy error, and the installed check (if
// any) accepts. Used by the clients; public so tests can pin the rule.
bool AcceptServerCertificate(const std::string& host, const CertificateInfo& certificate,
                             const std::vector<CertificateInfo>& chain, SslPolicyErrors ssl_policy_errors);

}  // namespace net
