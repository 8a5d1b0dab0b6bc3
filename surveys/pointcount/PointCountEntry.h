#pragma once
// One point count being recorded or viewed: the count row (the data module's count table, put on the
// count), the species work table PKTTEMP (one row per species, a number per point), the habitat work
// table PKTTEMPHAB with the habitat list (crosses per point), and the route's points. Loads a stored
// count, starts a new one (habitats from the route's latest count, species by the route's season),
// checks and saves it in one local transaction, and prepares it for printing. An uploaded count is
// read-only.
#include "surveys/pointcount/PointCountHabitats.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>

class TVakDataModule;
namespace vak {
class LocalQuery;
class LocalTable;
} // namespace vak

class TPktCountEntry : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPoints = 20;

    explicit TPktCountEntry(TVakDataModule& dataModule, QObject* parent = nullptr);

    // Empties both work tables, puts the route table on the route and loads the stored count
    // (id above 0) or appends a new count row and starts it.
    void OpenCount(int countId, int routeId);
    // Both work tables closed and writable again, pending changes of the count row cancelled, and a
    // new count that printing stored but that was never saved removed again.
    void CloseCount();

    int CountId() const { return m_countId; }
    int RouteId() const { return m_routeId; }
    // An uploaded count (web id above 0): nothing can be changed.
    bool ReadOnly() const { return m_readOnly; }
    // The habitats were taken over from the route's latest count.
    bool HabitatsPreloaded() const { return m_preloaded; }
    // The route's ANTALPUNKTER and its season letter ("Y" or "V"), read when the count was opened.
    int RoutePoints() const { return m_routePoints; }
    QString RouteSeason() const { return m_season; }
    // The count row's web id; 0 when it has none.
    int CountWebId() const;
    // The count row is being edited (or is new and unsaved).
    bool CountEditing() const;
    // After an exchange: a count that has been uploaded meanwhile becomes read-only. True when the
    // count is read-only.
    bool FollowUpload();

    vak::LocalTable& Count() const;
    vak::LocalTable& Species() const;
    vak::LocalTable& HabitatTable() const;

    // The PunktID of the route's point with that number; 0 when there is none.
    int PointIdForNumber(int number) const;
    // The NUMMER of the point; 0 when there is none.
    int PointNumberForId(int pointId) const;

    // --- habitats
    const QList<TPktHabitatRow>& HabitatRows() const { return m_habitats; }
    int HabitatRowOf(int point) const; // -1 when the point has no row
    // The point's list row (made when missing); a code of 1 or more adds a cross to the list only.
    void AddHabitatCross(int point, int code);
    // Adds (at most four in all) or removes one cross of the code at the point and writes the point's
    // habitat row. False when refused: an uploaded count, with its message.
    bool ChangeHabitatCross(int point, int code, bool add);
    // Replaces the point's crosses (habitat dialog, copy from the point above); false when refused.
    bool SetHabitats(int point, const QStringList& cells);
    // Copies the crosses of the row above into the row; false when refused or there is none above.
    bool CopyHabitatsFromAbove(int row);
    // Every point's habitat row holds four crosses (true without rows).
    bool HabitatsComplete() const;

    // --- species
    // Appends the species to the work table; a species already listed is refused with the key
    // violation's text. Ticked seasons set the species' PKT for future counts.
    void AddSpecies(const QString& number, const QString& name, bool breeding, bool winter);
    // The current species row has a number above 0 at a point.
    bool CurrentSpeciesHasNumbers() const;
    // Deletes the current species row; with alsoFuture the species' PKT is emptied.
    void RemoveCurrentSpecies(bool alsoFuture);

    // --- checks, saving and printing
    // The page-one messages in their order, joined by carriage returns; empty when the values pass.
    QString WeatherMessages(const QDate& today) const;
    using Progress = std::function<void(int position, int maximum)>;
    // Checks the count (route, habitats, points of the numbers), then writes the count row, its
    // observations and habitat rows and the route's last year and first date and time in one local
    // transaction. Raises with the reason; on any error nothing is written and the window's values stay.
    void SaveCount(const Progress& progress = {});
    // Posts the count row and fills the shared results 1 (species with numbers) and 2 (count, route
    // and observer) that the "PktTemp" layout shows.
    void PreparePrint();

signals:
    // The habitat list changed: all of it (row -1) or one row.
    void habitatsChanged(int row);

private:
    void clearWorkTables();
    void positionRoute();
    void readRoute();
    void LoadCount();
    void NewCount();
    void ListPoints();
    void PreloadHabitats(vak::LocalQuery& latest);
    void addMissingPoints();
    void preListSpecies();
    void setReadOnly(bool readOnly);
    int listRow(int point);
    void writeHabitatRow(int point, const QStringList& cells);
    bool refuseWhenReadOnly() const;
    void setSpeciesFlag(const QString& number, const QVariant& flag);
    QHash<int, qint64> routePointIds() const;
    QVariantMap countValues() const;
    void restoreCountValues(const QVariantMap& values, bool wasNew);
    void writeObservations(int countId, const QHash<int, qint64>& points, const Progress& progress);
    void writeHabitats(int countId, const QHash<int, qint64>& points, const Progress& progress);
    void updateRoute();

    TVakDataModule& m_dm;
    int m_countId = 0;
    int m_routeId = 0;
    int m_routePoints = 0;
    QString m_season;
    bool m_readOnly = false;
    bool m_preloaded = false;
    int m_printedCountId = 0; // a new count stored by printing, not saved yet
    QList<TPktHabitatRow> m_habitats;
};
