// The IBA count window: candidate sites and dates, taking trips into the work table and taking
// them out, and the work grid's looks.
#include "core/SurveyTableRules.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/iba/frmIBA_RastU.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Display format for candidate dates; SelectCandidate parses it back and filters with yyyy-MM-dd.
const QString DateFormat = QStringLiteral("dd-MM-yyyy");
// Background of an adjusted total cell that is not on the current row.
const QColor AdjustedBackground(0xE6, 0xE0, 0xE2);
const QColor TotalBackground(0xD6, 0xE0, 0xE2);
const QColor ExcludedText(0x80, 0x80, 0x80);
// Method number added to the trip filter when the IBA-only box is checked.
constexpr int IbaMethod = 9;

QString text(const vak::DataSet& table, const char* field) {
    return table.fieldByName(QString::fromLatin1(field))->asString();
}

} // namespace

// ---------------------------------------------------------------- candidates

void TfrmIBA_Rast::LoadCandidateCounts() {
    // Gives one row per trip date and site name, ordered by name and then date, so each site's
    // dates sit together in ascending order.
    const vak::ResultSet rows = m_dm.LocalDatabase.query(
        QStringLiteral("select t.dato, g.navn, g.refkode, g.id from ") + m_dm.QuotedTableName(tkTurData) +
        QStringLiteral(" t, lokgrp g, lokgrplink l where (t.metode = 9) and (t.loknr = l.loknr) and "
                       "(g.id = l.grpid) and (g.grptype = 3)  group by t.dato, g.navn order by g.navn, t.dato"));
    // Signals are blocked while the list is rebuilt; the final selection is applied by calling
    // SelectCandidate directly.
    const QSignalBlocker block(lvIBA);
    lvIBA->clearRows();
    for (int row = 0; row < rows.rows.size(); ++row) {
        // Each row carries the site name, the date text, the site number derived from refkode and
        // the group id.
        lvIBA->addRow({rows.value(row, QStringLiteral("navn")).toString(),
                       rows.value(row, QStringLiteral("dato")).toDate().toString(DateFormat),
                       QString::number(TSurveyTableRules::IbaSiteNumber(rows.value(row, QStringLiteral("refkode")))),
                       rows.value(row, QStringLiteral("id")).toString()});
    }
    if (lvIBA->rowCount() == 0) {
        // With no candidates the trip table is filtered to loknr = -1, so it shows no trips.
        m_dm.tblTurData->setFilterText(QStringLiteral("loknr = -1"));
        m_dm.tblTurData->setFiltered(true);
        return;
    }
    // The last row is the latest date of the site that sorts last by name.
    const int last = lvIBA->rowCount() - 1;
    lvIBA->setCurrentRow(last);
    lvIBA->scrollToItem(lvIBA->topLevelItem(last));
    SelectCandidate(last);
}

void TfrmIBA_Rast::SelectCandidate(int row) {
    // A row out of range leaves the trip filter unchanged.
    if (row < 0 || row >= lvIBA->rowCount())
        return;
    QStringList localities;
    for (const QVector<QVariant>& link :
         m_dm.LocalDatabase
             .query(QStringLiteral("SELECT loknr FROM LOKGRPLINK WHERE grpid = :grpid ORDER BY loknr"),
                    {{QStringLiteral("grpid"), lvIBA->cell(row, colGrpId).toInt()}})
             .rows)
        localities << QString::number(link.value(0).toLongLong());
    // Parses the list's dd-MM-yyyy text back into a date for the ISO filter.
    const QDate date = QDate::fromString(lvIBA->cell(row, colDato), DateFormat);
    // A site without member localities has no trips.
    QString filter = localities.isEmpty() ? QStringLiteral("loknr = -1")
                                          : QStringLiteral("loknr in (") + localities.join(QLatin1Char(',')) +
                                                QStringLiteral(") and dato = '") +
                                                date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    // The method condition is added only when there are localities; the loknr = -1 filter is
    // already empty.
    if (cbIBAOnly->isChecked() && !localities.isEmpty())
        filter += QStringLiteral(" AND metode = %1").arg(IbaMethod);
    RunShowingErrors([&] {
        vak::LocalTable* trips = m_dm.tblTurData;
        // Filtering is switched off before the text changes, then on again, and the cursor is
        // moved to the first trip.
        trips->setFiltered(false);
        trips->setFilterText(filter);
        trips->setFiltered(true);
        trips->first();
    });
}

int TfrmIBA_Rast::selectedRefkode() const {
    const int row = lvIBA->currentRow();
    // No current row gives 0, and isOtherSite then treats every positive site as another site.
    return row < 0 ? 0 : lvIBA->cell(row, colRefkode).toInt();
}

