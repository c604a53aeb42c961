#pragma once

#include "gfx/RectPacker.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <optional>
#include <string>

namespace wf
{
// One texture plus the packer that hands out its free rectangles.
// Rectangles are never freed or moved.
class TextureAtlas
{
public:
    explicit TextureAtlas(sf::Texture&& texture);

    // sf::Texture (SFML 2.5) has no move: moves swap the GL texture instead
    // of letting a copy duplicate the whole atlas on the GPU.
    TextureAtlas(TextureAtlas&&) noexcept;
    TextureAtlas& operator=(TextureAtlas&&) noexcept;
    TextureAtlas(const TextureAtlas&)            = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // RGBA8 pixels, rows from the top, no gaps.
    [[nodiscard]] std::optional<sf::FloatRect> add(const unsigned char* pixels, sf::Vector2u size);
    [[nodiscard]] std::optional<sf::FloatRect> add(const sf::Image& image);
    [[nodiscard]] std::optional<sf::FloatRect> add(const sf::Texture& texture);

    [[nodiscard]] sf::Texture&       getTexture();
    [[nodiscard]] const sf::Texture& getTexture() const;
    [[nodiscard]] RectPacker&        getRectPacker();
    [[nodiscard]] const RectPacker&  getRectPacker() const;

private:
    sf::Texture m_texture;
    RectPacker  m_rectPacker;
};

// Texture creation and loading with explicit settings (SFML 2.5 spreads these
// over create/setSmooth/setSrgb). Empty on failure, cause on sf::err().
struct TextureCreateSettings
{
    bool sRgb{false};
    bool smooth{false};
};

struct TextureLoadSettings
{
    bool        sRgb{false};
    sf::IntRect area{}; // empty = whole image
    bool        smooth{false};
};

[[nodiscard]] std::optional<sf::Texture> createTexture(sf::Vector2u size, const TextureCreateSettings& settings);
[[nodiscard]] std::optional<sf::Texture> loadTextureFromImage(const sf::Image& image, const TextureLoadSettings& settings);
[[nodiscard]] std::optional<sf::Texture> loadTextureFromFile(const std::string& path, const TextureLoadSettings& settings);
} // namespace wf
