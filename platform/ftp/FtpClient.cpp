/*
 * Drives one libcurl easy handle through FTP requests, one request per public call. Each operation
 * checks the lock and the connection, sets the URL and its own options, then calls perform().
 * perform() adds the shared options, runs the request with a Transfer as the callbacks' state,
 * reads the reply code and size, resets the handle and turns a failure into FtpError. connect()
 * must succeed before the folder, list and file operations. m_dir is the folder path every URL is
 * built from. Transfers report progress through the work events and stop once abort() or cancel()
 * sets its flag.
 */
#include "platform/ftp/FtpClient.h"

#include "platform/util/SafeSaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <exception>

namespace vak {

namespace {

// curl_global_init must run once per process before any handle is used; call_once keeps concurrent
// constructors from running it twice.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Finds C0 control characters and DEL; a CR or LF inside a name would end an FTP command line
// early.
bool hasControlChar(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A single name on the server: no folder parts, nothing that could reach the FTP command line.
void checkName(const QString& name) {
    // Rejects names that are empty, "." or "..", that contain a slash, or that hold control
    // characters; the message leaves out a name with control characters instead of showing it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || hasControlChar(name))
        throw FtpError(
            FtpError::Kind::Failed,
            QStringLiteral("Ugyldigt filnavn til FTP-serveren: '%1'").arg(hasControlChar(name) ? QString() : name));
}

} // namespace

// One request in flight: what it reads or writes and how far it got.
struct FtpClient::Transfer {
    FtpClient* client = nullptr;
    bool notify = false; // a get or put: raises the work events
    FtpDirection direction = FtpDirection::Download;
    // Bytes the transfer should move, passed to the work events as the total; -1 when unknown.
    qint64 expected = -1;
    // Bytes passed through the callbacks so far; listings are counted too, but they raise no
    // events.
    qint64 moved = 0;
    // Last count sent to m_onWork; starting at -1 lets the first report go out even at 0 bytes.
    qint64 reported = -1;
    QIODevice* device = nullptr; // the local file of a get or put
    QByteArray* text = nullptr;  // the answer of a listing
    // Set when the local device fails, so that a write error ends in LocalFile instead of a server
    // error.
    bool localFailed = false;
    qint64 remoteSize = -1; // size the server reported, -1 when unknown
    // An exception thrown by a work event, held here until perform() rethrows it outside libcurl.
    std::exception_ptr eventError;
    // libcurl writes a readable message here on failure, because perform() points the handle at
    // this buffer.
    char errorText[CURL_ERROR_SIZE] = {};

    // Only get and put raise events, and only when the count changed since the last report, so
    // repeated progress calls with no new bytes stay silent.
    void report() {
        if (!notify || moved == reported || !client->m_onWork)
            return;
        reported = moved;
        client->m_onWork(direction, moved, expected);
    }
};

// libcurl's C callbacks; exceptions never cross into libcurl.
struct FtpCallbacks {
    // Receives downloaded data: a listing goes to the text buffer and a file goes to its device.
    // Returning fewer bytes than given makes libcurl stop with a write error.
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<FtpClient::Transfer*>(user);
        const qint64 bytes = qint64(size * count);
        if (t->text) {
            t->text->append(data, bytes);
        } else if (!t->device) {
            return size_t(bytes); // requests without a body still pass their header lines here
        } else if (t->device->write(data, bytes) != bytes) {
            t->localFailed = true;
            return 0;
        }
        t->moved += bytes;
        return size_t(bytes);
    }

    // Supplies upload data from the device; a return of 0 ends the upload, and a read error aborts
    // it.
    static size_t read(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<FtpClient::Transfer*>(user);
        const qint64 bytes = t->device->read(buffer, qint64(size * count));
        if (bytes < 0) {
            t->localFailed = true;
            return CURL_READFUNC_ABORT;
        }
        t->moved += bytes;
        return size_t(bytes);
    }

    // libcurl calls this repeatedly while a request runs. A nonzero return makes it stop with
    // CURLE_ABORTED_BY_CALLBACK, which perform() reports as Cancelled unless a stored event error
    // is rethrown first.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<FtpClient::Transfer*>(user);
        if (t->client->m_abortRequested || t->client->m_cancelled)
            return 1;
        try {
            t->report();
        } catch (...) {
            t->eventError = std::current_exception();
            return 1;
        }
        return 0;
    }
};

FtpClient::FtpClient() {
    initLibrary();
    // m_curl is null if curl_easy_init fails, which is why the destructor checks it.
    m_curl = curl_easy_init();
}

