// Drawing a batch through real GL: one indexed draw with the render states
// applied, whichever way the indexed draw reaches GL, and SFML's own draws
// before and after it still landing where they should.
#include "gl/gfx_fixture.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/IndexedDraw.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>

#include <string>

namespace
{
// No test object is drawn in this colour, so an exact match on read-back means that nothing was
// painted on that pixel.
const sf::Color clearColor(157, 171, 191, 255);
const sf::Color red(220, 30, 40, 255);

// Supplies the suffix gtest appends to each parameterised test name. Names must be unique and may
// hold only letters, digits and underscores. The final return covers values outside the
// enumerators.
std::string strategyName(const testing::TestParamInfo<wf::IndexedDrawStrategy>& info)
{
    switch (info.param)
    {
        case wf::IndexedDrawStrategy::StreamingBuffers: return "StreamingBuffers";
        case wf::IndexedDrawStrategy::ClientArrays: return "ClientArrays";
        case wf::IndexedDrawStrategy::ExpandedTriangles: return "ExpandedTriangles";
    }
    return "Unknown";
}

// Runs each test under one indexed draw strategy. The GL context lives in the base class, so it
// exists before the atlas and the target are built and is destroyed after them.
class BatchDrawTest : public gfxtest::GlTest, public testing::WithParamInterface<wf::IndexedDrawStrategy>
{
protected:
    // Smoothing is off so that the 4 x 4 red patch, drawn five times larger, stays pure red up to
    // its edge and does not blend with neighbouring atlas pixels.
    BatchDrawTest() :
    m_atlas(gfxtest::makeAtlas(64, false))
    {
        // The strategy is shared by the whole program. It has to be read before it is overwritten,
        // or the destructor could not put it back.
        m_previousStrategy = wf::getIndexedDrawStrategy();
        wf::setIndexedDrawStrategy(GetParam());

        sf::Image dot;
        dot.create(1, 1, sf::Color::White);
        m_whiteDotRect = *m_atlas.add(dot);
        sf::Image redImage;
        redImage.create(4, 4, red);
        m_redRect = *m_atlas.add(redImage);

        EXPECT_TRUE(m_target.create(200, 100));
        m_target.clear(clearColor);
        // The states keep only a pointer to the atlas's texture, so the atlas must stay in place
        // for as long as they are used. It is declared before them and so is destroyed after them.
        m_states.texture = &m_atlas.getTexture();
    }

    // Restores the strategy even when an ASSERT ended the test early, so that later tests do not
    // inherit it.
    ~BatchDrawTest() override { wf::setIndexedDrawStrategy(m_previousStrategy); }

    // A red 20 x 20 square with its top-left corner at `position`.
    [[nodiscard]] wf::Sprite redSquare(sf::Vector2f position) const
    {
        wf::Sprite sprite;
        sprite.textureRect = m_redRect;
        sprite.position    = position;
        // The patch is 4 x 4 pixels, and 4 x 5 = 20.
        sprite.scale       = {5.f, 5.f};
        return sprite;
    }

    // A blue 30 x 10 bar from the white dot, its top-left corner at (100, 50).
    [[nodiscard]] wf::RectangleShape blueBar() const
    {
        wf::RectangleShape bar({30.f, 10.f});
        bar.setPosition({100.f, 50.f});
        bar.setFillColor({0, 0, 255, 255});
        bar.setTextureRect(m_whiteDotRect);
        return bar;
    }

    // Calls display() before reading, because a render texture's contents are only ready for use
    // after that. Each test calls this once its drawing is done.
    sf::Image capture()
    {
        m_target.display();
        return m_target.getTexture().copyToImage();
    }

