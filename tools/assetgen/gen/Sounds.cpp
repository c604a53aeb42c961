// The eleven sound effects, each synthesised from scratch.

#include "Assets.hpp"
#include "Synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace wf::gen
{
namespace
{
// A sine whose frequency follows f(t), by phase accumulation.
template <class Freq, class Gain>
void addSweep(std::vector<float>& s, std::size_t start, std::size_t length, Freq&& freq, Gain&& gain)
{
    // Computing sin(twoPi * freq(t) * t) instead would bend the pitch wrongly whenever freq
    // changes, because past cycles would be rescaled too.
    float phase = 0.f;
    // The second test clips the sweep to the buffer, so a start beyond the end adds nothing.
    for (std::size_t i = 0; i < length && start + i < s.size(); ++i)
    {
        const float t = timeOf(i);
        phase += twoPi * freq(t) / static_cast<float>(sampleRate);
        // Wrapping keeps the phase small, where a float is precise. One subtraction is enough as
        // long as freq stays between zero and the sample rate.
        if (phase > twoPi)
            phase -= twoPi;
        s[start + i] += std::sin(phase) * gain(t);
    }
}

// A struck bell or bar: a few partials, the higher ones dying sooner.
void addBell(std::vector<float>& s, float at, float freq, float amp, float decay, std::span<const std::array<float, 2>> partials)
{
    // at is in seconds, and each partial is a pair of frequency ratio and relative level.
    const std::size_t start = samplesFor(at);
    for (const auto& p : partials)
    {
        const float f = freq * p[0];
        // Keeps partials clear of half the sample rate, where they would fold back as false tones.
        // The highest one asked for here is 2637 * 5.4 = 14240 Hz, which passes.
        if (f > 16000.f)
            continue;
        // With a decay of 0.32 s, a partial at ratio 2.76 gets 0.19 s and one at 5.4 gets 0.14 s.
        const float d = decay / std::sqrt(p[0]);
        // The min keeps the unsigned subtraction from wrapping round when the bell would start
        // after the buffer ends.
        addSweep(
            s, start, s.size() - std::min(start, s.size()), [f](float) { return f; },
            [=](float t) { return amp * p[1] * pluck(t, 0.002f, d); });
    }
}
} // namespace

std::vector<float> makePopSound()
{
    // A round "bloop": a sine that leaps up an octave and a half and dies
    // within a tenth of a second, with a faint wet click at its start. Low
    // enough that the combo's doubled pitch stays sweet.
    std::vector<float> s(samplesFor(0.13f), 0.f);
    // The pitch starts at 330 Hz, reaches about 823 Hz after 14 ms and closes in on 1110 Hz.
    addSweep(
        s, 0, s.size(), [](float t) { return 330.f + 780.f * (1.f - std::exp(-t / 0.014f)); },
        [](float t) { return pluck(t, 0.0015f, 0.028f); });
    // The same curve an octave higher, at 18 percent and with half the decay time, so it brightens
    // only the attack.
    addSweep(
        s, 0, s.size(), [](float t) { return 2.f * (330.f + 780.f * (1.f - std::exp(-t / 0.014f))); },
        [](float t) { return 0.18f * pluck(t, 0.0015f, 0.014f); });
    Noise  n(11);
    Biquad bp;
    bp.bandpass(2600.f, 1.2f);
    // The click covers just the first 10 ms, well inside the 130 ms buffer, so the index needs no
    // check.
    for (std::size_t i = 0; i < samplesFor(0.01f); ++i)
        s[i] += 0.35f * bp.process(n.next()) * pluck(timeOf(i), 0.0005f, 0.002f);
    finishSound(s, 0.002f, 0.02f, 0.8f);
    return s;
}

std::vector<float> makeClickSound()
{
    // A soft wooden tick for buttons.
    std::vector<float> s(samplesFor(0.06f), 0.f);
    // Of the three fixed tones the highest dies first and the lowest last, which is what makes the
    // tick sound like wood and not like a beep.
    addSweep(
        s, 0, s.size(), [](float) { return 1750.f; }, [](float t) { return pluck(t, 0.0008f, 0.007f); });
    addSweep(
        s, 0, s.size(), [](float) { return 3150.f; }, [](float t) { return 0.4f * pluck(t, 0.0005f, 0.003f); });
    addSweep(
        s, 0, s.size(), [](float) { return 620.f; }, [](float t) { return 0.5f * pluck(t, 0.001f, 0.012f); });
    Noise  n(12);
    Biquad hp;
    hp.highpass(3000.f, 0.8f);
    // Six milliseconds of bright noise give the contact its edge.
    for (std::size_t i = 0; i < samplesFor(0.006f); ++i)
        s[i] += 0.3f * hp.process(n.next()) * pluck(timeOf(i), 0.0003f, 0.0015f);
    finishSound(s, 0.001f, 0.01f, 0.7f);
    return s;
}

std::vector<float> makeShineSound()
{
    // A rising four-note glockenspiel arpeggio with a sparkle of high grains.
    std::vector<float>                        s(samplesFor(1.1f), 0.f);
    // Pairs of frequency ratio and level, as addBell expects; the uneven ratios give a metallic
    // colour.
    const std::array<std::array<float, 2>, 3> glock{{{1.f, 1.f}, {2.76f, 0.25f}, {5.4f, 0.08f}}};
    const std::array<float, 4>                notes{1318.5f, 1661.2f, 1975.5f, 2637.0f};
    // Notes start 70 ms apart, the last at 0.21 s, and ring over one another.
    for (std::size_t i = 0; i < notes.size(); ++i)
        addBell(s, 0.07f * static_cast<float>(i), notes[i], 0.5f, 0.32f, glock);
    Noise n(13);
    for (int g = 0; g < 40; ++g)
    {
        // The draws are separate statements because C++ leaves the order of argument evaluation
        // open; drawing inside the addBell call could give different grains on another compiler.
        const float                               at  = n.uniform(0.06f, 0.75f);
        const float                               f   = n.uniform(3500.f, 7000.f);
        // Later grains are quieter: one at 0.75 s keeps a quarter of its drawn level.
        const float                               amp = n.uniform(0.02f, 0.07f) * (1.f - at);
        const std::array<std::array<float, 2>, 1> pure{{{1.f, 1.f}}};
        addBell(s, at, f, amp, 0.03f, pure);
    }
    finishSound(s, 0.002f, 0.15f, 0.7f);
    return s;
}

std::vector<float> makeMeowSound()
{
    // A short purr, then "mi-a-ow": a harmonic voice whose pitch rises and
    // falls while three formants glide from a nasal "m" through "ee", an
    // open "a" to a rounded "ow".
    const float        purrLength = 0.34f;
    const float        meowLength = 0.68f;
    // The voice starts 0.03 s before the purr ends and stops at 0.99 s, so the 1.06 s buffer holds
    // both with some silence to spare.
    std::vector<float> s(samplesFor(purrLength + meowLength + 0.04f), 0.f);

    Noise  n(14);
    Biquad lp, lp2;
    lp.lowpass(420.f, 0.9f);
    lp2.lowpass(900.f, 0.7f);
    for (std::size_t i = 0; i < samplesFor(purrLength); ++i)
    {
        const float t     = timeOf(i);
        // Cubing the raised sine narrows its peaks, which turns the noise into 24 separate throbs
        // a second: a mid-level 0.5 drops to 0.125 while the top stays at 1.
        const float pulse = std::pow(0.5f + 0.5f * std::sin(twoPi * 24.f * t), 3.f);
        const float env   = smoothstep(0.f, 0.06f, t) * (1.f - smoothstep(purrLength - 0.1f, purrLength, t));
        s[i] += 1.4f * lp2.process(lp.process(n.next())) * pulse * env;
    }

    // Starting early lets the voice rise under the fading purr, leaving no gap.
    const std::size_t     start = samplesFor(purrLength - 0.03f);
    const std::size_t     len   = samplesFor(meowLength);
    // One running phase per harmonic. They live outside the sample loop because the pitch keeps
    // moving and each wave must continue from where it was.
    std::array<float, 32> phase{};
    Biquad                breath;
    breath.bandpass(2500.f, 1.5f);
    for (std::size_t i = 0; i < len && start + i < s.size(); ++i)
    {
        // The shape is laid out in fractions of the meow, so changing meowLength stretches pitch,
        // formants and envelope together.
        const float t = timeOf(i) / meowLength; // 0..1 through the meow
        float       f0;
        // Both branches give 720 Hz at 0.35, so the pitch has no step there; it climbs from 470 Hz
        // and sinks to 390 Hz.
        if (t < 0.35f)
            f0 = 470.f + 250.f * smoothstep(0.f, 0.35f, t);
        else
            f0 = 720.f - 330.f * smoothstep(0.35f, 1.f, t);
        // The vibrato takes real seconds, not t, so its rate of 6 Hz does not depend on
        // meowLength. At 720 Hz it moves the pitch by about 9 Hz either way.
        f0 *= 1.f + 0.012f * std::sin(twoPi * 6.f * timeOf(i));

        // Formant path: m -> i -> a -> ow.
        auto path = [t](float m, float i, float a, float o)
        {
            // Each stretch ends on the value the next begins with, so a formant glides without
            // jumps. The first formant, for example, passes 300, 380, 950 and 520 Hz at t = 0,
            // 0.1, 0.45 and 1.
            if (t < 0.1f)
                return m + (i - m) * smoothstep(0.f, 0.1f, t);
            if (t < 0.45f)
                return i + (a - i) * smoothstep(0.1f, 0.45f, t);
            return a + (o - a) * smoothstep(0.45f, 1.f, t);
        };
        const std::array<float, 3> formant{path(300.f, 380.f, 950.f, 520.f), path(1300.f, 2300.f, 1550.f, 900.f),
                                           path(2600.f, 3000.f, 2800.f, 2500.f)};
        // The distance from a formant's centre at which its boost has fallen to half.
        const std::array<float, 3> width{90.f, 140.f, 220.f};
        const std::array<float, 3> level{1.f, 0.55f, 0.25f};

        float v = 0.f;
        for (std::size_t k = 0; k < phase.size(); ++k)
        {
            const float fk = f0 * static_cast<float>(k + 1);
            // Harmonics rise with k, so the first one over the limit ends the loop. At 720 Hz nine
            // sound, and near the lowest pitch about eighteen, well within the 32 phases.
            if (fk > 7000.f)
                break;
            phase[k] += twoPi * fk / static_cast<float>(sampleRate);
            if (phase[k] > twoPi)
                phase[k] -= twoPi;
            float amp = 0.f;
            for (std::size_t j = 0; j < 3; ++j)
            {
                // A harmonic's level is the sum of three resonance curves. One lying 90 Hz from
                // the first formant has x = 1 and gets half of that formant's level.
                const float x = (fk - formant[j]) / width[j];
                amp += level[j] / (1.f + x * x);
            }
            // Dividing by the harmonic number gives the falling spectrum of a voice before the
            // formants colour it.
            v += std::sin(phase[k]) * amp / static_cast<float>(k + 1) * 2.f;
        }
        // Holds the voice down to 0.35 during the closed "m" and opens it fully by t = 0.14.
        const float nasal = 0.35f + 0.65f * smoothstep(0.02f, 0.14f, t);
        const float env   = smoothstep(0.f, 0.05f, t) * (1.f - smoothstep(0.78f, 1.f, t));
        // The breath noise shares the envelope but not the nasal damping, so it is relatively
        // stronger at the onset.
        s[start + i] += (v * nasal + 0.05f * breath.process(n.next())) * env * 0.5f;
    }
    finishSound(s, 0.004f, 0.03f, 0.78f);
    return s;
}

std::vector<float> makeGrabSound()
{
    // A quick rising "fwip".
    std::vector<float> s(samplesFor(0.2f), 0.f);
    Noise              n(15);
    Biquad             bp;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const float t = timeOf(i);
        // The filter is retuned for every sample, so the noise band glides from 700 to 3300 Hz
        // over 0.16 s without audible steps.
        bp.bandpass(700.f + 2600.f * smoothstep(0.f, 0.16f, t), 2.f);
        s[i] += bp.process(n.next()) * smoothstep(0.f, 0.05f, t) * (1.f - smoothstep(0.1f, 0.2f, t)) * 1.6f;
    }
    // A quiet tone rising from 300 to 720 Hz in nearly the same time gives the noise a sense of
    // pitch.
    addSweep(
        s, 0, s.size(), [](float t) { return 300.f + 420.f * smoothstep(0.f, 0.15f, t); },
        [](float t) { return 0.4f * smoothstep(0.f, 0.03f, t) * (1.f - smoothstep(0.08f, 0.2f, t)); });
    finishSound(s, 0.004f, 0.02f, 0.7f);
    return s;
}

