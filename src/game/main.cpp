// Whiskerfoam: start-up, the frame loop and shutdown.
//
// Every long-lived object is a local of main, created in a fixed order and
// destroyed in exactly the reverse order when main returns (sounds before
// their buffers, the window before the graphics context, the audio device
// last). Any asset that cannot be loaded ends the program before the first
// frame with a line naming the file and a non-zero status.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shell.hpp"
#include "game/Sound.hpp"
#include "game/SpriteImages.hpp"
#include "game/WindowIcon.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"
#include "platform/Audio.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Mp3Music.hpp"
#include "platform/PngPreload.hpp"
#include "platform/RealtimeDevices.hpp"
#include "platform/SoundBoard.hpp"
#include "platform/TouchInput.hpp"
#include "platform/Window.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Err.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace
{
constexpr int startUpFailed = 1;

constexpr const char* resourceDirectory = "resources";
constexpr const char* fontPath          = "resources/dailybubble.ttf";
constexpr const char* musicPath         = "resources/hibiscus.mp3";
constexpr const char* logoPath          = "resources/logo.png";
constexpr const char* backgroundPath    = "resources/background.png";

// The image decoded ahead when it could be, otherwise the file loaded here,
// with the messages of a failure. `opaque`, when asked for, tells whether
// every pixel has alpha 255; a file loaded here is taken as not opaque,
// which only forgoes drawing it without blending.
std::optional<sf::Texture> loadWholeTexture(wf::PngPreload& preload, std::size_t index, const char* path, bool* opaque = nullptr)
{
    const wf::TextureLoadSettings settings{.sRgb = false, .area = {}, .smooth = true};
    if (opaque != nullptr)
        *opaque = false;
    if (const std::unique_ptr<sf::Image> image = preload.take(index))
    {
        if (opaque != nullptr)
            *opaque = wf::isOpaque(*image);
        std::optional<sf::Texture> texture = wf::loadTextureFromImage(*image, settings);
        if (!texture.has_value())
            sf::err() << "Failed to load texture \"" << path << "\"" << std::endl;
        return texture;
    }
    if (!wf::checkAssetFile(path, wf::AssetKind::Png))
        return std::nullopt;
    std::optional<sf::Texture> texture = wf::loadTextureFromFile(path, settings);
    if (!texture.has_value())
        sf::err() << "Failed to load texture \"" << path << "\"" << std::endl;
    return texture;
}
} // namespace

