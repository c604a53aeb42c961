/*
 * Advances each cat through its frame and carries out purchases and dragging. The shared thread is
 * cooldownTimer: updateOneCat counts it up by the frame time, and at the kind's cooldown the cat
 * acts on a bubble or, for a witch, on the other cats. Dragging holds the timer at a negative
 * value, which keeps a carried cat from acting and makes it half transparent. dragTimer decides
 * separately which cats follow the pointer; buyCat starts it high so that a new cat follows at
 * once.
 */
#include "game/Cats.hpp"

#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Particles.hpp"
#include "game/Popping.hpp"
#include "game/Pulse.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"
#include "game/Sound.hpp"
#include "gfx/Font.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string_view>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace wf
{
namespace
{
// A cat follows the pointer while its dragTimer is above this. Held in 16 ms frames, a timer that
// starts at 0 passes it on the 16th frame, at 256.
constexpr float        dragPickUpMs      = 250.f;
// Set again on every dragged frame, so a dropped cat first needs 1000 ms to get back to 0 and then
// its whole cooldown before it acts.
constexpr float        draggedCooldownMs = -1000.f;
// Far above dragPickUpMs: a new cat follows the pointer with no button held for about 2750 ms,
// until the timer has run down to 250, unless a press or another purchase zeroes it sooner.
constexpr float        newCatDragTimerMs = 3000.f;
constexpr float        nameTextOffsetY   = 48.f;
constexpr float        statusTextOffsetY = 68.f;
constexpr float        pawGlideRate      = 0.01f;
constexpr float        wobbleRate        = 0.002f;
constexpr float        bobAmplitude      = 7.5f;
constexpr float        statusPulseBump   = 1.5f;
constexpr float        pawAngleOffset    = 0.7853982f;
constexpr std::uint8_t heldAlpha         = 128;
// The fade stops once the paw's alpha is below this, so a faint remainder can stay. With 16 ms
// frames it loses 8 a frame: 255 reaches 15, then 7, and stays at 7.
constexpr std::uint8_t fadeMinAlpha      = 11;

const sf::Color catTextOutline{50, 84, 135, 255};

constexpr std::string_view statusSuffix(CatType type)
{
    switch (type)
    {
        case CatType::Normal: return " pops";
        case CatType::Uni: return " shines";
        case CatType::Devil: return " IEDs";
        case CatType::Witch: return " hexes";
        case CatType::Astro: break;
    }
    return {};
}

// The origin is the middle of the rectangle, so position means the sprite's centre. The starting
// position is only a stand-by: updateOneCat puts the body in place, and the paw glides away from
// here.
Sprite makeCatSprite(const sf::FloatRect& rect, float scale)
{
    Sprite sprite;
    sprite.position        = {200.f, 200.f};
    sprite.scale           = {scale, scale};
    sprite.origin          = {rect.width / 2.f, rect.height / 2.f};
    sprite.rotationRadians = 0.f;
    sprite.textureRect     = rect;
    sprite.color           = sf::Color::White;
    return sprite;
}

Text makeCatText(const Font& font, std::string_view string, unsigned int size, float outline)
{
    Text text(font, string, size);
    text.setLetterSpacing(1.f);
    text.setLineSpacing(1.f);
    text.setStyle(Text::Regular);
    text.setFillColor(sf::Color::White);
    text.setOutlineColor(catTextOutline);
    text.setOutlineThickness(outline);
    return text;
}

float squaredLength(sf::Vector2f v)
{
    return v.x * v.x + v.y * v.y;
}

float pawAngleTowards(sf::Vector2f from, sf::Vector2f to)
{
    // The offset is 45 degrees in radians, so a target straight to the right, where atan2 gives 0,
    // turns the paw by 45 degrees.
    return std::atan2(to.y - from.y, to.x - from.x) + pawAngleOffset;
}

// The origin depends on the size of the string, which changes as the count grows, so it is worked
// out again at every call.
void placeCentred(Text& text, sf::Vector2f position)
{
    text.setPosition(position);
    const sf::FloatRect bounds = text.getLocalBounds();
    text.setOrigin({bounds.width / 2.f, bounds.height / 2.f});
}

// Called every frame for every cat, so it formats only when the count
// changed, on the stack.
void refreshStatusString(Cat& cat)
{
    const std::string_view suffix = statusSuffix(cat.type);
    if (suffix.empty() || cat.statusHits == cat.hits)
        return;
    // A new cat starts at -1, which no count of 0 or more equals, so the first call writes "0
    // pops" even though nothing has been hit yet.
    cat.statusHits = cat.hits;

    char                   buffer[48];
    const int              length = std::snprintf(buffer, sizeof(buffer), "%d%.*s", static_cast<int>(cat.hits),
                                                  static_cast<int>(suffix.size()), suffix.data());
    // snprintf returns the length the full text would have had, or a negative number on failure.
    // Clamping to 0..47 keeps the view inside the buffer in both cases.
    const std::string_view wanted(buffer, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof(buffer)) - 1)));
    if (cat.statusText.getString() != wanted)
        cat.statusText.setString(wanted);
}

