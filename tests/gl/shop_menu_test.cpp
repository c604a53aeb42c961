// The "Menu" window driven headless: a real Dear ImGui context with its own
// font atlas, the rows logged as text while they are built, and buttons
// pressed with the mouse. Cats carry texts, and texts need the game font
// uploaded into an atlas, hence the hidden GL context.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Resources.hpp"
#include "game/Shop.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/GameAssets.hpp"
#include "support/HeadlessGui.hpp"
#include "support/KeepDisplayOpen.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Context.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::gameFontPath;
using test::makeAtlasTexture;
using test::openGameFont;

[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

using Row = test::ShownShopRow;

std::vector<std::string> labels(const std::vector<Row>& rows)
{
    std::vector<std::string> result;
    for (const Row& row : rows)
        result.push_back(row.label);
    return result;
}

const Row* findRow(const std::vector<Row>& rows, const std::string& label)
{
    for (const Row& row : rows)
        if (row.label == label)
            return &row;
    return nullptr;
}

class ShopMenu : public ::testing::Test
{
protected:
    ShopMenu()
    {
        state.catNames           = catNameList();
        state.mouseWorldPosition = {300.f, 400.f};

        // Let the auto-resizing window settle where it belongs.
        frame(away, false);
        frame(away, false);
    }

    // One GUI frame with the mouse at `mouse`; returns the rows it showed.
    std::vector<Row> frame(ImVec2 mouse, bool leftDown)
    {
        lastRows = test::parseShownShopRows(gui.frameLog(state, resources, {mouse.x, mouse.y}, leftDown), test::BlankLines::Fail);
        return lastRows;
    }

    std::vector<Row> rows() { return frame(away, false); }

    // Where to put the mouse to press the row's button: walk down the
    // button column until ImGui reports the button as hovered (it does so
    // for disabled buttons as well).
    std::optional<ImVec2> locateButton(const std::string& label)
    {
        // The window sizes itself to its rows a frame late, and its corner
        // is pinned on the right: let it settle before measuring.
        rows();
        const std::vector<Row> shown = rows();
        const Row*             row   = findRow(shown, label);
        if (row == nullptr)
            return std::nullopt;

        const std::string buttonLabel = "$" + std::to_string(row->price) + "##" + label;
        ImGuiWindow*      window      = ImGui::FindWindowByName("Menu");
        const ImGuiID     buttonId    = ImGui::GetIDWithSeed(buttonLabel.c_str(), nullptr, window->ID);
        const ImVec2      origin      = window->Pos;
        const ImVec2      size        = window->Size;

        for (float y = origin.y; y < origin.y + size.y; y += 2.f)
        {
            const ImVec2 probe(origin.x + 254.f, y);
            frame(probe, false);
            if (ImGui::GetCurrentContext()->HoveredId == buttonId)
                return ImVec2(probe.x, y + 4.f); // a little inside, away from the edge
        }
        return std::nullopt;
    }

    // Presses and releases the row's button; returns the rows of the frame
    // in which the press took effect (the release), or an empty list when
    // the row is not shown.
    std::vector<Row> click(const std::string& label)
    {
        const std::optional<ImVec2> at = locateButton(label);
        if (!at)
        {
            ADD_FAILURE() << "no button for \"" << label << '"';
            return {};
        }
        frame(*at, false);
        frame(*at, true);
        std::vector<Row> released = frame(*at, false);
        frame(away, false);
        return released;
    }

    // Pays exactly the shown price (equal money is enough), after showing
    // that one less does nothing. Returns the price paid.
    u64 buyAtExactPrice(const std::string& label)
    {
        const std::vector<Row> shown = rows();
        const Row*             row   = findRow(shown, label);
        if (row == nullptr)
        {
            ADD_FAILURE() << "row \"" << label << "\" not shown";
            return 0;
        }
        const u64 price = row->price;

        state.money = price - 1;
        sounds.clear();
        click(label);
        EXPECT_EQ(state.money, price - 1) << label << " was sold for less than its price";
        EXPECT_TRUE(sounds.played().empty());

        state.money = price;
        click(label);
        EXPECT_EQ(state.money, 0u) << label;
        EXPECT_EQ(sounds.played(), (std::vector<SoundId>{SoundId::Click, SoundId::Buy})) << label;
        return price;
    }

    void addCats(CatType type, int count)
    {
        for (int i = 0; i < count; ++i)
            buyCat(state, type, resources);
        for (Cat& cat : state.cats)
            cat.dragTimer = 0.f;
        state.catDragEnabled = false;
    }

    static inline const ImVec2 away{5.f, 700.f};

    sf::Context                context;
    TextureAtlas               atlas{makeAtlasTexture()};
    Font                       font{openGameFont(atlas)};
    AtlasRects                 rects{};
    test::RecordingSoundPlayer sounds;
    GameResources              resources{rects, font, sounds};
    GameState                  state;
    std::vector<Row>           lastRows;

private:
    // Its own Dear ImGui context with the default font, made current.
    test::HeadlessGui gui;
};

TEST_F(ShopMenu, StartsWithOnlyComboWhichOpensLongerComboAndCatInTheSameFrame)
{
    EXPECT_EQ(rows(), (std::vector<Row>{{"Combo", 10, ""}}));

    state.comboCount = 4; // whatever the combo was, buying it starts afresh
    buyAtExactPrice("Combo");
    EXPECT_TRUE(state.comboUnlocked);
    EXPECT_EQ(state.comboCount, 0);

    // The frame of the purchase already shows what it opened.
    state.money                     = 10;
    state.comboUnlocked             = false;
    const std::vector<Row> released = click("Combo");
    EXPECT_EQ(released, (std::vector<Row>{{"Combo", 10, ""}, {"Longer combo", 22, "0.60s"}, {"Cat", 35, "0 cats"}}));
    EXPECT_EQ(rows(), (std::vector<Row>{{"Longer combo", 22, "0.60s"}, {"Cat", 35, "0 cats"}}));
}

// Every purchase of a row, paid at exactly its price: the prices and value
// texts the player sees one after the other.
class ShopPriceLadder;

struct PriceLadder
{
    const char* label;
    void (*setUp)(ShopPriceLadder&);
    std::vector<u64>         prices;
    std::vector<std::string> values; // the first ones, where they are known
};

class ShopPriceLadder : public ShopMenu, public ::testing::WithParamInterface<PriceLadder>
{
public:
    void unlock(bool moreBubbles)
    {
        state.comboUnlocked     = true;
        state.longerComboBought = true;
        state.moreBubblesBought = moreBubbles;
    }
    void cats(CatType type, int count) { addCats(type, count); }
};

void comboOnly(ShopPriceLadder& menu)
{
    menu.unlock(false);
}
void oneCat(ShopPriceLadder& menu)
{
    menu.unlock(false);
    menu.cats(CatType::Normal, 1);
}
void threeCats(ShopPriceLadder& menu)
{
    menu.unlock(true);
    menu.cats(CatType::Normal, 3);
}
void threeUnicats(ShopPriceLadder& menu)
{
    threeCats(menu);
    menu.cats(CatType::Uni, 3);
}
void threeDevilcats(ShopPriceLadder& menu)
{
    threeUnicats(menu);
    menu.cats(CatType::Devil, 3);
}
void everyUpgrade(ShopPriceLadder& menu)
{
    threeDevilcats(menu);
    menu.cats(CatType::Witch, 2);
}

TEST_P(ShopPriceLadder, ShowsAndChargesEachPriceInTurn)
{
    const PriceLadder& ladder = GetParam();
    ladder.setUp(*this);

    for (std::size_t i = 0; i < ladder.prices.size(); ++i)
    {
        const std::vector<Row> shown = rows();
        const Row*             row   = findRow(shown, ladder.label);
        ASSERT_NE(row, nullptr) << ladder.label << " purchase " << i;
        EXPECT_EQ(row->price, ladder.prices[i]) << ladder.label << " purchase " << i;
        if (i < ladder.values.size())
        {
            EXPECT_EQ(row->value, ladder.values[i]) << ladder.label << " purchase " << i;
        }
        buyAtExactPrice(ladder.label);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShopPriceLadder,
    ::testing::Values(
        PriceLadder{"Cat", comboOnly, {35, 52, 78, 118, 177, 265}, {"0 cats", "1 cats", "2 cats", "3 cats", "4 cats", "5 cats"}},
        PriceLadder{"Unicat", threeCats, {250, 375, 562, 843}, {"0 unicats", "1 unicats", "2 unicats", "3 unicats"}},
        PriceLadder{"Devilcat", threeUnicats, {1000, 1500, 2250, 3375}, {"0 devilcats", "1 devilcats"}},
        PriceLadder{"Witch cat", threeDevilcats, {10000, 15000, 22500, 33750}, {"0 witch cats", "1 witch cats"}},
        PriceLadder{"Longer combo", comboOnly, {22, 32, 49}, {"0.60s", "0.69s", "0.79s"}},
        PriceLadder{"More bubbles", oneCat, {94, 130, 198, 331}, {"250 bubbles", "312 bubbles", "390 bubbles", "487 bubbles"}},
        PriceLadder{"Bubble value", threeUnicats, {875, 1531}, {"$1 | $25", "$2 | $30"}},
        PriceLadder{"Cat cooldown", everyUpgrade, {363, 500, 677}, {"1.00s", "0.95s", "0.90s"}},
        // Each purchase adds (start - current) / 35 to the exponent, and 5 %
        // of a longer cooldown is more: these climb faster than the others.
        PriceLadder{"Unicat cooldown", everyUpgrade, {363, 688, 1261}, {"2.00s", "1.90s"}},
        PriceLadder{"Devilcat cooldown", everyUpgrade, {363, 1790, 8141}, {"5.00s", "4.75s"}},
        PriceLadder{"Witch cat cooldown", everyUpgrade, {363, 500, 677}, {"1.00s", "0.95s", "0.90s"}},
        PriceLadder{"Cat range", everyUpgrade, {646}, {"96.00px"}}, PriceLadder{"Unicat range", everyUpgrade, {195}, {"64.00px"}},
        PriceLadder{"Devilcat range", everyUpgrade, {107}, {"48.00px"}},
        PriceLadder{"Witch cat range", everyUpgrade, {253000}, {"256.00px"}}),
    [](const ::testing::TestParamInfo<PriceLadder>& info)
    {
        std::string name = info.param.label;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(ShopMenu, PurchasesChangeWhatTheyImprove)
{
    state.comboUnlocked     = true;
    state.longerComboBought = true;
    state.moreBubblesBought = true;
    addCats(CatType::Normal, 3);
    addCats(CatType::Uni, 3);
    addCats(CatType::Devil, 3);
    addCats(CatType::Witch, 2);
    state.money = std::numeric_limits<u64>::max() / 2;

    click("Longer combo");
    click("Longer combo");
    EXPECT_EQ(state.comboDuration, 793.5f);

    for (int i = 0; i < 4; ++i)
        click("More bubbles");
    EXPECT_EQ(state.targetBubbleCount, 608u); // 250, 312 (312.5 cut), 390, 487, 608

    click("Bubble value");
    EXPECT_EQ(state.bubbleValueByType, (std::array<u64, 3>{2, 30, 1}));

    click("Devilcat cooldown");
    click("Witch cat range");
    EXPECT_EQ(state.catCooldownByType, (std::array<float, 5>{1000.f, 2000.f, 5000.f * 0.95f, 1000.f, 1000.f}));
    EXPECT_EQ(state.catRangeByType, (std::array<float, 5>{96.f, 64.f, 48.f, 256.f * 1.05f, 96.f}));

    // A bought cat is the row's kind and hangs on the pointer.
    const std::size_t before = state.cats.size();
    click("Unicat");
    ASSERT_EQ(state.cats.size(), before + 1);
    EXPECT_EQ(state.cats.back().type, CatType::Uni);
    EXPECT_EQ(state.cats.back().rangeOffset, sf::Vector2f(0.f, -100.f));
    EXPECT_EQ(state.cats.back().position, state.mouseWorldPosition);
    EXPECT_TRUE(state.catDragEnabled);
}

TEST_F(ShopMenu, UnlockChainOpensRowsStepByStep)
{
    using Labels = std::vector<std::string>;
    EXPECT_EQ(labels(rows()), (Labels{"Combo"}));

    state.comboUnlocked = true;
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "Cat"}));

    addCats(CatType::Normal, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "Cat"})) << "More bubbles needs a longer combo too";
    state.longerComboBought = true;
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Cat"}));

    state.moreBubblesBought = true;
    addCats(CatType::Normal, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Cat"})) << "Unicat needs three cats";
    addCats(CatType::Normal, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Cat", "Unicat"}));

    addCats(CatType::Uni, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Cat", "Cat cooldown", "Cat range", "Unicat"}));

    addCats(CatType::Uni, 2);
    EXPECT_EQ(labels(rows()),
              (Labels{"Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range", "Unicat", "Devilcat"}));

    addCats(CatType::Devil, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range",
                                      "Unicat", "Unicat cooldown", "Unicat range", "Devilcat"}));

    addCats(CatType::Devil, 2);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range",
                                      "Unicat", "Unicat cooldown", "Unicat range", "Devilcat", "Witch cat"}));

    addCats(CatType::Witch, 1);
    EXPECT_EQ(labels(rows()),
              (Labels{"Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range", "Unicat",
                      "Unicat cooldown", "Unicat range", "Devilcat", "Devilcat cooldown", "Devilcat range", "Witch cat"}));

    addCats(CatType::Witch, 1);
    EXPECT_EQ(labels(rows()), (Labels{"Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range",
                                      "Unicat", "Unicat cooldown", "Unicat range", "Devilcat", "Devilcat cooldown",
                                      "Devilcat range", "Witch cat", "Witch cat cooldown", "Witch cat range"}));
}

