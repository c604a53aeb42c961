// A resized window still shows exactly the 1366 x 768 slice of the world,
// stretched over the whole window, and the pointer still acts on what is
// drawn under it: a click pops the bubble the player sees there, a carried
// cat hangs under the pointer. The real game window under Xvfb, resized by
// the X server, drawn by the game's own frame drawing and read back.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shell.hpp"
#include "game/Simulation.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/Window.hpp"
#include "support/FrameScene.hpp"
#include "support/GameAssets.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Mouse.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::packSolid;
using test::solidTexture;
using test::textureFromImage;

// The world in 64-pixel cells, each telling where it is by its colour:
// red is the column, green 20 x the row + 10, blue 200. It covers world
// x from 0 to 4096, around the slice the camera shows in these tests.
constexpr unsigned backgroundWidth = 4096;
constexpr float    cell            = 64.f;

sf::Color cellColour(unsigned column, unsigned row)
{
    return sf::Color(static_cast<sf::Uint8>(column), static_cast<sf::Uint8>(20 * row + 10), 200);
}

sf::Texture makeBackground()
{
    sf::Image image;
    image.create(backgroundWidth, 768);
    for (unsigned y = 0; y < 768; ++y)
        for (unsigned x = 0; x < backgroundWidth; ++x)
            image.setPixel(x, y, cellColour(x / 64, y / 64));
    return textureFromImage(image, true);
}

const sf::Color bubbleColour{255, 0, 0};
const sf::Color catColour{0, 255, 0};

// Solid images: a 64 x 64 red bubble (radius 32 at scale 1), 100 x 100
// green cat bodies (20 x 20 at the cats' scale 0.2), small paws and particles.
AtlasRects packRects(TextureAtlas& atlas)
{
    AtlasRects rects{};
    rects.whiteDot = packSolid(atlas, 1, 1, sf::Color::White);
    rects.bubble = rects.starBubble = rects.bomb = packSolid(atlas, 64, 64, bubbleColour);
    rects.cat = rects.unicat = rects.devilcat = rects.witchcat = packSolid(atlas, 100, 100, catColour);
    rects.catPaw = rects.unicatPaw = rects.devilcatPaw = rects.witchcatPaw = packSolid(atlas, 20, 20, sf::Color::Blue);
    rects.particle = rects.starParticle = rects.fireParticle = rects.hexParticle = packSolid(atlas, 8, 8, sf::Color::Yellow);
    return rects;
}

sf::RenderWindow& gameWindow()
{
    // One window for the whole program, as the game has: opening and closing
    // X windows for every test is slow and makes Xvfb refuse connections now
    // and then.
    static sf::RenderWindow window;
    if (!window.isOpen())
    {
        WindowSettings settings = makeGameWindowSettings(0);
        settings.vsync          = false;
        settings.frameRateLimit = 0;
        createWindow(window, settings);
    }
    return window;
}

struct WindowSize
{
    unsigned width;
    unsigned height;
};

std::ostream& operator<<(std::ostream& out, const WindowSize& size)
{
    return out << size.width << " x " << size.height;
}

// The program's one window, before the scene's textures.
struct TheGameWindow
{
    sf::RenderWindow& window{gameWindow()};
};

class ResizedWindow : public ::testing::TestWithParam<WindowSize>, protected TheGameWindow, protected test::FrameScene
{
protected:
    ResizedWindow() :
    FrameScene(makeBackground(), solidTexture(8, 8, sf::Color::Magenta), true)
    {
        rects         = packRects(atlas);
        logoOpacity() = 0.f;
        resize({GetParam().width, GetParam().height});
        state.catNames          = {"Bolla"};
        state.cameraX           = 1000.f; // the slice from world x 2000 to 3366
        state.targetBubbleCount = 0;
        frameStep(0.f);
    }

    // The X server resizes the window; the game hears of it through the
    // event queue like any other resize.
    void resize(sf::Vector2u size) { test::resizeWindow(window, size); }

