/*
 * Builds the shop window in an ImGui context with no real window or renderer, reads its rows back
 * from ImGui's text log and works out where they lie from the window's layout data. frameLog is
 * the path for every frame: it feeds the mouse state in, builds the rows and returns the log,
 * which parseShownShopRows turns into rows. press chains such frames into a click. The free
 * geometry functions read whichever ImGui context is current, so they describe this window only
 * after a frame has made its context current.
 */
#include "support/HeadlessGui.hpp"

#include "game/GameState.hpp"
#include "game/Resources.hpp"
#include "game/Shop.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace wf::test
{
namespace
{
// Far from the pinned window, so nothing is hovered.
const sf::Vector2f away{10.f, 700.f};

float fontSizeOf(const ImFont* font)
{
    return font != nullptr ? font->FontSize : ImGui::GetDefaultFont()->FontSize;
}

// Null until a frame in the current context has built the window; ImGui owns the result.
ImGuiWindow* shopWindow()
{
    return ImGui::FindWindowByName("Menu");
}

// Height of one row: the button, which is the tallest item of the line.
float rowHeight(const ImFont* font)
{
    return fontSizeOf(font) + 2.f * ImGui::GetStyle().FramePadding.y;
}
} // namespace

std::ostream& operator<<(std::ostream& out, const ShownShopRow& row)
{
    return out << '"' << row.label << "\" $" << row.price << " \"" << row.value << '"';
}

std::vector<ShownShopRow> parseShownShopRows(const std::string& log, BlankLines blankLines)
{
    // The lazy label stops at the first bracketed price, and the value is optional: "Cat [ $35 ] 0
    // cats" gives "Cat", 35 and "0 cats", while "Cat [ $35 ]" gives an empty value.
    static const std::regex   rowPattern(R"(^(.+?) \[ \$(\d+) \](?: (.*))?$)");
    std::vector<ShownShopRow> rows;
    std::istringstream        lines(log);
    std::string               line;
    while (std::getline(lines, line))
    {
        std::smatch match;
        if (std::regex_match(line, match, rowPattern))
            rows.push_back({match[1], std::stoull(match[2]), match[3]});
        else if (!line.empty() || blankLines == BlankLines::Fail)
            ADD_FAILURE() << "unexpected line in the menu: \"" << line << '"';
    }
    return rows;
}

bool isShopWindowCollapsed()
{
    const ImGuiWindow* window = shopWindow();
    return window != nullptr && window->Collapsed;
}

std::size_t shownShopRowCount(const ImFont* font)
{
    const ImGuiWindow* window = shopWindow();
    // ImGui sets WasActive at the start of a frame from the frame before, so a window built for
    // the first time still counts as having no rows.
    if (window == nullptr || window->Collapsed || !window->WasActive)
        return 0;
    // n rows take n row heights and n - 1 spacings.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // Adding one spacing makes the division exact: with rows 19 high and a spacing of 4, three
    // rows use 65, and (65 + 4) / 23 = 3.
    const float used    = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
    const float rows    = (used + spacing) / (rowHeight(font) + spacing);
    // The lower bound also keeps a negative value from being cast to an unsigned count.
    return rows < 0.5f ? 0 : static_cast<std::size_t>(std::lround(rows));
}

std::optional<sf::Vector2f> shopButtonCentre(std::size_t rowIndex, const ImFont* font)
{
    if (rowIndex >= shownShopRowCount(font))
        return std::nullopt;
    const ImGuiWindow* window = shopWindow();
    const ImGuiStyle&  style  = ImGui::GetStyle();
    const float        height = rowHeight(font);
    // The column offset counts from the window's unscrolled left edge, so Scroll.x is taken off by
    // hand; the padding and 2 px more land inside the button.
    const float        x      = window->Pos.x - window->Scroll.x + 250.f + style.FramePadding.x + 2.f;
    // CursorStartPos already includes the vertical scroll. With rows 19 high and a spacing of 4,
    // row 2 is centred 2 * 23 + 9.5 = 55.5 px below it.
    const float y = window->DC.CursorStartPos.y + static_cast<float>(rowIndex) * (height + style.ItemSpacing.y) + height * 0.5f;
    return sf::Vector2f(x, y);
}

std::optional<sf::Vector2f> shopCollapseArrow(const ImFont* font)
{
    const ImGuiWindow* window = shopWindow();
    if (window == nullptr)
        return std::nullopt;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float       half  = fontSizeOf(font) * 0.5f;
    // The arrow fills a square as wide as the font size, just inside the frame padding. This holds
    // for a collapsed window too.
    return sf::Vector2f(window->Pos.x + style.FramePadding.x + half, window->Pos.y + style.FramePadding.y + half);
}

HeadlessGui::HeadlessGui()
{
    // Read before CreateContext, which makes the new context current when there was none.
    m_previous = ImGui::GetCurrentContext();
    m_context  = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io           = ImGui::GetIO();
    // Must be cleared before the first NewFrame, which is when ImGui loads its settings.
    io.IniFilename        = nullptr;
    unsigned char* pixels = nullptr;
    int            width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height); // builds the font atlas; nothing draws it
}

