#include "plot/plot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xtalyx {

namespace {

// Okabe & Ito's colour-blind safe palette (https://jfly.uni-koeln.de/color/), one colour
// and one dash type a series.
constexpr const char* COLOURS[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                   "#e69f00", "#56b4e9", "#000000"};
constexpr int DASH_TYPES = 5; // gnuplot's dt 1 (solid) to 5

// A fixed picture size and font, so that the same plot gives the same bytes: gnuplot's
// default fonts and sizes differ between terminals and its versions. Enhanced text is off,
// so every text shows as written (Unicode through the UTF-8 encoding).
std::string terminalLine(PlotTerminal terminal, const PlotLayout& layout) {
    const std::string size = std::to_string(layout.width) + "," + std::to_string(layout.height);
    const std::string font = gnuplotString(layout.font);
    switch (terminal) {
    case PlotTerminal::Svg:
        return "set terminal svg size " + size + " fixed noenhanced font " + font +
               " linewidth 2 background '#ffffff'\n";
    case PlotTerminal::Png:
        return "if (strstrt(GPVAL_TERMINALS, ' pngcairo ') > 0) {\n"
               "  set terminal pngcairo size " +
               size + " noenhanced font " + font +
               " linewidth 2\n"
               "} else {\n"
               "  set terminal png size " +
               size +
               " noenhanced linewidth 2\n"
               "}\n";
    case PlotTerminal::Pdf: {
        char inches[64];
        std::snprintf(inches, sizeof inches, "%gin,%gin", layout.width / 100.0,
                      layout.height / 100.0);
        return std::string("set terminal pdfcairo size ") + inches + " noenhanced font " + font +
               " linewidth 2\n";
    }
    case PlotTerminal::Text:
        return "set terminal dumb size 79,24 noenhanced nofeed\n";
    }
    return "";
}

std::string number(double value) {
    if (!std::isfinite(value))
        return "NaN"; // gnuplot leaves the point out
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string lowerSuffix(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string suffix = path.substr(dot);
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return suffix;
}

PlotError failure(PlotErrorKind kind, std::string message) {
    return {kind, std::move(message)};
}

std::string quotedPath(const std::string& path) {
    return "'" + path + "'";
}

std::optional<PlotError> checkSeries(const PlotFigure& figure) {
    if (figure.series.empty())
        return failure(PlotErrorKind::BadSeries, "nothing to plot");
    for (const PlotSeries& s : figure.series)
        if (s.x.size() != s.y.size())
            return failure(PlotErrorKind::BadSeries,
                           "curve " + quotedPath(s.title) + " has " + std::to_string(s.x.size()) +
                               " x values and " + std::to_string(s.y.size()) + " y values");
    return std::nullopt;
}

std::string firstLine(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// How long gnuplot may take, seconds: XTALYX_GNUPLOT_SECONDS when it is a
// positive number, else PLOT_TIME_LIMIT_SECONDS.
double plotTimeLimit() {
    const char* text = std::getenv("XTALYX_GNUPLOT_SECONDS");
    if (text != nullptr) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0 && seconds <= 86400) {
            return seconds;
        }
    }
    return PLOT_TIME_LIMIT_SECONDS;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1000000)) : 0;
}

enum class Written { All, ReaderGone, TimedOut };

// Writes all of `text` to the non-blocking `fd` before `deadline`. SIGPIPE is
// held back while writing and a pending one discarded, so that a gnuplot that
// dies early gives EPIPE here instead of ending this program.
Written writeAll(int fd, const std::string& text, Clock::time_point deadline) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    Written outcome = Written::All;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            const int left = millisecondsLeft(deadline);
            if (left == 0 || (poll(&ready, 1, left) == 0 && millisecondsLeft(deadline) == 0)) {
                outcome = Written::TimedOut;
                break;
            }
            continue;
        }
        outcome = Written::ReaderGone;
        break;
    }
    if (outcome == Written::ReaderGone && !sigismember(&previous, SIGPIPE)) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return outcome;
}

