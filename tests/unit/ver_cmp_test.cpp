// Version parsing and comparison.
#include <gtest/gtest.h>

#include <string>

#include "ver_cmp.h"

namespace {

// Checks version texts at three depths: parsing one text, comparing two parsed texts over given
// widths, and comparing two raw texts. Parsing yields a five-character type, a nine-character
// value and a custom flag. The comparison looks at the type first, where any difference gives -1,
// and then at the value, each over a number of leading characters that depends on the versions.
// The raw comparison also prints what it parsed, so its table checks the result and the whole
// standard output together.
struct ParseRow {
    const char *pszVer;
    int iValid;
    // The two digits after the letter, then the first three digits of the C part, or 000 without
    // one: B0116P05C02103 gives 01 and 021.
    const char *pszType;  // checked when valid
    // One digit for the letter, then two each for the rest of the base number, the P part, the L
    // part and the end of the C part. B0116P05L02C02104 gives 4, 16, 05, 02 and 04; a part that is
    // absent counts as 00.
    const char *pszValue; // checked when valid
    int iCustom;
};

// The rows fix the grammar: a letter out of A, B, D and T with four characters, then optional P, L
// and C parts in that order. P and L take two digits and C takes five. A0122L03P15 is refused for
// its order, and trailing text is accepted only after a complete C part.
const ParseRow kParseRows[] = {
    {"A0122", 1, "01000", "122000000", 0},
    {"B0117P02", 1, "01000", "417020000", 0},
    {"B0116P05L01", 1, "01000", "416050100", 0},
    {"B0116P05C02103", 1, "01021", "416050003", 1},
    {"B0116P05L02C02104", 1, "01021", "416050204", 1},
    {"A0122L03C00101", 1, "01001", "122000301", 1},
    {"A0122C00101", 1, "01001", "122000001", 1},
    {"A0122C00101XYZ", 1, "01001", "122000001", 1},
    {"D9988", 1, "99000", "088000000", 0},
    {"T0122", 1, "01000", "222000000", 0},
    {"", 0, "", "", 0},
    {"A012", 0, "", "", 0},
    {"A", 0, "", "", 0},
    {"a0122", 0, "", "", 0},
    {"X0122", 0, "", "", 0},
    {"A0122X", 0, "", "", 0},
    {"A0122P1", 0, "", "", 0},
    {"A0122P", 0, "", "", 0},
    {"A0122C001", 0, "", "", 0},
    {"A0122C", 0, "", "", 0},
    {"A0122P15X", 0, "", "", 0},
    {"A0122P15L03X", 0, "", "", 0},
    {"A0122P15L0", 0, "", "", 0},
    {"A0122P15C0010", 0, "", "", 0},
    {"A0122L03P15", 0, "", "", 0},
    {"A0122L03C0010", 0, "", "", 0},
};

TEST(VerParse, Grammar)
{
    for (const ParseRow &stRow : kParseRows) {
        SCOPED_TRACE(stRow.pszVer);
        // Nine characters and the terminator; the type below needs five and the terminator.
        char szValue[10];
        char szType[6];
        int iCustom = 0;
        // Stops the test on a wrong verdict, because the texts read below are only meaningful
        // after a successful parse.
        ASSERT_EQ(VER_Parse(stRow.pszVer, szValue, szType, &iCustom), stRow.iValid);
        // For a refused text the outputs are not looked at, so the empty strings in those rows are
        // fillers and not expectations.
        if (stRow.iValid) {
            EXPECT_STREQ(szType, stRow.pszType);
            EXPECT_STREQ(szValue, stRow.pszValue);
            EXPECT_EQ(iCustom, stRow.iCustom);
        }
    }
}

// The image is always the first operand and the board the second. The order matters, because a
// custom part on the image side has another effect than one on the board side.
struct CompareRow {
    const char *pszImg;
    const char *pszBoard;
    // 1 when the image is newer, -1 when it is older or of another type. 0 stands for equal and
    // also for a text that cannot be parsed; only the printed line tells these apart.
    int iResult;
    const char *pszOut; // the whole of standard output
};

// Two widths occur. The short one takes 2 characters of the type and 7 of the value, the long one
// all 5 and 9. B0117C00201 against B0116C00101 is compared long, so types 01002 and 01001 differ
// and the result is -1. Against B0115P99C00101, whose value starts with 41599, it is compared
// short: the types agree in 01, and 4170000 beats 4159900. The \xC8 literals are split before the
// 2 because a hex escape would take that digit as well.
const CompareRow kCompareRows[] = {
    // Worked examples.
    {"A0125", "A0122", 1,
     "Image version A0125 (Type 01000, Value 125000000, C 0), "
     "Board version A0122 (Type 01000, Value 122000000, C 0)\n"},
    {"A0122", "A0122", 0,
     "Image version A0122 (Type 01000, Value 122000000, C 0), "
     "Board version A0122 (Type 01000, Value 122000000, C 0)\n"},
    {"A0120", "A0122", -1,
     "Image version A0120 (Type 01000, Value 120000000, C 0), "
     "Board version A0122 (Type 01000, Value 122000000, C 0)\n"},
    {"A0222", "A0122", -1,
     "Image version A0222 (Type 02000, Value 122000000, C 0), "
     "Board version A0122 (Type 01000, Value 122000000, C 0)\n"},
    {"B0117P02", "B0116P05L01", 1,
     "Image version B0117P02 (Type 01000, Value 417020000, C 0), "
     "Board version B0116P05L01 (Type 01000, Value 416050100, C 0)\n"},
    {"B0117P02", "B0116P05C02103", 1,
     "Image version B0117P02 (Type 01000, Value 417020000, C 0), "
     "Board version B0116P05C02103 (Type 01021, Value 416050003, C 1)\n"},
    {"B0117P02C03101", "B0116P05C02103", -1,
     "Image version B0117P02C03101 (Type 01031, Value 417020001, C 1), "
     "Board version B0116P05C02103 (Type 01021, Value 416050003, C 1)\n"},
    {"B0116P05L02C02104", "B0116P05L02C02103", 1,
     "Image version B0116P05L02C02104 (Type 01021, Value 416050204, C 1), "
     "Board version B0116P05L02C02103 (Type 01021, Value 416050203, C 1)\n"},
    {"B0117P02", "B0116P05L02C02103", 1,
     "Image version B0117P02 (Type 01000, Value 417020000, C 0), "
     "Board version B0116P05L02C02103 (Type 01021, Value 416050203, C 1)\n"},
    {"B0115P01", "B0116P05L02C02103", -1,
     "Image version B0115P01 (Type 01000, Value 415010000, C 0), "
     "Board version B0116P05L02C02103 (Type 01021, Value 416050203, C 1)\n"},
    {"A0122T", "B0116P05", 1, ""},
    {"X0122", "A0122", 0, "Invalid img version X0122\n"},
    {"A0122", "A012", 0,
     "Invalid board version A012\n"},
    // Empty texts: no last character, invalid.
    {"", "A0122", 0, "Invalid img version \n"},
    {"A0122", "", 0, "Invalid board version \n"},
    // The image is reported alone: the board is not parsed after it.
    {"A01", "garbage", 0, "Invalid img version A01\n"},
    // "T" at the end of either side wins without parsing.
    {"A0100", "B0116P05T", 1, ""},
    {"junkT", "A0122", 1, ""},
    // Threshold 41600: long widths compare the custom type, short ones do not.
    {"B0117C00201", "B0116C00101", -1,
     "Image version B0117C00201 (Type 01002, Value 417000001, C 1), "
     "Board version B0116C00101 (Type 01001, Value 416000001, C 1)\n"},
    {"B0117C00201", "B0115P99C00101", 1,
     "Image version B0117C00201 (Type 01002, Value 417000001, C 1), "
     "Board version B0115P99C00101 (Type 01001, Value 415990001, C 1)\n"},
    {"B0116P01C00201", "B0116C00101", -1,
     "Image version B0116P01C00201 (Type 01002, Value 416010001, C 1), "
     "Board version B0116C00101 (Type 01001, Value 416000001, C 1)\n"},
    // Short widths still take the second digit of "L": the seventh.
    {"B0115L02", "B0115L01", 1,
     "Image version B0115L02 (Type 01000, Value 415000200, C 0), "
     "Board version B0115L01 (Type 01000, Value 415000100, C 0)\n"},
    {"B0116P05L02", "B0116P05L01C02103", 1,
     "Image version B0116P05L02 (Type 01000, Value 416050200, C 0), "
     "Board version B0116P05L01C02103 (Type 01021, Value 416050103, C 1)\n"},
    // Custom on the image side only: long widths, types differ.
    {"B0116P06C00101", "B0116P05", -1,
     "Image version B0116P06C00101 (Type 01001, Value 416060001, C 1), "
     "Board version B0116P05 (Type 01000, Value 416050000, C 0)\n"},
    {"A0125C00101", "A0122", 1,
     "Image version A0125C00101 (Type 01001, Value 125000001, C 1), "
     "Board version A0122 (Type 01000, Value 122000000, C 0)\n"},
    // Custom number counts only with the long widths.
    {"A0122C00102", "A0122C00101", 0,
     "Image version A0122C00102 (Type 01001, Value 122000002, C 1), "
     "Board version A0122C00101 (Type 01001, Value 122000001, C 1)\n"},
    {"B0116C00102", "B0116C00101", 1,
     "Image version B0116C00102 (Type 01001, Value 416000002, C 1), "
     "Board version B0116C00101 (Type 01001, Value 416000001, C 1)\n"},
    {"B0116P05C02103", "B0116P05C02103", 0,
     "Image version B0116P05C02103 (Type 01021, Value 416050003, C 1), "
     "Board version B0116P05C02103 (Type 01021, Value 416050003, C 1)\n"},
    // "L" sorts after "P" within the value.
    {"B0116L01", "B0116P01", -1,
     "Image version B0116L01 (Type 01000, Value 416000100, C 0), "
     "Board version B0116P01 (Type 01000, Value 416010000, C 0)\n"},
    // Junk after a complete custom section is ignored.
    {"A0123C00101XYZ", "A0122C00101", 1,
     "Image version A0123C00101XYZ (Type 01001, Value 123000001, C 1), "
     "Board version A0122C00101 (Type 01001, Value 122000001, C 1)\n"},
    // Characters are ordered by their unsigned codes on every target.
    {"A01\xC8" "2", "A0192", 1,
     "Image version A01\xC8" "2 (Type 01000, Value 1\xC8" "2000000, C 0), "
     "Board version A0192 (Type 01000, Value 192000000, C 0)\n"},
    {"A01a2", "A0192", 1,
     "Image version A01a2 (Type 01000, Value 1a2000000, C 0), "
     "Board version A0192 (Type 01000, Value 192000000, C 0)\n"},
};

TEST(VerCompare, Table)
{
    for (const CompareRow &stRow : kCompareRows) {
        // Names both versions in a failure, since the rows have no name of their own.
        SCOPED_TRACE(std::string(stRow.pszImg) + " vs " + stRow.pszBoard);
        testing::internal::CaptureStdout();
        int iResult = VER_Compare(stRow.pszImg, stRow.pszBoard);
        // Must come before the checks, so that their failure messages are not captured along with
        // the output.
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(iResult, stRow.iResult);
        // Compares the complete output, so an empty expectation proves that nothing was printed,
        // as in the rows decided by a final T.
        EXPECT_EQ(strOut, stRow.pszOut);
    }
}

// A null pointer on either side gives -1. The second call shows that this is decided before the
// final T of the image, which would otherwise give 1.
TEST(VerCompare, MissingTextIsOlder)
{
    EXPECT_EQ(VER_Compare(nullptr, "A0122"), -1);
    EXPECT_EQ(VER_Compare("A0122T", nullptr), -1);
    EXPECT_EQ(VER_Compare(nullptr, nullptr), -1);
}

// The last two arguments are the numbers of leading characters compared, first of the type and
// then of the value.
TEST(VerCompareFields, Widths)
{
    // Two characters of the types are 01 on both sides, so the value decides and is equal. With
    // all five, on the next line, the types differ and the value no longer counts.
    EXPECT_EQ(VER_CompareFields("01001", "01002", "1", "1", 2, 1), 0);
    EXPECT_EQ(VER_CompareFields("01001", "01002", "1", "1", 5, 1), -1);
    // Seven characters are 1220000 on both sides, so the last two digits are not seen. With nine,
    // the final 9 against 1 gives 1.
    EXPECT_EQ(VER_CompareFields("01000", "01000", "122000009", "122000001", 5, 7), 0);
    EXPECT_EQ(VER_CompareFields("01000", "01000", "122000009", "122000001", 5, 9), 1);
    // The third character, 1 against 2, decides, although every later digit is larger on the image
    // side.
    EXPECT_EQ(VER_CompareFields("01000", "01000", "121999999", "122000000", 5, 9), -1);
}

} // namespace
