#pragma once
// A transaction on the local database for the lifetime of the object: commit() ends it, leaving the
// scope without commit rolls it back. Inside a transaction already running it does nothing, so the
// outer one decides.
#include "platform/db/Database.h"

class LocalTransaction {
public:
    explicit LocalTransaction(vak::Database& database) : m_database(database), m_own(!database.inTransaction()) {
        if (m_own)
            m_database.startTransaction();
    }
    ~LocalTransaction() {
        if (m_own && !m_done) {
            try {
                m_database.rollback();
            } catch (...) {
            }
        }
    }
    LocalTransaction(const LocalTransaction&) = delete;
    LocalTransaction& operator=(const LocalTransaction&) = delete;

    void commit() {
        if (m_own && !m_done)
            m_database.commit();
        m_done = true;
    }

private:
    vak::Database& m_database;
    bool m_own;
    bool m_done = false;
};
