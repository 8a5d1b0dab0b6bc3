/*
 * Lists a dataset's non-system fields with one row each: icons for visible, AutoStop and TabStop,
 * the default expression, and the real field name in a hidden column that every lookup goes by.
 * LoadFieldList gives the window its dataset and must run before the keys do anything; it empties
 * the list, refills it and picks a row. Keys on the list pass through eventFilter. Space flips a
 * field's visibility through ToggleFieldVisible, which also changes the partner field. Enter or a
 * double-click opens the property dialog and then rebuilds the whole list around the same field.
 */
#include "entry/entrywindow/IndtastSetupFormU.h"

#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/EntryIcons.h"
#include "entry/entrywindow/FrmEditFieldDefU.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/DataSet.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// One icon pair stands for every yes/no column in the list.
QIcon flagIcon(bool on) {
    return vak::EntryIcons::icon(on ? vak::EntryIcons::FlagOn : vak::EntryIcons::FlagOff);
}

// The field that changes with a field shown or hidden in the list.
QString partnerOf(const QString& fieldName) {
    // Upper-cased, so the match ignores case; any other field gets an empty name, which
    // ToggleFieldVisible takes as no partner.
    const QString upper = fieldName.toUpper();
    if (upper == QStringLiteral("TIDFRA"))
        return QStringLiteral("TIDTIL");
    if (upper == QStringLiteral("TIDTIL"))
        return QStringLiteral("TIDFRA");
    if (upper == QStringLiteral("YNGLEMIN"))
        return QStringLiteral("YNGLEMAX");
    if (upper == QStringLiteral("YNGLEMAX"))
        return QStringLiteral("YNGLEMIN");
    return {};
}

} // namespace

TIndtastSetupForm::TIndtastSetupForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("IndtastSetupForm"));
    setCaption(QStringLiteral("Opsætning af indtastning"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(560, 480);

    ListFields = new QTreeWidget(this);
    ListFields->setObjectName(QStringLiteral("ListFields"));
    ListFields->setColumnCount(6);
    ListFields->setHeaderLabels({QStringLiteral("FeltNavn"), QStringLiteral("Synligt"), QStringLiteral("AutoStop"),
                                 QStringLiteral("TabStop"), QStringLiteral("Standard"), QString()});
    // The hidden column keeps the real field name, while the first column shows the display name.
    ListFields->setColumnHidden(ColName, true);
    ListFields->setRootIsDecorated(false);
    ListFields->setUniformRowHeights(true);
    ListFields->setAllColumnsShowFocus(true);
    ListFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListFields->setSelectionMode(QAbstractItemView::SingleSelection);
    ListFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFields->setAlternatingRowColors(true);
    QHeaderView* header = ListFields->header();
    header->setStretchLastSection(false);
    // Only the name column stretches; the flag and default columns keep the fixed widths set
    // below.
    header->setSectionResizeMode(ColFeltNavn, QHeaderView::Stretch);
    for (int column : {ColSynligt, ColAutoStop, ColTabStop})
        header->resizeSection(column, 60);
    header->resizeSection(ColStandard, 120);
    // The filter sees the list's key presses before the tree does, so Space, Enter and Escape get
    // this window's meaning.
    ListFields->installEventFilter(this);
    connect(ListFields, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelectedField(); });

    auto* bottom = new vak::GradientPanel(this);
    LabelHelp = new QLabel(QStringLiteral("<Space> = vis/skjul felt    <Enter>= ret felt"), bottom);
    LabelHelp->setObjectName(QStringLiteral("LabelHelp"));
    LabelHelp->setTextFormat(Qt::PlainText);
    BtnAfslut = new vak::GradientButton(QStringLiteral("Afslut"), bottom);
    BtnAfslut->setObjectName(QStringLiteral("BtnAfslut"));
    // NoFocus keeps focus on the list, so Space and Enter still act on the selected row after a
    // click.
    BtnAfslut->setFocusPolicy(Qt::NoFocus);
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { Close(); });
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(10, 6, 10, 6);
    bar->addWidget(LabelHelp, 1);
    bar->addWidget(BtnAfslut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListFields, 1);
    layout->addWidget(bottom);
}

