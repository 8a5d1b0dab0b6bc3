#include "exchange/UploadTransaction.h"

#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"

namespace {
UploadTransaction::CommitHook& beforeCommitHook() {
    static UploadTransaction::CommitHook hook;
    return hook;
}
} // namespace

void UploadTransaction::setBeforeCommitHook(CommitHook hook) { beforeCommitHook() = std::move(hook); }

UploadTransaction::UploadTransaction(vak::RemoteConnection& server, vak::Database& local)
    : m_server(server), m_local(local) {
    m_server.startTransaction();
    m_serverOpen = true;
    try {
        m_local.startTransaction();
        m_localOpen = true;
    } catch (...) {
        m_server.rollback();
        throw;
    }
}

UploadTransaction::~UploadTransaction() {
    // Rolling back after an error: a second failure here must not hide the first.
    if (m_localOpen) {
        try {
            m_local.rollback();
        } catch (...) {
        }
    }
    if (m_serverOpen) {
        try {
            if (m_server.isConnected())
                m_server.rollback();
        } catch (...) {
        }
    }
}

void UploadTransaction::commit() {
    if (beforeCommitHook())
        beforeCommitHook()(m_server, m_local);
    // The server first: when its commit fails, the local rows keep no web id the server never stored.
    // When the local commit fails after it, the next upload finds the rows by their natural keys.
    m_server.commit();
    m_serverOpen = false;
    m_local.commit();
    m_localOpen = false;
}
