/*
 * Checks a downloaded program in order, each failure answering false with a reason text. A
 * manifest argument must be given, and the manifest and its .sig file must verify with the
 * publisher key from Vaktavle3.ini in the destination's folder. The source must match the program
 * or testprogram entry, and that entry's version must be newer than the installed one's.
 */
#include "swap/SwapVerification.h"

#include "platform/settings/IniFile.h"
#include "platform/util/UpdateManifest.h"
#include "platform/util/VersionInfo.h"

#include <QFileInfo>

namespace vak {

bool VerifySwapSource(const QString& sourceFile, const QString& destFile, const QString& manifestFile,
                      QString& reason) {
    if (manifestFile.isEmpty()) {
        reason = QStringLiteral("intet opdateringsmanifest er angivet (argumentet Manifest= mangler)");
        return false;
    }
    const IniFile settings(QFileInfo(destFile).absolutePath() + QStringLiteral("/Vaktavle3.ini"));
    const QString key =
        settings.ReadString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), QString()).trimmed();
    const UpdateManifest manifest = UpdateManifest::Load(manifestFile, manifestFile + QStringLiteral(".sig"), key);
    if (!manifest.isValid()) {
        reason = UpdateManifest::ReasonText(manifest.verdict());
        return false;
    }
    const QString role = manifest.roleOfFile({QStringLiteral("program"), QStringLiteral("testprogram")}, sourceFile);
    UpdateManifest::Entry entry;
    // A file that matches neither role, or a role without an entry, is reported as Changed.
    if (role.isEmpty() || !manifest.entry(role, entry)) {
        reason = UpdateManifest::ReasonText(UpdateManifest::Verdict::Changed);
        return false;
    }
    // An installed program without a version record (or none at all) has nothing to compare.
    TVersionInfo installed;
    // Only a readable, non-empty installed FileVersion is compared; otherwise any entry version
    // passes.
    if (GetVersionInfo(destFile, installed) && !installed.FileVersion.isEmpty() &&
        !UpdateManifest::IsNewer(entry.version, installed.FileVersion)) {
        reason = UpdateManifest::ReasonText(UpdateManifest::Verdict::NotNewer);
        return false;
    }
    return true;
}

} // namespace vak