// Waits for the child until `deadline`; false when it has not ended by then.
bool waitUntil(pid_t pid, int& status, Clock::time_point deadline) {
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return true; // no such child any more
        if (millisecondsLeft(deadline) == 0)
            return false;
        const timespec pause{0, 5000000}; // 5 ms
        nanosleep(&pause, nullptr);
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// What the signal handlers clean up when xtalyx is interrupted while gnuplot
// draws: the temporary picture and the gnuplot process. Plain data, so that a
// handler may read it (async-signal-safe).
struct InterruptCleanup {
    char temporary[4096] = {};
    volatile sig_atomic_t hasTemporary = 0;
    volatile pid_t child = 0;
};
InterruptCleanup cleanup;

extern "C" void cleanUpAndDie(int signal) {
    if (cleanup.hasTemporary)
        unlink(cleanup.temporary);
    if (cleanup.child > 0)
        kill(cleanup.child, SIGKILL);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// SIGINT, SIGTERM and SIGHUP remove the temporary and end gnuplot for as long
// as this lives; the previous actions come back after it.
class CleanupOnSignals {
  public:
    explicit CleanupOnSignals(const std::string& temporary) {
        if (!temporary.empty() && temporary.size() < sizeof cleanup.temporary) {
            std::memcpy(cleanup.temporary, temporary.c_str(), temporary.size() + 1);
            cleanup.hasTemporary = 1;
        }
        struct sigaction action {};
        action.sa_handler = cleanUpAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            sigaction(SIGNALS[i], &action, &previous_[i]);
    }
    ~CleanupOnSignals() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            sigaction(SIGNALS[i], &previous_[i], nullptr);
        cleanup.hasTemporary = 0;
        cleanup.child = 0;
    }
    CleanupOnSignals(const CleanupOnSignals&) = delete;
    CleanupOnSignals& operator=(const CleanupOnSignals&) = delete;

  private:
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[3];
};

// Runs `program` with the script on its standard input and its standard output on `outFd`,
// for at most plotTimeLimit() seconds.
std::optional<PlotError> runGnuplot(const std::string& program, const std::string& script,
                                    int outFd) {
    std::FILE* errors = std::tmpfile(); // gnuplot's messages, read after it ended
    if (errors == nullptr)
        return failure(PlotErrorKind::GnuplotFailed,
                       std::string("cannot run gnuplot: ") + std::strerror(errno));
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        const int error = errno;
        std::fclose(errors);
        return failure(PlotErrorKind::GnuplotFailed,
                       std::string("cannot run gnuplot: ") + std::strerror(error));
    }
    const int errFd = fileno(errors);
    fcntl(errFd, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::string name = program;
    // -d: no start-up files, so that the user's own settings do not change the picture.
    char defaults[] = "-d";
    char* argv[] = {name.data(), defaults, nullptr};
    // gnuplot gets SIGPIPE and SIGXFSZ at their defaults, which this program
    // ignores: a picture cut short by a file size limit ends it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalDefaults;
    sigemptyset(&signalDefaults);
    sigaddset(&signalDefaults, SIGPIPE);
    sigaddset(&signalDefaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &signalDefaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    const auto missing = [&program]() {
        return failure(PlotErrorKind::GnuplotMissing,
                       program.find('/') == std::string::npos
                           ? program + " not found on PATH (install gnuplot to draw plots)"
                           : program + " not found (install gnuplot to draw plots)");
    };
    if (spawned != 0) {
        close(input[1]);
        std::fclose(errors);
        if (spawned == ENOENT)
            return missing();
        return failure(PlotErrorKind::GnuplotMissing,
                       "cannot run " + program + ": " + std::strerror(spawned));
    }
    cleanup.child = pid;
    const double limit = plotTimeLimit();
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(limit));
    fcntl(input[1], F_SETFL, fcntl(input[1], F_GETFL) | O_NONBLOCK);
    const Written written = writeAll(input[1], script, deadline);
    close(input[1]);
    int status = 0;
    const bool ended = written != Written::TimedOut && waitUntil(pid, status, deadline);
    if (!ended) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    cleanup.child = 0;
    const std::string message = firstLine(readAll(errFd));
    std::fclose(errors);
    if (!ended) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limit);
        return failure(PlotErrorKind::GnuplotFailed,
                       std::string("gnuplot failed: it did not finish within ") + seconds +
                           " s and was stopped");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written == Written::All)
        return std::nullopt;
    // Where posix_spawn cannot report a failed exec (under valgrind, say) the child ends
    // with status 127 and says nothing.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && message.empty())
        return missing();
    std::string reason =
        !message.empty()           ? message
        : WIFSIGNALED(status)      ? "killed by signal " + std::to_string(WTERMSIG(status))
        : WEXITSTATUS(status) == 0 ? std::string("it ended without reading its whole script")
                                   : "exit status " + std::to_string(WEXITSTATUS(status));
    return failure(PlotErrorKind::GnuplotFailed, "gnuplot failed: " + reason);
}

