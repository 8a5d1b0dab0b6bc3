/*
 * Checks RemoteResult on its own, with no server: how the static uniqueNames renames repeated
 * column names, and how columns are looked up by name.
 */
#include "platform/remote/RemoteResult.h"
#include "platform/remote/RemoteError.h"

#include <gtest/gtest.h>

using vak::RemoteResult;

namespace {

TEST(RemoteResult, LaterDuplicateNamesGetNumbered) {
    const struct {
        QStringList names;
        QStringList unique;
    } cases[] = {
        {{"ID", "ID"}, {"ID", "ID_1"}},
        {{"ID", "id", "Id"}, {"ID", "id_1", "Id_2"}},
        {{"grupid", "gruppe", "grupid", "niveau", "grupid", "niveau"},
         {"grupid", "gruppe", "grupid_1", "niveau", "grupid_2", "niveau_1"}},
        // a name that is already taken by a source column is skipped
        {{"ID", "ID_1", "ID"}, {"ID", "ID_1", "ID_2"}},
        {{"a", "b"}, {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteResult::uniqueNames(c.names), c.unique) << c.names.join(QLatin1Char(',')).toStdString();
}

TEST(RemoteResult, ColumnsAreFoundByNameInAnyCase) {
    vak::RemoteColumn id;
    id.name = QStringLiteral("LastInsertID");
    // One column and one row. indexOf gives -1 for an unknown name, while value throws RemoteError
    // for it.
    const RemoteResult result({id}, {{QVariant(42)}});
    EXPECT_EQ(result.indexOf(QStringLiteral("lastinsertid")), 0);
    EXPECT_EQ(result.value(0, QStringLiteral("LASTINSERTID")).toInt(), 42);
    EXPECT_EQ(result.indexOf(QStringLiteral("other")), -1);
    EXPECT_THROW(result.value(0, QStringLiteral("other")), vak::RemoteError);
}

} // namespace
