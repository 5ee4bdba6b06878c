// Writes the SVG plot of a made-up run to the file named by its argument, for render_svg.sh:
// a device turning about its y axis for 20 s, a sample every 10 ms with some noise on y, the
// period asked at the start and changed halfway.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "demo/view/svg_plot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: svg_plot_sample FILE.svg\n");
        return 2;
    }
    vsn::demo::SampleLog log;
    log.AddPeriodChange(0.0, 10);
    for (int index = 0; index < 2000; ++index) {
        const double t = index * 10.0;
        log.AddSample({t, std::sin(t / 2000.0), 0.05 * std::sin(t * 0.37), -std::cos(t / 2000.0)});
    }
    log.AddPeriodChange(10000.0, 50);
    const std::string svg = vsn::demo::RenderSvgPlot(log);
    const auto close = [](std::FILE* file) { std::fclose(file); };
    std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(argv[1], "wb"), close);
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file.get()) == svg.size();
    return written && std::fflush(file.get()) == 0 ? 0 : 1;
}
