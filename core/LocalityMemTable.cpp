// The locality memory table at start-up: loaded from its file, or rebuilt through qryLokLookup.
#include "core/DataModuleU.h"

#include <QFileInfo>

void TVakDataModule::LoadLocalityMemTable() {
    const QString file = LocalityMemTableFile();
    if (QFileInfo::exists(file)) {
        tblMemLok->disableControls();
        tblMemLok->disableIndexes();
        auto finish = [this] {
            emit statusLine(QStringLiteral("Søgeindekser til lokaliterer opdateres..."));
            tblMemLok->enableIndexes();
            tblMemLok->enableControls();
        };
        emit statusLine(QStringLiteral("Loader lokaliteter..."));
        try {
            tblMemLok->loadFromFile(file);
            tblMemLok->open();
        } catch (...) {
            finish();
            throw;
        }
        finish();
        return;
    }
    emit statusLine(QStringLiteral("Genopbygger lokalitetstabel. Dette kan tage nogle minutter. Vent venligst..."));
    qryLokLookup->open();
    qryLokLookup->close();
}
