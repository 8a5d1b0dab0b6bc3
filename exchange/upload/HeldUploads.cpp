/*
 * Collects the counts of held rows per server text and noun, merging repeated adds into one entry,
 * and renders them as Danish text for the closing message and the log. Entries keep the order in
 * which they were first added. servers() lists each server once in that order, and rowsFor joins
 * that server's entries, so a server appears once in each text.
 */
#include "exchange/upload/HeldUploads.h"

#include "exchange/upload/UploadRecord.h"

namespace {

QString nounText(HeldUploads::Noun noun, int count) {
    const bool one = count == 1;
    switch (noun) {
    case HeldUploads::Noun::Observation:
        return one ? QStringLiteral("observation") : QStringLiteral("observationer");
    case HeldUploads::Noun::BreedingRecord:
        // The same word serves for one and for many.
        return QStringLiteral("ynglepar");
    case HeldUploads::Noun::Assessment:
        return one ? QStringLiteral("bestandsvurdering") : QStringLiteral("bestandsvurderinger");
    case HeldUploads::Noun::Route:
        return one ? QStringLiteral("rute") : QStringLiteral("ruter");
    case HeldUploads::Noun::Count:
        return one ? QStringLiteral("tælling") : QStringLiteral("tællinger");
    }
    // Reached only for a value outside the enum.
    return {};
}

// "a, b og c"; clauses that end in a place are kept apart by a comma before "og" too.
QString listed(const QStringList& parts, bool clauses = false) {
    // No parts give an empty string; one part is returned as it is.
    if (parts.size() < 2)
        return parts.join(QString());
    // Example: a, b, c give "a, b og c"; with clauses they give "a, b, og c".
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) +
           (clauses ? QStringLiteral(", og ") : QStringLiteral(" og ")) + parts.last();
}

} // namespace

void HeldUploads::add(const QString& server, Noun noun, int rows) {
    // As the user is told of it: a record of an earlier version names the account too.
    addAt(UploadServerState::describe(server), noun, rows);
}

void HeldUploads::add(const HeldUploads& other) {
    for (const Rows& r : other.m_rows)
        addAt(r.server, r.noun, r.count);
}

void HeldUploads::addAt(const QString& where, Noun noun, int rows) {
    // Zero or negative counts add nothing, so no entry ever holds a count of zero.
    if (rows <= 0)
        return;
    // The same place and noun add to one entry: adding 2 and then 1 observation for X gives one
    // entry of 3.
    for (Rows& r : m_rows)
        if (r.server == where && r.noun == noun) {
            r.count += rows;
            return;
        }
    m_rows.append({where, noun, rows});
}

int HeldUploads::count() const {
    int total = 0;
    for (const Rows& r : m_rows)
        total += r.count;
    return total;
}

QStringList HeldUploads::servers() const {
    QStringList servers;
    for (const Rows& r : m_rows)
        if (!servers.contains(r.server))
            servers << r.server;
    return servers;
}

QString HeldUploads::rowsFor(const QString& server) const {
    QStringList parts;
    for (const Rows& r : m_rows)
        if (r.server == server)
            parts << QString::number(r.count) + QLatin1Char(' ') + nounText(r.noun, r.count);
    return listed(parts);
}

QString HeldUploads::closingText(const QString& done) const {
    if (isEmpty())
        return done;
    QStringList waiting;
    const QStringList all = servers();
    for (const QString& server : all)
        waiting << rowsFor(server) + QStringLiteral(", der venter på ") + server;
    const bool oneServer = all.size() == 1;
    // Example: one server X with 2 observations and 1 assessment gives done + ", bortset fra 2
    // observationer og 1 bestandsvurdering, der venter på X." followed by the singular sentences.
    return done + QStringLiteral(", bortset fra ") + listed(waiting, true) + QStringLiteral(".\r\n\r\n") +
           (oneServer ? QStringLiteral("En tidligere upload dertil er ikke afsluttet. ")
                      : QStringLiteral("Tidligere uploads dertil er ikke afsluttet. ")) +
           (count() == 1 ? QStringLiteral("Den") : QStringLiteral("De")) +
           QStringLiteral(" bliver ikke uploadet, før der igen uploades til ") +
           (oneServer ? QStringLiteral("den server og database.") : QStringLiteral("de servere og databaser."));
}

QStringList HeldUploads::logLines() const {
    QStringList lines;
    for (const QString& server : servers())
        lines << QStringLiteral("-") + rowsFor(server) + QStringLiteral(" venter på ") + server +
                     QStringLiteral(" (en tidligere upload dertil er ikke afsluttet)");
    return lines;
}
