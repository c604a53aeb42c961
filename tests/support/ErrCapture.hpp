/*
 * Swaps the stream buffer of sf::err() for a string's and puts the old one back on destruction, so
 * nested captures must end in reverse order.
 */
#pragma once

#include <SFML/System/Err.hpp>

#include <sstream>
#include <string>

namespace wf::test
{
// Captures everything written to sf::err() while alive.
class ErrCapture
{
public:
    ErrCapture() :
    m_previous(sf::err().rdbuf(m_buffer.rdbuf()))
    {
    }
    ~ErrCapture() { sf::err().rdbuf(m_previous); }
    ErrCapture(const ErrCapture&)            = delete;
    ErrCapture& operator=(const ErrCapture&) = delete;

    [[nodiscard]] std::string text() const { return m_buffer.str(); }

private:
    // Declared before m_previous, whose initialiser installs this buffer and so needs it already
    // built.
    std::ostringstream m_buffer;
    std::streambuf*    m_previous;
};
} // namespace wf::test
