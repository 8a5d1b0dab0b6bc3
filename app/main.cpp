// Vaktavle3: the main program.
#include "core/AboutFormU.h"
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
    // Uploads whose outcome was never known are settled once the main window shows, without holding it.
    QObject::connect(
        VakAboutForm, &TVakAboutForm::mainWindowDue, qApp, [] { SettleUploadsAtStart(*VakDataModule); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return EndProgram(app.exec());
}