FtpClient::~FtpClient() {
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void FtpClient::setHost(const QString& host, int port) {
    m_host = host;
    m_port = port;
}

void FtpClient::setAccount(const QString& user, const QString& password) {
    m_user = user;
    m_password = password;
}

// The mutex is recursive, so the same thread may lock again; m_lockDepth counts the levels so that
// m_owner is cleared only at the last unlock.
void FtpClient::lock() {
    m_mutex.lock();
    m_owner = std::this_thread::get_id();
    ++m_lockDepth;
}

bool FtpClient::tryLock(int timeoutMs) {
    if (!m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs)))
        return false;
    m_owner = std::this_thread::get_id();
    ++m_lockDepth;
    return true;
}

void FtpClient::unlock() {
    // A call from a thread that does not hold the lock does nothing, so it can never release
    // another thread's lock.
    if (!isHeldByCurrentThread())
        return;
    if (--m_lockDepth == 0)
        m_owner = std::thread::id();
    m_mutex.unlock();
}

void FtpClient::requireLock() const {
    if (!isHeldByCurrentThread())
        throw FtpError(FtpError::Kind::NotLocked, QStringLiteral("FTP-forbindelsen bruges uden at være reserveret."));
}

void FtpClient::requireConnected() const {
    // The lock is checked first, so an unlocked caller gets NotLocked even when the client is
    // disconnected.
    requireLock();
    if (!m_connected)
        throw FtpError(FtpError::Kind::Failed, QStringLiteral("Der er ikke forbindelse til FTP-serveren."));
}

QString FtpClient::url(const QStringList& folder, const QString& name) const {
    const QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    QString result = QStringLiteral("ftp://%1:%2/").arg(host).arg(m_port);
    for (const QString& part : folder)
        result += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
    if (!name.isEmpty())
        result += QString::fromLatin1(QUrl::toPercentEncoding(name));
    return result;
}

void FtpClient::perform(Transfer& t, const QString& what) {
    CURL* curl = static_cast<CURL*>(m_curl);
    t.client = this;
    // Clears an abort() left over from before, so only an abort made while this request runs can
    // end it.
    m_abortRequested = false;
    if (m_cancelled) {
        // The reset drops the options the caller already set, such as the URL, so the next request
        // starts from the defaults.
        curl_easy_reset(curl);
        throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("FTP-overførslen blev afbrudt: %1").arg(what));
    }
    // Options come back to their defaults for each request; the logged-in connection stays.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_options.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_options.stallTimeoutSeconds));
    // A request that stays below 1 byte a second for stallTimeoutSeconds fails with
    // CURLE_OPERATION_TIMEDOUT, which is reported as Unreachable.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_options.stallTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A request cut short leaves a name lookup in flight to end on its own instead of waiting for it:
    // the system's resolver cannot be interrupted, and a name server that never answers holds it for
    // minutes.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
    // With CURLUSESSL_ALL, a server that refuses AUTH TLS fails the request with
    // CURLE_USE_SSL_FAILED, which connect() catches.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(m_tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    // Without tlsRequired the certificate is not checked, so a server whose certificate does not
    // verify is still reached encrypted.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, m_options.tlsRequired ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, m_options.tlsRequired ? 2L : 0L);
    const QByteArray caFile = QFile::encodeName(m_options.tlsCaFile);
    // A null value returns libcurl to its built-in certificate store.
    curl_easy_setopt(curl, CURLOPT_CAINFO, m_options.tlsRequired && !caFile.isEmpty() ? caFile.constData() : nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpCallbacks::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &FtpCallbacks::read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    // Runs the whole request on this thread and calls the callbacks above until it ends.
    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    curl_off_t remoteSize = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    // Stays -1 when the server gave no size.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &remoteSize);
    t.remoteSize = qint64(remoteSize);
    // Resets every option, including the error buffer and the callback data that point at t; the
    // logged-in connection stays cached for the next request.
    curl_easy_reset(curl);
    // An event's exception reaches the caller ahead of the libcurl code it caused.
    if (t.eventError)
        std::rethrow_exception(t.eventError);
    if (code == CURLE_OK)
        return;

    using Kind = FtpError::Kind;
    // Uses libcurl's own text for this failure when it wrote one, and otherwise the generic text
    // of the code.
    const QString detail =
        t.errorText[0] ? QString::fromUtf8(t.errorText) : QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_LOGIN_DENIED:
        throw FtpError(Kind::LoginRefused,
                       QStringLiteral("FTP-serveren afviste login: forkert brugernavn eller password."), code, reply);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        throw FtpError(Kind::Unreachable, QStringLiteral("FTP-serveren kan ikke nås (%1).").arg(detail), code, reply);
    case CURLE_OPERATION_TIMEDOUT:
        throw FtpError(Kind::Unreachable, QStringLiteral("FTP-serveren svarede ikke i tide: %1").arg(what), code,
                       reply);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        throw FtpError(Kind::Tls, QStringLiteral("FTP-fejl under %1: %2").arg(what, detail), code, reply);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    // Access denied also counts as NotFound, so size() answers -1 for a file that may not be read.
    case CURLE_REMOTE_ACCESS_DENIED:
        throw FtpError(Kind::NotFound, QStringLiteral("Findes ikke på FTP-serveren: %1").arg(what), code, reply);
    case CURLE_ABORTED_BY_CALLBACK:
        throw FtpError(Kind::Cancelled, QStringLiteral("FTP-overførslen blev afbrudt: %1").arg(what), code, reply);
    default:
        // A failed local device ends the request with a libcurl error code that has no case above,
        // so it lands here.
        if (t.localFailed) {
            const QString local = t.device ? t.device->errorString() : QString();
            throw FtpError(Kind::LocalFile, QStringLiteral("Fejl i den lokale fil under %1: %2").arg(what, local), code,
                           reply);
        }
        throw FtpError(Kind::Failed, QStringLiteral("FTP-fejl under %1: %2").arg(what, detail), code, reply);
    }
}

