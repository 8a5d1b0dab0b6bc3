/*
 * Caches the catalogue's writability answer per location, so every table of one location costs a
 * single catalogue query.
 */
#include "platform/db/WritableProbe.h"

#include "platform/db/Catalogue.h"

namespace vak {

bool WritableProbe::isWritable(const QString& table) {
    const DbLocation location = m_catalogue.location(table);
    const auto known = m_files.find(location);
    if (known != m_files.end())
        return known->second;
    const bool writable = m_catalogue.isWritable(location);
    m_files.emplace(location, writable);
    return writable;
}

} // namespace vak
