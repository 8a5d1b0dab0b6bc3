// vak-sign-update <private key> <manifest folder> <role>=<file>[@<version>] ...
// The publisher's side of the signed update manifest: writes <manifest folder>/Update.manifest, one
// section per role naming the file (by its name on the server), its version when given and the SHA-256
// of its bytes, and Update.manifest.sig, the Ed25519 signature of the manifest made with the private
// key (PEM). The program takes a downloaded file only when the manifest verifies with the publisher's
// public key ([UPDATE] PUBLISHERKEY) and names the file's bytes (platform/util/UpdateManifest.h).
//
// Example (one command):
//   vak-sign-update publisher.pem web/download program=web/download/Vaktavle3.exe@3.1.3.8
//       swaphelper=web/download/appfiles/vaktavleexec.exe news=web/download/appfiles/Whatsnew.htm
#include "platform/util/UpdateManifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

QByteArray sign(const QString& keyFile, const QByteArray& data) {
    std::unique_ptr<FILE, FileClose> in(std::fopen(QFile::encodeName(keyFile).constData(), "rb"));
    if (!in)
        throw std::runtime_error(("cannot read the key " + keyFile).toStdString());
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error(("not an Ed25519 private key: " + keyFile).toStdString());
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    size_t size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, bytes, size_t(data.size())) != 1)
        throw std::runtime_error("signing failed");
    QByteArray signature(qsizetype(size), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes,
                       size_t(data.size())) != 1)
        throw std::runtime_error("signing failed");
    signature.resize(qsizetype(size));
    return signature;
}

// Writes the file through a temporary file and a rename.
void writeFile(const QString& path, const QByteArray& bytes) {
    const QString partial = path + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        throw std::runtime_error(("cannot write " + partial).toStdString());
    out.close();
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        throw std::runtime_error(("cannot write " + path).toStdString());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        err << "usage: vak-sign-update <private key> <manifest folder> <role>=<file>[@<version>] ...\n";
        return 2;
    }
    try {
        QByteArray manifest = "; The update server's files, signed by the publisher (Update.manifest.sig).\n";
        for (const QString& argument : args.mid(3)) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw std::runtime_error(("not <role>=<file>[@<version>]: " + argument).toStdString());
            const QString role = argument.left(equals);
            QString file = argument.mid(equals + 1), version;
            if (const qsizetype at = file.lastIndexOf(QLatin1Char('@')); at > 0) {
                version = file.mid(at + 1);
                file = file.left(at);
            }
            const QByteArray sha = vak::UpdateManifest::FileSha256(file);
            if (sha.isEmpty())
                throw std::runtime_error(("cannot read " + file).toStdString());
            manifest += "\n[" + role.toUtf8() + "]\nFILE=" + QFileInfo(file).fileName().toUtf8() + '\n';
            if (!version.isEmpty())
                manifest += "VERSION=" + version.toUtf8() + '\n';
            manifest += "SHA256=" + sha.toHex() + '\n';
        }
        const QDir folder(args[2]);
        writeFile(folder.filePath(vak::UpdateManifest::FileName), manifest);
        writeFile(folder.filePath(vak::UpdateManifest::SignatureFileName), sign(args[1], manifest));
    } catch (const std::exception& e) {
        err << "vak-sign-update: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
