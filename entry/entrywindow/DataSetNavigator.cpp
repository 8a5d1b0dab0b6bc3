/*
 * An eight-button navigator for one dataset, with named buttons and the shared entry icons.
 * setDataSet keeps its connections in a list so it can drop exactly those later. A click must pass
 * three gates: an active dataset, an enabled button and beforeAction's consent. run then performs
 * the command, and onDelete takes the place of the plain delete. A refused command emits refused
 * and shows a notice later. Enabling is worked out from the current row and the number of rows in
 * view.
 */
#include "entry/entrywindow/DataSetNavigator.h"

#include "entry/entrywindow/EntryIcons.h"
#include "platform/db/DataSet.h"
#include "platform/ui/RefusalNotice.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace vak {

DataSetNavigator::DataSetNavigator(QWidget* parent) : QWidget(parent) {
    // The three tables are indexed by Button, so each must hold ButtonCount entries in enum order.
    static const char* const hints[ButtonCount] = {"Første record", "Forrige record", "Næste record",
                                                   "Sidste record", "Indsæt record",  "Slet record",
                                                   "Gem edit",      "Fortryd ændring"};
    static const EntryIcons::Picture pictures[ButtonCount] = {
        EntryIcons::NavFirst,  EntryIcons::NavPrior,  EntryIcons::NavNext, EntryIcons::NavLast,
        EntryIcons::NavInsert, EntryIcons::NavDelete, EntryIcons::NavPost, EntryIcons::NavCancel};
    static const char* const names[ButtonCount] = {"nbFirst",  "nbPrior",  "nbNext", "nbLast",
                                                   "nbInsert", "nbDelete", "nbPost", "nbCancel"};
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(names[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        b->setIcon(EntryIcons::icon(pictures[i]));
        b->setIconSize(QSize(EntryIcons::Size, EntryIcons::Size));
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(26, 24);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        m_buttons[i] = b;
        layout->addWidget(b);
    }
    updateButtons();
}

void DataSetNavigator::setDataSet(DataSet* dataSet) {
    // Only the stored connections are cut; other links to the old dataset stay.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // Moves, inserts and removals change which rows lie before and after the current one.
        for (auto signal : {&DataSet::currentRowChanged, &DataSet::rowInserted, &DataSet::rowRemoved})
            m_connections << connect(dataSet, signal, this, &DataSetNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::dataReset, this, &DataSetNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::stateChanged, this, &DataSetNavigator::updateButtons);
        m_connections << connect(dataSet, &DataSet::activeChanged, this, &DataSetNavigator::updateButtons);
    }
    updateButtons();
}

void DataSetNavigator::click(Button which) {
    // Calls from code honour the enabled state too. A click on a disabled button is ignored, and
    // the buttons are not updated.
    if (!m_dataSet || !m_dataSet->isActive() || !m_buttons[which]->isEnabled())
        return;
    // beforeAction can veto the command. A false result returns before anything runs or updates.
    if (beforeAction && !beforeAction())
        return;
    try {
        run(which);
    } catch (const std::exception& e) {
        // refused is emitted before the notice is shown.
        const QString message = refusalMessage(e);
        emit refused(message);
        showRefusalLater(this, message);
    }
    updateButtons();
}

void DataSetNavigator::run(Button which) {
    DataSet& ds = *m_dataSet;
    switch (which) {
    case First:
        ds.first();
        break;
    case Prior:
        ds.prior();
        break;
    case Next:
        ds.next();
        break;
    case Last:
        ds.last();
        break;
    case Insert:
        ds.insert();
        break;
    case Delete:
        // onDelete replaces the dataset's own delete; it does not run before it.
        if (onDelete)
            onDelete();
        else
            ds.deleteRecord();
        break;
    case Post:
        ds.post();
        break;
    case Cancel:
        ds.cancel();
        break;
    case ButtonCount:
        break;
    }
}

void DataSetNavigator::updateButtons() {
    const bool active = m_dataSet && m_dataSet->isActive();
    const bool editing = active && m_dataSet->isEditing();
    const bool modifiable = active && m_dataSet->canModify();
    const int row = active ? m_dataSet->currentRow() : -1;
    const int rows = active ? m_dataSet->viewCount() : 0;
    // Example: with 5 rows in view, row 0 turns First and Prior off and leaves Next and Last on.
    // Row 4 turns Next and Last off, since 4 < 4 fails. Row -1 turns all four off.
    const bool notFirst = active && row > 0;
    const bool notLast = active && row >= 0 && row < rows - 1;
    m_buttons[First]->setEnabled(notFirst);
    m_buttons[Prior]->setEnabled(notFirst);
    m_buttons[Next]->setEnabled(notLast);
    m_buttons[Last]->setEnabled(notLast);
    // Insert depends only on the dataset being modifiable, so it stays on while editing. Delete
    // also needs at least one row in view.
    m_buttons[Insert]->setEnabled(modifiable);
    m_buttons[Delete]->setEnabled(modifiable && rows > 0);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
}

} // namespace vak
