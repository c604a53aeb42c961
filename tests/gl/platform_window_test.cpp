/*
 * Checks where the game window is placed and what it is once open. The placement is plain
 * arithmetic and is tested on made-up desktops; the second test opens a real window with the
 * game's settings, compares what the driver granted, and draws a rectangle to prove that SFML's
 * drawing works in that context.
 */
#include "platform/GraphicsContext.hpp"
#include "platform/Window.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <SFML/Window/Context.hpp>

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

TEST(WindowPosition, CentresOnTheDesktopButNeverOffItsTopLeft)
{
    struct Case
    {
        sf::VideoMode desktop;
        sf::Vector2i  expected;
    };
    // Half the space left over on each axis, and 0 where the window does not fit: (1920 - 1366) /
    // 2 = 277 and (1080 - 768) / 2 = 156. The last desktop is exactly as wide as the window, so
    // only y moves.
    const Case cases[] = {
        {sf::VideoMode(1920, 1080), {277, 156}},
        {sf::VideoMode(1366, 768), {0, 0}},
        {sf::VideoMode(1024, 600), {0, 0}},
        {sf::VideoMode(1366, 1366), {0, 299}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wf::centredWindowPosition(c.desktop, {1366, 768}), c.expected) << c.desktop.width << "x" << c.desktop.height;
}

TEST(GameWindow, OpensWithTheGameSettingsAndSfmlStillDraws)
{
    std::optional<wf::GraphicsContext> context = wf::GraphicsContext::create();
    ASSERT_TRUE(context.has_value());

    const wf::WindowSettings settings = wf::makeGameWindowSettings(wf::GraphicsContext::getMaximumAntiAliasingLevel());
    sf::RenderWindow         window;
    wf::createWindow(window, settings);
    ASSERT_TRUE(window.isOpen());

    const sf::ContextSettings got = window.getSettings();
    EXPECT_EQ(window.getSize(), sf::Vector2u(1366, 768));
    EXPECT_EQ(got.depthBits, 0u);
    EXPECT_EQ(got.stencilBits, 0u);
    EXPECT_EQ(got.attributeFlags & sf::ContextSettings::Core, 0u);
    EXPECT_FALSE(got.sRgbCapable);
    // Major and minor become one number, so 3.3 gives 33 and fails while 4.1 gives 41 and passes.
    EXPECT_GE(got.majorVersion * 10 + got.minorVersion, 41u);
    EXPECT_EQ(window.getPosition(), wf::centredWindowPosition(sf::VideoMode::getDesktopMode(), window.getSize()));

    // SFML 2.5 draws through the fixed pipeline: in a core context this
    // rectangle would not appear.
    window.clear(sf::Color::Black);
    sf::RectangleShape rectangle({100.f, 50.f});
    rectangle.setPosition({20.f, 30.f});
    rectangle.setFillColor(sf::Color::Red);
    window.draw(rectangle);
    sf::Texture readBack;
    ASSERT_TRUE(readBack.create(window.getSize().x, window.getSize().y));
    readBack.update(window);
    const sf::Image image = readBack.copyToImage();
    // The rectangle spans (20, 30) to (120, 80), so this is its centre and (10, 10) lies outside.
    EXPECT_EQ(image.getPixel(70, 55), sf::Color::Red);
    EXPECT_EQ(image.getPixel(10, 10), sf::Color::Black);
    window.close();
}
} // namespace
