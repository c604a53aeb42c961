/*
 * Holds one idle SFML context from before the first test until after the last, as a GoogleTest
 * environment.
 */
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Window/Context.hpp>

#include <cstdlib>
#include <memory>

namespace wf::test
{
namespace
{
class KeepDisplayOpen : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_context = std::make_unique<sf::Context>();
        if (!m_context->setActive(false))
            std::abort();
    }
    void TearDown() override { m_context.reset(); }

private:
    std::unique_ptr<sf::Context> m_context;
};
} // namespace

::testing::Environment* keepDisplayOpen()
{
    // GoogleTest deletes the environment itself, so it must come from new and callers must not
    // delete it.
    return ::testing::AddGlobalTestEnvironment(new KeepDisplayOpen);
}
} // namespace wf::test
