/*
 * Builds the scene in member order: the atlas first, then the font that puts its glyphs into it.
 */
#include "support/FrameScene.hpp"

#include "support/GameAssets.hpp"

#include <utility>

namespace wf::test
{
FrameScene::FrameScene(sf::Texture background, sf::Texture logo, bool smoothAtlas) :
atlas(makeAtlasTexture(1024, smoothAtlas)),
font(openGameFont(atlas)),
backgroundTexture(std::move(background)),
logoTexture(std::move(logo))
{
    // Both texts already exist here, made by their default member initialisers.
    setUpHudTexts(moneyText, comboText);
}
} // namespace wf::test
