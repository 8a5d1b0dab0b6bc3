#pragma once
// Another process holding the file lock on a path, as a second copy of a program would, until the test
// kills it (or the holder goes out of scope).
#include "platform/util/FileLock.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace vaktest {

class LockHolder {
public:
    LockHolder(const QString& path, vak::FileLock::Open open) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            vak::FileLock lock(path);
            const bool held = lock.tryLock(open) == vak::FileLock::Result::Held;
            if (::write(ready[1], held ? "1" : "0", 1) != 1)
                std::_Exit(1);
            ::pause();
            std::_Exit(0);
        }
        char answer = 0;
        m_holds = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the other process took the lock.
    bool holds() const { return m_holds; }
    // Ends the other process as a kill would: it lets go of nothing itself.
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

} // namespace vaktest