TEST_F(ShopMenu, UpgradesOfAKindOfCatNeedThatKindsRow)
{
    // A devilcat and two unicats, but too few ordinary cats for the
    // "Unicat" row: its upgrades stay hidden with it.
    state.comboUnlocked     = true;
    state.longerComboBought = true;
    state.moreBubblesBought = true;
    addCats(CatType::Normal, 2);
    addCats(CatType::Uni, 2);
    addCats(CatType::Devil, 1);
    EXPECT_EQ(labels(rows()), (std::vector<std::string>{"Longer combo", "More bubbles", "Cat", "Cat cooldown", "Cat range"}));
}

TEST_F(ShopMenu, CountsAreTakenBeforeThePurchasesOfTheFrame)
{
    state.comboUnlocked     = true;
    state.longerComboBought = true;
    state.moreBubblesBought = true;
    addCats(CatType::Normal, 2);
    state.money = 1000;

    const std::vector<Row> released = click("Cat");
    ASSERT_EQ(state.cats.size(), 3u);
    EXPECT_EQ(findRow(released, "Unicat"), nullptr) << "the third cat opened Unicat in its own frame";
    EXPECT_NE(findRow(rows(), "Unicat"), nullptr);
}

TEST_F(ShopMenu, APurchaseIsSeenByTheRowsAfterItInTheSameFrame)
{
    state.comboUnlocked = true;
    addCats(CatType::Normal, 1);
    state.money = 22;

    const std::vector<Row> released = click("Longer combo");
    EXPECT_TRUE(state.longerComboBought);
    // The bought row itself was drawn before the purchase, the rows after it
    // already see the new flag.
    EXPECT_EQ(released,
              (std::vector<Row>{{"Longer combo", 22, "0.60s"}, {"More bubbles", 94, "250 bubbles"}, {"Cat", 52, "1 cats"}}));
    const std::vector<Row> next = rows();
    ASSERT_NE(findRow(next, "Longer combo"), nullptr);
    EXPECT_EQ(findRow(next, "Longer combo")->price, 32u);
}