// Whether the picture in `fd` ends as its format must: the IEND chunk of a
// PNG, </svg> of an SVG, %%EOF of a PDF, with nothing but white space after
// the last two. A gnuplot whose writes failed (a full disk) may end well.
bool pictureIsWhole(int fd, PlotTerminal terminal) {
    char tail[64];
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size <= 0)
        return false;
    const off_t start = std::max<off_t>(info.st_size - static_cast<off_t>(sizeof tail), 0);
    const ssize_t n = pread(fd, tail, static_cast<std::size_t>(info.st_size - start), start);
    if (n <= 0)
        return false;
    std::string end(tail, static_cast<std::size_t>(n));
    if (terminal == PlotTerminal::Png) {
        static const char IEND[] = "\0\0\0\0IEND\xae\x42\x60\x82";
        const std::string chunk(IEND, sizeof IEND - 1);
        return end.size() >= chunk.size() &&
               end.compare(end.size() - chunk.size(), chunk.size(), chunk) == 0;
    }
    end.erase(end.find_last_not_of(" \t\r\n") + 1);
    const std::string closing = terminal == PlotTerminal::Svg ? "</svg>" : "%%EOF";
    return end.size() >= closing.size() &&
           end.compare(end.size() - closing.size(), closing.size(), closing) == 0;
}

std::optional<PlotError> unwritable(const std::string& path, int error) {
    return failure(PlotErrorKind::Unwritable,
                   "cannot write plot file " + quotedPath(path) + ": " + std::strerror(error));
}

} // namespace

std::optional<PlotTerminal> plotTerminalFor(const std::string& path) {
    if (path == "-")
        return PlotTerminal::Text;
    const std::string suffix = lowerSuffix(path);
    if (suffix == ".svg")
        return PlotTerminal::Svg;
    if (suffix == ".png")
        return PlotTerminal::Png;
    if (suffix == ".pdf")
        return PlotTerminal::Pdf;
    return std::nullopt;
}

// In double quotes gnuplot reads \\, \", \n and octal \ooo; a backquote anywhere on a command
// line runs a shell command (even inside double quotes), so it goes as \140. Other control
// characters cannot be shown (nor stand in SVG) and become spaces.
std::string gnuplotString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '`':
            quoted += "\\140";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                quoted += ' ';
            else
                quoted += c;
        }
    }
    return quoted + "\"";
}

std::string asciiText(const std::string& text) {
    static const std::pair<const char*, const char*> SPELLINGS[] = {{"\xce\xb8"
                                                                     "B",
                                                                     "theta_B"},
                                                                    {"\xce\xb8", "theta"},
                                                                    {"\xc3\x85", "A"},
                                                                    {"\xe2\x84\xab", "A"},
                                                                    {"\xc2\xb5", "u"},
                                                                    {"\xce\xbc", "u"},
                                                                    {"\xcf\x83", "sigma"},
                                                                    {"\xcf\x80", "pi"},
                                                                    {"\xcf\x87", "chi"},
                                                                    {"\xce\xb1", "alpha"},
                                                                    {"\xce\xb2", "beta"},
                                                                    {"\xce\xb4", "delta"},
                                                                    {"\xce\x94", "D"},
                                                                    {"\xce\xbb", "lambda"},
                                                                    {"\xc2\xb0", " deg"},
                                                                    {"\xe2\x80\xb2", "'"},
                                                                    {"\xe2\x80\xb3", "''"},
                                                                    {"\xe2\x88\x92", "-"},
                                                                    {"\xe2\x80\x93", "-"},
                                                                    {"\xc2\xb2", "^2"},
                                                                    {"\xc2\xb3", "^3"},
                                                                    {"\xe2\x81\xbb\xc2\xb9", "^-1"},
                                                                    {"\xe2\x82\x80", "0"},
                                                                    {"\xe2\x82\x95", "h"},
                                                                    {"\xe1\xb4\xae", "B"},
                                                                    {"\xc2\xb7", "."},
                                                                    {"\xc3\x97", "x"},
                                                                    {"\xe2\x89\x88", "~"},
                                                                    {"\xc3\xa9", "e"},
                                                                    {"\xc3\xb6", "oe"},
                                                                    {"\xc3\xbc", "ue"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += text[i++];
            continue;
        }
        // A unit alone in brackets keeps them close: "2θ (°)" -> "2theta (deg)".
        if (text.compare(i, 2, "\xc2\xb0") == 0 && !out.empty() && out.back() == '(') {
            out += "deg";
            i += 2;
            continue;
        }
        bool known = false;
        for (const auto& [utf8, ascii] : SPELLINGS) {
            const std::size_t n = std::strlen(utf8);
            if (text.compare(i, n, utf8) == 0) {
                out += ascii;
                i += n;
                known = true;
                break;
            }
        }
        if (!known) {
            // One character of however many bytes.
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80)
                ++n;
            out += '?';
            i += n;
        }
    }
    return out;
}

