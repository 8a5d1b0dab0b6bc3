/*
 * Memberships are kept in insertion order, duplicates included; HasLevel scans the list from the
 * start.
 */
#include "exchange/server/UserLevels.h"

void TUserLevels::AddLevel(int GroupId, const QString& GroupName, int Level, const QString& Comment) {
    m_levels.append({GroupId, GroupName, Level, Comment});
}

bool TUserLevels::HasLevel(int GroupId, int Level) const {
    for (const TNewUserLevel& level : m_levels)
        if (level.GroupId == GroupId && level.Level == Level)
            return true;
    return false;
}
