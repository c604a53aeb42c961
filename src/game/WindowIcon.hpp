#pragma once

#include <cstdint>

namespace wf
{
// The game's icon for its window: straight RGBA rows, top row first. The
// pixels are made from the game's art by the asset generator at build time
// and compiled into the executable, so the icon needs no file of its own.
struct WindowIcon
{
    unsigned int        width;
    unsigned int        height;
    const std::uint8_t* rgba;
};

[[nodiscard]] WindowIcon gameWindowIcon();
} // namespace wf