namespace {

// Characters of a UTF-8 text (its bytes but continuation bytes).
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
}

// The font's size in points from "Name,size"; 12, gnuplot's usual, without one.
double fontPoints(const std::string& font) {
    const std::size_t comma = font.rfind(',');
    if (comma != std::string::npos) {
        char* end = nullptr;
        const double points = std::strtod(font.c_str() + comma + 1, &end);
        if (end != font.c_str() + comma + 1 && points > 0 && points < 1000)
            return points;
    }
    return 12;
}

// The room for labels above the highest point, a fraction of the plot's height.
constexpr double LABEL_HEADROOM = 0.12;

// The legend below the plot: how many entries a row holds, and the bottom margin in lines
// of the font that makes room for the tic labels, the x label and its rows. gnuplot sizes
// an entry by the bytes of its title; they are taken here as 0.7 of the font's size wide
// (wider than gnuplot takes them, so that it fits at least as many entries a row as are
// reserved for), with 12 more for the sample line and the gaps, in the plot's width (the
// picture's but 12 characters); a row as 1.25 lines.
struct KeyLayout {
    int columns = 1;
    double margin = 0;
};

KeyLayout keyLayout(const PlotFigure& figure, PlotTerminal terminal) {
    const double pixels =
        fontPoints(figure.layout.font) * (terminal == PlotTerminal::Pdf ? 100.0 / 72 : 1);
    std::size_t widest = 0, entries = 0;
    for (const PlotSeries& series : figure.series) {
        widest = std::max(widest, series.title.size());
        entries += !series.title.empty();
    }
    const double entry = (static_cast<double>(widest) + 12) * 0.7 * pixels;
    const double across = figure.layout.width - 12 * 0.6 * pixels;
    KeyLayout key;
    key.columns = std::max(1, static_cast<int>(across / entry));
    const int rows =
        static_cast<int>((std::max<std::size_t>(entries, 1) + key.columns - 1) / key.columns);
    key.margin = 3.5 + 1.25 * rows;
    return key;
}

} // namespace

std::vector<PlotLabel> labelsThatFit(const PlotFigure& figure, PlotTerminal terminal) {
    double x0 = figure.xMin, x1 = figure.xMax, top = 0;
    const bool xRange = std::isfinite(x0) && std::isfinite(x1);
    if (!xRange) {
        x0 = INFINITY;
        x1 = -INFINITY;
    }
    for (const PlotSeries& series : figure.series) {
        for (std::size_t i = 0; i < series.x.size() && i < series.y.size(); ++i) {
            if (!xRange && std::isfinite(series.x[i])) {
                x0 = std::min(x0, series.x[i]);
                x1 = std::max(x1, series.x[i]);
            }
            if (std::isfinite(series.y[i]))
                top = std::max(top, series.y[i]);
        }
    }
    // A character's width and a line's height as fractions of the plot: the text plot
    // counts characters (79 by 24, some 10 columns and 7 rows beside the plot); a picture
    // takes a character 0.6 and a line 1.3 of the font's size, in pixels (a PDF's points
    // at 100 pixels an inch), the margins 10 characters and 8 lines.
    double width = 0, height = 0;
    if (terminal == PlotTerminal::Text) {
        width = 1.0 / 69;
        height = 1.0 / 17;
    } else {
        const double pixels =
            fontPoints(figure.layout.font) * (terminal == PlotTerminal::Pdf ? 100.0 / 72 : 1);
        const double across = std::max(figure.layout.width - 10 * 0.6 * pixels, 1.0);
        const double down = std::max(figure.layout.height - 8 * 1.3 * pixels, 1.0);
        width = 0.6 * pixels / across;
        height = 1.3 * pixels / down;
    }
    const double span = x1 - x0, rise = top * (1 + LABEL_HEADROOM);
    struct Box {
        double left, right, bottom;
    };
    std::vector<Box> taken;
    std::vector<PlotLabel> shown;
    for (const PlotLabel& label : figure.labels) {
        if (!(span > 0 && rise > 0) || !(label.x >= x0 && label.x <= x1) || !std::isfinite(label.y))
            continue;
        const double centre = (label.x - x0) / span,
                     half = (static_cast<double>(characters(label.text)) + 1) * width / 2;
        const Box box{centre - half, centre + half, std::max(label.y, 0.0) / rise};
        const bool covers = std::any_of(taken.begin(), taken.end(), [&](const Box& other) {
            return box.left < other.right && other.left < box.right &&
                   std::fabs(box.bottom - other.bottom) < height;
        });
        if (!covers) {
            taken.push_back(box);
            shown.push_back(label);
        }
    }
    return shown;
}

