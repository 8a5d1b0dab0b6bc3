// Program versions compare part by part.
#include "platform/util/VersionOrder.h"
#include "platform/util/UpdateManifest.h"

#include <gtest/gtest.h>

TEST(VersionOrder, FourNumbersInOrder) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"3.0.99.0", "3.1.3.7", -1}, {"3.1.10.0", "3.1.9.9", 1},         {"3.1.3.7", "3.1.3.07", 0},
        {"3.1.3.70", "3.1.3.7", 1},  {" 3.1.3.7 ", "3.1.3.7", 0},        {"4.0.0.0", "3.99.99.99", 1},
        {"0.0.0.0", "0.0.0.0", 0},   {"4294967295.0.0.0", "1.0.0.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(vak::CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
        EXPECT_EQ(vak::CompareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order);
        EXPECT_EQ(vak::UpdateManifest::IsNewer(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order > 0);
    }
}

// Each text lacks four plain decimal parts or has a part above 4294967295. Parsing yields nothing,
// the comparison has no value, and IsNewer is false.
TEST(VersionOrder, MalformedVersionsHaveNoOrder) {
    for (const char* text : {"", "3.1.3", "3.1.3.7.1", "3.1.x.7", "3.1.-3.7", "3.1.+3.7", "3..3.7", "3.1. 3.7",
                             "4294967296.0.0.0", "3.1.3.7a", "٣.1.3.7"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vak::ParseVersion(QString::fromUtf8(text)).has_value());
        EXPECT_FALSE(vak::CompareVersions(QString::fromUtf8(text), QStringLiteral("3.1.3.7")).has_value());
        EXPECT_FALSE(vak::UpdateManifest::IsNewer(QString::fromUtf8(text), QStringLiteral("0.0.0.0")));
    }
    // Leading zeros are dropped, so 07 parses as 7.
    EXPECT_EQ(vak::ParseVersion(QStringLiteral("3.1.10.07")), (vak::VersionParts{3, 1, 10, 7}));
}
