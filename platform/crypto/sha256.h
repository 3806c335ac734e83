#pragma once
// SHA-256 over OpenSSL 3 EVP, one shot and streaming (for files that arrive in
// pieces). Failures raise crypto::CryptoError.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "crypto/crypto.h"

namespace crypto {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::span<const uint8_t> data);

class Sha256Hasher {
  public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;
    void Update(std::span<const uint8_t> data);
    // Ends the hash; the hasher starts over afterwards.
    Sha256Digest Finish();

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

}  // namespace crypto