void FtpClient::connect() {
    requireLock();
    m_connected = false;
    m_dir.clear();
    if (m_host.isEmpty())
        throw FtpError(FtpError::Kind::Unreachable, QStringLiteral("Der er ikke angivet nogen FTP-server."));
    // Every connect tries TLS again, even after an earlier connection fell back to the clear.
    m_tls = true;
    auto login = [this] {
        Transfer t;
        curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_URL, url({}).toUtf8().constData());
        // With no body, the request only logs in.
        curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_NOBODY, 1L);
        perform(t, QStringLiteral("login"));
    };
    try {
        login();
    } catch (const FtpError& e) {
        // A server that does not offer TLS is reached in the clear unless TLS is required.
        if (e.curlCode() != CURLE_USE_SSL_FAILED || m_options.tlsRequired)
            throw;
        // A fresh handle drops the connection on which TLS was refused, so the retry logs in anew
        // without AUTH TLS.
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
        m_curl = curl_easy_init();
        m_tls = false;
        login();
    }
    // This is set only after a login succeeds, so a failing connect leaves the client disconnected
    // with m_dir empty.
    m_connected = true;
}

void FtpClient::connect(const QString& host, int port, const QString& user, const QString& password) {
    setHost(host, port);
    setAccount(user, password);
    connect();
}

void FtpClient::disconnect() {
    requireLock();
    // Dropping the handle closes the control connection (with QUIT).
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
    // The client stays usable: connect() can log in again on the new handle.
    m_curl = curl_easy_init();
    m_connected = false;
    m_dir.clear();
}

QString FtpClient::currentDir() const {
    // Example: m_dir {"web","download"} gives "/web/download", and an empty m_dir gives "/".
    return QLatin1Char('/') + m_dir.join(QLatin1Char('/'));
}

void FtpClient::changeDir(const QString& path) {
    requireConnected();
    if (hasControlChar(path))
        throw FtpError(FtpError::Kind::Failed, QStringLiteral("Ugyldigt mappenavn til FTP-serveren."));
    // Example: current {"web"} and path "../download/./rep" give {"download","rep"}; a ".." at the
    // login folder is ignored.
    QStringList folder = path.startsWith(QLatin1Char('/')) ? QStringList() : m_dir;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!folder.isEmpty())
                folder.removeLast();
            continue;
        }
        folder.append(part);
    }
    Transfer t;
    // A folder URL with no body makes libcurl only change into the folder, so a missing folder
    // fails here.
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_URL, url(folder).toUtf8().constData());
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_NOBODY, 1L);
    perform(t, QStringLiteral("mappen /%1").arg(folder.join(QLatin1Char('/'))));
    // The folder is stored only after the server accepted it, so a failure keeps the current
    // folder.
    m_dir = folder;
}

void FtpClient::changeDirUp() {
    changeDir(QStringLiteral(".."));
}

QStringList FtpClient::list() {
    requireConnected();
    QByteArray answer;
    Transfer t;
    t.text = &answer;
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_URL, url(m_dir).toUtf8().constData());
    // Asks for names only instead of a full listing.
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_DIRLISTONLY, 1L);
    perform(t, QStringLiteral("oversigten over %1").arg(currentDir()));
    QStringList names;
    // Trimming removes the CR of CR LF line ends and any blanks; empty lines are skipped below.
    for (const QByteArray& line : answer.split('\n')) {
        QString name = QString::fromUtf8(line.trimmed());
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1); // some servers answer with paths
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    return names;
}

