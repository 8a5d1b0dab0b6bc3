/*
 * Registers the window factories for the upload, download and maintenance windows, each built on
 * the shared VakDataModule. It also hands exchange code to other windows as callbacks, so those
 * windows can use it without including it: one lookup function shared by the upload and download
 * windows, the query window's server link (connect, upload a query, upload a file) and the import
 * window's merge. It must run before any of these windows is requested from the registry or calls
 * one of these callbacks.
 */
#include "exchange/ExchangeForms.h"

#include "core/FormRegistry.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/ImportFormU.h"
#include "entry/lookup/OpenLookupForm.h"
#include "entry/query/QueryServerLink.h"
#include "exchange/download/DownLoadFormU.h"
#include "exchange/download/TripMerge.h"
#include "exchange/server/FtpFileTransfer.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/sync/MaintainaceFormU.h"
#include "exchange/sync/StoredQueryExchange.h"
#include "exchange/upload/UploadFormU.h"

#include <QFileInfo>

void RegisterExchangeForms() {
    TFormRegistry::instance().Register(
        QStringLiteral("TUploadForm"),
        [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TUploadForm(*VakDataModule, owner); });
    TFormRegistry::instance().Register(
        QStringLiteral("TDownloadForm"),
        [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TDownloadForm(*VakDataModule, owner); });
    TFormRegistry::instance().Register(QStringLiteral("TMaintainaceForm"),
                                       [](QWidget* owner, const QVariantMap& args) -> QWidget* {
                                           auto* form = new TMaintainaceForm(*VakDataModule, owner);
                                           // A missing "everyStep" key reads as false, so
                                           // ChooseEveryStep is called only when the caller asks
                                           // for it.
                                           if (args.value(QStringLiteral("everyStep")).toBool())
                                               form->ChooseEveryStep();
                                           return form;
                                       });
    // The owner widget is ignored and the lookup opens on a default LookupTarget; `value` is
    // overwritten only when a row is picked, so a cancel leaves the caller's value as it was and
    // returns false.
    const auto lookup = [](QWidget*, const QString& table, const QString& keyField, QString& value) {
        const vak::LookupResult result = OpenLookupForm(vak::LookupTarget(), table, keyField);
        if (result.Picked)
            value = result.ResultValue.toString();
        return result.Picked;
    };
    TUploadForm::SetLookupFunction(lookup);
    TDownloadForm::SetLookupFunction(lookup);
    // The query window's server queries: no login check, the version gate of the server-query feature.
    vak::QueryServerLink& link = vak::QueryServerLink::instance();
    link.connect = [](TVakDataModule& dm) { ConnectWebDatabase(dm, false, true, wfServerQueries, true); };
    // Its editor mode's uploads: the stored query to the central database, its report layout to the
    // update server's folder below "web".
    link.uploadQuery = [](TVakDataModule& dm, int queryId) { return UploadQueries(dm, queryId, {}); };
    link.uploadFile = [](TVakDataModule& dm, const QString& localFile, const QString& remoteFolder,
                         const QString& remoteName) {
        const QFileInfo file(localFile);
        // Only a leading "web/" is removed: "web/reports" becomes "reports", while "reports" or
        // "webreports" pass unchanged.
        const QString below = remoteFolder.startsWith(QLatin1String("web/")) ? remoteFolder.mid(4) : remoteFolder;
        // The FTP call takes the local folder and the file name separately, so the local path is
        // split here.
        FtpUploadFile(dm, file.absolutePath(), file.fileName(), remoteName, below);
    };
    // The import window adds the rows of its file through the download merge.
    TImportForm::SetMergeFunction(
        [](TVakDataModule& dm, vak::DataSet& source, const TImportForm::ProgressFunction& progress) {
            // The progress function passes through unchanged, so the import window sees the
            // merge's progress.
            MergeTrips(dm, source, progress, false);
        });
}
