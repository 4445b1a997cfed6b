// Development certificates for --dev: a local certificate authority and a certificate for
// 127.0.0.1 and localhost signed by it, so that the game's LOCAL server type reaches this server
// over HTTPS with --server-ca <the authority's file>.
//
//   DevCertificates dev = EnsureDevCertificates(folderOfSecretFile);
//   // dev.CertFile / dev.KeyFile serve; dev.CaFile goes to the game
//
// Made with OpenSSL's library when missing (P-256 keys, the private keys 0600) and reused after
// that; an authority made once stays, so a game that trusts it keeps trusting the server.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace Brannoc::Server {

struct DevCertificates {
  std::filesystem::path CaFile;    // brannoc-dev-ca.pem: the authority's certificate
  std::filesystem::path CertFile;  // brannoc-dev-server.pem: the server's certificate
  std::filesystem::path KeyFile;   // brannoc-dev-server.key: the server's private key (0600)
  bool Created = false;            // whether any file was made now
};

class DevCertificateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes what is missing under folder (which must exist). Throws DevCertificateError.
DevCertificates EnsureDevCertificates(const std::filesystem::path& folder);

}  // namespace Brannoc::Server
