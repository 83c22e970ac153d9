#pragma once
// A self-signed certificate for 127.0.0.1, made fresh at each start, like the
// League client's own loopback certificate that no client can verify.
#include <string>

namespace sim {

struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

// RSA 2048, SHA-256, CN and subjectAltName 127.0.0.1; throws std::runtime_error.
TlsIdentity makeSelfSignedIdentity();

}  // namespace sim
