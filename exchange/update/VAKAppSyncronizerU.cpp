#include "exchange/update/VAKAppSyncronizerU.h"

#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/update/ProgramUpdate.h"

TVAKAppSyncronizer::TVAKAppSyncronizer(TVakDataModule& dataModule, QObject* target, QObject* parent)
    : QThread(parent), m_dm(dataModule), m_target(target) {
    setObjectName(QStringLiteral("VAKAppSyncronizer"));
}

TVAKAppSyncronizer::~TVAKAppSyncronizer() {
    requestInterruption();
    while (!wait(100))
        m_dm.IdFTP1.abort();
}

void TVAKAppSyncronizer::run() {
    Execute();
}

void TVAKAppSyncronizer::Execute() {
    try {
        if (CheckForProgramUpdate(m_dm, true) && !isInterruptionRequested())
            vak::PostMessage(m_target, WM_VAK_UPDATE_AVAILABLE, reinterpret_cast<qintptr>(static_cast<QThread*>(this)),
                             0);
    } catch (...) {
        // The background check reports nothing but a newer program.
    }
}
