#pragma once
// The owner's user-group memberships on the central server, in the order the server gave them.
#include <QList>
#include <QString>

struct TNewUserLevel {
    int GroupId = 0;
    QString GroupName;
    int Level = 0;
    QString Comment;
};

class TUserLevels {
public:
    void AddLevel(int GroupId, const QString& GroupName, int Level, const QString& Comment);
    // True when a membership has this group and level.
    bool HasLevel(int GroupId, int Level) const;

    int Count() const { return int(m_levels.size()); }
    const TNewUserLevel& Items(int index) const { return m_levels.at(index); }

private:
    QList<TNewUserLevel> m_levels;
};