bool TfrmIBA_Rast::isOtherSite() const {
    const int site = m_dm.tblIBATaelling->fieldByName(QStringLiteral("ibalok"))->asInteger();
    // A count with no site yet, meaning 0 or below, accepts trips from any candidate.
    return site > 0 && site != selectedRefkode();
}

// ---------------------------------------------------------------- trips

QList<TIbaTripObservation> TfrmIBA_Rast::tripObservations() const {
    vak::LocalTable* observations = m_dm.tblFugleData;
    QList<TIbaTripObservation> result;
    // Reads every row of the observation table as it stands, then rewinds it to the first row.
    for (observations->first(); !observations->eof(); observations->next()) {
        TIbaTripObservation o;
        o.speciesNumber = text(*observations, "ARTNR");
        o.speciesName = text(*observations, "ARTNAVN");
        o.count = observations->fieldByName(QStringLiteral("ANTAL"))->asInteger();
        o.adf = text(*observations, "ADF");
        o.sex = text(*observations, "SEX");
        o.alder = text(*observations, "ALDER");
        o.dragt = text(*observations, "DRAGT");
        result.append(o);
    }
    observations->first();
    return result;
}

void TfrmIBA_Rast::Action1Execute() {
    if (m_dm.tblTurData->isEmpty())
        return;
    RunShowingErrors([this] {
        if (isOtherSite()) {
            ShowMessageBox(vak::DialogType::Information,
                           QStringLiteral("Disse observationer er fra en anden IBA-lokalitet. Observationerne kan "
                                          "ikke tilføjes denne tælling!"));
            // Moves past the refused trip, so the next press tries the following one.
            m_dm.tblTurData->next();
            return;
        }
        addCurrentTrip();
    });
}

void TfrmIBA_Rast::Action3Execute() {
    vak::LocalTable* trips = m_dm.tblTurData;
    if (trips->isEmpty())
        return;
    RunShowingErrors([this, trips] {
        if (isOtherSite()) {
            ShowMessageBox(vak::DialogType::Information,
                           QStringLiteral("Disse observationer er fra en anden IBA-lokalitet. Observationerne kan "
                                          "ikke tilføjes denne tælling!"));
            return;
        }
        // addCurrentTrip advances the cursor on each path that does not throw, including a
        // declined date question, so this loop reaches eof. An exception ends it early.
        trips->first();
        while (!trips->eof())
            addCurrentTrip();
    });
}

// Takes the current trip into the work table (or its numbers again) and moves to the next trip.
void TfrmIBA_Rast::addCurrentTrip() {
    vak::LocalTable* trips = m_dm.tblTurData;
    vak::LocalTable* counts = m_dm.tblIBATaelling;
    const QDate tripDate = trips->fieldByName(QStringLiteral("DATO"))->asDate();
    const QDate countDate = counts->fieldByName(QStringLiteral("dato"))->asDate();
    // Asks only when the count already has a date that differs from the trip's date; declining
    // skips this trip.
    if (countDate.isValid() && tripDate != countDate &&
        ConfirmYesNo(QStringLiteral("Disse observationer er fra en anden dato!. Tilføj alligevel?")) != vak::mrYes) {
        trips->next();
        return;
    }
    const int tripId = trips->fieldByName(QStringLiteral("TURID"))->asInteger();
    const QString title = TIbaWorkTable::TripTitle(text(*trips, "Loknavn"), text(*trips, "OBSER_KODE"));
    // A trip that already has a column has its numbers refreshed instead of getting a second
    // column.
    const TIbaColumnMode mode = m_work.HasTripColumn(tripId) ? TIbaColumnMode::Refresh : TIbaColumnMode::Add;
    if (mode == TIbaColumnMode::Add)
        m_snapshotMissing = false;
    const TIbaTripChanges changes = m_work.AddTripColumn(tripId, title, mode, tripObservations());

    trips->next();
    if (!counts->isEditing())
        counts->edit();
    // The count's date is overwritten with each added trip's date.
    counts->fieldByName(QStringLiteral("dato"))->setAsDate(tripDate);
    const int row = lvIBA->currentRow();
    if (row >= 0)
        eIbaLok->setText(lvIBA->cell(row, colIba));
    vak::Field* site = counts->fieldByName(QStringLiteral("ibalok"));
    // The site is set only while it is still 0 and a candidate is current.
    if (site->asInteger() == 0 && row >= 0)
        site->setAsInteger(selectedRefkode());
    vak::Field* observer = counts->fieldByName(QStringLiteral("obserid"));
    // The observer defaults to the current user when it is unset.
    if (observer->asInteger() == 0)
        observer->setAsInteger(m_dm.GetUserId());
    if (CheckBox1->isChecked())
        m_work.BuildSpeciesTotals(true);
    afterColumnChange(changes);
}

