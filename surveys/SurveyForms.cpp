/*
 * Registers a factory for each survey window under its class name in the shared form registry.
 * Each factory builds the window with the given owner, most of them on the program's data module,
 * and reads any opening arguments from the QVariantMap. Unless a default is given, a key missing
 * from the map reads through QVariant's conversions as 0, false or an empty string.
 */
#include "surveys/SurveyForms.h"

#include "core/FormRegistry.h"
#include "core/datamodule/DataModuleU.h"
#include "surveys/assessments/frmIBA_YnglU.h"
#include "surveys/assessments/frmYngleparU.h"
#include "surveys/iba/frmIBAWebProgressU.h"
#include "surveys/iba/frmIBA_TaellingerU.h"
#include "surveys/iba/frmIBA_TraekU.h"
#include "surveys/iba/frmLokGrpU.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/PktFrmRuteU.h"
#include "surveys/pointcount/frmPktRuteLsteU.h"
#include "surveys/pointcount/frmPktTrimU.h"
#include "surveys/pointcount/frmTaellingU.h"

void RegisterSurveyForms() {
    TFormRegistry& registry = TFormRegistry::instance();
    registry.Register(QStringLiteral("TfrmYnglepar"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmYnglepar(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmLokGrp"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TfrmLokGrp(*VakDataModule, owner);
        // Without a "filter" argument the browser shows groups whose grptype is not 3;
        // showGroupType and caption default to false and empty.
        form->SetVariant(args.value(QStringLiteral("filter"), QStringLiteral("grptype <> 3")).toString(),
                         args.value(QStringLiteral("showGroupType")).toBool(),
                         args.value(QStringLiteral("caption")).toString());
        return form;
    });
    registry.Register(QStringLiteral("TPktFrmRute"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TPktFrmRute(*VakDataModule, owner);
        // A missing routeId loads route 0.
        form->LoadRoute(args.value(QStringLiteral("routeId")).toInt());
        return form;
    });
    registry.Register(QStringLiteral("TfrmIBA_Taellinger"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmIBA_Taellinger(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmIBA_Yngl"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmIBA_Yngl(*VakDataModule, owner);
    });
    // This factory passes only the owner, without the data module.
    registry.Register(QStringLiteral("TfrmIBA_Traek"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TfrmIBA_Traek(owner); });
    registry.Register(QStringLiteral("TfrmPktTrim"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmPktTrim(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmTaelling"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TfrmTaelling(*VakDataModule, owner);
        // The count and route ids are passed on as given, with 0 for an absent one.
        form->OpenCount(args.value(QStringLiteral("countId")).toInt(), args.value(QStringLiteral("routeId")).toInt());
        return form;
    });
    // Opens on the page the opener names (0 upload, 1 download), otherwise as designed (download).
    registry.Register(QStringLiteral("TFrmPktUpDownLoad"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TFrmPktUpDownLoad(*VakDataModule, owner);
        if (args.contains(QStringLiteral("page")))
            form->SelectPage(args.value(QStringLiteral("page")).toInt());
        return form;
    });
    // Upload (mode 0) or download (mode 1) of IBA counts and assessments.
    registry.Register(QStringLiteral("TfrmIBAWebProgress"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TfrmIBAWebProgress(*VakDataModule, owner);
        form->SetMode(args.value(QStringLiteral("mode")).toInt());
        return form;
    });
    registry.Register(QStringLiteral("TfrmPktRuteLste"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmPktRuteLste(*VakDataModule, owner);
    });
}
