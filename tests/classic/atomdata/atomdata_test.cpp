#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "atomdata/atomdata.h"
#include "console/console.h"
#include "emission/emission.h"
#include "support/console_session.h"

using namespace xtalyx;

namespace {

// Pairs are (f', f'') = (10 p + 1, 10 p + 2) for reference line p = 1 to 5, so
// the chosen pair shows in the result.
const char* const FIXTURE = R"(# fixture; words SI and FE inside the header are skipped
header line with FE in it
H 1.008 rest of line
  0.4 10 0.3 26 0.2 3 0.1 57 0.003
  11 12 21 22 31 32 41 42 51 52
comment SI inside a line
FE 55.845
  11.7 4.7 7.3 0.3 3.5 15.3 2.3 76.8 1.0
  11 12 21 22 31 32 41 42 51 52
He 4.0026
  0.8 9 0.6 3 0.3 22 0.2 1 0.0
  0 0 0 0 0 0 0 0 0 0
SPREAD 1
  10
  0
  10 0
  5.5 0 0.05 0 0.05
  11 12 21 22
  31 32 41 42 51 52
HALF 2
  10 0 10 0 5 0 0.5 0 0 11 12 21 22 31 32 41 42 51 52
LOW 3
  10 0 10 0 6 0 0.4 0 0 11 12 21 22 31 32 41 42 51 52
)";

class AtomicData : public testing::Test {
  protected:
    void SetUp() override { useFile(FIXTURE); }
    void TearDown() override { std::remove(path_.c_str()); }

    void useFile(const std::string& content) {
        std::ofstream(path_) << content;
        atomDataPath = path_;
    }

    struct Result {
        int status;
        double atomicNumber, fPrime, fDoublePrime, mass;
        std::string symbol, printed;
    };

    Result look(std::string symbol, double wavelength) {
        ConsoleSession session("");
        Result r{};
        double dispersion[2] = {-1, -1};
        r.atomicNumber = r.mass = -1;
        r.status = readAtomicData(symbol, r.atomicNumber, dispersion, wavelength, r.mass);
        r.fPrime = dispersion[0];
        r.fDoublePrime = dispersion[1];
        r.symbol = symbol;
        r.printed = session.printed();
        return r;
    }

    std::string path_ = testing::TempDir() + "atomdata_test_" + std::to_string(getpid()) + ".dat";
};

TEST_F(AtomicData, SymbolInAnyCaseFindsUpperCaseEntry) {
    for (const char* typed : {"fe", "Fe", "FE"}) {
        const Result r = look(typed, 1.540562);
        EXPECT_EQ(r.status, 0) << typed;
        EXPECT_EQ(r.symbol, "FE");
        EXPECT_EQ(r.atomicNumber, 26); // 11.7 + 7.3 + 3.5 + 2.3 + 1.0 = 25.8
        EXPECT_EQ(r.mass, 55.845);
        EXPECT_EQ(r.fPrime, 31);
        EXPECT_EQ(r.fDoublePrime, 32);
        EXPECT_EQ(r.printed, "");
    }
}

TEST_F(AtomicData, HydrogenEndsTheHeader) {
    const Result r = look("h", 2.5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.atomicNumber, 1);
    EXPECT_EQ(r.mass, 1.008);
    EXPECT_EQ(r.fPrime, 11);
}

TEST_F(AtomicData, NotFoundWhereNotFirstOnALineOrNotUpperCase) {
    for (const char* typed : {"si", "he", "comment", "xx"}) {
        const Result r = look(typed, 1.540562);
        EXPECT_EQ(r.status, 1) << typed;
        EXPECT_EQ(r.printed, "ERROR: properties of your strange atom are unknown.\n");
        EXPECT_EQ(r.atomicNumber, -1);
        EXPECT_EQ(r.fPrime, -1);
        EXPECT_EQ(r.mass, -1);
    }
}

TEST_F(AtomicData, NearestReferenceLine) {
    const double cr = WavelengthTable::wavelengths[1], fe = WavelengthTable::wavelengths[2];
    const struct {
        double wavelength;
        double fPrime;
    } cases[] = {{2.5, 11},
                 {1.93597, 21},
                 {1.540562, 31},
                 {1.0, 41},
                 {0.5, 51},
                 {2.0, 21},
                 {1.2, 31},
                 {0.6, 51},
                 {(cr + fe) / 2, 21}, // a midpoint takes the shorter line
                 {std::nextafter((cr + fe) / 2, 3.0), 11}};
    for (const auto& c : cases) {
        const Result r = look("FE", c.wavelength);
        EXPECT_EQ(r.fPrime, c.fPrime) << c.wavelength;
        EXPECT_EQ(r.fDoublePrime, c.fPrime + 1) << c.wavelength;
    }
}

TEST_F(AtomicData, CoefficientsOverSeveralLinesAndRounding) {
    const Result spread = look("spread", 0.5);
    EXPECT_EQ(spread.atomicNumber, 26); // 10 + 10 + 5.5 + 0.05 + 0.05 = 25.6
    EXPECT_EQ(spread.fPrime, 51);
    EXPECT_EQ(look("half", 0.5).atomicNumber, 26); // 25.5 rounds up
    EXPECT_EQ(look("low", 0.5).atomicNumber, 26);  // 26.4 rounds down
}

TEST_F(AtomicData, DamagedEntryIsReportedAndWritesNothing) {
    useFile("H 1\n 1 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0 0 0\n"
            "SI 28\n 6 3 2 1.5 2.4 32 0.6 81 3\n 0.1 0.2 zero\n"
            "O x\n"
            "C 12\n 2 0 1 0 1 0 1 0\n");
    for (const char* symbol : {"SI", "O", "C"}) {
        const Result r = look(symbol, 0.5); // the Ag pair needs every number
        EXPECT_EQ(r.status, 1) << symbol;
        EXPECT_EQ(r.printed,
                  std::string("ERROR: bad data for ") + symbol + " in " + atomDataPath + " !\n");
        EXPECT_EQ(r.atomicNumber, -1);
        EXPECT_EQ(r.mass, -1);
        EXPECT_EQ(r.fPrime, -1);
    }
}

TEST_F(AtomicData, EnormousCoefficientIsDamagedData) {
    useFile("H 1\n 1e308 0 1e308 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(look("H", 1).status, 1);
}

TEST_F(AtomicData, LongWordsAreReadWhole) {
    useFile("# " + std::string(100000, 'H') + "\nH 1\n 1 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0 0 0\n" +
            std::string(100000, 'X') + " 5\nNE 20\n 10 0 0 0 0 0 0 0 0\n 1 2 3 4 5 6 7 8 9 10\n");
    EXPECT_EQ(look("ne", 1.5).fPrime, 5);
    EXPECT_EQ(look(std::string(100000, 'y'), 1.5).status, 1);
}

// Looks an element up with standard output sent to standard error, for death tests.
void lookUpInChild() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::string symbol = "SI";
    double atomicNumber, dispersion[2], mass;
    readAtomicData(symbol, atomicNumber, dispersion, 1.5, mass);
}

TEST_F(AtomicData, FileFaultsEndTheProgram) {
    useFile("# no entries, only SI 28 and FE 56\n");
    EXPECT_EXIT(lookUpInChild(), testing::ExitedWithCode(1),
                "^ERROR: no element data in .*atomdata_test_[0-9]+\\.dat !\n$");
    std::remove(path_.c_str());
    EXPECT_EXIT(lookUpInChild(), testing::ExitedWithCode(1),
                "^ERROR: cannot open .*atomdata_test_[0-9]+\\.dat !\n$");
}

} // namespace
