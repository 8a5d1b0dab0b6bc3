#pragma once
// Where the snapshot of an IBA count lives: the count window's species-by-trip work table, kept in
// the program folder's "IBA/Taellinger" as "_<local id>.bin" while the count has no server id and as
// "<server id>.bin" once it has one. The folder and file are found without regard to case, as the
// names are spelled in either case elsewhere.
#include <QString>

class TVakDataModule;

class IbaCountSnapshot {
public:
    // The snapshot folder below the program folder.
    static QString FolderPath(const QString& programFolder);
    // The snapshot folder, made when missing (throws EVakError when it cannot be made).
    static QString MakeFolder(const QString& programFolder);
    // "_<count id>.bin" when webId is 0 or less, else "<webId>.bin".
    static QString FileName(int countId, int webId);
    // The count's snapshot file: the existing one (any case), or where it would be written.
    static QString FilePath(const QString& programFolder, int countId, int webId);

    // A save writes the new snapshot beside the old one (SafeSaveFile's new file) before the database
    // commits and renames it over the old one after. A new file left by a save that was cut short is put
    // in place when it holds what the database holds (the count's stored birds), else dropped; the same
    // for a file set aside by an older version ("<file>.old"). Snapshots of counts that are gone lose
    // their leftovers; a new file that a running save holds stays. Never fails: what cannot be settled
    // stays for the next time.
    static void SettlePending(TVakDataModule& dm, const QString& snapshotPath);
    // The same for every leftover of the snapshot folder, the download staging folders included
    // (SettleStaging).
    static void SettleAllPending(TVakDataModule& dm);

    // Puts a file in the place of another in one step: the old one is replaced, never missing in
    // between. False when it cannot be done.
    static bool RenameOver(const QString& from, const QString& to);

    // A download fetches snapshots into a staging folder inside the snapshot folder (a QTemporaryDir
    // template, ".hent-XXXXXX") and moves them in place once the counts are committed. The download
    // holds the lock file StagingLockPath while it runs.
    static QString StagingTemplate(const QString& snapshotFolder);
    static QString StagingLockPath(const QString& stagingFolder);
    // A staging folder no download holds, left by one that was cut short: a fetched "<n>.bin" whose
    // count the database holds (webtid = n) goes in place when the count's snapshot is missing, or when
    // the fetched file holds the count's stored birds and the snapshot does not (the download committed);
    // the rest and the folder go, and so do the snapshots "_<id>.bin" of counts the database no longer
    // holds (never uploaded, replaced by the download). Never fails: what cannot be settled stays for
    // the next time.
    static void SettleStaging(TVakDataModule& dm);
};
