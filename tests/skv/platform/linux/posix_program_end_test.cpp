#include "skv/platform/linux/posix_program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

// "End Skyvane" may be chosen while an update or a dialog still waits; the
// program must end right there, with nothing after the command running, and
// without losing what was already written.
TEST(PosixProgramEnd, EndsAtOnceWithTheCodeAndKeepsBufferedOutput) {
    skvtest::TempDir dir;
    const std::string out = (dir.path() / "out.txt").string();
    EXPECT_EXIT(
        {
            std::FILE* f = std::fopen(out.c_str(), "w");
            if (f == nullptr)
                std::exit(90);
            std::fputs("written before the end", f);  // still in the stdio buffer
            skv::PosixProgramEnd end;
            end.endProgram(3);
            std::fputs(", and after it", f);
            std::fclose(f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(skvtest::readFile(out), "written before the end");
}

}  // namespace
