// Text layout into one vertex array (outline quads first), colours,
// bounds, UTF-8, and no allocation once a text has reached its size.
#include "gl/gfx_fixture.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/Text.hpp"
#include "support/CountingAllocator.hpp"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
constexpr float shear = 0.2094395f;

class TextTest : public gfxtest::GlTest
{
protected:
    TextTest() :
    m_atlas(gfxtest::makeAtlas(1024)),
    m_font(wf::test::openGameFont(m_atlas))
    {
    }

    // Left edge of quad `quad` (its top-left vertex).
    static float quadLeft(const wf::Text& text, std::size_t quad) { return text.getVertices()[4 * quad].position.x; }
    static float quadTop(const wf::Text& text, std::size_t quad) { return text.getVertices()[4 * quad].position.y; }

    wf::TextureAtlas m_atlas;
    wf::Font         m_font;
};

TEST_F(TextTest, OutlinedTextKeepsItsOutlineQuadsFirst)
{
    wf::Text text(m_font, "x1", 24);
    text.setOutlineThickness(1.5f);
    text.setFillColor(sf::Color::White);
    text.setOutlineColor({50, 84, 135, 255});

    const auto& vertices = text.getVertices();
    ASSERT_EQ(vertices.size(), 16u);
    EXPECT_EQ(text.getFillVerticesStartIndex(), 8u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(vertices[i].color, i < 8 ? sf::Color(50, 84, 135, 255) : sf::Color::White) << i;

    // Each run takes its own glyph: outline quads the stroked one, fill quads
    // the plain one, both grown by one texel.
    const char32_t characters[] = {U'x', U'1'};
    for (std::size_t k = 0; k < 2; ++k)
    {
        const wf::Glyph& outlined = m_font.getGlyph(characters[k], 24, false, 1.5f);
        const wf::Glyph& plain    = m_font.getGlyph(characters[k], 24, false);
        EXPECT_EQ(vertices[4 * k].texCoords, sf::Vector2f(outlined.textureRect.left - 1.f, outlined.textureRect.top - 1.f));
        EXPECT_EQ(vertices[8 + 4 * k].texCoords, sf::Vector2f(plain.textureRect.left - 1.f, plain.textureRect.top - 1.f));
    }

    text.setOutlineThickness(0.f);
    EXPECT_EQ(text.getVertices().size(), 8u);
    EXPECT_EQ(text.getFillVerticesStartIndex(), 0u);
}

TEST_F(TextTest, GlyphQuadIsTheGlyphGrownByOneAtThePen)
{
    wf::Text         text(m_font, "x", 21);
    const wf::Glyph& glyph = m_font.getGlyph(U'x', 21, false);
    const auto&      v     = text.getVertices();
    ASSERT_EQ(v.size(), 4u);

    // The pen starts one character size below the top, on the baseline.
    const float left = glyph.bounds.left - 1.f, right = glyph.bounds.left + glyph.bounds.width + 1.f;
    const float top = 21.f + glyph.bounds.top - 1.f, bottom = 21.f + glyph.bounds.top + glyph.bounds.height + 1.f;
    const float u1 = glyph.textureRect.left - 1.f, u2 = glyph.textureRect.left + glyph.textureRect.width + 1.f;
    const float v1 = glyph.textureRect.top - 1.f, v2 = glyph.textureRect.top + glyph.textureRect.height + 1.f;

    EXPECT_EQ(v[0].position, sf::Vector2f(left, top));
    EXPECT_EQ(v[1].position, sf::Vector2f(right, top));
    EXPECT_EQ(v[2].position, sf::Vector2f(left, bottom));
    EXPECT_EQ(v[3].position, sf::Vector2f(right, bottom));
    EXPECT_EQ(v[0].texCoords, sf::Vector2f(u1, v1));
    EXPECT_EQ(v[1].texCoords, sf::Vector2f(u2, v1));
    EXPECT_EQ(v[2].texCoords, sf::Vector2f(u1, v2));
    EXPECT_EQ(v[3].texCoords, sf::Vector2f(u2, v2));
}

TEST_F(TextTest, EmptyAndBlankStringsHaveNoQuads)
{
    wf::CPUDrawableBatch batch;
    wf::Text             text(m_font, "", 24);
    text.setOutlineThickness(2.f);
    EXPECT_TRUE(text.getVertices().empty());
    EXPECT_EQ(text.getLocalBounds(), sf::FloatRect());
    batch.add(text);
    EXPECT_TRUE(batch.getStorage().vertices.empty());
    EXPECT_TRUE(batch.getStorage().indices.empty());

    text.setString(" \t\n ");
    EXPECT_TRUE(text.getVertices().empty());
    EXPECT_GT(text.getLocalBounds().height, 0.f); // the line feed still counts
    batch.add(text);
    EXPECT_TRUE(batch.getStorage().vertices.empty());
}

TEST_F(TextTest, SpacingRulesMoveTheFollowingGlyphs)
{
    const float space = m_font.getGlyph(U' ', 24, false).advance;

    // Letter spacing adds (factor - 1) x space / 3 after every glyph.
    wf::Text normal(m_font, "xx", 24), wide(m_font, "xx", 24);
    wide.setLetterSpacing(3.f);
    EXPECT_FLOAT_EQ(quadLeft(wide, 1) - quadLeft(normal, 1), 2.f * space / 3.f);
    EXPECT_EQ(quadLeft(wide, 0), quadLeft(normal, 0));

    // A tab is four spaces (kerning against the two whitespace characters
    // may differ, so it is accounted for).
    wf::Text   spaced(m_font, "x x", 24), tabbed(m_font, "x\tx", 24);
    const auto kern = [&](char32_t a, char32_t b) { return m_font.getKerning(a, b, 24); };
    EXPECT_FLOAT_EQ(quadLeft(tabbed, 1) - quadLeft(spaced, 1),
                    3.f * space + kern(U'x', U'\t') + kern(U'\t', U'x') - kern(U'x', U' ') - kern(U' ', U'x'));

    // A line feed returns to the left and goes down by the line spacing.
    for (const float factor : {1.f, 1.5f})
    {
        wf::Text lines(m_font, "x\nx", 24);
        lines.setLineSpacing(factor);
        EXPECT_FLOAT_EQ(quadTop(lines, 1) - quadTop(lines, 0), m_font.getLineSpacing(24) * factor);
        EXPECT_FLOAT_EQ(quadLeft(lines, 1) - quadLeft(lines, 0), kern(U'\n', U'x'));
    }

    // Carriage returns are skipped entirely.
    wf::Text withReturn(m_font, "x\rx", 24);
    ASSERT_EQ(withReturn.getVertices().size(), normal.getVertices().size());
    for (std::size_t i = 0; i < normal.getVertices().size(); ++i)
        EXPECT_EQ(withReturn.getVertices()[i].position, normal.getVertices()[i].position);
}

TEST_F(TextTest, ItalicShearsEveryVertexByItsHeightAboveTheBaseline)
{
    wf::Text upright(m_font, "Wg", 32), italic(m_font, "Wg", 32);
    italic.setStyle(wf::Text::Italic);
    ASSERT_EQ(italic.getVertices().size(), upright.getVertices().size());
    for (std::size_t i = 0; i < upright.getVertices().size(); ++i)
    {
        const sf::Vector2f a = upright.getVertices()[i].position;
        const sf::Vector2f b = italic.getVertices()[i].position;
        EXPECT_EQ(b.y, a.y);
        EXPECT_NEAR(b.x - a.x, -shear * (a.y - 32.f), 1e-4f) << i;
    }
}

TEST_F(TextTest, BoundsFollowSfmlsTextAndWidenByTheRoundedOutline)
{
    sf::Font reference;
    ASSERT_TRUE(reference.loadFromFile(gfxtest::gameFontPath()));
    // SFML 2.5 leaves hinting's side-bearing deltas out of its kerning and
    // we keep them in, so the comparison is made where no two glyphs meet
    // on a line: one glyph, and glyphs on lines of their own.
    for (const char* string : {"W", "g", "$", "a\nb\n\nj", "Hello World", "Whiskerfoam"})
    {
        SCOPED_TRACE(string);
        wf::Text ours(m_font, string, 24);
        sf::Text theirs(sf::String(string), reference, 24);
        bool     pairOnALine = false;
        for (const char* c = string; c[0] != '\0' && c[1] != '\0'; ++c)
            pairOnALine = pairOnALine || (c[0] != '\n' && c[1] != '\n');
        if (!pairOnALine)
        {
            EXPECT_EQ(ours.getLocalBounds(), theirs.getLocalBounds());
        }
        else
        {
            EXPECT_EQ(ours.getLocalBounds().top, theirs.getLocalBounds().top);
            EXPECT_EQ(ours.getLocalBounds().height, theirs.getLocalBounds().height);
        }

        struct Case
        {
            float thickness, widening;
        };
        for (const Case c : {Case{1.5f, 2.f}, Case{2.f, 2.f}, Case{-1.5f, 1.f}})
        {
            wf::Text outlined(m_font, string, 24);
            outlined.setOutlineThickness(c.thickness);
            const sf::FloatRect plain = ours.getLocalBounds();
            const sf::FloatRect wide  = outlined.getLocalBounds();
            EXPECT_EQ(wide.left, plain.left - c.widening);
            EXPECT_EQ(wide.top, plain.top - c.widening);
            EXPECT_EQ(wide.width, plain.width + 2.f * c.widening);
            EXPECT_EQ(wide.height, plain.height + 2.f * c.widening);
        }
    }

    wf::Text moved(m_font, "x1", 24);
    moved.setPosition({100.f, 50.f});
    moved.setScale({2.f, 2.f});
    const sf::FloatRect local  = moved.getLocalBounds();
    const sf::FloatRect global = moved.getGlobalBounds();
    EXPECT_FLOAT_EQ(global.left, 100.f + 2.f * local.left);
    EXPECT_FLOAT_EQ(global.width, 2.f * local.width);
}

TEST_F(TextTest, ColourChangesRewriteColoursAndKeepGeometry)
{
    wf::Text text(m_font, "Purr", 16);
    text.setOutlineThickness(1.f);
    const std::vector<sf::Vertex> before = text.getVertices();
    const std::size_t             fill   = text.getFillVerticesStartIndex();

    text.setFillColor({255, 255, 255, 127});
    text.setOutlineColor({50, 84, 135, 127});
    const auto& after = text.getVertices();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i].position, before[i].position);
        EXPECT_EQ(after[i].texCoords, before[i].texCoords);
        EXPECT_EQ(after[i].color, i < fill ? sf::Color(50, 84, 135, 127) : sf::Color(255, 255, 255, 127)) << i;
    }

    // A colour set while the layout is stale lands in the rebuilt layout.
    text.setString("Meow");
    text.setFillColor(sf::Color::Red);
    text.setOutlineColor(sf::Color::Blue);
    const auto& rebuilt = text.getVertices();
    for (std::size_t i = 0; i < rebuilt.size(); ++i)
        EXPECT_EQ(rebuilt[i].color, i < text.getFillVerticesStartIndex() ? sf::Color::Blue : sf::Color::Red);
}