// The body's bounds include the bob of the previous frame; left and top
// edges count as inside, right and bottom do not.
bool bodyContains(const Cat& cat, sf::Vector2f point)
{
    const sf::FloatRect bounds = getGlobalBounds(cat.bodySprite);
    return point.x >= bounds.left && point.x < bounds.left + bounds.width && point.y >= bounds.top &&
           point.y < bounds.top + bounds.height;
}

sf::Vector2f touchWorldPosition(const GameState& state, const RealtimeInput& input)
{
    return mapPixelToCoords(sf::Vector2i(state.lastTouchPosition), state.worldView, input.windowSize);
}

// updateOneCat draws the text at 1 + 0.2 * statusPulseScale, so a bump of 1.5 stands for 1.3 times
// the normal size before decayPulse reduces it.
void startStatusPulse(Cat& cat)
{
    cat.statusPulseScale    = statusPulseBump;
    cat.statusPulseRotation = getRndFloat(-0.3f, 0.3f);
}

// The paw jumps to the target in one step; the glide in updateOneCat then brings it back over the
// following frames. The angle is taken from cat.position, which does not bob, and not from the
// body sprite.
void reachFor(Cat& cat, sf::Vector2f target)
{
    cat.pawSprite.position        = target;
    cat.pawSprite.color.a         = 255;
    cat.pawSprite.rotationRadians = pawAngleTowards(cat.position, target);
}

// Returns the number of bubbles when none is in reach. Only a Uni is limited to Normal bubbles, so
// it passes over stars and bombs; the other kinds take whatever comes first in the list.
std::size_t findTargetBubble(const GameState& state, const Cat& cat, float range)
{
    return firstBubbleInCircle(state.bubbles, cat.position + cat.rangeOffset, range, cat.type == CatType::Uni);
}

void actOnBubble(GameState& state, Cat& cat, float range, const GameResources& resources)
{
    const std::size_t index = findTargetBubble(state, cat, range);
    if (index == state.bubbles.size())
        return; // stays ready at its cooldown until something drifts in

    // Has to come before the switch: the Normal case respawns the bubble at a random place, and
    // the paw would then reach for the new one.
    reachFor(cat, state.bubbles[index].position);

    switch (cat.type)
    {
        case CatType::Normal:
        {
            // Copy what the pop needs: a bomb's blast respawns other bubbles.
            const BubbleType   type     = state.bubbles[index].type;
            const sf::Vector2f position = state.bubbles[index].position;
            const u64          reward   = state.bubbleValueByType[static_cast<std::size_t>(type)];
            addMoney(state, reward);
            popBubble(state, type, reward, 1, position.x, position.y, resources);
            respawnBubble(state.bubbles[index], resources.rects.bubble.width);
            break;
        }
        case CatType::Uni:
        {
            Bubble& bubble    = state.bubbles[index];
            bubble.type       = BubbleType::Star;
            // Negative y is upwards. updateBubble adds 0.00005 per millisecond, so with nothing
            // else acting on it a star started at -0.1 rises for 2000 ms, about 100 units, before
            // it sinks again.
            bubble.velocity.y = getRndFloat(-0.1f, -0.05f);
            resources.sounds.play(SoundId::Shine);
            spawnShineSparkle(state.particles, bubble.position);
            break;
        }
        case CatType::Devil:
        {
            Bubble& bubble = state.bubbles[index];
            bubble.type    = BubbleType::Bomb;
            // Added to the present speed, not put in its place, so a bubble that was already
            // sinking drops faster still.
            bubble.velocity.y += getRndFloat(0.1f, 0.2f);
            resources.sounds.play(SoundId::MakeBomb);
            spawnDevilSpark(state.particles, bubble.position);
            break;
        }
        // Witches are sent to hexCatsInRange by updateOneCat and buyCat refuses Astro; the labels
        // keep the switch complete.
        case CatType::Witch:
        case CatType::Astro: break;
    }

    startStatusPulse(cat);
    cat.hits += 1;
    cat.cooldownTimer = 0.f;
}

