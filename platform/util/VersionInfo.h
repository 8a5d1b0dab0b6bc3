#pragma once
// Reading a program file's version record.
#include <QString>

// The ten texts of a program's version record, in the record's order.
struct TVersionInfo {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
};

// Loads the version record of the program file and fills info from its Danish block
// (a value the block lacks becomes empty). A file without a record leaves info untouched,
// and the record loaded before stays loaded. Returns whether the file had a record.
bool GetVersionInfo(const QString& fileName, TVersionInfo& info);

// One value of the Danish block of the record GetVersionInfo loaded last;
// empty when no record is loaded or the block has no such value.
QString QueryVersionString(const QString& name);
