// "Hibiscus": a slow island tune in F major, sixteen bars at 90 beats per
// minute. Every note is written into a circular buffer, so tails that run
// past the last bar land at the start, and the reverb runs over the loop
// twice so its tail wraps too: the last sample leads straight into the
// first.

#include "Assets.hpp"
#include "Synth.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace wf::gen
{
namespace
{
// Renders the tune by calling small synthesis routines that add samples into a StereoLoop, whose
// writes wrap, so a voice may ring past the last bar. makeMusicLoop keeps two such loops: bass and
// percussion go to the dry one, while pads, arpeggio and melody go to the one that also feeds the
// reverb. Once the notes are in, it runs one Reverb per channel, sums the dry, sent and
// reverberated signals, and scales the interleaved result to a fixed peak. Plucks and shakers draw
// in turn from one shared Noise, so the order of those calls shapes the sound.
constexpr int         bpm         = 90;
constexpr int         beatsPerBar = 4;
constexpr int         bars        = 16;
// The multiplication has to come first, since 60 / bpm alone is 0 in integer arithmetic.
constexpr std::size_t beatSamples = static_cast<std::size_t>(sampleRate) * 60 / bpm; // 29400, exact
// Counted per channel: 29400 * 4 * 16 = 1881600 samples, about 42.7 seconds.
constexpr std::size_t loopSamples = beatSamples * beatsPerBar * bars;

float midiHz(float note)
{
    // Note 69 is 440 Hz and twelve steps double the frequency, so note 81 gives 880 Hz.
    return 440.f * std::pow(2.f, (note - 69.f) / 12.f);
}

// Equal-power placement, -1 left to 1 right.
struct Pan
{
    // The squares of the two gains add up to 1, so loudness holds as a voice moves: pan 0 gives
    // 0.707 on both sides, pan 0.25 gives 0.612 and 0.791. Outside -1 to 1 a square root would get
    // a negative argument.
    float l;
    float r;
    explicit Pan(float pan) :
    l(std::sqrt(0.5f * (1.f - pan))),
    r(std::sqrt(0.5f * (1.f + pan)))
    {
    }
};

struct StereoLoop
{
    std::vector<float> left  = std::vector<float>(loopSamples, 0.f);
    std::vector<float> right = std::vector<float>(loopSamples, 0.f);

    // Writes wrap round the loop.
    void add(std::size_t at, float v, Pan pan)
    {
        // Callers pass start plus offset without checking the end. Samples are added, not stored,
        // so overlapping voices mix in whatever order they are written.
        const std::size_t i = at % loopSamples;
        left[i] += v * pan.l;
        right[i] += v * pan.r;
    }
};

// A sine by rotation of a unit vector: one multiply-add per sample instead
// of a sine call, renormalised now and then so it cannot drift.
struct Phasor
{
    // (c, s) is the current point on the unit circle and (dc, ds) the fixed rotation for one
    // sample. Doubles keep the rounding error small between renormalisations.
    double c = 1.0, s = 0.0, dc = 1.0, ds = 0.0;
    int    count = 0;

    // The phase is in radians. next() turns before it returns, so the first sample is already one
    // step past this phase.
    Phasor(double hz, double phase = 0.0) :
    c(std::cos(phase)),
    s(std::sin(phase)),
    dc(std::cos(6.283185307179586 * hz / sampleRate)),
    ds(std::sin(6.283185307179586 * hz / sampleRate))
    {
    }

    float next()
    {
        // The new cosine waits in nc because the sine update below still needs the old one.
        const double nc = c * dc - s * ds;
        s               = s * dc + c * ds;
        c               = nc;
        if (++count == 4096)
        {
            // Rounding slowly changes the vector's length, which would make the tone swell or
            // fade; dividing by the length restores it without touching the phase.
            const double k = 1.0 / std::sqrt(c * c + s * s);
            c *= k;
            s *= k;
            count = 0;
        }
        return static_cast<float>(s);
    }
};

std::size_t beatsToSamples(float beats)
{
    // Adding a half rounds to the nearest sample for beats of zero or more: 1.5 beats is 44100
    // samples.
    return static_cast<std::size_t>(beats * static_cast<float>(beatSamples) + 0.5f);
}

struct Chord
{
    // Both fields hold MIDI note numbers. The arpeggio also picks its notes from pad, by index.
    std::array<int, 4> pad;
    int                bass;
};

// One chord per bar.
constexpr std::array<Chord, bars> progression{{
    {{53, 57, 60, 64}, 41}, // Fmaj7
    {{55, 57, 60, 64}, 45}, // Am7
    {{53, 57, 58, 62}, 46}, // Bbmaj7
    {{55, 58, 60, 65}, 48}, // C7sus4
    {{53, 57, 60, 64}, 41}, // Fmaj7
    {{55, 57, 60, 64}, 45}, // Am7
    {{53, 55, 58, 62}, 43}, // Gm7
    {{55, 58, 60, 64}, 48}, // C7
    {{53, 57, 60, 62}, 38}, // Dm7
    {{55, 57, 60, 64}, 45}, // Am7
    {{53, 57, 58, 62}, 46}, // Bbmaj7
    {{53, 57, 60, 64}, 45}, // Fmaj7 over A
    {{53, 55, 58, 62}, 43}, // Gm7
    {{55, 57, 60, 64}, 45}, // Am7
    {{53, 57, 58, 62}, 46}, // Bbmaj7
    {{55, 58, 60, 65}, 48}, // C7sus4
}};

struct Note
{
    // Start and length are in beats. The length sets how long the mallet rings and is not a
    // cut-off, so neighbouring notes may overlap.
    float beat;
    int   midi;
    float length;
};

// The tune, in beats from the start of the loop.
constexpr std::array<Note, 56> melody{{
    {0.f, 81, 1.5f},    {1.5f, 79, 0.5f},    {2.f, 77, 1.f},    {3.f, 72, 1.f},   {4.f, 76, 1.5f},   {5.5f, 74, 0.5f},
    {6.f, 72, 2.f},     {8.f, 74, 1.f},      {9.f, 77, 1.f},    {10.f, 81, 1.f},  {11.f, 84, 1.f},   {12.f, 81, 1.5f},
    {13.5f, 79, 2.5f},  {16.f, 81, 1.5f},    {17.5f, 79, 0.5f}, {18.f, 77, 1.f},  {19.f, 81, 1.f},   {20.f, 84, 1.5f},
    {21.5f, 81, 0.5f},  {22.f, 79, 2.f},     {24.f, 77, 1.f},   {25.f, 79, 0.5f}, {25.5f, 77, 0.5f}, {26.f, 74, 2.f},
    {28.f, 76, 1.5f},   {29.5f, 77, 0.5f},   {30.f, 79, 2.f},   {32.f, 81, 1.f},  {33.f, 84, 1.f},   {34.f, 86, 2.f},
    {36.f, 84, 1.5f},   {37.5f, 81, 0.5f},   {38.f, 76, 2.f},   {40.f, 77, 1.f},  {41.f, 81, 1.f},   {42.f, 86, 1.5f},
    {43.5f, 84, 0.5f},  {44.f, 81, 3.f},     {47.f, 72, 1.f},   {48.f, 74, 1.f},  {49.f, 77, 1.f},   {50.f, 79, 1.f},
    {51.f, 82, 1.f},    {52.f, 81, 1.5f},    {53.5f, 79, 0.5f}, {54.f, 76, 2.f},  {56.f, 77, 1.f},   {57.f, 74, 1.f},
    {58.f, 77, 1.f},    {59.f, 81, 1.f},     {60.f, 79, 2.f},   {62.f, 77, 0.5f}, {62.5f, 79, 0.5f}, {63.f, 81, 0.5f},
    {63.5f, 79, 0.25f}, {63.75f, 77, 0.25f},
}};

// A soft mallet: fundamental, a quiet octave and the bar's bright,
// quickly fading overtone.
void addMallet(StereoLoop& out, std::size_t at, float hz, float beats, float amp, float pan)
{
    // Longer notes ring longer: 1.5 beats gives 0.725 s, and the loop below then runs for five
    // times that, 3.625 s, well beyond the written length.
    const float       ring = 0.35f + 0.25f * beats;
    const std::size_t len  = samplesFor(ring * 5.f);
    Phasor            p1(hz), p2(hz * 2.0), p3(hz * 3.93);
    const Pan         place(pan);
    for (std::size_t i = 0; i < len; ++i)
    {
        const float t = timeOf(i);
        // The overtone's 0.05 s decay does not depend on ring, so the strike sounds alike on short
        // and long notes, while the octave fades at half the fundamental's time.
        const float v = p1.next() * pluck(t, 0.004f, ring) + 0.12f * p2.next() * pluck(t, 0.003f, ring * 0.5f) +
                        0.08f * p3.next() * pluck(t, 0.002f, 0.05f);
        out.add(at + i, amp * v, place);
    }
}

// A plucked nylon string (Karplus-Strong) for the arpeggios.
void addPluck(StereoLoop& out, std::size_t at, float hz, float amp, float pan, Noise& noise)
{
    // The delay line holds one cycle, rounded to whole samples: 698.5 Hz gives 63.1, hence 63. The
    // pitch must be low enough to leave at least one sample, as head wraps modulo period.
    const std::size_t  period = static_cast<std::size_t>(static_cast<float>(sampleRate) / hz + 0.5f);
    std::vector<float> line(period);
    Biquad             soften;
    soften.lowpass(2500.f, 0.7f);
    // A burst of softened noise is the pluck itself. It uses up one noise value per sample of
    // period, so changing a note also shifts what later plucks and shakers draw.
    for (float& v : line)
        v = soften.process(noise.next());
    const std::size_t len = samplesFor(1.6f);
    const Pan         place(pan);
    std::size_t       head = 0;
    float             last = 0.f;
    for (std::size_t i = 0; i < len; ++i)
    {
        // The old sample must be read before its slot is overwritten with the average of it and
        // the one before; that average is heard one period later. The factor 0.996 makes the
        // string lose level even at low frequencies.
        const float v = line[head];
        // Averaging damps the highs a little more every round trip.
        line[head]       = 0.996f * 0.5f * (v + last);
        last             = v;
        head             = (head + 1) % period;
        // The string may still be ringing at 1.6 s, so it is faded to zero from 1.2 s on to avoid
        // a click where the loop stops.
        const float fade = 1.f - smoothstep(1.2f, 1.6f, timeOf(i));
        out.add(at + i, amp * v * fade, place);
    }
}

void addPad(StereoLoop& out, std::size_t at, std::size_t length, float hz, float amp)
{
    // Three copies of the note, slightly flat, true and slightly sharp, sit left, centre and
    // right; their slow beating gives the pad its width.
    const std::array<float, 3> detune{-0.0035f, 0.f, 0.0041f};
    const std::array<float, 3> pans{-0.6f, 0.f, 0.6f};
    const float                attack  = 0.45f;
    const float                release = 0.9f;
    const float                held    = timeOf(length);
    // The tail lasts four release times, 3.6 s, by which point the envelope is down to e^-4, about
    // 2 percent. It overlaps the next bar's pad, so chords melt into each other.
    const std::size_t          total   = length + samplesFor(release * 4.f);
    for (std::size_t v = 0; v < detune.size(); ++v)
    {
        const double f = hz * (1.0 + detune[v]);
        // Different starting phases keep the three copies from beginning in step.
        Phasor       p1(f, static_cast<double>(v) * 1.3), p2(f * 2.0);
        Phasor       breath(0.25, static_cast<double>(v));
        const Pan    place(pans[v]);
        const float  fall = std::exp(-1.f / (release * static_cast<float>(sampleRate)));
        float        env  = 0.f;
        for (std::size_t i = 0; i < total; ++i)
        {
            const float t = timeOf(i);
            // The release multiplies the last attack or hold value sample by sample, so it carries
            // on without a jump even if the note ends before the attack is complete.
            if (t <= held)
                env = smoothstep(0.f, attack, t);
            else
                env *= fall;
            // A four-second swell that moves the level between 0.7 and 1.0, offset for each copy.
            const float b = 0.85f + 0.15f * breath.next();
            out.add(at + i, amp * env * b * (p1.next() + 0.22f * p2.next()), place);
        }
    }
}

void addBass(StereoLoop& out, std::size_t at, float hz, float beats, float amp)
{
    // The extra 0.3 s leaves room for the release, which is five times its 0.06 s constant, so
    // under 1 percent remains at the end.
    const std::size_t len  = beatsToSamples(beats) + samplesFor(0.3f);
    const float       held = static_cast<float>(beatsToSamples(beats)) / static_cast<float>(sampleRate);
    Phasor            p1(hz), p2(hz * 2.0), p3(hz * 3.0);
    const Pan         centre(0.f);
    for (std::size_t i = 0; i < len; ++i)
    {
        const float t   = timeOf(i);
        // Unlike the pad's, this envelope is worked out afresh from t, so the release factor must
        // be computed from the time since held and not accumulated.
        float       env = pluck(t, 0.008f, 0.9f);
        if (t > held)
            env *= std::exp(-(t - held) / 0.06f);
        out.add(at + i, amp * env * (p1.next() + 0.25f * p2.next() + 0.08f * p3.next()), centre);
    }
}

void addKick(StereoLoop& out, std::size_t at, float amp)
{
    float p = 0.f;
    for (std::size_t i = 0; i < samplesFor(0.35f); ++i)
    {
        const float t = timeOf(i);
        // The pitch falls from 118 Hz towards 48 Hz. Summing phase steps keeps the wave continuous
        // while the frequency changes.
        p += twoPi * (48.f + 70.f * std::exp(-t / 0.03f)) / static_cast<float>(sampleRate);
        out.add(at + i, amp * std::sin(p) * pluck(t, 0.002f, 0.11f), Pan(0.f));
    }
}

void addShaker(StereoLoop& out, std::size_t at, float amp, Noise& noise)
{
    // The filters are local, so a hit does not inherit the ringing of the one before.
    Biquad hp, bp;
    hp.highpass(5000.f, 0.7f);
    bp.bandpass(8000.f, 0.8f);
    for (std::size_t i = 0; i < samplesFor(0.09f); ++i)
    {
        const float t   = timeOf(i);
        const float env = smoothstep(0.f, 0.008f, t) * std::exp(-t / 0.022f);
        out.add(at + i, amp * env * bp.process(hp.process(noise.next())), Pan(0.35f));
    }
}

void addClave(StereoLoop& out, std::size_t at, float amp)
{
    float p = 0.f;
    for (std::size_t i = 0; i < samplesFor(0.12f); ++i)
    {
        const float t = timeOf(i);
        // The frequency is fixed here, so the phase step is constant; the short decay makes it a
        // tick.
        p += twoPi * 2450.f / static_cast<float>(sampleRate);
        out.add(at + i, amp * std::sin(p) * pluck(t, 0.001f, 0.018f), Pan(-0.4f));
    }
}

// A small Schroeder reverb per channel: four combs into two all-passes.
struct Reverb
{
    struct Line
    {
        // A circular delay: pos marks the oldest sample, which is read and then replaced. The
        // buffer must not be empty, since pos wraps modulo its size. damp is the low-pass memory
        // and is used by the combs alone.
        std::vector<float> buf;
        std::size_t        pos  = 0;
        float              damp = 0.f;
        explicit Line(std::size_t n) :
        buf(n, 0.f)
        {
        }
    };
    std::vector<Line> combs;
    std::vector<Line> allpasses;

    explicit Reverb(int spread)
    {
        // The differing lengths keep the echoes from piling up on one pitch. spread lengthens all
        // the lines, so two instances with different values give unlike left and right tails.
        for (int n : {1557, 1617, 1491, 1422})
            combs.emplace_back(static_cast<std::size_t>(n + spread));
        for (int n : {556, 441})
            allpasses.emplace_back(static_cast<std::size_t>(n + spread));
    }

    // Delay contents persist between calls, so samples must come in time order and each channel
    // needs its own instance.
    float process(float x)
    {
        float y = 0.f;
        for (Line& c : combs)
        {
            const float out = c.buf[c.pos];
            // Highs are smoothed out of the feedback, so they die faster than lows. The smoothing
            // has unit gain at most, which leaves 0.82 as the upper limit of the loop gain and
            // keeps the comb stable.
            c.damp          = out * 0.6f + c.damp * 0.4f;
            c.buf[c.pos]    = x + c.damp * 0.82f;
            c.pos           = (c.pos + 1) % c.buf.size();
            y += out;
        }
        y *= 0.25f;
        for (Line& a : allpasses)
        {
            // The same 0.5 is used with opposite signs in the stored and returned values; that
            // balance spreads echoes in time while passing all frequencies at equal level.
            const float b = a.buf[a.pos];
            a.buf[a.pos]  = y + b * 0.5f;
            a.pos         = (a.pos + 1) % a.buf.size();
            y             = b - y * 0.5f;
        }
        return y;
    }
};
} // namespace

std::vector<float> makeMusicLoop()
{
    StereoLoop dry;
    StereoLoop wetSend;
    Noise      noise(1234);

    for (int bar = 0; bar < bars; ++bar)
    {
        const Chord&      chord = progression[static_cast<std::size_t>(bar)];
        // Bar 15, the last, starts at beat 60, sample 1764000.
        const std::size_t start = beatsToSamples(static_cast<float>(bar * beatsPerBar));

        for (int n : chord.pad)
            addPad(wetSend, start, beatsToSamples(4.f), midiHz(static_cast<float>(n)), 0.035f);

        // Bass: root, a fifth on the "and" of two, root again on four.
        addBass(dry, start, midiHz(static_cast<float>(chord.bass)), 1.5f, 0.22f);
        // Offsets count from zero, so 2.5 beats lies midway between the third and fourth beats;
        // adding 7 semitones makes the fifth.
        addBass(dry, start + beatsToSamples(2.5f), midiHz(static_cast<float>(chord.bass + 7)), 0.5f, 0.14f);
        addBass(dry, start + beatsToSamples(3.f), midiHz(static_cast<float>(chord.bass)), 1.f, 0.17f);

        // Arpeggio an octave up, in lazy eighths.
        const std::array<int, 8> order{0, 2, 1, 3, 2, 1, 3, 2};
        for (int e = 0; e < 8; ++e)
        {
            const int   note  = chord.pad[static_cast<std::size_t>(order[static_cast<std::size_t>(e)])] + 12;
            // Off-beat eighths come 0.08 beat late, 2352 samples or about 53 ms, and softer. The
            // shakers below use the same delay so both lines swing together.
            const float swing = (e % 2 == 1) ? 0.08f : 0.f;
            const float amp   = (e % 2 == 0) ? 0.16f : 0.11f;
            addPluck(wetSend, start + beatsToSamples(0.5f * static_cast<float>(e) + swing), midiHz(static_cast<float>(note)), amp,
                     -0.35f, noise);
        }

        // Light percussion.
        addKick(dry, start, 0.3f);
        // Lands with the bass fifth at the same offset.
        addKick(dry, start + beatsToSamples(2.5f), 0.18f);
        for (int e = 0; e < 8; ++e)
            addShaker(dry, start + beatsToSamples(0.5f * static_cast<float>(e) + ((e % 2 == 1) ? 0.08f : 0.f)),
                      (e % 2 == 1) ? 0.09f : 0.05f, noise);
        // Bars count from zero, so the clave closes the second bar of each pair.
        if (bar % 2 == 1)
            addClave(dry, start + beatsToSamples(3.5f), 0.09f);
    }
    // Melody beats are counted from the loop's start, not the bar's, so this stays outside the bar
    // loop.
    for (const Note& n : melody)
        addMallet(wetSend, beatsToSamples(n.beat), midiHz(static_cast<float>(n.midi)), n.length, 0.2f, 0.25f);

    // Reverb over two turns of the loop; keeping the second turn gives the
    // steady state, where the end's tail already rings into the start.
    Reverb             revL(0), revR(23);
    std::vector<float> wetL(loopSamples), wetR(loopSamples);
    // The reverbs are not reset between turns: the first fills their delay lines, and the second
    // overwrites its output.
    for (int turn = 0; turn < 2; ++turn)
        for (std::size_t i = 0; i < loopSamples; ++i)
        {
            wetL[i] = revL.process(wetSend.left[i]);
            wetR[i] = revR.process(wetSend.right[i]);
        }

    std::vector<float> stereo(loopSamples * 2);
    float              peak = 0.f;
    for (std::size_t i = 0; i < loopSamples; ++i)
    {
        // Left and right alternate in the output. wetSend is heard directly as well as through the
        // reverb.
        stereo[2 * i]     = dry.left[i] + wetSend.left[i] + 0.45f * wetL[i];
        stereo[2 * i + 1] = dry.right[i] + wetSend.right[i] + 0.45f * wetR[i];
        peak              = std::max({peak, std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1])});
    }
    // Peak near -6 dBFS leaves the effects room on top.
    const float gain = 0.5f / peak;
    for (float& v : stereo)
        v *= gain;
    return stereo;
}
} // namespace wf::gen
