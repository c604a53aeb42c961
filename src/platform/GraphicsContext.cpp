/*
 * Creates an OpenGL context with a one-pixel white texture and publishes that texture through two
 * file-level pointers, so the static getter can reach it without an object. create() sets the
 * pointers only after its last step that can fail. The destructor and move assignment clear them,
 * but only when the object being emptied is the owner that set them.
 */
#include "platform/GraphicsContext.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>

#include <cstdlib>
#include <ostream>

namespace wf
{
struct GraphicsContext::Impl
{
    // Declared before the texture, so it is constructed first and destroyed last: the texture has
    // a GL context for its whole life.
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
    // A moved-from object passes null here, so its destructor leaves the dot installed for the
    // object that now holds the Impl.
    if (owner != nullptr && owner == installedOwner)
    {
        installedOwner    = nullptr;
        installedWhiteDot = nullptr;
    }
}
} // namespace

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) :
m_impl(std::move(impl))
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

    // Both addresses are taken before std::move(impl) below empties the pointer.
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
    // Without this test, self-assignment would uninstall the dot while its Impl lives on.
    if (this != &rhs)
    {
        // Has to precede the assignment, which frees the old Impl and its texture.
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
    // SFML asks the driver inside a transient context of its own, so this
    // works before the window exists, as start-up needs it.
    return sf::RenderTexture::getMaximumAntialiasingLevel();
}
} // namespace wf
