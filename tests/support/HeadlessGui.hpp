#pragma once

#include "game/Types.hpp"

#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImGuiContext;

namespace wf
{
struct GameState;
struct GameResources;
} // namespace wf

namespace wf::test
{
// One row of the "Menu" window as the player reads it: the label, the
// price on its button and the small value text ("" when there is none).
struct ShownShopRow
{
    std::string label;
    u64         price{0};
    std::string value;

    bool operator==(const ShownShopRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownShopRow& row);

enum class BlankLines
{
    Skip,
    Fail,
};

// The rows in an ImGui text log of the shop rows, which logs a row as
// "Label [ $35 ] 0 cats": the button in brackets with its text before "##".
// Any other line is a test failure; a blank one too unless skipped.
[[nodiscard]] std::vector<ShownShopRow> parseShownShopRows(const std::string& log, BlankLines blankLines);

// Where the "Menu" window of the current ImGui context put its rows in the
// frame that was last built. Every row is one line: the label, the button
// in the column at x = 250 and the half-size value text, so the rows are
// evenly spaced by the button height plus the item spacing. `font` is the
// font the window was built with (nullptr: the context's default font).
//
// The number of rows shown, or 0 when there is no such window or it is
// collapsed.
[[nodiscard]] std::size_t shownShopRowCount(const ImFont* font);

// The middle of the button of the row `rowIndex` (0 is the top row), a few
// pixels in from its left edge, in display pixels; nullopt when that row
// is not shown.
[[nodiscard]] std::optional<sf::Vector2f> shopButtonCentre(std::size_t rowIndex, const ImFont* font);

// The collapse arrow at the left of the window's title bar, for opening
// a window that a stray click folded up; nullopt when there is no window.
[[nodiscard]] std::optional<sf::Vector2f> shopCollapseArrow(const ImFont* font);

[[nodiscard]] bool isShopWindowCollapsed();

// The "Menu" window without a window or renderer: a Dear ImGui context of
// its own (default font, no settings file) on a 1366 x 768 display, whose
// frames build exactly the game's shop window and read back the rows it
// showed. Buttons are pressed the way a player presses them: move there,
// press, release.
class HeadlessGui
{
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&)            = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // One GUI frame with the mouse at `mouse`: builds the shop window (and
    // so applies a purchase when a button is released over) and returns
    // the rows it showed.
    std::vector<ShownShopRow> frame(GameState& state, const GameResources& resources, sf::Vector2f mouse, bool leftDown);

    // The same frame, returning ImGui's text log of the rows as it is.
    std::string frameLog(GameState& state, const GameResources& resources, sf::Vector2f mouse, bool leftDown);

    // A frame with the mouse away from the window.
    std::vector<ShownShopRow> rows(GameState& state, const GameResources& resources);

    // Clicks the button of the row labelled `label`. Returns the row as it
    // was shown in the frame of the press, or nullopt when no such row is
    // shown. Whether the click bought anything (a dimmed row cannot be
    // pressed) is for the caller to read from the state.
    std::optional<ShownShopRow> press(GameState& state, const GameResources& resources, std::string_view label);

    // Number of frames built so far.
    [[nodiscard]] std::size_t frameCount() const { return m_frames; }

private:
    ::ImGuiContext* m_context{nullptr};
    ::ImGuiContext* m_previous{nullptr};
    std::size_t     m_frames{0};
};
} // namespace wf::test
