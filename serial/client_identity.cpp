#include "serial/client_identity.h"

#include <QFile>
#include <QtGlobal>

#include <memory>

#ifdef ZELQON_WITH_OPENSSL
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace zelqon {

namespace {

#ifdef ZELQON_WITH_OPENSSL

template <auto free>
struct Freer {
  template <typename T>
  void operator()(T* pointer) const {
    free(pointer);
  }
};
using Bio = std::unique_ptr<BIO, Freer<BIO_free>>;
using PrivateKey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using X509Certificate = std::unique_ptr<X509, Freer<X509_free>>;

// Asked for a passphrase: notes it and gives none, so the key stays locked.
int refusePassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* asked) {
  *static_cast<bool*>(asked) = true;
  return -1;
}

// OpenSSL reads every kind of key, Ed25519 too, which QSslKey has no
// algorithm for; Qt then takes the key as an opaque handle.
std::variant<QSslKey, KeyProblem> privateKeyOf(const QByteArray& pem, const QSslCertificate& certificate) {
  const Bio keyBytes(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  bool asked = false;
  PrivateKey key(keyBytes ? PEM_read_bio_PrivateKey(keyBytes.get(), nullptr, refusePassphrase, &asked) : nullptr);
  ERR_clear_error();
  if (!key)
    return asked ? KeyProblem::NeedsPassphrase : KeyProblem::NotAKey;

  const QByteArray der = certificate.toDer();
  const auto* derBytes = reinterpret_cast<const unsigned char*>(der.constData());
  const X509Certificate x509(d2i_X509(nullptr, &derBytes, long(der.size())));
  if (!x509 || EVP_PKEY_eq(X509_get0_pubkey(x509.get()), key.get()) != 1) {
    ERR_clear_error();
    return KeyProblem::DoesNotMatch;
  }
  // QSslKey owns the handle from here and frees it (an RSA or EC key it
  // copies into its own form and frees the handle at once).
  QSslKey qtKey(Qt::HANDLE(key.release()), QSsl::PrivateKey);
  if (qtKey.isNull())
    return KeyProblem::NotAKey;
  return qtKey;
}

#else

// An Ed25519 key in PKCS #8: its algorithm's identifier, 1.3.101.112.
bool isEd25519(const QByteArray& pem) {
  const QByteArray begin("-----BEGIN PRIVATE KEY-----");
  const qsizetype start = pem.indexOf(begin);
  const qsizetype end = pem.indexOf("-----END PRIVATE KEY-----");
  if (start < 0 || end < start)
    return false;
  const QByteArray body = pem.mid(start + begin.size(), end - start - begin.size());
  return QByteArray::fromBase64(body.simplified().replace(' ', "")).contains(QByteArray("\x06\x03\x2b\x65\x70", 5));
}

// Without OpenSSL, as on Windows, QSslKey reads RSA and EC keys only. Whether
// the key matches the certificate is left to the handshake, which refuses a
// pair that does not.
std::variant<QSslKey, KeyProblem> privateKeyOf(const QByteArray& pem, const QSslCertificate& /*certificate*/) {
  if (pem.contains("ENCRYPTED"))
    return KeyProblem::NeedsPassphrase;
  for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
    QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    if (!key.isNull())
      return key;
  }
  return isEd25519(pem) ? KeyProblem::NotSupportedHere : KeyProblem::NotAKey;
}

#endif

// A key others can read is no secret. Windows grants access by lists, not by
// these bits, so the check is made on Unix only.
bool othersMayRead([[maybe_unused]] const QString& path) {
#ifndef Q_OS_WIN
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & 077) != 0;
#else
  return false;
#endif
}

}  // namespace

std::variant<ClientIdentity, IdentityRefusal> loadClientIdentity(const QString& certificatePath,
                                                                 const QString& keyPath) {
  const auto certificates = readCertificateFile(certificatePath);
  if (const auto* problem = std::get_if<CredentialFileProblem>(&certificates))
    return IdentityRefusal{certificatePath, *problem};
  const QSslCertificate certificate = std::get<QList<QSslCertificate>>(certificates).first();

  const auto keyBytes = readCredentialFile(keyPath);
  if (const auto* problem = std::get_if<CredentialFileProblem>(&keyBytes))
    return IdentityRefusal{keyPath, *problem};
  if (othersMayRead(keyPath))
    return IdentityRefusal{keyPath, KeyProblem::ReadableByOthers};
  auto key = privateKeyOf(std::get<QByteArray>(keyBytes), certificate);
  if (const auto* problem = std::get_if<KeyProblem>(&key))
    return IdentityRefusal{keyPath, *problem};
  return ClientIdentity{certificate, std::get<QSslKey>(std::move(key))};
}

}  // namespace zelqon