void TfrmIBA_Rast::afterColumnChange(const TIbaTripChanges& changes) {
    FormatWorkGrid();
    // The candidate list is locked once the work table has rows.
    lvIBA->setEnabled(m_work.isEmpty());
    // Reports only when species were added or numbers changed.
    if (changes.added > 0 || changes.changed > 0)
        ShowMessageBox(vak::DialogType::Information,
                       QStringLiteral("Arter tilføjet tællingen: %1").arg(changes.added) + QLatin1Char('\r') +
                           QStringLiteral("Antal som er ændret på tællingen: %1").arg(changes.changed) +
                           QLatin1Char('\r') + QStringLiteral("Ændringerne er fremhævet med blå skrift"));
}

void TfrmIBA_Rast::Action2Execute() {
    const vak::Field* field = XDBGrid1->selectedField();
    if (m_work.isEmpty() || !field || !m_work.IsTripField(*field))
        return;
    // Trip columns are named by trip id, so the field name converts straight to it.
    const int tripId = field->fieldName().toInt();
    RunShowingErrors([&] { afterColumnChange(m_work.AddTripColumn(tripId, QString(), TIbaColumnMode::Remove, {})); });
}

void TfrmIBA_Rast::Action4Execute() {
    RunShowingErrors([this] {
        QStringList columns = m_work.TripColumns();
        // Columns are removed from the last to the first.
        std::reverse(columns.begin(), columns.end());
        for (const QString& column : columns)
            m_work.AddTripColumn(column.toInt(), QString(), TIbaColumnMode::Remove, {});
        // Empty changes show no message.
        afterColumnChange({});
    });
}

void TfrmIBA_Rast::ToggleInclusion() {
    // A pending cell edit is committed before the inclusion flag flips.
    if (!XDBGrid1->commitEditor())
        return;
    RunShowingErrors([this] { m_work.ToggleInclusion(); });
    XDBGrid1->viewport()->update();
}

// ---------------------------------------------------------------- the work grid

void TfrmIBA_Rast::FormatWorkGrid() {
    vak::MemTable* work = m_work.table();
    if (!work->isActive())
        return;
    const QFontMetrics metrics(XDBGrid1->font());
    // The name and info widths only grow. m_nameWidth and m_infoWidth keep the widest text seen,
    // so removing a trip never narrows these columns.
    for (const auto& [name, widest] : {std::pair<const char*, int*>{"artnavn", &m_nameWidth}, {"info", &m_infoWidth}}) {
        const vak::Field* field = work->fieldByName(QString::fromLatin1(name));
        int width = metrics.horizontalAdvance(field->displayLabel());
        for (int row = 0; row < work->viewCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(work->displayTextAt(row, *field)));
        *widest = std::max(*widest, width + 4);
        XDBGrid1->setColumnWidth(QString::fromLatin1(name), *widest + 5);
    }
    // The grid edits the adjusted total and the note; the inclusion box follows the inclusion rule.
    bool beforeSum = true;
    // Field order matters here: every field before Ialt, Ialt itself and medtag are read-only, and
    // the other fields after Ialt are editable.
    for (vak::Field* field : work->fields()) {
        const QString name = field->fieldName();
        if (name == QStringLiteral("Ialt"))
            beforeSum = false;
        XDBGrid1->setColumnReadOnly(name,
                                    beforeSum || name == QStringLiteral("Ialt") || name == QStringLiteral("medtag"));
        if (m_work.IsTripField(*field)) {
            // As wide as the longer line of the trip's title.
            int width = metrics.horizontalAdvance(QStringLiteral("00000"));
            // Trip titles hold CRLF line breaks; the column fits the longest line but is never
            // narrower than "00000".
            for (const QString& line : field->displayLabel().split(QStringLiteral("\r\n")))
                width = std::max(width, metrics.horizontalAdvance(line));
            XDBGrid1->setColumnWidth(name, width + 16);
        }
    }
    work->fieldByName(QStringLiteral("cl"))->setDisplayLabel(QStringLiteral(" "));
    XDBGrid1->setColumnWidth(QStringLiteral("cl"), 3);
    work->fieldByName(QStringLiteral("total"))->setDisplayLabel(QStringLiteral("Justeret total"));
    QFont bold = XDBGrid1->font();
    bold.setBold(true);
    // The header is measured in bold so the label fits.
    XDBGrid1->setColumnWidth(QStringLiteral("total"),
                             QFontMetrics(bold).horizontalAdvance(QStringLiteral("Justeret total")) + 16);
    XDBGrid1->setColumnWidth(QStringLiteral("medtag"), metrics.horizontalAdvance(QStringLiteral("medtag")) + 16);
    XDBGrid1->setColumnWidth(QStringLiteral("Ialt"), metrics.horizontalAdvance(QStringLiteral("000000")) + 16);
    XDBGrid1->setColumnWidth(QStringLiteral("noter"), metrics.horizontalAdvance(QLatin1Char('x')) * 24);
    // These fields stay in the work table but are not shown.
    for (const char* hidden : {"rectype", "updcols", "adf", "sex", "alder", "dragt"})
        work->fieldByName(QString::fromLatin1(hidden))->setVisible(false);
    XDBGrid1->refreshTitles();
    XDBGrid1->viewport()->update();
}

