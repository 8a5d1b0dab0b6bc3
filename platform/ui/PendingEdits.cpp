/*
 * Drops the unwritten edits in a window in two passes. First, each grid's open editor and each
 * field link's pending writer are cleared, and their datasets are collected once each. Then every
 * collected dataset that is still active and editing is cancelled.
 */
#include "platform/ui/PendingEdits.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FieldLink.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vak {

void DiscardPendingEdits(QWidget* window) {
    if (!window)
        return;
    // The datasets are held by QPointer, so one deleted after it was collected is skipped rather
    // than used.
    QList<QPointer<DataSet>> edited;
    for (DBGrid* grid : window->findChildren<DBGrid*>()) {
        grid->cancelEditor();
        if (DataSet* ds = grid->dataSet(); ds && !edited.contains(ds))
            edited << ds;
    }
    for (FieldLink* link : window->findChildren<FieldLink*>()) {
        link->setPendingWriter({});
        if (DataSet* ds = link->dataSet(); ds && !edited.contains(ds))
            edited << ds;
    }
    for (const QPointer<DataSet>& ds : edited) {
        if (!ds || !ds->isActive() || !ds->isEditing())
            continue;
        try {
            ds->cancel();
        } catch (...) {
            // A handler that refuses the cancel leaves the row to the dataset's own end.
        }
    }
}

} // namespace vak
