// Whole frames of the game loop on a real window, with scripted events and
// scripted real-time input: the order of the event pump, the quit rule, the
// reset of last frame's click and the whole-millisecond time step.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shell.hpp"
#include "game/SpriteImages.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/RectPacker.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Window.hpp"
#include "support/GameAssets.hpp"
#include "support/HeadlessGui.hpp"
#include "support/KeepDisplayOpen.hpp"
#include "support/RecordingSoundPlayer.hpp"
#include "support/ShellFrameFixture.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <memory>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

using wf::test::ScriptedEvents;
using wf::test::scriptedInput;
using wf::test::ShellFrame;

sf::Event mousePress(sf::Mouse::Button button, int x, int y)
{
    sf::Event event{};
    event.type               = sf::Event::MouseButtonPressed;
    event.mouseButton.button = button;
    event.mouseButton.x      = x;
    event.mouseButton.y      = y;
    return event;
}

sf::Event mouseMove(int x, int y)
{
    sf::Event event{};
    event.type        = sf::Event::MouseMoved;
    event.mouseMove.x = x;
    event.mouseMove.y = y;
    return event;
}

sf::Event escapePress()
{
    sf::Event event{};
    event.type     = sf::Event::KeyPressed;
    event.key.code = sf::Keyboard::Escape;
    return event;
}

// Start-up's atlas: the white dot at the top-left corner, then the sixteen
// images in their order, each where the game reads it. The table is the
// game's own, written out: the rectangles the fixture's start-up made must
// hold these files' pixels, at the places a fresh packer gives these sizes
// in this order, the astronaut cat's slot included.
TEST_F(ShellFrame, StartUpPacksTheWhiteDotThenTheSixteenImagesInTheirOrder)
{
    struct Packed
    {
        const char*   file;
        sf::FloatRect wf::AtlasRects::*rect; // null: packed, never drawn
    };
    const Packed table[] = {
        {"bubble2.png", &wf::AtlasRects::bubble},
        {"bubble3.png", &wf::AtlasRects::starBubble},
        {"cat.png", &wf::AtlasRects::cat},
        {"unicat.png", &wf::AtlasRects::unicat},
        {"devilcat.png", &wf::AtlasRects::devilcat},
        {"catpaw.png", &wf::AtlasRects::catPaw},
        {"unicatpaw.png", &wf::AtlasRects::unicatPaw},
        {"devilcatpaw.png", &wf::AtlasRects::devilcatPaw},
        {"particle.png", &wf::AtlasRects::particle},
        {"starparticle.png", &wf::AtlasRects::starParticle},
        {"fireparticle.png", &wf::AtlasRects::fireParticle},
        {"hexparticle.png", &wf::AtlasRects::hexParticle},
        {"witchcat.png", &wf::AtlasRects::witchcat},
        {"witchcatpaw.png", &wf::AtlasRects::witchcatPaw},
        {"astromeow.png", nullptr},
        {"bomb.png", &wf::AtlasRects::bomb},
    };

    EXPECT_EQ(rects.whiteDot, sf::FloatRect(0.f, 0.f, 1.f, 1.f));
    const sf::Image atlasImage = atlas->getTexture().copyToImage();
    EXPECT_EQ(atlasImage.getPixel(0, 0), sf::Color::White);

    wf::RectPacker replay({4096u, 4096u});
    ASSERT_EQ(replay.pack({1u, 1u}), sf::Vector2u(0u, 0u));
    for (const Packed& entry : table)
    {
        SCOPED_TRACE(entry.file);
        sf::Image image;
        ASSERT_TRUE(image.loadFromFile(wf::test::resourcePath(entry.file).string()));
        const sf::Vector2u size     = image.getSize();
        const auto         position = replay.pack(size);
        ASSERT_TRUE(position.has_value());
        const sf::FloatRect expected(static_cast<float>(position->x), static_cast<float>(position->y), static_cast<float>(size.x),
                                     static_cast<float>(size.y));
        if (entry.rect != nullptr)
        {
            EXPECT_EQ(rects.*entry.rect, expected);
        }

        // The file's pixels are in that place (a sparse grid of them).
        int differ = 0;
        for (unsigned y = 0; y < size.y; y += 5)
            for (unsigned x = 0; x < size.x; x += 5)
                differ += atlasImage.getPixel(position->x + x, position->y + y) != image.getPixel(x, y);
        EXPECT_EQ(differ, 0);
    }
    // Seventeen rectangles and no more: the atlas's packer and the replay
    // agree on where the next one goes.
    EXPECT_EQ(atlas->getRectPacker().pack({300u, 300u}), replay.pack({300u, 300u}));

    // The bubble image's width sizes every bubble.
    ASSERT_EQ(wf::runFrame(*frame, ScriptedEvents{}), wf::FrameResult::Continue);
    for (const wf::Bubble& bubble : state->bubbles)
        ASSERT_FLOAT_EQ(bubble.radius, rects.bubble.width * 0.5f * bubble.scale);
}

