#include "tls_verify.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "net/certificate_check.h"

namespace net::detail {
namespace {

void FreeHost(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    OPENSSL_free(ptr);
}

// The host of the connection, owned by the TLS context so it lives exactly as long.
int HostIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeHost);
    return index;
}

std::string HostOfUrl(const char* url) {
    std::string host;
    if (!url) return host;
    CURLU* u = curl_url();
    if (!u) return host;
    if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
        curl_free(h);
    }
    curl_url_cleanup(u);
    return host;
}

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || !name) return {};
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    return len > 0 ? std::string(data, static_cast<size_t>(len)) : std::string();
}

CertificateInfo Describe(X509* cert) {
    return {NameText(X509_get_subject_name(cert)), NameText(X509_get_issuer_name(cert))};
}

bool MatchesHost(X509* cert, const std::string& host) {
    if (host.empty()) return false;
    std::string bare = host;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    unsigned char buf[16];
    if (inet_pton(AF_INET, bare.c_str(), buf) == 1 || inet_pton(AF_INET6, bare.c_str(), buf) == 1)
        return X509_check_ip_asc(cert, bare.c_str(), 0) == 1;
    return X509_check_host(cert, bare.data(), bare.size(), 0, nullptr) == 1;
}

// Replaces OpenSSL's chain check: runs it, adds the host-name check, and lets
// the process-wide policy decide. Called during the handshake, on whatever
// thread runs it; reads only the handshake's own data.
int VerifyServer(X509_STORE_CTX* store, void*) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const char* host_ptr =
        ssl ? static_cast<const char*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), HostIndex())) : nullptr;
    std::string host = host_ptr ? host_ptr : "";

    SslPolicyErrors errors = SslPolicyErrors::None;
    CertificateInfo leaf_info;
    std::vector<CertificateInfo> chain;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (!leaf) {
        errors |= SslPolicyErrors::RemoteCertificateNotAvailable;
    } else {
        leaf_info = Describe(leaf);
        if (STACK_OF(X509)* presented = X509_STORE_CTX_get0_untrusted(store)) {
            for (int i = 0; i < sk_X509_num(presented); ++i)
                chain.push_back(Describe(sk_X509_value(presented, i)));
        }
        if (chain.empty()) chain.push_back(leaf_info);
        if (X509_verify_cert(store) <= 0) errors |= SslPolicyErrors::RemoteCertificateChainErrors;
        if (!MatchesHost(leaf, host)) errors |= SslPolicyErrors::RemoteCertificateNameMismatch;
    }

    if (AcceptServerCertificate(host, leaf_info, chain, errors)) return 1;
    if (X509_STORE_CTX_get_error(store) == X509_V_OK) {
        X509_STORE_CTX_set_error(store, HasFlag(errors, SslPolicyErrors::RemoteCertificateNameMismatch)
                                            ? X509_V_ERR_HOSTNAME_MISMATCH
                                            : X509_V_ERR_APPLICATION_VERIFICATION);
    }
    return 0;
}

}  // namespace

CURLcode InstallServerCertificateCheck(CURL* curl, void* ssl_ctx, void*) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    char* url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
    std::string host = HostOfUrl(url);
    char* copy = OPENSSL_strdup(host.c_str());
    void* earlier = HostIndex() >= 0 ? SSL_CTX_get_ex_data(ctx, HostIndex()) : nullptr;
    if (!copy || HostIndex() < 0 || !SSL_CTX_set_ex_data(ctx, HostIndex(), copy)) {
        OPENSSL_free(copy);
        return CURLE_SSL_CERTPROBLEM;
    }
    OPENSSL_free(earlier);
    SSL_CTX_set_cert_verify_callback(ctx, VerifyServer, nullptr);
    return CURLE_OK;
}

}  // namespace net::detail
