#pragma once

#include <SFML/Graphics/Texture.hpp>

#include <memory>
#include <optional>

namespace wf
{
// Owns a GL context that exists before the window and every texture, and
// the built-in 1 x 1 white dot that untextured geometry samples.
class GraphicsContext
{
public:
    [[nodiscard]] static std::optional<GraphicsContext> create();
    ~GraphicsContext();
    GraphicsContext(GraphicsContext&&) noexcept;
    GraphicsContext& operator=(GraphicsContext&&) noexcept;

    // Aborts with a message when no graphics context exists.
    [[nodiscard]] static const sf::Texture& getBuiltInWhiteDotTexture();

    // The highest anti-aliasing level the system reports, for the window.
    [[nodiscard]] static unsigned int getMaximumAntiAliasingLevel();

private:
    struct Impl;
    explicit GraphicsContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
} // namespace wf