    wf::TextureAtlas        m_atlas;
    sf::FloatRect           m_whiteDotRect;
    sf::FloatRect           m_redRect;
    sf::RenderTexture       m_target;
    sf::RenderStates        m_states;
    wf::IndexedDrawStrategy m_previousStrategy{};
};

TEST_P(BatchDrawTest, DrawsEntriesWithTheStatesTexture)
{
    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));
    const wf::RectangleShape bar = blueBar();
    batch.add(bar);

    wf::draw(m_target, batch, m_states);
    const sf::Image image = capture();
    EXPECT_EQ(image.getPixel(20, 20), red);
    // The square spans 10 to 30, so the first and last pixels inside are 10 and 29. Pixel 30 has
    // its centre at 30.5 and stays clear, as does pixel 9 on the other side. The bar spans x from
    // 100 to 130, which leaves 131 clear.
    EXPECT_EQ(image.getPixel(10, 10), red);
    EXPECT_EQ(image.getPixel(29, 29), red);
    EXPECT_EQ(image.getPixel(30, 30), clearColor);
    EXPECT_EQ(image.getPixel(9, 20), clearColor);
    EXPECT_EQ(image.getPixel(115, 55), sf::Color(0, 0, 255, 255));
    EXPECT_EQ(image.getPixel(131, 55), clearColor);
}

TEST_P(BatchDrawTest, OwnPositionShiftsTheWholeBatchWithoutReadding)
{
    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));
    // Set after the add, so the shift can only come from the draw. The square moves from columns
    // 10..29 to 20..39, which is why pixel 15 is now clear.
    batch.position = {10.f, 0.f};

    wf::draw(m_target, batch, m_states);
    const sf::Image image = capture();
    EXPECT_EQ(image.getPixel(15, 20), clearColor);
    EXPECT_EQ(image.getPixel(20, 20), red);
    EXPECT_EQ(image.getPixel(39, 29), red);
    EXPECT_EQ(image.getPixel(40, 20), clearColor);
}

TEST_P(BatchDrawTest, StatesTransformViewAndBlendingApply)
{
    wf::CPUDrawableBatch batch;
    wf::Sprite           faded = redSquare({0.f, 0.f});
    faded.color                = {255, 255, 255, 128};
    batch.add(faded);
    batch.position = {5.f, 0.f};

    // The states' transform comes first, then the batch's own: the square
    // covers world (65..85, 30..50).
    m_states.transform.translate(60.f, 30.f);
    // The default view is 200 x 100 around (100, 50). Halving it shows world x from 50 to 150 and
    // y from 25 to 75, which gives the mapping used for the pixels below.
    sf::View view = m_target.getDefaultView();
    view.zoom(0.5f); // twice the size, centred on (100, 50)
    m_target.setView(view);
    wf::draw(m_target, batch, m_states);

    const sf::Image image = capture();
    // World (x, y) lands on (2 (x - 50), 2 (y - 25)): pixels (30..70, 10..50).
    const sf::Color inside = image.getPixel(40, 20);
    // The outside probes keep a pixel or so away from the edges at 30, 10, 70 and 50, so rounding
    // at an edge does not decide the result.
    EXPECT_EQ(image.getPixel(28, 20), clearColor);
    EXPECT_EQ(image.getPixel(40, 8), clearColor);
    EXPECT_EQ(image.getPixel(69, 49), inside);
    EXPECT_EQ(image.getPixel(71, 51), clearColor);
    // Alpha blending: half of red over the clear colour.
    EXPECT_NEAR(inside.r, (220 * 128 + 157 * 127) / 255, 2);
    // For green this is (3840 + 21717) / 255 = 100 in whole numbers. The margin of 2 allows for
    // the rounding GL does when it blends.
    EXPECT_NEAR(inside.g, (30 * 128 + 171 * 127) / 255, 2);
    EXPECT_NEAR(inside.b, (40 * 128 + 191 * 127) / 255, 2);
}

TEST_P(BatchDrawTest, EmptyBatchDrawsNothing)
{
    // Covers two kinds of empty: a batch that never held anything, and one that was filled and
    // then cleared, where stale vertices or indices would paint the corner.
    wf::CPUDrawableBatch batch;
    wf::draw(m_target, batch, m_states);

    batch.add(redSquare({0.f, 0.f}));
    batch.clear();
    wf::draw(m_target, batch, m_states);

    const sf::Image image = capture();
    // Every third pixel is enough to hit a leftover 20 x 20 square many times over. The ASSERT
    // stops at the first mismatch, so a failure does not print thousands of lines.
    for (unsigned int y = 0; y < 100; y += 3)
        for (unsigned int x = 0; x < 200; x += 3)
            ASSERT_EQ(image.getPixel(x, y), clearColor) << x << "," << y;
}

