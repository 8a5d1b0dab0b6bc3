#pragma once
// A settings file in INI form, read and written with the Windows profile rules.
//
// Every call opens the file, reads or changes it and lets it go: nothing is cached, so a value one
// object writes is seen by the next read through any other object. A write replaces the file through
// a temporary file beside it and a rename, so a crash never leaves half a file.
//
// Reading: section and key names compare without regard to case; a missing section or key gives the
// caller's default; a key whose value is empty gives an empty text; names and values are trimmed of
// surrounding blanks; lines starting with ";" are comments. Integers are decimal with an optional sign;
// any other text (also "true" and "false") gives the default, and a Boolean is an integer other than 0.
// Files are UTF-8; a file that is not valid UTF-8 (from an older installation) reads as Windows-1252
// and is written back as UTF-8 on its next change.
//
// A change reads, changes and writes the file while it holds the file's lock (FileLock): two processes
// that change one file do so one after the other, each on what the other wrote; one that waits more than
// a few seconds gives up with IniFileError ("Filen ... kan ikke gemmes: Filen er i brug.").
//
// Writing keeps the order and every line it does not change: a key keeps its place, a new key goes
// after the last key of its section, a new section at the end of the file. Line breaks inside a name or
// value are written as blanks. A file that cannot be written raises IniFileError.
//
// Many changes at once go through Update: the changes are gathered on the file as read at its start
// and written in one rewrite at its end (still through a temporary file and a rename), so either
// all of them are on disk when Update returns or, when the changes throw, none.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vak {

class IniDocument;

class IniFileError : public std::runtime_error {
public:
    explicit IniFileError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class IniFile {
public:
    class Batch;

    explicit IniFile(const QString& fileName);
    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const; // the section's keys in file order
    QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Runs `changes` on a batch over the file and writes the file once afterwards (not at all when
    // nothing changed). Nothing else may read or write the file while `changes` runs.
    void Update(const std::function<void(Batch& batch)>& changes);

private:
    IniDocument load() const;
    IniDocument loadForChange() const;
    void save(const IniDocument& doc) const;
    // Reads the file, applies the change (true when it changed the document) and writes it, all under
    // the file's lock.
    void change(const std::function<bool(IniDocument& doc)>& apply);

    QString m_fileName;
};

// The changes of one Update; reads through the batch see its own changes.
class IniFile::Batch {
public:
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

private:
    friend class IniFile;
    explicit Batch(IniDocument& doc) : m_doc(doc) {}

    IniDocument& m_doc;
    bool m_changed = false;
};

} // namespace vak
