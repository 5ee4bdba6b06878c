// The viewer's SVG plot of the run: well-formed XML with what a reader of the plot needs, for
// runs of no samples, one sample and many, and the thinning that keeps the peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo/view/svg_plot.h"

namespace vsn::demo {
namespace {

// An element of a parsed document, its text the character data directly inside it.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    // Index of the enclosing element in the parsed list, -1 for the root. A parent is appended at
    // its start tag, before its children, so this index is smaller than the element's own.
    int parent = -1;
};

// A small XML parser, strict about what well-formed means for what the plot uses: one root,
// an optional declaration, tags closed in order, attributes quoted and not repeated, only the
// five named entities and character references, no bare '<' or '&'. Sets `error` and returns
// nothing when the text is not well-formed.
class Xml {
public:
    // Keeps a view and no copy, so the string parsed must outlive the parser.
    explicit Xml(std::string_view text) : text_(text) {}

    // Walks the text once with a stack of the open elements and returns them in the order of their
    // start tags, the root first. An empty result means failure, since a document that parses has
    // at least its root. The list is moved out at the end, so an Xml object parses its text once.
    std::vector<Element> Parse(std::string& error) {
        if (text_.substr(0, 5) == "<?xml") {
            const std::size_t end = text_.find("?>");
            if (end == std::string_view::npos) return Fail(error, "unterminated declaration");
            at_ = end + 2;
        }
        Blanks();
        if (!Peek('<')) return Fail(error, "no root element");
        // Holds indices and not pointers, because elements_ may reallocate as it grows.
        std::vector<int> open;
        // The test comes after the body because the stack is empty until the root's start tag has
        // been read. The loop then ends when the root closes or when the text runs out.
        do {
            // An end tag must be looked for before Take('<'), which would consume its first
            // character and leave a name starting with '/'.
            if (text_.substr(at_, 2) == "</") {
                at_ += 2;
                const std::string name = Name();
                Blanks();
                if (open.empty() || elements_[open.back()].name != name || !Take('>'))
                    return Fail(error, "mismatched end tag </" + name + ">");
                open.pop_back();
            } else if (Take('<')) {
                Element element;
                element.name = Name();
                // Comments, CDATA sections and a DOCTYPE end up here too: '!' is no name
                // character, so the name comes back empty.
                if (element.name.empty()) return Fail(error, "bad tag name");
                element.parent = open.empty() ? -1 : open.back();
                for (;;) {
                    // Whether a blank came first matters only if an attribute follows: a="1"b="2"
                    // is refused, while a tag may close straight after its last quote.
                    const bool blank = Blanks();
                    if (Take('>') || text_.substr(at_, 2) == "/>") break;
                    const std::string attribute = Name();
                    if (!blank || attribute.empty()) return Fail(error, "bad attribute in <" + element.name + ">");
                    Blanks();
                    if (!Take('=')) return Fail(error, "attribute " + attribute + " without a value");
                    Blanks();
                    if (!Peek('"') && !Peek('\'')) return Fail(error, "unquoted attribute " + attribute);
                    const char quote = text_[at_++];
                    std::string value;
                    // A quote written as &quot; does not end the value, because Character consumes
                    // the whole reference. If the text ends before the closing quote, the loop
                    // stops and the Take below fails.
                    while (at_ < text_.size() && text_[at_] != quote) {
                        if (!Character(value, "<")) return Fail(error, "bad character in attribute " + attribute);
                    }
                    if (!Take(quote)) return Fail(error, "unterminated attribute " + attribute);
                    // emplace leaves an existing key alone and reports false, which is how a
                    // repeated attribute is noticed.
                    if (!element.attributes.emplace(attribute, value).second)
                        return Fail(error, "repeated attribute " + attribute);
                }
                const bool empty = text_.substr(at_, 2) == "/>";
                at_ += empty ? 2 : 0;
                elements_.push_back(std::move(element));
                // An element taken as empty is recorded but not opened, so nothing can become its
                // child. The index is that of the element just appended.
                if (!empty) open.push_back(static_cast<int>(elements_.size()) - 1);
            } else {
                // The stack cannot be empty here: the first pass starts at a '<' and so takes one
                // of the branches above, and later passes need an open element. Text before and
                // after a child is joined in the parent's one string.
                std::string& text = elements_[open.back()].text;
                if (!Character(text, "")) return Fail(error, "bad character data");
            }
        } while (!open.empty() && at_ < text_.size());
        // Reached with elements still open when the text ran out before the root's end tag.
        if (!open.empty()) return Fail(error, "unclosed <" + elements_[open.back()].name + ">");
        Blanks();
        // Only blanks may follow the root, so a second root element fails here.
        if (at_ != text_.size()) return Fail(error, "text after the root element");
        return std::move(elements_);
    }

private:
    // Returns the empty list that stands for failure, so a caller can report and leave in one
    // statement. The offset is where reading stopped, which may lie after the start of the faulty
    // construct.
    std::vector<Element> Fail(std::string& error, const std::string& what) {
        error = what + " at offset " + std::to_string(at_);
        return {};
    }
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++at_;
        return true;
    }
    bool Blanks() {
        const std::size_t start = at_;
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
        return at_ != start;
    }
    // Takes the longest run of ASCII letters, digits and ":_-."; an empty result means that
    // nothing was consumed. The cast is needed because isalnum is undefined for negative char
    // values.
    std::string Name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                      std::string_view(":_-.").find(text_[at_]) != std::string_view::npos))
            ++at_;
        return std::string(text_.substr(start, at_ - start));
    }
    // One character or reference of text; false at a bare '&', a '<' in an attribute, or a
    // control character XML does not allow. Character data stops before a '<'.
    bool Character(std::string& out, const char* alsoBad) {
        // Needs at_ inside the text; both callers test that before the call.
        const char c = text_[at_];
        if (c == '<' && *alsoBad == '\0') return true;
        // The cast keeps UTF-8 bytes from 0x80 up out of the control range where char is signed.
        if (c == '<' || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) return false;
        if (c != '&') {
            out += c;
            ++at_;
            return true;
        }
        // For a bare '&' with a ';' somewhere later, as in "a & b;", the name becomes " b", which
        // is neither in the table nor numeric, and is refused.
        const std::size_t end = text_.find(';', at_);
        if (end == std::string_view::npos) return false;
        const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
        static const std::map<std::string_view, char> named = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        if (const auto found = named.find(name); found != named.end()) {
            out += found->second;
        } else if (name.size() > 1 && name[0] == '#') {
            // "#x41" is read from its third character in base 16 and "#65" from its second in base
            // 10; both give 65, 'A'.
            const bool hex = name[1] == 'x';
            unsigned code = 0;
            const char* first = name.data() + (hex ? 2 : 1);
            const auto [stop, failed] = std::from_chars(first, name.data() + name.size(), code, hex ? 16 : 10);
            // The stop position must be the end of the name, or "#6z" would pass as 6.
            if (failed != std::errc() || stop != name.data() + name.size() || code == 0) return false;
            // A code beyond ASCII becomes one '?', so a test can't tell such characters apart.
            out += code < 0x80 ? static_cast<char>(code) : '?';
        } else {
            return false;
        }
        at_ = end + 1;
        return true;
    }

    std::string_view text_;
    // Never goes past the size of text_: substr throws for a start beyond the end, and the
    // lookaheads in Parse rely on that not happening.
    std::size_t at_ = 0;
    std::vector<Element> elements_;
};

