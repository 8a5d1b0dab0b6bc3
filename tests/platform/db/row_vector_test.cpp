// The row vector against a plain vector: the same inserts and erases, at the front, the back and
// between, give the same rows; rows it owns are let go exactly once.
#include "platform/db/RowVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using vak::RowVector;

namespace {

// A row that counts the rows alive.
struct Row {
    static inline int alive = 0;
    explicit Row(int v) : value(v) { ++alive; }
    ~Row() { --alive; }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    int value;
};

std::vector<int> contents(const RowVector<std::unique_ptr<Row>>& rows) {
    std::vector<int> out;
    for (const auto& r : rows)
        out.push_back(r ? r->value : -1);
    return out;
}

TEST(RowVector, FollowsAPlainVectorThroughRandomInsertsAndErases) {
    // Weighted towards the front, where the vector moves its front instead of its rows.
    std::mt19937 random(27);
    for (int round = 0; round < 20; ++round) {
        auto rows = std::make_unique<RowVector<std::unique_ptr<Row>>>();
        std::vector<int> expected;
        int next = 0;
        for (int step = 0; step < 400; ++step) {
            const int size = int(expected.size());
            const auto at = [&](int choice) {
                return choice == 0 ? 0 : choice == 1 ? size : int(random() % unsigned(size + 1));
            };
            switch (random() % 6) {
            case 0:
            case 1:
                rows->push_back(std::make_unique<Row>(next));
                expected.push_back(next++);
                break;
            case 2: {
                const int i = at(int(random() % 3));
                rows->insert(rows->begin() + i, std::make_unique<Row>(next));
                expected.insert(expected.begin() + i, next++);
                break;
            }
            case 3:
            case 4:
                if (size > 0) {
                    const int i = std::min(at(int(random() % 3)), size - 1);
                    rows->erase(rows->begin() + i);
                    expected.erase(expected.begin() + i);
                }
                break;
            default:
                if (size > 0) {
                    const int first = int(random() % unsigned(size));
                    const int last = first + int(random() % unsigned(size - first + 1));
                    rows->erase(rows->begin() + first, rows->begin() + last);
                    expected.erase(expected.begin() + first, expected.begin() + last);
                }
            }
            ASSERT_EQ(contents(*rows), expected) << "round " << round << ", step " << step;
            ASSERT_EQ(Row::alive, int(expected.size()));
        }
        rows.reset();
        EXPECT_EQ(Row::alive, 0);
    }
}

TEST(RowVector, ErasingTheFirstRowsKeepsTheRestInPlaceAndGivesTheRoomBack) {
    RowVector<int*> rows;
    std::vector<int> values(1000);
    for (int& v : values)
        rows.push_back(&v);
    int* const tenth = rows[10];
    int* const* const slot = &rows[10];
    for (int i = 0; i < 10; ++i)
        rows.erase(rows.begin());
    // The rows after the erased ones did not move.
    EXPECT_EQ(&rows[0], slot);
    EXPECT_EQ(rows[0], tenth);
    EXPECT_EQ(rows.size(), 990u);
    // Inserting at the front reuses the room; appending gives it back once it is larger than the rows.
    rows.insert(rows.begin(), &values[9]);
    EXPECT_EQ(&rows[1], slot);
    for (int i = 0; i < 985; ++i)
        rows.erase(rows.begin());
    rows.push_back(&values[0]);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], &values[994]);
    EXPECT_EQ(rows[6], &values[0]);
    rows.erase(rows.begin(), rows.end());
    EXPECT_TRUE(rows.empty());
}

} // namespace
