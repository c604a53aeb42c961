// noop_client_array_probe: draws from client-side vertex arrays (as SFML 2.5
// does for every shape, sprite and text) in a plain GLX compatibility
// context and checks whether anything wrote into the arrays or the bytes
// after them. No SFML and no game code: Xlib, GLX and GL 1.1 calls only.
//
// Each array (4 to 100 vertices of SFML's layout, 20 bytes each) is the
// start of a block whose 256-byte tail is filled with a known byte, once
// 0x00 and once 0x5A. GL reads an array during a draw and must write
// neither it nor anything else of the program's. After two rounds of
// draws, each ended with glFinish and a buffer swap, every byte of every
// block is compared with what the program wrote. Prints one line per
// changed byte (its offset from the array's start, old and new value) and
// exits with 1 if any changed, 0 if none, 2 if no context could be made.
//
//   g++ -O2 tests/tools/noop_client_array_probe.cpp -o probe -lGL -lX11
//   xvfb-run -a ./probe                                  # llvmpipe: 0 bytes
//   GALLIUM_NOOP=1 xvfb-run -a ./probe                   # noop driver
//   GALLIUM_NOOP=1 GALLIUM_THREAD=0 xvfb-run -a ./probe  # without its threaded context
//
// Built with the tests as build/tests/noop_client_array_probe.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// sf::Vertex: position (2 floats), RGBA colour (4 bytes), texture
// coordinates (2 floats).
struct Vertex
{
    float         x, y;
    unsigned char rgba[4];
    float         u, v;
};
static_assert(sizeof(Vertex) == 20);

constexpr std::size_t tailBytes = 256;
// Zero, as fresh heap memory often is, and a byte with the low bit clear:
// some of the driver's writes depend on what they find there.
constexpr unsigned char tailPatterns[] = {0x00, 0x5A};
// 6 vertices is an sf::RectangleShape's fill (120 bytes).
constexpr std::size_t arrayCounts[] = {4, 6, 10, 24, 100};

struct Probe
{
    std::size_t                vertexCount;
    unsigned char*             block;
    std::vector<unsigned char> original;
};

Probe makeProbe(std::size_t vertexCount, unsigned char pattern)
{
    const std::size_t arrayBytes = vertexCount * sizeof(Vertex);
    auto*             block      = static_cast<unsigned char*>(std::malloc(arrayBytes + tailBytes));
    auto*             vertices   = reinterpret_cast<Vertex*>(block);
    for (std::size_t i = 0; i < vertexCount; ++i)
        vertices[i] = {static_cast<float>(i % 2) * 20.f, static_cast<float>(i / 2) * 20.f, {255, 255, 255, 75}, 0.f, 0.f};
    std::memset(block + arrayBytes, pattern, tailBytes);
    return {vertexCount, block, std::vector<unsigned char>(block, block + arrayBytes + tailBytes)};
}

void draw(const Probe& probe)
{
    const char* base = reinterpret_cast<const char*>(probe.block);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), base);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), base + 8);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), base + 12);
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(probe.vertexCount));
}

int reportTail(const Probe& probe)
{
    const std::size_t arrayBytes = probe.vertexCount * sizeof(Vertex);
    int               changed    = 0;
    for (std::size_t i = 0; i < probe.original.size(); ++i)
    {
        const unsigned char now = probe.block[i];
        if (now != probe.original[i])
        {
            std::printf("array of %zu bytes (%zu vertices), tail 0x%02x: byte %zu from its start was 0x%02x, is 0x%02x\n",
                        arrayBytes, probe.vertexCount, probe.original[arrayBytes], i, probe.original[i], now);
            ++changed;
        }
    }
    return changed;
}
} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    int          attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual       = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr)
    {
        std::fprintf(stderr, "no GLX visual\n");
        return 2;
    }
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    const Window window       = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 200, 200, 0, visual->depth,
                                              InputOutput, visual->visual, CWColormap, &windowAttributes);
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr || !glXMakeCurrent(display, window, context))
    {
        std::fprintf(stderr, "no GL context\n");
        return 2;
    }
    std::printf("GL_RENDERER: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    std::vector<Probe> probes;
    for (const unsigned char pattern : tailPatterns)
        for (const std::size_t count : arrayCounts)
            probes.push_back(makeProbe(count, pattern));
    for (int round = 0; round < 2; ++round)
    {
        for (const Probe& probe : probes)
            draw(probe);
        glFinish();
        glXSwapBuffers(display, window);
    }
    glFinish();

    int changed = 0;
    for (const Probe& probe : probes)
        changed += reportTail(probe);
    std::printf("%d byte(s) in or past the client arrays changed\n", changed);

    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    for (const Probe& probe : probes)
        std::free(probe.block);
    return changed == 0 ? 0 : 1;
}
