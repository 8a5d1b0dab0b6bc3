/*
 * Loads, saves and checks the pairing of observer initials with codes in one ini section keyed by
 * the initials. Load replaces Rows entirely, so Save writes back the codes as loaded or as edited
 * since.
 */
#include "entry/import/ObserverMapping.h"

#include "platform/settings/IniFile.h"

void TObserverMapping::LoadObserverMapping(const QString& file, const QStringList& initials,
                                           const QSet<QString>& observerCodes) {
    const vak::IniFile ini(file);
    Rows.clear();
    for (const QString& initial : initials) {
        // Empty initials never read the file. A stored "?" counts as no code, so with
        // observerCodes holding "JH" and nothing stored, "jh" pairs with itself.
        QString code = initial.isEmpty() ? QString() : ini.ReadString(Section, initial, QString());
        if (code.isEmpty() || code == NotPaired)
            code = observerCodes.contains(initial.trimmed().toUpper()) && !initial.isEmpty() ? initial : NotPaired;
        Rows.append({initial, code});
    }
}

void TObserverMapping::SaveObserverMapping(const QString& file) const {
    vak::IniFile(file).Update([this](vak::IniFile::Batch& ini) {
        for (const auto& [initials, code] : Rows)
            if (!initials.trimmed().isEmpty())
                ini.WriteString(Section, initials, code);
    });
}

bool TObserverMapping::HasUnpaired() const {
    for (const auto& row : Rows)
        if (row.second == NotPaired)
            return true;
    return false;
}
