/*
 * Sets up everything a frame of the game loop needs, anew for each test, and bundles it in a Frame
 * that the test can run. SetUp works in order of dependency: graphics context, window and GUI,
 * then atlas, fonts and images, then texts and game state, and last the bundles made from all of
 * these. Real-time input reaches the frame through the global scriptedInput, which a test changes
 * after SetUp; window events come from a ScriptedEvents that the test makes itself.
 */
#pragma once

// Whole frames of the game loop on a real window: the objects the program
// entry makes, made the same way from the built resources, with a recording
// sound player instead of the sound board, scripted real-time input and a
// scripted event queue. A GL test program that uses it keeps the display
// open (support/KeepDisplayOpen.hpp).

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shell.hpp"
#include "game/SpriteImages.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Window.hpp"
#include "support/GameAssets.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wf::test
{
// Replays a fixed queue and remembers how far the pump got.
struct ScriptedEvents
{
    std::vector<sf::Event> queue;
    std::size_t            next{0};

    bool operator()(sf::Event& event)
    {
        // The end is not final: with two events queued the calls give true, true, false, and an
        // event appended later is delivered by the next call.
        if (next == queue.size())
            return false;
        event = queue[next++];
        return true;
    }
};

// Global because pollScripted is a free function with no access to the fixture. It outlives each
// test, so SetUp resets it.
inline wf::RealtimeInput scriptedInput{};
inline wf::RealtimeInput pollScripted(const sf::Window&)
{
    return scriptedInput;
}

class ShellFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, since the window settings on the next lines already ask GraphicsContext for
        // the anti-aliasing level.
        graphicsContext = wf::GraphicsContext::create();
        // When an assertion fails in SetUp, GoogleTest skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(graphicsContext.has_value());
        wf::createWindow(window, wf::makeGameWindowSettings(wf::GraphicsContext::getMaximumAntiAliasingLevel()));
        ASSERT_TRUE(gui.init(window));
        // Keeps a window layout saved by one run from changing where the next one finds its
        // windows. It has to happen before the first GUI frame, which would load the file.
        ImGui::GetIO().IniFilename = nullptr;

        auto texture = wf::createTexture({4096u, 4096u}, {.sRgb = false, .smooth = true});
        ASSERT_TRUE(texture.has_value());
        atlas = std::make_unique<wf::TextureAtlas>(std::move(*texture));
        // The same font file is loaded twice: here for the game's own text, with glyphs tied to
        // the atlas, and below for ImGui at 32 px.
        font  = wf::Font::openFromFile(wf::test::resourcePath("dailybubble.ttf").string(), atlas.get());
        ASSERT_TRUE(font.has_value());
        guiFont = gui.addFontFromFile(wf::test::resourcePath("dailybubble.ttf").string().c_str(), 32.f);
        ASSERT_NE(guiFont, nullptr);

        images = std::make_unique<wf::SpriteImages>();
        ASSERT_TRUE(wf::loadSpriteImages(*images, resourceDirectory()));
        const auto packed =
            wf::packSpriteImages(*atlas, wf::GraphicsContext::getBuiltInWhiteDotTexture(), *images, resourceDirectory());
        ASSERT_TRUE(packed.has_value());
        // Has to be filled before the two resource bundles below are built from it.
        rects      = *packed;
        logo       = wf::loadTextureFromFile(wf::test::resourcePath("logo.png").string(), {false, {}, true});
        background = wf::loadTextureFromFile(wf::test::resourcePath("background.png").string(), {false, {}, true});
        // Both optionals are dereferenced below, so neither may be empty past this point.
        ASSERT_TRUE(logo.has_value() && background.has_value());

        moneyText = std::make_unique<wf::Text>(*font, "$0", 32);
        comboText = std::make_unique<wf::Text>(*font, "x1", 24);
        state     = std::make_unique<wf::GameState>(wf::makeInitialGameState(wf::makeShuffledCatNames()));
        renderResources =
            std::make_unique<wf::RenderResources>(*atlas, rects, *font, *background, *logo, *moneyText, *comboText, batch);
        gameResources = std::make_unique<wf::GameResources>(wf::GameResources{rects, *font, sounds});
        // Built last, because it takes the window, GUI, state and both bundles made above.
        frame         = std::make_unique<wf::Frame>(
            wf::Frame{window, gui, *state, *gameResources, *renderResources, guiFont, fpsClock, deltaClock, &pollScripted});
        scriptedInput = {};
    }

    void TearDown() override { window.close(); }

    static std::string resourceDirectory() { return wf::test::resourcePath("").parent_path().string(); }

    // Members are destroyed from the bottom up, so the frame and the bundles go before the objects
    // they were built from, and the graphics context goes last. Keep this order when adding
    // members.
    std::optional<wf::GraphicsContext>   graphicsContext;
    sf::RenderWindow                     window;
    wf::GuiBinding                       gui;
    std::unique_ptr<wf::TextureAtlas>    atlas;
    std::optional<wf::Font>              font;
    // Belongs to ImGui's font atlas; the fixture must not free it.
    ImFont*                              guiFont{nullptr};
    std::unique_ptr<wf::SpriteImages>    images;
    wf::AtlasRects                       rects{};
    std::optional<sf::Texture>           logo;
    std::optional<sf::Texture>           background;
    std::unique_ptr<wf::Text>            moneyText;
    std::unique_ptr<wf::Text>            comboText;
    std::unique_ptr<wf::GameState>       state;
    sf::Clock                            fpsClock;
    sf::Clock                            deltaClock;
    wf::CPUDrawableBatch                 batch;
    wf::test::RecordingSoundPlayer       sounds;
    std::unique_ptr<wf::RenderResources> renderResources;
    std::unique_ptr<wf::GameResources>   gameResources;
    std::unique_ptr<wf::Frame>           frame;
};

} // namespace wf::test
