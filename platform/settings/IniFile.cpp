#include "platform/settings/IniFile.h"

#include "platform/settings/IniDocument.h"

#include "platform/util/FileLock.h"
#include "platform/util/SafeSaveFile.h"

#include <QFile>

#include <cerrno>

namespace vak {

namespace {

// How long a change waits while another process changes the same file.
constexpr int ChangeWaitMs = 5000;

} // namespace

IniFileError::IniFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

// A file that is missing or cannot be read reads as empty: every key gives its default.
IniDocument IniFile::load() const {
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument::fromBytes({});
    return IniDocument::fromBytes(file.readAll());
}

// Before a change the file must be readable, or the write would replace it by the one key.
IniDocument IniFile::loadForChange() const {
    QFile file(m_fileName);
    if (!file.exists())
        return IniDocument::fromBytes({});
    if (!file.open(QIODevice::ReadOnly))
        throw IniFileError(QStringLiteral("Kan ikke læse %1: %2").arg(m_fileName, file.errorString()));
    return IniDocument::fromBytes(file.readAll());
}

// A write that fails (a full disk) leaves the file as it was.
void IniFile::save(const IniDocument& doc) const {
    try {
        SafeSaveFile::writeFile(m_fileName, doc.toBytes());
    } catch (const FileWriteError& e) {
        throw IniFileError(e.message());
    }
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return load().value(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const auto text = load().value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// The file is read, changed and written while its lock is held, so that two processes changing it do so
// one after the other, each on what the other wrote. A file that cannot be locked (a file system without
// locks, a missing folder) is changed without: reading and writing it then say what is wrong.
void IniFile::change(const std::function<bool(IniDocument& doc)>& apply) {
    FileLock lock(m_fileName);
    if (lock.tryLock(FileLock::Open::CreateMissing, ChangeWaitMs) == FileLock::Result::Busy)
        throw IniFileError(SafeSaveFile::cannotSaveMessage(m_fileName, EBUSY));
    // An empty file made for the lock goes again when no new file took its place.
    try {
        IniDocument doc = loadForChange();
        if (apply(doc))
            save(doc);
    } catch (...) {
        lock.unlock(lock.created());
        throw;
    }
    lock.unlock(lock.created());
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    change([&](IniDocument& doc) { return doc.setValue(section, key, value); });
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, boolText(value));
}

QStringList IniFile::ReadSections() const {
    return load().sections();
}

QStringList IniFile::ReadSection(const QString& section) const {
    return load().keys(section);
}

QList<QPair<QString, QString>> IniFile::ReadSectionValues(const QString& section) const {
    return load().entries(section);
}

bool IniFile::SectionExists(const QString& section) const {
    return load().hasSection(section);
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return load().value(section, key).has_value();
}

void IniFile::EraseSection(const QString& section) {
    change([&](IniDocument& doc) { return doc.removeSection(section); });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    change([&](IniDocument& doc) { return doc.removeKey(section, key); });
}

void IniFile::Update(const std::function<void(Batch& batch)>& changes) {
    change([&](IniDocument& doc) {
        Batch batch(doc);
        changes(batch);
        return batch.m_changed;
    });
}

// ---------------------------------------------------------------- IniFile::Batch

QString IniFile::Batch::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return m_doc.value(section, key).value_or(defaultValue);
}

bool IniFile::Batch::ValueExists(const QString& section, const QString& key) const {
    return m_doc.value(section, key).has_value();
}

void IniFile::Batch::WriteString(const QString& section, const QString& key, const QString& value) {
    m_changed = m_doc.setValue(section, key, value) || m_changed;
}

void IniFile::Batch::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::Batch::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, boolText(value));
}

void IniFile::Batch::EraseSection(const QString& section) {
    m_changed = m_doc.removeSection(section) || m_changed;
}

void IniFile::Batch::DeleteKey(const QString& section, const QString& key) {
    m_changed = m_doc.removeKey(section, key) || m_changed;
}

} // namespace vak
