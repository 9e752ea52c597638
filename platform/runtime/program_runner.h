#pragma once
// Running another program from a command line, without waiting for it and without
// reporting failure: the caller starts it and carries on whatever happens.

#include <memory>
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

// Starts real processes, detached from this one: in a session of their own, their parent
// the system's init (or the nearest subreaper), so that they outlive this program, as the
// reminder does. A program named without a directory is looked for beside this program
// first (where the delivered reminder is installed), then on the search path; never in
// the working directory, which is the shared data folder that every station can write.
//
// Where this process adopts what it started (it is PID 1 of a container, or a subreaper),
// it waits for each such process when it ends, so that none stays a zombie of ours.
class SystemProgramRunner : public ProgramRunner {
public:
    SystemProgramRunner();
    ~SystemProgramRunner() override;
    bool run(const std::string& commandLine) override;
    // The processes started and adopted that have not ended yet.
    int waitingFor() const;

private:
    class Adopted;
    std::unique_ptr<Adopted> m_adopted;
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