    // The world's share of a frame, as the loop runs it: this frame's events
    // through the game's handlers, then the update with the real pointer and
    // window size.
    void frameStep(float deltaTimeMs, const std::vector<sf::Event>& events = {})
    {
        state.clickPending = false;
        for (const sf::Event& event : events)
            handleInputEvent(state, event);
        state.deltaTimeMs = deltaTimeMs;
        state.input       = pollRealtimeInput(window);
        simulateFrame(state, gameResources);
    }

    static sf::Event press(sf::Vector2i at, sf::Mouse::Button button)
    {
        sf::Event event{};
        event.type               = sf::Event::MouseButtonPressed;
        event.mouseButton.button = button;
        event.mouseButton.x      = at.x;
        event.mouseButton.y      = at.y;
        return event;
    }

    static sf::Event moveTo(sf::Vector2i at)
    {
        sf::Event event{};
        event.type        = sf::Event::MouseMoved;
        event.mouseMove.x = at.x;
        event.mouseMove.y = at.y;
        return event;
    }

    // The world and HUD as the frame draws them, read back before the swap.
    sf::Image draw()
    {
        window.clear();
        drawWorldAndHud(window, state, resources);
        sf::Image frame = test::readBackBuffer(window, window.getSize());
        window.display();
        return frame;
    }

    // Where SFML itself puts a world point in the window, through the view
    // the game built for this frame.
    sf::Vector2i pixelOf(sf::Vector2f world) const { return window.mapCoordsToPixel(world, state.worldView); }

    test::RecordingSoundPlayer sounds;
    GameResources              gameResources{rects, font, sounds};
};