TEST_F(ShopMenu, APriceBeyondSixtyFourBitsIsShownAsTheLargestAndNeverSold)
{
    state.comboUnlocked = true;
    state.comboDuration = 20000.f; // 2 * 1.5^200 does not fit in 64 bits
    state.money         = std::numeric_limits<u64>::max();

    const std::vector<Row> shown = rows();
    const Row*             row   = findRow(shown, "Longer combo");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->price, std::numeric_limits<u64>::max());

    click("Longer combo");
    EXPECT_EQ(state.comboDuration, 20000.f);
    EXPECT_EQ(state.money, std::numeric_limits<u64>::max());
    EXPECT_TRUE(sounds.played().empty());

    // The rest of the menu still works with that balance.
    click("Cat");
    EXPECT_EQ(state.money, std::numeric_limits<u64>::max() - 35);
}

// The real window: placement, font and rows together.
class ShopWindow : public ShopMenu
{
protected:
    ImGuiWindow* menuFrame(ImVec2 mouse, bool down, ImFont* font)
    {
        ImGuiIO& io     = ImGui::GetIO();
        io.DisplaySize  = display;
        io.DeltaTime    = 1.f / 60.f;
        io.MousePos     = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        shopWindow(state, resources, font);
        ImGui::Render();
        return ImGui::FindWindowByName("Menu");
    }

