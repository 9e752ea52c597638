#pragma once
// Running another program from a command line, without waiting for it and without
// reporting failure: the caller starts it and carries on whatever happens.

#include <string>
#include <vector>

namespace vx::runtime {

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Starts the program the command line names. The line is split into the program
    // and its arguments as a command shell would split it (blanks separate, double
    // quotes group), but no shell runs it. Returns whether it started; callers that
    // must not report failure simply ignore the answer.
    virtual bool run(const std::string& commandLine) = 0;
};

// Starts real processes, detached from this one. A program named without a directory
// is looked for beside this program first (where the delivered reminder is installed),
// then on the search path; never in the working directory, which is the shared data
// folder that every station can write.
class SystemProgramRunner : public ProgramRunner {
public:
    bool run(const std::string& commandLine) override;
};

// Records the command lines instead of running them; answers as told.
class RecordingProgramRunner : public ProgramRunner {
public:
    bool run(const std::string& commandLine) override {
        m_commandLines.push_back(commandLine);
        return m_answer;
    }
    const std::vector<std::string>& commandLines() const { return m_commandLines; }
    void setAnswer(bool started) { m_answer = started; }

private:
    std::vector<std::string> m_commandLines;
    bool m_answer = true;
};

}  // namespace vx::runtime
