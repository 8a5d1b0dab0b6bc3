#pragma once
// Checks a downloaded program file against its detached signature: an Ed25519 signature of the
// whole file, made with the publisher's key, whose public half is a setting (base64 of the key's
// DER form, as "openssl pkey -pubin -outform DER | base64 -w0" writes it):
//
//   [UPDATE]  PUBLISHERKEY  the publisher's Ed25519 public key
#include <QString>

namespace vak {
class IniFile;
}

class TProgramSignature {
public:
    enum class Result { Valid, NoPublisherKey, BadPublisherKey, NoSignature, Invalid, Unreadable };

    // The publisher's key from the settings file.
    static QString PublisherKey(const vak::IniFile& ini);

    // Checks file against signatureFile (the raw 64-byte signature) with the key.
    static Result Verify(const QString& file, const QString& signatureFile, const QString& publisherKey);

    // Why a file did not pass, for the user.
    static QString ReasonText(Result result);
};
