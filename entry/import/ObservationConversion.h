#pragma once
// Turns the staged rows of an older-version or VK3 file (the staging table Import22) into trips and
// observations of the active database, with the old codes translated. The trips carry IFACE 998 (VK3
// file) or 999 (old export) until the user approves or discards the conversion.
#include "entry/import/Import22Reader.h"
#include "entry/import/OldCodeMappings.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

class TImport22Staging;
class TVakDataModule;
namespace vak {
struct ResultSet;
}

// What the conversion tells the wizard while it runs; every member may be empty.
struct TConversionEvents {
    std::function<void(const QString& text)> Status;
    // `position` of the `maximum` rows to convert passed, `converted` of them converted.
    std::function<void(int position, int converted, int maximum)> Progress;
    // A staged row the user chose to skip after an error: the error and its source line.
    std::function<void(const QString& text)> ErrorListAdd;
    std::function<void()> ProcessMessages;
};

enum class TConversionEnd {
    Finished,  // every row converted or skipped
    Discarded, // the user cancelled the conversion: everything converted is gone, the staging table empty
};

// What one run did with the rows it found not converted.
struct TConversionCounts {
    int ToConvert = 0;
    int Converted = 0;
    int Left = 0; // an unknown locality: still staged
};

class TObservationConversion {
public:
    static constexpr int VK3Iface = 998;
    static constexpr int OldExportIface = 999;
    static constexpr int HelpContext = 22001;

    TObservationConversion(TVakDataModule& dataModule, TImport22Staging& staging);

    // The file read last: its kind, its name as typed, and the pairing of its observer initials.
    TImportFileKind FileKind = TImportFileKind::OldExport;
    QString FileName;
    QList<QPair<QString, QString>> Mapping;
    // Converted rows are committed in batches of at least this many rows, ending where a trip ends: a
    // commit costs a disk flush, a row only its savepoint.
    int RowsPerCommit = 250;

    // Converts the staged rows not converted yet, in date order; rows of an unknown locality stay. Each row is written
    // whole or not at all, together with its mark as converted, and a trip is committed whole; a row of a trip this
    // conversion made before joins that trip. A row that fails is skipped, tried again, or ends the
    // conversion with everything converted deleted, as the user answers. When the database itself
    // fails (a full disk) the rows not committed stay staged and the database's error is raised. The
    // conversion mode is on while it runs.
    TConversionEnd ConvertObservations(const TConversionEvents& events = {});

    // What the last run of ConvertObservations did.
    const TConversionCounts& Counts() const { return m_counts; }
    // The message of a finished run: the file's name and what the run converted, and the rows it left
    // for their localities. Without a run in this object, the message of a converted file.
    QString ConvertedMessage() const;

    // After a finished conversion, or before the approval of one whose breeding step did not run: moves
    // the breeding numbers of the active database's observations into breeding records, saves the rows
    // that could not be moved in the "_ypfejl" file and returns the message for the user.
    QString TransferBreedingNumbers();

    // Whether observations of the trips waiting for approval still hold breeding numbers: the breeding
    // step did not run after their rows were converted (the program ended in between), or it left rows
    // it could not move.
    bool ConvertedRowsHoldBreedingNumbers() const;

    // Where the breeding step's problem list goes: beside the source file when that folder can be
    // written, else in the program folder.
    QString BreedingProblemFile() const;

private:
    struct Row;
    // The values the row's trip is stored with and told apart by: date, locality, the start and end
    // times as converted, and the paired observer code.
    QString tripKey(const Row& row) const;
    // The rows' indexes in the order they are converted: the order read, with the rows of one trip
    // key moved up behind the first of them.
    QList<int> tripOrder(const vak::ResultSet& rows, QHash<const char*, int>& columns) const;
    // The row's trip (one of this run with its key, a stored one of this conversion, or a new one),
    // observations and code notes.
    void convertRow(const Row& row);
    bool findTrip(const Row& row);
    void appendTrip(const Row& row);
    void appendObservation(const Row& row, const QVariant& antal, const QString& sex, const QString& alder,
                           const QString& adf, const QString& dragt, const QVariant& breedingMin,
                           const QVariant& breedingMax, bool withTimes);
    void AddCodeNotes(const Row& row);
    void LogImportError(const QString& message);
    // Asks what to do about a failed row; true when the conversion goes on.
    enum class Answer { Skip, Retry, Discard };
    Answer askAfterError(const Row& row, const QString& error, int passed);
    void cancelEdits();
    // After the engine undid a batch: open tables show what is stored.
    void refreshOpenTables() noexcept;

    TVakDataModule& m_dm;
    TImport22Staging& m_staging;
    TSpeciesNumbers m_species;
    // The trips made or joined in this run by their keys, the one the current row made, and the key of
    // the last converted row (a batch commits only where a trip ends).
    QHash<QString, QVariant> m_trips;
    QString m_rowTrip;
    QString m_lastTrip;
    QVariant m_tripId;
    bool m_rowPostedObservation = false;
    TConversionCounts m_counts;
    bool m_ran = false;
};
