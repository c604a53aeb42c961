/*
 * Checks the life cycle of the graphics context: one can be installed at a time, the built-in
 * white dot texture exists only while one is, and ownership can move to another object without
 * disturbing either. Tests that need a context create it locally and let it go at the end, which
 * makes room for the next test. The anti-aliasing query is the exception, as it has to answer with
 * or without a context.
 */
#include "platform/GraphicsContext.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

TEST(GraphicsContext, OwnsAnOpaqueWhiteDotThatIsNeitherSmoothNorSrgb)
{
    std::optional<wf::GraphicsContext> context = wf::GraphicsContext::create();
    ASSERT_TRUE(context.has_value());

    const sf::Texture& dot = wf::GraphicsContext::getBuiltInWhiteDotTexture();
    EXPECT_EQ(dot.getSize(), sf::Vector2u(1, 1));
    EXPECT_FALSE(dot.isSmooth());
    EXPECT_FALSE(dot.isSrgb());
    EXPECT_EQ(dot.copyToImage().getPixel(0, 0), sf::Color(255, 255, 255, 255));
    EXPECT_EQ(&wf::GraphicsContext::getBuiltInWhiteDotTexture(), &dot);
}

TEST(GraphicsContext, ThereIsOneAtATimeAndAMoveKeepsItInstalled)
{
    std::optional<wf::GraphicsContext> first = wf::GraphicsContext::create();
    ASSERT_TRUE(first.has_value());

    std::ostringstream err;
    // Nothing between here and the restore may leave the test early, or sf::err() would keep
    // writing to the buffer of a destroyed stream.
    std::streambuf*    previous = sf::err().rdbuf(err.rdbuf());
    EXPECT_FALSE(wf::GraphicsContext::create().has_value());
    sf::err().rdbuf(previous);
    EXPECT_NE(err.str().find("sf::GraphicsContext"), std::string::npos) << err.str();

    const sf::Texture*                 dot = &wf::GraphicsContext::getBuiltInWhiteDotTexture();
    // Moving out of *first leaves the optional engaged, so the reset below really runs the
    // destructor of the emptied object.
    std::optional<wf::GraphicsContext> moved(std::move(*first));
    first.reset(); // the moved-from shell must not uninstall the live one
    EXPECT_EQ(&wf::GraphicsContext::getBuiltInWhiteDotTexture(), dot);

    moved.reset();
    EXPECT_TRUE(wf::GraphicsContext::create().has_value()) << "a destroyed context must make room for a new one";
}

TEST(GraphicsContextDeathTest, WhiteDotWithoutAContextAborts)
{
    // The threadsafe style starts the test binary afresh for the child process instead of only
    // forking it, so threads already running here cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)wf::GraphicsContext::getBuiltInWhiteDotTexture(),
                 "`sf::GraphicsContext` not installed -- did you forget to create one in `main`\\?");
}

TEST(GraphicsContext, MaximumAntiAliasingLevelNeedsNoContextOfTheCaller)
{
    // Asked before any context exists (as start-up could), the answer must
    // be the one the driver gives inside a context, not 0 from no context.
    const unsigned int                 withoutContext = wf::GraphicsContext::getMaximumAntiAliasingLevel();
    std::optional<wf::GraphicsContext> context        = wf::GraphicsContext::create();
    ASSERT_TRUE(context.has_value());
    const unsigned int withContext = wf::GraphicsContext::getMaximumAntiAliasingLevel();
    EXPECT_EQ(withoutContext, withContext);
    EXPECT_GT(withContext, 0u) << "every GL 3.0 driver supports multisampling";
}
} // namespace