TEST_F(ShellFrame, EscapeEndsThePumpAtOnceAndNothingElseOfTheFrameRuns)
{
    ScriptedEvents none;
    ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);
    const sf::Time frameTime = state->frameTime;
    const float    logo      = wf::logoOpacity();
    const int      guiFrames = ImGui::GetFrameCount();
    sf::sleep(sf::milliseconds(20));

    ScriptedEvents events{
        {mouseMove(321, 123), escapePress(), mousePress(sf::Mouse::Left, 50, 60), mousePress(sf::Mouse::Right, 50, 60)}};
    EXPECT_EQ(wf::runFrame(*frame, events), wf::FrameResult::Quit);

    EXPECT_EQ(events.next, 2u) << "events after Escape must stay unhandled";
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 321.f) << "events go to the GUI first";
    EXPECT_FALSE(state->clickPending) << "the left press after Escape was handled";
    EXPECT_FALSE(state->isDragging);
    EXPECT_EQ(state->frameTime, frameTime) << "the time step was measured";
    EXPECT_GE(deltaClock.getElapsedTime(), sf::milliseconds(20)) << "the delta clock was restarted";
    EXPECT_EQ(wf::logoOpacity(), logo) << "the frame was drawn";
    EXPECT_EQ(ImGui::GetFrameCount(), guiFrames) << "the GUI ran a frame";
}

TEST_F(ShellFrame, ClosedEventQuitsLikeEscape)
{
    sf::Event closed{};
    closed.type = sf::Event::Closed;
    ScriptedEvents events{{closed, mousePress(sf::Mouse::Left, 1, 1)}};
    EXPECT_EQ(wf::runFrame(*frame, events), wf::FrameResult::Quit);
    EXPECT_EQ(events.next, 1u);
    EXPECT_FALSE(state->catDragEnabled);
}

TEST_F(ShellFrame, EventsReachTheGameHandlersInOrder)
{
    // Two left presses toggle the drag latch twice; a right press after them
    // starts a camera drag and cancels the pending click.
    ScriptedEvents events{{mousePress(sf::Mouse::Left, 10, 20), mousePress(sf::Mouse::Left, 30, 40)}};
    ASSERT_EQ(wf::runFrame(*frame, events), wf::FrameResult::Continue);
    EXPECT_EQ(events.next, 2u);
    EXPECT_FALSE(state->catDragEnabled);
    EXPECT_EQ(state->clickPosition, sf::Vector2f(30.f, 40.f));

    ScriptedEvents more{{mousePress(sf::Mouse::Left, 5, 5), mousePress(sf::Mouse::Right, 600, 5)}};
    scriptedInput.rightButton = true;
    ASSERT_EQ(wf::runFrame(*frame, more), wf::FrameResult::Continue);
    EXPECT_TRUE(state->catDragEnabled);
    EXPECT_TRUE(state->isDragging);
    EXPECT_FALSE(state->clickPending);
}

TEST_F(ShellFrame, LastFramesClickIsForgottenAtTheTopOfTheNext)
{
    // A click far outside the world view never pops anything, so only the
    // reset at the top of the frame can clear it.
    state->clickPending  = true;
    state->clickPosition = {-5000.f, -5000.f};
    ScriptedEvents none;
    ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);
    EXPECT_FALSE(state->clickPending);
}

