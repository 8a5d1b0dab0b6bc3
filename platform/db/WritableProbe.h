#pragma once
// Answers "can this table be written" for a pass over many tables: each file is probed once, at its
// first table, and that answer serves the file's other tables for as long as the probe lives.
#include "platform/db/TableRef.h"

#include <QString>

#include <map>

namespace vak {

class Catalogue;

class WritableProbe {
public:
    explicit WritableProbe(const Catalogue& catalogue) : m_catalogue(catalogue) {}

    bool isWritable(const QString& table);

private:
    const Catalogue& m_catalogue;
    std::map<DbLocation, bool> m_files;
};

} // namespace vak
