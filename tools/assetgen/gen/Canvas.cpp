/*
 * Scales, layers and exports float canvases, ending in PNG bytes. Pixels stay premultiplied
 * through resampled() and drawOver(), and finish() is where they turn into straight 8-bit colour,
 * so both must run before it. finish() also spreads colour into the transparent pixels, which
 * makes its result ready for encodePng(). The functions keep no state of their own, but
 * encodePng() sets two global options of stb_image_write.
 */
#include "Canvas.hpp"

#include <stb_image_write.h>

#include <cmath>
#include <deque>

namespace wf::gen
{
namespace
{
// Rounds to the nearest step instead of cutting off: 0.5 gives 127.5 and so 128. Values outside 0
// to 1 are clamped first, so the cast can't wrap.
std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f));
}

void appendBytes(void* context, void* data, int size)
{
    auto*       out   = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// One line of the box filter: inCount pixels from `in` to outCount pixels
// in `out`, the pixels of either `stride` floats apart.
void resampleLine(const float* in, int inCount, float* out, int outCount, std::size_t stride)
{
    // Input pixels per output pixel. Shrinking 5 to 2 gives 2.5: output 0 takes pixels 0 and 1
    // whole and half of pixel 2, output 1 the other half and pixels 3 and 4.
    const double scale = static_cast<double>(inCount) / outCount;
    for (int o = 0; o < outCount; ++o)
    {
        const double from = o * scale;
        const double to   = (o + 1) * scale;
        double       sum[4]{};
        for (int i = static_cast<int>(from); i < inCount && i < to; ++i)
        {
            const double weight = std::min<double>(i + 1, to) - std::max<double>(i, from);
            for (int c = 0; c < 4; ++c)
                sum[c] += weight * in[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(c)];
        }
        for (int c = 0; c < 4; ++c)
            out[static_cast<std::size_t>(o) * stride + static_cast<std::size_t>(c)] = static_cast<float>(sum[c] / scale);
    }
}
} // namespace

Canvas resampled(const Canvas& source, int w, int h)
{
    // The box filter is separable, so rows are resized first and columns second, which costs far
    // less than summing a rectangle for each pixel.
    Canvas rows(w, source.h);
    for (int y = 0; y < source.h; ++y)
        resampleLine(source.at(0, y), source.w, rows.at(0, y), w, 4);
    Canvas            out(w, h);
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x)
        resampleLine(rows.at(x, 0), source.h, out.at(x, 0), h, stride);
    return out;
}

void drawOver(Canvas& bottom, const Canvas& top, int x, int y)
{
    // Clipping keeps both at() calls in range. With x = -3 the loop starts at bx = 0 and reads
    // column 3 of `top`.
    const Box box = bottom.clip({x, y, x + top.w, y + top.h});
    for (int by = box.y0; by < box.y1; ++by)
        for (int bx = box.x0; bx < box.x1; ++bx)
        {
            const float* t = top.at(bx - x, by - y);
            float*       b = bottom.at(bx, by);
            const float  k = 1.f - t[3];
            for (int c = 0; c < 4; ++c)
                b[c] = t[c] + b[c] * k;
        }
}

Rgba8Image finish(const Canvas& canvas)
{
    Rgba8Image out{canvas.w, canvas.h, std::vector<std::uint8_t>(canvas.px.size())};
    for (std::size_t i = 0; i < canvas.px.size(); i += 4)
    {
        const float        a     = canvas.px[i + 3];
        const std::uint8_t alpha = toByte(a);
        out.px[i + 3]            = alpha;
        // Zero alpha would divide by zero, so such pixels stay black until the bleed below. A tiny
        // alpha that rounds to byte 0 counts as transparent there too.
        if (a > 0.f)
        {
            out.px[i + 0] = toByte(canvas.px[i + 0] / a);
            out.px[i + 1] = toByte(canvas.px[i + 1] / a);
            out.px[i + 2] = toByte(canvas.px[i + 2] / a);
        }
    }
    bleedTransparentColour(out);
    return out;
}

void bleedTransparentColour(Rgba8Image& image)
{
    const int                 w = image.w;
    const int                 h = image.h;
    std::vector<std::uint8_t> known(static_cast<std::size_t>(w) * h, 0);
    std::deque<int>           queue;
    for (int i = 0; i < w * h; ++i)
        if (image.px[static_cast<std::size_t>(i) * 4 + 3] > 0)
        {
            known[static_cast<std::size_t>(i)] = 1;
            queue.push_back(i);
        }
    if (queue.empty())
        return;

    // Breadth-first, so each transparent pixel gets the colour of a visible
    // pixel at the smallest chessboard distance; ties go to the first found,
    // which is fixed by the scan order and keeps the output deterministic.
    while (!queue.empty())
    {
        const int i = queue.front();
        queue.pop_front();
        const int x = i % w;
        const int y = i / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int n = ny * w + nx;
                if (known[static_cast<std::size_t>(n)])
                    continue;
                // Marked when queued, not when popped, so a pixel enters the queue once and keeps
                // the first colour it gets. Its alpha stays 0, which is why `known` is needed.
                known[static_cast<std::size_t>(n)] = 1;
                for (int c = 0; c < 3; ++c)
                    image.px[static_cast<std::size_t>(n) * 4 + c] = image.px[static_cast<std::size_t>(i) * 4 + c];
                queue.push_back(n);
            }
    }
}

std::vector<std::uint8_t> encodePng(const Rgba8Image& image, int compressionLevel, int filter)
{
    std::vector<std::uint8_t> out;
    // Both settings are library globals: they stay set after this call and are shared by every PNG
    // written in the process.
    stbi_write_png_compression_level = compressionLevel;
    stbi_write_force_png_filter      = filter;
    stbi_write_png_to_func(appendBytes, &out, image.w, image.h, 4, image.px.data(), image.w * 4);
    return out;
}
} // namespace wf::gen