qint64 FtpClient::size(const QString& name) {
    requireConnected();
    checkName(name);
    CURL* curl = static_cast<CURL*>(m_curl);
    Transfer t;
    curl_easy_setopt(curl, CURLOPT_URL, url(m_dir, name).toUtf8().constData());
    // With no body, a file URL asks only for the size, which perform() stores in t.remoteSize.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    try {
        perform(t, name);
    } catch (const FtpError& e) {
        if (e.kind() == FtpError::Kind::NotFound)
            return -1;
        throw;
    }
    return t.remoteSize;
}

void FtpClient::get(const QString& name, const QString& localPath) {
    requireConnected();
    checkName(name);
    // size() also checks that the file exists before any local file is opened.
    const qint64 expected = size(name);
    if (expected < 0)
        throw FtpError(FtpError::Kind::NotFound, QStringLiteral("Findes ikke på FTP-serveren: %1").arg(name));
    SafeSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw FtpError(FtpError::Kind::LocalFile,
                       QStringLiteral("%1 kan ikke skrives: %2").arg(localPath, file.errorString()));
    // An exception here skips commit(), so the target is replaced only after the whole file has
    // arrived.
    transfer(FtpDirection::Download, file, expected, name); // on error the temporary file goes
    if (!file.commit())
        throw FtpError(FtpError::Kind::LocalFile,
                       QStringLiteral("%1 kan ikke skrives: %2").arg(localPath, file.errorString()));
}

QByteArray FtpClient::getData(const QString& name, qint64 maxBytes) {
    requireConnected();
    checkName(name);
    const qint64 expected = size(name);
    if (expected < 0)
        throw FtpError(FtpError::Kind::NotFound, QStringLiteral("Findes ikke på FTP-serveren: %1").arg(name));
    // The limit is checked against the server's size before any byte is fetched.
    if (expected > maxBytes)
        throw FtpError(FtpError::Kind::Failed,
                       QStringLiteral("%1 på FTP-serveren er for stor (%2 byte)").arg(name).arg(expected));
    QBuffer buffer;
    // A QBuffer without its own data writes into an internal QByteArray, which data() returns.
    buffer.open(QIODevice::WriteOnly);
    transfer(FtpDirection::Download, buffer, expected, name);
    return buffer.data();
}

void FtpClient::put(const QString& localPath, const QString& name) {
    requireConnected();
    checkName(name);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(FtpError::Kind::LocalFile,
                       QStringLiteral("%1 kan ikke læses: %2").arg(localPath, file.errorString()));
    // The local size is sent ahead to the server and becomes the events' total.
    transfer(FtpDirection::Upload, file, file.size(), name);
}

bool FtpClient::remove(const QString& name) {
    // size() checks the lock, the connection and the name; a missing file returns here without
    // sending DELE.
    if (size(name) < 0)
        return false;
    CURL* curl = static_cast<CURL*>(m_curl);
    // checkName (in size) keeps the name to one command line.
    curl_slist* commands = curl_slist_append(nullptr, (QStringLiteral("DELE ") + name).toUtf8().constData());
    Transfer t;
    curl_easy_setopt(curl, CURLOPT_URL, url(m_dir).toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // The quoted command runs after the login and the change into m_dir; the request moves no
    // body.
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    try {
        perform(t, name);
    } catch (...) {
        // The list is freed on both paths; perform() has already reset the handle, so the handle
        // no longer refers to it.
        curl_slist_free_all(commands);
        throw;
    }
    curl_slist_free_all(commands);
    return true;
}

void FtpClient::transfer(FtpDirection direction, QIODevice& device, qint64 expected, const QString& name) {
    CURL* curl = static_cast<CURL*>(m_curl);
    Transfer t;
    t.notify = true;
    t.direction = direction;
    t.expected = expected;
    t.device = &device;
    curl_easy_setopt(curl, CURLOPT_URL, url(m_dir, name).toUtf8().constData());
    if (direction == FtpDirection::Upload) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(expected));
    }
    // The begin event runs before the request starts, so an exception it throws stops the transfer
    // before any byte moves.
    if (m_onWorkBegin)
        m_onWorkBegin(direction, expected);
    perform(t, name);
    // Sends the final count if the last progress callback missed it; a failed perform has already
    // thrown before this line.
    t.report();
}

void FtpClient::setWorkEvents(WorkBeginEvent begin, WorkEvent work) {
    m_onWorkBegin = std::move(begin);
    m_onWork = std::move(work);
}

} // namespace vak