TEST_P(BatchDrawTest, SfmlDrawsBeforeAndAfterTheBatchStayIntact)
{
    // A separate texture, so SFML has to switch away from the atlas.
    sf::Image greenImage;
    greenImage.create(10, 10, sf::Color(20, 200, 60, 255));
    sf::Texture green;
    ASSERT_TRUE(green.loadFromImage(greenImage));

    // A 4-vertex sprite goes through SFML's pre-transformed vertex cache; a
    // rectangle shape through its ordinary path. Both must survive the GL
    // state our draw leaves behind.
    sf::Sprite before(green);
    before.setPosition(150.f, 10.f);
    sf::Sprite after(green);
    after.setPosition(150.f, 60.f);
    sf::RectangleShape box({10.f, 10.f});
    box.setFillColor(sf::Color::Yellow);
    box.setPosition(170.f, 60.f);

    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));

    // SFML remembers the texture, blending and vertex pointers it set last and skips calls it
    // thinks are redundant. Alternating its draws with the batch shows whether that memory still
    // matches GL: a textured sprite and an untextured box follow the first batch draw, and another
    // sprite follows the second.
    m_target.draw(before);
    wf::draw(m_target, batch, m_states);
    m_target.draw(after);
    m_target.draw(box);
    // The same batch again at a new place: the square now covers 50..69 both ways, so (60, 60) is
    // red and (45, 45) is still clear.
    batch.position = {40.f, 40.f};
    wf::draw(m_target, batch, m_states);
    after.setPosition(150.f, 80.f);
    m_target.draw(after);

    const sf::Image image = capture();
    EXPECT_EQ(image.getPixel(155, 15), sf::Color(20, 200, 60, 255));
    EXPECT_EQ(image.getPixel(155, 65), sf::Color(20, 200, 60, 255));
    EXPECT_EQ(image.getPixel(155, 85), sf::Color(20, 200, 60, 255));
    EXPECT_EQ(image.getPixel(175, 65), sf::Color::Yellow);
    EXPECT_EQ(image.getPixel(20, 20), red);
    EXPECT_EQ(image.getPixel(60, 60), red);
    EXPECT_EQ(image.getPixel(45, 45), clearColor);
}

TEST_P(BatchDrawTest, DrawsIntoAWindowToo)
{
    // Without decorations the drawing area is the requested 200 x 100, the same size as the
    // texture that receives the copy.
    sf::RenderWindow window(sf::VideoMode(200, 100), "batch", sf::Style::None);
    window.clear(clearColor);

    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));
    wf::draw(window, batch, m_states);

    sf::Texture screen;
    ASSERT_TRUE(screen.create(200, 100));
    // Copies the window before any display() call, since the back buffer's contents are undefined
    // once buffers have been swapped.
    screen.update(window);
    const sf::Image image = screen.copyToImage();
    EXPECT_EQ(image.getPixel(20, 20), red);
    EXPECT_EQ(image.getPixel(40, 20), clearColor);
}

// What one upload copies for GL: nothing when GL reads main memory.
std::size_t copiesPerUpload(wf::IndexedDrawStrategy strategy)
{
    // The result counts uploads, not bytes or vertices, so it is the same for a batch of any
    // non-zero size.
    return strategy == wf::IndexedDrawStrategy::ClientArrays ? 0 : 1;
}

