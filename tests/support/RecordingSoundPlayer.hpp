#pragma once

#include "game/Sound.hpp"

#include <cstddef>
#include <vector>

namespace wf::test
{
// A SoundPlayer that plays nothing and remembers every request in order,
// so tests can check which sounds a rule asked for and at which pitch.
class RecordingSoundPlayer final : public SoundPlayer
{
public:
    enum class Kind
    {
        Play,
        SetPitch
    };

    struct Call
    {
        Kind    kind;
        SoundId id;
        float   pitch; // only for SetPitch
    };

    void play(SoundId id) override;
    void setPitch(SoundId id, float pitch) override;

    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    [[nodiscard]] std::size_t              playCount(SoundId id) const;
    [[nodiscard]] std::size_t              pitchCount(SoundId id) const;
    // Pitch of the most recent setPitch for `id`; 1 (the default pitch of a
    // sound) when none was made.
    [[nodiscard]] float lastPitch(SoundId id) const;
    // Every SoundId played, in order.
    [[nodiscard]] std::vector<SoundId> played() const;

    void clear() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
};
} // namespace wf::test
