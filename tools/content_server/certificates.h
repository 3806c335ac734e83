#pragma once
// Certificates made in memory when the server starts: a CA and a server
// certificate that it signs.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace content_server::detail {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct Credentials {
    std::unique_ptr<X509, X509Free> ca;
    std::unique_ptr<X509, X509Free> certificate;
    std::unique_ptr<EVP_PKEY, KeyFree> key;  // the server certificate's key
    std::string ca_pem;
};

// names: subjectAltName entries ("IP:127.0.0.1", "DNS:localhost"). Throws on failure.
Credentials MakeCredentials(const std::vector<std::string>& names);

}  // namespace content_server::detail