TEST_P(BatchDrawTest, OneUploadDrawsTwiceThroughTwoViewsWithOtherDrawsBetween)
{
    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));
    // Drawn between the two, through the per-draw path as the HUD texts are.
    wf::CPUDrawableBatch     other;
    const wf::RectangleShape bar = blueBar();
    other.add(bar);

    // The counter keeps running across tests, so only differences between two readings mean
    // anything.
    const std::size_t           beforeUpload = wf::indexedUploadCount();
    const wf::UploadedTriangles uploaded     = wf::upload(m_target, batch);
    const std::size_t           afterUpload  = wf::indexedUploadCount();
    // An upload is drawn with whatever states are passed in, so the batch's own transform has to
    // be combined with them here. wf::draw does this step itself.
    const sf::RenderStates      states       = wf::withBatchTransform(m_states, batch);
    wf::drawUploadedTriangles(m_target, uploaded, states);
    wf::draw(m_target, other, m_states);
    sf::View moved = m_target.getDefaultView();
    moved.move(-60.f, -40.f); // world (10, 10) on pixel (70, 50)
    m_target.setView(moved);
    // Read after the other batch was drawn, so that batch's own upload is not charged to the
    // second draw.
    const std::size_t beforeSecond = wf::indexedUploadCount();
    wf::drawUploadedTriangles(m_target, uploaded, states);
    const std::size_t afterSecond = wf::indexedUploadCount();

    EXPECT_EQ(afterUpload - beforeUpload, copiesPerUpload(GetParam()));
    // The draw in between went through wf::draw and must not displace the uploaded arrays. A
    // second upload() does displace them, as the next test shows.
    EXPECT_EQ(afterSecond - beforeSecond, 0u);
    const sf::Image image = capture();
    EXPECT_EQ(image.getPixel(20, 20), red);
    EXPECT_EQ(image.getPixel(75, 55), red);
    // Under the moved view the square covers (70..89, 50..69), so this is its last pixel and x =
    // 95 is outside.
    EXPECT_EQ(image.getPixel(89, 69), red);
    EXPECT_EQ(image.getPixel(95, 55), clearColor);
    EXPECT_EQ(image.getPixel(115, 55), sf::Color(0, 0, 255, 255));
}

TEST_P(BatchDrawTest, AnEarlierUploadStillDrawsItsOwnArraysAfterALaterOne)
{
    wf::CPUDrawableBatch first;
    first.add(redSquare({10.f, 10.f}));
    wf::CPUDrawableBatch     second;
    const wf::RectangleShape bar = blueBar();
    second.add(bar);
    second.add(bar); // more vertices and indices than the first has

    // Uploading the second batch displaces the first, so drawing the first has to copy its arrays
    // in again. The larger second batch would expose a draw that used the wrong index count.
    const wf::UploadedTriangles a      = wf::upload(m_target, first);
    const wf::UploadedTriangles b      = wf::upload(m_target, second);
    const std::size_t           before = wf::indexedUploadCount();
    wf::drawUploadedTriangles(m_target, a, m_states);
    // Drawn twice in a row: only the first of these draws should need a copy, so the pair still
    // costs one. With client arrays it costs none.
    wf::drawUploadedTriangles(m_target, a, m_states);
    const std::size_t afterFirst = wf::indexedUploadCount();
    // Moves the bar from y 50..60 to 80..90, so a bar drawn by mistake with the first upload would
    // show up at its old place.
    m_states.transform.translate(0.f, 30.f);
    wf::drawUploadedTriangles(m_target, b, m_states);
    const std::size_t afterSecond = wf::indexedUploadCount();

    // Each goes in again once, when it is drawn after the other went in.
    EXPECT_EQ(afterFirst - before, copiesPerUpload(GetParam()));
    EXPECT_EQ(afterSecond - afterFirst, copiesPerUpload(GetParam()));
    const sf::Image image = capture();
    EXPECT_EQ(image.getPixel(20, 20), red);
    EXPECT_EQ(image.getPixel(115, 55), clearColor); // b only where it was drawn
    EXPECT_EQ(image.getPixel(115, 85), sf::Color(0, 0, 255, 255));
}

TEST_P(BatchDrawTest, AnEmptyUploadDrawsNothing)
{
    wf::CPUDrawableBatch batch;
    batch.add(redSquare({10.f, 10.f}));
    batch.clear();
    // Read before upload() runs, so the unchanged count covers both the upload and the draw, also
    // for the strategies that normally copy once.
    const std::size_t before = wf::indexedUploadCount();
    wf::drawUploadedTriangles(m_target, wf::upload(m_target, batch), m_states);
    EXPECT_EQ(wf::indexedUploadCount(), before);
    EXPECT_EQ(capture().getPixel(20, 20), clearColor);
}

// Runs every TEST_P above once per listed strategy. A new strategy is tested only when it is added
// here, and it needs a case of its own in strategyName to get a proper name.
INSTANTIATE_TEST_SUITE_P(EveryStrategy, BatchDrawTest,
                         testing::Values(wf::IndexedDrawStrategy::StreamingBuffers, wf::IndexedDrawStrategy::ClientArrays,
                                         wf::IndexedDrawStrategy::ExpandedTriangles),
                         strategyName);
} // namespace