// Fills up the cooldown of every non-witch cat in range. Unlike actOnBubble, it restarts the
// witch's own cooldown even when it reached nobody, so she waits a full turn before the next try.
void hexCatsInRange(GameState& state, std::size_t witchIndex, float range, const GameResources& resources)
{
    const sf::Vector2f witchPosition = state.cats[witchIndex].position;
    const float        rangeSquared  = range * range;

    i32  count     = 0;
    bool pawPlaced = false;
    for (Cat& other : state.cats)
    {
        if (other.type == CatType::Witch)
            continue; // the witch herself and every other witch
        // A cat exactly at the range still counts, whereas firstBubbleInCircle leaves out a bubble
        // at exactly that distance.
        if (squaredLength(other.position - witchPosition) > rangeSquared)
            continue;

        // A full timer makes the cat act at its next updateOneCat: still in this frame if it
        // stands after the witch in state.cats, in the next frame if it stands before her.
        other.cooldownTimer = state.catCooldownByType[static_cast<std::size_t>(other.type)];

        // The paw can point at one cat only. Each cat in range gets a draw until one succeeds, so
        // with even draws the first of three is chosen half the time, the second a quarter, the
        // third an eighth, and otherwise the paw stays where it is.
        if (!pawPlaced && getRndFloat(0.f, 100.f) > 50.f)
        {
            pawPlaced = true;
            reachFor(state.cats[witchIndex], other.position);
        }

        ++count;
        spawnHexSparkle(state.particles, other.position);
    }

    Cat& witch = state.cats[witchIndex];
    if (count > 0)
    {
        resources.sounds.play(SoundId::Hex);
        startStatusPulse(witch);
        witch.hits += count;
    }
    witch.cooldownTimer = 0.f;
}

