#pragma once
// Helpers shared by the tests: scratch folders and the test-server settings.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class QProcess;

#include <initializer_list>
#include <utility>

namespace vaktest {

// A fresh scratch folder, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Folder holding the built programs (Vaktavle3, OpdatVak, VaktavleExec).
QString binDir();

// The source tree's root.
QString sourceDir();

// Key=value pairs written by the test-server fixture (empty when the servers are not running).
QMap<QString, QString> serverSettings();

// A table row by field name, for filling test tables.
QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values);

// Reads the process's output until it has printed the line; false when it prints nothing for timeoutMs
// (or ends) first.
bool waitForOutputLine(QProcess& process, const QByteArray& line, int timeoutMs);

} // namespace vaktest
