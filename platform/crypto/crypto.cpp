#include "crypto.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace crypto {
namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

CipherCtx NewCipherCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("cipher context could not be made");
    return ctx;
}

// EVP works with int lengths.
int CheckedLength(size_t n) {
    if (n > static_cast<size_t>(INT32_MAX - 64)) throw CryptoError("input too large");
    return static_cast<int>(n);
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string ToString(std::span<const uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Aes128Cbc::Aes128Cbc(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
    if (key.size() != kKeySize) throw CryptoError("AES-128 key must be 16 bytes");
    if (iv.size() != kBlockSize) throw CryptoError("AES IV must be 16 bytes");
    std::copy(key.begin(), key.end(), key_.begin());
    std::copy(iv.begin(), iv.end(), iv_.begin());
}

Bytes Aes128Cbc::Encrypt(std::span<const uint8_t> plain) const {
    auto ctx = NewCipherCtx();
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key_.data(), iv_.data()) != 1)
        throw CryptoError("encryption could not start");
    Bytes out(plain.size() + kBlockSize);
    int n1 = 0, n2 = 0;
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &n1, plain.data(), CheckedLength(plain.size())) != 1)
        throw CryptoError("encryption failed");
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) throw CryptoError("encryption failed");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

Bytes Aes128Cbc::Decrypt(std::span<const uint8_t> cipher) const {
    if (cipher.empty() || cipher.size() % kBlockSize != 0)
        throw CryptoError("the input is not a whole number of cipher blocks");
    auto ctx = NewCipherCtx();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key_.data(), iv_.data()) != 1)
        throw CryptoError("decryption could not start");
    Bytes out(cipher.size() + kBlockSize);
    int n1 = 0, n2 = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &n1, cipher.data(), CheckedLength(cipher.size())) != 1)
        throw CryptoError("decryption failed");
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) throw CryptoError("padding is invalid");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

struct Md5Hasher::Ctx {
    struct Deleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> md{EVP_MD_CTX_new()};
};

Md5Hasher::Md5Hasher() : ctx_(std::make_unique<Ctx>()) {
    if (!ctx_->md || EVP_DigestInit_ex(ctx_->md.get(), EVP_md5(), nullptr) != 1)
        throw CryptoError("MD5 could not start");
}

Md5Hasher::~Md5Hasher() = default;

void Md5Hasher::Update(std::span<const uint8_t> data) {
    if (data.empty()) return;
    if (EVP_DigestUpdate(ctx_->md.get(), data.data(), data.size()) != 1) throw CryptoError("MD5 failed");
}

Md5Digest Md5Hasher::Finish() {
    Md5Digest d{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_->md.get(), d.data(), &n) != 1 || n != d.size())
        throw CryptoError("MD5 failed");
    if (EVP_DigestInit_ex(ctx_->md.get(), EVP_md5(), nullptr) != 1) throw CryptoError("MD5 could not start");
    return d;
}

Md5Digest Md5(std::span<const uint8_t> data) {
    Md5Hasher h;
    h.Update(data);
    return h.Finish();
}

std::string ToHex(std::span<const uint8_t> bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string Base64Encode(std::span<const uint8_t> data) {
    if (data.empty()) return {};
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                            CheckedLength(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsSpace(c)) clean.push_back(c);
    if (clean.empty()) return {};
    if (clean.size() % 4 != 0) throw CryptoError("the input is not a valid Base64 text: wrong length");
    size_t pad = 0;
    if (clean.back() == '=') ++pad;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++pad;
    for (size_t i = 0; i < clean.size() - pad; ++i)
        if (!IsBase64Char(clean[i])) throw CryptoError("the input is not a valid Base64 text: bad character");
    Bytes out(clean.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                            CheckedLength(clean.size()));
    if (n < 0) throw CryptoError("the input is not a valid Base64 text");
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace crypto
