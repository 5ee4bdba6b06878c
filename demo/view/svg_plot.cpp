/*
 * Builds a complete SVG document by appending markup to one string, back layer first.
 * RenderSvgPlot finds the range of the times and of the finite values, rounds each into a Scale
 * and joins the two in a Canvas, which turns ms and g into pixels. The writers for axes, marks,
 * series and legend take their positions from that Canvas, so ticks and data stay aligned. Each
 * series is thinned on its own before it is written.
 */
#include "demo/view/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "demo/view/number_text.h"

namespace vsn::demo {

namespace {

// Room around the plot area: the title above, tick labels and the time axis's title below, the
// g axis's labels and title on the left, the legend on the right.
constexpr double kMarginLeft = 72;
// The legend's strokes start 16 px and its names 42 px right of the plot, which leaves 54 px for a
// name.
constexpr double kMarginRight = 96;
constexpr double kMarginTop = 44;
// Must hold the tick labels, 18 px below the plot, and the axis title, 40 px below it.
constexpr double kMarginBottom = 52;

// The member pointer lets one loop and one thinning function serve the three axes. Name and colour
// go into attributes unescaped, so they must hold no markup characters.
struct Series {
    double Sample::*axis;
    const char* name;
    const char* colour;
};

// The order here is the drawing order, later lines over earlier ones, and the legend's order from
// the top down.
constexpr Series kSeries[] = {
    {&Sample::x, "x", "#d62728"},
    {&Sample::y, "y", "#2ca02c"},
    {&Sample::z, "z", "#1f77b4"},
};

// An axis's range, widened to whole steps, with the ticks at each step.
struct Scale {
    double low = 0.0, high = 1.0;  // in the axis's unit
    double step = 1.0;
    // Counts both ends: `ticks - 1` steps reach from `low` to `high`.
    int ticks = 2;
    int decimals = 0;
};

// For 0 to 2.9 in about 7 parts the step is 0.5, so the range becomes 0 to 3.0 with 7 ticks and
// one decimal. The bounds only ever move outwards, bar the small allowance, so the data stays
// inside the plot.
Scale NiceScale(double low, double high, int ticks) {
    Scale scale;
    scale.step = NiceStep(high - low, ticks);
    // The small allowance keeps a bound that is already a whole step from growing by another.
    scale.low = std::floor(low / scale.step + 1e-9) * scale.step;
    scale.high = std::ceil(high / scale.step - 1e-9) * scale.step;
    // Canvas divides by `high - low`, so the range must not be empty.
    if (scale.high <= scale.low) scale.high = scale.low + scale.step;
    scale.ticks = static_cast<int>(std::lround((scale.high - scale.low) / scale.step)) + 1;
    // As many decimals as the step needs: 0.5 gives 1, 0.02 gives 2, and 10 would give -1, which
    // is raised to 0. The allowance keeps a power of ten whose logarithm falls just short from
    // gaining a digit.
    scale.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(scale.step) + 1e-9)));
    return scale;
}

// Goes byte by byte. The cast to unsigned matters where char is signed: without it the bytes of a
// multi-byte UTF-8 character would compare as below 0x20 and turn into spaces.
void Text(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 has no place for the other control characters, even escaped.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : c;
        }
    }
}

void Number(std::string& out, double value, int decimals = 1) { AppendFixed(out, value, decimals); }

// The leading space lets calls follow an element's name or one another directly. One decimal, a
// tenth of a pixel, is the default.
void Attribute(std::string& out, const char* name, double value, int decimals = 1) {
    out += ' ';
    out += name;
    out += "=\"";
    Number(out, value, decimals);
    out += '"';
}

// Maps data to pixels, keeping its own copies of both scales. The time scale is in the axis's unit
// while X takes ms, so `timeUnitMs` has to be the unit that scale was made with.
class Canvas {
public:
    Canvas(double left, double top, double right, double bottom, const Scale& time, double timeUnitMs, const Scale& g)
        : left_(left), top_(top), right_(right), bottom_(bottom), time_(time), timeUnitMs_(timeUnitMs), g_(g) {}

    // With the plot from 72 to 864 px and an axis of 0 to 3 s, 1500 ms is halfway and lands at
    // 468.
    double X(double timeMs) const {
        return left_ + (timeMs / timeUnitMs_ - time_.low) / (time_.high - time_.low) * (right_ - left_);
    }
    // SVG's y grows downwards, so the lowest value sits at the bottom edge and larger ones are
    // subtracted from it.
    double Y(double g) const { return bottom_ - (g - g_.low) / (g_.high - g_.low) * (bottom_ - top_); }