TEST_F(TextTest, LinesAddOneQuadPerLineInBothRuns)
{
    struct Case
    {
        const char*   string;
        std::uint32_t style;
        float         outline;
        std::size_t   fillQuads, lineQuads;
    };
    const Case cases[] = {
        {"ab\ncd", wf::Text::Underlined, 0.f, 6, 2},
        {"ab\ncd", wf::Text::Underlined | wf::Text::StrikeThrough, 1.f, 8, 4},
        // The last line is empty, and so is the middle one: no line for them.
        {"ab\n", wf::Text::Underlined, 2.f, 3, 1},
        {"ab\n\ncd", wf::Text::StrikeThrough, 1.f, 6, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.string);
        wf::Text text(m_font, c.string, 24);
        text.setStyle(c.style);
        text.setOutlineThickness(c.outline);
        text.setFillColor(sf::Color::Green);
        text.setOutlineColor(sf::Color::Magenta);
        const auto&       v         = text.getVertices();
        const std::size_t fillStart = c.outline != 0.f ? 4 * c.fillQuads : 0;
        ASSERT_EQ(v.size(), fillStart + 4 * c.fillQuads);
        EXPECT_EQ(text.getFillVerticesStartIndex(), fillStart);

        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i].color, i < fillStart ? sf::Color::Magenta : sf::Color::Green) << i;

        // Line quads sample texel (1, 1) at all four corners; a glyph quad
        // may touch it with one corner at most.
        std::size_t lineQuads = 0;
        for (std::size_t q = 0; q < v.size() / 4; ++q)
        {
            bool allAtOne = true;
            for (std::size_t j = 0; j < 4; ++j)
                allAtOne = allAtOne && v[4 * q + j].texCoords == sf::Vector2f(1.f, 1.f);
            lineQuads += allAtOne;
        }
        EXPECT_EQ(lineQuads, c.lineQuads * (c.outline != 0.f ? 2 : 1));
    }
}

