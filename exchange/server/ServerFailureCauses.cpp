/*
 * Maps a connection error to a Danish hint naming settings in Vaktavle3.ini, first by the error's
 * dynamic type and then by its cause or kind. Any other exception, or a cause with no hint, gives
 * an empty string, so the caller shows the client's own text alone.
 */
#include "exchange/server/ServerFailureCauses.h"

#include "platform/ftp/FtpError.h"
#include "platform/remote/RemoteError.h"

namespace {

// The same words for both servers' TLS settings.
QString tlsCause(const QString& server, const QString& section) {
    // %1 is the server as the sentence names it and %2 the ini section, so both servers' TLS
    // failures point at the same two keys, each in its own section.
    return QStringLiteral("Der kunne ikke oprettes en sikker forbindelse (TLS) til %1: serveren tilbyder ikke TLS, "
                          "eller dens certifikat kan ikke godkendes (TLS_REQUIRED og TLS_CA_FILE i afsnittet [%2] i "
                          "Vaktavle3.ini).")
        .arg(server, section);
}

} // namespace

QString DatabaseFailureCause(const std::exception& e) {
    // The cast gives null for any other exception type, which then returns empty rather than
    // throwing.
    const auto* remote = dynamic_cast<const vak::RemoteError*>(&e);
    if (!remote)
        return QString();
    switch (remote->cause()) {
    case vak::RemoteError::Cause::LoginRefused:
        return QStringLiteral("Serveren afviste programmets databasekonto: kontoens navn eller password er forkert "
                              "eller mangler (ACCOUNT og PASSWORD i afsnittet [SERVER] i Vaktavle3.ini).");
    case vak::RemoteError::Cause::UnknownHost:
        return QStringLiteral("Serverens navn kan ikke findes. Kontrollér navnet (SERVERHOST i afsnittet [SYSTEM] i "
                              "Vaktavle3.ini) og computerens internetforbindelse.");
    case vak::RemoteError::Cause::ServerUnreachable:
        return QStringLiteral("Serveren svarer ikke. Kontrollér computerens internetforbindelse og porten (PORT i "
                              "afsnittet [SERVER] i Vaktavle3.ini); serveren kan også være lukket eller spærret af "
                              "en firewall.");
    case vak::RemoteError::Cause::NoHandshake:
        return QStringLiteral("Forbindelsen blev modtaget, men ingen databaseserver svarede på den. Kontrollér "
                              "porten (PORT i afsnittet [SERVER] i Vaktavle3.ini): den kan høre til en anden "
                              "tjeneste end databaseserveren, eller en firewall kan holde forbindelsen tilbage.");
    case vak::RemoteError::Cause::Tls:
        return tlsCause(QStringLiteral("serveren"), QStringLiteral("SERVER"));
    // Other has no hint and reaches the empty return below.
    case vak::RemoteError::Cause::Other:
        break;
    }
    return QString();
}

QString FtpFailureCause(const std::exception& e) {
    const auto* ftp = dynamic_cast<const vak::FtpError*>(&e);
    // Only the TLS kind has a hint; a refused login or any other FTP failure returns empty.
    if (!ftp || ftp->kind() != vak::FtpError::Kind::Tls)
        return QString();
    return tlsCause(QStringLiteral("FTP-serveren"), QStringLiteral("FTP"));
}
