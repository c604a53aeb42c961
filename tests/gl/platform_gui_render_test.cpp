/*
 * Runs the GUI binding against a real window and judges it by the pixels and GL errors it leaves
 * behind. The fixture sets up a graphics context, a 400 x 300 window and the binding in that
 * order, since each step needs the one before. A test then builds a frame with update() and ImGui
 * calls, has the binding render it, and reads the window back before display() swaps the buffers.
 * The error stream is captured where a refused font has to be named.
 */
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "support/GameAssets.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

sf::Image readBack(sf::RenderWindow& window)
{
    sf::Texture texture;
    // An EXPECT and not an ASSERT, because the fatal macros return without a value and this
    // function returns an image.
    EXPECT_TRUE(texture.create(window.getSize().x, window.getSize().y));
    texture.update(window);
    return texture.copyToImage();
}

class GuiRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = wf::GraphicsContext::create();
        ASSERT_TRUE(context.has_value());
        window.create(sf::VideoMode(400, 300), "gui test", sf::Style::Default);
        ASSERT_TRUE(gui.init(window));
        // Without a file name ImGui neither loads nor saves its layout, so no run can affect the
        // next. It has to follow init(), as GetIO() needs a current ImGui context.
        ImGui::GetIO().IniFilename = nullptr;
    }

    // One GUI frame with a window at the top-left holding a button.
    void buildFrame()
    {
        gui.update(window, sf::milliseconds(16));
        ImGui::SetNextWindowPos({0.f, 0.f});
        ImGui::SetNextWindowSize({200.f, 120.f});
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::Text("Hello");
        ImGui::Button("Press");
        ImGui::End();
    }

    // Members are destroyed in reverse order: the binding goes first, then the window it drew to,
    // and the context last.
    std::optional<wf::GraphicsContext> context;
    sf::RenderWindow                   window;
    wf::GuiBinding                     gui;
};

TEST_F(GuiRender, DrawsItsWindowWithoutGlErrorsAndLeavesSfmlDrawingIntact)
{
    ImFont* font = gui.addFontFromFile(wf::test::gameFontPath().c_str(), 32.f);
    ASSERT_NE(font, nullptr);

    // A non-default view on the window: the GUI must not disturb it.
    sf::View view(sf::FloatRect(0.f, 0.f, 200.f, 150.f));
    for (int frame = 0; frame < 2; ++frame)
    {
        buildFrame();
        window.setView(view);
        window.clear(sf::Color::Black);
        // glGetError() hands out one recorded error per call, so it is drained until empty.
        // Whatever the check after render() finds then comes from the GUI alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        gui.render(window);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;

        // Drawn after the GUI through the same view: covers window pixels
        // (300, 200) to (380, 260).
        sf::RectangleShape rectangle({40.f, 30.f});
        // The view shows 200 x 150 units on 400 x 300 pixels, a factor of 2. Had the GUI left the
        // default view behind, the rectangle would end at pixel (190, 130) and the probe at (340,
        // 230) would stay black.
        rectangle.setPosition({150.f, 100.f});
        rectangle.setFillColor(sf::Color::Red);
        window.draw(rectangle);

        const sf::Image image = readBack(window);
        EXPECT_EQ(image.getPixel(340, 230), sf::Color::Red) << "SFML drew wrongly after the GUI, frame " << frame;
        EXPECT_EQ(image.getPixel(390, 290), sf::Color::Black) << "frame " << frame;
        // The GUI window's background fills the top-left 200 x 120 pixels.
        EXPECT_NE(image.getPixel(100, 100), sf::Color::Black) << "no GUI window drawn, frame " << frame;
        EXPECT_EQ(image.getPixel(250, 150), sf::Color::Black) << "frame " << frame;
        window.display();
    }
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 2) << "the default font and the added one";
}

TEST_F(GuiRender, RenderWithoutAFrameDrawsNothingAndAnUnrenderedFrameIsClosed)
{
    window.clear(sf::Color::Black);
    gui.render(window); // no update yet
    EXPECT_EQ(readBack(window).getPixel(100, 60), sf::Color::Black);

    buildFrame();
    // ImGui asserts when a new frame starts while the last is still open, so update() has to close
    // the abandoned one.
    buildFrame(); // the first frame was never rendered
    gui.render(window);
    EXPECT_NE(readBack(window).getPixel(100, 100), sf::Color::Black);
}

TEST_F(GuiRender, BrokenFontFileIsRefusedNamingIt)
{
    const std::string path = (std::filesystem::temp_directory_path() / "wf_gui_broken.ttf").string();
    {
        std::ifstream in(wf::test::gameFontPath(), std::ios::binary);
        std::string   bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() / 3);
        // The temporary stream closes at the end of this statement, so the shortened font is fully
        // on disk before the binding opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::ostringstream err;
    std::streambuf*    previous = sf::err().rdbuf(err.rdbuf());
    EXPECT_EQ(gui.addFontFromFile(path.c_str(), 32.f), nullptr);
    sf::err().rdbuf(previous);
    EXPECT_NE(err.str().find(path), std::string::npos) << err.str();
    std::filesystem::remove(path);

    // The GUI keeps working with its default font.
    buildFrame();
    gui.render(window);
}
} // namespace
