#include "game/Shop.hpp"

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Resources.hpp"
#include "game/Sound.hpp"
#include "platform/ImGuiBinding.hpp"

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace wf
{
namespace
{
// 2^64 is exactly representable as a float; every float below it fits.
constexpr float twoToThe64 = 18446744073709551616.f;

// Truncation toward zero that never leaves the range of u64: casting an
// out-of-range float to an integer is undefined, and a price or bubble
// target grown past 2^64 must stay huge rather than wrap to something small.
[[nodiscard]] u64 truncateToU64(float value)
{
    if (!(value < twoToThe64)) // also catches NaN
        return unpayablePrice;
    if (value <= 0.f)
        return 0;
    return static_cast<u64>(value);
}

struct CatCounts
{
    i32 normal{0};
    i32 uni{0};
    i32 devil{0};
    i32 witch{0};
};

[[nodiscard]] CatCounts countCats(const GameState& state)
{
    CatCounts counts;
    for (const Cat& cat : state.cats)
    {
        switch (cat.type)
        {
            case CatType::Normal: ++counts.normal; break;
            case CatType::Uni: ++counts.uni; break;
            case CatType::Devil: ++counts.devil; break;
            case CatType::Witch: ++counts.witch; break;
            case CatType::Astro: break; // never sold, never counted
        }
    }
    return counts;
}

[[nodiscard]] std::size_t typeIndex(CatType type)
{
    return static_cast<std::size_t>(type);
}

// The Menu's top-right corner stays this far from the window's right and
// top edges.
constexpr float menuMarginPx = 15.f;

// Longest value label: two 20-digit amounts with "$" and " | ", or a
// 39-digit float with ".00px"; anything longer is cut, never overrun.
using LabelBuffer = char[128];

// The cooldown and range upgrades of one kind of cat. The constant in the
// cooldown price is that kind's starting cooldown, so every cooldown row
// starts at the same price and climbs with each 5 % cut.
void upgradeRows(GameState& state, SoundPlayer& sounds, CatType type, const char* cooldownLabel, const char* rangeLabel,
                 float startCooldown, LabelBuffer& valueLabel)
{
    float& cooldown = state.catCooldownByType[typeIndex(type)];
    std::snprintf(valueLabel, sizeof(valueLabel), "%.2fs", static_cast<double>(cooldown / 1000.f));
    if (shopRow(state, sounds, cooldownLabel, valueLabel, 20.f, 1.25f, (startCooldown - cooldown) / 35.f + 13.f))
        cooldown *= 0.95f;

    float& range = state.catRangeByType[typeIndex(type)];
    std::snprintf(valueLabel, sizeof(valueLabel), "%.2fpx", static_cast<double>(range));
    if (shopRow(state, sounds, rangeLabel, valueLabel, 18.f, 1.75f, range / 15.f))
        range *= 1.05f;
}
} // namespace

u64 shopPrice(float basePrice, float growth, float exponent)
{
    const float power = std::pow(growth, exponent); // float overload: single precision
    return truncateToU64(basePrice * power);
}

bool shopRow(GameState& state, SoundPlayer& sounds, const char* label, const char* valueLabel, float basePrice, float growth,
             float exponent)
{
    const u64 price = shopPrice(basePrice, growth, exponent);

    // "$" + 20 digits + "##" + the longest label fits with room to spare.
    char buttonLabel[96];
    std::snprintf(buttonLabel, sizeof(buttonLabel), "$%zu##%s", static_cast<std::size_t>(price), label);

    // Equal money is enough. The saturated price stays out of reach even of
    // a saturated balance, so an overflowing price is never paid.
    const bool affordable = state.money >= price && price != unpayablePrice;

    ImGui::BeginDisabled(!affordable);
    ImGui::Text("%s", label);
    ImGui::SameLine();
    ImGui::SetCursorPosX(250.f); // all buttons in one column

    bool bought = false;
    if (ImGui::Button(buttonLabel) && affordable)
    {
        sounds.play(SoundId::Click);
        sounds.play(SoundId::Buy);
        state.money -= price;
        bought = true;
    }

    ImGui::SetWindowFontScale(0.5f);
    ImGui::SameLine();
    ImGui::Text("%s", valueLabel);
    ImGui::SetWindowFontScale(1.f);
    ImGui::EndDisabled();
    return bought;
}

void shopRows(GameState& state, const GameResources& resources)
{
    SoundPlayer& sounds = resources.sounds;

    // Counted once: a cat bought below only opens the rows that depend on
    // counts from the next frame on.
    const CatCounts count = countCats(state);

    LabelBuffer valueLabel;

    if (!state.comboUnlocked)
    {
        valueLabel[0] = '\0';
        if (shopRow(state, sounds, "Combo", valueLabel, 10.f, 1.f, 1.f))
        {
            state.comboUnlocked = true;
            state.comboCount    = 0;
        }
    }

    if (state.comboUnlocked)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%.2fs", static_cast<double>(state.comboDuration / 1000.f));
        if (shopRow(state, sounds, "Longer combo", valueLabel, 2.f, 1.5f, state.comboDuration / 100.f))
        {
            state.comboDuration *= 1.15f;
            state.longerComboBought = true;
        }
    }

    if (count.normal > 0 && state.longerComboBought)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%zu bubbles", static_cast<std::size_t>(state.targetBubbleCount));
        const float target = static_cast<float>(state.targetBubbleCount);
        if (shopRow(state, sounds, "More bubbles", valueLabel, 25.f, 1.7f, target / 100.f))
        {
            state.targetBubbleCount = truncateToU64(target * 1.25f);
            state.moreBubblesBought = true;
        }
    }

    if (count.uni >= 3 && state.moreBubblesBought)
    {
        auto& values = state.bubbleValueByType;
        std::snprintf(valueLabel, sizeof(valueLabel), "$%zu | $%zu", static_cast<std::size_t>(values[0]),
                      static_cast<std::size_t>(values[1]));
        if (shopRow(state, sounds, "Bubble value", valueLabel, 500.f, 1.75f, static_cast<float>(values[0])))
        {
            values[0] += 1; // Normal
            values[1] += 5; // Star; the bomb's base value never changes
        }
    }

    if (state.comboUnlocked)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%d cats", count.normal);
        if (shopRow(state, sounds, "Cat", valueLabel, 35.f, 1.5f, static_cast<float>(count.normal)))
            buyCat(state, CatType::Normal, resources);

        if (count.uni > 0 && count.normal > 0 && state.moreBubblesBought)
            upgradeRows(state, sounds, CatType::Normal, "Cat cooldown", "Cat range", 1000.f, valueLabel);
    }

    if (count.normal >= 3 && state.moreBubblesBought)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%d unicats", count.uni);
        if (shopRow(state, sounds, "Unicat", valueLabel, 250.f, 1.5f, static_cast<float>(count.uni)))
            buyCat(state, CatType::Uni, resources);

        if (count.devil > 0 && count.uni >= 2)
            upgradeRows(state, sounds, CatType::Uni, "Unicat cooldown", "Unicat range", 2000.f, valueLabel);
    }

    if (count.uni >= 3)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%d devilcats", count.devil);
        if (shopRow(state, sounds, "Devilcat", valueLabel, 1000.f, 1.5f, static_cast<float>(count.devil)))
            buyCat(state, CatType::Devil, resources);

        if (count.devil >= 2 && count.witch > 0)
            upgradeRows(state, sounds, CatType::Devil, "Devilcat cooldown", "Devilcat range", 5000.f, valueLabel);
    }

    if (count.devil >= 3)
    {
        std::snprintf(valueLabel, sizeof(valueLabel), "%d witch cats", count.witch);
        if (shopRow(state, sounds, "Witch cat", valueLabel, 10000.f, 1.5f, static_cast<float>(count.witch)))
            buyCat(state, CatType::Witch, resources);

        if (count.witch >= 2)
            upgradeRows(state, sounds, CatType::Witch, "Witch cat cooldown", "Witch cat range", 1000.f, valueLabel);
    }
}

