#include "game/Input.hpp"

#include "game/Cats.hpp"
#include "game/GameState.hpp"

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Window/Mouse.hpp>

#include <algorithm>
#include <iterator>

namespace wf
{
namespace
{
// The window's pixel rectangle covered by a view's viewport, rounded the
// way SFML rounds it.
sf::IntRect viewportInPixels(const sf::View& view, sf::Vector2u windowSize)
{
    const float         width    = static_cast<float>(windowSize.x);
    const float         height   = static_cast<float>(windowSize.y);
    const sf::FloatRect viewport = view.getViewport();
    return sf::IntRect(static_cast<int>(0.5f + width * viewport.left), static_cast<int>(0.5f + height * viewport.top),
                       static_cast<int>(0.5f + width * viewport.width), static_cast<int>(0.5f + height * viewport.height));
}
} // namespace

sf::Vector2f mapPixelToCoords(sf::Vector2i pixel, const sf::View& view, sf::Vector2u windowSize)
{
    const sf::IntRect viewport = viewportInPixels(view, windowSize);

    // Window pixels to normalised device coordinates (y up), then back
    // through the view's inverse transform.
    sf::Vector2f normalized;
    normalized.x = -1.f + 2.f * static_cast<float>(pixel.x - viewport.left) / static_cast<float>(viewport.width);
    normalized.y = 1.f - 2.f * static_cast<float>(pixel.y - viewport.top) / static_cast<float>(viewport.height);
    return view.getInverseTransform().transformPoint(normalized);
}

sf::View makeWorldView(float cameraX)
{
    const float centreX = std::clamp(windowWidth * 0.5f + 2.f * cameraX, windowWidth * 0.5f, boundaries.x - windowWidth * 0.5f);
    sf::View    view({centreX, windowHeight * 0.5f}, {windowWidth, windowHeight});
    view.setViewport({0.f, 0.f, 1.f, 1.f});
    return view;
}

sf::View makeHudView()
{
    sf::View view({windowWidth * 0.5f, windowHeight * 0.5f}, {windowWidth, windowHeight});
    view.setViewport({0.f, 0.f, 1.f, 1.f});
    return view;
}

void handleInputEvent(GameState& state, const sf::Event& event)
{
    switch (event.type)
    {
        case sf::Event::TouchBegan:
            state.fingerPositions[event.touch.finger] = {static_cast<float>(event.touch.x), static_cast<float>(event.touch.y)};
            break;

        case sf::Event::TouchEnded: state.fingerPositions.erase(event.touch.finger); break;

        case sf::Event::TouchMoved:
        {
            const sf::Vector2f position{static_cast<float>(event.touch.x), static_cast<float>(event.touch.y)};
            state.fingerPositions[event.touch.finger] = position;
            state.lastTouchPosition                   = position;
            state.usingTouch                          = true;
            break;
        }

        case sf::Event::MouseButtonPressed:
            if (event.mouseButton.button == sf::Mouse::Left)
            {
                state.clickPosition = {static_cast<float>(event.mouseButton.x), static_cast<float>(event.mouseButton.y)};
                state.clickPending  = true;
                catLeftPressHook(state);
            }
            else if (event.mouseButton.button == sf::Mouse::Right && !state.isDragging)
            {
                state.dragAnchorX = static_cast<float>(event.mouseButton.x) + state.cameraX;
                state.isDragging  = true;
                // A right press takes back a left click from the same frame.
                state.clickPending = false;
            }
            break;

        case sf::Event::MouseButtonReleased:
            if (event.mouseButton.button == sf::Mouse::Right)
                state.isDragging = false;
            break;

        case sf::Event::MouseMoved:
            if (state.isDragging)
                state.cameraX = state.dragAnchorX - static_cast<float>(event.mouseMove.x);
            break;

        default: break;
    }
}

void updateCamera(GameState& state, const RealtimeInput& input)
{
    // Later steps of the frame (pops, cat dragging) map pixels with the
    // window size polled for this frame.
    state.input = input;

    const float dt = state.deltaTimeMs;

    // Holding both keys scrolls left.
    if (input.leftKey)
    {
        state.cameraX -= 2.f * dt;
        state.isDragging = false;
    }
    else if (input.rightKey)
    {
        state.cameraX += 2.f * dt;
        state.isDragging = false;
    }

    // Developer grant, never shown in the game.
    if (input.f4Key)
    {
        state.comboUnlocked     = true;
        state.money             = 1000000000;
        state.moreBubblesBought = true;
        state.longerComboBought = true;
    }

    const std::size_t fingerCount = state.fingerPositions.size();
    if (fingerCount == 2)
    {
        const auto  first  = state.fingerPositions.begin();
        const auto  second = std::next(first);
        const float meanX  = (first->second.x + second->second.x) * 0.5f;
        if (!state.isDragging)
        {
            state.dragAnchorX = state.cameraX + meanX;
            state.isDragging  = true;
        }
        state.cameraX = state.dragAnchorX - meanX;
    }
    else if (fingerCount == 0)
    {
        // Also ends a mouse drag whose release event was lost.
        if (state.isDragging && !input.rightButton)
            state.isDragging = false;
        state.usingTouch = false;
    }

    // The anchor is left alone, so a drag past an end holds the camera there
    // until the pointer comes back.
    if (state.cameraX < 0.f)
        state.cameraX = 0.f;
    else
        state.cameraX = std::min(state.cameraX, maxCameraX);

    state.worldView          = makeWorldView(state.cameraX);
    state.mouseWorldPosition = mapPixelToCoords(input.mousePixel, state.worldView, input.windowSize);
}
} // namespace wf