// Makes the context that was current at construction current again, so that one must still exist;
// nested instances have to go in reverse order of creation.
HeadlessGui::~HeadlessGui()
{
    ImGui::DestroyContext(m_context);
    if (m_previous != m_context)
        ImGui::SetCurrentContext(m_previous);
}

std::vector<ShownShopRow> HeadlessGui::frame(GameState& state, const GameResources& resources, sf::Vector2f mouse, bool leftDown)
{
    return parseShownShopRows(frameLog(state, resources, mouse, leftDown), BlankLines::Skip);
}

std::string HeadlessGui::frameLog(GameState& state, const GameResources& resources, sf::Vector2f mouse, bool leftDown)
{
    // Another context may have become current since the last frame.
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io     = ImGui::GetIO();
    io.DisplaySize  = ImVec2(1366.f, 768.f);
    // A fixed step keeps ImGui's timing independent of how fast the test runs.
    io.DeltaTime    = 1.f / 60.f;
    io.MousePos     = ImVec2(mouse.x, mouse.y);
    io.MouseDown[0] = leftDown;

    ImGui::NewFrame();
    beginShopWindow(nullptr);
    // Logging ends with the window, so it runs inside it.
    ImGui::LogToBuffer();
    shopRows(state, resources);
    // Copied out here because LogFinish clears the buffer.
    const std::string log = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    endShopWindow(nullptr);
    ImGui::Render();
    ++m_frames;
    return log;
}

std::vector<ShownShopRow> HeadlessGui::rows(GameState& state, const GameResources& resources)
{
    return frame(state, resources, away, false);
}

std::optional<ShownShopRow> HeadlessGui::press(GameState& state, const GameResources& resources, std::string_view label)
{
    // The window sizes itself to its rows a frame late and its right edge is
    // pinned: two quiet frames let it settle before it is measured.
    rows(state, resources);
    const std::vector<ShownShopRow> shown = rows(state, resources);

    std::size_t index = 0;
    // With duplicate labels the topmost row wins.
    while (index < shown.size() && shown[index].label != label)
        ++index;
    if (index == shown.size())
        return std::nullopt;

    // The log lists rows from top to bottom, so the index in it is also the row's place in the
    // window.
    const std::optional<sf::Vector2f> at = shopButtonCentre(index, nullptr);
    if (!at)
    {
        ADD_FAILURE() << "row " << index << " (" << shown[index] << ") has no place in the window";
        return std::nullopt;
    }

    // The pointer must be on this row's button and no other.
    frame(state, resources, *at, false);
    const std::string buttonLabel = "$" + std::to_string(shown[index].price) + "##" + shown[index].label;
    // ImGui hashes the whole label, including the part after "##", with the window's ID as seed; a
    // price of 35 on row "Cat" hashes "$35##Cat".
    const ImGuiID     buttonId    = ImGui::GetIDWithSeed(buttonLabel.c_str(), nullptr, shopWindow()->ID);
    if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame != buttonId && ImGui::GetCurrentContext()->HoveredId != buttonId)
    {
        ADD_FAILURE() << "the pointer at (" << at->x << ", " << at->y << ") is not on the button of " << shown[index];
        return std::nullopt;
    }

    // The purchase comes with the release, so this frame still shows the price and value from
    // before it.
    const std::vector<ShownShopRow> pressedFrame = frame(state, resources, *at, true);
    frame(state, resources, *at, false); // the release buys
    for (const ShownShopRow& row : pressedFrame)
        if (row.label == label)
            return row;
    return shown[index];
}
} // namespace wf::test
