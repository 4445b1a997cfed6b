/*
 * Keeps a self-signed authority and a server certificate signed by it as PEM files in one folder.
 * EnsureDevCertificates settles the authority first, because its key signs the server certificate,
 * and reads an existing pair back instead of replacing it. New certificates are built and signed
 * in memory, then each key or certificate goes to disk through WriteFile. Failures noticed on the
 * way end in Fail, which throws DevCertificateError.
 */
#include "server/dev_certificates.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace Brannoc::Server {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void Fail(const std::string& what) { throw DevCertificateError("--dev: " + what); }

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  if (!key) Fail("cannot make a key");
  return key;
}

// The context lets OpenSSL derive values such as key identifiers from cert and issuer, so the
// public key must be set before this is called. X509_add_ext stores a copy, hence the free.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext || X509_add_ext(cert, ext, -1) != 1) Fail("cannot add a certificate extension");
  X509_EXTENSION_free(ext);
}

// A certificate for key, named common_name, signed by issuer_key (itself when issuer is null).
CertPtr NewCertificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long days, bool authority) {
  CertPtr cert(X509_new(), &X509_free);
  if (!cert) Fail("cannot make a certificate");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the DER integer within 16 bytes: a first byte of 0xFF becomes 0x7F
  // and needs no leading zero byte.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Valid from an hour ago, so a client whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brannoc development"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // When self-signed, the issuer name is copied from this certificate's own subject, so the
  // subject has to be filled in first.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    // With pathlen:0 the authority can sign server certificates but no further authorities.
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Taken from the signer's subject key identifier, which the authority branch adds.
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) Fail("cannot sign a certificate");
  return cert;
}

// Writes through a temporary file renamed into place, so a file is either whole or absent.
template <class WriteFn>
void WriteFile(const std::filesystem::path& path, mode_t mode, WriteFn write) {
  const std::filesystem::path temp = path.string() + ".new";
  ::unlink(temp.c_str());
  // The mode applies from creation, so a private key is never on disk with wider permissions, and
  // O_EXCL refuses a file that someone else put there.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) Fail(temp.string() + ": cannot create");
  // From here the FILE owns fd and fclose closes it; only the failure branch closes fd itself.
  FILE* file = ::fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    Fail(temp.string() + ": cannot open");
  }
  // fflush must precede fsync, which only sees bytes that have left the stdio buffer.
  const bool ok = write(file) == 1 && std::fflush(file) == 0 && ::fsync(fd) == 0;
  std::fclose(file);
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    Fail(path.string() + ": cannot write");
  }
}

// Written without a passphrase, so ReadKey needs none and the file mode alone protects it.
void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
  WriteFile(path, 0600, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr); });
}
void WriteCert(const std::filesystem::path& path, X509* cert) {
  WriteFile(path, 0644, [&](FILE* f) { return PEM_write_X509(f, cert); });
}

KeyPtr ReadKey(const std::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) Fail(path.string() + ": cannot read");
  KeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr), &EVP_PKEY_free);
  std::fclose(f);
  if (!key) Fail(path.string() + ": not a PEM private key");
  return key;
}
CertPtr ReadCert(const std::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) Fail(path.string() + ": cannot read");
  CertPtr cert(PEM_read_X509(f, nullptr, nullptr, nullptr), &X509_free);
  std::fclose(f);
  if (!cert) Fail(path.string() + ": not a PEM certificate");
  return cert;
}

}  // namespace

DevCertificates EnsureDevCertificates(const std::filesystem::path& folder) {
  DevCertificates out;
  out.CaFile = folder / "brannoc-dev-ca.pem";
  const std::filesystem::path ca_key_file = folder / "brannoc-dev-ca.key";
  out.CertFile = folder / "brannoc-dev-server.pem";
  out.KeyFile = folder / "brannoc-dev-server.key";
  namespace fs = std::filesystem;

  KeyPtr ca_key(nullptr, &EVP_PKEY_free);
  CertPtr ca(nullptr, &X509_free);
  // Both halves are needed: the certificate names the issuer and the key signs, so with either
  // missing a new pair is made.
  if (fs::exists(out.CaFile) && fs::exists(ca_key_file)) {
    ca_key = ReadKey(ca_key_file);
    ca = ReadCert(out.CaFile);
  } else {
    ca_key = NewKey();
    ca = NewCertificate(ca_key.get(), "Brannoc development authority", nullptr, ca_key.get(), 3650, true);
    WriteKey(ca_key_file, ca_key.get());
    WriteCert(out.CaFile, ca.get());
    out.Created = true;
    // A new authority: a server certificate from an older one would not be trusted.
    fs::remove(out.CertFile);
    fs::remove(out.KeyFile);
  }
  // A certificate fits only its own key, so one missing file means that both are made again.
  if (!fs::exists(out.CertFile) || !fs::exists(out.KeyFile)) {
    KeyPtr key = NewKey();
    CertPtr cert = NewCertificate(key.get(), "localhost", ca.get(), ca_key.get(), 825, false);
    WriteKey(out.KeyFile, key.get());
    WriteCert(out.CertFile, cert.get());
    out.Created = true;
  }
  return out;
}

}  // namespace Brannoc::Server
