/*
 * Checks what a cat looks like at the moment it is made and what buying one does to the rest of
 * the state. makeCat is tested alone first: it builds a cat from the pointer position, the next
 * name and the image rectangles it is given. buyCat is then tested on top of it: it picks the
 * images and the range offset by type, adds the cat to the state, lets go of older cats and turns
 * dragging on. The last test follows the name counter round the end of the list.
 */
#include "cats_fixture.hpp"

#include "gfx/Sprite.hpp"

namespace wf::cats_test
{
namespace
{
using CatCreation = CatWorld;

TEST_F(CatCreation, MakeCatFillsEveryField)
{
    state.mouseWorldPosition = {1234.5f, 321.f};
    state.catNames           = {"Alpha", "Beta"};
    // Left and top are not zero and all the sizes differ, so an origin that took in the
    // rectangle's position, or mixed up body and paw, would fail. The body's origin must be (150,
    // 125) and the paw's (45, 35).
    const sf::FloatRect body{10.f, 20.f, 300.f, 250.f};
    const sf::FloatRect paw{40.f, 50.f, 90.f, 70.f};

    const Cat cat = makeCat(state, CatType::Devil, {3.f, -4.f}, body, paw, *font);

    EXPECT_EQ(cat.type, CatType::Devil);
    EXPECT_EQ(cat.position, sf::Vector2f(1234.5f, 321.f));
    EXPECT_EQ(cat.rangeOffset, sf::Vector2f(3.f, -4.f));
    EXPECT_EQ(cat.wobbleRadians, 0.f);
    EXPECT_EQ(cat.cooldownTimer, 0.f);
    EXPECT_EQ(cat.statusPulseScale, 0.f);
    EXPECT_EQ(cat.statusPulseRotation, 0.f);
    // A new cat starts with 3000 ms on its drag timer, which is what makes it hang on the pointer
    // with no button held.
    EXPECT_EQ(cat.dragTimer, 3000.f);
    EXPECT_EQ(cat.hits, 0);

    struct SpriteCase
    {
        const char*   name;
        const Sprite& sprite;
        sf::FloatRect rect;
        float         scale;
    };
    for (const SpriteCase& c : {SpriteCase{"body", cat.bodySprite, body, 0.2f}, SpriteCase{"paw", cat.pawSprite, paw, 0.1f}})
    {
        SCOPED_TRACE(c.name);
        // Both sprites start at (200, 200) whatever the cat's position; later updates bring them
        // to the cat.
        EXPECT_EQ(c.sprite.position, sf::Vector2f(200.f, 200.f));
        EXPECT_EQ(c.sprite.scale, sf::Vector2f(c.scale, c.scale));
        EXPECT_EQ(c.sprite.origin, sf::Vector2f(c.rect.width / 2.f, c.rect.height / 2.f));
        EXPECT_EQ(c.sprite.rotationRadians, 0.f);
        EXPECT_EQ(c.sprite.textureRect, c.rect);
        EXPECT_EQ(c.sprite.color, sf::Color(255, 255, 255, 255));
    }

    struct TextCase
    {
        const char*  name;
        const Text&  text;
        std::string  string;
        unsigned int size;
        float        outline;
    };
    // The status string starts empty and is filled in by the cat's first update. The origins are
    // still zero because centring happens in that update too.
    for (const TextCase& c : {TextCase{"name", cat.nameText, "Alpha", 24, 1.5f}, TextCase{"status", cat.statusText, "", 16, 1.f}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.getString(), c.string);
        EXPECT_EQ(c.text.getCharacterSize(), c.size);
        EXPECT_EQ(c.text.getOutlineThickness(), c.outline);
        EXPECT_EQ(c.text.getOutlineColor(), sf::Color(50, 84, 135, 255));
        EXPECT_EQ(c.text.getFillColor(), sf::Color(255, 255, 255, 255));
        EXPECT_EQ(c.text.getLetterSpacing(), 1.f);
        EXPECT_EQ(c.text.getLineSpacing(), 1.f);
        EXPECT_EQ(c.text.getStyle(), Text::Regular);
        EXPECT_EQ(c.text.getPosition(), sf::Vector2f(0.f, 0.f));
        EXPECT_EQ(c.text.getScale(), sf::Vector2f(1.f, 1.f));
        EXPECT_EQ(c.text.getOrigin(), sf::Vector2f(0.f, 0.f));
        EXPECT_EQ(c.text.getRotation(), 0.f);
    }

    // makeCat takes a name and changes nothing else.
    EXPECT_EQ(state.nextCatName, 1u);
    EXPECT_TRUE(state.cats.empty());
    EXPECT_FALSE(state.catDragEnabled);
}

TEST_F(CatCreation, BuyCatUsesTheImagesAndOffsetOfEachType)
{
    struct Case
    {
        CatType       type;
        sf::FloatRect body;
        sf::FloatRect paw;
        sf::Vector2f  offset;
    };
    const Case cases[] = {{CatType::Normal, rects.cat, rects.catPaw, {0.f, 0.f}},
                          {CatType::Uni, rects.unicat, rects.unicatPaw, {0.f, -100.f}},
                          {CatType::Devil, rects.devilcat, rects.devilcatPaw, {0.f, 100.f}},
                          {CatType::Witch, rects.witchcat, rects.witchcatPaw, {0.f, 0.f}}};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The pointer moves 100 px on for each purchase, so a cat that took a stale position would
        // be noticed.
        state.mouseWorldPosition = {100.f * static_cast<float>(state.cats.size()), 50.f};
        // The purchase before this one left the flag on, so it is cleared to show that each
        // purchase sets it.
        state.catDragEnabled     = false;
        buyCat(state, c.type, resources);

        const Cat& cat = state.cats.back();
        EXPECT_EQ(cat.type, c.type);
        EXPECT_EQ(cat.bodySprite.textureRect, c.body);
        EXPECT_EQ(cat.pawSprite.textureRect, c.paw);
        EXPECT_EQ(cat.rangeOffset, c.offset);
        EXPECT_EQ(cat.position, state.mouseWorldPosition);
        EXPECT_EQ(cat.dragTimer, 3000.f);
        EXPECT_TRUE(state.catDragEnabled);
    }
    ASSERT_EQ(state.cats.size(), 4u);
    // Writing i + 1 < size leaves out the newest cat, which is still held, without subtracting
    // from an unsigned size.
    for (std::size_t i = 0; i + 1 < state.cats.size(); ++i)
        EXPECT_EQ(state.cats[i].dragTimer, 0.f) << "an older cat is dropped by the next purchase";
}

TEST_F(CatCreation, CatsAreNamedInShuffledOrderAndTheNinetyFirstReusesTheFirstName)
{
    state.catNames = makeShuffledCatNames();
    // The 91st purchase finds all 90 names used, so the name index wraps from 90 to 0. The
    // fixture's plain list is replaced by the shuffled one before the first purchase, because each
    // cat takes its name when it is made.
    for (int i = 0; i < 91; ++i)
        buyCat(state, CatType::Normal, resources);

    ASSERT_EQ(state.cats.size(), 91u);
    for (std::size_t i = 0; i < 90; ++i)
        EXPECT_EQ(state.cats[i].nameText.getString(), state.catNames[i]) << "cat " << i;
    EXPECT_EQ(state.cats[90].nameText.getString(), state.cats[0].nameText.getString());
}
} // namespace
} // namespace wf::cats_test
