/*
 * Seeds the KOMMUNE table from a fixed in-memory list of municipalities. Each entry holds a
 * number, a name and a county number, and the list runs in ascending number order.
 * DeliverMunicipalities first counts the table's rows and writes nothing if any exist, so running
 * the installation again leaves earlier or edited rows alone. Otherwise it inserts each entry in
 * list order and reports how many rows it wrote.
 */
#include "core/installation/Municipalities.h"

#include "platform/db/Database.h"
#include "platform/db/ResultSet.h"

#include <QString>
#include <QVariant>

namespace vak {

namespace {

// One row of the list. Its three fields go to the columns Kommune, Kommunenavn and AmtNr in that
// order.
struct Municipality {
    int number; // the official municipality code
    // UTF-8 text, turned into a QString for each insert so that letters such as æ, ø and å come
    // out right.
    const char* name;
    int county; // the county (of the 14) that holds most of it
};

// clang-format off
const Municipality Municipalities[] = {
        {101, "København", 15}, {147, "Frederiksberg", 15}, {151, "Ballerup", 15}, {153, "Brøndby", 15},
        {155, "Dragør", 15}, {157, "Gentofte", 15}, {159, "Gladsaxe", 15}, {161, "Glostrup", 15},
        {163, "Herlev", 15}, {165, "Albertslund", 15}, {167, "Hvidovre", 15}, {169, "Høje-Taastrup", 15},
        {173, "Lyngby-Taarbæk", 15}, {175, "Rødovre", 15}, {183, "Ishøj", 15}, {185, "Tårnby", 15},
        {187, "Vallensbæk", 15}, {190, "Furesø", 20}, {201, "Allerød", 20}, {210, "Fredensborg", 20},
        {217, "Helsingør", 20}, {219, "Hillerød", 20}, {223, "Hørsholm", 20}, {230, "Rudersdal", 20},
        {240, "Egedal", 20}, {250, "Frederikssund", 20}, {253, "Greve", 25}, {259, "Køge", 25},
        {260, "Halsnæs", 20}, {265, "Roskilde", 25}, {269, "Solrød", 25}, {270, "Gribskov", 20},
        {306, "Odsherred", 30}, {316, "Holbæk", 30}, {320, "Faxe", 35}, {326, "Kalundborg", 30},
        {329, "Ringsted", 30}, {330, "Slagelse", 30}, {336, "Stevns", 25}, {340, "Sorø", 30},
        {350, "Lejre", 25}, {360, "Lolland", 35}, {370, "Næstved", 35}, {376, "Guldborgsund", 35},
        {390, "Vordingborg", 35}, {400, "Bornholm", 40}, {410, "Middelfart", 42}, {420, "Assens", 42},
        {430, "Faaborg-Midtfyn", 42}, {440, "Kerteminde", 42}, {450, "Nyborg", 42}, {461, "Odense", 42},
        {479, "Svendborg", 42}, {480, "Nordfyns", 42}, {482, "Langeland", 42}, {492, "Ærø", 42},
        {510, "Haderslev", 50}, {530, "Billund", 60}, {540, "Sønderborg", 50}, {550, "Tønder", 50},
        {561, "Esbjerg", 55}, {563, "Fanø", 55}, {573, "Varde", 55}, {575, "Vejen", 55},
        {580, "Aabenraa", 50}, {607, "Fredericia", 60}, {615, "Horsens", 60}, {621, "Kolding", 60},
        {630, "Vejle", 60}, {657, "Herning", 65}, {661, "Holstebro", 65}, {665, "Lemvig", 65},
        {671, "Struer", 65}, {706, "Syddjurs", 70}, {707, "Norddjurs", 70}, {710, "Favrskov", 70},
        {727, "Odder", 70}, {730, "Randers", 70}, {740, "Silkeborg", 70}, {741, "Samsø", 70},
        {746, "Skanderborg", 70}, {751, "Aarhus", 70}, {756, "Ikast-Brande", 65},
        {760, "Ringkøbing-Skjern", 65}, {766, "Hedensted", 60}, {773, "Morsø", 76}, {779, "Skive", 76},
        {787, "Thisted", 76}, {791, "Viborg", 76}, {810, "Brønderslev", 80}, {813, "Frederikshavn", 80},
        {820, "Vesthimmerlands", 80}, {825, "Læsø", 80}, {840, "Rebild", 80}, {846, "Mariagerfjord", 80},
        {849, "Jammerbugt", 80}, {851, "Aalborg", 80}, {860, "Hjørring", 80}
};
// clang-format on

} // namespace

// The result is 0 when the table already held rows, and otherwise the number of entries inserted.
int DeliverMunicipalities(Database& db) {
    // Reads column N of the count's first row. Any existing row, even a single one, counts as
    // delivered, so the whole list is skipped and nothing is merged into a partly filled table.
    if (db.query(QStringLiteral("SELECT COUNT(*) AS N FROM KOMMUNE")).value(0, QStringLiteral("N")).toInt() > 0)
        return 0;
    int written = 0;
    for (const Municipality& m : Municipalities) {
        db.insertRow(QStringLiteral("KOMMUNE"), {{QStringLiteral("Kommune"), m.number},
                                                 {QStringLiteral("Kommunenavn"), QString::fromUtf8(m.name)},
                                                 {QStringLiteral("AmtNr"), m.county}});
        // The loop counts each insert as it returns. On an empty table the list's 98 entries give
        // 98.
        ++written;
    }
    return written;
}

} // namespace vak