void updateOneCat(GameState& state, std::size_t index, const GameResources& resources)
{
    Cat&        cat = state.cats[index];
    const float dt  = state.deltaTimeMs;

    placeCentred(cat.nameText, cat.position + sf::Vector2f{0.f, nameTextOffsetY});
    placeCentred(cat.statusText, cat.position + sf::Vector2f{0.f, statusTextOffsetY});
    refreshStatusString(cat);

    const float cooldown = state.catCooldownByType[static_cast<std::size_t>(cat.type)];
    const float range    = state.catRangeByType[static_cast<std::size_t>(cat.type)];

    // The body sprite still has the previous frame's bob here, as it is moved further down, so the
    // paw's rest point trails it by one frame.
    const sf::Vector2f pawRest = cat.bodySprite.position + sf::Vector2f{-20.f, 20.f};
    // 1 % of the way per millisecond, capped at the whole way: a frame of
    // 100 ms or more simply arrives. Up to 100 ms the cap changes nothing.
    // Without it a longer step would overshoot the rest point, and from
    // 200 ms on land further away each frame, until a few long stalls in a
    // row (the window dragged, the machine asleep) sent the paw to infinity.
    const float glide = std::min(pawGlideRate * dt, 1.f);
    cat.pawSprite.position += glide * (pawRest - cat.pawSprite.position);

    // Dragging is what makes the timer negative. Once it is back at 0 the body turns opaque, but
    // the paw keeps its lower alpha until reachFor resets it or the fade below takes it further.
    if (cat.cooldownTimer < 0.f)
    {
        cat.pawSprite.color.a  = heldAlpha;
        cat.bodySprite.color.a = heldAlpha;
    }
    else
    {
        cat.bodySprite.color.a = 255;
    }

    // A long frame would take more than the alpha has left; stop at fully
    // transparent instead of letting the byte wrap and the paw flash back.
    if (cat.cooldownTimer == cooldown && cat.pawSprite.color.a >= fadeMinAlpha)
    {
        // The exact comparison above works because a waiting cat's timer is stored as the cooldown
        // itself by the min below, so the paw fades only while the cat is ready and has found
        // nothing to do.
        const float step      = std::trunc(dt * 0.5f);
        const float alpha     = static_cast<float>(cat.pawSprite.color.a);
        cat.pawSprite.color.a = static_cast<std::uint8_t>(step >= alpha ? 0.f : alpha - step);
    }

    decayPulse(cat.statusPulseScale, cat.statusPulseRotation, dt);
    const float statusScale = 1.f + 0.2f * cat.statusPulseScale;
    cat.statusText.setScale({statusScale, statusScale});
    cat.statusText.setRotation(cat.statusPulseRotation);

    cat.wobbleRadians += wobbleRate * dt;
    // Only the sprite bobs; cat.position stays put, so range tests and texts are steady. The angle
    // gains 0.004 per millisecond after doubling, which makes one bob last about 1571 ms.
    cat.bodySprite.position = {cat.position.x, cat.position.y + bobAmplitude * std::sin(2.f * cat.wobbleRadians)};

    const float t     = cat.cooldownTimer + dt;
    // Must be stored before the cat acts, because acting sets the timer to 0 and a later write
    // would undo that. With a cooldown of 1000, a timer at 990 and a 16 ms frame, t is 1006: 1000
    // is stored and the cat acts now. If it finds no target it stays at 1000 and tries again next
    // frame.
    cat.cooldownTimer = std::min(t, cooldown);
    if (t < cooldown)
        return;

    if (cat.type == CatType::Witch)
        hexCatsInRange(state, index, range, resources);
    else
        actOnBubble(state, cat, range, resources);
}

// Astro yields an empty rectangle here and in pawRectFor; buyCat turns that kind away before
// asking for either.
sf::FloatRect bodyRectFor(CatType type, const AtlasRects& rects)
{
    switch (type)
    {
        case CatType::Normal: return rects.cat;
        case CatType::Uni: return rects.unicat;
        case CatType::Devil: return rects.devilcat;
        case CatType::Witch: return rects.witchcat;
        case CatType::Astro: break;
    }
    return {};
}

sf::FloatRect pawRectFor(CatType type, const AtlasRects& rects)
{
    switch (type)
    {
        case CatType::Normal: return rects.catPaw;
        case CatType::Uni: return rects.unicatPaw;
        case CatType::Devil: return rects.devilcatPaw;
        case CatType::Witch: return rects.witchcatPaw;
        case CatType::Astro: break;
    }
    return {};
}

// Shifts the centre of the search circle away from the cat. World y grows downwards, so Uni
// searches around a point 100 above itself and Devil around one 100 below.
sf::Vector2f rangeOffsetFor(CatType type)
{
    switch (type)
    {
        case CatType::Uni: return {0.f, -100.f};
        case CatType::Devil: return {0.f, 100.f};
        case CatType::Normal:
        case CatType::Witch:
        case CatType::Astro: break;
    }
    return {0.f, 0.f};
}
} // namespace

