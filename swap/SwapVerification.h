#pragma once
// Before the swap helper moves a downloaded program into place, it checks the file against the signed
// update manifest the main program downloaded with it: the manifest must carry the publisher's
// signature (the key is the setting [UPDATE] PUBLISHERKEY of the settings file beside the program to
// replace), the file must be the manifest's program or test program byte for byte, and that program's
// version must be newer than the installed one's (versions compare part by part). Without a manifest
// (no "Manifest=" argument) nothing passes.
#include <QString>

namespace vak {

// True when the file passes; otherwise false with the reason.
bool VerifySwapSource(const QString& sourceFile, const QString& destFile, const QString& manifestFile, QString& reason);

} // namespace vak
