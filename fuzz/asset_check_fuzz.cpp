// The structural checks start-up runs over every resource file before any
// library decodes it, on arbitrary bytes of every kind: they must read only
// inside the file whatever its length fields say. The first byte picks the
// kind; the rest is the file.

#include "platform/AssetFiles.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return -1;
    static constexpr std::array<wf::AssetKind, 5> kinds{wf::AssetKind::Png, wf::AssetKind::Wav, wf::AssetKind::Ogg,
                                                        wf::AssetKind::Mp3, wf::AssetKind::TrueType};
    const wf::AssetKind                           kind = kinds[data[0] % kinds.size()];

    // A copy of exactly the file's bytes, so that the sanitizer sees a read
    // one past the end.
    std::vector<unsigned char> file(data + 1, data + size);
    const char*                defect = wf::findAssetDefect(kind, file.empty() ? nullptr : file.data(), file.size());
    if (defect != nullptr && std::strlen(defect) == 0)
        __builtin_trap(); // a defect must say what it is
    return 0;
}
