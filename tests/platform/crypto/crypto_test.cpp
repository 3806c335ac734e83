#include "crypto/crypto.h"

#include <gtest/gtest.h>

using namespace crypto;

namespace {

Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

const Bytes kNistKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kNistIv = FromHex("000102030405060708090a0b0c0d0e0f");

}  // namespace

TEST(Aes128Cbc, MatchesTheStandardVectorAndPadsAWholeBlock) {
    Aes128Cbc aes(kNistKey, kNistIv);
    Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    Bytes cipher = aes.Encrypt(plain);
    ASSERT_EQ(cipher.size(), 32u);  // a full block of padding follows a whole block
    EXPECT_EQ(ToHex(std::span(cipher).first(16)), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(aes.Decrypt(cipher), plain);
}

TEST(Aes128Cbc, RoundTripsEveryLengthAroundTheBlockSize) {
    Aes128Cbc aes(AsBytes("PlumGardenRivers"), AsBytes("8406172593061847"));
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        Bytes plain(n);
        for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7);
        Bytes cipher = aes.Encrypt(plain);
        EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16) << n;
        EXPECT_EQ(aes.Decrypt(cipher), plain) << n;
    }
}

TEST(Aes128Cbc, RejectsBadKeysAndBadCipherTexts) {
    EXPECT_THROW(Aes128Cbc(AsBytes("short"), kNistIv), CryptoError);
    EXPECT_THROW(Aes128Cbc(kNistKey, AsBytes("0123456789abcdefX")), CryptoError);
    Aes128Cbc aes(kNistKey, kNistIv);
    EXPECT_THROW(aes.Decrypt({}), CryptoError);
    EXPECT_THROW(aes.Decrypt(Bytes(15)), CryptoError);
    // A block that decrypts to garbage almost never ends in valid padding; the
    // other key's output is such a block.
    Aes128Cbc other(AsBytes("0000000000000000"), kNistIv);
    Bytes wrong = other.Encrypt(AsBytes("some text that is long"));
    EXPECT_THROW(aes.Decrypt(wrong), CryptoError);
}

TEST(Aes128Cbc, ErrorsCarryNoData) {
    Aes128Cbc aes(kNistKey, kNistIv);
    try {
        aes.Decrypt(AsBytes("secretsecret!"));
        FAIL();
    } catch (const CryptoError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
}

TEST(Md5, KnownDigestsOneShotAndStreaming) {
    EXPECT_EQ(ToHex(Md5({})), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ToHex(Md5(AsBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
    std::string text = "The quick brown fox jumps over the lazy dog";
    Md5Hasher h;
    h.Update(AsBytes(std::string_view(text).substr(0, 10)));
    h.Update({});
    h.Update(AsBytes(std::string_view(text).substr(10)));
    EXPECT_EQ(ToHex(h.Finish()), "9e107d9d372bb6826bd81d3542a419d6");
    // The hasher starts over after Finish.
    h.Update(AsBytes("abc"));
    EXPECT_EQ(ToHex(h.Finish()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Base64, StandardVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        EXPECT_EQ(Base64Encode(AsBytes(c.plain)), c.encoded);
        EXPECT_EQ(ToString(Base64Decode(c.encoded)), c.plain);
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    std::string enc = Base64Encode(all);
    EXPECT_EQ(enc.find('\n'), std::string::npos);
    EXPECT_EQ(Base64Decode(enc), all);
}

TEST(Base64, RejectsWhatIsNotBase64AndSkipsWhiteSpace) {
    for (const char* bad : {"Zg=", "Zm9", "Zm9v!A==", "Z===", "====", "Zg==Zg==", "=Zm9", "Zm-v"})
        EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
    EXPECT_EQ(ToString(Base64Decode(" Zm9v\r\nYmFy ")), "foobar");
}
