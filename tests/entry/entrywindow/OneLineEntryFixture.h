#pragma once
// The flat entry window on the entry fixture's installation (tests/core/EntryFixture.h), with the
// program's main window (for its status item, its Enter-as-Tab filter and its action) and the
// windows of observation entry registered. New rows take the owner's observer code; the Tab key
// stops in DATO, TIDFRA, TIDTIL, LOKNR, OBSER_KODE, ARTNR and ANTAL only.
#include "core/datamodule/DataModuleU.h"
#include "tests/core/EntryFixture.h"
#include "tests/support/KeyStrokes.h"

#include <QStringList>

#include <memory>

class TIndtastOldStyleForm;
class TMainForm;

namespace entrytest {

class OneLineEntryFixture : public vaktest::KeyStrokes {
public:
    OneLineEntryFixture();
    ~OneLineEntryFixture();

    // The data module with the local database open (made on first use, so that a test can change
    // the settings or the tables before).
    TVakDataModule& dm();
    TMainForm& main();

    // A new window shown modeless and active; the fixture deletes it if it is left open.
    TIndtastOldStyleForm* openWindow();
    // Closes the window through its close; false when it stayed open.
    bool closeWindow();

    // A one-line entry row straight into the table.
    void addEntry(const QDate& date, const char* from, int locality, const char* species, int count) const;
    // The rows of a query as "a|b|c" texts.
    QStringList rows(const QString& sql) const;

    coretest::EntryFixture core;
    TIndtastOldStyleForm* window = nullptr;

private:
    std::unique_ptr<TVakDataModule> m_dm;
    TMainForm* m_main = nullptr;
};

} // namespace entrytest
