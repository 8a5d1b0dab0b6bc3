/*
 * Dialog that edits one point: northing and easting integers plus a locality number whose name is
 * looked up in the local LOKALITETDATA table. The caller fills it with LoadPoint and shows it
 * modally. "Gem" ends with mrYes and "Fortryd" or Escape with mrCancel. Closing only hides the
 * window, so the caller can still read the trimmed values through the accessors.
 */
#include "surveys/pointcount/frmPunktU.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/LocalQuery.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// GetEdition() is compared with this value; only then are the coordinate boxes editable.
constexpr int AdministratorEdition = 0;

// The validator owns its place as the box's child and accepts partial input matching the pattern
// while typing.
QLineEdit* integerBox(QWidget* parent, const QString& pattern) {
    auto* box = new QLineEdit(parent);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    box->setMaximumWidth(120);
    return box;
}

} // namespace

TfrmPunkt::TfrmPunkt(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmPunkt"));
    setCaption(QStringLiteral("Punkt"));

    // Coordinates allow an optional minus and at most nine digits, which always fits an int; the
    // locality number allows digits only.
    eNorthing = integerBox(this, QStringLiteral("-?\\d{0,9}"));
    eEasting = integerBox(this, QStringLiteral("-?\\d{0,9}"));
    eLoknr = integerBox(this, QStringLiteral("\\d{0,9}"));
    const bool administrator = GetEdition() == AdministratorEdition;
    eNorthing->setEnabled(administrator);
    eEasting->setEnabled(administrator);
    btnLookup = new vak::GradientButton(QStringLiteral("..."), this);
    btnLookup->setFocusPolicy(Qt::NoFocus);
    btnLookup->setFixedWidth(28);
    lblLoknavn = new QLabel(this);
    lblLoknavn->setMinimumWidth(220);

    auto* grid = new QGridLayout;
    const QList<QPair<QString, QLineEdit*>> boxes = {{QStringLiteral("&Northing:"), eNorthing},
                                                     {QStringLiteral("&Easting:"), eEasting},
                                                     {QStringLiteral("&Loknr:"), eLoknr}};
    for (int row = 0; row < boxes.size(); ++row) {
        auto* label = new QLabel(boxes[row].first, this);
        label->setBuddy(boxes[row].second);
        grid->addWidget(label, row, 0);
        grid->addWidget(boxes[row].second, row, 1);
    }
    grid->addWidget(btnLookup, 2, 2);
    grid->addWidget(lblLoknavn, 3, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    btnGem = new vak::GradientButton(QStringLiteral("&Gem"), this);
    btnFortryd = new vak::GradientButton(QStringLiteral("&Fortryd"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGem);
    buttons->addWidget(btnFortryd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    auto* lookup = new QAction(this);
    lookup->setShortcut(QKeySequence(Qt::Key_F12));
    addAction(lookup);
    connect(lookup, &QAction::triggered, this, [this] { LookupLocality(); });
    connect(btnLookup, &QPushButton::clicked, this, [this] { LookupLocality(); });
    // Every change of the locality number, including one made by the lookup window, refreshes the
    // name label.
    connect(eLoknr, &QLineEdit::textChanged, this, [this] { localityChanged(); });
    connect(btnGem, &QPushButton::clicked, this, [this] { setModalResult(vak::mrYes); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { setModalResult(vak::mrCancel); });
    vak::SetDefaultButton(this, btnGem);
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, btnFortryd, &QPushButton::click);
    addAction(cancel);
    resize(380, 190);
}

void TfrmPunkt::LoadPoint(int number, const QString& northing, const QString& easting, const QString& localityNumber) {
    // The point number is accepted but not used by this dialog.
    Q_UNUSED(number);
    eNorthing->setText(northing);
    eEasting->setText(easting);
    eLoknr->setText(localityNumber);
    // Called explicitly so the name is shown even when the new text equals the old one and
    // textChanged does not fire.
    localityChanged();
}

// An empty number or a number with no LOKALITETDATA row leaves the previous name in the label.
void TfrmPunkt::localityChanged() {
    const QString text = eLoknr->text().trimmed();
    if (text.isEmpty())
        return;
    vak::LocalQuery query(&m_dm.LocalDatabase);
    query.setSql(QStringLiteral("SELECT LOKNAVN FROM LOKALITETDATA WHERE LOKNR = :LOKNR"));
    query.setParam(QStringLiteral("LOKNR"), text.toInt());
    query.open();
    if (!query.isEmpty())
        lblLoknavn->setText(query.fieldByName(QStringLiteral("LOKNAVN"))->asString());
}

// Opens the lookup on LOKALITETDATA keyed by LOKNR, starting from the current text; the chosen
// number is written into eLoknr, which triggers localityChanged.
void TfrmPunkt::LookupLocality() {
    auto* form = new TLookupLokForm(this);
    form->Target = vak::LookupTarget(eLoknr);
    form->KeyFieldName = QStringLiteral("LOKNR");
    form->LookupTableName = QStringLiteral("LOKALITETDATA");
    form->FocusFieldName = QStringLiteral("LOKNR");
    form->ShowLookup(true, eLoknr->text(), 0);
}

void TfrmPunkt::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Hide;
}

QString TfrmPunkt::Northing() const {
    return eNorthing->text().trimmed();
}
QString TfrmPunkt::Easting() const {
    return eEasting->text().trimmed();
}
QString TfrmPunkt::LocalityNumber() const {
    return eLoknr->text().trimmed();
}
QString TfrmPunkt::LocalityName() const {
    return lblLoknavn->text();
}
