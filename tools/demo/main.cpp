// vak-demo-settings: the program folder's side of the demo central server of `make run`.
//
//   vak-demo-settings applies <program folder>
//       exit 0 when the demo server serves the folder: its settings name no central server, or still
//       the one the demo wrote; exit 1 (and say which) when the user has set a server of their own
//   vak-demo-settings write <program folder> <servers.env> <publisher key>
//       points the settings at the servers of servers.env: host, ports, accounts and passwords (kept
//       in the program's protected store), and the update publisher's key where none of the user's
//       own is set
//   vak-demo-settings version <program file>
//       the program's version as its record holds it and as the program shows it ("3.1.3.7 3.1.3.07")
//   vak-demo-settings iba-snapshots <folder>
//       writes the work-table file of each IBA count whose birds come on standard input into the folder
#include "core/AccountPasswords.h"
#include "core/ProgramVersion.h"
#include "platform/db/MemTableFile.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"
#include "platform/util/VersionInfo.h"
#include "surveys/iba/IbaWorkTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTextStream>

namespace {

const QString System = QStringLiteral("SYSTEM");
const QString Demo = QStringLiteral("DEMO");
const QString ServerHost = QStringLiteral("SERVERHOST");
const QString PublisherKey = QStringLiteral("PUBLISHERKEY");
// The trip column of a demo count is named by an id that no installation gives its own trips.
constexpr int DemoTripBase = 900000000;

QString iniOf(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Vaktavle3.ini"));
}

// The host the settings name, and whether the demo wrote it.
bool demoApplies(const vak::IniFile& ini, QString& host) {
    host = ini.ReadString(System, ServerHost, QString()).trimmed();
    return host.isEmpty() || host == ini.ReadString(Demo, ServerHost, QString()).trimmed();
}

// The account passwords go into the program's protected store, the settings file holding their
// references, as the program keeps them. Without a store they stay in the file, which then only the
// user may read, until the program moves them.
void writePasswords(vak::IniFile& ini, const QString& database, const QString& ftp, QTextStream& err) {
    try {
        vak::SecretStore store;
        StoreAccountPassword(ini, store, akDatabase, database);
        StoreAccountPassword(ini, store, akFtp, ftp);
        return;
    } catch (const vak::SecretStoreError& e) {
        err << "vak-demo-settings: the passwords stay in the settings file (" << e.message() << ")\n";
    }
    const QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(ini.FileName(), userOnly);
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), database);
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), ftp);
    QFile::setPermissions(ini.FileName(), userOnly);
}

QMap<QString, QString> readEnv(const QString& path) {
    QMap<QString, QString> env;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            env.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return env;
}

int write(const QString& folder, const QString& envFile, const QString& publisherKey, QTextStream& err) {
    vak::IniFile ini(iniOf(folder));
    QString host;
    if (!demoApplies(ini, host)) {
        err << "vak-demo-settings: " << iniOf(folder) << " names the central server " << host << '\n';
        return 1;
    }
    const QMap<QString, QString> env = readEnv(envFile);
    for (const char* key :
         {"MYSQL_HOST", "MYSQL_PORT", "MYSQL_USER", "MYSQL_PASSWORD", "FTP_PORT", "FTP_USER", "FTP_PASSWORD"}) {
        if (env.value(QString::fromLatin1(key)).isEmpty()) {
            err << "vak-demo-settings: " << envFile << " lacks " << key << '\n';
            return 2;
        }
    }
    const QString demoHost = env.value(QStringLiteral("MYSQL_HOST"));
    ini.WriteString(System, ServerHost, demoHost);
    ini.WriteString(Demo, ServerHost, demoHost);
    const QString server = QStringLiteral("SERVER"), ftp = QStringLiteral("FTP");
    ini.WriteString(server, QStringLiteral("PORT"), env.value(QStringLiteral("MYSQL_PORT")));
    ini.WriteString(server, QStringLiteral("ACCOUNT"), env.value(QStringLiteral("MYSQL_USER")));
    ini.WriteString(ftp, QStringLiteral("PORT"), env.value(QStringLiteral("FTP_PORT")));
    ini.WriteString(ftp, QStringLiteral("ACCOUNT"), env.value(QStringLiteral("FTP_USER")));
    writePasswords(ini, env.value(QStringLiteral("MYSQL_PASSWORD")), env.value(QStringLiteral("FTP_PASSWORD")), err);
    // The demo's publisher key replaces only a key the demo wrote before (or none).
    const QString update = QStringLiteral("UPDATE");
    const QString current = ini.ReadString(update, PublisherKey, QString()).trimmed();
    if (current.isEmpty() || current == ini.ReadString(Demo, PublisherKey, QString()).trimmed()) {
        ini.WriteString(update, PublisherKey, publisherKey);
        ini.WriteString(Demo, PublisherKey, publisherKey);
    }
    return 0;
}

