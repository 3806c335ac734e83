#pragma once
// Cryptographic and encoding primitives over OpenSSL 3 EVP: AES-128 in CBC mode
// with PKCS#7 padding, MD5 (one shot and streaming) and standard Base64.
// Every failure raises crypto::CryptoError; its message never carries the data
// that was being processed.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crypto {

using Bytes = std::vector<uint8_t>;

class CryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::span<const uint8_t> AsBytes(std::string_view text);
std::string ToString(std::span<const uint8_t> bytes);

// AES with a 128-bit key, CBC mode, PKCS#7 padding; one fixed IV per cipher.
class Aes128Cbc {
  public:
    static constexpr size_t kKeySize = 16;
    static constexpr size_t kBlockSize = 16;

    // Raises CryptoError unless key and iv are 16 bytes each.
    Aes128Cbc(std::span<const uint8_t> key, std::span<const uint8_t> iv);

    // The whole input in one final-block transformation; the result is a
    // whole number of blocks (an empty input gives one block of padding).
    Bytes Encrypt(std::span<const uint8_t> plain) const;
    // Raises CryptoError for a length that is not a whole number of blocks
    // (empty included) and for wrong padding.
    Bytes Decrypt(std::span<const uint8_t> cipher) const;

  private:
    std::array<uint8_t, kKeySize> key_{};
    std::array<uint8_t, kBlockSize> iv_{};
};

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(std::span<const uint8_t> data);

// For data that arrives in pieces (large files).
class Md5Hasher {
  public:
    Md5Hasher();
    ~Md5Hasher();
    Md5Hasher(const Md5Hasher&) = delete;
    Md5Hasher& operator=(const Md5Hasher&) = delete;
    void Update(std::span<const uint8_t> data);
    // Ends the hash; the hasher starts over afterwards.
    Md5Digest Finish();

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

// Lower-case hexadecimal pairs, no separator.
std::string ToHex(std::span<const uint8_t> bytes);

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::span<const uint8_t> data);
// Accepts the standard alphabet with its padding; ASCII white space between the
// characters is skipped. Anything else (a wrong length, a stray character,
// padding in the middle) raises CryptoError.
Bytes Base64Decode(std::string_view text);

}  // namespace crypto
