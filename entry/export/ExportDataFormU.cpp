/*
 * Builds and drives the export-to-disk dialog. The constructor lays out the criteria rows, search
 * controls, result grid and target controls, then fills in the trip date range and the owner code
 * from the data module. A search calls SelectUploadData with the entered ranges and merges its two
 * results into the memory table through BuildExportDataTable. Exporting checks the name, asks
 * before overwriting, and writes that table either as CSV through ExportMemTable or as its own
 * .kbm file. Errors from lookups, searches and exports end in an error dialog.
 */
#include "entry/export/ExportDataFormU.h"

#include "core/ContextHelp.h"
#include "core/RangeCriteria.h"
#include "core/UploadSelection.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/export/ExportDataTable.h"
#include "entry/export/ExportMemTable.h"
#include "entry/export/ExportTarget.h"
#include "entry/lookup/OpenLookupForm.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

} // namespace

TExportDataForm::TExportDataForm(TVakDataModule& dataModule, QWidget* owner)
    : vak::Form(owner), m_dm(dataModule), m_table(new vak::MemTable(this)) {
    setObjectName(QStringLiteral("ExportDataForm"));
    setCaption(QStringLiteral("Eksport til disk"));
    SetHelpContext(this, HelpContext);
    m_table->setObjectName(QStringLiteral("MemExport"));
    buildControls();
    FormCreate();
}

TExportDataForm::~TExportDataForm() = default;

