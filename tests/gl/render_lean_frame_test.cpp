// The game draws its frames the lean way: it leaves out draws that change
// no pixel and samples the background nearest where that gives the smooth
// filter's colours. The picture must stay exactly the one the frame's recipe
// draws literally. Both ways draw the same scripted states of a run into
// the real game window (the highest anti-aliasing level, the real images,
// font, background and GUI), and every pixel of the back buffer is
// compared before the swap.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shop.hpp"
#include "game/Simulation.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/IndexedDraw.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Window.hpp"
#include "support/GameAssets.hpp"
#include "support/RecordingSoundPlayer.hpp"
#include "support/XResize.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace wf
{
namespace
{
using test::resourcePath;

// What the program entry makes, from the built resources, around one game
// window for the whole test program (opening X windows again and again
// makes Xvfb refuse connections now and then).
struct Game
{
    Game()
    {
        WindowSettings settings = makeGameWindowSettings(GraphicsContext::getMaximumAntiAliasingLevel());
        settings.vsync          = false;
        settings.frameRateLimit = 0;
        createWindow(window, settings);
        if (!gui.init(window))
            std::abort();
        guiFont = gui.addFontFromFile(resourcePath("dailybubble.ttf").c_str(), 32.f);
        setUpHudTexts(moneyText, comboText);

        sf::Image background;
        if (!loadImageFile(background, resourcePath("background.png").string()))
            std::abort();
        renderResources.backgroundOpaque = isOpaque(background);
        if (!shortBackground.loadFromImage(background, sf::IntRect(0, 0, 1000, 700)))
            std::abort();
        shortBackground.setSmooth(true);
        shortResources.backgroundOpaque = renderResources.backgroundOpaque;

        // The same background with some alpha: a band of half-transparent
        // texels across the top and a fully transparent patch, where the
        // clear colour shows through blended.
        sf::Image translucent = background;
        for (unsigned y = 0; y < 200; ++y)
            for (unsigned x = 0; x < translucent.getSize().x; ++x)
            {
                sf::Color texel = translucent.getPixel(x, y);
                texel.a         = x % 1400 < 300 && y > 120 ? 0 : 128;
                translucent.setPixel(x, y, texel);
            }
        translucentResources.backgroundOpaque = isOpaque(translucent);
        if (!translucentBackground.loadFromImage(translucent))
            std::abort();
        translucentBackground.setSmooth(true);
    }

    // One frame's shop step and drawing, the pulses and the logo's fade held
    // where they are (a zero time step); the back buffer's `readSize`
    // pixels are read before the swap.
    sf::Image draw(DrawPath path, float logo, RenderResources& resources, sf::Vector2u readSize)
    {
        // Whatever the last frame left in the back buffer would hide a
        // clear left out where the background does not reach: magenta will
        // not. The clear covers the whole back buffer, whatever SFML knows
        // of its size.
        window.clear(sf::Color::Magenta);
        resources.drawPath = path;
        logoOpacity()      = logo;
        state.deltaTimeMs  = 0.f;
        state.frameTime    = sf::milliseconds(16); // the GUI needs time to pass
        shopStep(state, gameResources, gui, window, guiFont);
        composeFrame(window, state, resources, gui);
        sf::Image frame = test::readBackBuffer(window, readSize);
        window.display();
        return frame;
    }

    std::optional<GraphicsContext> graphicsContext{GraphicsContext::create()};
    sf::RenderWindow               window;
    GuiBinding                     gui;
    ImFont*                        guiFont{nullptr};
    TextureAtlas                   atlas{test::makeAtlasTexture(4096, true)};
    Font                           font{test::openGameFont(atlas)};
    AtlasRects                     rects{test::packGameImages(atlas)};
    sf::Texture                    logoTexture{test::loadGameTexture("logo.png")};
    sf::Texture                    backgroundTexture{test::loadGameTexture("background.png")};
    Text                           moneyText{font, "$0", 32};
    Text                           comboText{font, "x1", 24};
    GameState                      state;
    test::RecordingSoundPlayer     sounds;
    CPUDrawableBatch               batch;
    // Where the game draws the world batch when GL has persistent buffers.
    std::optional<PersistentGPUDrawableBatch> gpuBatch{PersistentGPUDrawableBatch::create()};
    RenderResources renderResources{atlas, rects, font, backgroundTexture, logoTexture, moneyText, comboText, batch};
    // A corner of the same background, short of the window on two sides.
    sf::Texture     shortBackground;
    RenderResources shortResources{atlas, rects, font, shortBackground, logoTexture, moneyText, comboText, batch};
    sf::Texture     translucentBackground;
    RenderResources translucentResources{atlas, rects, font, translucentBackground, logoTexture, moneyText, comboText, batch};
    GameResources   gameResources{rects, font, sounds};
};

Game& game()
{
    static Game* instance = new Game; // lives until exit, with its window
    return *instance;
}

// The world as the frame loop leaves it after `frames` frames of 16 ms with
// nobody touching anything, in a window of `windowSize`, the pointer at
// `mousePixel`.
void runWorld(Game& g, int frames, sf::Vector2u windowSize, sf::Vector2i mousePixel = {-1, -1})
{
    for (int i = 0; i < frames; ++i)
    {
        g.state.deltaTimeMs      = 16.f;
        g.state.input            = RealtimeInput{};
        g.state.input.windowSize = windowSize;
        g.state.input.mousePixel = mousePixel;
        simulateFrame(g.state, g.gameResources);
    }
}

// A cat hangs on the pointer (its timer held below 0, its ring hidden, body
// and paw at half opacity) and another has just been put down.
void carryCats(Game& g, sf::Vector2u windowSize)
{
    g.state.cats[1].dragTimer     = 3000.f;
    g.state.catDragEnabled        = true;
    g.state.cats[2].cooldownTimer = -600.f;
    runWorld(g, 3, windowSize, {683, 330});
    g.state.catDragEnabled = false;
    for (const std::size_t k : {1u, 2u})
    {
        const Cat& cat = g.state.cats[k];
        EXPECT_LT(cat.cooldownTimer, 0.f) << k;
        EXPECT_EQ(cat.bodySprite.color.a, 128) << k;
        EXPECT_EQ(cat.pawSprite.color.a, 128) << k;
        EXPECT_EQ(rangeRingColor(cat, g.state.catCooldownByType[static_cast<std::size_t>(cat.type)]).a, 0) << k;
    }
}

// The X server resizes the window behind SFML's back, and one frame is
// shown so that Mesa's buffers take the new size (it follows at the swap).
// SFML goes on reporting the old size until its Resized event is polled.
void growUnheard(sf::RenderWindow& window, sf::Vector2u size)
{
    ASSERT_TRUE(test::resizeBehindSfml(window.getSystemHandle(), size));
    window.clear();
    window.display();
}

// Polls until SFML has heard that the window is `size` (up to 5 s).
void hearSize(sf::RenderWindow& window, sf::Vector2u size)
{
    const sf::Clock waited;
    while (window.getSize() != size && waited.getElapsedTime() < sf::seconds(5))
    {
        sf::Event event{};
        while (window.pollEvent(event))
        {
        }
        sf::sleep(sf::milliseconds(5));
    }
    EXPECT_EQ(window.getSize(), size);
}

// A field a player has built up: cats of every kind spread over their
// cooldowns, a bomb and a star bubble, bursts of particles and reward texts
// from pops, a running combo, a large balance with its pulse.
void loadField(Game& g, sf::Vector2u windowSize, u64 bubbles = 2316)
{
    GameState& state        = g.state;
    state.comboUnlocked     = true;
    state.longerComboBought = true;
    state.moreBubblesBought = true;
    state.targetBubbleCount = bubbles;
    runWorld(g, 2, windowSize);

    const float left = state.worldView.getCenter().x - 683.f;
    for (int i = 0; i < 8; ++i)
    {
        static constexpr CatType kinds[] = {CatType::Normal, CatType::Uni, CatType::Devil, CatType::Witch};
        state.mouseWorldPosition = {left + 150.f + 150.f * static_cast<float>(i), 250.f + 60.f * static_cast<float>(i % 3)};
        buyCat(state, kinds[i % 4], g.gameResources);
    }
    for (Cat& cat : state.cats)
    {
        cat.dragTimer     = 0.f;
        cat.cooldownTimer = getRndFloat(0.f, state.catCooldownByType[static_cast<std::size_t>(cat.type)]);
    }
    state.catDragEnabled = false;

    state.bubbles[0].type     = BubbleType::Bomb;
    state.bubbles[0].position = {left + 700.f, 500.f};
    state.bubbles[1].type     = BubbleType::Star;
    state.bubbles[1].position = {left + 760.f, 520.f};
    for (int i = 0; i < 6; ++i)
        popBubble(state, i % 2 == 0 ? BubbleType::Normal : BubbleType::Star, 25, i + 1,
                  left + 300.f + 120.f * static_cast<float>(i), 600.f - 40.f * static_cast<float>(i), g.gameResources);
    runWorld(g, 12, windowSize); // particles and texts move, fade and turn

    state.money              = 1234567890;
    state.comboCount         = 6;
    state.comboTimer         = 500.f; // a bar 71 px wide
    state.moneyPulseScale    = 0.6f;
    state.moneyPulseRotation = 0.1f;
    state.comboPulseScale    = 0.4f;
    state.comboPulseRotation = -0.05f;
}

enum class Background
{
    Game,
    ShortOfTheWindow, // a corner of the game's, short of the window on two sides
    Translucent       // the game's with some alpha
};

struct Scene
{
    const char*  name;
    float        logoOpacity;
    bool         loaded;
    float        cameraX;
    sf::Vector2u windowSize;
    Background   background{Background::Game};
    bool         carriedCats{false};
    // The size the window has grown to, unheard of by SFML, when the two
    // frames are drawn; 0 by 0 for none.
    sf::Vector2u grownUnheard{0, 0};
};

std::ostream& operator<<(std::ostream& out, const Scene& scene)
{
    return out << scene.name;
}

class LeanFrame : public ::testing::TestWithParam<Scene>
{
};

TEST_P(LeanFrame, ShowsExactlyThePictureOfTheLiteralRecipe)
{
    const Scene& scene = GetParam();
    Game&        g     = game();
    // The game's background is opaque: the lean path draws it unblended and,
    // where it fills the window, leaves out the clear. The translucent one
    // is not, and is drawn blended over the clear.
    ASSERT_TRUE(g.renderResources.backgroundOpaque);
    ASSERT_FALSE(g.translucentResources.backgroundOpaque);
    test::resizeWindow(g.window, scene.windowSize);
    if (HasFatalFailure())
        return;

    seedRndFloat(20261216u);
    g.state = makeInitialGameState(catNameList());
    if (scene.loaded)
        loadField(g, scene.windowSize);
    if (scene.carriedCats)
        carryCats(g, scene.windowSize);
    g.state.cameraX = scene.cameraX;
    runWorld(g, 1, scene.windowSize); // the view for this camera

    RenderResources& resources = scene.background == Background::ShortOfTheWindow ? g.shortResources
                                 : scene.background == Background::Translucent    ? g.translucentResources
                                                                                  : g.renderResources;
    // The GUI lays its auto-sizing window out over a few frames.
    for (int i = 0; i < 3; ++i)
        (void)g.draw(DrawPath::Literal, scene.logoOpacity, resources, scene.windowSize);

    const bool         grows = scene.grownUnheard != sf::Vector2u(0, 0);
    const sf::Vector2u size  = grows ? scene.grownUnheard : scene.windowSize;
    if (grows)
    {
        growUnheard(g.window, size);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(g.window.getSize(), scene.windowSize) << "SFML has heard of the growth already";
    }
    const sf::Image literal = g.draw(DrawPath::Literal, scene.logoOpacity, resources, size);
    const sf::Image lean    = g.draw(DrawPath::Lean, scene.logoOpacity, resources, size);
    // And as the game draws where GL has persistent buffers.
    ASSERT_TRUE(g.gpuBatch.has_value()) << "the test's GL has persistent buffers";
    resources.gpuBatch         = &*g.gpuBatch;
    const sf::Image leanIntoGl = g.draw(DrawPath::Lean, scene.logoOpacity, resources, size);
    resources.gpuBatch         = nullptr;
    if (grows)
    {
        // The back buffer did grow: the literal frame's clear fills the strips
        // that the views, at the old size, do not reach.
        EXPECT_EQ(literal.getPixel(size.x - 1, 0), sf::Color(157, 171, 191, 255));
        EXPECT_EQ(literal.getPixel(0, 0), sf::Color(157, 171, 191, 255));
        hearSize(g.window, size);
    }

    for (const auto& [picture, batch] : {std::pair{&lean, "CPU batch"}, std::pair{&leanIntoGl, "persistent batch"}})
    {
        int          differing = 0, worst = 0;
        sf::Vector2u first{0, 0};
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x)
            {
                const sf::Color a = picture->getPixel(x, y), b = literal.getPixel(x, y);
                if (a == b)
                    continue;
                if (differing++ == 0)
                    first = {x, y};
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            }
        EXPECT_EQ(differing, 0) << batch << ": first at (" << first.x << ", " << first.y << "), largest channel difference "
                                << worst;
    }
}

const sf::Vector2u gameSize{1366, 768};

INSTANTIATE_TEST_SUITE_P(
    ScriptedStates, LeanFrame,
    ::testing::Values(
        Scene{"LogoOpaque", 1000.f, false, 0.f, gameSize}, Scene{"LogoAtTheEdgeOfOpaque", 255.f, false, 0.f, gameSize},
        Scene{"LogoHalfFaded", 128.f, false, 0.f, gameSize}, Scene{"LogoAlmostGone", 1.f, false, 0.f, gameSize},
        Scene{"LogoJustUnderOne", 0.75f, false, 0.f, gameSize}, Scene{"LogoGone", 0.f, false, 0.f, gameSize},
        Scene{"LogoLongGone", -400.f, false, 0.f, gameSize}, Scene{"LoadedField", 0.f, true, 0.f, gameSize},
        Scene{"LoadedFieldFurtherOn", 0.f, true, 2345.f, gameSize}, Scene{"LoadedFieldAtTheRightEnd", 0.f, true, 1.e6f, gameSize},
        Scene{"FractionalCamera", 0.f, true, 1000.25f, gameSize}, Scene{"HalfPixelCamera", 0.f, true, 1000.75f, gameSize},
        Scene{"ResizedWider", 0.f, true, 800.f, {1500, 800}}, Scene{"ResizedSmaller", 0.f, true, 800.f, {1000, 600}},
        Scene{"ResizedWithTheLogo", 200.f, false, 0.f, {1200, 700}},
        Scene{"BackgroundShortOfTheWindow", 0.f, true, 0.f, gameSize, Background::ShortOfTheWindow},
        Scene{"TranslucentBackground", 0.f, true, 1500.f, gameSize, Background::Translucent},
        Scene{"TranslucentBackgroundOnTheMinimap", 0.f, true, 0.f, {1200, 700}, Background::Translucent},
        Scene{"CarriedCats", 0.f, true, 0.f, gameSize, Background::Game, true},
        Scene{"GrownUnheard", 0.f, true, 800.f, gameSize, Background::Game, false, {1500, 850}},
        Scene{"GrownUnheardFromSmaller", 0.f, true, 800.f, {1000, 600}, Background::Game, true, {1200, 700}}),
    [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// Pixels that differ between two pictures of the game's size; every one
// when the sizes differ.
int differingPixels(const sf::Image& a, const sf::Image& b)
{
    if (a.getSize() != b.getSize() || a.getSize() != gameSize)
        return static_cast<int>(gameSize.x * gameSize.y);
    int differing = 0;
    for (unsigned y = 0; y < gameSize.y; ++y)
        for (unsigned x = 0; x < gameSize.x; ++x)
            differing += a.getPixel(x, y) != b.getPixel(x, y) ? 1 : 0;
    return differing;
}

void expectEveryStrategyShowsTheExpandedPicture(u64 bubbles)
{
    Game& g = game();
    test::resizeWindow(g.window, gameSize);
    if (::testing::Test::HasFatalFailure())
        return;
    seedRndFloat(20261216u);
    g.state = makeInitialGameState(catNameList());
    loadField(g, gameSize, bubbles);
    g.state.cameraX = 2345.f;
    runWorld(g, 1, gameSize);

    const IndexedDrawStrategy previous = getIndexedDrawStrategy();
    setIndexedDrawStrategy(IndexedDrawStrategy::ExpandedTriangles);
    for (int i = 0; i < 3; ++i) // the GUI's layout settles
        (void)g.draw(DrawPath::Literal, 0.f, g.renderResources, gameSize);
    const sf::Image expanded = g.draw(DrawPath::Literal, 0.f, g.renderResources, gameSize);

    struct Case
    {
        const char*         name;
        IndexedDrawStrategy strategy;
        std::size_t         batchCopiesSaved; // by drawing one upload twice
    };
    const Case cases[] = {{"streaming buffers", IndexedDrawStrategy::StreamingBuffers, 1},
                          {"client arrays", IndexedDrawStrategy::ClientArrays, 0},
                          {"expanded triangles", IndexedDrawStrategy::ExpandedTriangles, 1}};
    for (const Case& c : cases)
    {
        setIndexedDrawStrategy(c.strategy);
        std::size_t before = indexedUploadCount();
        (void)g.draw(DrawPath::Literal, 0.f, g.renderResources, gameSize);
        const std::size_t literalCopies = indexedUploadCount() - before;
        before                          = indexedUploadCount();
        const sf::Image   lean          = g.draw(DrawPath::Lean, 0.f, g.renderResources, gameSize);
        const std::size_t leanCopies    = indexedUploadCount() - before;

        EXPECT_EQ(literalCopies - leanCopies, c.batchCopiesSaved) << c.name;
        EXPECT_EQ(differingPixels(lean, expanded), 0) << c.name;
    }

    // Written straight into buffers GL keeps mapped, the batch is never
    // handed over: the lean frame copies it one time fewer than it does
    // with the CPU batch, and shows the same picture.
    setIndexedDrawStrategy(IndexedDrawStrategy::StreamingBuffers);
    ASSERT_TRUE(g.gpuBatch.has_value()) << "the test's GL has persistent buffers";
    std::size_t before = indexedUploadCount();
    (void)g.draw(DrawPath::Lean, 0.f, g.renderResources, gameSize);
    const std::size_t cpuCopies = indexedUploadCount() - before;
    g.renderResources.gpuBatch  = &*g.gpuBatch;
    for (int frame = 0; frame < 4; ++frame) // round the ring of regions
    {
        before                       = indexedUploadCount();
        const sf::Image   lean       = g.draw(DrawPath::Lean, 0.f, g.renderResources, gameSize);
        const std::size_t leanCopies = indexedUploadCount() - before;
        EXPECT_EQ(cpuCopies - leanCopies, 1u) << "frame " << frame;
        EXPECT_EQ(differingPixels(lean, expanded), 0) << "persistent batch, frame " << frame;
    }
    g.renderResources.gpuBatch = nullptr;
    setIndexedDrawStrategy(previous);
}

// The lean frame hands the world batch to GL once for its two draws,
// whichever way the indexed draw reaches GL, and shows the picture the
// literal frame shows with the batch expanded for SFML at every draw: in a
// field of a few thousand bubbles, and in one whose vertices (1.6 MB) are
// uploaded past the caches.
TEST(LeanFrameStrategies, EveryIndexedDrawShowsTheExpandedPictureWithOneUploadOfTheBatch)
{
    for (const u64 bubbles : {u64{2316}, u64{20000}})
    {
        SCOPED_TRACE(std::to_string(bubbles) + " bubbles");
        expectEveryStrategyShowsTheExpandedPicture(bubbles);
    }
}

// The decision itself, for views the frame meets and a few it does not.
TEST(MapsTexelsToPixels, OnlyAViewThatPutsEachPixelCentreOnATexelCentre)
{
    sf::View turned(sf::Vector2f(683.f, 384.f), sf::Vector2f(1366.f, 768.f));
    turned.setRotation(90.f);
    // The bottom-right quarter of the window.
    sf::View quarter(sf::Vector2f(341.5f, 192.f), sf::Vector2f(683.f, 384.f));
    quarter.setViewport({0.5f, 0.5f, 0.5f, 0.5f});

    struct Case
    {
        const char*  name;
        sf::View     view;
        sf::Vector2u target;
        bool         exact;
    };
    const Case cases[] = {
        {"the world at the start", makeWorldView(0.f), gameSize, true},
        {"the world further on", makeWorldView(2345.f), gameSize, true},
        {"a camera half a unit on (a whole pixel further)", makeWorldView(0.5f), gameSize, true},
        {"a camera a quarter unit on", makeWorldView(0.25f), gameSize, false},
        {"the HUD", makeHudView(), gameSize, true},
        {"the minimap", makeMinimapView(), gameSize, false},
        {"a wider window", makeWorldView(0.f), {1500, 768}, false},
        {"a taller window", makeWorldView(0.f), {1366, 800}, false},
        {"a turned view", turned, gameSize, false},
        {"a quarter of the window, at the view's own size", quarter, gameSize, true},
        {"a quarter of a taller window", quarter, {1366, 800}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapsTexelsToPixels(c.view, c.target), c.exact) << c.name;
}

TEST(BackgroundHidesClear, OnlyAnOpaqueBackgroundThatFillsTheWholeView)
{
    const sf::Vector2u gameBackground{13660, 768};
    sf::View           turned = makeWorldView(0.f);
    turned.setRotation(1.f);
    sf::View inset = makeWorldView(0.f);
    inset.setViewport({0.f, 0.f, 0.5f, 1.f});

    struct Case
    {
        const char*  name;
        sf::View     view;
        sf::Vector2u backgroundSize;
        bool         opaque;
        bool         hides;
    };
    const Case cases[] = {
        {"the world at the left end", makeWorldView(0.f), gameBackground, true, true},
        {"the world at the right end", makeWorldView(1.e6f), gameBackground, true, true},
        {"a fractional camera", makeWorldView(1000.25f), gameBackground, true, true},
        {"a background with some alpha", makeWorldView(0.f), gameBackground, false, false},
        {"a background shorter than the view", makeWorldView(0.f), {13660, 767}, true, false},
        {"a background narrower than the slice shown", makeWorldView(1000.f), {3365, 768}, true, false},
        {"a background just wide enough", makeWorldView(1000.f), {3366, 768}, true, true},
        {"a turned view", turned, gameBackground, true, false},
        {"a viewport on part of the window", inset, gameBackground, true, false},
        {"the minimap", makeMinimapView(), gameBackground, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backgroundHidesClear(c.view, c.backgroundSize, c.opaque), c.hides) << c.name;
}

TEST(IsOpaque, EveryPixelMustHaveFullAlpha)
{
    sf::Image image;
    image.create(37, 5, sf::Color(10, 20, 30, 255));
    EXPECT_TRUE(isOpaque(image));
    for (const sf::Vector2u at : {sf::Vector2u(0, 0), sf::Vector2u(36, 4), sf::Vector2u(17, 2)})
    {
        sf::Image holed = image;
        holed.setPixel(at.x, at.y, sf::Color(10, 20, 30, 254));
        EXPECT_FALSE(isOpaque(holed)) << "alpha 254 at (" << at.x << ", " << at.y << ")";
    }
}
} // namespace
} // namespace wf
