#pragma once

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/InputStream.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace wf
{
class TextureAtlas;

struct Glyph
{
    float         advance{0.f};
    std::int32_t  lsbDelta{0};
    std::int32_t  rsbDelta{0};
    sf::FloatRect bounds{};      // relative to the pen on the baseline
    sf::FloatRect textureRect{}; // in the font's texture (the atlas)
};

// FreeType font whose glyphs are rasterised on demand into a shared
// TextureAtlas (or, with a null atlas, into a 1024 x 1024 atlas of its own).
class Font
{
public:
    struct Info
    {
        std::string family;
    };

    [[nodiscard]] static std::optional<Font> openFromFile(const std::string& path, TextureAtlas* atlas);
    [[nodiscard]] static std::optional<Font> openFromMemory(const void* data, std::size_t sizeInBytes, TextureAtlas* atlas);
    // The stream must outlive the font.
    [[nodiscard]] static std::optional<Font> openFromStream(sf::InputStream& stream, TextureAtlas* atlas);

    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    Font(const Font&)            = delete;
    Font& operator=(const Font&) = delete;

    [[nodiscard]] const Info&  getInfo() const;
    [[nodiscard]] const Glyph& getGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold,
                                        float outlineThickness = 0.f) const;
    [[nodiscard]] float        getKerning(std::uint32_t first, std::uint32_t second, unsigned int characterSize,
                                          bool bold = false) const;
    [[nodiscard]] float        getLineSpacing(unsigned int characterSize) const;
    [[nodiscard]] float        getUnderlinePosition(unsigned int characterSize) const;
    [[nodiscard]] float        getUnderlineThickness(unsigned int characterSize) const;

    [[nodiscard]] const sf::Texture& getTexture() const;
    void                             setSmooth(bool smooth);
    [[nodiscard]] bool               isSmooth() const;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    [[nodiscard]] static std::optional<Font> create(std::shared_ptr<void> handles, TextureAtlas* atlas,
                                                    const std::string& source);
    std::unique_ptr<Impl>                    m_impl;
};
} // namespace wf
