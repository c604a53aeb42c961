#pragma once

#include <gtest/gtest.h>

namespace wf::test
{
// SFML 2.5 closes its X display connection whenever its last GL resource goes
// away and opens a new one for the next, and it aborts when a busy X server
// refuses that connection; Xvfb also resets itself whenever its last client
// disconnects, and a test that connects during the reset cannot open the
// display. One idle context kept (inactive) for the whole test program means
// one connection per program, open from test to test.
//
// Registers that context with GoogleTest; call once per GL test program from
// a namespace-scope initialiser:
//     [[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();
::testing::Environment* keepDisplayOpen();
} // namespace wf::test