std::string gnuplotScript(const PlotFigure& shown, PlotTerminal terminal) {
    // The dumb terminal counts bytes as columns: its texts in ASCII.
    PlotFigure figure = shown;
    if (terminal == PlotTerminal::Text) {
        figure.title = asciiText(figure.title);
        figure.xLabel = asciiText(figure.xLabel);
        figure.yLabel = asciiText(figure.yLabel);
        for (PlotSeries& series : figure.series)
            series.title = asciiText(series.title);
        for (PlotMarker& marker : figure.markers)
            marker.label = asciiText(marker.label);
        for (PlotLabel& label : figure.labels)
            label.text = asciiText(label.text);
    }
    figure.labels = labelsThatFit(figure, terminal);
    std::string s = "set encoding utf8\n";
    s += terminalLine(terminal, figure.layout);
    for (std::size_t i = 0; i < figure.series.size(); ++i) {
        const PlotSeries& series = figure.series[i];
        s += "$data" + std::to_string(i) + " << EOD\n";
        for (std::size_t j = 0; j < series.x.size(); ++j) {
            const double y = figure.logY && !(series.y[j] > 0) ? NAN : series.y[j];
            s += number(series.x[j]) + ' ' + number(y) + '\n';
        }
        s += "EOD\n";
    }
    // Above the marker labels when there are any.
    s += "set title " + gnuplotString(figure.title) +
         (terminal != PlotTerminal::Text && !figure.markers.empty() ? " offset 0, character 1.8"
                                                                    : "") +
         "\n";
    s += "set xlabel " + gnuplotString(figure.xLabel) + "\n";
    if (terminal == PlotTerminal::Text) // dumb can neither turn text nor show a flat y label
        s += "set label " + gnuplotString(figure.yLabel) +
             " at screen 0, screen 1 left offset character 1, character -1\n";
    else
        s += "set ylabel " + gnuplotString(figure.yLabel) + "\nset grid\n";
    // The legend stands below the plot and its x label, outside it, where it covers no point
    // of any curve; the bottom margin holds as many rows of entries as the picture's width
    // leaves (keyLayout), gnuplot taking no more columns than that.
    if (terminal == PlotTerminal::Text) {
        s += "set key outside below\n";
    } else {
        const KeyLayout key = keyLayout(figure, terminal);
        s += "set key outside below center horizontal maxcols " + std::to_string(key.columns) +
             "\nset bmargin " + number(key.margin) + "\n";
    }
    if (std::isfinite(figure.xMin) && std::isfinite(figure.xMax))
        s += "set xrange [" + number(figure.xMin) + ":" + number(figure.xMax) + "]\n";
    else
        s += "set autoscale xfixmin\nset autoscale xfixmax\n";
    if (std::isfinite(figure.yMin) && std::isfinite(figure.yMax))
        s += "set yrange [" + number(figure.yMin) + ":" + number(figure.yMax) + "]\n";
    if (figure.logY)
        s += "set logscale y\nset format y '%g'\n";
    // Marker labels stand in the margin above the plot, where no curve runs; neighbours
    // take turns on two heights.
    if (terminal != PlotTerminal::Text && !figure.markers.empty())
        s += "set tmargin 5\n";
    for (std::size_t i = 0; i < figure.markers.size(); ++i) {
        const PlotMarker& marker = figure.markers[i];
        const std::string x = number(marker.x);
        s += "set arrow from first " + x + ", graph 0 to first " + x + ", graph " +
             (terminal == PlotTerminal::Text ? "0.99" : "1") +
             " nohead dt 3 lc rgb '#555555' back\n";
        if (marker.label.empty())
            continue;
        if (terminal == PlotTerminal::Text)
            s += "set label " + gnuplotString(marker.label) + " at first " + x +
                 ", graph 0.96 left offset character 1, 0 front\n";
        else
            s += "set label " + gnuplotString(marker.label) + " at first " + x +
                 ", graph 1 center offset 0, character " + (i % 2 == 0 ? "0.7" : "1.7") +
                 " front tc rgb '#555555'\n";
    }
    // Room above the highest point for the labels over it.
    if (!figure.labels.empty())
        s += "set offsets 0, 0, graph " + number(LABEL_HEADROOM) + ", 0\n";
    for (const PlotLabel& label : figure.labels)
        s += "set label " + gnuplotString(label.text) + " at first " + number(label.x) +
             ", first " + number(label.y) + " center offset 0, character " +
             (terminal == PlotTerminal::Text ? "1" : "0.7") + " front\n";
    s += "plot ";
    for (std::size_t i = 0; i < figure.series.size(); ++i) {
        const PlotSeries& series = figure.series[i];
        if (i > 0)
            s += ", \\\n     ";
        const std::string colour = std::string(" lc rgb '") + COLOURS[i % std::size(COLOURS)] + "'";
        if (series.style == PlotStyle::Impulses) {
            // Sticks are solid (dashes would leave gaps in a short one); a second set of
            // sticks, drawn over the first where they meet, is wider and has a mark at its
            // tip, so that it shows beside a taller stick of the first.
            s += "$data" + std::to_string(i) + " using 1:2 with impulses lt " +
                 std::to_string(i + 1) + colour + " dt 1" + (i > 0 ? " lw 1.5" : "") + " title " +
                 gnuplotString(series.title);
            if (i > 0)
                s += ", \\\n     $data" + std::to_string(i) +
                     " using 1:($2 > 0 ? $2 : NaN) with points lt " + std::to_string(i + 1) +
                     colour + " pt 9 ps 1.2 notitle";
        } else {
            s += "$data" + std::to_string(i) + " using 1:2 with lines lt " + std::to_string(i + 1) +
                 colour + " dt " + std::to_string(i % DASH_TYPES + 1) + " title " +
                 gnuplotString(series.title);
        }
    }
    return s + "\n";
}

