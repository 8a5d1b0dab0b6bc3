#pragma once
// The pairing of a file's observer initials with observer codes of this program, one row per distinct
// initials; the code "?" means not paired. Kept between runs in "_konvert.ini" of the program folder,
// section SAMMENKOD: key the initials, value the code.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class TObserverMapping {
public:
    static inline const QString NotPaired = QStringLiteral("?");
    static inline const QString FileName = QStringLiteral("_konvert.ini");
    static inline const QString Section = QStringLiteral("SAMMENKOD");

    // (initials, code) in the order of the list.
    QList<QPair<QString, QString>> Rows;

    // One row per initials: the code the file keeps for them (a kept "?" keeps nothing), otherwise the initials
    // themselves when they are an observer code (observerCodes in upper case), otherwise "?".
    void LoadObserverMapping(const QString& file, const QStringList& initials, const QSet<QString>& observerCodes);
    // Every row's initials and code into the file (rows without initials have no key and are left out).
    void SaveObserverMapping(const QString& file) const;

    bool HasUnpaired() const;
};
