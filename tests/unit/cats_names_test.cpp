#include "game/Cats.hpp"
#include "game/GameState.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace wf
{
namespace
{
TEST(CatNames, FixedListHasTheNinetyNamesInOrder)
{
    const std::vector<std::string>& names = catNameList();
    ASSERT_EQ(names.size(), 90u);

    struct Entry
    {
        std::size_t index;
        const char* name;
    };
    // Both ends, the two names with a space, and a few in between where a
    // dropped or swapped entry would shift everything after it.
    const Entry entries[] = {{0, "Gorgonzola"},  {1, "Provolino"}, {10, "Pistacchietta"}, {29, "Pulce"},
                             {44, "Arcobaleno"}, {66, "Sir"},      {75, "Genitore 1"},    {76, "Genitore 2"},
                             {84, "Jinx"},       {85, "Miao"},     {89, "Pangocciolo"}};
    for (const Entry& entry : entries)
        EXPECT_EQ(names[entry.index], entry.name) << "at " << entry.index;

    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 90u) << "names must be distinct";
}

TEST(CatNames, ShuffleIsAPermutationInAnotherOrder)
{
    const std::vector<std::string> shuffled = makeShuffledCatNames();
    ASSERT_EQ(shuffled.size(), 90u);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), catNameList().begin()));

    // The chance of a uniform shuffle giving back a given order is 1 in 90!,
    // so two equal results mean the shuffle is not seeded per call.
    EXPECT_NE(shuffled, catNameList());
    EXPECT_NE(shuffled, makeShuffledCatNames());
}

TEST(CatNames, HandedOutInListOrderAndWrapAfterNinety)
{
    GameState state;
    state.catNames = makeShuffledCatNames();

    for (u32 i = 0; i < 90; ++i)
        EXPECT_EQ(getNextCatName(state), state.catNames[i]) << "cat " << i;
    EXPECT_EQ(state.nextCatName, 90u);

    EXPECT_EQ(getNextCatName(state), state.catNames[0]) << "the 91st cat reuses the first name";
    EXPECT_EQ(getNextCatName(state), state.catNames[1]);
    EXPECT_EQ(state.nextCatName, 92u);
}
} // namespace
} // namespace wf
