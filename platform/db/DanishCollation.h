#pragma once
// Case-insensitive Danish text order: a-z, then æ, ø, å; "aa" stays two letters. Accented letters sort
// with their base letter (ä with æ, ö with ø, ü with y) and only break ties. Registered with SQLite as
// the collation DANISH, together with UPPER and LOWER functions that know æ, ø and å.
#include <QString>

struct sqlite3;

namespace vak {

class DanishCollation {
public:
    static inline const char* CollationName = "DANISH";

    // <0, 0, >0 like strcmp; equal means equal without regard to case.
    static int compare(QStringView a, QStringView b);
    static int compareUtf8(const char* a, int aLength, const char* b, int bLength);

    static QString toUpper(const QString& text);
    static QString toLower(const QString& text);

    // Registers the collation and the functions upper() and lower() on a connection.
    static void registerWith(sqlite3* db);
};

} // namespace vak
