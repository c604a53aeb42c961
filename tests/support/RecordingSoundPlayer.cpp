/*
 * Appends play and pitch requests to one list and answers each query by scanning it, so no
 * separate counters need to be kept in step.
 */
#include "support/RecordingSoundPlayer.hpp"

#include <algorithm>

namespace wf::test
{
void RecordingSoundPlayer::play(SoundId id)
{
    // The pitch is only a filler here; readers must check the kind first.
    m_calls.push_back({Kind::Play, id, 0.f});
}

void RecordingSoundPlayer::setPitch(SoundId id, float pitch)
{
    m_calls.push_back({Kind::SetPitch, id, pitch});
}

std::size_t RecordingSoundPlayer::playCount(SoundId id) const
{
    return static_cast<std::size_t>(
        std::count_if(m_calls.begin(), m_calls.end(), [id](const Call& c) { return c.kind == Kind::Play && c.id == id; }));
}

std::size_t RecordingSoundPlayer::pitchCount(SoundId id) const
{
    return static_cast<std::size_t>(
        std::count_if(m_calls.begin(), m_calls.end(), [id](const Call& c) { return c.kind == Kind::SetPitch && c.id == id; }));
}

float RecordingSoundPlayer::lastPitch(SoundId id) const
{
    // Scans from the newest call back: after pitches 1.2 and 0.8 for one id the answer is 0.8.
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->kind == Kind::SetPitch && it->id == id)
            return it->pitch;
    return 1.f;
}

std::vector<SoundId> RecordingSoundPlayer::played() const
{
    std::vector<SoundId> ids;
    // Repeated sounds stay in the list, once per play.
    for (const Call& c : m_calls)
        if (c.kind == Kind::Play)
            ids.push_back(c.id);
    return ids;
}
} // namespace wf::test
