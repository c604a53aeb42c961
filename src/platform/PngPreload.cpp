#include "platform/PngPreload.hpp"

#include "platform/AssetFiles.hpp"

#include <stb_image.h>

#include <climits>

namespace wf
{
std::unique_ptr<sf::Image> decodePngQuietly(const std::string& path)
{
    const std::optional<std::vector<unsigned char>> bytes = readFileBytes(path);
    if (!bytes.has_value() || bytes->size() > static_cast<std::size_t>(INT_MAX) ||
        findAssetDefect(AssetKind::Png, bytes->data(), bytes->size()) != nullptr)
        return nullptr;

    // The same decoder, asked for the same four channels, as SFML's own
    // loading, so the pixels are the ones it would have produced.
    int            width = 0, height = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &width, &height, &channels, STBI_rgb_alpha);
    if (pixels == nullptr)
        return nullptr;
    std::unique_ptr<sf::Image> image;
    if (width > 0 && height > 0)
    {
        image = std::make_unique<sf::Image>();
        image->create(static_cast<unsigned>(width), static_cast<unsigned>(height), pixels);
    }
    stbi_image_free(pixels);
    return image;
}

PngPreload::PngPreload(std::vector<std::string> paths) :
m_paths(std::move(paths)),
m_promises(m_paths.size())
{
    for (auto& promise : m_promises)
        m_futures.push_back(promise.get_future());
    m_thread = std::thread(
        [this]
        {
            for (std::size_t i = 0; i < m_paths.size(); ++i)
            {
                std::unique_ptr<sf::Image> image;
                if (!m_stop.load(std::memory_order_relaxed))
                {
                    try
                    {
                        image = decodePngQuietly(m_paths[i]);
                    }
                    catch (...)
                    {
                        // Nothing may leave this thread (that would end the
                        // program): the file is loaded again on the main
                        // thread, which reports what is wrong with it.
                    }
                }
                m_promises[i].set_value(std::move(image));
            }
        });
}

PngPreload::~PngPreload()
{
    m_stop.store(true, std::memory_order_relaxed);
    m_thread.join();
}

std::unique_ptr<sf::Image> PngPreload::take(std::size_t index)
{
    if (index >= m_futures.size() || !m_futures[index].valid())
        return nullptr;
    return m_futures[index].get();
}
} // namespace wf