// The rendered plot of `log`, parsed; fails the test when it is not well-formed.
struct Plot {
    // The raw text, kept beside the elements for checks that decoding would hide, such as whether
    // the title was escaped.
    std::string svg;
    std::vector<Element> elements;

    // Finds the first match in document order, or nullptr. The pointer goes into elements, so it
    // is good only while this Plot lives and its list is unchanged.
    const Element* ById(const std::string& id) const {
        for (const Element& element : elements)
            if (const auto found = element.attributes.find("id");
                found != element.attributes.end() && found->second == id)
                return &element;
        return nullptr;
    }
    // Climbs the parent links until -1, starting above the element: an element does not count as
    // inside itself.
    bool Inside(const Element& element, const std::string& id) const {
        for (int parent = element.parent; parent >= 0; parent = elements[parent].parent)
            if (const auto found = elements[parent].attributes.find("id");
                found != elements[parent].attributes.end() && found->second == id)
                return true;
        return false;
    }
    // The texts of the <text> elements inside the element with `id` ("" for the whole plot).
    std::vector<std::string> Texts(const std::string& id = "") const {
        std::vector<std::string> texts;
        for (const Element& element : elements)
            if (element.name == "text" && (id.empty() || Inside(element, id))) texts.push_back(element.text);
        return texts;
    }
};

