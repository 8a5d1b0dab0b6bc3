#pragma once
// A scratch program folder holding a complete installation, and data modules working on it.
#include "core/datamodule/DataModuleU.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace coretest {

// The version the installation stamps and the data modules run as.
inline const QString InstalledVersion = QStringLiteral("3.1.3.7");
inline constexpr int InstalledVersionNumber = 31307;

class ProgramFolder {
public:
    // install: make the complete installation (otherwise only the empty folder).
    explicit ProgramFolder(bool install = true);

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.file(relative); }
    QString programFile() const { return file(QStringLiteral("Vaktavle3")); }

    // A data module for the folder running as InstalledVersion; its local database is not opened.
    std::unique_ptr<TVakDataModule> dataModule() const;
    // A data module whose local database is open on the folder's Data and System files.
    std::unique_ptr<TVakDataModule> connectedDataModule() const;

    QString readSetting(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void writeSetting(const QString& section, const QString& key, const QString& value) const;
    // The texts of one event in the program's log, in file order.
    QStringList logTexts(const QString& event) const;
    // The rows of a query on the folder's database as "a|b|c" texts, dates as yyyy-mm-dd.
    QStringList rows(const QString& sql) const;

private:
    vaktest::ScratchDir m_dir;
};

} // namespace coretest
