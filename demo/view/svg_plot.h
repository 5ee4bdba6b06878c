// The run as a standalone SVG 1.1 picture: x, y and z against time, three lines in three
// colours, with axes ("time (s)" or "time (ms)", "acceleration (g)") ticked at round steps, a
// legend, a title and a dashed line at each sample period the receiver asked for. A long run is
// thinned to a bounded number of points per line, keeping each pixel column's lowest and highest
// value so that peaks survive.
//
// Threads: none of its own; the functions keep no state.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "demo/view/sample_log.h"

namespace vsn::demo {

struct PlotOptions {
    int width = 960;   // px, at least 320
    int height = 480;  // px, at least 200
    std::string title = "Accelerometer";
    std::size_t maxPointsPerSeries = 2000;  // at least 2
};

// The whole picture, from the XML declaration to </svg>. Lines are drawn with the elements
// <polyline id="series-x">, "series-y" and "series-z" (a value that is not a number is left out),
// a lone sample with a <circle> as well; a run without samples is an empty plot saying
// "no samples".
std::string RenderSvgPlot(const SampleLog& log, const PlotOptions& options = {});

// The indexes of `samples` that one series (`axis`: &Sample::x, y or z) keeps when drawn
// `columns` columns wide, in order: every one with a number when there are at most 2 * `columns`;
// else, for each column (equal spans of time from the first sample to the last), the one with the
// lowest value and the one with the highest. Samples are in time order.
std::vector<std::size_t> DecimateMinMax(std::span<const Sample> samples, double Sample::*axis, std::size_t columns);

// A round step (1, 2 or 5 times a power of ten) that splits `span` into about `ticks` parts.
double NiceStep(double span, int ticks);

}  // namespace vsn::demo