std::vector<float> makeDropSound()
{
    // A soft cushioned thud.
    std::vector<float> s(samplesFor(0.3f), 0.f);
    // Falls from 200 Hz towards 70 Hz, passing about 118 Hz after 30 ms; the quick drop is heard
    // as an impact.
    addSweep(
        s, 0, s.size(), [](float t) { return 70.f + 130.f * std::exp(-t / 0.03f); },
        [](float t) { return pluck(t, 0.002f, 0.07f); });
    Noise  n(16);
    Biquad lp;
    lp.lowpass(900.f, 0.7f);
    // The muffled noise lasts 50 ms and stands for the surface being hit, with the sine as the
    // body.
    for (std::size_t i = 0; i < samplesFor(0.05f); ++i)
        s[i] += 0.6f * lp.process(n.next()) * pluck(timeOf(i), 0.001f, 0.01f);
    finishSound(s, 0.002f, 0.05f, 0.75f);
    return s;
}

std::vector<float> makeScratchSound()
{
    // Three strokes of claws on a post: grainy band-passed noise whose
    // centre rises through each stroke.
    std::vector<float> s(samplesFor(0.62f), 0.f);
    Noise              n(17);
    Biquad             bp, hp;
    hp.highpass(900.f, 0.7f);
    const std::array<float, 3> strokes{0.f, 0.2f, 0.4f};
    for (float at : strokes)
    {
        // Strokes begin at 0.01, 0.21 and 0.41 s and last 0.17 s, which leaves 30 ms between them.
        const std::size_t start = samplesFor(at + 0.01f);
        const std::size_t len   = samplesFor(0.17f);
        float             grain = 0.f;
        for (std::size_t i = 0; i < len && start + i < s.size(); ++i)
        {
            // Runs from 0 to 1 within a stroke, so the band climbs from 2200 to 4600 Hz each time.
            const float t = timeOf(i) / 0.17f;
            bp.bandpass(2200.f + 2400.f * t, 1.8f);
            // Claws catch and slip: irregular grains ~90 per second.
            if (n.next() > 0.996f)
                grain = 1.f;
            // After a catch the grain halves in about 990 samples, roughly 22 ms. A new catch sets
            // it back to 1 instead of adding, so it cannot exceed 1.
            grain *= 0.9993f;
            const float env = smoothstep(0.f, 0.15f, t) * (1.f - smoothstep(0.7f, 1.f, t));
            // The 0.4 floor keeps the scrape audible between grains. This draw is separate from
            // the one that tests for a catch.
            s[start + i] += hp.process(bp.process(n.next())) * (0.4f + 0.6f * grain) * env * 2.f;
        }
    }
    finishSound(s, 0.003f, 0.03f, 0.75f);
    return s;
}

