// Vaktavle3: the main program.
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "exchange/ExchangeForms.h"
#include "exchange/StartUpSettlement.h"
#include "exchange/server/RemoteMemQuery.h"
#include "exchange/update/ProgramUpdateSetup.h"
#include "surveys/SurveyForms.h"

int main(int argc, char** argv) {
    TVakApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vaktavlen"));
    vak::InstallRemoteMemQueries();
    RegisterEntryForms();
    RegisterExchangeForms();
    RegisterSurveyForms();
    InstallProgramUpdate();
    if (!StartProgram(QCoreApplication::applicationFilePath()))
        return EndProgram(1);
    // Only what the local files tell; the servers are left to the uploads and downloads.
    SettleUploadsAtStart(*VakDataModule);
    return EndProgram(app.exec());
}