std::string gnuplotProgram() {
    const char* program = std::getenv("XTALYX_GNUPLOT");
    return program != nullptr && *program != '\0' ? program : "gnuplot";
}

std::optional<PlotError> plotToFile(const PlotFigure& figure, const std::string& path) {
    return plotToFile(figure, path, gnuplotProgram());
}

std::optional<PlotError> plotToFile(const PlotFigure& figure, const std::string& path,
                                    const std::string& gnuplot) {
    const std::optional<PlotTerminal> terminal = plotTerminalFor(path);
    if (!terminal)
        return failure(PlotErrorKind::UnknownSuffix,
                       "unknown plot file suffix in " + quotedPath(path) +
                           " (use .svg, .png, .pdf, or - for a text plot)");
    if (std::optional<PlotError> bad = checkSeries(figure))
        return bad;
    const std::string script = gnuplotScript(figure, *terminal);
    if (*terminal == PlotTerminal::Text) {
        const CleanupOnSignals onSignals("");
        return runGnuplot(gnuplot, script, STDOUT_FILENO);
    }

    struct stat target;
    if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return unwritable(path, EISDIR);
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = dir + "." + base + ".XXXXXX";
    const CleanupOnSignals onSignals(temporary);
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return unwritable(path, errno);
    std::memcpy(cleanup.temporary, temporary.c_str(),
                std::min(temporary.size() + 1, sizeof cleanup.temporary));
    std::optional<PlotError> error = runGnuplot(gnuplot, script, fd);
    struct stat written;
    if (!error && fstat(fd, &written) == 0 && written.st_size == 0)
        error = failure(PlotErrorKind::GnuplotFailed, "gnuplot failed: it drew nothing");
    if (!error && !pictureIsWhole(fd, *terminal))
        error = failure(PlotErrorKind::GnuplotFailed,
                        "gnuplot failed: the picture it wrote is cut short");
    if (!error) {
        // mkostemp makes the file private; a plot file gets the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0)
            error = unwritable(path, errno);
    }
    if (close(fd) != 0 && !error)
        error = unwritable(path, errno);
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = unwritable(path, errno);
    if (error)
        unlink(temporary.c_str());
    return error;
}

} // namespace xtalyx
