// Whole frames of the game, as the program entry builds and runs them, under
// a scripted random player: left clicks, right-button drags, touches with up
// to five fingers, the arrow keys and F4, window resizes, presses on every
// row of the "Menu" window the money covers, and time steps from 0 to
// 60,000 ms. After every frame the world must still make sense: the camera
// in range, as many bubbles as the target, nothing infinite or NaN, money
// moved only by rewards and purchases, every particle visible, every cat in
// the world.
//
// The run is short by default; WF_SOAK_FRAMES=100000 (or any count) makes it
// as long as wanted, WF_SOAK_SEED picks another script, WF_SOAK_TRACE=N
// prints a progress line every N frames, and WF_SOAK_DRAW=offscreen draws
// into a small off-screen target (see below).

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Random.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shell.hpp"
#include "game/Shop.hpp"
#include "game/Simulation.hpp"
#include "game/Sound.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Window.hpp"
#include "support/GameAssets.hpp"
#include "support/HeadlessGui.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window/Event.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::resourcePath;

constexpr u64 grantedMoney = 1000000000; // what holding F4 sets the balance to

std::size_t environmentCount(const char* name, std::size_t byDefault)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return byDefault;
    return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

// Plays nothing. Counts what was asked for and reads the reward of every pop
// from the "+$" text that the pop appended just before its sound: what the
// player is shown is what the balance must grow by.
class SoakSounds final : public SoundPlayer
{
public:
    explicit SoakSounds(const GameState& state) :
    m_state(state)
    {
    }

    void play(SoundId id) override
    {
        ++m_plays[static_cast<std::size_t>(id)];
        if (id != SoundId::Pop)
            return;
        ++m_pops;
        if (m_state.textParticles.empty())
        {
            m_rewardsUnreadable = true;
            return;
        }
        const char* text   = m_state.textParticles.back().text;
        const auto  length = std::strlen(text);
        if (length < 3 || length >= 15 || std::strncmp(text, "+$", 2) != 0)
        {
            // A 13-digit cut cannot be summed; anything else is no reward text.
            m_rewardsUnreadable = true;
            return;
        }
        m_rewards += std::strtoull(text + 2, nullptr, 10);
    }

    void setPitch(SoundId, float) override {}

    void beginStep()
    {
        m_rewards           = 0;
        m_rewardsUnreadable = false;
    }

    [[nodiscard]] u64         rewards() const { return m_rewards; }
    [[nodiscard]] bool        rewardsUnreadable() const { return m_rewardsUnreadable; }
    [[nodiscard]] std::size_t plays(SoundId id) const { return m_plays[static_cast<std::size_t>(id)]; }
    [[nodiscard]] std::size_t pops() const { return m_pops; }

private:
    const GameState&                    m_state;
    std::array<std::size_t, soundCount> m_plays{};
    std::size_t                         m_pops{0};
    u64                                 m_rewards{0};
    bool                                m_rewardsUnreadable{false};
};

// What the shop can change, taken just before its step.
struct ShopSnapshot
{
    u64                  money;
    bool                 comboUnlocked;
    float                comboDuration;
    u64                  targetBubbleCount;
    u64                  normalBubbleValue;
    std::array<float, 5> cooldowns;
    std::array<float, 5> ranges;
    std::array<i32, 4>   catCounts;
};

std::array<i32, 4> countCatsByType(const GameState& state)
{
    std::array<i32, 4> counts{};
    for (const Cat& cat : state.cats)
        if (static_cast<std::size_t>(cat.type) < counts.size())
            ++counts[static_cast<std::size_t>(cat.type)];
    return counts;
}

ShopSnapshot takeSnapshot(const GameState& state)
{
    return {state.money,
            state.comboUnlocked,
            state.comboDuration,
            state.targetBubbleCount,
            state.bubbleValueByType[0],
            state.catCooldownByType,
            state.catRangeByType,
            countCatsByType(state)};
}

struct Purchase
{
    std::string label;
    u64         price;
};