TEST_P(ResizedWindow, TheWholeSliceIsStretchedOverTheWindow)
{
    const sf::Vector2u size = window.getSize();

    // The corners of the window are the corners of the slice.
    const sf::Vector2f topLeft     = mapPixelToCoords({0, 0}, state.worldView, size);
    const sf::Vector2f bottomRight = mapPixelToCoords(sf::Vector2i(size), state.worldView, size);
    EXPECT_FLOAT_EQ(topLeft.x, 2000.f);
    EXPECT_FLOAT_EQ(topLeft.y, 0.f);
    EXPECT_NEAR(bottomRight.x, 3366.f, 0.01f);
    EXPECT_NEAR(bottomRight.y, 768.f, 0.01f);

    // Every pixel shows the world point the game maps it to. The top of
    // the window holds the HUD and the minimap: look below it.
    const sf::Image image   = draw();
    int             checked = 0;
    for (unsigned gy = 4; gy < 20; ++gy)
    {
        for (unsigned gx = 0; gx < 20; ++gx)
        {
            const sf::Vector2i pixel(static_cast<int>((gx * 2 + 1) * size.x / 40), static_cast<int>((gy * 2 + 1) * size.y / 40));
            const sf::Vector2f world = mapPixelToCoords(pixel, state.worldView, size);
            const sf::Vector2f sfml  = window.mapPixelToCoords(pixel, state.worldView);
            ASSERT_NEAR(world.x, sfml.x, 0.01f) << pixel.x << ", " << pixel.y;
            ASSERT_NEAR(world.y, sfml.y, 0.01f) << pixel.x << ", " << pixel.y;

            // Filtering blends neighbouring cells near their edges.
            const float inCellX = std::fmod(world.x, cell);
            const float inCellY = std::fmod(world.y, cell);
            if (inCellX < 5.f || inCellX > cell - 5.f || inCellY < 5.f || inCellY > cell - 5.f)
                continue;
            const sf::Color expected = cellColour(static_cast<unsigned>(world.x / cell), static_cast<unsigned>(world.y / cell));
            const sf::Color seen     = image.getPixel(static_cast<unsigned>(pixel.x), static_cast<unsigned>(pixel.y));
            EXPECT_NEAR(seen.r, expected.r, 2) << "window pixel " << pixel.x << ", " << pixel.y;
            EXPECT_NEAR(seen.g, expected.g, 2) << "window pixel " << pixel.x << ", " << pixel.y;
            EXPECT_NEAR(seen.b, expected.b, 2) << "window pixel " << pixel.x << ", " << pixel.y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_P(ResizedWindow, AClickPopsTheBubbleDrawnUnderIt)
{
    // One bubble at rest, 32 world pixels in radius, in the middle of the slice.
    const sf::Vector2f centre{2700.f, 500.f};
    state.bubbles.push_back(Bubble{centre, {0.f, 0.f}, 1.f, 32.f, 0.f, BubbleType::Normal});
    state.targetBubbleCount = 1;

    const sf::Vector2i at = pixelOf(centre + sf::Vector2f(12.f, -8.f));
    EXPECT_EQ(draw().getPixel(static_cast<unsigned>(at.x), static_cast<unsigned>(at.y)), bubbleColour)
        << "the bubble is drawn under the pointer";

    sf::Mouse::setPosition(at, window);
    frameStep(0.f, {moveTo(at), press(at, sf::Mouse::Left)});

    EXPECT_EQ(state.money, 1u);
    EXPECT_EQ(sounds.playCount(SoundId::Pop), 1u);
    EXPECT_NE(state.bubbles.front().position, centre) << "popped and reborn elsewhere";
}

TEST_P(ResizedWindow, AClickWhereTheBubbleWouldBeUnstretchedMissesIt)
{
    const sf::Vector2f centre{2700.f, 500.f};
    state.bubbles.push_back(Bubble{centre, {0.f, 0.f}, 1.f, 32.f, 0.f, BubbleType::Normal});
    state.targetBubbleCount = 1;

    // In a 1366 x 768 window the bubble would sit at (700, 500).
    const sf::Vector2i unstretched(700, 500);
    const sf::Vector2i drawnAt = pixelOf(centre);
    const sf::Vector2u size    = window.getSize();
    if (size == sf::Vector2u(1366, 768))
        GTEST_SKIP() << "the window is not stretched";

    frameStep(0.f, {moveTo(unstretched), press(unstretched, sf::Mouse::Left)});
    EXPECT_EQ(state.money, 0u) << "the bubble is drawn at " << drawnAt.x << ", " << drawnAt.y;
    EXPECT_EQ(state.bubbles.front().position, centre);
}

TEST_P(ResizedWindow, ACarriedCatHangsUnderThePointer)
{
    const sf::Vector2u size = window.getSize();
    const sf::Vector2i first(static_cast<int>(size.x / 3), static_cast<int>(size.y * 2 / 3));
    sf::Mouse::setPosition(first, window);
    frameStep(16.f);
    buyCat(state, CatType::Normal, gameResources); // hangs on the pointer
    frameStep(16.f);

    const sf::Vector2i second(static_cast<int>(size.x * 3 / 5), static_cast<int>(size.y / 2));
    sf::Mouse::setPosition(second, window);
    frameStep(16.f);

    ASSERT_EQ(state.cats.size(), 1u);
    const sf::Vector2f expected = window.mapPixelToCoords(second, state.worldView);
    EXPECT_NEAR(state.cats.front().position.x, expected.x, 0.5f);
    EXPECT_NEAR(state.cats.front().position.y, expected.y, 0.5f);

    // Drawn there, at half opacity while carried: over the background's blue
    // of 200 the green body leaves half of it.
    const sf::Color seen = draw().getPixel(static_cast<unsigned>(second.x), static_cast<unsigned>(second.y));
    EXPECT_NEAR(seen.b, 100, 3);
    EXPECT_GT(seen.g, 128);
}

TEST_P(ResizedWindow, ARightDragScrollsByThePointersMovementInWindowPixels)
{
    sf::Mouse::setPosition({700, 300}, window);
    frameStep(0.f, {press({800, 300}, sf::Mouse::Right), moveTo({700, 300})});

    // One camera unit per window pixel whatever the window's size: the view
    // moves 200 world pixels to the right.
    EXPECT_FLOAT_EQ(state.cameraX, 1100.f);
    EXPECT_FLOAT_EQ(mapPixelToCoords({0, 0}, state.worldView, window.getSize()).x, 2200.f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedWindow,
                         ::testing::Values(WindowSize{1366, 768}, WindowSize{683, 384}, WindowSize{1000, 300},
                                           WindowSize{500, 700}, WindowSize{1300, 760}),
                         [](const ::testing::TestParamInfo<WindowSize>& info)
                         { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });
} // namespace
} // namespace wf
