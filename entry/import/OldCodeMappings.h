#pragma once
// The rules that translate the values of older program versions and of VK3 files into the current
// codes: times, behaviour codes, species and observer codes, and the explanations of the old codes
// that have no column of their own.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vak {
class Database;
}

// A time in the old numeric form as "hh:mm": 930 and 0930 give "09:30", 1815 gives "18:15". Null stays
// null; a value that is not a whole number (such as "07:30") stays as it is; a whole number of one or
// two digits stays as it is too.
QVariant OldTimeToTime(const QVariant& value);

// "-" for an empty text.
QString EmptyToDash(const QString& text);

// The old behaviour codes as breeding codes ("B" gives "YF B", "YP S" gives "YP SY"); others unchanged.
QString OldAdfToYfCode(const QString& code);

// A staging value as a code: its text in upper case, "-" when empty.
QString CodePart(const QVariant& value);

// The explanation of an old code of the staging column DKNING, DATOSPEC or SUPPLERENDE (compared in
// upper case); empty for other columns.
QString OldCodeNote(const QString& column, const QString& value);

// The species table as the conversion needs it: current numbers and the old numbers they replace.
class TSpeciesNumbers {
public:
    // Reads ARTDATA.
    void Load(vak::Database& database);
    // The current number for a number of the file: an old export's number goes through the old numbers
    // (with its two renumbered species), a VK3 file's is a current number; "-" and the number when no
    // species has it.
    QString MapSpeciesNumber(const QString& number, bool oldExport) const;

private:
    QHash<QString, QString> m_current; // by the number in upper case
    QHash<QString, QString> m_byOldNumber;
};

// The observer code paired with the initials exactly; the initials themselves when none is.
QString MapObserverCode(const QList<QPair<QString, QString>>& mapping, const QString& initials);