TEST_F(TextTest, Utf8IsDecodedAtLayout)
{
    wf::Text    text(m_font, "\xC3\xA9\xE2\x82\xAC", 24); // é €
    const auto& v = text.getVertices();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].texCoords.x, m_font.getGlyph(0xE9, 24, false).textureRect.left - 1.f);
    EXPECT_EQ(v[4].texCoords.x, m_font.getGlyph(0x20AC, 24, false).textureRect.left - 1.f);

    // A stray byte becomes one replacement character; decoding goes on, and a
    // sequence cut off by the end of the string reads nothing past it.
    wf::Text    broken(m_font,
                       "a\xFF"
                          "b\xE2\x82",
                       24);
    const auto& b = broken.getVertices();
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(b[0].texCoords.x, m_font.getGlyph(U'a', 24, false).textureRect.left - 1.f);
    EXPECT_EQ(b[8].texCoords.x, m_font.getGlyph(U'b', 24, false).textureRect.left - 1.f);
}

TEST_F(TextTest, BatchTakesTheQuadsTransformed)
{
    wf::Text text(m_font, "ab", 32);
    text.setOutlineThickness(2.f);
    text.setPosition({300.f, 40.f});
    text.setOrigin({10.f, 5.f});
    text.setScale({2.f, 0.5f});
    text.setRotation(0.3f);

    wf::CPUDrawableBatch batch;
    batch.add(wf::Sprite{});
    batch.add(text);

    const auto&         vertices  = text.getVertices();
    const wf::Transform transform = wf::makeTransform({300.f, 40.f}, {2.f, 0.5f}, {10.f, 5.f}, 0.3f);
    ASSERT_EQ(batch.getStorage().vertices.size(), 4 + vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        const sf::Vertex& stored = batch.getStorage().vertices[4 + i];
        EXPECT_EQ(stored.position, transform.transformPoint(vertices[i].position));
        EXPECT_EQ(stored.texCoords, vertices[i].texCoords);
        EXPECT_EQ(stored.color, vertices[i].color);
    }
    const auto& indices = batch.getStorage().indices;
    ASSERT_EQ(indices.size(), 6 + 6 * vertices.size() / 4);
    for (std::size_t k = 0; k < vertices.size() / 4; ++k)
    {
        const std::uint32_t b          = 4 + 4 * static_cast<std::uint32_t>(k);
        const std::uint32_t expected[] = {b, b + 1, b + 2, b + 1, b + 2, b + 3};
        for (std::size_t j = 0; j < 6; ++j)
            EXPECT_EQ(indices[6 + 6 * k + j], expected[j]);
    }
}

