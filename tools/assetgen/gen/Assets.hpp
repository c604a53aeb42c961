#pragma once

#include "Canvas.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace wf::gen
{
using Bytes = std::vector<std::uint8_t>;

// Images, each finished (un-premultiplied, transparent pixels bled).
Rgba8Image makeBubble();
Rgba8Image makeStarBubble();
Rgba8Image makeBomb();
Rgba8Image makeCat();
Rgba8Image makeUnicat();
Rgba8Image makeDevilcat();
Rgba8Image makeWitchcat();
Rgba8Image makeAstromeow();
Rgba8Image makeCatPaw();
Rgba8Image makeUnicatPaw();
Rgba8Image makeDevilcatPaw();
Rgba8Image makeWitchcatPaw();
Rgba8Image makeParticle();
Rgba8Image makeStarParticle();
Rgba8Image makeFireParticle();
Rgba8Image makeHexParticle();
Rgba8Image makeLogo(const char* fontPath);
Rgba8Image makeBackground();

// Pieces of the sprites the icon reuses, in the sprites' 512 px frame: the
// ginger cat's head and face, and the glass of bubble2.png.
void drawGingerCatHead(Canvas& c);
void drawBubbleGlass(Canvas& c);

// The icon painted once at 512 px, then each size shrunk from it.
Canvas     makeIconFrame();
Rgba8Image iconAt(const Canvas& frame, int size);
// A C++ source defining wf::gameWindowIcon() with the icon's RGBA pixels,
// so the executable carries its window icon and needs no extra file.
Bytes windowIconSource(const Rgba8Image& icon);

// Sounds, mono 44100 Hz, samples in [-1, 1] with headroom and faded ends.
std::vector<float> makePopSound();
std::vector<float> makeClickSound();
std::vector<float> makeShineSound();
std::vector<float> makeMeowSound();
std::vector<float> makeGrabSound();
std::vector<float> makeDropSound();
std::vector<float> makeScratchSound();
std::vector<float> makeBuySound();
std::vector<float> makeExplosionSound();
std::vector<float> makeFuseSound();
std::vector<float> makeHexSound();

// The music loop, interleaved stereo 44100 Hz; its last sample runs on into
// its first.
std::vector<float> makeMusicLoop();

inline constexpr int sampleRate = 44100;

Bytes encodeWav(const std::vector<float>& mono);
Bytes encodeOgg(const std::vector<float>& mono, int serial);
// Stereo interleaved loop to MP3 whose gapless tag trims the encoder's
// priming and padding, so a gapless decoder returns exactly the loop.
Bytes encodeMp3Loop(const std::vector<float>& stereo);
} // namespace wf::gen
