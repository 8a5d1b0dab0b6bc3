#include "exchange/ExchangeForms.h"

#include "core/DataModuleU.h"
#include "core/FormRegistry.h"
#include "entry/ImportFormU.h"
#include "entry/OpenLookupForm.h"
#include "entry/QueryServerLink.h"
#include "exchange/DownLoadFormU.h"
#include "exchange/MaintainaceFormU.h"
#include "exchange/TripMerge.h"
#include "exchange/UploadFormU.h"
#include "exchange/WebDatabase.h"

void RegisterExchangeForms() {
    TFormRegistry::instance().Register(QStringLiteral("TUploadForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TUploadForm(*VakDataModule, owner);
    });
    TFormRegistry::instance().Register(QStringLiteral("TDownloadForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TDownloadForm(*VakDataModule, owner);
    });
    TFormRegistry::instance().Register(QStringLiteral("TMaintainaceForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TMaintainaceForm(*VakDataModule, owner);
    });
    const auto lookup = [](QWidget*, const QString& table, const QString& keyField, QString& value) {
        const vak::LookupResult result = OpenLookupForm(vak::LookupTarget(), table, keyField);
        if (result.Picked)
            value = result.ResultValue.toString();
        return result.Picked;
    };
    TUploadForm::SetLookupFunction(lookup);
    TDownloadForm::SetLookupFunction(lookup);
    // The query window's server queries: no login check, the version gate of the server-query feature.
    vak::QueryServerLink::instance().connect = [](TVakDataModule& dm) {
        ConnectWebDatabase(dm, false, true, wfServerQueries, true);
    };
    // The import window adds the rows of its file through the download merge.
    TImportForm::SetMergeFunction(
        [](TVakDataModule& dm, vak::DataSet& source, const TImportForm::ProgressFunction& progress) {
            MergeTrips(dm, source, progress, false);
        });
}