void TExportDataForm::buildControls() {
    const auto dateEdit = [this] {
        auto* edit = new vak::DateEdit(this);
        edit->setCalendarPopup(true);
        return edit;
    };
    const auto lookupButton = [this](QLineEdit* edit, const QString& table, const QString& keyField) {
        auto* button = new vak::GradientButton(QStringLiteral("..."), this);
        button->setFixedWidth(30);
        // Copying edit, table and keyField into the slot keeps them after buildControls returns;
        // each "..." button writes the looked-up key into its own edit.
        connect(button, &QPushButton::clicked, this, [=, this] { lookup(edit, table, keyField); });
        return button;
    };
    DateTimePicker1 = dateEdit();
    DateTimePicker2 = dateEdit();
    // Default bounds spanning the locality and species ranges before the user narrows them.
    eLok1 = new QLineEdit(QStringLiteral("000000"), this);
    eLok2 = new QLineEdit(QStringLiteral("999999"), this);
    eArt1 = new QLineEdit(QStringLiteral("00000"), this);
    eArt2 = new QLineEdit(QStringLiteral("ÅÅÅÅÅ"), this);
    btnLok1 = lookupButton(eLok1, QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    btnLok2 = lookupButton(eLok2, QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    btnArt1 = lookupButton(eArt1, QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"));
    btnArt2 = lookupButton(eArt2, QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"));

    auto* criteria = new QGridLayout;
    // Each row places a label, the first value with an optional lookup button, a separator label
    // and the second value with its button in columns 0 to 5. Column 6 takes the spare width.
    const auto addRow = [&](int row, const QString& label, QWidget* a, QWidget* aButton, const QString& between,
                            QWidget* b, QWidget* bButton) {
        criteria->addWidget(new QLabel(label, this), row, 0);
        criteria->addWidget(a, row, 1);
        if (aButton)
            criteria->addWidget(aButton, row, 2);
        criteria->addWidget(new QLabel(between, this), row, 3, Qt::AlignCenter);
        criteria->addWidget(b, row, 4);
        if (bButton)
            criteria->addWidget(bButton, row, 5);
    };
    addRow(0, QStringLiteral("Eksportér alle observationer, i perioden"), DateTimePicker1, nullptr, QStringLiteral("-"),
           DateTimePicker2, nullptr);
    addRow(1, QStringLiteral("hvor lokalitetsnumrene ligger mellem"), eLok1, btnLok1, QStringLiteral("og"), eLok2,
           btnLok2);
    addRow(2, QStringLiteral("og artsnumrene ligger mellem"), eArt1, btnArt1, QStringLiteral("og"), eArt2, btnArt2);
    criteria->setColumnStretch(6, 1);

    CheckBox1 = new QCheckBox(QStringLiteral("Eksportér hemmelige observationer"), this);
    CheckBox1->setChecked(true);
    // Secret observations are always exported; the box only shows this and cannot be changed.
    CheckBox1->setEnabled(false);
    // FormCreate replaces "%s" with the owner code.
    CheckBox2 = new QCheckBox(QStringLiteral("Fremsøg kun observationer der er ændret/indtastet af %s"), this);
    CheckBox2->setChecked(true);

    ActSearch = new QAction(QStringLiteral("Fremsøg data"), this);
    connect(ActSearch, &QAction::triggered, this, [this] { ActSearchExecute(); });
    btnSearch = new vak::GradientButton(QStringLiteral("Frem&søg data"), this);
    vak::SetDefaultButton(this, btnSearch);
    // The button, which is also the default button for Enter, and the action run the same search.
    connect(btnSearch, &QPushButton::clicked, ActSearch, &QAction::trigger);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(CheckBox2, 1);
    searchRow->addWidget(btnSearch);

    DBGrid1 = new vak::DBGrid(this);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(m_table);

    Edit1 = new QLineEdit(this);
    btnTarget = new vak::GradientButton(QStringLiteral("..."), this);
    btnTarget->setFixedWidth(30);
    connect(btnTarget, &QPushButton::clicked, this, [this] { btnTargetClick(); });
    cbCsv = new QCheckBox(QStringLiteral("Csv"), this);
    cbFieldNames = new QCheckBox(QStringLiteral("Feltnavne i 1. linie"), this);
    cbFieldNames->setEnabled(false);
    // The field-names option applies to CSV only, so it is enabled only while Csv is checked.
    connect(cbCsv, &QCheckBox::toggled, cbFieldNames, &QWidget::setEnabled);
    btnExport = new vak::GradientButton(QStringLiteral("Eksportér"), this);
    // Disabled until a search has filled the table.
    btnExport->setEnabled(false);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    btnClose = new vak::GradientButton(QStringLiteral("Afslut"), this);
    connect(btnClose, &QPushButton::clicked, this, [this] { Close(); });

    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(QStringLiteral("Kopier til fil:"), this));
    target->addWidget(Edit1, 1);
    target->addWidget(btnTarget);
    target->addWidget(cbCsv);
    target->addWidget(cbFieldNames);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(CheckBox1);
    layout->addLayout(searchRow);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(target);
    layout->addLayout(buttons);
    resize(760, 560);
}

void TExportDataForm::FormCreate() {
    QDate first, last;
    m_dm.GetTripDateRange(first, last);
    DateTimePicker1->setDate(first);
    DateTimePicker2->setDate(last);
    CheckBox2->setText(CheckBox2->text().replace(QStringLiteral("%s"), m_dm.GetOwnerCode()));
}

void TExportDataForm::lookup(QLineEdit* edit, const QString& table, const QString& keyField) {
    try {
        OpenLookupForm(vak::LookupTarget(edit), table, keyField);
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TExportDataForm::ActSearchExecute() {
    try {
        vak::WaitCursor hourGlass;
        // The localities go as numbers and the species as text; the owner-only flag comes from
        // CheckBox2 and the other arguments are fixed. Both results come back through
        // m_observations and m_breeding.
        SelectUploadData(m_dm, RangeNumber(eLok1), RangeNumber(eLok2), DateTimePicker1->date(), DateTimePicker2->date(),
                         eArt1->text(), eArt2->text(), nullptr, false, CheckBox2->isChecked(), true, true, {},
                         m_observations, m_breeding);
        // An inactive query counts as zero rows.
        const int observations = m_observations->isActive() ? m_observations->recordCount() : 0;
        const int breedingRecords = m_breeding->isActive() ? m_breeding->recordCount() : 0;
        // The caption counts observations and breeding records together, and changes only when at
        // least one observation was found.
        if (observations > 0)
            setCaption(QStringLiteral(" Der er fundet ") + QString::number(observations + breedingRecords) +
                       QStringLiteral(" observationer."));
        else
            vak::ShowMessage(QStringLiteral("Der er fundet 0 observationer."));
        // The table is rebuilt and Export enabled even when nothing was found.
        BuildExportDataTable(*m_table, *m_observations, *m_breeding);
        btnExport->setEnabled(true);
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TExportDataForm::btnTargetClick() {
    // The filter follows the Csv choice at the moment of browsing.
    const QString filter = cbCsv->isChecked() ? QStringLiteral("Csv(ascii) filer (*.csv *.CSV)")
                                              : QStringLiteral("EXPORT tabeller (*.kbm)");
    const QString chosen = vak::Prompts::instance().saveFileName(QStringLiteral("Gem som"),
                                                                 m_dm.ProgramFolder + QStringLiteral("Temp"), filter);
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
}

void TExportDataForm::btnExportClick() {
    try {
        // After a successful write Export stays disabled until the next search enables it again.
        if (exportTo(Edit1->text()))
            btnExport->setEnabled(false);
    } catch (const std::exception& e) {
        showError(e);
    }
}

bool TExportDataForm::exportTo(const QString& text) {
    if (text.trimmed().isEmpty()) {
        vak::ShowMessage(QStringLiteral("Filnavnet er ikke gyldigt"));
        return false;
    }
    // A text that splits into no base name, such as a bare folder, is rejected.
    const TExportTarget target = TExportTarget::Split(text);
    if (target.BaseName.isEmpty()) {
        vak::ShowMessage(QStringLiteral("Biblioteket/filnavnet er ikke gyldigt!! (<Drev>:\\[biblioteker]\\<Filnavn>)"));
        return false;
    }
    const bool csv = cbCsv->isChecked();
    // The existence check and overwrite question use this name with the extension of the chosen
    // format.
    const QString file = target.FileName(csv ? QStringLiteral(".csv") : QStringLiteral(".kbm"));
    if (QFileInfo::exists(file) && vak::MessageDlg(QStringLiteral("Filen findes i forvejen. Skal den overskrives?"),
                                                   vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return false;
    // CSV hands target.FileName() without extension, plus the header choice, to ExportMemTable;
    // otherwise the memory table saves itself to the .kbm file.
    if (csv)
        ExportMemTable(*m_table, target.FileName(), cbFieldNames->isChecked(), ekCsv);
    else
        m_table->saveToFile(file);
    vak::ShowMessage(QStringLiteral("Data er kopieret til ") +
                     target.FileName(csv ? QString() : QStringLiteral(".kbm")));
    return true;
}

void TExportDataForm::FormClose(vak::CloseAction& action) {
    if (m_observations)
        m_observations->close();
    // Free makes the form delete itself; the observations query is closed first.
    action = vak::CloseAction::Free;
}
