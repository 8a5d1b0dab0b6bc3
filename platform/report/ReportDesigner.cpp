/*
 * A dialog that edits a copy of a Report's layout in three tabs: lists (sections with their
 * dataset, grouping and columns), title and summary texts, and page settings. The load functions
 * fill the widgets from m_layout, and the store functions write them back. Only one section is
 * shown at a time, so switching sections stores the current one first. m_loading suppresses
 * combo-box signals while widgets are refilled. Save writes the edited layout to the report and
 * its file, while preview renders it and then restores the report's earlier layout.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/db/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vak {

namespace {

// Column positions in the texts and lists tables, in the order of their header labels.
enum TextColumn { TcPlace, TcName, TcText, TcSize, TcBold, TcX, TcY, TcWidth, TcHeight, TcCount };
enum ListColumn { LcField, LcCaption, LcWidth, LcAlign, LcSum, LcCount };

// Index 0 of a place combo is the title band and index 1 the summary band, as loadTexts and
// storeTexts both assume.
const QStringList kPlaces = {QStringLiteral("Titel"), QStringLiteral("Afslutning")};
const QStringList kAligns = {QStringLiteral("Auto"), QStringLiteral("Venstre"), QStringLiteral("Centreret"),
                             QStringLiteral("Højre")};

// The order must match kAligns and alignAt; a value not listed falls back to 0 (Auto).
int alignIndex(ReportAlign align) {
    switch (align) {
    case ReportAlign::Auto:
        return 0;
    case ReportAlign::Left:
        return 1;
    case ReportAlign::Center:
        return 2;
    case ReportAlign::Right:
        return 3;
    }
    return 0;
}

ReportAlign alignAt(int index) {
    static const ReportAlign aligns[] = {ReportAlign::Auto, ReportAlign::Left, ReportAlign::Center, ReportAlign::Right};
    // qBound keeps the array access in range: a combo index of -1 (no selection) gives Auto, and 5
    // gives Right.
    return aligns[qBound(0, index, 3)];
}

QComboBox* comboIn(QTableWidget* table, int row, int column) {
    // Null when the cell holds no widget, or one that is not a combo box.
    return qobject_cast<QComboBox*>(table->cellWidget(row, column));
}

QTableWidgetItem* checkItem(bool checked) {
    auto* item = new QTableWidgetItem;
    // Without ItemIsEditable, only the check state can change, not the text.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString cellText(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

double cellNumber(QTableWidget* table, int row, int column, double fallback) {
    bool ok = false;
    // A comma is read as the decimal point, so "12,5" gives 12.5; an empty or non-numeric cell
    // gives the fallback.
    const double value = cellText(table, row, column).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : fallback;
}

bool cellChecked(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    // A missing item counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

QTableWidget* newTable(const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(false);
    return table;
}

} // namespace

ReportDesigner::ReportDesigner(Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_layout(report.layout()) {
    setObjectName(QStringLiteral("ReportDesigner"));
    // The title shows only the file-name part of the report's path.
    setWindowTitle(QStringLiteral("Rapportdesigner - %1").arg(QFileInfo(report.fileName()).fileName()));
    resize(900, 640);

    auto* tabs = new QTabWidget(this);
    tabs->addTab(buildSections(), QStringLiteral("Lister"));
    tabs->addTab(buildTexts(), QStringLiteral("Tekster"));
    tabs->addTab(buildPage(), QStringLiteral("Side"));

    BtnPreview = new QPushButton(QStringLiteral("Vis"), this);
    BtnSave = new QPushButton(QStringLiteral("Gem"), this);
    BtnCancel = new QPushButton(QStringLiteral("Annullér"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnPreview);
    buttons->addStretch(1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    connect(BtnPreview, &QPushButton::clicked, this, &ReportDesigner::preview);
    // save can throw ReportError, for example when there is no file name; the dialog then stays
    // open and shows the message instead of accepting.
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        try {
            save();
            accept();
        } catch (const ReportError& e) {
            MessageDlg(e.message(), DialogType::Error, mbOK);
        }
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loading runs only after all tabs are built, since it fills their widgets. The first section
    // is selected when any exists; otherwise -1 disables the section fields.
    loadPage();
    loadTexts();
    refreshSectionList();
    selectSection(m_layout.sections.isEmpty() ? -1 : 0);
}

QWidget* ReportDesigner::buildPage() {
    auto* page = new QWidget(this);
    Paper = new QComboBox(page);
    Paper->addItems({QStringLiteral("A5"), QStringLiteral("A4"), QStringLiteral("A3")});
    Landscape = new QCheckBox(QStringLiteral("Liggende"), page);
    FontSize = new QSpinBox(page);
    FontSize->setRange(5, 24);
    PageFooter = new QCheckBox(QStringLiteral("Dato og sidetal nederst på hver side"), page);
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Papir:"), Paper);
    form->addRow(QString(), Landscape);
    form->addRow(QStringLiteral("Skriftstørrelse:"), FontSize);
    form->addRow(QString(), PageFooter);
    return page;
}

QWidget* ReportDesigner::buildTexts() {
    auto* page = new QWidget(this);
    Texts = newTable({QStringLiteral("Placering"), QStringLiteral("Navn"), QStringLiteral("Tekst"),
                      QStringLiteral("Skrift"), QStringLiteral("Fed"), QStringLiteral("Venstre (mm)"),
                      QStringLiteral("Top (mm)"), QStringLiteral("Bredde (mm)"), QStringLiteral("Højde (mm)")},
                     page);
    Texts->horizontalHeader()->setSectionResizeMode(TcText, QHeaderView::Stretch);
    auto* add = new QPushButton(QStringLiteral("Ny tekst"), page);
    auto* remove = new QPushButton(QStringLiteral("Slet tekst"), page);
    auto* hint = new QLabel(QStringLiteral("Felter og værdier skrives i kantede parenteser, fx [ARTNAVN], "
                                           "[VakResultSet2.\"RUTENAVN\"], [Date], [Page] og [Pages]."),
                            page);
    hint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Texts, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &ReportDesigner::addText);
    connect(remove, &QPushButton::clicked, this, &ReportDesigner::removeText);
    return page;
}

QWidget* ReportDesigner::buildSections() {
    auto* page = new QWidget(this);
    Sections = new QComboBox(page);
    auto* addList = new QPushButton(QStringLiteral("Ny liste"), page);
    auto* removeList = new QPushButton(QStringLiteral("Slet liste"), page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Liste:"), page));
    top->addWidget(Sections, 1);
    top->addWidget(addList);
    top->addWidget(removeList);

    DataSetName = new QComboBox(page);
    // The dataset choices are the three link names of Report.
    DataSetName->addItems({Report::LinkName(1), Report::LinkName(2), Report::LinkName(3)});
    SectionCaption = new QLineEdit(page);
    GroupField = new QComboBox(page);
    GroupField->setEditable(true);
    GroupText = new QLineEdit(page);
    ColumnTitles = new QCheckBox(QStringLiteral("Kolonneoverskrifter"), page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Datasæt:"), DataSetName);
    form->addRow(QStringLiteral("Overskrift:"), SectionCaption);
    form->addRow(QStringLiteral("Gruppér efter:"), GroupField);
    form->addRow(QStringLiteral("Gruppetekst:"), GroupText);
    form->addRow(QString(), ColumnTitles);

    Columns = newTable({QStringLiteral("Felt"), QStringLiteral("Overskrift"), QStringLiteral("Bredde (mm)"),
                        QStringLiteral("Justering"), QStringLiteral("Sum")},
                       page);
    Columns->horizontalHeader()->setSectionResizeMode(LcCaption, QHeaderView::Stretch);
    Columns->setColumnWidth(LcField, 180);
    auto* add = new QPushButton(QStringLiteral("Tilføj"), page);
    auto* remove = new QPushButton(QStringLiteral("Fjern"), page);
    auto* up = new QPushButton(QStringLiteral("Op"), page);
    auto* down = new QPushButton(QStringLiteral("Ned"), page);
    auto* all = new QPushButton(QStringLiteral("Alle felter"), page);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, up, down, all})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(Columns, 1);
    layout->addLayout(buttons);

    // While m_loading is set, index changes come from refilling the combo and must not trigger a
    // store and reload.
    connect(Sections, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading)
            selectSection(index);
    });
    connect(DataSetName, &QComboBox::currentTextChanged, this, [this] {
        if (m_loading)
            return;
        // A change of dataset refills the group-field choices with an empty entry plus that
        // dataset's field names. It keeps the group field already typed, even when the new dataset
        // lacks it, since the combo is editable.
        const QString group = GroupField->currentText();
        GroupField->clear();
        GroupField->addItems(QStringList{QString()} + fieldNames(DataSetName->currentText()));
        GroupField->setCurrentText(group);
    });
    connect(addList, &QPushButton::clicked, this, &ReportDesigner::addSection);
    connect(removeList, &QPushButton::clicked, this, &ReportDesigner::removeSection);
    connect(add, &QPushButton::clicked, this, [this] { addColumn(); });
    connect(remove, &QPushButton::clicked, this, &ReportDesigner::removeColumn);
    connect(up, &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveColumn(1); });
    connect(all, &QPushButton::clicked, this, &ReportDesigner::addAllFields);
    return page;
}

QStringList ReportDesigner::fieldNames(const QString& dataSetName) const {
    // An unbound name yields no fields, so the combos then offer nothing and take only typed
    // names.
    const DataSet* ds = m_report.dataSet(dataSetName);
    return ds ? ds->fieldNames() : QStringList();
}

void ReportDesigner::loadPage() {
    // The paper name is upper-cased to match the A5/A4/A3 items; a name not among them leaves the
    // combo's selection as it was.
    Paper->setCurrentText(m_layout.paper.toUpper());
    Landscape->setChecked(m_layout.landscape);
    FontSize->setValue(m_layout.fontSize);
    PageFooter->setChecked(m_layout.pageFooter);
}

void ReportDesigner::loadTexts() {
    // The table is rebuilt from scratch: title texts first, then summary texts, with each row's
    // place combo recording which band it came from.
    Texts->setRowCount(0);
    auto addRow = [this](const ReportText& t, int place) {
        const int row = Texts->rowCount();
        Texts->insertRow(row);
        auto* combo = new QComboBox(Texts);
        combo->addItems(kPlaces);
        combo->setCurrentIndex(place);
        Texts->setCellWidget(row, TcPlace, combo);
        Texts->setItem(row, TcName, new QTableWidgetItem(t.name));
        Texts->setItem(row, TcText, new QTableWidgetItem(t.text));
        // A font size of 0 or less shows as an empty cell, which storeTexts reads back as 0.
        Texts->setItem(row, TcSize, new QTableWidgetItem(t.fontSize > 0 ? QString::number(t.fontSize) : QString()));
        Texts->setItem(row, TcBold, checkItem(t.bold));
        Texts->setItem(row, TcX, new QTableWidgetItem(QString::number(t.x)));
        Texts->setItem(row, TcY, new QTableWidgetItem(QString::number(t.y)));
        Texts->setItem(row, TcWidth, new QTableWidgetItem(QString::number(t.width)));
        Texts->setItem(row, TcHeight, new QTableWidgetItem(QString::number(t.height)));
    };
    for (const ReportText& t : m_layout.title)
        addRow(t, 0);
    for (const ReportText& t : m_layout.summary)
        addRow(t, 1);
}

void ReportDesigner::storeTexts() {
    // Both bands are cleared and rebuilt from the table rows in table order. A row whose place was
    // switched therefore joins the other band in its table position.
    m_layout.title.clear();
    m_layout.summary.clear();
    for (int row = 0; row < Texts->rowCount(); ++row) {
        ReportText t;
        t.name = cellText(Texts, row, TcName).trimmed();
        t.text = cellText(Texts, row, TcText);
        // Empty or unreadable numbers become 0, except width and height, which keep the defaults
        // of a new ReportText.
        t.fontSize = int(cellNumber(Texts, row, TcSize, 0));
        t.bold = cellChecked(Texts, row, TcBold);
        t.x = cellNumber(Texts, row, TcX, 0);
        t.y = cellNumber(Texts, row, TcY, 0);
        t.width = cellNumber(Texts, row, TcWidth, t.width);
        t.height = cellNumber(Texts, row, TcHeight, t.height);
        const QComboBox* place = comboIn(Texts, row, TcPlace);
        (place && place->currentIndex() == 1 ? m_layout.summary : m_layout.title).append(t);
    }
}

void ReportDesigner::refreshSectionList() {
    // The combo is cleared and refilled under m_loading, so its index signals do not select a
    // section again.
    m_loading = true;
    Sections->clear();
    for (int i = 0; i < m_layout.sections.size(); ++i)
        Sections->addItem(QStringLiteral("%1: %2").arg(i + 1).arg(m_layout.sections.at(i).dataSet));
    m_loading = false;
}

void ReportDesigner::setColumnRow(int row, const ReportColumn& column) {
    auto* field = new QComboBox(Columns);
    field->setEditable(true);
    // Each field cell is an editable combo filled with the current dataset's fields, so a field
    // the dataset lacks can still be typed.
    field->addItems(fieldNames(DataSetName->currentText()));
    field->setCurrentText(column.field);
    Columns->setCellWidget(row, LcField, field);
    Columns->setItem(row, LcCaption, new QTableWidgetItem(column.caption));
    Columns->setItem(row, LcWidth, new QTableWidgetItem(QString::number(column.width)));
    auto* align = new QComboBox(Columns);
    align->addItems(kAligns);
    align->setCurrentIndex(alignIndex(column.align));
    Columns->setCellWidget(row, LcAlign, align);
    Columns->setItem(row, LcSum, checkItem(column.sum));
}

void ReportDesigner::loadSection() {
    m_loading = true;
    const bool valid = m_section >= 0 && m_section < m_layout.sections.size();
    // With no valid section, a default ReportSection fills the widgets, and they are disabled.
    const ReportSection section = valid ? m_layout.sections.at(m_section) : ReportSection();
    for (QWidget* w :
         {static_cast<QWidget*>(DataSetName), static_cast<QWidget*>(SectionCaption), static_cast<QWidget*>(GroupField),
          static_cast<QWidget*>(GroupText), static_cast<QWidget*>(ColumnTitles), static_cast<QWidget*>(Columns)})
        w->setEnabled(valid);
    DataSetName->setCurrentText(section.dataSet);
    SectionCaption->setText(section.caption);
    GroupField->clear();
    GroupField->addItems(QStringList{QString()} + fieldNames(section.dataSet));
    GroupField->setCurrentText(section.groupField);
    GroupText->setText(section.groupText);
    ColumnTitles->setChecked(section.columnTitles);
    Columns->setRowCount(0);
    for (const ReportColumn& column : section.columns) {
        Columns->insertRow(Columns->rowCount());
        setColumnRow(Columns->rowCount() - 1, column);
    }
    // Shows the section in the list combo (-1 clears it); m_loading is still set, so this does not
    // select again.
    Sections->setCurrentIndex(m_section);
    m_loading = false;
}

void ReportDesigner::storeSection() {
    // Nothing is stored while no section is selected, for example after a removal sets m_section
    // to -1.
    if (m_section < 0 || m_section >= m_layout.sections.size())
        return;
    ReportSection& section = m_layout.sections[m_section];
    section.dataSet = DataSetName->currentText();
    section.caption = SectionCaption->text();
    section.groupField = GroupField->currentText().trimmed();
    section.groupText = GroupText->text();
    section.columnTitles = ColumnTitles->isChecked();
    section.columns.clear();
    for (int row = 0; row < Columns->rowCount(); ++row) {
        ReportColumn column;
        const QComboBox* field = comboIn(Columns, row, LcField);
        column.field = field ? field->currentText().trimmed() : QString();
        // Rows with a blank field are dropped rather than stored.
        if (column.field.isEmpty())
            continue;
        column.caption = cellText(Columns, row, LcCaption);
        // Widths below 2 mm are raised to 2; an unreadable width keeps the ReportColumn default.
        column.width = qMax(2.0, cellNumber(Columns, row, LcWidth, column.width));
        const QComboBox* align = comboIn(Columns, row, LcAlign);
        column.align = alignAt(align ? align->currentIndex() : 0);
        column.sum = cellChecked(Columns, row, LcSum);
        section.columns.append(column);
    }
}

void ReportDesigner::selectSection(int index) {
    // The widgets still show the old section when storeSection runs, so the new index may only be
    // set afterwards.
    storeSection();
    m_section = index;
    // Refreshing lets the list labels show a dataset the stored section may have just changed.
    refreshSectionList();
    loadSection();
}

void ReportDesigner::addSection() {
    storeSection();
    ReportSection section;
    // The first list uses the first dataset, and any later list uses the second.
    section.dataSet = m_layout.sections.isEmpty() ? Report::LinkName(1) : Report::LinkName(2);
    m_layout.sections.append(section);
    // The current section was stored just above, so -1 turns selectSection's own store into a
    // no-op.
    m_section = -1;
    selectSection(int(m_layout.sections.size()) - 1);
}

void ReportDesigner::removeSection() {
    if (m_section < 0 || m_section >= m_layout.sections.size())
        return;
    m_layout.sections.removeAt(m_section);
    // m_section is cleared before selecting, otherwise storeSection would write the removed
    // section's widgets over the section that moved into its index.
    m_section = -1;
    refreshSectionList();
    selectSection(m_layout.sections.isEmpty() ? -1 : 0);
}

void ReportDesigner::addColumn(const QString& field) {
    // Adding a column with no list selected first creates one, so the new row belongs to a
    // section.
    if (m_section < 0)
        addSection();
    ReportColumn column;
    column.field = field;
    const int row = Columns->rowCount();
    Columns->insertRow(row);
    setColumnRow(row, column);
    // The row exists only in the table until the next storeSection copies it into the layout.
    Columns->selectRow(row);
}

void ReportDesigner::removeColumn() {
    const int row = Columns->currentRow();
    if (row >= 0)
        Columns->removeRow(row);
}

void ReportDesigner::moveColumn(int step) {
    const int row = Columns->currentRow();
    const int target = row + step;
    // Nothing moves without a selected row or past either end: moving row 0 up gives a target of
    // -1 and returns.
    if (row < 0 || target < 0 || target >= Columns->rowCount())
        return;
    // The table is stored, the layout's columns are swapped and the table is rebuilt, so the cell
    // widgets move with their rows.
    storeSection();
    m_layout.sections[m_section].columns.swapItemsAt(row, target);
    loadSection();
    Columns->selectRow(target);
}

void ReportDesigner::addAllFields() {
    if (m_section < 0)
        addSection();
    storeSection();
    ReportSection& section = m_layout.sections[m_section];
    // Existing columns are replaced; with an unbound dataset the list ends up empty.
    section.columns.clear();
    if (DataSet* ds = m_report.dataSet(section.dataSet)) {
        ReportSection automatic;
        // The columns come from ReportRenderer::effectiveColumns for a default section and the
        // dataset, given the layout's content width and font size.
        section.columns = ReportRenderer::effectiveColumns(automatic, *ds, m_layout.contentWidth(), m_layout.fontSize);
    }
    loadSection();
}

void ReportDesigner::addText() {
    // Table edits are stored first, so the reload after the append keeps them.
    storeTexts();
    ReportText t;
    // The number is one more than the text count: two title texts and one summary text give
    // "Tekst4".
    t.name = QStringLiteral("Tekst%1").arg(m_layout.title.size() + m_layout.summary.size() + 1);
    t.y = 0;
    t.width = m_layout.contentWidth();
    m_layout.title.append(t);
    loadTexts();
    // The new text is the last title row, which loadTexts places before all summary rows.
    Texts->selectRow(int(m_layout.title.size()) - 1);
}

void ReportDesigner::removeText() {
    const int row = Texts->currentRow();
    if (row >= 0)
        Texts->removeRow(row);
}

ReportLayout ReportDesigner::currentLayout() {
    // Gathers every tab into m_layout; until this runs, the widgets hold the edits.
    storeSection();
    storeTexts();
    m_layout.paper = Paper->currentText();
    m_layout.landscape = Landscape->isChecked();
    m_layout.fontSize = FontSize->value();
    m_layout.pageFooter = PageFooter->isChecked();
    return m_layout;
}

void ReportDesigner::save() {
    m_report.setLayout(currentLayout());
    // saveToFile with no path uses the report's file name and throws ReportError when there is
    // none; by then the report's layout has already been replaced.
    m_report.saveToFile();
}

void ReportDesigner::preview() {
    // The report's layout holds the edited one only while prepare renders, and is then restored,
    // so cancelling leaves the report as it was.
    const ReportLayout saved = m_report.layout();
    m_report.setLayout(currentLayout());
    const ReportDocument document = m_report.prepare();
    m_report.setLayout(saved);
    // Each call opens a new window parented to the dialog and shown modeless, so editing can go on
    // while previews stay open.
    auto* window = new ReportPreviewWindow(document, windowTitle(), this);
    window->showModeless();
}

} // namespace vak
