#include <gtest/gtest.h>

#include "support/case_name.h"

#include <unistd.h>

#include <sstream>
#include <string>

#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

Matrix rowsOf(double a00, double a01, double a02, double a10, double a11, double a12, double a20,
              double a21, double a22) {
    Matrix m(3, 3);
    *m.rows[0] = Vector(a00, a01, a02);
    *m.rows[1] = Vector(a10, a11, a12);
    *m.rows[2] = Vector(a20, a21, a22);
    return m;
}

std::string textOf(const Matrix& m) {
    std::ostringstream out;
    out << m;
    return out.str();
}

std::string textOf(const Vector& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

TEST(Cofactor, SignedCyclicMinors) {
    const Matrix m = rowsOf(1, 2, 3, 4, 5, 6, 7, 8, 10);
    EXPECT_EQ(cofactor(m, 1, 1), 5 * 10 - 6 * 8);
    // (1, 2) is the negated minor a(1,2) a(2,0) - a(1,0) a(2,2).
    EXPECT_EQ(cofactor(m, 1, 2), 6 * 7 - 4 * 10);
    EXPECT_EQ(cofactor(m, 4, 4), cofactor(m, 1, 1));
    EXPECT_EQ(determinant(m), -3);
}

TEST(Transpose, TwiceGivesBackTheBlock) {
    const Matrix m = rowsOf(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(textOf(transpose(m)), "[ 1, 4, 7 ] [ 2, 5, 8 ] [ 3, 6, 9 ] ");
    EXPECT_EQ(textOf(transpose(transpose(m))), textOf(m));
}

TEST(Inverse, DiagonalAndIdentity) {
    EXPECT_EQ(textOf(inverse(rowsOf(1, 0, 0, 0, 1, 0, 0, 0, 1))),
              "[ 1, 0, 0 ] [ 0, 1, 0 ] [ 0, 0, 1 ] ");
    EXPECT_EQ(textOf(inverse(rowsOf(2, 0, 0, 0, 4, 0, 0, 0, 8))),
              "[ 0.5, 0, 0 ] [ 0, 0.25, 0 ] [ 0, 0, 0.125 ] ");
}

TEST(Inverse, TinyDeterminantIsStillInverted) {
    const Matrix m = rowsOf(1e-100, 0, 0, 0, 1e-100, 0, 0, 0, 1e-100);
    EXPECT_EQ(inverse(m).at(2, 2), 1e100);
}

TEST(Inverse, GeneralMatrixTimesInverseIsIdentity) {
    const Matrix m = rowsOf(2, 1, 0, 1, 3, 1, 0, 1, 4);
    const Matrix product = m * inverse(m);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(product.at(i, j), i == j ? 1 : 0, 1e-15);
        }
    }
}

TEST(InverseDeathTest, SingularMatrixEndsProgramWithItsTextForm) {
    // The message goes to standard output; the child sends that to standard error to be matched.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            inverse(rowsOf(1, 2, 3, 4, 5, 6, 7, 8, 9));
        },
        testing::ExitedWithCode(1),
        "^Singular matrix: \\[ 1, 2, 3 \\] \\[ 4, 5, 6 \\] \\[ 7, 8, 9 \\]  !\n$");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            inverse(rowsOf(1, 2, 3, 0, 0, 0, 7, 8, 9));
        },
        testing::ExitedWithCode(1), "^Singular matrix: ");
}

TEST(TextForm, VectorAndMatrix) {
    EXPECT_EQ(textOf(Vector(1, 2.5, -3)), "[ 1, 2.5, -3 ]");
    EXPECT_EQ(textOf(Vector(0)), "[  ]");
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << Vector(1.23456, 2, 3);
    EXPECT_EQ(out.str(), "[ 1.23456, 2, 3 ]");
}

