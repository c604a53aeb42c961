#include "platform/GraphicsContext.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>

#include <cstdlib>
#include <ostream>

#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif

namespace wf
{
struct GraphicsContext::Impl
{
    sf::Context context;
    sf::Texture whiteDotTexture;
};

namespace
{
// The one live graphics context's white dot, and which Impl owns it. The
// Impl never moves, so a moved GraphicsContext keeps both valid.
const void*        installedOwner    = nullptr;
const sf::Texture* installedWhiteDot = nullptr;

void uninstall(const void* owner)
{
    if (owner != nullptr && owner == installedOwner)
    {
        installedOwner    = nullptr;
        installedWhiteDot = nullptr;
    }
}
} // namespace

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
}

std::optional<GraphicsContext> GraphicsContext::create()
{
    if (installedOwner != nullptr)
    {
        sf::err() << "Error creating `sf::GraphicsContext`: one already exists" << std::endl;
        return std::nullopt;
    }

    auto impl = std::make_unique<Impl>();
    if (!impl->context.setActive(true))
    {
        sf::err() << "Error creating `sf::GraphicsContext`: could not activate the OpenGL context" << std::endl;
        return std::nullopt;
    }

    sf::Image whiteDot;
    whiteDot.create(1, 1, sf::Color(255, 255, 255, 255));
    if (!impl->whiteDotTexture.loadFromImage(whiteDot))
    {
        sf::err() << "Error creating `sf::GraphicsContext`: built-in texture initialization failure" << std::endl;
        return std::nullopt;
    }
    impl->whiteDotTexture.setSmooth(false);
    impl->whiteDotTexture.setSrgb(false);

    installedOwner    = impl.get();
    installedWhiteDot = &impl->whiteDotTexture;
    return std::optional<GraphicsContext>{GraphicsContext(std::move(impl))};
}

GraphicsContext::~GraphicsContext()
{
    uninstall(m_impl.get());
}

GraphicsContext::GraphicsContext(GraphicsContext&&) noexcept = default;

GraphicsContext& GraphicsContext::operator=(GraphicsContext&& rhs) noexcept
{
    if (this != &rhs)
    {
        uninstall(m_impl.get());
        m_impl = std::move(rhs.m_impl);
    }
    return *this;
}

const sf::Texture& GraphicsContext::getBuiltInWhiteDotTexture()
{
    if (installedWhiteDot == nullptr)
    {
        sf::err() << "`sf::GraphicsContext` not installed -- did you forget to create one in `main`?" << std::endl;
        std::abort();
    }
    return *installedWhiteDot;
}

unsigned int GraphicsContext::getMaximumAntiAliasingLevel()
{
    // GL_MAX_SAMPLES needs a current context; outside of one (or before the
    // graphics context exists) borrow a temporary shared one.
    std::unique_ptr<sf::Context> temporary;
    if (sf::Context::getActiveContext() == nullptr)
        temporary = std::make_unique<sf::Context>();

    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // Leave no error behind for SFML's own checks to trip over.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    return samples > 0 ? static_cast<unsigned int>(samples) : 0u;
}
} // namespace wf