const std::vector<std::string>& catNameList()
{
    static const std::vector<std::string> names{
        "Gorgonzola",   "Provolino",  "Pistacchietto", "Ricottina",  "Mozzarellina", "Tiramisu",   "Cannolino",   "Biscottino",
        "Cannolina",    "Biscottina", "Pistacchietta", "Provolina",  "Arancino",     "Limoncello", "Ciabatta",    "Focaccina",
        "Amaretto",     "Pallino",    "Birillo",       "Trottola",   "Baffo",        "Poldo",      "Fuffi",       "Birba",
        "Ciccio",       "Pippo",      "Tappo",         "Briciola",   "Braciola",     "Pulce",      "Pralino",     "Bolla",
        "Fragolina",    "Luppolo",    "Sirena",        "Polvere",    "Stellina",     "Lunetta",    "Briciolo",    "Fiammetta",
        "Nuvoletta",    "Scintilla",  "Piuma",         "Fulmine",    "Arcobaleno",   "Stelluccia", "Lucciola",    "Pepita",
        "Fiocco",       "Girandola",  "Bombetta",      "Fusillo",    "Cicciobello",  "Palloncino", "Ciambellino", "Zuppolo",
        "Friscello",    "Polpettino", "Gnocchetta",    "Bucatino",   "Nutella",      "Vespa",      "Mandolino",   "Ferrari",
        "Sfogliatello", "Espresso",   "Sir",           "Nocciolina", "Fluffy",       "Cassatino",  "Crostolo",    "Zeppola",
        "Meringhina",   "Pupi",       "Pupetta",       "Genitore 1", "Genitore 2",   "Stonks",     "Carotina",    "Waffle",
        "Pancake",      "Muffin",     "Cupcake",       "Donut",      "Jinx",         "Miao",       "Tortellone",  "Granita",
        "Leone",        "Pangocciolo"};
    return names;
}

std::vector<std::string> makeShuffledCatNames()
{
    // A copy, since the shuffle reorders in place and catNameList hands out one list shared by all
    // callers.
    std::vector<std::string> names = catNameList();
    std::random_device       device;
    std::mt19937             engine(device());
    std::shuffle(names.begin(), names.end(), engine);
    return names;
}

// Names repeat once all are used: with three names, counter 4 gives index 1. The check for an
// empty list must precede the modulo, which would otherwise divide by zero. The result refers into
// state.catNames, so it holds only as long as that vector is left alone.
const std::string& getNextCatName(GameState& state)
{
    static const std::string noName;
    const u32                index = state.nextCatName;
    state.nextCatName += 1;
    if (state.catNames.empty())
        return noName;
    return state.catNames[index % state.catNames.size()];
}

// Takes the next name, so every call moves state.nextCatName on. statusHits is left out on purpose
// of its default -1, which makes the first refreshStatusString write the text.
Cat makeCat(GameState& state, CatType type, sf::Vector2f rangeOffset, const sf::FloatRect& bodyRect, const sf::FloatRect& pawRect,
            const Font& font)
{
    const std::string& name = getNextCatName(state);

    return Cat{.type                = type,
               .position            = state.mouseWorldPosition,
               .rangeOffset         = rangeOffset,
               .wobbleRadians       = 0.f,
               .bodySprite          = makeCatSprite(bodyRect, 0.2f),
               .pawSprite           = makeCatSprite(pawRect, 0.1f),
               .cooldownTimer       = 0.f,
               .nameText            = makeCatText(font, name, 24, 1.5f),
               .statusText          = makeCatText(font, "", 16, 1.f),
               .statusPulseScale    = 0.f,
               .statusPulseRotation = 0.f,
               .dragTimer           = newCatDragTimerMs,
               .hits                = 0};
}

void buyCat(GameState& state, CatType type, const GameResources& resources)
{
    // The shop sells no astro cat and there are no images to draw one with.
    if (type == CatType::Astro)
        return;

    // Every cat above the threshold is moved to the pointer, so without this one still being
    // carried would travel along with the new cat and land on the same spot.
    for (Cat& cat : state.cats)
        cat.dragTimer = 0.f;

    // Growing the vector can move all cats in memory, so no reference to a cat may be held across
    // a purchase.
    state.cats.push_back(makeCat(state, type, rangeOffsetFor(type), bodyRectFor(type, resources.rects),
                                 pawRectFor(type, resources.rects), resources.font));
    state.catDragEnabled = true;
}

// Each call flips catDragEnabled. After a purchase the first press drops the new cat where it is
// and switches mouse dragging off; the next press switches it on again, so that holding the button
// over a cat can pick it up.
void catLeftPressHook(GameState& state)
{
    if (state.catDragEnabled)
    {
        for (Cat& cat : state.cats)
            cat.dragTimer = 0.f;
        state.catDragEnabled = false;
    }
    else
    {
        state.catDragEnabled = true;
    }
}