// The settings are variables a caller of the module may change; the
// program never does.
TEST(TextForm, SettingsAreVariablesACallerMaySet) {
    const char* const open = vectorOpenText;
    const char* const format = vectorElementFormat;
    const char* const separator = vectorSeparatorText;
    const char* const close = vectorCloseText;
    const char rowSeparator = matrixRowSeparator;
    vectorOpenText = "(";
    vectorElementFormat = "%.3f";
    vectorSeparatorText = "; ";
    vectorCloseText = ")";
    matrixRowSeparator = '\n';
    EXPECT_EQ(textOf(Vector(1, 2.5, -3)), "(1.000; 2.500; -3.000)");
    EXPECT_EQ(textOf(rowsOf(1, 0, 0, 0, 1, 0, 0, 0, 1)),
              "(1.000; 0.000; 0.000)\n(0.000; 1.000; 0.000)\n(0.000; 0.000; 1.000)\n");
    // A format that is not one conversion of a double is not handed to printf.
    for (const char* unsafe : {"%s", "%g %g", "%n", "%*g", "no conversion", "%"}) {
        vectorElementFormat = unsafe;
        EXPECT_EQ(textOf(Vector(2.5, -1)), "(2.5; -1)") << unsafe;
    }
    vectorElementFormat = "%+08.2e%%";
    EXPECT_EQ(textOf(Vector(2.5, -1)), "(+2.50e+00%; -1.00e+00%)");
    vectorOpenText = open;
    vectorElementFormat = format;
    vectorSeparatorText = separator;
    vectorCloseText = close;
    matrixRowSeparator = rowSeparator;
    EXPECT_EQ(textOf(Vector(1, 2.5, -3)), "[ 1, 2.5, -3 ]");
}

struct VectorReadCase {
    const char* input;
    double x, y, z;
    const char* remainder;
};

class VectorRead : public testing::TestWithParam<VectorReadCase> {};

TEST_P(VectorRead, ReadsElementsAndLeavesTheRest) {
    const VectorReadCase& c = GetParam();
    std::istringstream in(c.input);
    Vector v(3);
    in >> v;
    EXPECT_EQ(v.elements[0], c.x);
    EXPECT_EQ(v.elements[1], c.y);
    EXPECT_EQ(v.elements[2], c.z);
    in.clear();
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, c.remainder);
}

INSTANTIATE_TEST_SUITE_P(TextForms, VectorRead,
                         testing::Values(VectorReadCase{"1 2 3\nnext", 1, 2, 3, "next"},
                                         VectorReadCase{"[ 1, 2, 3 ]\n", 1, 2, 3, "\n"},
                                         VectorReadCase{"1 2 3 4", 1, 2, 3, "4"},
                                         VectorReadCase{"1 2 3\t-4", 1, 2, 3, "-4"},
                                         VectorReadCase{"1 2 3 x5", 1, 2, 3, "5"},
                                         VectorReadCase{"1 x 2 3", 1, 2, 3, ""}),
                         [](const testing::TestParamInfo<VectorReadCase>& info) {
                             return caseName(info.index, info.param.input);
                         });

TEST(VectorReadDeathTest, TwoStrayCharactersOrEarlyEnd) {
    for (const char* input : {"1 xy 2 3", "1 2"}) {
        EXPECT_EXIT(
            {
                std::istringstream in(input);
                Vector v(3);
                in >> v;
            },
            testing::ExitedWithCode(1), "^Bad vector \\(dimension 3 required\\)\\.\n$")
            << input;
    }
}

TEST(VectorRead, EmptyVectorOrFailedStreamReadsNothing) {
    std::istringstream in("5 6");
    Vector empty(0);
    in >> empty;
    EXPECT_EQ(in.tellg(), 0);
    in.setstate(std::ios::failbit);
    Vector v(1, 1, 1);
    in >> v;
    EXPECT_EQ(v.elements[0], 1);
}

TEST(MatrixRead, ReadsItsOwnWrittenForm) {
    std::istringstream in("[ 1, 2, 3 ] [ 4, 5, 6 ] [ 7, 8, 9 ] ");
    Matrix m(3, 3);
    in >> m;
    EXPECT_EQ(textOf(m), "[ 1, 2, 3 ] [ 4, 5, 6 ] [ 7, 8, 9 ] ");
}

} // namespace
