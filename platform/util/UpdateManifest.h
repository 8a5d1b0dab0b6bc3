#pragma once
// The signed update manifest: one file beside the update description that names, for every role the
// update server fills, the server file, its version and the SHA-256 of its bytes, and one Ed25519
// signature of the whole manifest made with the publisher's key. A downloaded file is taken for a role
// only when the manifest verifies and the file is the one its entry names, byte for byte.
//
//   Update.manifest      settings format, one section per role:
//                          [program]  FILE=Vaktavle3.exe  VERSION=3.1.3.71  SHA256=<64 hex digits>
//                        roles: program, testprogram, installer, swaphelper, help, manual,
//                        pointcountnotice, news (appfiles), latestnews (the news download)
//   Update.manifest.sig  the raw 64-byte signature of Update.manifest
//
// The publisher's public key is a setting: base64 of the key's DER form, as
// "openssl pkey -pubin -outform DER | base64 -w0" writes it.
//
//   [UPDATE]  PUBLISHERKEY  the publisher's Ed25519 public key
#include <QByteArray>
#include <QMap>
#include <QString>

namespace vak {

class UpdateManifest {
public:
    static inline const QString FileName = QStringLiteral("Update.manifest");
    static inline const QString SignatureFileName = QStringLiteral("Update.manifest.sig");

    enum class Verdict {
        Valid,
        NoPublisherKey,  // no key in the settings
        BadPublisherKey, // the setting is no Ed25519 public key
        NoManifest,      // no manifest, or it cannot be read
        BadSignature,    // no signature, or not the publisher's signature of this manifest
        NoEntry,         // the manifest names no such file for the role
        Changed,         // the file's bytes are not those the manifest names
        Unreadable,      // the downloaded file cannot be read
        NotNewer,        // a program or installer that is not newer than the running program
        OtherVersion,    // the manifest's version is not the one the update description offers
    };

    struct Entry {
        QString file;
        QString version;
        QByteArray sha256; // raw digest
    };

    // Reads the manifest and checks its signature with the key; verdict() says how that went.
    static UpdateManifest Load(const QString& manifestFile, const QString& signatureFile, const QString& publisherKey);

    Verdict verdict() const { return m_verdict; }
    bool isValid() const { return m_verdict == Verdict::Valid; }
    // The role's entry; false when the manifest has none (or does not verify).
    bool entry(const QString& role, Entry& found) const;

    // Checks a file downloaded for the role: the entry names serverName (letter case aside) and the
    // file's SHA-256 is the entry's.
    Verdict checkFile(const QString& role, const QString& serverName, const QString& localFile) const;
    // The role (among roles) whose entry the file's bytes are; empty when none.
    QString roleOfFile(const QStringList& roles, const QString& localFile) const;

    // Whether version a is newer than version b, both four dot-separated numbers compared part by part
    // (platform/util/VersionOrder.h). False for a malformed version.
    static bool IsNewer(const QString& a, const QString& b);
    // The SHA-256 of a file; empty when it cannot be read.
    static QByteArray FileSha256(const QString& file);

    // Why a file was not taken, for the user.
    static QString ReasonText(Verdict verdict);

private:
    Verdict m_verdict = Verdict::NoManifest;
    QMap<QString, Entry> m_entries; // by lower-case role
};

} // namespace vak
