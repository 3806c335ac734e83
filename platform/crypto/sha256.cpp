/*
 * Runs data through one OpenSSL digest context owned by the hasher: the constructor starts it,
 * Update extends it, and Finish reads the digest and starts it again, so one object can hash
 * several messages in turn.
 */
#include "crypto/sha256.h"

#include <openssl/evp.h>

namespace crypto {

struct Sha256Hasher::Ctx {
    struct Deleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> md{EVP_MD_CTX_new()};
};

Sha256Hasher::Sha256Hasher() : ctx_(std::make_unique<Ctx>()) {
    if (!ctx_->md || EVP_DigestInit_ex(ctx_->md.get(), EVP_sha256(), nullptr) != 1)
        throw CryptoError("SHA-256 could not start");
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Update(std::span<const uint8_t> data) {
    if (data.empty()) return;
    if (EVP_DigestUpdate(ctx_->md.get(), data.data(), data.size()) != 1) throw CryptoError("SHA-256 failed");
}

Sha256Digest Sha256Hasher::Finish() {
    Sha256Digest d{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_->md.get(), d.data(), &n) != 1 || n != d.size())
        throw CryptoError("SHA-256 failed");
    // A finalized context takes no more data until it is initialised again. If that fails, the
    // call raises and the digest just computed is not returned.
    if (EVP_DigestInit_ex(ctx_->md.get(), EVP_sha256(), nullptr) != 1)
        throw CryptoError("SHA-256 could not start");
    return d;
}

Sha256Digest Sha256(std::span<const uint8_t> data) {
    Sha256Hasher h;
    h.Update(data);
    return h.Finish();
}

}  // namespace crypto