// Every row of the menu, told apart by what buying it changes, with the price
// it had before. Prices come from the game's own price function with each
// row's base, growth and exponent.
std::vector<Purchase> purchasesBetween(const ShopSnapshot& before, const ShopSnapshot& after)
{
    static const std::array<const char*, 4> catLabels{"Cat", "Unicat", "Devilcat", "Witch cat"};
    static const std::array<float, 4>       catBasePrices{35.f, 250.f, 1000.f, 10000.f};
    static const std::array<float, 4>       startCooldowns{1000.f, 2000.f, 5000.f, 1000.f};

    std::vector<Purchase> found;
    if (!before.comboUnlocked && after.comboUnlocked)
        found.push_back({"Combo", shopPrice(10.f, 1.f, 1.f)});
    if (after.comboDuration != before.comboDuration)
        found.push_back({"Longer combo", shopPrice(2.f, 1.5f, before.comboDuration / 100.f)});
    if (after.targetBubbleCount != before.targetBubbleCount)
        found.push_back({"More bubbles", shopPrice(25.f, 1.7f, static_cast<float>(before.targetBubbleCount) / 100.f)});
    if (after.normalBubbleValue != before.normalBubbleValue)
        found.push_back({"Bubble value", shopPrice(500.f, 1.75f, static_cast<float>(before.normalBubbleValue))});
    for (std::size_t type = 0; type < 4; ++type)
    {
        const std::string name = catLabels[type];
        if (after.catCounts[type] != before.catCounts[type])
            found.push_back({name, shopPrice(catBasePrices[type], 1.5f, static_cast<float>(before.catCounts[type]))});
        if (after.cooldowns[type] != before.cooldowns[type])
            found.push_back(
                {name + " cooldown", shopPrice(20.f, 1.25f, (startCooldowns[type] - before.cooldowns[type]) / 35.f + 13.f)});
        if (after.ranges[type] != before.ranges[type])
            found.push_back({name + " range", shopPrice(18.f, 1.75f, before.ranges[type] / 15.f)});
    }
    return found;
}

const std::array<const char*, 16> everyRow{
    "Combo",          "Longer combo", "More bubbles",       "Bubble value",   "Cat",      "Cat cooldown",
    "Cat range",      "Unicat",       "Unicat cooldown",    "Unicat range",   "Devilcat", "Devilcat cooldown",
    "Devilcat range", "Witch cat",    "Witch cat cooldown", "Witch cat range"};