// The work-table files of the demo server's IBA counts, as the count window would have saved them:
// one trip column per count holding its birds. Reads tab-separated rows from standard input, one per
// bird: count id, site name, observer code, species number, species name, number, behaviour, sex,
// age, plumage (codes as texts), ordered by count.
int ibaSnapshots(const QString& folder, QTextStream& in, QTextStream& err) {
    if (!QDir().mkpath(folder)) {
        err << "vak-demo-settings: cannot make " << folder << '\n';
        return 1;
    }
    QMap<int, QList<TIbaTripObservation>> birds;
    QMap<int, QString> titles;
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(QLatin1Char('\t'));
        if (cells.size() != 10) {
            if (!(cells.size() == 1 && cells[0].isEmpty()))
                err << "vak-demo-settings: a row of " << cells.size() << " cells, not 10\n";
            continue;
        }
        const int count = cells[0].toInt();
        titles[count] = TIbaWorkTable::TripTitle(cells[1], cells[2]);
        auto code = [](const QString& text) { return text == QLatin1String("NULL") ? QStringLiteral("-") : text; };
        birds[count].append(
            {cells[3], cells[4], cells[5].toInt(), code(cells[6]), code(cells[7]), code(cells[8]), code(cells[9])});
    }
    for (auto it = birds.cbegin(); it != birds.cend(); ++it) {
        TIbaWorkTable work(nullptr);
        // A trip id no installation uses for its own trips.
        work.AddTripColumn(DemoTripBase + it.key(), titles[it.key()], TIbaColumnMode::Add, it.value());
        vak::MemTableFile::save(QDir(folder).filePath(QString::number(it.key()) + QStringLiteral(".bin")),
                                work.SnapshotImage());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("applies") && args.size() == 3) {
        QString host;
        if (demoApplies(vak::IniFile(iniOf(args[2])), host))
            return 0;
        out << host << '\n';
        return 1;
    }
    if (command == QLatin1String("write") && args.size() == 5)
        return write(args[2], args[3], args[4].trimmed(), err);
    if (command == QLatin1String("version") && args.size() == 3) {
        TVersionInfo info;
        if (!GetVersionInfo(args[2], info) || info.FileVersion.isEmpty()) {
            err << "vak-demo-settings: " << args[2] << " has no version record\n";
            return 1;
        }
        out << info.FileVersion << ' ' << PadVersionLastPart(info.FileVersion) << '\n';
        return 0;
    }
    if (command == QLatin1String("iba-snapshots") && args.size() == 3) {
        QTextStream in(stdin);
        return ibaSnapshots(args[2], in, err);
    }
    err << "usage: vak-demo-settings applies <program folder>\n"
           "       vak-demo-settings write <program folder> <servers.env> <publisher key>\n"
           "       vak-demo-settings version <program file>\n"
           "       vak-demo-settings iba-snapshots <folder>   (the birds of the counts on standard input)\n";
    return 2;
}
