/*
 * Shows the IBA count table in a read-only grid and lets the user create, open or delete counts.
 * The constructor builds the actions, grid and buttons, opens the data module's count table, sets
 * which columns show, and binds the grid. RefreshList runs when the data module emits
 * ibaDataChanged and after each count window closes. Both create and open go through openCount,
 * which runs a modal count window, passing -1 for a new count. A negative webtid marks a count as
 * waiting for deletion on the server: such a row is struck through, cannot be opened and is not
 * deleted again.
 */
#include "surveys/iba/frmIBA_TaellingerU.h"

#include "core/ContextHelp.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/iba/IbaCountStore.h"
#include "surveys/iba/frmIBA_RastU.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace {

// The list's columns with their titles, in order; the site name keeps its field name.
const QList<QPair<const char*, const char*>> Columns = {
    {"dato", "Dato"},   {"tidfra", "Tid fra"},      {"tidtil", "Tid til"},  {"ibaloknavn", "ibaloknavn"},
    {"noter", "Noter"}, {"createtime", "Oprettet"}, {"edittime", "Ændret"}, {"upl", "Uploadet"}};

} // namespace

TfrmIBA_Taellinger::TfrmIBA_Taellinger(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmIBA_Taellinger"));
    setCaption(QStringLiteral("IBA-bearbejdninger"));
    SetHelpContext(this, HelpContext);
    buildControls();
    // The table must be open before arrangeFields, whose field lookups work on the open table's
    // fields.
    m_dm.tblIBATaelling->open();
    arrangeFields();
    Grid->setDataSet(m_dm.tblIBATaelling);
    // A change to IBA data made anywhere through the data module rereads this list.
    connect(&m_dm, &TVakDataModule::ibaDataChanged, this, &TfrmIBA_Taellinger::RefreshList);
}

TfrmIBA_Taellinger::~TfrmIBA_Taellinger() {
    // The table belongs to the data module, not to this window, so the grid is unbound from it
    // before the window goes.
    Grid->setDataSet(nullptr);
}

void TfrmIBA_Taellinger::buildControls() {
    Action1 = NewWindowAction(this, QStringLiteral("Opret"), QStringLiteral("Opret en ny IBA-bearbejdning"),
                              [this] { Action1Execute(); });
    Action2 = NewWindowAction(this, QStringLiteral("Ret / Vis"),
                              QStringLiteral("Ret eller vis den valgte bearbejdning"), [this] { Action2Execute(); });
    Action3 = NewWindowAction(this, QStringLiteral("Slet"), QStringLiteral("Slet den valgte bearbejdning"),
                              [this] { Action3Execute(); });
    // Afslut also answers Esc, through the action's shortcut.
    Action4 = NewWindowAction(
        this, QStringLiteral("Afslut"), QString(), [this] { Close(); }, QKeySequence(Qt::Key_Escape));

    Grid = new vak::DBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    Grid->setRowSelect(true);
    Grid->setAppendAllowed(false);
    Grid->setBooleanCheckBoxes(true);
    // The filter lets eventFilter turn a double-click in the grid's cells into the open command.
    Grid->viewport()->installEventFilter(this);
    // A count marked for deletion on the server is struck through, all but its upload mark.
    Grid->onCellStyle = [this](const vak::Field& field, int row, vak::CellAppearance& look) {
        // The name is compared without regard to case, so a field named "UPL" also keeps its
        // normal font.
        if (field.fieldName().compare(QStringLiteral("upl"), Qt::CaseInsensitive) != 0 && isMarkedForDeletion(row))
            look.font.setStrikeOut(true);
    };
    const QFontMetrics metrics(Grid->font());
    const int letter = metrics.horizontalAdvance(QLatin1Char('x'));
    // Room for a date and time plus 12 pixels of padding; if each of the 19 characters is 7 pixels
    // wide, the column is 133 + 12 = 145 pixels.
    const int time = metrics.horizontalAdvance(QStringLiteral("00-00-0000 00:00:00")) + 12;
    // 28 widths of an 'x'; with a 7-pixel 'x' that is 196 pixels.
    Grid->setColumnWidth(QStringLiteral("ibaloknavn"), letter * 28);
    Grid->setColumnWidth(QStringLiteral("noter"), letter * 28);
    Grid->setColumnWidth(QStringLiteral("createtime"), time);
    Grid->setColumnWidth(QStringLiteral("edittime"), time);

    btnOpret = NewActionButton(this, Action1);
    btnRet = NewActionButton(this, Action2);
    btnSlet = NewActionButton(this, Action3);
    btnAfslut = NewActionButton(this, Action4);
    auto* buttons = new QHBoxLayout;
    // Afslut is left out here and added after the stretch, so it sits apart at the right.
    for (QWidget* b : {btnOpret, btnRet, btnSlet})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnAfslut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(960, 480);
}

