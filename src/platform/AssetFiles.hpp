#pragma once

#include <SFML/Graphics/Image.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wf
{
// The kinds of file the game reads from resources/.
enum class AssetKind
{
    Png,
    Wav,
    Ogg,
    Mp3,
    TrueType
};

// SFML 2.5 and the libraries under it accept some broken files: a WAV whose
// data chunk is empty, an Ogg cut short after a few pages, a TrueType file
// whose tables run past its end (read out of bounds by the GUI's
// rasteriser), an MP3 that is a few stray sync bytes. These structural
// checks walk the container of each kind and return the first defect, or
// nullptr when the bytes form one whole file of that kind.
[[nodiscard]] const char* findAssetDefect(AssetKind kind, const unsigned char* data, std::size_t size);

// The whole of a regular file (or of the file a link points to); nullopt
// for anything else, such as a directory, and for a file that cannot be read.
[[nodiscard]] std::optional<std::vector<unsigned char>> readFileBytes(const std::string& path);

// Reads and checks a file; on failure writes one line naming it to sf::err().
[[nodiscard]] bool checkAssetFile(const std::string& path, AssetKind kind);

// Loads a checked PNG with SFML (sf::Image has no move in SFML 2.5, so it is
// filled in place). False, with a line naming the file on sf::err(), when
// the file is missing, broken or not decodable.
[[nodiscard]] bool loadImageFile(sf::Image& image, const std::string& path);
} // namespace wf