void beginShopWindow(ImFont* guiFont)
{
    // No condition: the placement is re-applied every frame, so the window
    // cannot be dragged away from the top-right corner. The corner follows
    // the window's current width (1351 in the 1366-pixel window the game
    // opens): pinned to a fixed x, a narrowed window would lose the shop.
    const float right = ImGui::GetIO().DisplaySize.x - menuMarginPx;
    ImGui::SetNextWindowPos(ImVec2(right, menuMarginPx), ImGuiCond_None, ImVec2(1.f, 0.f));

    if (guiFont != nullptr)
        ImGui::PushFont(guiFont);

    // Rows are submitted even while the window is collapsed; ImGui skips them.
    ImGui::Begin("Menu", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
}

void endShopWindow(ImFont* guiFont)
{
    ImGui::End();
    if (guiFont != nullptr)
        ImGui::PopFont();
}

void shopWindow(GameState& state, const GameResources& resources, ImFont* guiFont)
{
    beginShopWindow(guiFont);
    shopRows(state, resources);
    endShopWindow(guiFont);
}

void shopStep(GameState& state, const GameResources& resources, GuiBinding& gui, sf::RenderWindow& window, ImFont* guiFont)
{
    gui.update(window, state.frameTime);
    shopWindow(state, resources, guiFont);
}
} // namespace wf
