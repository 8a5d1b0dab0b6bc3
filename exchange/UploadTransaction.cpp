#include "exchange/UploadTransaction.h"

#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"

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
    m_local.commit();
    m_localOpen = false;
    m_server.commit();
    m_serverOpen = false;
}
