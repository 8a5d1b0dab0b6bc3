/*
 * Browses locality groups and their member localities in two read-only grids, split vertically.
 * The window creates four tables of its own on the data module's local database. The link table
 * follows the current group through a master link (group id to grpid) and looks up each member's
 * name in the data module's locality table. FormCreate opens the tables and fills the group-type
 * chooser. SetVariant, called by the opener, sets the group filter and whether the chooser shows,
 * and ComboBox1Change refilters while it is shown. FormClose closes the four tables again.
 */
#include "surveys/iba/frmLokGrpU.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/Field.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The filter behind the chooser's "Alle" entry: every group except type 3.
const QString AllGroups = QStringLiteral("grptype <> 3");

// Hides each named column of the table.
void hideFields(vak::DataSet& table, const QStringList& names) {
    for (const QString& name : names)
        table.fieldByName(name)->setVisible(false);
}

} // namespace

TfrmLokGrp::TfrmLokGrp(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmLokGrp"));
    setCaption(QStringLiteral("Storlokaliteter"));
    resize(640, 520);

    const auto table = [this](const QString& objectName, const QString& tableName) {
        auto* t = new vak::LocalTable(&m_dm.LocalDatabase, this);
        t->setObjectName(objectName);
        t->setTableName(tableName);
        t->setReadOnly(true);
        // Every one of these tables passes through the data module's OnBeforeTableOpen when it
        // opens.
        t->beforeOpen = [this](vak::DataSet& ds) { m_dm.OnBeforeTableOpen(ds); };
        return t;
    };
    tblLokGrp = table(QStringLiteral("tblLokGrp"), QStringLiteral("LOKGRP"));
    tblLokGrpLink = table(QStringLiteral("tblLokGrpLink"), QStringLiteral("LOKGRPLINK"));
    tblLokGrpType = table(QStringLiteral("tblLokGrpType"), QStringLiteral("LOKGRPTYPE"));
    tblLokLinkType = table(QStringLiteral("tblLokLinkType"), QStringLiteral("LOKLINKTYPE"));
    // Adds the field "Lok" (up to 50 characters): the link's loknr is looked up as LOKNR in the
    // data module's locality table, and that row's LOKNAVN is shown.
    tblLokGrpLink->addLookupField(QStringLiteral("Lok"), vak::FieldType::String, 50, QStringLiteral("loknr"),
                                  m_dm.tblLokalitet, QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN"));
    // The link table uses the grp index and is then tied to the group table, so the lower grid
    // holds only the current group's links.
    tblLokGrpLink->setIndexName(QStringLiteral("grp"));
    tblLokGrpLink->setMasterSource(tblLokGrp, QStringLiteral("id"), QStringLiteral("grpid"));

    pnlGrp = new QWidget(this);
    pnlGrp->setObjectName(QStringLiteral("pnlGrp"));
    ComboBox1 = new QComboBox(pnlGrp);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    auto* chooser = new QHBoxLayout(pnlGrp);
    chooser->setContentsMargins(0, 0, 0, 0);
    chooser->addWidget(new QLabel(QStringLiteral("Grupper"), pnlGrp));
    chooser->addWidget(ComboBox1, 1);
    // The chooser stays hidden until SetVariant asks for it.
    pnlGrp->hide();

    const auto grid = [this](const QString& name) {
        auto* g = new vak::DBGrid(this);
        g->setObjectName(name);
        g->setReadOnly(true);
        g->setRowSelect(true);
        return g;
    };
    XDBGrid1 = grid(QStringLiteral("XDBGrid1"));
    XDBGrid2 = grid(QStringLiteral("XDBGrid2"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(XDBGrid1);
    splitter->addWidget(XDBGrid2);

    PanelButtons = new vak::GradientPanel(this);
    BtnAfslut = new vak::GradientButton(QStringLiteral("&Afslut"), PanelButtons);
    BtnAfslut->setObjectName(QStringLiteral("BtnAfslut"));
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { Close(); });
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->addStretch(1);
    buttons->addWidget(BtnAfslut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlGrp);
    layout->addWidget(splitter, 1);
    layout->addWidget(PanelButtons);

    // FormCreate runs before the chooser's change signal is connected, so filling it and selecting
    // "Alle" do not run ComboBox1Change.
    FormCreate();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
}

void TfrmLokGrp::FormCreate() {
    for (vak::LocalTable* t : {tblLokGrp, tblLokGrpLink, tblLokGrpType, tblLokLinkType})
        t->open();
    hideFields(*tblLokGrp, {QStringLiteral("id"), QStringLiteral("grptype")});
    hideFields(*tblLokGrpLink, {QStringLiteral("id"), QStringLiteral("grpid"), QStringLiteral("linktype")});
    XDBGrid1->setDataSet(tblLokGrp);
    XDBGrid2->setDataSet(tblLokGrpLink);
    XDBGrid1->setColumnWidth(QStringLiteral("navn"), 240);

    ComboBox1->addItem(QStringLiteral("Alle"));
    // Walks every group type; each added item carries its type id as data, while "Alle" carries
    // none. Type 3 is never offered.
    for (tblLokGrpType->first(); !tblLokGrpType->eof(); tblLokGrpType->next()) {
        const int id = tblLokGrpType->fieldByName(QStringLiteral("id"))->asInteger();
        if (id != IbaGroupType)
            ComboBox1->addItem(tblLokGrpType->fieldByName(QStringLiteral("navn"))->asString(), id);
    }
    // Starts on "Alle", index 0.
    ComboBox1->setCurrentIndex(0);
}

void TfrmLokGrp::SetVariant(const QString& groupFilter, bool showGroupType, const QString& caption) {
    setGroupFilter(groupFilter);
    // Only the chooser's visibility changes here; the filter stays the one passed in until the
    // user picks a type.
    pnlGrp->setVisible(showGroupType);
    if (!caption.isEmpty())
        setCaption(caption);
}

void TfrmLokGrp::setGroupFilter(const QString& filter) {
    // The filter is switched off, its text replaced, and then switched on again.
    tblLokGrp->setFiltered(false);
    tblLokGrp->setFilterText(filter);
    tblLokGrp->setFiltered(true);
}

void TfrmLokGrp::ComboBox1Change() {
    // While the chooser is hidden, index changes leave the opener's filter in place.
    if (pnlGrp->isHidden())
        return;
    const QVariant type = ComboBox1->currentData();
    // The item with data 2 gives "grptype = 2"; "Alle" has no data, so it gives AllGroups.
    setGroupFilter(type.isValid() ? QStringLiteral("grptype = %1").arg(type.toInt()) : AllGroups);
}

void TfrmLokGrp::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    // The link table is closed before its master group table.
    for (vak::LocalTable* t : {tblLokGrpLink, tblLokGrp, tblLokGrpType, tblLokLinkType})
        t->close();
}
