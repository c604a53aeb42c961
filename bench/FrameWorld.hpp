#pragma once

// A loaded play field for the frame benchmarks: the game's own sprite
// images packed into a 4096 x 4096 atlas in the game's order (the bubble
// image's width sizes every bubble), the game font on that atlas (cats carry
// texts), and a world of a chosen number of bubbles, particles and cats of
// the four kinds the shop sells, already run for a while so that every
// array has grown and the cats are spread over their cooldowns.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Particles.hpp"
#include "game/Random.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Simulation.hpp"
#include "game/Sound.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Context.hpp>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wf::bench
{
inline constexpr float frameMs = 7.f; // a frame at 144 per second, whole milliseconds

// $WF_BINARY_DIR/resources when set, else ./resources.
inline std::filesystem::path resourceDirectory()
{
    if (const char* binaryDir = std::getenv("WF_BINARY_DIR"))
        return std::filesystem::path(binaryDir) / "resources";
    return std::filesystem::path("resources");
}

class SilentSounds final : public SoundPlayer
{
public:
    void play(SoundId) override {}
    void setPitch(SoundId, float) override {}
};

// Hidden GL context, atlas, rectangles and font, made once per program.
struct Assets
{
    sf::Context         context;
    TextureAtlas        atlas;
    AtlasRects          rects{};
    std::optional<Font> font;
    std::string         error;

    Assets() :
    atlas(makeAtlasTexture())
    {
        const std::filesystem::path dir = resourceDirectory();

        sf::Image dot;
        dot.create(1, 1, sf::Color::White);
        rects.whiteDot = packOrFail(dot, "white dot");

        // The game's packing order: the white dot, then the sprite images.
        const auto targets = spriteRectTargets(rects);
        for (std::size_t i = 0; i < spriteImageNames.size(); ++i)
        {
            sf::Image         image;
            const std::string path = (dir / spriteImageNames[i]).string();
            if (!image.loadFromFile(path))
            {
                error = "cannot load " + path + " (set WF_BINARY_DIR to the build directory)";
                return;
            }
            const sf::FloatRect rect = packOrFail(image, path.c_str());
            if (targets[i] != nullptr)
                *targets[i] = rect;
        }

        const std::string fontPath = (dir / "dailybubble.ttf").string();
        font                       = Font::openFromFile(fontPath, &atlas);
        if (!font)
            error = "cannot open " + fontPath;
    }

    [[nodiscard]] bool ok() const { return error.empty(); }

private:
    static sf::Texture makeAtlasTexture()
    {
        std::optional<sf::Texture> texture = createTexture({4096u, 4096u}, {.sRgb = false, .smooth = true});
        if (!texture)
            std::abort();
        return std::move(*texture);
    }

    sf::FloatRect packOrFail(const sf::Image& image, const char* what)
    {
        const std::optional<sf::FloatRect> rect = atlas.add(image);
        if (!rect)
        {
            error = std::string("cannot pack ") + what;
            return {};
        }
        return *rect;
    }
};

inline Assets& assets()
{
    static Assets* instance = new Assets; // lives until exit with its context
    return *instance;
}

struct WorldSize
{
    u64         bubbles{250};
    std::size_t particles{0};
    std::size_t cats{0};
};

// One of each kind in turn, so a field of 200 cats holds 50 of each.
inline constexpr std::array<CatType, 4> shopCatTypes{CatType::Normal, CatType::Uni, CatType::Devil, CatType::Witch};

// Particles of the recipes' kinds and sizes, scattered over the field, with
// their fading spread so that some run out every frame.
inline void topUpParticles(GameState& state, std::size_t target)
{
    static constexpr std::array<ParticleType, 4> types{ParticleType::Normal, ParticleType::Star, ParticleType::Fire,
                                                       ParticleType::Hex};
    while (state.particles.size() < target)
    {
        const sf::Vector2f at{getRndFloat(0.f, boundaries.x), getRndFloat(0.f, boundaries.y)};
        const ParticleType type = types[state.particles.size() % types.size()];
        state.particles.push_back(makeParticle(at, type, 0.5f, 1.f));
    }
}

struct World
{
    SilentSounds      sounds;
    GameResources     resources;
    GameState         state;
    CPUDrawableBatch  batch;
    WorldBatchScratch scratch;
    WorldSize         size;

    World(Assets& a, WorldSize worldSize) :
    resources{a.rects, *a.font, sounds},
    state(makeInitialGameState(catNameList())),
    scratch(*a.font),
    size(worldSize)
    {
        seedRndFloat(20240601u);
        state.targetBubbleCount = size.bubbles;
        state.deltaTimeMs       = frameMs;

        for (std::size_t i = 0; i < size.cats; ++i)
        {
            state.mouseWorldPosition = {getRndFloat(50.f, boundaries.x - 50.f), getRndFloat(120.f, boundaries.y - 120.f)};
            buyCat(state, shopCatTypes[i % shopCatTypes.size()], resources);
        }
        // Every cat let go where it was bought, spread over its cooldown.
        for (Cat& cat : state.cats)
        {
            cat.dragTimer     = 0.f;
            cat.cooldownTimer = getRndFloat(0.f, state.catCooldownByType[static_cast<std::size_t>(cat.type)]);
        }
        state.catDragEnabled = false;

        topUpParticles(state, size.particles);
    }

    // One frame of the world: the rules, then the batch. What the benchmark
    // times.
    void frame()
    {
        simulateFrame(state, resources);
        fillWorldBatch(batch, state, resources.rects, scratch, DrawPath::Lean); // as the game fills it
    }

    // Between frames, outside the timing: particles back to the asked-for
    // load. The ones that faded are replaced; when pops and blasts made more
    // than the load, the oldest go, so every frame starts with the same
    // number whatever the cats did in the last one.
    void refill()
    {
        if (state.particles.size() > size.particles)
            state.particles.erase(state.particles.begin(),
                                  state.particles.begin() + static_cast<std::ptrdiff_t>(state.particles.size() - size.particles));
        topUpParticles(state, size.particles);
    }

    void warmUp(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            frame();
            refill();
        }
    }
};
} // namespace wf::bench