std::vector<float> makeBuySound()
{
    // "Cha-ching": a rattle, then two bright coins a fourth apart.
    std::vector<float>                        s(samplesFor(0.75f), 0.f);
    const std::array<std::array<float, 2>, 4> coin{{{1.f, 1.f}, {2.02f, 0.35f}, {3.01f, 0.18f}, {4.23f, 0.12f}}};
    // The first coin decays in 0.09 s against 0.3 s for the second, so it makes way for the higher
    // note that carries the ending.
    addBell(s, 0.02f, 1568.f, 0.4f, 0.09f, coin);
    addBell(s, 0.11f, 2093.f, 0.5f, 0.3f, coin);
    Noise  n(18);
    Biquad bp;
    bp.bandpass(6000.f, 1.5f);
    // The rattle starts at zero, 20 ms ahead of the first coin.
    for (std::size_t i = 0; i < samplesFor(0.06f); ++i)
        s[i] += 0.5f * bp.process(n.next()) * pluck(timeOf(i), 0.002f, 0.015f);
    finishSound(s, 0.002f, 0.12f, 0.7f);
    return s;
}

std::vector<float> makeExplosionSound()
{
    // A boom: low thump, then a roar whose brightness drains away, with
    // crackles of debris in the first half.
    std::vector<float> s(samplesFor(1.3f), 0.f);
    Noise              n(19);
    Biquad             lp1, lp2, crackleFilter;
    crackleFilter.bandpass(1800.f, 1.f);
    float crackle = 0.f;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const float t      = timeOf(i);
        // The cutoff drops from 4650 Hz to about 1805 Hz after 0.12 s and settles near 150 Hz. Two
        // equal low-passes in series make the slope steeper than one would.
        const float cutoff = 150.f + 4500.f * std::exp(-t / 0.12f);
        lp1.lowpass(cutoff, 0.7f);
        lp2.lowpass(cutoff, 0.7f);
        const float roar = lp2.process(lp1.process(n.next())) * pluck(t, 0.004f, 0.38f);
        // The time test comes first, so after 0.7 s no noise value is spent on it. Swapping the
        // two tests would change the rest of the noise. Later crackles are also weaker, reaching
        // zero at 0.7 s.
        if (t < 0.7f && n.next() > 0.9985f)
            crackle = n.uniform(0.4f, 1.f) * (1.f - t / 0.7f);
        // Halves in about 173 samples, near 4 ms, so a crackle is a short snap.
        crackle *= 0.996f;
        s[i] += 1.6f * roar + 0.35f * crackleFilter.process(n.next()) * crackle;
    }
    // The thump slides from 104 Hz towards 34 Hz beneath the roar.
    addSweep(
        s, 0, s.size(), [](float t) { return 34.f + 70.f * std::exp(-t / 0.08f); },
        [](float t) { return 0.9f * pluck(t, 0.003f, 0.25f); });
    finishSound(s, 0.002f, 0.25f, 0.8f);
    return s;
}

