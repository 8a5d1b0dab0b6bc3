#pragma once
// A scratch program folder with a complete installation, and a data module connected to it.
#include "core/datamodule/DataModuleU.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace setuptest {

class Installation {
public:
    Installation();
    ~Installation();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.file(relative); }
    QString iniFile() const { return file(QStringLiteral("Vaktavle3.ini")); }

    // The data module on the folder (also the program's VakDataModule): local database open, the
    // "Data" database active, the owner and observer tables open, passwords kept in a key file of the
    // folder.
    TVakDataModule& dm() { return *m_dm; }

    QString readSetting(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void writeSetting(const QString& section, const QString& key, const QString& value) const;
    QStringList settingKeys(const QString& section) const;

    // One statement in the local database's dialect.
    void exec(const QString& sql) const;
    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const QString& sql) const;
    bool tableExists(const QString& table) const;

    // An observer row (the fields the owner window copies).
    void addObserver(int id, const QString& code, const QString& firstName, const QString& lastName) const;
    // The owner row as the installation delivers it after a registration.
    void addOwner(int userId, const QString& password) const;

private:
    vaktest::ScratchDir m_dir;
    std::unique_ptr<TVakDataModule> m_dm;
};

} // namespace setuptest