TEST_F(TextTest, SteadyUpdatesAllocateNothing)
{
    wf::Text             money(m_font, "$1000000", 32);
    wf::Text             reward(m_font, "+$999", 16);
    wf::CPUDrawableBatch batch;
    sf::RenderTexture    target;
    ASSERT_TRUE(target.create(320, 200));
    sf::RenderStates atlasStates;
    atlasStates.texture = &m_atlas.getTexture();
    money.setOutlineThickness(2.f);
    reward.setOutlineThickness(1.f);

    // Warm up: every glyph used below is cached and every array is at size.
    for (const char* s : {"$0123456789", "+$0123456789"})
    {
        money.setString(s);
        reward.setString(s);
        (void)money.getVertices();
        (void)reward.getLocalBounds();
        batch.add(money);
        batch.add(reward);
        wf::draw(target, batch, atlasStates);
        money.draw(target);
    }
    batch.clear();

    // SFML 2.5 itself allocates inside sf::Texture::bind whenever the bound
    // texture changes (clear() unbinds it, the first draw binds the atlas),
    // so only our own work is counted: the text updates and batch fill, and
    // draws made once the atlas is bound (the game's second, minimap draw
    // of the same batch is one such).
    std::size_t ours = 0;
    for (int frame = 0; frame < 50; ++frame)
    {
        std::size_t mark = wf::test::allocationCount();
        batch.clear();
        money.setString(frame % 2 ? "$12345" : "$98765");
        reward.setString(frame % 3 ? "+$7" : "+$450");
        reward.setFillColor({255, 255, 255, static_cast<std::uint8_t>(200 - frame)});
        money.setOrigin({money.getLocalBounds().width / 2.f, money.getLocalBounds().height / 2.f});
        batch.add(money);
        batch.add(reward);
        ours += wf::test::allocationCount() - mark;

        target.clear();
        wf::draw(target, batch, atlasStates);

        mark = wf::test::allocationCount();
        wf::draw(target, batch, atlasStates);
        money.draw(target);
        ours += wf::test::allocationCount() - mark;
        target.display();
    }
    EXPECT_EQ(ours, 0u);
    EXPECT_FALSE(batch.getStorage().vertices.empty());
}
} // namespace