    ImVec2 display{1366.f, 768.f};
};

TEST_F(ShopWindow, StaysPinnedAtTheTopRightAndGrowsWithItsRows)
{
    ImGuiWindow* window = menuFrame(away, false, nullptr);
    window              = menuFrame(away, false, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Pos.x + window->Size.x, 1351.f);
    EXPECT_FLOAT_EQ(window->Pos.y, 15.f);
    const float oneRowHeight = window->Size.y;

    // Drag the title bar far to the left and down.
    const ImVec2 title(window->Pos.x + 10.f, window->Pos.y + 5.f);
    menuFrame(title, false, nullptr);
    menuFrame(title, true, nullptr);
    for (float step = 1.f; step <= 10.f; step += 1.f)
        menuFrame(ImVec2(title.x - 60.f * step, title.y + 30.f * step), true, nullptr);
    window = menuFrame(ImVec2(title.x - 600.f, title.y + 300.f), false, nullptr);
    window = menuFrame(away, false, nullptr);
    EXPECT_FLOAT_EQ(window->Pos.x + window->Size.x, 1351.f);
    EXPECT_FLOAT_EQ(window->Pos.y, 15.f);
    EXPECT_FALSE(window->Collapsed);

    state.comboUnlocked = true;
    menuFrame(away, false, nullptr);
    window = menuFrame(away, false, nullptr);
    EXPECT_GT(window->Size.y, oneRowHeight) << "the window did not grow with its second row";
    EXPECT_FLOAT_EQ(window->Pos.x + window->Size.x, 1351.f);
}

