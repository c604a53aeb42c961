// The shop step and the frame drawing together in a real window with the
// real GUI binding: what the player sees on screen after display.

#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shop.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/ImGuiBinding.hpp"
#include "support/FrameScene.hpp"
#include "support/GameAssets.hpp"
#include "support/KeepDisplayOpen.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/OpenGL.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::packSolid;
using test::solidTexture;

[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

AtlasRects packRects(TextureAtlas& atlas)
{
    AtlasRects rects{};
    rects.whiteDot = packSolid(atlas, 1, 1, sf::Color::White);
    rects.bubble   = packSolid(atlas, 64, 64, sf::Color::Red);
    return rects;
}

const sf::Color paleBackground{220, 230, 240};
const sf::Color logoColour{200, 30, 120};

bool isDark(sf::Color c)
{
    return c.r < 60 && c.g < 60 && c.b < 60;
}

// The window and the GUI on it, before the scene's textures.
struct WindowWithGui
{
    sf::RenderWindow window{sf::VideoMode(1366, 768), "Whiskerfoam", sf::Style::Titlebar | sf::Style::Close};
    GuiBinding       gui;
};

class WindowFrame : public ::testing::Test, protected WindowWithGui, protected test::FrameScene
{
protected:
    WindowFrame() :
    FrameScene(solidTexture(1400, 768, paleBackground), solidTexture(300, 120, logoColour))
    {
        rects = packRects(atlas);
        window.setVerticalSyncEnabled(false);
        if (!gui.init(window))
            std::abort();
        state.catNames    = {"Bolla"};
        state.frameTime   = sf::milliseconds(16);
        state.deltaTimeMs = 16.f;
    }

    // One frame as the loop runs it: the shop step, then the drawing and
    // the display. Returns the frame shown, read before the swap.
    sf::Image frame()
    {
        shopStep(state, gameResources, gui, window, nullptr);
        composeFrame(window, state, resources, gui);
        m_shown = test::readBackBuffer(window, window.getSize());
        window.display();
        return m_shown;
    }

    // The frame shown last.
    sf::Image screen() const { return m_shown; }

    void send(const sf::Event& event) { gui.processEvent(window, event); }

    void mouseAt(sf::Vector2i at)
    {
        sf::Event moved{};
        moved.type        = sf::Event::MouseMoved;
        moved.mouseMove.x = at.x;
        moved.mouseMove.y = at.y;
        send(moved);
    }

    void mouseButton(sf::Vector2i at, bool pressed)
    {
        sf::Event event{};
        event.type               = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
        event.mouseButton.button = sf::Mouse::Left;
        event.mouseButton.x      = at.x;
        event.mouseButton.y      = at.y;
        send(event);
    }

    test::RecordingSoundPlayer sounds;
    GameResources              gameResources{rects, font, sounds};
    sf::Image                  m_shown;
};

TEST_F(WindowFrame, TheLogoCoversTheCentreAtStartWithTheMenuVisibleBesideIt)
{
    logoOpacity() = 1000.f;
    frame();
    const sf::Image image = frame();

    EXPECT_EQ(image.getPixel(683, 384), logoColour);
    EXPECT_EQ(image.getPixel(683, 600), paleBackground);

    // The "Menu" window sits in the top-right corner in the GUI's dark theme.
    ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(menu->Pos.x + menu->Size.x, 1351.f);
    EXPECT_FLOAT_EQ(menu->Pos.y, 15.f);
    EXPECT_NE(image.getPixel(1345, 20), paleBackground) << "title bar";
    EXPECT_TRUE(
        isDark(image.getPixel(static_cast<unsigned>(menu->Pos.x) + 5, static_cast<unsigned>(menu->Pos.y + menu->Size.y) - 5)));
    EXPECT_EQ(image.getPixel(1360, 20), paleBackground) << "nothing right of the pinned corner";
}

TEST_F(WindowFrame, ClickingTheComboButtonBuysItAndShowsTheComboText)
{
    logoOpacity() = 0.f;
    state.money   = 10;
    frame();
    frame();

    // Find the button the way a player does: move the pointer down the
    // button column until the GUI highlights the button.
    ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
    ASSERT_NE(menu, nullptr);
    const ImGuiID               comboButton = ImGui::GetIDWithSeed("$10##Combo", nullptr, menu->ID);
    std::optional<sf::Vector2i> button;
    for (int y = static_cast<int>(menu->Pos.y); y < static_cast<int>(menu->Pos.y + menu->Size.y) && !button; y += 3)
    {
        const sf::Vector2i probe(static_cast<int>(menu->Pos.x) + 254, y);
        mouseAt(probe);
        frame();
        if (ImGui::GetCurrentContext()->HoveredId == comboButton)
            button = sf::Vector2i(probe.x, y + 4);
    }
    ASSERT_TRUE(button.has_value());

    const sf::Image before = screen();
    mouseButton(*button, true);
    frame();
    mouseButton(*button, false);
    frame();
    EXPECT_TRUE(state.comboUnlocked);
    EXPECT_EQ(state.money, 0u);
    EXPECT_EQ(sounds.played(), (std::vector<SoundId>{SoundId::Click, SoundId::Buy}));

    // "x1" now stands at (15, 105) where there was only background.
    const sf::Image after   = frame();
    int             changed = 0;
    for (unsigned y = 105; y < 130; ++y)
        for (unsigned x = 15; x < 45; ++x)
            changed += after.getPixel(x, y) == sf::Color::White && before.getPixel(x, y) != sf::Color::White;
    EXPECT_GT(changed, 10);
}
} // namespace
} // namespace wf
