/*
 * Reserves rectangles in a fixed area one at a time; the stb_rect_pack context remembers the
 * skyline between calls. Requests are screened by size before they reach the library, and no call
 * gives space back.
 */
#include "gfx/RectPacker.hpp"

#include <SFML/System/Err.hpp>

#include <stb_rect_pack.h>

#include <array>
#include <ostream>

namespace wf
{
namespace
{
constexpr int nodeCount = 2048;

void reportFailure(sf::Vector2u size, const char* reason)
{
    sf::err() << "Failure packing rectangle with size {" << size.x << ", " << size.y << "}: " << reason << std::endl;
}
} // namespace

// The context and its node pool live in one block so the packer allocates
// exactly once, when it is made.
struct RectPacker::Impl
{
    sf::Vector2u                      size;
    stbrp_context                     context{};
    std::array<stbrp_node, nodeCount> nodes{};
};

RectPacker::RectPacker(sf::Vector2u size) :
m_impl(std::make_unique<Impl>())
{
    m_impl->size = size;
    // The context keeps pointers into itself and the node array, so the block must stay put;
    // moving the packer only hands over its pointer.
    stbrp_init_target(&m_impl->context, static_cast<int>(size.x), static_cast<int>(size.y), m_impl->nodes.data(), nodeCount);
    stbrp_setup_heuristic(&m_impl->context, STBRP_HEURISTIC_Skyline_default);
    // With 0, stb rounds widths up so nodes cannot run out: 4096 wide over 2048 nodes packs in
    // steps of 2.
    stbrp_setup_allow_out_of_mem(&m_impl->context, 0);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
RectPacker::~RectPacker()                                    = default;
RectPacker::RectPacker(RectPacker&& rhs) noexcept            = default;
RectPacker& RectPacker::operator=(RectPacker&& rhs) noexcept = default;

std::optional<sf::Vector2u> RectPacker::pack(sf::Vector2u size)
{
    // stb would report an empty rectangle as packed.
    if (size.x == 0 || size.y == 0)
    {
        reportFailure(size, "zero-sized coordinate");
        return std::nullopt;
    }

    // A moved-from packer has nothing to hand out.
    if (!m_impl || size.x > m_impl->size.x || size.y > m_impl->size.y)
    {
        reportFailure(size, "no room to pack");
        return std::nullopt;
    }

    stbrp_rect rect{};
    rect.w = static_cast<stbrp_coord>(size.x);
    rect.h = static_cast<stbrp_coord>(size.y);
    if (stbrp_pack_rects(&m_impl->context, &rect, 1) == 0 || !rect.was_packed)
    {
        reportFailure(size, "no room to pack");
        return std::nullopt;
    }

    return sf::Vector2u{static_cast<unsigned int>(rect.x), static_cast<unsigned int>(rect.y)};
}

sf::Vector2u RectPacker::getSize() const
{
    // A moved-from packer reports 0 by 0.
    return m_impl ? m_impl->size : sf::Vector2u{};
}
} // namespace wf
