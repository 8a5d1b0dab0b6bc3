/*
 * A tool window that filters the trips table by locality and by observer. The constructor builds
 * two combo boxes and four buttons, then fills the combos from the localities and observers that
 * occur in the trips. Each entry carries its id as item data; the empty first entry carries none.
 * Apply turns the chosen ids into a filter on the data module's trips table. Ok applies and then
 * closes, Nulstil clears the filter and both choices, and Afslut only closes.
 */
#include "entry/entrywindow/FilterFormU.h"

#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

// The chosen entry's id; null for the empty entry.
QVariant chosenId(const QComboBox* combo) {
    // The empty first item was added without data, so its currentData is invalid, which is what
    // FilterText tests.
    return combo->currentData();
}

} // namespace

TFilterForm::TFilterForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("FilterForm"));
    setCaption(QStringLiteral("Filter..."));
    // A tool window with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ComboLokalitet = new QComboBox(this);
    ComboObserKode = new QComboBox(this);
    for (QComboBox* combo : {ComboLokalitet, ComboObserKode}) {
        combo->setMinimumWidth(300);
        combo->setMaxVisibleItems(20);
    }
    auto* lokalitet = new QLabel(QStringLiteral("&Lokalitet"), this);
    lokalitet->setBuddy(ComboLokalitet);
    auto* obserKode = new QLabel(QStringLiteral("&Obser kode"), this);
    obserKode->setBuddy(ComboObserKode);

    BtnNulstil = new vak::GradientButton(QStringLiteral("&Nulstil"), this);
    BtnAnvend = new vak::GradientButton(QStringLiteral("An&vend"), this);
    BtnOk = new vak::GradientButton(QStringLiteral("&Ok"), this);
    BtnAfslut = new vak::GradientButton(QStringLiteral("&Afslut"), this);

    auto* fields = new QFormLayout;
    fields->addRow(lokalitet, ComboLokalitet);
    fields->addRow(obserKode, ComboObserKode);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnNulstil);
    buttons->addStretch(1);
    buttons->addWidget(BtnAnvend);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnAfslut);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The fixed size constraint holds the window at its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Anvend applies the filter and leaves the window open, so choices can be tried in turn.
    connect(BtnAnvend, &QPushButton::clicked, this, &TFilterForm::Apply);
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        Apply();
        Close();
    });
    connect(BtnNulstil, &QPushButton::clicked, this, &TFilterForm::Reset);
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { Close(); });

    // The lists are filled here at construction only; nothing in this form refills them.
    fillLists();
}

void TFilterForm::fillLists() {
    // One query object is reused for both lists and freed by the unique_ptr when fillLists
    // returns.
    const QString trips = VakDataModule->QuotedTableName(1);
    std::unique_ptr<vak::LocalQuery> query(VakDataModule->NewLocalQuery());

    ComboLokalitet->addItem(QString());
    // The LEFT JOIN keeps trips whose locality is missing from LOKALITETDATA. Their LOKNAVN comes
    // back empty, and the loop skips them.
    query->setSql(QStringLiteral("SELECT DISTINCT(L.LOKNR), L.LOKNAVN FROM ") + trips +
                  QStringLiteral(" T LEFT JOIN LOKALITETDATA L ON (L.LOKNR=T.LOKNR)"));
    query->open();
    for (query->first(); !query->eof(); query->next()) {
        const QString name = query->fieldByName(QStringLiteral("LOKNAVN"))->asString();
        if (name.isEmpty())
            continue;
        const vak::Field* number = query->fieldByName(QStringLiteral("LOKNR"));
        // The shown text is the number, two spaces and the name. The item data is LOKNR as an
        // integer, which FilterText reads back.
        ComboLokalitet->addItem(number->asString() + QStringLiteral("  ") + name, number->asInteger());
    }
    query->close();

    ComboObserKode->addItem(QString());
    query->setSql(QStringLiteral("SELECT DISTINCT(O.OBSERID), O.FORNAVN, O.EFTERNAVN, O.OBSERKODE FROM ") + trips +
                  QStringLiteral(" T LEFT JOIN OBSERDATA O ON (O.OBSERID=T.OBSERID)"));
    query->open();
    for (query->first(); !query->eof(); query->next()) {
        const QString first = query->fieldByName(QStringLiteral("FORNAVN"))->asString();
        const QString last = query->fieldByName(QStringLiteral("EFTERNAVN"))->asString();
        // Observers with no first name or no last name are left out, including trips whose
        // observer is missing from OBSERDATA.
        if (first.isEmpty() || last.isEmpty())
            continue;
        ComboObserKode->addItem(query->fieldByName(QStringLiteral("OBSERKODE"))->asString() + QStringLiteral("  ") +
                                    first + QLatin1Char(' ') + last,
                                query->fieldByName(QStringLiteral("OBSERID"))->asInteger());
    }
    query->close();
}

// The chosen conditions are joined with AND. Observer 12 and locality 5 give "(OBSERID = 12) AND
// (LOKNR = 5)"; no choice gives an empty text.
QString TFilterForm::FilterText() const {
    QStringList parts;
    if (const QVariant observer = chosenId(ComboObserKode); observer.isValid())
        parts << QStringLiteral("(OBSERID = %1)").arg(observer.toInt());
    if (const QVariant locality = chosenId(ComboLokalitet); locality.isValid())
        parts << QStringLiteral("(LOKNR = %1)").arg(locality.toInt());
    return parts.join(QStringLiteral(" AND "));
}

void TFilterForm::Apply() {
    vak::LocalTable* trips = VakDataModule->tblTurData;
    const QString filter = FilterText();
    // The filter is switched off first, so an empty choice leaves the table unfiltered instead of
    // keeping the last filter.
    trips->setFiltered(false);
    if (filter.isEmpty())
        return;
    trips->setFilterText(filter);
    trips->setFiltered(true);
}

void TFilterForm::Reset() {
    // Unfilters the table at once. Choosing the empty entries by hand takes effect only on Apply.
    VakDataModule->tblTurData->setFiltered(false);
    ComboLokalitet->setCurrentIndex(0);
    ComboObserKode->setCurrentIndex(0);
}

void TFilterForm::FormShow() {
    vak::CentreOnMainWindow(this);
}

void TFilterForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
}
