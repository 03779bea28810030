#include "plot/plot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtalyx {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool gnuplotOnPath() {
    return std::system("command -v gnuplot >/dev/null 2>&1") == 0;
}

PlotFigure twoCurves() {
    PlotFigure figure;
    figure.title = "Si(004) at 8.048 keV";
    figure.xLabel = "theta - theta_B (arcsec)";
    figure.yLabel = "reflectivity";
    PlotSeries sigma{"sigma", {}, {}, PlotStyle::Lines};
    PlotSeries pi{"pi", {}, {}, PlotStyle::Lines};
    for (int i = -20; i <= 20; ++i) {
        sigma.x.push_back(i);
        sigma.y.push_back(1 / (1 + i * i / 25.0));
        pi.x.push_back(i);
        pi.y.push_back(0.8 / (1 + i * i / 16.0));
    }
    figure.series = {sigma, pi};
    figure.markers = {{5.0, "K edge"}};
    return figure;
}

class PlotFile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gnuplotOnPath())
            GTEST_SKIP() << "gnuplot is not installed";
        std::string pattern = (fs::temp_directory_path() / "plot_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // Names in the directory, to show that nothing (no temporary) was left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path dir;
};

TEST_F(PlotFile, SvgIsCompleteAndShowsTheTextsAndTellsTheCurvesApart) {
    const fs::path file = dir / "rocking.svg";
    ASSERT_EQ(plotToFile(twoCurves(), file.string(), "gnuplot"), std::nullopt);
    EXPECT_EQ(entries(), std::vector<std::string>{"rocking.svg"});
    const std::string svg = readFile(file);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    for (const char* text : {">Si(004) at 8.048 keV<", ">theta - theta_B (arcsec)<",
                             ">reflectivity<", ">sigma<", ">pi<", ">K edge<"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // sigma and pi: two colours, the second dashed.
    EXPECT_NE(svg.find("stroke='rgb(  0, 114, 178)'"), std::string::npos);
    EXPECT_NE(svg.find("stroke='rgb(213,  94,   0)'"), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(PlotFile, SameSvgBytesEachRunWhateverTheUsersStartUpFile) {
    const fs::path a = dir / "a.svg", b = dir / "b.svg";
    ASSERT_EQ(plotToFile(twoCurves(), a.string(), "gnuplot"), std::nullopt);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    std::ofstream(dir / ".gnuplot") << "set border 0\nset linetype 1 lc rgb 'red' lw 5\n";
    setenv("HOME", dir.c_str(), 1);
    const std::optional<PlotError> error = plotToFile(twoCurves(), b.string(), "gnuplot");
    home != nullptr ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(readFile(a), readFile(b));
}

// Width and height of a PNG from its IHDR chunk (big-endian, bytes 16 to 23).
std::pair<unsigned, unsigned> pngSize(const std::string& png) {
    auto word = [&png](std::size_t at) {
        unsigned w = 0;
        for (std::size_t i = 0; i < 4; ++i)
            w = (w << 8) | static_cast<unsigned char>(png.at(at + i));
        return w;
    };
    return {word(16), word(20)};
}

TEST_F(PlotFile, PngAndPdfByTheirSuffixLargeEnoughForASlide) {
    ASSERT_EQ(plotToFile(twoCurves(), (dir / "r.png").string(), "gnuplot"), std::nullopt);
    ASSERT_EQ(plotToFile(twoCurves(), (dir / "r.PDF").string(), "gnuplot"), std::nullopt);
    const std::string png = readFile(dir / "r.png");
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    EXPECT_GE(pngSize(png).first, 1280u);
    EXPECT_GE(pngSize(png).second, 800u);
    EXPECT_EQ(readFile(dir / "r.PDF").substr(0, 5), "%PDF-");
    PlotFigure small = twoCurves();
    small.layout = {400, 300, "Sans,10"};
    ASSERT_EQ(plotToFile(small, (dir / "s.png").string(), "gnuplot"), std::nullopt);
    EXPECT_EQ(pngSize(readFile(dir / "s.png")), (std::pair<unsigned, unsigned>{400, 300}));
}

// Labels in Unicode show as written in a picture and in ASCII in the text plot.
TEST_F(PlotFile, UnicodeLabelsInPicturesAsciiInTheTextPlot) {
    PlotFigure figure = twoCurves();
    figure.xLabel = "θ − θB (µrad)";
    figure.series[0].title = "σ";
    figure.series[1].title = "π";
    ASSERT_EQ(plotToFile(figure, (dir / "u.svg").string(), "gnuplot"), std::nullopt);
    const std::string svg = readFile(dir / "u.svg");
    for (const char* label : {"θ − θB (µrad)", "σ", "π"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_EQ(asciiText(figure.xLabel), "theta - theta_B (urad)");
    EXPECT_EQ(asciiText("2θ (°), 25°, 1.5 Å, Névot, ✓"), "2theta (deg), 25 deg, 1.5 A, Nevot, ?");
}

TEST_F(PlotFile, TextPlotOnStandardOutput) {
    const fs::path captured = dir / "stdout";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    const std::optional<PlotError> error = plotToFile(twoCurves(), "-", "gnuplot");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    ASSERT_EQ(error, std::nullopt);
    const std::string text = readFile(captured);
    for (const char* label : {"Si(004) at 8.048 keV", "theta - theta_B (arcsec)", "reflectivity",
                              "sigma", "pi", "K edge"})
        EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
    EXPECT_EQ(text.find("<svg"), std::string::npos);
}

TEST_F(PlotFile, TitlesShowQuotesBackslashesNewlinesAndBackquotesLiterally) {
    PlotFigure figure = twoCurves();
    const fs::path touched = dir / "touched";
    figure.title = "say \"hi\" \\ and 'it' <&>\nsecond `touch " + touched.string() + "` line";
    figure.series[0].title = "x_1^2 {@}";
    const fs::path file = dir / "t.svg";
    ASSERT_EQ(plotToFile(figure, file.string(), "gnuplot"), std::nullopt);
    const std::string svg = readFile(file);
    EXPECT_NE(svg.find(">say \"hi\" \\ and 'it' &lt;&amp;><"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">second `touch " + touched.string() + "` line<"), std::string::npos);
    EXPECT_NE(svg.find(">x_1^2 {@}<"), std::string::npos);
    EXPECT_FALSE(fs::exists(touched)); // no shell ran the backquotes
}

// Sticks from 20 to 140 up to 100, the frame of the label cases.
PlotFigure sticks() {
    PlotFigure figure;
    figure.title = "Si powder pattern";
    figure.xLabel = "2θ (°)";
    figure.yLabel = "relative intensity";
    figure.series = {{"", {28.4, 47.3, 94.9}, {100, 65, 11.6}, PlotStyle::Impulses}};
    figure.xMin = 20;
    figure.xMax = 140;
    return figure;
}

// A label is left out where its box meets a box shown before it, and outside the
// x range. The box of 3 characters and a margin: about 4.4 of the 120 wide at 18
// points across 1280 pixels, 7 in the 79 columns of the text plot; a line is about
// 4 of the 112 high (100 and the room above it).
TEST(PlotLabels, ThoseThatWouldCoverAnEarlierOneAreLeftOut) {
    const struct {
        const char* what;
        std::vector<PlotLabel> labels;
        PlotTerminal terminal;
        std::vector<std::string> shown;
    } cases[] = {
        {"far apart", {{30, 100, "111"}, {60, 100, "220"}}, PlotTerminal::Svg, {"111", "220"}},
        {"side by side", {{30, 100, "111"}, {31, 100, "220"}}, PlotTerminal::Svg, {"111"}},
        {"one above the other",
         {{30, 100, "111"}, {30.5, 50, "220"}},
         PlotTerminal::Svg,
         {"111", "220"}},
        {"at nearly one height", {{30, 100, "111"}, {30.5, 98, "220"}}, PlotTerminal::Svg, {"111"}},
        {"6 apart in a picture",
         {{30, 100, "111"}, {36, 100, "220"}},
         PlotTerminal::Svg,
         {"111", "220"}},
        {"6 apart in the text plot",
         {{30, 100, "111"}, {36, 100, "220"}},
         PlotTerminal::Text,
         {"111"}},
        {"the first kept", {{36, 100, "220"}, {30, 100, "111"}}, PlotTerminal::Text, {"220"}},
        {"outside the x range", {{10, 100, "111"}, {141, 5, "999"}}, PlotTerminal::Svg, {}},
    };
    for (const auto& c : cases) {
        PlotFigure figure = sticks();
        figure.labels = c.labels;
        std::vector<std::string> shown;
        for (const PlotLabel& label : labelsThatFit(figure, c.terminal))
            shown.push_back(label.text);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// Labels stand above their points with room made above the highest, in ASCII
// in the text plot; without labels no room is made.
TEST(PlotLabels, InTheScriptAboveTheirPoints) {
    PlotFigure figure = sticks();
    EXPECT_EQ(gnuplotScript(figure, PlotTerminal::Svg).find("set offsets"), std::string::npos);
    figure.labels = {{94.9, 11.6, "511/333"}, {28.4, 100, "Kα"}};
    const std::string svg = gnuplotScript(figure, PlotTerminal::Svg);
    EXPECT_NE(svg.find("set offsets 0, 0, graph 0.12, 0\n"), std::string::npos) << svg;
    EXPECT_NE(svg.find("set label \"511/333\" at first 94.900000000000006, first "
                       "11.6 center offset 0, character 0.7 front\n"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("set label \"Kα\" at first 28.399999999999999, first 100 center"),
              std::string::npos);
    const std::string text = gnuplotScript(figure, PlotTerminal::Text);
    EXPECT_NE(text.find("set label \"Kalpha\" at first 28.399999999999999, first 100 center "
                        "offset 0, character 1 front\n"),
              std::string::npos)
        << text;
    EXPECT_LT(svg.find("set label \"511/333\""), svg.find("\nplot "));
}

TEST_F(PlotFile, LabelsShowInTheSvg) {
    PlotFigure figure = sticks();
    figure.labels = {{28.4, 100, "111"}, {94.9, 11.6, "511/333"}};
    const fs::path file = dir / "p.svg";
    ASSERT_EQ(plotToFile(figure, file.string(), "gnuplot"), std::nullopt);
    const std::string svg = readFile(file);
    for (const char* text : {">111<", ">511/333<", ">2θ (°)<"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
}

TEST(GnuplotString, EscapesWhatGnuplotWouldInterpret) {
    EXPECT_EQ(gnuplotString("a\"b\\c\nd`e\tf"), "\"a\\\"b\\\\c\\nd\\140e f\"");
    EXPECT_EQ(gnuplotString("θ − θB (µrad)"), "\"θ − θB (µrad)\"");
}

TEST_F(PlotFile, MissingGnuplotIsSaidAndLeavesNoFile) {
    const fs::path file = dir / "r.svg";
    const std::optional<PlotError> onPath = plotToFile(twoCurves(), file.string(), "no-gnuplot");
    ASSERT_TRUE(onPath);
    EXPECT_EQ(onPath->kind, PlotErrorKind::GnuplotMissing);
    EXPECT_EQ(onPath->message, "no-gnuplot not found on PATH (install gnuplot to draw plots)");

    setenv("XTALYX_GNUPLOT", (dir / "bin" / "gnuplot").c_str(), 1);
    const std::optional<PlotError> named = plotToFile(twoCurves(), file.string());
    unsetenv("XTALYX_GNUPLOT");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->kind, PlotErrorKind::GnuplotMissing);
    EXPECT_EQ(named->message,
              (dir / "bin" / "gnuplot").string() + " not found (install gnuplot to draw plots)");
    EXPECT_TRUE(entries().empty());
}

TEST_F(PlotFile, FailingGnuplotLeavesTheOldFileAsItWas) {
    const fs::path file = dir / "r.svg";
    std::ofstream(file) << "old picture";
    // A gnuplot that writes half a picture and fails.
    const fs::path fake = dir / "fake-gnuplot";
    std::ofstream(fake) << "#!/bin/sh\nprintf '<svg'\necho 'line 3: bad plot' >&2\nexit 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    const std::optional<PlotError> error = plotToFile(twoCurves(), file.string(), fake.string());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PlotErrorKind::GnuplotFailed);
    EXPECT_EQ(error->message, "gnuplot failed: line 3: bad plot");
    EXPECT_EQ(readFile(file), "old picture");
    EXPECT_EQ(entries().size(), 2u); // r.svg and the fake, no temporary

    const std::optional<PlotError> silent = plotToFile(twoCurves(), file.string(), "false");
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->message, "gnuplot failed: exit status 1");
    EXPECT_EQ(entries().size(), 2u);
}

// A gnuplot whose writes failed (a full disk) may still end with status 0:
// a picture without its end is a failure and leaves no file.
TEST_F(PlotFile, APictureCutShortIsAFailureAndLeavesNothing) {
    const fs::path fake = dir / "fake-gnuplot";
    const char* const cutShort[][2] = {{"r.png", "\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR"},
                                       {"r.svg", "<svg>\\n<g>\\n"},
                                       {"r.pdf", "%%PDF-1.5\\n1 0 obj\\n"}};
    for (const auto& [name, start] : cutShort) {
        std::ofstream(fake) << "#!/bin/sh\ncat >/dev/null\nprintf '" << start << "'\n";
        fs::permissions(fake, fs::perms::owner_all);
        const fs::path file = dir / name;
        const std::optional<PlotError> error =
            plotToFile(twoCurves(), file.string(), fake.string());
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->kind, PlotErrorKind::GnuplotFailed);
        EXPECT_EQ(error->message, "gnuplot failed: the picture it wrote is cut short");
        EXPECT_EQ(entries(), std::vector<std::string>{"fake-gnuplot"}) << name;
    }
    // The same pictures whole are taken.
    const char* const whole[][2] = {{"r.png", "\\211PNG\\r\\n\\032\\n\\0\\0\\0\\0IEND\\256B`\\202"},
                                    {"r.svg", "<svg>\\n</svg>\\n\\n"},
                                    {"r.pdf", "%%PDF-1.5\\n%%%%EOF\\n"}};
    for (const auto& [name, picture] : whole) {
        std::ofstream(fake) << "#!/bin/sh\ncat >/dev/null\nprintf '" << picture << "'\n";
        EXPECT_FALSE(plotToFile(twoCurves(), (dir / name).string(), fake.string())) << name;
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// A gnuplot that never ends is stopped after the time limit; one that ends
// without reading its script is a failure with its reason, not "exit status 0".
TEST_F(PlotFile, HangingOrDeafGnuplotIsStoppedAndLeavesNothing) {
    const fs::path file = dir / "r.svg";
    std::ofstream(file) << "old picture";
    const fs::path hang = dir / "hanging-gnuplot";
    std::ofstream(hang) << "#!/bin/sh\nexec sleep 1000\n";
    fs::permissions(hang, fs::perms::owner_all);
    ASSERT_EQ(setenv("XTALYX_GNUPLOT_SECONDS", "0.3", 1), 0);
    const std::optional<PlotError> stopped = plotToFile(twoCurves(), file.string(), hang.string());
    unsetenv("XTALYX_GNUPLOT_SECONDS");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->message, "gnuplot failed: it did not finish within 0.3 s and was stopped");
    EXPECT_EQ(readFile(file), "old picture");
    EXPECT_EQ(entries().size(), 2u); // r.svg and the fake, no temporary

    // Far more script than a pipe holds: the writer meets the closed pipe.
    PlotFigure big = twoCurves();
    for (int i = 0; i < 200000; ++i) {
        big.series[0].x.push_back(i);
        big.series[0].y.push_back(i);
        big.series[1].x.push_back(i);
        big.series[1].y.push_back(i);
    }
    const std::optional<PlotError> deaf = plotToFile(big, file.string(), "true");
    ASSERT_TRUE(deaf);
    EXPECT_EQ(deaf->message, "gnuplot failed: it ended without reading its whole script");
    EXPECT_EQ(entries().size(), 2u);
}

// Ended by a signal while gnuplot draws, the program removes its temporary.
TEST_F(PlotFile, InterruptedRunLeavesNoTemporary) {
    const fs::path hang = dir / "hanging-gnuplot";
    std::ofstream(hang) << "#!/bin/sh\nexec sleep 1000\n";
    fs::permissions(hang, fs::perms::owner_all);
    const fs::path file = dir / "r.svg";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plotToFile(twoCurves(), file.string(), hang.string());
        _exit(0);
    }
    // The temporary beside the fake appears just before gnuplot starts.
    for (int i = 0; i < 500 && entries().size() < 2; ++i)
        usleep(10000);
    usleep(200000); // gnuplot is drawing (for ever)
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(entries(), std::vector<std::string>{"hanging-gnuplot"});
}

TEST_F(PlotFile, UnwritablePlotFileIsSaidAndLeavesNothing) {
    fs::create_directory(dir / "out.svg");
    struct Case {
        fs::path path;
        const char* reason;
    } cases[] = {{dir / "missing" / "r.svg", "No such file or directory"},
                 {dir / "out.svg", "Is a directory"}};
    for (const Case& c : cases) {
        const std::optional<PlotError> error = plotToFile(twoCurves(), c.path.string(), "gnuplot");
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->kind, PlotErrorKind::Unwritable);
        EXPECT_EQ(error->message, "cannot write plot file '" + c.path.string() + "': " + c.reason);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"out.svg"});
    EXPECT_TRUE(fs::is_empty(dir / "out.svg"));
}

TEST(PlotToFile, UnknownSuffixAndBadSeriesAreRefusedBeforeGnuplotRuns) {
    for (const char* path : {"r.jpg", "r", "svg", "dir.svg/r", "r.svg.tmp"}) {
        const std::optional<PlotError> error = plotToFile(twoCurves(), path, "no-gnuplot");
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->kind, PlotErrorKind::UnknownSuffix);
        EXPECT_EQ(error->message, std::string("unknown plot file suffix in '") + path +
                                      "' (use .svg, .png, .pdf, or - for a text plot)");
    }
    PlotFigure uneven = twoCurves();
    uneven.series[1].y.pop_back();
    const std::optional<PlotError> error = plotToFile(uneven, "r.svg", "no-gnuplot");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PlotErrorKind::BadSeries);
    EXPECT_EQ(error->message, "curve 'pi' has 41 x values and 40 y values");
}

} // namespace
} // namespace xtalyx
