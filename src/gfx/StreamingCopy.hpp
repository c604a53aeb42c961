#pragma once

#include <cstddef>

namespace wf
{
// memcpy whose stores bypass the processor's caches (where the processor
// has SSE2), for large uploads that nothing on this thread reads again: the
// world's vertices, copied into the driver's buffer every frame where GL
// has no persistent buffers, would otherwise push the bubbles and the grid
// out of the caches the next frame's world step reads them from. Ends with a store fence, so the bytes
// are in place for whoever reads the buffer next.
void copyPastCaches(void* to, const void* from, std::size_t bytes);
} // namespace wf
