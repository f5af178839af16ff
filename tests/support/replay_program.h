#pragma once
// A whole-program test on the replay server: a working folder with a
// settings file (output in "out/"), the script, the run and its files.

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace tickora::testing {

std::vector<std::string> linesOf(const std::string& text);
std::vector<std::string> fieldsOf(const std::string& line, char separator = ',');

class ReplayProgramTest : public ::testing::Test {
protected:
    // The settings file: the keys as given (one "Key=value\n" each), the
    // scrip definitions in order.
    void settings(const std::string& keys, const std::vector<std::string>& scrips);
    // Starts the program on the replay script of replay.txt, with the
    // environment variables given.
    std::unique_ptr<ProgramRun> start(const std::map<std::string, std::string>& environment = {});
    std::unique_ptr<ProgramRun> start(const std::string& script,
                                      const std::map<std::string, std::string>& environment = {});
    std::string file(const std::string& name) const { return readFile(folder.file(name)); }
    // The texts must stand in the output in this order.
    static void expectInOrder(const std::string& output, const std::vector<std::string>& texts);

    TempFolder folder;
};

}  // namespace tickora::testing
