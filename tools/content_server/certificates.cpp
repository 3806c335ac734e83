/*
 * Builds a two-level certificate chain with OpenSSL: a self-signed CA and one server certificate
 * signed with the CA's key. Both go through the same steps: NewKey makes a key, NewCertificate
 * fills in the common fields, AddExtension adds the extensions, and the signature comes last
 * because it covers everything set before it. Errors reach the caller as exceptions thrown by
 * Fail.
 */
#include "certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace content_server::detail {
namespace {

// Takes the oldest entry from OpenSSL's error queue. With an empty queue e is 0 and the message
// ends after what.
[[noreturn]] void Fail(const std::string& what) {
    unsigned long e = ERR_get_error();
    char buf[256] = {};
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    throw std::runtime_error("content server certificates: " + what + (e ? std::string(": ") + buf : ""));
}

std::unique_ptr<EVP_PKEY, KeyFree> NewKey() {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) Fail("key generation");
    return key;
}

// Some values are computed from the certificates in the context: "hash" reads the public key of
// cert, "keyid:always" reads the key identifier of issuer. Those must be set before the call. A
// self-signed certificate is passed as both.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) Fail("extension " + value);
    // -1 appends. The certificate stores its own copy, so ext is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::unique_ptr<X509, X509Free> NewCertificate(const std::string& common_name, EVP_PKEY* key) {
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!cert) Fail("certificate");
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) Fail("serial number");
    // With the top bit clear the number needs no leading zero byte in DER, so it stays within 16
    // bytes: 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // A little in the past, so clocks that disagree slightly still accept it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Dunmoss test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    return cert;
}

}  // namespace

Credentials MakeCredentials(const std::vector<std::string>& names) {
    Credentials c;
    auto ca_key = NewKey();
    c.ca = NewCertificate("Dunmoss Test CA", ca_key.get());
    X509_set_issuer_name(c.ca.get(), X509_get_subject_name(c.ca.get()));
    AddExtension(c.ca.get(), c.ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(c.ca.get(), c.ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(c.ca.get(), c.ca.get(), NID_subject_key_identifier, "hash");
    // ca_key is a local and is not returned, so nothing more can be signed by this CA after
    // MakeCredentials ends.
    if (!X509_sign(c.ca.get(), ca_key.get(), EVP_sha256())) Fail("signing the CA");

    c.key = NewKey();
    c.certificate = NewCertificate("Dunmoss content server", c.key.get());
    X509_set_issuer_name(c.certificate.get(), X509_get_subject_name(c.ca.get()));
    AddExtension(c.certificate.get(), c.ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(c.certificate.get(), c.ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(c.certificate.get(), c.ca.get(), NID_ext_key_usage, "serverAuth");
    // Copies the CA's subject key identifier, so that extension must already be on the CA.
    AddExtension(c.certificate.get(), c.ca.get(), NID_authority_key_identifier, "keyid:always");
    std::string san;
    for (const auto& n : names) san += (san.empty() ? "" : ",") + n;
    if (!san.empty()) AddExtension(c.certificate.get(), c.ca.get(), NID_subject_alt_name, san);
    if (!X509_sign(c.certificate.get(), ca_key.get(), EVP_sha256())) Fail("signing the server certificate");

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || !PEM_write_bio_X509(bio.get(), c.ca.get())) Fail("CA PEM");
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own buffer, so the text is copied before bio is freed.
    c.ca_pem.assign(data, static_cast<size_t>(len));
    return c;
}

}  // namespace content_server::detail