void TIndtastSetupForm::FormShow() {
    vak::CentreOnMainWindow(this);
    ListFields->setFocus();
}

void TIndtastSetupForm::LoadFieldList(vak::DataSet* dataSet, const QString& fieldName) {
    // A QPointer turns null if the dataset is destroyed, which the lookups further down test.
    m_dataSet = dataSet;
    // Cleared before the null check, so a null dataset leaves an empty list.
    ListFields->clear();
    if (!dataSet)
        return;
    QTreeWidgetItem* selected = nullptr;
    for (const vak::Field* field : dataSet->fields()) {
        // System fields are not listed; ToggleFieldVisible refuses them as well.
        if (FieldHasFlags(*field, FieldFlagSystem))
            continue;
        auto* item = new QTreeWidgetItem(ListFields);
        showRow(item, *field);
        if (field->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            selected = item;
    }
    // Falls back to the first row when the name is not listed; with no rows, nothing is selected.
    if (!selected)
        selected = ListFields->topLevelItem(0);
    if (selected) {
        ListFields->setCurrentItem(selected);
        ListFields->scrollToItem(selected);
    }
    ListFields->setFocus();
}

void TIndtastSetupForm::showRow(QTreeWidgetItem* item, const vak::Field& field) {
    item->setText(ColFeltNavn, field.displayName());
    item->setIcon(ColSynligt, flagIcon(field.visible()));
    item->setIcon(ColAutoStop, flagIcon(field.required()));
    item->setIcon(ColTabStop, flagIcon(FieldHasFlags(field, FieldFlagTabStop)));
    item->setText(ColStandard, field.defaultExpression());
    item->setText(ColName, field.fieldName());
    for (int column : {ColSynligt, ColAutoStop, ColTabStop})
        item->setTextAlignment(column, Qt::AlignCenter);
}

// A linear, case-insensitive scan of the hidden name column; null for a field without a row, such
// as a system field.
QTreeWidgetItem* TIndtastSetupForm::itemOf(const QString& fieldName) const {
    for (int i = 0; i < ListFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListFields->topLevelItem(i);
        if (item->text(ColName).compare(fieldName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void TIndtastSetupForm::ToggleFieldVisible(const QString& fieldName, bool visible, bool withPartner) {
    vak::Field* field = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    if (!field || FieldHasFlags(*field, FieldFlagSystem))
        return;
    field->setVisible(visible);
    // The row's icon changes only when the field is listed.
    if (QTreeWidgetItem* item = itemOf(fieldName))
        item->setIcon(ColSynligt, flagIcon(visible));
    const QString partner = partnerOf(fieldName);
    // The partner call passes false, so TIDFRA switches TIDTIL and TIDTIL does not switch TIDFRA
    // back.
    if (withPartner && !partner.isEmpty())
        ToggleFieldVisible(partner, visible, false);
}

void TIndtastSetupForm::EditSelectedField() {
    QTreeWidgetItem* item = ListFields->currentItem();
    vak::Field* field = item && m_dataSet ? m_dataSet->findField(item->text(ColName)) : nullptr;
    if (!field)
        return;
    // The name is copied before the dialog so the same field can be selected again after the list
    // is rebuilt.
    const QString name = field->fieldName();
    auto dialog = std::make_unique<TFrmEditFieldDef>(this);
    dialog->LoadFieldProperties(field);
    dialog->ShowModal();
    // The dialog is destroyed before the list is rebuilt.
    dialog.reset();
    // The whole list is rebuilt, as every column shown comes from the field's properties.
    LoadFieldList(m_dataSet, name);
}

bool TIndtastSetupForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListFields && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = ListFields->currentItem();
        switch (key->key()) {
        case Qt::Key_Space:
            // Space sets the opposite of the field's current visibility and takes its partner
            // along; it is consumed even with no row selected.
            if (item && m_dataSet)
                if (const vak::Field* field = m_dataSet->findField(item->text(ColName)))
                    ToggleFieldVisible(field->fieldName(), !field->visible(), true);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EditSelectedField();
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        default:
            break;
        }
    }
    // Other keys and all other events go on to the base form.
    return vak::Form::eventFilter(watched, event);
}
