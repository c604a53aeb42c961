/*
 * Passes a CPU batch's vertex and index arrays on to be uploaded or drawn at once. The batch's own
 * transform goes into the render states, so moving a batch leaves its vertices unchanged.
 */
#include "gfx/DrawableBatch.hpp"

#include "gfx/DrawableBatchImpl.inl"

#include <SFML/Graphics/RenderTarget.hpp>

namespace wf
{
template class DrawableBatchImpl<CPUStorage>;

sf::RenderStates withBatchTransform(sf::RenderStates states, const BatchTransformable& batch)
{
    const Transform t = batch.getTransform();
    // The affine transform fills the first two rows of SFML's row-by-row 3x3 matrix. Multiplied on
    // the right, it acts on a vertex before the states' own transform.
    states.transform *= sf::Transform(t.a00, t.a01, t.a02, t.a10, t.a11, t.a12, 0.f, 0.f, 1.f);
    return states;
}

UploadedTriangles upload(sf::RenderTarget& target, const CPUDrawableBatch& batch)
{
    const CPUStorage& storage = batch.getStorage();
    return uploadIndexedTriangles(target, storage.vertices.data(), storage.vertices.size(), storage.indices.data(),
                                  storage.indices.size());
}

void draw(sf::RenderTarget& target, const CPUDrawableBatch& batch, sf::RenderStates states)
{
    states = withBatchTransform(states, batch);

    const CPUStorage& storage = batch.getStorage();
    drawIndexedTriangles(target, storage.vertices.data(), storage.vertices.size(), storage.indices.data(), storage.indices.size(),
                         states);
}
} // namespace wf