TEST_F(ShellFrame, TimeStepIsTheDeltaClockInWholeMillisecondsAndDrivesTheWorld)
{
    ScriptedEvents none;
    ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);

    scriptedInput.rightKey = true;
    for (int i = 0; i < 3; ++i)
    {
        sf::sleep(sf::milliseconds(15));
        const float cameraBefore = state->cameraX;
        ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);
        const float step = state->deltaTimeMs;
        EXPECT_EQ(step, std::floor(step)) << "not whole milliseconds";
        EXPECT_EQ(step, static_cast<float>(state->frameTime.asMicroseconds() / 1000));
        EXPECT_GE(step, 15.f) << "the sleep between frames is in the step";
        // The scripted Right key went through the frame's input poll.
        EXPECT_FLOAT_EQ(state->cameraX, std::min(cameraBefore + 2.f * step, 6147.f));
        EXPECT_EQ(state->input.windowSize, scriptedInput.windowSize);
    }
}

TEST_F(ShellFrame, AFrameDrawsTheWorldAndTheMenu)
{
    ScriptedEvents none;
    const int      guiFrames = ImGui::GetFrameCount();
    for (int i = 0; i < 3; ++i)
    {
        sf::sleep(sf::milliseconds(5));
        const float logo = wf::logoOpacity();
        ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);
        // Each drawn frame fades the logo by half its time step.
        EXPECT_GE(state->deltaTimeMs, 5.f);
        EXPECT_FLOAT_EQ(wf::logoOpacity(), logo - 0.5f * state->deltaTimeMs) << "frame " << i;
    }
    EXPECT_EQ(state->bubbles.size(), state->targetBubbleCount) << "the world was not updated";
    EXPECT_EQ(ImGui::GetFrameCount(), guiFrames + 3) << "the GUI was not updated once a frame";
    // The last frame's batch holds every bubble, one quad each.
    EXPECT_EQ(batch.getStorage().vertices.size(), 4 * state->bubbles.size());
}

// A cat bought in the Menu is made after this frame's cats were updated, so
// the frame of the purchase draws it once where it was made, at (200, 200),
// before the next frame puts it under the pointer.
TEST_F(ShellFrame, ABoughtCatIsDrawnOnceWhereItWasMadeThenUnderThePointer)
{
    state->comboUnlocked     = true;
    state->money             = 1000;
    state->targetBubbleCount = 0;
    ScriptedEvents none;
    for (int i = 0; i < 3; ++i) // the Menu sizes itself to its rows
        ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);

    const std::optional<sf::Vector2f> button = wf::test::shopButtonCentre(1, guiFont); // "Cat"
    ASSERT_TRUE(button.has_value());
    const sf::Vector2i at(static_cast<int>(button->x), static_cast<int>(button->y));
    scriptedInput.mousePixel = {600, 500};
    ScriptedEvents press{{mouseMove(at.x, at.y), mousePress(sf::Mouse::Left, at.x, at.y)}};
    ASSERT_EQ(wf::runFrame(*frame, press), wf::FrameResult::Continue);
    ASSERT_TRUE(state->cats.empty());

    sf::Event release = mousePress(sf::Mouse::Left, at.x, at.y);
    release.type      = sf::Event::MouseButtonReleased;
    ScriptedEvents released{{release}};
    ASSERT_EQ(wf::runFrame(*frame, released), wf::FrameResult::Continue);
    ASSERT_EQ(state->cats.size(), 1u) << "the \"Cat\" button did not sell";

    // The batch starts with the cat's body quad.
    const auto bodyCentre = [&]
    {
        const auto&  vertices = batch.getStorage().vertices;
        sf::Vector2f sum{0.f, 0.f};
        for (std::size_t i = 0; i < 4; ++i)
            sum += vertices[i].position;
        return sum / 4.f;
    };
    ASSERT_GE(batch.getStorage().vertices.size(), 4u);
    EXPECT_NEAR(bodyCentre().x, 200.f, 1e-3f);
    EXPECT_NEAR(bodyCentre().y, 200.f, 1e-3f);

    ASSERT_EQ(wf::runFrame(*frame, none), wf::FrameResult::Continue);
    const sf::Vector2f pointer = state->mouseWorldPosition;
    EXPECT_EQ(state->cats.front().position, pointer) << "the new cat hangs on the pointer";
    EXPECT_NEAR(bodyCentre().x, pointer.x, 1e-3f);
    EXPECT_NEAR(bodyCentre().y, pointer.y, 7.5f) << "at the pointer, give or take the bob";
}
} // namespace