// The player resizes the game's window: the Menu follows its right edge,
// wholly inside whether the window got narrower or wider, and its buttons
// still sell.
TEST_F(ShopWindow, FollowsTheRightEdgeOfAResizedWindow)
{
    state.comboUnlocked = true;
    state.money         = 1000;
    for (const ImVec2 size : {ImVec2(900.f, 500.f), ImVec2(1920.f, 1080.f), ImVec2(700.f, 400.f), ImVec2(1366.f, 768.f)})
    {
        display = size;
        menuFrame(away, false, nullptr);
        const ImGuiWindow* window = menuFrame(away, false, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_FLOAT_EQ(window->Pos.x + window->Size.x, size.x - 15.f) << size.x << " x " << size.y;
        EXPECT_FLOAT_EQ(window->Pos.y, 15.f);
        EXPECT_GE(window->Pos.x, 0.f) << size.x << " x " << size.y;
        EXPECT_LE(window->Pos.y + window->Size.y, size.y) << size.x << " x " << size.y;

        const u64    before = state.money;
        const ImVec2 button(window->Pos.x + 254.f,
                            window->Pos.y + window->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y + 4.f);
        menuFrame(button, false, nullptr);
        menuFrame(button, true, nullptr);
        menuFrame(button, false, nullptr);
        EXPECT_LT(state.money, before) << "\"Longer combo\" was not bought in the " << size.x << " x " << size.y << " window";
    }
}

// The GUI library writes its settings file itself; the Menu, placed anew
// every frame, must not be in it.
TEST_F(ShopWindow, IsLeftOutOfTheGuiSettingsFile)
{
    menuFrame(away, false, nullptr);
    ImGui::NewFrame();
    shopWindow(state, resources, nullptr);
    ImGui::Begin("Other");
    ImGui::End();
    ImGui::Render();

    const std::string settings = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(settings.find("[Window][Other]"), std::string::npos) << "a window that may be saved is: " << settings;
    EXPECT_EQ(settings.find("[Window][Menu]"), std::string::npos) << settings;
}

TEST_F(ShopWindow, UsesTheGuiFontForItsRows)
{
    ImFontConfig config;
    config.SizePixels     = 32.f;
    ImFont*        big    = ImGui::GetIO().Fonts->AddFontDefault(&config);
    unsigned char* pixels = nullptr;
    int            width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    menuFrame(away, false, big);
    const ImGuiWindow* window      = menuFrame(away, false, big);
    const float        frameHeight = 32.f + 2.f * ImGui::GetStyle().FramePadding.y;
    EXPECT_NEAR(window->ContentSize.y, frameHeight, 1.f) << "one row of buttons in the 32-pixel font";

    menuFrame(away, false, nullptr);
    window = menuFrame(away, false, nullptr);
    EXPECT_LT(window->ContentSize.y, frameHeight);
}
// The buttons stand in one column 250 px from the window's left edge; with
// the game font at its 32 px every label must end before it, or the longest
// ones run under their buttons.
TEST_F(ShopWindow, EveryLabelEndsBeforeTheColumnOfButtons)
{
    ImFont* gameFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(gameFontPath().c_str(), 32.f);
    ASSERT_NE(gameFont, nullptr);
    unsigned char* pixels = nullptr;
    int            width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    const float labelStart = ImGui::GetStyle().WindowPadding.x;
    for (const char* label : {"Combo", "Longer combo", "More bubbles", "Bubble value", "Cat", "Cat cooldown", "Cat range",
                              "Unicat", "Unicat cooldown", "Unicat range", "Devilcat", "Devilcat cooldown", "Devilcat range",
                              "Witch cat", "Witch cat cooldown", "Witch cat range"})
        EXPECT_LT(labelStart + gameFont->CalcTextSizeA(32.f, 1.0e9f, 0.f, label).x, 250.f) << label;
}
} // namespace
} // namespace wf