void TfrmIBA_Taellinger::arrangeFields() {
    vak::LocalTable* table = m_dm.tblIBATaelling;
    // Every field is hidden first, so only the fields named in Columns show.
    for (vak::Field* field : table->fields())
        field->setVisible(false);
    int position = 0;
    // Each listed field gets its title, is shown, and is moved to its index in Columns, so "dato"
    // ends up first and "upl" eighth whatever order the table has.
    for (const auto& [name, title] : Columns) {
        vak::Field* field = table->fieldByName(QString::fromLatin1(name));
        field->setDisplayLabel(QString::fromUtf8(title));
        field->setVisible(true);
        table->moveField(field, position++);
    }
}

bool TfrmIBA_Taellinger::isMarkedForDeletion(int row) const {
    vak::LocalTable* table = m_dm.tblIBATaelling;
    // findField can yield null; the check means a table without webtid marks no row.
    const vak::Field* webId = table->findField(QStringLiteral("webtid"));
    // Reads the painted row's value, not the current record's, so each row is judged on its own.
    return webId && table->valueAt(row, *webId).toLongLong() < 0;
}

void TfrmIBA_Taellinger::RefreshList() {
    vak::LocalTable* table = m_dm.tblIBATaelling;
    // Nothing is reread while editing, and the field layout is left as it is.
    if (table->isEditing())
        return; // a count window is working on the table
    if (table->isActive())
        table->refresh();
    else
        table->open();
    // Applied again after each refresh or open, so the columns keep their titles, order and
    // visibility.
    arrangeFields();
}

void TfrmIBA_Taellinger::openCount(int id) {
    // The unique_ptr frees the count window when it leaves scope, including when opening or
    // showing it throws; in that case RefreshList is skipped and the error reaches
    // RunShowingErrors.
    auto window = std::make_unique<TfrmIBA_Rast>(m_dm, this);
    window->OpenIbaCount(id);
    window->ShowModal();
    // The count window is destroyed before the list is reread.
    window.reset();
    RefreshList();
}

void TfrmIBA_Taellinger::Action1Execute() {
    // The id -1 makes the count window start a new count.
    RunShowingErrors([this] { openCount(-1); });
}

void TfrmIBA_Taellinger::Action2Execute() {
    vak::LocalTable* table = m_dm.tblIBATaelling;
    // Nothing opens when the table is closed or empty, or when the current count is marked for
    // deletion.
    if (!table->isActive() || table->isEmpty() || table->fieldByName(QStringLiteral("webtid"))->asInteger() < 0)
        return;
    RunShowingErrors([this, table] { openCount(table->fieldByName(QStringLiteral("id"))->asInteger()); });
}

void TfrmIBA_Taellinger::Action3Execute() {
    vak::LocalTable* table = m_dm.tblIBATaelling;
    if (!table->isActive() || table->isEmpty())
        return;
    // The question comes before the webtid check, so a marked count is only reported after the
    // user answers Yes.
    if (ConfirmYesNo(QStringLiteral("Skal tællingen slettes?")) != vak::mrYes)
        return;
    const int id = table->fieldByName(QStringLiteral("id"))->asInteger();
    const int webId = table->fieldByName(QStringLiteral("webtid"))->asInteger();
    // A count that is already marked is only reported; nothing is changed.
    if (webId < 0) {
        ShowMessageBox(
            vak::DialogType::Information,
            QStringLiteral("Tællingen er markeret som klar til sletning. Det vil ske næste gang der uploades!"));
        return;
    }
    // Captures by reference, so the lambda uses this call's table, id and webId; it runs before
    // the method returns.
    RunShowingErrors([&] {
        TIbaCountStore store(m_dm);
        // A positive webId means the count was uploaded. If the user chooses marking, webtid is
        // negated (57 becomes -57), which strikes the row through and blocks opening it.
        // Otherwise, as for a count never uploaded, the count is deleted through the store.
        if (webId > 0 && ConfirmYesNo(QStringLiteral("Tællingen er uploadet til IBA-hjemmesiden. Skal tællingen "
                                                     "slettes derfra næste gang der uploades?")) == vak::mrYes) {
            table->edit();
            table->fieldByName(QStringLiteral("webtid"))->setAsInteger(-webId);
            try {
                table->post();
            } catch (...) {
                // Nothing stays pending for a later post to write behind the user's back.
                table->cancel();
                throw;
            }
            // The count's snapshot file is looked up with the still-positive webId and removed if
            // present.
            const QString snapshot = store.SnapshotFile(id, webId);
            if (QFile::exists(snapshot))
                QFile::remove(snapshot);
        } else {
            store.Delete(id, webId);
        }
    });
}

bool TfrmIBA_Taellinger::eventFilter(QObject* watched, QEvent* event) {
    // Only double-clicks on the grid's viewport are taken; returning true keeps the grid from
    // handling them itself.
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Action2->trigger();
        return true;
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}