// Uses EXPECT because the ASSERT macros return without a value and so need a void function. The
// test goes on after a failure, with an empty element list, so a caller that needs elements must
// check for that itself.
Plot Render(const SampleLog& log, const PlotOptions& options = {}) {
    Plot plot;
    plot.svg = RenderSvgPlot(log, options);
    std::string error;
    plot.elements = Xml(plot.svg).Parse(error);
    EXPECT_FALSE(plot.elements.empty()) << "not well-formed: " << error;
    return plot;
}

// Gives NaN for text that does not start with a number, which lets the tests tell tick labels from
// axis titles such as "time (s)". Anything after the number is ignored. Unlike strtod, from_chars
// does not depend on the locale.
double Parse(std::string_view text) {
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// In SVG units, with y growing downwards.
struct Point {
    double x, y;
};

// Splits "x,y x,y" at single blanks. An empty attribute gives no points, while a missing one makes
// at() throw.
std::vector<Point> Points(const Element& polyline) {
    std::vector<Point> points;
    std::string_view rest = polyline.attributes.at("points");
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view pair = rest.substr(0, blank);
        const std::size_t comma = pair.find(',');
        points.push_back({Parse(pair.substr(0, comma)), Parse(pair.substr(comma + 1))});
        // The last pair has no blank after it; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
    }
    return points;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A device turning about its y axis, 1 g through x and z, with a little y: `count` samples, one
// every `intervalMs`.
SampleLog TurningRun(std::size_t count, double intervalMs) {
    SampleLog log(count);
    for (std::size_t index = 0; index < count; ++index) {
        const double t = static_cast<double>(index) * intervalMs;
        log.AddSample({t, std::sin(t / 700.0), 0.01 * std::cos(t / 90.0), -std::cos(t / 700.0)});
    }
    return log;
}

TEST(SvgPlot, IsAStandaloneSvgWithTheSeriesTheLegendTheAxesAndThePeriodMarks) {
    SampleLog log = TurningRun(60, 100.0);  // 5.9 s
    log.AddPeriodChange(0.0, 100);
    log.AddPeriodChange(3000.0, 50);
    const Plot plot = Render(log);
    ASSERT_FALSE(plot.elements.empty());

    const Element& svg = plot.elements.front();
    EXPECT_EQ(svg.name, "svg");
    EXPECT_EQ(svg.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(svg.attributes.at("version"), "1.1");
    EXPECT_EQ(svg.attributes.at("width"), "960");
    EXPECT_EQ(svg.attributes.at("height"), "480");
    EXPECT_EQ(svg.attributes.at("viewBox"), "0 0 960 480");

    // A set drops equal strokes, so a size of 3 means that no two series share a colour.
    std::set<std::string> colours;
    for (const char* id : {"series-x", "series-y", "series-z"}) {
        const Element* series = plot.ById(id);
        ASSERT_NE(series, nullptr) << id;
        EXPECT_EQ(series->name, "polyline") << id;
        // All 60 samples are there: a run this short must not be thinned.
        EXPECT_EQ(Points(*series).size(), 60u) << id;
        colours.insert(series->attributes.at("stroke"));
    }
    EXPECT_EQ(colours.size(), 3u);

    EXPECT_EQ(plot.Texts("legend"), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(plot.Texts("title"), std::vector<std::string>{"Accelerometer"});
    EXPECT_TRUE(Contains(plot.Texts("x-axis"), "time (s)"));
    EXPECT_TRUE(Contains(plot.Texts("y-axis"), "acceleration (g)"));
    EXPECT_EQ(plot.Texts("periods"), (std::vector<std::string>{"period 100 ms", "period 50 ms"}));
    int dashed = 0;
    // Counts dashed elements in the whole plot, so a dashed grid line added to the renderer would
    // break this as well as a lost period mark.
    for (const Element& element : plot.elements) dashed += element.attributes.count("stroke-dasharray") != 0;
    EXPECT_EQ(dashed, 2);
    EXPECT_EQ(plot.ById("no-samples"), nullptr);
}

TEST(SvgPlot, TicksBothAxesAtRoundStepsThatCoverTheRun) {
    const SampleLog log = TurningRun(60, 100.0);
    const Plot plot = Render(log);
    const struct {
        const char* axis;
        double low, high;  // the data, in the axis's unit
    } rows[] = {{"x-axis", 0.0, 5.9}, {"y-axis", -1.0, 1.0}};
    for (const auto& row : rows) {
        std::vector<double> ticks;
        for (const std::string& text : plot.Texts(row.axis))
            if (const double value = Parse(text); !std::isnan(value)) ticks.push_back(value);
        // Fatal, since front(), back() and ticks[1] below need the elements to exist.
        ASSERT_GE(ticks.size(), 3u) << row.axis;
        EXPECT_LE(ticks.size(), 12u) << row.axis;
        EXPECT_LE(ticks.front(), row.low + 1e-9) << row.axis;
        // The last tick may fall short of the data by 0.05 at most: for 5.9 s it must be at 5.85
        // or later.
        EXPECT_GE(ticks.back(), row.high - 0.05) << row.axis;
        const double step = ticks[1] - ticks[0];
        // A step that is already 1, 2 or 5 times a power of ten comes back from NiceStep unchanged
        // for one tick; a step of 3 would not.
        EXPECT_NEAR(step, NiceStep(step, 1), 1e-9) << row.axis;
        for (std::size_t index = 1; index < ticks.size(); ++index)
            EXPECT_NEAR(ticks[index] - ticks[index - 1], step, 1e-9) << row.axis << " " << index;
    }
    // Every point inside the plot area, in time order.
    for (const char* id : {"series-x", "series-y", "series-z"}) {
        const std::vector<Point> points = Points(*plot.ById(id));
        for (std::size_t index = 0; index < points.size(); ++index) {
            // In the default 960 by 480 picture the area runs from x 72 to 864 and from y 44 to
            // 428. These margins are written out here, so a change of the renderer's layout must
            // be repeated in this test.
            EXPECT_GE(points[index].x, 72.0) << id;
            EXPECT_LE(points[index].x, 960.0 - 96.0) << id;
            EXPECT_GE(points[index].y, 44.0) << id;
            EXPECT_LE(points[index].y, 480.0 - 52.0) << id;
            if (index != 0) {
                // Strictly greater: two samples must not fall on the same x once the coordinates
                // are written as text.
                EXPECT_GT(points[index].x, points[index - 1].x) << id;
            }
        }
    }
}

TEST(SvgPlot, StaysSensibleForNoSamplesOneSampleAndAHundredThousand) {
    const struct {
        std::size_t samples;
        double intervalMs;
        std::size_t minPoints, maxPoints;
        bool noSamplesNote;
        // One sample gives three circles, one for each series, because a polyline with a single
        // point draws no line.
        std::size_t circles;
        const char* timeTitle;
    } rows[] = {
        {0, 10.0, 0, 0, true, 0, "time (ms)"},
        {1, 10.0, 1, 1, false, 3, "time (ms)"},
        {100000, 10.0, 1000, 2000, false, 0, "time (s)"},
    };
    for (const auto& row : rows) {
        const Plot plot = Render(TurningRun(row.samples, row.intervalMs));
        ASSERT_FALSE(plot.elements.empty()) << row.samples;
        for (const char* id : {"series-x", "series-y", "series-z"}) {
            // The series elements must exist even in a run without samples, with an empty list of
            // points.
            ASSERT_NE(plot.ById(id), nullptr) << row.samples << " " << id;
            const std::size_t points = Points(*plot.ById(id)).size();
            EXPECT_GE(points, row.minPoints) << row.samples << " " << id;
            EXPECT_LE(points, row.maxPoints) << row.samples << " " << id;
        }
        EXPECT_EQ(plot.ById("no-samples") != nullptr, row.noSamplesNote) << row.samples;
        EXPECT_EQ(Contains(plot.Texts(), "no samples"), row.noSamplesNote) << row.samples;
        EXPECT_EQ(std::count_if(plot.elements.begin(), plot.elements.end(),
                                [](const Element& element) { return element.name == "circle"; }),
                  static_cast<std::ptrdiff_t>(row.circles))
            << row.samples;
        EXPECT_TRUE(Contains(plot.Texts("x-axis"), row.timeTitle)) << row.samples;
        EXPECT_TRUE(Contains(plot.Texts("legend"), "z")) << row.samples;
    }
}

TEST(SvgPlot, ThinsALongRunToTheBoundAskedAndKeepsItsPeak) {
    SampleLog log(100000);
    // The peak is a single sample among zeros, so thinning that merely took one sample in so many
    // would most likely lose it.
    for (int index = 0; index < 100000; ++index) log.AddSample({index * 10.0, index == 54321 ? 3.0 : 0.0, 0.0, -1.0});
    // A column can yield two points, so the odd bound tests the rounding: 251 columns for 501
    // points could give 502.
    for (const std::size_t bound : {2000u, 501u}) {
        PlotOptions options;
        options.maxPointsPerSeries = bound;
        const Plot plot = Render(log, options);
        const std::vector<Point> points = Points(*plot.ById("series-x"));
        EXPECT_LE(points.size(), bound);

        // Where 3 g is, from the g axis's tick labels (each 4 px below its tick).
        std::vector<std::pair<double, double>> ticks;  // value, y
        for (const Element& element : plot.elements)
            if (element.name == "text" && plot.Inside(element, "y-axis") && !std::isnan(Parse(element.text)))
                ticks.emplace_back(Parse(element.text), Parse(element.attributes.at("y")) - 4);
        ASSERT_GE(ticks.size(), 2u);
        const auto [v0, y0] = ticks.front();
        const auto [v1, y1] = ticks.back();
        // Extends the straight line through the first and last ticks to 3 g. With 0 g at y 300 and
        // 2 g at y 140, it would be 300 + 3 * (140 - 300) / 2 = 60.
        const double peakY = y0 + (3.0 - v0) * (y1 - y0) / (v1 - v0);
        // The highest point on screen has the smallest y. Starting at infinity makes a series
        // without points fail the comparison below.
        double highest = std::numeric_limits<double>::infinity();
        for (const Point& point : points) highest = std::min(highest, point.y);
        EXPECT_NEAR(highest, peakY, 0.1) << bound;
    }
}

TEST(SvgPlot, EscapesTheTitle) {
    PlotOptions options;
    // XML 1.0 has no way to write the control character \x01, not even as a reference, so it is
    // expected back as a blank.
    options.title = "<run> & \"rest\" 'a'\x01";
    const Plot plot = Render(TurningRun(3, 10.0), options);
    EXPECT_EQ(plot.Texts("title"), std::vector<std::string>{"<run> & \"rest\" 'a' "});
    // The parsed title has its entities decoded again; this looks at the raw text, where the
    // markup characters must not appear as they were given.
    EXPECT_EQ(plot.svg.find("<run>"), std::string::npos);
}

TEST(SvgPlot, LeavesOutValuesThatAreNotNumbers) {
    SampleLog log;
    log.AddSample({0, 0.0, 0.0, -1.0});
    // Only x is not a number, so x loses this point while y and z keep theirs: 2 points against 3.
    log.AddSample({10, std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0});
    log.AddSample({20, 0.5, 0.0, -1.0});
    const Plot plot = Render(log);
    EXPECT_EQ(Points(*plot.ById("series-x")).size(), 2u);
    EXPECT_EQ(Points(*plot.ById("series-y")).size(), 3u);
    // Searches the whole document, so a label or id containing "nan" would fail here too.
    EXPECT_EQ(plot.svg.find("nan"), std::string::npos);
}

TEST(SvgPlot, DecimationKeepsEachColumnsLowestAndHighestInOrder) {
    std::vector<Sample> samples;
    for (int index = 0; index < 10000; ++index)
        samples.push_back(
            {index * 1.0, std::sin(index / 50.0) + (index == 7777 ? 5.0 : 0.0) - (index == 123 ? 5.0 : 0.0), 0.0, 0.0});
    // The result is indices into samples, not values. The two spikes stand clear of the sine's
    // range of -1 to 1: about 4.0 at 7777 and about -4.4 at 123.
    const std::vector<std::size_t> kept = DecimateMinMax(samples, &Sample::x, 100);
    // At most a lowest and a highest for each of the 100 columns, and below, at least one sample
    // for each.
    EXPECT_LE(kept.size(), 200u);
    EXPECT_GE(kept.size(), 100u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // With the sorting checked above, no equal neighbours means no index twice, as could happen
    // where a column's lowest and highest are the same sample.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 7777u), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 123u), kept.end());
    EXPECT_EQ(kept.front(), 0u);  // the lowest of the first column: the sine rises from its start
    // No more samples than columns allow: every one that has a number, in order.
    const std::vector<Sample> few = {{0, 1, 0, 0}, {1, std::nan(""), 0, 0}, {2, 3, 0, 0}};
    EXPECT_EQ(DecimateMinMax(few, &Sample::x, 2), (std::vector<std::size_t>{0, 2}));
    // Two columns leave room for four points, so all three samples stay although their y is the
    // same.
    EXPECT_EQ(DecimateMinMax(few, &Sample::y, 2), (std::vector<std::size_t>{0, 1, 2}));
    // More: one column's lowest and highest, one sample where all are the same.
    EXPECT_EQ(DecimateMinMax(few, &Sample::y, 1), std::vector<std::size_t>{0});
    EXPECT_TRUE(DecimateMinMax({}, &Sample::x, 10).empty());
}

TEST(SvgPlot, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    // The step is a round number near span / ticks, which may lie below or above it: 10 / 4 = 2.5
    // gives 2, and 2.2 / 6 = 0.37 gives 0.5. A span of zero or less gives 1, so that an axis
    // without extent still has a usable step.
    const struct {
        double span;
        int ticks;
        double step;
    } rows[] = {
        {10, 10, 1},      {10, 5, 2}, {10, 4, 2},         {10, 2, 5},   {2.2, 6, 0.5}, {1.0, 5, 0.2}, {5900, 8, 1000},
        {0.03, 6, 0.005}, {15, 7, 2}, {100000, 8, 10000}, {1.45, 1, 1}, {0.0, 5, 1},   {-3, 5, 1},
    };
    // The tolerance scales with the step, so 0.005 is checked as strictly as 10000.
    for (const auto& row : rows) EXPECT_NEAR(NiceStep(row.span, row.ticks), row.step, row.step * 1e-9) << row.span;
}

}  // namespace
}  // namespace vsn::demo
