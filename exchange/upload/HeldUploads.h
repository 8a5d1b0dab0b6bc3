#pragma once
// What an upload left for another server: rows that a record of an earlier upload to that server,
// whose outcome is not known yet, names (or whose trip or route it names). They are sent once the
// program uploads to that server and database again; until then the user is told how many wait, and
// for which server and database.
#include <QList>
#include <QString>
#include <QStringList>

class HeldUploads {
public:
    enum class Noun { Observation, BreedingRecord, Assessment, Route, Count };

    // server: the identity of the server and database the rows wait for (UploadServerState).
    void add(const QString& server, Noun noun, int rows = 1);
    void add(const HeldUploads& other);
    bool isEmpty() const { return m_rows.isEmpty(); }
    int count() const;

    // The closing message: done alone when nothing waits, else done and what waits for which server.
    QString closingText(const QString& done) const;
    // One log line per server.
    QStringList logLines() const;

private:
    struct Rows {
        QString server; // as the user is told of it
        Noun noun;
        int count = 0;
    };
    void addAt(const QString& where, Noun noun, int rows);
    QStringList servers() const;
    // "2 observationer og 1 bestandsvurdering".
    QString rowsFor(const QString& server) const;

    QList<Rows> m_rows;
};
