/*
 * Opens the data module's two central database connections and checks the owner against the
 * server: the owner's password, the program version's permission for a feature, and a login
 * record. Connection failures become an EVakError with the ConnectionFailed prefix and, where
 * known, a cause. A refused login or version closes the database and raises, while missing owner
 * data is shown to the user and gives false. The remaining functions connect first and then read
 * the owner's user groups or caretaker localities.
 */
#include "exchange/server/WebDatabase.h"

#include "core/AccountPasswords.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/OwnerLogin.h"
#include "exchange/server/ServerFailureCauses.h"
#include "platform/remote/CentralServerSettings.h"
#include "platform/remote/RemoteQuery.h"
#include "platform/ui/Prompts.h"

#include <memory>

namespace {

// One character for each feature code from 0 to 5, searched for in the version's allow text:
// feature 2 needs a '3' there, feature 5 a '0'.
const char* const FeatureDigits = "123450";
const QString ConnectionFailed = QStringLiteral("Tilslutning til internet-databasen mislykkedes! :: ::  ");

// An account password this user's store cannot give back is not sent: the server would only refuse
// the account for lack of it.
void requireAccountPassword(TVakDataModule& dataModule) {
    const QString problem = AccountPasswordProblem(dataModule.GetIniFile(), dataModule.OwnerSecrets(), akDatabase);
    if (!problem.isEmpty())
        throw EVakError(ConnectionFailed + problem);
}

// Blanks (not other white space) at both ends removed, as the server's TRIM does.
QString trimBlanks(const QString& text) {
    // Only ' ' is trimmed, so " ab\t " becomes "ab\t"; QString::trimmed would also drop the tab
    // and so differ from the server's TRIM.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Only the owner's own row can match; no password leaves the server.
bool passwordMatches(vak::RemoteConnection& connection, const OwnerLogin& owner) {
    // Both sides lose their end blanks and are compared as BINARY, so case and inner spaces must
    // match exactly; any row returned counts as a match.
    return !connection
                .query(QStringLiteral("SELECT id FROM OBSERDATA WHERE (id = :ID) AND "
                                      "(BINARY TRIM(password) = BINARY :PASSWORD)"),
                       {{QStringLiteral("ID"), owner.userId.toInt()},
                        {QStringLiteral("PASSWORD"), trimBlanks(owner.password)}})
                .isEmpty();
}

// Whether the program's version may use the feature; errorText: the server's message for the version.
bool versionAllows(vak::RemoteConnection& connection, const QString& version, quint8 feature, QString& errorText) {
    const vak::RemoteResult row =
        connection.query(QStringLiteral("SELECT allow, errormsg from SYS_PRG_VER WHERE vernum = :vernum"),
                         {{QStringLiteral("vernum"), version}});
    // No row for this version counts as refused, and errorText is left as it was.
    if (row.isEmpty())
        return false;
    errorText = row.value(0, QStringLiteral("errormsg")).toString();
    // Codes 6 and up are always allowed; below that, the allow text must contain the code's digit.
    return feature >= 6 ||
           row.value(0, QStringLiteral("allow")).toString().contains(QLatin1Char(FeatureDigits[feature]));
}

// A password kept in another user's store is told as such, with the account password when that one
// is kept there too, so that both are typed again at once.
bool ownerMissing(TVakDataModule& dataModule, const OwnerLogin& owner) {
    if (owner.isComplete())
        return false;
    // A missing user id, or a null password with no stored-password problem, gets the plain "not
    // filled in" message.
    if (owner.userId.isNull() || owner.passwordProblem.isEmpty()) {
        vak::ShowMessage(QStringLiteral("Brugernavn eller password er ikke udfyldt i \"Stamdata\""));
        return true;
    }
    const QString account = AccountPasswordProblem(dataModule.GetIniFile(), dataModule.OwnerSecrets(), akDatabase);
    vak::ShowMessage(account.isEmpty() ? owner.passwordProblem : owner.passwordProblem + QLatin1Char('\r') + account);
    return true;
}

} // namespace

void RaiseConnectionFailure(const std::exception& e) {
    // The cause, when known, comes first and the client's own message follows in parentheses, both
    // after the ConnectionFailed prefix.
    const QString original = ExceptionMessage(e);
    const QString cause = DatabaseFailureCause(e);
    throw EVakError(ConnectionFailed +
                    (cause.isEmpty() ? original : cause + QStringLiteral("\r(") + original + QLatin1Char(')')));
}

QString ServerHost(const TVakDataModule& dataModule) {
    return vak::CentralServerSettings::read(dataModule.GetIniFile()).host;
}

bool ConnectWebDatabase(TVakDataModule& dataModule, bool CheckLogin, bool CheckVersion, quint8 FeatureCode,
                        bool RaiseIfRefused) {
    // The owner row is read even without CheckLogin; only the login check uses it.
    const OwnerLogin owner = OwnerLogin::read(dataModule);
    if (CheckLogin && ownerMissing(dataModule, owner))
        return false;

    vak::RemoteDatabase& database = dataModule.mySQLDatabase1;
    bool loginRefused = false;
    bool versionRefused = false;
    QString errorText;
    // The lambda sets flags instead of throwing for a refused login or version, so the database is
    // closed and those messages are raised after the wrapped block.
    bool result = WrapConnectionErrors([&] {
        // Only a connection opened by this call checks the account password and writes a login
        // record; a call on a connection that is already open skips both.
        const bool openedHere = !database.isConnected();
        if (openedHere)
            requireAccountPassword(dataModule);
        database.open();
        bool connected = database.isConnected();
        vak::RemoteConnection& connection = database.connection();

        if (CheckLogin) {
            if (!passwordMatches(connection, owner)) {
                loginRefused = true;
                return false;
            }
            // A password that matched proves the connection works, so the result is true whatever
            // isConnected gave just before.
            connected = true;
            if (openedHere)
                connection.exec(QStringLiteral("INSERT INTO SYS_PRG_LOGIN VALUES (0,:OBSERID, :LDATE, :VER)"),
                                {{QStringLiteral("OBSERID"), owner.userId.toInt()},
                                 {QStringLiteral("LDATE"), vak::Prompts::instance().now()},
                                 {QStringLiteral("VER"), dataModule.ProgramVersion}});
        }

        if (CheckVersion && database.isConnected() &&
            !versionAllows(connection, dataModule.ProgramVersion, FeatureCode, errorText)) {
            // With RaiseIfRefused false, a refused version just gives false and the database stays
            // open.
            versionRefused = RaiseIfRefused;
            return false;
        }
        // Without CheckLogin, the result is isConnected as read right after open.
        return connected;
    });

    if (loginRefused) {
        database.close();
        throw EVakError(QStringLiteral(
            "Ugyldigt bruger/password angivet i programmets stamdata. Adgang til web-databasen nægtet!!"));
    }
    if (versionRefused) {
        database.close();
        throw EVakError(QStringLiteral("Denne version af Vaktavlen (") + dataModule.ProgramVersion +
                        QStringLiteral(") er desværre ikke gyldig mere. Hent venligst den nyeste version fra ") +
                        ServerHost(dataModule) + QStringLiteral("!!") + QLatin1Char('\r') + QLatin1Char('(') +
                        errorText + QLatin1Char(')'));
    }
    return result;
}

bool ConnectIbaDatabase(TVakDataModule& dataModule, bool CheckLogin) {
    // Missing owner data stops here, before anything is opened.
    if (CheckLogin && ownerMissing(dataModule, OwnerLogin::read(dataModule)))
        return false;
    vak::RemoteDatabase& database = dataModule.mySQLDatabase2;
    const bool connected = WrapConnectionErrors([&] {
        if (!database.isConnected())
            requireAccountPassword(dataModule);
        database.open();
        return database.isConnected();
    });
    // With CheckLogin, the second database is opened first and the result is then that of logging
    // in to the web database, whatever the second connection gave.
    if (CheckLogin)
        return ConnectWebDatabase(dataModule, true, true, wfTestConnection, true);
    return connected;
}

std::unique_ptr<TUserLevels> GetUserLevels(TVakDataModule& dataModule) {
    auto levels = std::make_unique<TUserLevels>();
    // When the connection gives false, an empty TUserLevels is returned, never null.
    if (!ConnectWebDatabase(dataModule, true, true, wfUserGroups, true))
        return levels;
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    query->setSql(QStringLiteral(
        "SELECT g.*, n.*, o.* FROM BRUGERGRUP g, BRUGERGRUP_NIVEAU n, BRUGERGRUP_OBSERDATA o WHERE(n.grupid = "
        "g.grupid) and ((o.grupid = g.grupid) and (o.niveau = n.niveau)) and (o.obsid = :obsid)"));
    query->setParam(QStringLiteral("obsid"), dataModule.GetUserId());
    query->open();
    // One membership for each linking row of the owner, so an owner in one group at two levels
    // gets two entries.
    for (query->first(); !query->eof(); query->next())
        levels->AddLevel(query->fieldByName(QStringLiteral("grupid"))->asInteger(),
                         query->fieldByName(QStringLiteral("gruppe"))->asString(),
                         query->fieldByName(QStringLiteral("niveau"))->asInteger(),
                         query->fieldByName(QStringLiteral("comment"))->asString());
    return levels;
}

QStringList GetCaretakerLocalities(TVakDataModule& dataModule) {
    return WrapConnectionErrors([&] {
        // Runs on the second database without a login check, and names the vaktavlen_dk001 tables
        // by schema.
        const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery(nullptr, &dataModule.mySQLDatabase2));
        query->setSql(QStringLiteral("SELECT GL.loknr FROM LOK_CAR C, vaktavlen_dk001.LOKGRPLINK GL, "
                                     "vaktavlen_dk001.LOKGRP G \n"
                                     "WHERE (carid = :userid) and (G.refkode = C.lokid) and (G.grptype = 3) and "
                                     "(G.id = GL.grpid)"));
        query->setParam(QStringLiteral("userid"), dataModule.GetUserId());
        query->open();
        QStringList localities;
        for (query->first(); !query->eof(); query->next())
            localities.append(query->field(0)->asString());
        return localities;
    });
}
