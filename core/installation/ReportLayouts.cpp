/*
 * Builds three report layouts in memory and saves each one to the System folder, but only when its
 * file is absent. The helpers text and column fill a ReportText or ReportColumn from positional
 * arguments, so the layout builders read like tables of positions and sizes. Each builder sets
 * title texts and one section of columns. WriteInstalledReportLayouts pairs file names with
 * layouts, skips files that exist and returns the relative names it wrote. Bracketed text such as
 * "[Title]" is stored exactly as written; the report engine resolves it.
 */
#include "core/installation/ReportLayouts.h"

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportLayoutFile.h"

#include <QDir>
#include <QFile>

namespace vak {

namespace {

// Copies each argument into the matching member. fontSize 0 and bold false are the defaults and
// are passed through unchanged.
ReportText text(const QString& name, const QString& value, double x, double y, double width, double height,
                int fontSize = 0, bool bold = false) {
    ReportText t;
    t.name = name;
    t.text = value;
    t.x = x;
    t.y = y;
    t.width = width;
    t.height = height;
    t.fontSize = fontSize;
    t.bold = bold;
    return t;
}

// sum marks a column that takes part in the section's totals. Only the count columns of the two
// count layouts set it.
ReportColumn column(const QString& field, const QString& caption, double width, bool sum = false) {
    ReportColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.sum = sum;
    return c;
}

// Any result: its title and parameters, then every field of the first result set. The memo "Params"
// is empty: the query window writes into it the values of the parameters that name it.
ReportLayout defaultLayout() {
    ReportLayout layout;
    layout.title = {text(QStringLiteral("Title"), QStringLiteral("[Title]"), 0, 0, 186, 8, 14, true),
                    text(QStringLiteral("Params"), QString(), 0, 9, 186, 6)};
    layout.sections.append(ReportSection());
    return layout;
}

// The species of a point count by point, with the count's route, date and observer.
ReportLayout pointCountLayout() {
    ReportLayout layout;
    layout.landscape = true;
    layout.fontSize = 8;
    // A template whose %1 is replaced by a column name. For example, "RUTENAVN" gives
    // [VakResultSet2."RUTENAVN"], so every title text reads the second result set while the
    // species columns come from the section's own rows.
    const QString count = QStringLiteral("[VakResultSet2.\"%1\"]");
    layout.title = {
        text(QStringLiteral("Title"), QStringLiteral("Punkttælling: ") + count.arg(QStringLiteral("RUTENAVN")), 0, 0,
             180, 8, 14, true),
        text(QStringLiteral("Dato"),
             QStringLiteral("Dato: ") + count.arg(QStringLiteral("DATO")) + QStringLiteral("   ") +
                 count.arg(QStringLiteral("STARTTID")) + QStringLiteral(" - ") + count.arg(QStringLiteral("SLUTTID")),
             0, 9, 120, 6),
        text(QStringLiteral("Observator"),
             QStringLiteral("Observatør: ") + count.arg(QStringLiteral("FORNAVN")) + QStringLiteral(" ") +
                 count.arg(QStringLiteral("EFTERNAVN")) + QStringLiteral(", ") + count.arg(QStringLiteral("ADRESSE")) +
                 QStringLiteral(", ") + count.arg(QStringLiteral("POSTNR")) + QStringLiteral(" ") +
                 count.arg(QStringLiteral("CITY")),
             0, 15, 270, 6),
        text(QStringLiteral("Kommentar"), count.arg(QStringLiteral("KOMMENTAR")), 0, 21, 270, 6)};
    ReportSection species;
    species.columns = {column(QStringLiteral("ArtNr"), QStringLiteral("Artnr"), 13),
                       column(QStringLiteral("ArtNavn"), QStringLiteral("Art"), 44)};
    // Adds twenty point columns, Antal1 to Antal20, captioned 1 to 20, each 10.5 wide and summed.
    // Together with 13 and 44 they make 13 + 44 + 210 = 267, inside the 270 width of the title
    // texts.
    for (int point = 1; point <= 20; ++point)
        species.columns.append(column(QStringLiteral("Antal%1").arg(point), QString::number(point), 10.5, true));
    layout.sections.append(species);
    return layout;
}

// The species rows of an IBA count with up to four trip columns, titled by the count window.
ReportLayout ibaCountLayout() {
    ReportLayout layout;
    layout.landscape = true;
    layout.title = {
        text(QStringLiteral("Overskrift"), QStringLiteral("IBA-bearbejdning af rastfugle"), 0, 0, 200, 8, 14, true),
        text(QStringLiteral("Taelling"), QStringLiteral("[IbaLokalitet]   [Taelledato]"), 0, 9, 200, 6)};
    // Above the trip columns, aligned with their numbers.
    for (int trip = 1; trip <= 4; ++trip) {
        // Trip 1 sits at 70, the combined width of the Art (45) and Koder (25) columns. Each
        // further trip moves 24, the width of a TUR column, so trip 4 sits at 70 + 3 × 24 = 142.
        // Each title is 23 wide and right-aligned, matching the numbers below it.
        layout.title.append(text(QStringLiteral("Title%1").arg(trip), QString(), 70 + (trip - 1) * 24, 16, 23, 10, 7));
        layout.title.last().align = ReportAlign::Right;
    }
    ReportSection rows;
    // Adjusted rows bold, excluded rows grey and outside the totals.
    rows.classField = QStringLiteral("cl");
    rows.columns = {column(QStringLiteral("artnavn"), QStringLiteral("Art"), 45),
                    column(QStringLiteral("info"), QStringLiteral("Koder"), 25)};
    for (int trip = 1; trip <= 4; ++trip)
        rows.columns.append(column(QStringLiteral("TUR%1").arg(trip), QStringLiteral("Tur %1").arg(trip), 24, true));
    // The two total columns are summed like the trip columns; the notes column after them is not.
    rows.columns.append(column(QStringLiteral("Ialt"), QStringLiteral("I alt"), 18, true));
    rows.columns.append(column(QStringLiteral("total"), QStringLiteral("Justeret total"), 28, true));
    rows.columns.append(column(QStringLiteral("noter"), QStringLiteral("Noter"), 55));
    layout.sections.append(rows);
    return layout;
}

} // namespace

QStringList WriteInstalledReportLayouts(const QString& systemFolder) {
    const QDir folder(systemFolder);
    // The default layout is listed twice, under .fr3 and .frf names, and each entry builds its own
    // copy.
    const QList<std::pair<QString, ReportLayout>> layouts = {
        {QStringLiteral("Default.fr3"), defaultLayout()},
        {QStringLiteral("Default.frf"), defaultLayout()},
        {QStringLiteral("PktTemp.fr3"), pointCountLayout()},
        {QStringLiteral("IBARAST.fr3"), ibaCountLayout()},
    };
    QStringList made;
    for (const auto& [file, layout] : layouts) {
        const QString path = folder.filePath(file);
        // An existing file is kept as it is, so changes made to a delivered layout survive a new
        // installation run.
        if (QFile::exists(path))
            continue;
        ReportLayoutFile::save(layout, path);
        // The returned name always uses the "System/" prefix, whatever path systemFolder actually
        // has.
        made << QStringLiteral("System/") + file;
    }
    return made;
}

} // namespace vak
