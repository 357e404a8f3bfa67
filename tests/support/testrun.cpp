/*
 * Runs GoogleTest and turns a run where everything passed but something was skipped into ctest's
 * skip exit code. The SkippedTests listener gathers each skip message while a test runs. At the
 * test's end it keeps one line if the test was skipped. runAllTests appends the listener after
 * initialising GoogleTest. It prints the summary and returns 77 only when every test that ran
 * passed and the list is not empty.
 */
#include "support/testmain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// The tests that were skipped, each with the reasons it gave.
class SkippedTests : public ::testing::EmptyTestEventListener
{
public:
    void OnTestPartResult(const ::testing::TestPartResult &part) override
    {
        // Several skip messages in one test are joined, so "a" then "b" gives "a; b".
        if (part.skipped() && part.message() && *part.message())
            m_reasons += (m_reasons.empty() ? "" : "; ") + std::string(part.message());
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (test.result()->Skipped())
            lines.push_back(std::string(test.test_suite_name()) + "." + test.name() + ": "
                            + (m_reasons.empty() ? "no reason given" : m_reasons));
        // Cleared for every test, skipped or not, so reasons never carry over to the next test.
        m_reasons.clear();
    }
    std::vector<std::string> lines;

private:
    std::string m_reasons;
};

} // namespace

int runAllTests(int &argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    auto *skipped = new SkippedTests; // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(skipped);
    const int result = RUN_ALL_TESTS();
    // A failing run keeps GoogleTest's own exit code, whatever was skipped.
    if (result != 0 || skipped->lines.empty())
        return result;
    // One line each, with the program's name: scripts/test collects them from ctest's log.
    const std::string program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // With 2 skipped out of 10 to run, this prints "2 of 10 tests did not run:".
    std::cout << "\n"
              << skipped->lines.size() << " of "
              << ::testing::UnitTest::GetInstance()->test_to_run_count() << " tests did not run:\n";
    for (const std::string &line : skipped->lines)
        std::cout << "SKIPPED " << program << ": " << line << "\n";
    std::cout.flush();
    return kSomeTestsSkippedExitCode;
}
