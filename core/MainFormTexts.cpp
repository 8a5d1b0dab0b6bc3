/*
 * Builds the main window's fixed texts and addresses: the feature list, shortcut hints and the
 * padded status text. It reads the database list and the server host from an ini file named after
 * the program. It also builds the server's https addresses and the Danish messages the window
 * shows.
 */
#include "core/MainFormTexts.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"

#include <QFileInfo>
#include <QKeySequence>

// Starts with "[Observationer]" and appends the text of each set flag in table order. With
// ffPointCounts and ffIbaMigrating set, the result is
// "[Observationer],[Punkttælling],[IBA-Trækfugle]".
QString FeatureText(quint8 featureFlags) {
    struct Feature {
        quint8 bit;
        const char* text;
    };
    static const Feature features[] = {{ffPointCounts, ",[Punkttælling]"},
                                       {ffTrimExport, ",[TrimData]"},
                                       {ffBreedingPairs, ",[IBA-Rast]"},
                                       {ffIbaData, ",[IBA-Ynglefugle]"},
                                       {ffIbaMigrating, ",[IBA-Trækfugle]"}};
    QString text = QStringLiteral("[Observationer]");
    for (const Feature& f : features) {
        // The texts are decoded as UTF-8 because some contain æ.
        if (featureFlags & f.bit)
            text += QString::fromUtf8(f.text);
    }
    return text;
}

// An empty shortcut returns the hint unchanged. Ctrl+Alt+R with hint "Rast" gives "[Ctrl+Alt+R] -
// Rast", always in portable, untranslated key names.
QString HintWithShortCut(const QString& hint, const QKeySequence& shortcut) {
    if (shortcut.isEmpty())
        return hint;
    return QLatin1Char('[') + shortcut.toString(QKeySequence::PortableText) + QStringLiteral("] - ") + hint;
}

// Pads both sides with 8 blanks, so empty text gives 16 blanks.
QString StatusItemText(const QString& text) {
    const QString blanks(8, QLatin1Char(' '));
    return blanks + text + blanks;
}

// Each key and value of the ini file's DATABASE section becomes one entry, with the key as name
// and the value as description.
QList<TDatabaseEntry> ReadDatabaseEntries(const QString& iniFileName) {
    QList<TDatabaseEntry> entries;
    for (const auto& [name, description] : vak::IniFile(iniFileName).ReadSectionValues(QStringLiteral("DATABASE")))
        entries.append({name, description});
    return entries;
}

// Only the last suffix is replaced: "dir/prog.exe" gives the absolute directory plus "/prog.ini".
QString IniFileOfProgram(const QString& programFile) {
    const QFileInfo program(programFile);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

// Returns an empty host when the SYSTEM section has no SERVERHOST key.
QString ReadServerHost(const QString& iniFileName) {
    return vak::IniFile(iniFileName).ReadString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString());
}

// Host and path are simply joined, so the path must start with "/".
QUrl ServerAddress(const QString& host, const QString& pathAndQuery) {
    return QUrl(QStringLiteral("https://") + host + pathAndQuery);
}

QUrl MyObservationsAddress(const QString& host, const QString& observerCode) {
    QUrl url = ServerAddress(host, QStringLiteral("/observationer/index.php"));
    // The observer code is percent-encoded, so characters such as & or = in it cannot split the
    // query.
    url.setQuery(QStringLiteral("visning=fugle&OBSERVATID=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(observerCode)) + QStringLiteral("&daysnumber=10"));
    return url;
}

QString SyncQuestionText() {
    // The \r characters are the message's line breaks.
    return QStringLiteral("Hvis Vaktavlen netop er installeret eller opdateret er det en god ide at få sin database "
                          "synkroniseret. \rSkal synkronisereingen foretages nu? \r(Der vil blive foretaget et opkald "
                          "til internettet, og de nyeste data hentes fra Vaktavlens hjemmeside)");
}

QString EntryWindowOpenWarning() {
    return QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!");
}

QString NoOwnerEntryMessage() {
    return QStringLiteral("Indtastning af observationer er ikke muligt uden at registrere programmet til en bruger. "
                          "Dette gøres under <Program><Stamdata>");
}

QString NoOwnerUploadMessage(const QString& serverHost) {
    return QStringLiteral("Det er ikke muligt at uploade til ") + serverHost +
           QStringLiteral(", før programmet er blevet registreret til en bruger");
}
