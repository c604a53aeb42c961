#include "gfx/ClearBeyond.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/OpenGL.hpp>

namespace wf
{
void clearBeyond(sf::RenderTarget& target, sf::Vector2u size, sf::Color color)
{
    if (!target.setActive(true))
        return;
    // Past any framebuffer GL allows; the scissor box is cut to the
    // framebuffer, so a strip beyond it clears nothing.
    constexpr GLsizei beyondAny = 1 << 16;
    const auto        width     = static_cast<GLint>(size.x);
    const auto        height    = static_cast<GLint>(size.y);
    // SFML uses no scissor of its own, and the GUI's draw restores its
    // state: nothing to save.
    glEnable(GL_SCISSOR_TEST);
    glScissor(width, 0, beyondAny, beyondAny); // right of the known size, full height
    target.clear(color);
    glScissor(0, height, width, beyondAny); // above it
    target.clear(color);
    glDisable(GL_SCISSOR_TEST);
}
} // namespace wf
