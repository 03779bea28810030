#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace xtalyx {

// A picture drawn by gnuplot, run as a separate program. Text given here is shown literally
// (no gnuplot enhanced-text markup).

enum class PlotStyle {
    Lines,    // a curve through the points
    Impulses, // a stick from zero to each point, e.g. a powder pattern
};

struct PlotSeries {
    std::string title; // legend entry
    std::vector<double> x, y;
    PlotStyle style = PlotStyle::Lines;
};

// A labelled vertical line across the plot, e.g. an absorption edge.
struct PlotMarker {
    double x = 0;
    std::string label;
};

// A text centred just above a point of the plot, e.g. the indices over a powder line's
// stick. Labels come in order of importance: one that would cover an earlier one, as their
// sizes are foreseen from the font and the picture's size, is left out (labelsThatFit).
struct PlotLabel {
    double x = 0, y = 0;
    std::string text;
};

// The picture's size in pixels (a PDF takes it at 100 pixels an inch) and its font, a
// gnuplot font name with its size in points; the default is large enough for a slide.
struct PlotLayout {
    int width = 1280;
    int height = 800;
    std::string font = "Sans,18";
};

// Each series gets its own colour and dash type, in order, so that two curves (sigma and
// pi) are told apart also in print and in the text plot. Texts may hold Unicode (θ, Å, µ,
// σ, π, χ, °); the text plot spells them in ASCII.
struct PlotFigure {
    std::string title;
    std::string xLabel; // with unit, e.g. "grazing angle (mrad)"
    std::string yLabel;
    std::vector<PlotSeries> series;
    std::vector<PlotMarker> markers;
    std::vector<PlotLabel> labels; // with room made for them above the highest point
    bool logY = false;             // logarithmic y axis; points with y <= 0 are left out
    // The x range when both are finite, else the data's (sticks at its ends would hide
    // under the border).
    double xMin = NAN, xMax = NAN;
    // The y range when both are finite, else the data's as gnuplot extends it.
    double yMin = NAN, yMax = NAN;
    PlotLayout layout;
};

// A text in ASCII: θ theta, Å A, µ u, σ sigma, π pi, χ chi, ° deg, ′ ', ″ '', − -, and
// so on; any other character beyond ASCII becomes '?'.
std::string asciiText(const std::string& text);

enum class PlotTerminal { Svg, Png, Pdf, Text };

// The terminal for a plot file name from its suffix (.svg, .png, .pdf, any case), Text for
// "-" (standard output); nullopt for anything else.
std::optional<PlotTerminal> plotTerminalFor(const std::string& path);

// The labels of the figure the terminal has room for, in their order: those within the x
// range whose boxes (the text's width and one line's height, estimated from the layout's
// font size or the text plot's characters) miss the boxes of every earlier one shown.
std::vector<PlotLabel> labelsThatFit(const PlotFigure& figure, PlotTerminal terminal);

// The whole gnuplot script, data inline, writing the picture to gnuplot's standard output.
std::string gnuplotScript(const PlotFigure& figure, PlotTerminal terminal);

// A gnuplot string literal showing `text` as it is.
std::string gnuplotString(const std::string& text);

enum class PlotErrorKind { UnknownSuffix, BadSeries, Unwritable, GnuplotMissing, GnuplotFailed };

struct PlotError {
    PlotErrorKind kind;
    std::string message; // one line, without the program's name
};

// The gnuplot program: $XTALYX_GNUPLOT when set and not empty, else "gnuplot" on PATH.
std::string gnuplotProgram();

// gnuplot gets this long to draw a picture, seconds ($XTALYX_GNUPLOT_SECONDS
// sets another time); then it is stopped and the plot fails.
constexpr double PLOT_TIME_LIMIT_SECONDS = 60;

// Draws `figure` into `path` (terminal from the suffix) or, for "-", as a text plot on
// standard output after what the caller has written and flushed there. The picture goes to a
// temporary file beside `path` that is renamed over it only when gnuplot succeeded; on any error,
// and when xtalyx is ended by SIGINT, SIGTERM or SIGHUP while gnuplot draws (gnuplot is then
// killed), nothing is left under either name. gnuplot runs without a shell and reads the script on
// its standard input, with -d (no start-up files); `gnuplot` names the program (looked up on
// PATH without a slash).
std::optional<PlotError> plotToFile(const PlotFigure& figure, const std::string& path,
                                    const std::string& gnuplot);
std::optional<PlotError> plotToFile(const PlotFigure& figure, const std::string& path);

} // namespace xtalyx
