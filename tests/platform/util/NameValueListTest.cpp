/*
 * valueOfName returns the text after the first "=" of the first line whose name matches ignoring
 * case. It returns an empty string when no line matches, for a name that is only a prefix, and for
 * a line without "=".
 */
#include "platform/util/NameValueList.h"

#include <gtest/gtest.h>

TEST(NameValueList, LooksUpNamesWithoutRegardToCase) {
    const QStringList lines{QStringLiteral("Sourcefile=/tmp/a b/Vaktavle3.tmp"), QStringLiteral("no equals sign"),
                            QStringLiteral("DestFile=/opt/v=3/Vaktavle3"), QStringLiteral("DESTFILE=second"),
                            QStringLiteral("Empty=")};
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"SourceFile", "/tmp/a b/Vaktavle3.tmp"},
        {"sourcefile", "/tmp/a b/Vaktavle3.tmp"},
        {"DestFile", "/opt/v=3/Vaktavle3"}, // first line wins, value keeps its own "="
        {"Empty", ""},
        {"Source", ""},
        {"no equals sign", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vak::valueOfName(lines, QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.name;
}