    double left() const { return left_; }
    double top() const { return top_; }
    double right() const { return right_; }
    double bottom() const { return bottom_; }

private:
    double left_, top_, right_, bottom_;
    Scale time_;
    double timeUnitMs_;
    Scale g_;
};

// Sets no stroke, and an SVG line without one is invisible: callers wrap it in a group that gives
// the colour.
void Line(std::string& out, double x1, double y1, double x2, double y2) {
    out += "<line";
    Attribute(out, "x1", x1);
    Attribute(out, "y1", y1);
    Attribute(out, "x2", x2);
    Attribute(out, "y2", y2);
    out += "/>\n";
}

// Without an anchor the text starts at `x`, SVG's default. Only `text` is escaped; `anchor` is
// written as it stands.
void Label(std::string& out, double x, double y, std::string_view text, const char* anchor = nullptr) {
    out += "<text";
    Attribute(out, "x", x);
    Attribute(out, "y", y);
    if (anchor != nullptr) {
        out += " text-anchor=\"";
        out += anchor;
        out += '"';
    }
    out += '>';
    Text(out, text);
    out += "</text>\n";
}

std::string TickText(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

void TimeAxis(std::string& out, const Canvas& canvas, const Scale& scale, double unitMs) {
    out += "<g id=\"x-axis\" font-size=\"11\" stroke-width=\"1\">\n";
    for (int tick = 0; tick < scale.ticks; ++tick) {
        // Worked out from the tick's number rather than by adding steps up, so that rounding
        // errors do not gather along the axis.
        const double value = scale.low + tick * scale.step;
        // Back to ms, as X divides by the unit again.
        const double x = canvas.X(value * unitMs);
        out += "<g stroke=\"#e6e6e6\">";
        Line(out, x, canvas.top(), x, canvas.bottom());
        out += "</g><g stroke=\"#000000\">";
        Line(out, x, canvas.bottom(), x, canvas.bottom() + 5);
        out += "</g>";
        Label(out, x, canvas.bottom() + 18, TickText(value, scale.decimals), "middle");
    }
    out += "<g stroke=\"#000000\">";
    Line(out, canvas.left(), canvas.bottom(), canvas.right(), canvas.bottom());
    out += "</g>";
    out += "<g font-size=\"13\">";
    // The exact comparison holds because RenderSvgPlot passes one of two literals, 1.0 or 1000.0,
    // never a computed value.
    Label(out, (canvas.left() + canvas.right()) / 2, canvas.bottom() + 40, unitMs == 1.0 ? "time (ms)" : "time (s)",
          "middle");
    out += "</g>\n</g>\n";
}

void GAxis(std::string& out, const Canvas& canvas, const Scale& scale) {
    out += "<g id=\"y-axis\" font-size=\"11\" stroke-width=\"1\">\n";
    for (int tick = 0; tick < scale.ticks; ++tick) {
        const double value = scale.low + tick * scale.step;
        const double y = canvas.Y(value);
        // The 0 g line is drawn darker. Its value may miss 0 by a rounding error, as with -0.3 + 3
        // * 0.1, so anything within half a step counts.
        out += std::abs(value) < scale.step / 2 ? "<g stroke=\"#b3b3b3\">" : "<g stroke=\"#e6e6e6\">";
        Line(out, canvas.left(), y, canvas.right(), y);
        out += "</g><g stroke=\"#000000\">";
        Line(out, canvas.left() - 5, y, canvas.left(), y);
        out += "</g>";
        // The 4 px lower the baseline so that the digits sit about level with the tick.
        Label(out, canvas.left() - 8, y + 4, TickText(value, scale.decimals), "end");
    }
    out += "<g stroke=\"#000000\">";
    Line(out, canvas.left(), canvas.top(), canvas.left(), canvas.bottom());
    out += "</g>";
    // The same point serves as the text's position and as the centre of its rotation, so the title
    // turns in place. Rotated about the origin, it would swing away from the axis.
    const double x = 20, y = (canvas.top() + canvas.bottom()) / 2;
    out += "<text font-size=\"13\" text-anchor=\"middle\"";
    Attribute(out, "x", x);
    Attribute(out, "y", y);
    out += " transform=\"rotate(-90 ";
    Number(out, x);
    out += ' ';
    Number(out, y);
    out += ")\">acceleration (g)</text>\n</g>\n";
}

void PeriodMarks(std::string& out, const Canvas& canvas, std::span<const PeriodChange> periods) {
    out += "<g id=\"periods\" font-size=\"10\" fill=\"#555555\">\n";
    int row = 0;
    for (const PeriodChange& change : periods) {
        const double x = canvas.X(change.timeMs);
        out += "<g stroke=\"#555555\" stroke-width=\"1\" stroke-dasharray=\"4 3\">";
        Line(out, x, canvas.top(), x, canvas.bottom());
        out += "</g>";
        // Three rows of labels, so that marks close together do not write over each other.
        std::string label = "period " + std::to_string(change.periodMs) + " ms";
        // Baselines lie 10, 21 and 32 px below the top in turn; the fourth mark uses the first row
        // again.
        Label(out, x + 3, canvas.top() + 10 + 11 * (row++ % 3), label);
    }
    out += "</g>\n";
}

void Legend(std::string& out, const Canvas& canvas) {
    out += "<g id=\"legend\" font-size=\"12\">\n";
    // `y` is a name's baseline; the stroke goes 4 px above it, about the middle of the letters.
    double y = canvas.top() + 12;
    for (const Series& series : kSeries) {
        out += "<g stroke=\"";
        out += series.colour;
        out += "\" stroke-width=\"2\">";
        Line(out, canvas.right() + 16, y - 4, canvas.right() + 36, y - 4);
        out += "</g>";
        Label(out, canvas.right() + 42, y, series.name);
        y += 18;
    }
    out += "</g>\n";
}

void Point(std::string& out, const Canvas& canvas, const Sample& sample, double value) {
    Number(out, canvas.X(sample.timeMs));
    out += ',';
    Number(out, canvas.Y(value));
}

void SeriesLine(std::string& out, const Canvas& canvas, std::span<const Sample> samples, const Series& series,
                std::size_t columns) {
    // Thinned per series, because x, y and z reach their extremes at different samples. Values
    // that are not finite are gone from `kept`, so the line runs straight from one neighbour to
    // the other.
    const std::vector<std::size_t> kept = DecimateMinMax(samples, series.axis, columns);
    out += "<polyline id=\"series-";
    out += series.name;
    out += "\" fill=\"none\" stroke=\"";
    out += series.colour;
    out += "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (index != 0) out += ' ';
        const Sample& sample = samples[kept[index]];
        Point(out, canvas, sample, sample.*series.axis);
    }
    out += "\"/>\n";
    // A polyline with one point shows nothing, so a dot marks it. The test is on the points kept:
    // several samples with a single finite value get the dot too.
    if (kept.size() == 1) {
        const Sample& sample = samples[kept.front()];
        out += "<circle r=\"2.5\" fill=\"";
        out += series.colour;
        out += '"';
        Attribute(out, "cx", canvas.X(sample.timeMs));
        Attribute(out, "cy", canvas.Y(sample.*series.axis));
        out += "/>\n";
    }
}

}  // namespace

