// The whole unlock chain walked through the "Menu" window by pressing its
// buttons, as a player does: every row appears when its conditions are met,
// can be pressed, and charges exactly the price its button shows. Cats carry
// texts, so the game font is opened on an atlas in a hidden GL context.

#include "game/GameState.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/GameAssets.hpp"
#include "support/HeadlessGui.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wf
{
namespace
{
std::string labelsOf(const std::vector<test::ShownShopRow>& rows)
{
    std::string text;
    for (const test::ShownShopRow& row : rows)
        text += " \"" + row.label + "\"";
    return text;
}

TEST(ShopChain, EveryRowIsBoughtThroughTheWindowForThePriceOnItsButton)
{
    test::SharedGameFont gl;
    ASSERT_TRUE(gl.font.has_value());
    test::WorldFixture world(&*gl.font);
    test::HeadlessGui  gui;
    GameState&         state = world.state;
    state.money              = 1000000000000;

    // Each press opens what the next one needs.
    const std::vector<std::string> chain{"Combo",
                                         "Longer combo",
                                         "Cat",
                                         "Cat",
                                         "Cat",
                                         "More bubbles",
                                         "Unicat",
                                         "Cat cooldown",
                                         "Cat range",
                                         "Unicat",
                                         "Unicat",
                                         "Bubble value",
                                         "Devilcat",
                                         "Unicat cooldown",
                                         "Unicat range",
                                         "Devilcat",
                                         "Devilcat",
                                         "Witch cat",
                                         "Devilcat cooldown",
                                         "Devilcat range",
                                         "Witch cat",
                                         "Witch cat cooldown",
                                         "Witch cat range"};

    std::set<std::string> bought;
    for (const std::string& label : chain)
    {
        const u64                               before  = state.money;
        const std::optional<test::ShownShopRow> pressed = gui.press(state, world.resources, label);
        ASSERT_TRUE(pressed.has_value()) << "\"" << label << "\" is not shown; the rows are"
                                         << labelsOf(gui.rows(state, world.resources));
        ASSERT_GT(pressed->price, 0u);
        ASSERT_EQ(state.money, before - pressed->price) << "\"" << label << "\" at $" << pressed->price;
        bought.insert(label);
    }
    EXPECT_EQ(bought.size(), 16u);
    EXPECT_EQ(state.cats.size(), 11u);
    EXPECT_EQ(world.sounds.playCount(SoundId::Buy), chain.size());
}
} // namespace
} // namespace wf
