/*
 * Makes an RSA key and an X.509 certificate signed with that same key, and returns both as PEM
 * text held in memory. The certificate is filled in first, signed next and written out last.
 * OpenSSL objects sit in owning pointers, and a failed check throws, so those pointers release
 * what was already made.
 */
#include "certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace sim {
namespace {

// Free must return void, which is why the BIO pointer uses BIO_free_all: BIO_free returns an int.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* pointer) const { Free(pointer); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  check(extension != nullptr, "extension");
  check(X509_add_ext(cert, extension.get(), -1) == 1, "add extension");
}

std::string drain(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied out before it is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TlsIdentity makeSelfSignedIdentity() {
  KeyPtr key(EVP_RSA_gen(2048));
  check(key != nullptr, "key generation");

  CertPtr cert(X509_new());
  check(cert != nullptr, "X509_new");
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  check(X509_set_version(cert.get(), 2) == 1, "version");
  unsigned char serial[8];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // With the top bit clear, the serial fits eight bytes in DER without a padding zero.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr, "serial");
  BN_free(number);
  // Starting a day back allows for a clock that runs behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

  X509_NAME* name = X509_get_subject_name(cert.get());
  auto text = [](const char* value) { return reinterpret_cast<const unsigned char*>(value); };
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("pickwire-lcu-sim"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text("127.0.0.1"), -1, -1, 0);
  // Copies the name, so both entries must already be in it.
  check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
  addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
  addExtension(cert.get(), NID_basic_constraints, "CA:FALSE");
  // Signing comes after the last field, since a later change would not match the signature.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  BioPtr certBio(BIO_new(BIO_s_mem()));
  BioPtr keyBio(BIO_new(BIO_s_mem()));
  check(certBio && keyBio, "BIO_new");
  check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "PEM certificate");
  check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM key");
  return {drain(certBio.get()), drain(keyBio.get())};
}

}  // namespace sim