std::vector<float> makeFuseSound()
{
    // A lit fuse: a flaring strike, then steady hiss and spitting crackles.
    std::vector<float> s(samplesFor(0.95f), 0.f);
    Noise              n(20);
    Biquad             hp, hp2, crackleFilter;
    hp.highpass(2800.f, 0.7f);
    hp2.highpass(2800.f, 0.7f);
    crackleFilter.bandpass(2200.f, 1.2f);
    float crackle = 0.f;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const float t       = timeOf(i);
        // The product of the two sines stays within -1 to 1, so the hiss varies between 0.5 and 1
        // in a pattern less regular than a single tremolo.
        const float flutter = 0.75f + 0.25f * std::sin(twoPi * 13.f * t) * std::sin(twoPi * 3.1f * t);
        // Starts at 2.5 times the steady level and is back near 1 within about a quarter of a
        // second.
        const float strike  = 1.f + 1.5f * std::exp(-t / 0.05f);
        const float hiss    = hp2.process(hp.process(n.next())) * 0.45f * flutter * strike;
        // The threshold is lower than in the explosion and has no time limit, so spitting is
        // denser and goes on to the end.
        if (n.next() > 0.9975f)
            crackle = n.uniform(0.5f, 1.f);
        crackle *= 0.992f;
        s[i] += hiss + crackleFilter.process(n.next()) * crackle * 1.2f;
    }
    finishSound(s, 0.01f, 0.15f, 0.7f);
    return s;
}