bool finite(sf::Vector2f v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

std::string describe(sf::Vector2f v)
{
    std::ostringstream out;
    out << '(' << v.x << ", " << v.y << ')';
    return out.str();
}

// The first broken invariant of the world after a frame, or "".
std::string findBrokenInvariant(const GameState& state, u64 targetAtTopUp, std::size_t fingersDown)
{
    std::ostringstream problem;
    if (!(state.cameraX >= 0.f && state.cameraX <= maxCameraX))
        problem << "cameraX is " << state.cameraX;
    else if (state.bubbles.size() != targetAtTopUp)
        problem << state.bubbles.size() << " bubbles for a target of " << targetAtTopUp;
    else if (state.fingerPositions.size() != fingersDown)
        problem << state.fingerPositions.size() << " fingers known, " << fingersDown << " down";
    if (!problem.str().empty())
        return problem.str();

    for (std::size_t i = 0; i < state.bubbles.size(); ++i)
    {
        const Bubble& b = state.bubbles[i];
        if (!finite(b.position) || !finite(b.velocity) || !std::isfinite(b.radius) || !std::isfinite(b.rotation))
            return "bubble " + std::to_string(i) + " at " + describe(b.position) + " moving " + describe(b.velocity);
        // Wrapping keeps every centre within a radius of the world; the
        // collision pushes that follow it may take a bubble in a crowd a few
        // dozen pixels further, but never far.
        const float margin = b.radius + 128.f;
        if (b.position.x < -margin || b.position.x > boundaries.x + margin || b.position.y < -margin ||
            b.position.y > boundaries.y + margin)
            return "bubble " + std::to_string(i) + " of radius " + std::to_string(b.radius) + " left the world to " +
                   describe(b.position);
    }
    for (std::size_t i = 0; i < state.particles.size(); ++i)
    {
        const ParticleData& d = state.particles[i].data;
        if (!finite(d.position) || !finite(d.velocity) || !std::isfinite(d.rotation))
            return "particle " + std::to_string(i) + " at " + describe(d.position) + " moving " + describe(d.velocity);
        if (!(d.opacity > 0.f && d.opacity <= 1.f))
            return "particle " + std::to_string(i) + " has opacity " + std::to_string(d.opacity);
    }
    for (std::size_t i = 0; i < state.textParticles.size(); ++i)
    {
        const ParticleData& d = state.textParticles[i].data;
        if (!finite(d.position) || !finite(d.velocity) || !std::isfinite(d.rotation))
            return "reward text " + std::to_string(i) + " at " + describe(d.position) + " moving " + describe(d.velocity);
        if (!(d.opacity > 0.f && d.opacity <= 1.f))
            return "reward text " + std::to_string(i) + " has opacity " + std::to_string(d.opacity);
    }
    for (std::size_t i = 0; i < state.cats.size(); ++i)
    {
        const Cat& cat = state.cats[i];
        if (!finite(cat.position) || cat.position.x < 0.f || cat.position.x > boundaries.x || cat.position.y < 0.f ||
            cat.position.y > boundaries.y)
            return "cat " + std::to_string(i) + " at " + describe(cat.position);
        if (!finite(cat.bodySprite.position) || !finite(cat.pawSprite.position))
            return "cat " + std::to_string(i) + " drawn with its body at " + describe(cat.bodySprite.position) +
                   " and its paw at " + describe(cat.pawSprite.position);
    }
    return {};
}

// A player who does everything at random, within what a player can do: the
// pointer is where the last mouse event put it, fingers go down before they
// move or lift, at most five at once, and the window's size changes only
// through the window.
class RandomPlayer
{
public:
    explicit RandomPlayer(std::uint32_t seed) :
    m_random(seed)
    {
    }

    // Another frame's events, real-time input and time step. `shopButton`
    // is where a purchase would be clicked this frame, if the script
    // decides to buy.
    struct Frame
    {
        std::deque<sf::Event>       events;
        RealtimeInput               input;
        sf::Int64                   frameMicroseconds{0};
        std::optional<sf::Vector2u> resizeTo;
    };

    // `bubbleTarget` is where a bubble shows in the window, for the clicks
    // that aim.
    Frame next(sf::Vector2u windowSize, const std::optional<sf::Vector2f>& shopTarget,
               const std::optional<sf::Vector2i>& bubbleTarget, bool comboBought)
    {
        Frame frame;
        frame.frameMicroseconds = nextTimeStep();

        if (m_settleFrames > 0)
        {
            // Keep the pointer on the button until the GUI has seen the release.
            --m_settleFrames;
        }
        else if (shopTarget && chance(0.4))
        {
            const sf::Vector2i at(static_cast<int>(shopTarget->x), static_cast<int>(shopTarget->y));
            if (at.x >= 0 && at.y >= 0 && at.x < static_cast<int>(windowSize.x) && at.y < static_cast<int>(windowSize.y))
            {
                moveMouse(frame, at);
                leftButton(frame, true);
                leftButton(frame, false);
                m_settleFrames = 1;
                ++m_shopClicks;
            }
        }
        else
        {
            if (bubbleTarget && chance(0.4))
            {
                moveMouse(frame, *bubbleTarget);
                leftButton(frame, true);
                leftButton(frame, false);
            }
            const int eventCount = uniform(0, 6);
            for (int i = 0; i < eventCount; ++i)
                randomEvent(frame, windowSize);
        }

        // Keys are held for a while, as people hold keys.
        if (chance(0.05))
            m_leftKey = !m_leftKey;
        if (chance(0.05))
            m_rightKey = !m_rightKey;
        // The first ten dollars are earned by popping and spent on "Combo"
        // before the grant unlocks it for free.
        if (comboBought && chance(m_f4Key ? 0.03 : 0.02))
            m_f4Key = !m_f4Key;

        // Now and then the window is resized, and some time later put back.
        const sf::Vector2u gameSize(1366, 768);
        if (windowSize != gameSize && chance(0.02))
            frame.resizeTo = gameSize;
        else if (windowSize == gameSize && chance(0.004))
            frame.resizeTo = sf::Vector2u(static_cast<unsigned>(uniform(160, 1900)), static_cast<unsigned>(uniform(120, 1100)));

        frame.input.leftKey     = m_leftKey;
        frame.input.rightKey    = m_rightKey;
        frame.input.f4Key       = m_f4Key;
        frame.input.leftButton  = m_leftHeld;
        frame.input.rightButton = m_rightHeld;
        frame.input.mousePixel  = m_mouse;
        frame.input.windowSize  = windowSize;
        return frame;
    }

    [[nodiscard]] std::size_t fingersDown() const { return m_fingers.size(); }
    [[nodiscard]] std::size_t shopClicks() const { return m_shopClicks; }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    int  uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Mostly steady frames, some hitches, and now and then a long stall of
    // up to a minute (the window dragged, the machine asleep).
    sf::Int64 nextTimeStep()
    {
        const double kind = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
        sf::Int64    ms   = 0;
        if (kind < 0.05)
            ms = 0;
        else if (kind < 0.65)
            ms = uniform(1, 20);
        else if (kind < 0.88)
            ms = uniform(20, 400);
        else if (kind < 0.99)
            ms = uniform(400, 60000);
        else
            ms = 60000;
        // A few hundred microseconds over, as a real clock gives.
        return ms * 1000 + uniform(0, 999);
    }

    sf::Vector2i randomPoint(sf::Vector2u windowSize)
    {
        // Mostly inside the window, sometimes beyond any edge.
        if (chance(0.1))
            return {uniform(-3000, 5000), uniform(-3000, 5000)};
        return {uniform(0, static_cast<int>(windowSize.x) - 1), uniform(0, static_cast<int>(windowSize.y) - 1)};
    }

    void moveMouse(Frame& frame, sf::Vector2i at)
    {
        m_mouse = at;
        sf::Event event{};
        event.type        = sf::Event::MouseMoved;
        event.mouseMove.x = at.x;
        event.mouseMove.y = at.y;
        frame.events.push_back(event);
    }

    void button(Frame& frame, sf::Mouse::Button which, bool pressed)
    {
        sf::Event event{};
        event.type               = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
        event.mouseButton.button = which;
        event.mouseButton.x      = m_mouse.x;
        event.mouseButton.y      = m_mouse.y;
        frame.events.push_back(event);
    }

    void leftButton(Frame& frame, bool pressed)
    {
        m_leftHeld = pressed;
        button(frame, sf::Mouse::Left, pressed);
    }

    void touch(Frame& frame, sf::Event::EventType type, unsigned finger, sf::Vector2i at)
    {
        sf::Event event{};
        event.type         = type;
        event.touch.finger = finger;
        event.touch.x      = at.x;
        event.touch.y      = at.y;
        frame.events.push_back(event);
    }

    void key(Frame& frame, sf::Keyboard::Key code, bool pressed)
    {
        sf::Event event{};
        event.type     = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
        event.key.code = code;
        frame.events.push_back(event);
    }

    void randomEvent(Frame& frame, sf::Vector2u windowSize)
    {
        switch (uniform(0, 11))
        {
            case 0: // a click somewhere, released now or later
                moveMouse(frame, randomPoint(windowSize));
                leftButton(frame, true);
                if (chance(0.7))
                    leftButton(frame, false);
                break;
            case 1:
                if (m_leftHeld)
                    leftButton(frame, false);
                break;
            case 2:
                if (!m_rightHeld)
                {
                    m_rightHeld = true;
                    button(frame, sf::Mouse::Right, true);
                }
                break;
            case 3:
                if (m_rightHeld || chance(0.2)) // a release can also arrive alone
                {
                    m_rightHeld = false;
                    button(frame, sf::Mouse::Right, false);
                }
                break;
            case 4:
            case 5: // dragging or wandering, in small steps or jumps
                if (chance(0.7))
                    moveMouse(frame, m_mouse + sf::Vector2i(uniform(-80, 80), uniform(-40, 40)));
                else
                    moveMouse(frame, randomPoint(windowSize));
                break;
            case 6: // a finger goes down
                if (m_fingers.size() < 5)
                {
                    unsigned finger = static_cast<unsigned>(uniform(0, 9));
                    while (m_fingers.count(finger) != 0)
                        finger = (finger + 1) % 10;
                    m_fingers[finger] = randomPoint(windowSize);
                    touch(frame, sf::Event::TouchBegan, finger, m_fingers[finger]);
                }
                break;
            case 7:
            case 8: // fingers move together, as when panning
                for (auto& [finger, at] : m_fingers)
                {
                    at += sf::Vector2i(uniform(-60, 60), uniform(-30, 30));
                    touch(frame, sf::Event::TouchMoved, finger, at);
                }
                break;
            case 9: // a finger lifts, or a lift for a finger the game never saw
                if (!m_fingers.empty() && chance(0.9))
                {
                    auto lifted = m_fingers.begin();
                    std::advance(lifted, uniform(0, static_cast<int>(m_fingers.size()) - 1));
                    touch(frame, sf::Event::TouchEnded, lifted->first, lifted->second);
                    m_fingers.erase(lifted);
                }
                else
                {
                    touch(frame, sf::Event::TouchEnded, 77, randomPoint(windowSize));
                }
                break;
            case 10: // keys and the wheel go to the GUI and are ignored by the game
            {
                static const std::array<sf::Keyboard::Key, 6> keys{sf::Keyboard::Left, sf::Keyboard::Right, sf::Keyboard::F4,
                                                                   sf::Keyboard::Tab,  sf::Keyboard::A,     sf::Keyboard::Space};
                const sf::Keyboard::Key                       code = keys[static_cast<std::size_t>(uniform(0, 5))];
                key(frame, code, true);
                key(frame, code, false);
                sf::Event wheel{};
                wheel.type                   = sf::Event::MouseWheelScrolled;
                wheel.mouseWheelScroll.wheel = sf::Mouse::VerticalWheel;
                wheel.mouseWheelScroll.delta = static_cast<float>(uniform(-3, 3));
                wheel.mouseWheelScroll.x     = m_mouse.x;
                wheel.mouseWheelScroll.y     = m_mouse.y;
                frame.events.push_back(wheel);
                break;
            }
            default: // the window loses and regains the focus
            {
                sf::Event lost{};
                lost.type = sf::Event::LostFocus;
                frame.events.push_back(lost);
                sf::Event gained{};
                gained.type = sf::Event::GainedFocus;
                frame.events.push_back(gained);
                break;
            }
        }
    }

    std::mt19937                     m_random;
    sf::Vector2i                     m_mouse{683, 384};
    bool                             m_leftHeld{false};
    bool                             m_rightHeld{false};
    bool                             m_leftKey{false};
    bool                             m_rightKey{false};
    bool                             m_f4Key{false};
    std::map<unsigned, sf::Vector2i> m_fingers;
    int                              m_settleFrames{0};
    std::size_t                      m_shopClicks{0};
};

// Everything the program entry creates, made the same way from the built
// resources, except that the window has neither vertical sync nor a frame
// cap and sounds go to the counting player.
struct SoakGame
{
    SoakGame()
    {
        WindowSettings settings = makeGameWindowSettings(0);
        settings.vsync          = false;
        settings.frameRateLimit = 0;
        createWindow(window, settings);
        if (!gui.init(window))
            std::abort();
        guiFont       = gui.addFontFromFile(resourcePath("dailybubble.ttf").c_str(), 32.f);
        frame.guiFont = guiFont;

        rects = test::packGameImages(atlas);
        setUpHudTexts(moneyText, comboText);
    }

    static std::optional<GraphicsContext> makeGraphicsContext()
    {
        std::optional<GraphicsContext> context = GraphicsContext::create();
        if (!context)
            std::abort();
        return context;
    }

    static TextureAtlas makeAtlas()
    {
        std::optional<sf::Texture> texture = createTexture({4096u, 4096u}, {.sRgb = false, .smooth = true});
        if (!texture)
            std::abort();
        return TextureAtlas(std::move(*texture));
    }

    static Font openFont(TextureAtlas& atlas)
    {
        std::optional<Font> font = Font::openFromFile(resourcePath("dailybubble.ttf").string(), &atlas);
        if (!font)
            std::abort();
        return std::move(*font);
    }

    std::optional<GraphicsContext> graphicsContext{makeGraphicsContext()};
    sf::RenderWindow               window;
    GuiBinding                     gui;
    ImFont*                        guiFont{nullptr};
    TextureAtlas                   atlas{makeAtlas()};
    Font                           font{openFont(atlas)};
    AtlasRects                     rects{};
    sf::Texture                    logoTexture{test::loadGameTexture("logo.png")};
    sf::Texture                    backgroundTexture{test::loadGameTexture("background.png")};
    Text                           moneyText{font, "$0", 32};
    Text                           comboText{font, "x1", 24};
    GameState                      state{makeInitialGameState(makeShuffledCatNames())};
    SoakSounds                     sounds{state};
    sf::Clock                      fpsClock;
    sf::Clock                      deltaClock;
    CPUDrawableBatch               batch;
    RenderResources renderResources{atlas, rects, font, backgroundTexture, logoTexture, moneyText, comboText, batch};
    GameResources   gameResources{rects, font, sounds};
    Frame           frame{window, gui, state, gameResources, renderResources, guiFont, fpsClock, deltaClock};
};

TEST(Soak, WholeFramesOfRandomPlayKeepTheWorldSound)
{
    const std::size_t   frames     = environmentCount("WF_SOAK_FRAMES", 1000);
    const std::uint32_t seed       = static_cast<std::uint32_t>(environmentCount("WF_SOAK_SEED", 20261215));
    const std::size_t   traceEvery = environmentCount("WF_SOAK_TRACE", 0); // a progress line every so many frames
    seedRndFloat(seed);
    logoOpacity() = 1000.f;

    SoakGame          game;
    GameState&        state = game.state;
    RandomPlayer      player(seed);
    test::HeadlessGui sideGui;

    // Mesa's software rasteriser spends most of a frame filling the window's
    // pixels. For long runs, WF_SOAK_DRAW=offscreen draws every frame with
    // the same steps into a target of a tenth of the window's pixels.
    std::optional<sf::RenderTexture> offscreen;
    if (const char* draw = std::getenv("WF_SOAK_DRAW"); draw != nullptr && std::string(draw) == "offscreen")
    {
        offscreen.emplace();
        ASSERT_TRUE(offscreen->create(432, 243));
    }

    std::map<std::string, std::size_t> bought;
    std::size_t                        mostBubbles = 0, mostCats = 0, mostParticles = 0, resizes = 0;
    const auto                         started      = std::chrono::steady_clock::now();
    double                             worldSeconds = 0.0, drawSeconds = 0.0;
    std::optional<std::size_t>         everyRowBoughtBy;

    for (std::size_t frameIndex = 0; frameIndex < frames; ++frameIndex)
    {
        // Where to click for a purchase, should the player go shopping: a
        // row not bought yet if there is one (a player wants to see what it
        // does), any row otherwise. The window's geometry comes from the
        // game's own GUI; the labels, in the same order, from a shop window
        // built on the side for the same state.
        std::optional<sf::Vector2f> shopTarget;
        if (test::isShopWindowCollapsed())
        {
            shopTarget = test::shopCollapseArrow(game.guiFont);
        }
        else
        {
            std::vector<std::optional<sf::Vector2f>> buttons;
            for (std::size_t row = 0; row < test::shownShopRowCount(game.guiFont); ++row)
                buttons.push_back(test::shopButtonCentre(row, game.guiFont));
            const std::vector<test::ShownShopRow> rows = sideGui.rows(state, game.gameResources);
            std::vector<std::size_t>              fresh;
            for (std::size_t row = 0; row < rows.size(); ++row)
                if (bought.count(rows[row].label) == 0)
                    fresh.push_back(row);
            // The newest kind of cat on offer leads on along the unlock chain.
            std::optional<std::size_t> newestCat;
            for (std::size_t row = 0; row < rows.size(); ++row)
                for (const char* cat : {"Cat", "Unicat", "Devilcat", "Witch cat"})
                    if (rows[row].label == cat)
                        newestCat = row;
            std::size_t row = rows.empty() ? 0 : frameIndex % rows.size();
            if (frameIndex % 3 == 1 && !fresh.empty())
                row = fresh[frameIndex % fresh.size()];
            else if (frameIndex % 3 == 2 && newestCat)
                row = *newestCat;
            if (row < buttons.size())
                shopTarget = buttons[row];
        }

        // A bubble in sight, for the clicks that aim.
        std::optional<sf::Vector2i> bubbleTarget;
        for (std::size_t i = 0; i < state.bubbles.size() && !bubbleTarget; ++i)
        {
            const Bubble&      bubble = state.bubbles[(frameIndex * 7919 + i) % state.bubbles.size()];
            const sf::Vector2i pixel  = game.window.mapCoordsToPixel(bubble.position, state.worldView);
            const sf::Vector2u size   = game.window.getSize();
            if (pixel.x >= 0 && pixel.y >= 0 && pixel.x < static_cast<int>(size.x) && pixel.y < static_cast<int>(size.y))
                bubbleTarget = pixel;
        }

        RandomPlayer::Frame script = player.next(game.window.getSize(), shopTarget, bubbleTarget, bought.count("Combo") != 0);
        if (script.resizeTo)
        {
            game.window.setSize(*script.resizeTo);
            ++resizes;
        }

        // The frame as the loop runs it: the pump takes the scripted events,
        // then whatever the window itself queued (resizes, exposure).
        game.fpsClock.restart();
        state.clickPending       = false;
        const FrameResult pumped = pumpEvents(game.frame,
                                              [&](sf::Event& event)
                                              {
                                                  if (!script.events.empty())
                                                  {
                                                      event = script.events.front();
                                                      script.events.pop_front();
                                                      return true;
                                                  }
                                                  return game.window.pollEvent(event);
                                              });
        ASSERT_EQ(pumped, FrameResult::Continue) << "frame " << frameIndex;

        // The rest of finishFrame, with the scripted time step in place of
        // the clock and the scripted devices in place of polling them.
        state.frameTime        = sf::microseconds(script.frameMicroseconds);
        state.deltaTimeMs      = deltaTimeMsFromMicroseconds(script.frameMicroseconds);
        state.input            = script.input;
        state.input.windowSize = game.window.getSize();

        const u64 moneyBeforeWorld = script.input.f4Key ? grantedMoney : state.money;
        game.sounds.beginStep();
        const auto worldStarted = std::chrono::steady_clock::now();
        simulateFrame(state, game.gameResources);
        worldSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - worldStarted).count();
        if (game.sounds.rewardsUnreadable())
        {
            ASSERT_GE(state.money, moneyBeforeWorld) << "frame " << frameIndex;
        }
        else
        {
            ASSERT_EQ(state.money, moneyBeforeWorld + game.sounds.rewards())
                << "frame " << frameIndex << ": the balance moved by other than the rewards shown";
        }

        const u64          targetAtTopUp = state.targetBubbleCount;
        const ShopSnapshot before        = takeSnapshot(state);
        const std::size_t  clicksBefore  = game.sounds.plays(SoundId::Click);
        const std::size_t  buysBefore    = game.sounds.plays(SoundId::Buy);
        const std::size_t  popsBefore    = game.sounds.pops();
        shopStep(state, game.gameResources, game.gui, game.window, game.guiFont);
        const std::vector<Purchase> purchases = purchasesBetween(before, takeSnapshot(state));

        ASSERT_LE(purchases.size(), 1u) << "frame " << frameIndex << ": one click bought " << purchases.size()
                                        << " rows, the first " << purchases.front().label;
        ASSERT_EQ(game.sounds.pops(), popsBefore) << "frame " << frameIndex << ": the shop popped bubbles";
        if (purchases.empty())
        {
            ASSERT_EQ(state.money, before.money) << "frame " << frameIndex << ": money moved without a purchase";
            ASSERT_EQ(game.sounds.plays(SoundId::Click), clicksBefore) << "frame " << frameIndex;
        }
        else
        {
            const Purchase& purchase = purchases.front();
            ASSERT_LE(purchase.price, before.money)
                << "frame " << frameIndex << ": bought \"" << purchase.label << "\" without the money";
            ASSERT_EQ(state.money, before.money - purchase.price)
                << "frame " << frameIndex << ": \"" << purchase.label << "\" charged the wrong amount";
            ASSERT_EQ(game.sounds.plays(SoundId::Click), clicksBefore + 1) << "frame " << frameIndex;
            ASSERT_EQ(game.sounds.plays(SoundId::Buy), buysBefore + 1) << "frame " << frameIndex;
            ++bought[purchase.label];
            if (bought.size() == everyRow.size() && !everyRowBoughtBy)
                everyRowBoughtBy = frameIndex;
        }

        const auto drawStarted = std::chrono::steady_clock::now();
        if (offscreen)
        {
            // drawFrame's steps, into the small target instead of the window.
            drawWorldAndHud(*offscreen, state, game.renderResources);
            game.gui.render(*offscreen);
            drawLogo(*offscreen, game.logoTexture, state.deltaTimeMs);
            offscreen->display();
        }
        else
        {
            drawFrame(game.window, state, game.renderResources, game.gui);
        }
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStarted).count();
        game.window.setTitle(formatFpsTitle(framesPerSecond(game.fpsClock.getElapsedTime())).text.data());

        const std::string broken = findBrokenInvariant(state, targetAtTopUp, player.fingersDown());
        ASSERT_EQ(broken, "") << "frame " << frameIndex << " (time step " << state.deltaTimeMs << " ms)";

        if (traceEvery > 0 && frameIndex % traceEvery == 0)
            std::cout << frameIndex << ": window " << game.window.getSize().x << "x" << game.window.getSize().y << " money "
                      << state.money << " pops " << game.sounds.pops() << " collapsed " << test::isShopWindowCollapsed()
                      << " rows " << test::shownShopRowCount(game.guiFont) << " target "
                      << (shopTarget ? describe(*shopTarget) : "-") << " f4 " << script.input.f4Key << " camera " << state.cameraX
                      << " drawing so far " << drawSeconds << " s" << std::endl;
        mostBubbles   = std::max(mostBubbles, state.bubbles.size());
        mostCats      = std::max(mostCats, state.cats.size());
        mostParticles = std::max(mostParticles, state.particles.size());
    }

    const double       seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream summary;
    summary << frames << " frames in " << seconds << " s (world " << worldSeconds << " s, drawing " << drawSeconds
            << " s); up to " << mostBubbles << " bubbles, " << mostCats << " cats, " << mostParticles << " particles; "
            << game.sounds.pops() << " pops, " << resizes << " resizes, " << player.shopClicks() << " shop clicks";
    if (everyRowBoughtBy)
        summary << ", every row bought by frame " << *everyRowBoughtBy;
    summary << "; purchases:";
    for (const auto& [label, count] : bought)
        summary << " \"" << label << "\" " << count;
    std::cout << summary.str() << std::endl;
    ::testing::Test::RecordProperty("summary", summary.str());

    // Long enough runs reach the end of the unlock chain and buy every row
    // (by frame 392 to 719 with seven different scripts).
    if (frames >= 1000)
    {
        for (const char* label : everyRow)
            EXPECT_GT(bought[label], 0u) << "\"" << label << "\" was never bought in " << frames << " frames";
    }
}
} // namespace
} // namespace wf