double NiceStep(double span, int ticks) {
    // Written as a negation so that NaN is caught as well; none of these values may reach the
    // logarithm.
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    const double raw = span / std::max(ticks, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // From 1 up to 10. A span of 2.9 in 7 parts gives a raw step of 0.414, magnitude 0.1 and
    // fraction 4.14, hence a step of 0.5.
    const double fraction = raw / magnitude;
    // The round value nearest the raw step, on a log scale: the count of parts stays near `ticks`.
    const double nice = fraction < 1.5 ? 1.0 : fraction < 3.0 ? 2.0 : fraction < 7.0 ? 5.0 : 10.0;
    return nice * magnitude;
}

std::vector<std::size_t> DecimateMinMax(std::span<const Sample> samples, double Sample::*axis, std::size_t columns) {
    std::vector<std::size_t> kept;
    columns = std::max<std::size_t>(columns, 1);
    // Judged by the count of all samples, finite or not, since dropping some can only shorten the
    // result.
    if (samples.size() <= 2 * columns) {
        for (std::size_t index = 0; index < samples.size(); ++index)
            if (std::isfinite(samples[index].*axis)) kept.push_back(index);
        return kept;
    }
    kept.reserve(2 * columns);
    const double first = samples.front().timeMs;
    const double span = samples.back().timeMs - first;
    // Shared by the columns, so the samples are walked once however many columns there are.
    std::size_t index = 0;
    for (std::size_t column = 0; column < columns && index < samples.size(); ++column) {
        // The column's samples: up to the time where the next column starts (all, for the last).
        const double end = first + span * static_cast<double>(column + 1) / static_cast<double>(columns);
        std::size_t low = SIZE_MAX, high = SIZE_MAX;
        // With 4 columns over 0 to 1000 ms, a sample at 250 belongs to the second. The last column
        // has no time limit: its end is the last sample's own time, which the strict comparison
        // would leave out. When all times are equal, everything falls into it.
        for (; index < samples.size() && (column + 1 == columns || samples[index].timeMs < end); ++index) {
            const double value = samples[index].*axis;
            if (!std::isfinite(value)) continue;
            // SIZE_MAX stands for no finite value yet and must be tested before it is used as an
            // index. On a tie the earlier sample stays.
            if (low == SIZE_MAX || value < samples[low].*axis) low = index;
            if (high == SIZE_MAX || value > samples[high].*axis) high = index;
        }
        // A column in a gap between samples, or without a finite value, adds no point.
        if (low == SIZE_MAX) continue;
        // Put in by index, not by value, so that the points stay in time order and the line never
        // doubles back. A flat column has both at one sample, which goes in once.
        kept.push_back(std::min(low, high));
        if (low != high) kept.push_back(std::max(low, high));
    }
    return kept;
}

std::string RenderSvgPlot(const SampleLog& log, const PlotOptions& options) {
    // The lower limits keep the plot area positive once the margins are off: 152 by 104 px at the
    // smallest.
    const double width = std::max(options.width, 320);
    const double height = std::max(options.height, 200);
    const std::span<const Sample> samples = log.samples();
    const std::span<const PeriodChange> periods = log.periodChanges();

    // Time from the run's start to its last sample or period mark, in s from 2 s on.
    double startMs = 0.0, endMs = 0.0;
    if (!samples.empty()) {
        startMs = std::min(startMs, samples.front().timeMs);
        endMs = std::max(endMs, samples.back().timeMs);
    }
    for (const PeriodChange& change : periods) {
        startMs = std::min(startMs, change.timeMs);
        endMs = std::max(endMs, change.timeMs);
    }
    // Without samples or marks, or with all of them at 0, the axis still needs a length: one
    // second.
    if (!(endMs > startMs)) endMs = startMs + 1000.0;
    const double unitMs = endMs - startMs >= 2000.0 ? 1000.0 : 1.0;

    double low = 0.0, high = 0.0;
    bool any = false;
    for (const Sample& sample : samples) {
        for (const Series& series : kSeries) {
            const double value = sample.*series.axis;
            if (!std::isfinite(value)) continue;
            // The first finite value sets both bounds; starting from 0.0 would always stretch the
            // axis to 0 g.
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
    }
    if (!any) low = -1.0, high = 1.0;
    // A flat signal gets half a g on either side: a constant 1.0 is drawn on an axis from 0.5 to
    // 1.5.
    if (high - low < 1e-6) low -= 0.5, high += 0.5;

    const double left = kMarginLeft, top = kMarginTop, right = width - kMarginRight, bottom = height - kMarginBottom;
    // About one step per 100 px across and 60 px down: 7 and 6 at the default size.
    const Scale timeScale = NiceScale(startMs / unitMs, endMs / unitMs, static_cast<int>((right - left) / 100));
    const Scale gScale = NiceScale(low, high, static_cast<int>((bottom - top) / 60));
    const Canvas canvas(left, top, right, bottom, timeScale, unitMs, gScale);

    std::string out;
    // Only an estimate to spare reallocations; the string grows past it if need be.
    out.reserve(8192 + 3 * std::min(samples.size(), options.maxPointsPerSeries) * 16);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    Attribute(out, "width", width, 0);
    Attribute(out, "height", height, 0);
    out += " viewBox=\"0 0 ";
    Number(out, width, 0);
    out += ' ';
    Number(out, height, 0);
    out += "\" font-family=\"sans-serif\">\n";
    out += "<rect x=\"0\" y=\"0\"";
    Attribute(out, "width", width, 0);
    Attribute(out, "height", height, 0);
    out += " fill=\"#ffffff\"/>\n";
    out += "<g id=\"title\" font-size=\"16\">";
    Label(out, width / 2, 26, options.title, "middle");
    out += "</g>\n";

    // SVG paints in document order, so the grid and the marks have to come before the series to
    // lie beneath them.
    TimeAxis(out, canvas, timeScale, unitMs);
    GAxis(out, canvas, gScale);
    PeriodMarks(out, canvas, periods);

    if (samples.empty()) {
        out += "<g id=\"no-samples\" font-size=\"14\" fill=\"#777777\">";
        // Above the middle, clear of the 0 g line.
        Label(out, (left + right) / 2, top + (bottom - top) * 0.4, "no samples", "middle");
        out += "</g>\n";
    }
    // A column per pixel, two points each, within the points allowed.
    const std::size_t columns =
        std::max<std::size_t>(1, std::min(static_cast<std::size_t>(right - left), options.maxPointsPerSeries / 2));
    out += "<g id=\"series\">\n";
    // At the default size there are 792 columns, so at most 1584 points a line; a limit of 100
    // points would give 50 columns.
    for (const Series& series : kSeries) SeriesLine(out, canvas, samples, series, columns);
    out += "</g>\n";
    Legend(out, canvas);
    out += "</svg>\n";
    return out;
}

}  // namespace vsn::demo
