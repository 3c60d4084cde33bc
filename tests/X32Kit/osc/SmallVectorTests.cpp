#include "X32Kit/osc/SmallVector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace x32;

namespace {

// Counts live elements, so a lost or doubled one shows; the string lets the sanitizer see a
// use after destruction.
struct Tracked {
    static inline int live = 0;
    std::string text;

    Tracked(std::string t)
        : text(std::move(t)) {
        ++live;
    }
    Tracked(const Tracked& other)
        : text(other.text) {
        ++live;
    }
    Tracked(Tracked&& other) noexcept
        : text(std::move(other.text)) {
        ++live;
    }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --live; }
    friend bool operator==(const Tracked&, const Tracked&) = default;
};

using List = SmallVector<Tracked, 2>;

std::vector<std::string> texts(const List& list) {
    std::vector<std::string> out;
    for (const Tracked& t : list)
        out.push_back(t.text);
    return out;
}

// Long enough that a moved-from string would not keep its text in place.
std::string word(int i) {
    return "element number " + std::to_string(i) + " with some padding";
}

class SmallVectorTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

} // namespace

TEST_F(SmallVectorTest, GrowsPastItsInlineElementsInOrder) {
    for (const int count : {0, 1, 2, 3, 9}) {
        List list;
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            list.push_back(Tracked(word(i)));
            expected.push_back(word(i));
        }
        EXPECT_EQ(texts(list), expected) << count;
        EXPECT_EQ(list.size(), size_t(count));
        EXPECT_EQ(list.empty(), count == 0);
        EXPECT_EQ(Tracked::live, count);
        EXPECT_THROW((void)list.at(size_t(count)), std::out_of_range);
        if (count > 0) {
            EXPECT_EQ(list.front().text, word(0));
            EXPECT_EQ(list.back().text, word(count - 1));
            list.pop_back();
            EXPECT_EQ(list.size(), size_t(count - 1));
        }
    }
}

TEST_F(SmallVectorTest, AppendsItsOwnElementWhileGrowing) {
    List list{Tracked(word(0)), Tracked(word(1))};
    list.push_back(list[0]);
    list.emplace_back(list[1]);
    EXPECT_EQ(texts(list), (std::vector{word(0), word(1), word(0), word(1)}));
}

TEST_F(SmallVectorTest, AppendsMadeRunsInOrderAndGrowsByDoubling) {
    List list;
    std::vector<std::string> expected;
    int made = 0;
    const auto append = [&](int run) {
        const int first = made;
        list.appendMade(size_t(run),
                        [first](size_t i) noexcept { return Tracked(word(first + int(i))); });
        for (int i = 0; i < run; ++i)
            expected.push_back(word(made++));
    };
    for (const int run : {1, 0, 3, 10})
        append(run);
    EXPECT_EQ(texts(list), expected);
    EXPECT_EQ(Tracked::live, made);

    // Runs of one, as a message's arguments between other tags come: the room doubles, so a
    // hundred of them move the elements a few times, not a hundred.
    int grown = 0;
    for (int i = 0; i < 100; ++i) {
        const size_t before = list.capacity();
        append(1);
        grown += list.capacity() != before;
    }
    EXPECT_LE(grown, 4);
    EXPECT_EQ(texts(list), expected);
}

TEST_F(SmallVectorTest, CopiesAndMovesInlineAndHeapElements) {
    for (const int count : {1, 2, 5}) {
        List source;
        for (int i = 0; i < count; ++i)
            source.emplace_back(word(i));
        const std::vector<std::string> expected = texts(source);

        List copy = source;
        EXPECT_EQ(copy, source);
        List moved = std::move(source);
        EXPECT_EQ(texts(moved), expected);
        // The moved-from list is empty and still usable.
        EXPECT_TRUE(source.empty());
        source.emplace_back(word(7));

        List assigned{Tracked(word(8)), Tracked(word(9)), Tracked(word(10))};
        assigned = copy;
        EXPECT_EQ(texts(assigned), expected);
        assigned = std::move(moved);
        EXPECT_EQ(texts(assigned), expected);
        const List& same = assigned;
        assigned = same;
        EXPECT_EQ(texts(assigned), expected);

        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(Tracked::live, 1 + count);
    }
}

TEST_F(SmallVectorTest, ConvertsFromAndToStdVector) {
    const std::vector<Tracked> vector{Tracked(word(0)), Tracked(word(1)), Tracked(word(2))};
    const List copied = vector;
    EXPECT_EQ(copied, vector);
    List moved = std::vector<Tracked>(vector);
    EXPECT_EQ(moved, vector);
    EXPECT_FALSE(copied == std::vector<Tracked>(vector.begin(), vector.begin() + 2));

    const std::vector<Tracked> back = copied;
    EXPECT_EQ(back, vector);
    const std::vector<Tracked> taken = std::move(moved);
    EXPECT_EQ(taken, vector);
}
