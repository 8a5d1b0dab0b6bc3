#include "surveys/SurveyForms.h"

#include "core/DataModuleU.h"
#include "core/FormRegistry.h"
#include "surveys/PktFrmRuteU.h"
#include "surveys/frmIBA_TaellingerU.h"
#include "surveys/frmIBA_TraekU.h"
#include "surveys/frmLokGrpU.h"
#include "surveys/frmPktRuteLsteU.h"
#include "surveys/frmPktTrimU.h"
#include "surveys/frmYngleparU.h"

void RegisterSurveyForms() {
    TFormRegistry& registry = TFormRegistry::instance();
    registry.Register(QStringLiteral("TfrmYnglepar"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmYnglepar(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmLokGrp"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TfrmLokGrp(*VakDataModule, owner);
        form->SetVariant(args.value(QStringLiteral("filter"), QStringLiteral("grptype <> 3")).toString(),
                         args.value(QStringLiteral("showGroupType")).toBool(),
                         args.value(QStringLiteral("caption")).toString());
        return form;
    });
    registry.Register(QStringLiteral("TPktFrmRute"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        auto* form = new TPktFrmRute(*VakDataModule, owner);
        form->LoadRoute(args.value(QStringLiteral("routeId")).toInt());
        return form;
    });
    registry.Register(QStringLiteral("TfrmIBA_Taellinger"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmIBA_Taellinger(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmIBA_Traek"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TfrmIBA_Traek(owner); });
    registry.Register(QStringLiteral("TfrmPktTrim"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmPktTrim(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TfrmPktRuteLste"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmPktRuteLste(*VakDataModule, owner);
    });
}