void TfrmIBA_Rast::styleWorkCell(const vak::Field& field, int row, vak::CellAppearance& look) {
    vak::MemTable* work = m_work.table();
    const QString name = field.fieldName();
    if (field.dataType() == vak::FieldType::Integer)
        look.alignment = Qt::AlignRight | Qt::AlignVCenter;
    const int rowType = work->valueAt(row, *work->fieldByName(QStringLiteral("rectype"))).toInt();
    const bool selected = row == work->currentRow();
    // A non-total row whose adjusted total differs from Ialt is drawn bold blue, and shaded unless
    // it is current. Example: Ialt 12 and total 15 mark the total cell.
    if (name == QStringLiteral("total") && rowType != TIbaWorkTable::TotalRow &&
        work->valueAt(row, field) != work->valueAt(row, *work->fieldByName(QStringLiteral("Ialt")))) {
        look.font.setBold(true);
        look.textColor = QColor(Qt::blue);
        if (!selected)
            look.background = AdjustedBackground;
    }
    // Set after the adjusted styling, so an excluded row's total turns grey, unless the added or
    // changed rule below turns it blue again.
    if (!work->valueAt(row, *work->fieldByName(QStringLiteral("medtag"))).toBool())
        look.textColor = ExcludedText;
    // updcols holds a semicolon-separated list of the trip field names changed on this row.
    const bool changedCell = rowType == TIbaWorkTable::ChangedRow && m_work.IsTripField(field) &&
                             work->valueAt(row, *work->fieldByName(QStringLiteral("updcols")))
                                 .toString()
                                 .split(QLatin1Char(';'))
                                 .contains(name);
    if (rowType == TIbaWorkTable::AddedRow || changedCell) {
        look.font.setBold(true);
        look.textColor = QColor(Qt::blue);
    }
}

bool TfrmIBA_Rast::drawWorkCell(const vak::GridCellPaint& cell) {
    vak::MemTable* work = m_work.table();
    // Returns false for cells without a field or outside the view rows.
    if (!cell.field || cell.row < 0 || cell.row >= work->viewCount())
        return false;
    // The print class shows as a coloured strip: adjusted blue, excluded grey.
    if (cell.field->fieldName() == QStringLiteral("cl")) {
        const int rowClass = work->valueAt(cell.row, *cell.field).toInt();
        if (rowClass == TIbaWorkTable::AdjustedClass)
            cell.painter->fillRect(cell.rect, QColor(Qt::blue));
        else if (rowClass == TIbaWorkTable::ExcludedClass)
            cell.painter->fillRect(cell.rect, ExcludedText);
        // The strip cell returns true even when its class gets no colour.
        return true;
    }
    // A total row is set off from the code rows above it by an etched line.
    if (work->valueAt(cell.row, *work->fieldByName(QStringLiteral("rectype"))).toInt() == TIbaWorkTable::TotalRow) {
        const QRect r = cell.rect;
        cell.painter->setPen(QColor(0x80, 0x80, 0x80));
        // A dark line with a white line just below it forms the etched edge on the row's top.
        cell.painter->drawLine(r.left(), r.top(), r.right(), r.top());
        cell.painter->setPen(QColor(Qt::white));
        cell.painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    }
    return false;
}

bool TfrmIBA_Rast::workGridKey(QKeyEvent& event) {
    const vak::Field* field = XDBGrid1->selectedField();
    // Space toggles inclusion only on the medtag column and only with no editor open; other keys
    // return false.
    if (event.key() == Qt::Key_Space && event.modifiers() == Qt::NoModifier && field &&
        field->fieldName() == QStringLiteral("medtag") && !XDBGrid1->isEditorOpen()) {
        ToggleInclusion();
        return true;
    }
    return false;
}
