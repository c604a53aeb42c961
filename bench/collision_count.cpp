// Instructions of the collision pass, counted by callgrind: timings on a
// shared machine drift by more than the few per cent a change to the pass
// is worth, an instruction count does not. Run it through
// scripts/count_pass.sh, which runs it under valgrind.
//
//   collision_count [BUBBLES [PASSES]]   (50,000 and 3 by default)
//
// Builds the settled world of grid_bench, then runs PASSES collision
// passes from the same positions with callgrind counting only the passes.
#include "BubbleWorld.hpp"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const wf::u64 count  = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const int     passes = argc > 2 ? std::atoi(argv[2]) : 3;

    wf::GameState state = wf::bench::settledBubbleWorld(count);
    wf::refreshBubbleGrid(state);
    const std::vector<wf::Bubble> start = state.bubbles;
    for (int pass = 0; pass < passes; ++pass)
    {
        state.bubbles = start;
        CALLGRIND_START_INSTRUMENTATION;
        wf::separateBubbles(state);
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    // A use of the result, so that the last pass is not dropped.
    std::printf("%u passes over %llu bubbles; bubble 0 ends at %.9g, %.9g\n", static_cast<unsigned>(passes),
                static_cast<unsigned long long>(count), static_cast<double>(state.bubbles[0].position.x),
                static_cast<double>(state.bubbles[0].position.y));
    return 0;
}