// Works in two passes: the first adjusts the timers by what is held, the second moves each cat
// whose timer is above dragPickUpMs. Touch can hold a cat whether or not catDragEnabled is set.
void updateCatDragging(GameState& state, const RealtimeInput& input)
{
    const float dt = state.deltaTimeMs;

    const bool         mouseCanHold = state.catDragEnabled && input.leftButton;
    const sf::Vector2f touchPoint   = state.usingTouch ? touchWorldPosition(state, input) : sf::Vector2f{};

    for (Cat& cat : state.cats)
    {
        const bool held =
            (mouseCanHold && bodyContains(cat, state.mouseWorldPosition)) || (state.usingTouch && bodyContains(cat, touchPoint));
        if (held)
        {
            // The timer stops growing at the threshold, so a released cat is let go almost at
            // once: from 256 a 16 ms frame takes it to 240.
            if (cat.dragTimer < dragPickUpMs)
                cat.dragTimer += dt;
            break; // overlapping cats: only the oldest one is held
        }
        if (cat.dragTimer > 0.f)
            cat.dragTimer -= dt;
    }

    const sf::Vector2f target = state.usingTouch ? touchPoint : state.mouseWorldPosition;
    const sf::Vector2f clamped{std::clamp(target.x, 0.f, boundaries.x), std::clamp(target.y, 0.f, boundaries.y)};
    for (Cat& cat : state.cats)
    {
        if (cat.dragTimer <= dragPickUpMs)
            continue;
        cat.cooldownTimer = draggedCooldownMs;
        cat.position      = clamped;
    }
}

// Gives the lowest index whose centre lies strictly inside the circle, or bubbles.size() when
// there is none; callers must check for that before indexing. The bubble's own radius plays no
// part, and a range of 0 finds nothing.
std::size_t firstBubbleInCircle(const std::vector<Bubble>& bubbles, sf::Vector2f centre, float range, bool normalOnly)
{
    const float       rangeSquared = range * range;
    const std::size_t count        = bubbles.size();
    std::size_t       i            = 0;
#if defined(__SSE2__)
    // A ready cat with nothing in reach looks through the whole field every
    // frame: four bubbles a test, each lane the arithmetic below, and the
    // lowest lane that hits is the first.
    const __m128 x0    = _mm_set1_ps(centre.x);
    const __m128 y0    = _mm_set1_ps(centre.y);
    const __m128 limit = _mm_set1_ps(rangeSquared);
    for (; i + 4 <= count; i += 4)
    {
        const Bubble*     b    = &bubbles[i];
        const FourBubbles four = loadFourBubbles(b);
        const __m128      dx   = _mm_sub_ps(four.x, x0);
        const __m128      dy   = _mm_sub_ps(four.y, y0);
        const __m128      d2   = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        // Bit n of the mask belongs to bubble i + n.
        unsigned          hits = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(d2, limit)));
        if (hits == 0)
            continue;
        if (normalOnly)
            for (unsigned lane = 0; lane < 4; ++lane)
                if (b[lane].type != BubbleType::Normal)
                    hits &= ~(1u << lane);
        // The filter may have cleared every bit, and __builtin_ctz is undefined for 0. If lanes 2
        // and 3 are in range and lane 2 is a star, 1100 becomes 1000 in binary and the result is i
        // + 3.
        if (hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    // Takes the last one to three bubbles after the blocks of four, or all of them without SSE2.
    for (; i < count; ++i)
    {
        const Bubble& bubble = bubbles[i];
        if (normalOnly && bubble.type != BubbleType::Normal)
            continue;
        if (squaredLength(bubble.position - centre) < rangeSquared)
            return i;
    }
    return count;
}

// updateOneCat keeps a reference into state.cats while it works, so nothing called from it may add
// or remove cats.
void updateCats(GameState& state, const GameResources& resources)
{
    // By index: a witch reaches into the other cats while one is updated.
    for (std::size_t i = 0; i < state.cats.size(); ++i)
        updateOneCat(state, i, resources);
}
} // namespace wf
