#pragma once

#include <SFML/System/Vector2.hpp>

#include <memory>
#include <optional>

namespace wf
{
// Skyline packer over stb_rect_pack: one rectangle per call, no margins,
// 2048 nodes allocated once at construction.
class RectPacker
{
public:
    explicit RectPacker(sf::Vector2u size);
    ~RectPacker();

    RectPacker(RectPacker&& rhs) noexcept;
    RectPacker& operator=(RectPacker&& rhs) noexcept;
    RectPacker(const RectPacker&)            = delete;
    RectPacker& operator=(const RectPacker&) = delete;

    // Top-left corner of a newly reserved rectangle of exactly `size`, or
    // empty (with one line on sf::err()) when it is zero-sized or does not fit.
    [[nodiscard]] std::optional<sf::Vector2u> pack(sf::Vector2u size);

    [[nodiscard]] sf::Vector2u getSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
} // namespace wf
