#pragma once

#include <SFML/Graphics/Image.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wf
{
// Decodes PNG files, one after the other, on a thread of its own while
// start-up goes through the steps before them: the 13660-pixel background
// alone takes longer to decode than opening the window. Silent by design:
// a file that is missing, broken or undecodable simply has no image, and
// the caller then loads it the ordinary way, which reports the fault in its
// place in start-up and with the usual words.
class PngPreload
{
public:
    explicit PngPreload(std::vector<std::string> paths);
    ~PngPreload(); // waits for the file being decoded; skips the rest

    PngPreload(const PngPreload&)            = delete;
    PngPreload& operator=(const PngPreload&) = delete;

    // Waits until the file at `index` (in the order given) is decoded and
    // hands its image over, once; nullptr when it could not be decoded or
    // was taken already.
    [[nodiscard]] std::unique_ptr<sf::Image> take(std::size_t index);

private:
    std::vector<std::string>                              m_paths;
    std::vector<std::promise<std::unique_ptr<sf::Image>>> m_promises;
    std::vector<std::future<std::unique_ptr<sf::Image>>>  m_futures;
    std::atomic<bool>                                     m_stop{false};
    std::thread                                           m_thread;
};

// The whole decode without a word on failure: the file's bytes, the
// structural check, the PNG decoder. nullptr for any fault.
[[nodiscard]] std::unique_ptr<sf::Image> decodePngQuietly(const std::string& path);
} // namespace wf
