#pragma once
// The FTP client of the central server: log in, change folder, list, ask a file's size, get and put
// whole files, with work events for the transfers. Passive mode. The account comes from the caller
// and is never logged.
//
// One user holds the client at a time: each user takes its lock (FtpLock, or lock() and unlock())
// from connecting to disconnecting; a second thread that wants it waits in lock() meanwhile. Every
// operation but the settings, the lock and abort() throws FtpError (NotLocked) when the calling
// thread does not hold the lock.
//
// A download lands in a temporary file beside the target that replaces the target only once the
// whole file has arrived, so a failed or cancelled download leaves the old file (or none).
#include "platform/ftp/FtpError.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class QIODevice;

namespace vak {

enum class FtpDirection { Download, Upload };

struct FtpOptions {
    int connectTimeoutSeconds = 20;
    // A transfer that moves no byte for this long fails; also the wait for each server reply.
    int stallTimeoutSeconds = 60;
    // The control connection (login and commands) and the data connections (listings and files) use
    // explicit TLS (AUTH TLS, PROT P) whenever the server offers it. Required: the server must offer it
    // and its certificate must verify against tlsCaFile (empty: the system's certificate authorities)
    // and name the host.
    bool tlsRequired = false;
    QString tlsCaFile;
};

class FtpClient {
public:
    // A transfer begins; the number of bytes it will move.
    using WorkBeginEvent = std::function<void(FtpDirection direction, qint64 expected)>;
    // Bytes moved so far of the expected total (called as data flows, and once at the end).
    using WorkEvent = std::function<void(FtpDirection direction, qint64 done, qint64 total)>;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void setHost(const QString& host, int port = 21);
    void setAccount(const QString& user, const QString& password);
    void setOptions(const FtpOptions& options) { m_options = options; }
    FtpOptions options() const { return m_options; }
    // Whether the logged-in control connection is encrypted.
    bool isEncrypted() const { return m_connected && m_tls; }
    QString host() const { return m_host; }
    int port() const { return m_port; }

    void lock();
    bool tryLock(int timeoutMs);
    void unlock();
    bool isHeldByCurrentThread() const { return m_owner.load() == std::this_thread::get_id(); }

    // Logs in with the host and account set before; the current folder becomes the login folder.
    void connect();
    void connect(const QString& host, int port, const QString& user, const QString& password);
    void disconnect();
    bool isConnected() const { return m_connected; }

    // Changes folder: relative to the current one ("web", "download/repfiles"), ".." one up, or from
    // the login folder when the path starts with "/". A folder missing on the server is an error
    // and the current folder stays.
    void changeDir(const QString& path);
    void changeDirUp();
    // The current folder below the login folder, e.g. "/web/download".
    QString currentDir() const;

    // Names in the current folder.
    QStringList list();
    // Size in bytes of a file in the current folder; -1 when there is no such file.
    qint64 size(const QString& name);
    // Gets a file of the current folder into localPath (replacing it).
    void get(const QString& name, const QString& localPath);
    // Gets a file of the current folder into memory; a file larger than maxBytes is not fetched
    // (FtpError Failed).
    QByteArray getData(const QString& name, qint64 maxBytes);
    // Puts a local file into the current folder under name (replacing a file there).
    void put(const QString& localPath, const QString& name);
    // Deletes a file of the current folder; false when there is no such file.
    bool remove(const QString& name);

    // Events of the transfers of get() and put(); either may be empty. They run on the thread
    // that called get() or put(); an exception they throw ends the transfer and reaches that caller.
    void setWorkEvents(WorkBeginEvent begin, WorkEvent work);
    // Ends the running transfer with FtpError (Cancelled); may be called from any thread.
    void abort() { m_abortRequested = true; }
    // Ends the running request as abort() does and refuses every later one with FtpError (Cancelled):
    // for a user that is being left, from any thread. A name lookup in flight is not waited for.
    void cancel() { m_cancelled = true; }

private:
    struct Transfer;
    friend struct FtpCallbacks;

    void requireLock() const;
    void requireConnected() const;
    QString url(const QStringList& folder, const QString& name = QString()) const;
    // Runs one request; throws FtpError built from libcurl's answer.
    void perform(Transfer& transfer, const QString& what);
    void transfer(FtpDirection direction, QIODevice& device, qint64 expected, const QString& name);

    void* m_curl = nullptr;
    bool m_tls = true; // false once the server has refused AUTH TLS on this connection
    QString m_host;
    int m_port = 21;
    QString m_user;
    QString m_password;
    FtpOptions m_options;
    QStringList m_dir;
    bool m_connected = false;

    WorkBeginEvent m_onWorkBegin;
    WorkEvent m_onWork;
    std::atomic<bool> m_abortRequested{false};
    std::atomic<bool> m_cancelled{false};

    std::recursive_timed_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_lockDepth = 0;
};

} // namespace vak