std::vector<float> makeHexSound()
{
    // A spell: a wobbling minor chord bending down, a whoosh that swells
    // and a glint at the end.
    std::vector<float>         s(samplesFor(1.f), 0.f);
    const std::array<float, 3> chord{440.f, 523.25f, 659.25f};
    for (float f : chord)
    {
        // The bend takes 11 percent off every chord note, 440 Hz falling to about 392 Hz, so the
        // intervals survive. The wobble on top is 0.6 percent at 5 Hz.
        addSweep(
            s, 0, s.size(),
            [f](float t) { return f * (1.f - 0.11f * smoothstep(0.05f, 0.6f, t)) * (1.f + 0.006f * std::sin(twoPi * 5.f * t)); },
            [](float t)
            {
                // The max holds the decay at 1 until 0.1 s; without it the exponent would be
                // positive during the attack and boost it.
                const float env = smoothstep(0.f, 0.08f, t) * std::exp(-std::max(t - 0.1f, 0.f) / 0.35f);
                // Tremolo between 0.2 and 1.0, nine times a second.
                return 0.28f * env * (0.6f + 0.4f * std::sin(twoPi * 9.f * t));
            });
        // A faint layer just over an octave up follows the same bend, without the wobble, and
        // fades sooner.
        addSweep(
            s, 0, s.size(), [f](float t) { return 2.01f * f * (1.f - 0.11f * smoothstep(0.05f, 0.6f, t)); },
            [](float t) { return 0.06f * smoothstep(0.f, 0.08f, t) * std::exp(-std::max(t - 0.1f, 0.f) / 0.25f); });
    }
    Noise  n(21);
    Biquad bp;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const float t = timeOf(i);
        // The band rises from 400 to 2200 Hz by 0.5 s, while the level below peaks between 0.3 and
        // 0.4 s and is gone by 0.85 s.
        bp.bandpass(400.f + 1800.f * smoothstep(0.f, 0.5f, t), 3.f);
        s[i] += 0.9f * bp.process(n.next()) * smoothstep(0.f, 0.3f, t) * (1.f - smoothstep(0.4f, 0.85f, t));
    }
    const std::array<std::array<float, 2>, 2> glint{{{1.f, 1.f}, {2.76f, 0.2f}}};
    // The two glints come in as the whoosh recedes and the bend is almost complete.
    addBell(s, 0.42f, 1760.f, 0.18f, 0.2f, glint);
    addBell(s, 0.5f, 2637.f, 0.12f, 0.18f, glint);
    finishSound(s, 0.004f, 0.12f, 0.72f);
    return s;
}
} // namespace wf::gen