int main()
{
    // The two big images decode on another core while the window opens.
    wf::PngPreload        preload({backgroundPath, logoPath});
    constexpr std::size_t preloadedBackground = 0, preloadedLogo = 1;

    // The audio context and the default output device: without one there
    // is nothing to play the game's sounds on; the message says how to run
    // anyway.
    std::optional<wf::AudioContext> audioContext = wf::AudioContext::create();
    if (!audioContext.has_value())
        return startUpFailed;
    std::optional<wf::PlaybackDevice> playbackDevice = wf::PlaybackDevice::createDefault(*audioContext);
    if (!playbackDevice.has_value())
        return startUpFailed;

    // The graphics context, before the window: the white dot exists from
    // here on.
    std::optional<wf::GraphicsContext> graphicsContext = wf::GraphicsContext::create();
    if (!graphicsContext.has_value())
        return startUpFailed;

    // The window, at the highest anti-aliasing level the system reports.
    const unsigned int antiAliasingLevel = wf::GraphicsContext::getMaximumAntiAliasingLevel();
    sf::RenderWindow   window;
    wf::createWindow(window, wf::makeGameWindowSettings(antiAliasingLevel));
    const wf::WindowIcon icon = wf::gameWindowIcon();
    window.setIcon(icon.width, icon.height, icon.rgba);

    // Touch on the window, when the X server offers XInput 2.2; without it
    // the mouse plays as before.
    std::optional<wf::TouchSource> touchSource = wf::TouchSource::create(window.getSystemHandle());
    // The keys and the mouse, polled every frame; through SFML when no
    // connection of our own opens.
    std::optional<wf::RealtimeDevices> devices = wf::RealtimeDevices::open(window.getSystemHandle());

    // The GUI binding on the window.
    wf::GuiBinding gui;
    if (!gui.init(window))
        return -1;

    // The atlas texture every sprite and glyph of the field is packed into.
    std::optional<sf::Texture> atlasTexture = wf::createTexture({4096u, 4096u}, {.sRgb = false, .smooth = true});
    if (!atlasTexture.has_value())
    {
        sf::err() << "Failed to create the 4096 x 4096 texture atlas" << std::endl;
        return startUpFailed;
    }
    wf::TextureAtlas textureAtlas(std::move(*atlasTexture));
    atlasTexture.reset();

    // The game font on the atlas, then the same file for the GUI at 32 px
    // (checked here once for both).
    if (!wf::checkAssetFile(fontPath, wf::AssetKind::TrueType))
        return startUpFailed;
    std::optional<wf::Font> font = wf::Font::openFromFile(fontPath, &textureAtlas);
    if (!font.has_value())
    {
        sf::err() << "Failed to load font \"" << fontPath << "\"" << std::endl;
        return startUpFailed;
    }
    ImFont* guiFont = gui.addFontFromFile(fontPath, 32.f);

    // The music, streamed from its MP3 file.
    std::unique_ptr<wf::Mp3Music> music = wf::Mp3Music::openFromFile(musicPath);
    if (music == nullptr)
        return startUpFailed;

    // The sound buffers, then a sound on each.
    wf::SoundBoard soundBoard;
    for (std::size_t i = 0; i < wf::soundCount; ++i)
        if (!wf::loadSoundBuffer(soundBoard.getBuffer(static_cast<wf::SoundId>(i)), wf::soundFilePaths[i]))
            return startUpFailed;
    soundBoard.createSounds();

    // The sprite images, in the order spriteImageNames lists them.
    wf::SpriteImages images;
    if (!wf::loadSpriteImages(images, resourceDirectory))
        return startUpFailed;

    // The logo and the background, textures of their own (decoded ahead
    // where the preload managed it).
    std::optional<sf::Texture> logoTexture = loadWholeTexture(preload, preloadedLogo, logoPath);
    if (!logoTexture.has_value())
        return startUpFailed;
    bool                       backgroundOpaque = false;
    std::optional<sf::Texture> backgroundTexture =
        loadWholeTexture(preload, preloadedBackground, backgroundPath, &backgroundOpaque);
    if (!backgroundTexture.has_value())
        return startUpFailed;

    // Packing: the white dot first, then the sprite images in load order,
    // each rectangle kept where spriteRectTargets says.
    const std::optional<wf::AtlasRects> packedRects =
        wf::packSpriteImages(textureAtlas, wf::GraphicsContext::getBuiltInWhiteDotTexture(), images, resourceDirectory);
    if (!packedRects.has_value())
        return startUpFailed;
    const wf::AtlasRects rects = *packedRects;

    // The two heads-up texts.
    wf::Text moneyText(*font, "$0", 32);
    wf::Text comboText(*font, "x1", 24);
    wf::setUpHudTexts(moneyText, comboText);

    // The initial game state, with the cat names shuffled once.
    wf::GameState state = wf::makeInitialGameState(wf::makeShuffledCatNames());

    // The frame-rate and time-step clocks and the empty batch.
    sf::Clock            fpsClock;
    sf::Clock            deltaClock;
    wf::CPUDrawableBatch drawableBatch;

    wf::RenderResources renderResources(textureAtlas, rects, *font, *backgroundTexture, *logoTexture, moneyText, comboText,
                                        drawableBatch);
    renderResources.backgroundOpaque = backgroundOpaque;
    // Without persistent buffers (before GL 4.4 and ARB_buffer_storage) the
    // CPU batch is copied into GL once a frame instead.
    std::optional<wf::PersistentGPUDrawableBatch> gpuBatch = wf::PersistentGPUDrawableBatch::create();
    renderResources.gpuBatch                               = gpuBatch.has_value() ? &*gpuBatch : nullptr;
    const wf::GameResources gameResources{rects, *font, soundBoard};

    // One meow, then the looping music.
    soundBoard.play(wf::SoundId::Meow);
    music->setLoop(true);
    music->play();
    music->setVolume(75.f);

    // The frame loop, until the window closes or Escape is pressed.
    wf::Frame frame{window, gui, state, gameResources, renderResources, guiFont, fpsClock, deltaClock};
    frame.touchSource = touchSource.has_value() ? &*touchSource : nullptr;
    frame.devices     = devices.has_value() ? &*devices : nullptr;
    while (wf::runFrame(frame) == wf::FrameResult::Continue)
    {
    }
    return 0;
}
