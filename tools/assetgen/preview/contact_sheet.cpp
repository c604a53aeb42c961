// wf_contactsheet RESOURCE_DIR OUT.png [LOGO_OUT.png]
//
// Draws every sprite image the way the game does (smooth textures without
// mipmaps, the game's scales and origins) over a slice of the backdrop,
// through real OpenGL, and saves the picture: the honest way to judge how
// the art reads at 4 % or 20 % of its size. Optionally also the start-up
// screen with the logo at 0.7. Needs a display (use xvfb-run).

#include <SFML/Graphics.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace
{
struct Loaded
{
    sf::Texture texture;
    bool        ok = false;
};

bool load(Loaded& l, const std::string& dir, const char* name)
{
    l.ok = l.texture.loadFromFile(dir + "/" + name);
    l.texture.setSmooth(true);
    return l.ok;
}

void drawSprite(sf::RenderTarget& target, const sf::Texture& tex, sf::Vector2f at, float scale, float radians, bool centred,
                sf::Uint8 alpha = 255)
{
    sf::Sprite s(tex);
    if (centred)
        s.setOrigin(static_cast<float>(tex.getSize().x) / 2.f, static_cast<float>(tex.getSize().y) / 2.f);
    s.setPosition(at);
    s.setScale(scale, scale);
    s.setRotation(radians * 180.f / 3.14159265f);
    s.setColor(sf::Color(255, 255, 255, alpha));
    target.draw(s);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR OUT.png [LOGO_OUT.png]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    Loaded                background, logo, bubble, star, bomb, particle, starParticle, fire, hex;
    std::array<Loaded, 5> cats;
    std::array<Loaded, 4> paws;
    bool ok = load(background, dir, "background.png") && load(logo, dir, "logo.png") && load(bubble, dir, "bubble2.png") &&
              load(star, dir, "bubble3.png") && load(bomb, dir, "bomb.png") && load(particle, dir, "particle.png") &&
              load(starParticle, dir, "starparticle.png") && load(fire, dir, "fireparticle.png") &&
              load(hex, dir, "hexparticle.png");
    const std::array<const char*, 5> catNames{"cat.png", "unicat.png", "devilcat.png", "witchcat.png", "astromeow.png"};
    const std::array<const char*, 4> pawNames{"catpaw.png", "unicatpaw.png", "devilcatpaw.png", "witchcatpaw.png"};
    for (std::size_t i = 0; i < cats.size(); ++i)
        ok = ok && load(cats[i], dir, catNames[i]);
    for (std::size_t i = 0; i < paws.size(); ++i)
        ok = ok && load(paws[i], dir, pawNames[i]);
    if (!ok)
        return 1;

    sf::RenderTexture rt;
    if (!rt.create(1366, 768))
        return 1;
    rt.clear(sf::Color(157, 171, 191));
    sf::Sprite bg(background.texture, sf::IntRect(2300, 0, 1366, 768));
    rt.draw(bg);

    std::mt19937 rng(7);
    auto         uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

    // Cats at 0.2 with their paws at 0.1: above, resting beside the body
    // (20 px left, 20 down); below, reaching for a bubble, turned the way
    // the game turns it (reach angle + 45 degrees).
    for (std::size_t i = 0; i < cats.size(); ++i)
    {
        const sf::Vector2f at{110.f + 150.f * static_cast<float>(i), 100.f};
        drawSprite(rt, cats[i].texture, at, 0.2f, 0.f, true);
        if (i < paws.size())
        {
            drawSprite(rt, paws[i].texture, {at.x - 20.f, at.y + 20.f}, 0.1f, 0.f, true);
            const sf::Vector2f below{at.x, at.y + 110.f};
            drawSprite(rt, cats[i].texture, below, 0.2f, 0.f, true);
            const sf::Vector2f target{below.x + 62.f, below.y - 40.f};
            drawSprite(rt, bubble.texture, target, 0.07f, 0.f, true);
            const float reach = std::atan2(target.y - below.y, target.x - below.x) + 0.7853982f;
            drawSprite(rt, paws[i].texture, target, 0.1f, reach, true);
        }
    }
    // Paws alone, turned through a full circle.
    for (int k = 0; k < 8; ++k)
        for (std::size_t i = 0; i < paws.size(); ++i)
        {
            const float angle = static_cast<float>(k) * 0.7853982f;
            drawSprite(rt, paws[i].texture, {810.f + 36.f * static_cast<float>(k), 70.f + 36.f * static_cast<float>(i)}, 0.1f,
                       angle + 0.7853982f, true);
        }

    // Bubbles across the game's scale range, each kind in its own band.
    const std::array<const sf::Texture*, 3> kinds{&bubble.texture, &star.texture, &bomb.texture};
    for (std::size_t k = 0; k < kinds.size(); ++k)
        for (int n = 0; n < 14; ++n)
        {
            const float scale = 0.0427f + (0.1037f - 0.0427f) * static_cast<float>(n) / 13.f;
            drawSprite(rt, *kinds[k], {60.f + 58.f * static_cast<float>(n), 300.f + 58.f * static_cast<float>(k)}, scale, 0.f,
                       true);
        }
    // A loose crowd of normal bubbles.
    for (int n = 0; n < 60; ++n)
        drawSprite(rt, bubble.texture, {uniform(900.f, 1340.f), uniform(260.f, 450.f)}, uniform(0.07f, 0.17f) * 0.61f, 0.f, true);

    // Particles as the recipes make them: origin at the top-left corner,
    // random turn, scale (0.08..0.27) x size factor, fading alpha.
    struct Burst
    {
        const sf::Texture* texture;
        int                count;
        float              size;
        sf::Vector2f       at;
        float              spread;
    };
    const std::array<Burst, 6> bursts{{{&particle.texture, 32, 0.5f, {120.f, 590.f}, 70.f},
                                       {&particle.texture, 8, 1.2f, {320.f, 590.f}, 60.f},
                                       {&starParticle.texture, 16, 0.25f, {500.f, 590.f}, 50.f},
                                       {&fire.texture, 32, 3.f, {720.f, 590.f}, 90.f},
                                       {&fire.texture, 8, 1.25f, {960.f, 590.f}, 50.f},
                                       {&hex.texture, 24, 0.5f, {1160.f, 590.f}, 60.f}}};
    for (const Burst& b : bursts)
        for (int n = 0; n < b.count; ++n)
        {
            const sf::Vector2f at{b.at.x + uniform(-b.spread, b.spread), b.at.y + uniform(-b.spread, b.spread)};
            drawSprite(rt, *b.texture, at, uniform(0.08f, 0.27f) * b.size, uniform(0.f, 6.2831855f), false,
                       static_cast<sf::Uint8>(uniform(0.4f, 1.f) * 255.f));
        }
    // A bomb about to go, a star bubble among sparkles.
    drawSprite(rt, bomb.texture, {720.f, 700.f}, 0.1f, 0.f, true);
    drawSprite(rt, star.texture, {500.f, 700.f}, 0.09f, 0.f, true);

    rt.display();
    if (!rt.getTexture().copyToImage().saveToFile(argv[2]))
        return 1;

    if (argc > 3)
    {
        // The first second of a run: the logo at 0.7 over the screen centre.
        rt.clear(sf::Color(157, 171, 191));
        rt.draw(bg);
        drawSprite(rt, logo.texture, {683.f, 384.f}, 0.7f, 0.f, true);
        rt.display();
        if (!rt.getTexture().copyToImage().saveToFile(argv[3]))
            return 1;
    }
    return 0;
}
